// Line TDMA: the lines of one direction through a stencil view's cells
// (tdmaLines), each line by the Thomas algorithm into pt and qt and a
// back-substitution into the field, off-line couplings taken from the field
// as it stands; and the flow's pass on the workspace, WaterTDMA: i-lines,
// then j-lines, then k-lines.
//
// The arrays are k-fastest, so an i- or j-line strides across memory. On the
// 7-point stencil the i- and j-lines therefore run on slabs of up to 32
// k-levels copied into `tdmaSlab` with the line direction fastest (whole
// columns stream in and out; smaller slabs measured slower): the lines
// are solved one after the other in the same order and with the same
// arithmetic as on the arrays themselves, so the results are the same bits;
// only the walk through memory changes. The 13-point stencil walks the arrays.
//
// Across a block joint an i-line does not run on in index order: the cell
// row before a joint row is the last row of the preceding block, not a
// neighbour of the joint row in space. The line ends at that row, with the
// joint row's current values as its high boundary, and the joint row starts
// a new line whose low boundary value is the host cell's (the i-1 neighbour
// of a joint cell, as in every other family).
#include <algorithm>

#include "equations/kernels.h"

namespace {

using eqk::Grid3;
using eqk::Neighbours;

// The compile-time part of a line solve: joints, stencil, pivot rule and the
// order of a j-line's terms across it.
template <bool MB_, bool P13_, Pivot Pv_, bool HorizontalFirst_>
struct Rule {
    static constexpr bool MB = MB_, P13 = P13_, horizontalFirst = HorizontalFirst_;
    static constexpr Pivot pivot = Pv_;
};

// The six second-neighbour terms, added after the line's own off-line terms.
template <bool P13>
inline double secondTerms(double r, const eqk::Column& c, const Neighbours& nb, const double* fc, int k) {
    if constexpr (P13) {
        r += c.aee[k] * nb.ww[k];
        r += c.aww[k] * nb.ee[k];
        r += c.ass[k] * nb.ss[k];
        r += c.ann[k] * nb.nn[k];
        r += c.bottom2[k] * fc[k - 2];
        r += c.top2[k] * fc[k + 2];
    } else {
        (void)c, (void)nb, (void)fc, (void)k;
    }
    return r;
}

// One step of the forward elimination at line position m: centre cP, aLo
// and aHi the couplings to the lower and upper neighbour along the line, r
// the terms across it plus the source, `current` the cell's value.
template <Pivot Pv>
inline void eliminate(double* p, double* q, int m, double cP, double aLo, double aHi, double r, double current) {
    if constexpr (Pv == Pivot::Shifted) {
        (void)current;
        const double den = cP - aLo * p[m - 1] + 1e-20;
        p[m] = aHi / den;
        q[m] = (r + aLo * q[m - 1]) / den;
    } else {
        const double d = cP - p[m - 1] * aLo;
        if (std::fabs(d) < 1e-30) {  // no coupling onward, the cell's value as the constant
            p[m] = 0.0;
            q[m] = current;
            return;
        }
        p[m] = aHi / d;
        q[m] = (aLo * q[m - 1] + r) / d;
    }
}

// The terms across a j-line with the source: the k-neighbours before the
// i-neighbours, or after them.
template <bool HorizontalFirst>
inline double acrossJ(double top, double bottom, double aw, double ae, double up, double down, double east,
                      double west, double src) {
    if constexpr (HorizontalFirst)
        return aw * east + ae * west + top * up + bottom * down + src;
    else
        return top * up + bottom * down + aw * east + ae * west + src;
}

// A line solve: the view, the field (with its i- and j-extents), the first
// level and the line vectors.
struct Lines {
    const StencilView& v;
    Grid3<double> g;
    std::int64_t nx, ny;
    int k1;
    double *p, *q;
};

template <class R>
void iLine(const Lines& L, int j, int k) {
    eqk::iLineRuns<R::MB>(L.g, k, L.p, L.q, j, [&](int i) {
        const eqk::Column c = eqk::column(L.v, i, j);
        const Neighbours nb = eqk::neighboursOf<R::MB>(L.g, i, j);
        const double* fc = L.g.row(i, j);
        double r = c.an[k] * nb.n[k] + c.as[k] * nb.s[k] + c.top[k] * fc[k + 1] + c.bottom[k] * fc[k - 1] + c.src[k];
        r = secondTerms<R::P13>(r, c, nb, fc, k);
        eliminate<R::pivot>(L.p, L.q, i, c.centre[k], c.ae[k], c.aw[k], r, fc[k]);
    });
}

template <class R>
void jLine(const Lines& L, int i, int k) {
    const Neighbours first = eqk::neighboursOf<R::MB>(L.g, i, 2);
    const Neighbours last = eqk::neighboursOf<R::MB>(L.g, i, ynumber);
    double* p = L.p;
    double* q = L.q;
    p[1] = 0.0;
    q[1] = first.s[k];
    for (int j = 2; j <= ynumber; ++j) {
        const eqk::Column c = eqk::column(L.v, i, j);
        const Neighbours nb = eqk::neighboursOf<R::MB>(L.g, i, j);
        const double* fc = L.g.row(i, j);
        double r = acrossJ<R::horizontalFirst>(c.top[k], c.bottom[k], c.aw[k], c.ae[k], fc[k + 1], fc[k - 1],
                                               nb.e[k], nb.w[k], c.src[k]);
        r = secondTerms<R::P13>(r, c, nb, fc, k);
        eliminate<R::pivot>(p, q, j, c.centre[k], c.as[k], c.an[k], r, fc[k]);
    }
    double high = last.n[k];
    for (int j = ynumber; j >= 2; --j) {
        double* fc = L.g.row(i, j);
        fc[k] = p[j] * high + q[j];
        high = fc[k];
    }
}

// The k-line of column (i, j): levels k1..znumber between the level below
// and the level above the surface.
template <class R>
void kLine(const Lines& L, int i, int j) {
    const eqk::Column c = eqk::column(L.v, i, j);
    const Neighbours nb = eqk::neighboursOf<R::MB>(L.g, i, j);
    double* fc = L.g.row(i, j);
    double* p = L.p;
    double* q = L.q;
    p[L.k1 - 1] = 0.0;
    q[L.k1 - 1] = fc[L.k1 - 1];
    for (int k = L.k1; k <= znumber; ++k) {
        double r = c.an[k] * nb.n[k] + c.as[k] * nb.s[k] + c.aw[k] * nb.e[k] + c.ae[k] * nb.w[k] + c.src[k];
        r = secondTerms<R::P13>(r, c, nb, fc, k);
        eliminate<R::pivot>(p, q, k, c.centre[k], c.bottom[k], c.top[k], r, fc[k]);
    }
    for (int k = znumber; k >= L.k1; --k) fc[k] = p[k] * fc[k + 1] + q[k];
}

// ---------------------------------------------------------------------------
// Slabs. Levels k0..k1 of the 7-point coefficients and levels k0-1..k1+1 of
// the field, each level a plane of the field's i- and j-extents with strides
// sI, sJ (1 along the line direction). Coefficient level k lies at
// (k - k0) * sK, field level k at (k - k0 + 1) * sK, so `g` addresses the
// field like the field itself with the level offset in place of k, and the
// joint lookups of kernels.h work unchanged.
// ---------------------------------------------------------------------------
constexpr int kSlabLevels = 32;

struct Slab {
    const double *ae, *aw, *an, *as, *top, *bottom, *src, *centre;
    Grid3<double> g;
    std::int64_t sK;
    int k0;
    std::int64_t coef(int i, int j, int k) const { return (k - k0) * sK + i * g.sx + j * g.sy; }
    std::int64_t level(int k) const { return (k - k0 + 1) * sK; }
};

// Copies levels k0..k1 of columns i1..i2, j1..j2 of a k-fastest array into a
// slab block with plane strides sI, sJ (level k at (k - k0 + shift) * sK) or,
// with Back, from the block into the array.
template <bool Back>
void copyLevels(const Grid3<double>& a, double* block, std::int64_t sI, std::int64_t sJ, std::int64_t sK, int k0,
                int k1, int shift, int i1, int i2, int j1, int j2) {
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j) {
            double* col = a.row(i, j);
            double* s = block + i * sI + j * sJ;
            for (int k = k0; k <= k1; ++k) {
                const std::int64_t n = (k - k0 + shift) * sK;
                if constexpr (Back)
                    col[k] = s[n];
                else
                    s[n] = col[k];
            }
        }
}

template <class R>
void iLineSlab(const Slab& s, double* p, double* q, int j, int k) {
    const std::int64_t lk = s.level(k), up = lk + s.sK, down = lk - s.sK;
    eqk::iLineRuns<R::MB>(s.g, lk, p, q, j, [&](int i) {
        const std::int64_t o = s.coef(i, j, k);
        const Neighbours nb = eqk::neighboursOf<R::MB>(s.g, i, j);
        const double* fc = s.g.row(i, j);
        const double r = s.an[o] * nb.n[lk] + s.as[o] * nb.s[lk] + s.top[o] * fc[up] + s.bottom[o] * fc[down] + s.src[o];
        eliminate<R::pivot>(p, q, i, s.centre[o], s.ae[o], s.aw[o], r, fc[lk]);
    });
}

template <class R>
void jLineSlab(const Slab& s, double* p, double* q, int i, int k) {
    const std::int64_t lk = s.level(k), up = lk + s.sK, down = lk - s.sK;
    const Neighbours first = eqk::neighboursOf<R::MB>(s.g, i, 2);
    const Neighbours last = eqk::neighboursOf<R::MB>(s.g, i, ynumber);
    p[1] = 0.0;
    q[1] = first.s[lk];
    for (int j = 2; j <= ynumber; ++j) {
        const std::int64_t o = s.coef(i, j, k);
        const Neighbours nb = eqk::neighboursOf<R::MB>(s.g, i, j);
        const double* fc = s.g.row(i, j);
        const double r = acrossJ<R::horizontalFirst>(s.top[o], s.bottom[o], s.aw[o], s.ae[o], fc[up], fc[down],
                                                     nb.e[lk], nb.w[lk], s.src[o]);
        eliminate<R::pivot>(p, q, j, s.centre[o], s.as[o], s.an[o], r, fc[lk]);
    }
    double high = last.n[lk];
    for (int j = ynumber; j >= 2; --j) {
        double* fc = s.g.row(i, j);
        fc[lk] = p[j] * high + q[j];
        high = fc[lk];
    }
}

// A view's coefficient block as a rank-3 grid (read only).
Grid3<double> blockOf(const StencilView& v, const double* a) {
    return {const_cast<double*>(a), v.nj * v.nk, v.nk};
}

// The i-lines (Axis::I) or j-lines (Axis::J) of levels k1..znumber, slab by
// slab, in the order of the walk on the arrays.
template <class R, Axis A>
void slabPass(const Lines& L) {
    const std::int64_t nx = L.nx, ny = L.ny, plane = nx * ny;
    const int levels = std::min(kSlabLevels, znumber - L.k1 + 1);
    std::vector<double>& buffer = tdmaSlab;
    buffer.resize(static_cast<std::size_t>(plane) * static_cast<std::size_t>(9 * levels + 2));
    double* base = buffer.data();
    const std::int64_t sK = plane, block = levels * plane;
    const std::int64_t sI = A == Axis::I ? 1 : ny, sJ = A == Axis::I ? nx : 1;
    const StencilView& v = L.v;
    const double* arrays[8] = {v.ae, v.aw, v.an, v.as, v.top, v.bottom, v.source, v.centre};
    double* blocks[9];
    for (int n = 0; n < 9; ++n) blocks[n] = base + n * block;
    Slab s{blocks[0], blocks[1], blocks[2], blocks[3], blocks[4], blocks[5], blocks[6], blocks[7],
           Grid3<double>{blocks[8], sI, sJ}, sK, L.k1};
    for (int k0 = L.k1; k0 <= znumber; k0 += levels) {
        const int k1 = std::min(k0 + levels - 1, znumber);
        s.k0 = k0;
        for (int n = 0; n < 8; ++n)
            copyLevels<false>(blockOf(v, arrays[n]), blocks[n], sI, sJ, sK, k0, k1, 0, 2, xnumber, 2, ynumber);
        copyLevels<false>(L.g, blocks[8], sI, sJ, sK, k0 - 1, k1 + 1, 0, 0, int(nx) - 1, 0, int(ny) - 1);
        for (int k = k0; k <= k1; ++k) {
            if constexpr (A == Axis::I)
                eqk::thereAndBack(ynumber, [&](int j) { iLineSlab<R>(s, L.p, L.q, j, k); });
            else
                eqk::thereAndBack(xnumber, [&](int i) { jLineSlab<R>(s, L.p, L.q, i, k); });
        }
        copyLevels<true>(L.g, blocks[8], sI, sJ, sK, k0, k1, 1, 2, xnumber, 2, ynumber);
    }
}

// The lines along one axis: on the 7-point stencil the i- and j-lines on
// slabs, else on the arrays themselves.
template <class R>
void linesAlong(const Lines& L, Axis axis) {
    if (xnumber < 2 || ynumber < 2 || znumber < L.k1) return;
    if (axis == Axis::I) {
        if constexpr (!R::P13)
            slabPass<R, Axis::I>(L);
        else
            for (int k = L.k1; k <= znumber; ++k) eqk::thereAndBack(ynumber, [&](int j) { iLine<R>(L, j, k); });
    } else if (axis == Axis::J) {
        if constexpr (!R::P13)
            slabPass<R, Axis::J>(L);
        else
            for (int k = L.k1; k <= znumber; ++k) eqk::thereAndBack(xnumber, [&](int i) { jLine<R>(L, i, k); });
    } else {
        for (int i = 2; i <= xnumber; ++i) eqk::thereAndBack(ynumber, [&](int j) { kLine<R>(L, i, j); });
    }
}

// Calls linesAlong with the compile-time part of the plan.
void lines(const Lines& L, Axis axis, const LineSweep& p) {
    auto run = [&]<bool MB, bool P13>() {
        if (p.pivot == Pivot::Shifted)
            p.jLinesHorizontalFirst ? linesAlong<Rule<MB, P13, Pivot::Shifted, true>>(L, axis)
                                    : linesAlong<Rule<MB, P13, Pivot::Shifted, false>>(L, axis);
        else
            p.jLinesHorizontalFirst ? linesAlong<Rule<MB, P13, Pivot::HoldVanishing, true>>(L, axis)
                                    : linesAlong<Rule<MB, P13, Pivot::HoldVanishing, false>>(L, axis);
    };
    if (p.acrossJoints)
        p.thirteenPoint ? run.template operator()<true, true>() : run.template operator()<true, false>();
    else
        p.thirteenPoint ? run.template operator()<false, true>() : run.template operator()<false, false>();
}

Lines linesOf(const StencilView& v, FieldArray<double, 3>& field, int firstLevel) {
    return {v, eqk::grid(field), field.extent(0), field.extent(1), firstLevel, pt.data(), qt.data()};
}

}  // namespace

void tdmaLines(const StencilView& v, FieldArray<double, 3>& field, int firstLevel, Axis axis, const LineSweep& p) {
    if (!checkStencil(v, false, p.thirteenPoint, "the line TDMA") ||
        !eqk::checkField(field, "the solved field", "the line TDMA") || !eqk::checkLineVectors("the line TDMA"))
        return;
    if (p.acrossJoints && !eqk::checkJointTables("the line TDMA")) return;
    if (firstLevel < 2) {
        faultf(-8, "Error - first level %d below the interior cells in the line TDMA\n", firstLevel);
        return;
    }
    lines(linesOf(v, field, firstLevel), axis, p);
}

namespace {

void pass(Axis first, Axis last) {
    const bool p13 = eqk::enterLineSolver("WaterTDMA");
    const StencilView v = workspaceStencil(p13);
    LineSweep plan;
    plan.thirteenPoint = p13;
    plan.acrossJoints = MBNo != 0;
    const Lines L = linesOf(v, f, 2);
    for (int axis = static_cast<int>(first); axis <= static_cast<int>(last); ++axis)
        lines(L, static_cast<Axis>(axis), plan);
}

}  // namespace

void WaterTDMA() { pass(Axis::I, Axis::K); }

void WaterTDMAAlong(int axis) { pass(static_cast<Axis>(axis), static_cast<Axis>(axis)); }

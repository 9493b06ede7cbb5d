// Block correction: one uniform correction per plane of cells normal to a
// grid direction, chosen so that the summed equations of every plane hold,
// the planes coupled to their neighbours and solved by one TDMA along the
// direction.
#include <omp.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "equations/kernels.h"
#include "equations/parallel.h"
#include "equations/pipeline.h"
#include "equations/solve.h"

namespace {

using eqk::Grid3;
using eqk::Neighbours;

// Sums of one plane over its counted cells.
struct PlaneSums {
    double B = 0.0, A = 0.0, C = 0.0, R = 0.0;
};

// Whether the cell counts in the plane sums: not for Equation 6, nor for a
// fixed-value cell (a centre coefficient of 1e15 or more, or not a number).
inline bool counted(double wapP) { return Equation != 6 && wapP < kFixedValueLimit; }

// Under the transient free surface the top cells are pinned (p' = 0): a
// vertical coupling to a fixed-value cell is a fixed value, not a cell that
// moves with the plane, and a fixed-value cell takes no plane correction.
inline bool pinnedCells() { return FlagTFS == 1; }
inline bool fixedValue(double wapP) { return !(wapP < kFixedValueLimit); }

// Signed cell residual with plain or joint-aware neighbours.
template <bool P13>
inline double cellResidual(std::int64_t o, const double* fc, const Neighbours& nb, int k) {
    const eqk::Coef7 c = eqk::coef7(o);
    if constexpr (P13)
        return eqk::residual13(c, eqk::coef2nd(o), wap.data() + o, fc, nb, k);
    else
        return eqk::residual7(c, wap.data() + o, fc, nb, k);
}

// One step of the plane recursion: P(p), Q(p) from the sums and P(p-1), Q(p-1).
inline void recurse(const PlaneSums& s, double pPrev, double qPrev, double& p, double& q) {
    double den = s.B - s.A * pPrev;
    if (std::fabs(den / (s.B + 1e-20)) < 1e-10) den = 1e30;
    p = s.C / den;
    q = (s.A * qPrev + s.R) / den;
}

enum class Dir { I, J, K };

template <Dir D>
int planeCount() {
    return D == Dir::I ? xnumber : D == Dir::J ? ynumber : znumber;
}

// A box of interior cells, i1..i2, j1..j2, k1..k2.
struct Cells {
    int i1, i2, j1, j2, k1, k2;
};

// The cells of the planes p1..p2 normal to `Dir`.
template <Dir D>
Cells planesOf(int p1, int p2) {
    Cells c{2, xnumber, 2, ynumber, 2, znumber};
    if constexpr (D == Dir::I) c.i1 = p1, c.i2 = p2;
    if constexpr (D == Dir::J) c.j1 = p1, c.j2 = p2;
    if constexpr (D == Dir::K) c.k1 = p1, c.k2 = p2;
    return c;
}

// What a counted cell adds to the sums of its plane normal to `Dir`.
struct CellTerms {
    double b, A, C, R;
};

// The pointers of a column (i, j) and the terms of its cells.
template <Dir D, bool MB, bool P13>
struct Column {
    int i, j;
    std::int64_t o;
    eqk::Coef7 c;
    const double *wp, *fc;
    Neighbours nb;
    bool pinned;

    Column(const Grid3<double>& g, int i_, int j_, bool pinned_)
        : i(i_), j(j_), o(eqk::coefOffset(i_, j_)), c(eqk::coef7(o)), wp(wap.data() + o), fc(g.row(i_, j_)),
          nb(eqk::neighboursOf<MB>(g, i_, j_)), pinned(pinned_) {}

    bool counts(int k) const { return counted(wp[k]); }

    CellTerms terms(int k) const {
        double b = wp[k];
        const bool topMoves = k != znumber && !(pinned && fixedValue(wp[k + 1]));
        const bool bottomMoves = k != 2 && !(pinned && fixedValue(wp[k - 1]));
        double A, C;
        if constexpr (D == Dir::I) {
            if (j != ynumber) b -= c.an[k];
            if (j != 2) b -= c.as[k];
            if (topMoves) b -= c.wat[k];
            if (bottomMoves) b -= c.wab[k];
            A = c.ae[k];
            C = c.aw[k];
        } else if constexpr (D == Dir::J) {
            if (i != xnumber) b -= c.aw[k];
            if (i != 2) b -= c.ae[k];
            if (topMoves) b -= c.wat[k];
            if (bottomMoves) b -= c.wab[k];
            A = c.as[k];
            C = c.an[k];
        } else {
            if (j != ynumber) b -= c.an[k];
            if (j != 2) b -= c.as[k];
            if (i != xnumber) b -= c.aw[k];
            if (i != 2) b -= c.ae[k];
            A = c.wab[k];
            C = c.wat[k];
        }
        return {b, A, C, cellResidual<P13>(o, fc, nb, k)};
    }
};

inline void add(PlaneSums& s, const CellTerms& t) {
    s.A += t.A;
    s.C += t.C;
    s.B += t.b;
    s.R += t.R;
}

// Sums of the planes normal to `Dir` over the cells of `box`, formed in one
// sweep in storage order; each plane receives its cells in its own loop order
// (i-plane: j, k; j-plane: i, k; k-plane: i, j). A box that holds whole
// planes gives each of them the same sums, to the bit, whatever the other
// planes of the grid. The cells of a column add to one i- or j-plane, whose
// sums stay in registers through the column.
template <Dir D, bool MB, bool P13>
void planeSums(const Grid3<double>& g, const Cells& box, PlaneSums* sums) {
    const bool pinned = pinnedCells();
    for (int i = box.i1; i <= box.i2; ++i)
        for (int j = box.j1; j <= box.j2; ++j) {
            const Column<D, MB, P13> col(g, i, j, pinned);
            if constexpr (D == Dir::K) {
                for (int k = box.k1; k <= box.k2; ++k)
                    if (col.counts(k)) add(sums[k], col.terms(k));
            } else {
                PlaneSums& plane = sums[D == Dir::I ? i : j];
                PlaneSums s = plane;
                for (int k = box.k1; k <= box.k2; ++k)
                    if (col.counts(k)) add(s, col.terms(k));
                plane = s;
            }
        }
}

// The k-planes on a team, in two phases. First every thread stores the
// terms of the cells of its i-planes i1..i2 (0 for a cell not counted) in
// `terms`, k-plane by k-plane in the order in which a k-plane adds up its
// cells (i, then j); then, after a barrier, every thread adds up the terms
// of its k-planes k1..k2 in that order. A plane's sums are thus those of
// planeSums, to the bit (a sum that starts at +0 is never -0, so adding the
// +0 of a cell not counted leaves it as it is), while each thread reads the
// coefficients of its own columns only, whole.
constexpr int kTermValues = 4;
inline std::size_t termsOffset(int i, int j, int k) {
    const std::size_t X = static_cast<std::size_t>(xnumber - 1), Y = static_cast<std::size_t>(ynumber - 1);
    return ((static_cast<std::size_t>(k - 2) * X + static_cast<std::size_t>(i - 2)) * Y + static_cast<std::size_t>(j - 2)) *
           kTermValues;
}

template <bool MB, bool P13>
void kPlaneTerms(const Grid3<double>& g, int i1, int i2, double* terms) {
    const bool pinned = pinnedCells();
    for (int i = i1; i <= i2; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const Column<Dir::K, MB, P13> col(g, i, j, pinned);
            for (int k = 2; k <= znumber; ++k) {
                double* t = terms + termsOffset(i, j, k);
                if (col.counts(k)) {
                    const CellTerms c = col.terms(k);
                    t[0] = c.b, t[1] = c.A, t[2] = c.C, t[3] = c.R;
                } else {
                    t[0] = t[1] = t[2] = t[3] = 0.0;
                }
            }
        }
}

void kPlaneSumsOfTerms(const double* terms, int k1, int k2, PlaneSums* sums) {
    const std::size_t cells = static_cast<std::size_t>(xnumber - 1) * static_cast<std::size_t>(ynumber - 1);
    for (int k = k1; k <= k2; ++k) {
        PlaneSums s{};
        const double* t = terms + termsOffset(2, 2, k);
        for (std::size_t n = 0; n < cells; ++n, t += kTermValues) add(s, {t[0], t[1], t[2], t[3]});
        sums[k] = s;
    }
}

// The plane recursion for planes 2..n and the back-substitution into d.
void solvePlanes(const PlaneSums* sums, int n, double* Pp, double* Qp, double* d) {
    Pp[1] = 0.0;
    Qp[1] = 0.0;
    for (int p = 2; p <= n; ++p) recurse(sums[p], Pp[p - 1], Qp[p - 1], Pp[p], Qp[p]);
    double dp = 0.0;
    for (int p = n; p >= 2; --p) {
        dp = dp * Pp[p] + Qp[p];
        d[p] = dp;
    }
}

// Adds the plane corrections d to every interior cell of the i-planes i1..i2.
template <Dir D>
void addCorrections(const Grid3<double>& g, int i1, int i2, const double* d) {
    const bool pinned = pinnedCells();
    for (int i = i1; i <= i2; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            double* fc = g.row(i, j);
            if (pinned) {
                const double* wp = wap.data() + eqk::coefOffset(i, j);
                for (int k = 2; k <= znumber; ++k)
                    if (!fixedValue(wp[k])) fc[k] += D == Dir::K ? d[k] : d[D == Dir::I ? i : j];
                continue;
            }
            if constexpr (D == Dir::K) {
                for (int k = 2; k <= znumber; ++k) fc[k] += d[k];
            } else {
                const double dp = d[D == Dir::I ? i : j];
                for (int k = 2; k <= znumber; ++k) fc[k] += dp;
            }
        }
}

// The passes of a call, in their order: three on the 13-point stencil and on
// multi-block grids; on the 7-point stencil of a single block as
// blockcorr[Equation] chooses.
struct Passes {
    Dir dirs[3];
    int count;
};
Passes passesOfCall(bool p13) {
    if (MBNo != 0 || p13) return {{Dir::I, Dir::J, Dir::K}, 3};
    if (blockcorr[Equation] == 7) return {{Dir::I}, 1};
    if (blockcorr[Equation] == 6) return {{Dir::J, Dir::I}, 2};
    return {{Dir::K, Dir::J, Dir::I}, 3};
}

// Calls run.operator()<D, MB, P13>() for each pass D of the call, MB (a
// multi-block grid) and P13 (the 13-point stencil) as compile-time flags.
template <typename Run>
void forEachPass(bool p13, Run&& run) {
    const Passes ps = passesOfCall(p13);
    auto each = [&](auto mb, auto p) {
        for (int n = 0; n < ps.count; ++n) {
            if (ps.dirs[n] == Dir::I) run.template operator()<Dir::I, decltype(mb)::value, decltype(p)::value>();
            if (ps.dirs[n] == Dir::J) run.template operator()<Dir::J, decltype(mb)::value, decltype(p)::value>();
            if (ps.dirs[n] == Dir::K) run.template operator()<Dir::K, decltype(mb)::value, decltype(p)::value>();
        }
    };
    using T = std::true_type;
    using F = std::false_type;
    if (MBNo != 0)
        p13 ? each(T{}, T{}) : each(T{}, F{});
    else
        p13 ? each(F{}, T{}) : each(F{}, F{});
}

}  // namespace

void BlockCorrection() {
    const bool p13 = eqk::enterLineSolver("BlockCorrection");
    const Grid3<double> g = eqk::grid(f);
    forEachPass(p13, [&]<Dir D, bool MB, bool P13>() {
        const int n = planeCount<D>();
        if (n < 2) return;
        std::vector<PlaneSums> sums(static_cast<std::size_t>(n) + 2);
        std::vector<double> d(static_cast<std::size_t>(n) + 2, 0.0);
        planeSums<D, MB, P13>(g, planesOf<D>(2, n), sums.data());
        solvePlanes(sums.data(), n, pt.data(), qt.data(), d.data());
        addCorrections<D>(g, 2, xnumber, d.data());
    });
}

// The same passes, the same sums and the same corrections as
// BlockCorrection, by a team of NoProcessesSolver threads. Every plane's sums
// are added up whole by one thread, its cells in the serial order, the
// planes dealt to the threads in contiguous shares; a thread forms them in
// slots of its own (the cells of a plane are added one by one, and slots
// shared with another thread's planes in one cache line would pass that line
// to and fro at every cell) and then copies them into the plane's slot. The
// i- and j-planes' threads read their planes' cells themselves; the k-planes
// take the terms that the threads stored for the columns of their i-slabs
// (kPlaneTerms), since a thread that read its k-planes' cells itself would
// read every column of the grid for a few of its cells (a team of one reads
// them itself). Every thread then
// runs the plane recursion itself, in its own vectors, and adds the
// corrections to its i-slab. The result is thus that of BlockCorrection to
// the bit, for every team size. Two barriers per pass (three in the
// k-pass): the terms are stored, the sums are complete, the corrections are
// in f. (Independent corrections per band of
// j-rows, each band counting its couplings to the next band as in-plane
// couplings, make the difference between the bands grow from call to call
// where the equation has no diagonal of its own, as p' has.)
void BlockCorrectionOpenMP() {
    const bool p13 = stencilOf(Equation) == Stencil::Thirteen;
    if (!eqk::checkWorkspace("BlockCorrectionOpenMP", p13)) return;
    if (MBNo != 0 && !eqk::checkJointTables("BlockCorrectionOpenMP")) return;
    const Grid3<double> g = eqk::grid(f);
    const int team = std::max(NoProcessesSolver, 1);
    // Plane sums, shared; each thread's own sums, recursion values and
    // corrections apart from the next thread's by a cache line and more; all
    // sized from the grid.
    const std::size_t size = static_cast<std::size_t>(std::max({xnumber, ynumber, znumber})) + 2;
    const std::size_t ownSums = size + 2, ownValues = 3 * size + 8;
    std::vector<PlaneSums> sums(size);
    std::vector<PlaneSums> own(ownSums * static_cast<std::size_t>(team));
    std::vector<double> scratch(ownValues * static_cast<std::size_t>(team));
    // The terms of the k-pass, one set per interior cell.
    double* terms = nullptr;
    if (team > 1 && xnumber >= 2 && ynumber >= 2 && znumber >= 2) {
        blockCorrectionCells.resize(static_cast<std::size_t>(xnumber - 1) * static_cast<std::size_t>(ynumber - 1) *
                                    static_cast<std::size_t>(znumber - 1) * kTermValues);
        terms = blockCorrectionCells.data();
    }
    par::region(team, [&] {
        const int T = omp_get_num_threads(), t = omp_get_thread_num();
        PlaneSums* mine = own.data() + ownSums * static_cast<std::size_t>(t);
        double* Pp = scratch.data() + ownValues * static_cast<std::size_t>(t);
        double* Qp = Pp + size;
        double* d = Qp + size;
        int i1, i2;
        par::share(2, xnumber, t, T, i1, i2);
        bool first = true;
        forEachPass(p13, [&]<Dir D, bool MB, bool P13>() {
            const int n = planeCount<D>();
            if (n < 2) return;
            if (!first) par::barrier();  // the previous pass's corrections are in f
            first = false;
            int p1, p2;
            par::share(2, n, t, T, p1, p2);
            if (D == Dir::K && T > 1) {
                if (i1 <= i2 && terms) kPlaneTerms<MB, P13>(g, i1, i2, terms);
                par::barrier();
                if (p1 <= p2 && terms) kPlaneSumsOfTerms(terms, p1, p2, mine);
            } else if (p1 <= p2) {
                std::fill(mine + p1, mine + p2 + 1, PlaneSums{});
                planeSums<D, MB, P13>(g, planesOf<D>(p1, p2), mine);
            }
            if (p1 <= p2) std::copy(mine + p1, mine + p2 + 1, sums.begin() + p1);
            par::barrier();
            solvePlanes(sums.data(), n, Pp, Qp, d);
            if (i1 <= i2) addCorrections<D>(g, i1, i2, d);
        });
    });
}

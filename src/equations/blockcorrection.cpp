// Block correction: one uniform correction per plane of cells normal to a
// grid direction, chosen so that the summed equations of every plane hold,
// the planes coupled to their neighbours and solved by one TDMA along the
// direction (blockCorrection, on a stencil view); and the flow's entries on
// the workspace, BlockCorrection and BlockCorrectionOpenMP.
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

// Sums of one plane over its counted cells: B the centre minus the couplings
// within the plane, A and C the couplings to the planes before and after it,
// R the summed residual.
struct PlaneSums {
    double B = 0.0, A = 0.0, C = 0.0, R = 0.0;
};

inline bool fixedValue(double centre) { return !(centre < kFixedValueLimit); }

// A correction: the view, the field, the first level and the plan.
struct Correction {
    const StencilView& v;
    Grid3<double> g;
    int k1;
    const PlaneCorrection& plan;
};

// One step of the plane recursion: P(p), Q(p) from the sums and P(p-1),
// Q(p-1); a value Q below `flush` in magnitude becomes 0.
inline void recurse(const PlaneSums& s, double pPrev, double qPrev, double& p, double& q, double flush) {
    double den = s.B - s.A * pPrev;
    if (std::fabs(den / (s.B + 1e-20)) < 1e-10) den = 1e30;  // a plane without equations
    p = s.C / den;
    const double v = (s.A * qPrev + s.R) / den;
    q = std::fabs(v) < flush ? 0.0 : v;
}

template <Axis D>
int lastPlane() {
    return D == Axis::I ? xnumber : D == Axis::J ? ynumber : znumber;
}
template <Axis D>
int firstPlane(const Correction& c) {
    return D == Axis::K ? c.k1 : 2;
}

// A box of interior cells, i1..i2, j1..j2, k1..k2.
struct Box {
    int i1, i2, j1, j2, k1, k2;
};

// The cells of the planes p1..p2 normal to D.
template <Axis D>
Box planesOf(const Correction& c, int p1, int p2) {
    Box b{2, xnumber, 2, ynumber, c.k1, znumber};
    if constexpr (D == Axis::I) b.i1 = p1, b.i2 = p2;
    if constexpr (D == Axis::J) b.j1 = p1, b.j2 = p2;
    if constexpr (D == Axis::K) b.k1 = p1, b.k2 = p2;
    return b;
}

// The in-plane part B of cell k of column (i, j) and its residual, in the
// order of the terms of T.
template <PlaneTerms T, Axis D, bool P13>
inline void addCell(const Correction& c, const eqk::Column& col, const double* x, const Neighbours& nb, int i, int j,
                    int k, PlaneSums& s) {
    const double ctr = col.centre[k];
    double b = ctr;
    if constexpr (T == PlaneTerms::Flow) {
        const bool pinned = c.plan.pinnedFixedCells;
        const bool topMoves = k != znumber && !(pinned && fixedValue(col.centre[k + 1]));
        const bool bottomMoves = k != c.k1 && !(pinned && fixedValue(col.centre[k - 1]));
        if constexpr (D == Axis::I) {
            if (j != ynumber) b -= col.an[k];
            if (j != 2) b -= col.as[k];
            if (topMoves) b -= col.top[k];
            if (bottomMoves) b -= col.bottom[k];
        } else if constexpr (D == Axis::J) {
            if (i != xnumber) b -= col.aw[k];
            if (i != 2) b -= col.ae[k];
            if (topMoves) b -= col.top[k];
            if (bottomMoves) b -= col.bottom[k];
        } else {
            if (j != ynumber) b -= col.an[k];
            if (j != 2) b -= col.as[k];
            if (i != xnumber) b -= col.aw[k];
            if (i != 2) b -= col.ae[k];
        }
        s.R += P13 ? eqk::residual13(col, x, nb, k) : eqk::residual7(col, x, nb, k);
    } else {
        static_assert(!P13, "the sediment's plane sums are 7-point");
        if constexpr (D != Axis::I) {
            if (i != 2) b -= col.ae[k];
            if (i != xnumber) b -= col.aw[k];
        }
        if constexpr (D != Axis::J) {
            if (j != 2) b -= col.as[k];
            if (j != ynumber) b -= col.an[k];
        }
        if constexpr (D != Axis::K) {
            if (k != c.k1) b -= col.bottom[k];
            if (k != znumber) b -= col.top[k];
        }
        s.R += col.src[k] + col.ae[k] * nb.w[k] + col.aw[k] * nb.e[k] + col.as[k] * nb.s[k] + col.an[k] * nb.n[k] +
               col.bottom[k] * x[k - 1] + col.top[k] * x[k + 1] - ctr * x[k];
    }
    s.B += b;
    s.A += D == Axis::I ? col.ae[k] : D == Axis::J ? col.as[k] : col.bottom[k];
    s.C += D == Axis::I ? col.aw[k] : D == Axis::J ? col.an[k] : col.top[k];
}

// Sums of the planes normal to D over the cells of `box`, formed in one sweep
// in storage order; each plane receives its cells in its own loop order
// (i-plane: j, k; j-plane: i, k; k-plane: i, j). A box that holds whole
// planes gives each of them the same sums, to the bit, whatever the other
// planes of the grid.
template <PlaneTerms T, Axis D, bool MB, bool P13>
void planeSums(const Correction& c, const Box& box, PlaneSums* sums) {
    const bool counts = c.plan.countsCells, open = c.plan.openCellsOnly;
    for (int i = box.i1; i <= box.i2; ++i)
        for (int j = box.j1; j <= box.j2; ++j) {
            const eqk::Column col = eqk::column(c.v, i, j);
            const double* x = c.g.row(i, j);
            const int* flags = open ? &OBlok[i][j][0] : nullptr;
            const Neighbours nb = eqk::neighboursOf<MB>(c.g, i, j);
            auto counted = [&](int k) { return counts && !fixedValue(col.centre[k]) && !(open && flags[k] != 1); };
            if constexpr (D == Axis::K) {
                for (int k = box.k1; k <= box.k2; ++k)
                    if (counted(k)) addCell<T, D, P13>(c, col, x, nb, i, j, k, sums[k]);
            } else {
                // The cells of a column add to one plane, whose sums stay in
                // registers through the column.
                PlaneSums& plane = sums[D == Axis::I ? i : j];
                PlaneSums s = plane;
                for (int k = box.k1; k <= box.k2; ++k)
                    if (counted(k)) addCell<T, D, P13>(c, col, x, nb, i, j, k, s);
                plane = s;
            }
        }
}

// The plane recursion for the planes p0..n and the back-substitution into d.
void solvePlanes(const PlaneSums* sums, int p0, int n, double* Pp, double* Qp, double* d, double flush) {
    Pp[p0 - 1] = 0.0;
    Qp[p0 - 1] = 0.0;
    for (int p = p0; p <= n; ++p) recurse(sums[p], Pp[p - 1], Qp[p - 1], Pp[p], Qp[p], flush);
    double dp = 0.0;
    for (int p = n; p >= p0; --p) {
        dp = dp * Pp[p] + Qp[p];
        d[p] = dp;
    }
}

// Adds the plane corrections d to the cells of the i-planes i1..i2, levels
// k1..znumber, that take one.
template <Axis D>
void addCorrections(const Correction& c, int i1, int i2, const double* d) {
    const bool pinned = c.plan.pinnedFixedCells, open = c.plan.openCellsOnly;
    for (int i = i1; i <= i2; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            double* x = c.g.row(i, j);
            if (pinned || open) {
                const double* ctr = c.v.centre + c.v.offset(i, j);
                const int* flags = open ? &OBlok[i][j][0] : nullptr;
                for (int k = c.k1; k <= znumber; ++k)
                    if (!(pinned && fixedValue(ctr[k])) && !(open && flags[k] == 0))
                        x[k] += D == Axis::K ? d[k] : d[D == Axis::I ? i : j];
                continue;
            }
            if constexpr (D == Axis::K) {
                for (int k = c.k1; k <= znumber; ++k) x[k] += d[k];
            } else {
                const double dp = d[D == Axis::I ? i : j];
                for (int k = c.k1; k <= znumber; ++k) x[k] += dp;
            }
        }
}

// Calls run.operator()<T, D, MB, P13>() for each pass D of the plan, with
// its terms T, joints MB and stencil P13 as compile-time flags.
template <typename Run>
void forEachPass(const PlaneCorrection& p, Run&& run) {
    auto each = [&]<PlaneTerms T, bool MB, bool P13>() {
        for (int n = 0; n < p.passCount; ++n) {
            if (p.passes[n] == Axis::I) run.template operator()<T, Axis::I, MB, P13>();
            if (p.passes[n] == Axis::J) run.template operator()<T, Axis::J, MB, P13>();
            if (p.passes[n] == Axis::K) run.template operator()<T, Axis::K, MB, P13>();
        }
    };
    constexpr auto Flow = PlaneTerms::Flow;
    constexpr auto Sediment = PlaneTerms::Sediment;
    if (p.terms == Sediment)
        p.acrossJoints ? each.template operator()<Sediment, true, false>()
                       : each.template operator()<Sediment, false, false>();
    else if (p.acrossJoints)
        p.thirteenPoint ? each.template operator()<Flow, true, true>() : each.template operator()<Flow, true, false>();
    else
        p.thirteenPoint ? each.template operator()<Flow, false, true>() : each.template operator()<Flow, false, false>();
}

// The flush of the plane values of pass D.
template <Axis D>
double flushOf(const PlaneCorrection& p) {
    return D == Axis::K ? 0.0 : p.flushAcross;
}

void serial(const Correction& c) {
    forEachPass(c.plan, [&]<PlaneTerms T, Axis D, bool MB, bool P13>() {
        const int p0 = firstPlane<D>(c), n = lastPlane<D>();
        if (n < p0) return;
        std::vector<PlaneSums> sums(static_cast<std::size_t>(n) + 2);
        std::vector<double> d(static_cast<std::size_t>(n) + 2, 0.0);
        planeSums<T, D, MB, P13>(c, planesOf<D>(c, p0, n), sums.data());
        solvePlanes(sums.data(), p0, n, pt.data(), qt.data(), d.data(), flushOf<D>(c.plan));
        addCorrections<D>(c, 2, xnumber, d.data());
    });
}

// The part of every cell of the i-planes i1..i2 in the sums of its k-plane:
// what the serial sums add for it (planeSums), +0 for a cell that does not
// count, which leaves a sum as it is. Stored as B, A, C, R plane by plane,
// each k-plane's cells in the serial order (i, then j).
template <PlaneTerms T, bool MB, bool P13>
void kContributions(const Correction& c, int i1, int i2, double* out) {
    const bool counts = c.plan.countsCells, open = c.plan.openCellsOnly;
    const std::int64_t rows = ynumber - 1, plane = 4 * std::int64_t(xnumber - 1) * rows;
    for (int i = i1; i <= i2; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const eqk::Column col = eqk::column(c.v, i, j);
            const double* x = c.g.row(i, j);
            const int* flags = open ? &OBlok[i][j][0] : nullptr;
            const Neighbours nb = eqk::neighboursOf<MB>(c.g, i, j);
            double* cell = out + 4 * ((i - 2) * rows + (j - 2));
            for (int k = c.k1; k <= znumber; ++k, cell += plane) {
                PlaneSums part;
                if (counts && !fixedValue(col.centre[k]) && !(open && flags[k] != 1))
                    addCell<T, Axis::K, P13>(c, col, x, nb, i, j, k, part);
                cell[0] = part.B, cell[1] = part.A, cell[2] = part.C, cell[3] = part.R;
            }
        }
}

// The sums of a k-plane from the parts of its cells, added in their order.
inline PlaneSums kPlaneSums(const double* part, std::int64_t cells) {
    PlaneSums s;
    for (std::int64_t n = 0; n < cells; ++n, part += 4) {
        s.B += part[0];
        s.A += part[1];
        s.C += part[2];
        s.R += part[3];
    }
    return s;
}

// The same passes, the same sums and the same corrections by a team of
// `threads` threads. The sums of an i- or j-plane are formed whole by one
// thread, its cells in the serial order, the planes dealt to the threads in
// contiguous shares. The k-planes are few: every thread first forms the
// parts of the cells of its i-slab, then the thread of a k-plane adds its
// cells' parts in the serial order. A thread forms its planes' sums in
// slots of its own and copies them into the planes' slots. Every thread then
// runs the plane recursion itself, in its own vectors, and adds the
// corrections to its i-slab. Two barriers per pass (three in the k-pass):
// the parts are stored, the sums are complete, the corrections are in the
// field. The result is thus that of the serial correction to the bit, for
// every team size. (Independent
// corrections per band of j-rows, each band counting its couplings to the
// next band as in-plane couplings, make the difference between the bands
// grow from call to call where the equation has no diagonal of its own, as
// p' has.)
void threaded(const Correction& c, int team) {
    // Plane sums, shared; each thread's own sums, recursion values and
    // corrections apart from the next thread's by a cache line and more (the
    // cells of a plane are added one by one, and slots shared with another
    // thread's planes in one cache line would pass that line to and fro at
    // every cell); all sized from the grid.
    const std::size_t size = static_cast<std::size_t>(std::max({xnumber, ynumber, znumber})) + 2;
    const std::size_t ownSums = size + 2, ownValues = 3 * size + 8;
    std::vector<PlaneSums> sums(size);
    std::vector<PlaneSums> own(ownSums * static_cast<std::size_t>(team));
    std::vector<double> scratch(ownValues * static_cast<std::size_t>(team));
    // The parts of the cells in their k-plane sums, plane after plane (a
    // team of one reads its k-planes' cells itself).
    const std::int64_t planeCells = std::int64_t(xnumber - 1) * (ynumber - 1);
    double* parts = nullptr;
    if (team > 1) {
        std::vector<double>& store = planeParts;
        store.resize(static_cast<std::size_t>(4 * planeCells * std::max(znumber - c.k1 + 1, 0)));
        parts = store.data();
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
        forEachPass(c.plan, [&]<PlaneTerms Tm, Axis D, bool MB, bool P13>() {
            const int p0 = firstPlane<D>(c), n = lastPlane<D>();
            if (n < p0) return;
            if (!first) par::barrier();  // the previous pass's corrections are in the field
            first = false;
            int p1, p2;
            par::share(p0, n, t, T, p1, p2);
            if (D == Axis::K && T > 1 && parts) {
                if (i1 <= i2) kContributions<Tm, MB, P13>(c, i1, i2, parts);
                par::barrier();
                for (int p = p1; p <= p2; ++p) mine[p] = kPlaneSums(parts + 4 * (p - p0) * planeCells, planeCells);
            } else if (p1 <= p2) {
                std::fill(mine + p1, mine + p2 + 1, PlaneSums{});
                planeSums<Tm, D, MB, P13>(c, planesOf<D>(c, p1, p2), mine);
            }
            if (p1 <= p2) std::copy(mine + p1, mine + p2 + 1, sums.begin() + p1);
            par::barrier();
            solvePlanes(sums.data(), p0, n, Pp, Qp, d, flushOf<D>(c.plan));
            if (i1 <= i2) addCorrections<D>(c, i1, i2, d);
        });
    });
}

void correct(const StencilView& v, FieldArray<double, 3>& field, int firstLevel, const PlaneCorrection& plan) {
    const Correction c{v, eqk::grid(field), firstLevel, plan};
    if (plan.threads > 0)
        threaded(c, plan.threads);
    else
        serial(c);
}

// The flow's correction of `Equation` on the workspace: three passes on the
// 13-point stencil and on multi-block grids; on the 7-point stencil of a
// single block as blockcorr[Equation] chooses. Epsilon (6) counts no cell;
// under the transient free surface (FlagTFS 1) the top cells are pinned
// (p' = 0): a vertical coupling to a fixed-value cell is a fixed value, not a
// cell that moves with the plane, and a fixed-value cell takes no plane
// correction.
PlaneCorrection flowCorrection(bool p13) {
    PlaneCorrection p;
    p.terms = PlaneTerms::Flow;
    p.thirteenPoint = p13;
    p.acrossJoints = MBNo != 0;
    if (MBNo != 0 || p13) {
        p.passes[0] = Axis::I, p.passes[1] = Axis::J, p.passes[2] = Axis::K;
        p.passCount = 3;
    } else if (blockcorr[Equation] == 7) {
        p.passes[0] = Axis::I;
        p.passCount = 1;
    } else if (blockcorr[Equation] == 6) {
        p.passes[0] = Axis::J, p.passes[1] = Axis::I;
        p.passCount = 2;
    }
    p.countsCells = Equation != 6;
    p.pinnedFixedCells = FlagTFS == 1;
    return p;
}

}  // namespace

void blockCorrection(const StencilView& v, FieldArray<double, 3>& field, int firstLevel, const PlaneCorrection& plan) {
    if (plan.terms == PlaneTerms::Sediment && plan.thirteenPoint) {
        faultf(-8, "Error - the sediment's plane correction is 7-point\n");
        return;
    }
    if (!checkStencil(v, false, plan.thirteenPoint, "the block correction") ||
        !eqk::checkField(field, "the solved field", "the block correction") ||
        !eqk::checkLineVectors("the block correction"))
        return;
    if (plan.acrossJoints && !eqk::checkJointTables("the block correction")) return;
    if ((plan.openCellsOnly || plan.pinnedFixedCells) && OBlok.isNull()) {
        faultf(-8, "Error - cell flags missing in the block correction\n");
        return;
    }
    if (firstLevel < 2) {
        faultf(-8, "Error - first level %d below the interior cells in the block correction\n", firstLevel);
        return;
    }
    if (xnumber < 2 || ynumber < 2) return;
    correct(v, field, firstLevel, plan);
}

void BlockCorrection() {
    const bool p13 = eqk::enterLineSolver("BlockCorrection");
    correct(workspaceStencil(p13), f, 2, flowCorrection(p13));
}

void BlockCorrectionOpenMP() {
    const bool p13 = stencilOf(Equation) == Stencil::Thirteen;
    if (!eqk::checkWorkspace("BlockCorrectionOpenMP", p13)) return;
    if (MBNo != 0 && !eqk::checkJointTables("BlockCorrectionOpenMP")) return;
    PlaneCorrection plan = flowCorrection(p13);
    plan.threads = std::max(NoProcessesSolver, 1);
    correct(workspaceStencil(p13), f, 2, plan);
}

// Point Gauss-Seidel: the sweeps of a stencil view (pointSweeps) and the
// flow's entries on the workspace, WaterGaussSeidel on the 7-point stencil
// (GaussIter sweep pairs; serial, threaded modes 0, 1 and 31, or across
// block joints) and WaterGaussSOU on the 13-point stencil.
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "control/constants.h"
#include "equations/kernels.h"
#include "equations/parallel.h"
#include "equations/pipeline.h"
#include "grid/state.h"

namespace {

using eqk::Grid3;
using eqk::Neighbours;

// ---------------------------------------------------------------------------
// Cell updates (see PointUpdate), each written as its owner has always
// written it: the order of the terms is part of the result.
// ---------------------------------------------------------------------------
template <PointUpdate U, bool P13>
inline double updated(const eqk::Column& c, const Neighbours& nb, const double* x, int k) {
    if constexpr (U == PointUpdate::Inverse) {
        static_assert(!P13, "the product with the inverse centre is a 7-point update");
        return (c.ae[k] * nb.w[k] + c.aw[k] * nb.e[k] + c.an[k] * nb.n[k] + c.as[k] * nb.s[k] + c.top[k] * x[k + 1] +
                c.bottom[k] * x[k - 1] + c.src[k]) *
               c.inv[k];
    } else if constexpr (U == PointUpdate::Divide && P13) {
        return (c.ae[k] * nb.w[k] + c.aw[k] * nb.e[k] + c.an[k] * nb.n[k] + c.as[k] * nb.s[k] + c.top[k] * x[k + 1] +
                c.bottom[k] * x[k - 1] + c.aee[k] * nb.ww[k] + c.aww[k] * nb.ee[k] + c.ass[k] * nb.ss[k] +
                c.ann[k] * nb.nn[k] + c.bottom2[k] * x[k - 2] + c.top2[k] * x[k + 2] + c.src[k]) /
               c.centre[k];
    } else if constexpr (U == PointUpdate::Divide) {
        return (c.ae[k] * nb.w[k] + c.aw[k] * nb.e[k] + c.an[k] * nb.n[k] + c.as[k] * nb.s[k] + c.top[k] * x[k + 1] +
                c.bottom[k] * x[k - 1] + c.src[k]) /
               c.centre[k];
    } else if constexpr (U == PointUpdate::Sediment) {
        double s = c.ae[k] * nb.w[k] + c.aw[k] * nb.e[k] + c.as[k] * nb.s[k] + c.an[k] * nb.n[k] +
                   c.bottom[k] * x[k - 1] + c.top[k] * x[k + 1];
        if constexpr (P13)
            s += c.aee[k] * nb.ww[k] + c.aww[k] * nb.ee[k] + c.ass[k] * nb.ss[k] + c.ann[k] * nb.nn[k] +
                 c.bottom2[k] * x[k - 2] + c.top2[k] * x[k + 2];
        return (s + c.src[k]) / c.centre[k];
    } else {
        static_assert(!P13, "the plan update has the four plan neighbours only");
        const double s = c.aw[k] * nb.e[k] + c.ae[k] * nb.w[k] + c.an[k] * nb.n[k] + c.as[k] * nb.s[k] + c.src[k];
        return s / c.centre[k];
    }
}

// The compile-time part of a sweep: the update, its stencil, whether a cell
// with centre 0 keeps its value.
template <PointUpdate U, bool P13, bool Keep>
struct Rule {
    static constexpr PointUpdate update = U;
    static constexpr bool p13 = P13;
    static constexpr bool keep = Keep;
    static constexpr int depth = P13 ? 2 : 1;  // i-planes on either side that a cell reads
};

// The run-time part: the view, the field and the levels k1..k2.
struct Sweep {
    const StencilView& v;
    Grid3<double> g;
    int k1, k2;
};

// One column (i, j), levels ascending (Forward) or descending, each new
// value stored at once; with Flush a magnitude below `flush` becomes +0.
template <class R, bool Forward, bool Flush>
inline void column(const Sweep& s, int i, int j, const Neighbours& nb, double flush) {
    const eqk::Column c = eqk::column(s.v, i, j);
    double* x = s.g.row(i, j);
    const int last = s.k2 - s.k1;
    for (int n = 0; n <= last; ++n) {
        const int k = Forward ? s.k1 + n : s.k2 - n;
        if constexpr (R::keep)
            if (c.centre[k] == 0.0) continue;
        const double v = updated<R::update, R::p13>(c, nb, x, k);
        x[k] = Flush && std::fabs(v) < flush ? 0.0 : v;
    }
}

// One i-plane, the rows in the sweep's order; near[R::depth + d] is the base
// of the plane from which the i+d neighbours come (d = -depth..depth;
// near[depth] is plane i of the field).
// Rows j1..j2 (all interior rows by default).
template <class R, bool Forward, bool Flush>
void plane(const Sweep& s, int i, const double* const* near, double flush, int j1 = 2, int j2 = -1) {
    constexpr int D = R::depth;
    const Grid3<double>& g = s.g;
    if (j2 < 0) j2 = ynumber;
    for (int n = 0; n <= j2 - j1; ++n) {
        const int j = Forward ? j1 + n : j2 - n;
        Neighbours nb;
        nb.w = near[D - 1] + j * g.sy;
        nb.e = near[D + 1] + j * g.sy;
        nb.s = g.row(i, j - 1);
        nb.n = g.row(i, j + 1);
        if constexpr (D == 2) {
            nb.ww = near[0] + j * g.sy;
            nb.ee = near[4] + j * g.sy;
            nb.ss = g.row(i, j - 2);
            nb.nn = g.row(i, j + 2);
        }
        column<R, Forward, Flush>(s, i, j, nb, flush);
    }
}

// A sweep over the planes of the field itself.
template <class R, bool Forward, bool Flush>
void sweep(const Sweep& s, double flush) {
    constexpr int D = R::depth;
    const double* near[2 * D + 1];
    for (int n = 0; n < xnumber - 1; ++n) {
        const int i = Forward ? 2 + n : xnumber - n;
        for (int d = -D; d <= D; ++d) near[D + d] = s.g.row(i + d, 0);
        plane<R, Forward, Flush>(s, i, near, flush);
    }
}

template <class R, bool Forward>
void sweep(const Sweep& s, double flush) {
    if (flush > 0.0)
        sweep<R, Forward, true>(s, flush);
    else
        sweep<R, Forward, false>(s, 0.0);
}

// A sweep of the multi-block grid: neighbours across block joints through
// the joint tables. `only` restricts it to the columns that pass the test.
template <class R, bool Forward>
void jointSweep(const Sweep& s, JointRule rule, double flush, bool (*only)(int i, int j) = nullptr) {
    for (int m = 0; m < xnumber - 1; ++m) {
        const int i = Forward ? 2 + m : xnumber - m;
        for (int n = 0; n < ynumber - 1; ++n) {
            const int j = Forward ? 2 + n : ynumber - n;
            if (only && !only(i, j)) continue;
            const Neighbours nb = eqk::jointNeighbours(s.g, i, j, rule);
            if (flush > 0.0)
                column<R, Forward, true>(s, i, j, nb, flush);
            else
                column<R, Forward, false>(s, i, j, nb, 0.0);
        }
    }
}

// The neighbours of column (i, j): plain or across the joints.
Neighbours neighboursOf(const Sweep& s, const PointSweep& p, int i, int j) {
    return p.acrossJoints ? eqk::jointNeighbours(s.g, i, j, p.jointRule) : eqk::plainNeighbours(s.g, i, j);
}

// The plane-halves order: in plane i the columns j ascending (levels
// ascending) and then j descending (levels descending).
template <class R>
void planeHalves(const Sweep& s, const PointSweep& p, int i) {
    for (int j = 2; j <= ynumber; ++j) {
        const Neighbours nb = neighboursOf(s, p, i, j);
        if (p.flushForward > 0.0)
            column<R, true, true>(s, i, j, nb, p.flushForward);
        else
            column<R, true, false>(s, i, j, nb, 0.0);
    }
    for (int j = ynumber; j >= 2; --j) {
        const Neighbours nb = neighboursOf(s, p, i, j);
        if (p.flushBackward > 0.0)
            column<R, false, true>(s, i, j, nb, p.flushBackward);
        else
            column<R, false, false>(s, i, j, nb, 0.0);
    }
}

// One sweep pair of the plan with the compile-time part R.
template <class R>
void sweepPair(const Sweep& s, const PointSweep& p) {
    if (p.order == SweepOrder::PlaneHalves) {
        for (int i = 2; i <= xnumber; ++i) planeHalves<R>(s, p, i);
        for (int i = xnumber; i >= 2; --i) planeHalves<R>(s, p, i);
    } else if (p.acrossJoints) {
        jointSweep<R, true>(s, p.jointRule, p.flushForward);
        jointSweep<R, false>(s, p.jointRule, p.flushBackward);
    } else {
        sweep<R, true>(s, p.flushForward);
        sweep<R, false>(s, p.flushBackward);
    }
}

// `pairs` sweep pairs in the serial order on a team of up to `team` threads
// (par::orderedWalk): a time-dependent run gives the same bits for every
// thread count. The cost of the order is parallel speed (a band waits for
// the band before it at the start of every half-sweep, and a step's cells
// lie in runs of a band's rows), which is why a steady flow keeps the
// chunked half-sweeps.
template <class R>
void orderedPairs(const Sweep& s, const PointSweep& p, int team, int pairs) {
    constexpr int D = R::depth;
    const double flushF = p.flushForward, flushB = p.flushBackward;
    par::orderedWalk(team, xnumber, ynumber, s.k2 - s.k1 + 1, 2 * pairs, [&](int i, int j1, int j2, bool forward) {
        const double* near[2 * D + 1];
        for (int d = -D; d <= D; ++d) near[D + d] = s.g.row(i + d, 0);
        if (forward)
            flushF > 0.0 ? plane<R, true, true>(s, i, near, flushF, j1, j2)
                         : plane<R, true, false>(s, i, near, 0.0, j1, j2);
        else
            flushB > 0.0 ? plane<R, false, true>(s, i, near, flushB, j1, j2)
                         : plane<R, false, false>(s, i, near, 0.0, j1, j2);
    });
}

// Calls run.operator()<R>() with the compile-time part of the plan.
template <class Run>
void withRule(const PointSweep& p, Run&& run) {
    switch (p.update) {
    case PointUpdate::Inverse: return run.template operator()<Rule<PointUpdate::Inverse, false, false>>();
    case PointUpdate::Divide:
        if (p.thirteenPoint) return run.template operator()<Rule<PointUpdate::Divide, true, false>>();
        return run.template operator()<Rule<PointUpdate::Divide, false, false>>();
    case PointUpdate::Sediment:
        if (p.keepUncoupled)
            return p.thirteenPoint ? run.template operator()<Rule<PointUpdate::Sediment, true, true>>()
                                   : run.template operator()<Rule<PointUpdate::Sediment, false, true>>();
        return p.thirteenPoint ? run.template operator()<Rule<PointUpdate::Sediment, true, false>>()
                               : run.template operator()<Rule<PointUpdate::Sediment, false, false>>();
    case PointUpdate::Plan:
        if (p.keepUncoupled) return run.template operator()<Rule<PointUpdate::Plan, false, true>>();
        return run.template operator()<Rule<PointUpdate::Plan, false, false>>();
    }
}

// The levels of a plan: firstLevel..znumber, the first level alone for the
// plan update.
Sweep sweepOf(const StencilView& v, FieldArray<double, 3>& field, int firstLevel, const PointSweep& p) {
    return {v, eqk::grid(field), firstLevel, p.update == PointUpdate::Plan ? firstLevel : znumber};
}

// ---------------------------------------------------------------------------
// The flow's columns next to a block joint: joint cells, the cells after
// them, and the host cells and the cells next to them.
// ---------------------------------------------------------------------------
bool jointColumn(int i, int j) {
    return Pi1MultiBlock[i][j][0] != 0 || Pi1MultiBlock[i - 1][j][0] != 0 ||
           ((j == 2 || j == 3) && Pj1MultiBlock[i][0] != 0) ||
           ((j == ynumber - 1 || j == ynumber) && Pj2MultiBlock[i][0] != 0);
}

// ---------------------------------------------------------------------------
// The flow's threaded half-sweeps. Thread t owns the i-planes of its chunk.
// The planes next to the chunk are read from halo copies that every thread
// takes before any thread writes (a barrier separates copying and
// sweeping), so a chunk border sees the values from before the half-sweep,
// whatever the timing. In mode 31 every i-neighbour comes from the copy fnn
// of the whole field.
// ---------------------------------------------------------------------------
template <class R, bool Forward, bool Flush, bool FromCopy>
void halfSweep(const Sweep& s, const Grid3<double>& copy, double* halo) {
    constexpr int D = R::depth;
    const Grid3<double>& g = s.g;
    const int n = xnumber - 1;
    par::region(NoProcessesSolver, [&] {
        const int T = omp_get_num_threads(), t = omp_get_thread_num();
        const eqk::Chunk ch = eqk::chunkOf(t, T, n);
        // Planes first..last in sweep order, lo..hi in index order.
        const int first = Forward ? ch.s + 2 : xnumber - ch.s;
        const int last = Forward ? ch.e + 1 : xnumber - ch.e + 1;
        const int lo = std::min(first, last), hi = std::max(first, last);
        // Halo planes lo-D..lo-1 and hi+1..hi+D.
        double* mine = halo + static_cast<std::int64_t>(2 * D) * t * g.sx;
        auto haloPlane = [&](int m) { return mine + (m < lo ? m - (lo - D) : D + m - hi - 1) * g.sx; };
        if constexpr (FromCopy) {
            // fnn = f on the planes 1..xnumber+1, rows 2..ynumber, levels 2..znumber.
            const eqk::Chunk share = eqk::chunkOf(t, T, xnumber + 1);
            for (int i = share.s + 1; i <= share.e; ++i)
                for (int j = 2; j <= ynumber; ++j)
                    std::memcpy(copy.row(i, j) + 2, g.row(i, j) + 2, sizeof(double) * (znumber - 1));
        } else if (!ch.empty()) {
            for (int d = 1; d <= D; ++d) {
                std::memcpy(haloPlane(lo - d), g.row(lo - d, 0), sizeof(double) * g.sx);
                std::memcpy(haloPlane(hi + d), g.row(hi + d, 0), sizeof(double) * g.sx);
            }
        }
        par::barrier();
        if (ch.empty()) return;
        const double* near[2 * D + 1];
        for (int i = first; Forward ? i <= last : i >= last; Forward ? ++i : --i) {
            for (int d = -D; d <= D; ++d) {
                const int m = i + d;
                if (d == 0)
                    near[D] = g.row(i, 0);
                else if (FromCopy)
                    near[D + d] = copy.row(m, 0);
                else
                    near[D + d] = m < lo || m > hi ? haloPlane(m) : g.row(m, 0);
            }
            plane<R, Forward, Flush>(s, i, near, eqk::kFlushBelow);
        }
    });
}

template <class R>
double* haloFor(const Grid3<double>& g) {
    std::vector<double>& scratch = gaussSeidelHalo;
    scratch.resize(static_cast<std::size_t>(2 * R::depth) * static_cast<std::size_t>(NoProcessesSolver) *
                   static_cast<std::size_t>(g.sx));
    return scratch.data();
}

using Flow7 = Rule<PointUpdate::Inverse, false, false>;
using Flow13 = Rule<PointUpdate::Divide, true, false>;

// GaussIter pairs of threaded half-sweeps, 7 points; the backward half-sweep
// flushes.
void threaded7(const Sweep& s) {
    if (FlagRapSolver == 31) {
        if (!eqk::checkField(fnn, "fnn", "WaterGaussSeidel")) return;
        if (fnn.extent(1) != f.extent(1) || fnn.extent(2) != f.extent(2)) {
            faultf(-8, "Error - fnn does not match the solved field in WaterGaussSeidel\n");
            return;
        }
        const Grid3<double> copy = eqk::grid(fnn);
        for (int it = 1; it <= GaussIter; ++it) {
            halfSweep<Flow7, true, false, true>(s, copy, nullptr);
            halfSweep<Flow7, false, true, true>(s, copy, nullptr);
        }
        return;
    }
    if (transientRun()) {
        PointSweep plan;
        plan.update = PointUpdate::Inverse;
        plan.flushBackward = eqk::kFlushBelow;
        orderedPairs<Flow7>(s, plan, NoProcessesSolver, GaussIter);
        return;
    }
    double* halo = haloFor<Flow7>(s.g);
    for (int it = 1; it <= GaussIter; ++it) {
        halfSweep<Flow7, true, false, false>(s, s.g, halo);
        halfSweep<Flow7, false, true, false>(s, s.g, halo);
    }
}

}  // namespace

void pointSweeps(const StencilView& v, FieldArray<double, 3>& field, int firstLevel, const PointSweep& p) {
    const bool p13 = p.thirteenPoint && p.update != PointUpdate::Inverse && p.update != PointUpdate::Plan;
    if (!checkStencil(v, p.update == PointUpdate::Inverse, p13, "the point sweeps") ||
        !eqk::checkField(field, "the solved field", "the point sweeps"))
        return;
    if (p.acrossJoints && !eqk::checkJointTables("the point sweeps")) return;
    if (firstLevel < 2) {
        faultf(-8, "Error - first level %d below the interior cells in the point sweeps\n", firstLevel);
        return;
    }
    if (xnumber < 2 || ynumber < 2) return;
    PointSweep plan = p;
    plan.thirteenPoint = p13;
    const Sweep s = sweepOf(v, field, firstLevel, plan);
    const bool pipeline = plan.threads > 0 && plan.order == SweepOrder::Symmetric && !plan.acrossJoints;
    withRule(plan, [&]<class R>() {
        if (pipeline)
            orderedPairs<R>(s, plan, plan.threads, 1);
        else
            sweepPair<R>(s, plan);
    });
}

void WaterGaussSeidel() {
    if (!eqk::checkWorkspace("WaterGaussSeidel", false)) return;
    if (xnumber < 2 || ynumber < 2 || znumber < 2) return;
    const StencilView v = workspaceStencil(false);
    PointSweep plan;
    plan.update = PointUpdate::Inverse;
    const Sweep s = sweepOf(v, f, 2, plan);
    if (MBNo != 0) {
        if (!eqk::checkJointTables("WaterGaussSeidel")) return;
        plan.acrossJoints = true;
        plan.jointRule = JointRule::OwnFirst;
        for (int it = 1; it <= GaussIter; ++it) sweepPair<Flow7>(s, plan);
    } else if (NoProcessesSolver > 0 && (FlagRapSolver == 0 || FlagRapSolver == 1 || FlagRapSolver == 31)) {
        threaded7(s);
    } else {
        plan.flushForward = plan.flushBackward = FlagUnderflow != 0 ? eqk::kFlushBelow : 0.0;
        for (int it = 1; it <= GaussIter; ++it) sweepPair<Flow7>(s, plan);
    }
}

// GaussIter - 1 sweep pairs (one pair when GaussIter is 1, so that a call
// always works on the equation).
void WaterGaussSOU() {
    { Log log; }  // ends the run with -3 when `boogie` cannot be opened
    if (!eqk::checkWorkspace("WaterGaussSOU", true)) return;
    if (xnumber < 2 || ynumber < 2 || znumber < 2) return;
    const int pairs = GaussIter == 1 ? 1 : GaussIter - 1;
    const StencilView v = workspaceStencil(true);
    PointSweep plan;
    plan.update = PointUpdate::Divide;
    plan.thirteenPoint = true;
    const Sweep s = sweepOf(v, f, 2, plan);
    if (MBNo == 0 && NoProcessesSolver == 0) {
        for (int it = 1; it <= pairs; ++it) sweepPair<Flow13>(s, plan);
    } else if (MBNo == 0 && NoProcessesSolver > 0 && (FlagRapSolver == 0 || FlagRapSolver == 1)) {
        if (transientRun()) {
            orderedPairs<Flow13>(s, plan, NoProcessesSolver, pairs);
            return;
        }
        double* halo = haloFor<Flow13>(s.g);
        for (int it = 1; it <= pairs; ++it) {
            halfSweep<Flow13, true, false, false>(s, s.g, halo);
            halfSweep<Flow13, false, false, false>(s, s.g, halo);
        }
    } else {
        // Across block joints (on a grid without joints the serial sweep):
        // forward, forward again over the columns next to a joint, backward.
        if (!eqk::checkJointTables("WaterGaussSOU")) return;
        for (int it = 1; it <= pairs; ++it) {
            jointSweep<Flow13, true>(s, JointRule::PreviousFirst, 0.0);
            jointSweep<Flow13, true>(s, JointRule::PreviousFirst, 0.0, jointColumn);
            jointSweep<Flow13, false>(s, JointRule::PreviousFirst, 0.0);
        }
    }
}

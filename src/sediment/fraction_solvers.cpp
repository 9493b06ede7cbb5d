// The solvers of the equation of one size class l (coeffe_setup,
// coeffe_setup2):
//   ap[l] c = ae c(i-1) + aw c(i+1) + as c(j-1) + an c(j+1) + ab[l] c(k-1) + at[l] c(k+1) + source
// (+ aee, aww, ass, ann, cabb[l], catt[l] under the second-order scheme), as
// plans of the shared solve (equations/solve.h) on the class's stencil view
// and its slice of `conc`:
// - the point solver: the plane correction, then Gauss-Seidel sweep pairs
//   over the suspended cells (levels 3..znumber, the bed cell a boundary
//   value) or the bed cell too (levels 2..znumber);
// - the line solver (FlagSedimSolver 1): alternating Thomas line solutions
//   over the suspended cells, always on the 7-point stencil;
// - the bed layer alone as a plan equation of the bed cells.
// The sediment's own arithmetic is part of the plans: its order of the
// terms, a stored magnitude below 1e-100 flushed to 0, a cell whose centre
// coefficient is exactly 0 (an open cell without couplings) keeping its
// value, a line pivot below 1e-30 keeping its cell's value.
#include <algorithm>

#include "control/log.h"
#include "control/run_modes.h"
#include "control/state.h"
#include "equations/kernels.h"
#include "equations/solve.h"
#include "equations/state.h"
#include "grid/state.h"
#include "sediment/sediment.h"
#include "sediment/state.h"

namespace {

using eqk::Grid3;

// A stored magnitude below this becomes exactly 0 in the flushing sweeps and
// plane values.
constexpr double kSedimentFlush = 1e-100;

bool secondOrder() { return SedimentScheme == 1; }

// The team of the point sweeps and the plane correction: the threads of
// F 206 (none: this thread). Every team gives the serial result to the bit.
int team() { return NoProcessesSolver > 0 ? NoProcessesSolver : 0; }

// The equation of size class l: its view and its field.
struct ClassEquation {
    StencilView v;
    FieldArray<double, 3> c;
};

// The equation of size class l. A class that does not exist or an array of
// its stencil that does not cover the grid is an inconsistency of the
// caller: the run ends with -8 and a line in `boogie`.
ClassEquation classEquation(int l, bool thirteenPoint, const char* who) {
    auto holds = [l](const FieldArrayBase& a) { return !a.isNull() && a.extent(0) > l; };
    if (l < 1 || l > lnumber || !holds(conc) || !holds(ap) || !holds(at) || !holds(ab) ||
        (thirteenPoint && (!holds(catt) || !holds(cabb))))
        faultf(-8, "Error - size fraction %d out of range in %s\n", l, who);
    ClassEquation e{stencilView(classStencil(l, thirteenPoint)), conc.slice(l)};
    checkStencil(e.v, false, thirteenPoint, who);
    eqk::checkField(e.c, "conc", who);
    if (OBlok.isNull() || kblok.isNull()) faultf(-8, "Error - cell flags missing in %s\n", who);
    eqk::checkLineVectors(who);
    if (MBNo > 0) eqk::checkJointTables(who);
    return e;
}

// The solid boxes (G 13) of class l at 0, whatever their type, in the part
// of each box that lies in levels kLo..kHi (clipped to the field).
void zeroSolidBoxes(const ClassEquation& e, int kLo, int kHi) {
    const Grid3<double> g = eqk::grid(e.c);
    for (int n = 1; n <= OutBlockNo; ++n) {
        const OutBlockRecord& b = OutBlock[n];
        const int i2 = std::min<int>(b.i2, xnumber + 2), j2 = std::min<int>(b.j2, ynumber + 2);
        const int k1 = std::max({b.k1, kLo, 0}), k2 = std::min({b.k2, kHi, znumber + 2});
        for (int i = std::max(b.i1, 0); i <= i2; ++i)
            for (int j = std::max(b.j1, 0); j <= j2; ++j)
                for (int k = k1; k <= k2; ++k) g.row(i, j)[k] = 0.0;
    }
}

// The cells of class l that take no sediment at 0: every solid box (G 13)
// whatever its type and wherever it reaches, and, when FlagTFS is set, the
// suspended cells (levels 3..znumber) of the columns that kblok blocks (G 2;
// their bed cells stay).
void zeroBlockedCells(const ClassEquation& e) {
    zeroSolidBoxes(e, 0, znumber + 2);
    if (FlagTFS == 0) return;
    const Grid3<double> g = eqk::grid(e.c);
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const double f = kblok[i][j];
            double* c = g.row(i, j);
            for (int k = 3; k <= znumber; ++k) c[k] *= f;
        }
}

// The plane correction: every j-plane, then every k-plane, then every
// i-plane of the solved cells shifted by one value; only open cells count,
// blocked ones keep their values.
PlaneCorrection planeCorrection() {
    PlaneCorrection p;
    p.terms = PlaneTerms::Sediment;
    p.passes[0] = Axis::J, p.passes[1] = Axis::K, p.passes[2] = Axis::I;
    p.passCount = 3;
    p.acrossJoints = MBNo > 0;
    p.openCellsOnly = true;
    p.flushAcross = kSedimentFlush;
    p.threads = team();
    return p;
}

// The point sweeps as SedimentScheme and MBNo choose them: both halves
// flushing on the 7-point stencil of a single block; the forward half only
// on the 13-point stencil; across the joints of a multi-block grid with the
// record of the cell before a joint cell first (13 points) or, on 7 points,
// plane by plane in halves.
PointSweep pointSweep(bool thirteenPoint) {
    PointSweep p;
    p.update = PointUpdate::Sediment;
    p.thirteenPoint = thirteenPoint;
    p.keepUncoupled = true;
    p.flushForward = kSedimentFlush;
    p.threads = team();
    if (MBNo > 0) {
        p.acrossJoints = true;
        p.jointRule = thirteenPoint ? JointRule::PreviousFirst : JointRule::OwnFirst;
        if (!thirteenPoint) p.order = SweepOrder::PlaneHalves;
    } else if (!thirteenPoint) {
        p.flushBackward = kSedimentFlush;
    }
    return p;
}

// The plane correction of class l over the levels firstLevel..znumber (none
// under the second-order scheme).
void correct(int l, int firstLevel, const char* who) {
    if (secondOrder()) return;
    ClassEquation e = classEquation(l, false, who);
    if (xnumber < 2 || ynumber < 2) return;
    blockCorrection(e.v, e.c, firstLevel, planeCorrection());
}

// The point solver of class l over the levels firstLevel..znumber: the plane
// correction when `withCorrection` (not under the second-order scheme), then
// `repetitions` sweep pairs; on the 7-point stencil of a single block the
// blocked cells are set to 0 before every pair.
void pointSolve(int l, int firstLevel, bool withCorrection, int repetitions, const char* who) {
    const bool p13 = secondOrder();
    ClassEquation e = classEquation(l, p13, who);
    if (xnumber < 2 || ynumber < 2) return;
    const PointSweep sweeps = pointSweep(p13);
    const bool zeroFirst = !p13 && MBNo == 0;
    auto correction = [&] { blockCorrection(e.v, e.c, firstLevel, planeCorrection()); };
    auto sweep = [&] {
        if (zeroFirst) zeroBlockedCells(e);
        pointSweeps(e.v, e.c, firstLevel, sweeps);
    };
    SolvePlan plan;
    if (withCorrection && !p13) plan.correction = correction;
    plan.sweep = sweep;
    plan.sweeps = repetitions;
    solveWorkspace(e.c, plan);
}

// The solvers of one class's equation, keyed by FlagSedimSolver.
struct SedimentSolver {
    const char* name;
    void (*routine)(int l);
};
constexpr SedimentSolver kSedimentSolvers[] = {{"point", sole_gauseid}, {"line", sole_tdma}};

}  // namespace

StencilArrays classStencil(int l, bool thirteenPoint) {
    StencilArrays a;
    a.ae = ae, a.aw = aw, a.as = as, a.an = an;
    a.bottom = ab.slice(l), a.top = at.slice(l), a.centre = ap.slice(l), a.source = source;
    if (thirteenPoint) {
        a.aee = aee;
        a.aww = aww;
        a.ass = ass;
        a.ann = ann;
        a.bottom2 = cabb.slice(l);
        a.top2 = catt.slice(l);
    }
    return a;
}

void blockSedim(int l) { correct(l, 3, "the sediment block correction"); }

void block2Sedim(int l) { correct(l, 2, "the sediment block correction"); }

void sole_gauseid(int l) {
    if (conc.isNull()) return;
    pointSolve(l, 3, true, 1, "the sediment sweeps");
}

void sole2_gauseid(int l) {
    if (conc.isNull()) return;
    pointSolve(l, 2, FlagBlockSed == 1 && bedLayerVersion().blockCorrection, NoLoops, "the sediment sweeps");
}

// The line solver: on a single block a pass of j-, i- and k-lines, on a
// multi-block grid of i- and k-lines; each line takes the values that the
// lines before it have just produced, and the blocked cells are set to 0
// before every direction. The cells around the solved ones (inflow and
// outflow columns, side rows, bed cells, the level above the surface) are
// boundary values, read and never written.
void sole_tdma(int l) {
    if (conc.isNull()) return;
    if (debugging != 'E') setProgram(" TDMA sediment solver ");
    ClassEquation e = classEquation(l, false, "sole_tdma");
    LineSweep lines;
    lines.pivot = Pivot::HoldVanishing;
    lines.acrossJoints = MBNo > 0;
    lines.jLinesHorizontalFirst = true;
    auto sweep = [&] {
        const bool single = MBNo == 0;
        for (Axis axis : {Axis::J, Axis::I, Axis::K}) {
            if (axis == Axis::J && !single) continue;
            zeroBlockedCells(e);
            tdmaLines(e.v, e.c, 3, axis, lines);
        }
    };
    SolvePlan plan;
    plan.sweep = sweep;
    plan.sweeps = 1;
    solveWorkspace(e.c, plan);
}

void solveSedimentFraction(int l) {
    // The line solver uses the 7-point stencil only: the second-order scheme
    // keeps the point solver. A code without a row takes the point solver.
    const int row = !secondOrder() && FlagSedimSolver == 1 ? 1 : 0;
    kSedimentSolvers[row].routine(l);
}

// NoLoops sweep pairs of the bed cells (level 2) from their four plan
// neighbours (across the block joints on a multi-block grid), both halves
// flushing; then the solid boxes' bed cells at 0.
void solve2Dbed_gauseid(int l) {
    if (conc.isNull()) return;
    ClassEquation e = classEquation(l, false, "solve2Dbed_gauseid");
    PointSweep bed;
    bed.update = PointUpdate::Plan;
    bed.keepUncoupled = true;
    bed.flushForward = bed.flushBackward = kSedimentFlush;
    bed.threads = team();
    bed.acrossJoints = MBNo > 0;
    auto sweep = [&] { pointSweeps(e.v, e.c, 2, bed); };
    SolvePlan plan;
    plan.sweep = sweep;
    plan.sweeps = NoLoops;
    solveWorkspace(e.c, plan);
    zeroSolidBoxes(e, 2, 2);
}

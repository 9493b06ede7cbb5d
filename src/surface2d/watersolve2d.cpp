// The driver of the depth-averaged flow model: outer passes (iterations of a
// steady run, time steps of a transient one) of inner SIMPLE iterations over
// u, v, the pressure correction and k, epsilon, all in the k = 0 plane, with
// the stop tests, log lines and surface updates; after every pass the 3-D
// field and the bed shear are rebuilt from the plane (rebuild3d.cpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "control/state.h"
#include "control/run_modes.h"
#include "control/turbulence_models.h"
#include "control/constants.h"
#include "grid/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "sediment/state.h"
#include "control/log.h"
#include "control/whole_file.h"
#include "equations/solve.h"
#include "flow3d/flow3d.h"
#include "flow3d/passes.h"
#include "grid/grid.h"
#include "grid/geometry.h"
#include "surface2d/plane2d.h"
#include "surface2d/surface2d.h"

namespace {

template <typename Fn>
void forInterior(Fn fn) {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) fn(i, j);
}
template <typename Fn>
void forPlaneWithGhosts(Fn fn) {
    for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j) fn(i, j);
}

using flowpass::FlowModel;
using flowpass::InnerEnd;

// The water mass of column (i, j) over the time step.
double timeTerm(int i, int j) {
    return geometry::cellVolume(m_armap[i][j], m_dist_z[i][j][0]) * kWaterDensity / TimeStep;
}

void addTimeTerm(const FieldHandle3& old) {
    forInterior([&](int i, int j) {
        const double T = timeTerm(i, j);
        wap[i][j][0] += T;
        source[i][j][0] += T * old[i][j][0];
    });
}

// Friction of thin water where the bed-change code wants the bed above the
// grid's bed: the mean of the four corner levels 0 against those of level 1.
void thinWaterFriction(const FieldHandle3& phi, const FieldHandle3& old) {
    forInterior([&](int i, int j) {
        const double z0 = 0.25 * (zval[i - 1][j - 1][0] + zval[i][j - 1][0] + zval[i - 1][j][0] + zval[i][j][0]);
        const double z1 = 0.25 * (zval[i - 1][j - 1][1] + zval[i][j - 1][1] + zval[i - 1][j][1] + zval[i][j][1]);
        if (z0 <= z1 + 1e-6) return;
        const double dz = m_dist_z[i][j][0];
        const double r = std::min(1.0, (z0 - z1) / (2.0 * dz));
        wap[i][j][0] += geometry::cellVolume(m_armap[i][j], dz) * 45300.0 *
                        (0.5 * std::fabs(old[i][j][0] + phi[i][j][0]) + 0.001) / Xks[i][j] * std::pow(r, 5);
    });
}

// Gravity of the surface slope for the transient surface, with the square of
// component c of the top normal (its sign comes with the rises dz1, dz2).
void surfaceSlopeGravity(int c) {
    for (int i = 2; i <= xnumber - 1; ++i)
        for (int j = 2; j <= ynumber - 1; ++j) {
            const double n = m_vec_z[i][j][znumber][c];
            source[i][j][0] -= kWaterWeight * m_armap[i][j] * (dz1[i][j][znumber] + dz2[i][j][znumber]) * n * n;
        }
}

// The centre coefficient of a column before relaxation: its own terms and
// those of its neighbours.
double centre(int i, int j) {
    return wap[i][j][0] + ae[i][j][0] + aw[i][j][0] + an[i][j][0] + as[i][j][0];
}

// A column nearly at rest (the dead reach beyond a junction, a dead-end
// branch) has almost no centre coefficient in the momentum equations: bed
// friction, viscosity and convection all vanish with its speed. Relaxation,
// which scales with that coefficient, then damps nothing, and the Rhie-Chow
// weight 1/a_P of the column turns small pressure differences into face
// fluxes that change sign from pass to pass: the passes stall with a p'
// residual of some 1e-2. On grids with attached blocks, where such reaches
// form behind every junction, the centre coefficient of a column is raised to
// a twentieth of the plane's largest; the raise times the last iterate is
// given back in the source, so a converged field satisfies the same
// momentum equations.
constexpr double kStillCentre = 0.05;

void raiseStillCentres(const FieldHandle3& phi) {
    double largest = 0.0;
    forInterior([&](int i, int j) { largest = std::max(largest, centre(i, j)); });
    const double least = kStillCentre * largest;
    forInterior([&](int i, int j) {
        const double raise = least - centre(i, j);
        if (raise <= 0.0) return;
        wap[i][j][0] += raise;
        source[i][j][0] += raise * phi[i][j][0];
    });
}

// Under-relaxation of the plane's equation for phi by the factor
// factorAt(i, j) of each cell.
template <class Factor>
void relaxBy(const FieldHandle3& phi, Factor factorAt) {
    forInterior([&](int i, int j) {
        const double a = factorAt(i, j);
        wap[i][j][0] = centre(i, j) / a;
        source[i][j][0] += (1.0 - a) * wap[i][j][0] * phi[i][j][0];
    });
}

void relax(const FieldHandle3& phi, double factor) {
    relaxBy(phi, [factor](int, int) { return factor; });
}

// The velocities of a steady flow beside the cells of G 13 boxes, relaxed by
// half the factor once its passes stall, and by half again each time they
// stall anew. Behind a box the water runs into the closed face and turns;
// under the velocity factor of an open channel (0.8) the two cells behind an
// island swapped their velocities from pass to pass (-1.6 and -0.5 m/s) and
// the passes stood at a p' residual of 0.5 to 1.3 for good, as did a
// groyne's wake: a swing of the iteration, not of the flow, which a smaller
// factor at those cells alone lets settle (half of it did on the surface of
// the channel's own G 6; on the one that G 6's default C leaves after its
// first update it took a quarter). The relaxation leaves the equations a
// converged flow satisfies as they are.
struct StalledPasses {
    static constexpr long kWindow = 100;   // passes
    static constexpr int kMostHalvings = 4;
    int halvings = 0;                      // of the factor beside boxes
    double least = 0.0, before = 0.0;      // the least residual of this window and of the one before

    double share() const { return std::ldexp(1.0, -halvings); }

    // After a pass that formed residual `r`: the passes stall when the least
    // residual of a window of them lies within 5 % of that of the window
    // before (the swing holds it still; a flow that settles, however slowly,
    // keeps its factor). Each halving is said in the log.
    void pass(Log& log, double r) {
        if (halvings == kMostHalvings || OutBlockNo <= 0 || !steadyRun() || FlagTFS == 1) return;
        least = least == 0.0 ? r : std::min(least, r);
        if (Iter % kWindow != 0) return;
        const bool stalled = before > 0.0 && std::fabs(least - before) < 0.05 * before && plane2d::BoxCells().any();
        before = stalled ? 0.0 : least;  // the next halving waits for two windows of its own
        if (stalled) {
            ++halvings;
            log.printf("The passes have stalled at a largest residual of %8.2e: from pass %ld the velocities beside "
                       "the G 13 boxes are relaxed by %g of the factor of K 3\n",
                       least, Iter + 1, share());
        }
        least = 0.0;
    }
};

// The cells whose water boxes shut in (holdShutWater) are fixed at 0 in the
// next solve, as the solve fixes the cells of the boxes.
void pinShutWater() {
    for (const int at : ShutWaterCells) wap[at / (ynumber + 2)][at % (ynumber + 2)][0] += 1e30;
}

// relax() with the factor times `share` at the cells beside box cells.
void relaxBesideBoxes(const FieldHandle3& phi, double factor, double share) {
    const plane2d::BoxCells boxes;
    relaxBy(phi, [&](int i, int j) {
        const bool beside = !boxes.at(i, j) && (boxes.at(i - 1, j) || boxes.at(i + 1, j) || boxes.at(i, j - 1) ||
                                                boxes.at(i, j + 1));
        return beside ? factor * share : factor;
    });
}

// The Rhie-Chow weights of the u equation; false at the first cell whose
// centre coefficient is (nearly) zero, reported in the log.
bool momentumWeights() {
    const bool withAPC = simple != 'Y' && (sou[1] == 0 || sou[1] == 2) && !invAPC.isNull();
    long fallbacks = 0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const double a = wap[i][j][0];
            if (a < 1e-30) {
                Log log;
                char text[100];
                std::snprintf(text, sizeof text, "Error, wap(%d,%d) = %e\n", i, j, a);
                log.write(text);
                log.write(zeroCentreRemedy());
                log.close();
                setMessage(text);
                noteNumericalFailure();
                return false;
            }
            invAP[i][j][0] = 1.0 / a;
            if (RelaxRhieChow < 0)
                invFlow[i][j][0] = 2.0 / (std::fabs(flow1[i - 1][j][0]) + std::fabs(flow1[i][j][0]) +
                                          std::fabs(flow2[i][j - 1][0]) + std::fabs(flow2[i][j][0]) + 1e-20);
            if (withAPC) {
                // 1/a_P where a_P does not exceed the sum of the neighbours'
                const double excess = a - (ae[i][j][0] + aw[i][j][0] + an[i][j][0] + as[i][j][0]);
                invAPC[i][j][0] = excess > 0.0 ? 1.0 / excess : invAP[i][j][0];
                if (excess <= 0.0) ++fallbacks;
            }
        }
    if (fallbacks > 0) logf("Warning, SIMPLEC: %ld cells with a_P - sum a_nb <= 0 use 1/a_P\n", fallbacks);
    return true;
}

// The solve of an equation of the plane: iAp = 1/wap, Residual2D, the block
// correction when blockcorr[eq] is 1 (once before the sweeps or before every
// sweep, as `at` says), sweeps[eq] Gauss-Seidel calls.
SolvePlan planeSolve(int eq, CorrectionAt at) {
    SolvePlan plan;
    plan.cells = Cells::Plane;
    plan.inverseCentre = true;
    plan.residual = Residual2D;
    if (blockcorr[eq] == 1) plan.correction = BlockCorrection2D;
    plan.correctionAt = at;
    plan.sweep = WaterGaussSeidel2D;
    plan.sweeps = sweeps[eq];
    return plan;
}

// The velocities inside the box, when exactly one box is blocked.
void zeroSingleBox(FieldHandle3& phi) {
    if (OutBlockNo != 1) return;
    const OutBlockRecord& b = OutBlock[1];
    for (int i = b.i1; i <= b.i2; ++i)
        for (int j = b.j1; j <= b.j2; ++j) phi[i][j][0] = 0.0;
}

// Returns false when the u equation has a zero centre coefficient.
bool momentum(const StalledPasses& stalled) {
    Equation = 1;
    GammaCalc2D();
    coeffe_flow2D();
    for (int eq = 1; eq <= 2; ++eq) {
        Equation = eq;
        FieldHandle3& phi = eq == 1 ? xvel : yvel;
        const FieldHandle3& old = eq == 1 ? xvel_old : yvel_old;
        forPlaneWithGhosts([](int i, int j) { wap[i][j][0] = source[i][j][0] = 0.0; });
        wallall2D();
        pressure_source2D();
        if (transientRun()) addTimeTerm(old);
        // A steady continuation has no earlier time level: the present value stands for it.
        if (runMode().flow.thinWaterFriction && dryColumnRule().thinWaterFriction)
            thinWaterFriction(phi, old.isNull() ? phi : old);
        if (FlagTFS == 1 && SourDens > 0.001) surfaceSlopeGravity(eq - 1);
        if (MBNo > 0) raiseStillCentres(phi);
        if (stalled.halvings > 0)
            relaxBesideBoxes(phi, relaxVelocity, stalled.share());
        else
            relax(phi, relaxVelocity);
        if (eq == 1 && !momentumWeights()) return false;
        SolvePlan plan = planeSolve(eq, CorrectionAt::BeforeSweeps);
        plan.pinBlockedBoxes = true;
        pinShutWater();
        solveWorkspace(phi, plan);
        zeroSingleBox(phi);
        debugDump2D();
    }
    return true;
}

// Cont, DefMax and its cell from the mass defect defect(i, j) (kg/s) of
// every interior column.
template <class Defect>
void columnDefects(Defect defect) {
    double sum = 0.0, largest = 0.0;
    forInterior([&](int i, int j) {
        const double s = defect(i, j);
        sum += s;
        if (std::fabs(s) > largest) {
            largest = std::fabs(s);
            DefMaxCell = CellIndex{i, j, 0};
        }
    });
    Cont = sum;
    DefMax = largest;
}

void pressureCorrection(FieldHandle3& pc) {
    f = pc;
    Equation = 4;
    waterflow2D();
    if (FlagTFS == 1) {
        // The transient free surface corrects no pressure: the net inflow of
        // each column is what its surface stores, and what a run without a
        // time step, whose surface stands still, leaves unbalanced.
        if (!columnsStoreWater())
            columnDefects([](int i, int j) {
                return flow1[i - 1][j][0] - flow1[i][j][0] + flow2[i][j - 1][0] - flow2[i][j][0];
            });
        return;
    }
    pressure_correction2D();
    forInterior([](int i, int j) { wap[i][j][0] = ae[i][j][0] + aw[i][j][0] + an[i][j][0] + as[i][j][0]; });
    SolvePlan plan = planeSolve(4, CorrectionAt::EverySweep);
    if (!plan.correction && flowpass::rigidLidStep()) plan.correction = BlockCorrection2D;
    plan.start = Start::Zero;
    plan.pinBlockedBoxes = true;
    pinShutWater();
    solveWorkspace(pc, plan);
    SimpleCorrections2D();
    columnDefects([](int i, int j) { return source[i][j][0]; });
}

void turbulenceEquation(int eq, FieldHandle3& phi, const FieldHandle3& old, double relaxation) {
    Equation = eq;
    GammaCalc2D();
    coeffe_flow2D();
    turbulence2D();
    wallall2D();
    if (transientRun()) addTimeTerm(old);
    relax(phi, relaxation);
    SolvePlan plan = planeSolve(eq, CorrectionAt::EverySweep);
    plan.pinBlockedBoxes = true;
    pinShutWater();
    if (eq == 6)
        plan.floor = 1e-14;
    else if (sou[5] > 0)
        plan.floor = 1e-12;
    solveWorkspace(phi, plan);
    debugDump2D();
}

void statusMessage(const LargestResidual& r) {
    char text[100];
    std::snprintf(text, sizeof text, "%ld ResMax: %8.2e for eq: %d", Iter, r.value, r.equation);
    setMessage(text);
}

void diverged() {
    Log log;
    log.write("Solution diverged\n");
    log.close();
    setMessage("Solution diverged  ");
    noteNumericalFailure();
    gFlagFlow = 0;
}

// The equations of one inner iteration and the divergence test; Return ends the call.
InnerEnd innerSteps(FieldHandle3& pc, LargestResidual& res, const StalledPasses& stalled) {
    if (!momentum(stalled)) return InnerEnd::Return;
    pressureCorrection(pc);
    if (SpecEnergy > 0) specificEnergy2D();
    debugDump2D();
    if (turbulenceModel().plane.turbulence != PlaneTurbulence::None) {
        turbulenceEquation(5, kinen, kinen_old, relaxK);
        turbulenceEquation(6, epsilon, epsilon_old, relaxEpsilon);
    }
    f = pc;
    res = largestResidual();
    if (res.value > 1e10) {
        diverged();
        return InnerEnd::Return;
    }
    statusMessage(res);
    return InnerEnd::Next;
}

// What the pressure-based surface updates of a steady run did to the beds:
// an update squeezes a column whose surface falls to its minimum depth by
// lowering its bed (Surfaces[2] keeps the shifts). A surface that its
// updates still drag down, pass after pass, has not settled, however small
// the residuals of the flow on the lowered grid: the pressure reference does
// not hold it at the downstream level.
struct SurfaceWatch {
    bool lowered = false;  // the last update lowered a bed
    double drop = 0.0;     // by how much in all (m, summed over the nodes)
    double deepest = 0.0;  // the largest shift of a node over the run (m)
    int i = 0, j = 0;      // and its node
    std::vector<double> start;  // Surfaces[2] when the run began

    // The first node whose bed the run's updates lowered under a surface
    // that stands below the downstream level of W 1 by more than 5 cm: the
    // water dragged below the level that holds it, not a dry bank squeezed
    // under the water that passes over it.
    bool dragged() {
        if (start.empty()) return false;
        for (int a = 1; a <= xnumber; ++a)
            for (int b = 1; b <= ynumber; ++b) {
                const double shift = start[static_cast<size_t>(a) * (ynumber + 1) + b] - Surfaces[2][a][b];
                if (shift > 1e-6 && zval[a][b][znumber] < level - 0.05 && nodeInWater(a, b)) {
                    i = a;
                    j = b;
                    deepest = shift;
                    return true;
                }
            }
        return false;
    }
    bool failed() { return lowered || dragged(); }
    // The measure of a surface that the updates have moved and that would
    // still move by more than F 142's bound (0 before the first update, or
    // on a settled surface).
    double unsettled() const {
        if (start.empty()) return 0.0;
        const double m = surfaceMeasure();
        return m >= SurfaceConvergenceCrit ? m : 0.0;
    }
    bool deferred = false;  // a converged flow waited for its surface
    long lastMove = 0;      // the pass of the last update

    // No update has moved the surface for two of their intervals: the flow's
    // residual stays above G 6's C, and the surface stands where the last
    // update left it.
    bool stopped() const { return !start.empty() && IterSurface > 0 && iterGlobalMax - lastMove >= 2 * IterSurface; }

    static double shifts() {
        double s = 0.0;
        for (int a = 1; a <= xnumber; ++a)
            for (int b = 1; b <= ynumber; ++b) s += Surfaces[2][a][b];
        return s;
    }
    void move() {
        if (start.empty()) {
            start.assign(static_cast<size_t>(xnumber + 1) * (ynumber + 1), 0.0);
            for (int a = 1; a <= xnumber; ++a)
                for (int b = 1; b <= ynumber; ++b) start[static_cast<size_t>(a) * (ynumber + 1) + b] = Surfaces[2][a][b];
        }
        lastMove = Iter;
        const double before = shifts();
        flowSteps.surface();
        drop = before - shifts();
        lowered = drop > 1e-9;
        if (!lowered) return;
        for (int a = 1; a <= xnumber; ++a)
            for (int b = 1; b <= ynumber; ++b)
                if (-Surfaces[2][a][b] > deepest) {
                    deepest = -Surfaces[2][a][b];
                    i = a;
                    j = b;
                }
    }
};

// A converged flow on a surface that the pressure-based update would still
// move by more than F 142's bound has not converged: the passes go on (the
// next update moves it, and the flow follows), said once.
bool surfaceSettled(Log& log, SurfaceWatch& w) {
    const double m = w.unsettled();
    if (m == 0.0) return true;
    if (!w.deferred)
        log.printf("The flow has converged on a surface that has not settled (the pressure-based update would move it "
                   "by a convergence measure of %lf, above F 142's bound of %lf): the passes go on\n",
                   m, SurfaceConvergenceCrit);
    w.deferred = true;
    return false;
}

// A steady run whose surface its updates drag down ends as a numerical
// failure, naming the reference column and what to give instead.
void surfaceDraggedDown(Log& log, const SurfaceWatch& w) {
    const ReferenceColumn ref = referenceColumn();
    log.printf("Error, the surface updates drag the surface down: the bed of node (%d,%d) went %lf m down under a "
               "water level of %lf m (W 1 holds %lf m)%s, and the flow has not converged. The reference column "
               "(%d,%d) does not hold the surface at the downstream level of W 1: give G 6 a node column in the "
               "water where the flow leaves the plane\n",
               w.i, w.j, w.deepest, zval[w.i][w.j][znumber], level,
               w.lowered ? "; the last update still lowered beds" : "", ref.i, ref.j);
    log.close();
    setMessage("Surface dragged down: give G 6");
    noteNumericalFailure();
    gFlagFlow = 0;
}

// A steady run whose flow stalls above G 6's residual C after an update
// ends on the surface of that update, however far the next would move it:
// a numerical failure, naming what to give.
void surfaceUpdatesStopped(Log& log, const SurfaceWatch& w, double measure) {
    log.printf("Error, the surface has not settled and its updates have stopped: the largest residual of the flow has "
               "stayed above G 6's residual C of %g since the update of pass %ld, so that the surface stands where "
               "that update left it, and the next would move it by a convergence measure of %lf, above F 142's bound "
               "of %lf. Give G 6 a larger residual C (such as 10), so that the updates follow the flow\n",
               ConvSurface, w.lastMove, measure, SurfaceConvergenceCrit);
    log.close();
    setMessage("Surface updates stopped: give G 6");
    noteNumericalFailure();
    gFlagFlow = 0;
}

}  // namespace

void WaterSolve2D() {
    deriveSolverConstants();
    FieldHandle3 pc = f;
    if (transientRun() && (xvel_old.isNull() || yvel_old.isNull() || kinen_old.isNull() || epsilon_old.isNull()))
        failf(-8, "Error, WaterSolve2D: transient run without the arrays of the previous time step\n");
    // A plane computed on another grid (read from `result`, the grid read
    // again by X or moved by B) is fitted to the present one as the 3-D
    // solver fits its field, before the start-up forms the residual norms
    // from the inflow rows, which take the fitted plane's velocities.
    const bool refit = FlagInitialized == 1 && FlagFieldRefit != 0;
    if (refit) {
        fitFieldDischarges(0, 0);
        if (FlagFieldRefit == 2) fitOpeningsToTheirDischarges(0, 0);
        boundaryRowsFromPlane();
    }
    flowSteps.startup();
    if (FlagInitialized == 0) {
        boundary2D();
        waterflow2D();
    } else if (refit) {
        boundary2D();
    }
    FlagInitialized = 1;
    FlagFieldRefit = 0;
    checkReferenceColumn();
    plane2d::holdShutWater();
    // Residuals of equations this driver does not solve may hold what an
    // earlier solver of the process left.
    MaxResidual[3] = 0.0;
    if (turbulenceModel().plane.turbulence == PlaneTurbulence::None) MaxResidual[5] = MaxResidual[6] = 0.0;
    Cont = DefMax = 0.0;
    DefMaxCell = CellIndex{1, 1, 0};
    const bool ownRun = runMode().flow.ownPasses;
    if (TimePrintNo > 0 && ownRun) flowSteps.timeoStart();
    if (ownRun) {
        Iter = 1;
        if (transientRun()) stime = 0.0;
    }

    LargestResidual res;
    bool formed = false;  // the pass ran inner iterations
    flowpass::IterationStart passStart;  // the plane a converged pass began with
    SurfaceWatch watch;                  // what the surface updates did to the beds
    StalledPasses stalled;               // the velocities beside boxes relaxed further
    while (Iter <= iterGlobalMax) {
        ++PrintResIter;
        if (ownRun) flowpass::passPrintFlag(Iter, Iter == iterGlobalMax, 100.0);
        const flowpass::GridSteps steps{nullptr, boundary2D, waterflow2D};
        if (transientRun()) {
            flowpass::keepTimeLevels(FlowModel::Plane);
            keepRhieChowParts();
        }
        // A time step of the own run computes the flow at its end: the time,
        // the surface of the step before and the inflow of that time first,
        // its probe line last.
        const bool ownStep = ownRun && transientRun();
        if (ownStep && !flowpass::advanceTime(steps, FlowModel::Plane, res, formed)) {
            gFlagFlow = 0;
            return;
        }
        // A time step of a transient morphology road takes the discharges of
        // the series at the driver's time.
        if (!flowpass::followSeriesInDriverStep(steps, FlowModel::Plane)) {
            gFlagFlow = 0;
            return;
        }
        const bool probes = TimePrintNo > 0 && ownRun && isMultiple(static_cast<double>(Iter), PrintIterTime);
        if (probes && !ownStep) timeoLine2D();

        // A pass without inner iterations forms no residual: it neither
        // converges nor moves the surface.
        formed = false;
        for (int n = 1; n <= TransInnerIter; ++n) {
            const InnerEnd end = flowpass::innerIteration(n, steps, res, [&] {
                if (steadyRun()) passStart.keep(FlowModel::Plane);
                return innerSteps(pc, res, stalled);
            });
            if (end == InnerEnd::Return) return;
            formed = true;
            if (end == InnerEnd::EndPass) break;
        }

        Log log;
        if (FlagPrint == 0) flowpass::passLines(log, FlowModel::Plane);
        std::snprintf(mc_v2, sizeof mc_v2, "zvel[2][2][0]: %8.2e", zvel[2][2][0]);
        statusMessage(res);
        if (formed) stalled.pass(log, res.value);
        if (FlagTFS > 0 && isMultiple(static_cast<double>(PrintResIter), 100.0)) {
            const IntervalWrites interval("written every 100 passes", Iter);
            std::fflush(log.file());
            flowSteps.sprintflow();
            writekoor();
        }
        bool converged = false;
        if (formed && res.value < ConvergenceCriteria && steadyRun()) {
            if (watch.failed()) {
                surfaceDraggedDown(log, watch);
                return;
            }
            converged = surfaceSettled(log, watch);
        }
        if (converged) {
            log.write("Solution converged\n");
            setMessage("Solution converged  ");
            log.close();
            gFlagFlow = 0;
            // The plane the pass began with, its levels rebuilt as after every pass.
            passStart.restore();
            bedShearFromModel2D();
            rebuild3D();
            if (flowpass::endFlowCarriesDischarge(FlowModel::Plane, true)) flowSteps.sprintflow();
            return;
        }
        if (!columnsStoreWater() && std::fabs(Cont) / NormResidual[4] > 1e-6) {
            flowpass::continuityFailure(log, FlowModel::Plane);
            return;
        }
        log.close();
        if (formed && flowpass::stepDiverged(res, FlowModel::Plane)) return;
        if (formed && !ownStep && flowpass::pressureSurfaceDue(res, FlowModel::Plane)) watch.move();
        bedShearFromModel2D();
        if (formed && res.value < flowpass::kSurfaceResidualLimit && FlagTFS == 1) {
            forcelog2D();
            if (flowpass::failsIn(flowSteps.surface_tfs2D)) {
                gFlagFlow = 0;
                return;
            }
        }
        // A time step of the own run moves it at the start of the next.
        if (!ownStep && flowpass::surfaceAfterPass(res, Iter, formed, FlowModel::Plane)) watch.move();
        rebuild3D();
        if (probes && ownStep) timeoLine2D();
        ++Iter;
    }
    double unsettled = 0.0;
    if (ownRun && !transientRun() && iterGlobalMax >= 1 && !watch.failed()) unsettled = watch.unsettled();
    if (unsettled > 0.0 && !watch.stopped())
        logf("The surface has not settled: the pressure-based update would still move it by a convergence measure "
             "of %lf, above F 142's bound of %lf\n",
             unsettled, SurfaceConvergenceCrit);
    if (ownRun && (iterGlobalMax < 1 || flowpass::endFlowCarriesDischarge(FlowModel::Plane, false))) flowSteps.sprintflow();
    if (ownRun && !transientRun() && iterGlobalMax >= 1 && watch.failed()) {
        Log log;
        surfaceDraggedDown(log, watch);
        return;
    }
    if (unsettled > 0.0 && watch.stopped()) {
        Log log;
        surfaceUpdatesStopped(log, watch, unsettled);
        return;
    }
    if (ownRun && !transientRun() && iterGlobalMax >= 1) flowpass::unconvergedLine(res);
    gFlagFlow = 0;
}

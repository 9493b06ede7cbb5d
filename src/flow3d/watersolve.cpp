// The driver of the 3-D flow solver: preparations once per call, then outer
// passes (iterations of a steady run, time steps of a transient one) of
// inner SIMPLE/SIMPLEC iterations, with the stop tests, log lines, result
// cadence, cyclic inflow, bed shear and the gating of the surface updates.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/state.h"
#include "control/run_modes.h"
#include "control/turbulence_models.h"
#include "control/constants.h"
#include "control/control.h"
#include "grid/state.h"
#include "equations/state.h"
#include "control/log.h"
#include "control/whole_file.h"
#include "equations/workspace.h"
#include "flow3d/flow3d.h"
#include "flow3d/passes.h"
#include "flow3d/regions.h"
#include "flow3d/state.h"
#include "grid/geometry.h"

namespace {

void stamp(int slot) {
    if (FlagPrint == 0) otime[slot] = omp_get_wtime();
}

// ---------------------------------------------------------------------------
// Once per call and per pass.
// ---------------------------------------------------------------------------

}  // namespace

void gridLineLengths() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j)
            LineI[i][j] = std::hypot(xval[i][j] - xval[i - 1][j], yval[i][j] - yval[i - 1][j]);
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            LineJ[i][j] = std::hypot(xval[i][j] - xval[i][j - 1], yval[i][j] - yval[i][j - 1]);
}

namespace {

using flowpass::FlowModel;
using flowpass::InnerEnd;

void flushTinyPressures() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k)
                if (std::fabs(Pres[i][j][k]) < 1e-20) Pres[i][j][k] = 0.0;
}

// ---------------------------------------------------------------------------
// End of an inner iteration.
// ---------------------------------------------------------------------------

// Callees may append to the log themselves: what is written so far goes first.
void callWithLog(Log& log, void (*routine)()) {
    std::fflush(log.file());
    routine();
}

void resultFiles(Log& log) {
    if (PrintRes == 0) {
        if (isMultiple(static_cast<double>(PrintResIter), PrintIterRes)) {
            const IntervalWrites interval("written at the F 53 interval", Iter);
            callWithLog(log, flowSteps.sprintflow);
            if (FlagTFS > 0) callWithLog(log, flowSteps.writespider);
        }
    } else if (isMultiple(static_cast<double>(Iter), PrintRes)) {
        const IntervalWrites interval("written at the P 10 interval", Iter);
        callWithLog(log, flowSteps.sprintflow);
    }
}

void statusTexts(const LargestResidual& r) {
    std::snprintf(mc_v2, sizeof mc_v2, "zvel[2][2][2]: %8.2e", zvel[2][2][2]);
    char text[100];
    std::snprintf(text, sizeof text, "%ld ResMax: %8.2e for eq: %d", Iter, r.value, r.equation);
    setMessage(text);
}

// Discharge through i-face 1 with the velocities (u, v) of each cell (j, k).
template <class Velocity>
double inflowDischarge(Velocity velocity) {
    double q = 0.0;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
            double u, v;
            velocity(j, k, u, v);
            q += m_ar_x[1][j][k] * (u * m_vec_x[1][j][0] + v * m_vec_x[1][j][1]);
        }
    return q;
}

// The converged outflow plane becomes the inflow plane, rescaled to the
// inflow discharge before the copy. False when the outflow plane carries no
// discharge: nothing is copied.
bool cyclicInflow(Log& log) {
    const int X = xnumber;
    const bool withV = ynumber > 4;
    const double Q1 = inflowDischarge([](int j, int k, double& u, double& v) {
        u = xvel[1][j][k];
        v = yvel[1][j][k];
    });
    const double Q2 = inflowDischarge([=](int j, int k, double& u, double& v) {
        u = xvel[X + 1][j][k];
        v = withV ? yvel[X + 1][j][k] : yvel[1][j][k];
    });
    if (Q2 == 0.0) {
        log.write("Cyclic copy skipped: no discharge through the outflow plane\n");
        return false;
    }
    ++CyclicCount;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
            xvel[1][j][k] = xvel[X + 1][j][k] * (Q1 / Q2);
            if (withV) yvel[1][j][k] = yvel[X + 1][j][k];
            zvel[1][j][k] = zvel[X + 1][j][k];
            kinen[1][j][k] = kinen[X + 1][j][k];
            epsilon[1][j][k] = epsilon[X + 1][j][k];
        }
    return true;
}

// Running mean of the top-cell pressure, kept in the cell above it.
void topPressureMean() {
    ++RegIter;
    const double w = 1.0 / RegIter;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            Pres[i][j][znumber + 1] = w * Pres[i][j][znumber] + (1.0 - w) * Pres[i][j][znumber + 1];
}

// ---------------------------------------------------------------------------
// Bed shear stress, by turbulence model.
// ---------------------------------------------------------------------------

// The rule of the model's row: the k-carrying models take it from k, the
// depth-scaled and one constant viscosity from the rough-wall log law, the
// rest keep it. F 111 and a negative F 196 keep it under the k rule too.
BedShearRule bedShearRule() {
    const BedShearRule rule = turbulenceModel().walls.bedShear;
    if (rule == BedShearRule::FromK && (FlagBedDLL != 0 || FlagMaxShear < 0)) return BedShearRule::Unchanged;
    return rule;
}

void bedShear() {
    const BedShearRule rule = bedShearRule();
    if (rule == BedShearRule::Unchanged) return;
    const int kTop = static_cast<int>(std::min<long>(FlagMaxShear + 2L, znumber));
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (rule == BedShearRule::LogLaw) {
                const double u = xvel[i][j][2], v = yvel[i][j][2];
                const double l = std::log(std::max(1.1, 30.0 * m_dist_z[i][j][2] / (Xks[i][j] + 1e-7)));
                bedshear[i][j] = kWaterDensity * 0.16 * (u * u + v * v) / (l * l);
            } else {
                double k = kinen[i][j][2];
                for (int kk = 3; kk <= kTop; ++kk) k = std::max(k, kinen[i][j][kk]);
                bedshear[i][j] = sqcmyrho * k;
            }
        }
}

// ---------------------------------------------------------------------------
// One inner iteration.
// ---------------------------------------------------------------------------

// The momentum step reports a zero centre coefficient through FlagErrorBreak,
// which the driver never clears: a flag that was already set stays set.
bool momentumFails() { return flowpass::failsIn(flowSteps.momentum); }

// Whether the pressure of the open interior columns rises downwards by at
// least half the weight of the water between the centres of their top and
// bottom cells, as under the surface modes whose vertical momentum carries
// that weight; a grid of one cell a column tells nothing.
bool pressureCarriesWeight() {
    const int Z = znumber;
    if (Z < 3) return true;
    double rise = 0.0, weight = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (OBlok[i][j][2] != 1 || OBlok[i][j][Z] != 1) continue;
            const double* h = m_dist_z[i][j];
            double height = h[2] + h[Z];
            for (int k = 3; k < Z; ++k) height += 2.0 * h[k];
            rise += Pres[i][j][2] - Pres[i][j][Z];
            weight += kWaterWeight * height;
        }
    return !(weight > 0.0) || rise >= 0.5 * weight;
}

// The equations of one inner iteration and the stop tests; Return ends the call.
InnerEnd innerSteps(bool& pauseNoted, LargestResidual& res, flowpass::IterationStart& start) {
    // Nothing in the engine can clear a pause, so the solver does not wait.
    if (PauseFlag == 3 && !pauseNoted) {
        setMessage("PauseFlag = 3");
        pauseNoted = true;
    }
    // A steady run that converges in this iteration ends on the flow it begins with.
    if (steadyRun()) start.keep(FlowModel::ThreeD);
    if (momentumFails()) return InnerEnd::Return;
    const TurbulenceModelRow::Transport& model = turbulenceModel().transport;
    if (model.earlyPass && FlagFluxTurb == 2) flowSteps.turbulenceEarly();
    flowSteps.pressureCorrection();
    if (model.equations > 0 && FlagFluxTurb <= 1) flowSteps.turbulence();
    stamp(32);
    if (transientRun() && FlagTemp == 1) flowSteps.temperature();
    stamp(33);

    Log log;
    res = largestResidual();
    const bool last = InnerIteration == TransInnerIter;
    if (last && FlagPrint == 0) flowpass::passLines(log, FlowModel::ThreeD);
    if (last || res.value < TimeBreakLimit) resultFiles(log);
    statusTexts(res);
    if (steadyRun() && res.value < ConvergenceCriteria) {
        if (!(FlagCyclic < 0 && CyclicCount < -FlagCyclic && cyclicInflow(log))) {
            log.write("Solution converged\n");
            setMessage("Solution converged  ");
            log.close();
            gFlagFlow = 0;
            start.restore();
            if (flowpass::endFlowCarriesDischarge(FlowModel::ThreeD, true)) flowSteps.sprintflow();
            return InnerEnd::Return;
        }
    }
    if (res.value > 1e10) {
        log.write("Solution diverged\n");
        setMessage("Solution diverged  ");
        noteNumericalFailure();
        gFlagFlow = 0;
        log.close();
        return InnerEnd::Return;
    }
    // The domain's faces balance in every surface mode but the transient free
    // surface of a time-dependent run, whose columns store what the faces do
    // not balance. F 174's fourth value passes over the test where the cyclic
    // copy rescales the ends; it does not act on openings.
    if (std::fabs(Cont) / NormResidual[4] > 1e-6 && !columnsStoreWater() && (FlagCyclicC == 0 || IONo > 0)) {
        flowpass::continuityFailure(log, FlowModel::ThreeD);
        return InnerEnd::Return;
    }
    log.close();
    if (PresRegres > 0) topPressureMean();
    // The own transient run moves its surface between its time steps (below).
    if (!flowpass::ownTimeStep() && flowpass::pressureSurfaceDue(res, FlowModel::ThreeD)) flowSteps.surface();
    bedShear();
    return InnerEnd::Next;
}

// The start-up of a grid of blocks lays down a flow that does not carry the
// discharge: the attached blocks at a tenth of the inflow velocity in both
// components (a branch leaving the wall j = 1 runs back into the main block),
// the host cells at 1 m/s across the joint, the main block at the velocity of
// the last block's section and on past the joint into its closed end. The
// transient free surface takes every such imbalance for water that moves: a
// T's outlet row drew water in through the outlet at its first step, and with
// that step let pass, the closed end and the joint swung and the node line
// before the held outlet sank into a hole (a top velocity of 2.4 m/s into
// the domain after 9 s). Such a start first takes pseudo-steps of the run's
// step at time 0 under the rigid lid with the weight of the water (F 36 3,
// whose pressure the start-up made hydrostatic as that of F 36 1), the surface
// held: the pressure correction corrects by planes (rigidLidStep), so every
// section carries its discharge, and the surface then moves from a flow, not
// from the start-up's guesses. False when a pseudo-step ended the call.
bool startFlowOfBlocks(const flowpass::GridSteps& steps, bool& pauseNoted, flowpass::IterationStart& passStart,
                       LargestResidual& last) {
    // A few seconds of flow at the usual steps: the T's sections stand
    // within 1 % of the discharge after 60 s (10 pseudo-steps: 1.8 %).
    constexpr int kSteps = 40;
    FlagTFS = 3;
    LargestResidual res;
    for (int step = 1; step <= kSteps; ++step) {
        flowpass::keepTimeLevels(FlowModel::ThreeD);
        for (int n = 1; n <= TransInnerIter; ++n) {
            const InnerEnd end =
                flowpass::innerIteration(n, steps, res, [&] { return innerSteps(pauseNoted, res, passStart); });
            if (end == InnerEnd::Return) {
                FlagTFS = 1;
                return false;
            }
            last = res;
            if (end == InnerEnd::EndPass) break;
        }
    }
    FlagTFS = 1;
    steps.boundary();  // the top of the transient surface for its first step
    logf("The start-up flow of the grid of blocks took %d steps of %g s under the rigid lid at time 0, the surface "
         "held (largest residual %.2e): the transient free surface starts from a flow that carries its discharge\n",
         kSteps, TimeStep, last.value);
    return true;
}

}  // namespace

LargestResidual largestResidual() {
    LargestResidual r;
    for (int d = 1; d <= 6; ++d) {
        if (!std::isfinite(MaxResidual[d])) return {HUGE_VAL, d};
        if (MaxResidual[d] > r.value) r = {MaxResidual[d], d};
    }
    return r;
}

void WaterSolve() {
    deriveSolverConstants();
    if (relaxesBlocksWithBoxes()) {
        Log log;
        log.printf("The velocities of this steady flow on a grid of blocks with G 13 boxes are relaxed by %g, not by "
                   "K 3's default 0.8, which let the dead water of a blind end diverge (K 3 chooses another)\n",
                   kRelaxBlocksWithBoxes);
    }
    // The temperature inflow comes from the time series of `timei`.
    if (transientRun() && FlagTemp == 1 && TimeInNo < 1)
        failf(1, "Error, temperature run without time series in timei\n");
    endIfGridGeneratorLetter();
    // A field computed on another grid (read from `result`, or the grid read
    // again by X or moved by B) gets its boundary fitted to the present one
    // before the start-up forms the residual norms from the inflow; without
    // it the first pass starts from a mass imbalance that the pressure
    // correction cannot remove. The top layer follows the present surface.
    const bool refit = FlagInitialized == 1 && FlagFieldRefit != 0;
    const bool fromStartUp = FlagInitialized == 0;
    if (refit) fitFieldDischarges(2, znumber);
    if (refit && FlagFieldRefit == 2) fitOpeningsToTheirDischarges(2, znumber);
    flowSteps.startup();
    if (refit) StartPressureWeightless = FlagTFS == 3 && !pressureCarriesWeight();
    // The transient surface's pressure carries the weight of the water, as
    // its start-up pressure does, and a flow of another surface mode read by
    // R carries none: started from it, the first steps rebuilt the whole
    // pressure field, and with five inner iterations the cells below the top
    // missed 1.4 % of the discharge in the first step (12 % on a T of two
    // blocks, which that step refused). A flow the transient surface wrote
    // carries the weight; the levels its columns kept beside boxes and joints
    // stand in its top pressures, and the columns take them up again.
    if (refit && FlagTFS == 1 && transientRun()) {
        if (!pressureCarriesWeight())
            flowSteps.surfaceOnReadFlow();
        else
            flowSteps.surfaceOnOwnFlow();
    }
    if (FlagInitialized == 0) {
        flowSteps.boundary();
        flowSteps.waterflow();
    } else if (refit) {
        flowSteps.boundary();
    }
    FlagInitialized = 1;
    FlagFieldRefit = 0;
    if (FlagTFS == 1 && TFSuslope > 0) gridLineLengths();
    const bool ownRun = runMode().flow.ownPasses;  // not a time step of a morphology driver
    if (TimePrintNo > 0 && ownRun) flowSteps.timeoStart();
    const long start = ownRun ? 1 : Iter;
    if (ownRun) {
        if (transientRun()) stime = 0.0;
        otime[0] = omp_get_wtime();
    }
    DefMaxCell = CellIndex{1, 1, 1};
    Iter = start;
    bool pauseNoted = false;
    LargestResidual last;  // of the last inner iteration
    bool formedBefore = false;  // the pass before ran inner iterations
    flowpass::IterationStart passStart;
    flowpass::SurfaceGate gate;  // what G 6's residual C did to the surface updates
    if (fromStartUp && ownRun && FlagTFS == 1 && transientRun() && geometry::attachedBlocks() > 0 &&
        !startFlowOfBlocks({flowSteps.startup, flowSteps.boundary, flowSteps.waterflow}, pauseNoted, passStart, last)) {
        gFlagFlow = 0;
        return;
    }

    for (;;) {
        if (Iter > iterGlobalMax) {
            if (ownRun && (Iter == start || flowpass::endFlowCarriesDischarge(FlowModel::ThreeD, false)))
                flowSteps.sprintflow();
            if (ownRun && !transientRun() && Iter > start) {
                gate.unmovedLine(last);
                flowpass::unconvergedLine(last);
            }
            gFlagFlow = 0;
            return;
        }
        ++PrintResIter;
        if (ownRun) flowpass::passPrintFlag(Iter, Iter == iterGlobalMax, PrintIterBoogie);
        if (FlagTFS == 1) flushTinyPressures();
        const flowpass::GridSteps steps{flowSteps.startup, flowSteps.boundary, flowSteps.waterflow};
        if (transientRun()) flowpass::keepTimeLevels(FlowModel::ThreeD);
        // A time step of the own run computes the flow at its end: the time
        // and the inflow of that time first, its probe line last.
        const bool ownStep = ownRun && transientRun();
        if (ownStep && !flowpass::advanceTime(steps, FlowModel::ThreeD, last, formedBefore)) {
            gFlagFlow = 0;
            return;
        }
        // A time step of a transient morphology road takes the discharges of
        // the series at the driver's time.
        if (!flowpass::followSeriesInDriverStep(steps, FlowModel::ThreeD)) {
            gFlagFlow = 0;
            return;
        }
        const bool probes = TimePrintNo > 0 && ownRun && isMultiple(static_cast<double>(Iter), PrintIterTime);
        if (probes && !ownStep) flowSteps.timeoLine();

        LargestResidual res;
        for (int n = 1; n <= TransInnerIter; ++n) {
            const InnerEnd end =
                flowpass::innerIteration(n, steps, res, [&] { return innerSteps(pauseNoted, res, passStart); });
            if (end == InnerEnd::Return) return;
            last = res;
            if (end == InnerEnd::EndPass) break;
        }

        if (TransInnerIter > 0 && flowpass::stepDiverged(res, FlowModel::ThreeD)) return;
        if (TransInnerIter > 0 && !ownStep) gate.count(res, FlowModel::ThreeD);
        if (FlagTFS == 1) {
            if (OutBlockNo > 0 && isMultiple(static_cast<double>(Iter), PrintIterForce)) flowSteps.forcelog();
            if (flowpass::failsIn(flowSteps.surface_tfs)) {
                gFlagFlow = 0;
                return;
            }
        }
        // A pass without inner iterations has no residual to judge the surface
        // by; a time step of the own run moves it at the start of the next.
        const bool formed = TransInnerIter > 0;
        if (!ownStep && flowpass::surfaceAfterPass(res, Iter, formed, FlowModel::ThreeD)) flowSteps.surface();
        if (probes && ownStep) flowSteps.timeoLine();
        formedBefore = formed;
        ++Iter;
    }
}

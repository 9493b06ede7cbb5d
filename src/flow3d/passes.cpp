#include "flow3d/passes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "control/constants.h"
#include "control/log.h"
#include "control/run_modes.h"
#include "control/state.h"
#include "equations/state.h"
#include "flow3d/regions.h"
#include "flow3d/state.h"
#include "grid/sections.h"
#include "grid/state.h"
#include "turbulence/state.h"

namespace flowpass {

void passPrintFlag(long long n, bool last, double interval) {
    const double x = static_cast<double>(n);
    const bool logged =
        debugging == 'D' || n <= 9 || last || (n <= 99 && isMultiple(x, 10.0)) || isMultiple(x, interval);
    FlagPrint = logged ? 0 : 1;
}

namespace {

// Each to = from over i 1..xnumber+1, j 1..ynumber+1, k k1..k2, where both
// exist; one plane kernel for all pairs.
struct LevelCopy {
    FieldArray<double, 3>* to;
    const FieldArray<double, 3>* from;
};
void copyLevels(int k1, int k2, std::initializer_list<LevelCopy> pairs) {
    LevelCopy todo[5];
    int n = 0;
    for (const LevelCopy& c : pairs)
        if (!c.to->isNull() && !c.from->isNull() && n < 5) todo[n++] = c;
    if (n == 0) return;
    const int Y = ynumber;
    flowpar::planeKernel(1, xnumber + 1, [&todo, n, Y, k1, k2](int i) {
        for (int c = 0; c < n; ++c) {
            FieldArray<double, 3>& to = *todo[c].to;
            const FieldArray<double, 3>& from = *todo[c].from;
            for (int j = 1; j <= Y + 1; ++j)
                for (int k = k1; k <= k2; ++k) to[i][j][k] = from[i][j][k];
        }
    });
}

void olderLevels(int k1, int k2) {
    if (FlagTimeOrder != 0)
        copyLevels(k1, k2, {{&xvel_old2, &xvel_old}, {&yvel_old2, &yvel_old}, {&zvel_old2, &zvel_old}});
    if (FlagTimeOrder > 1) copyLevels(k1, k2, {{&kinen_old2, &kinen_old}, {&epsilon_old2, &epsilon_old}});
}

void oldLevels(int k1, int k2) {
    copyLevels(k1, k2,
               {{&xvel_old, &xvel},
                {&yvel_old, &yvel},
                {&zvel_old, &zvel},
                {&kinen_old, &kinen},
                {&epsilon_old, &epsilon}});
}

}  // namespace

void keepTimeLevels(FlowModel model) {
    if (model == FlowModel::Plane) {
        copyLevels(0, 0, {{&xvel_old, &xvel}, {&yvel_old, &yvel}, {&kinen_old, &kinen}, {&epsilon_old, &epsilon}});
        return;
    }
    const int k2 = znumber + 1;
    if (Iter > 1) {
        olderLevels(0, k2);
        oldLevels(0, k2);
    } else {
        oldLevels(0, k2);
        if (Iter == 1) olderLevels(0, k2);
    }
    if (FlagTemp == 1 && !temp_old.isNull() && !temp.isNull())
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) temp_old[i][j][k] = temp[i][j][k];
}

namespace {

// Each value of the flow fields that `result` stores, and of the
// diffusivity derived from them: every cell of the 3-D model, the plane
// k = 0 of the depth-averaged one.
template <class Value>
void forEachFlowValue(FlowModel model, Value value) {
    for (FieldArray<double, 3>* a :
         {&xvel, &yvel, &zvel, &kinen, &epsilon, &gama, &gamaV, &diff, &flow1, &flow2, &flow3, &Pres}) {
        if (a->isNull()) continue;
        if (model == FlowModel::ThreeD) {
            double* v = a->data();
            for (std::int64_t n = 0; n < a->size(); ++n) value(v[n]);
            continue;
        }
        for (std::int64_t i = 0; i < a->extent(0); ++i)
            for (std::int64_t j = 0; j < a->extent(1); ++j) value((*a)[i][j][0]);
    }
}

}  // namespace

void IterationStart::keep(FlowModel model) {
    model_ = model;
    kept_ = true;
    std::size_t n = 0;
    forEachFlowValue(model, [&n](double&) { ++n; });
    values_.resize(n);
    n = 0;
    forEachFlowValue(model, [&](double& v) { values_[n++] = v; });
}

void IterationStart::restore() {
    if (!kept_) return;
    std::size_t n = 0;
    forEachFlowValue(model_, [&](double& v) { v = values_[n++]; });
}

void moveGrid(const GridSteps& steps) {
    FlagGridChange = 0;
    flowSteps.metric();
    flowSteps.smetric();
    if (steps.startup) steps.startup();
    steps.boundary();
    steps.waterflow();
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j)
            for (int k = 1; k <= znumber; ++k) {
                Xc[i][j][k] = xval[i][j];
                Yc[i][j][k] = yval[i][j];
            }
}

void passLines(Log& log, FlowModel model) {
    log.printf("Iter: %ld, Resid: %8.2e %8.2e %8.2e %8.2e %8.2e %8.2e\n", Iter, MaxResidual[1], MaxResidual[2],
               MaxResidual[3], MaxResidual[4], MaxResidual[5], MaxResidual[6]);
    const CellIndex c = DefMaxCell;
    if (model == FlowModel::Plane) {
        log.printf("Cont: %8.2e, DefMax: %8.2e, U,V(%d,%d,): %8.2e %8.2e\n", Cont, DefMax, c.i, c.j,
                   xvel[c.i][c.j][0], yvel[c.i][c.j][0]);
        return;
    }
    log.printf("Cont: %8.2e, DefMax: %8.2e, U,V,W(%d,%d,%d): %8.2e %8.2e %8.2e\n", Cont, DefMax, c.i, c.j, c.k,
               xvel[c.i][c.j][c.k], yvel[c.i][c.j][c.k], zvel[c.i][c.j][c.k]);
    if (FlagTemp == 1) log.printf("Temp. residual: %lf\n", MaxResidual[7]);
    if (debugging == 'P' || (debugging == 'D' && NoProcessesSolver > 0))
        for (int d = 1; d <= 33; ++d) log.printf("OpenMP %d = %.16g\n", d, otime[d] - otime[0]);
}

namespace {

// The water (kg/s, magnitudes summed) that passes the cells of the upstream
// and downstream faces outside the openings: without F 7 C they keep the
// start-up flow, which the openings' discharges do not count. Levels
// k1..k2 (k1 = k2 = 0 for the plane); the 3-D openings' cells are levels.
double endFacesOutsideOpenings(int k1, int k2) {
    double q = 0.0;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = k1; k <= k2; ++k) {
            const int level = k1 == k2 ? 2 : k;  // a column of the plane: its openings' cells from k = 2
            if (!coveredByOpening(1, j, level)) q += std::fabs(flow1[1][j][k]);
            if (!coveredByOpening(-1, j, level)) q += std::fabs(flow1[xnumber][j][k]);
        }
    return q;
}

}  // namespace

void continuityFailure(Log& log, FlowModel model) {
    double in = 0.0, out = 0.0;
    if (model == FlowModel::Plane) {
        double low = 0.0, high = 0.0;
        for (int j = 2; j <= ynumber; ++j) {
            in += flow1[1][j][0];
            out += flow1[xnumber][j][0];
        }
        for (int i = 2; i <= xnumber; ++i) {
            low += flow2[i][1][0];
            high += flow2[i][ynumber][0];
        }
        log.printf("Error in continuity: Fluxes: %lf %lf %lf %lf\n", in, out, low, high);
    } else {
        double top = 0.0;
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) {
                in += flow1[1][j][k];
                out += flow1[xnumber][j][k];
            }
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) top += flow3[i][j][znumber];
        log.write("Error in continuity-ssimple\n");
        log.printf("Fluxes: %lf %lf %lf\n", in, out, top);
    }
    if (IONo > 0 && FlagInZero == 1) {
        const double outside = model == FlowModel::Plane ? endFacesOutsideOpenings(0, 0)
                                                         : endFacesOutsideOpenings(2, znumber);
        if (outside > 1e-6 * NormResidual[4])
            log.printf("The cells of the upstream and downstream faces outside the G 7 openings carry %lf kg/s of "
                       "the start-up flow: F 7 C closes them\n",
                       outside);
    }
    if (FlagTFS == 1 && !columnsStoreWater())
        log.write("F 36 1 (the transient free surface) keeps continuity by moving the surface in time steps: a run "
                  "without a time step (F 33 below 1e-8 s) leaves unbalanced what its columns would store\n");
    setMessage("Error in continuity  ");
    gFlagFlow = 0;
    noteNumericalFailure();
    log.close();
}

bool ownTimeStep() { return transientRun() && runMode().flow.ownPasses; }

bool rigidLidStep() { return ownTimeStep() && FlagTFS != 1; }

bool pressureSurfaceInterval(FlowModel model) {
    return FlagTFS == 0 && FlagRoof == 1 && (Iter > 0 || model == FlowModel::Plane) &&
           isMultiple(static_cast<double>(Iter), static_cast<double>(IterSurface));
}

bool pressureSurfaceDue(const LargestResidual& res, FlowModel model) {
    return pressureSurfaceInterval(model) && res.value < ConvSurface;
}

void SurfaceGate::count(const LargestResidual& res, FlowModel model) {
    if (!pressureSurfaceInterval(model)) return;
    if (res.value < ConvSurface) {
        ++moved;
        lastMove = Iter;
        heldSince = 0;
    } else {
        ++held;
        ++heldSince;
    }
}

// A flow that cannot settle under the surface of its start-up never comes
// below G 6's residual C, and its surface then never moves: a deck across
// the flume's width over three quarters of its depth (`G 13 1 12 12 2 5 4 6`)
// whose water must rise some 1.6 m before it to pass under it kept its
// epsilon residual at 100 to 250 above C's 1 for its 2000 passes, and ended
// "No convergence" on the start-up's surface without a word on why. The
// same deck near the inlet came below C once, at pass 1180: that update
// lifted the reach before it by 2.4 m, and the flow on it stayed above C
// (1e3) for the remaining 41 updates, as silently.
void SurfaceGate::unmovedLine(const LargestResidual& res) const {
    if (held == 0) return;
    if (moved > 0) {
        // Held for the last quarter of the run's updates at least: a flow
        // that hovers about C (a box over half the width, its last three of
        // 100) is still moving its surface.
        if (heldSince < 2 || 4 * heldSince < moved + held) return;
        logf("The surface has not settled and its updates have stopped: the largest residual of the flow has stayed "
             "above G 6's residual C of %g since the update of pass %ld (%8.2e, equation %d, at the last pass), so "
             "that the surface stands where that update left it. Give G 6 a larger residual C (such as 10000), so "
             "that the surface updates follow the flow\n",
             ConvSurface, lastMove, res.value, res.equation);
        return;
    }
    logf("The surface has not moved: the largest residual of the flow stayed above G 6's residual C of %g at each of "
         "the %ld surface updates due (every %ld passes; %8.2e, equation %d, at the last pass), so that the surface "
         "stands where the start-up put it and the flow cannot settle on it. Give G 6 a larger residual C (such as "
         "10000), so that the surface updates follow the flow\n",
         ConvSurface, held, IterSurface, res.value, res.equation);
}

namespace {

// The pressure-based surface update follows pass `pass` (whatever its
// residual). In the own transient run of F 36 0 it follows every K 1 second
// value steps and the step before the last, so that the run ends on the
// levels of its end time.
bool pressureSurfaceFollows(long pass, FlowModel model) {
    if (FlagRoof != 1) return false;
    if (FlagTFS == 2 || (FlagTFS == 3 && model == FlowModel::ThreeD)) return true;
    if (FlagTFS != 0 || !ownTimeStep() || pass <= 0 || IterSurface <= 0) return false;
    return isMultiple(static_cast<double>(pass), static_cast<double>(IterSurface)) || pass + 1 == iterGlobalMax;
}

}  // namespace

bool surfaceAfterPass(const LargestResidual& res, long pass, bool formed, FlowModel model) {
    return formed && res.value < kSurfaceResidualLimit && pressureSurfaceFollows(pass, model);
}

bool stepDiverged(const LargestResidual& res, FlowModel model) {
    if (!transientRun() || res.value < kSurfaceResidualLimit) return false;
    if (FlagTFS != 1 && !pressureSurfaceFollows(Iter, model)) return false;
    logf("Error, time step %ld left a largest residual of %8.2e (equation %d): no surface follows such a flow\n",
         Iter, res.value, res.equation);
    if (model == FlowModel::ThreeD && StartPressureWeightless)
        logf("F 36 3 gives the vertical momentum the weight of the water, and the pressure of the flow this run went "
             "on from carries none (a flow of F 36 0 or 2): continue from a flow computed under F 36 3, start F 36 3 "
             "from the start-up (W without letter R), or go on from this flow under F 36 2\n");
    logf("Solution diverged\n");
    setMessage("Solution diverged  ");
    noteNumericalFailure();
    gFlagFlow = 0;
    return true;
}

bool advanceTime(const GridSteps& steps, FlowModel model, const LargestResidual& before, bool formedBefore) {
    stime += TimeStep;
    if (surfaceAfterPass(before, Iter - 1, formedBefore, model) && failsIn(flowSteps.surface)) return false;
    return followSeriesNow(steps, model);
}

bool followSeriesNow(const GridSteps& steps, FlowModel model) {
    const int k1 = model == FlowModel::Plane ? 0 : 2, k2 = model == FlowModel::Plane ? 0 : znumber;
    // The D records of the openings: the boundary values take them at the new time.
    if (!followSeriesDischarges(k1, k2) && FlagDischargeTime == 0) return true;
    if (failsIn(steps.boundary)) return false;
    steps.waterflow();
    return true;
}

bool followSeriesInDriverStep(const GridSteps& steps, FlowModel model) {
    if (runMode().flow.ownPasses || !transientRun() || TimeInNo <= 0) return true;
    return followSeriesNow(steps, model);
}

void unconvergedLine(const LargestResidual& res) {
    logf("No convergence after %lld passes, largest residual %8.2e (equation %d)\n",
         static_cast<long long>(iterGlobalMax), res.value, res.equation);
}

namespace {

// How far the water `carried` through a section lies beyond what the end of
// the run allows there, in shares of the whole discharge: 0 or below within.
double beyondBound(double carried, double whole, bool converged) {
    const double share = carried / whole;
    if (converged) return std::fabs(share - 1.0) - kLostShare;
    return std::max(kNoFlowShare - share, share - kFormingTimes);
}

}  // namespace

bool endFlowCarriesDischarge(FlowModel model, bool converged) {
    if (transientRun() || !runMode().flow.ownPasses || FlagErrorBreak == 1) return true;
    const double whole = wholeDischarge();
    const int k1 = model == FlowModel::Plane ? 0 : 2, k2 = model == FlowModel::Plane ? 0 : znumber;
    // The section furthest beyond its bound.
    PassedSection worst{};
    double worstBeyond = 0.0, worstCarried = 0.0;
    bool found = false;
    for (const PassedSection& s : passedSections()) {
        const double q = sectionDischarge(s, k1, k2);
        const double carried = s.expected < 0 ? -q : q;
        const double beyond = beyondBound(carried, whole, converged);
        if (found && beyond <= worstBeyond) continue;
        worst = s;
        worstBeyond = beyond;
        worstCarried = carried;
        found = true;
        if (!std::isfinite(beyond)) break;
    }
    if (!found || worstBeyond <= 0.0) return true;
    char text[160];
    if (worst.block != 0)
        std::snprintf(text, sizeof text, "Error, the flow through the joint of W 3 block %d carries %.1f of %.1f kg/s",
                      worst.block, worstCarried, whole);
    else
        std::snprintf(text, sizeof text, "Error, the flow through cross-section i = %d carries %.1f of %.1f kg/s",
                      worst.face, worstCarried, whole);
    // At the pass limit the flow was still forming: more passes are the remedy.
    if (converged)
        logf("%s\n", text);
    else
        logf("%s: the flow was still forming at the pass limit, %lld passes (K 1's first value); give it more "
             "passes\n",
             text, static_cast<long long>(iterGlobalMax));
    setMessage(text);
    noteNumericalFailure();
    gFlagFlow = 0;
    return false;
}

}  // namespace flowpass

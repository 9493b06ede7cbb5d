// The pieces of an outer pass that the 3-D flow driver (WaterSolve) and the
// depth-averaged one (WaterSolve2D) share, their differences as arguments;
// the pass print switch serves the transient morphology driver's steps too.
#pragma once

#include <string>
#include <vector>

#include "control/constants.h"
#include "control/log.h"
#include "control/state.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"

namespace flowpass {

// FlagPrint for pass (or time step) n: 0, the pass is logged, with the
// diagnostic letter D, for n up to 9, for the `last` pass, every 10th up to
// 99 and every `interval`th; 1 otherwise.
void passPrintFlag(long long n, bool last, double interval);

// The model a driver solves: the 3-D cells or the depth-averaged plane
// (level k = 0 of the arrays).
enum class FlowModel { ThreeD, Plane };

// The earlier time levels of a transient pass: u, v, k and epsilon over the
// cells i 1..xnumber+1, j 1..ynumber+1 of the plane, or of the levels
// 0..znumber+1 in 3-D, where also w, the older levels of F 208 (on the first
// time step both levels take the current field) and the temperature are kept.
void keepTimeLevels(FlowModel model);

// The flow at the start of an inner iteration of a steady run. The
// iteration's residuals measure this flow, before the corrections the
// iteration then makes: a run whose residuals fall below F 211's criterion
// ends on it, so that the flow it hands on and stores is the flow it found
// converged. Continued (by another W of the run, or with X R W from its
// files) the first pass then finds the same residuals and converges at
// once, on the same flow; a flow one pass further on could find the
// residuals of the next pass above the criterion (they need not fall
// steadily) and would be one pass of corrections away from what was stored.
// Kept: the fields of a cell line of `result` and the diffusivity, every
// level of the 3-D model or the plane k = 0 of the depth-averaged one
// (whose levels above are rebuilt from the plane after a pass).
class IterationStart {
public:
    void keep(FlowModel model);
    // The kept flow back in its arrays; nothing when none was kept.
    void restore();

private:
    std::vector<double> values_;
    FlowModel model_ = FlowModel::ThreeD;
    bool kept_ = false;
};

// The steps that renew the boundary values and the face fluxes after the
// grid moved: the start-up state (none in the plane), the boundary values,
// the face fluxes.
struct GridSteps {
    void (*startup)();
    void (*boundary)();
    void (*waterflow)();
};
// The geometry renewed after a surface update moved the grid (FlagGridChange
// 1, cleared), the steps of `steps`, and the cell centres Xc, Yc of every
// level from the plan nodes.
void moveGrid(const GridSteps& steps);

// Runs `step`; true when it noted a numerical failure (set FlagErrorBreak);
// a failure noted before stays noted either way.
template <class Step>
bool failsIn(Step&& step) {
    const int before = FlagErrorBreak;
    FlagErrorBreak = 0;
    step();
    const bool failed = FlagErrorBreak == 1;
    if (!failed) FlagErrorBreak = before;
    return failed;
}

// How an inner iteration ends.
enum class InnerEnd {
    Next,     // the next inner iteration of the pass
    EndPass,  // the pass is done (a transient pass below TimeBreakLimit)
    Return,   // the call ends (converged, diverged, failed)
};

// One inner iteration n of an outer pass: the grid renewed after a surface
// move, the boundary values (not at the first inner iteration of pass 1; a
// failure noted there ends the call), then the model's `equations` with
// their stop tests (they set `res`; Return ends the call), and the end of a
// transient pass once the largest residual is below TimeBreakLimit.
template <class Equations>
InnerEnd innerIteration(int n, const GridSteps& steps, const LargestResidual& res, Equations&& equations) {
    InnerIteration = n;
    setProgram(" MB-Flow             ");
    if (FlagGridChange == 1) moveGrid(steps);
    // A flow from which no water leaves any more (outflowLost) ends the call.
    if (!(n == 1 && Iter == 1) && failsIn(steps.boundary)) return InnerEnd::Return;
    if (equations() == InnerEnd::Return) return InnerEnd::Return;
    if (transientRun() && res.value < TimeBreakLimit) return InnerEnd::EndPass;
    return InnerEnd::Next;
}

// The log lines of a logged pass: the residuals of equations 1..6, the
// continuity defect and the velocities of its cell; the 3-D model adds the
// temperature residual and, with the diagnostic letters P (or D on a thread
// team), the timing stamps.
void passLines(Log& log, FlowModel model);

// A continuity defect the pressure correction left: the fluxes through the
// domain's ends in the log (3-D: inflow, outflow and top; plane: inflow,
// outflow and the two sides), the status text, the failure noted, the log
// closed and the flow solver stopped (gFlagFlow 0).
void continuityFailure(Log& log, FlowModel model);

// The largest residual of a pass below which the surface moves after it
// (above it the pass failed to give a flow the surface could follow).
constexpr double kSurfaceResidualLimit = 10000.0;
// The pressure-based surface update of F 36 0 within the passes (not in the
// own transient run): every K 1 second value passes (Iter a multiple of
// IterSurface) once the largest residual `res` is below G 6's limit
// (ConvSurface); the 3-D model not at pass 0.
bool pressureSurfaceDue(const LargestResidual& res, FlowModel model);
// Whether pass Iter is one after which the pressure-based update of F 36 0
// within the passes comes due, whatever the residual.
bool pressureSurfaceInterval(FlowModel model);
// What G 6's residual limit did to the pressure-based updates of a steady
// run: the passes at which an update came due and moved the surface, and
// those at which the residual held it.
struct SurfaceGate {
    long moved = 0, held = 0;
    long lastMove = 0, heldSince = 0;  // the pass of the last update, the held ones after it
    void count(const LargestResidual& res, FlowModel model);
    // The line before "No convergence" of a steady run whose updates never
    // moved its surface, or stopped moving it, naming what helps (nothing
    // where the updates followed the flow to its last intervals).
    void unmovedLine(const LargestResidual& res) const;
};
// The pressure-based surface update after pass `pass`, whose inner
// iterations (if `formed`) left the largest residual `res` below
// kSurfaceResidualLimit, under a free surface: F 36 2 after every pass (the
// 3-D model also F 36 3), and in the own transient run F 36 0 every K 1
// second value passes and after the last step but one, so that the last
// step computes the flow on the levels of the run's end time: a time step's
// residual measures the step, not how near the flow is to a steady state,
// so G 6's limit does not apply.
bool surfaceAfterPass(const LargestResidual& res, long pass, bool formed, FlowModel model);
// A time step, of the own run or of a morphology driver, after which the
// surface moves (the transient free surface of F 36 1 after every step, a
// pressure-based update that surfaceAfterPass would make were the residual
// small: F 36 2 and 3 after every step) but whose inner
// iterations left a largest residual of kSurfaceResidualLimit or more, or
// one that is not finite: the flow diverged, and a surface that stood still
// would leave it to run on as if it had computed the step. Logged ("Solution
// diverged", as the divergence test) and noted as a numerical failure; true
// then.
bool stepDiverged(const LargestResidual& res, FlowModel model);
// In the first steps of a transient run that goes on from a flow read by R
// and written far from convergence (ReadFlowResidual), what fails is that
// flow, not the step: the clause that says so and what helps; empty
// otherwise.
std::string unconvergedReadFlowHelp();

// A time step of the flow's own transient run under a rigid lid (every
// surface mode but the transient free surface of F 36 1) stores no water:
// every section must carry the discharge that enters in that step. The
// pressure correction then corrects by planes (the block correction of K 5)
// where K 5 chooses none, or a few point or line sweeps would leave the
// sections away from the inflow carrying the discharge of earlier steps.
bool rigidLidStep();
// A time step of the flow's own transient run (not a step of a morphology
// driver, which keeps the surface rules of the flow solver as they were).
bool ownTimeStep();

// A time step of a transient pass of the flow's own run: stime advanced by
// TimeStep; the pressure-based surface update, where it is due after the
// pass before (surfaceAfterPass with that pass's residual `before` and
// `formedBefore`), moves the surface from the pressure of that pass (with
// the levels of `timei` at the new time); where
// `timei` gives discharges (I and J records, or the D records of the
// openings), the boundary cells carry those of the new time and the
// boundary values and face fluxes of `steps` are renewed for them. The pass
// then computes the flow at the end of its step, on its surface.
// False when the surface update or the boundary values noted a numerical
// failure: the pass ends the call.
bool advanceTime(const GridSteps& steps, FlowModel model, const LargestResidual& before, bool formedBefore);
// Where `timei` gives discharges (I and J records, or the D records of the
// openings) at stime, the boundary cells carry them (the inflow and outflow
// cells rescaled to them) and the boundary values and face fluxes of `steps`
// are renewed for them. False when the boundary values noted a numerical
// failure.
bool followSeriesNow(const GridSteps& steps, FlowModel model);
// The same at the start of a pass that is a time step of a transient
// morphology road (letters W and S under F 37 1 and 2): the discharges of the
// series at the driver's time, in every surface mode, as the own time steps
// take them; nothing in other passes.
bool followSeriesInDriverStep(const GridSteps& steps, FlowModel model);

// The last line of a run that is not time-dependent and made all its passes
// without converging: the number of passes and the largest residual `res`
// of the last pass with its equation. The run did what K 1 asked: this is
// no failure.
void unconvergedLine(const LargestResidual& res);

// The flow a steady run of the flow's own passes ends on (converged or at
// its pass limit) must carry the whole discharge (of the openings, or of
// W 1) through every cross-section that all of it passes (grid/sections.h).
// A converged flow whose section carries more than kLostShare of it too
// little or too much is no flow; so is a flow at the pass limit that passes
// less than kNoFlowShare of it through a section (or passes it backwards)
// or more than kFormingTimes of it: a flow still forming may carry some
// tens of per cent too little or too much through a section (measured up
// to 1.43 times through a single block after 2 passes), and a laminar
// junction several times the discharge through its branch (5.3 times after
// 12 passes); one whose path is closed or whose cyclic inflow died carries
// next to nothing. Then "Error, the flow through cross-section i = 21
// carries 118.2 of 300.0 kg/s" is logged (the section furthest beyond its
// bound), the status text set and the failure noted, so that no restart
// file is replaced and the run ends with 3; false then. Nothing to test in
// a transient run, a time step of a morphology driver or after a failure
// noted before: true.
bool endFlowCarriesDischarge(FlowModel model, bool converged);
constexpr double kLostShare = 0.03;
constexpr double kNoFlowShare = 0.1;
constexpr double kFormingTimes = 10.0;

}  // namespace flowpass

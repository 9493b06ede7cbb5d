// The pieces of an outer pass that the 3-D flow driver (WaterSolve) and the
// depth-averaged one (WaterSolve2D) share, their differences as arguments;
// the pass print switch serves the transient morphology driver's steps too.
#pragma once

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

// How an inner iteration ends.
enum class InnerEnd {
    Next,     // the next inner iteration of the pass
    EndPass,  // the pass is done (a transient pass below TimeBreakLimit)
    Return,   // the call ends (converged, diverged, failed)
};

// One inner iteration n of an outer pass: the grid renewed after a surface
// move, the boundary values (not at the first inner iteration of pass 1),
// then the model's `equations` with their stop tests (they set `res`; Return
// ends the call), and the end of a transient pass once the largest residual
// is below TimeBreakLimit.
template <class Equations>
InnerEnd innerIteration(int n, const GridSteps& steps, const LargestResidual& res, Equations&& equations) {
    InnerIteration = n;
    setProgram(" MB-Flow             ");
    if (FlagGridChange == 1) moveGrid(steps);
    if (!(n == 1 && Iter == 1)) steps.boundary();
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

// The last line of a run that is not time-dependent and made all its passes
// without converging: the number of passes and the largest residual `res`
// of the last pass with its equation. The run did what K 1 asked: this is
// no failure.
void unconvergedLine(const LargestResidual& res);

}  // namespace flowpass

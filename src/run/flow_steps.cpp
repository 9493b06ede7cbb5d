// The step routines of the 3-D flow driver. The run driver sits above every
// folder it calls, so the table of the real routines is put together here.
#include "control/run_modes.h"
#include "control/state.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "grid/cell_volumes.h"
#include "grid/grid.h"
#include "morphology/tsc_driver.h"
#include "output/output.h"
#include "surface2d/column_gaps.h"
#include "surface2d/surface2d.h"

namespace {

// A move of the surface in the flow's own run (letter W) carries the content
// of every cell, components and suspended sediment, into its new volume, so
// that what a cell held stays in it; a step of a morphology driver carries
// it around the whole flow pass itself.
template <void (*Move)()>
void carryingContent() {
    const bool own = runMode().flow.ownPasses;
    CellVolumes before;
    if (own) before.keep();
    Move();
    if (own) tsc::carryContent(before, znumber);
}

}  // namespace

FlowSteps defaultFlowSteps() {
    return FlowSteps{::startup,         ::metric,       ::smetric,      ::boundary,
                     ::waterflow,       ::momentumStep, ::turbulenceEarlyStep, ::pressureCorrectionStep,
                     ::turbulenceStep,  ::temperatureStep, ::sprintflow, ::writespider,
                     carryingContent<::surface>, carryingContent<::surface_tfs>, carryingContent<::surface_tfs2D>,
                     ::timeoStart,      ::timeoLine,    ::forcelog,
                     column_gaps::startOnReadFlow, column_gaps::startOnOwnSurfaceFlow};
}

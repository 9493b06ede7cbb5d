// State owned by the 3-D flow solver: velocities, pressure, fluxes, the
// turbulence fields it transports, temperature, the bed shear, iteration and
// time, and the constants each call of the solver derives. Declarations only,
// in the entries of control/state_lists.h; each group's comment line names
// its writers.
#pragma once

#include <vector>

#include "control/state.h"

// A cell of the grid by its indices.
struct CellIndex {
    int i, j, k;
};
inline constexpr CellIndex kFirstCell{1, 1, 1};

// The routines the driver calls at its steps, in one table so that tests can
// replace them with doubles. The run driver fills it with the real routines
// (defaultFlowSteps, src/run/flow_steps.cpp), so the solver calls up to
// the output and surface routines without including their folders.
struct FlowSteps {
    void (*startup)();
    void (*metric)();
    void (*smetric)();
    void (*boundary)();
    void (*waterflow)();
    void (*momentum)();
    void (*turbulenceEarly)();
    void (*pressureCorrection)();
    void (*turbulence)();
    void (*temperature)();
    void (*sprintflow)();
    void (*writespider)();
    void (*surface)();
    void (*surface_tfs)();
    void (*surface_tfs2D)();
    void (*timeoStart)();
    void (*timeoLine)();
    void (*forcelog)();
    void (*surfaceOnReadFlow)();  // the transient surface's start on a flow read by R
    void (*surfaceOnOwnFlow)();   // the same on a flow the transient surface wrote
};
// The table of the real routines.
FlowSteps defaultFlowSteps();


#define QUIRD_FLOW3D_STATE(V, A, I, F)                                                                         \
    /* Velocities, turbulence, temperature. Writers: in flow3d WaterSolve and its steps (boundary.cpp, */            \
    /* simple_corrections.cpp, equation_steps.cpp: temperatureStep, pressure_correction.cpp: imbalances); in grid */ \
    /* setStartVelocity (the start velocities of initial, initial_tunnel and startup) and startup (sinit*.cpp: k, */ \
    /* epsilon, temperature); readres (result_file.cpp); writeHabitat (habitat.cpp: depth means at k = 0); in */     \
    /* surface2d WaterSolve2D and its steps (boundary2d.cpp, plane2d.cpp, pressure_correction2d.cpp, */              \
    /* rebuild2d.cpp), surface, surface_tfs(2D); IterationStart (passes.cpp: the flow a converged pass began with); morphology_tsc (morphology_tsc.cpp: boundary velocities, bed-cell kinen); tscBedLoadCouplings (bedload_vector.cpp: k = 1). */                                                                  \
    F(double, 3, xvel) F(double, 3, yvel) F(double, 3, zvel) /* cell velocities u, v, w (m/s) */               \
    F(double, 3, kinen) F(double, 3, epsilon)                /* k and its dissipation */                       \
    F(double, 3, temp)                                       /* temperature */                                 \
    /* Values of the previous time steps. Writers: keepTimeLevels (passes.cpp) of WaterSolve and WaterSolve2D. */                                         \
    F(double, 3, xvel_old) F(double, 3, yvel_old) F(double, 3, zvel_old)                                       \
    F(double, 3, xvel_old2) F(double, 3, yvel_old2) F(double, 3, zvel_old2)                                    \
    F(double, 3, kinen_old) F(double, 3, epsilon_old) F(double, 3, kinen_old2) F(double, 3, epsilon_old2)      \
    F(double, 3, temp_old)                                                                                     \
    /* Pressure, fluxes, pressure-correction coefficients. Writers: startup (sinit_openings.cpp), readres */         \
    /* (result_file.cpp); in flow3d waterflow (waterflow.cpp), SimpleCorrections (simple_corrections.cpp), the */    \
    /* momentum step (momentum.cpp: invAP, invFlow, invAPC), porosity_solver.cpp, WaterSolve (watersolve.cpp); in */ \
    /* surface2d waterflow2D (waterflow2d.cpp), SimpleCorrections2D (pressure_correction2d.cpp), plane2d.cpp, */     \
    /* WaterSolve2D, rebuild3D, levelFluxesFromPlane (rebuild2d.cpp: flow1, flow2 of the levels), surface (top-face slot of Pres), surface_tfs2D (plane Pres), IterationStart (passes.cpp), columnPressures, closedOutletCellsPass (surface_tfs.cpp: flow1 of the outlet face), topColumnGapPressures, startOnReadFlow (column_gaps.cpp); addCentripetalFlux */ \
    /* (centripetal.cpp: flow2), coeffe_setup2 (flow3 cleared in the depth-averaged model); components.cpp (flow3 of the depth-averaged model while the components form their coefficients, put back); bedchange (Pres). */               \
    F(double, 3, Pres)                                       /* pressure */                                    \
    F(double, 3, flow1) F(double, 3, flow2) F(double, 3, flow3) /* fluxes through the i, j, k faces (m3/s) */  \
    F(double, 3, invFlow) F(double, 3, invAPC) F(double, 3, invAP)                                             \
    F(double, 4, MBFlow)                                     /* fluxes across block joints */                  \
    /* Column arrays that the allocator creates and no routine uses (no writer). */                          \
    F(double, 2, Froude) F(double, 2, Idh) F(double, 2, Jdh)                                                   \
    /* Horizontal lengths of the grid lines between neighbouring nodes. Writer: gridLineLengths (watersolve.cpp), */ \
    /* called by WaterSolve, bedchange and morphology_tsc. */                                                        \
    F(double, 2, LineI) F(double, 2, LineJ)                                                                    \
    /* The copy of the flow2 that the centripetal flux left (interior j-faces). Writer: addCentripetalFlux */     \
    /* (centripetal.cpp). */                                                                                         \
    V(std::vector<double>, centripetalFlow2, {})                                                               \
    /* Bed shear stress of the bed cells (N/m2; -2 not yet computed). Writers: bedShear (WaterSolve), */             \
    /* bedShearFromModel2D and rebuildColumn (WaterSolve2D), initial and initial_tunnel (from the backwater */       \
    /* profile), readres (result_file.cpp), kread (afterPasses: -2), suspinit (roughness-layer shear). */                                              \
    F(double, 2, bedshear)                                                                                     \
    /* Iteration and time. Writers: WaterSolve, WaterSolve2D, morphology_tsc (morphology_tsc.cpp); stime also advanceTime (passes.cpp) of WaterSolve(2D), Components (components.cpp), bed_logg, morphology (morphology_quasi.cpp), bedchange (bedchange.cpp: a step applied again). */      \
    V(long, Iter, 0)                                         /* current outer iteration, counted from 1 */     \
    V(double, stime, 0.0)                                    /* simulated time (s) */                          \
    /* The inner iteration of the outer pass, from 1. Writers: innerIteration (passes.h) of WaterSolve(2D). */                                \
    V(int, InnerIteration, 0)                                                                                  \
    /* Constants of the solvers. Writer: deriveSolverConstants (at the start-up of a run and again at the start of WaterSolve(2D)). */    \
    V(double, Xkappa, 0.4)                                   /* von Karman constant of the wall laws */        \
    V(double, relaxVelocity, 0.0) V(double, relaxPressure, 0.0) /* under-relaxation from K 3 */                \
    V(double, relaxK, 0.0) V(double, relaxEpsilon, 0.0)                                                        \
    /* Continuity defect of the last pressure correction: the sum of the mass imbalances of the interior cells, */   \
    /* their largest magnitude and its cell. Writers: pressureCorrectionStep (pressure_correction.cpp); */           \
    /* WaterSolve (the cell); WaterSolve2D. */                                                                       \
    V(double, Cont, 0.0) V(double, DefMax, 0.0) V(CellIndex, DefMaxCell, kFirstCell)                          \
    /* Counters over the whole process: outer passes begun (result cadence of the fixed-name result files) */ \
    /* and cyclic copies of the outflow plane made. Writers: WaterSolve(2D). */                                    \
    V(long, PrintResIter, 0) V(int, CyclicCount, 0)                                                            \
    /* Wall-clock stamps (s): 0 the start of a call, 1..33 the phase ends of the latest logged inner iteration. */   \
    /* Writers: WaterSolve and the steps it calls, through stamp (regions.h); morphology_tsc (morphology_tsc.cpp: otime[0]). */                                     \
    A(double, otime, [40])                                                                                     \
    /* Record letters of `vegdata`: 0 none, 1 V, 2 A or B, 3 both. Writer: extra_sourceDLL (vegetation.cpp). */      \
    V(int, FlagTypeVegdata, 0)                                                                                 \
    /* Whether the pressure a run of F 36 3 went on from lacked the weight of the water that the mode's */       \
    /* vertical momentum carries (a flow of another surface mode read from `result`). Writer: WaterSolve. */        \
    V(bool, StartPressureWeightless, false)                                                                    \
    /* The largest residual and its equation that the flow read by R was written with (the Residuals line of */ \
    /* `result`; -1 where no flow was read or the file gave none). Writer: readres (result_file.cpp). */          \
    V(double, ReadFlowResidual, -1.0) V(int, ReadFlowResidualEquation, 0)                                      \
    /* The step routines of the driver. Writers: the reset (defaultFlowSteps) and tests. */                   \
    V(FlowSteps, flowSteps, defaultFlowSteps())                                                                \
    /* The surface moves of the last step of the transient free surface (top level of every node column, */     \
    /* [a * (ynumber + 1) + b]), its pass, the steps in a row whose moves reversed those of the step before and */ \
    /* the size of the first of them. Writer: surfaceFlips (surface_tfs.cpp) of surface_tfs and surface_tfs2D. */  \
    V(std::vector<double>, SurfaceMoves, {}) V(long, SurfaceMovesPass, 0)                                      \
    V(int, SurfaceReversals, 0) V(double, SurfaceReversalSize, 0.0)                                            \
    /* The steps in a row in which the held level of the outlet line fed the 3-D transient surface: the water */ \
    /* (m3) that left through the downstream face beyond what entered in them, their count and the last of */    \
    /* them. Writer: outletFeedPasses (surface_tfs.cpp). */                                                       \
    V(double, OutletFeedThrough, 0.0) V(long, OutletFeedSteps, 0) V(long, OutletFeedPass, 0)                   \
    /* The level (m) that each column of the depth-averaged transient surface holds beyond the mean of its */  \
    /* corner nodes, [i * (ynumber + 1) + j], started from the pressures of the flow the run goes on from; */    \
    /* the same for the top columns of the 3-D transient surface beside boxes and joints (column_gaps.h). */     \
    /* Writers: surface_tfs2D (surface_tfs2d.cpp), keepTopColumnGaps, showSmoothGaps and nodesFollowColumnLevels (through moveNodesKeepingColumns), startOnReadFlow, startOnOwnSurfaceFlow (column_gaps.cpp). */ \
    V(std::vector<double>, ColumnLevelGaps, {})                                                                \
    /* What left through the outlet face of each cell row j in the last step of the depth-averaged transient */ \
    /* surface (kg/s, [j]): the face's flux less the water that the outlet node line gained in the step, */     \
    /* summing to its Flux2; empty before a step. Writer: keepOutletLeft (surface_tfs2d.cpp) of surface_tfs2D. */ \
    V(std::vector<double>, OutletLeft, {})                                                                     \
    /* The Rhie-Chow part of each face flux of the plane as the time step began (kg/s): the flux less the */     \
    /* velocity flux of its two cells, of flow1's faces and of flow2's, [i * (ynumber + 2) + j]; on grids of */   \
    /* blocks under the transient surface (F 36 1), else empty. Writer: keepRhieChowParts (waterflow2d.cpp). */  \
    V(std::vector<double>, RhieChowPartsI, {}) V(std::vector<double>, RhieChowPartsJ, {})                      \
    /* The plane cells whose water G 13 boxes shut in, held still as blocked cells, [i * (ynumber + 2) + j]; */   \
    /* empty when none. Writer: holdShutWater (plane2d.cpp) of WaterSolve2D. */                                   \
    V(std::vector<int>, ShutWaterCells, {})                                                                    \
    /* A handle that no routine allocates or reads. Writer: SetArraysZero. */                                  \
    V(FieldHandle3, BVSource, FieldHandle3{})

QUIRD_DECLARE_STATE(QUIRD_FLOW3D_STATE)

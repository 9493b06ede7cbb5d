// State owned by the run driver: the table of its task routines.
// Declarations only, in the entries of control/state_lists.h; each group's
// comment line names its writers.
#pragma once

#include "control/state.h"

class CellVolumes;

// The task routines of the run letters. The driver calls them through this
// table so that tests can count what runs (and the transient morphology
// driver calls the flow and the outputs through it).
struct RunTasks {
    void (*WaterSolve)();
    void (*WaterSolve2D)();
    void (*bedchange)();
    void (*bedslope_corr)();
    void (*coeffe_setup)();
    void (*coeffe_setup2)();
    void (*suspinit)();
    void (*sprintflow)();
    void (*writespider)();
    void (*Components)();
    void (*readres)();
    void (*morphology)();
    void (*morphology_tsc)();
    void (*morphology2_tsc)();
    void (*initial)();
    void (*ReadXCYC)();  // letter X: ReadXCYC, then the geometry of the nodes read
    // The components' content carried over a move of the grid (the transient
    // morphology drivers); none when null.
    void (*carryComponents)(const CellVolumes& before);
};
// The table of the real routines (driver.cpp).
RunTasks defaultRunTasks();

#define QUIRD_RUN_STATE(V, A, I, F)                                                                            \
    /* The task routines of the run letters. Writers: tests only (the defaults at start). */                  \
    V(RunTasks, runTasks, defaultRunTasks())

QUIRD_DECLARE_STATE(QUIRD_RUN_STATE)

// State owned by the turbulence models: the eddy viscosity of the equation
// being built, the strain invariant of the production and the stress store of
// the algebraic stress models. Declarations only, in the entries of
// control/state_lists.h; each group's comment line names its writers.
#pragma once

#include "control/state.h"

#define QUIRD_TURBULENCE_STATE(V, A, I, F)                                                                     \
    /* Eddy viscosity and stresses. Writers: GammaCalc (gama, gamaV), GammaCalc2D, rebuild3D (rebuild2d.cpp), */     \
    /* readres (result_file.cpp), IterationStart (passes.cpp: the flow a converged pass began with), the algebraic stress models (stress_models.cpp: ReynoldsStress, */                 \
    /* computeStressVrem), production (sources.cpp: Stress). */                                                      \
    F(double, 3, gama) F(double, 3, gamaV)                   /* horizontal and vertical eddy viscosity */      \
    F(double, 3, Stress) F(double, 4, Rstress)

QUIRD_DECLARE_STATE(QUIRD_TURBULENCE_STATE)

// State owned by sediment transport: concentrations, the per-fraction
// coefficients and the bed composition (the bed shear is flow3d's).
// Declarations only, in the entries of control/state_lists.h; each group's
// comment line names its writers.
#pragma once

#include <vector>

#include "control/state.h"
#include "grid/cell_volumes.h"

#define QUIRD_SEDIMENT_STATE(V, A, I, F)                                                                       \
    /* Concentrations per size class. Writers: sialloc (cleared), startup (sinit.cpp); concRijn, concEngelund (conc_rijn.cpp, conc_engelund.cpp: k = 0). */ \
    /* suspinit, readConRes (conc); suspsed (suspsed.cpp); morphology (morphology_quasi.cpp: conc[0]); morphology_tsc (morphology_tsc.cpp); tscTimeSeries, tscCyclicFeedback, tscHoldInflowLoad (time_series.cpp: inflow cells); the solvers of conc[l]: sole_gauseid, */ \
    /* blockSedim, sole_tdma, sole2_gauseid, block2Sedim, solve2Dbed_gauseid (fraction_solvers.cpp, through the shared solvers of equations/solvers.h). */ \
    F(double, 4, conc)                                                                                         \
    /* Per-fraction coefficients of the sediment equations. Writers: coeffe_setup2 (coeffe_setup.cpp: at, ab, ap, catt, cabb); morphology_tsc (morphology_tsc.cpp: ap); tscBedLoadCouplings (bedload_vector.cpp: ap of the bed cells); T10BedCentre (tsc_bed_layer.cpp: ap); CellExchange (cell_exchange.cpp, through the handles followTheWater gives it: at, ab, catt, cabb). */\
    F(double, 4, at) F(double, 4, ab) F(double, 4, ap) F(double, 4, catt) F(double, 4, cabb)                   \
    /* Sediment leaving the domain (kg/s) and trap efficiency (%), per fraction. Writers: sedimentBalance (sediment_balance.cpp). */                      \
    A(double, outflow, [51]) A(double, trapped, [51])                                                          \
    /* Bed composition. Writers: readDataSetB, nbedchange, bed_logg, kread; bedslope_corr (bedslope_correction); */ \
    /* morphology_fractions, morphology2_fractions, morphology2_fractions1 (bed_fractions.cpp: bedgrain, BedGrainOriginal). */ \
    /* suspinit (bedgrain), readConRes (bedgrain, BedGrainOriginal); morphology_tsc (morphology_tsc.cpp); suspsed, bedComposition (suspsed.cpp, */ \
    /* bed_composition.cpp: bedgrain); morphology (morphology_quasi.cpp: bedgrain, BedGrainOriginal). */ \
    F(double, 3, bedgrain) F(double, 3, BedGrainOriginal)                                                      \
    F(double, 3, BedGrainTop)                                                                                  \
    F(int, 2, intBedSediment)                                                                                  \
    F(double, 2, mass) F(double, 2, bedslope_correction)                                                       \
    /* The bed forms of the van Rijn concentration and the scratch of its roughness smoothing (F 167). */        \
    /* Writers: concRijn (conc_rijn.cpp). */                                                                         \
    F(double, 2, Bedformheight) F(double, 2, D50a)                                                            \
    /* The cells' volumes before the flow pass of a transient step, while its coefficients are formed (none */  \
    /* else): the water each cell stores in the step. Writers: runTransient (morphology_tsc.cpp). */             \
    V(CellVolumes, volumesBeforeFlowPass, {})                                                                 \
    /* What each cell passes on besides its couplings under the moving surface (m3/s, by CellExchange::index; */ \
    /* empty elsewhere): the water of the top cells' surfaces. Writers: followTheWater (coeffe_setup.cpp). */      \
    V(std::vector<double>, passedOnBesides, {})

QUIRD_DECLARE_STATE(QUIRD_SEDIMENT_STATE)

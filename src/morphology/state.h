// State owned by morphology: bed movement and the state of its drivers. Declarations only,
// in the entries of control/state_lists.h; each group's comment line names
// its writers.
#pragma once

#include <vector>

#include "control/state.h"

#define QUIRD_MORPHOLOGY_STATE(V, A, I, F)                                                                     \
    /* Bed movement of a step. Writers: morphology_fractions, morphology2_fractions, morphology2_fractions1 (bed_fractions.cpp); morphology_tsc (morphology_tsc.cpp); morphology and its sweeps (morphology_quasi.cpp). */ \
    F(double, 2, BedMove)                                                                                      \
    /* The per-fraction state of a transient morphology call: the concentrations of the step before, the */     \
    /* bed-load couplings of the bed cells (east, west, north, south) and the bed source of the open bed cells. */ \
    /* Writers: morphology_tsc (morphology_tsc.cpp: conc_old), tscBedLoadCouplings (bedload_vector.cpp: */          \
    /* aeb..asb), S2BedSource (tsc_bed_layer.cpp: BedSource). */                                                   \
    F(double, 4, conc_old)                                                                                     \
    F(double, 3, aeb) F(double, 3, awb) F(double, 3, anb) F(double, 3, asb)                                    \
    F(double, 3, BedSource)                                                                                    \
    /* Total bed movement (no writer). */                                                                      \
    F(double, 2, BedChangeTotal)                                                                               \
    /* Step count of a transient morphology call: the step being taken (0..tscSteps-1), the number of steps and the feed-backs made. Writers: morphology_tsc (morphology_tsc.cpp); tscCyclicFeedback (time_series.cpp: tscCyclicCount). */ \
    V(long long, global_iter, 0) V(long long, tscSteps, 0) V(long long, tscCyclicCount, 0)                      \
    /* Cap of the concentrations of a transient call with the second-order scheme: the largest inflow, bed-cell */ \
    /* and equilibrium value met so far. Writers: morphology_tsc (morphology_tsc.cpp). */                         \
    V(double, tscCap, 0.0) \
    /* The volume fraction of each size (1..lnumber) that the water entering through the inflow openings of */ \
    /* the sides and the downstream face carried at the start of a transient call, and whether it was taken */   \
    /* (no water entered before). Writers: tscInflowStart, tscHoldInflowLoad (time_series.cpp). */              \
    A(double, tscInflowConc, [kFractionTable]) V(bool, tscInflowTaken, false)                                  \
    /* This run's `loggfil` holds its first block (the history replayed at the start, then the run's own */       \
    /* blocks). Writer: bedchange (bedchange.cpp). */                                                              \
    V(bool, bedLogStarted, false)                                                                             \
    /* The bed cells of the last bed update whose change its corners could not take ("Error in bed change"). */  \
    /* Writer: bedchange (bedchange.cpp). */                                                                      \
    V(int, bedChangeRests, 0)                                                                                 \
    /* Of those, the cells whose deposit the surface limit kept out, and the first of them (i, j; 0 0 for none). */ \
    /* Writer: bedchange (bedchange.cpp). */                                                                      \
    V(int, bedDepositRests, 0) V(int, bedDepositRestI, 0) V(int, bedDepositRestJ, 0)                          \
    /* Scattered bed points of `geodata` (point n in slot n, slot 0 unused) and the running flag of the bed interpolation. Writers: readGeodata, BedInterThread (bed_interpolation.cpp). */ \
    V(std::vector<double>, xg, {}) V(std::vector<double>, yg, {}) V(std::vector<double>, zg, {})             \
    V(int, tBedInter, 0) \
    /* Sediment continuity account of a transient morphology call: per fraction (1..lnumber) the grain */        \
    /* volumes (m3) in and out since the start, the layers' start volumes and their changes, the suspended */    \
    /* volume at the start and now; the totals in m3 of deposited bed. Writers: tscAccountReset, */                \
    /* tscAccountStart, tscAccountFluxes, tscAccountStep (sediment_account.cpp). */                                                   \
    A(double, tscIn, [kFractionTable]) A(double, tscOut, [kFractionTable])                                     \
    A(double, tscA0, [kFractionTable]) A(double, tscI0, [kFractionTable])                                      \
    A(double, tscAct, [kFractionTable]) A(double, tscInact, [kFractionTable])                                  \
    A(double, tscS0, [kFractionTable]) A(double, tscSusp, [kFractionTable])                                    \
    V(double, SumFlux1, 0.0) V(double, SumFlux2, 0.0) V(double, SumSusp, 0.0) V(double, SuspInit, 0.0)         \
    V(double, Bmove, 0.0) V(double, Sumfluxbed, 0.0) V(double, SumBed, 0.0) V(double, DtBed, 0.0)              \
    V(double, SumFlux1Prev, 0.0) V(double, SumFlux2Prev, 0.0) V(double, SumSuspPrev, 0.0)

QUIRD_DECLARE_STATE(QUIRD_MORPHOLOGY_STATE)

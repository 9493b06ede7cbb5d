// Suspended sediment transport: the routines that the run driver and the start-up call.
#pragma once

#include "equations/solvers.h"

void bedslope_corr();
void coeffe_setup();
void coeffe_setup2();
void suspinit();
void suspsed();  // quasi-steady solution of every fraction on the frozen flow
// The vertical mass fluxes (kg/s, upwards) through the k-faces 1..znumber
// of column (i, j), into rise[1..znumber]: the flow's own in 3-D; on the
// depth-averaged model the flux that balances each cell's horizontal ones
// (coeffe_setup.cpp), which the water-quality components take as well.
void columnRise(int i, int j, double* rise);
void sumSedimentFractions();  // conc[0] = the sum of the fractions, interior cells k 2..znumber
// The pieces of a sweep of one fraction that the quasi-steady and the
// transient drivers share: the source of the interior cells cleared before
// the solve, and after it the concentrations of fraction l below 1e-30
// (negative ones too) in the interior cells, bed cells included, set to 0.
void clearSedimentSource();
void floorFraction(int l);
double computeBedSlopeCorrectionVrem(int i, int j);  // slope factor of one column
void concRijn();      // bed reference concentration by van Rijn's method
void concEngelund();  // bed reference concentration by a transport formula (F 10)
// The bed reference concentration by the routine of the present F 10 row;
// none under F 111 (a routine of its own gives it).
void bedReferenceConcentration();
// The solvers of the equation of size class l (coeffe_setup, coeffe_setup2)
// into conc[l].
// The point solver: the plane correction, one sweep pair over the suspended
// cells (levels 3..znumber).
void sole_gauseid(int l);
void sole_tdma(int l);  // line solver, chosen by FlagSedimSolver 1
// The solver of class l for the quasi-steady and the transient drivers: the
// point solver under the second-order scheme (SedimentScheme 1), otherwise
// the row of FlagSedimSolver (0 point, 1 line solver).
void solveSedimentFraction(int l);
// The plane correction of the suspended cells (none under the second-order
// scheme).
void blockSedim(int l);
// The bed cell solved too: with the water column (NoLoops sweep pairs after
// block2Sedim when FlagBlockSed is 1 and the bed-layer version of F 303 has
// the block correction), or the bed layer alone as a plan equation (NoLoops
// sweep pairs).
void sole2_gauseid(int l);
void block2Sedim(int l);
void solve2Dbed_gauseid(int l);
// The arrays of the equation of size class l (coeffe_setup, coeffe_setup2):
// the shared horizontal couplings, the class's vertical ones and its centre,
// the workspace's source, and with `thirteenPoint` the second neighbours.
StencilArrays classStencil(int l, bool thirteenPoint);

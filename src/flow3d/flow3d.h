// 3-D flow solver: the routines that the run driver and the start-up call.
#pragma once

// Its state (Iter, stime, Xkappa, relaxation factors, the flow fields) is
// in flow3d/state.h.

// The driver: outer passes (time steps) of inner SIMPLE/SIMPLEC iterations
// until convergence, the last outer iteration or a numerical failure.
void WaterSolve();
// The constants of the solvers: Xkappa 0.4 and the relaxation factors of K 3
// (relaxationFactorsOfK3). Derived by the run's start-up, before the first
// letter, since any letter may form face fluxes or wall laws first, and again
// at the start of WaterSolve and WaterSolve2D.
void deriveSolverConstants();
// Whether the velocities take kRelaxBlocksWithBoxes in place of K 3's
// default (a steady 3-D flow on a grid of blocks with G 13 boxes, no K 3).
bool relaxesBlocksWithBoxes();
constexpr double kRelaxBlocksWithBoxes = 0.5;

// The files that the first pass of the 3-D flow reads (`porosity` with F 7
// P, `vegdata` with F 115 above 0), checked whole at the start of the run: a
// file that cannot be taken ends the run with its line before any pass
// (porosity -3, vegdata -4). Both switches together are refused (1): their
// zones would share each column's levels. Nothing on the depth-averaged road.
void checkZoneFiles();

// Horizontal lengths LineI, LineJ of the grid lines between neighbouring
// nodes, from the plan nodes.
void gridLineLengths();

// Face mass fluxes flow1, flow2, flow3 (kg/s) of every face of the domain by
// Rhie-Chow interpolation of the cell velocities and pressures, weighted by
// invAP (invFlow when F 21 is negative); wall faces and the faces of blocked
// boxes carry zero. Writes nothing else.
void waterflow();
// Sets the flux of every face that a wall flag closes to zero (a step of
// waterflow, and again after the flux corrections).
void closeWallFaces();
// The same for the cells of the planes i1..i2, each i-face closed only by
// the planes that own it: the faces i1..i2 (and face 1 when i1 is 2), also
// from the flag of the cell after i2. Blocks of a partition of 2..xnumber
// close disjoint faces, together those of closeWallFaces.
void closeWallFacesOf(int i1, int i2);
// Sets the six face fluxes of every cell of every blocked box (G 13) to zero.
void blockedBoxFaces();
// Sets the joint faces of a grid of blocks to zero where the cell on either
// side of the joint is a blocked box cell: the host column's side face is the
// attached cell's low face, which the box's own faces do not include, and
// water passed through it into a box in the attached block's first row
// vanished there (0.006 m3 in one step of 0.1 s).
void blockedJointFaces();
// The fluxes of the i-planes first_i..last_i, called by every thread of a
// team of NoProcessesSolver threads with its block (one barrier pair inside
// when F 174's third value is 2 or the grid has block joints). After the
// region waterflowCleanUp (walls and blocked boxes, main thread) completes
// the fluxes of waterflow bit for bit.
void waterflowOpenMP(int first_i, int last_i);
void waterflowCleanUp();
// The centripetal flux of F 158, asked for by the sediment couplings: the
// transverse velocity SentripentalVelo times the water density and the face
// area, added to flow2 on the interior j-faces i 2..xnumber, j 2..ynumber-1,
// k 2..znumber once per flux field. A copy keeps the flow2 that the last
// addition left; a call that finds flow2 unchanged (a flow held over several
// steps) adds nothing.
void addCentripetalFlux();
// The face fluxes of the pressure-correction step: waterflow through the
// driver's table, or per block on the thread team (F 206, G 50 entry 3).
void faceFluxes();

// Subtracts the pressure force on every interior cell from `source` of the
// momentum equation being built (Equation 1, 2 or 3; any other ends the run
// with -8).
void pressure_source();

// The momentum step of one inner iteration: eddy viscosity and coefficients
// once, then the equations of u, v and w in turn (wall laws, pressure
// gradient, time term, the optional sources of flow3d/momentum_sources.h,
// under-relaxation, pressure-coupling coefficients invAP, invFlow, invAPC,
// blocked boxes, residual, block correction, sweeps, debug dump). A zero centre coefficient of u logs the cell, sets
// FlagErrorBreak and returns before u is solved.
void momentumStep();
// Appends the coefficients of the G 14 cells of the equation just solved
// (`Equation`) to `boogie`; a neighbour outside the arrays is printed as 0.
void debugDump();

// Boundary values of the cells beyond the domain faces: default inlet and
// outlet, the top layer, the openings of G 7 and frictionless side walls.
void boundary();
// No flow out through the downstream face without openings: the four lines
// of the default outlet in the log, which is closed, and exit code 1.
class Log;
[[noreturn]] void zeroOutflowError(Log& log);
// No flow out through the downstream face without openings once the solver
// has computed a flow (FlagInitialized 1): the flow diverged. The four lines
// and the failure are logged and noted (FlagErrorBreak; the drivers end the
// flow at their next boundary values); true. Before that the input gave the
// start no outflow: zeroOutflowError.
bool outflowLost(Log& log);
// Whether an opening of G 7 on face `side` covers the cell (a, b) of that
// face (a and b as the opening's ranges name them).
bool coveredByOpening(int side, int a, int b);

// Discharges of the domain faces and the boundary cells that carry them
// (the surface updates keep the discharges through a grid move with them).
// Mass flux (kg/s) through i-face `face` with the velocities of the cells
// `cell`, over the levels k1..k2.
double iFaceDischarge(int face, int cell, int k1, int k2);
// Multiplies u and v of the cells [cell][j][k1..k2], j 2..ynumber, by r.
void scaleICells(int cell, int k1, int k2, double r);
// The same across j-face `face` with the cells [i][cell][k], i 2..xnumber;
// the face fluxes flow2 summed over that face.
double jFaceDischarge(int face, int cell, int k1, int k2);
double jFaceFlux(int face, int k1, int k2);
void scaleJCells(int cell, int k1, int k2, double r);
// The side boundary cells rescaled to the face fluxes of the last flux
// computation over the levels k1..k2 (zero where their faces carry none).
void sideCells(int k1, int k2);
// The factor that rescales boundary velocities from the discharge `now`
// to `wanted`; 1 when the face carries no flow (`now` 0) or the quotient is
// not finite, so the velocities stay as they are.
double rescaleFactor(double wanted, double now);
// A flow field that was not computed on the present grid (read from
// `result`, or its grid read again by letter X or moved by letter B): its
// face fluxes balance, but its boundary cells belong to the old face areas.
// The boundary cells beyond the end faces (and, with openings, the side
// faces) are rescaled over the levels k1..k2 (2..znumber in 3-D, 0 for the
// depth-averaged plane) so that each face carries the discharge of the
// field's face fluxes; a field whose fluxes there are 0 (written before any
// flow pass) is fitted to the discharge of the openings on that side, or of
// W 1 at the end faces without openings. A face with nothing to fit to keeps
// its cells. The caller renews the boundary values afterwards.
void fitFieldDischarges(int k1, int k2);
// A flow field read from `result` is continued with the discharges of the
// present `control`: the cells of every opening that holds its start values
// (G 7 update 0, no series of `timei`) are scaled to the opening's discharge
// where the read field carries another (beyond the digits of `result`), one
// line in `boogie` naming each such opening. Over the levels k1..k2 as
// fitFieldDischarges, after it. The caller renews the boundary values.
void fitOpeningsToTheirDischarges(int k1, int k2);
// The discharges (m3/s) that the I and J records of `timei` give the end
// faces at the present time (stime): `qin` through the upstream face where
// they give an inflow (`in`), `qout` through the downstream face where they
// give an outflow (`out`). Where they give the inflow alone the outflow
// follows it: it changes by what the inflow changes against the openings
// of those faces (G 7; W 1 without openings), so that the faces balance as
// the openings do. Where no opening brings water through the upstream face
// and inflow openings lie on the sides (seriesDrivesSideInflows), `qin`
// goes to those (`sides`, not `in`), each its share as one D column would
// scale them, and the outflow follows it so. Nothing with the D records of
// the openings.
struct SeriesEnds {
    bool in = false, out = false, sides = false;
    double qin = 0.0, qout = 0.0;
};
SeriesEnds seriesEnds();
// The discharge (m3/s) that opening r carries at the present time: its D
// series, or the G 7 discharge scaled by the series of its end face
// (seriesEnds) on the upstream and downstream faces, and by the records'
// inflow on the side inflows that it drives.
double openingDischarge(int r);
// The discharges of seriesEnds on the boundary cells behind the upstream
// and the downstream face and of the side inflows it drives, over the
// levels k1..k2 (the plane: 0..0). False
// (nothing changed) where the series gives neither, and with the D records
// of the openings, which the boundary values follow themselves.
bool followSeriesDischarges(int k1, int k2);

// The equation steps of one inner iteration, in the order the driver calls
// them. The momentum step reports a centre coefficient below 1e-30 by
// setting FlagErrorBreak to 1 and returning; the pressure-correction step
// leaves Cont, DefMax and its cell (flow3d/state.h).
void turbulenceEarlyStep();
void pressureCorrectionStep();
// The line after a zero centre coefficient (3-D and the plane) that names
// what may avoid it: F 7 E's check of the flow directions, which runs on a
// single block only; on a grid of blocks a smaller relaxation of the
// velocities.
const char* zeroCentreRemedy();
void turbulenceStep();
void temperatureStep();

// The `timeo` probe lines and the block forces of `forcelog`: empty the
// file at the start of a run, append the probe line of an outer pass, write
// the forces on the blocked boxes.
void timeoStart();
void timeoLine();
void forcelog();
// The same for the plane of the depth-averaged model (k = 0 of the boxes):
// the probe line only once stime has reached the start of the first record,
// and no temperature letter.
void timeoLine2D();
// The probe line of the transient morphology drivers: the values of the
// record whose window holds stime strictly (both ends open), the time alone
// when no window holds it, no temperature letter. A `timeo` that cannot be
// opened is logged ("cannot open file 'timeo' ") and ends the run with -3.
void timeoLineMorphology();
void forcelog2D();

// The largest scaled residual of equations 1..6 and its equation (0 when none
// is above 0). One that is not a finite number makes the largest infinite, so
// that the pass counts as diverged and never as converged. Both drivers.
struct LargestResidual {
    double value = 0.0;
    int equation = 0;
};
LargestResidual largestResidual();

// The two halves of the pressure-correction step (pressure_correction.cpp,
// simple_corrections.cpp): the p' couplings and sources, and the corrections of
// fluxes, velocities and pressure by the p' in the workspace array f.
void pressure_correction();
void SimpleCorrections();
// Their per-block twins: called by every thread of a team of
// NoProcessesSolver threads with its block; barriers inside order the writes
// that cross block edges. After the region of the corrections,
// correctionsCleanUp (blocked boxes and columns, main thread) completes what
// SimpleCorrections does. Both give the serial values bit for bit.
void pressure_correctionOpenMP(int first_i, int last_i);
void SimpleCorrectionsOpenMP(int first_i, int last_i);
void correctionsCleanUp();

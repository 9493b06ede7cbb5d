// What the surface updates share: the `timei` level lookup, the stretch of a
// boundary node column to a level, the boundary discharges and their
// rescaling, and the corner rules of the transient updates, which hand the
// level change of a cell to the node columns at its corners.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "control/log.h"
#include "control/state.h"
#include "flow3d/flow3d.h"

namespace surface_detail {

// ---------------------------------------------------------------------------
// Levels from `timei` (surface.cpp).
// ---------------------------------------------------------------------------
// The level of series H (TimeInHinn or TimeInHout) at `stime`, as the
// series reads it (control/timei_series.h); false without a series or where
// an entry around `stime` gives no level (a negative one).
bool seriesLevelNow(const FieldArray<double, 1>& H, double& level);
// The level the transient surface holds at the downstream node line at
// `stime`: the series' level where it gives one; where a series of I or J
// records runs but gives none, the downstream level of W 1, the level at
// which the steady surface keeps the outlet (a free outlet would otherwise
// keep the water it started with, or run to the normal depth, and end off
// the steady profile of the discharge), as long as it stands above the
// lowest bed of the downstream node line. False without a series, or with a W 1 level at or
// below that bed (or a series of M records alone): the discharges of the
// ends alone then decide what the domain holds.
bool heldDownstreamLevel(double& level);
// On the depth-averaged plane of a grid of blocks whose steady surface keeps
// the level of W 1 at a reference column off the downstream node line (the
// main block's own outlet): the transient surface holds no W 1 level at the
// downstream node line then, only a level the series gives (held at W 1's,
// the outlet of a branch stood 2.7 cm below the steady surface and drew the
// water of its sections away) (surface_tfs2d.cpp).
bool levelKeptOffTheOutlet();

// Stretches node column (i, j) about its bed so that its surface lands on
// `level`. A level at or below the bed would leave cells without height:
// the column then keeps `md` above its bed, with a warning line naming it
// (`side` "upstream" or "downstream").
void stretchColumnTo(Log& log, const char* side, int i, int j, double level, double md);
// Every node column (1, j) stretched to `level`.
void upstreamLevels(Log& log, double level, double md);
// The beds that a surface update lowers to keep the minimum depth over them
// (moveNodeColumn): how many node columns, and the largest lowering with its
// node, for the update's warning.
struct LoweredBeds {
    int columns = 0;
    double largest = 0.0, from = 0.0, surface = 0.0;
    int i = 0, j = 0;
    // Node column (i, j) whose bed moved by `shift` (m, 0 or below), its
    // bed before the move `bed` and its new surface level `surface`.
    void note(int i, int j, double shift, double bed, double surface);
    // The warning of the update when it lowered a bed: the count, the depth
    // md it keeps, the largest lowering and where.
    void report(Log& log, double md) const;
};
// A node column (i, j) moved by the column rules (moveNodeColumn with
// minimum depth md), its bed shift added to Surfaces[2] and noted.
void moveColumn(int i, int j, int r, double dz, double md, LoweredBeds& lowered);

// The node columns (xnumber, j) through whose two neighbouring top faces
// water flows moved to `level` by the column rules (moveColumn).
void downstreamLevels(double level, double md, LoweredBeds& lowered);

// ---------------------------------------------------------------------------
// Discharges and boundary velocities (surface.cpp).
// ---------------------------------------------------------------------------
// The face discharges and the boundary-cell rescaling (iFaceDischarge,
// scaleICells, sideCells, rescaleFactor) are the flow solver's (flow3d/flow3d.h).
// rescaleFactor toward the `timei` discharge q (m3/s); a face without flow
// to scale adds a warning line to `notes`.
double seriesFactor(std::string& notes, double q, double now, const char* face);
// A time step of the flow's own transient run whose surface move changed the
// discharge of the inflow or the outflow section's boundary cells more than
// threefold (F1, F2 on the moved grid against F1o, F2o before the move,
// kg/s; a sound step moves the surface by a small part of the depth): the
// flow no longer carries its discharge. The failure is logged and noted
// (FlagErrorBreak, the driver ends the run's flow there); true then, and the
// caller renews nothing for the failed flow.
bool endSectionLost(double F1o, double F1, double F2o, double F2);
// Whether a downstream face of the plane that lets nothing out is the fill of
// a start-up with a free outlet (boundary2d.cpp): the outlet is then closed
// for the step, and the run goes on.
bool outletTurnedByTheFill();

// ---------------------------------------------------------------------------
// Corner rules of the transient updates (surface_tfs.cpp).
// ---------------------------------------------------------------------------
// The corners of cell (i, j): A node (i, j), B (i, j-1), C (i-1, j),
// D (i-1, j-1).
enum Corner { A, B, C, D };
inline int cornerI(int i, Corner c) { return c == A || c == B ? i : i - 1; }
inline int cornerJ(int j, Corner c) { return c == A || c == C ? j : j - 1; }

// Weights that follow the flow (u, v) of cell (i, j): the corners the flow
// points to take the larger share, each raised by the spread
// base + (|dxDA| + |dyDA|) (|u| + |v|) ratio; normalised to sum 1.
void directionalWeights(int i, int j, double u, double v, double base, double ratio, double w[4]);

// The multipliers of the corners on the domain's edges and next to blocked
// cells (OBlok at `level` 0): side walls j = 2, j = ynumber by `wall`,
// the upstream and downstream node lines i = 2, i = xnumber by 2 (those
// nodes carry half the plan area of an inner one, so their doubled share
// keeps the volume), blocked neighbours by `obstacle`.
void positionRules(int i, int j, double wall, double obstacle, int level, double w[4]);

// The surface move of a corner with weight w of the cell's change dz: at
// least md of water above its reference level (depth above it `depth`)
// when the cell's level changes at all.
double cornerMove(double w, double dz, double depth, double md);
// The moves of the corners of a cell: each its share w of the change dz,
// held at the minimum depth md (cornerMove: `depth` its depth now), what a
// held corner did not take handed to the others by their water areas
// `area`, so that the corners get the water the cell's faces brought.
void cornerMoves(const double w[4], double dz, const double depth[4], const double area[4], double md,
                 double move[4]);

// Stretches the levels ref+1..top of a node column about level ref so that
// the surface moves by `move`.
void moveCorner(double* z, int ref, int top, double move);

// Node column (a, b) at corner c of top cell (i, j): across a block joint
// the low corners of an attached block's first row are the host column's
// wall nodes, which the geometry gives that cell.
void topCellCorner(int i, int j, Corner c, int& a, int& b);

// On a grid of blocks the cells around a joint differ in size and share
// node columns across it (the host column's wall nodes), and beside a
// blocked top cell a corner stands for the water of its open cells alone:
// there the position rules, made for one block of even open cells, would
// hand out more or less water than the cell gains. The weights w of cell
// (i, j) are then scaled so that its corners (topCellCorner), each with its
// water area (`areas`, waterNodeAreas), take the cell's water exactly.
void jointShares(int i, int j, const std::vector<double>& areas, double w[4]);
// The weights w of cell (i = xnumber, j) of the last row before a held
// downstream level, whose outlet face carries water: its two corners on the
// held line take all of its change (its water over their water areas
// `areas`), those of the node line before it none; on the 3-D top cells and
// on the depth-averaged plane.
void heldOutletShares(int i, int j, const std::vector<double>& areas, double w[4]);
// The obstacle weight of F 58 (TFSdampobs) on the corners of top cell (i, j)
// beside blocked top cells: each corner's weight w times TFSdampobs raised
// to log2 of its plan area (`full`, topNodeAreas) over its water area
// (`areas`, waterNodeAreas). A corner half of whose plan is blocked (on a
// box's side) so takes the obstacle weight, one a quarter of whose plan is
// blocked (at a box's corner) its 0.415th power; with the default 2 every
// corner takes its plan area over its water area, so that a rise even over
// the cells lifts every corner by as much, as the doubled share of a node on
// a side wall does. Weights that the factors would leave all 0 stay as
// they were.
void obstacleShares(int i, int j, const std::vector<double>& full, const std::vector<double>& areas, double w[4]);
// Whether a corner of cell (i, j) stands beside a blocked cell: its water
// area (`areas`, waterNodeAreas) short of its plan area (`full`,
// topNodeAreas). The weights of such a cell take obstacleShares and then
// jointShares, on the 3-D top cells and on the depth-averaged plane.
bool besideBlockedCells(int i, int j, const std::vector<double>& full, const std::vector<double>& areas);

// The net inflow (kg/s) of open top cell (i, j) of the 3-D grid through its
// faces: a joint cell takes its water across its host column's wall.
double topCellNetInflow(int i, int j);

// The level changes of the open top cells of the 3-D grid, from their net
// inflow over one time step, handed to their corner node columns (the first
// step of surface_tfs, on its own for tests).
void moveTopCells();
// The same for the columns of the depth-averaged plane (the first step of
// surface_tfs2D); returns the level change of every column (m,
// [i * (ynumber + 1) + j]), before its corners took it.
std::vector<double> moveColumns2D();

// The surface of the node columns as the cells see it: a cell knows only
// the mean of its four corner levels, so a pattern that alternates from one
// node line to the next (+a, -a, +a, ...) leaves every cell as it was, and
// neither the flow nor the column continuity can see or undo it; the end
// node lines, which take given levels or half shares, seed it each step.
// This damping exchanges water between neighbouring node columns along i
// and along j by the third difference of their levels (a flux form of the
// fourth difference), halving that pattern in a step while a smooth
// surface (its fourth difference vanishing) keeps its shape; the water of
// the domain stays (every exchange is between two columns). Node lines 1
// and xnumber whose levels are given (`pinnedUp`, `pinnedDown`) take no
// part: the lines next to them are the ends of the damped surface. An end
// counts as straight (its second difference 0). Node column (a, b) stretches its levels above
// ref[a * (ynumber + 1) + b]; top is the surface's k; `level` the k of the
// cells whose OBlok 0 keeps the columns around them out of it. With
// `joints` (the 3-D top cells) the node areas are those of topNodeAreas;
// the node lines along i end at every block seam in either case.
void dampNodeSawtooth(int top, int level, bool pinnedUp, bool pinnedDown, const std::vector<int>& ref,
                      bool joints = false);
// The damping of one line of node levels z[first..last] (their areas A;
// a pair takes part where the nodes a - 1 to a + 2 are all open), its level
// changes added to dz. The ends count as straight. With `bentOnly` it takes
// the alternating part of the bend alone (a line over a box below the surface).
void dampLine(int first, int last, const double* z, const double* A, const char* open, double* dz,
              bool bentOnly = false);
// Whether cell row i stands four columns or more from the first three and
// the last two node lines (a box there is away from the end rows).
bool awayFromTheEndRows(int i);
// Whether boxes narrow the flow to a gap: at least three quarters of the
// nodes of one node line across touch a column `whole` marks, or more than
// half touch one `away` marks (those of them away from the end rows);
// columns [i * (ynumber + 1) + j].
bool narrowedToAGap(const std::vector<char>& whole, const std::vector<char>& away);
// The plan area (m2) that each node column's top level stands for,
// [a * (ynumber + 1) + b]: a quarter of every top cell at whose corner it
// stands (topCellCorner), so that across a block joint the host column's
// wall nodes carry the quarters of the attached block's first row.
std::vector<double> topNodeAreas();
// The same of the water cells alone: the quarters of the cells whose OBlok
// at `level` is 0 (blocked) left out.
std::vector<double> waterNodeAreas(int level);

// The node area share of node (a, b): a quarter of each cell around it
// (`openOnly`: of those whose top cell is open alone).
double nodeArea(int a, int b, bool openOnly = false);
// Whether a blocked cell stands in the cell rows i1..i2.
bool blockedCellInRows(int i1, int i2);
// Whether every cell of column (i, j) is blocked, from the bed to the surface.
bool columnBlockedWhole(int i, int j);
// The water (m3) that the top levels of node line i hold above `before`
// (the levels of the line before, j 1..ynumber), each node with its share
// of the plan areas, or with its water area where `areas` (waterNodeAreas)
// is given: a node beside a box stands for its open cells alone.
double lineVolumeChange(int i, int top, const std::vector<double>& before, const std::vector<double>* areas = nullptr);
// The top levels of node line i, j 1..ynumber.
std::vector<double> lineLevels(int i, int top);

// The top levels of every node column, [a * (ynumber + 1) + b].
std::vector<double> topLevels(int top);
// A step too long for the surface to follow: the transient update then
// moves the node levels up and down in turn, every step undoing the moves
// of the one before, an oscillation of two steps' period that no step can
// resolve; the surface ends wherever the last step left it, however smooth
// it looks. `before` holds the top levels (topLevels) at the start of the
// update, the moves of the step before are kept (SurfaceMoves). When the
// moves of ten steps in a row point against those of the step before
// (their correlation below -0.5), each above the rounding (1e-4 of the
// mean depth) and the last still half the size of the first, the failure
// is logged and noted (FlagErrorBreak; the driver ends the run's flow
// there) and true returned: the caller renews nothing for the failed flow.
bool surfaceFlips(const std::vector<double>& before, int top);

// The water above a common datum that the top levels of the domain hold
// (m3): every node column with its water area (waterNodeAreas of `level`,
// the k whose OBlok 0 closes a column: the top cells in 3-D, 2 on the
// plane); in 3-D less the blocked cells under the surface of open columns
// (a part-depth box holds no water). Its change over a surface update is
// the water the update put in or took out, measured as the logged end faces
// measure what the given end levels bring.
double surfaceWater(int top, int level);
// The water (kg/s) that enters through the side walls j = 1 and ynumber at
// levels kFirst..kLast, the joints of attached blocks left out (their water
// stays in the domain).
double sideWallsInflow(int kFirst, int kLast);
// What the end faces carried in a step (kg/s): F1o, F2o the face fluxes
// through the upstream and downstream faces, in and out the same with the
// water the given levels of the end node lines put in or took out.
struct EndWater {
    double F1o, F2o, in, out;
};
// A transient surface update keeps its water: the water of the surface
// (surfaceWater of `top` and `level`, waterBefore at the start of the
// update) changed by what the end faces and the openings (`sides`, kg/s)
// brought in the step, within 5 % of the water that passed the ends (the
// largest of the two end faces and the openings) plus 1e-6 m3 a m2 of the
// water cells' plan for the rounding of the levels. A step that created or
// lost more is logged, named and noted as a numerical failure
// (FlagErrorBreak) and false returned: the caller puts the levels of the
// last good step back. Where the run's surface started from the start-up
// beside a flow read by R (SurfaceFromStartup) the line names X R.
bool stepKeepsWater(double waterBefore, int top, int level, const EndWater& ends, double sides);

// The level block of `surflog`: "WL(%d,%d) = %e\n" along node line
// xnumber / 2, then along ynumber / 2.
void writeLevelProfiles(FILE* fp);
// Opens `surflog` ("w" at Iter 1, else "a"); when it cannot be opened,
// appends "Cannot open file 'surflog'\n" to `log`, closes it and ends the
// run with -3.
FILE* openSurflog(Log& log);

// Before `boogie` is opened again after the geometry update: ends the run
// with -3 ("cannot open file 'boogie'", the error on stderr) when it cannot
// be opened.
void requireLogAfterMetric();

}  // namespace surface_detail

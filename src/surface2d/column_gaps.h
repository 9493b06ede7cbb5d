// The level a water column of the transient surface keeps beyond what its
// corner nodes show (ColumnLevelGaps). The corners are shared: a cell sees
// a quarter of the change it hands them and the rest of theirs from its
// neighbours, so a pattern of column changes that alternates from cell to
// cell moves no corner, and a flow that drives such a pattern (through a
// joint, over a sill, past a box) passes its water on through the shared
// corners while its sections stand off the discharge. A column keeps what
// it took beyond what its corners show, and its pressure stands on that, so
// that a column that gains or loses water pushes back until its faces
// balance.
#pragma once

#include <vector>

namespace column_gaps {

// The share of a column's unseen change that enters its gap in a step: a
// change seen in full swings from step to step at a Courant number
// dt (sqrt(g depth) + speed) / width above 1, as the corner shares do not; a
// share of 0.2 / Cr^2 of it, at most a quarter, keeps it some half below
// that bound.
double gapShare(double dt, double depth, double speed, double width);

// Whether the columns of the 3-D transient surface (F 36 1) keep their gaps:
// on grids of blocks and grids with blocked boxes (G 13), where the corner
// shares differ from cell to cell. A grid of one block without boxes keeps
// its node levels alone.
bool topColumnsKeepGaps();

// The columns that keep gaps, [i * (ynumber + 1) + j]: those within four
// columns of a column with a blocked cell, of a joint cell and of its host
// column. Away from them the corner shares of a block of open cells show
// the columns' changes.
std::vector<char> gapColumns();

// Takes the plan-area mean over the open top columns that keep gaps
// (`keep`, by column [i * (ynumber + 1) + j]) off `values` there.
void takeOffPlanMean(std::vector<double>& values, const std::vector<char>& keep);

// After the top cells handed their level changes to their corners
// (`before`: the top node levels before, [a * (ynumber + 1) + b]): each open
// top column adds its share of its change less the mean change of its
// corners to its gap. Returns the gaps before (empty where none are kept).
std::vector<double> keepTopColumnGaps(const std::vector<double>& before);

// The part of the gaps the corners can show goes to them: each node column
// (its reference levels `ref`, [a * (ynumber + 1) + b]) rises by a share of
// the plan-area mean of the gaps of the cells around it, and each column's
// gap loses what its corners so rose. A gap that alternates from column to
// column moves no node; a smooth one, which the node levels and the gaps
// would otherwise trade between them unseen by the flow, drains into the
// levels. The water of the columns (their corners' and their gaps') stays.
void showSmoothGaps(const std::vector<int>& ref);

// The nodes on the faces of boxes that block whole columns or hang from the
// surface follow the levels their open columns keep (their corners' mean
// and their gaps): each such
// node moves a share of the way to the plan-area mean of those levels, as
// the steady surface stands it on the mean of their lid pressures, and the
// water it takes or gives comes from the other corners of its open columns.
// Moved by those open cells alone, the face nodes drifted (+50 cm at the
// upstream corners of a pier over half the width after 300 s) and the reach
// around the box with them. `ref`: the reference levels of the node
// columns, [a * (ynumber + 1) + b].
void faceNodesFollowColumns(const std::vector<int>& ref);

// Beside boxes that block whole columns the nodes follow the levels of the
// columns around them, as the steady surface stands a node on the mean of
// its cells' lid pressures: each node whose cells all keep gaps (within four
// columns of such a box, its first two and last two node lines apart) moves
// a share of the way to the plan-area mean of its open columns' levels
// (their corners' mean and their gaps), the moves less their mean over the
// nodes' water areas, and each column's gap gives up what its corners so
// rose: the columns keep their levels and their water. Nothing else drains
// the smooth part of the gaps there but the slow share of showSmoothGaps,
// and the nodes stood off the surface the columns kept: before and beside
// the flume's wall box the gaps grew to +-7 cm from column to column, the
// nodes 4.1 cm off the steady surface while the columns' levels stood within
// 1.5 cm of the steady lid pressures (but one pair of columns beside the
// box's upstream face, 5 cm). `ref`: the reference levels of the node columns,
// [a * (ynumber + 1) + b].
void nodesFollowColumnLevels(const std::vector<int>& ref);

// The levels the node columns of the inlet line show where the first top
// columns keep gaps (a box near the inlet), by node column b of line 1: the
// mean of the levels their open first top columns keep (their corners' mean
// and their gap), as the steady surface stands those nodes on the mean lid
// pressure of the same cells; NaN where no open first column beside the node
// keeps a gap. Empty where no first column keeps one.
std::vector<double> inletLevels();

// The start of the 3-D transient surface (F 36 1) on a flow read by R whose
// pressure carries no weight of the water (a flow of F 36 0 or 2): every
// cell takes the weight of the water from the reference column's level down
// to its centre, less the reference column's lid pressure, as the start-up
// pressure of the transient surface carries it; with the surface of that
// flow read too (X R), each column that keeps a gap starts from the level
// its surface pressure held beyond what its corners show.
void startOnReadFlow();

// The start of the 3-D transient surface (F 36 1) on a flow that an earlier
// run of it wrote, read with its surface (X R; its pressure carries the
// weight of the water): each column that keeps a gap starts from the gap its
// top pressure holds, the one that run ended with. The gaps are in no file;
// started from 0, the columns re-settled (ten steps moved the nodes beside a
// pier by 16 mm and its sections by 4 % of the discharge; a box over three
// quarters of the width settled for 150 s lost 0.2 m3 in the next 30 s).
void startOnOwnSurfaceFlow();

// The pressure of every cell of a column follows the change of its gap
// (`before` as keepTopColumnGaps returned it).
void topColumnGapPressures(const std::vector<double>& before);

}  // namespace column_gaps

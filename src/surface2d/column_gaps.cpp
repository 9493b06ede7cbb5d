// The levels the columns of the transient surface keep beyond their corners.
#include "surface2d/column_gaps.h"

#include <algorithm>
#include <cmath>

#include "control/constants.h"
#include "control/log.h"
#include "control/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "surface2d/seam_cells.h"
#include "surface2d/surface2d.h"
#include "surface2d/surface_shared.h"

namespace column_gaps {

namespace {

constexpr double kGapShare = 0.25;
constexpr double kGapCourant = 0.2;

std::size_t at(int i, int j) { return static_cast<std::size_t>(i) * (ynumber + 1) + j; }

// The net inflow of open top cell (i, j) over the step as a level (m).
double topCellRise(int i, int j) {
    return surface_detail::topCellNetInflow(i, j) / (kWaterDensity * m_armap[i][j]) * TimeStep;
}

// fn(a, b) for the node column of every corner of top cell (i, j).
template <class Fn>
void forCorners(int i, int j, Fn&& fn) {
    using namespace surface_detail;
    for (const Corner c : {A, B, C, D}) {
        int a, b;
        topCellCorner(i, j, c, a, b);
        fn(a, b);
    }
}

// The mean change of the top levels of the corners of top cell (i, j).
double cornersSeen(int i, int j, const std::vector<double>& before) {
    double seen = 0.0;
    forCorners(i, j, [&](int a, int b) { seen += 0.25 * (zval[a][b][znumber] - before[at(a, b)]); });
    return seen;
}

// The share of the 3-D top column (i, j): its depth the water above its
// bed (its cells' heights), its speed the top cell's.
double topColumnShare(int i, int j) {
    const int Z = znumber;
    double depth = 0.0;
    for (int k = 2; k <= Z; ++k) depth += 2.0 * m_dist_z[i][j][k];
    const double u = xvel[i][j][Z], v = yvel[i][j][Z];
    const double width = 2.0 * std::min(m_dist_x[i][j][Z], m_dist_y[i][j][Z]);
    return gapShare(TimeStep, depth, std::sqrt(u * u + v * v), width);
}

}  // namespace

// The columns that keep gaps: those within kReach columns of a column with
// a blocked cell, of a joint cell and of its host column, [i * (ynumber +
// 1) + j]. Away from them the corner shares of a block of open cells show
// the columns' changes. Gaps everywhere held the pull of a held outlet line
// under a raised discharge as an alternating pair of gaps, and the node line
// before the outlet sank 6 to 10 cm below the steady surface; within two
// columns a sill's sections stood 1 % off at the region's edge (0.7 % now).
std::vector<char> gapColumns() {
    constexpr int kReach = 4;
    const int X = xnumber, Y = ynumber, Z = znumber;
    std::vector<char> seed(static_cast<std::size_t>(X + 1) * (Y + 1), 0), keep(seed.size(), 0);
    for (int i = 2; i <= X; ++i) {
        if (MBNo > 0 && Pj1MultiBlock[i][0] != 0) seed[at(i, 2)] = 1;
        if (MBNo > 0 && Pj2MultiBlock[i][0] != 0) seed[at(i, Y)] = 1;
        for (int j = 2; j <= Y; ++j) {
            if (seam_cells::hostColumn(i, j) != 0) seed[at(i, j)] = 1;
            for (int k = 2; k <= Z; ++k)
                if (OBlok[i][j][k] == 0) seed[at(i, j)] = 1;
        }
    }
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (!seed[at(i, j)]) continue;
            for (int a = std::max(i - kReach, 2); a <= std::min(i + kReach, X); ++a)
                for (int b = std::max(j - kReach, 2); b <= std::min(j + kReach, Y); ++b) keep[at(a, b)] = 1;
        }
    return keep;
}

namespace {

// Whether a row of top cells is blocked across the whole width of a grid of
// one block (a deck across the flume, hanging from the surface or deeper).
bool deckAcrossTheWidth() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (MBNo > 0) return false;
    for (int i = 2; i <= X; ++i) {
        bool across = Y >= 2;
        for (int j = 2; j <= Y && across; ++j) across = OBlok[i][j][Z] == 0;
        if (across) return true;
    }
    return false;
}

// Whether the columns with a blocked cell cover half the plan of a cell row
// or more (the flow through the rest chokes).
bool boxesNarrowARowByHalf() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    for (int i = 2; i <= X; ++i) {
        double blocked = 0.0, plan = 0.0;
        for (int j = 2; j <= Y; ++j) {
            plan += m_armap[i][j];
            for (int k = 2; k <= Z; ++k)
                if (OBlok[i][j][k] == 0) {
                    blocked += m_armap[i][j];
                    break;
                }
        }
        if (plan > 0.0 && blocked >= 0.5 * plan) return true;
    }
    return false;
}

// Before a held downstream level the last two cell rows keep no gaps where
// no box stands in the last three rows: the held line takes their change
// back every step, and the gaps that a box farther up reaches them with
// held that pull as a kept level, whose pressure sank the node line before
// the outlet into a hole. Behind a pier or a wall box at i 16 to 18 of the
// flume (21 node lines, 1 m3/s held at 0.5 m) that line stood 5 to 8 cm
// below the steady surface at 300 s, continued and from the start-up
// alike (the pier at i 18 7.5 cm, falling on: 8.0 cm at 600 s); so 1.5 to
// 2.4 cm, the same both ways. A box in the last three rows keeps them: its
// lee needs its gaps (the pier in the row before the last two went from
// 1.5 to 4.9 cm without them), and three rows without gaps or more moved
// the sections beside a box farther up 1 to 1.6 % off. So do boxes over
// half a row's width: behind the gap they leave the flow shoots and its
// jump stands in the last rows, on their gaps (without them a wall box over
// half the width at i 17-18 swung its last sections 8 % off, a pier at
// each wall at i 18 12 %).
void lastRowsBeforeAHeldOutletKeepNone(std::vector<char>& keep) {
    constexpr int kRows = 2, kBoxRows = 3;
    const int X = xnumber, Y = ynumber;
    double h;
    if (MBNo > 0 || X < kBoxRows + 2 || !surface_detail::heldDownstreamLevel(h) ||
        surface_detail::blockedCellInRows(X - kBoxRows + 1, X) || boxesNarrowARowByHalf())
        return;
    for (int i = X - kRows + 1; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) keep[at(i, j)] = 0;
}

// The columns that keep gaps under the 3-D surface (gapColumns). On a grid
// of one block the first cell row keeps them only where a box stands within
// two rows of it: the inlet line stands on that row (inletLevels), and a
// gap region reaching it from a box farther off held the inlet line of a
// pier two cells wide at i 5 to 6 4.3 cm off its steady surface (1.6 cm
// without those gaps).
//
// Beside a deck across the width every column keeps its gap: the reach
// before it is a pond whose long waves the deck reflects, and where the
// columns away from the deck kept none, the pattern that alternates from
// column to column moved no corner there and nothing pushed it back. Before
// the deck `G 13 1 12 12 2 5 4 6` (a pond 2.2 m deep) a wave of 3 s grew to
// 6 cm in 300 s and stayed, the sections through the pond 35 to 82 % above
// the discharge and alternating from one to the next; every column keeping
// its gap, it decays (3 cm at the start, 0.9 cm after 600 s). The deck over
// the top two cells at i 10 and 12 stood -0.97/+0.80 and -1.09/+0.80 % off
// at 300 s (now -0.38/+0.10 and -0.4/+0.1 %).
std::vector<char> topGapColumns() {
    constexpr int kNearInlet = 2;
    const int X = xnumber, Y = ynumber;
    std::vector<char> keep = gapColumns();
    if (deckAcrossTheWidth()) std::fill(keep.begin(), keep.end(), 1);
    lastRowsBeforeAHeldOutletKeepNone(keep);
    if (MBNo > 0 || X < 2 || surface_detail::blockedCellInRows(2, std::min(2 + kNearInlet, X))) return keep;
    for (int j = 2; j <= Y; ++j) keep[at(2, j)] = 0;
    return keep;
}

// The pressure at the surface of the top cell (i, j): the line through the
// centres of its two top cells carried on to the surface, the inverse of the
// top cell's pressure under the transient surface (surfacePressure).
double surfaceOfColumn(int i, int j) {
    const int Z = znumber;
    const double hT = m_dist_z[i][j][Z], hB = m_dist_z[i][j][Z - 1];
    return (Pres[i][j][Z] * (2.0 * hT + hB) - Pres[i][j][Z - 1] * hT) / (hT + hB);
}

// The mean level of the nodes k of the corners of top cell (i, j).
double cornerLevel(int i, int j, int k) {
    double z = 0.0;
    forCorners(i, j, [&](int a, int b) { z += 0.25 * zval[a][b][k]; });
    return z;
}

// Each node column rises by `move` ([a * (ynumber + 1) + b]) and each open
// top column that keeps a gap (`keep`) gives up the mean rise of its
// corners: the columns keep their levels.
void moveNodesKeepingColumns(const std::vector<double>& move, const std::vector<char>& keep,
                             const std::vector<int>& ref) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][Z] == 0 || !keep[at(i, j)]) continue;
            double shown = 0.0;
            forCorners(i, j, [&](int a, int b) { shown += 0.25 * move[at(a, b)]; });
            ColumnLevelGaps[at(i, j)] -= shown;
        }
    for (int a = 1; a <= X; ++a)
        for (int b = 1; b <= Y; ++b)
            if (move[at(a, b)] != 0.0) surface_detail::moveCorner(zval[a][b], ref[at(a, b)], Z, move[at(a, b)]);
}

// Whether open top cell (i, j) stands in a corner of box cells: a blocked top
// cell beside it along the flow and one across (a pocket between two boxes
// that touch at a corner, the inner corner of an L of two boxes). Such a
// column keeps no share of its unseen change: the loop of its kept level,
// its pressure and its one or two open faces swung. Two wall boxes touching
// at a corner (`G 13 1 8 8 2 2 2 6` with `G 13 1 9 9 3 3 2 6`), whose pocket
// at the wall has its downstream face alone open, swung with a period of
// some 7.5 s (steps of 0.05 s and twenty inner iterations alike), the node
// between the two pockets by 9 cm, the sections 3 to 5 % off at 300 s
// continued from their converged flow; so they settle, -0.35/+0.25 %, 1.6 cm
// off the steady surface.
bool inACornerOfBoxes(int i, int j) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    auto blocked = [&](int a, int b) { return a >= 2 && a <= X && b >= 2 && b <= Y && OBlok[a][b][Z] == 0; };
    return (blocked(i - 1, j) || blocked(i + 1, j)) && (blocked(i, j - 1) || blocked(i, j + 1));
}

// The share of their unseen change, relative to topColumnShare, that the
// columns beside a box cell of row a keep where besideABoxAwayFromTheEnds:
// see besideBoxesShare.
constexpr double kAwayFromTheEnds = 0.25;

// Whether the blocked top cells of row a stand away from the end rows (their
// columns four columns or more from the first three and the last two
// node lines) and leave more than a quarter of the row's cells open.
bool besideABoxAwayFromTheEnds(int a) {
    const int Y = ynumber, Z = znumber;
    if (!surface_detail::awayFromTheEndRows(a)) return false;
    int open = 0;
    for (int b = 2; b <= Y; ++b) open += OBlok[a][b][Z] != 0 ? 1 : 0;
    return 4 * open > Y - 1;
}

// The share of its unseen change that top column (i, j) keeps, relative to
// topColumnShare: half beside a blocked top cell (one within a column of
// it) on a grid of one block, the first cell row and a box's cells in it
// apart (the inlet line stands on the levels the first columns keep; beside
// a box over the first row the half share held the wall node of node line
// 2 5.6 cm off the steady surface under a rise, 5.1 so). Of the cell beside
// a box the corners on the box's face stand for its water alone, and the loop of its
// gap, its pressure and its faces swung where the flow past the box
// chokes: the flume raised to 1.4 m3/s past the wall box by the inlet at
// i 3-4 kept a swing of some 4.5 s, the lee cells' levels 1 to 2 cm a step,
// its sections 1.3 % off at 300 s and 1.1 % at 900 s, the surface 6.4 and
// 7.3 cm off at 300 and 600 s (0.25 % and 5.7 cm so, the swing gone; the
// wall box at i 4 10.7 -> 6.6 cm, sections 1.4 -> 0.7 %). Beside a box
// cell away from the end rows in a row it leaves more than a quarter open
// (besideABoxAwayFromTheEnds), a quarter: half still swung
// behind the wall box at i 8-9 raised to 1.4 m3/s, where the flow leaves
// the gap supercritical, with a period of some 2.5 s, the node at the box's
// lee corner by the wall by 10 to 15 cm (more with shorter steps or more
// inner iterations) and the sections -1.05/+0.95 % at 600 s continued under
// the rise, swinging to 1.6 % for type 0 and never settling (1800 s alike);
// so also the wall boxes at i 7 and i 12-13 (type 0, to 1.6 m3/s) and the
// wall box at i 14. A quarter settles them all: -0.25/+0.28 % and
// -0.25/+0.27 % (type 0), -0.43/+0.38 % at i 7, -0.30/+0.24 % at i 12-13; a
// share of 0 swung again. By the end rows half holds the surface better (a
// quarter: the pier at i 3 2.2 cm off at 300 s, not 1.8, the pier at i 20
// under a held outlet level 4.5 cm, not 3.4), and so it does the sections
// beside a gap of a quarter of the width (the box over three of four cells
// across at i 10, from the start-up: a quarter 0.70 %, under the rise 1.02
// %; half 0.62 and 0.90 %).
double besideBoxesShare(int i, int j) {
    constexpr double kBesideBoxes = 0.5;
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (OutBlockNo <= 0 || MBNo > 0 || i < 3) return 1.0;
    if (inACornerOfBoxes(i, j)) return 0.0;
    for (int a = std::max(i - 1, 3); a <= std::min(i + 1, X); ++a)
        for (int b = std::max(j - 1, 2); b <= std::min(j + 1, Y); ++b)
            if (OBlok[a][b][Z] == 0) return besideABoxAwayFromTheEnds(a) ? kAwayFromTheEnds : kBesideBoxes;
    return 1.0;
}

// The node lines whose nodes follow their columns' levels beside a box by
// the inlet (nodesFollowColumnLevels), [a], empty where no box blocks a
// whole column of the second or third cell row: for each such column i,
// lines i - 2 to i (the line before its upstream face and its own two),
// from line 2 on (the inlet line shows its first columns' levels). There
// the columns around the box stood within 3 cm of the steady surface while
// their corners did not show it: the node beside the upstream corner of the
// wall box `G 13 1 3 4 2 3 2 6` kept 7.6 cm above it at 600 s continued on
// 1.4 m3/s (the mean level of the columns around it 0.3 cm). Every node of
// those columns' reach moving too, the sections past that box of type 0
// under a rise stood 1.4 % off (0.7 so). A box over the first row is left
// out: its line 2 following, the wall box `G 13 1 2 2 2 3 2 6` stood its lee
// wall node 3.2 cm off with the discharge held (2.4 so) and 10.4 cm under a
// rise (7.2 so), though the pier there `G 13 1 2 2 3 4 2 6` came from 5.1 to
// 4.3 cm under the rise.
std::vector<char> linesBesideABoxByTheInlet() {
    constexpr int kFirstRow = 3, kLastRow = 4;  // cell rows
    const int X = xnumber;
    std::vector<char> lines(static_cast<std::size_t>(X + 1), 0);
    bool any = false;
    for (int i = kFirstRow; i <= std::min(kLastRow, X); ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (!surface_detail::columnBlockedWhole(i, j)) continue;
            for (int a = std::max(i - 2, 2); a <= i; ++a) lines[static_cast<std::size_t>(a)] = 1;
            any = true;
        }
    if (!any) return {};
    return lines;
}

}  // namespace

double gapShare(double dt, double depth, double speed, double width) {
    const double Cr = dt * (std::sqrt(kGravity * std::max(depth, 0.0)) + speed) / std::max(width, 1e-10);
    return std::min(kGapShare, kGapCourant / std::max(Cr * Cr, 1e-20));
}

// Takes the plan-area mean over the open top columns that keep gaps
// (`keep`) off `values` (by column) there.
void takeOffPlanMean(std::vector<double>& values, const std::vector<char>& keep) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    double water = 0.0, plan = 0.0;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            if (OBlok[i][j][Z] != 0 && keep[at(i, j)]) {
                water += m_armap[i][j] * values[at(i, j)];
                plan += m_armap[i][j];
            }
    if (!(plan > 0.0)) return;
    const double mean = water / plan;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            if (OBlok[i][j][Z] != 0 && keep[at(i, j)]) values[at(i, j)] -= mean;
}

bool topColumnsKeepGaps() { return columnsStoreWater() && (MBNo > 0 || OutBlockNo > 0); }

std::vector<double> keepTopColumnGaps(const std::vector<double>& before) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (!topColumnsKeepGaps()) return {};
    const std::size_t n = static_cast<std::size_t>(X + 1) * (Y + 1);
    if (ColumnLevelGaps.size() != n) ColumnLevelGaps.assign(n, 0.0);
    const std::vector<double> old = ColumnLevelGaps;
    const std::vector<char> keep = topGapColumns();
    // The corners take each cell's water (the hand-out is exact), so the
    // unseen changes of all columns hold none; of the columns that keep gaps
    // they hold what crossed the region's edge and what the shares weigh
    // differently. That mean is taken off: the gaps hold no water of their
    // own, which showSmoothGaps would hand the corners (the pier two cells
    // wide gained 0.02 m3 its faces did not bring in 150 s of a rising
    // hydrograph, a sill 0.017 m3).
    std::vector<double> add(n, 0.0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][Z] == 0 || !keep[at(i, j)]) continue;
            add[at(i, j)] = besideBoxesShare(i, j) * topColumnShare(i, j) * (topCellRise(i, j) - cornersSeen(i, j, before));
        }
    takeOffPlanMean(add, keep);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            if (OBlok[i][j][Z] != 0 && keep[at(i, j)]) ColumnLevelGaps[at(i, j)] += add[at(i, j)];
    return old;
}

void showSmoothGaps(const std::vector<int>& ref) {
    // Of the smooth part, a step: the pull of the region's edge, where the
    // columns beyond keep no gaps, holds the gaps beside it off their mean,
    // and a column balances what it shows with an imbalance of its faces (a
    // sill's sections 1.4 % off at 0.005; 0.7 % at 0.001, its levels within
    // 2.4 cm of the steady surface, 3.5 cm and still drifting without).
    constexpr double kShown = 0.001;
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (!topColumnsKeepGaps() || ColumnLevelGaps.empty()) return;
    const std::vector<double> areas = surface_detail::topNodeAreas();
    std::vector<double> lift(areas.size(), 0.0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            const double g = ColumnLevelGaps[at(i, j)];
            if (g == 0.0) continue;
            forCorners(i, j, [&](int a, int b) { lift[at(a, b)] += kShown * 0.25 * m_armap[i][j] * g; });
        }
    for (std::size_t n = 0; n < lift.size(); ++n) lift[n] = areas[n] > 0.0 ? lift[n] / areas[n] : 0.0;
    // The lifts move water between the node columns, none into them: the
    // water they would add (over the nodes' water areas) comes off them all
    // alike.
    const std::vector<double> water = surface_detail::waterNodeAreas(Z);
    double added = 0.0, plan = 0.0;
    for (std::size_t n = 0; n < lift.size(); ++n)
        if (lift[n] != 0.0) {
            added += water[n] * lift[n];
            plan += water[n];
        }
    if (plan > 0.0)
        for (double& l : lift)
            if (l != 0.0) l -= added / plan;
    moveNodesKeepingColumns(lift, topGapColumns(), ref);
}

void faceNodesFollowColumns(const std::vector<int>& ref) {
    // The share of its distance to that level a face node goes in a step.
    // Gone at once, the flume's wall box stood 3.3 cm off its steady surface
    // after 40 s and 4.5 cm at 300 s (its face nodes within 1.2 cm); a share
    // of 0.01 2.7 and 4.3 cm, 0.005 2.5 and 4.2 cm, 4.2 still at 600 s (the
    // face nodes of a pier over half the width some 5 cm off, its reach 2.5
    // cm); 0.001 lets the nodes drift again, 4.5 cm at 300 s.
    constexpr double kFollow = 0.005;
    const int X = xnumber, Y = ynumber, Z = znumber;
    // Grids of one block: a joint cell's corners are its host's nodes.
    if (OutBlockNo <= 0 || MBNo > 0 || X < 6) return;
    const std::size_t n = static_cast<std::size_t>(X + 1) * (Y + 1);
    // Top cells: 0 open, 1 blocked through the whole column, 2 blocked at
    // the top over open cells (a hanging box).
    std::vector<char> kind(n, 0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][Z] != 0) continue;
            kind[at(i, j)] = 1;
            for (int k = 2; k < Z; ++k)
                if (OBlok[i][j][k] != 0) kind[at(i, j)] = 2;
        }
    // Node columns: `face` among open cells and box cells (a hanging box's
    // too: left to the cells beside it, the lee face of a deck across the
    // flume's width sank to its underside, 14 cm below the steady surface,
    // and the node line behind it stood 6.3 cm off at 600 s; 3.1 cm so),
    // `openOnly` among open cells alone.
    std::vector<char> face(n, 0), openOnly(n, 0);
    for (int a = 1; a <= X; ++a)
        for (int b = 1; b <= Y; ++b) {
            int count[3] = {0, 0, 0};
            for (int i = std::max(a, 2); i <= std::min(a + 1, X); ++i)
                for (int j = std::max(b, 2); j <= std::min(b + 1, Y); ++j) ++count[static_cast<int>(kind[at(i, j)])];
            face[at(a, b)] = count[0] > 0 && count[1] + count[2] > 0;
            openOnly[at(a, b)] = count[1] == 0 && count[2] == 0;
        }
    // The outlet line leans on the last row: a face node there keeps its
    // moves. The water a face node takes comes from node lines 3 to
    // xnumber - 2 alone (leaning on line 2, the inlet line of a box at the
    // inlet stood 9 to 13 cm low). The face nodes of a box near the inlet,
    // on node lines 2 and 3, follow too: left to the open cells beside them
    // they stood 80 cm above and 30 cm below their steady surface, and the
    // sections beside the box 1.2 % off. So do those of the line before the
    // outlet: left to the cells beside them, the lee face of a pier in the
    // row before the last sank 14 cm below the steady surface in 300 s
    // (2.7 cm so).
    auto takes = [&](int a, int b) { return a >= 3 && a <= X - 2 && openOnly[at(a, b)]; };
    auto openCells = [&](int a, int b, auto&& fn) {
        for (int i = std::max(a, 2); i <= std::min(a + 1, X); ++i)
            for (int j = std::max(b, 2); j <= std::min(b + 1, Y); ++j)
                if (kind[at(i, j)] == 0) fn(i, j);
    };
    const bool gaps = ColumnLevelGaps.size() == n;
    const std::vector<double> areas = surface_detail::waterNodeAreas(Z);
    std::vector<double> move(n, 0.0);
    for (int a = 2; a <= X - 1; ++a)
        for (int b = 1; b <= Y; ++b) {
            if (!face[at(a, b)]) continue;
            double level = 0.0, plan = 0.0, others = 0.0;
            openCells(a, b, [&](int i, int j) {
                level += m_armap[i][j] * (cornerLevel(i, j, Z) + (gaps ? ColumnLevelGaps[at(i, j)] : 0.0));
                plan += m_armap[i][j];
                forCorners(i, j, [&](int c, int d) { others += takes(c, d) ? areas[at(c, d)] : 0.0; });
            });
            if (!(plan > 0.0) || !(others > 0.0)) continue;
            const double dz = kFollow * (level / plan - zval[a][b][Z]);
            const double water = areas[at(a, b)] * dz;
            move[at(a, b)] += dz;
            openCells(a, b, [&](int i, int j) {
                forCorners(i, j, [&](int c, int d) {
                    if (takes(c, d)) move[at(c, d)] -= water / others;
                });
            });
        }
    for (int a = 1; a <= X; ++a)
        for (int b = 1; b <= Y; ++b)
            if (move[at(a, b)] != 0.0) surface_detail::moveCorner(zval[a][b], ref[at(a, b)], Z, move[at(a, b)]);
}

void nodesFollowColumnLevels(const std::vector<int>& ref) {
    // The share of its distance to that level a node goes in a step. The
    // flume's wall box, after 300 s: 4.15 cm off its steady surface without,
    // 2.15 at 0.005, 1.84 at 0.01, 1.57 at 0.02, 1.30 at 0.05, while its
    // sections went from -0.46/+0.37 % to -0.60/+0.50, -0.70/+0.59,
    // -0.83/+0.70 and -1.06/+0.85 %: a node held off its hand-outs' balance
    // holds the columns around it to a standing imbalance. (Moved without
    // their gaps giving up the change, the columns' levels following the
    // nodes, 0.02 gave 2.7 cm, the wall box's sections as before but those
    // of the piers 0.2 to 0.4 % further off.)
    constexpr double kFollow = 0.01;
    constexpr int kReach = 4;  // columns around a box that blocks a whole column
    const int X = xnumber, Y = ynumber, Z = znumber;
    // Grids of one block: a joint cell's corners are its host's nodes.
    if (OutBlockNo <= 0 || MBNo > 0 || X < 6) return;
    const std::size_t n = static_cast<std::size_t>(X + 1) * (Y + 1);
    if (ColumnLevelGaps.size() != n) return;
    const std::vector<char> keep = topGapColumns();
    const std::vector<char> inletLines = linesBesideABoxByTheInlet();
    std::vector<char> near(n, 0), nearInlet(n, 0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            // A box whose reach meets the end rows is left to the levels of
            // the ends: a box at node line 2 stood 6.7 cm off at 300 s, not
            // 4.1 (the nodes of lines 4 on moved), 11 cm (lines 3 on). A box
            // by the inlet moves the nodes of its own lines alone
            // (linesBesideABoxByTheInlet).
            if (i + kReach > X - 2 || !surface_detail::columnBlockedWhole(i, j)) continue;
            if (i - kReach < 3 && inletLines.empty()) continue;
            std::vector<char>& mark = i - kReach < 3 ? nearInlet : near;
            for (int a = std::max(i - kReach, 2); a <= std::min(i + kReach, X); ++a)
                for (int b = std::max(j - kReach, 2); b <= std::min(j + kReach, Y); ++b) mark[at(a, b)] = 1;
        }
    // The first two and the last two node lines take the levels of the ends
    // (line 2 beside a box by the inlet apart).
    const std::vector<double> areas = surface_detail::waterNodeAreas(Z);
    std::vector<double> move(n, 0.0);
    double water = 0.0, plan = 0.0;
    for (int a = 2; a <= X - 2; ++a)
        for (int b = 1; b <= Y; ++b) {
            double level = 0.0, cells = 0.0;
            bool inside = a >= 3, byTheInlet = !inletLines.empty() && inletLines[static_cast<std::size_t>(a)];
            for (int i = std::max(a, 2); i <= std::min(a + 1, X); ++i)
                for (int j = std::max(b, 2); j <= std::min(b + 1, Y); ++j) {
                    if (OBlok[i][j][Z] == 0) continue;
                    inside = inside && keep[at(i, j)] && near[at(i, j)];
                    byTheInlet = byTheInlet && keep[at(i, j)] && nearInlet[at(i, j)];
                    level += m_armap[i][j] * (cornerLevel(i, j, Z) + ColumnLevelGaps[at(i, j)]);
                    cells += m_armap[i][j];
                }
            if (!(inside || byTheInlet) || !(cells > 0.0)) continue;
            move[at(a, b)] = kFollow * (level / cells - zval[a][b][Z]);
            water += areas[at(a, b)] * move[at(a, b)];
            plan += areas[at(a, b)];
        }
    if (!(plan > 0.0)) return;
    // The moves bring no water: what they would add comes off them all alike.
    for (double& m : move)
        if (m != 0.0) m -= water / plan;
    moveNodesKeepingColumns(move, keep, ref);
}

std::vector<double> inletLevels() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (!topColumnsKeepGaps() || OutBlockNo <= 0 || MBNo > 0 || X < 3) return {};
    if (ColumnLevelGaps.size() != static_cast<std::size_t>(X + 1) * (Y + 1)) return {};
    const std::vector<char> keep = topGapColumns();
    std::vector<double> shown(static_cast<std::size_t>(Y + 1), std::nan(""));
    bool any = false;
    for (int b = 1; b <= Y; ++b) {
        double sum = 0.0;
        int n = 0;
        for (int j = std::max(b, 2); j <= std::min(b + 1, Y); ++j) {
            if (OBlok[2][j][Z] == 0 || !keep[at(2, j)]) continue;
            sum += cornerLevel(2, j, Z) + ColumnLevelGaps[at(2, j)];
            ++n;
        }
        if (n == 0) continue;
        shown[static_cast<std::size_t>(b)] = sum / n;
        any = true;
    }
    if (!any) return {};
    return shown;
}

namespace {

// A flow read by R whose top cells' pressure asks a surface far from the one
// it stands on had not settled on its surface: a steady run whose updates
// never moved it (a deck across the flume's width over three quarters of its
// depth, `G 13 1 12 12 2 5 4 6`, whose flow stayed above G 6's residual C in
// every pass: its pressure asked the reach before the deck to stand 2.3 m
// higher; the same deck near the inlet, whose one update lifted that reach
// by 2.4 m and whose flow then stayed above C, 10 % of its depth). True,
// said once with what helps, where the open columns are asked to move by
// more than 5 % of their mean depth on average (converged flows beside
// boxes and a T of two blocks: below 0.7 %; the unconverged flow past a box
// over three quarters of the width: 11 %).
// What helps there: a larger C lets the steady updates follow the flow; where
// G 6's C is already that large, the steady flow did not settle under it (a
// deck over all but the lowest cell across the flume, whose pond rose 1.5 m
// every 500 passes to 10 m under C 10000), and the start-up or a converged
// steady flow is what helps.
const char* unsettledReadSurfaceHelp() {
    constexpr double kLargeC = 10000.0;
    if (ConvSurface >= kLargeC)
        return "Its steady run's surface did not settle under G 6's residual C even so: to go on from a settled "
               "flow, start from the start-up (F 2 without R) or from a converged steady flow";
    return "To go on from a settled flow, give its steady run G 6 a larger residual C (such as 10000), so that the "
           "surface updates follow the flow";
}

bool noteUnsettledReadSurface(double pref, double zref) {
    constexpr double kUnsettledShare = 0.05;
    const int X = xnumber, Y = ynumber, Z = znumber;
    double worst = 0.0, asked = 0.0, depth = 0.0;
    int wi = 0, wj = 0, cells = 0;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][Z] == 0) continue;
            const double top = cornerLevel(i, j, Z);
            const double ask = (surfaceOfColumn(i, j) - pref) / kWaterWeight - (top - zref);
            asked += std::fabs(ask);
            depth += top - cornerLevel(i, j, 1);
            ++cells;
            if (std::fabs(ask) > std::fabs(worst)) {
                worst = ask;
                wi = i;
                wj = j;
            }
        }
    if (cells == 0 || !(asked > kUnsettledShare * depth)) return false;
    logf("Warning: the flow read by R does not stand on its surface: the pressure of its top cells asks its open "
         "columns to stand %.3f m off their levels on average (the column (%d,%d) %.3f m %s), where their mean depth "
         "is %.3f m; the surface of its steady run had not settled on its flow (its updates never moved it, or it "
         "had not converged). The transient surface starts from the levels read, each column's pressure less what it "
         "asked beyond its level, and fills or drains that difference in its steps as from the start-up. %s\n",
         asked / cells, wi, wj, std::fabs(worst), worst > 0.0 ? "higher" : "lower", depth / cells,
         unsettledReadSurfaceHelp());
    return true;
}

// Takes off the pressure of every cell of each column what its top cells
// ask beyond the column's level (a column whose top cell is blocked, a
// deck's, what its open neighbours ask on average), so that the flow read
// stands on the levels read. Taken as read, the pressure that asked the
// reach before the deck to stand 2.3 m higher drove the first step's top
// cells at 3 m/s, and it failed (a largest residual of 2.5e5; near the
// inlet at step 18); from the levelled pressure the reach fills as from the
// start-up, its water kept.
void levelUnsettledPressure(double pref, double zref) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    std::vector<double> ask(static_cast<std::size_t>(X + 1) * (Y + 1), 0.0);
    std::vector<char> open(ask.size(), 0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][Z] == 0) continue;
            ask[at(i, j)] = (surfaceOfColumn(i, j) - pref) / kWaterWeight - (cornerLevel(i, j, Z) - zref);
            open[at(i, j)] = 1;
        }
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            double shift = ask[at(i, j)];
            if (!open[at(i, j)]) {
                double sum = 0.0;
                int n = 0;
                for (int a = std::max(i - 1, 2); a <= std::min(i + 1, X); ++a)
                    for (int b = std::max(j - 1, 2); b <= std::min(j + 1, Y); ++b)
                        if (open[at(a, b)]) {
                            sum += ask[at(a, b)];
                            ++n;
                        }
                shift = n > 0 ? sum / n : 0.0;
            }
            for (int k = 2; k <= Z; ++k) Pres[i][j][k] -= kWaterWeight * shift;
        }
}

}  // namespace

void startOnReadFlow() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (Z < 3) return;
    // The datum: the reference column's level and the mean surface pressure
    // of the open top cells around it, on which the steady surface stood.
    const ReferenceColumn ref = referenceColumn();
    double pref = 0.0;
    int cells = 0;
    for (int ci = ref.i; ci <= ref.i + 1; ++ci)
        for (int cj = ref.j; cj <= ref.j + 1; ++cj) {
            if (ci < 2 || ci > X || cj < 2 || cj > Y || OBlok[ci][cj][Z] == 0) continue;
            pref += surfaceOfColumn(ci, cj);
            ++cells;
        }
    if (cells == 0) return;
    pref /= cells;
    const double zref = zval[ref.i][ref.j][Z];
    if (noteUnsettledReadSurface(pref, zref)) levelUnsettledPressure(pref, zref);
    if (!SurfaceFromStartup && topColumnsKeepGaps()) {
        ColumnLevelGaps.assign(static_cast<std::size_t>(X + 1) * (Y + 1), 0.0);
        const std::vector<char> keep = topGapColumns();
        for (int i = 2; i <= X; ++i)
            for (int j = 2; j <= Y; ++j)
                if (OBlok[i][j][Z] != 0 && keep[at(i, j)])
                    ColumnLevelGaps[at(i, j)] = (surfaceOfColumn(i, j) - pref) / kWaterWeight - (cornerLevel(i, j, Z) - zref);
        // Less their plan-area mean: a mean is a steady surface that had not
        // reached its pressures, which the corners would take in over the run
        // (showSmoothGaps) as water no face brought (a box of type 0 at the
        // flume's wall, whose steady flow does not converge: 0.24 m3, 0.01 m3
        // in 50 steps; a converged flow's gaps hold 1e-4 to 5e-3 m3).
        takeOffPlanMean(ColumnLevelGaps, keep);
    }
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            double below = cornerLevel(i, j, 1);
            for (int k = 2; k <= Z; ++k) {
                const double above = cornerLevel(i, j, k);
                Pres[i][j][k] += kWaterWeight * (zref - 0.5 * (below + above)) - pref;
                below = above;
            }
        }
}

void startOnOwnSurfaceFlow() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (Z < 3 || !SurfaceOfReadFlow || !topColumnsKeepGaps()) return;
    const std::vector<char> keep = topGapColumns();
    // The transient surface runs the top cells' pressure to rho g times the
    // column's gap at the surface, and to 0 where no gap is kept. A flow
    // whose open columns without gaps stand off 0 there was not written by
    // it (a rigid lid's, whose pressure stands on a datum): its columns start
    // from no gap, as before. The written pressures stand within 1e-9 m of 0.
    constexpr double kOwnSurface = 1e-4;  // m
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][Z] == 0 || keep[at(i, j)]) continue;
            if (!(std::fabs(surfaceOfColumn(i, j)) < kWaterWeight * kOwnSurface)) return;
        }
    ColumnLevelGaps.assign(static_cast<std::size_t>(X + 1) * (Y + 1), 0.0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            if (OBlok[i][j][Z] != 0 && keep[at(i, j)]) ColumnLevelGaps[at(i, j)] = surfaceOfColumn(i, j) / kWaterWeight;
}

void topColumnGapPressures(const std::vector<double>& before) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (before.empty()) return;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            const double dp = kWaterWeight * (ColumnLevelGaps[at(i, j)] - before[at(i, j)]);
            for (int k = 2; k <= Z; ++k)
                if (OBlok[i][j][k] != 0) Pres[i][j][k] += dp;
        }
}

}  // namespace column_gaps

// Transient update of the water surface of the depth-averaged model.
//
// The net depth-integrated inflow of every column over one time step
// changes its depth; a rising column hands the change to the corners its
// flow points to as far as its Froude number says, a falling one equally to
// all four. Then the boundary node lines take the `timei` levels (the
// downstream one W 1's where the series gives none), the node levels lose
// the alternating pattern the cells cannot see (as in 3-D), the geometry is
// rebuilt, the boundary velocities follow the `timei` discharges and the
// plane pressure follows the new surface. A step whose surface does not
// keep the water its end faces and side openings brought ends the run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "control/state.h"
#include "control/constants.h"
#include "control/control.h"
#include "control/log.h"
#include "control/timei_series.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "surface2d/column_gaps.h"
#include "surface2d/seam_cells.h"
#include "surface2d/surface2d.h"
#include "surface2d/surface_shared.h"

namespace surface_detail {

constexpr double kMinDepth2D = 0.02;  // m of water kept over a corner's bed

bool levelKeptOffTheOutlet() { return Flag2Dim == 1 && MBNo > 0 && referenceColumn().i != xnumber; }

}  // namespace surface_detail

namespace {
bool heldOutletLevel(double& h);
bool planeBesideANarrowGap();
}  // namespace

namespace surface_detail {

// Whether column (xnumber, j) of a single-block plane stands before the
// held downstream line (`held`) with water passing its outlet face. The
// fill wave of a start-up under a held outlet level, while the series held
// the outflow at the inflow, drew the last row down faster than the water
// arrived: handed half to the node line before the outlet, that loss sank
// the line into a hole (level 0.43 m before an outlet held at 0.83 m in
// examples/channel2d raised from 30 to 40 m3/s), its cells turned their
// flow towards the middle, 2 m/s across the row, and a corner at a bank,
// held at the minimum depth, made 30 m3 of water in one step (exit 3 at
// step 77); so from the start-up with the discharge held, or lowered, too.
bool beforeHeldOutlet2D(int j, bool held) {
    return held && MBNo == 0 && std::fabs(flow1[xnumber][j][0]) > 1e-7;
}

std::vector<double> moveColumns2D() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    const bool joints = MBNo > 0;
    // The plan of the open columns around each node column, and its whole
    // plan: they differ beside the cells of boxes.
    const std::vector<double> areas = waterNodeAreas(2), full = topNodeAreas();
    std::vector<double> rises(static_cast<std::size_t>(X + 1) * (Y + 1), 0.0);
    double h;
    const bool held = heldOutletLevel(h);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            // A joint cell takes its water across its host column's wall.
            const double net =
                seam_cells::lowIInflow(i, j, 0) - flow1[i][j][0] + flow2[i][j - 1][0] - flow2[i][j][0];
            const double dz = net / (kWaterDensity * m_armap[i][j]) * TimeStep;
            rises[static_cast<std::size_t>(i) * (Y + 1) + j] = dz;
            // A rising column leans its gain towards the corners its flow
            // points to, the more so the faster the flow: slow flow spreads
            // it evenly (the spread 100/F of the 3-D update): a zig-zag of
            // the node lines is invisible to the cells.
            double w[4] = {0.25, 0.25, 0.25, 0.25};
            const double u = xvel[i][j][0], v = yvel[i][j][0];
            const double F = (u * u + v * v) / (19.62 * m_dist_z[i][j][0]);
            if (dz > 0 && F >= 1e-20) directionalWeights(i, j, u, v, F >= 1.0 ? 1e-7 : 100.0 / F, 0.05, w);
            const geometry::CellCorners at = seam_cells::corners(i, j);
            const geometry::NodeColumn node[4] = {at.c11, at.c10, at.c01, at.c00};  // A, B, C, D
            if (joints) {
                // On a grid of blocks each corner takes its weight times the
                // cell's plan area over the corner's open plan: the
                // cell's water exactly, and a rise even over the cells
                // lifts every corner by as much, also on a host column's
                // wall nodes, which the first row of an attached block
                // shares. The position rules give that on one block of even
                // cells alone; scaled to keep the water, they lifted the
                // corners of a joint cell by 0.94 to 1.3 times its rise.
                for (const Corner c : {A, B, C, D}) {
                    const double around = areas[static_cast<std::size_t>(node[c].i) * (Y + 1) + node[c].j];
                    w[c] = around > 0.0 ? w[c] * m_armap[i][j] / around : 0.0;
                }
            } else {
                // Beside a box a corner stands for the water of its open
                // columns alone: as on the 3-D top cells, the obstacle
                // weight acts by the share of its plan that is blocked and
                // the corners then take the column's water exactly. The
                // obstacle rule of the position rules, unscaled, doubled a
                // corner beside each blocked neighbour, four times at a
                // box's corner: an island in channel2d made 177 m3 of water
                // in 300 steps of 2 s and its sections carried 7 % off the
                // discharge.
                positionRules(i, j, 2.0, 1.0, 2, w);
                if (besideBlockedCells(i, j, full, areas)) {
                    obstacleShares(i, j, full, areas, w);
                    jointShares(i, j, areas, w);
                }
            }
            if (i == X && beforeHeldOutlet2D(j, held)) {
                // The held line takes its level back at once: its corners
                // take the whole change, a fall below the minimum depth too
                // (kept there, a fall made water that the line's reset then
                // took for water fed through the outlet; beside a box the
                // rest went to the node line before the outlet).
                heldOutletShares(i, j, areas, w);
                for (const Corner c : {A, B}) moveCorner(zval[node[c].i][node[c].j], 1, Z, w[c] * dz);
                continue;
            }
            if (!joints && OutBlockNo > 0) {
                // Beside boxes a face node may be moved by one cell alone
                // (a pocket of water at the outlet between a box and the
                // held line): held at the minimum depth it dropped what that
                // cell kept losing, and the others take it.
                double depth[4], area[4], move[4];
                for (const Corner c : {A, B, C, D}) {
                    const double* z = zval[node[c].i][node[c].j];
                    depth[c] = z[Z] - z[1];
                    area[c] = areas[static_cast<std::size_t>(node[c].i) * (Y + 1) + node[c].j];
                }
                cornerMoves(w, dz, depth, area, kMinDepth2D, move);
                for (const Corner c : {A, B, C, D}) moveCorner(zval[node[c].i][node[c].j], 1, Z, move[c]);
                continue;
            }
            for (const Corner c : {A, B, C, D}) {
                double* z = zval[node[c].i][node[c].j];
                moveCorner(z, 1, Z, cornerMove(w[c], dz, z[Z] - z[1], kMinDepth2D));
            }
        }
    return rises;
}

// Beside boxes the node sawtooth is damped along the runs of node levels
// that the edges of water cells join, the face nodes of a box among them,
// each node with the plan of its water cells. The 3-D rule leaves out every
// node of a blocked cell, and along a box face the nodes are seen by the
// cells on one side alone, whose mean of two neighbours a sawtooth of them
// does not move: the rising cells, which lean their gain downstream, and the
// falling ones, which share it evenly, fed it step by step (along a
// harbour's wall +-20 cm in 900 s of a held inflow).
//
// Beside a gap that boxes narrow the plane to (planeBesideANarrowGap, as
// `bentAlong` says) the lines along i take the alternating part of their
// bend alone, as under the 3-D surface (dampLine's `bentOnly`).
void dampSawtoothBesideBoxes(int top, bool pinnedUp, bool pinnedDown, bool bentAlong) {
    const int X = xnumber, Y = ynumber, N = std::max(X, Y) + 2;
    const std::vector<double> areas = waterNodeAreas(2);
    auto at = [Y](int a, int b) { return static_cast<std::size_t>(a) * static_cast<std::size_t>(Y + 1) + b; };
    auto water = [&](int i, int j) { return i >= 2 && i <= X && j >= 2 && j <= Y && OBlok[i][j][2] != 0; };
    std::vector<double> dz(at(X + 1, 0), 0.0), z(N), A(N), d(N);
    const std::vector<char> open(N, 1);
    // One line of nodes first..last (node(n) its column), damped in the runs of
    // nodes that water edges join (joined(n): the edge from n to n + 1).
    bool bent = bentAlong;
    auto line = [&](int first, int last, auto&& node, auto&& joined) {
        for (int n = first; n <= last; ++n) {
            const auto [a, b] = node(n);
            z[n] = zval[a][b][top];
            A[n] = areas[at(a, b)];
            d[n] = 0.0;
        }
        for (int n = first, from = first; n <= last; ++n) {
            if (n < last && joined(n)) continue;
            if (n > from) dampLine(from, n, z.data(), A.data(), open.data(), d.data(), bent);
            from = n + 1;
        }
        for (int n = first; n <= last; ++n) {
            const auto [a, b] = node(n);
            dz[at(a, b)] += d[n];
        }
    };
    for (int b = 1; b <= Y; ++b)  // along i: the edge from a to a + 1 bounds cells (a + 1, b) and (a + 1, b + 1)
        line(pinnedUp ? 2 : 1, pinnedDown ? X - 1 : X, [b](int a) { return std::pair<int, int>(a, b); },
             [&](int a) { return water(a + 1, b) || water(a + 1, b + 1); });
    bent = false;
    for (int a = 1; a <= X; ++a) {  // along j, between the side walls
        if ((a == 1 && pinnedUp) || (a == X && pinnedDown)) continue;
        line(1, Y, [a](int b) { return std::pair<int, int>(a, b); },
             [&](int b) { return water(a, b + 1) || water(a + 1, b + 1); });
    }
    for (int a = 1; a <= X; ++a)
        for (int b = 1; b <= Y; ++b)
            if (dz[at(a, b)] != 0.0) moveCorner(zval[a][b], 1, top, dz[at(a, b)]);
}

}  // namespace surface_detail

using namespace surface_detail;

namespace {

// The downstream level held at `stime`: the series' own, else
// heldDownstreamLevel's but where the steady surface keeps W 1's level off
// the downstream node line.
bool heldOutletLevel(double& h) {
    if (seriesLevelNow(TimeInHout, h)) return true;
    if (levelKeptOffTheOutlet()) return false;
    return heldDownstreamLevel(h);
}

// The `timei` upstream level and the held downstream level at `stime`.
void timeiLevels2D(Log& log) {
    double h;
    if (seriesLevelNow(TimeInHinn, h)) upstreamLevels(log, h, kMinDepth2D);
    if (heldOutletLevel(h))
        for (int j = 1; j <= ynumber; ++j) stretchColumnTo(log, "downstream", xnumber, j, h, kMinDepth2D);
}

// What left through the outlet face of each cell row in the step: its flux
// less the water that the outlet node line gained, each node's share half to
// each face beside it (all of it at the ends of the line), so that the rows
// sum to the step's Flux2. `before` holds the line's top levels at the step's
// start (lineLevels); `areas` the nodes' water areas beside boxes, else null.
void keepOutletLeft(int top, const std::vector<double>& before, const std::vector<double>* areas) {
    const int X = xnumber, Y = ynumber;
    const double levelWater = kWaterDensity / TimeStep;
    auto gained = [&](int j) {
        const double area = areas ? (*areas)[static_cast<std::size_t>(X) * (Y + 1) + j] : nodeArea(X, j);
        return levelWater * area * (zval[X][j][top] - before[static_cast<std::size_t>(j)]);
    };
    OutletLeft.assign(static_cast<std::size_t>(Y) + 1, 0.0);
    for (int j = 2; j <= Y; ++j)
        OutletLeft[static_cast<std::size_t>(j)] =
            flow1[X][j][0] - gained(j - 1) * (j - 1 == 1 ? 1.0 : 0.5) - gained(j) * (j == Y ? 1.0 : 0.5);
}

struct Report {
    double F1o = 0.0, F2o = 0.0, F1 = 0.0, F2 = 0.0, ratio = 1.0;
    double in = 0.0, out = 0.0;  // what the end faces carried in the step, as in the 3-D update
    std::string notes;
};

// The last interior row scaled to the series' outflow along the outlet
// face's normal alone: the discharge through the face is that component's,
// and beside boxes the cross flow of the row, scaled with it by 1.2 to 1.3
// a step while a flow read by R alone filled from the start-up's surface
// through the held outlet, grew from 0.2 to 7 m/s in 20 steps (exit 3).
// Without boxes the same: a finer plane (cells of 10 m) from its start-up
// in steps of 1 s took a factor near 1.2 a step for 180 steps before its
// fill arrived, and the row's cross velocity, a round-off at first, grew to
// 100 m/s while the node line before the outlet sank at the banks (exit 3
// at step 196). On a grid of blocks the row is scaled whole.
// A cell whose flow enters through the outlet face is not scaled up: where
// the plane stood below the held line (a read flow filling from the start-up's
// surface, a fill from the start-up) the cells in a box's lee turned their
// flow inwards, less left, the factor rose above 1 and drove that inflow the
// harder, the held line feeding the plane without bound while the node line
// before it sank to the bed. Channel2d with an island, a pier and a box at
// i 10 to 25 continued so by R alone under a discharge raised to 40 m3/s
// ended 3 at step 374 of 2 s; in steps of 0.5 s it ran to its end, the
// surface 3.0 m high where the steady one stands at 1.8 m and the sections
// 318 % off. A groyne at a bank at i 28 to 29 from its start-up under a
// held outlet ended 3 at step 411. Now they run, 7 and 10 mm off the same
// runs continued with X R after 3000 s, every section within 1.1 %.
void scaleOutletRowAlongNormal(double r) {
    const int X = xnumber;
    for (int j = 2; j <= ynumber; ++j) {
        const double nx = m_vec_x[X][j][0], ny = m_vec_x[X][j][1];
        const double along = xvel[X][j][0] * nx + yvel[X][j][0] * ny;
        if (along < 0.0 && r > 1.0) continue;  // an inflow is no part of the outflow
        const double grow = (r - 1.0) * along;
        xvel[X][j][0] += grow * nx;
        yvel[X][j][0] += grow * ny;
    }
}

void boundaryVelocities(Report& rep) {
    const int X = xnumber;
    rep.F1 = iFaceDischarge(1, 1, 0, 0);
    rep.F2 = iFaceDischarge(X, X + 1, 0, 0);
    double rin = rescaleFactor(rep.F1o, rep.F1);
    double q;
    // Where the records drive the side inflows, the upstream face has none to scale.
    if (!seriesDrivesSideInflows() && seriesInflow(stime, q)) rin = seriesFactor(rep.notes, q, rep.F1, "upstream");
    scaleICells(1, 0, 0, rin);
    rep.ratio = rin;
    if (seriesOutflow(stime, q)) {
        rep.ratio = seriesFactor(rep.notes, q, rep.F2, "downstream");
        if (MBNo == 0)
            scaleOutletRowAlongNormal(rep.ratio);
        else
            scaleICells(X, 0, 0, rep.ratio);  // the last interior row
    }
}

// On a grid of blocks a column's level change reaches its pressure in full,
// not only as far as its corners show it. The corners are shared: a cell
// sees a quarter of the change it hands them and the rest of theirs from its
// neighbours, so a pattern of column changes that alternates from cell to
// cell (+a, -a, +a, ...) moves no corner at all, and the flow through a
// joint, which turns the water into the first row of the attached block,
// drove such a pattern that nothing undid: the joint and the sections
// beside it read 2 % (a main channel on a slope 15 %) off the discharge
// while every level stood still, the water passed on through the corners
// the two blocks share. Each column keeps what it took beyond what its
// corners show (ColumnLevelGaps) and its pressure stands on that too, so a
// column that gains or loses water pushes back until its faces balance.
// The gap enters at a rate the column's Courant number allows
// (column_gaps::gapShare): a change seen in full swings in steps of a
// Courant number above 1 (a step of 2 s across cells 5 m wide).

// Whether the columns keep their gaps: on a grid of blocks and beside the
// cells of G 13 boxes, where the corner shares differ from cell to cell.
// Beside boxes a run that goes on from the surface of the flow it read keeps
// them from its first step; one from the start-up once its fill has passed
// (fillHasPassed), when startLevelGaps begins them.
bool columnsKeepGaps() {
    return MBNo > 0 ||
           (OutBlockNo > 0 && (SurfaceOfReadFlow ||
                               ColumnLevelGaps.size() == static_cast<std::size_t>(xnumber + 1) * (ynumber + 1)));
}

// What left the plane through its outlet face: the faces' discharge, or,
// where the outlet holds a level, what the last row let out in the last step
// (OutletLeft, summing to its Flux2: the faces less the water the held line
// took). Beside an island in the last rows (`G 13 0 26 29 4 5 2 6` in
// channel2d under a held level) the last row's cells stored 2 % of the
// discharge in the held line every step, which its reset gave back to the
// outlet: the faces alone never came within 1 % of the inflow, the columns
// never began to keep their levels, and the sections stood 7.3 % off the
// discharge after 3000 s (0.5 % now).
double lastStepOutflow() {
    const int Y = ynumber;
    double h, out = 0.0;
    const bool left = heldOutletLevel(h) && OutletLeft.size() == static_cast<std::size_t>(Y) + 1;
    for (int j = 2; j <= Y; ++j) out += left ? OutletLeft[static_cast<std::size_t>(j)] : flow1[xnumber][j][0];
    return out;
}

// Whether a run from the start-up beside boxes has filled: a long wave has
// had the time to cross the plane (its length over sqrt(g h) of the mean
// depth of its open cells) and the water the plane holds changes by at most
// 1 % of what passes its ends. The start-up's surface is not the flow's:
// behind an island its fill wave drains a free outlet to a few hundred kg/s
// of 30,000 for some 100 s, and what the columns kept while it passed took
// the rest (exit 3, "zero flux out"); the pressures of the start-up, read
// as levels as a read flow's are, stood as a ramp of -7 to +10 cm along a
// harbour's channel and drained its outlet within 14 steps. Kept from the
// end of the fill, from gaps of 0, an island's sections carry the discharge
// within 0.6 % (7.6 % without). Before a held outlet level what leaves is
// what the last row let out (lastStepOutflow).
bool fillHasPassed() {
    const int X = xnumber, Y = ynumber;
    double in = sideWallsInflow(0, 0), out = lastStepOutflow(), length = 0.0, depth = 0.0, plan = 0.0;
    for (int j = 2; j <= Y; ++j) in += flow1[1][j][0];
    if (!(std::fabs(in - out) <= 0.01 * std::max(std::fabs(in), std::fabs(out)))) return false;
    for (int i = 2; i <= X; ++i) {
        double dx = 0.0;
        for (int j = 2; j <= Y; ++j) {
            dx += 2.0 * m_dist_x[i][j][0] / (Y - 1);
            if (OBlok[i][j][2] == 0) continue;
            depth += m_armap[i][j] * 2.0 * m_dist_z[i][j][0];
            plan += m_armap[i][j];
        }
        length += dx;
    }
    return plan > 0.0 && depth > 0.0 && stime >= length / std::sqrt(kGravity * depth / plan);
}

// Whether boxes narrow the plane to a gap that chokes its flow: a node line
// across of which at least three quarters of the nodes touch a box (three
// piers across at one row), or more than half (a groyne over half the
// width, a groyne from each bank, a wide box one cell off each bank) where
// the box stands four columns or more from the first three and the
// last two node lines; once the plane has filled (fillHasPassed), its ends
// carrying the same discharge. Only boxes of one or two cells along i
// count: the long walls of a harbour's basin or a bank's wide box narrow
// the plane without a drop. The surface drops over the cell of the gap
// (the steady surface of three piers across channel2d: 0.32 m from node
// line 14 to 15, the reach above on the critical depth of the gap).
// Damped whole, the lines along i moved water down that drop every step,
// which the flow then pushed back through the gap as a standing imbalance:
// continued from its steady flow under a held outlet the drop spread over
// three cells and its sections stood -1.20/+1.35 % off the discharge after
// 4000 s (-0.79/+0.59 % so); a half-width groyne -1.97 % after 1000 s
// (-0.79 %).
bool planeBesideANarrowGap() {
    constexpr int kLongest = 2;
    const int X = xnumber, Y = ynumber;
    if (OutBlockNo <= 0 || MBNo > 0 || !fillHasPassed()) return false;
    auto blocked = [X](int i, int j) { return i >= 2 && i <= X && OBlok[i][j][2] == 0; };
    std::vector<char> whole(static_cast<std::size_t>(X + 1) * (Y + 1), 0), away(whole.size(), 0);
    for (int j = 2; j <= Y; ++j)
        for (int from = 2, to; from <= X; from = to + 1) {
            for (to = from; to < X && blocked(to + 1, j) == blocked(from, j); ++to) {
            }
            if (!blocked(from, j) || to - from + 1 > kLongest) continue;  // open, or a run too long
            for (int i = from; i <= to; ++i) {
                const std::size_t c = static_cast<std::size_t>(i) * (Y + 1) + j;
                whole[c] = 1;
                away[c] = awayFromTheEndRows(i);
            }
        }
    return narrowedToAGap(whole, away);
}

// The columns that keep them: every one on a grid of blocks, else those
// near a box (column_gaps::gapColumns).
std::vector<char> gapColumns() {
    if (MBNo > 0) return std::vector<char>(static_cast<std::size_t>(xnumber + 1) * (ynumber + 1), 1);
    // The end cells and the cells beside them take their pressures from the
    // end node lines (endCellPressures): a gap there has nothing to push
    // back and grows (a harbour's box ending at the outlet line: the outlet
    // cells' levels 2.5 m apart after 3000 s of a falling discharge).
    std::vector<char> keep = column_gaps::gapColumns();
    for (int j = 0; j <= ynumber; ++j)
        for (const int i : {2, 3, xnumber - 1, xnumber})
            if (i >= 2) keep[static_cast<std::size_t>(i) * (ynumber + 1) + j] = 0;
    // From the start-up with no level held at the outlet, the columns within
    // four of the outlet line keep none either: nothing holds the level there,
    // and what they kept drained the plane's water through the free outlet
    // (an island at i 26 to 27: the sections 25 % off and falling after 3000
    // s; without them 8 %, standing).
    double h;
    if (!SurfaceOfReadFlow && !heldOutletLevel(h))
        for (int i = std::max(2, xnumber - 4); i <= xnumber; ++i)
            for (int j = 0; j <= ynumber; ++j) keep[static_cast<std::size_t>(i) * (ynumber + 1) + j] = 0;
    return keep;
}

// The gaps a run of the transient surface starts from: each column's own
// pressure (as a level) less the mean of its corners, the levels counted from
// the reference column (its node at the mean pressure of its cells, as the
// steady update holds it). The steady surface stands its nodes on the mean
// pressure of the cells around them, and around a joint the cells' pressures
// lie centimetres off the mean of their corners (3.7 cm at the joint cell on
// the upstream corner of a sloped channel's branch): started from gaps of 0,
// the first step changed those pressures by as much, and the flow round the
// joint ran off to another surface (1.5 to 3 cm away). A run continued from a
// restart file so also takes up the gaps of the run that wrote it.
// From the start-up beside boxes they begin at 0 once the fill has passed,
// which one line of `boogie` says.
void startLevelGaps(Log& log) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    const std::size_t n = static_cast<std::size_t>(X + 1) * (Y + 1);
    if (MBNo == 0 && OutBlockNo > 0 && !SurfaceOfReadFlow) {
        if (ColumnLevelGaps.size() == n || !fillHasPassed()) return;
        ColumnLevelGaps.assign(n, 0.0);
        log.printf("The plane has filled from its start-up at %.0f s: from now on the columns beside the boxes keep "
                   "the level their corners do not show\n",
                   stime);
        return;
    }
    if (!columnsKeepGaps() || ColumnLevelGaps.size() == n) return;
    ColumnLevelGaps.assign(n, 0.0);
    const ReferenceColumn ref = referenceColumn();
    double p = 0.0;
    int cells = 0;
    for (int ci = ref.i; ci <= ref.i + 1; ++ci)
        for (int cj = ref.j; cj <= ref.j + 1; ++cj) {
            if (ci < 2 || ci > X || cj < 2 || cj > Y || OBlok[ci][cj][2] == 0) continue;
            p += Pres[ci][cj][0];
            ++cells;
        }
    if (cells == 0) return;
    const double datum = zval[ref.i][ref.j][Z] - p / cells / kWaterWeight;
    const std::vector<char> keep = gapColumns();
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][2] == 0 || !keep[static_cast<std::size_t>(i) * (Y + 1) + j]) continue;
            const geometry::CellCorners c = seam_cells::corners(i, j);
            double m = 0.0;
            for (const geometry::NodeColumn& q : {c.c00, c.c10, c.c01, c.c11}) m += 0.25 * zval[q.i][q.j][Z];
            ColumnLevelGaps[static_cast<std::size_t>(i) * (Y + 1) + j] = Pres[i][j][0] / kWaterWeight + datum - m;
        }
    if (MBNo == 0) column_gaps::takeOffPlanMean(ColumnLevelGaps, keep);
}

// On a grid of blocks the columns whose gaps follow their own rises: the
// joint cells, the host cells beside a joint and the second row of an
// attached block (its corner on the branch's wall stood 2.4 cm off the
// steady surface without them).
std::vector<char> jointGapColumns() {
    const int X = xnumber, Y = ynumber;
    std::vector<char> own(static_cast<std::size_t>(X + 1) * (Y + 1), 0);
    auto at = [Y](int i, int j) { return static_cast<std::size_t>(i) * (Y + 1) + j; };
    for (int i = 2; i <= X; ++i) {
        if (Pj1MultiBlock[i][0] != 0) own[at(i, 2)] = 1;
        if (Pj2MultiBlock[i][0] != 0) own[at(i, Y)] = 1;
        for (int j = 2; j <= Y; ++j)
            if (seam_cells::hostColumn(i, j) != 0 || seam_cells::jointRowBlock(i - 1) != 0) own[at(i, j)] = 1;
    }
    // The cells of openings (G 7) in the side walls too: evened across, the
    // row of an opening in a branch's wall carried 5.1 % less than its
    // discharge (the end faces' openings take the row's mean).
    for (int r = 1; r <= IONo; ++r) {
        const IORecord& o = IO[r];
        for (int a = std::max(o.a1, 2); a <= std::min(o.a2, X); ++a) {
            if (o.side == 2) own[at(a, 2)] = 1;
            if (o.side == -2) own[at(a, Y)] = 1;
        }
    }
    return own;
}

// Away from the joints a grid of blocks adds the same gap across each cell
// row: its row's plan-weighted mean. The pattern that alternates along the
// flow is still pushed back, but a gap that differs across the channel
// lags the levels of a cross swing and feeds it: the plane of a T (a main
// block ending blind, 2 m wide, 0.5 m deep) continued from its converged
// flow grew a swing across its blind end from 3 mm to 26 cm in 250 s with
// steps of 0.1 s (38 cm at 600 s with 0.05 s), its sections 12 % off the
// discharge after 1500 s; so it stands within 6 mm and every section within
// 0.1 %.
void evenAcrossAwayFromJoints(std::vector<double>& add) {
    const int X = xnumber, Y = ynumber;
    const std::vector<char> own = jointGapColumns();
    for (int i = 2; i <= X; ++i) {
        double sum = 0.0, plan = 0.0;
        for (int j = 2; j <= Y; ++j) {
            const std::size_t at = static_cast<std::size_t>(i) * (Y + 1) + j;
            if (OBlok[i][j][2] == 0 || own[at]) continue;
            sum += m_armap[i][j] * add[at];
            plan += m_armap[i][j];
        }
        if (!(plan > 0.0)) continue;
        for (int j = 2; j <= Y; ++j) {
            const std::size_t at = static_cast<std::size_t>(i) * (Y + 1) + j;
            if (OBlok[i][j][2] != 0 && !own[at]) add[at] = sum / plan;
        }
    }
}

void keepLevelGaps(const std::vector<double>& rises, const std::vector<double>& before) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    const std::size_t n = static_cast<std::size_t>(X + 1) * (Y + 1);
    if (!columnsKeepGaps()) return;
    if (ColumnLevelGaps.size() != n) ColumnLevelGaps.assign(n, 0.0);
    const std::vector<char> keep = gapColumns();
    std::vector<double> add(n, 0.0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][2] == 0 || !keep[static_cast<std::size_t>(i) * (Y + 1) + j]) continue;
            const geometry::CellCorners c = seam_cells::corners(i, j);
            double seen = 0.0;
            for (const geometry::NodeColumn& p : {c.c00, c.c10, c.c01, c.c11})
                seen += 0.25 * (zval[p.i][p.j][Z] - before[static_cast<std::size_t>(p.i) * (Y + 1) + p.j]);
            const double u = xvel[i][j][0], v = yvel[i][j][0];
            const double width = 2.0 * std::min(m_dist_x[i][j][0], m_dist_y[i][j][0]);
            const double share =
                column_gaps::gapShare(TimeStep, 2.0 * m_dist_z[i][j][0], std::sqrt(u * u + v * v), width);
            const std::size_t at = static_cast<std::size_t>(i) * (Y + 1) + j;
            add[at] = share * (rises[at] - seen);
        }
    // Beside boxes only the columns near them keep gaps: a mean of what they
    // add would stand as a sill or a trough on the plane where their region
    // ends (from a start-up an island's region rose until no water left
    // the outlet).
    if (MBNo == 0) column_gaps::takeOffPlanMean(add, keep);
    if (MBNo > 0) evenAcrossAwayFromJoints(add);
    for (std::size_t at = 0; at < n; ++at) ColumnLevelGaps[at] += add[at];
}

// The level of node line a along cell row j: the mean of its two corners.
double edgeLevel(int a, int j) { return 0.5 * (zval[a][j][znumber] + zval[a][j - 1][znumber]); }

// The end cells of a single-block plane read their level off the node levels
// as the steady surface reads the node levels off the cells: there the end
// node line stands at the level of the end cell (rho g times that level
// its pressure), the next node line at the mean of the two cells beside it. The
// mean of the corners lay half a cell's slope off that: where the outlet
// line holds its level, the transient surface of channel2d ended on a bump
// at the last interior line, 16 cm at an outlet Froude number of 0.84 (1 cm
// now). The end cell `end` (of node line `node`) takes the level of its end
// line; the cell `next` beside it (with its other node line `nextNode`)
// stands halfway between the mean of its corners and the steady reading
// (twice its line `nextNode` less the end line): the whole reading made the
// surface swing in steps of a Courant number near 1.
void endCellPressures(int end, int node, int next, int nextNode, double lowest) {
    for (int j = 2; j <= ynumber; ++j) {
        if (OBlok[end][j][2] == 0) continue;
        const double h = edgeLevel(node, j);
        Pres[end][j][0] = kWaterWeight * (h - lowest);
        if (OBlok[next][j][2] == 0) continue;
        const double steady = kWaterWeight * (2.0 * edgeLevel(nextNode, j) - h - lowest);
        Pres[next][j][0] = 0.5 * (Pres[next][j][0] + steady);
    }
}

// The plane pressure of the new surface: rho g times the depth, plus rho g
// times the bed's height above the lowest column bed, so that its
// differences are differences of surface level; the end cells as above.
void planePressure() {
    const int X = xnumber, Y = ynumber;
    auto bed = [](int i, int j) {
        const geometry::CellCorners c = seam_cells::corners(i, j);  // a joint cell's low ones on its host's wall
        double sum = 0.0;
        for (const geometry::NodeColumn& n : {c.c00, c.c10, c.c01, c.c11}) sum += zval[n.i][n.j][1];
        return 0.25 * sum;
    };
    double lowest = bed(2, 2);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) lowest = std::min(lowest, bed(i, j));
    const bool gaps = columnsKeepGaps() && ColumnLevelGaps.size() == static_cast<std::size_t>(X + 1) * (Y + 1);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            Pres[i][j][0] = 19620.0 * m_dist_z[i][j][0] +
                            kWaterWeight * (bed(i, j) - lowest +
                                            (gaps ? ColumnLevelGaps[static_cast<std::size_t>(i) * (Y + 1) + j] : 0.0));
    if (X < 5) return;
    // On a grid of blocks the upstream end reads its levels so too where its
    // cells are no joint row (levels 1 to 2 cm nearer the steady surface);
    // the outlet of an attached block does not: its last interior line then
    // stood 3 cm above the steady one.
    if (seam_cells::jointRowBlock(2) == 0 && seam_cells::jointRowBlock(3) == 0) endCellPressures(2, 1, 3, 2, lowest);
    if (MBNo == 0) endCellPressures(X, X, X - 1, X - 1, lowest);
}

}  // namespace

void surface_tfs2D() {
    Log log;  // ends the run with -3 when `boogie` cannot be opened
    startLevelGaps(log);
    const int Z = znumber;
    const std::vector<double> levelsBefore(zval.data(), zval.data() + zval.size()), topBefore = topLevels(Z);
    const double waterBefore = surfaceWater(Z, 2);
    keepLevelGaps(moveColumns2D(), topBefore);
    Report rep;
    for (int j = 2; j <= ynumber; ++j) {
        rep.F1o += flow1[1][j][0];
        rep.F2o += flow1[xnumber][j][0];
    }
    if (rep.F2o <= 0.0 && outletTurnedByTheFill())
        log.printf("Warning, %g s: the flow turns back at every cell of the free outlet as the plane fills from its "
                   "start-up: the outlet was closed for the step\n",
                   stime);
    const std::vector<double> upBefore = lineLevels(1, Z), downBefore = lineLevels(xnumber, Z);
    timeiLevels2D(log);
    const double levelWater = kWaterDensity / TimeStep;  // kg/s of a m3 in a step
    // Beside boxes a node of a held end line holds the water of its open
    // cells alone: counted with its whole plan, the held outlet of a harbour
    // whose boxes reach it took 0.02 m3 a step that its surface never held.
    const std::vector<double> waterAreas = OutBlockNo > 0 ? waterNodeAreas(2) : std::vector<double>();
    const std::vector<double>* areas = OutBlockNo > 0 ? &waterAreas : nullptr;
    rep.in = rep.F1o + levelWater * lineVolumeChange(1, Z, upBefore, areas);
    rep.out = rep.F2o - levelWater * lineVolumeChange(xnumber, Z, downBefore, areas);
    double h;
    if (MBNo == 0 && OutBlockNo > 0)
        dampSawtoothBesideBoxes(Z, seriesLevelNow(TimeInHinn, h), heldOutletLevel(h), planeBesideANarrowGap());
    else if (MBNo == 0)
        dampNodeSawtooth(Z, 2, seriesLevelNow(TimeInHinn, h), heldOutletLevel(h),
                         std::vector<int>(static_cast<std::size_t>(xnumber + 1) * (ynumber + 1), 1));
    log.close();
    if (!stepKeepsWater(waterBefore, Z, 2, {rep.F1o, rep.F2o, rep.in, rep.out}, sideWallsInflow(0, 0))) {
        std::copy(levelsBefore.begin(), levelsBefore.end(), zval.data());  // the files keep the last good surface
        return;
    }
    keepOutletLeft(Z, downBefore, areas);
    flowSteps.metric();
    flowSteps.smetric();
    requireLogAfterMetric();
    Log again;
    boundaryVelocities(rep);
    again.write(rep.notes.c_str());
    again.printf("Inflow ratio change for outflow = %lf\n", rep.ratio);
    again.printf("Flux1o = %e, Flux1 = %e, Flux2 = %e\n", rep.in, iFaceDischarge(1, 1, 0, 0), rep.out);
    FlagGridChange = 1;
    again.close();
    if (endSectionLost(rep.F1o, rep.F1, rep.F2o, rep.F2) || surfaceFlips(topBefore, Z)) return;
    flowSteps.boundary();
    flowSteps.waterflow();
    planePressure();

    Log last;
    FILE* fp = openSurflog(last);
    writeLevelProfiles(fp);
    closeWritten(fp, "surflog");
}

double writtenFlow1(int i, int j, int k) {
    const std::size_t row = static_cast<std::size_t>(j);
    if (i != xnumber || j < 2 || j > ynumber || !depthAveragedRoad() || !columnsStoreWater() ||
        OutletLeft.size() != static_cast<std::size_t>(ynumber) + 1)
        return flow1[i][j][k];
    const double face = flow1[i][j][0], left = OutletLeft[row];
    if (k == 0) return left;
    if (k < 2 || k > znumber) return flow1[i][j][k];
    if (face != 0.0) return flow1[i][j][k] * left / face;
    double areas = 0.0;  // a face that carried nothing: the levels by their areas
    for (int l = 2; l <= znumber; ++l) areas += std::fabs(m_ar_x[i][j][l]);
    return areas > 0.0 ? left * std::fabs(m_ar_x[i][j][k]) / areas : 0.0;
}

// Transient update of the water surface in 3-D.
//
// In a time-dependent run the top cells are closed by a lid (no flux through
// the top face, the top pressure correction pinned), so the net inflow of a
// top cell over one time step is the water its surface gains. That level
// change is handed to the four node columns at the cell's corners, with
// weights that follow the flow, the walls, the obstacles and a minimum depth;
// then the boundary node lines take their `timei` or Manning levels (the
// downstream line W 1's level where the series gives none, the Manning
// level keeping the water of the first two node lines), the node levels
// lose the alternating pattern the cells cannot see, the geometry is
// rebuilt and the boundary velocities are rescaled. The log gives what the
// end faces carried in the step: their face fluxes plus the water the given
// levels of the end lines put in or took out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "control/state.h"
#include "control/constants.h"
#include "control/log.h"
#include "control/timei_series.h"
#include "control/print_scan.h"
#include "flow3d/passes.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "surface2d/column_gaps.h"
#include "surface2d/seam_cells.h"
#include "surface2d/surface2d.h"
#include "surface2d/surface_shared.h"

namespace {

// What helps where the moving surface started from the start-up beside a
// flow read by R (SurfaceFromStartup): shorter steps do not.
constexpr const char* kReadByRAlone =
    "the surface started from the start-up, not from the one the flow read by R stands on: continue with X R, "
    "which reads that surface too";

// What helps where a time step fails: `usual`, but beside a flow read by R
// without its surface kReadByRAlone, and in the first steps of a run that
// goes on from a flow written far from convergence, that flow.
std::string stepFailureHelp(const char* usual) {
    if (SurfaceFromStartup) return kReadByRAlone;
    const std::string read = flowpass::unconvergedReadFlowHelp();
    return read.empty() ? usual : read;
}

}  // namespace

namespace surface_detail {

// ---------------------------------------------------------------------------
// Corner rules shared with the depth-averaged update.
// ---------------------------------------------------------------------------
void directionalWeights(int i, int j, double u, double v, double base, double ratio, double w[4]) {
    const double dxDA = xval[i][j] - xval[i - 1][j - 1], dyDA = yval[i][j] - yval[i - 1][j - 1];
    const double dxCB = xval[i][j - 1] - xval[i - 1][j], dyCB = yval[i][j - 1] - yval[i - 1][j];
    // The spread takes the cell's size whichever way its indices run.
    const double S = base + (std::fabs(dxDA) + std::fabs(dyDA)) * (std::fabs(u) + std::fabs(v)) * ratio + 1e-10;
    const double along = dxDA * u + dyDA * v, across = dxCB * u + dyCB * v;
    w[A] = std::max(0.0, along) + S;
    w[D] = std::max(0.0, -along) + S;
    w[B] = std::max(0.0, across) + S;
    w[C] = std::max(0.0, -across) + S;
    const double sum = w[A] + w[B] + w[C] + w[D];
    for (int c = 0; c < 4; ++c) w[c] /= sum;
}

void positionRules(int i, int j, double wall, double obstacle, int level, double w[4]) {
    const int X = xnumber, Y = ynumber;
    auto scale = [&](Corner p, Corner q, double f) {
        w[p] *= f;
        w[q] *= f;
    };
    if (j == 2) scale(B, D, wall);
    if (j == Y) scale(A, C, wall);
    if (i == 2) scale(C, D, 2.0);
    if (i == X) scale(A, B, 2.0);
    if (i < X && OBlok[i + 1][j][level] == 0) scale(A, B, obstacle);
    if (i > 2 && OBlok[i - 1][j][level] == 0) scale(C, D, obstacle);
    if (j < Y && OBlok[i][j + 1][level] == 0) scale(A, C, obstacle);
    if (j > 2 && OBlok[i][j - 1][level] == 0) scale(B, D, obstacle);
}

double cornerMove(double w, double dz, double depth, double md) {
    const double move = w * dz;
    if (dz != 0.0 && move + depth < md) return md - depth;
    return move;
}

void moveCorner(double* z, int ref, int top, double move) {
    const double base = z[ref], depth = z[top] - base;
    if (!(depth > 0.0)) {  // nothing to stretch: even levels up to the new surface
        for (int k = ref + 1; k <= top; ++k) z[k] = base + (depth + move) * (k - ref) / (top - ref);
        return;
    }
    const double f = move / depth;
    for (int k = ref + 1; k <= top; ++k) z[k] += (z[k] - base) * f;
}

double nodeArea(int a, int b, bool openOnly) {
    double area = 0.0;
    for (int i = std::max(a, 2); i <= std::min(a + 1, xnumber); ++i)
        for (int j = std::max(b, 2); j <= std::min(b + 1, ynumber); ++j)
            if (!openOnly || OBlok[i][j][znumber] != 0) area += 0.25 * m_armap[i][j];
    return area;
}

bool blockedCellInRows(int i1, int i2) {
    for (int i = i1; i <= i2; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k)
                if (OBlok[i][j][k] == 0) return true;
    return false;
}

bool columnBlockedWhole(int i, int j) {
    for (int k = 2; k <= znumber; ++k)
        if (OBlok[i][j][k] != 0) return false;
    return true;
}

std::vector<double> lineLevels(int i, int top) {
    std::vector<double> z(static_cast<std::size_t>(ynumber) + 1);
    for (int j = 1; j <= ynumber; ++j) z[static_cast<std::size_t>(j)] = zval[i][j][top];
    return z;
}

double lineVolumeChange(int i, int top, const std::vector<double>& before, const std::vector<double>* areas) {
    double v = 0.0;
    for (int j = 1; j <= ynumber; ++j) {
        const double area = areas ? (*areas)[static_cast<std::size_t>(i) * (ynumber + 1) + j] : nodeArea(i, j);
        v += area * (zval[i][j][top] - before[static_cast<std::size_t>(j)]);
    }
    return v;
}

// The level changes of the damping along one line of node levels z[first..last]
// (areas A, open flags), added to dz. The ends of the range are free: each
// takes the second difference 0 (its level on the straight line through
// its neighbours). With `bentOnly` the damping takes the alternating part of
// the second differences alone (less the mean of each one's three): a line
// over a box below the surface bends with the flow over it, and the damping
// of the whole bend moved water down the drop, which the top cells then fed
// as a standing imbalance (a sill of 45 % of the depth: sections 1.7 % off
// the discharge once settled, 0.7 % so).
void dampLine(int first, int last, const double* z, const double* A, const char* open, double* dz, bool bentOnly) {
    constexpr double kShare = 1.0 / 32.0;  // half the alternating pattern per step, both directions together
    auto second = [&](int a) { return a <= first || a >= last ? 0.0 : z[a - 1] - 2.0 * z[a] + z[a + 1]; };
    auto bend = [&](int a) { return bentOnly ? 0.5 * second(a) - 0.25 * (second(a - 1) + second(a + 1)) : second(a); };
    const int reach = bentOnly ? 2 : 1;
    for (int a = first; a < last; ++a) {
        bool all = true;
        for (int c = std::max(a - reach, first); c <= std::min(a + 1 + reach, last); ++c) all = all && open[c];
        if (!all) continue;
        const double flux = kShare * 0.5 * (A[a] + A[a + 1]) * (bend(a + 1) - bend(a));
        dz[a] -= flux / A[a];
        dz[a + 1] += flux / A[a + 1];
    }
}

namespace {

// The node columns at the corners of the open top cells (k `level`) that
// stand over a box below the surface, [a * (ynumber + 1) + b].
std::vector<char> overPartDepthBoxes(int level) {
    std::vector<char> over(static_cast<std::size_t>(xnumber + 1) * (ynumber + 1), 0);
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (OBlok[i][j][level] == 0) continue;
            bool box = false;
            for (int k = 2; k < level; ++k) box = box || OBlok[i][j][k] == 0;
            if (!box) continue;
            for (int a = i - 1; a <= i; ++a)
                for (int b = j - 1; b <= j; ++b) over[static_cast<std::size_t>(a) * (ynumber + 1) + b] = 1;
        }
    return over;
}

// The node columns of the first node lines (1 to 3) within one node of a
// column on node line 1 or 2 that a blocked top cell (k `level`) touches,
// given those columns' open flags, [a * (ynumber + 1) + b]. By the inlet the
// lines bend at the drop beside a box that blocks whole columns; damped
// whole, the bend pushed the inlet water down the drop every step and the
// nodes between node lines 1 and 3 kept a pattern the cells' mean levels did
// not show (the wall node of line 2 beside a box in the second cell row 5 cm
// off the steady surface). A box whose upstream face stands farther down
// keeps the whole damping: it held those lines better there.
std::vector<char> besideBlockedColumnsByTheInlet(const std::vector<char>& open) {
    constexpr int kFaceLines = 2, kLines = 3;
    const int X = std::min(xnumber, kLines), Y = ynumber;
    auto at = [Y](int a, int b) { return static_cast<std::size_t>(a) * (Y + 1) + b; };
    std::vector<char> beside(open.size(), 0);
    for (int a = 1; a <= std::min(X, kFaceLines); ++a)
        for (int b = 1; b <= Y; ++b) {
            if (open[at(a, b)]) continue;
            for (int c = std::max(a - 1, 1); c <= std::min(a + 1, X); ++c)
                for (int e = std::max(b - 1, 1); e <= std::min(b + 1, Y); ++e) beside[at(c, e)] = 1;
        }
    return beside;
}

// The most nodes of one node line across that touch a column `columns`
// marks ([i * (ynumber + 1) + j]).
int mostNodesAcrossTouching(const std::vector<char>& columns) {
    const int X = xnumber, Y = ynumber;
    int most = 0;
    for (int a = 1; a <= X; ++a) {
        int touching = 0;
        for (int b = 1; b <= Y; ++b) {
            bool touches = false;
            for (int i = std::max(a, 2); i <= std::min(a + 1, X); ++i)
                for (int j = std::max(b, 2); j <= std::min(b + 1, Y); ++j)
                    touches = touches || columns[static_cast<std::size_t>(i) * (Y + 1) + j];
            touching += touches ? 1 : 0;
        }
        most = std::max(most, touching);
    }
    return most;
}

}  // namespace

bool awayFromTheEndRows(int i) {
    constexpr int kEndReach = 4;  // columns between a box and the end rows
    return i - kEndReach >= 3 && i + kEndReach <= xnumber - 2;
}

bool narrowedToAGap(const std::vector<char>& whole, const std::vector<char>& away) {
    const int narrowed = mostNodesAcrossTouching(whole), wide = mostNodesAcrossTouching(away);
    return (narrowed > 0 && 4 * narrowed >= 3 * ynumber) || 2 * wide > ynumber;
}

namespace {

// Whether a box that blocks whole columns, away from the end rows (its four
// columns' reach within node lines 3 to xnumber - 2, as for the nodes that
// follow their columns), leaves an open top cell with box columns on two or
// more of its sides (a pocket between two boxes that touch at a corner, the
// inner corner of an L of two boxes) or stands one row long over at least
// half the cells across. Beside such a shape the surface drops over a
// single cell on two sides, the whole damping of the lines along the flow
// moved water down that drop every step, and the top cells fed it back as a
// standing imbalance (no damping at all: every section at the discharge).
// Continued 300 s at 1.0 m3/s on the flume's converged flow, sections and
// worst node off the steady surface: the wall box one row long over half
// the width `G 13 1 9 9 2 3 2 6` -1.16/+0.75 % -> -0.43/+0.31 %, 2.6 -> 1.9
// cm; the L `G 13 1 8 9 2 3 2 6` + `G 13 1 10 11 2 2 2 6` -0.80/+0.61 ->
// -0.36/+0.26 %, 2.8 -> 2.0 cm; the pair touching at a corner in
// mid-channel `G 13 1 8 8 3 3 2 6` + `G 13 1 9 9 2 2 2 6` -1.30/+0.82 ->
// -0.50/+0.35 %, 3.0 -> 2.1 cm; the pier one row long over half the width
// `G 13 1 10 10 3 4 2 6` -0.85/+0.52 -> -0.37/+0.25 %, 2.1 -> 2.4 cm. A box over
// more than half the nodes across, whatever its length, is taken by the
// rule of besideANarrowGap (the wall box `G 13 1 8 9 2 3 2 6`).
bool boxShapeBendsLines() {
    constexpr int kReach = 4;
    const int X = xnumber, Y = ynumber, Z = znumber;
    auto whole = [&](int i, int j) { return i >= 2 && i <= X && j >= 2 && j <= Y && columnBlockedWhole(i, j); };
    for (int i = 3 + kReach; i <= X - 2 - kReach; ++i) {
        int oneRow = 0;
        for (int j = 2; j <= Y; ++j) {
            if (whole(i, j)) {
                oneRow += !whole(i - 1, j) && !whole(i + 1, j);
                continue;
            }
            if (OBlok[i][j][Z] == 0) continue;
            const int sides = whole(i - 1, j) + whole(i + 1, j) + whole(i, j - 1) + whole(i, j + 1);
            if (sides >= 2) return true;
        }
        if (oneRow > 0 && 2 * oneRow >= Y - 1) return true;
    }
    return false;
}

// Whether the lines along the flow take the alternating part of their bend
// alone beside a gap that a box narrows the flow to: on a grid of one block,
// a node line across of which at least three quarters of the nodes touch a
// column that a box blocks from the bed to the surface (three of the
// flume's four cells across at one row, or a box at each wall leaving the
// middle two), once the ends carry the same discharge within 1 %. The lines
// bend at the drop through the gap and in the wake behind it; damped whole,
// that bend moved water down the drop every step, which the top cells fed
// back as a standing imbalance (a box over three quarters of the width:
// sections -1.26/+1.46 % off the discharge once settled, now -0.53/+0.35
// %; a box at each wall -1.04/+0.78, now -0.79/+0.55 %). So do the lines
// beside a box over more than half the nodes of a line across whose columns
// stand four columns or more from the first three and the last two node
// lines (the wall box at i 8 to 9: -0.74/+0.60 %, now -0.35/+0.25 %; raised
// to 1.4 m3/s -0.97/+1.31 %, now -0.88/+0.77 %; the pier two cells wide
// -0.56/+0.39, now -0.23/+0.19 %; its surface within 0.4 cm of before); by
// the inlet the whole damping holds the lines better (the wall box at i 3
// to 4 under that rise 9.0 cm off so, 5.7 cm whole). The whole damping
// holds the lines by the outlet while the reach fills (the box over three
// quarters of the width filling from its start-up under a rise ended 3 at
// step 68, the flow entering through the outlet; that flow balances its
// ends at its first steps, before the fill wave). Lines taking the alternating part near the
// gap alone stood the difference of the two dampings where they met, in the
// wake.
bool besideANarrowGap() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (OutBlockNo <= 0 || MBNo > 0) return false;
    double in = 0.0, out = 0.0;
    for (int j = 2; j <= Y; ++j)
        for (int k = 2; k <= Z; ++k) {
            in += flow1[1][j][k];
            out += flow1[X][j][k];
        }
    if (!(std::fabs(in - out) <= 0.01 * std::max(std::fabs(in), std::fabs(out)))) return false;
    // The start-up's flow balances its ends before its fill wave has
    // crossed: not before a long wave has had the time to cross.
    double length = 0.0, depth = 0.0;
    for (int a = 1; a < X; ++a) length += std::hypot(xval[a + 1][1] - xval[a][1], yval[a + 1][1] - yval[a][1]);
    for (int a = 1; a <= X; ++a)
        for (int b = 1; b <= Y; ++b) depth += (zval[a][b][Z] - zval[a][b][1]) / (static_cast<double>(X) * Y);
    if (!(depth > 0.0) || stime < length / std::sqrt(kGravity * depth)) return false;
    std::vector<char> whole(static_cast<std::size_t>(X + 1) * (Y + 1), 0), away(whole.size(), 0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            const std::size_t c = static_cast<std::size_t>(i) * (Y + 1) + j;
            whole[c] = columnBlockedWhole(i, j);
            away[c] = whole[c] && awayFromTheEndRows(i);
        }
    return narrowedToAGap(whole, away) || boxShapeBendsLines();
}

}  // namespace

std::vector<double> topNodeAreas() { return waterNodeAreas(-1); }

std::vector<double> waterNodeAreas(int level) {
    std::vector<double> areas(static_cast<std::size_t>(xnumber + 1) * (ynumber + 1), 0.0);
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (level >= 0 && OBlok[i][j][level] == 0) continue;
            for (const Corner c : {A, B, C, D}) {
                int a, b;
                topCellCorner(i, j, c, a, b);
                areas[static_cast<std::size_t>(a) * (ynumber + 1) + b] += 0.25 * m_armap[i][j];
            }
        }
    return areas;
}

void dampNodeSawtooth(int top, int level, bool pinnedUp, bool pinnedDown, const std::vector<int>& ref, bool joints) {
    const int X = xnumber, Y = ynumber, N = std::max(X, Y) + 2;
    const std::vector<double> areas = joints ? topNodeAreas() : std::vector<double>();
    auto area = [&](int a, int b) { return joints ? areas[static_cast<std::size_t>(a) * (Y + 1) + b] : nodeArea(a, b); };
    auto at = [Y](int a, int b) { return static_cast<std::size_t>(a) * static_cast<std::size_t>(Y + 1) + b; };
    std::vector<double> dz(at(X + 1, 0), 0.0), z(N), A(N), d(N);
    std::vector<char> open(at(X + 1, 0), 1), o(N);
    // A blocked cell closes its corners; those of a cell by a joint are its
    // host column's wall nodes.
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            if (OBlok[i][j][level] == 0)
                for (const Corner c : {Corner::A, Corner::B, Corner::C, Corner::D}) {
                    int a, b;
                    topCellCorner(i, j, c, a, b);
                    open[at(a, b)] = 0;
                }
    const std::vector<char> over = overPartDepthBoxes(level);
    // The lines through the first node lines beside a box that blocks whole
    // columns take the alternating part of their bend alone, as those over a
    // box below the surface.
    const std::vector<char> beside =
        joints ? besideBlockedColumnsByTheInlet(open) : std::vector<char>(open.size(), 0);
    const bool gap = joints && besideANarrowGap();
    for (int b = 1; b <= Y; ++b) {  // along i
        bool bent = gap;
        for (int a = 1; a <= X; ++a) {
            z[a] = zval[a][b][top];
            A[a] = area(a, b);
            o[a] = open[at(a, b)];
            d[a] = 0.0;
            bent = bent || over[at(a, b)] || beside[at(a, b)];
        }
        // Each block's node lines apart: a seam's two node lines are no
        // neighbours.
        for (const auto& [from, to] : seam_cells::blockRuns(pinnedUp ? 2 : 1, pinnedDown ? X - 1 : X))
            dampLine(from, to, z.data(), A.data(), o.data(), d.data(), bent);
        for (int a = 1; a <= X; ++a) dz[at(a, b)] += d[a];
    }
    for (int a = 1; a <= X; ++a) {  // along j, between the side walls
        if ((a == 1 && pinnedUp) || (a == X && pinnedDown)) continue;
        bool bent = false;
        for (int b = 1; b <= Y; ++b) {
            z[b] = zval[a][b][top];
            A[b] = area(a, b);
            o[b] = open[at(a, b)];
            d[b] = 0.0;
            bent = bent || over[at(a, b)] || beside[at(a, b)];
        }
        dampLine(1, Y, z.data(), A.data(), o.data(), d.data(), bent);
        for (int b = 1; b <= Y; ++b) dz[at(a, b)] += d[b];
    }
    for (int a = 1; a <= X; ++a)
        for (int b = 1; b <= Y; ++b)
            if (dz[at(a, b)] != 0.0) moveCorner(zval[a][b], ref[at(a, b)], top, dz[at(a, b)]);
}

std::vector<double> topLevels(int top) {
    std::vector<double> z(static_cast<std::size_t>(xnumber + 1) * (ynumber + 1), 0.0);
    for (int a = 1; a <= xnumber; ++a)
        for (int b = 1; b <= ynumber; ++b) z[static_cast<std::size_t>(a) * (ynumber + 1) + b] = zval[a][b][top];
    return z;
}

bool surfaceFlips(const std::vector<double>& before, int top) {
    constexpr int kSteps = 10;            // in a row
    constexpr double kReversed = -0.5;    // correlation of the moves of two steps
    constexpr double kRounding = 1e-4;    // of the mean depth: moves below it form no pattern
    constexpr double kWobble = 1e-2;      // of the mean depth: a swing below it that does not grow ends nothing
    const int X = xnumber, Y = ynumber;
    std::vector<double> moves(before.size(), 0.0);
    double depth = 0.0, largest = 0.0;
    for (int a = 1; a <= X; ++a)
        for (int b = 1; b <= Y; ++b) {
            const std::size_t n = static_cast<std::size_t>(a) * (Y + 1) + b;
            moves[n] = zval[a][b][top] - before[n];
            depth += zval[a][b][top] - zval[a][b][1];
            largest = std::max(largest, std::fabs(moves[n]));
        }
    depth /= static_cast<double>(X) * Y;
    const bool follows = SurfaceMovesPass + 1 == Iter && SurfaceMoves.size() == moves.size();
    double dot = 0.0, now = 0.0, then = 0.0;
    if (follows)
        for (std::size_t n = 0; n < moves.size(); ++n) {
            dot += moves[n] * SurfaceMoves[n];
            now += moves[n] * moves[n];
            then += SurfaceMoves[n] * SurfaceMoves[n];
        }
    now = std::sqrt(now);
    if (!(follows && largest > kRounding * depth && dot < kReversed * now * std::sqrt(then)))
        SurfaceReversals = 0;
    else if (SurfaceReversals++ == 0)
        SurfaceReversalSize = now;
    SurfaceMoves = std::move(moves);
    SurfaceMovesPass = Iter;
    if (SurfaceReversals < kSteps || now < 0.5 * SurfaceReversalSize) return false;
    // A wobble that neither grows to twice its first swing nor reaches 1 % of
    // the mean depth lets the run go on: a pier one cell before the plane's
    // free outlet, from a deep pond with steps of 2 s, swung one outlet node
    // by 3.6 mm for 800 steps, its water kept and its surface within 1.4 cm
    // of the same run with steps of 1 s, which settles (it ended 3 at step
    // 412). A swing that grows ends the run once it passes either bound.
    if (largest < kWobble * depth && now < 2.0 * SurfaceReversalSize) return false;
    // Beside a flow read by R without its surface the swing is that of the
    // fill from the start-up surface, which shorter steps do not end: by R
    // alone beside two or three boxes under a raised discharge and a held
    // outlet channel2d swung so at steps 350 to 400 of 2 s and ran with X R.
    logf("Error, the surface moves of time steps %ld to %ld each undid those of the step before (the largest move "
         "%e m): %s\n",
         Iter - SurfaceReversals + 1, Iter, largest,
         stepFailureHelp("the step is too long for the surface to follow (keep dt (sqrt(g h) + |u|) / dx below 0.5)")
             .c_str());
    setMessage("Surface moves up and down from step to step");
    noteNumericalFailure();
    return true;
}

void writeLevelProfiles(FILE* fp) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    PrintScan("surflog")
        .field("zval", zval, {X / 2, X / 2}, {1, Y}, {Z, Z})
        .field("zval", zval, {1, X}, {Y / 2, Y / 2}, {Z, Z});
    for (int j = 1; j <= Y; ++j) std::fprintf(fp, "WL(%d,%d) = %e\n", X / 2, j, zval[X / 2][j][Z]);
    for (int i = 1; i <= X; ++i) std::fprintf(fp, "WL(%d,%d) = %e\n", i, Y / 2, zval[i][Y / 2][Z]);
}

FILE* openSurflog(Log& log) {
    FILE* fp = std::fopen("surflog", Iter == 1 ? "w" : "a");
    if (fp) return fp;
    log.close();  // its lines before this one
    failf(-3, "Cannot open file 'surflog'\n");
}

void requireLogAfterMetric() {
    requireLog("cannot open file 'boogie'");
}

// ---------------------------------------------------------------------------
// The 3-D update.
// ---------------------------------------------------------------------------
namespace {

// Squared Froude number of the open water column under top cell (i, j): the
// mean of u2 + v2 over g times its depth. The column ends at a wall on a
// cell's low face or above a blocked cell.
double columnFroude(int i, int j) {
    const int Z = znumber;
    int k0 = Z;
    while (k0 > 2 && WallK[i][j][k0] != 1 && OBlok[i][j][k0 - 1] != 0) --k0;
    double u2 = 0.0, h = 0.0;
    for (int k = k0; k <= Z; ++k) {
        u2 += xvel[i][j][k] * xvel[i][j][k] + yvel[i][j][k] * yvel[i][j][k];
        h += m_dist_z[i][j][k];
    }
    return u2 / ((Z + 1 - k0) * 19.62 * h);
}

// The lowest level of node column (a, b) that stays: the level below the
// highest wall on a low cell face among the four cells around the column,
// or below the highest open cell that stands on a blocked one. A box of
// types 0 and 1 carries no wall on its roof: its cells stretched with the
// surface as the water over it did, and what they grew was taken for water
// (a sill one row long, 0.02 to 0.04 m3 short of what its faces brought
// while a hydrograph raised the flume's surface by 10 cm). Under a box that
// hangs from the surface the open cells keep their heights too (the level
// below the lowest blocked cell of a box that stands on an open one): the
// water under it is no top cell's, and stretched with the surface it came
// and went unseen by faces and count alike (a deck across the flume's
// width made 0.6 m3 in 40 s while its outflow fell to a fifth).
int cornerReference(int a, int b) {
    if (TFSmovewall != 0) return 1;
    auto roof = [](int i, int j, int k) {
        return WallK[i][j][k] == 1 || (k > 2 && (OBlok[i][j][k] == 0) != (OBlok[i][j][k - 1] == 0));
    };
    for (int k = znumber; k >= 2; --k)
        if (roof(a, b, k) || roof(a + 1, b, k) || roof(a, b + 1, k) || roof(a + 1, b + 1, k)) return k - 1;
    return 1;
}

// The slope limit: corrections a that bring every edge of the cell whose
// level difference after the moves exceeds TFSuslope times its length back
// to that slope, half of the excess on each end.
void slopeCorrections(int i, int j, const double top[4], const double move[4], double a[4]) {
    struct Edge {
        Corner x, y;
        double length;
    };
    const Edge edges[] = {{A, C, LineI[i][j]}, {B, D, LineI[i][j - 1]}, {A, B, LineJ[i][j]}, {C, D, LineJ[i - 1][j]}};
    for (const Edge& e : edges) {
        const double diff = (top[e.x] - top[e.y]) + (move[e.x] - move[e.y]);
        const double limit = TFSuslope * e.length;
        if (std::fabs(diff) <= limit) continue;
        const double excess = diff > 0 ? diff - limit : diff + limit;
        a[e.x] -= 0.5 * excess;
        a[e.y] += 0.5 * excess;
    }
}

// The weights of top cell (i, j) before the position rules; F its squared
// Froude number.
void topCellWeights(int i, int j, double F, double w[4]) {
    const int Z = znumber;
    if (TFSfroudeforward != 1 || F < 1e-20) {  // at rest the spread would be unbounded: equal shares
        for (int c = 0; c < 4; ++c) w[c] = 0.25;
        return;
    }
    directionalWeights(i, j, xvel[i][j][Z], yvel[i][j][Z], F >= 1.0 ? 1e-7 : 100.0 / F, TFSdiffratio, w);
}

}  // namespace

// The moves of the corners of a top cell: each takes its weight's share w
// of the cell's change dz, a corner that would fall below the minimum depth
// md (its depth above its reference level `depth`) held at it (cornerMove).
// What a held corner did not take of the cell's fall (or took beyond its
// share of a rise) the corners not held take, one level for all, so that
// the corners (their water areas `area`) get the water the cell's faces
// brought. A held corner alone made that water: a node on the lee face of
// a box at the wall, which only the cell behind the box moves, sank to the
// minimum depth under that cell's loss, and the cell, its corners showing
// little of the loss, kept draining: 0.27 m3 made in 150 s of a rising
// hydrograph, up to 0.005 m3 a step.
void cornerMoves(const double w[4], double dz, const double depth[4], const double area[4], double md,
                 double move[4]) {
    constexpr int kPasses = 4;  // a pass that holds no further corner leaves no excess
    bool held[4];
    for (int c = 0; c < 4; ++c) {
        move[c] = cornerMove(w[c], dz, depth[c], md);
        held[c] = move[c] != w[c] * dz;
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        double excess = 0.0, free = 0.0;
        for (int c = 0; c < 4; ++c) {
            excess += area[c] * (move[c] - w[c] * dz);
            if (!held[c]) free += area[c];
        }
        if (excess == 0.0 || !(free > 0.0)) return;  // every corner held: the step check weighs what is left
        for (int c = 0; c < 4; ++c) {
            if (held[c]) continue;
            move[c] -= excess / free;
            if (move[c] + depth[c] < md) {
                move[c] = md - depth[c];
                held[c] = true;
            }
        }
    }
}

namespace {

// mdT: 0.01 of the middle grid line's length over xnumber.
double downstreamMinimumDepth() {
    double L = 0.0;
    for (int i = 2; i <= xnumber; ++i) L += m_dist_x[i][ynumber / 2 + 1][znumber];
    return 0.01 * L / xnumber;
}

// The Manning level of the upstream node line: the level at node line 2
// plus the friction slope V2 / (M2 h^1.333333) over one cell length.
double manningHead(double V, double halfLength, double h) {
    if (!(h > 0.0)) return 0.0;
    const double head = 2.0 * V * V * halfLength / (ManningInit * ManningInit * std::pow(h, 1.333333));
    return std::isfinite(head) ? head : 0.0;
}

// The plan area of node column (a, b) that open top cells stand on: its
// water area (nodeArea where no blocked top cell touches it).
double openNodeArea(int a, int b) { return nodeArea(a, b, true); }

// openNodeArea of every node column of the first two node lines, [a *
// (ynumber + 1) + b]: the water the inlet line's levels move. Counted over
// the whole plan of a node beside a box in the first cell row, a level took
// twice its water from line 2 and the end's balance counted it as brought
// (a box over the first row's middle cells lost 0.036 m3 in 10 s from the
// start-up, each step within the step check; continued from its steady flow
// the first step ended 3).
std::vector<double> inletNodeAreas() {
    std::vector<double> areas(static_cast<std::size_t>(xnumber + 1) * (ynumber + 1), 0.0);
    for (int a = 1; a <= std::min(2, xnumber); ++a)
        for (int b = 1; b <= ynumber; ++b) areas[static_cast<std::size_t>(a) * (ynumber + 1) + b] = openNodeArea(a, b);
    return areas;
}

// Node column (1, j) to `level` and the columns b of line 2 that `gives`
// picks by the same shift d, d such that they keep their water: the level
// rule gives the upstream line its height above the next line, the water it
// takes comes from the next line (the discharge through the upstream face
// stays what enters).
template <class Gives>
void shiftFromLine2(Log& log, int j, double level, Gives gives) {
    const int Y = ynumber, Z = znumber;
    double a2 = 0.0;
    for (int b = 1; b <= Y; ++b)
        if (gives(b)) a2 += openNodeArea(2, b);
    const double a1 = openNodeArea(1, j);
    const double d = a1 + a2 > 0.0 ? -a1 * (level - zval[1][j][Z]) / (a1 + a2) : 0.0;
    for (int b = 1; b <= Y; ++b)
        if (gives(b)) moveCorner(zval[2][b], cornerReference(2, b), Z, d);
    stretchColumnTo(log, "upstream", 1, j, level + d, TFSminDepth);
}

// Node column (1, j) to `level`, column (2, j) giving the water it takes.
void manningPair(Log& log, int j, double level) {
    shiftFromLine2(log, j, level, [j](int b) { return b == j; });
}

// Node column (1, j) to `head` above node line 2 as manningPair does, but
// where column (2, j) bounds a blocked top cell (the upstream face of a box
// near the inlet) above the mean of the columns of line 2 in the water,
// which give it the water it takes. A box's face node moves with the open
// cells beside it alone and drifts; the inlet line leaning on it, and
// feeding it what it took, stood 33 cm off its steady surface.
// Whether node column (2, b) bounds a blocked top cell of the first two
// cell rows.
bool boundsBlockedTop(int b) {
    const int Y = ynumber, Z = znumber;
    for (int ci = 2; ci <= std::min(3, xnumber); ++ci)
        for (int cj = std::max(b, 2); cj <= std::min(b + 1, Y); ++cj)
            if (OBlok[ci][cj][Z] == 0) return true;
    return false;
}

// The mean top level of the columns of line 2 that bound no blocked top
// cell (n of them).
double freeLine2Level(int& n) {
    const int Y = ynumber, Z = znumber;
    double level = 0.0;
    n = 0;
    for (int b = 1; b <= Y; ++b)
        if (!boundsBlockedTop(b)) {
            level += zval[2][b][Z];
            ++n;
        }
    return n > 0 ? level / n : 0.0;
}

// Node column (1, j) to `level`, its water from column (2, j), or from the
// columns of line 2 in the water where (2, j) bounds a box.
void inletPairTo(Log& log, int j, double level) {
    int n = 0;
    if (boundsBlockedTop(j)) freeLine2Level(n);
    if (n == 0) {
        manningPair(log, j, level);
        return;
    }
    shiftFromLine2(log, j, level, [](int b) { return !boundsBlockedTop(b); });
}

void manningPairBesideBoxes(Log& log, int j, double head) {
    const int Z = znumber;
    int n = 0;
    const double level = boundsBlockedTop(j) ? freeLine2Level(n) : 0.0;
    if (n == 0) {
        manningPair(log, j, zval[2][j][Z] + head);
        return;
    }
    shiftFromLine2(log, j, level + head, [](int b) { return !boundsBlockedTop(b); });
}

void upstreamManningLevels(Log& log) {
    const int Y = ynumber, Z = znumber;
    if (IONo == 0 || TFSflagUpwater == 1) {
        double Q = 0.0, area = 0.0, h = 0.0, L = 0.0, Hm = 0.0;
        for (int j = 2; j <= Y; ++j) {
            for (int k = 2; k <= Z; ++k) {
                Q += flow1[1][j][k];
                area += m_ar_x[1][j][k];
            }
            h += zval[1][j][Z] - zval[1][j][1];
            L += m_dist_x[2][j][Z];
        }
        for (int j = 1; j <= Y; ++j) Hm += zval[2][j][Z];
        const double V = area > 0.0 ? 0.001 * Q / area : 0.0;
        const double Hup = Hm / Y + manningHead(V, L / (Y - 1), h / (Y - 1));
        // One level for the line: line 2 shifts as a whole, by the water the
        // line 1 takes over all its columns.
        double take = 0.0, areas = 0.0;
        for (int j = 1; j <= Y; ++j) {
            take += openNodeArea(1, j) * (Hup - zval[1][j][Z]);
            areas += openNodeArea(1, j) + openNodeArea(2, j);
        }
        const double d = areas > 0.0 ? -take / areas : 0.0;
        for (int j = 1; j <= Y; ++j) moveCorner(zval[2][j], cornerReference(2, j), Z, d);
        upstreamLevels(log, Hup + d, TFSminDepth);
        return;
    }
    const std::vector<double> shown = column_gaps::inletLevels();
    for (int j = 1; j <= Y; ++j) {
        if (!shown.empty() && std::isfinite(shown[static_cast<std::size_t>(j)])) {
            inletPairTo(log, j, shown[static_cast<std::size_t>(j)]);
            continue;
        }
        const int jj = std::max(j, 2);
        double s = 0.0;
        for (int k = 2; k <= Z; ++k) s += flow1[1][jj][k] / m_ar_x[1][jj][k];
        const double V = 0.001 / (Z - 1) * s;
        const double depth = zval[1][j][Z] - zval[1][j][1];
        manningPairBesideBoxes(log, j, manningHead(V, m_dist_x[1][jj][Z], depth));
    }
}

// The upstream line: the level of the series where it gives one (with F 107
// 0), else the Manning level.
void upstreamLevels3D(Log& log) {
    double h;
    if (TFSflagUpwater == 0 && seriesLevelNow(TimeInHinn, h))
        upstreamLevels(log, h, TFSminDepth);
    else
        upstreamManningLevels(log);
}

// The held downstream level (heldDownstreamLevel), where there is one.
void downstreamLevels3D(Log& log, double mdT) {
    double h;
    if (!heldDownstreamLevel(h)) return;
    LoweredBeds lowered;
    downstreamLevels(h, mdT, lowered);
    lowered.report(log, mdT);
}

struct Report {
    double F1o = 0.0, F2o = 0.0, F1 = 0.0, F2 = 0.0, ratio = 1.0;
    // What the end faces carried in the step (kg/s): the face fluxes of the
    // continuity plus the water the given levels of the end node lines put
    // in or took out.
    double in = 0.0, out = 0.0;
    std::string notes;
};

// The reference level of every node column, ref[a * (ynumber + 1) + b].
std::vector<int> cornerReferences() {
    std::vector<int> ref(static_cast<std::size_t>(xnumber + 1) * (ynumber + 1), 1);
    for (int a = 1; a <= xnumber; ++a)
        for (int b = 1; b <= ynumber; ++b) ref[static_cast<std::size_t>(a) * (ynumber + 1) + b] = cornerReference(a, b);
    return ref;
}

// The discharge (m3/s) that the openings of end face `side` carry along the
// flow at the present time (openingDischarge): what enters through the
// upstream face (1), what leaves through the downstream face (-1).
double endFaceOfOpeningsNow(int side) {
    double q = 0.0;
    for (int r = 1; r <= IONo; ++r)
        if (IO[r].side == side) q += (IO[r].type == (side > 0 ? 0 : 1) ? 1.0 : -1.0) * std::fabs(openingDischarge(r));
    return q;
}

// Under the D records every opening carries its own discharge: the end rows
// are rescaled to what the openings of their faces carry now (an end whose
// openings carry nothing keeps the discharge its face carried in the step),
// the side openings take theirs from the boundary values.
void openingEndRows(Report& rep) {
    const int X = xnumber, Z = znumber;
    const double qin = endFaceOfOpeningsNow(1), qout = endFaceOfOpeningsNow(-1);
    const double rin = qin > 0.0 ? seriesFactor(rep.notes, qin, rep.F1, "upstream") : rescaleFactor(rep.F1o, rep.F1);
    const double rout =
        qout > 0.0 ? seriesFactor(rep.notes, qout, rep.F2, "downstream") : rescaleFactor(rep.F2o, rep.F2);
    scaleICells(1, 2, Z, rin);
    scaleICells(X, 2, Z, rout);  // the last interior row: the boundary routine copies it outward
    rep.ratio = rout;
}

void boundaryVelocitiesTFS(Report& rep) {
    const int X = xnumber, Z = znumber;
    rep.F1 = iFaceDischarge(1, 1, 2, Z);
    rep.F2 = iFaceDischarge(X, X + 1, 2, Z);
    if (X > 1) sideCells(2, Z);
    double rin = rescaleFactor(rep.F1o, rep.F1);
    rep.ratio = rin;
    // Without a series the values of control hold: the discharge of the
    // openings (or W 1) through the upstream face is imposed each step, as a
    // series of one record would, so that the moving surface cannot drift it
    // away.
    const bool series = seriesGivesFlow();  // M records alone give none
    if (series ? !(TimeInTime[0] < stime) : !(stime > 0.0)) return;
    // Where the records' inflow drives the side inflows (no opening on the
    // upstream face), the end rows carry what the openings of their faces
    // carry, as under the D records.
    if (FlagDischargeTime != 0 || (series && seriesDrivesSideInflows())) {
        openingEndRows(rep);
        return;
    }
    double q = 0.0;
    const bool inflowGiven = series ? seriesInflow(stime, q) : (q = endFaceOfOpenings(1)) > 0.0;
    if (!series && !inflowGiven) return;
    if (inflowGiven) rin = seriesFactor(rep.notes, q, rep.F1, "upstream");
    double rout = rin;
    const bool outflowGiven = series && seriesOutflow(stime, q);
    if (outflowGiven) rout = seriesFactor(rep.notes, q, rep.F2, "downstream");
    scaleICells(1, 2, Z, rin);
    scaleICells(X, 2, Z, rout);  // the last interior row: the boundary routine copies it outward
    rep.ratio = outflowGiven ? rout : rin;
}

// Block joints. The first cell row of an attached block meets a run of
// host columns of the main block with its low i-face: that face is the host
// column's side face (j = 1 or ynumber), which carries the joint flux, and
// its low corners are the host column's wall nodes; the seam face i - 1
// holds no flux and the node line i - 1 belongs to the block before it
// (seam_cells.h gives a joint cell's host column and that inflow).

// Whether node column (i, 1) (lowWall) or (i, ynumber) of host column i
// stands on a joint: the wall of host cell i meets an attached block there.
bool jointWall(int i, bool lowWall) {
    if (MBNo <= 0) return false;
    return (lowWall ? Pj1MultiBlock[i][0] : Pj2MultiBlock[i][0]) != 0;
}

}  // namespace

void jointShares(int i, int j, const std::vector<double>& areas, double w[4]) {
    double taken = 0.0;
    for (const Corner c : {A, B, C, D}) {
        int a, b;
        topCellCorner(i, j, c, a, b);
        taken += w[c] * areas[static_cast<std::size_t>(a) * (ynumber + 1) + b];
    }
    if (!(taken > 0.0)) return;
    const double f = m_armap[i][j] / taken;
    for (int c = 0; c < 4; ++c) w[c] *= f;
}

bool besideBlockedCells(int i, int j, const std::vector<double>& full, const std::vector<double>& areas) {
    for (const Corner c : {A, B, C, D}) {
        int a, b;
        topCellCorner(i, j, c, a, b);
        const std::size_t n = static_cast<std::size_t>(a) * (ynumber + 1) + b;
        if (areas[n] != full[n]) return true;
    }
    return false;
}

void obstacleShares(int i, int j, const std::vector<double>& full, const std::vector<double>& areas, double w[4]) {
    const double power = std::log2(TFSdampobs);
    double f[4], sum = 0.0;
    for (const Corner c : {A, B, C, D}) {
        int a, b;
        topCellCorner(i, j, c, a, b);
        const std::size_t n = static_cast<std::size_t>(a) * (ynumber + 1) + b;
        f[c] = areas[n] < full[n] ? std::pow(full[n] / areas[n], power) : 1.0;
        sum += w[c] * f[c];
    }
    if (!(sum > 0.0) || !std::isfinite(sum)) return;  // an obstacle weight of 0 at every corner: none
    for (const Corner c : {A, B, C, D}) w[c] *= f[c];
}

void topCellCorner(int i, int j, Corner c, int& a, int& b) {
    a = cornerI(i, c);
    b = cornerJ(j, c);
    if (c == A || c == B) return;
    const int m = seam_cells::hostColumn(i, j);
    if (m == 0) return;
    if (Pi1MultiBlock[i][j][1] == 2) {  // the joint lies on the host's wall j = 1
        a = c == C ? m : m - 1;
        b = 1;
    } else {
        a = c == C ? m - 1 : m;
        b = ynumber;
    }
}

double topCellNetInflow(int i, int j) {
    const int Z = znumber;
    return seam_cells::lowIInflow(i, j, Z) - flow1[i][j][Z] + flow2[i][j - 1][Z] - flow2[i][j][Z] + flow3[i][j][Z - 1];
}

namespace {

// Whether top cell (xnumber, j) stands before a held downstream level: its
// outlet face carries water, so both its downstream corners are held
// (downstreamLevels moves the columns beside such a face).
bool beforeHeldOutlet(int j, bool held) {
    return held && std::fabs(flow1[xnumber][j][znumber]) > 1e-7;
}

// Whether a box blocks a cell of the last two cell rows. There the last
// row's cells keep their corners on the node line before the outlet too (the
// position rules' shares): handed to the held line alone, what the row
// gained or lost left through the outlet unseen by the surface, the line
// before the outlet was left to the row before it, and the row stood on a
// slope it never balanced, 6 to 8 cm down to the outlet at the walls beside a
// pier in the row before the last where the steady surface falls 1.2 cm;
// the whole reach stood 2 cm above the steady surface (a wall box in the
// last two rows 3.5 cm), the pier 5.4 to 5.6 cm off at 300 s, the wall box
// 12 cm. A box farther up keeps the held line's shares: there the row's
// drain from the start-up sank the line before the outlet into a hole.
bool boxByTheOutlet() { return blockedCellInRows(std::max(xnumber - 1, 2), xnumber); }

// Whether open top cell (i, j) is a channel of one cell: no open top cell
// beside it across the flow (a box or a wall on either side).
bool walledIn(int i, int j) {
    const int Z = znumber;
    return OBlok[i][j][Z] != 0 && (j == 2 || OBlok[i][j - 1][Z] == 0) && (j == ynumber || OBlok[i][j + 1][Z] == 0);
}

// Whether the last two cells of column j run as a channel of one cell into
// the outlet (beside a box over the last two rows, between it and a wall or
// another box).
bool channelIntoTheOutlet(int j) { return xnumber >= 4 && walledIn(xnumber, j) && walledIn(xnumber - 1, j); }

}  // namespace

// A cell of the last row before a held downstream level hands its change to
// the held line alone, exactly its water over the corners' water areas: the
// line takes its level back, and what the cell gained or lost leaves or
// enters through the outlet (the end's balance counts it). Handed to the
// node line before it as well, the row's drain, where the outflow left
// faster than the water arrived (a box's backwater filling from the
// start-up while the series held the outflow at the inflow), sank that line
// into a hole below its neighbours, the pressure turned the row's flow
// inwards and the row drained the more: 17 cm deep before a wall box, and
// the run of a pier two cells wide diverged.
void heldOutletShares(int i, int j, const std::vector<double>& areas, double w[4]) {
    w[A] = w[B] = 0.5;
    w[C] = w[D] = 0.0;
    jointShares(i, j, areas, w);
}

namespace {

// Beside a box by the held outlet the last row keeps its corner shares
// (boxByTheOutlet), but the last cell of a channel of one cell into the
// outlet (channelIntoTheOutlet) hands half its change to the held line
// alone (heldOutletShares): with its whole change on the two nodes of the
// line before the outlet, which the channel's cell before it alone moves
// too, those nodes swung from step to step (a pier two cells wide over the
// last two rows, continued from its converged flow, ended 3 at step 269,
// the nodes by its side faces moving +-0.5 mm a step in step; with steps of
// 0.05 s it ran; handed to the held line alone it ran too, but then the
// wall box and the pier in the last row, whose cells are no such channels,
// stood 11 and 7 cm off their steady surfaces for 6 and 3.7).
void walledInLastRowShares(int i, int j, const std::vector<double>& areas, double w[4]) {
    double held[4];
    heldOutletShares(i, j, areas, held);
    for (int c = 0; c < 4; ++c) w[c] = 0.5 * (w[c] + held[c]);
}

// The blocked top cells beside top cell (i, j), face to face.
int blockedNeighbours(int i, int j) {
    const int Z = znumber;
    int n = 0;
    if (i > 2 && OBlok[i - 1][j][Z] == 0) ++n;
    if (i < xnumber && OBlok[i + 1][j][Z] == 0) ++n;
    if (j > 2 && OBlok[i][j - 1][Z] == 0) ++n;
    if (j < ynumber && OBlok[i][j + 1][Z] == 0) ++n;
    return n;
}

// The open top cells around node column (a, b).
int openCellsAround(int a, int b) {
    int n = 0;
    for (int i = std::max(a, 2); i <= std::min(a + 1, xnumber); ++i)
        for (int j = std::max(b, 2); j <= std::min(b + 1, ynumber); ++j) n += OBlok[i][j][znumber] != 0;
    return n;
}

// A top cell with box faces on two sides (a pocket behind two boxes that
// touch at a corner, or in the inner corner of an L) hands its change to
// the corners it shares with open cells alone (jointShares then hands out
// its water exactly). A corner that no other open cell moves took the
// pocket's exchange through its one open face at the obstacle weight and
// drifted with it: the wall node behind such a pair sank 20 cm below the
// steady surface in 60 s.
void skipLoneCornersOfPockets(int i, int j, double w[4]) {
    if (blockedNeighbours(i, j) < 2) return;
    double kept[4], left = 0.0;
    for (const Corner c : {A, B, C, D}) {
        int a, b;
        topCellCorner(i, j, c, a, b);
        kept[c] = openCellsAround(a, b) > 1 ? w[c] : 0.0;
        left += kept[c];
    }
    if (!(left > 0.0)) return;  // no corner shared: the cell keeps its shares
    for (int c = 0; c < 4; ++c) w[c] = kept[c];
}

}  // namespace

void moveTopCells() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    // A corner beside a blocked top cell stands for the water of its open
    // cells alone. There the obstacle weight acts by the share of the
    // corner's plan that is blocked (obstacleShares) and the weights then
    // hand out the cell's water exactly over the water areas of its corners
    // (jointShares). The obstacle rule of the position rules, unscaled,
    // doubled a corner beside each blocked neighbour, four times at a box's
    // corner, and made water from nothing (5 % of what passed the ends in a
    // step beside a box at the wall, a pier two cells wide 0.05 m3 a second).
    const std::vector<double> full = topNodeAreas(), areas = waterNodeAreas(Z);
    double h;
    // The held line takes the last row's change alone but beside a box by the outlet.
    const bool held = heldDownstreamLevel(h), heldAlone = held && !boxByTheOutlet();
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][Z] == 0) continue;
            const double N = topCellNetInflow(i, j);
            const double s = N / (kWaterDensity * m_armap[i][j]);
            const double dz = s * TimeStep;
            // The share of the net inflow that comes through the bottom face.
            double q = std::fabs(flow3[i][j][Z - 1]) / (N + 1e-10);
            q = q >= 0.0 ? std::min(q, 1.0) : 0.0;
            zvel[i][j][Z] = TFStopvelocity * s * q + zvel[i][j][Z] * (1.0 - q * TFStopvelocity);

            const double F = columnFroude(i, j);
            double w[4];
            topCellWeights(i, j, F, w);
            const bool box = besideBlockedCells(i, j, full, areas);
            positionRules(i, j, TFSdampwall, 1.0, Z, w);  // the obstacle weight: obstacleShares
            if (box) obstacleShares(i, j, full, areas, w);
            if (box) skipLoneCornersOfPockets(i, j, w);
            if (MBNo > 0 || box) jointShares(i, j, areas, w);
            if (i == X && beforeHeldOutlet(j, heldAlone))
                heldOutletShares(i, j, areas, w);
            else if (i == X && channelIntoTheOutlet(j) && beforeHeldOutlet(j, held))
                walledInLastRowShares(i, j, areas, w);
            double* col[4];
            int ref[4];
            double top[4], depth[4], area[4], move[4], a[4] = {0.0, 0.0, 0.0, 0.0};
            for (const Corner c : {A, B, C, D}) {
                int ci, cj;
                topCellCorner(i, j, c, ci, cj);
                col[c] = zval[ci][cj];
                ref[c] = cornerReference(ci, cj);
                top[c] = col[c][Z];
                depth[c] = top[c] - col[c][ref[c]];
                area[c] = areas[static_cast<std::size_t>(ci) * (Y + 1) + cj];
            }
            cornerMoves(w, dz, depth, area, TFSminDepth, move);
            if (i >= 3 && i <= X - 2 && TFSuslope > 1e-10 && F < 0.5 && seam_cells::hostColumn(i, j) == 0)
                slopeCorrections(i, j, top, move, a);
            for (const Corner c : {A, B, C, D}) moveCorner(col[c], ref[c], Z, move[c] + a[c]);
        }
}

// A moved surface carries the pressure of its columns with it: every cell
// of a column takes 9810 (ds - dc) on its pressure, ds the change of the
// column's mean corner surface level and dc that of the cell's centre, so
// that the pressure below a raised surface stays hydrostatic. `old` holds
// the node levels before the move.
void columnPressures(const std::vector<double>& old) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    auto dz = [&](int a, int b, int k) { return zval[a][b][k] - old[static_cast<std::size_t>(zval.offset(a, b, k))]; };
    auto mean = [&](int i, int j, int k) {
        double sum = 0.0;
        for (const Corner c : {A, B, C, D}) {
            int a, b;
            topCellCorner(i, j, c, a, b);
            sum += dz(a, b, k);
        }
        return 0.25 * sum;
    };
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            const double ds = mean(i, j, Z);
            double below = mean(i, j, 1);
            for (int k = 2; k <= Z; ++k) {
                const double above = mean(i, j, k);
                Pres[i][j][k] += kWaterDensity * kGravity * (ds - 0.5 * (below + above));
                below = above;
            }
        }
}

double surfaceWater(int top, int level) {
    const std::vector<double> areas = waterNodeAreas(level);
    double v = 0.0;
    for (int a = 1; a <= xnumber; ++a)
        for (int b = 1; b <= ynumber; ++b) v += areas[static_cast<std::size_t>(a) * (ynumber + 1) + b] * zval[a][b][top];
    if (level != top) return v;
    // The blocked cells under the surface of an open column hold no water.
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (OBlok[i][j][top] == 0) continue;
            for (int k = 2; k < top; ++k) {
                if (OBlok[i][j][k] != 0) continue;
                for (const Corner c : {A, B, C, D}) {
                    int a, b;
                    topCellCorner(i, j, c, a, b);
                    v -= 0.25 * m_armap[i][j] * (zval[a][b][k] - zval[a][b][k - 1]);
                }
            }
        }
    return v;
}

double sideWallsInflow(int kFirst, int kLast) {
    const int X = xnumber, Y = ynumber;
    double q = 0.0;
    for (int i = 2; i <= X; ++i)
        for (int k = kFirst; k <= kLast; ++k) {
            if (!jointWall(i, true)) q += flow2[i][1][k];
            if (!jointWall(i, false)) q -= flow2[i][Y][k];
        }
    return q;
}

bool stepKeepsWater(double waterBefore, int top, int level, const EndWater& ends, double sides) {
    constexpr double kShare = 0.05;    // of the water that passed the ends in the step
    constexpr double kRounding = 1e-6; // m3 a m2 of plan: the water of a level's rounding
    const double perStep = TimeStep / kWaterDensity;  // m3 of a kg/s in a step
    const double through = std::max({std::fabs(ends.F1o), std::fabs(ends.F2o), std::fabs(sides)}) * perStep;
    const double gained = surfaceWater(top, level) - waterBefore, brought = (ends.in - ends.out + sides) * perStep;
    double plan = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            if (OBlok[i][j][level] != 0) plan += m_armap[i][j];
    const double tolerance = kShare * through + kRounding * plan;
    if (std::fabs(gained - brought) <= tolerance) return true;
    // A flow read by R without its surface stands on another surface than
    // the one the run started from: shorter steps do not help there.
    const std::string help =
        stepFailureHelp("take shorter time steps, F 33, or more inner iterations, its second value");
    logf("Error, time step %ld %s %.4g m3 of water: the surface gained %.4g m3 where its faces and openings brought "
         "%.4g m3 (the tolerance %.2g m3, 5 %% of the %.4g m3 that passed the ends): the flow of the step no "
         "longer carries its water (%s)\n",
         Iter, gained > brought ? "created" : "lost", std::fabs(gained - brought), gained, brought, tolerance, through,
         help.c_str());
    setMessage("Time step does not keep its water");
    noteNumericalFailure();
    return false;
}

namespace {

// The water that enters the 3-D domain through its side walls, bed and
// surface openings (kg/s).
double sideOpeningsInflow() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    double q = sideWallsInflow(2, Z);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) q += flow3[i][j][1] - flow3[i][j][Z];
    return q;
}

// The mean top level of node line i.
double lineLevel(int i) {
    double z = 0.0;
    for (int j = 1; j <= ynumber; ++j) z += zval[i][j][znumber];
    return z / ynumber;
}

// The cells of the last row carry the water that leaves through the
// downstream face. Where the outflow is forced faster than the water
// arrives, the node line before the outlet sinks into a hole below its two
// neighbours and those cells run inwards, water entering through the outlet
// against the flow: by more than a few per cent of the discharge through
// the ends (F1o, F2o), the flow no longer carries its discharge. (A wave
// reflected at the outlet turns those cells too, but raises that line.)
// A held level that rises fills the domain through the outlet: the cells
// run inwards and the domain keeps what they carry in (what the ends
// carried, in - out, at least as much), during the rise and after it while
// the water runs on, and the node line before the outlet may sink a hair
// below a neighbour where a box flattens the profile (a T with a box beside
// its joint under a rise of 0.1 m in 20 s: by microns at step 175, the
// domain gaining 763 kg/s while those cells carried 455 kg/s in). That
// fill passes; inward cells while the domain keeps less are still caught.
bool outletCarriesOutflow(double F1o, double F2o, double in, double out) {
    constexpr double kShare = 0.05;
    if (!(F2o > 0.0) || xnumber < 3) return true;
    const double row = iFaceDischarge(xnumber, xnumber, 2, znumber);
    if (row >= -kShare * std::max(F2o, std::fabs(F1o)) || in - out >= -row) return true;
    const double hole = lineLevel(xnumber - 1);
    if (!(hole < lineLevel(xnumber) && hole < lineLevel(xnumber - 2))) return true;
    logf("Error, time step %ld: the cells before the outlet carry %.1f kg/s into the domain while %.1f kg/s leave "
         "through the downstream face: the flow of the step no longer carries its discharge (take shorter time steps, "
         "F 33, or more inner iterations, its second value)\n",
         Iter, -row, F2o);
    setMessage("Flow enters through the outlet");
    noteNumericalFailure();
    return false;
}

// The water of the domain (m3): the open cells' plan over the depths of their
// corners.
double domainWater() {
    const std::vector<double> areas = waterNodeAreas(znumber);
    double v = 0.0;
    for (int a = 1; a <= xnumber; ++a)
        for (int b = 1; b <= ynumber; ++b)
            v += areas[static_cast<std::size_t>(a) * (ynumber + 1) + b] * (zval[a][b][znumber] - zval[a][b][1]);
    return v;
}

// Where the last row drains faster than the water arrives, the held level
// of the outlet line feeds the domain what it lacks (F2o - out, kg/s). A
// backwater filling behind a box from the start-up, or a rising
// hydrograph, keeps that water: the domain gains what was fed. An outflow
// forced beyond what arrives takes it out again, step after step: once, over
// steps in a row each fed by more than a few per cent of the discharge,
// more water has left through the downstream face than entered (F2o - in)
// than the whole domain holds, that is no backwater passing but a flow
// that no longer carries its discharge.
bool outletFeedPasses(double F1o, double F2o, double in, double out) {
    constexpr double kShare = 0.05;
    const double feed = F2o - out;
    if (!(feed > kShare * std::max(F2o, std::fabs(F1o)))) {
        OutletFeedThrough = 0.0;
        OutletFeedSteps = 0;
        return true;
    }
    if (OutletFeedPass + 1 != Iter) {
        OutletFeedThrough = 0.0;
        OutletFeedSteps = 0;
    }
    OutletFeedThrough += (F2o - in) * TimeStep / kWaterDensity;
    ++OutletFeedSteps;
    OutletFeedPass = Iter;
    const double holds = domainWater();
    if (!(OutletFeedThrough > holds)) return true;
    logf("Error, time step %ld: the held level of the outlet line has fed the domain for %ld steps, %.1f kg/s in "
         "this one while %.1f kg/s leave through the downstream face, and %.4g m3 more left there than entered, more "
         "than the %.4g m3 the domain holds: the flow no longer carries its discharge (the outflow leaves faster "
         "than the water arrives: give the I or J records an outflow that the inflow carries, or -1 to let it "
         "follow the flow)\n",
         Iter, OutletFeedSteps, feed, F2o, OutletFeedThrough, holds);
    setMessage("Flow enters through the outlet");
    noteNumericalFailure();
    return false;
}

// The water areas of the outlet line's node columns where a box stands in
// the last cell row (empty elsewhere: each column's plan). A held line
// moves a corner of a box cell with its open cells, whose water alone the
// step counts: taken at its whole plan, the line's change at the start-up
// of a pier in the last row took 0.0063 m3 out that never left, and the
// first step ended 3 ("Time step does not keep its water").
std::vector<double> outletLineWaterAreas() {
    for (int j = 2; j <= ynumber; ++j)
        if (OBlok[xnumber][j][znumber] == 0) return waterNodeAreas(znumber);
    return {};
}

// Beside a box in the last cell row of a free outlet, the two outlet corners
// of the open last-row cell next to it lose a share of their difference each
// step, the water they hold kept: the cell sees only their mean, the damping
// along the outlet line passes over the node on the box's face, and the
// face nodes that follow their columns stop before the outlet line. Left so,
// the pair split: 8 cm above and 9.8 cm below the steady surface beside a
// pier in the last row at 300 s, the wall box in the last two rows 8.1 cm
// off (1.5 and 4.6 cm so; a share of 0.05 the same). A held line takes its
// level back every step and needs none of it.
// Node columns (a, face) and (a, other) lose the share kShare of their
// difference, the water they hold kept (their water areas `areas`).
void evenNodePair(int a, int face, int other, const std::vector<double>& areas, const std::vector<int>& ref) {
    constexpr double kShare = 0.01;
    const int Y = ynumber, Z = znumber;
    const double af = areas[static_cast<std::size_t>(a) * (Y + 1) + face],
                 ao = areas[static_cast<std::size_t>(a) * (Y + 1) + other];
    if (!(af > 0.0) || !(ao > 0.0)) return;
    const double gap = zval[a][face][Z] - zval[a][other][Z];
    const double water = kShare * gap * af * ao / (af + ao);
    moveCorner(zval[a][face], ref[static_cast<std::size_t>(a) * (Y + 1) + face], Z, -water / af);
    moveCorner(zval[a][other], ref[static_cast<std::size_t>(a) * (Y + 1) + other], Z, water / ao);
}

void outletPairsBesideBoxes(const std::vector<int>& ref) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    double h;
    if (OutBlockNo <= 0 || MBNo > 0 || heldDownstreamLevel(h)) return;
    const std::vector<double> areas = waterNodeAreas(Z);
    for (int j = 2; j <= Y; ++j) {
        if (OBlok[X][j][Z] == 0) continue;
        const bool low = j > 2 && OBlok[X][j - 1][Z] == 0, high = j < Y && OBlok[X][j + 1][Z] == 0;
        if (low == high) continue;  // none beside it, or one each side: no free corner
        evenNodePair(X, high ? j : j - 1, high ? j - 1 : j, areas, ref);
    }
}

// The same for the two nodes of the line before the outlet between a cell
// of the last row and the one before it that both stand walled in (by a
// box over the last two rows, or a box and a wall): the two cells see only
// the pair's mean, and no other open cell touches either node. Left so,
// beside a pier two cells wide over the last two rows under a held level
// the wall node stood 9 cm above its steady surface and the box's face
// node beside it 1.5 cm below, where the steady surface stands them level.
void channelPairsBeforeTheOutlet(const std::vector<int>& ref) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (OutBlockNo <= 0 || MBNo > 0 || X < 4) return;
    std::vector<double> areas;
    for (int j = 2; j <= Y; ++j) {
        if (!channelIntoTheOutlet(j)) continue;
        if (areas.empty()) areas = waterNodeAreas(Z);
        evenNodePair(X - 1, j, j - 1, areas, ref);
    }
}

// The open cells of a last-row column under a blocked top cell (a deck or
// a hanging pier by the outlet) have no surface to store water in: what
// arrives through their other faces leaves through their outlet face. The
// end's discharge stands on the outlet cells' values, which the inner
// iterations had not yet brought to what the closed cells pass: beside a
// deck across the last row 744 kg/s arrived where 1000 kg/s left at the
// first step from the start-up, the surface before the deck rose by the
// difference that had left unseen, and the step ended 3 ("created 0.0275
// m3"). The next step's end rows take the given discharge again; the raised
// surface before the box drives what it holds through.
// A box over several rows up to the outlet closes them all: row by row
// downstream, each closed cell's face towards the outlet carries what it
// receives.
void closedOutletCellsPass() {
    const int X = xnumber, Z = znumber;
    if (OutBlockNo <= 0) return;
    for (int j = 2; j <= ynumber; ++j) {
        int first = X + 1;
        while (first > 2 && OBlok[first - 1][j][Z] == 0) --first;
        for (int i = first; i <= X; ++i)
            for (int k = 2; k < Z; ++k) {
                if (OBlok[i][j][k] == 0) continue;
                flow1[i][j][k] = seam_cells::lowIInflow(i, j, k) + flow2[i][j - 1][k] - flow2[i][j][k] +
                                 flow3[i][j][k - 1] - flow3[i][j][k];
            }
    }
}

}  // namespace

}  // namespace surface_detail

using namespace surface_detail;

void surface_tfs() {
    const int Y = ynumber, Z = znumber;
    Log log;  // ends the run with -3 when `boogie` cannot be opened
    const double mdT = downstreamMinimumDepth();

    const std::vector<double> levelsBefore(zval.data(), zval.data() + zval.size()), topBefore = topLevels(Z);
    const double waterBefore = surfaceWater(Z, Z);
    moveTopCells();
    const std::vector<double> gapsBefore = column_gaps::keepTopColumnGaps(topBefore);
    if (!gapsBefore.empty()) column_gaps::showSmoothGaps(cornerReferences());
    column_gaps::faceNodesFollowColumns(cornerReferences());
    column_gaps::nodesFollowColumnLevels(cornerReferences());
    outletPairsBesideBoxes(cornerReferences());
    channelPairsBeforeTheOutlet(cornerReferences());
    const std::vector<double> upBefore = lineLevels(1, Z), nextBefore = lineLevels(2, Z),
                              downBefore = lineLevels(xnumber, Z);
    upstreamLevels3D(log);
    downstreamLevels3D(log, mdT);
    closedOutletCellsPass();
    Report rep;
    for (int j = 2; j <= Y; ++j)
        for (int k = 2; k <= Z; ++k) {
            rep.F1o += flow1[1][j][k];
            rep.F2o += flow1[xnumber][j][k];
        }
    const double levelWater = kWaterDensity / TimeStep;  // kg/s of a m3 in a step
    const std::vector<double> inletAreas = inletNodeAreas();
    rep.in = rep.F1o + levelWater * (lineVolumeChange(1, Z, upBefore, &inletAreas) +
                                     lineVolumeChange(2, Z, nextBefore, &inletAreas));
    const std::vector<double> outletAreas = outletLineWaterAreas();
    rep.out = rep.F2o - levelWater * lineVolumeChange(xnumber, Z, downBefore, outletAreas.empty() ? nullptr : &outletAreas);
    double h;
    dampNodeSawtooth(Z, Z, true, heldDownstreamLevel(h), cornerReferences(), true);
    log.close();
    if (!stepKeepsWater(waterBefore, Z, Z, {rep.F1o, rep.F2o, rep.in, rep.out}, sideOpeningsInflow()) ||
        !outletCarriesOutflow(rep.F1o, rep.F2o, rep.in, rep.out) ||
        !outletFeedPasses(rep.F1o, rep.F2o, rep.in, rep.out)) {
        std::copy(levelsBefore.begin(), levelsBefore.end(), zval.data());  // the files keep the last good surface
        return;
    }
    columnPressures(levelsBefore);
    column_gaps::topColumnGapPressures(gapsBefore);
    flowSteps.metric();
    flowSteps.smetric();
    requireLogAfterMetric();
    Log again;
    boundaryVelocitiesTFS(rep);
    again.write(rep.notes.c_str());
    if (FlagPrint == 0) {
        again.printf("Inflow ratio change for outflow = %lf\n", rep.ratio);
        again.printf("Flux1o = %e, Flux1 = %e, Flux2 = %e\n", rep.in, iFaceDischarge(1, 1, 2, Z), rep.out);
    }
    again.close();
    if (endSectionLost(rep.F1o, rep.F1, rep.F2o, rep.F2) || surfaceFlips(topBefore, Z)) return;
    flowSteps.startup();
    flowSteps.boundary();
    flowSteps.waterflow();

    Log last;
    if (FlagPrint == 0) std::fclose(openSurflog(last));
}

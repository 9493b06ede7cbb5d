// The levels the columns of the transient surface keep beyond their corners.
#include "surface2d/column_gaps.h"

#include <algorithm>
#include <cmath>

#include "control/constants.h"
#include "control/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "surface2d/seam_cells.h"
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

}  // namespace

double gapShare(double dt, double depth, double speed, double width) {
    const double Cr = dt * (std::sqrt(kGravity * std::max(depth, 0.0)) + speed) / std::max(width, 1e-10);
    return std::min(kGapShare, kGapCourant / std::max(Cr * Cr, 1e-20));
}

bool topColumnsKeepGaps() { return columnsStoreWater() && (MBNo > 0 || OutBlockNo > 0); }

std::vector<double> keepTopColumnGaps(const std::vector<double>& before) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (!topColumnsKeepGaps()) return {};
    const std::size_t n = static_cast<std::size_t>(X + 1) * (Y + 1);
    if (ColumnLevelGaps.size() != n) ColumnLevelGaps.assign(n, 0.0);
    const std::vector<double> old = ColumnLevelGaps;
    const std::vector<char> keep = gapColumns();
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][Z] == 0 || !keep[at(i, j)]) continue;
            ColumnLevelGaps[at(i, j)] += topColumnShare(i, j) * (topCellRise(i, j) - cornersSeen(i, j, before));
        }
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
    const std::vector<char> keep = gapColumns();
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            if (OBlok[i][j][Z] == 0 || !keep[at(i, j)]) continue;
            double shown = 0.0;
            forCorners(i, j, [&](int a, int b) { shown += 0.25 * lift[at(a, b)]; });
            ColumnLevelGaps[at(i, j)] -= shown;
        }
    for (int a = 1; a <= X; ++a)
        for (int b = 1; b <= Y; ++b)
            if (lift[at(a, b)] != 0.0) surface_detail::moveCorner(zval[a][b], ref[at(a, b)], Z, lift[at(a, b)]);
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

// The transient surface of the depth-averaged model on the Manning channel
// of the driver: from its steady state the driver goes on with time steps
// and F 36 1, the surface moving by the continuity of each column.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/engine.h"
#include "control/state.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "grid/grid.h"
#include "grid/state.h"
#include "surface2d/channel2d.h"
#include "surface2d/surface2d.h"
#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;
using namespace channel2d;

namespace {

double planeVolume() {
    double v = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) v += 2.0 * m_armap[i][j] * m_dist_z[i][j][0];
    return v;
}

// The water balance of the steps, kept when each step of the surface asks
// for the 3-D boundary values after its moves and the new geometry.
struct Balance {
    double volume0 = 0.0, sum = 0.0;
    int steps = 0;
    double worst = 0.0;  // largest relative difference of volume and running sum
    std::vector<double> volumes;  // after each step's moves
};
Balance balance;

void balancedBoundary() {
    double in = 0.0;
    for (int j = 2; j <= ynumber; ++j) in += flow1[1][j][0] - flow1[xnumber][j][0];
    for (int i = 2; i <= xnumber; ++i) in += flow2[i][1][0] - flow2[i][ynumber][0];
    balance.sum += in * TimeStep / 1000.0;
    ++balance.steps;
    const double want = balance.volume0 + balance.sum;
    balance.worst = std::max(balance.worst, std::fabs(planeVolume() / want - 1.0));
    balance.volumes.push_back(planeVolume());
    boundary();
}

// The steady channel, then `steps` time steps of `dt` with F 36 1.
void goTransient(const Channel& c, double dt, long steps) {
    ASSERT_TRUE(runChannel(c).converged);
    TimeStep = dt;
    FlagTFS = 1;
    ASSERT_EQ(sialloc(), 0);  // the earlier time levels and the series
    TransInnerIter = 30;
    TimeBreakLimit = 1e-3;
    iterGlobalMax = steps;
    balance = Balance{planeVolume(), 0.0, 0, 0.0, {}};
    flowSteps.boundary = balancedBoundary;
    std::filesystem::remove("boogie");
}

class SurfaceTFS2DChannel : public EngineTest {};

// The plane pressure of the update carries the bed slope: the channel keeps
// its normal depth, the downstream level held there by the series.
TEST_F(SurfaceTFS2DChannel, ManningChannelKeepsItsNormalDepth) {
    Channel c;
    c.level = manningNormalDepth(c);
    goTransient(c, 2.0, 300);
    // The downstream level of the series: the normal depth over the bed at 0.
    TimeInNo = 1;
    TimeInTime[0] = 0.0;
    TimeInHinn[0] = QDinn[0][1] = -1.0;
    TimeInHout[0] = c.level;
    QDinn[0][0] = c.q;
    ASSERT_EQ(exitCodeOf(WaterSolve2D), kNoExit) << readFile("boogie");
    ASSERT_EQ(FlagErrorBreak, 0);
    const double hn = manningNormalDepth(c);
    double worst = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) worst = std::max(worst, std::fabs(depth(i, j) / hn - 1.0));
    std::printf("2-D transient: depth off h_n by %.4f, sections off by %.4f\n", worst, worstPlaneSection(c));
    EXPECT_LT(worst, 0.02);
    EXPECT_EQ(balance.steps, 300);
    EXPECT_EQ(readLines("surflog").size(), static_cast<size_t>(300 * (xnumber + ynumber)));
}

// The largest difference, over the steps, of the volume's change since the
// start and what the logged end faces carried in and out until then, in
// units of the inflow of one step.
double worstLoggedClosure(double q) {
    const std::vector<EndFaces> faces = loggedEndFaces(readFile("boogie"));
    if (faces.size() != balance.volumes.size()) return HUGE_VAL;
    double carried = 0.0, worst = 0.0;
    for (std::size_t n = 0; n < faces.size(); ++n) {
        carried += (faces[n].in - faces[n].out) / 1000.0 * TimeStep;
        worst = std::max(worst, std::fabs(balance.volumes[n] - balance.volume0 - carried) / (q * TimeStep));
    }
    return worst;
}

// The inflow of the series steps from Q to 2Q, with the downstream level
// left to the flow (a W 1 level at the outlet's bed), held at W 1's level
// (the series gives none) or held by the series a little above the normal
// depth: the stored volume follows what the end faces carried after every
// step, the water that a held level puts in or takes out included, and the
// log says so.
struct Raised {
    const char* name;
    double w1;    // the W 1 level above h_n; below -h_n: at the bed
    double lift;  // of the series' downstream level above h_n; below 0 none given
};
class RaisedInflow2D : public EngineTest, public ::testing::WithParamInterface<Raised> {};

TEST_P(RaisedInflow2D, FillsTheChannelByWhatItsEndFacesCarry) {
    Channel c;
    c.level = manningNormalDepth(c);
    goTransient(c, 2.0, 100);
    const bool free = GetParam().w1 < -c.level;
    level = free ? 0.0 : c.level + GetParam().w1;
    TimeInNo = 2;
    const double t[] = {0.0, 1e6};
    for (int n = 0; n < 2; ++n) {
        TimeInTime[n] = t[n];
        QDinn[n][0] = 2.0 * c.q;
        QDinn[n][1] = -1.0;
        TimeInHinn[n] = -1.0;
        TimeInHout[n] = GetParam().lift < 0.0 ? -1.0 : c.level + GetParam().lift;
    }
    ASSERT_EQ(exitCodeOf(WaterSolve2D), kNoExit) << readFile("boogie");
    ASSERT_EQ(FlagErrorBreak, 0);
    double in = 0.0;
    for (int j = 2; j <= ynumber; ++j) in += flow1[1][j][0];
    const double closure = worstLoggedClosure(c.q);
    std::printf("2-D raised inflow: volume %.1f -> %.1f m3, off its face fluxes by %.2e, off the logged ends by "
                "%.2e of a step's inflow, inflow %.4f of 2Q, outlet at %.4f m\n",
                balance.volume0, planeVolume(), balance.worst, closure, in / (2000.0 * c.q),
                zval[xnumber][ynumber / 2][znumber]);
    EXPECT_EQ(balance.steps, 100);
    if (free) {
        EXPECT_LT(balance.worst, 1e-9);  // no level held: the face fluxes alone
    } else {
        const double held = GetParam().lift < 0.0 ? level : c.level + GetParam().lift;
        for (int j = 1; j <= ynumber; ++j) EXPECT_NEAR(zval[xnumber][j][znumber], held, 1e-12) << j;
    }
    EXPECT_LT(closure, 1e-4);
    EXPECT_GT(planeVolume() - balance.volume0, 0.3 * c.q * 100 * 2.0);
    EXPECT_NEAR(in, 2000.0 * c.q, 1e-6 * c.q);
}

INSTANTIATE_TEST_SUITE_P(Levels, RaisedInflow2D,
                         ::testing::Values(Raised{"downstream_level_free", -1e30, -1.0},
                                           Raised{"downstream_level_of_w1", 0.05, -1.0},
                                           Raised{"downstream_level_held", 0.0, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The bed cells of a two-block grid and the nodes they stand on: a joint-row
// cell stands with its low corners on its host column's wall, wherever the
// W 3 data put the block, before and after the joint tables are built; and
// the bed-layer plan solve reads a joint cell's host cell.
#include <cmath>

#include "control/state.h"
#include "grid/geometry.h"
#include "grid/grid.h"
#include "grid/joint_corners.h"
#include "grid/state.h"
#include "sediment/sediment.h"
#include "sediment/state.h"
#include "equations/state.h"
#include "support/grids.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

class JointCorners : public EngineTest {
protected:
    static TwoBlockGrid grid(int start) {
        return TwoBlockGrid{.mainLines = 8, .blockLines = 3, .Y = 5, .Z = 4, .start = start};
    }
    static void openBed() {
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) OBlok[i][j][2] = 1;
    }
};

TEST_F(JointCorners, JointRowStandsOnTheHostWallAndTheAreasAddUp) {
    for (int start : {3, -3}) {
        SCOPED_TRACE(start);
        const TwoBlockGrid g = grid(start);
        g.build();
        metric();
        const int a = g.jointRow();
        // Before the tables: from W 3 alone.
        for (int j = 2; j <= ynumber; ++j) {
            const int m = g.hostColumn(j), wall = start >= 0 ? 1 : ynumber;
            const geometry::NodeColumn lo = jointcorners::cornerNode(a, j, -1, -1);
            const geometry::NodeColumn hi = jointcorners::cornerNode(a, j, -1, 0);
            EXPECT_EQ(lo.j, wall);
            EXPECT_EQ(hi.j, wall);
            // Same direction on wall j = 1, opposite on wall j = ynumber.
            EXPECT_EQ(lo.i, start >= 0 ? m - 1 : m);
            EXPECT_EQ(hi.i, start >= 0 ? m : m - 1);
            EXPECT_EQ(jointcorners::cornerNode(a, j, 0, -1).i, a);  // the high corners are its own
        }
        MultiBlockInit();
        smetric();
        openBed();
        double total = 0.0;
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                EXPECT_NEAR(jointcorners::bedArea(i, j), m_armap[i][j], 1e-12) << i << " " << j;
                total += m_armap[i][j];
            }
        const jointcorners::NodeAreas areas = jointcorners::openAreaAroundNodes();
        double counted = 0.0;
        for (double v : areas.area) counted += v;
        EXPECT_NEAR(counted, 4.0 * total, 1e-12);
        // The main block's last line carries its own cells only.
        for (int j = 1; j <= ynumber; ++j) {
            double own = 0.0;
            for (int cj : {j, j + 1})
                if (cj >= 2 && cj <= ynumber) own += m_armap[g.mainLines][cj];
            EXPECT_NEAR(areas.at({g.mainLines, j}), own, 1e-12) << j;
        }
    }
}

// The bed-layer plan equation of a joint cell coupled to its i-1 neighbour
// alone: it takes its host cell's value, not that of the main block's last
// cell row (which took the value 0 before).
TEST_F(JointCorners, BedLayerPlanSolveReadsTheHostCell) {
    for (int start : {3, -3}) {
        SCOPED_TRACE(start);
        const TwoBlockGrid g = grid(start);
        g.build();
        MultiBlockInit();
        openBed();
        NoLoops = 1;
        const int a = g.jointRow();
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                ae[i][j][2] = aw[i][j][2] = an[i][j][2] = as[i][j][2] = source[i][j][2] = 0.0;
                ap[1][i][j][2] = 0.0;  // kept as it stands
                conc[1][i][j][2] = i == g.mainLines ? 0.0 : 0.1 * i + 0.01 * j;
            }
        for (int j = 2; j <= ynumber; ++j) {
            ae[a][j][2] = 2.0;
            ap[1][a][j][2] = 2.0;
        }
        solve2Dbed_gauseid(1);
        const int hostJ = start >= 0 ? 2 : ynumber;
        for (int j = 2; j <= ynumber; ++j)
            EXPECT_DOUBLE_EQ(conc[1][a][j][2], 0.1 * g.hostColumn(j) + 0.01 * hostJ) << j;
    }
}

}  // namespace

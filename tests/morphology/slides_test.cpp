// Sand slides: the pairwise sweeps on the bed step, the plane methods and
// the slide against the flow direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "control/state.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "grid/grid.h"
#include "grid/state.h"
#include "morphology/morphology.h"
#include "morphology/slides.h"
#include "output/state.h"
#include "sediment/sediment_fixture.h"
#include "sediment/state.h"
#include "support/grids.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

constexpr double kDeg = 0.017453292222222222;

class Slides : public sedtest::SedimentTest {
protected:
    // The bed step (xnumber 9, ynumber 4, znumber 6; 0.4 m high between node
    // lines 4 and 5, 1 m cells) as read, no change.
    void SetUp() override {
        SedimentTest::SetUp();
        bedStep();
        readBed();
        TSCMinDepth = 0.01;
        FlagTSC = 2;
    }
    static void readBed() {
        for (int i = 1; i <= xnumber; ++i)
            for (int j = 1; j <= ynumber; ++j) {
                Surfaces[0][i][j] = Surfaces[1][i][j] = zval[i][j][1];
                Surfaces[3][i][j] = zval[i][j][1] - 10.0;
            }
    }
    // Open node areas times target levels.
    static double volume() {
        double v = 0.0;
        for (int i = 1; i <= xnumber; ++i)
            for (int j = 1; j <= ynumber; ++j) v += slides::nodeOpenArea(i, j) * zval[i][j][0];
        return v;
    }
    // Largest excess of a node pair over the critical difference.
    static double largestExcess() {
        double e = 0.0;
        for (int i = 1; i <= xnumber - 1; ++i)
            for (int j = 1; j <= ynumber; ++j)
                e = std::max(e, std::fabs(zval[i][j][0] - zval[i + 1][j][0]) - AngleAvalanche * LineI[i + 1][j]);
        for (int i = 1; i <= xnumber; ++i)
            for (int j = 1; j <= ynumber - 1; ++j)
                e = std::max(e, std::fabs(zval[i][j][0] - zval[i][j + 1][0]) - AngleAvalanche * LineJ[i][j + 1]);
        return e;
    }
    // A box of 4 x 3 cells of 1 m, 1 m deep, over the bed z = slope * x + slopeY * y.
    static void slopedBox(double slope, double slopeY = 0.0) {
        allocateGrid(5, 4, 5);
        fillGrid([](int i, int j) { return PlanPoint{(i - 1) * 1.0, (j - 1) * 1.0}; },
                 [slope, slopeY](int i, int j, int k) { return slope * (i - 1) + slopeY * (j - 1) + (k - 1) * 0.25; });
        metric();
        smetric();
        startupFlags();
        readBed();
        for (int k = 1; k <= znumber; ++k) zdistrib[k] = 100.0 * (k - 1) / (znumber - 1);
    }
    // Slope along x of the targets of the last cell's corners.
    static double lastCellSlope() { return zval[xnumber][ynumber][0] - zval[xnumber - 1][ynumber][0]; }
    // Slope along y of the same corners.
    static double lastCellSlopeY() { return zval[xnumber][ynumber][0] - zval[xnumber][ynumber - 1][0]; }
    static double target(int i, int j) { return zval[i][j][0]; }
};

// A B run without a transient driver: the line lengths are filled before the
// sweep, so the step keeps the critical slope and is not levelled; nodes of
// equal open area move by half the excess each.
TEST_F(Slides, OneSweepMovesEqualAreasByHalfTheExcess) {
    IterAvalanche = 1;
    AngleAvalanche = 0.2;
    bedchange();
    for (int j = 1; j <= ynumber; ++j) {
        EXPECT_NEAR(target(4, j), 0.3, 1e-15) << j;
        EXPECT_NEAR(target(5, j), 0.1, 1e-15) << j;
        EXPECT_NEAR(zval[4][j][1], 0.3, 1e-15);  // the columns follow
        EXPECT_EQ(target(3, j), 0.4);
        EXPECT_EQ(target(6, j), 0.0);
    }
}

// Sweeps keep the volume and lower the largest excess, which does not reach
// 0 in a fixed number of sweeps.
TEST_F(Slides, SweepsKeepVolumeAndReduceTheExcess) {
    AngleAvalanche = 0.05;
    gridLineLengths();
    const double v0 = volume();
    const double e0 = largestExcess();
    double excess[100];
    for (int n = 1; n <= 99; ++n) {
        slides::pairwiseSweep();
        EXPECT_NEAR(volume(), v0, 1e-12 * v0) << n;
        excess[n] = largestExcess();
    }
    EXPECT_NEAR(e0, 0.35, 1e-15);
    EXPECT_LT(excess[1], e0);
    EXPECT_LT(excess[3], excess[1]);
    EXPECT_LT(excess[99], excess[3]);
    EXPECT_GT(excess[99], 0.0);
    RecordProperty("excess_1", std::to_string(excess[1]));
    RecordProperty("excess_3", std::to_string(excess[3]));
    RecordProperty("excess_99", std::to_string(excess[99]));
}

// Three sweeps through bedchange (the path of I S B with the quasi-steady
// driver) give the sweeps on the filled line lengths.
TEST_F(Slides, BedChangeFillsTheLineLengths) {
    IterAvalanche = 3;
    AngleAvalanche = 0.05;
    bedchange();
    EXPECT_GT(LineI[5][2], 0.0);
    double after[10][5];
    for (int i = 1; i <= 9; ++i)
        for (int j = 1; j <= 4; ++j) after[i][j] = target(i, j);
    SetUp();  // the step again, every parameter back at its default
    AngleAvalanche = 0.05;
    gridLineLengths();
    for (int n = 0; n < 3; ++n) slides::pairwiseSweep();
    for (int i = 1; i <= 9; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_NEAR(after[i][j], target(i, j), 1e-15);
    EXPECT_GT(target(1, 2) - target(9, 2), 0.2);
}

TEST_F(Slides, NodeWithoutOpenAreaNeverSlides) {
    for (int i = 4; i <= 5; ++i)
        for (int j = 2; j <= 3; ++j) OBlok[i][j][2] = 0;
    AngleAvalanche = 0.0;
    gridLineLengths();
    slides::pairwiseSweep();
    EXPECT_EQ(target(4, 2), 0.4);  // every pair of node (4, 2) holds its slope
    EXPECT_LT(target(4, 4), 0.4);  // while its open neighbours level out
}

// Slide selection: what leaves the step as it is.
TEST_F(Slides, SelectionsWithoutSlide) {
    struct Row {
        int iter, dll;
    } rows[] = {{150, 0}, {3, 1}, {0, 0}};
    for (const Row& r : rows) {
        SetUp();
        IterAvalanche = r.iter;
        FlagSlideDLL = r.dll;
        AngleAvalanche = 0.05;
        bedchange();
        EXPECT_EQ(target(4, 2), 0.4) << r.iter << " " << r.dll;
        EXPECT_EQ(target(5, 2), 0.0) << r.iter << " " << r.dll;
    }
}

// The plane methods on a sloped bed: a cell at the critical slope keeps its
// plane, a steeper one is turned to it, a flat one stays; 201 allows a
// steeper slope on a bed not below its read level.
TEST_F(Slides, PlaneMethods) {
    struct Row {
        int method;
        double slope, angle, lift;  // lift: read level above the bed
        double expected;
    } rows[] = {
        {200, 0.5, 0.5, 0.0, 0.5},   // at the critical slope
        {200, 0.8, 0.5, 0.0, 0.5},   // turned to it
        {200, 0.0, 0.0, 0.0, 0.0},   // flat
        {201, 1.5, 1.0, 0.0, 1.5},   // a deposit may stand at tan(acos(0.6 cos 45))
        {201, 1.5, 1.0, 1.0, 1.0},   // eroded below the read bed: c1
        {201, 2.5, 1.0, 0.0, std::tan(std::acos(0.6 * std::cos(std::atan(1.0))))},
    };
    for (const Row& r : rows) {
        slopedBox(r.slope);
        for (int i = 1; i <= xnumber; ++i)
            for (int j = 1; j <= ynumber; ++j) Surfaces[0][i][j] += r.lift;
        AngleAvalanche = r.angle;
        slides::planeMethod(r.method);
        EXPECT_NEAR(lastCellSlope(), r.expected, 1e-12) << r.method << " " << r.slope;
        EXPECT_FALSE(std::isnan(target(2, 2)));
    }
}

// The slide against the flow: rotated cells end 2 degrees below the critical
// angle, a critical angle below 2 degrees turns cells flat, a flat cell stays.
TEST_F(Slides, SlideAgainstTheFlow) {
    struct Row {
        double slopeDegrees, mid, delta;
        double expectedDegrees;
    } rows[] = {
        {30.0, 20.0, 0.0, 18.0},
        {19.0, 20.0, 0.0, 19.0},  // gentler than the critical angle
        {1.0, 0.0, 0.0, 0.0},     // the defaults: turned flat, not steepened
        {0.0, 0.0, 10.0, 0.0},    // flat with a negative critical angle: unchanged
    };
    for (const Row& r : rows) {
        slopedBox(std::tan(r.slopeDegrees * kDeg));
        QZfunc = 1;
        FlagSlideDLL = 1;  // does not stop it
        IterAvalanche = 1;
        QZmidphi = r.mid;
        QZdelta = r.delta;
        slides::sandSlides();
        EXPECT_NEAR(lastCellSlope(), std::tan(r.expectedDegrees * kDeg), 1e-9) << r.slopeDegrees;
        for (int i = 1; i <= xnumber; ++i)
            for (int j = 1; j <= ynumber; ++j) ASSERT_FALSE(std::isnan(target(i, j)));
    }
}

// The slide against the flow on a 45 degree bed with the window 30 +- 10
// degrees, the flow turned through every branch of its direction (angles
// counter-clockwise from x, none 45 degrees off an axis) over a bed falling
// along +x and one falling along +y. The critical angle follows the tilt
// along the flow t = 45 cos(psi), psi the angle between the flow and the fall
// line: 40 where t >= 30, 20 where t <= -30, 30 + t / 3 between; the cell
// ends 2 degrees below it, its fall line kept.
TEST_F(Slides, SlideFollowsTheFlowDirection) {
    struct Row {
        double flowDegrees;
        double alongX, alongY;  // expected final tilt, degrees, of the two beds
    } rows[] = {
        {0.0, 38.0, 28.0},     // u > 0, v = 0: psi 0 and 90
        {-30.0, 38.0, 20.5},   // u > 0, v < 0: psi 30 and 120
        {-90.0, 28.0, 18.0},   // u = 0, v < 0: psi 90 and 180
        {-150.0, 18.0, 20.5},  // u < 0, v < 0: psi 150 and 120
        {180.0, 18.0, 28.0},   // u < 0, v = 0: psi 180 and 90
        {120.0, 20.5, 38.0},   // u < 0, v > 0: psi 120 and 30
        {90.0, 28.0, 38.0},    // u = 0, v > 0: psi 90 and 0
        {60.0, 35.5, 38.0},    // u > 0, v > 0: psi 60 and 30
    };
    const double tilt = std::tan(45.0 * kDeg);
    for (const Row& r : rows)
        for (int bed = 0; bed < 2; ++bed) {
            if (bed == 0) slopedBox(-tilt);
            else slopedBox(0.0, -tilt);
            for (int i = 0; i <= xnumber + 1; ++i)
                for (int j = 0; j <= ynumber + 1; ++j) {
                    xvel[i][j][2] = 0.3 * std::cos(r.flowDegrees * kDeg);
                    yvel[i][j][2] = 0.3 * std::sin(r.flowDegrees * kDeg);
                }
            QZfunc = 1;
            IterAvalanche = 1;
            QZmidphi = 30.0;
            QZdelta = 10.0;
            slides::sandSlides();
            const double want = bed == 0 ? r.alongX : r.alongY;
            const double along = bed == 0 ? -lastCellSlope() : -lastCellSlopeY();
            const double across = bed == 0 ? lastCellSlopeY() : lastCellSlope();
            EXPECT_NEAR(std::atan(along) / kDeg, want, 1e-5) << r.flowDegrees << " bed " << bed;
            EXPECT_NEAR(across, 0.0, 1e-12) << r.flowDegrees << " bed " << bed;
        }
}

}  // namespace

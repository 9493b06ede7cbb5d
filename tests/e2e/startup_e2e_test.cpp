// The solver start-up in whole runs of quird on a straight open channel.
#include <string>

#include "support/controls.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

// A flat channel 5 m long and 2 m wide; the water 1 m deep. `mirror` turns
// the grid left-handed (j running towards -y).
std::string channelGrid(bool mirror) {
    if (!mirror) return smallChannelGrid();
    return koordinaText(6, 5, [](int i, int j) { return GridNode{i - 1.0, -(j - 1) * 0.5, 0.0}; });
}

const std::string& kChannel = kSmallChannel;

TEST(StartUpRun, OpeningsSetTheNormalisers) {
    Case c;
    c.file("control", kChannel + "F 2 W\n" + kSmallChannelOpenings)
        .file("koordina", channelGrid(false));
    EXPECT_EQ(c.run(), kNormalEnd);
    const std::string log = c.boogie();
    EXPECT_NE(log.find("IONo = 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find(", FluxTot = 1000.000000, aK = "), std::string::npos) << log;
    EXPECT_NE(log.find("NormResidual(4) = 1000.000000\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Relaxation: 0.800000 0.200000 0.500000 0.500000\n"), std::string::npos) << log;
}

TEST(StartUpRun, MirroredGridIsRefused) {
    Case c;
    c.file("control", kChannel + "F 2 W\n").file("koordina", channelGrid(true));
    EXPECT_EQ(c.run(), -5);
    const std::string tail = "Error, negative areas for cell i=2, j=2\n"
                             "Mend nodes i = 1 to 2, j = 1 to 2 of koordina: the corners of a cell go round it counter-clockwise (j to "
                             "the left of the direction of i), no node beyond a neighbour.\n"
                             "However, the grid cell is distorted and computations using this grid will not run.\n";
    const std::string log = c.boogie();
    ASSERT_GE(log.size(), tail.size()) << log;
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

// The grid generator's letter ends the run before the grid is looked at.
TEST(StartUpRun, F1QEndsTheRunBeforeTheGridIsChecked) {
    Case c;
    c.file("control", kChannel + "F 1 Q\nF 2 A\n").file("koordina", channelGrid(true));
    EXPECT_EQ(c.run(), -5);
    EXPECT_EQ(c.boogie().find("negative areas"), std::string::npos) << c.boogie();
    EXPECT_NE(c.boogie().find("Error: The F 1 Q data set in the control file"), std::string::npos) << c.boogie();
}

// A steady SIMPLEC run without velocity relaxation has no 1/(a_P - sum a_nb):
// refused at start-up; with relaxation, or as SIMPLE, the start-up passes. A
// factor above 1 is refused by K 3 itself.
TEST(StartUpRun, SteadySimplecNeedsVelocityRelaxation) {
    const std::string refusal = "Error, K 9 N (SIMPLEC) in a steady run needs a velocity relaxation below 1 in K 3\n";
    struct Row {
        const char* records;
        int exit;
        std::string logEnd;  // with exit 1
    };
    const Row rows[] = {
        {"K 9 N\nK 3 1.0 0.2 0.5 1.0 0.5 0.5\n", 1, refusal},
        {"K 9 N\nK 3 1.2 0.2 0.5 1.0 0.5 0.5\n", 1,
         "Input error for K 3 in control: the relaxation factor 1.2 of u (value 1) is outside 0 to 1: above 0, at most "
         "1\n"},
        {"K 9 N\nK 3 0.9 0.9 0.9 1.0 0.9 0.9\n", kNormalEnd, ""},
        {"K 3 1.0 0.2 0.5 1.0 0.5 0.5\n", kNormalEnd, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.records);
        Case c;
        c.file("control", kChannel + "F 2 A\n" + r.records).file("koordina", channelGrid(false));
        EXPECT_EQ(c.run(), r.exit);
        const std::string log = c.boogie();
        EXPECT_EQ(log.find(refusal) != std::string::npos, r.logEnd == refusal) << log;
        if (r.exit == 1) {
            ASSERT_GE(log.size(), r.logEnd.size()) << log;
            EXPECT_EQ(log.substr(log.size() - r.logEnd.size()), r.logEnd);
        }
    }
}

}  // namespace

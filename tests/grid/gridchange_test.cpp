// The vertical grid change: Z data sets redistribute the node levels of
// boxes of node columns, P 3 is taken over again, and the errors end the run.
#include <cmath>
#include <filesystem>
#include <string>

#include "control/reader_fixture.h"
#include "control/readers.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "grid/grid.h"
#include "run/driver.h"
#include "run/engine.h"

using namespace quird_test;

namespace {

// An open channel of 6 x 5 node columns, read from `control`, whose node
// levels lie at 0, 10, 30, 60 and 100 percent of each column (G 3).
class GridChange : public ReaderTest {
protected:
    // The channel has 6 node columns in i and 5 in j; the refusals below take i 2 to 6 and j 2 to
    // 5 as the columns a Z data set may name.
    static constexpr int X = 6, Y = 5;

    void SetUp() override {
        ReaderTest::SetUp();
        readChannel(5, "0 10 30 60 100");
    }

    void readChannel(int levels, const std::string& distribution) {
        // Clears the arrays before the sizes change, so a channel with a new level count starts
        // from zeros.
        SetArraysZero();  // arrays of the grid size of this channel
        xnumber = X;
        ynumber = Y;
        znumber = levels;
        lnumber = 1;
        writeDefaultGrid();
        // Kept in base_ so each change() writes the same channel ahead of its own data sets; the G
        // 1 numbers repeat the sizes set just above.
        base_ = "T Channel\nG 1 6 5 " + std::to_string(levels) + " 1\nG 3 " + distribution +
                "\nW 1 50 1 1\nW 2 3 1 3 6\n";
        // The base control must read without ending the run, or every test here would measure a
        // broken channel.
        ASSERT_EQ(readExactly(base_), kNoExit) << boogie();
        // The plan grid and a sloping bed; the top nodes stand above the
        // water level of W 1 until the initial state moves them to it.
        for (int i = 1; i <= X; ++i)
            for (int j = 1; j <= Y; ++j) {
                xval[i][j] = 2.0 * (i - 1);
                yval[i][j] = 1.0 * (j - 1);
                const double bed = -1.0 - 0.01 * i, top = 1.5;
                zval[i][j][0] = bed;
                // zdistrib holds the G 3 percentages for levels 1 to znumber. Column i = 2 has bed
                // -1.02 and top 1.5, so level 2 lies at -1.02 + 2.52 * 0.10 = -0.768.
                for (int k = 1; k <= znumber; ++k) zval[i][j][k] = bed + (top - bed) * zdistrib[k] * 0.01;
            }
    }

    // Runs gridchange on `control` with `dataSets` behind the channel's data sets.
    int change(const std::string& dataSets) {
        writeFile("control", base_ + dataSets);
        // Yields the exit code gridchange ends the run with, or kNoExit when it returns.
        return exitCodeOf(gridchange);
    }

    // Height of node level k above the bed node, in percent of the column.
    static double percentAt(int i, int j, int k) {
        // Measured from level 1, the bed node, not from the target bed in level 0. For column 2
        // with G 3, level 2 gives 100 * 0.252 / 2.52 = 10.
        return 100.0 * (zval[i][j][k] - zval[i][j][1]) / (zval[i][j][znumber] - zval[i][j][1]);
    }
    static ::testing::AssertionResult distributed(int i, int j, std::initializer_list<double> percents) {
        int k = 1;
        for (double p : percents) {
            // Stops at the first level that differs by more than 1e-9 and names it; levels beyond
            // the list are not checked.
            if (std::fabs(percentAt(i, j, k) - p) > 1e-9)
                return ::testing::AssertionFailure()
                       << "column (" << i << "," << j << ") level " << k << " at " << percentAt(i, j, k) << "%";
            ++k;
        }
        return ::testing::AssertionSuccess();
    }
    std::string base_;
};

TEST_F(GridChange, ZSpacesTheNodesOfItsColumnsAndTheInitialStateFollows) {
    ASSERT_EQ(change("Z 2 3 3 4 0 25 50 75 100\n"), kNoExit) << boogie();
    for (int i = 2; i <= 3; ++i)
        for (int j = 3; j <= 4; ++j) EXPECT_TRUE(distributed(i, j, {0, 25, 50, 75, 100}));
    // The columns outside the box keep G 3.
    for (auto [i, j] : {std::pair{1, 3}, {4, 3}, {2, 2}, {3, 5}}) EXPECT_TRUE(distributed(i, j, {0, 10, 30, 60, 100}));

    // The initial state is computed on the new grid: the surface moved to the
    // downstream level of W 1, the flow field filled.
    for (int j = 1; j <= Y; ++j) EXPECT_DOUBLE_EQ(zval[X][j][znumber], 1.0);
    // A positive velocity inside the changed box shows that the flow field was filled after the
    // change.
    EXPECT_GT(xvel[3][3][3], 0.0);
    const std::string log = boogie();
    // The initial-velocity entry must follow the end of gridchange, so the initial state is built
    // on the changed grid.
    const auto start = log.find(" In gridchange \n\n"), end = log.find(" End of gridchange \n\n");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(start, end);
    EXPECT_NE(log.find(" In initial - velocity \n\n", end), std::string::npos) << log;
    EXPECT_STREQ(mc_message, " After gridchange  ");
}

TEST_F(GridChange, AFirstPercentageAboveZeroLiftsTheBedNode) {
    const double bed = zval[2][2][1], top = zval[2][2][znumber];
    ASSERT_EQ(change("Z 2 2 2 2 20 40 60 80 100\n"), kNoExit) << boogie();
    // Column 2 runs from -1.02 to 1.5, so level 1 rises to -1.02 + 0.504 = -0.516. The later
    // percentages 40, 60 and 80 are then 25, 50 and 75 percent of the shorter column.
    EXPECT_DOUBLE_EQ(zval[2][2][1], bed + 0.2 * (top - bed));
    EXPECT_EQ(zval[2][2][0], bed);  // the target bed level stays
    EXPECT_TRUE(distributed(2, 2, {0, 25, 50, 75, 100}));
}

TEST_F(GridChange, TheLaterOfTwoOverlappingBoxesWins) {
    // Column (4, 4) lies in both boxes, so the second Z decides its levels.
    ASSERT_EQ(change("Z 2 4 2 4 0 25 50 75 100\nZ 4 5 4 5 0 5 10 50 100\n"), kNoExit) << boogie();
    EXPECT_TRUE(distributed(3, 3, {0, 25, 50, 75, 100}));
    EXPECT_TRUE(distributed(4, 4, {0, 5, 10, 50, 100}));
    EXPECT_TRUE(distributed(5, 5, {0, 5, 10, 50, 100}));
}

TEST_F(GridChange, WithoutZTheMonitoringCellIsTakenOverAgain) {
    // Capital P in a comment and other P data sets pass over.
    ASSERT_EQ(change("Pressure gauge at the weir: P 2 1 1 1 0 0\nP 3 4 3 2 1\n"), kNoExit) << boogie();
    // The four numbers after P 3 become the node and class of the monitoring cell.
    EXPECT_EQ(xnode, 4);
    EXPECT_EQ(ynode, 3);
    EXPECT_EQ(znode, 2);
    EXPECT_EQ(lnode, 1);
    EXPECT_TRUE(distributed(3, 3, {0, 10, 30, 60, 100}));
    EXPECT_NE(boogie().find(" End of gridchange \n\n"), std::string::npos);
    EXPECT_GT(xvel[3][3][3], 0.0);  // the initial state is computed all the same
}

TEST_F(GridChange, TheDepthAveragedModelKeepsNoMonitoringLevel) {
    Flag2Dim = 1;
    ASSERT_EQ(change("P 3 4 3 2 1\n"), kNoExit) << boogie();
    EXPECT_EQ(xnode, 4);
    // With Flag2Dim set, the level of P 3 is dropped to 0 while i is still taken over.
    EXPECT_EQ(znode, 0);
}

// ---------------------------------------------------------------------------
// Refused data sets.
// ---------------------------------------------------------------------------
struct Refusal {
    const char* name;
    const char* dataSets;
    // The exit code the run is expected to end with.
    int code;
    // The text the boogie log must end with.
    std::string logTail;
};
// Names each case by its name in the test output.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class GridChangeRefusal : public GridChange, public ::testing::WithParamInterface<Refusal> {};

TEST_P(GridChangeRefusal, EndsTheRunWithItsMessage) {
    EXPECT_EQ(change(GetParam().dataSets), GetParam().code);
    EXPECT_TRUE(boogieEndsWith(GetParam().logTail)) << boogie();
}

// Every refused Z writes this line before its own reason.
const std::string kZError = "Input error for Z in control\n";

// Columns must lie within i 2 to X and j 2 to Y in rising order. The P 3 bounds run one past the
// grid: i 1 to 7, j 1 to 6, k 1 to 6. A line opening with capital Z but holding no numbers reads
// its columns as 0.
INSTANTIATE_TEST_SUITE_P(
    DataSets, GridChangeRefusal,
    ::testing::Values(Refusal{"FirstColumnI", "Z 1 3 2 3 0 25 50 75 100\n", 1, kZError + "Z: the columns i 1 to 3, j 2 to 3 must lie in order within i 2 to 6, j 2 to 5\n"},
                      Refusal{"LastColumnIBeyondGrid", "Z 2 7 2 3 0 25 50 75 100\n", 1, kZError + "Z: the columns i 2 to 7, j 2 to 3 must lie in order within i 2 to 6, j 2 to 5\n"},
                      Refusal{"ColumnsIReversed", "Z 3 2 2 3 0 25 50 75 100\n", 1, kZError + "Z: the columns i 3 to 2, j 2 to 3 must lie in order within i 2 to 6, j 2 to 5\n"},
                      Refusal{"FirstColumnJ", "Z 2 3 1 3 0 25 50 75 100\n", 1, kZError + "Z: the columns i 2 to 3, j 1 to 3 must lie in order within i 2 to 6, j 2 to 5\n"},
                      Refusal{"LastColumnJBeyondGrid", "Z 2 3 2 6 0 25 50 75 100\n", 1, kZError + "Z: the columns i 2 to 3, j 2 to 6 must lie in order within i 2 to 6, j 2 to 5\n"},
                      Refusal{"ColumnsJReversed", "Z 2 3 4 3 0 25 50 75 100\n", 1, kZError + "Z: the columns i 2 to 3, j 4 to 3 must lie in order within i 2 to 6, j 2 to 5\n"},
                      Refusal{"Negative", "Z 2 3 2 3 -1 25 50 75 100\n", 1, kZError + "Z: level 1 (-1) is outside 0 to 100 or below the level under it\n"},
                      Refusal{"AboveHundred", "Z 2 3 2 3 0 25 50 75 100.5\n", 1, kZError + "Z: level 5 (100.5) is outside 0 to 100 or below the level under it\n"},
                      Refusal{"Decreasing", "Z 2 3 2 3 0 50 25 75 100\n", 1, kZError + "Z: level 3 (25) is outside 0 to 100 or below the level under it\n"},
                      Refusal{"LastNotHundred", "Z 2 3 2 3 0 25 50 75 99.9\n", 1, kZError + "Z: the last level must be 100.0 (within 1e-05), not 99.9\n"},
                      Refusal{"TooFewValues", "Z 2 3 2 3 0 25 50 75\n", 1, kZError + "Z: level 5 of the 5 of G 1 is missing or no number\n"},
                      Refusal{"CapitalZInAComment", "Zone of the weir\n", 1, kZError + "Z: the columns i 0 to 0, j 0 to 0 must lie in order within i 2 to 6, j 2 to 5\n"},
                      Refusal{"P3CellOutsideTheGrid", "P 3 0 3 2 1\n", 1,
                              "Input error for P 3 in control\nP 3: the cell 0 3 2 of class 1 "
                              "is outside i 1 to 7, j 1 to 6, k 1 to 6, class 0 to 1\n"},
                      Refusal{"P3LevelAboveTheGrid", "P 3 4 3 7 1\n", 1,
                              "Input error for P 3 in control\nP 3: the cell 4 3 7 of class 1 "
                              "is outside i 1 to 7, j 1 to 6, k 1 to 6, class 0 to 1\n"},
                      Refusal{"P3FractionAboveTheClasses", "P 3 4 3 2 2\n", 1,
                              "Input error for P 3 in control\nP 3: the cell 4 3 2 of class 2 "
                              "is outside i 1 to 7, j 1 to 6, k 1 to 6, class 0 to 1\n"}));

TEST_F(GridChange, ALastPercentageWithinTheToleranceIsAccepted) {
    // 99.999995 lies within 1e-05 of 100, so it is taken as the last level.
    ASSERT_EQ(change("Z 2 3 2 3 0 25 50 75 99.999995\n"), kNoExit) << boogie();
    EXPECT_NEAR(percentAt(2, 2, 4), 75.0, 1e-4);
}

TEST_F(GridChange, ARefusedZKeepsTheChangesOfEarlierOnes) {
    // The first Z is applied before the second is refused, and the refusal does not undo it.
    EXPECT_EQ(change("Z 2 2 2 2 0 25 50 75 100\nZ 3 3 3 3 0 25 50 75 99\n"), 1);
    EXPECT_TRUE(distributed(2, 2, {0, 25, 50, 75, 100}));
    EXPECT_TRUE(distributed(3, 3, {0, 10, 30, 60, 100}));
}

TEST_F(GridChange, MoreThan28LevelsEndWith2) {
    std::string distribution;
    // 29 levels, one more than the table's 28.
    for (int k = 0; k < 29; ++k) distribution += std::to_string(k * 100.0 / 28) + " ";
    readChannel(29, distribution);
    EXPECT_EQ(change("Z 2 3 2 3 " + distribution + "\n"), 2);
    EXPECT_TRUE(boogieEndsWith("Increase array size in osiio2, line 388\n")) << boogie();
    // The level count is refused before any percentage is read.
    EXPECT_EQ(change("Z 2 3 2 3 -5\n"), 2);
}

TEST_F(GridChange, TwentyEightLevelsFitTheTable) {
    std::string distribution, even;
    for (int k = 0; k < 28; ++k) {
        // A G 3 that bunches levels near the bed, so the even Z shows up as a change.
        distribution += std::to_string(k * k * 100.0 / (27 * 27)) + " ";
        even += std::to_string(k * 100.0 / 27) + " ";
    }
    readChannel(28, distribution);
    ASSERT_EQ(change("Z 2 2 2 2 " + even + "\n"), kNoExit) << boogie();
    // Level 15 is k = 14 of the even list: 14 * 100 / 27, about 51.85 percent.
    EXPECT_NEAR(percentAt(2, 2, 15), 14 * 100.0 / 27, 1e-4);
}

TEST_F(GridChange, AMissingControlEndsWithMinus3AndItsName) {
    // Without control, gridchange ends with -3 and names the file both in mc_message and on the
    // last log line.
    std::filesystem::remove("control");
    EXPECT_EQ(exitCodeOf(gridchange), -3);
    EXPECT_STREQ(mc_message, " cannot open file 'control'");
    EXPECT_EQ(readLines("boogie").back(), "Error, cannot open file 'control'");
}

TEST_F(GridChange, ALogThatCannotBeOpenedEndsWithMinus3AndChangesNothing) {
    writeFile("control", base_ + "Z 2 3 2 3 0 25 50 75 100\n");
    std::filesystem::remove("boogie");
    // A directory of that name cannot be opened as the log.
    std::filesystem::create_directory("boogie");
    EXPECT_EQ(exitCodeOf(gridchange), -3);
    EXPECT_STREQ(mc_message, "cannot open file 'boogie'");
    // Column (2, 2) keeps G 3, so the run ends before the Z is applied.
    EXPECT_TRUE(distributed(2, 2, {0, 10, 30, 60, 100}));
}

}  // namespace

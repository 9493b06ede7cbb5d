// The K, P and W data sets, the second-pass W 5 and the block seams.
#include <cstdio>

#include "control/state.h"
#include "control/reader_fixture.h"
#include "control/readers.h"
#include "control/records_support.h"
#include "grid/state.h"

using namespace quird_test;

namespace {

// Grid of the fixture: 10 x 8 x 6 lines, 2 size fractions.
INSTANTIATE_TEST_SUITE_P(
    KPW, RefusedDataSet,
    ::testing::Values(
        Refused{'K', 1, "-1 100", 1, "Input error for K 1 in control: the number of passes N (-1) is below 0\n"},
        Refused{'K', 1, "100\nW 1", 1, "Input error for K 1 in control: the data set ends after 1 of its 2 numbers: K 1 N s\n"},
        Refused{'K', 2, "6 1", 1, "Input error for K 2 in control: the side walls w (6) are not 0 to 5\n"},
        Refused{'K', 2, "0 2", 1, "Input error for K 2 in control: r (2) is neither 1 (open channel) nor 0 (closed conduit)\n"},
        Refused{'K', 2, "0\nW 1", 1, "Input error for K 2 in control: the data set ends after 1 of its 2 numbers: K 2 w r\n"},
        // Relaxation factors 0 to 5 (the solver takes what lies outside its own range as its smallest).
        Refused{'K', 3, "0.8 0.8 0.8 0.2 6.0 0.5", 1,
                "Input error for K 3 in control: the relaxation factor 6 of k (value 5) is outside 0 to 5\n"},
        Refused{'K', 3, "0.8 -0.1 0.8 0.2 0.5 0.5", 1,
                "Input error for K 3 in control: the relaxation factor -0.1 of v (value 2) is outside 0 to 5\n"},
        Refused{'K', 3, "0.8 0.8 0.8\nW 1", 1, "Input error for K 3 in control: the data set ends after 3 of its 6 numbers: K 3 u v w p k e\n"},
        Refused{'K', 4, "1 1 21 5 1 1", 1, "Input error for K 4 in control: value 3 (w) = 21 is outside 0 to 20\n"},
        Refused{'K', 4, "1 -1 1 5 1 1", 1, "Input error for K 4 in control: value 2 (v) = -1 is outside 0 to 20\n"},
        Refused{'K', 4, "1 1 x 5 1 1", 1, "Input error for K 4 in control: x where number 3 of 6 stands: K 4 u v w p k e\n"},
        Refused{'K', 5, "0 0 0 11 0 0", 1, "Input error for K 5 in control: value 4 (p') = 11 is outside 0 to 10\n"},
        Refused{'K', 5, "0 0 0\nW 1", 1, "Input error for K 5 in control: the data set ends after 3 of its 6 numbers: K 5 u v w p k e\n"},
        // The letters: one on the line of the number or on a line of its own,
        // never the capital of the next data set.
        Refused{'K', 9, "", 1, "Error for K 9 in control: the letter is missing (Y SIMPLE, N SIMPLEC)\n"},
        Refused{'K', 9, "\nN 0 1 1.0", 1,
                "Error for K 9 in control: the letter is missing (Y SIMPLE, N SIMPLEC)\n"},
        Refused{'K', 10, "\n\nK 1 10 10", 1,
                "Error for K 10 in control: the letter is missing (Y the point solver, N the line solver)\n"},
        Refused{'K', 6, "0 0 0 0 0 21", 1, "Input error for K 6 in control: value 6 (epsilon) = 21 is outside 0 to 20\n"},
        Refused{'K', 6, "0 0 0 0 0\nW 1", 1, "Input error for K 6 in control: the data set ends after 5 of its 6 numbers: K 6 u v w p k e\n"},
        Refused{'P', 3, "0 2 2 1", 1, "Input error for P 3 in control\nP 3: the cell 0 2 2 of class 1 is outside i 1 to 11, j 1 to 9, k 1 to 7, class 0 to 2\n"},
        Refused{'P', 3, "12 2 2 1", 1, "Input error for P 3 in control\nP 3: the cell 12 2 2 of class 1 is outside i 1 to 11, j 1 to 9, k 1 to 7, class 0 to 2\n"},
        Refused{'P', 3, "2 10 2 1", 1, "Input error for P 3 in control\nP 3: the cell 2 10 2 of class 1 is outside i 1 to 11, j 1 to 9, k 1 to 7, class 0 to 2\n"},
        Refused{'P', 3, "2 2 8 1", 1, "Input error for P 3 in control\nP 3: the cell 2 2 8 of class 1 is outside i 1 to 11, j 1 to 9, k 1 to 7, class 0 to 2\n"},
        Refused{'P', 3, "2 2 2 3", 1, "Input error for P 3 in control\nP 3: the cell 2 2 2 of class 3 is outside i 1 to 11, j 1 to 9, k 1 to 7, class 0 to 2\n"},
        // P 2, P 3 and P 10 take all their numbers.
        Refused{'P', 2, "1 x 1 0 0", 1, "Input error for P 2 in control: x where number 2 of 5 stands: P 2 xs ys zs dx dy\n"},
        Refused{'P', 2, "1 1\nK 1 10 10", 1,
                "Input error for P 2 in control: the data set ends after 2 of its 5 numbers: P 2 xs ys zs dx dy\n"},
        Refused{'P', 3, "2 x 2 0", 1, "Input error for P 3 in control: x where number 2 of 4 stands: P 3 i j k l\n"},
        Refused{'P', 3, "2 2\nK 1 10 10", 1,
                "Input error for P 3 in control: the data set ends after 2 of its 4 numbers: P 3 i j k l\n"},
        Refused{'P', 10, "x", 1, "Input error for P 10 in control: x where number 1 of 1 stands: P 10 n\n"},
        Refused{'P', 10, "\nK 1 10 10", 1, "Input error for P 10 in control: the data set ends after 0 of its 1 numbers: P 10 n\n"},
        Refused{'W', 1, "40 one 0.5", 1, "Input error for W 1 in control: one where number 2 of 3 stands: W 1 M Q h\n"},
        // W 1 without its downstream level: no default would mean anything.
        Refused{'W', 1, "40 1.0\nW 2 3 1 5 10", 1,
                "Input error for W 1 in control: the data set ends after 2 of its 3 numbers: W 1 M Q h\n"},
        Refused{'W', 2, "3 1 5\nK 1 10 10", 1,
                "Input error for W 2 in control: the data set ends after 3 of its 4 numbers: W 2 n i1 ... in\n"},
        Refused{'W', 6, "5", 1, "Input error for W 6 in control: the data set ends after 1 of its 2 numbers: W 6 i j\n"},
        Refused{'W', 4, "1 1 2 1 3 1\nW 1", 1,
                "Input error for W 4 in control: the data set ends after 6 of its 7 numbers: W 4 dir posneg node a1 a2 b1 "
                "b2\n"},
        Refused{'W', 7, "0 1 1 strong 1.0", 1,
                "Input error for W 7 in control: strong where number 4 of 5 stands: W 7 type i j strength decay\n"},
        Refused{'W', 1, "0.5 10 100", 1, "Input error for W 1 in control: the Manning number M (0.5) is outside 1 to 180\n"},
        Refused{'W', 1, "181 10 100", 1, "Input error for W 1 in control: the Manning number M (181) is outside 1 to 180\n"},
        Refused{'W', 1, "50 -1 100", 1, "Input error for W 1 in control: the discharge Q (-1 m3/s) is below 0\n"},
        Refused{'W', 1, "50 10 10001", 1, "Input error for W 1 in control: the downstream level h (10001 m) is above 10000 m\n"},
        Refused{'W', 2, "3 1 5 4", 1, "Input error for W 2 in control: line 3 (4) is below line 2 (5): the lines stand in increasing order\n"},
        Refused{'W', 2, "2 0 5", 1, "Input error for W 2 in control: line 1 (0) is outside 1 to 10, the node lines along i of G 1\n"},
        Refused{'W', 2, "2 1 11", 1, "Input error for W 2 in control: line 2 (11) is outside 1 to 10, the node lines along i of G 1\n"},
        Refused{'W', 2, "3000 1 2 3", 1, "Input error for W 2 in control: the count n (3000) is outside 0 to 2999\n"},
        Refused{'W', 2, "-1", 1, "Input error for W 2 in control: the count n (-1) is outside 0 to 2999\n"},
        Refused{'W', 3, "0", 1, "Input error for W 3 in control: the number of blocks n (0) is outside 1 to 9\n"},
        Refused{'W', 3, "10 1 1", 1, "Input error for W 3 in control: the number of blocks n (10) is outside 1 to 9\n"},
        Refused{'W', 3, "1 11 1", 1, "Input error for W 3 in control: block 1 (11 1) is outside the 10 node lines along i of G 1\n"},
        Refused{'W', 3, "1 5 -11", 1, "Input error for W 3 in control: block 1 (5 -11) is outside the 10 node lines along i of G 1\n"},
        Refused{'W', 4, "4 0 2 1 3 1 3", 1, "Input error for W 4 in control\nMWall(1).dir = 4\n"},
        Refused{'W', 4, "1 2 2 1 3 1 3", 1, "Input error for W 4 in control\nMWall(1).posneg = 2\n"},
        Refused{'W', 4, "1 1 2 0 3 1 3", 1, "Input error for W 4 in control\nA-MWall(1)\n"},
        Refused{'W', 4, "1 1 2 4 3 1 3", 1, "Input error for W 4 in control\nA-MWall(1)\n"},
        Refused{'W', 4, "3 1 7 1 3 1 3", 1, "Input error for W 4 in control\nA-MWall(1).node = 7\n"},
        Refused{'W', 4, "1 -1 0 1 3 1 3", 1, "Input error for W 4 in control\nA-MWall(1).node = 0\n"},
        Refused{'W', 4, "1 1 2 1 9 1 3", 1, "Input error for W 4 in control\nB-MWall(1)\n"},
        Refused{'W', 4, "2 1 2 1 10 1 7", 1, "Input error for W 4 in control\nB-MWall(1)\n"},
        Refused{'W', 6, "11 0", 1, "Error, for data set W 6, 1\n"},
        Refused{'W', 6, "0 -1", 1, "Error, for data set W 6, 1\n"},
        Refused{'W', 7, "4 1 1 1.0 1.0", 1, "Error, for data set W 7, 1\n"},
        Refused{'W', 7, "0 1 9 1.0 1.0", 1, "Error, for data set W 7, 1\n"}));

// Each reader returns false for a number it has no branch for, and the test expects that for every
// number listed here. W 5 is declined in this fixture, which has not called allocateArrays; the
// SecondPass fixture below calls it before it reads W 5. Only the return values are checked, not
// how far the stream was read.
TEST_F(RecordsTest, KPWNumbersWithoutReaderAreDeclined) {
    writeFile("input", "1 2 3");
    FILE* fp = std::fopen("input", "r");
    // One stream serves every call, so a reader that consumed "1 2 3" would leave less for the
    // next call. Only the false results are asserted.
    for (int number : {0, 7, 11}) EXPECT_FALSE(readDataSetK(number, fp)) << "K " << number;
    for (int number : {1, 5, 6, 8, 9, 11}) EXPECT_FALSE(readDataSetP(number, fp)) << "P " << number;
    for (int number : {0, 5, 8}) EXPECT_FALSE(readDataSetW(number, fp)) << "W " << number;
    std::fclose(fp);
}

// K 1 gives the global and surface iteration counts, and K 2 gives the side walls and r. Here 5 is
// the top of the accepted wall range 0 to 5, and 0 is the closed conduit. K 3 fills relax[1] to
// relax[6] in the order u v w p k e.
TEST_F(RecordsTest, KDataSetsStoreTheSolverControl) {
    EXPECT_EQ(readText("200 30", dataSet('K', 1)), kNoExit);
    EXPECT_EQ(iterGlobalMax, 200);
    EXPECT_EQ(IterSurface, 30);
    EXPECT_EQ(readText("5 0", dataSet('K', 2)), kNoExit);
    EXPECT_EQ(FlagWall, 5);
    EXPECT_EQ(FlagRoof, 0);
    // 1e-300 for epsilon lies inside the accepted 0 to 5. It is stored as given and only draws the
    // warning checked at the end.
    EXPECT_EQ(readText("0.7 0.6 0.5 0.3 1.0 1e-300", dataSet('K', 3)), kNoExit);
    EXPECT_DOUBLE_EQ(relax[1], 0.7);
    EXPECT_DOUBLE_EQ(relax[5], 1.0);
    EXPECT_DOUBLE_EQ(relax[6], 1e-300);  // the solver takes its smallest, as K 3 says
    // K 5 fills blockcorr from index 1. Here u is 1 and p is 7, inside 0 to 10.
    EXPECT_EQ(readText("1 0 0 7 4 1", dataSet('K', 5)), kNoExit);
    EXPECT_EQ(blockcorr[1], 1);
    EXPECT_EQ(blockcorr[4], 7);
    // 20 is the highest value K 6 accepts. The refused case with 21 is its first failing value.
    EXPECT_EQ(readText("1 1 1 0 0 20", dataSet('K', 6)), kNoExit);
    EXPECT_EQ(sou[6], 20);
    EXPECT_EQ(readText("Y", dataSet('K', 8)), kNoExit);
    EXPECT_EQ(conti, 'Y');
    // Exactly one warning is expected. 0.7, 0.6, 0.5, 0.3 and 1.0 all lie above 0.001 and below 2,
    // so only epsilon's 1e-300 is named, as 0.01.
    EXPECT_EQ(boogieText(),
              "Warning, K 3: factors outside what the solver takes (above 0.001, 0.01 for k and epsilon, and below 2) "
              "are taken as its smallest: 1e-300 of epsilon (value 6) as 0.01\n");
}

// K 4 does not count its fields: the values that are missing keep theirs.
TEST_F(RecordsTest, K4KeepsTheSweepsThatAreNotGiven) {
    // Three sweeps are read before the capital of "K 1" ends the data set, and the read still
    // succeeds. K 3, K 5 and K 6, by contrast, are refused when they run short.
    EXPECT_EQ(readText("3 2 7\nK 1 10 10", dataSet('K', 4)), kNoExit);
    EXPECT_EQ(sweeps[1], 3);
    EXPECT_EQ(sweeps[3], 7);
    // 5, 1 and 1 were never given here: they are the values held before the read, left unchanged.
    EXPECT_EQ(sweeps[4], 5);
    EXPECT_EQ(sweeps[5], 1);
    EXPECT_EQ(sweeps[6], 1);
}

// Only the first non-blank character becomes the letter. The word "simplec" behind the N is not
// checked, and a leading tab is skipped.
TEST_F(RecordsTest, K9AndK10StoreTheLetterAsGiven) {
    EXPECT_EQ(readText("N  simplec", dataSet('K', 9)), kNoExit);
    EXPECT_EQ(simple, 'N');
    EXPECT_EQ(readText("\tY", dataSet('K', 9)), kNoExit);
    EXPECT_EQ(simple, 'Y');
    // A letter on the line after the number is taken when it is not the capital of a data set. The
    // refused case "\nN 0 1 1.0" shows that an N starting a data set line counts as missing, even
    // though N is a valid answer.
    EXPECT_EQ(readText("N\nK 1 10 10", dataSet('K', 10)), kNoExit);
    EXPECT_EQ(lcray, 'N');
}

// P 2 takes five numbers in the order xs ys zs dx dy: zscale is the third, 4, and movey is the
// fifth, 0.5.
TEST_F(RecordsTest, PDataSetsStoreThePlotSettings) {
    EXPECT_EQ(readText("2 3 4 -1 0.5", dataSet('P', 2)), kNoExit);
    EXPECT_DOUBLE_EQ(zscale, 4.0);
    EXPECT_DOUBLE_EQ(movey, 0.5);
    // The accepted maximum is one past each line count (10, 8, 6), so 11, 9 and 7 are the highest
    // cells. The refused P 3 cases with 12, 10 and 8 are the first failures.
    EXPECT_EQ(readText("11 9 7 0", dataSet('P', 3)), kNoExit);  // the last cells and class 0
    EXPECT_EQ(xnode, 11);
    EXPECT_EQ(znode, 7);
    EXPECT_EQ(lnode, 0);
    // P 4 keeps the character as given, including lower case.
    EXPECT_EQ(readText("c", dataSet('P', 4)), kNoExit);
    EXPECT_EQ(graph, 'c');
    EXPECT_EQ(readText("H", dataSet('P', 7)), kNoExit);
    EXPECT_EQ(VerHorPar, 'H');
    // The word behind the count is not read as a number.
    EXPECT_EQ(readText("5 results", dataSet('P', 10)), kNoExit);
    EXPECT_EQ(PrintRes, 5);
}

// A depth-averaged run has no monitoring level: the end of the first pass clears it.
TEST_F(ReaderTest, DepthAveragedRunClearsTheMonitoringLevel) {
    // Alone, P 3 keeps its level of 4.
    ASSERT_EQ(read("P 3 3 3 4 1\n"), kNoExit);
    EXPECT_EQ(znode, 4);
    // The same P 3 followed by F 44 1 leaves znode at 0 while xnode stays 3, so only the level is
    // cleared.
    ASSERT_EQ(read("P 3 3 3 4 1\nF 44 1\n"), kNoExit);
    EXPECT_EQ(xnode, 3);
    EXPECT_EQ(znode, 0);
}

TEST_F(RecordsTest, WDataSetsStoreFlowAndTopology) {
    // W 1 reads M, Q and h in that order. 35.5 lies inside 1 to 180, and h is below 10000 m.
    EXPECT_EQ(readText("35.5 120.0 101.5", dataSet('W', 1)), kNoExit);
    EXPECT_DOUBLE_EQ(ManningInit, 35.5);
    EXPECT_DOUBLE_EQ(discharge, 120.0);
    EXPECT_DOUBLE_EQ(level, 101.5);
    // n is 3 and the lines are 1, 5 and 5. An equal pair passes, because only a line below its
    // predecessor is refused.
    EXPECT_EQ(readText("3 1 5 5", dataSet('W', 2)), kNoExit);
    EXPECT_EQ(initnumber, 3);
    EXPECT_EQ(initarray[3], 5);
    // With n 0 the three 4s are left unread, so initarray[1] keeps the 1 from the previous W 2.
    EXPECT_EQ(readText("0 4 4 4", dataSet('W', 2)), kNoExit);  // nothing more is read
    EXPECT_EQ(initnumber, 0);
    EXPECT_EQ(initarray[1], 1);
    EXPECT_EQ(readText("2 4 -3 7 10", dataSet('W', 3)), kNoExit);
    EXPECT_EQ(MBNo, 2);
    EXPECT_EQ(MBStart[1], -3);
    EXPECT_EQ(MBSkjot[2], 7);
    // The fields are dir 3, posneg -1, node 6, a1 2, a2 10, b1 1 and b2 8. Node 6 is accepted with
    // dir 3, while the refused case with node 7 and dir 3 is not.
    EXPECT_EQ(readText("3 -1 6 2 10 1 8", dataSet('W', 4)), kNoExit);
    EXPECT_EQ(MWallNo, 1);
    EXPECT_EQ(MWall[1].dir, 3);
    EXPECT_EQ(MWall[1].node, 6);
    EXPECT_EQ(MWall[1].b2, 8);
    // W 6 appends one fast cell per data set and counts it in FastNo. 10 is accepted, and the
    // refused case with 11 fails.
    EXPECT_EQ(readText("10 0", dataSet('W', 6)), kNoExit);
    EXPECT_EQ(FastNo, 1);
    EXPECT_EQ(iFast[1], 10);
    // Type 3, i 10 and j 8 are the highest values accepted here. The refused cases with type 4 and
    // with j 9 fail.
    EXPECT_EQ(readText("3 10 8 2.5 0.5", dataSet('W', 7)), kNoExit);
    EXPECT_EQ(Attract[1].type, 3);
    EXPECT_EQ(Attract[1].i, 10);
    EXPECT_EQ(Attract[1].j, 8);
    EXPECT_DOUBLE_EQ(Attract[1].decay, 0.5);
    // None of these W values draws a warning.
    EXPECT_EQ(boogieText(), "");
}

// ---------------------------------------------------------------------------
// W 5 and the block seams (second pass, arrays allocated)
// ---------------------------------------------------------------------------

const std::string kWrongIndex = "Input error for W 5 in control, wrong integer index\nW 5: index 1 of 1 ";
// This prefix is shared by the count errors: a negative n and an n that is not an integer.
const std::string kWrongCount = "Input error for W 5 in control, wrong count\nW 5: ";

INSTANTIATE_TEST_SUITE_P(
    W5, RefusedDataSet,
    ::testing::Values(
        Refused{'W', 5, "1 -1 30.0", 1, kWrongIndex + "(-1) is no cross-section i 0 to 11\n", true},
        Refused{'W', 5, "1 12 30.0", 1, kWrongIndex + "(12) is no cross-section i 0 to 11\n", true},
        Refused{'W', 5, "1 two 30.0", 1, kWrongIndex + "is no integer\n", true},
        Refused{'W', 5, "-1", 1, kWrongCount + "the count n (-1) is below 0\n", true},
        Refused{'W', 5, "x 1 30.0", 1, kWrongCount + "no integer count n where number 1 stands: W 5 n i1 M1 ... in Mn\n",
                true},
        Refused{'W', 5, "2 3 30.0 4 0.5", 1,
                "Input error for W 5 in control, i=4\nManning's factor outside allowable range: 0.5, not 1 to 180\n", true},
        Refused{'W', 5, "1 3 180.5", 1,
                "Input error for W 5 in control, i=3\nManning's factor outside allowable range: 180.5, not 1 to 180\n",
                true}));

// The base SetUp runs first, then allocateArrays, so ManArray and ISkjotMB exist before W 5 or
// setBlockSeams touches them.
class SecondPass : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        allocateArrays();
    }
};

TEST_F(SecondPass, W5OverridesSingleCrossSections) {
    // The count is 3 and the third pair, 5 1.0, stands on the next line. Index 0 and index 11 are
    // the two ends of the accepted range.
    EXPECT_EQ(readText("3 0 30.0 11 45.0\n5 1.0", dataSet('W', 5)), kNoExit);
    EXPECT_DOUBLE_EQ(ManArray[0], 30.0);
    EXPECT_DOUBLE_EQ(ManArray[11], 45.0);
    EXPECT_DOUBLE_EQ(ManArray[5], 1.0);
    // Cross-section 4 is not named, so it keeps its value of 50 from before the read.
    EXPECT_DOUBLE_EQ(ManArray[4], 50.0);
    EXPECT_EQ(readText("2 5 60 5 70", dataSet('W', 5)), kNoExit);  // the later pair wins
    EXPECT_DOUBLE_EQ(ManArray[5], 70.0);
    // With a count of 0, the pair 5 20 stays unread.
    EXPECT_EQ(readText("0 5 20", dataSet('W', 5)), kNoExit);  // nothing is read
    EXPECT_DOUBLE_EQ(ManArray[5], 70.0);
    EXPECT_EQ(boogieText(), "");
}

TEST_F(SecondPass, BlockSeamsMarkTheJoinedGridLines) {
    ASSERT_EQ(readText("2 4 -3 7 10", dataSet('W', 3)), kNoExit);
    ISkjotMB[9] = 1;  // left over from an earlier set-up
    // setBlockSeams works on the MBSkjot values just read by W 3.
    setBlockSeams();
    // Every line from 0 to xnumber is checked. Only the seams 4 and 7 are 1, so the stale mark on
    // 9 was cleared.
    for (int i = 0; i <= xnumber; ++i) EXPECT_EQ(ISkjotMB[i], i == 4 || i == 7 ? 1 : 0) << i;
}

}  // namespace

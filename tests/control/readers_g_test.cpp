// The G data sets: what each stores, what it refuses with which message and
// exit code, the checks of the openings and the fixed lowest levels.
#include <cstdio>
#include <string>

#include "control/state.h"
#include "control/readers.h"
#include "control/records_support.h"

using namespace quird_test;

namespace {

// Grid of the fixture: 10 x 8 x 6 lines, 2 size fractions.
INSTANTIATE_TEST_SUITE_P(
    G, RefusedDataSet,
    ::testing::Values(
        Refused{'G', 1, "3 10 10 1", 1,
                "Input error for G 1 in control: every direction needs at least 4 grid lines (3 cells) (G 1 3 10 10 "
                "1)\n"},
        Refused{'G', 1, "10 8 6 51", 1,
                "Input error for G 1 in control: the number of size classes must be 1 to 50 (G 1 10 8 6 51)\n"},
        Refused{'G', 1, "10 8 6 0", 1,
                "Input error for G 1 in control: the number of size classes must be 1 to 50 (G 1 10 8 6 0)\n"},
        Refused{'G', 1, "10 8 6\nW 1", 1,
                "Input error for G 1 in control: the data set ends after 3 of its 4 numbers: G 1 x y z L\n"},
        Refused{'G', 1, "10 8 six 1", 1, "Input error for G 1 in control: six where number 3 of 4 stands: G 1 x y z L\n"},
        Refused{'G', 1, "10 8 1001 2", 1,
                "Input error for G 1 in control: at most 998 grid lines along k (G 1 10 8 1001 2)\n"},
        Refused{'G', 2, "1 4 2 4", 1, "Input error for G 2 in control: the blocked columns i 1 to 4, j 2 to 4 must lie in order within i 2 to 10, j 2 to 8\n"},
        Refused{'G', 2, "2 11 2 4", 1, "Input error for G 2 in control: the blocked columns i 2 to 11, j 2 to 4 must lie in order within i 2 to 10, j 2 to 8\n"},
        Refused{'G', 2, "2 4 5 4", 1, "Input error for G 2 in control: the blocked columns i 2 to 4, j 5 to 4 must lie in order within i 2 to 10, j 2 to 8\n"},
        Refused{'G', 3, "0 50 40 60 80 100", 1,
                "Input error for G 3 in control - the numbers must increase: number 3 (40) is not above number 2 "
                "(50)\n"},
        Refused{'G', 3, "0 20 40 60 80 101", 1, "Input error for G 3 in control - number 6 (101) is outside 0 to 100\n"},
        Refused{'G', 3, "-1 20 40 60 80 100", 1, "Input error for G 3 in control - number 1 (-1) is outside 0 to 100\n"},
        // A first level above the bed raises the bed; two equal levels make a
        // layer without thickness; a missing level keeps an earlier value.
        Refused{'G', 3, "10 20 40 60 80 100", 1,
                "Input error for G 3 in control - first number must be 0.0 (the bed), not 10\n"},
        Refused{'G', 3, "0 20 20 60 80 100", 1,
                "Input error for G 3 in control - the numbers must increase: number 3 (20) is not above number 2 "
                "(20)\n"},
        Refused{'G', 3, "0 20 x 60 80 100", 1, "Input error for G 3 in control: x where number 3 of 6 stands: G 3 p1 ... pz\n"},
        Refused{'G', 3, "0 20 40\nW 1", 1,
                "Input error for G 3 in control - 6 numbers are needed, one per grid level (G 1); number 4 is "
                "missing\n"},
        Refused{'G', 3, "0 20 40 60 80 99.9", 1,
                "Input error for G 3 in control - last number must be 100.0 (within 1e-05), not 99.9\n"},
        Refused{'G', 4, "-1 2 2 0.1 0.1", 1,
                "Input error for G 4 in control\nG 4: the cell -1 2 2 is outside the concentration field: i 0 to 12, j 0 to 10, k 0 to 8\n"},
        Refused{'G', 4, "13 2 2 0.1 0.1", 1,  // beyond the field (n+2)
                "Input error for G 4 in control\nG 4: the cell 13 2 2 is outside the concentration field: i 0 to 12, j 0 to 10, k 0 to 8\n"},
        Refused{'G', 4, "2 2 9 0.1 0.1", 1,
                "Input error for G 4 in control\nG 4: the cell 2 2 9 is outside the concentration field: i 0 to 12, j 0 to 10, k 0 to 8\n"},
        Refused{'G', 5, "13 13 2 2 2 2", 1,
                "Input error for G 5 in control\nWrong first indexes: the cell 13 2 2 is outside the concentration field: i 0 to 12, j 0 to 10, k 0 to 8\n"},
        Refused{'G', 5, "2 11 2 2 -1 2", 1,
                "Input error for G 5 in control\nWrong first indexes: the cell 2 2 -1 is outside the concentration field: i 0 to 12, j 0 to 10, k 0 to 8\n"},
        Refused{'G', 5, "2 13 2 2 2 2", 1,
                "Input error for G 5 in control\nWrong second indexes: the cell 13 2 2 is outside the concentration field: i 0 to 12, j 0 to 10, k 0 to 8\n"},
        Refused{'G', 5, "3 2 2 2 2 2", 1,
                "Input error for G 5 in control\nWrong match beween indexes: i 3 to 2, j 2 to 2, k 2 to 2: each first index at "
                "most its last\n"},
        Refused{'G', 6, "0 2 2 1.0 0.01", 1, "Input error for G 6 in control: the node 0 2 2 is outside the grid: i 1 to 11, j 1 to 9, k 1 to 7\n"},
        Refused{'G', 6, "2 2 8 1.0 0.01", 1, "Input error for G 6 in control: the node 2 2 8 is outside the grid: i 1 to 11, j 1 to 9, k 1 to 7\n"},
        Refused{'G', 6, "2 2 2 1e-6 0.01", 1, "Input error for G 6 in control: the relaxation R (1e-06) is outside 1e-05 to 10\n"},
        Refused{'G', 6, "2 2 2 1.0 20000", 1, "Input error for G 6 in control: the residual C (20000) is outside 1e-10 to 10000\n"},
        Refused{'G', 7, "2 1 2 8 2 6 0 0 1.0 1 0 0", 1, "Input error for G 7 in control: opening 1: its type t (2) is not 0 (inflow) or 1 (outflow)\n"},
        Refused{'G', 7, "0 4 2 8 2 6 0 0 1.0 1 0 0", 1, "Input error for G 7 in control: opening 1: its side s (4) is not a face of the grid: -3 to 3, not 0\n"},
        Refused{'G', 7, "0 -4 2 8 2 6 0 0 1.0 1 0 0", 1, "Input error for G 7 in control: opening 1: its side s (-4) is not a face of the grid: -3 to 3, not 0\n"},
        Refused{'G', 7, "0 1 2 9 2 6 0 0 1.0 1 0 0", 1, "Input error for G 7 in control: opening 1: a2 (9) is beyond the last cell along j (8) of side 1\n"},
        Refused{'G', 7, "0 -2 2 10 2 7 0 0 1.0 1 0 0", 1, "Input error for G 7 in control: opening 1: b2 (7) is beyond the last cell along k (6) of side -2\n"},
        Refused{'G', 7, "1 3 2 10 2 9 0 0 1.0 1 0 0", 1, "Input error for G 7 in control: opening 1: b2 (9) is beyond the last cell along j (8) of side 3\n"},
        Refused{'G', 9, "0", 1, "Error for G 9 in control\nG 9: the cross-section i (0) is outside 1 to 10\n"},
        Refused{'G', 9, "11", 1, "Error for G 9 in control\nG 9: the cross-section i (11) is outside 1 to 10\n"},
        // The boxes of G 8, G 10 and G 13: ordered and inside the cells (G 8 from the boundary cells).
        Refused{'G', 10, "1 2 2 3 2 3 5.0", 1,
                "Input error for G 10 in control: the box i 1 to 2, j 2 to 3, k 2 to 3 reaches beyond the cells (cells "
                "i 2 to 11, j 2 to 9, k 2 to 7)\n"},
        Refused{'G', 10, "2 12 2 3 2 3 5.0", 1,
                "Input error for G 10 in control: the box i 2 to 12, j 2 to 3, k 2 to 3 reaches beyond the cells (cells "
                "i 2 to 11, j 2 to 9, k 2 to 7)\n"},
        Refused{'G', 8, "2 30 2 3 2 3 0.1 0 0", 1,
                "Input error for G 8 in control: the box i 2 to 30, j 2 to 3, k 2 to 3 reaches beyond the cells (cells "
                "i 1 to 11, j 1 to 9, k 1 to 7)\n"},
        Refused{'G', 8, "2 3 0 3 2 3 0.1 0 0", 1,
                "Input error for G 8 in control: the box i 2 to 3, j 0 to 3, k 2 to 3 reaches beyond the cells (cells "
                "i 1 to 11, j 1 to 9, k 1 to 7)\n"},
        Refused{'G', 11, "2 3 2 3 2 8 1.0 1.0", 1, "Input error for G 11 in control"},
        Refused{'G', 12, "0 0.5 0.5", 1, "Input error for G 12, first parameter, in control"},
        Refused{'G', 12, "10 0.5 0.5", 1, "Input error for G 12, first parameter, in control"},
        Refused{'G', 12, "1 0.5 1.5", 1, "Input error for G 12, concentration, in control"},
        Refused{'G', 13, "4 2 3 2 3 2 3", 1,
                "Input error for G 13 in control\nG 13: the type t (4) is outside 0 to 3 (0 the box alone, 1 to 3 with "
                "wall laws beside it)\n"},
        Refused{'G', 13, "0 3 2 2 3 2 3", 1,
                "Input error for G 13 in control: the box i 3 to 2, j 2 to 3, k 2 to 3 is reversed: a first index is "
                "above its last (cells i 2 to 11, j 2 to 9, k 2 to 7)\n"},
        Refused{'G', 13, "0 2 3 1 3 2 3", 1,
                "Input error for G 13 in control: the box i 2 to 3, j 1 to 3, k 2 to 3 reaches beyond the cells (cells "
                "i 2 to 11, j 2 to 9, k 2 to 7)\n"},
        Refused{'G', 14, "7 2 2 2", 1, "Input error for G 14 in control"},
        Refused{'G', 14, "1 2 1 2", 1, "Input error for G 14 in control"},
        Refused{'G', 14, "1 2 2 8", 1, "Input error for G 14 in control"},
        Refused{'G', 16, "0 3 1 3 0 20 40 60 80 100", 1,
                "Input error for G 16 in control\nG 16: the columns i 0 to 3, j 1 to 3 must lie in order within i 1 to 10, j "
                "1 to 8\n"},
        Refused{'G', 16, "1 3 1 9 0 20 40 60 80 100", 1,
                "Input error for G 16 in control\nG 16: the columns i 1 to 3, j 1 to 9 must lie in order within i 1 to 10, j "
                "1 to 8\n"},
        Refused{'G', 16, "1 3 1 3 0 20 10 60 80 100", 1,
                "Input error for G 16 in control - the numbers must increase: number 3 (10) is not above number 2 "
                "(20)\n"},
        Refused{'G', 16, "1 3 1 3 0 20 20 60 80 100", 1,
                "Input error for G 16 in control - the numbers must increase: number 3 (20) is not above number 2 "
                "(20)\n"},
        Refused{'G', 16, "1 3 1 3 0 20 40 60 80 90", 1,
                "Input error for G 16 in control\nG 16: the last level must be 100.0 (within 1e-05), not 90\n"},
        Refused{'G', 17, "0 2 1 2 1 2 0 1.0", 1,
                "Input error for G 17 in control: the box i 0 to 2, j 1 to 2, k 1 to 2 reaches beyond the cells (cells i 1 "
                "to 11, j 1 to 9, k 1 to 7)\n"},
        Refused{'G', 17, "1 12 1 2 1 2 0 1.0", 1,
                "Input error for G 17 in control: the box i 1 to 12, j 1 to 2, k 1 to 2 reaches beyond the cells (cells i 1 "
                "to 11, j 1 to 9, k 1 to 7)\n"},
        Refused{'G', 18, "1 2 1 2 1 8 0 1.0 0 10", 1,
                "Input error for G 18 in control: the box i 1 to 2, j 1 to 2, k 1 to 8 reaches beyond the cells (cells i 1 "
                "to 11, j 1 to 9, k 1 to 7)\n"},
        Refused{'G', 19, "2 4 1 3 1 3 0 0", 1, "Input error for G 19 in control"},
        Refused{'G', 19, "12 1 1 3 1 3 0 0", 1, "Input error for G 19 in control"},
        Refused{'G', 19, "2 3 1 11 1 3 0 0", 1, "Input error for G 19 in control"},
        Refused{'G', 19, "2 2 0 3 1 3 0 0", 1, "Input error for G 19 in control"},
        Refused{'G', 20, "2 3 -1 3 2 3 1 0.5", 1, "Input error for G 20 in control\nWrong first indexes"},
        Refused{'G', 20, "2 3 2 11 2 3 1 0.5", 1, "Input error for G 20 in control\nWrong second indexes"},
        Refused{'G', 20, "2 3 2 3 3 2 1 0.5", 1, "Input error for G 20 in control\nWrong match beween indexes"},
        Refused{'G', 20, "2 3 2 3 2 3 3 0.5", 1, "Input error for G 20 in control\nError in one of two last numbers"},
        Refused{'G', 20, "2 3 2 3 2 3 1 -0.5", 1, "Input error for G 20 in control\nError in one of two last numbers"},
        Refused{'G', 21, "0 2 1 3 1 3", 1, "Input error for G 21 in control"},
        Refused{'G', 21, "-4 2 1 3 1 3", 1, "Input error for G 21 in control"},
        Refused{'G', 21, "1 0 1 3 1 3", 1, "Input error for G 21 in control"},
        Refused{'G', 21, "-3 8 1 10 1 9", 1, "Input error for G 21 in control"},
        Refused{'G', 23, "1 11 1 2 3", 1, "Input error for G 23 in control"},
        Refused{'G', 23, "1 2 1 2 7", 1, "Input error for G 23 in control"},
        Refused{'G', 23, "2 1 1 2 3", 1, "Input error for G 23 in control"},
        Refused{'G', 24, "300 z 1 0", 1, "Too many points in G 24 data set\n"},
        Refused{'G', 24, "2 z 1 0 U 7 0", 1, "Error in G 24 data set \nG 24: entry 2 (U 7 0): the level 7 is outside 0 to 6\n"},
        Refused{'G', 24, "1 z 1 3", 1, "Error in G 24 data set \nG 24: entry 1 (z 1 3): the class 3 is outside 0 to 2\n"},
        Refused{'G', 40, "0", 1, "Input error for G 40 in control\nG 40: the number of levels n (0) is outside 1 to 49\n"},
        Refused{'G', 40, "50 1.0 10.0", 1,
                "Input error for G 40 in control\nG 40: the number of levels n (50) is outside 1 to 49\n"},
        // A data set that adds a record has no earlier values to keep: one that
        // ends early is refused, as are the lists whose count says how long they are.
        Refused{'G', 7, "0 1 2 5 2 6 0 0 1.0\nW 1", 1,
                "Input error for G 7 in control: the data set ends after 9 of its 12 numbers: G 7 t s a1 a2 b1 b2 p u Q "
                "dx dy dz\n"},
        Refused{'G', 8, "2 3 2 3 2 3 0.5", 1,
                "Input error for G 8 in control: the data set ends after 7 of its 9 numbers: G 8 i1 i2 j1 j2 k1 k2 u v w\n"},
        Refused{'G', 13, "0 2 3 2 3 2\nW 1", 1,
                "Input error for G 13 in control: the data set ends after 6 of its 7 numbers: G 13 t i1 i2 j1 j2 k1 k2\n"},
        Refused{'G', 40, "2 1.0 10.0\nW 1", 1,
                "Input error for G 40 in control: the data set ends after 3 of its 5 numbers: G 40 n z1 t1 ... zn tn\n"},
        // A word where a number stands, in a data set that may end early.
        Refused{'G', 4, "2 2 2 0.1 x", 1, "Input error for G 4 in control: x where number 5 of 5 stands: G 4 i j k c1 ... cL\n"}));

// A data set of parameters that ends early (at the next data set or the end
// of the file) keeps the values of the fields it leaves out.
TEST_F(RecordsTest, GParametersLeftOutKeepTheirValues) {
    // The first read gives all five G 6 numbers (i j k, the relaxation R and the residual C), so
    // the second read has a known value to keep for each field it leaves out.
    EXPECT_EQ(readText("11 9 7 0.5 1e-3\n", dataSet('G', 6)), kNoExit);
    // This read stops after four numbers at the letter K of the next data set and still returns
    // kNoExit; C is not given, so it must stay 1e-3 from the read above while i, k and R take the
    // new values.
    EXPECT_EQ(readText("10 8 6 0.25\nK 1 10 10", dataSet('G', 6)), kNoExit);
    EXPECT_EQ(iSurf, 10);
    EXPECT_EQ(kSurf, 6);
    EXPECT_DOUBLE_EQ(RelaxSurface, 0.25);
    EXPECT_DOUBLE_EQ(ConvSurface, 1e-3);
    // With the fixture's two size classes G 4 takes i j k and two concentrations. The next read
    // gives only one, so pointsource[2] must stay 0.2 while pointsource[1] becomes 0.4; the table
    // is indexed from 1 by class.
    EXPECT_EQ(readText("2 2 2 0.1 0.2", dataSet('G', 4)), kNoExit);
    EXPECT_EQ(readText("3 3 3 0.4", dataSet('G', 4)), kNoExit);
    EXPECT_EQ(i_pointsource, 3);
    EXPECT_DOUBLE_EQ(pointsource[1], 0.4);
    EXPECT_DOUBLE_EQ(pointsource[2], 0.2);
    // Values that are left out are not reported: the log stays empty.
    EXPECT_EQ(boogieText(), "");
}

TEST_F(RecordsTest, GNumbersWithoutReaderAreDeclined) {
    // readDataSetG reads from an open FILE, so the numbers are written to a file first; what it
    // holds does not matter, as none of these numbers has a reader.
    writeFile("input", "1 2 3");
    FILE* fp = std::fopen("input", "r");
    // Each number without a G reader, whether 0, between the handled numbers or above them, must
    // make readDataSetG return false; streaming the number names the case that failed.
    for (int number : {0, 22, 25, 39, 41, 49, 51}) EXPECT_FALSE(readDataSetG(number, fp)) << number;
    std::fclose(fp);
}

TEST_F(RecordsTest, G1G2G6G9StoreTheirParameters) {
    // G 1 takes the cell counts x y z and the number of size classes L; these are larger than the
    // fixture's, so the reads below are checked against the new sizes.
    EXPECT_EQ(readText("12 9 7 3", dataSet('G', 1)), kNoExit);
    EXPECT_EQ(xnumber, 12);
    EXPECT_EQ(ynumber, 9);
    EXPECT_EQ(znumber, 7);
    EXPECT_EQ(lnumber, 3);
    // G 2 takes i1 i2 j1 j2 of the blocked columns within i 2 to x and j 2 to y. After x 12 and y
    // 9 the values 12 and 9 lie on the upper limits, which the fixture's 10 x 8 would refuse.
    EXPECT_EQ(readText("2 12 3 9", dataSet('G', 2)), kNoExit);
    EXPECT_EQ(iblok2, 12);
    EXPECT_EQ(jblok1, 3);
    // Grid nodes run from 1 to one above each count, so after G 1 12 9 7 the node 13 10 8 is the
    // last one and is accepted.
    EXPECT_EQ(readText("13 10 8 0.5 1e-3\n", dataSet('G', 6)), kNoExit);
    EXPECT_EQ(kSurf, 8);
    EXPECT_DOUBLE_EQ(RelaxSurface, 0.5);
    EXPECT_DOUBLE_EQ(ConvSurface, 1e-3);
    // G 9 takes a cross-section i from 1 to x; after the G 1 above, 12 is the top of that range.
    EXPECT_EQ(readText("12", dataSet('G', 9)), kNoExit);
    EXPECT_EQ(SpecEnergy, 12);
    EXPECT_EQ(boogieText(), "");
}

// The records read after the first G 1 were checked against its sizes.
TEST_F(RecordsTest, ALaterG1MustRepeatTheSizes) {
    // The first G 1 sets the sizes; an identical second one is accepted.
    EXPECT_EQ(readText("12 9 7 3", dataSet('G', 1)), kNoExit);
    EXPECT_EQ(readText("12 9 7 3", dataSet('G', 1)), kNoExit);
    // Each of these changes one of the four numbers, and each must end with exit 1.
    for (const char* other : {"11 9 7 3", "12 10 7 3", "12 9 6 3", "12 9 7 2"}) {
        // The log file is removed before each try, so the prefix check below sees only that try's
        // message; rfind at position 0 tests that the text starts with it.
        std::remove("boogie");
        EXPECT_EQ(readText(other, dataSet('G', 1)), 1) << other;
        EXPECT_EQ(boogieText().rfind("Input error for G 1 in control: a second G 1 must give the sizes of the first", 0),
                  0u)
            << other;
    }
    xnumber = ynumber = znumber = lnumber = 0;  // no sizes pre-read
    setRecordDefaults();                       // a new read of control; 998 levels fit, 999 do not
    EXPECT_EQ(readText("10 8 998 2", dataSet('G', 1)), kNoExit);
    // Resetting again makes the 999 read a first G 1, so its refusal comes from the limit along k
    // and not from differing from the G 1 just read.
    setRecordDefaults();
    EXPECT_EQ(readText("10 8 999 2", dataSet('G', 1)), 1);
}

TEST_F(RecordsTest, G3AcceptsALastValueWithinItsTolerance) {
    // The values may start after a blank line and spread over lines. The last one, 99.999995, is
    // 5e-6 below 100, inside the 1e-05 tolerance that refused 99.9 above. zdistrib is indexed from
    // 1, so zdistrib[2] is the second level and zdistrib[6] the last of the fixture's six.
    EXPECT_EQ(readText("\n0 10\n30 60\n90 99.999995", dataSet('G', 3)), kNoExit);
    EXPECT_DOUBLE_EQ(zdistrib[2], 10.0);
    EXPECT_DOUBLE_EQ(zdistrib[6], 99.999995);
}

// A G 3 or G 16 with more levels than its table refuses the level that does not fit before storing it.
TEST_F(RecordsTest, VerticalDistributionsRefuseLevelsBeyondTheirTables) {
    std::string values;
    // Builds 1001 levels that would otherwise pass (0, 0.09, 0.18 up to 89.91 for k 1 to 1000,
    // then 100), so only their count can cause the refusal.
    for (int k = 1; k <= 1001; ++k) values += " " + std::to_string(k == 1001 ? 100.0 : (k - 1) * 0.09);
    // Setting znumber directly goes around the G 1 limit of 998 lines, so the size of the G 3
    // table itself is what gets checked.
    znumber = 1001;
    EXPECT_EQ(readText(values, dataSet('G', 3)), 1);
    EXPECT_EQ(boogieText(), "Input error for G 3 in control: 1001 levels (G 1) are more than the 1000 it holds\n");
    std::remove("boogie");
    // The G 16 table holds 120 levels, so 121 is one too many; the box indices 1 2 1 2 lie inside
    // i 1 to 10, j 1 to 8 and pass.
    znumber = 121;
    EXPECT_EQ(readText("1 2 1 2" + values, dataSet('G', 16)), 1);
    EXPECT_EQ(boogieText(), "Input error for G 16 in control: 121 levels (G 1) are more than the 120 it holds\n");
    // No record is counted, so the refused box leaves nothing in Distribution.
    EXPECT_EQ(DistribNo, 0);
}

TEST_F(RecordsTest, G16StoresADistributionBox) {
    // G 16 takes i1 i2 j1 j2 and then one percentage per level. Records are numbered from 0 while
    // percentages are indexed from 1, so percent[4] is the fourth value, 50, and percent[6] the
    // last, 100.
    EXPECT_EQ(readText("2 4 3 5\n0 10 20 50 75 100", dataSet('G', 16)), kNoExit);
    EXPECT_EQ(DistribNo, 1);
    EXPECT_EQ(Distribution[0].i2, 4);
    EXPECT_EQ(Distribution[0].j1, 3);
    EXPECT_DOUBLE_EQ(Distribution[0].percent[4], 50.0);
    EXPECT_DOUBLE_EQ(Distribution[0].percent[6], 100.0);
}

TEST_F(RecordsTest, PointSourcesTakeOneConcentrationPerSizeClass) {
    // The cell 12 10 8 is the far corner of the concentration field, which runs from 0 to x+2, one
    // index beyond the grid nodes on each side. After the two concentrations, the letter F of the
    // next data set is left unread.
    EXPECT_EQ(readText("12 10 8 0.25 0.5 F 2", dataSet('G', 4)), kNoExit);
    EXPECT_EQ(i_pointsource, 12);
    EXPECT_EQ(k_pointsource, 8);
    EXPECT_EQ(i2_pointsource, 0);  // a single cell
    EXPECT_DOUBLE_EQ(pointsource[1], 0.25);
    EXPECT_DOUBLE_EQ(pointsource[2], 0.5);
    // G 5 takes the box i1 i2 j1 j2 k1 k2 (here i 2 to 4, j 3 to 3, k 0 to 8) and then the
    // concentrations. It writes the same tables as G 4, so pointsource[1] replaces the 0.25 read
    // above and the second indexes now describe a box.
    EXPECT_EQ(readText("2 4 3 3 0 8 0.125 0.75", dataSet('G', 5)), kNoExit);
    EXPECT_EQ(i2_pointsource, 4);
    EXPECT_EQ(j2_pointsource, 3);
    EXPECT_EQ(k2_pointsource, 8);
    EXPECT_DOUBLE_EQ(pointsource[1], 0.125);
}

// Before G 1 is read the fraction count is the pre-read one, unchecked: the
// tables of the point source hold at most 50 classes.
TEST_F(RecordsTest, PointSourcesRefuseMoreSizeClassesThanTheirTable) {
    // A class count above kMaxFractions, as a count pre-read before G 1 can be, must be refused
    // before any concentration is read, even though only one is given.
    lnumber = 200;
    EXPECT_EQ(readText("2 2 2 0.1", dataSet('G', 4)), 1);
    EXPECT_EQ(boogieText(), "Input error for G 4 in control\nG 4: G 1 gives 200 size classes, the point source takes at most " +
                                std::to_string(kMaxFractions) + "\n");
    // At exactly kMaxFractions the point source takes one value per class, and the last lands at
    // index kMaxFractions, so the table is used from 1 to kMaxFractions.
    lnumber = kMaxFractions;
    std::string values;
    for (int l = 1; l <= kMaxFractions; ++l) values += " 0.02";
    EXPECT_EQ(readText("2 2 2" + values, dataSet('G', 4)), kNoExit);
    EXPECT_DOUBLE_EQ(pointsource[kMaxFractions], 0.02);
}

// A G 12 takes at most 50 concentrations and warns when there are more classes.
TEST_F(RecordsTest, G12ReadsTheFirstFiftyClassesAndWarns) {
    // 60 classes are more than a G 12 record holds. The block number 2 is followed by 51 values,
    // and the last is 0.75 to show whether the reader went beyond 50.
    lnumber = 60;
    std::string values = "2";
    for (int l = 1; l <= 51; ++l) values += l == 51 ? " 0.75" : " 0.5";
    writeFile("input", values);
    FILE* fp = std::fopen("input", "r");
    // exitCodeOf runs the reader and gets kNoExit when the call returns normally: too many classes
    // only warns.
    EXPECT_EQ(exitCodeOf([&] { readDataSetG(12, fp); }), kNoExit);
    double next = 0.0;
    // Reading on from the same FILE gets 0.75, so the reader took exactly 50 concentrations after
    // the block number and stopped there.
    EXPECT_EQ(std::fscanf(fp, "%lf", &next), 1);
    std::fclose(fp);
    EXPECT_DOUBLE_EQ(next, 0.75);  // the 51st value is left unread
    EXPECT_EQ(SedSourceNo, 1);
    EXPECT_EQ(SedSource[1].block, 2);
    // The record and its concentrations are both numbered from 1, so index kMaxFractions holds the
    // 50th value, 0.5.
    EXPECT_DOUBLE_EQ(SedSource[1].concentration[kMaxFractions], 0.5);
    EXPECT_EQ(boogieText(),
              "Warning, only the first 50 sediment sizes\nare read on G 12 data sets\n"
              "To avvoid this, recompiliation is necessary\n\n");
}

TEST_F(RecordsTest, G7AppendsOpeningsFromOne) {
    // G 7 takes twelve numbers: type t, side s, a1 a2 b1 b2, paralell p, update u, flux Q and the
    // direction dx dy dz. On side 1, a 2 to 8 and b 2 to 6 stay within y 8 and z 6 of the fixture.
    EXPECT_EQ(readText("0 1 2 8 2 6 0 0 12.5 1 0 0", dataSet('G', 7)), kNoExit);
    // The numbers of one record may be split across lines. On side -3, a runs along i to 10 and b
    // along j to 8, the last cells of x and y.
    EXPECT_EQ(readText("1 -3\n2 10 2 8 2 1 12.25 0.6 0.8 0", dataSet('G', 7)), kNoExit);
    // The reader accepts side 0 and leaves it to checkIO, which refuses it in the cases below.
    EXPECT_EQ(readText("0 0 2 3 2 3 0 0 1 0 0 0", dataSet('G', 7)), kNoExit);  // side 0 is for checkIO
    // Three reads give three records numbered from 1, so IONo counts them and IO[0] is never
    // filled.
    EXPECT_EQ(IONo, 3);
    EXPECT_EQ(IO[0].side, 0);  // record 0 stays empty
    EXPECT_EQ(IO[1].a2, 8);
    EXPECT_DOUBLE_EQ(IO[1].flux, 12.5);
    EXPECT_EQ(IO[2].type, 1);
    EXPECT_EQ(IO[2].side, -3);
    EXPECT_EQ(IO[2].b2, 8);
    EXPECT_EQ(IO[2].paralell, 2);
    EXPECT_EQ(IO[2].update, 1);
    // dir is indexed from 0, so dir[1] is dy, 0.8.
    EXPECT_DOUBLE_EQ(IO[2].dir[1], 0.8);
}

TEST_F(RecordsTest, BoxRecordsStoreTheirFields) {
    // G 8 takes a box and three values u v w, and its first record is MInit[1]. The box checks use
    // the boundary cells i 1 to 11, j 1 to 9, k 1 to 7, so k2 7 sits on the limit.
    EXPECT_EQ(readText("2 3 4 5 6 7 0.5 -0.25 0.125\n", dataSet('G', 8)), kNoExit);
    EXPECT_EQ(MInitNo, 1);
    EXPECT_EQ(MInit[1].i1, 2);
    EXPECT_EQ(MInit[1].k2, 7);
    EXPECT_DOUBLE_EQ(MInit[1].v, -0.25);
    // G 10 gives a box and one value and G 11 a box and two; both append to VolSource, numbered
    // from 1. The G 10 record gets value2 2.0 though it gives no second value, and its box covers
    // every cell, i 2 to 11, j 2 to 9, k 2 to 7.
    EXPECT_EQ(readText("2 11 2 9 2 7 3.5", dataSet('G', 10)), kNoExit);
    EXPECT_EQ(readText("2 3 2 3 2 3 1.5 4.5", dataSet('G', 11)), kNoExit);
    EXPECT_EQ(VolSourceNo, 2);
    EXPECT_DOUBLE_EQ(VolSource[1].value, 3.5);
    EXPECT_DOUBLE_EQ(VolSource[1].value2, 2.0);
    EXPECT_DOUBLE_EQ(VolSource[2].value2, 4.5);
    // G 12 takes a block number and one concentration per size class, here two; concentration is
    // indexed from 1.
    EXPECT_EQ(readText("9 0.25 1.0", dataSet('G', 12)), kNoExit);
    EXPECT_EQ(SedSource[1].block, 9);
    EXPECT_DOUBLE_EQ(SedSource[1].concentration[2], 1.0);
    // G 13 takes the type t, 0 to 3, and a box; type 3 over the whole range of cells is accepted.
    EXPECT_EQ(readText("3 2 11 2 9 2 7", dataSet('G', 13)), kNoExit);
    EXPECT_EQ(OutBlock[1].type, 3);
    EXPECT_EQ(OutBlock[1].j2, 9);
    // G 14 takes an equation number and a node i j k. 11 9 7 is the last node of the fixture grid,
    // while equation 7, j 1 and k 8 are refused in the cases above.
    EXPECT_EQ(readText("6 11 9 7", dataSet('G', 14)), kNoExit);
    EXPECT_EQ(DebugDump[1].equation, 6);
    EXPECT_EQ(DebugDump[1].k, 7);
    // G 20 takes a box, a size class and a value. Its records, unlike those of G 8 to G 14, start
    // at index 0; class 2 is the last of two, and the value must not be negative.
    EXPECT_EQ(readText("2 11 1 2 1 3 2 0.5", dataSet('G', 20)), kNoExit);
    EXPECT_EQ(AreaSourceNo, 1);
    EXPECT_EQ(AreaSource[0].size, 2);
    EXPECT_DOUBLE_EQ(AreaSource[0].value, 0.5);
    EXPECT_EQ(AreaSource[0].i2, 11);
    EXPECT_EQ(boogieText(), "");
}

TEST_F(RecordsTest, G15ClampsTheScale) {
    // A scale below 0.5 or above 5 is moved to the nearest limit; a scale inside, like 2.5, is
    // stored as given and not logged.
    EXPECT_EQ(readText("0.1", dataSet('G', 15)), kNoExit);
    EXPECT_DOUBLE_EQ(MouseScale, 0.5);
    EXPECT_EQ(readText("9", dataSet('G', 15)), kNoExit);
    EXPECT_DOUBLE_EQ(MouseScale, 5.0);
    EXPECT_EQ(readText("2.5", dataSet('G', 15)), kNoExit);
    EXPECT_DOUBLE_EQ(MouseScale, 2.5);
    // The log names each scale it replaced.
    EXPECT_EQ(boogieText(), "G 15: the scale 0.1 is taken as 0.5 (G 15 takes 0.5 to 5)\n"
                            "G 15: the scale 9 is taken as 5 (G 15 takes 0.5 to 5)\n");
}

TEST_F(RecordsTest, BorderSourcesAndTheirTimeWindows) {
    // G 17 takes a box, a component and a value but no times; G 17 and G 18 fill the same
    // BorderSource table from index 0.
    EXPECT_EQ(readText("1 2 1 2 1 2 3 7.5", dataSet('G', 17)), kNoExit);
    // G 18 adds a start and an end time. An end of 50 below the start of 100 is replaced by 1e20,
    // the end of the run, and logged; an end of 150, above its start, is kept.
    EXPECT_EQ(readText("1 2 1 2 1 2 0 1.0 100.0 50.0", dataSet('G', 18)), kNoExit);
    EXPECT_EQ(readText("1 2 1 2 1 2 0 1.0 100.0 150.0", dataSet('G', 18)), kNoExit);
    // Without times; the letter behind the values is left for the scanner.
    EXPECT_EQ(readText("1 2 1 2 1 2 0 1.0\nN 0 1 1.0", dataSet('G', 18)), kNoExit);
    // ASSERT stops the test when the count is wrong, so the four records indexed below surely
    // exist.
    ASSERT_EQ(BorderSourceNo, 4);
    EXPECT_EQ(BorderSource[0].component, 3);
    EXPECT_DOUBLE_EQ(BorderSource[0].value, 7.5);
    EXPECT_DOUBLE_EQ(BorderSource[0].startTime, 0.0);
    EXPECT_DOUBLE_EQ(BorderSource[0].endTime, 1e20);  // a G 17 box acts over the whole run
    EXPECT_DOUBLE_EQ(BorderSource[1].startTime, 100.0);
    EXPECT_DOUBLE_EQ(BorderSource[1].endTime, 1e20);
    EXPECT_DOUBLE_EQ(BorderSource[2].endTime, 150.0);
    // Without times the start is 0 and the end 1e20, as for G 17.
    EXPECT_DOUBLE_EQ(BorderSource[3].startTime, 0.0);
    EXPECT_DOUBLE_EQ(BorderSource[3].endTime, 1e20);
    // The end that was given and replaced is named; an end not given is not.
    EXPECT_EQ(boogieText(),
              "G 18: the end time 50 of box 2 is not above its start 100: the box acts to the end of the run\n");
}

TEST_F(RecordsTest, TheTrailingValuesOfADataSetLeaveTheNextLetter) {
    writeFile("input", "1 2 1 2 1 2 0 1.0\nIN");
    FILE* fp = std::fopen("input", "r");
    readDataSetG(18, fp);
    EXPECT_EQ(std::fgetc(fp), 'I');
    std::fclose(fp);
}

TEST_F(RecordsTest, SectionsAndLevelsStoreTheirFields) {
    // G 19 takes eight numbers into records from index 0. Plane 11 is one above x and is accepted,
    // while 12 is refused in the cases above.
    EXPECT_EQ(readText("11 1 1 8 1 6 5 9", dataSet('G', 19)), kNoExit);
    EXPECT_EQ(sOpenGL3DNo, 1);
    EXPECT_EQ(sOpenGl3D[0].plane, 11);
    EXPECT_EQ(sOpenGl3D[0].b2, 6);
    EXPECT_EQ(sOpenGl3D[0].extra2, 9);
    // G 21 takes a direction, -3 to 3 without 0, and then its indices; PrintConc starts at index
    // 0.
    EXPECT_EQ(readText("-2 9 1 10 1 6", dataSet('G', 21)), kNoExit);
    EXPECT_EQ(PrintConc[0].direction, -2);
    EXPECT_EQ(PrintConc[0].last1, 10);
    // G 23 takes i1 i2 j1 j2 of the columns and a level k; k 6 equals z of the fixture, while 7 is
    // refused above.
    EXPECT_EQ(readText("2 10 3 8 6", dataSet('G', 23)), kNoExit);
    EXPECT_EQ(NoLowFixLev, 1);
    EXPECT_EQ(LowFixLev[0].k, 6);
    // G 40 takes a count n, 1 to 49, and then n pairs of a level and a temperature, which may
    // stand on separate lines. Verttemp starts at 0, so Verttemp[2] is the third pair, 0.0 and
    // 4.0.
    EXPECT_EQ(readText("3\n 20.0 12.5\n 10.0 8.0\n 0.0 4.0", dataSet('G', 40)), kNoExit);
    EXPECT_EQ(NoVerttemp, 3);
    EXPECT_DOUBLE_EQ(Verttemp[2].temperature, 4.0);
}

TEST_F(RecordsTest, G24TakesTheFirstNonBlankAsLetter) {
    // G 24 takes a count and then, for each entry, a letter, a level and a class; the level lies
    // in 0 to z and the class in 0 to L. The letter is one character read after skipping the
    // blanks before it.
    EXPECT_EQ(readText("2 z 1 0 U 3 0\n", dataSet('G', 24)), kNoExit);
    ASSERT_EQ(TecStrucNo, 2);
    EXPECT_EQ(TecStruc[0].letter, 'z');
    EXPECT_EQ(TecStruc[0].level, 1);
    EXPECT_EQ(TecStruc[1].letter, 'U');
    EXPECT_EQ(TecStruc[1].level, 3);
    // Over two lines the line end is the letter of the second entry.
    EXPECT_EQ(readText("2 z 1 0\n3 0", dataSet('G', 24)), kNoExit);
    // After the class 0 of the first entry the next character is the line end, and it is stored as
    // the letter, so 3 becomes the level of the second entry.
    EXPECT_EQ(TecStruc[1].letter, '\n');
    EXPECT_EQ(TecStruc[1].level, 3);
}

TEST_F(RecordsTest, G50AcceptsZeroAndOne) {
    // G 50 takes ten integers, each 0 or 1, into FlagOpenMP from index 0, so FlagOpenMP[9] is the
    // last.
    EXPECT_EQ(readText("0 1 0 1 1 0 0 0 1 1", dataSet('G', 50)), kNoExit);
    EXPECT_EQ(FlagOpenMP[1], 1);
    EXPECT_EQ(FlagOpenMP[9], 1);
    EXPECT_EQ(boogieText(), "");
}

// Every faulty value is listed, then the run ends (the values are not used).
TEST_F(RecordsTest, G50ListsEveryFaultyValueAndEndsTheRun) {
    // The values 2 and -1 stand at zero-based positions 1 and 4, the numbers the messages give;
    // each faulty value gets its own two-line message before exit 1.
    EXPECT_EQ(readText("0 2 0 1 -1 0 0 0 1 1", dataSet('G', 50)), 1);
    EXPECT_EQ(boogieText(),
              "Error for G 50 data set in control file\nInteger no. 1 = 2\n"
              "Error for G 50 data set in control file\nInteger no. 4 = -1\n");
}

TEST_F(RecordsTest, G50RefusesValuesThatDoNotConvert) {
    // Only eight integers come before the letter K, so positions 8 and 9 do not convert; they are
    // listed with the value 0, and the read ends with exit 1 as for a value out of range.
    EXPECT_EQ(readText("0 1 0 1 1 0 0 0\nK 1", dataSet('G', 50)), 1);
    EXPECT_EQ(boogieText(),
              "Error for G 50 data set in control file\nInteger no. 8 = 0\n"
              "Error for G 50 data set in control file\nInteger no. 9 = 0\n");
}

// ---------------------------------------------------------------------------
// checkIO
// ---------------------------------------------------------------------------

struct FaultyOpening {
    const char* record;  // the G 7 values
    // The count of multi-blocks, put into MBNo before checkIO runs; the sides allowed above 3
    // depend on it.
    int mbno;
    const char* lines;   // written behind the first heading line
};

// Lets gtest print a parameter by its G 7 values, so a failing case is named by its record.
void PrintTo(const FaultyOpening& f, std::ostream* os) { *os << f.record; }

class CheckIO : public RecordsTest, public ::testing::WithParamInterface<FaultyOpening> {};

// A record that passes the reader but not checkIO: stored directly.
IORecord parseOpening(const char* text) {
    // Zero-initialising leaves at 0 any field sscanf does not fill. Storing the record directly
    // skips the checks of readDataSetG, so checkIO alone judges it.
    IORecord r{};
    std::sscanf(text, "%d %d %d %d %d %d %d %d %lf %lf %lf %lf", &r.type, &r.side, &r.a1, &r.a2, &r.b1, &r.b2,
                &r.paralell, &r.update, &r.flux, &r.dir[0], &r.dir[1], &r.dir[2]);
    return r;
}

TEST_P(CheckIO, ReportsTheFaultAndMarksTheRun) {
    const FaultyOpening& f = GetParam();
    // MBNo must be set before checkIO, because the allowed sides depend on it.
    MBNo = f.mbno;
    IONo = 2;
    // The first opening is sound, on side 1 at a 2 to 8, b 2 to 6, which the overlap cases cover
    // again; only opening 2 can cause a fault.
    IO[1] = parseOpening("0 1 2 8 2 6 0 0 1.0 1 0 0");
    IO[2] = parseOpening(f.record);
    // checkIO does not end the run itself: exitCodeOf gets kNoExit, and the fault shows only as
    // IONo set to -10.
    EXPECT_EQ(exitCodeOf([] { checkIO(); }), kNoExit);
    EXPECT_EQ(IONo, -10);
    // Every fault is preceded by a heading naming the opening; f.lines holds the rest, including
    // any further heading for a second fault of the same record.
    EXPECT_EQ(boogieText(), std::string("Error in G 7: for wall no: 2\n") + f.lines);
}

// Each case gives one faulty second opening and MBNo; with MBNo 0, side 11 breaks two rules and
// gets two messages. The bounds depend on the side: ±1 runs a along j and b along k, ±2 a along i
// and b along k, ±3 a along i and b along j. Equal first and last indices pass, as the case at 8
// to 8 and 6 to 6 reports only its overlap.
INSTANTIATE_TEST_SUITE_P(
    OneFault, CheckIO,
    ::testing::Values(
        FaultyOpening{"2 1 2 8 2 6 0 0 1 1 0 0", 0, "type have to be 0 for inflow or 1 for outflow\n"},
        FaultyOpening{"-1 1 2 8 2 6 0 0 1 1 0 0", 0, "type have to be 0 for inflow or 1 for outflow\n"},
        FaultyOpening{"0 0 2 8 2 6 0 0 1 1 0 0", 0, "side have to range from -3 to +3, but not zero\nside: 0\n"},
        FaultyOpening{"0 11 2 8 2 6 0 0 1 1 0 0", 0,
                      "side have to range from -3 to +3, when Multi-Block is not used\nside: 11\n"
                      "Error in G 7: for wall no: 2\n"
                      "side minus number of Multi-Blocks can not exceed 10\nside: 11 MBNo: 0\n"},
        FaultyOpening{"0 5 2 8 2 6 0 0 1 1 0 0", 2, "side can never range from 4 to 10\nside: 5\n"},
        FaultyOpening{"0 13 2 8 2 6 0 0 1 1 0 0", 2,
                      "side minus number of Multi-Blocks can not exceed 10\nside: 13 MBNo: 2\n"},
        FaultyOpening{"0 1 1 8 2 6 0 0 1 1 0 0", 0, "a1 and b1 have to b greater than 1\na1, b1: 1, 2\n"},
        FaultyOpening{"0 1 5 4 2 6 0 0 1 1 0 0", 0, "a2 have to be greater than a1\n"},
        FaultyOpening{"0 1 2 8 5 4 0 0 1 1 0 0", 0, "b2 have to be greater than b1\n"},
        FaultyOpening{"0 3 2 11 2 8 0 0 1 1 0 0", 0, "a2(11) larger than xnumber(10)\na2, b2: 11, 8\n"},
        FaultyOpening{"0 -3 2 10 2 9 0 0 1 1 0 0", 0, "b2(9) larger than ynumber(8)\na2, b2: 10, 9\n"},
        FaultyOpening{"0 2 2 11 2 6 0 0 1 1 0 0", 0, "a2(11) larger than xnumber(10)\na2, b2: 11, 6\n"},
        FaultyOpening{"0 -2 2 10 2 7 0 0 1 1 0 0", 0, "b2 (7) larger than znumber (6) \na2, b2: 10, 7\n"},
        FaultyOpening{"0 1 2 9 2 6 0 0 1 1 0 0", 0, "a2(9) larger than ynumber(8)\na2, b2: 9, 6\n"},
        FaultyOpening{"0 -1 2 8 2 7 0 0 1 1 0 0", 0, "b2(7) larger than znumber(6)\na2, b2: 8, 7\n"},
        FaultyOpening{"0 1 2 8 2 6 3 0 1 1 0 0", 0, "paralell must be 0,1 or 2\nparalell: 3\n"},
        FaultyOpening{"0 1 2 8 2 6 0 -1 1 1 0 0", 0, "update must be 0, 1 or 2\nupdate: -1\n"},
        FaultyOpening{"0 1 2 8 2 6 2 0 1 0.6 0.6 0", 0,
                      "Incorrect components for paralell equal 2\nIncorrect Unit = 7.200000e-01\n"},
        FaultyOpening{"0 1 2 8 2 6 2 0 1 1.5 0 0", 0,
                      "Incorrect components for paralell equal 2\nIncorrect Unit = 0.000000e+00\n"},
        // Two openings over a cell of the same face: the start-up would give
        // it the profile of the later one alone.
        FaultyOpening{"1 1 8 8 6 6 0 0 1 1 0 0", 0, "its cells overlap those of opening 1 on side 1\n"},
        FaultyOpening{"0 1 2 8 2 6 0 0 1 1 0 0", 0, "its cells overlap those of opening 1 on side 1\n"}));

// Openings side by side on one face, or over the same indices of another
// face, share no cell.
TEST_F(RecordsTest, CheckIOPassesOpeningsThatShareNoCell) {
    // Opening 2 starts where opening 1 ends along a, opening 3 lies beside both at b 6, and
    // opening 4 covers opening 1's indices on side -1, another face; none shares a cell with
    // another.
    IONo = 4;
    IO[1] = parseOpening("0 1 2 4 2 5 0 0 0.5 1 0 0");
    IO[2] = parseOpening("0 1 5 8 2 5 0 0 0.5 1 0 0");
    IO[3] = parseOpening("0 1 2 8 6 6 0 0 0.5 1 0 0");
    IO[4] = parseOpening("1 -1 2 8 2 6 0 0 1.5 1 0 0");
    // checkIO returns its faults; a count of 0 leaves IONo as it was.
    EXPECT_EQ(checkIO().count, 0);
    EXPECT_EQ(IONo, 4);
}

TEST_F(RecordsTest, CheckIOPassesSoundOpenings) {
    IONo = 3;
    IO[1] = parseOpening("0 1 2 8 2 6 0 0 1.0 1 0 0");
    // With paralell 2 the direction must be a unit vector, and 0.6 squared plus 0.8 squared is 1.
    // Opening 3 runs to 10 and 8 on side -3, the last cells of x and y.
    IO[2] = parseOpening("1 -1 2 8 2 6 2 2 1.0 0.6 0.8 0");
    IO[3] = parseOpening("0 -3 2 10 2 8 1 1 1.0 0 0 1");
    EXPECT_EQ(checkIO().count, 0);
    EXPECT_EQ(IONo, 3);
    EXPECT_EQ(boogieText(), "");
}

TEST_F(RecordsTest, CheckIOListsEveryFaultOfEveryRecord) {
    IONo = 3;
    // Opening 1 has two faults: side 0 and a1 1.
    IO[1] = parseOpening("0 0 1 8 2 6 0 0 1 1 0 0");
    // Opening 2 lies on side 1 while opening 1 is on side 0, so the two do not overlap and opening
    // 2 has no fault.
    IO[2] = parseOpening("0 1 2 8 2 6 0 0 1 1 0 0");
    // Opening 3 has four faults: type 2, a2 11 above x 10, b2 7 above z 6 on side 2, and update 5.
    IO[3] = parseOpening("2 2 2 11 2 7 0 5 1 1 0 0");
    const OpeningFaults faults = checkIO();
    EXPECT_EQ(IONo, -10);
    // The line that ends the run names the first fault and the count.
    EXPECT_EQ(faults.count, 6);
    // opening names the first record with a fault, 1, and reason is a short text for its first
    // fault, the side; the count 6 adds opening 1's two faults to opening 3's four.
    EXPECT_EQ(faults.opening, 1);
    EXPECT_STREQ(faults.reason, "its side is not -3 to 3 or is 0");
    // The log lists the faults record by record and, within a record, in the order of the checks:
    // type, side, first indices, last indices, then update.
    EXPECT_EQ(boogieText(),
              "Error in G 7: for wall no: 1\nside have to range from -3 to +3, but not zero\nside: 0\n"
              "Error in G 7: for wall no: 1\na1 and b1 have to b greater than 1\na1, b1: 1, 2\n"
              "Error in G 7: for wall no: 3\ntype have to be 0 for inflow or 1 for outflow\n"
              "Error in G 7: for wall no: 3\na2(11) larger than xnumber(10)\na2, b2: 11, 7\n"
              "Error in G 7: for wall no: 3\nb2 (7) larger than znumber (6) \na2, b2: 11, 7\n"
              "Error in G 7: for wall no: 3\nupdate must be 0, 1 or 2\nupdate: 5\n");
}

// ---------------------------------------------------------------------------
// Fixed lowest levels of G 23
// ---------------------------------------------------------------------------

TEST_F(RecordsTest, LowerFixedLevelTakesTheBoxesInFileOrder) {
    // The first box covers i 2 to 5, j 2 to 4 at level 3, and the second i 4 to 6, j 3 to 8 at
    // level 2; they overlap at i 4 to 5, j 3 to 4.
    ASSERT_EQ(readText("2 5 2 4 3", dataSet('G', 23)), kNoExit);
    ASSERT_EQ(readText("4 6 3 8 2", dataSet('G', 23)), kNoExit);
    // The table must be allocated before setLowerFixedLevel writes into it.
    allocateArrays();
    setLowerFixedLevel();
    // Columns that no box covers hold 6, the z of the fixture; the corners 1 1 and 10 8 are such
    // columns.
    EXPECT_EQ(LowerFixedLevel[1][1], 6);
    EXPECT_EQ(LowerFixedLevel[10][8], 6);
    // Column 2 2 lies only in the first box, and so does 3 4, since i 3 is below the second box's
    // i 4; 6 8 lies only in the second.
    EXPECT_EQ(LowerFixedLevel[2][2], 3);
    EXPECT_EQ(LowerFixedLevel[5][4], 2);  // the later box wins
    EXPECT_EQ(LowerFixedLevel[3][4], 3);
    EXPECT_EQ(LowerFixedLevel[6][8], 2);
    EXPECT_EQ(LowerFixedLevel[11][9], 0);  // outside the node columns
    // Index 0 also lies outside the columns 1 to x and 1 to y, so it keeps 0.
    EXPECT_EQ(LowerFixedLevel[0][0], 0);
}

TEST_F(RecordsTest, LowerFixedLevelIsUntouchedWithoutBoxes) {
    // With no G 23 record the table keeps 0 even in a node column, unlike the 6 that uncovered
    // columns get once a box is given.
    allocateArrays();
    setLowerFixedLevel();
    EXPECT_EQ(LowerFixedLevel[3][3], 0);
}

}  // namespace

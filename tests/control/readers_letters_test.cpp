// The lettered data sets H, I, L, N, Q, S, T, the B boxes of the second pass
// and the checks of the grain data.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "control/state.h"
#include "control/readers.h"
#include "control/records_support.h"
#include "sediment/state.h"

using namespace quird_test;

namespace {

// 40 characters is one more than the 39-character name that QNamesAddNoTerm stores. It is used for
// the refused Q name case.
const std::string kLongName(40, 'x');

// This second line is shared by the two S cases where d or w does not convert: a short data set
// and a non-numeric w.
const std::string kSNotNumbers = "S l d w: the grain size d and the fall velocity w of class 1 must be numbers\n";

// Grid of the fixture: 10 x 8 x 6 lines, 2 size fractions; 3 components.
INSTANTIATE_TEST_SUITE_P(
    Letters, RefusedDataSet,
    ::testing::Values(
        Refused{'H', 3, "21 1.0 1 1", 1, "Input error for H 3 in control\nData points must not exceed 20\n"},
        Refused{'H', 0, "-1", 1, "Input error for H 0 in control\nData points must not be negative\n"},
        Refused{'H', 14, "2 1.0 3 2 0.5 17 0", 1,
                "Input error for H 14 in control\nH 14: point 2 has the codes a 17 and b 0: each 0 to 16\n"},
        Refused{'H', 14, "1 1.0 -1 2", 1, "Input error for H 14 in control\nH 14: point 1 has the codes a -1 and b 2: each 0 to 16\n"},
        Refused{'I', 0, "3 0.5", 1, "Input error for I in control\nI: the size class 3 is outside 0 to 2, the classes of G 1\n"},
        Refused{'I', 0, "-1 0.5", 1, "Input error for I in control\nI: the size class -1 is outside 0 to 2, the classes of G 1\n"},
        Refused{'I', 0, "nflow 0.5", 1, "Input error for I in control: nflow where number 1 of 2 stands: I l q\n"},
        // An inflow that does not convert is never left at an earlier value.
        Refused{'I', 0, "1 abc", 1, "Input error for I in control: abc where number 2 of 2 stands: I l q\n"},
        Refused{'I', 0, "1\nW 1", 1, "Input error for I in control: the data set ends after 1 of its 2 numbers: I l q\n"},
        Refused{'I', 0, "1 -2.0", 1, "Input error for I in control: the load of class 1 is below 0\n"},
        // H and L take all their numbers: the count and as many points or levels as it says.
        Refused{'H', 0, "x", 1, "Input error for H 0 in control: x where number 1 of 1 stands: H t n v1 a1 b1 ... vn an bn\n"},
        Refused{'H', 0, "2 1.0 3\nK 1 10 10", 1,
                "Input error for H 0 in control: the data set ends after 3 of its 7 numbers: H t n v1 a1 b1 ... vn an "
                "bn\n"},
        Refused{'H', 0, "1 1.0 x 2", 1,
                "Input error for H 0 in control: x where number 3 of 4 stands: H t n v1 a1 b1 ... vn an bn\n"},
        Refused{'L', 0, "21 1 2 3", 1, "Input error for L in control\nNumber of levels must not exceed 20\n"},
        Refused{'L', 0, "x", 1, "Input error for L in control: x where number 1 of 1 stands: L n z1 ... zn\n"},
        Refused{'L', 0, "3 0.1 0.2\nK 1 10 10", 1,
                "Input error for L in control: the data set ends after 3 of its 4 numbers: L n z1 ... zn\n"},
        Refused{'N', 0, "20 1 0.5", 1, "Input error for N in control\nN: the sample 20 is outside 0 to 19 (N 20 1)\n"},
        Refused{'N', 0, "-1 1 0.5", 1, "Input error for N in control\nN: the sample -1 is outside 0 to 19 (N -1 1)\n"},
        Refused{'N', 0, "0 50 0.5", 1, "Input error for N in control\nN: the size class 50 is outside 0 to 49 (N 0 50)\n"},
        Refused{'N', 0, "0 1 19.5", 1, "Input error for N in control: the fraction 19.5 of class 1 is outside 0 to 1\n"},
        Refused{'N', 0, "0 1 1.0001", 1, "Input error for N in control: the fraction 1.0001 of class 1 is outside 0 to 1\n"},
        Refused{'N', 0, "0 1 -0.5", 1, "Input error for N in control: the fraction -0.5 of class 1 is outside 0 to 1\n"},
        Refused{'N', 0, "0 3 0.0", 1, "Input error for N in control: size class 3 is beyond the 2 classes of G 1\n"},
        Refused{'N', 0, "x 1 0.5", 1, "Input error for N in control: x where number 1 of 3 stands: N s l f\n"},
        Refused{'N', 0, "0\nW 1", 1, "Input error for N in control: the data set ends after 1 of its 3 numbers: N s l f\n"},
        Refused{'N', 0, "0 1 abc", 1, "Input error for N in control: abc where number 3 of 3 stands: N s l f\n"},
        Refused{'N', 0, "0 1\nW 1", 1, "Input error for N in control: the data set ends after 2 of its 3 numbers: N s l f\n"},
        Refused{'Q', 0, "10001 0 1.0", 1, "Input error for Q in control\nQ: the type 10001 is outside 0 to 10000 (Q 10001 0)\n"},
        Refused{'Q', 0, "-1 0 1.0", 1, "Input error for Q in control\nQ: the type -1 is outside 0 to 10000 (Q -1 0)\n"},
        Refused{'Q', 0, "1 101 1.0", 1, "Input error for Q in control\nQ: the component 101 is outside 0 to 100 (Q 1 101)\n"},
        Refused{'Q', 0, "1\nW 1", 1, "Input error for Q in control: the data set ends after 1 of its 2 numbers: Q t c\n"},
        Refused{'Q', 0, "1 0\nW 1", 1, "Input error for Q 1 0 in control\n"},
        Refused{'Q', 0, "2 1 3 0.5", 1, "Input error for Q 2 1 in control\n"},  // components 0..2
        Refused{'Q', 0, "1002 1 -1 0.5", 1, "Input error for Q 1002 1 in control\n"},
        Refused{'Q', 0, "3 2 0 3 0.5", 1, "Input error for Q 3 2 in control\n"},
        Refused{'Q', 0, "4 0 1 2 0.5\nW 1", 1, "Input error for Q 4 0 in control\n"},
        Refused{'Q', 0, "0 40 name", 1, "Input error for Q 0 40 in control\n"},
        Refused{'Q', 0, "0 3 " + kLongName, 1, "Input error for Q 0 3 in control\n"},
        Refused{'Q', 0, "0 3", 1, "Input error for Q 0 3 in control: the name is missing (a word on the line of the numbers)\n"},
        Refused{'Q', 0, "0 1\nK 2 1 1", 1,
                "Input error for Q 0 1 in control: the name is missing (a word on the line of the numbers)\n"},
        Refused{'S', 0, "0 0.001 0.1", 1, "Input error for S in control: incorrect first integer\nS: the size class 0 is outside 1 to 2\n"},
        Refused{'S', 0, "4 0.001 0.1", 1, "Input error for S in control: size class 4 is beyond the 2 classes of G 1\n"},
        Refused{'S', 0, "3 0.001 0.1", 1, "Input error for S in control: size class 3 is beyond the 2 classes of G 1\n"},
        Refused{'S', 0, "x 0.001 0.1", 1, "Input error for S in control: x where number 1 of 3 stands: S l d w\n"},
        Refused{'S', 0, "1 -0.001 0.1", 1,
                "Input error for S in control in second or third float for i=1\nS l d w: the grain size d (-0.001 m) and the fall "
                "velocity w (0.1 m/s) of class 1 each lie within 0 to 1e6\n"},
        Refused{'S', 0, "2 0 1000001", 1,
                "Input error for S in control in second or third float for i=2\nS l d w: the grain size d (0 m) and the fall "
                "velocity w (1000001 m/s) of class 2 each lie within 0 to 1e6\n"},
        Refused{'S', 0, "1 0.001\nW 1", 1, "Input error for S in control in second or third float for i=1\n" + kSNotNumbers},
        Refused{'S', 0, "1 abc", 1, "Input error for S in control in second or third float for i=1\n" + kSNotNumbers},
        Refused{'S', 0, "1 0 0.1", 1, "Input error for S in control: the grain size of class 1 is 0\n"},
        Refused{'S', 0, "2 0.001 0.1", 1,
                "Input error for S in control file: The coarsest sediment sizes have to be given first, "
                "with the lowest integer.\n"}));

// ---------------------------------------------------------------------------
// H
// ---------------------------------------------------------------------------

TEST_F(RecordsTest, HTable14IsPreset) {
    // Before any H data set, table 14 holds seven points, with code2 2 at each one. Tables 0 to 13
    // are empty.
    const BioTable& t = Bio[14];
    ASSERT_EQ(t.count, 7);
    EXPECT_DOUBLE_EQ(t.value[0], -1.0);
    EXPECT_EQ(t.code1[0], 3);
    EXPECT_DOUBLE_EQ(t.value[3], 0.01);
    EXPECT_EQ(t.code1[4], 8);
    EXPECT_DOUBLE_EQ(t.value[6], 100.0);
    EXPECT_EQ(t.code1[6], 7);
    for (int p = 0; p < 7; ++p) EXPECT_EQ(t.code2[p], 2);
    for (int n = 0; n < 14; ++n) EXPECT_EQ(Bio[n].count, 0);
}

TEST_F(RecordsTest, HReplacesTheLeadingPointsOfATable) {
    // The numbers come in threes of v, a and b: (-2.0, 0, 16), (-0.2, 1, 1) and (0.5, 16, 0). Here
    // 0 and 16 are the two ends of the code range, and a goes to code1 while b goes to code2.
    EXPECT_EQ(readText("3 -2.0 0 16 -0.2 1 1 0.5 16 0", dataSet('H', 14)), kNoExit);
    const BioTable& t = Bio[14];
    EXPECT_EQ(t.count, 3);
    EXPECT_DOUBLE_EQ(t.value[0], -2.0);
    EXPECT_EQ(t.code2[0], 16);
    EXPECT_EQ(t.code1[2], 16);
    EXPECT_DOUBLE_EQ(t.value[3], 0.01);  // beyond the count, no longer in use
    std::string twenty = "20";
    // Point p is p.5 with a = 0 and b = p % 17, so point 19 gets b = 2. Twenty points is the
    // limit, since H 3 with 21 is refused.
    for (int p = 0; p < 20; ++p)
        twenty.append(" ").append(std::to_string(p)).append(".5 0 ").append(std::to_string(p % 17));
    EXPECT_EQ(readText(twenty, dataSet('H', 0)), kNoExit);
    EXPECT_EQ(Bio[0].count, 20);
    EXPECT_DOUBLE_EQ(Bio[0].value[19], 19.5);
    EXPECT_EQ(Bio[0].code2[19], 2);
}

TEST_F(RecordsTest, HWithATableNumberAbove14IsIgnored) {
    writeFile("input", "2 1.0 1 1");
    FILE* fp = std::fopen("input", "r");
    // Table numbers above 14 and below 0 are declined before anything is read.
    EXPECT_FALSE(readDataSetH(15, fp));
    EXPECT_FALSE(readDataSetH(-1, fp));
    // The stream still starts at "2", so neither call consumed input.
    EXPECT_EQ(std::fgetc(fp), '2');  // nothing was read
    std::fclose(fp);
}

// ---------------------------------------------------------------------------
// I, L, N
// ---------------------------------------------------------------------------

TEST_F(RecordsTest, IStoresTheInflowOfAClass) {
    // Blanks before the class and after the inflow are skipped. Classes 0 and 2 are the two ends
    // of 0 to 2 with the fixture's 2 fractions.
    EXPECT_EQ(readText(" 0 1.5\n", dataSet('I')), kNoExit);
    EXPECT_EQ(readText(" 2 0.25 ", dataSet('I')), kNoExit);
    EXPECT_DOUBLE_EQ(inflow[0], 1.5);
    EXPECT_DOUBLE_EQ(inflow[2], 0.25);
}

TEST_F(RecordsTest, LReplacesTheContourLevels) {
    EXPECT_EQ(readText(" 3 1.0 2.5 4.0", dataSet('L')), kNoExit);
    EXPECT_EQ(contourNo, 3);
    EXPECT_DOUBLE_EQ(contourLevels[2], 4.0);
    // A count of 0 clears contourNo. The word "levels" is not read, so contourLevels[0] keeps the
    // 1.0 from the first L.
    EXPECT_EQ(readText(" 0 levels", dataSet('L')), kNoExit);
    EXPECT_EQ(contourNo, 0);
    EXPECT_DOUBLE_EQ(contourLevels[0], 1.0);  // no level read
    std::string twenty = " 20";
    for (int n = 0; n < 20; ++n) twenty.append(" ").append(std::to_string(n));
    // Twenty levels, the limit, are accepted. The refused case with 21 fails.
    EXPECT_EQ(readText(twenty, dataSet('L')), kNoExit);
    EXPECT_DOUBLE_EQ(contourLevels[19], 19.0);
}

TEST_F(RecordsTest, NStoresSharesAndTheHighestSample) {
    // With 49 fractions, class 49 is valid. The sample index still runs only 0 to 19.
    lnumber = 49;
    EXPECT_EQ(readText(" 3 1 0.25", dataSet('N')), kNoExit);
    EXPECT_EQ(readText(" 19 49 1", dataSet('N')), kNoExit);  // shares 0 to 1, of the classes of G 1
    // SampleNo keeps the highest sample read so far: after 3, 19 and 2 it is 19, not the last one
    // read.
    EXPECT_EQ(readText(" 2 0 0.5", dataSet('N')), kNoExit);
    EXPECT_DOUBLE_EQ(SedimentSample[3][1], 0.25);
    EXPECT_DOUBLE_EQ(SedimentSample[19][49], 1.0);
    EXPECT_DOUBLE_EQ(SedimentSample[2][0], 0.5);
    EXPECT_EQ(SampleNo, 19);
}

TEST_F(RecordsTest, NStoresNothingWhenRefused) {
    EXPECT_EQ(readText(" 3 1 0.25", dataSet('N')), kNoExit);
    // A fraction of 20 lies outside 0 to 1. The stored share and SampleNo stay as the earlier N
    // left them.
    EXPECT_EQ(readText(" 3 1 20", dataSet('N')), 1);
    EXPECT_DOUBLE_EQ(SedimentSample[3][1], 0.25);
    EXPECT_EQ(SampleNo, 3);
}

// ---------------------------------------------------------------------------
// Q
// ---------------------------------------------------------------------------

TEST_F(RecordsTest, QTermsStoreTheFieldsOfTheirType) {
    // Type 1 reads the component and one value; compA stays 0.
    EXPECT_EQ(readText(" 1 2 0.5", dataSet('Q')), kNoExit);
    // Type 2002 reads component 1, then compA 2 and the value.
    EXPECT_EQ(readText(" 2002 1 2 -0.25", dataSet('Q')), kNoExit);
    // Type 1003 reads component 0, then compA 1, compB 2 and the value.
    EXPECT_EQ(readText(" 1003 0 1 2 3.5", dataSet('Q')), kNoExit);
    // Type 4 reads component 100 (the top of 0 to 100), compA 0, compB 2 and two values. The
    // values stand on the next line and are still read.
    EXPECT_EQ(readText(" 4 100 0 2\n1.5 2.5", dataSet('Q')), kNoExit);
    ASSERT_EQ(NoTerms, 4);
    EXPECT_EQ(QTerms[0].component, 2);
    EXPECT_EQ(QTerms[0].type, 1);
    EXPECT_DOUBLE_EQ(QTerms[0].value1, 0.5);
    EXPECT_EQ(QTerms[0].compA, 0);
    EXPECT_EQ(QTerms[1].compA, 2);
    EXPECT_DOUBLE_EQ(QTerms[1].value1, -0.25);
    EXPECT_EQ(QTerms[1].compB, 0);  // not read by the type
    EXPECT_EQ(QTerms[2].compB, 2);
    EXPECT_EQ(QTerms[3].component, 100);
    EXPECT_EQ(QTerms[3].type, 4);
    EXPECT_DOUBLE_EQ(QTerms[3].value2, 2.5);
}

TEST_F(RecordsTest, QNamesAddNoTerm) {
    // Type 0 stores the word behind the component as a name and adds no term.
    EXPECT_EQ(readText(" 0 3 Oxygen\n", dataSet('Q')), kNoExit);
    // 39 is the highest component a name is accepted for, and 39 characters the longest accepted
    // name. The refused cases "0 40 name" and the 40-character name fail.
    EXPECT_EQ(readText(" 0 39 " + std::string(39, 'n'), dataSet('Q')), kNoExit);
    EXPECT_EQ(NoTerms, 0);
    EXPECT_STREQ(QualityName[3], "Oxygen");
    EXPECT_EQ(std::strlen(QualityName[39]), 39u);
}

TEST_F(RecordsTest, QTypesWithoutFieldsLeaveTheirNumbersAsText) {
    writeFile("input", " 7 2 1.5");
    FILE* fp = std::fopen("input", "r");
    // Type 7 is not among the types that read fields: no term is added.
    readDataSetQ(fp);
    EXPECT_EQ(NoTerms, 0);
    // The type and component were consumed, and the stream is left at " 1.5". Only the value stays
    // unread.
    EXPECT_EQ(std::fgetc(fp), ' ');
    EXPECT_EQ(std::fgetc(fp), '1');
    std::fclose(fp);
}

// ---------------------------------------------------------------------------
// S
// ---------------------------------------------------------------------------

TEST_F(RecordsTest, SSizesGoFromTheCoarsest) {
    // Class 1 is read first with size 0.002.
    EXPECT_EQ(readText(" 1 0.002 0.2", dataSet('S')), kNoExit);
    EXPECT_EQ(readText(" 2 0.002 0.1", dataSet('S')), kNoExit);  // equal sizes pass
    EXPECT_DOUBLE_EQ(gsize[2], 0.002);
    EXPECT_DOUBLE_EQ(fallvelo[2], 0.1);
    EXPECT_TRUE(sizesGiven);
    // 0.003 is coarser than class 1's 0.002, so it is refused because the coarsest sizes come with
    // the lowest classes.
    EXPECT_EQ(readText(" 2 0.003 0.1", dataSet('S')), 1);
    EXPECT_EQ(boogieText(),
              "Input error for S in control file: The coarsest sediment sizes have to be given first, "
              "with the lowest integer.\n");
}

// A fall velocity of 0 is a wash load and stays allowed.
TEST_F(RecordsTest, SAcceptsAFallVelocityOfZero) {
    EXPECT_EQ(readText(" 1 0.002 0", dataSet('S')), kNoExit);
    EXPECT_DOUBLE_EQ(fallvelo[1], 0.0);
}

// With 50 fractions the last class is 50; none behind it is read.
TEST_F(RecordsTest, SReadsTheClassesOfG1Only) {
    // With 50 fractions, class 49 is given 0.002 so that class 50 with 0.001 is not coarser than
    // the class before it.
    lnumber = kMaxFractions;
    gsize[kMaxFractions - 1] = 0.002;
    EXPECT_EQ(readText(" 50 0.001 0", dataSet('S')), kNoExit);
    EXPECT_EQ(readText(" 51 0.001 0", dataSet('S')), 1);
    EXPECT_EQ(boogieText(), "Input error for S in control: size class 51 is beyond the 50 classes of G 1\n");
}

// ---------------------------------------------------------------------------
// T
// ---------------------------------------------------------------------------

TEST_F(RecordsTest, TitleEndsAtTheLineEnd) {
    // The leading blank of the input is kept.
    writeFile("input", " Flume test\nG 1");
    FILE* fp = std::fopen("input", "r");
    readDataSetT(fp);
    // Title[0] stays the terminator, and the text starts at Title + 1 with one blank appended
    // after it.
    EXPECT_EQ(Title[0], '\0');
    EXPECT_STREQ(Title + 1, " Flume test ");
    // The line end after the title was consumed, so the next read gets the capital of the next
    // data set.
    EXPECT_EQ(std::fgetc(fp), 'G');  // the line end was taken
    std::fclose(fp);
}

TEST_F(RecordsTest, TitleKeepsTwentyEightCharacters) {
    // The input is a blank followed by 40 characters.
    writeFile("input", " abcdefghijklmnopqrstuvwxyz0123456789ABCD\n");
    FILE* fp = std::fopen("input", "r");
    readDataSetT(fp);
    // Title[1] is the blank, Title[2] to Title[28] hold a to z and 0, and Title[29] is the
    // appended blank.
    EXPECT_STREQ(Title + 1, " abcdefghijklmnopqrstuvwxyz0 ");  // the blank and 27 characters
    EXPECT_EQ(Title[29], ' ');
    EXPECT_EQ(Title[30], '\0');
    EXPECT_EQ(std::fgetc(fp), '2');  // the 29th is lost, the rest is text
    std::fclose(fp);
}

TEST_F(RecordsTest, TitleAtTheEndOfTheFile) {
    // No line end follows the title, and the read still succeeds.
    EXPECT_EQ(readText(" run", dataSet('T')), kNoExit);
    EXPECT_STREQ(Title + 1, " run ");
}

// ---------------------------------------------------------------------------
// B (second pass) and the grain checks between the passes
// ---------------------------------------------------------------------------

class BedSamples : public RecordsTest {
protected:
    // The base SetUp runs first, then allocateArrays, so the bed arrays exist. Sample 3 is set to
    // 0.25 and 0.75, which sum to 1, and sample 0's class 2 is set to 0 so that sample 0 stays all
    // class 1.
    void SetUp() override {
        RecordsTest::SetUp();
        allocateArrays();
        SedimentSample[3][1] = 0.25;
        SedimentSample[3][2] = 0.75;
        SedimentSample[0][2] = 0.0;
    }
    static void expectCell(int i, int j, int active, int inactive, int sample) {
        for (int l = 1; l <= lnumber; ++l) {
            EXPECT_DOUBLE_EQ(bedgrain[l][i][j], SedimentSample[active][l]) << i << ',' << j;
            EXPECT_DOUBLE_EQ(BedGrainOriginal[l][i][j], SedimentSample[inactive][l]) << i << ',' << j;
        }
        EXPECT_EQ(intBedSediment[i][j], sample) << i << ',' << j;
    }
};

TEST_F(BedSamples, SampleZeroCoversTheWholeBed) {
    // Sample 0 fills every cell from 1 to xnumber + 1 and from 1 to ynumber + 1 of the fixture,
    // not just the box 5 6 5 6 it names.
    EXPECT_EQ(readText(" 0 5 6 5 6", dataSet('B')), kNoExit);
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j) expectCell(i, j, 0, 0, 0);
    EXPECT_DOUBLE_EQ(bedgrain[0][3][3], 0.0);  // layer thickness untouched
    // Row and column 0 are not filled by sample 0, even though an explicit box can reach them (see
    // the B with 0 11 0 9 below).
    EXPECT_DOUBLE_EQ(bedgrain[1][0][0], 0.0);
}

TEST_F(BedSamples, ABoxAndANegativeSample) {
    // The first B lays sample 0 over the bed, so the cells outside the later box have a known
    // value.
    EXPECT_EQ(readText(" 0 1 1 1 1", dataSet('B')), kNoExit);
    // The box covers i 2 to 4 and j 3 to 5 with both ends included. (2,3) and (4,5) are corners,
    // while (5,5) is outside and keeps sample 0.
    EXPECT_EQ(readText(" 3 2 4 3 5", dataSet('B')), kNoExit);
    expectCell(2, 3, 3, 3, 3);
    expectCell(4, 5, 3, 3, 3);
    expectCell(5, 5, 0, 0, 0);
    // Sample -3 writes only BedGrainOriginal over i 4 to 6 and j 5 to 6. Cell (5,6) keeps active
    // sample 0 and intBedSediment 0. Cell (4,5) gets 3 again in its inactive layer, which it
    // already held.
    EXPECT_EQ(readText(" -3 4 6 5 6", dataSet('B')), kNoExit);  // the inactive layer alone
    expectCell(5, 6, 0, 3, 0);
    expectCell(4, 5, 3, 3, 3);
    EXPECT_EQ(readText(" 3 0 11 0 9", dataSet('B')), kNoExit);  // the full extent of the arrays
    expectCell(0, 0, 3, 3, 3);
    expectCell(11, 9, 3, 3, 3);
    EXPECT_EQ(boogieText(), "");
}

// A B with numbers is a data set: fewer than five are refused, and no cell
// gets a sample. A B without a number behind it (the B of a component name
// such as BOD) is none.
TEST_F(BedSamples, FewerThanFiveNumbersAreRefused) {
    // Each pair is the text and how many numbers convert before a capital, or the end, stops the
    // reading: 4, 2 and 1.
    const std::pair<const char*, int> cases[] = {{" 3 2 4 3\nW 5", 4}, {" 0 0", 2}, {" 3\nT title", 1}};
    for (const auto& [text, read] : cases) {
        // The log is removed before each case so that boogieText holds only that case's message.
        std::remove("boogie");
        EXPECT_EQ(readText(text, dataSet('B')), 1) << text;
        EXPECT_EQ(boogieText(), "Input error for B in control\nB s i1 i2 j1 j2: " + std::to_string(read) +
                                    " of its 5 numbers convert\n")
            << text;
        // Cell (2,3) lies inside the box 3 2 4 3 of the first case. It still holds nothing, so a
        // short B writes no cell.
        EXPECT_EQ(intBedSediment[2][3], 0) << text;
        EXPECT_DOUBLE_EQ(bedgrain[1][2][3], 0.0) << text;
    }
    std::remove("boogie");
    // A B followed by letters is not a data set: nothing is read or logged.
    EXPECT_EQ(readText("OD 2 0 0.5\n", dataSet('B')), kNoExit);
    EXPECT_EQ(boogieText(), "");
}

TEST_F(BedSamples, BoxesOutsideTheArraysAreRefused) {
    // These boxes go wrong in different ways: a sample of ±20, i or j outside 0 to 11 or 0 to 9,
    // j1 9 above 8, j2 1, and boxes whose ends are reversed.
    for (const char* text : {" 20 2 4 3 5", " -20 2 4 3 5", " 3 -1 4 3 5", " 3 2 12 3 5", " 3 2 4 -1 5",
                             " 3 2 4 3 10", " 3 12 13 3 5", " 3 2 4 9 9", " 3 2 4 1 1", " 3 4 2 3 5",
                             " 3 2 4 5 3", " -3 2 4 -5 3"}) {
        std::remove("boogie");
        EXPECT_EQ(readText(text, dataSet('B')), 1) << text;
        // The reason follows the line of the data set, with the sample or the box.
        const std::string log = boogieText();
        // These 32 characters are the 28-character first line, its line end and "B: ".
        EXPECT_EQ(log.substr(0, 32), "Input error for B in control\nB: ") << text;
        // Only " -20 ..." has '-' and '2' as its second and third characters and gets the sample
        // message. " 20 ..." and " -3 ..." must carry the echo "(B" instead.
        EXPECT_NE(log.find(text[1] == '-' && text[2] == '2' ? "sample -20 is outside -19 to 19" : "(B"), std::string::npos)
            << log;
    }
    std::remove("boogie");
    // An i2 of 12 lies one past 11, the highest i, and the message spells out every limit of the
    // box.
    EXPECT_EQ(readText(" 3 2 12 3 5", dataSet('B')), 1);
    EXPECT_EQ(boogieText(),
              "Input error for B in control\nB: the box i 2 to 12, j 3 to 5 is reversed or lies beyond the bed: i1 0 to "
              "i2, i2 1 to 11, j1 0 to j2 and at most 8, j2 2 to 9 (B 3 2 12 3 5)\n");
}

// A sample that no N data set gives has no grains: a B that places it is
// refused (the samples the N data sets give are checked to sum to 1).
TEST_F(BedSamples, ASampleWithoutNDataSetsIsRefused) {
    // The fixture gives shares only to samples 0 and 3. A negative sample is reported without its
    // sign, so -19 names sample 19.
    const std::pair<const char*, const char*> cases[] = {
        {" 4 2 4 3 5", "Input error for B in control: sample 4 has no N data sets, its shares sum to 0 (B 4 2 4 3 5)\n"},
        {" -19 2 4 3 5",
         "Input error for B in control: sample 19 has no N data sets, its shares sum to 0 (B -19 2 4 3 5)\n"},
    };
    for (const auto& [text, message] : cases) {
        std::remove("boogie");
        EXPECT_EQ(readText(text, dataSet('B')), 1) << text;
        EXPECT_EQ(boogieText(), message) << text;
        EXPECT_EQ(intBedSediment[2][3], 0) << text;
        EXPECT_DOUBLE_EQ(BedGrainOriginal[1][2][3], 0.0) << text;
    }
    std::remove("boogie");
    // Sample 3 has shares from SetUp, so the same box is accepted once the sample has grains.
    EXPECT_EQ(readText(" 3 2 4 3 5", dataSet('B')), kNoExit);  // the sample of the fixture
    expectCell(2, 3, 3, 3, 3);
}

TEST_F(RecordsTest, GrainSamplesMustSumToOne) {
    EXPECT_EQ(exitCodeOf(checkGrainData), kNoExit);  // the default sample 0 is all class 1
    // Sample 1 sums to 1.00005 and is not reported, so a difference of 5e-5 passes. Only sample 2,
    // at 1.5, fails with exit code -4.
    SedimentSample[1][1] = 0.4;
    SedimentSample[1][2] = 0.60005;
    SampleNo = 2;
    SedimentSample[2][2] = 1.5;
    EXPECT_EQ(exitCodeOf(checkGrainData), -4);
    EXPECT_EQ(boogieText(), "Error, N - data sets : Sum of fractions = 1.500000e+00\nSample 2: its shares sum to 1.5, not to 1\n");
}

TEST_F(RecordsTest, AnUngivenSampleSumsToZero) {
    // Samples 0 to 1 are checked. Sample 1 has no shares, so its sum is 0 and the check exits with
    // -4.
    SampleNo = 1;
    EXPECT_EQ(exitCodeOf(checkGrainData), -4);
    EXPECT_EQ(boogieText(), "Error, N - data sets : Sum of fractions = 0.000000e+00\nSample 1 has no N data set: every "
                            "sample from 0 to 1 (the highest that N gives) must sum to 1\n");
}

// With 50 fractions the N data sets cannot give class 50: it counts as 0.
TEST_F(RecordsTest, TheFiftiethClassCannotBeGiven) {
    lnumber = kMaxFractions;
    // Classes 1 and 49 get 0.5 each and sum to 1 without class 50. Class 1's default share is
    // overwritten.
    EXPECT_EQ(readText(" 0 1 0.5", dataSet('N')), kNoExit);
    EXPECT_EQ(readText(" 0 49 0.5", dataSet('N')), kNoExit);
    EXPECT_EQ(exitCodeOf(checkGrainData), kNoExit);
    // Class 50 lies outside 0 to 49, the N range, and is refused.
    EXPECT_EQ(readText(" 0 50 0.5", dataSet('N')), 1);
}

TEST_F(RecordsTest, GrainSizesAreCheckedOnlyAfterAnSDataSet) {
    // Before any S data set, the grain sizes are not checked.
    EXPECT_EQ(exitCodeOf(checkGrainData), kNoExit);
    EXPECT_EQ(readText(" 1 0.002 0.2", dataSet('S')), kNoExit);
    // Once class 1 is given, class 2 of the fixture's 2 fractions also needs an S, so the check
    // exits with -5.
    EXPECT_EQ(exitCodeOf(checkGrainData), -5);
    EXPECT_EQ(boogieText(), "Error for S data set no. 2\nSize class 2 has no S data set: once one is given, every class "
                            "1 to 2 of G 1 needs its own\n");
    // The log is removed so that the final check sees only what the next steps write.
    std::remove("boogie");
    // 1e-20 is above 0, which the S of 0 refuses, and finer than class 1's 0.002, so class 2 is
    // accepted.
    EXPECT_EQ(readText(" 2 1e-20 0.1", dataSet('S')), kNoExit);
    EXPECT_EQ(exitCodeOf(checkGrainData), kNoExit);
    EXPECT_EQ(boogieText(), "");
}

}  // namespace

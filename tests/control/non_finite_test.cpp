// Numbers that convert but are not finite, refused by the shared readers of
// record_scan where a reader would store them: in every kind of data set of
// `control` (first pass, second pass, the pre-read of G 1) with the data
// set's input error and status 1, and by the rule of the input being read.
#include <cstdio>
#include <string>

#include "control/cfile.h"
#include "control/record_scan.h"
#include "control/state.h"
#include "reader_fixture.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

struct NumberCase {
    const char* name;
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
    const char* body;  // behind the grid data sets
    const char* last;  // the last line of `boogie`; nullptr: a sound twin, read
};

class NumberInControl : public ReaderTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberInControl, EndsWithTheDataSetsInputErrorOrIsRead) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(read(c.body), c.last ? 1 : kNoExit) << boogie();
    if (c.last) {
        EXPECT_TRUE(boogieEndsWith(std::string(c.last) + "\n")) << boogie();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberInControl,
    ::testing::Values(
        // A row of the F table whose field accepts any value kept NaN before.
        NumberCase{"F_row", "F 16 -nan\n", "Input error for F 16 in control: -nan is not a finite number"},
        NumberCase{"F_word", "F 3 Infinity\n", "Input error for F 3 in control: Infinity is not a finite number"},
        NumberCase{"W_overflow", "W 1 40.0 1e400 0.5\n", "Input error for W 1 in control: 1e400 is not a finite number"},
        NumberCase{"K_in_a_list", "K 3 0.8 0.8 NAN 0.2 0.5 0.5\n",
                   "Input error for K 3 in control: NAN is not a finite number"},
        NumberCase{"G_with_a_sign", "G 3 0 20 60 +inf\n", "Input error for G 3 in control: +inf is not a finite number"},
        NumberCase{"S_plain_letter", "S 1 0.001 -1e999\n", "Input error for S in control: -1e999 is not a finite number"},
        // The second pass.
        NumberCase{"B_second_pass", "N 0 1 0.5\nN 0 2 0.5\nB 0 0 nan 0 0\n",
                   "Input error for B in control: nan is not a finite number"},
        // An integer field takes an integer: a number written with a fraction or
        // an exponent is refused with the data set's input error, where "%d"
        // alone would read the digits before the point and leave the rest as
        // text (or as the next value). Each beside the like field written as an integer.
        NumberCase{"F_37_fraction", "F 37 1.9\n", "Input error for F 37 in control: 1.9 is not an integer"},
        NumberCase{"F_37_overflowing_exponent", "F 37 1e400\n", "Input error for F 37 in control: 1e400 is not an integer"},
        NumberCase{"F_20_point", "F 20 2.\n", "Input error for F 20 in control: 2. is not an integer"},
        NumberCase{"F_50_fraction", "F 50 2.7\n", "Input error for F 50 in control: 2.7 is not an integer"},
        NumberCase{"F_303_exponent", "F 303 1E+0\n", "Input error for F 303 in control: 1E+0 is not an integer"},
        NumberCase{"F_206_exponent", "F 206 2e400\n", "Input error for F 206 in control: 2e400 is not an integer"},
        NumberCase{"G_1_fourth_value", "G 1 5 4 4 2.7\n", "Input error for G 1 in control: 2.7 is not an integer"},
        // "%d" then "%lf": the class would be 1 and the size 0.5.
        NumberCase{"S_class", "S 1.5 0.001 0.1\n", "Input error for S in control: 1.5 is not an integer"},
        NumberCase{"K_1_long", "K 1 20.5 1000\n", "Input error for K 1 in control: 20.5 is not an integer"},
        NumberCase{"G_7_side", "G 7 0 1.0 2 4 2 4 0 0 1.0 1 0 0\n", "Input error for G 7 in control: 1.0 is not an integer"},
        // The sound twins: integers with or without a sign, and text behind a
        // complete integer (a unit, a word beginning with e, an exponent
        // without digits) read as before.
        NumberCase{"F_37_integer", "F 37 1\nF 20 +3\nF 206 -2\n", nullptr},
        NumberCase{"text_behind_an_integer", "F 20 3cycles\nF 37 1east\nF 50 2e\nS 1 0.001 0.1 m\nS 2 0.0005 0.05\n",
                   nullptr},
        NumberCase{"G_1_fourth_value_integer", "G 1 5 4 4 2\n", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Finite values stay as read, a value below the range of a double is 0, and
// a word that only begins like one of a number that is not finite is no
// number (the field keeps its default).
TEST_F(ReaderTest, FiniteValuesAndWordsThatAreNoNumbers) {
    ASSERT_EQ(read("F 3 1e-400\nF 194 1.5e300\nF 13 information\n"), kNoExit) << boogie();
    EXPECT_EQ(convergence, 0.0);
    EXPECT_EQ(TurbCoeffVeg, 1.5e300);
    EXPECT_EQ(StressDiff, 0.0);
}

// The rule of the input being read: its line and code, and code 0 taking
// such a number for one that does not convert; the rule before comes back
// at the end of the scope.
TEST_F(EngineTest, RuleOfTheInputBeingRead) {
    writeFile("numbers", "2.5 nan 7");
    File fp(std::fopen("numbers", "r"));
    double a = 0.0, b = -1.0, c = 0.0;
    {
        const NonFiniteRefusal rule(0, "numbers");
        EXPECT_TRUE(readDouble(fp.get(), a));
        EXPECT_FALSE(readDouble(fp.get(), b));  // the word stays where it was
        EXPECT_EQ(b, -1.0);
        const NonFiniteRefusal inner(-9, "Error in file '%s': ", "numbers");
        EXPECT_EQ(exitCodeOf([&] { readDouble(fp.get(), b); }), -9);
        EXPECT_TRUE(readFile("boogie").ends_with("Error in file 'numbers': nan is not a finite number\n"));
    }
    EXPECT_EQ(nonFiniteRule.code, 1);
    EXPECT_STREQ(nonFiniteRule.lead, "Input error in control: ");
    const char* text = " 3.5 1e999";
    EXPECT_TRUE(readDouble(text, c));
    EXPECT_EQ(c, 3.5);
    EXPECT_EQ(exitCodeOf([&] { readDouble(text, c); }), 1);
    EXPECT_TRUE(readFile("boogie").ends_with("Input error in control: 1e999 is not a finite number\n"));
}


// Under the rule of an input that drops what it cannot read (code 0), such a
// number does not convert and stays where it is; integers and the text
// behind them read as "%d" does.
TEST_F(EngineTest, IntegerFieldUnderTheRuleOfTheInput) {
    writeFile("numbers", "1 -2 +3 12abc 1east 1e-x 1.9");
    File fp(std::fopen("numbers", "r"));
    const NonFiniteRefusal rule(0, "numbers");
    int v = 0;
    for (const int expected : {1, -2, 3, 12}) {
        ASSERT_TRUE(readInt(fp.get(), v));
        EXPECT_EQ(v, expected);
    }
    char word[8] = {};
    ASSERT_EQ(std::fscanf(fp.get(), "%3s", word), 1);
    EXPECT_STREQ(word, "abc");
    long l = 0;
    ASSERT_TRUE(readLong(fp.get(), l));
    EXPECT_EQ(l, 1);
    ASSERT_EQ(std::fscanf(fp.get(), "%4s", word), 1);
    EXPECT_STREQ(word, "east");
    ASSERT_TRUE(readInt(fp.get(), v));
    EXPECT_EQ(v, 1);
    ASSERT_EQ(std::fscanf(fp.get(), "%3s", word), 1);
    EXPECT_STREQ(word, "e-x");
    v = -7;
    EXPECT_FALSE(readInt(fp.get(), v));
    EXPECT_EQ(v, -7);
    double d = 0.0;
    EXPECT_TRUE(readDouble(fp.get(), d));  // the number is still there
    EXPECT_EQ(d, 1.9);
}

// The pre-read of G 1 takes such a size for one that does not convert; the
// reader of `control` refuses it, in the run's own log.
TEST(NonFiniteRun, G1RefusedByTheReaderNotThePreRead) {
    Case c;
    c.file("boogie", "the log of an earlier run\n").file("control", "G 1 5 4 nan 2\nG 3 0 20 60 100\n");
    EXPECT_EQ(c.run(), 1);
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("earlier run"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("Input error for G 1 in control: nan is not a finite number\n")) << log;
}

}  // namespace

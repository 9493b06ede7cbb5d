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
        // A number ends at a blank, a line end or the end of the text (in
        // control also at a letter, a unit glued to it): a decimal comma or
        // other marks written onto it are refused with the number as
        // written, where "%d" or "%lf" would take its first digits and leave
        // the rest as text (2,5 m3/s read as 2.0).
        NumberCase{"G_7_decimal_comma", "G 7 0 1 2 4 2 4 0 0 2,5 1 0 0\n",
                   "Input error for G 7 in control: 2,5 is not a number: the decimal mark is a point"},
        NumberCase{"F_16_point_behind", "F 16 0.3.5\n", "Input error for F 16 in control: 0.3.5 is not a number"},
        NumberCase{"F_20_fraction_behind", "F 20 3/4\n", "Input error for F 20 in control: 3/4 is not a number"},
        NumberCase{"K_3_list_with_commas", "K 3 0.8,0.8,0.8 0.2 0.5 0.5\n",
                   "Input error for K 3 in control: 0.8,0.8,0.8 is not a number: the decimal mark is a point"},
        // Longer than what is shown of it (the first 40 characters).
        NumberCase{"long_number_going_on", "F 16 0.000000000000000000000000000000000000000000000000000000001/\n", "Input error for F 16 in control: 0.00000000000000000000000000000000000000 is not a number"},
        NumberCase{"second_pass_comma", "N 0 1 0.5\nN 0 2 0.5\nB 0 0 0,0 0 0\n",
                   "Input error for B in control: 0,0 is not a number: the decimal mark is a point"},
        // The sound twins: integers with or without a sign, text behind a
        // blank (a unit, a comment), and a number ended by the capital of the
        // next data set (control.new writes F 11 and F 17 so) read as before.
        NumberCase{"F_37_integer", "F 37 1\nF 20 +3\nF 206 -2\n", nullptr},
        NumberCase{"text_behind_a_blank", "F 20 3 cycles\nF 37 1 east\nF 16 0.3 x\nS 1 0.001 0.1 m\nS 2 0.0005 0.05\n",
                   nullptr},
        NumberCase{"next_data_set_behind", "F 11 2.65 0.047F 12 1.0\nF 20 2G 6 3 2 2 1.0 1.0\n", nullptr},
        NumberCase{"G_1_fourth_value_integer", "G 1 5 4 4 2\n", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Finite values stay as read, a value below the range of a double is 0, and
// a word that only begins like one of a number that is not finite is no
// number: a word where a number stands.
TEST_F(ReaderTest, FiniteValuesAndWordsThatAreNoNumbers) {
    ASSERT_EQ(read("F 3 1e-400\nF 194 1.5e300\n"), kNoExit) << boogie();
    EXPECT_EQ(convergence, 0.0);
    EXPECT_EQ(TurbCoeffVeg, 1.5e300);
    EXPECT_EQ(read("F 13 information\n"), 1);
    EXPECT_TRUE(boogieEndsWith("Input error for F 13 in control: information where number 1 of 1 stands\n")) << boogie();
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
// number does not convert and stays where it is, as does a number that goes
// on; integers read as "%d" does.
TEST_F(EngineTest, IntegerFieldUnderTheRuleOfTheInput) {
    writeFile("numbers", "1 -2 +3 12abc 2,5 1.9");
    File fp(std::fopen("numbers", "r"));
    const NonFiniteRefusal rule(0, "numbers");
    int v = 0;
    for (const int expected : {1, -2, 3}) {
        ASSERT_TRUE(readInt(fp.get(), v));
        EXPECT_EQ(v, expected);
    }
    char word[8] = {};
    double d = -7.0;
    for (const char* written : {"12abc", "2,5"}) {
        EXPECT_FALSE(readInt(fp.get(), v));
        EXPECT_EQ(v, 3);
        EXPECT_FALSE(readDouble(fp.get(), d));
        EXPECT_EQ(d, -7.0);
        ASSERT_EQ(std::fscanf(fp.get(), "%7s", word), 1);
        EXPECT_STREQ(word, written);
    }
    EXPECT_FALSE(readInt(fp.get(), v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(readDouble(fp.get(), d));  // the number is still there
    EXPECT_EQ(d, 1.9);
}

// The same rule on a text (the whole-text readers): the number as written,
// and the line being read above the refusal where the reader names it.
TEST_F(EngineTest, NumberOfATextEndsAtABlank) {
    struct Written {
        const char* text;
        NumberScan scan;
        const char* fault;
    };
    for (const Written& w : {Written{" 2,5 1", NumberScan::GoesOn, "2,5 is not a number: the decimal mark is a point"},
                             Written{"0.3x", NumberScan::GoesOn, "0.3x is not a number"},
                             Written{"1e999\t", NumberScan::NotFinite, "1e999 is not a finite number"},
                             Written{"-nan", NumberScan::NotFinite, "-nan is not a finite number"},
                             Written{"half", NumberScan::Missing, "half is not a number"}}) {
        const char* p = w.text;
        const char* from = nullptr;
        double v = -1.0;
        EXPECT_EQ(scanNumber(p, v, from), w.scan) << w.text;
        EXPECT_EQ(p, w.text) << w.text;
        EXPECT_EQ(v, -1.0) << w.text;
        EXPECT_EQ(numberFault(w.scan, from), w.fault);
    }
    for (const char* sound : {"0.5", " 0.5 x", "0.5\n", "-2e3\r\n"}) {
        const char* p = sound;
        const char* from = nullptr;
        double v = 0.0;
        EXPECT_EQ(scanNumber(p, v, from), NumberScan::Converted) << sound;
    }
    long long i = 0;
    const char* from = nullptr;
    for (const auto& [text, scan] : {std::pair{"2.5", NumberScan::NotAnInteger}, std::pair{"2e1", NumberScan::NotAnInteger},
                                     std::pair{"2x", NumberScan::GoesOn}, std::pair{"x", NumberScan::Missing},
                                     std::pair{"-12 3", NumberScan::Converted}}) {
        const char* p = text;
        EXPECT_EQ(scanInteger(p, i, from), scan) << text;
    }
    EXPECT_EQ(i, -12);
    NonFiniteRefusal rule(-9, "Error in file 'numbers': ");
    rule.onLine(4, "3 3 2,5 1");
    const char* text = "2,5 1";
    double v = 0.0;
    EXPECT_EQ(exitCodeOf([&] { readDouble(text, v); }), -9);
    EXPECT_TRUE(readFile("boogie").ends_with(
        "Line 4: 3 3 2,5 1\nError in file 'numbers': 2,5 is not a number: the decimal mark is a point\n"));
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

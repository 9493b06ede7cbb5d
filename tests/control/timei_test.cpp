// The reader of `timei`: the series and probes of a sound file, every error
// code with its log line, the limits, and a whole run that a faulty file stops.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/engine.h"
#include "control/state.h"
#include "reader_fixture.h"
#include "support/lazy_text.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

// The grid of the reader tests (5 x 4 x 4 nodes, 2 size classes), time-dependent.
class Timei : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        TimeStep = 1.0;
    }
    // Creates the arrays for the options set so far, then reads `text` as `timei`.
    int readTimei(const std::string& text) {
        EXPECT_EQ(sialloc(), 0);
        std::remove("boogie");
        writeFile("timei", text);
        return ReadTimes();
    }
};

std::string repeated(const std::string& text, int times) {
    std::string s;
    for (int n = 0; n < times; ++n) s += text;
    return s;
}

// A probe record as text: time and end time, then letter, i, j, k and index of each point.
std::string probeText(const TimePrintRecord& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", t.time, t.endTime);
    std::string s = text;
    for (int p = 0; p < t.count; ++p) {
        std::snprintf(text, sizeof text, " | %c %d %d %d %d", t.letter[p], t.iCell[p], t.jCell[p], t.kCell[p],
                      t.index[p]);
        s += text;
    }
    return s;
}

TEST_F(Timei, SoundFileFillsTheSeriesAndTheProbes) {
    FlagTemp = 1;
    FlagTSC = 1;
    Wind[0] = 2.0;
    NoComponents = 2;
    NoTerms = 3;
    QTerms[0].type = 2;
    QTerms[1].type = 42;    // needs the irradiation
    QTerms[2].type = 1060;  // needs the air temperature
    const int code = readTimei(
        "Series of a flume, times in s\n"
        "I 0 10 9 101 100   12.5  0.1 0.2  3 0.5 1  250\n"
        "J 10 11 10 101.5 100.5 2.0   13  0.3 0.4\n"
        "M 20 4.0   5 0.6 0   0.7 0.8   300  15\n"
        "D 0 1 2 3 4 5 6 7 8 9 10\n"
        "D 10 11 12 13 14 15 16 17 18 19 20\n"
        "O 5 2\n u 2 3 4\n c 3 2 2 1\n"
        "P 6 100 3\nQ 2 2 2 1\nL 3 3 3 0\nq 1 1 1 1\n");
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(std::ifstream("boogie").good());

    EXPECT_EQ(TimeInNo, 3);
    EXPECT_EQ(FlagJTime, 1);  // the M record came last
    EXPECT_EQ(FlagTimeiConc, 2);
    EXPECT_EQ(FlagDischargeTime, 1);
    // The I record gives no step: it takes F 33's (TimeStep, 1 s here).
    ASSERT_EQ(TimeStep, 1.0);
    const double times[] = {0, 10, 20}, steps[] = {1, 2, 4}, temps[] = {12.5, 13, 0};
    const double irradiation[] = {250, 0, 300}, air[] = {0, 0, 15};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(TimeInTime[n], times[n]) << n;
        EXPECT_EQ(TimeInTimStep[n], steps[n]) << n;
        EXPECT_EQ(Tempinn[n], temps[n]) << n;
        EXPECT_EQ(Irradi[n], irradiation[n]) << n;
        EXPECT_EQ(AirTemp[n], air[n]) << n;
    }
    EXPECT_EQ(TimeInHinn[1], 101.5);
    EXPECT_EQ(TimeInHout[1], 100.5);
    // The M record gives no level.
    EXPECT_EQ(TimeInHinn[2], -1.0);
    EXPECT_EQ(TimeInHout[2], -1.0);
    // Inflow of the I and J records; the D records replace the outflow and add openings 2..10.
    EXPECT_EQ(QDinn[0][0], 10.0);
    EXPECT_EQ(QDinn[1][0], 11.0);
    for (int m = 1; m <= 10; ++m) {
        EXPECT_EQ(QDinn[0][m], m) << m;
        EXPECT_EQ(QDinn[1][m], 10 + m) << m;
        EXPECT_EQ(QDinn[2][m], 0.0) << m;
    }
    // Size classes 1..L from I and J, components 0..C-1 from M.
    EXPECT_EQ(Cinn[0][0], 0.0);
    EXPECT_EQ(Cinn[0][1], 0.1);
    EXPECT_EQ(Cinn[0][2], 0.2);
    EXPECT_EQ(Cinn[1][1], 0.3);
    EXPECT_EQ(Cinn[1][2], 0.4);
    EXPECT_EQ(Cinn[2][0], 0.7);
    EXPECT_EQ(Cinn[2][1], 0.8);
    // Wind on I and M; J carries none.
    EXPECT_EQ(Winn[0][0], 3.0);
    EXPECT_EQ(Winn[0][1], 0.5);
    EXPECT_EQ(Winn[0][2], 1.0);
    EXPECT_EQ(Winn[1][0], 0.0);
    EXPECT_EQ(Winn[2][0], 5.0);
    EXPECT_EQ(Winn[2][1], 0.6);

    ASSERT_EQ(TimePrintNo, 2);
    EXPECT_EQ(probeText(TimePrint[0]), "5 1e+20 | u 2 3 4 0 | c 3 2 2 1");
    EXPECT_EQ(probeText(TimePrint[1]), "6 100 | Q 2 2 2 1 | L 3 3 3 0 | q 1 1 1 1");
}

TEST_F(Timei, MissingFileLeavesTheSeriesEmpty) {
    EXPECT_EQ(sialloc(), 0);
    std::remove("boogie");
    TimeInNo = 4;
    TimePrintNo = 2;
    EXPECT_EQ(ReadTimes(), 0);
    EXPECT_EQ(TimeInNo, 0);
    EXPECT_EQ(TimePrintNo, 0);
    EXPECT_STREQ(mc_message, "have not used 'timei' file ");
    EXPECT_FALSE(std::ifstream("boogie").good());
}

TEST_F(Timei, TheLastInflowRecordDecidesFlagJTime) {
    EXPECT_EQ(readTimei("J 0 1 1 1 1 1\nI 1 1 1 1 1\n"), 0);
    EXPECT_EQ(FlagJTime, 0);
    EXPECT_EQ(readTimei("I 0 1 1 1 1\nJ 1 1 1 1 1 1\n"), 0);
    EXPECT_EQ(FlagJTime, 1);
}

TEST_F(Timei, SedimentConcentrationsOfTwentyAndMoreSizeClassesFit) {
    lnumber = 25;
    FlagTSC = 1;
    std::string record = "I 0 1 1 1 1";
    for (int l = 1; l <= 25; ++l) record += " 0." + std::to_string(l + 10);
    ASSERT_EQ(readTimei(record + "\n"), 0);
    ASSERT_GE(Cinn.extent(1), 26);
    EXPECT_EQ(Cinn[0][20], 0.30);
    EXPECT_EQ(Cinn[0][25], 0.35);
}

// ---------------------------------------------------------------------------
// Every error code: its fault on the line of "Error in timei file: ".
// ---------------------------------------------------------------------------

struct Fault {
    const char* name;
    std::function<void()> options;  // in-process, before the arrays are created
    const char* control;            // the same options as data sets; nullptr when no data set gives them
    std::string timei;
    int code;
    std::string found = "";  // what the line names behind the code's fault ("x where discharge 3 of 10 stands")
};
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

const std::map<int, std::string> kLines = {
    {1, "Too few numbers on O data set, or over 25 variables\n"},
    {2, "Negative time on O data set\n"},
    {3, "Time on O data set lower than the time on the previous data set\n"},
    {4, "Invalid cell index\n"},
    {5, "Invalid index letter\n"},
    {6, "Invalid sediment size index\n"},
    {7, "Number of O data sets exceeds 20\n"},
    {8, "Too few numbers on I data set, negative time\n"},
    {9, "Time on I data set lower than the time on the previous data set\n"},
    {10, "Could not read sufficient inflow concentrations on I data set\n"},
    {11, "More than 1 I, J or M data sets (F 81 2 allows 1)\n"},  // the cases of code 11 give F 81 2
    {12, "Negative time step on J or M data set\n"},
    {13, "Could not read the irradiation on I or M data set\n"},
    {14, "Could not read the temperature, or it lies outside -1 to 90 degrees\n"},
    {15, "Sediment concentration outside 0 to 1 on I or J data set\n"},
    {16, "Could not read the wind on I or M data set\n"},
    {17, "Error in reading water quality data O/q data set\n"},
    {19, "Time on D data set missing, or not the time of the I data set of its number\n"},
    {20, "Fewer than 10 discharges on D data set: it holds one for each of the openings 1 to 10\n"},
    {21, "Negative discharge on D data set\n"},
    {22, "Could not read the discharges on D data set\n"},
    {23, "Fewer points than the count of the O data set\n"},
    {25, "A number without the letter of a record (D, I, J, M, O or P; a comment holds no number)\n"},
};

const std::vector<Fault> kFaults = {
    {"too_few_numbers_on_O", [] {}, "", "O 1\n", 1},
    {"P_ending_before_it_starts", [] {}, "", "P 5 4 0\n", 1},
    {"negative_time_on_O", [] {}, "", "O -1 0\n", 2},
    {"O_earlier_than_the_one_before", [] {}, "", "O 5 0\nO 4 0\n", 3},
    {"point_outside_the_grid", [] {}, "", "O 0 1\nu 6 1 1\n", 4, "u 6 1 1 names no cell: i 0 to 5, j 0 to 4, k 0 to 4"},
    {"negative_point_index", [] {}, "", "P 0 10 2\nu 1 1 1\nw 1 -1 1\n", 4,
     "w 1 -1 1 names no cell: i 0 to 5, j 0 to 4, k 0 to 4"},
    {"node_at_k_minus_1", [] {}, "", "O 0 1\nz 3 3 -1\n", 4, "z 3 3 -1 names no node: i 0 to 5, j 0 to 4, k 0 to 4"},
    {"unknown_point_letter", [] {}, "", "O 0 1\nx 1 1 1\n", 5},
    {"size_index_above_lnumber", [] {}, "", "O 0 1\nc 1 1 1 3\n", 6},
    {"fiftieth_print_record", [] {}, "", repeated("O 0 0\n", 50), 7},
    {"too_few_numbers_on_I", [] {}, "", "I 0 1 1 1\n", 8, "the record holds 4 of its 5 numbers t Qin Qout Hin Hout"},
    {"short_I_before_a_comment", [] {}, "", "I 3600 80.0 -1 -1  # gauge\n", 8,
     "the record holds 4 of its 5 numbers t Qin Qout Hin Hout, then the text #"},
    {"negative_time_on_M", [] {}, "", "M -1 1\n", 8, "the time -1 is negative"},
    {"D_time_off_by_a_thousandth", [] {}, "", "I 0 1 1 1 1\nD 0.001 1 2 3 4 5 6 7 8 9 10\n", 19},
    {"I_earlier_than_the_one_before", [] {}, "", "I 5 1 1 1 1\nI 4 1 1 1 1\n", 9},
    {"sediment_concentration_missing", [] { FlagTSC = 1; }, "F 37 1\nS 1 0.002 0.1\nS 2 0.001 0.05\n",
     "I 0 1 1 1 1 0.1\n", 10},
    {"discharge_missing_on_D", [] {}, "", "I 0 1 1 1 1\nD 0 1 2 3\n", 20},
    {"negative_discharge_on_D", [] {}, "", "I 0 1 1 1 1\nD 0 1 2 3 4 5 6 7 8 9 -0.5\n", 21},
    {"ArrayTimeSteps_reached", [] { ArrayTimeSteps = 2; }, "F 81 2\n", "I 0 1 1 1 1\nI 1 1 1 1 1\n", 11},
    {"wind_values_missing", [] { Wind[0] = 1.0; }, "F 52 1.0 0.5 0\n", "I 0 1 1 1 1 2 1\n", 16},
    {"sediment_concentration_above_1", [] { FlagTSC = 1; }, "F 37 1\nS 1 0.002 0.1\nS 2 0.001 0.05\n",
     "I 0 1 1 1 1 0.1 1.5\n", 15},
    {"negative_sediment_concentration", [] { FlagTSC = 1; }, "F 37 1\nS 1 0.002 0.1\nS 2 0.001 0.05\n",
     "I 0 1 1 1 1 -0.5 0.1\n", 15},
    {"negative_time_step_on_J", [] {}, "", "J 0 1 1 1 1 -1\n", 12},
    // No accepted Q data set stores a type that needs the irradiation.
    {"irradiation_missing", [] { NoTerms = 1; QTerms[0].type = 6100; }, nullptr, "I 0 1 1 1 1\n", 13},
    {"inflow_temperature_of_95", [] { FlagTemp = 1; }, "F 49 1\n", "I 0 1 1 1 1 95.0\n", 14},
    {"air_temperature_missing", [] { NoTerms = 1; QTerms[0].type = 1060; }, nullptr, "M 0 1\n", 14},
    {"component_index_of_a_probe", [] { NoComponents = 2; }, "F 50 2\n", "O 0 1\nQ 1 1 1 2\n", 17},
    {"word_where_a_cell_index_stands", [] {}, "", "O 0 1\nu 3 abc 2\n", 4, "abc where the index j stands"},
    {"fewer_points_than_the_count", [] {}, "", "O 0 2\nu 3 3 2\nI 0 1 1 1 1\n", 23, "1 of its 2"},
    {"word_in_an_O_record", [] {}, "", "O 0 two\n", 1, "two where number 2 of 2 stands"},
    // What stands where a number is read: a word, named with its place.
    {"word_where_a_discharge_stands", [] {}, "", "I 0 1 1 1 1\nD 0 1 2 x 4 5 6 7 8 9 10\n", 22,
     "x where discharge 3 of 10 stands"},
    {"word_where_a_concentration_stands", [] { FlagTSC = 1; }, "F 37 1\nS 1 0.002 0.1\nS 2 0.001 0.05\n",
     "I 0 1 1 1 1 abc 0.1\n", 10, "abc where concentration 1 of 2 stands"},
    {"word_where_the_inflow_stands", [] {}, "", "I 0 high 1 1 1\n", 8,
     "the record holds 1 of its 5 numbers t Qin Qout Hin Hout, then the text high"},
    // A line of numbers alone outside the records: a record without its letter.
    {"record_without_its_letter", [] {}, "", "I 0 1 1 1 1\n600 1 1 1 1\n", 25, "600"},
    {"two_numbers_without_a_letter", [] {}, "", "I 0 1 1 1 1\n  -.5 2\n", 25, "-.5"},
};

class TimeiFault : public Timei, public ::testing::WithParamInterface<Fault> {};

// The lines of a fault, up to the line that names its data set: the code's
// fault, and what was found behind it.
std::string faultLines(int code, const std::string& found = "") {
    std::string line = kLines.at(code);
    if (!found.empty()) line.insert(line.size() - 1, ": " + found);
    return "Error in timei file: " + line + "The faulty data set: ";
}
std::string faultLines(const Fault& f) { return faultLines(f.code, f.found); }

TEST_P(TimeiFault, ReturnsItsCodeWithItsLine) {
    const Fault& f = GetParam();
    f.options();
    EXPECT_EQ(readTimei(f.timei), f.code);
    const std::string log = readFile("boogie");
    EXPECT_TRUE(log.starts_with(faultLines(f))) << log;
    EXPECT_NE(log.find(" of timei\n"), std::string::npos) << log;
    // The fault on the line of the error; a record out of time order and a D
    // record off its entry name the record they stand against on a third.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), f.code == 9 || f.code == 19 ? 3 : 2) << log;
    EXPECT_EQ(std::string(mc_message), "Error in 'timei' file " + std::to_string(f.code));
}

// The line that names the faulty data set: its letter and the line where it
// begins. A record out of the one time order of the I, J and M records names
// the later one before it; a D record whose time is off names the entry it
// pairs with (the one of its number, M records counted) or says it has none.
TEST_F(Timei, FaultNamesItsDataSetAndLine) {
    const std::string d10 = " 1 1 0 0 0 0 0 0 0 0\n";
    const struct {
        std::string timei;
        int code;
        const char* end;
    } cases[] = {
        {"I 0 1 1 1 1\nI 10 1 1 1 1\n\nJ 20 1 1 1 1 -60\n", 12,
         "Negative time step on J or M data set\nThe faulty data set: J on line 4 of timei\n"},
        {"I 0 1 -1 -1 -1\nI 600 1 -1 -1 -1\nM 0 1\nM 600 1\n", 9,
         "The faulty data set: M on line 3 of timei\nThe I, J and M records of timei stand in one time order: the "
         "record before it, I on line 2 of timei at 600 s, is later\n"},
        {"M 0 1\n\nJ 30 1 -1 -1 -1 5\nI 20 1 -1 -1 -1\n", 9,
         "The faulty data set: I on line 4 of timei\nThe I, J and M records of timei stand in one time order: the "
         "record before it, J on line 3 of timei at 30 s, is later\n"},
        {"I 0 1 -1 -1 -1\nM 5 1\nD 0" + d10 + "I 10 1 -1 -1 -1\nM 20 1\nD 10" + d10, 19,
         "The faulty data set: D on line 6 of timei\nD records pair one for one with the I, J and M records in "
         "order: this one, D record 2, pairs with M on line 2 of timei at 5 s\n"},
        {"I 0 1 1 1 1\nD 5" + d10, 19,
         "The faulty data set: D on line 2 of timei\nD records pair one for one with the I, J and M records in "
         "order: this one, D record 1, pairs with I on line 1 of timei at 0 s\n"},
        {"I 0 1 1 1 1\nD 0" + d10 + "D 10" + d10 + "I 10 1 1 1 1\n", 19,
         "The faulty data set: D on line 3 of timei\nD records pair one for one with the I, J and M records in "
         "order: this one, D record 2, has no I, J or M record of its number before it (1 stand before it)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readTimei(c.timei), c.code) << c.timei;
        EXPECT_TRUE(readFile("boogie").ends_with(c.end)) << readFile("boogie");
    }
    // Paired as the records stand, the same entries pass.
    EXPECT_EQ(readTimei("I 0 1 -1 -1 -1\nM 5 1\nD 0" + d10 + "D 5" + d10 + "I 10 1 -1 -1 -1\nD 10" + d10), 0)
        << readFile("boogie");
}

// A number that is refused where it is read (a decimal comma, a fraction in
// an index, nan) shows the line of the file that holds it, above its reason.
TEST_F(Timei, RefusedNumberShowsItsLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"I 0 1 1 1 1\nI 600 1,0 1 1 1\n", "Line 2: I 600 1,0 1 1 1\nError in timei file: 1,0 is not a number: the "
                                            "decimal mark is a point\n"},
        {"O 0 2\nu 2 2 2\nc 3 2.5 2 1\n", "Line 3: c 3 2.5 2 1\nError in timei file: 2.5 is not an integer\n"},
        {"I 0 1 1 1 1\n\nJ 5 1 1 1 1\n  nan\n", "Line 4:   nan\nError in timei file: nan is not a finite number\n"},
    };
    EXPECT_EQ(sialloc(), 0);
    for (const auto& [text, lines] : cases) {
        std::remove("boogie");
        writeFile("timei", text);
        EXPECT_EQ(exitCodeOf([] { ReadTimes(); }), 1) << text;
        EXPECT_EQ(readFile("boogie"), lines) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TimeiFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Numbers between the records that no record takes are passed over, counted
// in one line each: behind a record on its line (the columns of an option
// that is off), or in the text of a comment. The series is read as without them.
struct Passed {
    const char* name;
    std::function<void()> options;
    std::string timei;
    std::string warning;  // the whole log
};
void PrintTo(const Passed& p, std::ostream* os) { *os << p.name; }

class TimeiPassedOver : public Timei, public ::testing::WithParamInterface<Passed> {};

TEST_P(TimeiPassedOver, ReadAsWithoutThemAndNamed) {
    const Passed& p = GetParam();
    p.options();
    EXPECT_EQ(readTimei(p.timei), 0);
    EXPECT_EQ(readFile("boogie"), p.warning);
    EXPECT_EQ(TimeInNo, 2);
    EXPECT_EQ(TimeInTime[1], 600.0);
    EXPECT_EQ(QDinn[1][0], 2.0);
}

const std::string kBehind = "Warning, timei: ";

INSTANTIATE_TEST_SUITE_P(
    Table, TimeiPassedOver,
    ::testing::Values(
        Passed{"number_behind_the_concentrations", [] { FlagTSC = 1; }, "I 0 1 1 1 1 0.1 0.2 7\nI 600 2 1 1 1 0.1 0.2\n",
               kBehind + "1 number behind records passed over (more than the records take in this run), the first: '7' "
                         "behind I t Qin Qout Hin Hout c1 c2 on line 1: I 0 1 1 1 1 0.1 0.2 7\n"},
        Passed{"fields_of_options_that_are_off", [] {}, "I 0 1 1 1 1 12.5 0.1 3 0.5 1\nI 600 2 1 1 1 12.5\n",
               kBehind + "6 numbers behind records passed over (more than the records take in this run), the first: "
                         "'12.5' behind I t Qin Qout Hin Hout on line 1: I 0 1 1 1 1 12.5 0.1 3 0.5 1\n"},
        Passed{"eleven_discharges_on_D", [] {},
               "I 0 1 1 1 1\nI 600 2 1 1 1\nD 0 1 2 3 4 5 6 7 8 9 10 11\n",
               kBehind + "1 number behind records passed over (more than the records take in this run), the first: '11' "
                         "behind D t q1 ... q10 on line 3: D 0 1 2 3 4 5 6 7 8 9 10 11\n"},
        Passed{"number_behind_the_points", [] {}, "I 0 1 1 1 1\nI 600 2 1 1 1\nO 0 1\nu 2 2 2 5\n",
               kBehind + "1 number behind records passed over (more than the records take in this run), the first: '5' "
                         "behind O t n, then n points on line 4: u 2 2 2 5\n"},
        Passed{"numbers_in_comments", [] {}, "flow of the flume, rev. 2\nI 0 1 1 1 1\n# gauge 7, survey of 2003\nI 600 2 1 1 1\n",
               kBehind + "3 numbers in comments passed over, the first: '2' on line 1: flow of the flume, rev. 2\n"},
        Passed{"a_record_with_another_letter", [] {}, "I 0 1 1 1 1\nX 600 1 1 1 1\nI 600 2 1 1 1\n",
               kBehind + "5 numbers in comments passed over, the first: '600' on line 2: X 600 1 1 1 1\n"},
        Passed{"one_number_alone", [] {}, "I 0 1 1 1 1\n  -.5\nI 600 2 1 1 1\n",
               kBehind + "1 number in comments passed over, the first: '-.5' on line 2:   -.5\n"},
        Passed{"both", [] {}, "run 3\nI 0 1 1 1 1 0.5\nI 600 2 1 1 1\n",
               kBehind + "1 number behind records passed over (more than the records take in this run), the first: "
                         "'0.5' behind I t Qin Qout Hin Hout on line 2: I 0 1 1 1 1 0.5\n" +
                   kBehind + "1 number in comments passed over, the first: '3' on line 1: run 3\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Limits, precedence and what a record keeps.
// ---------------------------------------------------------------------------

struct Outcome {
    const char* name;
    std::function<void()> options;
    LazyText timei;  // the long texts made when their row runs, not at each start of the test program
    int code;
    int inflowEntries;  // TimeInNo afterwards
    int printRecords;   // TimePrintNo afterwards
};
void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }

class TimeiOutcome : public Timei, public ::testing::WithParamInterface<Outcome> {};

TEST_P(TimeiOutcome, CodeAndCounts) {
    const Outcome& o = GetParam();
    o.options();
    EXPECT_EQ(readTimei(o.timei()), o.code);
    EXPECT_EQ(TimeInNo, o.inflowEntries);
    EXPECT_EQ(TimePrintNo, o.printRecords);
}

const std::string kBlanks(89999, ' ');

INSTANTIATE_TEST_SUITE_P(
    Table, TimeiOutcome,
    ::testing::Values(
        Outcome{"equal_times_are_accepted", [] {}, "I 0 1 1 1 1\nI 0 2 2 2 2\n", 0, 2, 0},
        Outcome{"J_reads_no_wind", [] { Wind[0] = 1.0; }, "I 0 1 1 1 1 2 0.5 0\nJ 5 1 1 1 1 1\nJ 6 1 1 1 1 1\n",
                0, 3, 0},
        Outcome{"text_behind_the_fields", [] {}, "I 0 1 1 1 1 m3/s, m\n", 0, 1, 0},
        Outcome{"O_without_points", [] {}, "O 0 0\nO 1 0\n", 0, 0, 2},
        Outcome{"forty_nine_print_records", [] {}, [] { return repeated("O 0 0\n", 49); }, 0, 0, 49},
        Outcome{"fiftieth_print_record_whatever_else_is_wrong", [] {}, [] { return repeated("O 0 0\n", 49) + "O -1 0\n"; }, 7,
                0, 50},
        Outcome{"print_record_with_a_fault_is_counted", [] {}, "O 0 2\nu 1 1 1\nx 1 1 1\n", 5, 0, 1},
        Outcome{"O_negative_and_earlier_reports_3", [] {}, "O 5 0\nO -1 0\n", 3, 0, 2},
        Outcome{"O_count_above_3000_and_negative_time_reports_2", [] {}, "O -1 3001\n", 2, 0, 1},
        Outcome{"O_with_negative_count", [] {}, "O 0 -1\n", 1, 0, 1},
        Outcome{"P_negative_and_earlier_reports_3", [] {}, "P 5 9 0\nP -1 9 0\n", 3, 0, 2},
        Outcome{"P_negative_time_above_its_end_reports_1", [] {}, "P -1 -2 0\n", 1, 0, 1},
        Outcome{"199_inflow_records", [] {}, [] { return repeated("I 0 1 1 1 1\n", 199); }, 0, 199, 0},
        Outcome{"200th_inflow_record", [] {}, [] { return repeated("I 0 1 1 1 1\n", 200); }, 11, 200, 0},
        Outcome{"capital_I_in_a_comment_starts_a_record", [] {}, "Inflow of the flume\nI 0 1 1 1 1\n", 8, 0, 0},
        Outcome{"comment_without_the_six_capitals", [] {}, "flow of the flume, revised\nI 0 1 1 1 1\n", 0, 1, 0},
        Outcome{"numbers_inside_words_of_a_comment", [] {}, "flow of run b2, x-2 and v.3\nI 0 1 1 1 1\n", 0, 1, 0},
        Outcome{"cells_1_and_nodes_1", [] {}, "O 0 3\nu 1 1 1\nc 1 3 3 1\nz 1 1 1\n", 0, 0, 1},
        // Index 0: the target bed, the bed reference concentration, a section, a level's column.
        Outcome{"index_0", [] { NoComponents = 2; }, "O 0 5\nz 3 3 0\nc 3 3 0 1\nQ 4 0 0 1\nL 4 2 0 1\nu 0 3 2\n", 0, 0, 1},
        Outcome{"plane_k_0_on_the_depth_averaged_flow", [] { Flag2Dim = 1; }, "O 0 2\nu 3 3 0\nu 5 4 4\n", 0, 0,
                1},
        Outcome{"byte_FF_ends_the_file", [] {}, "I 0 1 1 1 1\n\xffI -1 1 1 1 1\n", 0, 1, 0},
        // However long the comments, a record behind them is read, never dropped.
        Outcome{"record_behind_long_comments", [] {}, [] { return kBlanks + kBlanks + " I -1 1 1 1 1\n"; }, 8, 0, 0},
        Outcome{"records_behind_long_comments", [] {},
                [] { return repeated("I 0 1 1 1 1\n", 3) + kBlanks + kBlanks + "O -1 0\n"; }, 2, 3, 1},
        Outcome{"missing_sediment_concentration_keeps_the_entry", [] { FlagTSC = 1; }, "I 0 1 1 1 1 0.1\n", 10, 1, 0},
        Outcome{"missing_component_concentration_drops_the_entry", [] { NoComponents = 2; }, "M 0 1 0.5\n", 10, 0,
                0},
        Outcome{"negative_time_step_keeps_the_entry", [] {}, "M 0 1\nM 1 -1\n", 12, 2, 0},
        Outcome{"D_for_an_entry_not_yet_read", [] {}, "D 0 1 2 3 4 5 6 7 8 9 10\nI 0 1 1 1 1\n", 19, 0, 0},
        Outcome{"D_time_within_a_ten_thousandth", [] {}, "I 1 1 1 1 1\nD 1.00005 1 2 3 4 5 6 7 8 9 10\n", 0, 1,
                0},
        Outcome{"O_with_3000_points", [] {}, [] { return "O 0 3000\n" + repeated("u 1 1 1\n", 3000); }, 0, 0, 1},
        Outcome{"P_with_3001_points", [] {}, [] { return "P 0 10 3001\n" + repeated("u 1 1 1\n", 3001); }, 1, 0, 1},
        Outcome{"size_index_lnumber_and_component_C_minus_1", [] { NoComponents = 2; },
                "O 0 2\nc 5 4 4 2\nL 1 1 1 1\n", 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Whole runs: a faulty `timei` ends the run before the run string.
// ---------------------------------------------------------------------------

// A small flume: 5 x 4 nodes, 1 m by 0.5 m apart, the bed falling 4 mm per metre.
std::string smallGrid() {
    std::string s;
    char line[80];
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 4; ++j) {
            std::snprintf(line, sizeof line, "%d %d %lf %lf %lf\n", i, j, (i - 1) * 1.0, (j - 1) * 0.5,
                          0.004 * (5 - i));
            s += line;
        }
    return s;
}

// A run of the flume whose run string ends the process with 0 at its first
// letter; `options` stands before the run string.
std::string flumeControl(const std::string& options) {
    return "T timei run\nG 1 5 4 4 2\nG 3 0 20 60 100\n"
           "G 7 0 1 2 4 2 4 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 4 2 4 0 0 1.0 1.0 0.0 0.0\n"
           "W 1 40.0 1.0 0.5\nW 2 3 1 3 5\nK 2 0 1\n" +
           options + "F 2 A\n";
}
std::string transientControl(const std::string& options) { return flumeControl("F 17 1.0\n" + options); }

std::vector<Fault> faultsReachableThroughControl() {
    std::vector<Fault> v;
    for (const Fault& f : kFaults)
        if (f.control) v.push_back(f);
    return v;
}

class TimeiRun : public ::testing::TestWithParam<Fault> {};

TEST_P(TimeiRun, FaultyFileRunsNoLetter) {
    const Fault& f = GetParam();
    Case c;
    c.file("control", transientControl(f.control)).file("koordina", smallGrid()).file("timei", f.timei);
    EXPECT_EQ(c.run(), 1);  // refused before its letters: A would have ended the process normally
    const std::string log = c.boogie();
    const std::size_t fault = log.rfind(faultLines(f));
    ASSERT_NE(fault, std::string::npos) << log;
    std::size_t end = log.find('\n', fault + faultLines(f).size());
    if (f.code == 9 || f.code == 19) end = log.find('\n', end + 1);  // the line naming the record it stands against
    EXPECT_EQ(end, log.size() - 1) << log;  // its last lines
}

INSTANTIATE_TEST_SUITE_P(Table, TimeiRun, ::testing::ValuesIn(faultsReachableThroughControl()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeiRunClean, SoundOrMissingFileReachesTheRunString) {
    Case c;
    c.file("control", transientControl("")).file("koordina", smallGrid());
    EXPECT_EQ(c.run(), 0);
    c.file("timei", "I 0 1 1 1 1\nI 10 2 2 1 1\nO 0 1\nu 2 2 2\n");
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(c.boogie().find("timei"), std::string::npos) << c.boogie();
    // A steady run does not read the file at all.
    c.file("control", flumeControl("")).file("timei", "I -1\n");
    EXPECT_EQ(c.run(), kNormalEnd);
}

}  // namespace

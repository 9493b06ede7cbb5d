// Input that runs with the meaning the engine gives it, through whole runs of
// quird in copies of the examples, each beside its twin without the part that
// is passed over: the status, the warning line, and where the part has no
// effect, every file the two runs write the same bit for bit. The refusals
// that stay stand in the same table, each beside its sound twin.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExamples = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples";

using Edit = std::pair<std::string, std::string>;  // the first occurrence of `first` becomes `second`

struct Input {
    std::vector<Edit> edits;  // of the example's control
    std::string extra = "";   // appended to it
    std::string timei = "";   // "" none
};

struct Twins {
    const char* name;
    friend void PrintTo(const Twins& t, std::ostream* os) { *os << t.name; }
    const char* example;
    Input passed, twin;  // with the part that is passed over, and without it
    int status;          // of the first; the twin ends 0
    std::string line;    // a line of the first's boogie: a warning, or the refusal that ends it
    bool same = true;    // the two runs write the same files
    std::vector<std::string> echoes = {};  // but these, which echo the setting
};

void setUp(Case& c, const char* example, const Input& in) {
    for (const auto& entry : std::filesystem::directory_iterator(kExamples / example))
        if (entry.is_regular_file()) c.file(entry.path().filename().string(), readFile(entry.path()));
    std::string control = readFile(kExamples / example / "control");
    for (const Edit& e : in.edits) {
        const std::size_t at = control.find(e.first);
        ASSERT_NE(at, std::string::npos) << e.first;
        control.replace(at, e.first.size(), e.second);
    }
    c.file("control", control + in.extra);
    if (!in.timei.empty()) c.file("timei", in.timei);
}

// The files a run wrote besides its log, by name.
std::vector<std::pair<std::string, std::string>> written(const Case& c) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(c.dir())) {
        const std::string name = entry.path().filename().string();
        if (name == "boogie" || name == "control" || name == "timei" || name == "koordina") continue;
        files.emplace_back(name, readFile(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

class PassedOverTwins : public ::testing::TestWithParam<Twins> {};

TEST_P(PassedOverTwins, BesideItsTwin) {
    const Twins& t = GetParam();
    Case first, twin;
    setUp(first, t.example, t.passed);
    setUp(twin, t.example, t.twin);
    EXPECT_EQ(first.run(), t.status) << first.boogie();
    EXPECT_EQ(twin.run(), kNormalEnd) << twin.boogie();
    const std::string log = first.boogie();
    if (t.status == kNormalEnd)
        EXPECT_NE(log.find("\n" + t.line + "\n"), std::string::npos) << log;
    else
        EXPECT_EQ(lastLineOf(log).rfind(t.line, 0), 0u) << log;
    if (!t.same || t.status != kNormalEnd) return;
    auto a = written(first), b = written(twin);
    for (auto* files : {&a, &b})
        std::erase_if(*files, [&t](const auto& f) { return std::ranges::count(t.echoes, f.first) > 0; });
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t n = 0; n < a.size(); ++n) {
        EXPECT_EQ(a[n].first, b[n].first);
        EXPECT_TRUE(a[n].second == b[n].second) << a[n].first << " differs from the twin's";
    }
}

// Short runs: three passes of the flume; two steps of 10 s of the flume
// and of the depth-averaged channel.
const Edit kShortFlume{"K 1 2000 20", "K 1 3 20"};
const Edit kShortChannel{"K 1 3000 10", "K 1 3 10"};
const std::string kSteps = "F 33 10 1\n";
const std::string kFlumeSeries = "I 0 1.0 1.0 -1 -1\nI 10 1.0 1.0 -1 -1\n";

INSTANTIATE_TEST_SUITE_P(
    Control, PassedOverTwins,
    ::testing::Values(
        Twins{"unit_behind_a_number", "flume", {{kShortFlume, {"W 1 40.0 1.0 0.5", "W 1 40.0 1.0 0.5m"}}},
              {{kShortFlume}}, kNormalEnd, "Warning, W 1: 'm' behind the number 0.5 passed over"},
        Twins{"two_data_sets_on_a_line", "flume", {{{"K 1 2000 20\nK 2 0 1", "K 1 3 20 K 2 0 1 K 9 y"}}},
              {{kShortFlume}, "K 9 N\n"}, kNormalEnd, "Warning, K 9: 'y' is not Y: SIMPLEC"},
        Twins{"comment_behind_the_option_letters", "flume", {{kShortFlume}, "F 7 C    closed ends\n"},
              {{kShortFlume}, "F 7 C\n"}, kNormalEnd, "Warning, F 7: 'closed ends' is no option letter, passed over"},
        Twins{"K9_lower_case", "flume", {{kShortFlume}, "K 9 y\n"}, {{kShortFlume}, "K 9 N\n"}, kNormalEnd,
              "Warning, K 9: 'y' is not Y: SIMPLEC"},
        Twins{"K7", "flume", {{kShortFlume}, "K 7 1 2\n"}, {{kShortFlume}}, kNormalEnd,
              "Data set K 7 in control has no reader: not used"},
        Twins{"K5_corrections_that_do_none", "flume", {{kShortFlume}, "K 5 2 3 8 9 10 2\n"}, {{kShortFlume}},
              kNormalEnd,
              "Warning, K 5: block correction 2 of u (value 1), 3 of v (value 2), 8 of w (value 3), 9 of p' (value 4), "
              "10 of k (value 5), 2 of epsilon (value 6) does not exist: none is done (0 none, 1 before every sweep, 4 "
              "threaded; 5, 6, 7 for p', the fourth value, only)",
              true, {"xcyc"}},
        Twins{"negative_discharge_of_an_opening", "flume",
              {{kShortFlume, {"G 7 0 1 2 5 2 6 0 0 1.0", "G 7 0 1 2 5 2 6 0 0 -1.0"}}}, {{kShortFlume}}, kNormalEnd,
              "Warning, G 7: the discharge -1 of opening 1 is negative: its magnitude 1 is taken, the type t (0) says "
              "whether the water enters or leaves"},
        Twins{"reversed_start_box", "flume", {{kShortFlume}, "G 8 5 3 2 3 2 3 0.1 0 0\n"}, {{kShortFlume}}, kNormalEnd,
              "Warning, G 8: the box i 5 to 3, j 2 to 3, k 2 to 3 is reversed: it holds no cell and does nothing"},
        Twins{"contour_count_below_0", "flume", {{kShortFlume}, "L -1\n"}, {{kShortFlume}}, kNormalEnd,
              "Warning, L: the number of levels n (-1) is below 0: no level is read"},
        // The relaxation the solver takes: a factor beyond it runs as the smallest.
        Twins{"relaxation_beyond_the_solvers", "flume", {{kShortFlume}, "K 3 3 0.8 0.8 0.2 0.5 0.5\n"},
              {{kShortFlume}, "K 3 0.001 0.8 0.8 0.2 0.5 0.5\n"}, kNormalEnd,
              "Warning, K 3: factors outside what the solver takes (above 0.001, 0.01 for k and epsilon, and below 2) "
              "are taken as its smallest: 3 of u (value 1) as 0.001",
              true, {"xcyc"}},
        Twins{"relaxation_above_5", "flume", {{kShortFlume}, "K 3 6 0.8 0.8 0.2 0.5 0.5\n"}, {{kShortFlume}}, 1,
              "Input error for K 3 in control: the relaxation factor 6 of u (value 1) is outside 0 to 5"},
        Twins{"unit_between_two_numbers", "flume", {{kShortFlume, {"W 1 40.0 1.0 0.5", "W 1 40.0 1.0m 0.5"}}},
              {{kShortFlume}}, 1, "Input error for W 1 in control: m where number 3 of 3 stands: W 1 M Q h"},
        Twins{"K9_letter_taken_from_the_next_data_set", "flume", {{kShortFlume}, "K 9\nK 2 0 1\n"}, {{kShortFlume}},
              1, "Error for K 9 in control: the letter is missing (Y SIMPLE, N SIMPLEC)"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Timei, PassedOverTwins,
    ::testing::Values(
        Twins{"number_in_a_comment", "flume", {{kShortFlume}, kSteps, "# gauge 7, survey of 2003\n" + kFlumeSeries},
              {{kShortFlume}, kSteps, kFlumeSeries}, kNormalEnd,
              "Warning, timei: 2 numbers in comments passed over, the first: '7,' on line 1: # gauge 7, survey of 2003"},
        // The concentration columns of a sediment series in a flow run.
        Twins{"numbers_behind_a_record", "flume",
              {{kShortFlume}, kSteps, "I 0 1.0 1.0 -1 -1 0.001 0.002\nI 10 1.0 1.0 -1 -1 0.001 0.002\n"},
              {{kShortFlume}, kSteps, kFlumeSeries}, kNormalEnd,
              "Warning, timei: 4 numbers behind records passed over (more than the records take in this run), the "
              "first: '0.001' behind I t Qin Qout Hin Hout on line 1: I 0 1.0 1.0 -1 -1 0.001 0.002"},
        // Records several to a line, as the reader reads a stream: no warning, the same run.
        Twins{"two_records_on_a_line", "flume", {{kShortFlume}, kSteps, "I 0 1.0 1.0 -1 -1  I 10 1.0 1.0 -1 -1\n"},
              {{kShortFlume}, kSteps, kFlumeSeries}, kNormalEnd, "TurbulenceModel = 0"},
        Twins{"levels_under_a_rigid_lid", "flume", {{kShortFlume}, kSteps + "F 36 4\n", "I 0 1.0 1.0 0.53 0.5\n"},
              {{kShortFlume}, kSteps + "F 36 4\n", "I 0 1.0 1.0 -1 -1\n"}, kNormalEnd,
              "Warning, timei: its water levels are passed over: they need a surface that moves, F 36 0 (with K 1's "
              "second value above 0), 1, 2 or 3; F 36 4 moves none here"},
        // The first discharge of a D record is the outflow of its entry.
        Twins{"opening_records_on_the_depth_averaged_flow", "channel2d",
              {{kShortChannel}, kSteps,
               "I 0 30 30 -1 -1\nI 300 36 36 -1 -1\nD 0 30 30 0 0 0 0 0 0 0 0\nD 300 36 36 0 0 0 0 0 0 0 0\n"},
              {{kShortChannel}, kSteps, "I 0 30 30 -1 -1\nI 300 36 36 -1 -1\n"}, kNormalEnd,
              "Warning, timei: the depth-averaged flow does not give its openings the discharges of the 2 D records: "
              "the openings keep their G 7 discharges, the first discharge of each D record gives the outflow of the "
              "I or J record of its number, the others are passed over"},
        Twins{"a_line_of_numbers_without_its_letter", "flume",
              {{kShortFlume}, kSteps, "I 0 1.0 1.0 -1 -1\n0.001 0.002\nI 10 1.0 1.0 -1 -1\n"},
              {{kShortFlume}, kSteps, kFlumeSeries}, 1,
              "The faulty data set: 0.001 0.002 on line 2 of timei"},
        Twins{"a_short_record_before_a_comment", "flume", {{kShortFlume}, kSteps, "I 3600 80.0 -1 -1 # gauge\n"},
              {{kShortFlume}, kSteps, kFlumeSeries}, 1, "The faulty data set: I on line 1 of timei"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

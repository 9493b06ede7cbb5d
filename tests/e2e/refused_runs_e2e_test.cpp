// Runs that could compute nothing or nonsense, refused by the real `quird`
// once `control` is read and before the first letter runs, each beside its
// sound twin, which runs its letters and ends normally.
#include <filesystem>
#include <string>

#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExample = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/sediment";

struct RefusedRun {
    const char* name;
    friend void PrintTo(const RefusedRun& r, std::ostream* os) { *os << r.name; }
    const char* letters;  // the run string in place of the example's
    std::string extra;    // appended to the control
    int exit;
    const char* logEnd;   // the refusal, or a line the twin's letters write
};

class RefusedRunTable : public ::testing::TestWithParam<RefusedRun> {};

TEST_P(RefusedRunTable, RefusedBeforeTheLettersOrRunAsBefore) {
    const RefusedRun& r = GetParam();
    std::string control = readFile(kExample / "control");
    control.replace(control.find("F 2 WIM"), 7, std::string("F 2 ") + r.letters);
    control.replace(control.find("K 1 2000 20"), 11, "K 1 3 20");  // three passes (or time steps) do
    Case c;
    c.file("control", control + r.extra).file("koordina", readFile(kExample / "koordina"));
    EXPECT_EQ(c.run(), r.exit);
    const std::string log = c.boogie();
    const std::string tail = r.logEnd;
    if (r.exit == kNormalEnd) {
        EXPECT_NE(log.find(tail), std::string::npos) << log;
        EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    } else {
        ASSERT_GE(log.size(), tail.size()) << log;
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
        EXPECT_EQ(log.find("Iter:"), std::string::npos) << log;  // no letter ran
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRunTable,
    ::testing::Values(
        RefusedRun{"transient_morphology_without_time_step", "WISM", "F 37 1\n", 1,
                   "Error for F 33 in control: the transient morphology needs a time step above 1e-8 s\n"},
        RefusedRun{"transient_morphology_with_F_33", "WISM", "F 37 1\nF 33 60\n", kNormalEnd,
                   " ***** In morphology_tsc **********\n"},
        RefusedRun{"S_without_I", "WSM", "", 1,
                   "Error for F 2 in control: letter S needs letter I before it in the run string\n"},
        RefusedRun{"S_behind_I", "WISM", "", kNormalEnd, " ***** In morphology **********\n"},
        RefusedRun{"Q_without_components", "WQM", "", 1,
                   "Error for F 50 in control: letter Q needs at least one component\n"},
        RefusedRun{"Q_with_F_50_1", "WQM", "F 50 1\n", kNormalEnd, "Started components\n"},
        RefusedRun{"Q_with_a_time_window_in_a_steady_run", "WQM", "F 50 1\nG 18 2 3 2 3 2 3 0 1.0 100 200\n", 1,
                   "Error for F 33 in control: the time window of a G 18 box needs a time step above 1e-8 s\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

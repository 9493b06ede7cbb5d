// The run letters and switches that act on the whole run, through the real
// `quird` on the examples: D on a case without the depth-averaged set-up, a
// B whose step had moved the bed already, the porous bed with vegetation,
// F 1 Q on every road, and V.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExamples = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples";

// The control of an example with its run string replaced and `extra` behind it.
std::string exampleControl(const std::string& example, const std::string& letters, const std::string& extra) {
    std::istringstream in(readFile(kExamples / example / "control"));
    std::string text;
    for (std::string line; std::getline(in, line);)
        text += line.rfind("F 2 ", 0) == 0 ? "F 2 " + letters + "\n" : line + "\n";
    return text + extra;
}

// A case of an example's input files (not its expected output).
void fillCase(Case& c, const std::string& example, const std::string& letters, const std::string& extra) {
    c.file("control", exampleControl(example, letters, extra));
    for (const char* name : {"koordina", "timei"})
        if (std::filesystem::exists(kExamples / example / name)) c.file(name, readFile(kExamples / example / name));
}

std::set<std::string> filesOf(const Case& c) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(c.dir())) names.insert(e.path().filename().string());
    return names;
}

const char* const kDRefused =
    "Error for F 2 in control: letter D computes the depth-averaged flow, which needs F 44 1 (F 44 gives 0); use W "
    "for the 3-D flow, or set F 44 1";
const char* const kGridLetter = "the grid. It is not used when running the program";
const char* const kBothZones =
    "Error for F 115 in control: the vegetation drag (F 115 1, file 'vegdata') and the porous bed (F 7 P, file "
    "'porosity') cannot run together, their zones would share each column's four levels; run the one or the other";
const char* const kVNamed =
    "Letter V stands in the run string (F 2): V computes the initial water surface again and keeps the flow field, "
    "so the start-up gives the flow no start velocities, and a flow without G 7 openings starts with none leaving; "
    "take V out, or give the openings in G 7";
const char* const kAgain = "Letter B applies the bed change of the last step again";

const std::string kZoneFiles = "porous bed and vegetation";

struct LetterRun {
    const char* name;
    friend void PrintTo(const LetterRun& r, std::ostream* os) { *os << r.name; }
    const char* example;
    const char* letters;
    std::string extra;  // behind the example's control
    int exit;
    const char* lastLine;
    bool refusedAtStart = false;  // no letter ran and no file but `boogie` was written
    std::string zoneFiles = "";   // kZoneFiles: a `porosity` and a `vegdata` beside the control
};

class RunLetterTable : public ::testing::TestWithParam<LetterRun> {};

TEST_P(RunLetterTable, EndsWithItsStatusAndLine) {
    const LetterRun& r = GetParam();
    Case c;
    fillCase(c, r.example, r.letters, r.extra);
    if (r.zoneFiles == kZoneFiles)
        c.file("porosity", "P 5 3 -1.0 -0.5 -0.2 0.0 0.4 0.5 0.6 1.0\n")
            .file("vegdata", "V 12 3 0.0 0.1 0.2 0.3 1.0 1.0 1.0 1.0\n");
    const std::set<std::string> inputs = filesOf(c);
    EXPECT_EQ(c.run(), r.exit);
    const std::string log = c.boogie();
    std::string text = log;  // the message of F 1 Q ends with an empty line
    while (text.size() > 1 && text.back() == '\n' && text[text.size() - 2] == '\n') text.pop_back();
    EXPECT_EQ(lastLineOf(text), r.lastLine) << log;
    if (!r.refusedAtStart) return;
    EXPECT_EQ(log.find("Iter:"), std::string::npos) << log;
    std::set<std::string> written = filesOf(c);
    for (const std::string& name : inputs) written.erase(name);
    EXPECT_EQ(written, std::set<std::string>{"boogie"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunLetterTable,
    ::testing::Values(
        // D computes the depth-averaged flow where F 44 1 set it up, and is
        // refused elsewhere before any letter runs.
        LetterRun{"D_on_the_3D_flume", "flume", "DM", "", 1, kDRefused, true},
        LetterRun{"D_behind_a_converged_W", "flume", "WDM", "", 1, kDRefused, true},
        LetterRun{"D_on_a_sediment_case", "quasisteady", "DISBM", "", 1, kDRefused, true},
        LetterRun{"D_with_F_44_1", "flume", "DM", "F 44 1\n", kNormalEnd, "Solution converged"},
        LetterRun{"D_on_the_depth_averaged_example", "channel2d", "DM", "", kNormalEnd, "Solution converged"},
        // F 1 Q ends every road with -5, before any file is written.
        LetterRun{"F_1_Q_on_the_3D_flow", "flume", "WM", "F 1 Q\n", -5, kGridLetter, true},
        LetterRun{"F_1_Q_on_the_depth_averaged_flow", "channel2d", "WM", "F 1 Q\n", -5, kGridLetter, true},
        LetterRun{"F_1_Q_with_D", "channel2d", "DM", "F 1 Q\n", -5, kGridLetter, true},
        LetterRun{"F_1_Q_without_a_flow_letter", "quasisteady", "ISBM", "F 1 Q\n", -5, kGridLetter, true},
        LetterRun{"F_1_Q_with_an_idle_run_string", "flume", "wm", "F 1 Q\n", -5, kGridLetter, true},
        // The porous bed and the vegetation keep their zones in the same
        // arrays: together they are refused, each alone runs.
        LetterRun{"porous_bed_with_vegetation", "transient", "WISM", "F 7 P\nF 115 1\n", 1, kBothZones, true,
                  kZoneFiles},
        LetterRun{"porous_bed_with_vegetation_on_the_flume", "flume", "WM", "F 7 P\nF 115 1\n", 1, kBothZones, true,
                  kZoneFiles},
        LetterRun{"porous_bed_alone", "flume", "WM", "F 7 P\n", kNormalEnd, "Solution converged", false, kZoneFiles},
        LetterRun{"vegetation_alone", "flume", "WM", "F 115 1\n", kNormalEnd, "Solution converged", false,
                  kZoneFiles},
        // V: the start-up gives no start velocities, and a flow without
        // openings names V when no water leaves; with openings the flow after
        // V is fitted to the surface V set and converges.
        LetterRun{"V_on_the_depth_averaged_example", "channel2d", "WVWM", "", 1, kVNamed},
        LetterRun{"V_first", "channel2d", "VWM", "", 1, kVNamed},
        LetterRun{"V_between_two_flows_with_openings", "flume", "WVWM", "", kNormalEnd, "Solution converged"}),
    [](const auto& info) { return std::string(info.param.name); });

// The times of the `loggfil` blocks.
std::vector<double> blockTimes(const std::string& loggfil) {
    std::vector<double> times;
    std::istringstream in(loggfil);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("T ", 0) == 0) times.push_back(std::strtod(line.c_str() + 1, nullptr));
    return times;
}

// The volumes (m3) of the lines that begin with `head`, as printed.
std::vector<std::string> volumesAfter(const std::string& log, const std::string& head, const std::string& behind) {
    std::vector<std::string> v;
    for (std::size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const std::size_t from = log.find(behind, at) + behind.size();
        v.push_back(log.substr(from, log.find_first_of(" \n", from) - from));
    }
    return v;
}

// Runs an example with two run strings, both to a normal end; the first
// applies no step twice and says nothing of it.
void runTwins(Case& first, Case& second, const char* example, const char* firstLetters, const char* secondLetters) {
    fillCase(first, example, firstLetters, "");
    fillCase(second, example, secondLetters, "");
    ASSERT_EQ(first.run(), kNormalEnd);
    ASSERT_EQ(second.run(), kNormalEnd);
    EXPECT_EQ(first.boogie().find(kAgain), std::string::npos);
}

// A second B of the quasi-steady road applies the step again: one line
// with the same volume the step moved, and its block in `loggfil` one step
// later, in each of the example's two cycles.
TEST(RunLetterB, SecondQuasiSteadyBSaysSoAndLogsTheStepLater) {
    Case once, twice;
    runTwins(once, twice, "quasisteady", "WISBM", "WISBBM");

    const std::string log = twice.boogie();
    const std::vector<std::string> steps = volumesAfter(log, "Total change in bed levels: ", ": ");
    const std::vector<std::string> again = volumesAfter(log, kAgain, "moves by ");
    ASSERT_EQ(steps.size(), 2u) << log;
    EXPECT_EQ(again, steps) << log;  // each cycle: the step of its S once more
    EXPECT_GT(std::atof(again[0].c_str()), 0.3);

    const std::vector<double> single = blockTimes(once.read("loggfil")), doubled = blockTimes(twice.read("loggfil"));
    ASSERT_EQ(single.size(), 2u);
    ASSERT_EQ(doubled.size(), 4u);
    EXPECT_EQ(doubled[0], single[0]);  // the first cycle's step is that of one B
    for (int cycle = 0; cycle < 2; ++cycle)
        EXPECT_NEAR(doubled[2 * cycle + 1], 2.0 * doubled[2 * cycle], 2e-6) << cycle;  // printed to 1e-6 s
}

// A B after a transient S, whose driver moved the bed at every step: the
// last step again, said with its volume; that road writes no `loggfil`.
TEST(RunLetterB, BAfterATransientSSaysItAppliesTheLastStepAgain) {
    Case plain, withB;
    runTwins(plain, withB, "transient", "WISM", "WISBM");
    const std::vector<std::string> again = volumesAfter(withB.boogie(), kAgain, "moves by ");
    ASSERT_EQ(again.size(), 1u) << withB.boogie();
    EXPECT_LT(std::atof(again[0].c_str()), 0.0);  // the example's last step erodes
    EXPECT_FALSE(withB.exists("loggfil"));
    EXPECT_NE(withB.read("koosurf"), plain.read("koosurf"));  // the bed it moved is in the files
}

}  // namespace

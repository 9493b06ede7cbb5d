// Every case under examples/ run by the real `quird` in a fresh folder: every
// run ends normally (status 0), and each file under its `expected/` must come out as stored there (text exactly,
// numbers within the case's tolerances from its file `tolerance`, exact
// without one). A new case is a new folder: its input files, its `expected/`
// and, when its numbers may move, its `tolerance`. A case of several runs
// lists them in its file `runs`. With QUIRD_REGENERATE_EXAMPLES set, the
// produced files are copied over those under `expected/` instead.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

const fs::path kExamples = fs::path(QUIRD_SOURCE_DIR) / "examples";

// The files of a case folder that are not input files.
const char* const kCaseFiles[] = {"tolerance", "runs"};

// Every folder under examples/, in name order.
std::vector<std::string> exampleCases() {
    std::vector<std::string> cases;
    for (const fs::directory_entry& e : fs::directory_iterator(kExamples))
        if (e.is_directory()) cases.push_back(e.path().filename().string());
    std::sort(cases.begin(), cases.end());
    return cases;
}

// `tolerance`: the relative tolerance, then optionally an absolute one for
// values that are rounding noise.
struct Tolerances {
    double relative = 0.0, absolute = 0.0;
};

// One line of `runs`: "run FILE" copies FILE to `control` and runs quird;
// "move FROM TO" renames a file of the folder. Blank lines and lines
// starting with # are comments.
struct Step {
    std::string word, first, second;
};

std::vector<Step> stepsOf(const fs::path& source) {
    if (!fs::exists(source / "runs")) return {{"run", "", ""}};
    std::vector<Step> steps;
    std::istringstream lines(readFile(source / "runs"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        Step s;
        if (!(words >> s.word) || s.word[0] == '#') continue;
        words >> s.first >> s.second;
        steps.push_back(s);
    }
    return steps;
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, ReproducesItsReferenceOutputs) {
    const fs::path source = kExamples / GetParam();
    ASSERT_TRUE(fs::is_directory(source / "expected")) << source << " has no expected/ folder";
    Tolerances tol;
    if (fs::exists(source / "tolerance")) {
        std::istringstream text(readFile(source / "tolerance"));
        ASSERT_TRUE(text >> tol.relative && tol.relative >= 0.0) << "unreadable tolerance in " << source;
        if (!(text >> tol.absolute)) tol.absolute = 0.0;
        ASSERT_GE(tol.absolute, 0.0);
    }
    Case c;
    for (const fs::directory_entry& e : fs::directory_iterator(source)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && std::find(std::begin(kCaseFiles), std::end(kCaseFiles), name) == std::end(kCaseFiles))
            fs::copy_file(e.path(), c.dir() / name);
    }
    std::string statuses;
    for (const Step& s : stepsOf(source)) {
        if (s.word == "run") {
            if (!s.first.empty()) fs::copy_file(c.dir() / s.first, c.dir() / "control", fs::copy_options::overwrite_existing);
            const int status = c.run();
            ASSERT_GT(status, -1000) << "quird did not exit normally";
            EXPECT_EQ(status, kNormalEnd) << "example " << GetParam();
            statuses += (statuses.empty() ? "" : ", ") + std::to_string(status);
        } else if (s.word == "move") {
            ASSERT_TRUE(c.exists(s.first)) << GetParam() << ": no file '" << s.first << "' to move";
            fs::rename(c.dir() / s.first, c.dir() / s.second);
        } else {
            FAIL() << GetParam() << ": unknown step '" << s.word << "' in runs";
        }
    }
    if (std::getenv("QUIRD_REGENERATE_EXAMPLES")) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(source / "expected"))
            if (e.is_regular_file()) {
                const fs::path produced = c.dir() / fs::relative(e.path(), source / "expected");
                if (fs::is_regular_file(produced)) fs::copy_file(produced, e.path(), fs::copy_options::overwrite_existing);
            }
    }
    const std::string report = compareOutputFolder(source / "expected", c.dir(), tol.relative, tol.absolute);
    EXPECT_TRUE(report.empty()) << "example " << GetParam() << " (exit status " << statuses << "):\n" << report;
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, ::testing::ValuesIn(exampleCases()), [](const auto& info) {
    std::string name = info.param;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The comparison itself.
struct Comparison {
    const char* name;
    const char* expected;
    const char* produced;
    double tol;
    const char* firstLine;  // of the report, "" when the texts agree
    double absTol = 0.0;
    friend void PrintTo(const Comparison& c, std::ostream* os) { *os << c.name; }
};

class OutputComparison : public ::testing::TestWithParam<Comparison> {};

TEST_P(OutputComparison, ReportsTheFirstDifferingValueOfEachLine) {
    const Comparison& c = GetParam();
    const std::string report = compareOutput("boogie", c.expected, c.produced, c.tol, 5, c.absTol);
    EXPECT_EQ(report.substr(0, report.find('\n')), c.firstLine) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputComparison,
    ::testing::Values(
        Comparison{"identical", "Start\nWaterlevel = 0.501546 m\n", "Start\nWaterlevel = 0.501546 m\n", 0.0, ""},
        Comparison{"number_within_tolerance", "a\nWaterlevel = 0.501546 m\n", "a\nWaterlevel = 0.501547 m\n", 1e-5, ""},
        Comparison{"number_beyond_tolerance", "a\nWaterlevel = 0.501546 m\n", "a\nWaterlevel = 0.501547 m\n", 1e-7,
                   "boogie, line 2: expected '0.501546', produced '0.501547' (relative tolerance 1e-07)"},
        Comparison{"exponents_within_tolerance", "v=9.796174e-01, i=3\n", "v=9.796175e-01, i=3\n", 1e-6, ""},
        Comparison{"integer_beyond_tolerance", "v=9.796174e-01, i=3\n", "v=9.796174e-01, i=4\n", 1e-6,
                   "boogie, line 1: expected '3', produced '4' (relative tolerance 1e-06)"},
        Comparison{"exact_means_written_alike", "x = 1.0\n", "x = 1.00\n", 0.0,
                   "boogie, line 1: expected '1.0', produced '1.00' (relative tolerance 0)"},
        Comparison{"text_differs", "In kread\n", "In kreed\n", 0.1,
                   "boogie, line 1: expected 'In kread', produced 'In kreed' (relative tolerance 0.1)"},
        Comparison{"missing_line", "a\nb 1\n", "a\n", 0.0,
                   "boogie, line 2: expected 'b 1', produced <end of file> (relative tolerance 0)"},
        Comparison{"extra_number", "n = 2\n", "n = 2 3\n", 0.0,
                   "boogie, line 1: expected <end of line>, produced ' 3' (relative tolerance 0)"},
        Comparison{"missing_end_of_line", "end\n", "end", 0.0,
                   "boogie, line 1: expected 'end', produced 'end<no end of line>' (relative tolerance 0)"},
        Comparison{"noise_within_absolute", "Dt: 1.379481e-01 -8.604228e-16\n", "Dt: 1.379481e-01 2.2e-16\n", 1e-6, "",
                   1e-12},
        Comparison{"beyond_absolute", "d = 3.0e-12\n", "d = 1.0e-12\n", 1e-6,
                   "boogie, line 1: expected '3.0e-12', produced '1.0e-12' (relative tolerance 1e-06, absolute 1e-12)",
                   1e-12}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

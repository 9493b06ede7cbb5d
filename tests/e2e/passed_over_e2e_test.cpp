// What the readers of the record files pass over, through whole runs of quird
// in copies of the examples: each case runs once with a file as written and
// once with the part that is passed over added, ends with the same status,
// writes every file bit for bit the same, and says in `boogie` what it passed
// over, one line a kind with the count and the first.
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

const fs::path kExamples = fs::path(QUIRD_SOURCE_DIR) / "examples";

using Files = std::vector<std::pair<std::string, std::string>>;

struct PassedCase {
    const char* name;
    friend void PrintTo(const PassedCase& c, std::ostream* os) { *os << c.name; }
    const char* example;
    std::string control;  // appended to the example's control
    Files plain;          // the files as written
    Files passed;         // the same with the part that is passed over
    std::vector<std::string> warnings;  // lines of `boogie` of the second run only
};

// The example with its run cut to three passes, `control` appended, and `files`.
void prepare(Case& c, const PassedCase& p, const Files& files) {
    for (const auto& entry : fs::directory_iterator(kExamples / p.example))
        if (entry.is_regular_file() && entry.path().filename() != "expected")
            c.file(entry.path().filename().string(), readFile(entry.path()));
    std::string control = readFile(kExamples / p.example / "control");
    const std::pair<std::string, std::string> shortRuns[] = {{"K 1 2000 20", "K 1 3 20"}, {"K 1 3000 10", "K 1 3 10"}};
    for (const auto& [run, cut] : shortRuns)
        if (const std::size_t at = control.find(run); at != std::string::npos) control.replace(at, run.size(), cut);
    c.file("control", control + p.control);
    for (const auto& [name, text] : files) c.file(name, text);
}

std::map<std::string, std::string> filesOf(const Case& c) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(c.dir())) files[e.path().filename().string()] = readFile(e.path());
    return files;
}

// The log without its warning lines.
std::string withoutWarnings(const std::string& log) {
    std::istringstream in(log);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Warning, ", 0) != 0) out += line + "\n";
    return out;
}

std::set<std::string> warningsOf(const std::string& log) {
    std::istringstream in(log);
    std::set<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Warning, ", 0) == 0) lines.insert(line);
    return lines;
}

class PassedOverParts : public ::testing::TestWithParam<PassedCase> {};

TEST_P(PassedOverParts, GiveTheResultOfTheFileWithoutThem) {
    const PassedCase& p = GetParam();
    Case plain, passed;
    prepare(plain, p, p.plain);
    prepare(passed, p, p.passed);
    const int status = plain.run();
    EXPECT_EQ(status, kNormalEnd) << plain.boogie();
    EXPECT_EQ(passed.run(), status) << passed.boogie();
    std::map<std::string, std::string> a = filesOf(plain), b = filesOf(passed);
    for (const auto& [name, text] : p.passed) b[name] = a[name];  // the input files differ
    const std::string log = b["boogie"];
    EXPECT_EQ(withoutWarnings(log), withoutWarnings(a["boogie"]));
    a.erase("boogie");
    b.erase("boogie");
    EXPECT_EQ(a, b);
    // The warnings of the second run beside those of the first (a file read
    // at every start-up says so each time it is read).
    std::set<std::string> added = warningsOf(log);
    for (const std::string& w : warningsOf(plain.boogie())) added.erase(w);
    EXPECT_EQ(added, std::set<std::string>(p.warnings.begin(), p.warnings.end())) << log;
}

const std::string kFlumeGrid = readFile(kExamples / "flume" / "koordina");

// The lines of `text` joined in pairs: two records a line.
std::string twoALine(const std::string& text) {
    std::string s = text;
    bool join = true;
    for (std::size_t at = s.find('\n'); at != std::string::npos && at + 1 < s.size(); at = s.find('\n', at + 1)) {
        if (join) s[at] = ' ';
        join = !join;
    }
    return s;
}

// Line 18 of the flume's koordina: node 4 3.
std::string lineOf(const std::string& text, int number) {
    std::istringstream in(text);
    std::string line;
    for (int n = 0; n < number; ++n) std::getline(in, line);
    return line;
}

const std::string kKoomin = "1 1 0 0 -1\n2 2 1 0.5 -1\n3 3 2 1 -1\n";
const std::string kPorous = "F 7 P\n";
const std::string kZone = "P 5 3 0 0.005 0.01 0.02 0.4 0.5 0.6 0.7\n";

INSTANTIATE_TEST_SUITE_P(
    Table, PassedOverParts,
    ::testing::Values(
        PassedCase{"koordina_records_outside", "flume", "", {{"koordina", kFlumeGrid}},
                   {{"koordina", "0 1 0.0 0.0 0.02\n" + kFlumeGrid + "99 99 0 0 0\n"}},
                   {"Warning, koordina: 2 records outside the 21 x 5 node lines of G 1 passed over, the first on line 1: 0 "
                    "1 0.0 0.0 0.02"}},
        PassedCase{"koordina_ghost_line", "flume", "", {{"koordina", kFlumeGrid}},
                   {{"koordina", kFlumeGrid + "22 3 21.0 1.0 0.0\n"}},
                   {"Warning, koordina: a record of the ghost node lines i = 22, j = 6 stored without effect (the ghost "
                    "nodes take the values of their neighbours), on line 106: 22 3 21.0 1.0 0.0"}},
        PassedCase{"koordina_two_records_a_line", "flume", "", {{"koordina", kFlumeGrid}},
                   {{"koordina", twoALine(kFlumeGrid)}}, {}},
        PassedCase{"koordina_node_given_again", "flume", "", {{"koordina", kFlumeGrid}},
                   {{"koordina", "4 3 3.1 1.0 0.0\n" + kFlumeGrid + lineOf(kFlumeGrid, 18) + "\n"}},
                   {"Warning, koordina: 2 nodes given again, their earlier records passed over, the first on line 19: " +
                    lineOf(kFlumeGrid, 18) + " (node 4 3, given first on line 1)"}},
        PassedCase{"koordina_closing_remark", "flume", "", {{"koordina", kFlumeGrid}},
                   {{"koordina", kFlumeGrid + "end of the flume, 105 nodes\n"}},
                   {"Warning, koordina: text behind the last record passed over, on line 106: end of the flume, 105 nodes"}},
        PassedCase{"koomin_record_outside", "flume", "", {{"koomin", kKoomin}}, {{"koomin", kKoomin + "22 9 2 1 -1\n"}},
                   {"Warning, koomin: a record outside the 21 x 5 node lines of G 1 passed over, on line 4: 22 9 2 1 -1"}},
        PassedCase{"bedrough_comment_with_a_number", "flume", "", {{"bedrough", "B 5 3 0.05\n"}},
                   {{"bedrough", "Survey of 2003\nB 5 3 0.05 m\n"}},
                   {"Warning, bedrough: a line with numbers outside the records passed over, on line 1: Survey of 2003"}},
        PassedCase{"bedrough_record_outside", "flume", "", {{"bedrough", "B 5 3 0.05\n"}},
                   {{"bedrough", "B 1 3 0.05\nB 5 3 0.05\nB 22 3 0.05\n"}},
                   {"Warning, bedrough: 2 records outside the columns i 2 to 21, j 2 to 5 passed over, the first on line "
                    "1: B 1 3 0.05"}},
        PassedCase{"innflow_k_and_epsilon_behind_E", "flume", "", {{"innflow", "E 3 3 1.0 0 0\n"}},
                   {{"innflow", "E 3 3 1.0 0 0 0.01 0.001\n"}},
                   {"Warning, innflow: a line with numbers outside the records passed over, on line 1: E 3 3 1.0 0 0 0.01 "
                    "0.001"}},
        PassedCase{"innflow_record_outside", "flume", "", {{"innflow", "Profile\nE 3 3 1.0 0 0\n"}},
                   {{"innflow", "Profile of 3 cells\nE 3 3 1.0 0 0\nE 3 9 1.0 0 0\n"}},
                   {"Warning, innflow: a line with numbers outside the records passed over, on line 1: Profile of 3 cells",
                    "Warning, innflow: a record outside the cross-section's cells j 2 to 5, k 2 to 6 passed over, on line "
                    "3: E 3 9 1.0 0 0"}},
        PassedCase{"porosity_record_outside", "flume", kPorous, {{"porosity", kZone}},
                   {{"porosity", "Zones of 2003\n" + kZone + "P 99 3 0 0.005 0.01 0.02 0.4 0.5 0.6 0.7\n"}},
                   {"Warning, porosity: a line with numbers outside the records passed over, on line 1: Zones of 2003",
                    "Warning, porosity: a record outside the columns i 2 to 21, j 2 to 5 passed over, on line 3: P 99 3 0 "
                    "0.005 0.01 0.02 0.4 0.5 0.6 0.7"}},
        PassedCase{"porosity_0", "flume", kPorous, {{"porosity", "P 5 3 0 0.005 0.01 0.02 0.35 0.5 0.6 0.7\n"}},
                   {{"porosity", "P 5 3 0 0.005 0.01 0.02 0 0.5 0.6 0.7\n"}},
                   {"Warning, porosity: a record with porosities below the smallest porosity 0.35 of F 22 raised to it, on "
                    "line 1: P 5 3 0 0.005 0.01 0.02 0 0.5 0.6 0.7"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// What a run continues from must be whole and of its grid, and nothing a
// user wrote is lost: the real `quird` in copies of the examples, with a grid
// or restart file of another grid, cut, empty, garbage or a directory; a
// transient run that fails with the restart files of an earlier run beside
// it; a `control`, `koordina` or `timei` that is there but cannot be read.
// Each case: the exit status, the last line of `boogie` (or of stderr), and
// every file that was there before the run byte for byte the same.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

fs::path example(const char* name) { return fs::path(QUIRD_SOURCE_DIR) / "examples" / name; }

// A folder made once per process and copied into each case.
class Base {
public:
    explicit Base(void (*make)(Case&)) { make(case_); }
    void copyTo(const fs::path& dir) const {
        for (const auto& e : fs::directory_iterator(case_.dir()))
            if (e.path().filename() != "boogie")
                fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    }
    std::string read(const char* name) const { return case_.read(name); }

private:
    Case case_;
};

// The second run of examples/restart: the first run's restart files under
// the names the second reads (`F 2 XRISM`: koosurf, xcyc, result, conres, fracres).
void restartSecondRun(Case& c) {
    c.file("control", readFile(example("restart") / "control.first"))
        .file("koordina", readFile(example("restart") / "koordina"));
    EXPECT_EQ(c.run(), kNormalEnd) << c.boogie();
    fs::rename(c.dir() / "conres.new", c.dir() / "conres");
    fs::rename(c.dir() / "fracres.new", c.dir() / "fracres");
    c.file("control", readFile(example("restart") / "control.second"));
}

// examples/transient2d run once: a 31 x 7 grid, and restart files to keep.
void transient2dRun(Case& c) {
    c.file("control", readFile(example("transient2d") / "control"))
        .file("koordina", readFile(example("transient2d") / "koordina"));
    EXPECT_EQ(c.run(), kNormalEnd) << c.boogie();
}

// examples/quasisteady run once, its bed-change log under the name the next run replays.
void quasiSteadyRun(Case& c) {
    c.file("control", readFile(example("quasisteady") / "control"))
        .file("koordina", readFile(example("quasisteady") / "koordina"));
    EXPECT_EQ(c.run(), kNormalEnd) << c.boogie();
    fs::rename(c.dir() / "loggfil", c.dir() / "loggfil.pre");
}

const Base& restartBase() {
    static const Base base(restartSecondRun);
    return base;
}
const Base& transient2dBase() {
    static const Base base(transient2dRun);
    return base;
}
const Base& quasiSteadyBase() {
    static const Base base(quasiSteadyRun);
    return base;
}

std::string firstLines(const std::string& text, int n) {
    std::size_t end = 0;
    for (int k = 0; k < n && end != std::string::npos; ++k) end = text.find('\n', end) + 1;
    return text.substr(0, end);
}
std::string withoutLastLines(const std::string& text, int n) {
    std::size_t end = text.size() - 1;
    for (int k = 0; k < n; ++k) end = text.rfind('\n', end - 1);
    return text.substr(0, end + 1);
}

void put(const fs::path& dir, const char* name, const std::string& text) { writeFile(dir / name, text); }
// File `name` of `dir` with field `field` (from 0) of its first line whose
// fields begin with `start` (fields split at blanks) set to `value`.
void setField(const fs::path& dir, const char* name, const std::vector<std::string>& start, std::size_t field,
              const std::string& value) {
    std::istringstream in(readFile(dir / name));
    std::string out;
    bool done = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (!done && w.size() > field && std::equal(start.begin(), start.end(), w.begin())) {
            w[field] = value;
            line.clear();
            for (const auto& x : w) line += (line.empty() ? "" : " ") + x;
            done = true;
        }
        out += line + "\n";
    }
    EXPECT_TRUE(done) << name;
    put(dir, name, out);
}
void directory(const fs::path& dir, const char* name) {
    fs::remove(dir / name);
    fs::create_directory(dir / name);
}
// The koosurf of the run with the node line j = 5 taken away: that of a grid of 21 x 4 nodes.
void narrowerKoosurf(const fs::path& dir) {
    std::istringstream in(readFile(dir / "koosurf"));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        int i = 0, j = 0;
        std::istringstream(line) >> i >> j;
        if (j <= 4) out += line + "\n";
    }
    put(dir, "koosurf", out);
}
void fromTransient2d(const fs::path& dir, const char* name) { put(dir, name, transient2dBase().read(name)); }

struct ContinuedCase {
    const char* name;
    friend void PrintTo(const ContinuedCase& c, std::ostream* os) { *os << c.name; }
    const Base& (*base)();
    void (*prepare)(const fs::path& dir);
    int exit;
    const char* last;         // the beginning of the last line of `boogie` (or of stderr)
    bool onStderr = false;    // in a read-only folder: the line is on stderr (no `boogie` can be written)
    bool unprivileged = false;  // run as another user than root
};

class ContinuedFiles : public ::testing::TestWithParam<ContinuedCase> {};

constexpr int kGridFile = -1, kRestartFile = -7, kCannotRead = -4, kControlError = 1, kNumericalFailure = 3;

TEST_P(ContinuedFiles, AreWholeAndOfTheGridOrTheRunEndsLeavingThem) {
    const ContinuedCase& p = GetParam();
    // A file unreadable to the user who runs: its owner (the tests) may read
    // it, so only a run as another user, which takes root, shows the refusal.
    if (p.unprivileged && geteuid() != 0) GTEST_SKIP() << "runs as another user only when the tests run as root";
    Case c;
    p.base().copyTo(c.dir());
    p.prepare(c.dir());
    if (p.unprivileged) fs::permissions(c.dir(), fs::perms::all, fs::perm_options::add);
    // Every file there before the run (as far as this user can read it).
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(c.dir()))
        if (fs::is_regular_file(e.path())) before[e.path().filename().string()] = readFile(e.path());
    if (p.onStderr) chmod(c.dir().c_str(), 0555);  // no `boogie` either
    std::string err;
    const int status = c.run(err, p.unprivileged);
    fs::permissions(c.dir(), fs::perms::owner_all, fs::perm_options::add);  // for the clean-up
    if (status == kCannotRun) GTEST_SKIP() << "cannot run quird as another user here";
    EXPECT_EQ(status, p.exit) << c.boogie() << err;
    const std::string last = lastLineOf(p.onStderr ? err : c.boogie());
    EXPECT_EQ(last.substr(0, std::string(p.last).size()), p.last) << (p.onStderr ? err : c.boogie());
    if (!p.onStderr) {
        EXPECT_EQ(err, "");
    }
    for (const auto& [name, text] : before) EXPECT_TRUE(c.read(name) == text) << name << " changed";
    for (const auto& e : fs::directory_iterator(c.dir())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    // A refusal comes before any file is written: nothing new but the log.
    if (p.exit != kNumericalFailure)
        for (const auto& e : fs::directory_iterator(c.dir())) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "boogie" || before.count(name) || fs::is_directory(e.path())) << name << " written";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContinuedFiles,
    ::testing::Values(
        // Grid files of the second run of examples/restart (21 x 5 x 6 nodes).
        ContinuedCase{"koosurf_of_a_narrower_grid", restartBase, [](const fs::path& d) { narrowerKoosurf(d); },
                      kGridFile, "It holds 84 of the 105 nodes of the grid"},
        ContinuedCase{"koosurf_of_a_narrower_grid_without_xcyc", restartBase,
                      [](const fs::path& d) {
                          narrowerKoosurf(d);
                          fs::remove(d / "xcyc");
                      },
                      kGridFile, "It holds 84 of the 105 nodes of the grid"},
        ContinuedCase{"koosurf_cut", restartBase,
                      [](const fs::path& d) {
                          const std::string lines = firstLines(readFile(d / "koosurf"), 74);
                          put(d, "koosurf", lines.substr(0, lines.size() - 12));
                      },
                      kGridFile,
                      "Line 74 (the file ends inside this line: it was cut): 15 4 "},
        ContinuedCase{"koosurf_cut_at_a_line_end", restartBase,
                      [](const fs::path& d) { put(d, "koosurf", firstLines(readFile(d / "koosurf"), 50)); }, kGridFile,
                      "It holds 50 of the 105 nodes of the grid"},
        ContinuedCase{"koosurf_empty", restartBase, [](const fs::path& d) { put(d, "koosurf", ""); }, kGridFile,
                      "It is empty"},
        ContinuedCase{"koosurf_garbage", restartBase, [](const fs::path& d) { put(d, "koosurf", "garbage\n"); },
                      kGridFile, "Line 1 (no node indices): garbage"},
        ContinuedCase{"koosurf_a_directory", restartBase, [](const fs::path& d) { directory(d, "koosurf"); }, kGridFile,
                      "It is a directory"},
        ContinuedCase{"xcyc_of_another_grid", restartBase, [](const fs::path& d) { fromTransient2d(d, "xcyc"); },
                      kGridFile, "Line 1 (the node numbers of another grid, this one has 21 5 6):"},
        ContinuedCase{"xcyc_cut", restartBase,
                      [](const fs::path& d) { put(d, "xcyc", withoutLastLines(readFile(d / "xcyc"), 30)); }, kGridFile,
                      "It holds "},
        ContinuedCase{"xcyc_empty", restartBase, [](const fs::path& d) { put(d, "xcyc", ""); }, kGridFile,
                      "It is empty"},
        ContinuedCase{"xcyc_garbage", restartBase, [](const fs::path& d) { put(d, "xcyc", "garbage\n"); }, kGridFile,
                      "Line 1 (not a number): garbage"},
        ContinuedCase{"xcyc_a_directory", restartBase, [](const fs::path& d) { directory(d, "xcyc"); }, kGridFile,
                      "It is a directory"},
        // The flow field of letter R.
        ContinuedCase{"result_of_another_grid", restartBase, [](const fs::path& d) { fromTransient2d(d, "result"); },
                      kRestartFile, "Line 4 (a grid of 31 x 7 x 6 nodes, the run's is 21 x 5 x 6): C 31 7 6"},
        ContinuedCase{"result_without_its_last_10_lines", restartBase,
                      [](const fs::path& d) { put(d, "result", withoutLastLines(readFile(d / "result"), 10)); },
                      kRestartFile, "It holds 1046 of the 1056 cells of the grid"},
        ContinuedCase{"result_cut_to_500_lines", restartBase,
                      [](const fs::path& d) { put(d, "result", firstLines(readFile(d / "result"), 500)); },
                      kRestartFile, "It holds 495 of the 1056 cells of the grid"},
        ContinuedCase{"result_empty", restartBase, [](const fs::path& d) { put(d, "result", ""); }, kRestartFile,
                      "It holds 0 of the 924 cells of the grid"},
        ContinuedCase{"result_garbage", restartBase,
                      [](const fs::path& d) { put(d, "result", readFile(d / "result") + "garbage\n"); }, kRestartFile,
                      "Line 1062 (not a record of the file): garbage"},
        ContinuedCase{"result_a_directory", restartBase, [](const fs::path& d) { directory(d, "result"); },
                      kRestartFile, "It is a directory"},
        ContinuedCase{"result_k_below_0", restartBase,
                      [](const fs::path& d) { setField(d, "result", {"G", "10", "3", "3"}, 7, "-1.0"); }, kRestartFile,
                      "Line 457 (k below 0): G 10 3 3 "},
        ContinuedCase{"result_epsilon_below_0", restartBase,
                      [](const fs::path& d) { setField(d, "result", {"G", "10", "3", "3"}, 8, "-1.0"); }, kRestartFile,
                      "Line 457 (epsilon below 0): G 10 3 3 "},
        // The sediment restart files of the same run.
        ContinuedCase{"conres_a_word_among_the_values", restartBase,
                      [](const fs::path& d) { setField(d, "conres", {"4", "2", "3"}, 4, "x"); }, kRestartFile,
                      "Line 100 (a word among the values): 4 2 3 "},
        ContinuedCase{"result_missing", restartBase, [](const fs::path& d) { fs::remove(d / "result"); }, -3,
                      "Error, cannot open file 'result'"},
        // The bed-change log of a quasi-steady run (168 lines, blocks of 42).
        ContinuedCase{"loggfil_pre_cut_inside_a_block", quasiSteadyBase,
                      [](const fs::path& d) { put(d, "loggfil.pre", firstLines(readFile(d / "loggfil.pre"), 100)); },
                      kGridFile, "Line 85 (the block holds 14 of "},
        ContinuedCase{"loggfil_pre_cut_inside_a_line", quasiSteadyBase,
                      [](const fs::path& d) {
                          put(d, "loggfil.pre", firstLines(readFile(d / "loggfil.pre"), 100) + "a   3  2  0.05");
                      },
                      kGridFile, "Line 101 (the file ends inside this line: it was cut): a   3  2  0.05"},
        ContinuedCase{"loggfil_pre_a_fraction_outside_0_to_1", quasiSteadyBase,
                      [](const fs::path& d) { setField(d, "loggfil.pre", {"a", "3", "5"}, 4, "1.3"); }, kGridFile,
                      "Line 10 (a fraction outside 0 to 1): a 3 5 "},
        ContinuedCase{"loggfil_pre_garbage", quasiSteadyBase, [](const fs::path& d) { put(d, "loggfil.pre", "garbage\n"); },
                      kGridFile, "Line 1 (neither a block's time (T) nor a bed cell (a)): garbage"},
        ContinuedCase{"loggfil_pre_empty", quasiSteadyBase, [](const fs::path& d) { put(d, "loggfil.pre", ""); },
                      kGridFile, "It holds no block"},
        ContinuedCase{"loggfil_pre_a_directory", quasiSteadyBase,
                      [](const fs::path& d) { directory(d, "loggfil.pre"); }, kGridFile, "It is a directory"},
        ContinuedCase{"loggfil_pre_unreadable_for_the_user", quasiSteadyBase,
                      [](const fs::path& d) { chmod((d / "loggfil.pre").c_str(), 0600); }, kGridFile,
                      "It cannot be read", false, true},
        // A transient run whose flow diverges (an artificial eddy viscosity of
        // 1e300): it stops at that step, and the restart files of the run
        // before stay. (No inner flow iteration, which once made the flow
        // not finite, is refused at the start now.)
        ContinuedCase{"failed_transient_run", transient2dBase,
                      [](const fs::path& d) { put(d, "control", readFile(d / "control") + "F 34 1e300\n"); },
                      kNumericalFailure, "Run ended after a numerical failure: Solution diverged"},
        // Files the run must read when they are there.
        ContinuedCase{"control_a_directory", restartBase, [](const fs::path& d) { directory(d, "control"); },
                      kCannotRead, "Error, cannot read file 'control'"},
        ContinuedCase{"control_write_only_for_the_user", restartBase,
                      [](const fs::path& d) { chmod((d / "control").c_str(), 0622); }, kCannotRead,
                      "Error, cannot read file 'control'", false, true},
        ContinuedCase{"control_unreadable_in_a_read_only_folder", restartBase,
                      [](const fs::path& d) { chmod((d / "control").c_str(), 0600); }, kCannotRead,
                      "Error, cannot read file 'control'", true, true},
        ContinuedCase{"control_missing_in_a_read_only_folder", restartBase,
                      [](const fs::path& d) { fs::remove(d / "control"); }, kCannotRead,
                      "Error, cannot open file 'control'", true, true},
        ContinuedCase{"koordina_a_directory", restartBase, [](const fs::path& d) { directory(d, "koordina"); },
                      kCannotRead, "Error, cannot read file 'koordina'"},
        // No default `control` is written beside a `koordina` that is refused.
        ContinuedCase{"koordina_a_directory_and_no_control", restartBase,
                      [](const fs::path& d) {
                          fs::remove(d / "control");
                          directory(d, "koordina");
                      },
                      kCannotRead, "Error, cannot read file 'koordina'"},
        ContinuedCase{"koordina_unreadable_for_the_user", restartBase,
                      [](const fs::path& d) { chmod((d / "koordina").c_str(), 0600); }, kCannotRead,
                      "Error, cannot read file 'koordina'", false, true},
        ContinuedCase{"timei_empty", restartBase, [](const fs::path& d) { put(d, "timei", ""); }, kControlError,
                      "Error in timei file: 'timei' is empty"},
        ContinuedCase{"timei_a_directory", restartBase, [](const fs::path& d) { directory(d, "timei"); },
                      kControlError, "Error in timei file: 'timei' is a directory"},
        ContinuedCase{"timei_unreadable_for_the_user", restartBase,
                      [](const fs::path& d) {
                          put(d, "timei", "I 0 0.001\n");
                          chmod((d / "timei").c_str(), 0600);
                      },
                      kControlError, "Error in timei file: 'timei' cannot be read", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that are whole and of the grid are read as before: the second run
// of examples/restart ends as its expected log says.
TEST(ContinuedFilesWhole, TheSecondRunOfTheRestartExampleReadsThemAsBefore) {
    Case c;
    restartBase().copyTo(c.dir());
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    EXPECT_EQ(lastLineOf(c.boogie()), lastLineOf(readFile(example("restart") / "expected" / "boogie")));
}

}  // namespace

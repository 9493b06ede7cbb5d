// What a failed run leaves behind, in copies of the examples run by the real
// `quird`: the restart and grid files it started from stay byte for byte
// after a numerical failure, a morphology run with components leaves its
// whole restart state, a file that cannot be written ends the run with -3
// and its name on the last line of `boogie`, and a log that cannot be
// written or opened puts its error on stderr.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

struct KeptCase {
    const char* name;
    friend void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }
    const char* example;
    bool runFirst;      // run the example as it is first, in the same folder
    std::string extra;  // then append this to its control (a later data set wins)
    void (*prepare)(const fs::path& dir);
    int exit;
    const char* lastLog;     // the last line of `boogie`; nullptr: not checked
    const char* lastStderr;  // the last line on stderr; nullptr: stderr empty
    std::vector<const char*> unchanged;  // files of the first run that must stay byte for byte
    std::vector<const char*> written;    // files that must be there, regular and finite
    std::vector<const char*> absent;     // files that must not be there
    const char* logHolds = nullptr;      // a line somewhere in `boogie`
    bool unprivileged = false;           // as another user than root (a read-only folder stops root not)
};

void nothing(const fs::path&) {}

class KeptFiles : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptFiles, LeaveWhatTheRunStartedFrom) {
    const KeptCase& p = GetParam();
    if (std::string(p.name) == "boogie_on_dev_full" && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const fs::path ex = fs::path(QUIRD_SOURCE_DIR) / "examples" / p.example;
    Case c;
    c.file("control", readFile(ex / "control")).file("koordina", readFile(ex / "koordina"));
    if (fs::exists(ex / "timei")) c.file("timei", readFile(ex / "timei"));
    std::vector<std::string> before;
    if (p.runFirst) {
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        for (const char* f : p.unchanged) before.push_back(c.read(f));
    }
    c.file("control", readFile(ex / "control") + p.extra);
    p.prepare(c.dir());
    std::string err;
    const int status = c.run(err, p.unprivileged);
    fs::permissions(c.dir(), fs::perms::owner_all, fs::perm_options::add);  // for the clean-up
    if (status == kCannotRun) GTEST_SKIP() << err;
    EXPECT_EQ(status, p.exit) << c.boogie() << err;
    if (p.lastLog) {
        EXPECT_EQ(lastLineOf(c.boogie()), p.lastLog) << c.boogie();
    }
    if (p.logHolds) {
        EXPECT_NE(c.boogie().find(p.logHolds), std::string::npos) << c.boogie();
    }
    if (p.lastStderr) {
        EXPECT_EQ(lastLineOf(err), p.lastStderr) << err;
    } else {
        EXPECT_EQ(err, "");
    }
    for (size_t n = 0; n < p.unchanged.size(); ++n) EXPECT_TRUE(c.read(p.unchanged[n]) == before[n]) << p.unchanged[n];
    for (const char* f : p.written) {
        EXPECT_TRUE(fs::is_regular_file(c.dir() / f)) << f;
        const std::string text = c.read(f);
        EXPECT_EQ(text.find("nan"), std::string::npos) << f;
        EXPECT_EQ(text.find("inf"), std::string::npos) << f;
    }
    for (const char* f : p.absent) EXPECT_FALSE(fs::exists(c.dir() / f)) << f;
    for (const auto& e : fs::directory_iterator(c.dir())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

const char* kUnrelaxed = "F 2 XRWM\nK 3 1 1 1 1 1 1\n";
// The same under a moving surface, result, koosurf and xcyc written every 5 passes.
const char* kUnrelaxedIntervals = "F 2 XRWM\nK 3 1 1 1 1 1 1\nF 36 2\nF 53 100 5 1 1\n";
const char* kTransientUnrelaxed = "F 2 XRISM\nK 3 1 1 1 1 1 1\n";
const char* kComponentsRun = "F 2 WISM\nF 50 2\n";

INSTANTIATE_TEST_SUITE_P(
    Table, KeptFiles,
    ::testing::Values(
        // The restart of a converged run diverges: its result and grid files stay.
        KeptCase{"unrelaxed_restart", "sediment", true, kUnrelaxed, nothing, 3,
                 "Run ended after a numerical failure: Solution diverged", nullptr,
                 {"result", "koosurf", "xcyc"}, {}, {}, "\nresult not written after a numerical failure\n"},
        // Diverged after it replaced its result and grid files at the F 53
        // interval: the end lines say which pass the files hold.
        KeptCase{"unrelaxed_after_interval_writes", "sediment", true, kUnrelaxedIntervals, nothing, 3,
                 "Run ended after a numerical failure: Solution diverged", nullptr, {}, {}, {},
                 "\nSolution diverged\n"
                 "result holds the flow of pass 10 of this run (written at the F 53 interval); the files before "
                 "this run were replaced then\n"
                 "koosurf holds the flow of pass 10 of this run (written at the F 53 interval); the files before "
                 "this run were replaced then\n"
                 "xcyc holds the flow of pass 10 of this run (written at the F 53 interval); the files before this "
                 "run were replaced then\n"
                 "Run ended after a numerical failure"},
        // A transient morphology run whose flow diverges in a time step: every
        // end file stays, each with its line.
        KeptCase{"transient_sediment_diverged", "transient", true, kTransientUnrelaxed, nothing, 3,
                 "Run ended after a numerical failure: Solution diverged", nullptr,
                 {"result", "koosurf", "xcyc", "conres.new", "fracres.new", "bedfrac.new"}, {}, {},
                 "\nSolution diverged\n"
                 "conres.new not written after a numerical failure\n"
                 "fracres.new not written after a numerical failure\n"
                 "koosurf not written after a numerical failure\n"
                 "result not written after a numerical failure\n"
                 "xcyc not written after a numerical failure\n"
                 "bedfrac.new not written after a numerical failure\n"
                 "Run ended after a numerical failure"},
        // A quasi-steady run with components leaves its whole restart state.
        KeptCase{"components_beside_the_sediment", "sediment", false, kComponentsRun, nothing, kNormalEnd,
                 "Total change in bed levels: -8.379192e-02 qubic meters", nullptr, {},
                 {"conres.new", "fracres.new", "compres.new", "result"}, {}},
        // One restart file cannot be written: the others are, the run ends with -3.
        KeptCase{"compres_blocked", "sediment", false, kComponentsRun,
                 [](const fs::path& d) { fs::create_directory(d / "compres.new"); }, -3,
                 "Error, cannot open file 'compres.new'", nullptr, {}, {"conres.new", "fracres.new"}, {},
                 "\nCould not write compres.t file \n"},
        KeptCase{"result_a_directory", "flume", false, "F 2 M\nF 48 0\n",
                 [](const fs::path& d) { fs::create_directory(d / "result"); }, -3,
                 "Error, cannot open file 'result'", nullptr, {}, {}, {}},
        KeptCase{"vtk_a_directory", "flume", false, "F 2 M\n",
                 [](const fs::path& d) { fs::create_directory(d / "ParaView3.vtk"); }, -3,
                 "Error, cannot open file 'ParaView3.vtk'", nullptr, {}, {}, {}},
        // The log on a full disk: the run ends at its first close.
        KeptCase{"boogie_on_dev_full", "flume", false, "F 2 M\n",
                 [](const fs::path& d) { fs::create_symlink("/dev/full", d / "boogie"); }, -3, nullptr,
                 "Error, cannot write file 'boogie'", {}, {}, {"ParaView3.vtk"}},
        // The log cannot be opened at all: a path through a file, then a
        // folder the run may not write.
        KeptCase{"boogie_through_a_file", "flume", false, "F 2 M\n",
                 [](const fs::path& d) { fs::create_symlink("control/boogie", d / "boogie"); }, -3, nullptr,
                 "Error, cannot open file 'boogie'", {}, {}, {"ParaView3.vtk"}},
        KeptCase{"read_only_folder", "flume", false, "F 2 M\n",
                 [](const fs::path& d) { chmod(d.c_str(), 0555); }, -3, nullptr, "Error, cannot open file 'boogie'",
                 {}, {}, {"boogie", "ParaView3.vtk"}, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

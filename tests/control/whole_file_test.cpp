// Files written whole or not at all, and the log that is never silent: what
// a writer leaves for each state of the file it replaces, and where the
// error goes when `boogie` cannot take it.
#include <sys/stat.h>
#include <unistd.h>

#include <omp.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "control/fieldarray.h"
#include "control/log.h"
#include "control/print_scan.h"
#include "control/state.h"
#include "control/whole_file.h"
#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

class WholeFileTest : public EngineTest {};

mode_t modeOf(const char* name) {
    struct stat s {};
    return ::stat(name, &s) == 0 ? s.st_mode & 07777 : 0;
}

// Writes "new\n" through a WholeFile; the outcome of its commit, or Kept
// when the writer left before it (the run ended while the file was written).
FileOutcome writeNew(const char* name, bool commit = true) {
    WholeFile out(name);
    if (out.file()) std::fputs("new\n", out.file());
    if (commit) return out.commit();
    return FileOutcome::Kept;
}

TEST_F(WholeFileTest, WhatEachKindOfFileLeaves) {
    const struct {
        const char* name;
        void (*prepare)();
        bool commit;
        FileOutcome outcome;
        const char* content;  // what "x" holds after; nullptr: no regular file there
    } cases[] = {
        {"new file", [] {}, true, FileOutcome::Written, "new\n"},
        {"replaced, its mode kept", [] { writeFile("x", "old\n"), chmod("x", 0640); }, true, FileOutcome::Written, "new\n"},
        {"left before the end", [] { writeFile("x", "old\n"); }, false, FileOutcome::Kept, "old\n"},
        {"a stale temporary file", [] { writeFile("x", "old\n"), writeFile("x.tmp", "half"); }, true,
         FileOutcome::Written, "new\n"},
        {"no temporary file possible", [] { writeFile("x", "old\n"), fs::create_directories("x.tmp/in"); }, true,
         FileOutcome::Unopened, "old\n"},
        {"a directory", [] { fs::create_directory("x"); }, true, FileOutcome::Unopened, nullptr},
        {"after a numerical failure", [] { writeFile("x", "old\n"), FlagErrorBreak = 1; }, true, FileOutcome::Kept,
         "old\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"x", "x.tmp", "boogie"}) fs::remove_all(f);
        FlagErrorBreak = 0;
        intervalWrites.clear();  // each case a run of its own
        keptFilesNamed.clear();
        c.prepare();
        const mode_t mode = modeOf("x");
        EXPECT_EQ(writeNew("x", c.commit), c.outcome);
        if (c.content) {
            EXPECT_EQ(readFile("x"), c.content);
            if (mode != 0) {
                EXPECT_EQ(modeOf("x"), mode);
            }
        } else {
            EXPECT_FALSE(fs::is_regular_file("x"));
        }
        // Only the directory in its way is there.
        EXPECT_EQ(fs::exists("x.tmp"), std::string(c.name) == "no temporary file possible");
    }
    EXPECT_EQ(readFile("boogie"), "x not written after a numerical failure\n");
}

// The line of a file kept after a numerical failure says what it holds:
// the state of the pass at which this run replaced it at an interval, what
// this run wrote otherwise, or nothing new. One line a file, however often
// the run's end tries it.
TEST_F(WholeFileTest, KeptFilesNameWhatTheRunWroteBefore) {
    const struct {
        const char* name;
        void (*before)();  // the writes of the run before its failure
        const char* line;
    } cases[] = {
        {"never written", [] {}, "x not written after a numerical failure\n"},
        {"written at an interval",
         [] {
             const IntervalWrites interval("written at the F 53 interval", 200);
             writeNew("x");
             writeNew("y");
         },
         "x holds the flow of pass 200 of this run (written at the F 53 interval); the files before this run were "
         "replaced then\n"},
        {"the last of several writes",
         [] {
             for (long pass : {100, 300}) {
                 const IntervalWrites interval("written every 100 passes", pass);
                 writeNew("x");
             }
         },
         "x holds the flow of pass 300 of this run (written every 100 passes); the files before this run were "
         "replaced then\n"},
        {"written outside an interval", [] { writeNew("x"); },
         "x holds what this run wrote before its failure; the files before this run were replaced then\n"},
        {"a write that failed",
         [] {
             const IntervalWrites interval("written at the F 53 interval", 200);
             fs::create_directories("x.tmp/in");
             writeNew("x");
             fs::remove_all("x.tmp");
         },
         "x not written after a numerical failure\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"x", "y", "boogie"}) fs::remove_all(f);
        FlagErrorBreak = 0;
        intervalWrites.clear();
        keptFilesNamed.clear();
        writeFile("x", "old\n");
        c.before();
        const std::string held = readFile("x");
        FlagErrorBreak = 1;
        EXPECT_EQ(writeNew("x"), FileOutcome::Kept);
        EXPECT_EQ(writeNew("x"), FileOutcome::Kept);
        EXPECT_EQ(readFile("x"), held);
        EXPECT_EQ(readFile("boogie"), c.line);
    }
    // A report, written after a failure too, is no file of the run's state.
    FlagErrorBreak = 0;
    intervalWrites.clear();
    {
        const IntervalWrites interval("written at the F 53 interval", 200);
        WholeFile report("r", AfterFailure::Write);
        EXPECT_EQ(report.commit(), FileOutcome::Written);
    }
    EXPECT_TRUE(intervalWrites.empty());
}

// A link to a regular file stays a link: the file it names is replaced,
// beside itself. A device is written in place, and a full one fails.
TEST_F(WholeFileTest, LinksAndDevices) {
    fs::create_directory("store");
    writeFile("store/x", "old\n");
    fs::create_symlink("store/x", "x");
    EXPECT_EQ(writeNew("x"), FileOutcome::Written);
    EXPECT_TRUE(fs::is_symlink("x"));
    EXPECT_EQ(readFile("store/x"), "new\n");
    EXPECT_FALSE(fs::exists("store/x.tmp"));
    if (fs::exists("/dev/full")) {
        fs::create_symlink("/dev/full", "full");
        EXPECT_EQ(writeNew("full"), FileOutcome::Unwritten);
        EXPECT_TRUE(fs::is_symlink("full"));
    }
    if (geteuid() != 0) {  // root writes any file
        writeFile("locked", "old\n");
        chmod("locked", 0444);
        EXPECT_EQ(writeNew("locked"), FileOutcome::Unopened);
        EXPECT_EQ(readFile("locked"), "old\n");
    }
}

// The first non-finite value stops the writer, keeps the file and is the
// run's numerical failure; a later one of the same file is not logged again.
TEST_F(WholeFileTest, ANonFiniteValueKeepsTheFileAndIsANumericalFailure) {
    writeFile("x", "old\n");
    WholeFile out("x");
    ASSERT_NE(out.file(), nullptr);
    EXPECT_TRUE(out.finite(1e308, "u", 1, 2, 3));
    EXPECT_FALSE(out.finite(-INFINITY, "conc", 2, 10, 3, 4));
    EXPECT_FALSE(out.finite(NAN, "XksWall"));
    EXPECT_EQ(out.commit(), FileOutcome::Kept);
    EXPECT_EQ(readFile("x"), "old\n");
    EXPECT_FALSE(fs::exists("x.tmp"));
    const char* line = "Error, conc(2,10,3,4) = -inf: file 'x' not written";
    EXPECT_EQ(readFile("boogie"), std::string(line) + "\n");
    EXPECT_EQ(FlagErrorBreak, 1);
    EXPECT_STREQ(FailureMessage, line);
}

// A file that grows block by block takes a block whole or not at all, and a
// report is written after a numerical failure too.
TEST_F(WholeFileTest, AnAppendedBlockIsAllOrNothing) {
    auto append = [](const std::string& block) {
        WholeFile out("log", AfterFailure::Write);
        out.keepOldText();
        if (out.file()) std::fputs(block.c_str(), out.file());
        return out.commit();
    };
    EXPECT_EQ(append("block 1\n"), FileOutcome::Written);  // no file yet
    EXPECT_EQ(append("block 2\n"), FileOutcome::Written);
    EXPECT_EQ(readFile("log"), "block 1\nblock 2\n");
    {
        FileSizeLimit fullDisk(4096);
        EXPECT_EQ(append(std::string(10000, 'x')), FileOutcome::Unwritten);
    }
    EXPECT_EQ(readFile("log"), "block 1\nblock 2\n");
    EXPECT_FALSE(fs::exists("log.tmp"));
    FlagErrorBreak = 1;
    EXPECT_EQ(append("block 3\n"), FileOutcome::Written);
    EXPECT_EQ(readFile("log"), "block 1\nblock 2\nblock 3\n");
    EXPECT_FALSE(fs::exists("boogie"));  // no "not written" line
}

// The result texts that are written as they are: the first non-finite value
// of a scan is the run's failure, and nothing is scanned after a failure.
TEST_F(WholeFileTest, AScanNamesTheFirstNonFiniteValueOnce) {
    FieldArray<double, 3> f;
    ASSERT_EQ(createArray(f, 3, 4, 5), CreateResult::Ok);
    f[1][2][3] = NAN;
    f[2][0][0] = INFINITY;
    PrintScan scan("out.dat");
    EXPECT_TRUE(scan.finite(1.0, "one"));
    scan.field("f", f, {0, 2}, {1, 3}, {3, 4});  // (2,0,0) lies outside the box
    scan.field("f", f, {0, 2}, {0, 3}, {0, 4}).over("g", {1, 2}, [](int) { return -INFINITY; });
    EXPECT_FALSE(scan.watching());
    const char* line = "Error, f(1,2,3) = nan in file 'out.dat'";
    EXPECT_EQ(readFile("boogie"), std::string(line) + "\n");
    EXPECT_STREQ(FailureMessage, line);
    EXPECT_TRUE(PrintScan("other").finite(NAN, "h"));  // after the failure: not scanned
}

// The error lines of the writers: the file named on the last line of the
// log, the status text as the caller gives it.
TEST_F(WholeFileTest, FileErrorsEndWithMinus3AndTheirName) {
    logFileError("a", FileOutcome::Unopened);
    logFileError("b", FileOutcome::Written);
    logFileError("c", FileOutcome::Unwritten);
    EXPECT_EQ(readFile("boogie"), "Error, cannot open file 'a'\nError, cannot write file 'c'\n");
    setMessage("kept");
    EXPECT_EQ(exitCodeOf([] { endWithFileError("d", FileOutcome::Unopened); }), -3);
    EXPECT_STREQ(mc_message, "kept");
    EXPECT_EQ(exitCodeOf([] { failFile("e", FileOutcome::Unwritten); }), -3);
    EXPECT_STREQ(mc_message, "cannot write file 'e' ");
    EXPECT_EQ(exitCodeOf([] { failFile("f", FileOutcome::Unopened, " cannot open file f"); }), -3);
    EXPECT_STREQ(mc_message, " cannot open file f");
    EXPECT_EQ(readLines("boogie").back(), "Error, cannot open file 'f'");
    EXPECT_EQ(readLines("boogie").size(), 5u);
}

// ---------------------------------------------------------------------------
// The log.
// ---------------------------------------------------------------------------

enum class Broken { Full, Unopenable };

void breakLog(Broken how) {
    fs::remove_all("boogie");
    if (how == Broken::Full)
        fs::create_symlink("/dev/full", "boogie");
    else
        fs::create_directory("boogie");
}

// A log that cannot take a line ends the run with -3 and puts the error (and
// a line meant for the log) on stderr; inside a parallel region the fault is
// recorded and the run ends from the main thread.
TEST_F(WholeFileTest, TheLogIsNeverSilent) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const struct {
        const char* name;
        Broken how;
        void (*body)();
        const char* status;
        const char* stderrText;
    } cases[] = {
        {"a log on a full disk", Broken::Full, [] { Log log; log.write("line\n"); }, "cannot write file 'boogie' ",
         "Error, cannot write file 'boogie'\n"},
        {"a formatted line on a full disk", Broken::Full, [] { logf("%d\n", 3); }, "cannot write file 'boogie' ",
         "Error, cannot write file 'boogie'\n"},
        {"an error on a full disk", Broken::Full, [] { failf(1, "Input error for K 3 in control\n"); },
         "cannot write file 'boogie' ", "Input error for K 3 in control\nError, cannot write file 'boogie'\n"},
        {"an error without a log", Broken::Unopenable, [] { failf(-7, "Error, restart file"); },
         "cannot open file 'boogie' ", "Error, restart file\nError, cannot open file 'boogie'\n"},
        {"a log that does not open", Broken::Unopenable, [] { Log log; }, "cannot open file 'boogie' ",
         "Error, cannot open file 'boogie'\n"},
        {"a required log", Broken::Unopenable, [] { requireLog("Error: cannot open file 'boogie'"); },
         "Error: cannot open file 'boogie'", "Error, cannot open file 'boogie'\n"},
        {"a log on a full disk in a region", Broken::Full,
         [] {
#pragma omp parallel num_threads(2)
             {
                 Log log;
                 log.write("line\n");
                 log.close();
             }
             endRegionFault();
         },
         "cannot write file 'boogie' ", "Error, cannot write file 'boogie'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        breakLog(c.how);
        mc_message[0] = '\0';
        ::testing::internal::CaptureStderr();
        const int code = exitCodeOf(c.body);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, -3);
        EXPECT_STREQ(mc_message, c.status);
        EXPECT_EQ(err, c.stderrText);
        EXPECT_FALSE(regionFaulted());
    }
}

}  // namespace

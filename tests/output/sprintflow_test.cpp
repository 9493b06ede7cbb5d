// The frame of the result writer: which outputs each F 48 and F 212 value
// writes, in what order, and how a call ends.
#include <filesystem>
#include <string>

#include "output_fixture.h"
#include "control/state.h"
#include "grid/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "sediment/state.h"
#include "output/state.h"

using namespace quird_test;

namespace {

// Shared by all the doubles: each appends one letter, so the string records which writers ran and
// in what order. SetUp and every case clear it first.
std::string trace;

// There is one plain function per letter, so it converts to an OutputStep. Returning true lets the
// frame go on to the next step, while a step that returns false ends the call, as the test with
// value 5 shows.
template <char Tag>
bool recordStep() {
    trace += Tag;
    return true;
}

// Every writer replaced by a double that notes its letter.
void recordAll() {
    OutputWriters& w = outputWriters;
    w.surfaceFiles = [] () -> const char* { trace += 'K'; return nullptr; };
    for (auto& steps : w.byInterpolVal)
        for (OutputStep& s : steps) {
            // Each real writer is matched by its address. A slot holding anything else must be
            // empty, so a writer added to the tables without a letter here makes the test fail.
            if (s == writeResultFile) s = recordStep<'r'>;
            else if (s == writeInterpolation) s = recordStep<'i'>;
            else if (s == writeHabitat) s = recordStep<'h'>;
            else if (s == writeTecplotCells) s = recordStep<'t'>;
            else if (s == writeTecplot3D) s = recordStep<'3'>;
            else if (s == writeTecplot2D) s = recordStep<'2'>;
            else if (s == writeParaView3D) s = recordStep<'P'>;
            else if (s == writeParaView2D) s = recordStep<'p'>;
            else if (s == writeInterpolSeries) s = recordStep<'s'>;
            else if (s == writeForceReport) s = recordStep<'f'>;
            else EXPECT_EQ(s, nullptr);
        }
    // Only filled F 212 slots become doubles. Empty ones stay empty, so a value without a report
    // adds nothing to the trace.
    for (OutputStep& s : w.bySpecial)
        if (s) s = recordStep<'x'>;
}

class Frame : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        trace.clear();
        recordAll();
    }
};

TEST_F(Frame, EachInterpolValWritesItsOutputs) {
    // Values 0 to 20; 21 to 40 write nothing.
    const char* expected[kInterpolValCount] = {"r", "i", "i", "i", "i", "rh", "", "t", "3", "2", "P",
                                               "p", "3", "",  "",  "",  "",   "", "",  "s", "f"};
    for (int v = 0; v < kInterpolValCount; ++v) {
        trace.clear();
        FlagInterpolVal = v;
        sprintflow();
        // Entries after the 21 listed are null and stand for an empty trace.
        const std::string want = expected[v] ? expected[v] : "";
        EXPECT_EQ(trace, want) << "F 48 " << v;
        // The flag is back at zero after every call that completes.
        EXPECT_EQ(gFlagWriteR, 0);
    }
}

TEST_F(Frame, SpecialReportAfterTheMainOutput) {
    struct Case {
        int interpolVal, special;
        const char* trace;
    };
    // Value 6 writes no main output yet still gets its report, while 5, 9 and 2000 add no report.
    const Case cases[] = {{6, 3, "x"}, {0, 1, "rx"}, {5, 8, "rhx"}, {0, 5, "r"}, {0, 9, "r"}, {0, 2000, "r"}};
    for (const Case& c : cases) {
        trace.clear();
        FlagInterpolVal = c.interpolVal;
        FlagWriteSpecial = c.special;
        sprintflow();
        EXPECT_EQ(trace, c.trace) << c.interpolVal << " " << c.special;
    }
}

TEST_F(Frame, SurfaceFilesOnlyAtTheLastPassOfTransientRuns) {
    struct Case {
        int tfs, tsc;
        long iter;
        const char* trace;
    };
    const Case cases[] = {
        {1, 0, 40000, "Kr"}, {0, 1, 40000, "Kr"}, {4, 0, 40000, "Kr"}, {0, 0, 40000, "r"}, {1, 0, 39999, "r"},
    };
    for (const Case& c : cases) {
        trace.clear();
        FlagTFS = c.tfs;
        FlagTSC = c.tsc;
        Iter = c.iter;
        sprintflow();
        EXPECT_EQ(trace, c.trace) << c.tfs << " " << c.tsc << " " << c.iter;
    }
}

TEST_F(Frame, AStepThatEndsTheCallSkipsTheRestAndLeavesTheFlag) {
    FlagInterpolVal = 5;
    FlagWriteSpecial = 3;
    outputWriters.byInterpolVal[5][1] = [] { trace += 'h'; return false; };
    sprintflow();
    EXPECT_EQ(trace, "rh");
    EXPECT_EQ(gFlagWriteR, 1);
}

TEST_F(Frame, ASurfaceFileThatDoesNotOpenEndsTheRunAfterTheResults) {
    outputWriters = defaultOutputWriters();
    FlagTFS = 1;
    Iter = iterGlobalMax = 12;
    FlagWriteSpecial = 4;
    outputWriters.surfaceFiles = [] () -> const char* { return "spillmid"; };
    outputWriters.bySpecial[4] = recordStep<'x'>;
    // The surface-file step runs before the results, as the Kr cases above show. Yet the exit with
    // -3 comes only after the result file and the special report are written.
    EXPECT_EQ(exitCodeOf(sprintflow), -3);
    EXPECT_STREQ(mc_message, "cannot open file 'spillmid' ");
    EXPECT_EQ(readLines("result").at(0), "Results from QUIRD - flow, iter = 12");
    EXPECT_EQ(trace, "x");
    EXPECT_EQ(readLines("boogie").back(), "Error, cannot open file 'spillmid'");
}

}  // namespace

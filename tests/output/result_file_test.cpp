// The result file: its text, its file errors and the restart reader.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "turbulence/state.h"
#include "run/reset.h"
#include "control/state.h"
#include "grid/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "sediment/state.h"
#include "output_fixture.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

// Builds the expected record of a cell whose ten values are all zero: "G", the three indices
// right-aligned in width 2, then ten " 0.00000000e+00" fields. For example, (1, 2, 0) gives "G  1
// 2  0 0.00000000e+00 …".
std::string zeroRecord(int i, int j, int k) {
    char line[64];
    std::snprintf(line, sizeof line, "G %2d %2d %2d", i, j, k);
    std::string s = line;
    for (int n = 0; n < 10; ++n) s += " 0.00000000e+00";
    return s;
}

// Each test starts from OutputTest's engine state, whose grid the header line "C 2 2 2" names.
class ResultFile : public OutputTest {};

TEST_F(ResultFile, GoldenTextOfASmallGrid) {
    Iter = 17;
    const double residuals[] = {0.5, 0.25, 1e-3, 12.5, 2.0, 3.0};
    for (int e = 1; e <= 6; ++e) MaxResidual[e] = residuals[e - 1];
    XksWall = 0.05;
    xvel[2][2][2] = 1.25, yvel[2][2][2] = -0.5, zvel[2][2][2] = 1e-3;
    kinen[2][2][2] = 0.0123456789, epsilon[2][2][2] = -2e-5, gama[2][2][2] = 0.15;
    flow1[2][2][2] = 1234.5678901, flow2[2][2][2] = 3e-31, flow3[2][2][2] = -7.5, Pres[2][2][2] = 9810.0;
    // A k of 1e-31 comes out as 0 in the record of (1, 1, 0), while the 1e-30 at (3, 3, 3) is
    // kept. Every negative epsilon planted here comes out as 0. The 3e-31 of flow2 is kept, so the
    // cut applies to k and not to the fluxes.
    kinen[1][1][0] = 1e-31, epsilon[1][1][0] = -1e-31;
    kinen[3][3][3] = 1e-30, epsilon[3][3][3] = -1.0, gama[3][3][3] = 2.5;
    sprintflow();

    const std::vector<std::string> lines = readLines("result");
    // Five head lines and one record per cell for i 1..3, j 1..3 and k 0..3: 5 + 36 = 41 lines.
    ASSERT_EQ(lines.size(), 5u + 3 * 3 * 4);
    EXPECT_EQ(lines[0], "Results from QUIRD - flow, iter = 17");
    EXPECT_EQ(lines[1], "Residuals: 0.500000 0.250000 0.001000 12.500000 2.000000 3.000000");
    EXPECT_EQ(lines[2], "Roughness : 0.050000");
    EXPECT_EQ(lines[3], "C 2 2 2");
    EXPECT_EQ(lines[4],
              "   i  j  k        u              v              w              k           epsilon        eddy-visc "
              "        f1             f2             f3              p");
    // The header's spacing is fixed, so a change of spacing fails here even when the words still
    // match.
    EXPECT_EQ(lines[4].size(), 155u);
    // The loops run in the file's order, with i outermost and k innermost. k starts at 0, the bed
    // level, while i and j start at 1.
    size_t n = 5;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            for (int k = 0; k <= 3; ++k, ++n) {
                std::string want = zeroRecord(i, j, k);
                if (i == 2 && j == 2 && k == 2)
                    want = "G  2  2  2 1.25000000e+00 -5.00000000e-01 1.00000000e-03 1.23456789e-02 0.00000000e+00 "
                           "1.50000000e-01 1.23456789e+03 3.00000000e-31 -7.50000000e+00 9.81000000e+03";
                if (i == 3 && j == 3 && k == 3)
                    want = "G  3  3  3 0.00000000e+00 0.00000000e+00 0.00000000e+00 1.00000000e-30 0.00000000e+00 "
                           "2.50000000e+00 0.00000000e+00 0.00000000e+00 0.00000000e+00 0.00000000e+00";
                EXPECT_EQ(lines[n], want);
            }
    EXPECT_STREQ(mc_message, "have written result file  ");
    // A success leaves no boogie log behind.
    EXPECT_FALSE(fs::exists("boogie"));
}

TEST_F(ResultFile, AFileThatCannotBeOpenedEndsWithMinus3) {
    // A directory named result cannot be opened for writing, which makes the open itself fail.
    fs::create_directory("result");
    EXPECT_EQ(exitCodeOf(sprintflow), -3);
    EXPECT_STREQ(mc_message, "cannot open file 'result' ");
    EXPECT_EQ(readFile("boogie"), "Error, cannot open file 'result'\n");
    // After the failed open, gFlagWriteR ends at 1.
    EXPECT_EQ(gFlagWriteR, 1);
}

// A non-finite value keeps the file that is there and is a numerical failure
// naming the field, the cell and the file; after a failure no result file is
// written, the periodic ones neither. The writers that follow go on.
TEST_F(ResultFile, NonFiniteValuesAndFailuresKeepTheFileThatIsThere) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        // The plant functions are captureless lambdas, so they convert to this plain function
        // pointer.
        void (*plant)(double);
        double value;
        int printRes;
        const char* file;
        const char* line;
    } cases[] = {
        {"Pres", [](double v) { Pres[3][2][1] = v; }, NAN, 0, "result",
         "Error, Pres(3,2,1) = nan: file 'result' not written"},
        {"u in a ghost cell", [](double v) { xvel[1][1][0] = v; }, -inf, 0, "result",
         "Error, xvel(1,1,0) = -inf: file 'result' not written"},
        {"k", [](double v) { kinen[2][3][3] = v; }, inf, 0, "result",
         "Error, kinen(2,3,3) = inf: file 'result' not written"},
        {"flux", [](double v) { flow3[2][2][2] = v; }, NAN, 0, "result",
         "Error, flow3(2,2,2) = nan: file 'result' not written"},
        {"residual", [](double v) { MaxResidual[4] = v; }, inf, 0, "result",
         "Error, residual(4) = inf: file 'result' not written"},
        {"periodic", [](double v) { epsilon[2][2][1] = v; }, NAN, 3, "result.00001",
         "Error, epsilon(2,2,1) = nan: file 'result.00001' not written"},
        {"after a failure", [](double) { FlagErrorBreak = 1; }, 0.0, 0, "result",
         "result not written after a numerical failure"},
        {"periodic after a failure", [](double) { FlagErrorBreak = 1; }, 0.0, 3, "result.00001",
         "result.00001 not written after a numerical failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Residuals, the failure flag and the failure message are reset for each case, so an
        // earlier case cannot leak into the next one.
        for (double& r : MaxResidual) r = 0.0;
        FlagErrorBreak = 0;
        FailureMessage[0] = '\0';
        for (const char* f : {"result.00000", "result.00001", "pav3_00000.vtk", "ParaView3.vtk"}) fs::remove(f);
        PrintRes = c.printRes;
        FlagInterpolVal = 10;  // the VTK file is still written, for finding the fault
        outputWriters.byInterpolVal[10][1] = writeResultFile;
        writeFile("result", "the state the run started from\n");
        // With PrintRes above 0, an earlier numbered result is present beforehand. The failing
        // case then targets result.00001, which must still not exist afterwards.
        if (c.printRes > 0) writeFile("result.00000", "an earlier result\n");
        c.plant(c.value);
        EXPECT_EQ(exitCodeOf(sprintflow), kNoExit);
        EXPECT_EQ(readFile("result"), "the state the run started from\n");
        EXPECT_FALSE(fs::exists("result.00001"));
        // No temporary file named after the target may remain when the write is refused.
        EXPECT_FALSE(fs::exists(std::string(c.file) + ".tmp"));
        EXPECT_TRUE(fs::exists(c.printRes > 0 ? "pav3_00000.vtk" : "ParaView3.vtk"));
        EXPECT_EQ(readLines("boogie").back(), c.line);
        EXPECT_EQ(FlagErrorBreak, 1);
        // Only failures found in a value start with "Error" and fill FailureMessage. The cases
        // with a failure already set only log their line.
        if (std::string(c.line).rfind("Error", 0) == 0) {
            EXPECT_STREQ(FailureMessage, c.line);
        }
        c.plant(0.0);
    }
}

TEST_F(ResultFile, AWriteThatFailsEndsWithMinus3) {
    // /dev/full opens without trouble but fails every write. A symlink named result therefore
    // gives "cannot write" rather than "cannot open".
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", "result");
    EXPECT_EQ(exitCodeOf(sprintflow), -3);
    EXPECT_STREQ(mc_message, "cannot write file 'result' ");
    EXPECT_EQ(readFile("boogie"), "Error, cannot write file 'result'\n");
}

// ---------------------------------------------------------------------------
// Restart reader.
// ---------------------------------------------------------------------------
class Restart : public OutputTest {
protected:
    // Stores the text as the file result and returns readres's exit code, or kNoExit when readres
    // returns normally.
    int read(const std::string& text) {
        writeFile("result", text);
        return exitCodeOf(readres);
    }
    std::string log() { return readFile("boogie"); }
};

TEST_F(Restart, EveryRecordType) {
    Pres[2][2][3] = 77.0;
    xvel[2][2][0] = -1.0;
    // Writing the whole state first gives a valid header and all 36 G records. The extra records
    // are appended after them.
    writeResultFile();
    const std::string full = readFile("result");
    resetEngine();
    allocateGrid(2, 2, 2);
    // Pres is set again after the reset so the B record, which carries no pressure, can be seen to
    // keep 77.
    Pres[2][2][3] = 77.0;
    ASSERT_EQ(read(full +
                   "A 2 2 2 1 2 3 400 0.5 0.25\n"
                   "B 2 2 3 4 5 6 0.3 0.2 11 12 13\n"
                   "D 3 2 2 1 1 1 1e-21 -3 7 8 9 10\n"
                   "E 3 3 2 1 1 1 1e-21 2e-21 7 8 9 10\n"
                   "F 2 3 0 1 2 3 0.4 0.1 4 5 6 700\n"
                   "G 3 3 0 0.1 0.2 0.3 0.04 0.01 0.6 1 2 3 800\n"
                   "S 1 1 5.5\nS 2 1 6.5\nS 2 2 7.5\n"),
              kNoExit);
    struct Expect {
        const char* what;
        double got, want;
    };
    // The diff values show how diffusivity is derived. For A: 0.09 · 0.5² / 0.25 = 0.09; for B:
    // 0.09 · 0.3² / 0.2. For the G record it is 0.001 · gama = 0.0006 instead. D's k of 1e-21 and
    // epsilon of -3 are set to 0, while E keeps its 1e-21 and 2e-21. S gives 6.5 at (2, 1) as
    // written, 0 at (1, 1), and 150 at (2, 2), which equals 300 × the 0.5 of k that A set at (2,
    // 2, 2).
    const Expect cells[] = {
        {"A u", xvel[2][2][2], 1.0},        {"A p", Pres[2][2][2], 400.0},       {"A k", kinen[2][2][2], 0.5},
        {"A eps", epsilon[2][2][2], 0.25},  {"A diff", diff[2][2][2], 0.09},     {"B w", zvel[2][2][3], 6.0},
        {"B f3", flow3[2][2][3], 13.0},     {"B p kept", Pres[2][2][3], 77.0},   {"B diff", diff[2][2][3], 0.09 * 0.09 / 0.2},
        {"D k", kinen[3][2][2], 0.0},       {"D eps", epsilon[3][2][2], 0.0},    {"D p", Pres[3][2][2], 10.0},
        {"E k", kinen[3][3][2], 1e-21},     {"E eps", epsilon[3][3][2], 2e-21},  {"F k=0 u", xvel[2][3][0], 1.0},
        {"F p", Pres[2][3][0], 700.0},      {"G gama", gama[3][3][0], 0.6},      {"G gamaV", gamaV[3][3][0], 0.6},
        {"G diff", diff[3][3][0], 0.0006},  {"G f1", flow1[3][3][0], 1.0},       {"G k=0 of the file", xvel[2][2][0], -1.0},
        {"S i=1", bedshear[1][1], 0.0},     {"S j=1", bedshear[2][1], 6.5},      {"S j=2", bedshear[2][2], 150.0},
    };
    for (const Expect& e : cells) EXPECT_NEAR(e.got, e.want, 1e-12 * (1 + std::fabs(e.want))) << e.what;
    // 42 cells are the 36 G records plus the six A–G records. The three S records are not counted.
    EXPECT_EQ(log(), " In readres \n\nHave read 42 cells from result file\n");
    EXPECT_EQ(FlagInitialized, 1);
    EXPECT_STREQ(mc_message, " Have finished reading 'result'");
    EXPECT_STREQ(mc_program, " Readres-reading results ");
}

TEST_F(Restart, SmallestGridReadsBackWhatWasWritten) {
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j)
            for (int k = 0; k <= 3; ++k) {
                // s encodes the position in the values, so any record read into the wrong cell
                // shows. For example, (3, 2, 1) gives s = 321.
                const double s = 100 * i + 10 * j + k;
                xvel[i][j][k] = 0.01 * s, yvel[i][j][k] = -0.02 * s, zvel[i][j][k] = 1e-4 * s;
                kinen[i][j][k] = 1e-3 * s, epsilon[i][j][k] = 2e-4 * s, gama[i][j][k] = 3e-2 * s;
                flow1[i][j][k] = 7 * s, flow2[i][j][k] = -3 * s, flow3[i][j][k] = s / 3.0, Pres[i][j][k] = 9.81 * s;
            }
    // The writer already prints this k as 0, so the reader's 0 and the rewritten file agree.
    kinen[2][2][2] = 1e-31;
    writeResultFile();
    const std::string written = readFile("result");
    resetEngine();
    allocateGrid(2, 2, 2);
    ASSERT_EQ(exitCodeOf(readres), kNoExit);
    // 36 cells is 3 × 3 × 4, with k running from 0.
    EXPECT_EQ(log(), " In readres \n\nHave read 36 cells from result file\n");
    EXPECT_EQ(kinen[2][2][2], 0.0);
    EXPECT_EQ(gamaV[3][2][1], gama[3][2][1]);
    EXPECT_NEAR(diff[3][2][1], 0.001 * gama[3][2][1], 1e-15);
    // bedshear is derived on reading as 300 × k of the cell at level 2 above the node.
    EXPECT_NEAR(bedshear[3][2], 300.0 * kinen[3][2][2], 1e-12);
    fs::remove("result");
    writeResultFile();
    // Writing again from what was read reproduces the file byte for byte.
    EXPECT_EQ(readFile("result"), written);
}

// A file that is not whole or not of the grid is refused before any cell is
// taken: the last line names the line at fault or the count of cells.
TEST_F(Restart, AFileNotWholeOrOfAnotherGridIsRefusedBeforeAnyCellIsTaken) {
    writeResultFile();
    const std::string full = readFile("result");  // 5 head lines, 36 cells
    // Steps back from the final newline n times and keeps the text through that newline, dropping
    // the last n lines. With n = 10, 5 head lines and 26 cells remain.
    auto withoutLines = [&full](int n) {
        std::size_t end = full.size() - 1;
        for (int k = 0; k < n; ++k) end = full.rfind('\n', end - 1);
        return full.substr(0, end + 1);
    };
    std::string otherGrid = full;
    // Seven characters are replaced, exactly the length of "C 2 2 2".
    otherGrid.replace(otherGrid.find("C 2 2 2"), 7, "C 3 2 2");
    struct Case {
        const char* name;
        std::string text;
        const char* last;
    };
    // Ten zero values that complete a record after its indices. Prefixing an extra "0" makes
    // eleven values, as the "too many values" case uses.
    const std::string cell = " 0 0 0 0 0 0 0 0 0 0\n";
    const Case cases[] = {
        {"last ten lines cut", withoutLines(10), "It holds 26 of the 36 cells of the grid"},
        {"cut inside a line", full.substr(0, full.size() - 5),
         "Line 41 (the file ends inside this line: it was cut): G  3  3  3 0.00000000e+00 0.00000000e+00 0.00000000e+00 0.00"},
        {"empty", "", "It holds 0 of the 27 cells of the grid"},
        {"garbage", "garbage\nmore garbage\n", "It holds 0 of the 27 cells of the grid"},
        {"a line after the cells", full + "garbage\n", "Line 42 (not a record of the file): garbage"},
        {"another grid", otherGrid, "Line 4 (a grid of 3 x 2 x 2 nodes, the run's is 2 x 2 x 2): C 3 2 2"},
        {"a cell outside the grid", full + "G 4 1 1" + cell, "Line 42 (a cell outside the grid): G 4 1 1 0 0 0 0 0 0 0 0 0 0"},
        {"level 0 of a record without it", full + "A 2 2 0 9 9 9 9 9 9\n",
         "Line 42 (a cell outside the grid): A 2 2 0 9 9 9 9 9 9"},
        {"too few values", full + "G 2 2 2 1 2 3\n", "Line 42 (not the values of a cell record): G 2 2 2 1 2 3"},
        {"too many values", full + "G 2 2 2 0" + cell, "Line 42 (more values than a cell record holds): G 2 2 2 0 0 0 0 0 0 0 0 0 0 0"},
        {"a record without indices", full + "G x\n", "Line 42 (no cell indices): G x"},
        {"a k below 0", full + "G 2 2 2 0 0 0 -1.0 0 0 0 0 0 0\n", "Line 42 (k below 0): G 2 2 2 0 0 0 -1.0 0 0 0 0 0 0"},
        {"an epsilon below 0", full + "G 2 2 2 0 0 0 1 -1.0 0 0 0 0 0\n",
         "Line 42 (epsilon below 0): G 2 2 2 0 0 0 1 -1.0 0 0 0 0 0"},
        {"a k below 0 in an A record", full + "A 2 2 2 0 0 0 0 -1e-3 1\n", "Line 42 (k below 0): A 2 2 2 0 0 0 0 -1e-3 1"},
    };
    for (const Case& c : cases) {
        resetEngine();
        allocateGrid(2, 2, 2);
        fs::remove("boogie");
        // -7 is the exit code for a restart file that does not fit. It differs from the -3 of a
        // file that cannot be opened.
        EXPECT_EQ(read(c.text), -7) << c.name;
        const std::string text = log();
        EXPECT_NE(text.find("Error, restart file 'result' does not match the grid\n"), std::string::npos) << c.name;
        // Takes the text after the newline that precedes the final one, that is, the last log
        // line.
        EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), std::string(c.last) + "\n") << c.name;
        EXPECT_STREQ(mc_message, "restart file 'result' does not match the grid") << c.name;
        // xvel of (2, 2, 2) is still 0, showing that the whole file is checked before any cell is
        // stored.
        EXPECT_EQ(xvel[2][2][2], 0.0) << c.name;
        EXPECT_EQ(FlagInitialized, 0) << c.name;
    }
    resetEngine();
    allocateGrid(2, 2, 2);
    fs::remove("result");
    // A directory named result opens as a path but is reported as not matching the grid, with exit
    // code -7 rather than -3.
    fs::create_directory("result");
    EXPECT_EQ(exitCodeOf(readres), -7);
    EXPECT_NE(log().find("\nIt is a directory\n"), std::string::npos) << log();
}

TEST_F(Restart, AMissingFileEndsWithMinus3) {
    // Only result.00000 exists. The reader looks for result alone and does not fall back to a
    // numbered file.
    writeFile("result.00000", "C 2 2 2\n");
    EXPECT_EQ(exitCodeOf(readres), -3);
    EXPECT_STREQ(mc_message, "cannot open file 'result' ");
    EXPECT_EQ(log(), "Error, cannot open file 'result'\n");
}

}  // namespace

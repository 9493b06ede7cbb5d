// The exit status of a run: 0 for a normal end (cycles done, or letter A),
// each error its own code; a run whose solver failed numerically goes on
// through its letters and then ends with 3, its last log line naming the
// first failure.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "control/log.h"
#include "control/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "morphology/morphology.h"
#include "output/output.h"
#include "run/driver.h"
#include "run/state.h"
#include "sediment/state.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

const char* kEndLine = "Run ended after a numerical failure: ";

std::string lastLine(const std::string& log) {
    std::string s = log;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.rfind('\n') + 1);
}

// ---------------------------------------------------------------------------
// The real process on the bundled examples, with data sets appended to their
// `control` (a later data set overrides an earlier one).
// ---------------------------------------------------------------------------

// Pushes the u, v, w of the cells around (10,3,4) of the flume away from it
// while the cell itself stands still: with the constant viscosity of F 24 2
// every face has a Peclet number far above 10, so every power-law neighbour
// coefficient of that cell is 0.
const char* kSourceCell =
    "F 24 2\n"
    "G 8 2 9 1 6 1 7 -1.0 0.0 0.0\n"
    "G 8 11 21 1 6 1 7 1.0 0.0 0.0\n"
    "G 8 10 10 1 2 1 7 0.0 -1.0 0.0\n"
    "G 8 10 10 4 6 1 7 0.0 1.0 0.0\n"
    "G 8 10 10 3 3 1 3 0.0 0.0 -1.0\n"
    "G 8 10 10 3 3 5 7 0.0 0.0 1.0\n"
    "G 8 10 10 3 3 4 4 0.0 0.0 0.0\n";
// No under-relaxation at all: the flume and the 2-D channel diverge.
const char* kUnrelaxed = "K 3 1 1 1 1 1 1\n";
// Outlet cells whose start velocity breaks the balance with the inflow; the
// outlet opening (update 0) never rescales them.
const char* kOutletOffBalance = "G 8 22 22 1 6 1 7 0.5 0.0 0.0\n";

struct ExitCase {
    const char* name;
    friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
    const char* example;  // folder under examples/
    std::string extra;    // appended to its control
    int exit;
    const char* failure;  // the first failure named in the last line; nullptr: no such line
    const char* later = nullptr;   // a status line logged after the failure
    const char* logEnd = nullptr;  // the lines of an error at the end of the log
    const char* timei = nullptr;   // a `timei` beside the control
    bool lastNodeMissing = false;  // `koordina` without its last node
};

class ExitStatusRun : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatusRun, EndsWithItsStatusAndNamesTheFirstFailure) {
    const ExitCase& p = GetParam();
    const std::filesystem::path ex = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / p.example;
    std::string koordina = readFile(ex / "koordina");
    if (p.lastNodeMissing) koordina.erase(koordina.rfind('\n', koordina.size() - 2) + 1);
    Case c;
    c.file("control", readFile(ex / "control") + p.extra).file("koordina", koordina);
    if (p.timei) c.file("timei", p.timei);
    EXPECT_EQ(c.run(), p.exit);
    const std::string log = c.boogie();
    if (p.logEnd) {
        const std::string tail = p.logEnd;
        ASSERT_GE(log.size(), tail.size()) << log;
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    }
    if (p.failure) {
        EXPECT_EQ(lastLine(log), kEndLine + std::string(p.failure)) << log;
        EXPECT_EQ(log.back(), '\n');
        if (p.later) {
            EXPECT_NE(log.find(p.later), std::string::npos) << log;
        }
    } else {
        EXPECT_EQ(log.find(kEndLine), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatusRun,
    ::testing::Values(
        ExitCase{"diverging_W", "flume", std::string("F 2 W\n") + kUnrelaxed, 3, "Solution diverged"},
        ExitCase{"diverging_WA", "flume", std::string("F 2 WA\n") + kUnrelaxed, 3, "Solution diverged"},
        // The following letters still run: M writes its result files.
        ExitCase{"diverging_WM_three_cycles", "flume", std::string("F 2 WM\nF 20 3\n") + kUnrelaxed, 3,
                 "Solution diverged"},
        ExitCase{"sound_W", "flume", "F 2 W\n", kNormalEnd, nullptr},
        ExitCase{"sound_WA", "flume", "F 2 WA\n", kNormalEnd, nullptr},
        ExitCase{"sound_WM_three_cycles", "flume", "F 2 WM\nF 20 3\n", kNormalEnd, nullptr},
        // Errors keep their codes.
        ExitCase{"rejected_data_set", "flume", "K 3 0.8 0.8 0.8 0.2 6.0 0.5\n", 1, nullptr, nullptr,
                 "Input error for K 3 in control: the relaxation factor 6 of k (value 5) is outside 0 to 1: above 0, at most 1\n"},
        ExitCase{"faulty_timei", "flume", "F 17 1.0\n", 1, nullptr, nullptr,
                 "Error in timei file: Negative time on O data set\nThe faulty data set: O on line 1 of timei\n",
                 "O -1 0\n"},
        ExitCase{"grid_error", "flume", "", -1, nullptr, nullptr,
                 "Have only read 104 coordinates in koordina file\nNecessary coordinates: 105\nMissing node i = 21, j = 5 in koordina file\n",
                 nullptr, true},
        ExitCase{"continuity", "flume", std::string("F 2 W\n") + kOutletOffBalance, 3, "Error in continuity"},
        ExitCase{"zero_centre_coefficient", "flume", std::string("F 2 WA\n") + kSourceCell, 3,
                 "Error, wap(10,3,4) = 0.000000e+00"},
        ExitCase{"depth_averaged_diverging", "channel2d", std::string("K 1 300 10\n") + kUnrelaxed, 3,
                 "Solution diverged"},
        ExitCase{"depth_averaged_sound", "channel2d", "K 1 300 10\nF 2 WA\n", kNormalEnd, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// In the process, with planted task routines: a failure flag however it was
// raised, and the ends of the run after S.
// ---------------------------------------------------------------------------

void diverge() {
    setMessage("Solution diverged  ");
    noteNumericalFailure();
}

class PlantedFailure : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeFile("control",
                  "G 1 4 4 4 1\nG 3 0.0 33.333333 66.666667 100.0\nW 1 50.0 1.0 1.0\nW 2 3 1 2 4\n"
                  "K 1 5 5\nK 2 0 1\nS 1 0.001 0.1\n");
        tasks = "";
        runTasks = RunTasks{};
        runTasks.WaterSolve = [] { tasks += "W"; };
        runTasks.sprintflow = [] {
            tasks += "M";
            setMessage("Result written");
        };
        runTasks.writespider = [] {};
        runTasks.bedslope_corr = runTasks.coeffe_setup = runTasks.coeffe_setup2 = [] {};
        runTasks.suspinit = [] { tasks += "I"; };
        runTasks.morphology = [] { tasks += "S"; };
    }
    // Runs the process's main routine with the run string; its exit status.
    int runWith(const char* letters) {
        std::string text = readFile("control") + "F 2 " + letters + "\n";
        writeFile("control", text);
        int status = 0;
        const int code = exitCodeOf([&] { status = quirdMain(); });
        return code == kNoExit ? status : code;
    }
    static inline std::string tasks;
};

TEST_F(PlantedFailure, FlagBeforeTheEndOfTheCyclesGivesThree) {
    runTasks.WaterSolve = [] {
        tasks += "W";
        diverge();
    };
    EXPECT_EQ(runWith("WM"), 3);
    EXPECT_EQ(tasks, "WM");
    EXPECT_EQ(lastLine(readFile("boogie")), std::string(kEndLine) + "Solution diverged");
}

TEST_F(PlantedFailure, LaterFailuresAndTextsDoNotReplaceTheFirst) {
    static int calls = 0;
    calls = 0;
    runTasks.WaterSolve = [] {
        tasks += "W";
        if (++calls == 1) {
            diverge();
        } else {
            setMessage("Error in continuity  ");
            noteNumericalFailure();
        }
    };
    EXPECT_EQ(runWith("WMWA"), 3);
    EXPECT_EQ(tasks, "WMW");
    EXPECT_STREQ(mc_message, "Error in continuity  ");
    EXPECT_EQ(lastLine(readFile("boogie")), std::string(kEndLine) + "Solution diverged");
}

// The sediment coefficient set-up raises the flag inside S; the driver
// returns after S, and the run ends with 3 and the set-up's text.
TEST_F(PlantedFailure, FlagRaisedInsideSEndsAfterItWithThree) {
    runTasks.morphology = [] {
        tasks += "S";
        setMessage("In cofe2: Error, ap(3,3,3) = 0.000000e+00\n");
        FlagErrorBreak = 1;
    };
    EXPECT_EQ(runWith("ISWA"), 3);
    EXPECT_EQ(tasks, "IS");
    EXPECT_EQ(gFlagSedim, 0);  // the driver left through the flag, not for a missing concentration field
    EXPECT_EQ(lastLine(readFile("boogie")), std::string(kEndLine) + "In cofe2: Error, ap(3,3,3) = 0.000000e+00");
}

// A non-finite value in the field before M: the result file the run started
// from stays, and the run ends with 3 naming the field, the cell and the file.
TEST_F(PlantedFailure, ANonFiniteValueBeforeMKeepsResultAndEndsWithThree) {
    runTasks.WaterSolve = [] {
        tasks += "W";
        Pres[3][2][4] = std::nan("");
    };
    runTasks.sprintflow = sprintflow;
    writeFile("result", "the state the run started from\n");
    EXPECT_EQ(runWith("WM"), 3);
    EXPECT_EQ(tasks, "W");
    EXPECT_EQ(readFile("result"), "the state the run started from\n");
    EXPECT_EQ(lastLine(readFile("boogie")),
              std::string(kEndLine) + "Error, Pres(3,2,4) = nan: file 'result' not written");
}

// The result texts are written also after a numerical failure, for finding
// it; a non-finite value one of them meets in a run without a failure is the
// run's failure, named by the field, the cell and the file, and the file is
// still there with the value in it.
struct PlantedInReport {
    const char* name;
    friend void PrintTo(const PlantedInReport& c, std::ostream* os) { *os << c.name; }
    const char* dataSets;  // behind the fixture's control
    const char* letters;
    void (*plant)();       // after the flow, before the letters that write
    const char* file;
    const char* failure;   // the last line of `boogie` behind kEndLine
    const char* value;     // the value as the file holds it
};

class PlantedInReports : public PlantedFailure, public ::testing::WithParamInterface<PlantedInReport> {};

TEST_P(PlantedInReports, EndWithThreeNamingTheFileThatIsStillWritten) {
    const PlantedInReport& c = GetParam();
    static void (*plant)() = nullptr;
    plant = c.plant;
    runTasks.WaterSolve = [] { plant(); };
    runTasks.sprintflow = sprintflow;
    runTasks.bedchange = bedchange;
    writeFile("control", readFile("control") + c.dataSets);
    writeFile("interpol", "M 3.4 1.7\n");  // next to node (2, 2) of the default grid
    EXPECT_EQ(runWith(c.letters), 3);
    const std::string log = readFile("boogie");
    EXPECT_EQ(lastLine(log), std::string(kEndLine) + c.failure) << log;
    ASSERT_TRUE(std::filesystem::is_regular_file(c.file));
    EXPECT_NE(readFile(c.file).find(c.value), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedInReports,
    ::testing::Values(
        PlantedInReport{"tecplot3", "F 48 8\n", "WM", [] { xvel[3][2][4] = std::nan(""); }, "tecplot3.dat",
                        "Error, xvel(3,2,4) = nan in file 'tecplot3.dat'", "nan"},
        PlantedInReport{"tecplot3_entry_of_G_24", "F 48 8\nG 24 1 p 0 0\n", "WM",
                        [] { Pres[3][2][3] = -INFINITY; }, "tecplot3.dat",
                        "Error, Pressure_0(3,2,3) = -inf in file 'tecplot3.dat'", "-inf"},
        PlantedInReport{"tecplot3_numbered", "F 48 8\nP 10 1\n", "WM", [] { zvel[2][3][2] = INFINITY; },
                        "tec3_00000.dat", "Error, zvel(2,3,2) = inf in file 'tec3_00000.dat'", "inf"},
        PlantedInReport{"tecplot2", "F 48 9\n", "WM", [] { kinen[3][3][2] = std::nan(""); }, "tecplot2.dat",
                        "Error, kinen(3,3,2) = nan in file 'tecplot2.dat'", "nan"},
        PlantedInReport{"tecplot_cells", "F 48 7\n", "WM", [] { epsilon[2][2][2] = std::nan(""); }, "tecplot",
                        "Error, epsilon(2,2,2) = nan in file 'tecplot'", "nan"},
        PlantedInReport{"vtk3", "F 48 10\n", "WM", [] { yvel[4][5][4] = -INFINITY; }, "ParaView3.vtk",
                        "Error, yvel(4,5,4) = -inf in file 'ParaView3.vtk'", "-inf"},
        PlantedInReport{"vtk2", "F 48 11\n", "WM", [] { xvel[2][2][2] = std::nan(""); }, "ParaView2.vtk",
                        "Error, xvel(2,2,2) = nan in file 'ParaView2.vtk'", "nan"},
        // A value of the bed cell's k of 0 makes the thickness of the laminar sublayer infinite.
        PlantedInReport{"sumforce", "F 48 20\n", "WM", [] { kinen[3][3][2] = 0.0; }, "sumforce",
                        "Error, LamThick(3,3) = inf in file 'sumforce'", "inf"},
        PlantedInReport{"interres", "F 48 2\n", "WM", [] { kinen[3][2][3] = std::nan(""); }, "interres",
                        "Error, kinen(3,2,3) = nan in file 'interres'", "nan"},
        // The result comes first and holds no plan areas; the habitat report does.
        PlantedInReport{"habitat", "F 48 5\n", "WM", [] { m_armap[3][3] = INFINITY; }, "habitat",
                        "Error, habdep(19) = inf in file 'habitat'", "inf"},
        PlantedInReport{"loggfil", "", "WB", [] { bedlevchange[0][3][2] = std::nan(""); }, "loggfil",
                        "Error, bedlevchange(0,3,2) = nan in file 'loggfil'", "nan"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlantedFailure, WithoutFailureTheCyclesEndWithZero) {
    EXPECT_EQ(runWith("WM"), kNormalEnd);
    EXPECT_EQ(readFile("boogie").find(kEndLine), std::string::npos);
}

TEST_F(PlantedFailure, WithoutFailureLetterAEndsWithZero) {
    EXPECT_EQ(runWith("WMA"), kNormalEnd);
    EXPECT_EQ(tasks, "WM");
    EXPECT_EQ(readFile("boogie").find(kEndLine), std::string::npos);
}

}  // namespace

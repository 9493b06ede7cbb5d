// The flow-solver driver with doubles for its equation steps: the ways a
// call ends, the order of the steps, the log and result cadence, time levels,
// bed shear, cyclic inflow and the calls of a morphology driver.
#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "flow3d/flow_fixture.h"
#include "control/state.h"
#include "output/state.h"
#include "grid/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "sediment/state.h"
#include "run/engine.h"

using namespace quird_test;

namespace {

// True when `part` occurs anywhere in `text`; the log checks use it to find one line in a log that
// holds other lines as well.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fed in as a residual to show that a value which is not a number counts as divergence.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------------------
// How a call ends.
// ---------------------------------------------------------------------------

struct StopCase {
    // Printed by PrintTo and used as the generated test name, so each row needs a name that is
    // valid as an identifier and unique.
    const char* name;
    // Runs after driverBox, iterGlobalMax = 200 and gFlagFlow = 1, so a row can override those
    // settings; for example, exactly_at_the_divergence_limit lowers iterGlobalMax to 5.
    std::function<void()> setup;  // after the box and the doubles
    // When this is anything but kNoExit, only the exit code, the log lines and, for -3, the
    // message are checked, because the process state after an exit is not compared.
    int exitCode;                 // kNoExit: the call returns
    long iter;                    // Iter after the call
    int errorBreak;               // FlagErrorBreak after the call
    int flowFlag;                 // gFlagFlow after the call (1 before it)
    int sprintflows;
    // Each line is searched for from the end of the one before it, so the order counts but other
    // text may lie between them.
    std::vector<std::string> lines;  // appended to boogie, in this order
    const char* message;             // mc_message after the call ("" = not checked)
    // Lets gtest print the row's name instead of a byte dump of the struct.
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class DriverStops : public FlowTest, public ::testing::WithParamInterface<StopCase> {};

// The order matters: the box and its doubles come first, then the fixed limits, then the row's own
// setup, so the row wins.
TEST_P(DriverStops, EndTheCallAsTheTableSays) {
    const StopCase& c = GetParam();
    driverBox();
    iterGlobalMax = 200;
    gFlagFlow = 1;
    c.setup();
    // exitCodeOf gives the code of an exit taken inside WaterSolve, or kNoExit when the call
    // returns normally.
    const int code = exitCodeOf(WaterSolve);
    EXPECT_EQ(code, c.exitCode);
    const std::string log = boogie();
    // Moving `at` past each match means that two equal expected lines need two separate
    // occurrences in the log.
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\nin\n" << log;
        at = found + line.size();
    }
    // -3 is the log-cannot-be-opened row, the only one that checks the message after an exit.
    if (code == -3) {
        EXPECT_STREQ(mc_message, "cannot open file 'boogie' ");
    }
    if (code != kNoExit) return;
    EXPECT_EQ(Iter, c.iter);
    EXPECT_EQ(FlagErrorBreak, c.errorBreak);
    EXPECT_EQ(gFlagFlow, c.flowFlag);
    // Counts the result writes the double recorded; a call that ends on divergence, a defect or a
    // zero coefficient writes none, while converged and end-of-run calls write one.
    EXPECT_EQ(script.count("sprintflow"), c.sprintflows);
    // An empty message in the row means the message is not checked.
    if (*c.message) {
        EXPECT_STREQ(mc_message, c.message);
    }
}

// Not converged (0.01) before pass `from`, then r.
std::function<std::array<double, 7>(long, int)> from(long pass, double r, double cont = 0.0) {
    // The second argument, the inner iteration, is ignored. The six residuals are v, v/2, v/4, v,
    // v/8 and v/16, and the seventh entry is the continuity defect; from(57, 1e-4) at pass 57
    // gives 1e-4, 5e-5, 2.5e-5, 1e-4, 1.25e-5, 6.25e-6 and 0, the figures the cyclic-skip log
    // shows.
    return [=](long iter, int) {
        const double v = iter < pass ? 0.01 : r;
        return std::array<double, 7>{v, v / 2, v / 4, v, v / 8, v / 16, iter < pass ? 0.0 : cont};
    };
}

// A steady pass that does not converge, with continuity defect `cont`.
std::function<std::array<double, 7>(long, int)> defect(double cont) { return from(3, 0.01, cont); }

// The continuity rows expect "Fluxes: 1.750000 1.250000 0.500000", so the two inflow faces are
// summed (1.5 + 0.25) beside the single outflow face and the single top face.
void fluxesAtTheFaces() {
    flow1[1][2][2] = 1.5;
    flow1[1][3][3] = 0.25;
    flow1[xnumber][2][2] = 1.25;
    flow3[2][2][znumber] = 0.5;
}

// Each row runs as its own test, named by info.param.name.
INSTANTIATE_TEST_SUITE_P(
    Table, DriverStops,
    ::testing::Values(
        StopCase{"converged_at_57", [] { script.residuals = from(57, 1e-4); }, kNoExit, 57, 0, 0, 1,
                 {"Solution converged\n"}, "Solution converged  "},
        StopCase{"diverged_above_1e10", [] { script.residuals = from(4, 2e10); }, kNoExit, 4, 1, 0, 0,
                 {"Solution diverged\n"}, "Solution diverged  "},
        StopCase{"exactly_at_the_divergence_limit", [] { script.residuals = from(4, 1e10); iterGlobalMax = 5; }, kNoExit, 6, 0, 0,
                 1, {}, ""},
        // A residual that is not a number counts as divergence, also when
        // every other residual is below the convergence criterion.
        StopCase{"residual_not_a_number",
                 [] {
                     // Only the fifth residual turns into NaN at pass 3, and the other five stay
                     // at 1e-5; the row still expects divergence at pass 3 rather than
                     // convergence.
                     script.residuals = [](long iter, int) {
                         return std::array<double, 7>{1e-5, 1e-5, 1e-5, 1e-5, iter < 3 ? 0.01 : kNaN, 1e-5, 0.0};
                     };
                 },
                 kNoExit, 3, 1, 0, 0, {"Solution diverged\n"}, "Solution diverged  "},
        StopCase{"residual_infinite",
                 [] {
                     // HUGE_VAL is in place from pass 1, so the call ends at Iter 1 with the
                     // diverged text.
                     script.residuals = [](long, int) {
                         return std::array<double, 7>{1e-5, HUGE_VAL, 1e-5, 1e-5, 1e-5, 1e-5, 0.0};
                     };
                 },
                 kNoExit, 1, 1, 0, 0, {"Solution diverged\n"}, "Solution diverged  "},
        StopCase{"continuity_defect",
                 [] {
                     // The defect is given relative to NormResidual[4]. At -2e-6 times it the call
                     // fails at pass 2, while the next row's 0.9e-6 times it runs to the end, so
                     // the limit lies between those two ratios.
                     NormResidual[4] = 4.0;
                     script.residuals = from(2, 0.01, -2e-6 * 4.0);
                     fluxesAtTheFaces();
                 },
                 kNoExit, 2, 1, 0, 0, {"Error in continuity-ssimple\n", "Fluxes: 1.750000 1.250000 0.500000\n"},
                 "Error in continuity  "},
        StopCase{"continuity_defect_below_the_limit",
                 [] {
                     NormResidual[4] = 4.0;
                     script.residuals = defect(0.9e-6 * 4.0);
                     // With iterGlobalMax 4 the row expects Iter 5: a call that runs to its end
                     // leaves Iter one past the last pass.
                     iterGlobalMax = 4;
                 },
                 kNoExit, 5, 0, 0, 1, {}, ""},
        // The transient free surface of a time-dependent run stores in its
        // columns what the faces do not balance; every other surface mode
        // balances them, and so does a run without a time step under it.
        StopCase{"continuity_off_with_transient_free_surface",
                 [] {
                     // A defect of 1.0 would fail any checked pass; here the transient free
                     // surface with a time step of 1.0 turns the check off.
                     script.residuals = defect(1.0);
                     FlagTFS = 1;
                     TimeStep = 1.0;
                     iterGlobalMax = 4;
                 },
                 kNoExit, 5, 0, 0, 1, {}, ""},
        StopCase{"continuity_defect_under_the_transient_free_surface_without_a_time_step",
                 [] {
                     // The same surface with no TimeStep set keeps the check, and the row expects
                     // an extra line that points the user to F 36 1.
                     NormResidual[4] = 4.0;
                     script.residuals = from(2, 0.01, -2e-6 * 4.0);
                     FlagTFS = 1;
                     fluxesAtTheFaces();
                 },
                 kNoExit, 2, 1, 0, 0,
                 {"Error in continuity-ssimple\n", "Fluxes: 1.750000 1.250000 0.500000\n",
                  "F 36 1 (the transient free surface) keeps continuity by moving the surface in time steps"},
                 "Error in continuity  "},
        StopCase{"continuity_defect_under_a_rigid_lid",
                 [] {
                     // FlagTFS 4 also keeps the check, with the plain two-line error.
                     NormResidual[4] = 4.0;
                     script.residuals = from(2, 0.01, -2e-6 * 4.0);
                     FlagTFS = 4;
                     fluxesAtTheFaces();
                 },
                 kNoExit, 2, 1, 0, 0, {"Error in continuity-ssimple\n", "Fluxes: 1.750000 1.250000 0.500000\n"},
                 "Error in continuity  "},
        StopCase{"continuity_off_with_cyclic_continuity",
                 [] {
                     // FlagCyclicC = 1 turns the continuity check off, just as the transient
                     // surface does.
                     script.residuals = defect(1.0);
                     FlagCyclicC = 1;
                     iterGlobalMax = 4;
                 },
                 kNoExit, 5, 0, 0, 1, {}, ""},
        StopCase{"converged_pass_ignores_its_defect", [] { script.residuals = from(3, 1e-4, 1.0); }, kNoExit, 3, 0, 0,
                 1, {"Solution converged\n"}, "Solution converged  "},
        StopCase{"zero_coefficient",
                 [] {
                     // failAt makes the double's momentum step fail at pass 2. Unlike the other
                     // error rows, gFlagFlow keeps its 1 here, and no results are written.
                     script.residuals = from(99, 0.01);
                     script.failAt = 2;
                 },
                 kNoExit, 2, 1, 1, 0, {}, ""},
        StopCase{"end_of_the_run",
                 [] {
                     // The residuals never converge before pass 99, so the call runs to its end
                     // and writes results once.
                     script.residuals = from(99, 0.01);
                     iterGlobalMax = 6;
                 },
                 kNoExit, 7, 0, 0, 1, {}, ""},
        StopCase{"end_of_a_morphology_time_step",
                 [] {
                     // FlagTSC 1 with Iter already at iterGlobalMax makes one pass (Iter 6 to 7),
                     // returns with gFlagFlow 0 and writes no results.
                     script.residuals = from(99, 0.01);
                     FlagTSC = 1;
                     Iter = iterGlobalMax = 6;
                 },
                 kNoExit, 7, 0, 0, 0, {}, ""},
        StopCase{"log_cannot_be_opened",
                 [] {
                     // A directory of the log's name makes opening the log fail, which ends the
                     // call with -3.
                     script.residuals = from(99, 0.01);
                     std::filesystem::create_directory("boogie");
                 },
                 -3, 0, 0, 0, 0, {}, ""},
        StopCase{"grid_generator_letter", [] { debugging = 'Q'; }, -5, 0, 0, 0, 0,
                 {"Error: The F 1 Q data set in the control file is only used when generating\n",
                  "the grid. It is not used when running the program\n\n"},
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The zero-coefficient return leaves the rest of the pass undone, and a
// flag set before the call stays set when nothing fails.
TEST_F(FlowTest, ZeroCoefficientEndsThePassAtTheMomentumStep) {
    driverBox();
    script.residuals = from(99, 0.01);
    // The double fails in pass 2's momentum step, so that step must be the last one traced and the
    // pass's pressure step never runs.
    script.failAt = 2;
    WaterSolve();
    ASSERT_EQ(script.trace.back(), "momentum@2");
    EXPECT_EQ(script.count("pressure"), 1);

    // A fresh script clears the trace and failAt before the second call.
    script = DriverScript{};
    script.residuals = from(99, 0.01);
    iterGlobalMax = 2;
    // Nothing fails in this call, so the preset flag shows that the driver only sets
    // FlagErrorBreak and never clears it.
    FlagErrorBreak = 1;
    WaterSolve();
    EXPECT_EQ(FlagErrorBreak, 1);
    EXPECT_EQ(Iter, 3);
}

// ---------------------------------------------------------------------------
// Order of the steps.
// ---------------------------------------------------------------------------

TEST_F(FlowTest, FirstCallPreparesThenIteratesInTheOrderOfTheSteps) {
    driverBox();
    // With FlagInitialized 0 the call first runs start-up, boundary values and fluxes, all traced
    // at Iter 0.
    FlagInitialized = 0;
    TransInnerIter = 2;
    iterGlobalMax = 2;
    script.residuals = from(99, 0.01);
    WaterSolve();
    EXPECT_EQ(FlagInitialized, 1);
    const std::vector<std::string> pass = {"momentum", "pressure", "turbulence"};
    std::vector<std::string> expected = {"startup@0", "boundary@0", "waterflow@0"};
    // With TransInnerIter 2 each pass runs its steps twice. Boundary values come before every
    // inner iteration except the very first, whose values the preparation at Iter 0 has just set.
    for (long iter = 1; iter <= 2; ++iter)
        for (int n = 1; n <= 2; ++n) {
            if (!(iter == 1 && n == 1)) expected.push_back("boundary@" + std::to_string(iter));
            for (const std::string& s : pass) expected.push_back(s + "@" + std::to_string(iter));
        }
    // Results are written once after the last pass, at Iter 3, one past iterGlobalMax.
    expected.push_back("sprintflow@3");
    EXPECT_EQ(script.trace, expected);

    // A second call keeps the flow field: no first-call boundary values and fluxes.
    script = DriverScript{};
    // Start-up still runs (traced at the Iter the first call left, 3), but there are no boundary
    // values or fluxes before the passes, and Iter begins again at 1.
    script.residuals = from(99, 0.01);
    iterGlobalMax = 1;
    TransInnerIter = 1;
    WaterSolve();
    EXPECT_EQ(script.trace, (std::vector<std::string>{"startup@3", "momentum@1", "pressure@1", "turbulence@1",
                                                      "sprintflow@2"}));
}

TEST_F(FlowTest, TurbulencePassesFollowTheModel) {
    // For each model and FlagFluxTurb pair, how many early and main turbulence steps one pass
    // makes; for example, model 0 with FlagFluxTurb 2 makes one early step and no main step.
    struct Row {
        int model, fluxTurb, early, main;
    };
    driverBox();
    for (const Row r : {Row{0, 2, 1, 0}, Row{1, 0, 0, 1}, Row{0, 1, 0, 1}, Row{5, 0, 0, 0}, Row{8, 0, 0, 1},
                        Row{9, 1, 0, 1}, Row{13, 0, 0, 0}, Row{14, 1, 0, 1}, Row{20, 0, 0, 1}, Row{3, 2, 0, 0},
                        Row{8, 2, 0, 0}, Row{0, 3, 0, 0}}) {
        TurbulenceModel = r.model;
        FlagFluxTurb = r.fluxTurb;
        iterGlobalMax = 1;
        // A new script for each row, so the counts belong to that row alone.
        script = DriverScript{};
        WaterSolve();
        EXPECT_EQ(script.count("turbulenceEarly"), r.early) << r.model << " " << r.fluxTurb;
        EXPECT_EQ(script.count("turbulence"), r.main) << r.model << " " << r.fluxTurb;
    }
}

TEST_F(FlowTest, TemperatureStepOnlyInTransientRunsWithTemperature) {
    struct Row {
        double timeStep;
        int temp, calls;
    };
    // Two passes with temperature and a time step of 1.0 give two temperature steps; a time step
    // of 1e-20 counts as no time step, so none run.
    for (const Row r : {Row{1.0, 1, 2}, Row{1.0, 0, 0}, Row{1e-20, 1, 0}}) {
        TimeStep = r.timeStep;
        FlagTemp = r.temp;
        // TimeStep and FlagTemp are set before driverBox builds the case.
        driverBox();
        iterGlobalMax = 2;
        TimeInNo = 1;  // the inflow temperature comes from a time series
        script = DriverScript{};
        script.residuals = from(99, 0.01);
        WaterSolve();
        EXPECT_EQ(script.count("temperature"), r.calls) << r.timeStep << " " << r.temp;
        // Clears every array so that the next row's driverBox starts from zero.
        SetArraysZero();
    }
}

// A surface update that moves the grid makes the next inner iteration derive
// the geometry and the start-up state anew, then the boundary values twice.
TEST_F(FlowTest, MovedGridIsRederivedAtTheNextInnerIteration) {
    driverBox();
    FlagTFS = 1;
    iterGlobalMax = 2;
    script.residuals = from(99, 0.01);
    // The hook runs on every traced step; setting FlagGridChange in the surface update stands in
    // for an update that moves the grid.
    script.onStep = [](const std::string& step) {
        if (step == "surface_tfs") FlagGridChange = 1;
    };
    // A node moved before the call must reach the cell corners: Xc at level 4 and Yc at level 1 of
    // that column are expected to take its coordinates.
    xval[3][2] = 7.5;
    yval[3][2] = -1.5;
    WaterSolve();
    // Compares the trace from its sixth entry on, which the expected list shows starts at pass 2's
    // metric step.
    const std::vector<std::string> pass2(script.trace.begin() + 5, script.trace.end());
    EXPECT_EQ(pass2, (std::vector<std::string>{"metric@2", "smetric@2", "startup@2", "boundary@2", "waterflow@2",
                                               "boundary@2", "momentum@2", "pressure@2", "turbulence@2",
                                               "surface_tfs@2", "sprintflow@3"}));
    // The driver clears the flag at the rederivation, but the pass 2 surface update sets it again,
    // so it is 1 after the call.
    EXPECT_EQ(FlagGridChange, 1);  // set again by the last update
    EXPECT_EQ(Xc[3][2][4], 7.5);
    EXPECT_EQ(Yc[3][2][1], -1.5);
}

// With the transient free surface: grid-line lengths once per call, tiny
// pressures flushed to 0 at the top of each pass; the top pressure kept as a
// running mean for the surface update.
TEST_F(FlowTest, FreeSurfaceBookkeeping) {
    driverBox();
    FlagTFS = 1;
    TFSuslope = 0.5;
    PresRegres = 1;
    iterGlobalMax = 2;
    script.residuals = from(99, 0.01);
    script.onStep = [](const std::string& step) {
        // The top pressure is 10 in pass 1 and 20 in pass 2; the value kept above the top, (10 +
        // 20) / 2 = 15, shows a running mean over RegIter passes.
        if (step == "momentum") Pres[2][2][znumber] = 10.0 * Iter;
    };
    // The two values bracket the flush: 1e-21 becomes 0 while -2e-20 stands.
    Pres[3][3][3] = 1e-21;
    Pres[3][3][2] = -2e-20;
    WaterSolve();
    EXPECT_EQ(Pres[3][3][3], 0.0);
    EXPECT_EQ(Pres[3][3][2], -2e-20);
    EXPECT_EQ(RegIter, 2);
    EXPECT_EQ(Pres[2][2][znumber + 1], 15.0);  // 10, then (20 + 10) / 2
    // The line lengths are derived once per call; 1.0 and 0.5 are expected inside the grid, while
    // LineI at index 1 stays 0.
    EXPECT_EQ(LineI[3][2], 1.0);
    EXPECT_EQ(LineJ[2][3], 0.5);
    EXPECT_EQ(LineI[1][2], 0.0);
}

// ---------------------------------------------------------------------------
// Log lines.
// ---------------------------------------------------------------------------

std::vector<long> loggedPasses(const std::string& log) {
    // Gives the pass number of every "Iter: N, Resid:" line, in log order, to compare with the
    // expected cadence.
    std::vector<long> out;
    const std::regex line("Iter: (\\d+), Resid:");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back(std::stol((*it)[1]));
    return out;
}

TEST_F(FlowTest, DefaultPrintCadenceLogsTheFirstTensHundredsAndTheLast) {
    driverBox();
    iterGlobalMax = 250;
    script.residuals = from(999, 0.01);
    WaterSolve();
    // From 250 passes the default logs 1 to 10, then every tenth to 100, then every hundredth, and
    // always the last pass.
    std::vector<long> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 250};
    EXPECT_EQ(loggedPasses(boogie()), expected);
}

TEST_F(FlowTest, PassLinesHaveTheirFormats) {
    FlagTemp = 1;
    driverBox();
    iterGlobalMax = 1;
    // Six residuals go on the Resid line, and the seventh (-2.5e-7) is the Cont value. The
    // largest, 3.0, is the fifth entry, so the 1-based text says equation 5.
    script.residuals = [](long, int) { return std::array<double, 7>{0.0125, 2.5e-3, 1e-11, 0.5, 3.0, 0.04, -2.5e-7}; };
    script.onStep = [](const std::string& step) {
        if (step != "pressure") return;
        // Set inside the pressure step so that the Cont line's DefMax and the velocities at its
        // cell (3, 2, 4) come from this pass.
        DefMax = 1.5e-7;
        DefMaxCell = CellIndex{3, 2, 4};
        xvel[3][2][4] = 0.75;
        yvel[3][2][4] = -0.125;
        zvel[3][2][4] = 1e-3;
    };
    WaterSolve();
    EXPECT_EQ(boogie(),
              "Iter: 1, Resid: 1.25e-02 2.50e-03 1.00e-11 5.00e-01 3.00e+00 4.00e-02\n"
              "Cont: -2.50e-07, DefMax: 1.50e-07, U,V,W(3,2,4): 7.50e-01 -1.25e-01 1.00e-03\n"
              "Temp. residual: 0.000000\n"
              "No convergence after 1 passes, largest residual 3.00e+00 (equation 5)\n");
    EXPECT_STREQ(mc_message, "1 ResMax: 3.00e+00 for eq: 5");
}

// The DefMax cell starts every call at (1, 1, 1).
TEST_F(FlowTest, DefMaxCellStartsAtTheCorner) {
    driverBox();
    // A cell left over from an earlier call must not be used; the log must name cell (1, 1, 1) and
    // the velocity 0.5 placed there.
    DefMaxCell = CellIndex{4, 3, 2};
    iterGlobalMax = 1;
    xvel[1][1][1] = 0.5;
    WaterSolve();
    EXPECT_TRUE(contains(boogie(), "U,V,W(1,1,1): 5.00e-01 0.00e+00 0.00e+00\n")) << boogie();
}

TEST_F(FlowTest, TransientStepEndedEarlyWritesNoPassLinesButItsResults) {
    TimeStep = 1.0;
    driverBox();
    TransInnerIter = 10;
    PrintIterRes = 1;
    iterGlobalMax = 3;
    // With a time step, an inner residual of 1e-8 ends the step early; the 12 pressure steps over
    // 3 passes mean four inner iterations per step.
    script.residuals = allResiduals([](long, int inner) { return inner < 4 ? 1e-3 : 1e-8; });
    WaterSolve();
    EXPECT_EQ(loggedPasses(boogie()), std::vector<long>{});
    EXPECT_EQ(script.count("pressure"), 12);
    // PrintIterRes 1 writes results after each of passes 1 to 3 and once more at the end, at Iter
    // 4, yet no Resid lines are logged.
    EXPECT_EQ(script.iters("sprintflow"), (std::vector<long>{1, 2, 3, 4}));
}

TEST_F(FlowTest, DebuggingLettersChooseTheLoggedPassesAndTimerLines) {
    struct Row {
        char letter;
        int threads;
        int passes, timerLines;
    };
    driverBox();
    // The default cadence over 12 passes logs 1 to 10 and 12, which is 11 lines; D logs all 12.
    // Timer lines, 33 per logged pass, come with D and a thread count, and always with P; N gives
    // none.
    for (const Row r : {Row{'D', 0, 12, 0}, Row{'D', 1, 12, 33 * 12}, Row{'P', 0, 11, 33 * 11}, Row{'N', 1, 11, 0}}) {
        debugging = r.letter;
        NoProcessesSolver = r.threads;
        iterGlobalMax = 12;
        script = DriverScript{};
        script.residuals = from(99, 0.01);
        WaterSolve();
        const std::string log = boogie();
        EXPECT_EQ(loggedPasses(log).size(), static_cast<std::size_t>(r.passes)) << r.letter;
        const std::regex timer("OpenMP (\\d+) = -?[0-9.e+-]+\n");
        const auto n = std::distance(std::sregex_iterator(log.begin(), log.end(), timer), std::sregex_iterator());
        EXPECT_EQ(n, r.timerLines) << r.letter << " " << r.threads;
        if (r.timerLines > 0) {
            EXPECT_TRUE(contains(log, "OpenMP 1 = ") && contains(log, "OpenMP 33 = "));
        }
        // Deleting the log lets the next row read only its own lines.
        std::filesystem::remove("boogie");
    }
}

TEST_F(FlowTest, StatusTextsNameTheLargestResidual) {
    struct Row {
        std::array<double, 7> r;
        const char* message;
    };
    driverBox();
    // Ties go to the first equation (0.02 at equations 1 and 5 gives eq 1). All zero, or only
    // negative residuals, give 0.00e+00 and eq 0, so only values above zero are taken.
    for (const Row& row : {Row{{0.02, 0.01, 0.0, 0.0, 0.02, 0.0, 0.0}, "1 ResMax: 2.00e-02 for eq: 1"},
                           Row{{0.0, 0.01, 0.0, 0.03, 0.02, 0.0, 0.0}, "1 ResMax: 3.00e-02 for eq: 4"},
                           Row{{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, "1 ResMax: 0.00e+00 for eq: 0"},
                           Row{{-1.0, -0.5, 0.0, 0.0, 0.0, 0.0, 0.0}, "1 ResMax: 0.00e+00 for eq: 0"}}) {
        FlagTFS = 4;  // no convergence return needed: the residuals stand as they are
        TimeStep = 1e-8;
        iterGlobalMax = 1;
        script = DriverScript{};
        script.residuals = [&row](long, int) { return row.r; };
        zvel[2][2][2] = -0.0625;
        WaterSolve();
        EXPECT_STREQ(mc_message, row.message);
        // The second status text always shows zvel at cell (2, 2, 2), here -6.25e-02.
        EXPECT_STREQ(mc_v2, "zvel[2][2][2]: -6.25e-02");
    }
}

// A pause that nothing could end is shown once per call and not waited for.
TEST_F(FlowTest, PauseIsShownOnceAndNotWaitedFor) {
    driverBox();
    PauseFlag = 3;
    iterGlobalMax = 2;
    script.residuals = from(99, 0.01);
    std::vector<std::string> seen;
    // Records the status text as each momentum step sees it: pass 1 sees the pause text, and pass
    // 2 sees pass 1's residual text, so the pause is shown once.
    script.onStep = [&seen](const std::string& step) {
        if (step == "momentum") seen.push_back(mc_message);
    };
    WaterSolve();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "PauseFlag = 3");
    EXPECT_EQ(seen[1], "1 ResMax: 1.00e-02 for eq: 1");
    // Iter 3 after two passes shows the call ran through without waiting.
    EXPECT_EQ(Iter, 3);
}

// ---------------------------------------------------------------------------
// Result files and surface updates.
// ---------------------------------------------------------------------------

struct CadenceCase {
    const char* name;
    std::function<void()> setup;
    // Calls made in a row; Iter restarts with each call, while the result cadence counts passes
    // over all of them.
    int calls;      // calls of WaterSolve, each to iterGlobalMax
    long last;      // iterGlobalMax
    double residual;
    // Iter values at which each writer or update was traced, in order.
    std::vector<long> sprintflow, writespider, surface, surfaceTfs, forcelog;
    friend void PrintTo(const CadenceCase& c, std::ostream* os) { *os << c.name; }
};

class DriverCadence : public FlowTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(DriverCadence, CallsTheWritersAndUpdatesAtTheirPasses) {
    const CadenceCase& c = GetParam();
    driverBox();
    iterGlobalMax = c.last;
    c.setup();
    const double r = c.residual;
    // Every residual, in every pass and inner iteration, equals the row's value.
    script.residuals = allResiduals([r](long, int) { return r; });
    for (int n = 0; n < c.calls; ++n) WaterSolve();
    EXPECT_EQ(script.iters("sprintflow"), c.sprintflow);
    EXPECT_EQ(script.iters("writespider"), c.writespider);
    EXPECT_EQ(script.iters("surface"), c.surface);
    EXPECT_EQ(script.iters("surface_tfs"), c.surfaceTfs);
    EXPECT_EQ(script.iters("forcelog"), c.forcelog);
}

// In pass_counted_over_calls, PrintIterRes 3 over two calls of four passes gives sprintflow at 3
// and the call's end 5, then at 2 (the sixth pass overall) and 5 again.
INSTANTIATE_TEST_SUITE_P(
    Table, DriverCadence,
    ::testing::Values(
        // Passes are counted over the calls: the 3rd and the 6th of all.
        CadenceCase{"pass_counted_over_calls", [] { PrintIterRes = 3; }, 2, 4, 0.01, {3, 5, 2, 5}, {}, {}, {}, {}},
        CadenceCase{"pass_counted_with_grid_files",
                    [] {
                        // FlagTFS 4 adds a grid write at the same interval passes, 3 and 2, but
                        // not at the end of the call.
                        PrintIterRes = 3;
                        FlagTFS = 4;
                    },
                    2, 4, 0.01, {3, 5, 2, 5}, {3, 2}, {}, {}, {}},
        CadenceCase{"numbered_every_third_iteration", [] { PrintRes = 3; }, 1, 7, 0.01, {3, 6, 8}, {}, {}, {}, {}},
        CadenceCase{"no_interval", [] { PrintIterRes = 0; }, 1, 4, 0.01, {5}, {}, {}, {}, {}},
        CadenceCase{"pressure_surface_every_second",
                    [] { IterSurface = 2; }, 1, 5, 0.005, {6}, {}, {2, 4}, {}, {}},
        CadenceCase{"pressure_surface_not_above_conv_surface",
                    [] { IterSurface = 2; }, 1, 5, 0.02, {6}, {}, {}, {}, {}},
        CadenceCase{"pressure_surface_needs_free_surface",
                    [] {
                        // The same settings as the row before that writes surfaces at 2 and 4, but
                        // with FlagRoof 0 no pressure surface update runs.
                        IterSurface = 2;
                        FlagRoof = 0;
                    },
                    1, 5, 0.005, {6}, {}, {}, {}, {}},
        CadenceCase{"no_surface_interval", [] { IterSurface = 0; }, 1, 5, 0.005, {6}, {}, {}, {}, {}},
        CadenceCase{"surface_after_every_pass", [] { FlagTFS = 2; }, 1, 3, 0.5, {4}, {}, {1, 2, 3}, {}, {}},
        CadenceCase{"no_surface_without_inner_iterations",
                    [] {
                        // FlagTFS 3 without inner iterations makes no surface update, while
                        // FlagTFS 1 in the next row still updates after every pass.
                        FlagTFS = 3;
                        TransInnerIter = 0;
                    },
                    1, 3, 0.5, {4}, {}, {}, {}, {}},
        // Without inner iterations the transient surface update still follows every pass.
        CadenceCase{"transient_surface_without_inner_iterations",
                    [] {
                        FlagTFS = 1;
                        TransInnerIter = 0;
                    },
                    1, 3, 0.5, {4}, {}, {}, {1, 2, 3}, {}},
        CadenceCase{"no_surface_above_10000", [] { FlagTFS = 2; }, 1, 3, 2e4, {4}, {}, {}, {}, {}},
        CadenceCase{"transient_surface_with_block_forces",
                    [] {
                        // The force log follows PrintIterForce 2 at passes 2 and 4, beside the
                        // transient surface update at each pass.
                        FlagTFS = 1;
                        OutBlockNo = 1;
                        PrintIterForce = 2;
                    },
                    1, 4, 0.5, {5}, {}, {}, {1, 2, 3, 4}, {2, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Time levels.
// ---------------------------------------------------------------------------

// Each pass's momentum step sets the field to the pass number; the levels the
// step sees were renewed at the top of its pass (0.5 is the start field).
TEST_F(FlowTest, TimeLevelsFollowTheTimeOrder) {
    struct Row {
        // FlagTimeOrder 0 keeps one old level, 1 adds a second for velocity, and 2 adds a second
        // for kinetic energy as well.
        int order;
        std::vector<double> old, old2, kOld2;  // seen in passes 1, 2, 3 (empty: level absent)
    };
    for (const Row& r : {Row{0, {0.5, 1, 2}, {}, {}}, Row{1, {0.5, 1, 2}, {0.5, 0.5, 1}, {}},
                         Row{2, {0.5, 1, 2}, {0.5, 0.5, 1}, {0.5, 0.5, 1}}}) {
        TimeStep = 1.0;
        FlagTimeOrder = r.order;
        driverBox();
        // Sets the start field 0.5 on every cell that the old levels read, so pass 1 shows 0.5 on
        // each level.
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 1; j <= ynumber + 1; ++j)
                for (int k = 0; k <= znumber + 1; ++k) xvel[i][j][k] = kinen[i][j][k] = 0.5;
        iterGlobalMax = 3;
        std::vector<double> old, old2, kOld2;
        script = DriverScript{};
        script.onStep = [&](const std::string& step) {
            if (step != "momentum") return;
            old.push_back(xvel_old[6][5][0]);
            // isNull tells whether the order allocated this level; an absent level must give an
            // empty list.
            if (!xvel_old2.isNull()) old2.push_back(xvel_old2[1][1][5]);
            if (!kinen_old2.isNull()) kOld2.push_back(kinen_old2[3][2][2]);
            // Both fields are renewed together, so their old levels must agree in every pass.
            EXPECT_EQ(kinen_old[3][2][2], xvel_old[6][5][0]);
            // Setting the fields to the pass number lets the next pass show which step each level
            // was copied from: old holds the previous pass, and old2 the one before it.
            for (int i = 0; i <= xnumber + 2; ++i)
                for (int j = 0; j <= ynumber + 2; ++j)
                    for (int k = 0; k <= znumber + 2; ++k) xvel[i][j][k] = kinen[i][j][k] = static_cast<double>(Iter);
        };
        WaterSolve();
        EXPECT_EQ(old, r.old) << r.order;
        EXPECT_EQ(old2, r.old2) << r.order;
        EXPECT_EQ(kOld2, r.kOld2) << r.order;
        SetArraysZero();
    }
}

// A time step of exactly 1e-8 s is neither steady nor transient.
TEST_F(FlowTest, TimeStepOf1e8IsNeitherSteadyNorTransient) {
    // The time step of 1.0 before driverBox gives the old levels; 1e-8 after it is what the call
    // runs with.
    TimeStep = 1.0;
    FlagTimeOrder = 1;
    driverBox();
    TimeStep = 1e-8;
    TransInnerIter = 3;
    iterGlobalMax = 2;
    xvel[2][2][2] = 0.5;
    WaterSolve();  // every residual 0: below the criterion and the break limit
    // The zero residuals would end a steady run at pass 1, yet both passes run with three inner
    // iterations each (6 pressure steps), and the old levels are never renewed from the 0.5 field.
    EXPECT_EQ(Iter, 3);
    EXPECT_EQ(script.count("pressure"), 6);
    EXPECT_EQ(xvel_old[2][2][2], 0.0);
    EXPECT_EQ(xvel_old2[2][2][2], 0.0);
}

// A transient run of its own starts its clock at 0 and advances it by the
// step at every pass; it never converges.
TEST_F(FlowTest, TransientRunStartsAtTimeZeroAndRunsToTheLastStep) {
    TimeStep = 1.0;
    driverBox();
    // The stale clock value is dropped; three passes of 1 s leave stime at 3.
    stime = 42.0;
    iterGlobalMax = 3;
    WaterSolve();
    EXPECT_EQ(stime, 3.0);
    EXPECT_EQ(Iter, 4);
    EXPECT_EQ(script.count("pressure"), 3);
}

// ---------------------------------------------------------------------------
// Bed shear stress.
// ---------------------------------------------------------------------------

TEST_F(FlowTest, BedShearByTurbulenceModel) {
    constexpr double kU = 1.0, kV = 0.5, kKs = 0.01, kUnset = -2.0;
    // Rough-wall log law: tau = rho (kappa |u| / ln(30 z / ks))^2, z the
    // height of the bed cell centre (half of 0.25 m).
    const double logLaw = 1000.0 * std::pow(0.4 * std::hypot(kU, kV) / std::log(30 * 0.125 / kKs), 2);
    struct Row {
        int model, maxShear, bedDLL;
        double expected;
    };
    driverBox(5, 4, 4);
    // The 300 k rows match taking k (equal to the level index) at level 2 for FlagMaxShear 0,
    // level 3 for 1 and level 4 for 3; kUnset rows expect the model and flag pair to leave
    // bedshear untouched.
    for (const Row r : {Row{3, 0, 0, logLaw}, Row{7, 0, 1, logLaw}, Row{0, 0, 0, 300.0 * 2}, Row{1, 0, 0, 300.0 * 2},
                        Row{0, 3, 0, 300.0 * 4}, Row{15, 1, 0, 300.0 * 3}, Row{0, -1, 0, kUnset},
                        Row{8, 0, 0, kUnset}, Row{14, 0, 0, kUnset}, Row{5, 0, 0, kUnset}, Row{0, 0, 1, kUnset},
                        Row{16, 0, 2, kUnset}}) {
        TurbulenceModel = r.model;
        FlagMaxShear = r.maxShear;
        FlagBedDLL = r.bedDLL;
        iterGlobalMax = 1;
        script.residuals = from(99, 0.01);
        for (int i = 0; i <= xnumber + 1; ++i)
            for (int j = 0; j <= ynumber + 1; ++j) {
                bedshear[i][j] = kUnset;
                Xks[i][j] = kKs;
                xvel[i][j][2] = kU;
                yvel[i][j][2] = kV;
                // k equals the level number, so the expected value shows which level was read; 99
                // at znumber + 1 would show up at once if that level were read.
                for (int k = 0; k <= znumber + 2; ++k) kinen[i][j][k] = k;
                kinen[i][j][znumber + 1] = 99.0;  // above the top cell: never taken
            }
        WaterSolve();
        const std::string row = std::to_string(r.model) + " " + std::to_string(r.maxShear) + " " +
                                std::to_string(r.bedDLL);
        EXPECT_NEAR(bedshear[2][2], r.expected, 1e-5 * std::fabs(r.expected)) << row;
        EXPECT_NEAR(bedshear[1][2], r.expected, 1e-5 * std::fabs(r.expected)) << row;
        EXPECT_NEAR(bedshear[xnumber + 1][ynumber], r.expected, 1e-5 * std::fabs(r.expected)) << row;
        // The wall rows j = 1 and ynumber + 1 keep kUnset, while i = 1 and xnumber + 1 are
        // written.
        EXPECT_EQ(bedshear[2][1], kUnset) << row;
        EXPECT_EQ(bedshear[2][ynumber + 1], kUnset) << row;
    }
}

// ---------------------------------------------------------------------------
// Cyclic inflow at convergence.
// ---------------------------------------------------------------------------

// The outflow plane X+1 carries u 2, v 0.3, w 0.1, k 0.01, epsilon 0.002;
// the inflow plane u 1.
void cyclicPlanes() {
    // Fills every j and k of both planes, ghost rows included, so each copied value can be checked
    // at any cell.
    for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k) {
            xvel[1][j][k] = 1.0;
            xvel[xnumber + 1][j][k] = 2.0;
            yvel[xnumber + 1][j][k] = 0.3;
            zvel[xnumber + 1][j][k] = 0.1;
            kinen[xnumber + 1][j][k] = 0.01;
            epsilon[xnumber + 1][j][k] = 0.002;
        }
}

TEST_F(FlowTest, CyclicInflowCopiesTheConvergedOutflowTwice) {
    for (int Y : {5, 4}) {
        driverBox(5, Y, 4);
        // FlagCyclic -2 asks for two copies: the pass converges, the outflow is copied, and the
        // run goes on until the third convergence (Iter 3) ends it with one result write.
        FlagCyclic = -2;
        CyclicCount = 0;
        script = DriverScript{};
        script.residuals = from(1, 1e-4);
        cyclicPlanes();
        WaterSolve();
        EXPECT_EQ(Iter, 3) << Y;
        EXPECT_EQ(CyclicCount, 2) << Y;
        EXPECT_EQ(script.count("sprintflow"), 1) << Y;
        // Rescaled so that the inflow discharge is that before the copy.
        EXPECT_DOUBLE_EQ(xvel[1][2][2], 1.0) << Y;
        EXPECT_DOUBLE_EQ(xvel[1][ynumber][znumber], 1.0) << Y;
        EXPECT_EQ(yvel[1][3][3], Y > 4 ? 0.3 : 0.0) << Y;
        EXPECT_EQ(zvel[1][3][3], 0.1) << Y;
        EXPECT_EQ(kinen[1][3][3], 0.01) << Y;
        EXPECT_EQ(epsilon[1][3][3], 0.002) << Y;
        EXPECT_EQ(zvel[1][1][3], 0.0) << Y;  // outside j 2..ynumber

        // A second call of the process makes no more copies.
        script = DriverScript{};
        script.residuals = from(1, 1e-4);
        // Cleared so that a copy in the second call would show up as 0.1 again.
        zvel[1][3][3] = 0.0;
        WaterSolve();
        EXPECT_EQ(Iter, 1) << Y;
        EXPECT_EQ(CyclicCount, 2) << Y;
        EXPECT_EQ(zvel[1][3][3], 0.0) << Y;
        SetArraysZero();
    }
}

TEST_F(FlowTest, CyclicCopyOfAnOutflowPlaneWithoutDischargeIsSkipped) {
    driverBox(5, 5, 4);
    FlagCyclic = -2;
    script.residuals = from(1, 1e-4);
    cyclicPlanes();
    // With no u or v at the outflow plane, no discharge can scale the copy; the inflow keeps u 1
    // and w 0, and the log records the skip.
    for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k) xvel[xnumber + 1][j][k] = yvel[xnumber + 1][j][k] = 0.0;
    WaterSolve();
    EXPECT_EQ(Iter, 1);
    EXPECT_EQ(CyclicCount, 0);
    EXPECT_EQ(xvel[1][3][3], 1.0);
    EXPECT_EQ(zvel[1][3][3], 0.0);
    EXPECT_EQ(boogie(), "Iter: 1, Resid: 1.00e-04 5.00e-05 2.50e-05 1.00e-04 1.25e-05 6.25e-06\n"
                        "Cont: 0.00e+00, DefMax: 0.00e+00, U,V,W(1,1,1): 1.00e+00 0.00e+00 0.00e+00\n"
                        "Cyclic copy skipped: no discharge through the outflow plane\n"
                        "Solution converged\n");
}

// ---------------------------------------------------------------------------
// A time step of a morphology driver.
// ---------------------------------------------------------------------------

TEST_F(FlowTest, MorphologyTimeStepMakesOnePassAtTheCallersIteration) {
    TimeStep = 1.0;
    driverBox();
    FlagTSC = 1;
    TimePrintNo = 1;
    // The driver runs one pass at the caller's Iter 7 and leaves Iter at 8, without probe lines,
    // results or changes to FlagPrint, stime or otime[0].
    Iter = iterGlobalMax = 7;
    FlagPrint = 1;
    stime = 35.0;
    otime[0] = -1.0;
    WaterSolve();
    EXPECT_EQ(script.iters("momentum"), std::vector<long>{7});
    EXPECT_EQ(Iter, 8);
    EXPECT_EQ(script.count("timeoStart") + script.count("timeoLine"), 0);
    EXPECT_EQ(script.count("sprintflow"), 0);
    EXPECT_EQ(FlagPrint, 1);
    EXPECT_EQ(stime, 35.0);
    EXPECT_EQ(otime[0], -1.0);

    // The run of its own writes the probe lines.
    SetArraysZero();
    TimeStep = 1.0;
    driverBox();
    FlagTSC = 0;
    iterGlobalMax = 4;
    // A run of its own, with four passes, opens the probe output once and writes a probe line at
    // every second pass, 2 and 4.
    PrintIterTime = 2;
    script = DriverScript{};
    WaterSolve();
    EXPECT_EQ(script.count("timeoStart"), 1);
    EXPECT_EQ(script.iters("timeoLine"), (std::vector<long>{2, 4}));
}

}  // namespace

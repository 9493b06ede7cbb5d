// Run letter Q in whole runs of quird on a small open channel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/controls.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

const std::string kChannel = kSmallChannel + kSmallChannelOpenings + "K 1 30 50000\n";

TEST(ComponentsRun, FlowThenComponentsLogsTheStart) {
    Case run;
    run.file("control", kChannel + "F 2 WQ\nF 50 2\nG 17 1 1 2 5 2 5 0 1.0\nQ 2 0 0 -0.01\n")
        .file("koordina", smallChannelGrid());
    ASSERT_EQ(run.run(), kNormalEnd) << run.boogie();
    EXPECT_NE(run.boogie().find("Started components\n"), std::string::npos) << run.boogie();
}

// F 50 may stand after the boxes: the check runs once control is read.
TEST(ComponentsRun, BoxForAMissingComponentIsAnInputError) {
    Case run;
    run.file("control", kChannel + "F 2 Q\nG 18 2 3 2 3 2 3 2 1.0 0 5\nG 17 1 1 2 5 2 5 -1 1.0\nF 50 2\n")
        .file("koordina", smallChannelGrid());
    EXPECT_EQ(run.run(), 1);
    EXPECT_NE(run.boogie().find("Input error for G 17/G 18 in control: component 2 of box 1 does not exist (F 50: 2)\n"),
              std::string::npos)
        << run.boogie();
}

// The rows of the 3-D Tecplot file (F 48 8): X1 X2 X3 U1 U2 U3 and the G 24
// variables at point (i, j, k), i 1..X+1 fastest, then j, then k.
class Tecplot3D {
public:
    Tecplot3D(const std::string& text, int X, int Y) : X_(X), Y_(Y) {
        std::istringstream in(text);
        std::string line;
        for (int n = 0; n < 3; ++n) std::getline(in, line);  // TITLE, VARIABLES, ZONE
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::vector<double> row;
            for (double v; fields >> v;) row.push_back(v);
            rows_.push_back(row);
        }
    }
    size_t points() const { return rows_.size(); }
    double at(int i, int j, int k, int column) const {
        return rows_.at(((k - 1) * (Y_ + 1) + (j - 1)) * (X_ + 1) + (i - 1)).at(column);
    }

private:
    int X_, Y_;
    std::vector<std::vector<double>> rows_;
};

constexpr int kU = 3, kFirstExtra = 6;

// Plug flow with first-order decay: 50 cells of 1 m, 3 across, 4 layers, the
// inflow layer held at C_in by a G 17 box, a type 2 term with a = c and
// V1 = -k, k L / U = 1. The flux-weighted mean of the outlet cells against
// C_in e^(-k L / U): the upwind grid puts it about 1 % above, the velocity
// profile up to 4 % more.
TEST(ComponentsRun, PlugFlowDecayAtTheOutlet) {
    const int X = 51, Y = 4, Z = 5;
    const double L = 50.0, width = 1.5, depth = 1.0, Q = 0.3, U = Q / (width * depth), k = U / L, Cin = 2.0;
    char decay[60];
    std::snprintf(decay, sizeof decay, "Q 2 0 0 %.12g\n", -k);
    const std::string control =
        "G 1 51 4 5 1\nG 3 0 25 50 75 100\nW 1 50 0.3 1\nW 2 2 1 51\nK 2 0 1\nK 1 600 50000\n"
        "G 7 0 1 2 4 2 5 0 0 0.3 1 0 0\nG 7 1 -1 2 4 2 5 0 0 0.3 1 0 0\n"
        "F 2 WQM\nF 48 8\nG 24 1 q 2 0\nF 50 1\nF 33 1e-20 40\nG 17 1 1 2 4 2 5 0 2.0\n" + std::string(decay);
    Case run;
    run.file("control", control).file("koordina", flatChannelGrid(X, Y, L / (X - 1), width / (Y - 1)));
    ASSERT_EQ(run.run(), kNormalEnd) << run.boogie();
    const Tecplot3D tec(run.read("tecplot3.dat"), X, Y);
    ASSERT_EQ(tec.points(), size_t((X + 1) * (Y + 1) * (Z + 1)));
    double flux = 0.0, carried = 0.0;
    for (int j = 2; j <= Y; ++j)
        for (int kk = 2; kk <= Z; ++kk) {  // equal cells across the outlet section
            flux += tec.at(X, j, kk, kU);
            carried += tec.at(X, j, kk, kU) * tec.at(X, j, kk, kFirstExtra);
        }
    const double mean = carried / flux, exact = Cin * std::exp(-k * L / U);
    EXPECT_NEAR(mean / exact, 1.0, 0.05) << mean << " against " << exact;  // 1.014 when written
    EXPECT_NEAR(tec.at(1, 3, 3, kFirstExtra), Cin, 1e-12);  // the inflow layer
}

// The restart values of the small channel: the inflow layer i = 1 holds 3
// (component 0) and 0 (component 1), every other cell its own value.
double restartValue(int c, int i, int j, int k) {
    if (i == 1) return c == 0 ? 3.0 : 0.0;
    return 1.0 + 4.0 * c + 0.1 * i + 0.01 * j + 0.001 * k;
}

// W I Q M: run letter I reads compres.pre, the components start from it.
// Without inner iterations (and without W, which needs one) the file's
// values come out unchanged; with them the steady solve carries the
// restart's inflow layer through the channel.
TEST(ComponentsRun, RestartFromCompresPreReadByLetterI) {
    const std::string sediment = "S 1 0.001 0.1\nN 0 1 1.0\nI 1 0.01\n";
    for (int inner : {0, 40}) {
        SCOPED_TRACE(inner);
        Case run;
        run.file("control", kChannel + sediment + (inner == 0 ? "F 2 IQM" : "F 2 WIQM") + "\nF 50 2\nF 48 8\nG 24 2 q 2 0 q 2 1\nF 33 1e-20 " +
                                std::to_string(inner) + "\n")
            .file("koordina", smallChannelGrid())
            .file("compres.pre", compresText(6, 5, 5, 2, restartValue));
        ASSERT_EQ(run.run(), kNormalEnd) << run.boogie();
        EXPECT_NE(run.boogie().find("Started components\n"), std::string::npos);
        const Tecplot3D tec(run.read("tecplot3.dat"), 6, 5);
        ASSERT_EQ(tec.points(), size_t(7 * 6 * 6));
        for (int c = 0; c < 2; ++c)
            for (int i = 1; i <= 6; ++i)
                for (int j = 2; j <= 5; ++j)
                    for (int k = 2; k <= 5; ++k) {
                        const double expected = inner == 0 ? restartValue(c, i, j, k) : restartValue(c, 1, j, k);
                        EXPECT_NEAR(tec.at(i, j, k, kFirstExtra + c), expected, 1e-5 * (1.0 + expected))
                            << c << " " << i << " " << j << " " << k;
                    }
    }
}

// The control of examples/`example` with the edits `edits` (each text, which
// must be there, replaced by its new text).
std::string exampleControl(const char* example, const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string control = readFile(std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / example / "control");
    for (const auto& [from, to] : edits) {
        const std::size_t at = control.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) control.replace(at, from.size(), to);
    }
    return control;
}

// The Tecplot file of F 48 8 on a grid of equal plan areas: the grid's
// node lines and levels, the height share of each cell k (G 3) from k = 0,
// and the column of the content (a G 24 component or suspended sediment).
struct TecplotLayout {
    int X, Y, Z;
    std::vector<double> layer;
    int content;
};
// examples/waterquality: G 24 u, then component 0.
const TecplotLayout kWaterqualityFlume{21, 5, 6, {0.0, 0.0, 0.10, 0.15, 0.20, 0.25, 0.30}, kFirstExtra + 1};

// The water and the content of the interior cells in the Tecplot file
// `name`: the cell volumes from the columns' bed and surface levels and the
// layers, in units of one column's plan area.
struct Held {
    double water = 0.0, content = 0.0;
};
Held heldIn(const Case& run, const std::string& name, const TecplotLayout& grid = kWaterqualityFlume) {
    const int X = grid.X, Y = grid.Y, Z = grid.Z;
    const Tecplot3D tec(run.read(name), X, Y);
    Held h;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            const double depth = tec.at(i, j, Z + 1, 2) - tec.at(i, j, 1, 2);
            for (int k = 2; k <= Z; ++k) {
                h.water += depth * grid.layer[k];
                h.content += tec.at(i, j, k, grid.content) * depth * grid.layer[k];
            }
        }
    return h;
}

// The numbered Tecplot files of a run (P 10), in their order.
std::vector<std::string> tecplotFiles(const Case& run) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(run.dir()))
        if (e.path().filename().string().rfind("tec3_", 0) == 0) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// A time-dependent run of a tracer on a flow that has not converged
// (examples/waterquality with 12 flow steps of 0.2 s, 3 inner iterations
// each: the largest continuity defect is 0.9 of a cell's flux): a pulse put
// in the water near the inflow by a G 18 box in the second step and then
// left to the flow holds its mass while it travels, 10 steps here (the
// numbered Tecplot files of every step, F 48 8 with P 10 1). While the
// centre coefficient was the sum of a cell's own couplings, the flow's
// residual took 0.1 % of the pulse in every step.
TEST(ComponentsRun, PulseKeepsItsMassOnAFlowNotConverged) {
    Case run;
    run.file("control", exampleControl("waterquality", {{"F 33 1e-20 40\n", "F 33 0.2 3\n"},
                                             {"K 1 2000 20\n", "K 1 12 20\nP 10 1\n"},
                                             {"Q 2 0 0 -0.05\n", ""},  // no decay
                                             {"G 17 1 1 2 5 2 6 0 1.0\n", "G 18 3 4 2 5 2 6 0 1.0 0.1 0.3\n"}}))
        .file("koordina", readFile(std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / "waterquality" / "koordina"));
    ASSERT_EQ(run.run(), kNormalEnd) << run.boogie();
    // The flow's 13 files, one per step of the components (12) and the
    // final one of M: the pulse is free from the third of the components'.
    const std::vector<std::string> files = tecplotFiles(run);
    ASSERT_EQ(files.size(), 26u);
    const double released = heldIn(run, files[15]).content, last = heldIn(run, files[25]).content;
    ASSERT_GT(released, 0.1);
    EXPECT_NEAR(last / released, 1.0, 1e-5);
}

// A tracer in the water when the time steps of a later W raise the
// downstream level from 0.5 to 0.8 m (5 steps of 1 s): the surface moves
// after every step (F 36 2) or every step but the last (F 36 0, K 1's
// second value 1), the water grows by some 9 %, and each cell's content
// goes into its new volume: the tracer keeps its mass (the Tecplot files
// hold six digits) where it grew with the water before.
TEST(ComponentsRun, TracerCarriedOverTheSurfaceMovesOfALaterFlow) {
    for (const char* mode : {"F 36 2\n", "F 36 0\n"}) {
        SCOPED_TRACE(mode);
        Case run;
        run.file("control", exampleControl("waterquality", {{"F 2 WQM\n", std::string("F 2 WQWM\n") + mode},
                                                 {"F 33 1e-20 40\n", "F 33 1 3\n"},
                                                 {"K 1 2000 20\n", "K 1 5 1\nP 10 1\n"},
                                                 {"Q 2 0 0 -0.05\n", ""},
                                                 {"G 17 1 1 2 5 2 6 0 1.0\n", "G 18 1 1 2 5 2 6 0 1.0\n"}}))
            .file("koordina",
                  readFile(std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / "waterquality" / "koordina"))
            .file("timei", "I 0 1.0 1.0 -1 0.5\nI 5 1.0 1.0 -1 0.8\nI 100 1.0 1.0 -1 0.8\n");
        ASSERT_EQ(run.run(), kNormalEnd) << run.boogie();
        // The first W's 6 files (its start and 5 steps), Q's 5 steps, the
        // second W's 5 steps, M's.
        const std::vector<std::string> files = tecplotFiles(run);
        ASSERT_EQ(files.size(), 18u);
        const Held before = heldIn(run, files[11]), after = heldIn(run, files[16]);
        ASSERT_GT(before.content, 1.0);
        EXPECT_GT(after.water / before.water, 1.05);
        EXPECT_NEAR(after.content / before.content, 1.0, 1e-6);
    }
}

// The depth-averaged channel of examples/channel2d (31 x 7 node lines, 5
// layers) under F 36 1, whose later W (20 steps of 2.5 s; steps of 5 s,
// too long for its surface, created water) raises its water by some 6 % as
// the series raises the downstream level from 0.83 to 1.0 m:
// what a letter before it left in the water, a tracer of Q (no decay, let
// in at the inflow by a G 18 box) or the suspended sediment of S, goes with
// each cell into its new volume and keeps its mass; no component or
// sediment crosses a face in a W. The files: the first W's end, Q's steps
// or none, then the M before the later W, its end and the last M.
struct DepthAveragedCarry {
    const char* name;
    friend void PrintTo(const DepthAveragedCarry& c, std::ostream* os) { *os << c.name; }
    const char* letters;
    const char* lines;
    std::size_t files;
};

class DepthAveragedSurfaceMoves : public ::testing::TestWithParam<DepthAveragedCarry> {};

TEST_P(DepthAveragedSurfaceMoves, CarryWhatTheWaterHolds) {
    const DepthAveragedCarry& c = GetParam();
    Case run;
    run.file("control", exampleControl("channel2d", {{"F 2 W\n", std::string("F 2 ") + c.letters +
                                                                        "\nF 33 2.5 5\nF 36 1\nF 48 8\nP 10 1\n"},
                                                      {"K 1 3000 10\n", "K 1 20 1\n"}}) +
                            c.lines)
        .file("koordina", readFile(std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / "channel2d" / "koordina"))
        .file("timei", "I 0 30 30 -1 0.831989\nI 50 30 30 -1 1.0\nI 1000 30 30 -1 1.0\n");
    ASSERT_EQ(run.run(), kNormalEnd) << run.boogie();
    const std::vector<std::string> files = tecplotFiles(run);
    ASSERT_EQ(files.size(), c.files);
    const TecplotLayout channel{31, 7, 6, {0.0, 0.0, 0.2, 0.2, 0.2, 0.2, 0.2}, kFirstExtra};
    const Held before = heldIn(run, files[c.files - 3], channel), after = heldIn(run, files[c.files - 2], channel);
    ASSERT_GT(before.content, 0.1);
    EXPECT_GT(after.water / before.water, 1.03);
    EXPECT_NEAR(after.content / before.content, 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, DepthAveragedSurfaceMoves,
    ::testing::Values(DepthAveragedCarry{"tracer", "WQMWM", "F 50 1\nG 18 1 1 2 7 2 6 0 1.0\nG 24 1 q 0 0\nQ 0 0 tracer\n", 24},
                      DepthAveragedCarry{"suspended_sediment", "WISMWM",
                                         "G 24 1 c 0 0\nS 1 0.0003 0.04\nN 0 1 1.0\nB 0 0 0 0 0\nI 1 100.0\n", 4}),
    [](const ::testing::TestParamInfo<DepthAveragedCarry>& info) { return std::string(info.param.name); });

// What letter Q lets into the water stays its upper and lower bound on each
// road, a box acts in its window only, and a steady run with too few inner
// iterations for its reaction terms says so. Each case converges the flow
// of an example first (W M) and then runs X R Q M on it with the lines
// given, a component let in at 1.0 on the inflow cells i = 1 and the 3-D
// Tecplot file (F 48 8, with the numbered ones of every step under P 10 1).
// Per case: the status, the component's range in the interior cells of
// every file of the second run against the 1.0 let in, the inflow cells
// while a window acts (in the numbered file `during`) and at the end, and
// the warning line. Before: the depth-averaged flow carried the component on
// a field whose cells do not balance (0.846 to 1.143 in the steady state,
// the pulse here to 1.049); the inflow cells held a G 18 release for good
// (the flume's cells at i = 2, 11 and 21 near 1.0 at 60 to 120 s); a steady
// run of one inner iteration solved its decay on the start values (the
// outlet cell at 0.999, settled 0.367) without a line.
struct BoundedComponent {
    const char* name;
    friend void PrintTo(const BoundedComponent& c, std::ostream* os) { *os << c.name; }
    const char* example;
    std::vector<std::pair<std::string, std::string>> edits;  // of the second run's control
    double low, high;                                         // the component's range
    int during;                                               // a numbered file in the window, or -1
    double inflowAfter;                                       // the inflow cells at the end
    const char* warning;                                      // a part of the line, or nullptr for none
};

class ComponentBounds : public ::testing::TestWithParam<BoundedComponent> {};

constexpr double kRounding = 1e-9;
const char* const kUnsettled = "Warning, F 33: the reaction terms of a steady Q act on the concentrations of the inner "
                               "iteration before and have not settled in ";

TEST_P(ComponentBounds, WithinWhatEntersAndInTheirWindows) {
    const BoundedComponent& c = GetParam();
    const bool depthAveraged = std::string(c.example) == "channel2d";
    const std::filesystem::path example = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / c.example;
    const std::string letters = depthAveraged ? "F 2 W\n" : "F 2 WQM\n";
    Case run;  // the flow first, with `result` for R (F 48 0)
    std::vector<std::pair<std::string, std::string>> flow{{letters, "F 2 WM\n"}};
    if (!depthAveraged) flow.push_back({"F 48 8\n", "F 48 0\n"});
    run.file("control", exampleControl(c.example, flow)).file("koordina", readFile(example / "koordina"));
    ASSERT_EQ(run.run(), kNormalEnd) << run.boogie();
    std::vector<std::pair<std::string, std::string>> edits = c.edits;
    edits.insert(edits.begin(), {letters, "F 2 XRQM\n"});
    run.file("control", exampleControl(c.example, edits));
    ASSERT_EQ(run.run(), kNormalEnd) << run.boogie();

    const TecplotLayout grid = depthAveraged ? TecplotLayout{31, 7, 6, {}, kFirstExtra} : kWaterqualityFlume;
    std::vector<std::string> files = tecplotFiles(run);  // of every step and M's, or M's alone
    if (files.empty()) files.push_back("tecplot3.dat");
    double low = 1e300, high = -1e300;
    for (const std::string& name : files) {
        const Tecplot3D tec(run.read(name), grid.X, grid.Y);
        for (int i = 2; i <= grid.X; ++i)
            for (int j = 2; j <= grid.Y; ++j)
                for (int k = 2; k <= grid.Z; ++k) {
                    low = std::min(low, tec.at(i, j, k, grid.content));
                    high = std::max(high, tec.at(i, j, k, grid.content));
                }
    }
    EXPECT_GE(low, c.low - kRounding);
    EXPECT_LE(high, c.high + kRounding);
    const auto inflowCells = [&](const std::string& name, double value) {
        const Tecplot3D tec(run.read(name), grid.X, grid.Y);
        for (int j = 2; j <= grid.Y; ++j)
            for (int k = 2; k <= grid.Z; ++k)
                EXPECT_NEAR(tec.at(1, j, k, grid.content), value, 1e-12) << name << " " << j << " " << k;
    };
    if (c.during >= 0) inflowCells(files.at(c.during), 1.0);
    inflowCells(files.back(), c.inflowAfter);
    const std::string log = run.boogie();
    if (c.warning) {
        EXPECT_EQ(occurrences(log, kUnsettled), 1u) << log;
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
    } else {
        EXPECT_EQ(log.find("Warning, F 33"), std::string::npos) << log;
    }
}

// The depth-averaged channel's component: its lines and those of the run.
std::pair<std::string, std::string> depthAveragedComponent(const std::string& lines) {
    return {"K 1 3000 10\n", "F 50 1\nF 48 8\nG 24 1 q 0 0\nQ 0 0 tracer\n" + lines};
}
const std::pair<std::string, std::string> kNoDecay{"Q 2 0 0 -0.05\n", ""};

INSTANTIATE_TEST_SUITE_P(
    Roads, ComponentBounds,
    ::testing::Values(
        // The steady state of a component held at 1.0 on the inflow cells.
        BoundedComponent{"depth_averaged_steady", "channel2d",
                         {depthAveragedComponent("K 1 3000 10\nF 33 1e-20 40\nG 17 1 1 2 7 2 6 0 1.0\n")},
                         1.0, 1.0, -1, 1.0, nullptr},
        // A release of 20 s in steps of 5 s, carried through the channel.
        BoundedComponent{"depth_averaged_pulse", "channel2d",
                         {depthAveragedComponent("K 1 16 1\nP 10 1\nF 33 5 2\nG 18 1 1 2 7 2 6 0 1.0 0 20\n")},
                         0.0, 1.0, 2, 0.0, nullptr},
        BoundedComponent{"flume_pulse", "waterquality",
                         {kNoDecay, {"F 33 1e-20 40\n", "F 33 3 2\n"}, {"K 1 2000 20\n", "K 1 40 1\nP 10 1\n"},
                          {"G 17 1 1 2 5 2 6 0 1.0\n", "G 18 1 1 2 5 2 6 0 1.0 0 20\n"}},
                         0.0, 1.0, 3, 0.0, nullptr},
        // The example's own steady run and its decay with fewer inner iterations.
        BoundedComponent{"steady_decay_settled", "waterquality", {}, 0.0, 1.0, -1, 1.0, nullptr},
        BoundedComponent{"steady_decay_one_iteration", "waterquality", {{"F 33 1e-20 40\n", "F 33 1e-20 1\n"}},
                         0.0, 1.0, -1, 1.0, "have not settled in 1: the last changed the outlet mean of component 0 from 0 to 0.99"},
        BoundedComponent{"steady_decay_three_iterations", "waterquality", {{"F 33 1e-20 40\n", "F 33 1e-20 3\n"}},
                         0.0, 1.0, -1, 1.0, "have not settled in 3: "}),
    [](const ::testing::TestParamInfo<BoundedComponent>& info) { return std::string(info.param.name); });

}  // namespace

// The 3-D transient free surface (F 36 1) continued from a converged flow
// where the corner shares of the top cells differ from cell to cell (over
// a sill of a blocked box, across the joint of a T of two blocks), run by
// the real `quird`: once its levels stand, every section carries the
// discharge. The corner nodes are shared, so a pattern of column changes
// that alternates from cell to cell moves none of them; without the level
// each column keeps beyond its corners, the sections beside the sill stood
// 4 to 6 % off the discharge (1475 / 1340 / 1315 / 1489 kg/s of 1400) and
// those beside the joint 6 % (369.6 / 337.2 of 350) while every level stood
// still.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/controls.h"
#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

namespace fs = std::filesystem;

std::string flumeFile(const std::string& name) {
    return readFile(fs::path(QUIRD_SOURCE_DIR) / "examples" / "flume" / name);
}

// The bundled flume with a sill (a part-depth box across the channel) at
// column 10, a quarter of the depth high; the tall one 45 %.
std::string sillOf(const std::string& box) {
    std::string control = flumeFile("control");
    const std::string keep = "F 48 10";
    control.replace(control.find(keep), keep.size(), "F 48 0");
    return control + box;
}
std::string sillControl() { return sillOf("G 13 1 10 10 2 5 2 3\n"); }
std::string tallSillControl() { return sillOf("G 13 1 10 10 2 5 2 4\n"); }

std::string tGrid() { return tOfTwoBlocksGrid(); }
std::string tControl() { return tOfTwoBlocksControl("K 1 12000 20\n"); }

struct Settled {
    const char* name;
    friend void PrintTo(const Settled& s, std::ostream* os) { *os << s.name; }
    std::function<std::string()> control;
    std::string grid;
    std::string passes;     // the K 1 line of the steady run, replaced by `transient`
    std::string transient;  // the lines of the continued run
    std::string series;
    double discharge;                         // kg/s at the end
    std::vector<std::pair<int, int>> carry;  // the runs of sections that carry all of it
};

class LongSettledSurface : public ::testing::TestWithParam<Settled> {};

// The converged flow of `s`, then its transient run continued from it; the
// control of that run.
std::string settle(Case& run, const Settled& s) {
    run.file("control", s.control()).file("koordina", s.grid);
    EXPECT_EQ(run.run(), kNormalEnd) << lastLineOf(run.boogie());
    EXPECT_EQ(lastLineOf(run.boogie()), "Solution converged");
    std::string control = s.control();
    control.replace(control.find("F 2 WM"), 6, "F 2 XRWM");
    control.replace(control.find(s.passes), s.passes.size(), s.transient);
    run.file("control", control).file("timei", s.series);
    EXPECT_EQ(run.run(), kNormalEnd) << lastLineOf(run.boogie());
    return control;
}

TEST_P(LongSettledSurface, CarriesTheDischargeThroughEverySection) {
    const Settled& s = GetParam();
    Case run;
    settle(run, s);
    ASSERT_FALSE(HasFailure());
    std::map<int, double> sections;
    for (const ResultCell& c : resultCells(run.read("result"))) sections[c.i] += c.v[6];
    double off = 0.0;
    int worst = 0;
    for (const auto& [first, last] : s.carry)
        for (int i = first; i <= last; ++i)
            if (std::fabs(sections.at(i) / s.discharge - 1.0) > off) {
                off = std::fabs(sections.at(i) / s.discharge - 1.0);
                worst = i;
            }
    std::printf("%s: sections within %.2f %% of the discharge (section %d)\n", s.name, 100.0 * off, worst);
    EXPECT_LT(off, 0.01) << "section " << worst << " carries " << sections.at(worst);
}

// Raised from 1.0 to 1.4 m3/s in 20 s and held 40 s.
const Settled kSill{"sill_under_a_raised_discharge", sillControl, flumeFile("koordina"), "K 1 2000 20\n",
                    "F 36 1\nF 33 0.1 5\nK 1 600 20\n",
                    "I 0 1.0 1.0 -1 0.5\nI 20 1.4 1.4 -1 0.5\nI 5000 1.4 1.4 -1 0.5\n", 1400.0, {{1, 21}}};

INSTANTIATE_TEST_SUITE_P(
    LongRuns, LongSettledSurface,
    ::testing::Values(
        kSill,
        // The surface bends down over the tall sill. The damping of the node
        // levels flattened that bend and moved water down the drop, which the
        // top cells fed back as a standing imbalance: sections 1376 to 1416
        // kg/s of 1400 (-1.7/+1.2 %); it now damps the part of the bend that
        // alternates from node to node alone (-0.7/+0.4 %).
        Settled{"tall_sill_under_a_raised_discharge", tallSillControl, flumeFile("koordina"), "K 1 2000 20\n",
                "F 36 1\nF 33 0.1 5\nK 1 600 20\n",
                "I 0 1.0 1.0 -1 0.5\nI 20 1.4 1.4 -1 0.5\nI 5000 1.4 1.4 -1 0.5\n", 1400.0, {{1, 21}}},
        // The main block up to the joint and the side block after it.
        Settled{"t_of_two_blocks_at_a_held_discharge", tControl, tGrid(), "K 1 12000 20\n",
                "F 36 1\nF 33 0.1 20\nK 1 300 20\n", "I 0 0.35 0.35 -1 0.5\nI 5000 0.35 0.35 -1 0.5\n", 350.0,
                {{1, 8}, {24, 39}}},
        // With five inner iterations its first step ended 3 ("Time step does
        // not keep its water") while the steady flow's pressure carried no
        // weight of the water.
        Settled{"t_of_two_blocks_with_five_inner_iterations", tControl, tGrid(), "K 1 12000 20\n",
                "F 36 1\nF 33 0.1 5\nK 1 300 20\n", "I 0 0.35 0.35 -1 0.5\nI 5000 0.35 0.35 -1 0.5\n", 350.0,
                {{1, 8}, {24, 39}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The T run under the transient surface from its start-up, not from a
// converged flow. The start-up lays down a flow that does not carry the
// discharge (the side block at a tenth of the inflow's speed along +x and +y,
// back up into the main block; the host cells at 1 m/s across the joint; the
// main block at half its discharge and on into its closed end), and the first
// step took 37.8 kg/s in through the outlet ("the cells before the outlet
// carry ... into the domain") whatever the step; let pass, the node line
// before the held outlet sank into a hole. The start now
// takes steps under the rigid lid at time 0 before the surface moves.
std::string tFromStartUp(const std::string& steps) {
    std::string control = tControl();
    const std::string passes = "K 1 12000 20\n";
    control.replace(control.find(passes), passes.size(), "F 36 1\n" + steps);
    return control;
}

const char* const kHeldT = "I 0 0.35 0.35 -1 0.5\nI 5000 0.35 0.35 -1 0.5\n";

TEST(SurfaceFromStartUpOnBlocks, FirstStepsOfTheTKeepTheirOutflow) {
    Case run;
    run.file("control", tFromStartUp("F 33 0.1 5\nK 1 30 20\n")).file("koordina", tGrid()).file("timei", kHeldT);
    EXPECT_EQ(run.run(), kNormalEnd) << lastLineOf(run.boogie());
    EXPECT_NE(run.boogie().find("The start-up flow of the grid of blocks took 40 steps of 0.1 s under the rigid lid"),
              std::string::npos);
}

// A box beside the joint, on either side of it: in the side block's first
// row, whose low face is the host column's side face, or in the host cells
// by the wall. The joint face beside the box carried water into the box
// (56 kg/s into the one in the first row), where it vanished: the first or
// second step ended 3 ("lost 0.006385 m3 of water", "created 0.003933 m3"),
// and the steady flow with the box in the first row never converged.
TEST(SurfaceFromStartUpOnBlocks, BoxBesideTheJointKeepsItsWater) {
    for (const char* box : {"G 13 1 24 24 3 3 2 6\n", "G 13 1 10 11 2 2 2 6\n"}) {
        Case run;
        run.file("control", tFromStartUp("F 33 0.1 5\nK 1 10 20\n") + box).file("koordina", tGrid()).file("timei", kHeldT);
        EXPECT_EQ(run.run(), kNormalEnd) << box << lastLineOf(run.boogie());
    }
}

// The held outlet level raised 0.1 m in 5 s: the T fills through its
// outlet, each section of the side block carrying water upstream during the
// rise and while the water runs on after it, the domain keeping what its
// last row's cells carry in. With a box beside the joint the node line
// before the outlet dipped a tenth of a millimetre below its neighbours
// after the rise, and the run ended 3 at step 81 or 83 ("the cells before
// the outlet carry 654.7 kg/s into the domain").
void expectFillsThroughTheRisingOutlet(const char* box) {
    Case run;
    run.file("control", tFromStartUp("F 33 0.1 5\nK 1 100 20\n") + box)
        .file("koordina", tGrid())
        .file("timei", "I 0 0.35 0.35 -1 0.5\nI 5 0.35 0.35 -1 0.6\nI 5000 0.35 0.35 -1 0.6\n");
    ASSERT_EQ(run.run(), kNormalEnd) << box << lastLineOf(run.boogie());
    std::map<int, double> sections;
    for (const ResultCell& c : resultCells(run.read("result"))) sections[c.i] += c.v[6];
    EXPECT_LT(sections.at(38), -350.0) << box;  // still filling at 10 s
}

TEST(SurfaceFromStartUpOnBlocks, BoxBesideTheJointFillsThroughARisingOutletLevel) {
    expectFillsThroughTheRisingOutlet("G 13 1 24 24 3 3 2 6\n");
}

// The box in the host cells by the wall with the long cases.
TEST(LongSurfaceFromStartUpOnBlocks, BoxBesideTheJointFillsThroughARisingOutletLevel) {
    expectFillsThroughTheRisingOutlet("G 13 1 10 11 2 2 2 6\n");
}

// Boxes in the side block's first row, continued from their converged
// flow. The damping of the node levels closed a blocked cell's own node
// lines, which by the joint are not its corners (the host's wall nodes
// are): it moved the box's corners as open water. Three of the row's four
// cells blocked ended 3 at step 3 ("created 0.002098 m3 of water"); two
// made 0.09 m3 in 300 s that no face brought, each step within the bound.
TEST(LongSurfaceBesideAJointRowBox, ContinuedFlowRunsToItsEnd) {
    const std::string steady = tControl() + "G 13 2 24 24 3 5 2 6\n";
    Case run;
    run.file("control", steady).file("koordina", tGrid());
    ASSERT_EQ(run.run(), kNormalEnd) << lastLineOf(run.boogie());
    std::string control = steady;
    control.replace(control.find("F 2 WM"), 6, "F 2 XRWM");
    const std::string passes = "K 1 12000 20\n";
    control.replace(control.find(passes), passes.size(), "F 36 1\nF 33 0.1 5\nK 1 30 20\n");
    run.file("control", control).file("timei", kHeldT);
    EXPECT_EQ(run.run(), kNormalEnd) << lastLineOf(run.boogie());
    EXPECT_EQ(run.boogie().find("Error"), std::string::npos);
}

TEST(LongSettledSurfaceFromStartUp, TOfTwoBlocksCarriesTheDischargeThroughEverySection) {
    Case run;
    run.file("control", tFromStartUp("F 33 0.2 5\nK 1 600 20\n")).file("koordina", tGrid()).file("timei", kHeldT);
    ASSERT_EQ(run.run(), kNormalEnd) << lastLineOf(run.boogie());
    std::map<int, double> sections;
    for (const ResultCell& c : resultCells(run.read("result"))) sections[c.i] += c.v[6];
    for (const auto& [first, last] : {std::pair{1, 8}, std::pair{24, 39}})
        for (int i = first; i <= last; ++i) EXPECT_NEAR(sections.at(i), 350.0, 3.5) << "section " << i;
}

// A tracer held at 1.0 at the inflow, carried 60 s on the settled flow over
// the sill and on that of the flume without a box, stays within what enters
// in every open cell and has settled to it. The top cells of those flows do
// not balance one by one: each hands its net inflow to its shared corners,
// and beside the sill (-86 / +134 / +25 / -174 / +75 kg/s before the columns
// kept their levels, 1.143 there) and before the held outlet line (+-9 kg/s
// in alternate cells, without a box too) that water goes on to the top cells
// around. While the components took each such cell's imbalance for a source
// or a sink, the tracer rose to 1.014 beside the sill, to 1.041 (1.051
// without the box) before the outlet and fell to 0.955 there; the sill's
// blocked cells drew on their neighbours and rose to 1.047.
struct SettledTracer {
    const char* name;
    friend void PrintTo(const SettledTracer& t, std::ostream* os) { *os << t.name; }
    const Settled& flow;
    std::function<bool(int i, int j, int k)> blocked;
};

class LongSettledSurfaceTracer : public ::testing::TestWithParam<SettledTracer> {};

TEST_P(LongSettledSurfaceTracer, StaysWithinWhatEntersAndSettlesToIt) {
    const SettledTracer& t = GetParam();
    Case run;
    std::string control = settle(run, t.flow);
    ASSERT_FALSE(HasFailure());
    control.replace(control.find("F 2 XRWM"), 8, "F 2 XRQM");
    control.replace(control.find("F 48 0"), 6, "F 48 8");
    const std::size_t g24 = control.find("G 24 ");
    control.replace(g24, control.find('\n', g24) - g24, "G 24 1 q 0 0");
    run.file("control", control + "F 50 1\nG 17 1 1 2 5 2 6 0 1.0\nQ 0 0 tracer\n");
    ASSERT_EQ(run.run(), kNormalEnd) << lastLineOf(run.boogie());
    // tecplot3.dat: three lines of heads, then the cells 1..xnumber+1 along
    // i fastest, then j, then k, the tracer in the seventh column.
    constexpr int X = 21, Y = 5, Z = 6;
    std::istringstream text(run.read("tecplot3.dat"));
    std::string line;
    for (int n = 0; n < 3; ++n) std::getline(text, line);
    double low = 1e300, high = -1e300;
    for (int n = 0; std::getline(text, line); ++n) {
        const int i = n % (X + 1) + 1, j = n / (X + 1) % (Y + 1) + 1, k = n / ((X + 1) * (Y + 1)) + 1;
        std::istringstream values(line);
        double v[7] = {};
        for (double& x : v) values >> x;
        if (i < 2 || i > X || j < 2 || j > Y || k < 2 || k > Z || t.blocked(i, j, k)) continue;
        low = std::min(low, v[6]);
        high = std::max(high, v[6]);
    }
    std::printf("%s: the tracer in the open cells between %.6f and %.6f\n", t.name, low, high);
    constexpr double kRounding = 1e-6;  // the file's six digits
    EXPECT_LE(high, 1.0 + kRounding);
    EXPECT_GE(low, 1.0 - kRounding);
}

// The bundled flume (F 48 0) under the same raised discharge.
std::string flumeControl() {
    std::string control = flumeFile("control");
    const std::string keep = "F 48 10";
    return control.replace(control.find(keep), keep.size(), "F 48 0");
}
const Settled kFlume{"flume_under_a_raised_discharge", flumeControl, flumeFile("koordina"), "K 1 2000 20\n",
                     kSill.transient, kSill.series, 1400.0, {{1, 21}}};

INSTANTIATE_TEST_SUITE_P(
    LongRuns, LongSettledSurfaceTracer,
    ::testing::Values(SettledTracer{"beside_a_sill", kSill, [](int i, int, int k) { return i == 10 && k <= 3; }},
                      SettledTracer{"before_a_held_outlet", kFlume, [](int, int, int) { return false; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

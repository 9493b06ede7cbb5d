// The transient free surface (F 36 1) beside blocked boxes, run by the real
// `quird`: the flume with a box at its wall and with piers one and two cells
// wide, from its start-up and continued from its converged flow with X R,
// runs to its end, every step keeping its water, and the water of its open
// cells changes by what its end faces carried; and a run that continues a
// flow by R alone says that its surface starts from the start-up.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/grid_files.h"
#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;
using morphtest::Surface;
using morphtest::surfaceOf;

namespace {

namespace fs = std::filesystem;

std::string exampleFile(const std::string& example, const std::string& name) {
    return readFile(fs::path(QUIRD_SOURCE_DIR) / "examples" / example / name);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Box {
    int i1, i2, j1, j2;  // its cells
    bool partDepth = false;  // below the surface: its cells keep their height, the water over it moves
};

// The water (m3 above the bed) of the open cells of a flume surface: each
// cell outside a full-depth box with its plan area times the mean depth of
// its corners (cell (i, j) has the corners (i - 1 .. i, j - 1 .. j)); under
// the surface the box's cells are of fixed height and change no water.
double openWater(const Surface& s, const Box& box) {
    double v = 0.0;
    for (const auto& [at, a] : s) {
        const auto [i, j] = at;
        if (!box.partDepth && i >= box.i1 && i <= box.i2 && j >= box.j1 && j <= box.j2) continue;
        const auto c = s.find({i - 1, j}), b = s.find({i, j - 1}), d = s.find({i - 1, j - 1});
        if (c == s.end() || b == s.end() || d == s.end()) continue;
        const double depth = (a.top - a.bed) + (b->second.top - b->second.bed) + (c->second.top - c->second.bed) +
                             (d->second.top - d->second.bed);
        v += (a.x - c->second.x) * (a.y - b->second.y) * 0.25 * depth;
    }
    return v;
}

struct BoxRun {
    const char* name;
    friend void PrintTo(const BoxRun& r, std::ostream* os) { *os << r.name; }
    const char* box;      // the G 13 line
    Box cells;
    bool continued;       // from the converged flow (X R), else from the start-up
    const char* steps;    // F 33 and K 1 of the transient run
    long count;           // its steps
    double closure;       // of the water that entered
    const char* timei = nullptr;  // the series of the transient run
};

// The flume with box r from its start-up or continued under the transient
// surface runs to its end with no error, and the water of its open cells
// changes by what the logged end faces carried, step by step.
void runKeepingTheWater(const BoxRun& r) {
    const std::string steady = replaced(exampleFile("flume", "control"), "F 48 10", "F 48 0") + r.box + "\n";
    Case c;
    c.file("koordina", exampleFile("flume", "koordina"));
    c.file("control", replaced(steady, "F 2 WM", r.continued ? "F 2 WM" : "F 2 M"));
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const Surface before = surfaceOf(c.read("koosurf"));
    std::string control = replaced(steady, "F 2 WM", r.continued ? "F 2 XRWM" : "F 2 WM");
    control = replaced(control, "K 1 2000 20\n", "");
    c.file("control", control + "F 36 1\nF 1 D\n" + r.steps);
    if (r.timei) c.file("timei", r.timei);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);

    // The water of the open cells over the run is what the logged end faces
    // carried, step by step (every step logs its line).
    double dt = 0.0;
    std::sscanf(r.steps, "F 33 %lf", &dt);
    double carried = 0.0, entered = 0.0;
    const std::vector<EndFaces> faces = loggedEndFaces(log);
    for (const EndFaces& f : faces) {
        carried += (f.in - f.out) / 1000.0 * dt;
        entered += f.in / 1000.0 * dt;
    }
    const double gained = openWater(surfaceOf(c.read("koosurf")), r.cells) - openWater(before, r.cells);
    std::printf("%s: the open cells gained %.5f m3, the end faces carried %.5f m3 of %.1f m3 that entered\n", r.name,
                gained, carried, entered);
    EXPECT_EQ(faces.size(), static_cast<std::size_t>(r.count));
    EXPECT_NEAR(gained, carried, r.closure * entered + 1e-4);
}

class SurfaceBesideBoxes : public ::testing::TestWithParam<BoxRun> {};

constexpr const char* kHeldLevel = "I 0 1 1 -1 0.5\nI 50000 1 1 -1 0.5\n";

// Before, the obstacle weight of F 58 lifted the corners beside a box by up
// to four times their share: the wall box and the pier two cells wide ended
// 3 within 27 steps ("Time step does not keep its water"), a steady pier flow
// continued ended so at step 1, and the runs that ended 0 gained up to
// 0.07 m3 their faces did not bring.
TEST_P(SurfaceBesideBoxes, RunToTheirEndKeepingTheirWater) { runKeepingTheWater(GetParam()); }

// Steps of 0.1 s (a Courant number of 0.4) and five inner iterations; the
// continued flows with twenty too. A continued flow's pressure (of F 36 0)
// carries no weight of the water and the transient surface's does: before
// that weight was added at the start, the first step rebuilt the whole
// pressure field, and with five inner iterations the cells below the top
// missed 0.02 m3 beside the pier two cells wide, which that step refused
// (0.005 m3 with twenty); the p' equation also corrected fluxes through the
// box faces of the first and last cell rows, which the box then closed.
// Now the continued rows close to a few 1e-5 of what entered.
// The continued piers and wall box in other steps and with twenty inner
// iterations run with the long cases (the sanitized builds skip them; their
// rows of five inner iterations and steps of 0.1 s stay below).
INSTANTIATE_TEST_SUITE_P(
    LongRuns, SurfaceBesideBoxes,
    ::testing::Values(
        BoxRun{"pier_two_cells_wide_continued_in_steps_of_0_05_s", "G 13 1 10 11 3 4 2 6", {10, 11, 3, 4}, true,
               "F 33 0.05 5\nK 1 100 20\n", 100, 1e-4},
        BoxRun{"pier_two_cells_wide_continued_in_steps_of_0_2_s", "G 13 1 10 11 3 4 2 6", {10, 11, 3, 4}, true,
               "F 33 0.2 5\nK 1 25 20\n", 25, 1e-4},
        BoxRun{"wall_box_continued_with_twenty_inner_iterations", "G 13 1 8 9 2 3 2 6", {8, 9, 2, 3}, true,
               "F 33 0.1 20\nK 1 50 20\n", 50, 1e-4},
        BoxRun{"pier_two_cells_wide_continued_with_twenty_inner_iterations", "G 13 1 10 11 3 4 2 6",
               {10, 11, 3, 4}, true, "F 33 0.1 20\nK 1 50 20\n", 50, 1e-4}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Runs, SurfaceBesideBoxes,
    ::testing::Values(
        BoxRun{"wall_box_from_the_start_up", "G 13 1 8 9 2 3 2 6", {8, 9, 2, 3}, false, "F 33 0.1 5\nK 1 100 20\n", 100,
               1e-4},
        BoxRun{"wall_box_of_type_0_from_the_start_up", "G 13 0 8 9 2 3 2 6", {8, 9, 2, 3}, false,
               "F 33 0.1 5\nK 1 100 20\n", 100, 1e-4},
        BoxRun{"pier_one_cell_wide_from_the_start_up", "G 13 1 10 10 3 3 2 6", {10, 10, 3, 3}, false,
               "F 33 0.1 5\nK 1 100 20\n", 100, 1e-4},
        BoxRun{"pier_two_cells_wide_from_the_start_up", "G 13 1 10 11 3 4 2 6", {10, 11, 3, 4}, false,
               "F 33 0.1 5\nK 1 100 20\n", 100, 1e-4},
        BoxRun{"wall_box_continued", "G 13 1 8 9 2 3 2 6", {8, 9, 2, 3}, true, "F 33 0.1 5\nK 1 50 20\n", 50, 1e-4},
        // Its steady flow does not converge (its surface moved once in 2000
        // passes): its columns kept the mean of what their surface pressures
        // held beyond their corners, 0.24 m3, and showed 0.01 m3 of it in 50
        // steps as water no face brought.
        BoxRun{"wall_box_of_type_0_continued", "G 13 0 8 9 2 3 2 6", {8, 9, 2, 3}, true, "F 33 0.1 5\nK 1 50 20\n",
               50, 1e-4},
        BoxRun{"pier_one_cell_wide_continued", "G 13 1 10 10 3 3 2 6", {10, 10, 3, 3}, true,
               "F 33 0.1 5\nK 1 50 20\n", 50, 1e-4},
        BoxRun{"pier_two_cells_wide_continued", "G 13 1 10 11 3 4 2 6", {10, 11, 3, 4}, true,
               "F 33 0.1 5\nK 1 50 20\n", 50, 1e-4},
        // Raised from 1.0 to 1.4 m3/s in 5 s.
        BoxRun{"pier_one_cell_wide_continued_under_a_hydrograph", "G 13 1 10 10 3 3 2 6", {10, 10, 3, 3}, true,
               "F 33 0.1 5\nK 1 50 20\n", 50, 1e-4, "I 0 1.0 1.0 -1 0.5\nI 5 1.4 1.4 -1 0.5\nI 5000 1.4 1.4 -1 0.5\n"},
        // A part-depth box: its roof stays where the surface moves, so its
        // columns gain what the water over it gains (counted whole here).
        BoxRun{"sill_continued", "G 13 1 10 10 2 5 2 3", {0, 0, 0, 0}, true, "F 33 0.1 5\nK 1 50 20\n", 50, 1e-4},
        // 45 % of the depth, while the reach above it fills: counted at the
        // open share of its columns, as if the box grew with the surface, it
        // seemed to lose 0.04 m3 in 300 s.
        BoxRun{"tall_sill_from_the_start_up", "G 13 1 10 10 2 5 2 4", {0, 0, 0, 0}, false,
               "F 33 0.1 5\nK 1 100 20\n", 100, 1e-4},
        // Half the width up to 70 % of the depth with a wall law on its roof
        // (type 2), the outlet level falling from 0.5 to 0.36 m in 30 s (and
        // the discharge to 0.8 m3/s): the top cell over the roof, the only
        // water of its column, took the weight of the water with no pressure
        // difference to hold it; its w ran to -20 m/s and through the roof's
        // wall law into k and epsilon, and the step diverged at step 250.
        BoxRun{"wall_box_with_a_roof_under_the_top_cells_under_a_falling_level", "G 13 2 9 10 2 3 2 5",
               {0, 0, 0, 0}, false, "F 33 0.1 5\nK 1 300 20\n", 300, 1e-4,
               "I 0 1 1 -1 0.5\nI 30 0.8 0.8 -1 0.36\nI 50000 0.8 0.8 -1 0.36\n"},
        // A deck across the whole width hanging from the surface, the flow
        // only below it: the cells under it keep their height (not counted,
        // they hold the same water throughout). While they stretched with
        // the surface of the rows beside it, 0.015 m3 came and went unseen in
        // these 10 s (0.6 m3 in 40 s, the outflow falling to a fifth of the
        // inflow, every step within the step check).
        BoxRun{"deck_across_the_width_from_the_start_up", "G 13 1 10 10 2 5 5 6", {10, 10, 2, 5}, false,
               "F 33 0.1 20\nK 1 100 20\n", 100, 1e-4},
        // Boxes at the inlet. Over the first row's middle cells the box's
        // node on the inlet line touches no open cell: moved to the inlet's
        // level with water from node line 2, it took that water out of the
        // domain unseen (0.1 m3 in 300 s from the start-up), and continued
        // from the steady flow the first step ended 3.
        BoxRun{"box_near_the_inlet_from_the_start_up", "G 13 1 3 3 3 4 2 6", {3, 3, 3, 4}, false,
               "F 33 0.1 5\nK 1 100 20\n", 100, 1e-4},
        BoxRun{"box_over_the_first_row_from_the_start_up", "G 13 1 2 2 3 4 2 6", {2, 2, 3, 4}, false,
               "F 33 0.1 5\nK 1 100 20\n", 100, 1e-4},
        BoxRun{"box_over_the_first_row_continued", "G 13 1 2 2 3 4 2 6", {2, 2, 3, 4}, true,
               "F 33 0.1 5\nK 1 50 20\n", 50, 1e-4},
        // The deck continued from its steady flow: while the steady surface
        // updates moved its underside with the surface, that flow never
        // settled (sections 2.8 % off after 2000 passes) and the first step
        // lost 0.0057 m3 the faces did not take out (ended 3). Its five
        // inner iterations leave the cells under the deck 0.0008 m3 short of
        // their continuity in these 5 s (4e-5 m3 with twenty).
        BoxRun{"deck_across_the_width_continued", "G 13 1 10 10 2 5 5 6", {10, 10, 2, 5}, true,
               "F 33 0.1 5\nK 1 50 20\n", 50, 2e-4},
        // Boxes in the last cell row under a held downstream level: the held
        // line moves the corners of the box's cells with its open cells, and
        // its change was counted at the line's whole plan. From the
        // start-up the pier's first step ended 3 ("lost 0.0063 m3"); the
        // wall box continued logged an outflow that left 0.11 m3 more than
        // its water lost in 150 s.
        BoxRun{"pier_in_the_last_row_under_a_held_level", "G 13 1 21 21 3 3 2 6", {21, 21, 3, 3}, false,
               "F 33 0.1 5\nK 1 100 20\n", 100, 1e-4, kHeldLevel},
        BoxRun{"wall_box_by_the_outlet_continued_under_a_held_level", "G 13 1 20 21 2 3 2 6", {20, 21, 2, 3}, true,
               "F 33 0.1 5\nK 1 50 20\n", 50, 1e-4, kHeldLevel},
        // A deck across the last row: the cells under it pass on to the
        // outlet what reaches them. Their outlet faces kept the discharge
        // the end rows were given while five inner iterations had brought
        // them only three quarters of it; the surface before the deck rose
        // by what left unseen and the first step from the start-up ended 3
        // ("created 0.0275 m3"), continued the second ("lost 0.0056 m3").
        // What five inner iterations leave of the continuity of the cells
        // below the top while the reach before the deck rises or falls to
        // its head: 0.0014 and 0.0034 m3 in these 5 s (0.0002 and 0.0004
        // with twenty), no more over 300 s.
        BoxRun{"deck_in_the_last_row_from_the_start_up", "G 13 1 21 21 2 5 5 6", {21, 21, 2, 5}, false,
               "F 33 0.1 5\nK 1 50 20\n", 50, 4e-4, kHeldLevel},
        BoxRun{"deck_in_the_last_row_continued", "G 13 1 21 21 2 5 5 6", {21, 21, 2, 5}, true,
               "F 33 0.1 5\nK 1 50 20\n", 50, 8e-4},
        // Over the last two rows: the closed cells of both rows pass it on
        // (the first step ended 3, "created 0.0482 m3"; 0.0017 m3 now).
        BoxRun{"deck_over_the_last_two_rows_from_the_start_up", "G 13 1 20 21 2 5 5 6", {20, 21, 2, 5}, false,
               "F 33 0.1 5\nK 1 50 20\n", 50, 4e-4, kHeldLevel}),
    [](const auto& info) { return std::string(info.param.name); });

// Continued from their converged flow under a hydrograph that raises the
// discharge by 40 % in 20 s and holds it, the flume with its box at the wall
// and with a sill keep their water over 80 s within 0.0023 m3 of the 108 m3
// that entered (0.0003 m3 measured, as without a box). Before, the box at
// the wall made 0.24 m3 its faces did not bring (a node on the lee face of
// the box, moved by the cell behind it alone, sank to the minimum depth and
// was held there while that cell kept draining), and the levels the columns
// keep beyond their corners held water of their own, which they handed the
// corners: the sill 0.004 m3 in 80 s (0.017 m3 in 150 s, the pier two cells
// wide 0.021 m3), each step below the step check's bound.
class LongSurfaceBesideBoxesUnderAHydrograph : public ::testing::TestWithParam<BoxRun> {};

TEST_P(LongSurfaceBesideBoxesUnderAHydrograph, KeepTheirWaterOverTheRun) { runKeepingTheWater(GetParam()); }

constexpr const char* kRisingHydrograph = "I 0 1 1 -1 0.5\nI 20 1.4 1.4 -1 0.5\nI 50000 1.4 1.4 -1 0.5\n";

INSTANTIATE_TEST_SUITE_P(
    LongRuns, LongSurfaceBesideBoxesUnderAHydrograph,
    ::testing::Values(BoxRun{"wall_box", "G 13 1 8 9 2 3 2 6", {8, 9, 2, 3}, true, "F 33 0.1 20\nK 1 800 20\n", 800,
                             2e-5, kRisingHydrograph},
                      BoxRun{"sill", "G 13 1 10 10 2 5 2 3", {10, 10, 2, 5, true}, true, "F 33 0.1 20\nK 1 800 20\n",
                             800, 2e-5, kRisingHydrograph},
                      // From the start-up the box's backwater fills while the
                      // series holds the outflow at the inflow: its water
                      // enters through the held outlet line. The node line
                      // before the outlet sank into a hole under the last
                      // row's drain and the run ended 3 at step 64 (the
                      // pier at 58, and at 75 under a fall to 0.7 m3/s):
                      // "Flow enters through the outlet".
                      BoxRun{"wall_box_from_the_start_up", "G 13 1 8 9 2 3 2 6", {8, 9, 2, 3}, false,
                             "F 33 0.1 5\nK 1 300 20\n", 300, 2e-5, kRisingHydrograph},
                      BoxRun{"pier_two_cells_wide_from_the_start_up", "G 13 1 10 11 3 4 2 6", {10, 11, 3, 4}, false,
                             "F 33 0.1 5\nK 1 300 20\n", 300, 2e-5, kRisingHydrograph},
                      BoxRun{"pier_two_cells_wide_from_the_start_up_under_a_fall", "G 13 1 10 11 3 4 2 6",
                             {10, 11, 3, 4}, false, "F 33 0.1 5\nK 1 300 20\n", 300, 2e-5,
                             "I 0 1 1 -1 0.5\nI 20 0.7 0.7 -1 0.5\nI 50000 0.7 0.7 -1 0.5\n"},
                      // Boxes by the inlet line, whose first node lines stand on
                      // the levels the first columns keep; at 1.4 m3/s the flow
                      // past the wall box chokes.
                      BoxRun{"wall_box_by_the_inlet_from_the_start_up", "G 13 1 3 4 2 3 2 6", {3, 4, 2, 3}, false,
                             "F 33 0.1 5\nK 1 300 20\n", 300, 2e-5, kRisingHydrograph},
                      BoxRun{"wall_box_by_the_inlet_from_the_start_up_under_a_fall", "G 13 1 3 4 2 3 2 6",
                             {3, 4, 2, 3}, false, "F 33 0.1 5\nK 1 300 20\n", 300, 2e-5,
                             "I 0 1 1 -1 0.5\nI 20 0.7 0.7 -1 0.5\nI 50000 0.7 0.7 -1 0.5\n"},
                      BoxRun{"box_over_the_first_row_continued", "G 13 1 2 2 3 4 2 6", {2, 2, 3, 4}, true,
                             "F 33 0.1 5\nK 1 300 20\n", 300, 2e-5, kRisingHydrograph}),
    [](const auto& info) { return std::string(info.param.name); });

// From the start-up the flume with its box settles on the steady surface of
// the pressure-based update with the same box (F 36 0, converged or not: the
// wall box's epsilon stalls at a residual of 0.57), every node that no box
// cell touches within 3 cm; the two-cell pier, which chokes the flow, at
// 150 s and still at 600 s.
struct Settled {
    const char* name;
    friend void PrintTo(const Settled& s, std::ostream* os) { *os << s.name; }
    const char* box;
    Box cells;
    const char* steps;
    double bound = 0.03;  // m
    bool faces = false;   // the nodes on the box's faces count too (those wholly inside it never)
    double sections = 0.0;  // where above 0, every section carries the discharge within it (share)
    const char* timei = nullptr;  // the series of the transient run
    double discharge = 1.0;       // m3/s at its end: the steady surface is that of this discharge
};

class LongSurfaceBesideBoxes : public ::testing::TestWithParam<Settled> {};

// The largest distance (m) of a node that no box cell touches from the same
// node of `want`; with `faces` of every node that some open cell touches.
double worstOffTheBox(const Surface& got, const Surface& want, const Box& box, bool faces = false) {
    int X = 0, Y = 0;
    for (const auto& [at, n] : got) X = std::max(X, at.first), Y = std::max(Y, at.second);
    auto inBox = [&](int i, int j) { return i >= box.i1 && i <= box.i2 && j >= box.j1 && j <= box.j2; };
    double worst = 0.0;
    for (const auto& [at, n] : got) {
        const auto [a, b] = at;
        bool touched = false, open = false;  // cells a..a+1, b..b+1 of the grid
        for (int i = std::max(a, 2); i <= std::min(a + 1, X); ++i)
            for (int j = std::max(b, 2); j <= std::min(b + 1, Y); ++j) (inBox(i, j) ? touched : open) = true;
        if (!touched || (faces && open)) worst = std::max(worst, std::fabs(n.top - want.at(at).top));
    }
    return worst;
}

// The flume's steady control with box lines at discharge q (m3/s): the
// inflow, both openings and W 1 carry it. Above the example's discharge the
// steady surface takes more passes to reach its end: after 2000 at 1.4
// m3/s that of the wall box by the inlet still stood 7 cm off it.
std::string steadyAt(std::string control, double q) {
    if (q == 1.0) return control;
    char with[64];
    std::snprintf(with, sizeof with, "0 0 %g 1.0 0.0 0.0", q);
    for (int opening = 0; opening < 2; ++opening) control = replaced(control, "0 0 1.0 1.0 0.0 0.0", with);
    std::snprintf(with, sizeof with, "W 1 40.0 %g 0.5", q);
    return replaced(replaced(control, "W 1 40.0 1.0 0.5", with), "K 1 2000 20", "K 1 12000 20");
}

TEST_P(LongSurfaceBesideBoxes, SettleOnTheirSteadySurface) {
    const Settled& r = GetParam();
    const std::string steady = replaced(exampleFile("flume", "control"), "F 48 10", "F 48 0") + r.box + "\n";
    Case target, c;
    target.file("koordina", exampleFile("flume", "koordina")).file("control", steadyAt(steady, r.discharge));
    ASSERT_EQ(target.run(), kNormalEnd) << lastLineOf(target.boogie());
    c.file("koordina", exampleFile("flume", "koordina"));
    if (r.timei) c.file("timei", r.timei);
    c.file("control", replaced(steady, "K 1 2000 20\n", "") + "F 36 1\nF 33 0.1 5\n" + r.steps);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const double worst =
        worstOffTheBox(surfaceOf(c.read("koosurf")), surfaceOf(target.read("koosurf")), r.cells, r.faces);
    std::printf("%s: every node off the box within %.4f m of the steady surface\n", r.name, worst);
    EXPECT_LT(worst, r.bound);
    if (r.sections > 0.0) {
        std::map<int, double> sections;
        for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
        double off = 0.0;
        for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / (1000.0 * r.discharge) - 1.0));
        std::printf("%s: sections within %.2f %%\n", r.name, 100.0 * off);
        EXPECT_LT(off, r.sections);
    }
}

INSTANTIATE_TEST_SUITE_P(LongRuns, LongSurfaceBesideBoxes,
                         ::testing::Values(Settled{"wall_box", "G 13 1 8 9 2 3 2 6", {8, 9, 2, 3}, "K 1 400 20\n"},
                                           Settled{"pier_one_cell_wide", "G 13 1 10 10 3 3 2 6", {10, 10, 3, 3},
                                                   "K 1 400 20\n"},
                                           // Half the width blocked chokes the flow: the columns beside the
                                           // pier keep their gaps, its sections carry the discharge within
                                           // 0.6 %, and the reach above it stands 2.9 cm above the steady
                                           // surface at 150 s, 2.6 cm at 600 s. While the cells between the
                                           // side wall and the pier took their pressure difference across
                                           // the wall into the pier, 4.0 and 6.2 cm, still rising.
                                           Settled{"pier_two_cells_wide", "G 13 1 10 11 3 4 2 6", {10, 11, 3, 4},
                                                   "K 1 1500 20\n"},
                                           Settled{"pier_two_cells_wide_at_600_s", "G 13 1 10 11 3 4 2 6",
                                                   {10, 11, 3, 4}, "K 1 6000 20\n"},
                                           // A box whose upstream face is node line 2: the inlet line stands
                                           // on the columns of that line in the water, not on the box's face
                                           // nodes, which the open cells beside them alone move and which
                                           // drift. Leaning on them (and feeding them the water it took), it
                                           // stood 24 cm off at 100 s, 56 cm at 200 s, and the run ended 3 at
                                           // 206 s. Its face nodes on lines 2 and 3 now follow their open
                                           // columns and the inlet line shows the levels its first columns
                                           // keep, and the first node lines beside it take the alternating
                                           // part of their bend alone: 1.8 cm off at 300 s, its sections
                                           // within 0.2 %. With the whole bend damped there, the wall node
                                           // of line 2 stood 5.1 cm off (sections 0.3 %); the wall box
                                           // beside it 8.1 cm, sections 1.3 %.
                                           Settled{"box_near_the_inlet_at_300_s", "G 13 1 3 3 3 4 2 6",
                                                   {3, 3, 3, 4}, "K 1 3000 20\n", 0.022, false, 0.005},
                                           Settled{"wall_box_near_the_inlet_at_300_s", "G 13 1 3 4 2 3 2 6",
                                                   {3, 4, 2, 3}, "K 1 3000 20\n", 0.03, false, 0.005},
                                           // A pier two cells wide a few rows off the inlet: the levels its
                                           // region kept in the first row held the inlet line 4.3 cm above
                                           // its steady surface; 2.6 cm now, beside the pier.
                                           // Raised to 1.4 m3/s in 20 s under a held outlet level,
                                           // measured on the steady surface of 1.4 m3/s: the flow
                                           // past the wall box by the inlet chokes. While the
                                           // columns beside the box kept the whole share of their
                                           // unseen change, its lee swung with a period of some
                                           // 4.5 s and never settled: 6.4 cm off at 300 s, 7.3 at
                                           // 600 s, sections within 1.3 % (now 5.7 cm, 0.25 %).
                                           Settled{"wall_box_near_the_inlet_under_a_rise_at_300_s",
                                                   "G 13 1 3 4 2 3 2 6", {3, 4, 2, 3}, "K 1 3000 20\n", 0.062,
                                                   false, 0.004,
                                                   "I 0 1 1 -1 0.5\nI 20 1.4 1.4 -1 0.5\nI 50000 1.4 1.4 -1 0.5\n",
                                                   1.4},
                                           // The nodes of a box's own lines by the inlet follow the levels
                                           // of their columns, which stood within 3 cm of the steady
                                           // surface while the nodes did not show them: the wall box at i 4
                                           // 4.46 cm off (the lee wall node), now 3.4 cm, sections 0.57 %.
                                           Settled{"wall_box_in_the_third_row_at_300_s", "G 13 1 4 4 2 3 2 6",
                                                   {4, 4, 2, 3}, "K 1 3000 20\n", 0.038, false, 0.008},
                                           Settled{"pier_two_cells_wide_near_the_inlet_at_300_s",
                                                   "G 13 1 5 6 3 4 2 6", {5, 6, 3, 4}, "K 1 3000 20\n"},
                                           // The nodes on a box's faces, which the open cells beside them
                                           // alone move, follow the levels those columns keep, and the nodes
                                           // around the box the levels of their columns: the wall box within
                                           // 1.9 cm at 300 s, its face nodes among them, at either wall and
                                           // of type 0 too; the pier over half the width 2.2 cm at 150 s.
                                           // Left to drift, the wall box's faces stood 13 cm off and its
                                           // reach 5.3 cm (6.0 at 600 s); the pier's upstream corners 50 cm,
                                           // its reach 5.3 cm, the head loss across it too high. With the
                                           // face nodes alone following, the wall box stood 4.2 cm off, the
                                           // columns before and beside it keeping +-7 cm from column to
                                           // column that their nodes did not show.
                                           // Away from the ends the lines along the flow beside a box over
                                           // half the width take the alternating part of their bend alone:
                                           // damped whole, the bend moved water down the drop past the box
                                           // every step, its sections -0.74/+0.60 % (type 0 at the other
                                           // wall -0.75/+0.60 %), now -0.35/+0.25 %. Raised to 1.4 m3/s
                                           // the flow leaves the gap supercritical: while the columns
                                           // beside the box kept half their unseen change, its lee swung
                                           // with a period of some 2.5 s, the node at its lee corner by
                                           // 10 cm, and the sections stood 0.4 to 1.1 % off from moment
                                           // to moment (0.88 % at 300 s, 1.05 % at 600 s); keeping a
                                           // quarter it settles, 0.27 %, 3.3 cm off.
                                           Settled{"wall_box_at_300_s", "G 13 1 8 9 2 3 2 6", {8, 9, 2, 3},
                                                   "K 1 3000 20\n", 0.025, true, 0.006},
                                           Settled{"wall_box_of_type_0_at_the_other_wall_at_300_s",
                                                   "G 13 0 8 9 4 5 2 6", {8, 9, 4, 5}, "K 1 3000 20\n", 0.025,
                                                   true, 0.006},
                                           Settled{"wall_box_under_a_rise_at_300_s", "G 13 1 8 9 2 3 2 6",
                                                   {8, 9, 2, 3}, "K 1 3000 20\n", 0.04, false, 0.005,
                                                   "I 0 1 1 -1 0.5\nI 20 1.4 1.4 -1 0.5\nI 50000 1.4 1.4 -1 0.5\n",
                                                   1.4},
                                           Settled{"pier_half_the_width_at_150_s", "G 13 1 10 10 3 4 2 6",
                                                   {10, 10, 3, 4}, "K 1 1500 20\n"},
                                           // A pier in the row before the last, its lee face on the
                                           // node line before the outlet: 3.2 cm at 300 s, its face
                                           // nodes among them (2.7). While those nodes were left to
                                           // the cells beside them, they sank 14 cm.
                                           Settled{"pier_before_the_last_row_at_300_s", "G 13 1 20 20 3 3 2 6",
                                                   {20, 20, 3, 3}, "K 1 3000 20\n", 0.04, true},
                                           // Boxes by a held downstream level, which holds the outlet line
                                           // level across the width (the steady surface holds its reference
                                           // node there, the others by their lid pressures). While the held
                                           // line took the last row's change alone, the row stood on a slope
                                           // it never balanced and the reach above it 2 to 3.5 cm high: the
                                           // pier before the last row 5.6 cm off, the wall box in the last
                                           // two rows 12.5 cm, the pier in the last row 6.7 cm (3.4, 5.7
                                           // and 5.1 cm now, the nodes of the held line among them).
                                           Settled{"pier_before_the_last_row_under_a_held_level_at_300_s",
                                                   "G 13 1 20 20 3 3 2 6", {20, 20, 3, 3}, "K 1 3000 20\n", 0.04,
                                                   false, 0.01, kHeldLevel},
                                           // A pier three rows before the outlet under a held level: the
                                           // gaps its region reached the last two rows with held the
                                           // held line's pull as a kept level, and the node line before
                                           // the outlet sank 7.3 cm below the steady surface at 150 s
                                           // (7.9 at 300 s; 5 to 8 cm for a pier or wall box at i 16 to
                                           // 18, the same continued); 2.5 cm now, sections 0.34 %.
                                           Settled{"pier_three_rows_before_a_held_outlet_at_150_s",
                                                   "G 13 1 18 18 4 4 2 6", {18, 18, 4, 4}, "K 1 1500 20\n", 0.03,
                                                   false, 0.005, kHeldLevel},
                                           Settled{"wall_box_in_the_last_two_rows_under_a_held_level_at_300_s",
                                                   "G 13 1 20 21 2 3 2 6", {20, 21, 2, 3}, "K 1 3000 20\n", 0.065,
                                                   false, 0.01, kHeldLevel},
                                           Settled{"pier_in_the_last_row_under_a_held_level_at_300_s",
                                                   "G 13 1 21 21 3 3 2 6", {21, 21, 3, 3}, "K 1 3000 20\n", 0.055,
                                                   false, 0.01, kHeldLevel},
                                           // The same pier before a free outlet: the two outlet corners of
                                           // the cell between it and the wall split, 8 cm above and 9.8 cm
                                           // below the steady surface, while the cell saw their mean alone.
                                           Settled{"pier_in_the_last_row_of_a_free_outlet_at_300_s",
                                                   "G 13 1 21 21 3 3 2 6", {21, 21, 3, 3}, "K 1 3000 20\n", 0.025,
                                                   false, 0.01},
                                           // A deck across the width hanging from the surface: 3.2 cm at
                                           // 300 s. While its face nodes were left to the cells beside
                                           // them, its lee face sank to its underside and the node line
                                           // behind it stood 5.7 cm off.
                                           Settled{"deck_across_the_width_at_300_s", "G 13 1 10 10 2 5 5 6",
                                                   {10, 10, 2, 5}, "K 1 3000 20\n", 0.04}),
                         [](const auto& info) { return std::string(info.param.name); });

// Boxes that narrow the flume to a gap, from the start-up under the transient
// surface for 300 s: every section carries the discharge once the levels
// stand still. The lines along the flow bend at the drop through the gap;
// while the damping of the node levels took their whole bend, it moved water
// down the drop every step and the sections stood off the discharge (three
// of four cells across -1.26/+1.46 %, a box at each wall -1.02/+0.77 %,
// three of four under a rise -1.30/+1.01 %); taking the alternating part of
// the bend alone from the first step, the run under the rise ended 3 at
// step 68 while the reach filled.
struct Gap {
    const char* name;
    friend void PrintTo(const Gap& g, std::ostream* os) { *os << g.name; }
    const char* boxes;  // the G 13 lines
    double sections;    // every section carries the discharge within it (share)
    const char* timei = nullptr;
};

// Every section of the flume's result carries the last inflow the log
// gives within the row's share.
void expectSectionsCarryTheInflow(Case& c, const Gap& g) {
    const std::vector<EndFaces> faces = loggedEndFaces(c.boogie());
    ASSERT_FALSE(faces.empty());
    const double q = faces.back().in;
    std::map<int, double> sections;
    for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
    double off = 0.0;
    for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / q - 1.0));
    std::printf("%s: sections within %.2f %% of %.1f kg/s\n", g.name, 100.0 * off, q);
    EXPECT_LT(off, g.sections);
}

class LongSurfaceThroughAGap : public ::testing::TestWithParam<Gap> {};

TEST_P(LongSurfaceThroughAGap, SettlesCarryingItsDischarge) {
    const Gap& g = GetParam();
    const std::string control = replaced(replaced(exampleFile("flume", "control"), "F 48 10", "F 48 0"),
                                         "K 1 2000 20\n", "") +
                                g.boxes + "F 36 1\nF 1 D\nF 33 0.1 5\nK 1 3000 20\n";
    Case c;
    c.file("koordina", exampleFile("flume", "koordina")).file("control", control);
    if (g.timei) c.file("timei", g.timei);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    expectSectionsCarryTheInflow(c, g);
}

INSTANTIATE_TEST_SUITE_P(
    LongRuns, LongSurfaceThroughAGap,
    ::testing::Values(Gap{"three_of_four_cells_across", "G 13 1 10 10 2 4 2 6\n", 0.007},
                      Gap{"a_box_at_each_wall", "G 13 1 11 11 2 2 2 6\nG 13 1 11 11 5 5 2 6\n", 0.009},
                      // Under the rise the sections stand within 0.90 % at 300 s
                      // (0.74 % before the columns beside boxes kept half their
                      // unseen change): the 1 % the settled flow is held to.
                      Gap{"three_of_four_cells_across_under_a_rise", "G 13 1 10 10 2 4 2 6\n", 0.01,
                          "I 0 1 1 -1 0.5\nI 20 1.4 1.4 -1 0.5\nI 50000 1.4 1.4 -1 0.5\n"},
                      // Shapes whose surface drops over a single cell on two
                      // sides: a box one row long over half the width (0.43 %,
                      // 1.16 % with the whole bend damped), an L of two wall
                      // boxes (0.36 %, 0.80 %) and two boxes touching at a
                      // corner in mid-channel, leaving a pocket on each side
                      // (0.52 %, 1.30 %).
                      Gap{"wall_box_one_row_long_over_half_the_width", "G 13 1 9 9 2 3 2 6\n", 0.006},
                      Gap{"l_of_two_wall_boxes", "G 13 1 8 9 2 3 2 6\nG 13 1 10 11 2 2 2 6\n", 0.005},
                      Gap{"boxes_touching_at_a_corner_in_mid_channel", "G 13 1 8 8 3 3 2 6\nG 13 1 9 9 2 2 2 6\n",
                          0.007}),
    [](const auto& info) { return std::string(info.param.name); });

// A gap of one cell between two boxes in the middle of the flume's width,
// steady: the flow through the gap is critical (2 m2/s through its 0.5 m),
// so the reach above stands at least at the critical head, 1.5 (q2/g)^1/3 =
// 1.113 m, plus what the sharp edges of the gap take (at most half its
// velocity head, 0.19 m). Under G 6's residual C of 1 the surface updates
// stopped at pass 1720 with the reach at 1.86 m above the bed and the run
// ended "No convergence" after 12000 passes; given the C 10000 that the
// run's line then names, it converges in some 2000 passes at 1.25 m.
TEST(LongSteadyThroughAGap, OneCellGapConvergesOnTheHeadOfItsCriticalFlow) {
    const std::string control =
        replaced(replaced(exampleFile("flume", "control"), "F 48 10", "F 48 0"), "G 6 21 3 6 1.0 1.0",
                 "G 6 21 3 6 1.0 10000") +
        "G 13 1 10 10 2 2 2 6\nG 13 1 10 10 4 5 2 6\nK 1 3000 20\n";
    Case c;
    c.file("koordina", exampleFile("flume", "koordina")).file("control", control);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    EXPECT_EQ(lastLineOf(c.boogie()), "Solution converged");
    std::map<int, double> sections;
    for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
    double off = 0.0;
    for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / 1000.0 - 1.0));
    const Surface s = surfaceOf(c.read("koosurf"));
    double depth = 0.0;  // the mean depth of node line 7, 8 m above the gap
    for (int j = 1; j <= 5; ++j) depth += (s.at({7, j}).top - s.at({7, j}).bed) / 5.0;
    std::printf("sections within %.3f %%, the reach above at %.3f m\n", 100.0 * off, depth);
    EXPECT_LT(off, 0.01);
    EXPECT_GT(depth, 1.113);
    EXPECT_LT(depth, 1.113 + 0.19);
}

// The flume with `boxes` (G 13 lines) run to its converged steady flow, whose
// surface is `want`, then continued from it (X R) under the transient
// surface with `steps` (F 33, K 1 and the like) to its end.
void continuedFromConverged(Case& c, const std::string& boxes, const std::string& steps, Surface& want) {
    const std::string steady = replaced(exampleFile("flume", "control"), "F 48 10", "F 48 0") + boxes;
    c.file("koordina", exampleFile("flume", "koordina")).file("control", steady);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    ASSERT_EQ(lastLineOf(c.boogie()), "Solution converged");
    want = surfaceOf(c.read("koosurf"));
    const std::string control = replaced(replaced(steady, "F 2 WM", "F 2 XRWM"), "K 1 2000 20\n", "");
    c.file("control", control + "F 36 1\n" + steps);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
}

// The pier two cells wide continued from its converged flow (X R) under the
// transient surface, 300 steps of 0.1 s: its surface stays within 3 cm of
// the steady one off the box and every section carries the discharge within
// 1 % (before the cells between the side wall and the pier closed their
// faces to it, 3.8 cm and 988 to 1005 kg/s of 1000).
TEST(LongContinuedSurfaceBesideBoxes, PierTwoCellsWideKeepsItsSteadySurfaceAndSections) {
    Case c;
    Surface want;
    ASSERT_NO_FATAL_FAILURE(continuedFromConverged(c, "G 13 1 10 11 3 4 2 6\n", "F 33 0.1 20\nK 1 300 20\n", want));
    const double worst = worstOffTheBox(surfaceOf(c.read("koosurf")), want, {10, 11, 3, 4});
    std::map<int, double> sections;
    for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
    double off = 0.0;
    for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / 1000.0 - 1.0));
    std::printf("every node off the box within %.4f m of the steady surface, sections within %.2f %%\n", worst,
                100.0 * off);
    EXPECT_LT(worst, 0.03);
    EXPECT_LT(off, 0.01);
}

// The largest distance (m) of a node that no cell of `boxes` touches from
// the same node of `want`.
double worstOffTheBoxes(const Surface& got, const Surface& want, const std::vector<Box>& boxes) {
    int X = 0, Y = 0;
    for (const auto& [at, n] : got) X = std::max(X, at.first), Y = std::max(Y, at.second);
    double worst = 0.0;
    for (const auto& [at, n] : got) {
        const auto [a, b] = at;
        bool touched = false;
        for (const Box& box : boxes)
            for (int i = std::max(a, 2); i <= std::min(a + 1, X); ++i)
                for (int j = std::max(b, 2); j <= std::min(b + 1, Y); ++j)
                    touched = touched || (i >= box.i1 && i <= box.i2 && j >= box.j1 && j <= box.j2);
        if (!touched) worst = std::max(worst, std::fabs(n.top - want.at(at).top));
    }
    return worst;
}

// Two wall boxes touching at a corner (cells (8, 2) and (9, 3)), continued
// from their converged flow for 300 s: the open cell behind the pair at the
// wall, between two box faces, hands its change to the corners it shares
// with open cells, and every node that neither box touches stays within
// 3 cm of the steady surface (1.6 cm; 7.6 cm while the wall corner behind
// the first box took the pocket's exchange and sank, 20 cm at 60 s), and,
// the pockets keeping no level of their own, every section carries the
// discharge within 0.35 % (while they kept one, the levels swung with a
// period of some 7.5 s, the node between the two pockets by 9 cm, the
// sections 4.6 % off at 300 s).
TEST(LongContinuedSurfaceBesideBoxes, BoxesTouchingAtACornerKeepTheirSteadySurface) {
    Case c;
    Surface want;
    ASSERT_NO_FATAL_FAILURE(continuedFromConverged(c, "G 13 1 8 8 2 2 2 6\nG 13 1 9 9 3 3 2 6\n",
                                                   "F 1 D\nF 33 0.1 5\nK 1 3000 20\n", want));
    const Surface got = surfaceOf(c.read("koosurf"));
    const double worst = worstOffTheBoxes(got, want, {{8, 8, 2, 2}, {9, 9, 3, 3}});
    std::map<int, double> sections;
    for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
    double off = 0.0;
    for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / 1000.0 - 1.0));
    std::printf("every node off the boxes within %.4f m of the steady surface, sections within %.2f %%\n", worst,
                100.0 * off);
    EXPECT_LT(worst, 0.03);
    EXPECT_LT(off, 0.006);
}

// A deck across the whole width hanging from the surface (the flow only
// below it) from the start-up: the reach above fills to the head that
// drives the discharge under the deck and settles there, every section
// carrying it within 1 % at 150 s and the open cells keeping their water.
// While the cells under the deck stretched with the surface beside it, the
// outflow fell to 233 of 1000 kg/s in 40 s and the reach above rose to
// 2.6 m, silently.
TEST(LongDeckAcrossTheWidth, SettlesCarryingItsDischarge) {
    const std::string control = replaced(replaced(exampleFile("flume", "control"), "F 48 10", "F 48 0"),
                                         "K 1 2000 20\n", "") +
                                "G 13 1 10 10 2 5 5 6\nF 36 1\nF 1 D\nF 33 0.1 5\nK 1 1500 20\n";
    Case c;
    c.file("koordina", exampleFile("flume", "koordina")).file("control", control);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    const std::vector<EndFaces> faces = loggedEndFaces(log);
    ASSERT_FALSE(faces.empty());
    EXPECT_NEAR(faces.back().out, faces.back().in, 0.01 * faces.back().in);
    std::map<int, double> sections;
    for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
    double off = 0.0;
    for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / 1000.0 - 1.0));
    std::printf("the outflow %.1f of %.1f kg/s, sections within %.2f %%\n", faces.back().out, faces.back().in,
                100.0 * off);
    EXPECT_LT(off, 0.01);
}

// The deck continued from its steady flow, which converges: every section
// carries the discharge within 1 % at 300 s. Before, the steady surface
// updates moved the deck's underside with the surface (the gap under it
// closed from 22 to 15 cm at its downstream face while the reach above it
// rose), the steady passes never settled (diverging by 3000 passes) and the
// continued sections stood at -4.1 and +3.5 % at 600 s.
TEST(LongDeckAcrossTheWidth, ContinuedFromItsConvergedFlowCarriesItsDischarge) {
    const std::string steady =
        replaced(exampleFile("flume", "control"), "F 48 10", "F 48 0") + "G 13 1 10 10 2 5 5 6\n";
    Case c;
    c.file("koordina", exampleFile("flume", "koordina")).file("control", steady);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    ASSERT_EQ(lastLineOf(c.boogie()), "Solution converged");
    const std::string control = replaced(replaced(steady, "F 2 WM", "F 2 XRWM"), "K 1 2000 20\n", "");
    c.file("control", control + "F 36 1\nF 33 0.1 5\nK 1 3000 20\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    std::map<int, double> sections;
    for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
    double off = 0.0;
    for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / 1000.0 - 1.0));
    std::printf("sections within %.2f %%\n", 100.0 * off);
    EXPECT_LT(off, 0.01);
}

// The steady flume (F 36 0) with a box over the middle of its outlet line,
// where G 6 puts the column that holds W 1's level: that column has no lid
// pressure among blocked top cells, and the surface floated on the
// pressure level of the flow. The deck over three of the four cells of the
// last row stood its open outlet corner 19 cm below W 1's level, where the
// water leaves (and a transient continued from it 19 cm off), the pier two
// cells wide over the last two rows never converged, its sections 13.7 %
// off the discharge. The nearest node of that line beside an open top cell
// holds the level now, and the log says so.
struct OverTheReference {
    const char* name;
    friend void PrintTo(const OverTheReference& r, std::ostream* os) { *os << r.name; }
    const char* box;
    const char* column;  // the column that holds the level instead
};

class SteadySurfaceOverItsReferenceColumn : public ::testing::TestWithParam<OverTheReference> {};

TEST_P(SteadySurfaceOverItsReferenceColumn, HoldsTheOutletLevelWhereTheWaterLeaves) {
    const OverTheReference& r = GetParam();
    Case c;
    c.file("koordina", exampleFile("flume", "koordina"))
        .file("control", replaced(exampleFile("flume", "control"), "F 48 10", "F 48 0") + r.box + "\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(lastLineOf(log), "Solution converged");
    EXPECT_NE(log.find(std::string("Warning: the reference column of G 6, (21,3), does not hold the surface: the top "
                                   "cells around it are blocked (G 13 box 1). The surface takes its reference at "
                                   "node column ") +
                       r.column),
              std::string::npos)
        << log.substr(0, 3000);
    const Surface s = surfaceOf(c.read("koosurf"));
    double outlet = 0.0;
    for (int j = 1; j <= 5; ++j) outlet = std::max(outlet, std::fabs(s.at({21, j}).top - 0.5));
    std::map<int, double> sections;
    for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
    double off = 0.0;
    for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / 1000.0 - 1.0));
    std::printf("%s: the outlet line within %.4f m of W 1's level, sections within %.2f %%\n", r.name, outlet,
                100.0 * off);
    EXPECT_LT(outlet, 0.005);
    EXPECT_LT(off, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SteadySurfaceOverItsReferenceColumn,
    ::testing::Values(OverTheReference{"deck_over_three_of_four_cells_of_the_last_row", "G 13 1 21 21 2 4 5 6", "(21,4)"},
                      OverTheReference{"pier_two_cells_wide_over_the_last_two_rows", "G 13 1 20 21 3 4 2 6",
                                       "(21,2)"},
                      OverTheReference{"wall_box_over_three_of_four_cells_of_the_last_two_rows",
                                       "G 13 1 20 21 2 4 2 6", "(21,4)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Boxes over the outlet line continued from their converged flows under a
// held outlet level for 300 s: every node off the box within its bound of
// the steady surface, every section within 1 %. The deck over three of four
// cells of the last row stands 3.5 cm off by its lee face (measured on the
// floating steady surface, 19 cm). The pier two cells wide over the last
// two rows ended 3 at step 269, the nodes of the line before the outlet by
// its side faces swinging from step to step; it runs, 6.5 cm off at the
// wall node of that line (its pair, which the cells of the channel between
// the pier and the wall see only as a mean, split 10 cm apart so).
struct HeldOverTheOutlet {
    const char* name;
    friend void PrintTo(const HeldOverTheOutlet& r, std::ostream* os) { *os << r.name; }
    const char* box;
    Box cells;
    double bound;  // m
};

class LongContinuedOverTheOutletLine : public ::testing::TestWithParam<HeldOverTheOutlet> {};

TEST_P(LongContinuedOverTheOutletLine, RunsOnItsSteadySurfaceUnderAHeldLevel) {
    const HeldOverTheOutlet& r = GetParam();
    Case c;
    Surface want;
    c.file("timei", kHeldLevel);
    ASSERT_NO_FATAL_FAILURE(
        continuedFromConverged(c, std::string(r.box) + "\n", "F 1 D\nF 33 0.1 5\nK 1 3000 20\n", want));
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    const double worst = worstOffTheBox(surfaceOf(c.read("koosurf")), want, r.cells);
    std::map<int, double> sections;
    for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
    double off = 0.0;
    for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / 1000.0 - 1.0));
    std::printf("%s: every node off the box within %.4f m of the steady surface, sections within %.2f %%\n", r.name,
                worst, 100.0 * off);
    EXPECT_LT(worst, r.bound);
    EXPECT_LT(off, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    LongRuns, LongContinuedOverTheOutletLine,
    ::testing::Values(HeldOverTheOutlet{"deck_over_three_of_four_cells_of_the_last_row", "G 13 1 21 21 2 4 5 6",
                                        {21, 21, 2, 4}, 0.045},
                      HeldOverTheOutlet{"pier_two_cells_wide_over_the_last_two_rows", "G 13 1 20 21 3 4 2 6",
                                        {20, 21, 3, 4}, 0.08},
                      // Its continued flow ended 3 at step 1 on the floating steady surface ("the moved
                      // surface changed the outflow section from 1000 to 226.8 kg/s"): 9.0 cm now, at the
                      // wall node of the line before the outlet.
                      HeldOverTheOutlet{"wall_box_over_three_of_four_cells_of_the_last_two_rows",
                                        "G 13 1 20 21 2 4 2 6", {20, 21, 2, 4}, 0.11}),
    [](const auto& info) { return std::string(info.param.name); });

// Decks across the width continued from their converged flow (X R) under
// the transient surface, 300 steps of 0.1 s: every section carries the
// discharge of the end within its bound. While the columns away from the
// deck kept no gaps, the deck over the top two cells at i 12 stood
// -1.09/+0.80 % off and the deck at i 10 under a rise to 1.4 m3/s
// -1.39/+1.71 % (now 0.4 and 0.7 %).
class LongDecksContinued : public ::testing::TestWithParam<Gap> {};

TEST_P(LongDecksContinued, CarryTheirDischargeThroughEverySection) {
    const Gap& d = GetParam();
    Case c;
    Surface want;
    if (d.timei) c.file("timei", d.timei);
    continuedFromConverged(c, d.boxes, "F 1 D\nF 33 0.1 5\nK 1 3000 20\n", want);
    if (HasFatalFailure()) return;
    expectSectionsCarryTheInflow(c, d);
}

INSTANTIATE_TEST_SUITE_P(
    LongRuns, LongDecksContinued,
    ::testing::Values(Gap{"over_the_top_two_cells_at_i_12", "G 13 1 12 12 2 5 5 6\n", 0.006},
                      Gap{"at_i_10_under_a_rise", "G 13 1 10 10 2 5 5 6\n", 0.01,
                          "I 0 1 1 -1 0.5\nI 20 1.4 1.4 -1 0.5\nI 50000 1.4 1.4 -1 0.5\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The steady flume (F 36 0) beside a type-0 box, which takes no wall law:
// its surface moves only once the largest residual falls below G 6's C
// (1.0). While the box's open neighbours took the box's pressure, the
// epsilon residual stalled there (1.13 for the wall boxes, 9.2 for the pier
// two cells wide), the surface stayed at the start-up (0.530 m upstream
// against 0.761 of type 1) and the sections carried 966 to 1036 kg/s of
// 1000. Now each ends below C (0.37 for the wall boxes, converged for the
// pier) on the surface of its type-1 twin within 4 mm upstream.
struct SteadyType0 {
    const char* name;
    friend void PrintTo(const SteadyType0& s, std::ostream* os) { *os << s.name; }
    const char* box;  // the type-0 G 13 line; its type-1 twin replaces the 0
};

class LongSteadyBesideType0Boxes : public ::testing::TestWithParam<SteadyType0> {};

TEST_P(LongSteadyBesideType0Boxes, MoveTheirSurfaceAndCarryTheDischarge) {
    const SteadyType0& r = GetParam();
    const std::string flume = replaced(exampleFile("flume", "control"), "F 48 10", "F 48 0");
    Case c, twin;
    c.file("koordina", exampleFile("flume", "koordina")).file("control", flume + r.box + "\n");
    twin.file("koordina", exampleFile("flume", "koordina"))
        .file("control", flume + replaced(r.box, "G 13 0 ", "G 13 1 ") + "\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    ASSERT_EQ(twin.run(), kNormalEnd) << lastLineOf(twin.boogie());
    const std::string last = lastLineOf(c.boogie());
    double residual = 0.0;
    if (last != "Solution converged") {
        ASSERT_EQ(std::sscanf(last.c_str(), "No convergence after 2000 passes, largest residual %lf", &residual), 1)
            << last;
        EXPECT_LT(residual, 1.0) << "the surface never moved from the start-up";
    }
    const Surface got = surfaceOf(c.read("koosurf")), want = surfaceOf(twin.read("koosurf"));
    double upstream = 0.0;
    for (int j = 1; j <= 5; ++j) upstream = std::max(upstream, std::fabs(got.at({1, j}).top - want.at({1, j}).top));
    std::map<int, double> sections;
    for (const ResultCell& cell : resultCells(c.read("result"))) sections[cell.i] += cell.v[6];
    double off = 0.0;
    for (int i = 1; i <= 21; ++i) off = std::max(off, std::fabs(sections.at(i) / 1000.0 - 1.0));
    std::printf("%s: %s, upstream within %.4f m of type 1, sections within %.2f %%\n", r.name, last.c_str(), upstream,
                100.0 * off);
    EXPECT_LT(upstream, 0.01);
    EXPECT_LT(off, 0.01);
}

INSTANTIATE_TEST_SUITE_P(LongRuns, LongSteadyBesideType0Boxes,
                         ::testing::Values(SteadyType0{"wall_box", "G 13 0 8 9 2 3 2 6"},
                                           SteadyType0{"wall_box_at_the_far_wall", "G 13 0 8 9 4 5 2 6"},
                                           SteadyType0{"pier_two_cells_wide", "G 13 0 10 11 3 4 2 6"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The depth-averaged channel continued from its steady `result` by R alone
// under the transient surface: its surface starts from the start-up, some
// 5300 m3 below the flow it read, and fills that difference through its held
// outlet line while a hydrograph rises. The log says so at the start; the
// run, which ended 3 at step 77 while the last row's drain sank the node
// line before the outlet, runs to its end as the same hydrograph continued
// with X R does.
TEST(ContinuedSurface, ByRAloneSaysWhatItStartedFrom) {
    const std::string control = exampleFile("channel2d", "control");
    Case c;
    c.file("koordina", exampleFile("channel2d", "koordina")).file("control", replaced(control, "F 2 W\n", "F 2 WM\n"));
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string transient = replaced(control, "K 1 3000 10", "K 1 450 10") + "F 36 1\nF 33 2 5\n";
    c.file("timei", "I 0 30 30 -1 -1\nI 120 40 40 -1 -1\nI 100000 40 40 -1 -1\n");
    const std::string warning =
        "Warning, F 2: R reads a flow without its surface (no X before the first flow letter): the transient free "
        "surface (F 36 1) starts from the start-up surface, not from the one that flow stands on";

    c.file("control", replaced(transient, "F 2 W\n", "F 2 RW\n"));
    EXPECT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    std::string log = c.boogie();
    const std::size_t said = log.find(warning);
    ASSERT_NE(said, std::string::npos) << log.substr(0, 2000);
    EXPECT_LT(said, log.find("Flux1o = "));
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);

    c.file("control", replaced(control, "F 2 W\n", "F 2 WM\n"));  // the steady flow and its surface again
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    c.file("control", replaced(transient, "F 2 W\n", "F 2 XRW\n"));
    EXPECT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    log = c.boogie();
    EXPECT_EQ(log.find("Warning, F 2: R reads"), std::string::npos);
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
}

}  // namespace

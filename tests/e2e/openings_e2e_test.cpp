// Openings of G 7 run by the real `quird` on the bundled flume (20 m by 2 m,
// 21 x 5 x 6 grid lines): openings on every face of the domain carry their
// discharges, the inputs that would make the first pass meaningless are
// refused at the start, each beside its sound twin, and a bed above the
// start-up water surface is lowered with a word.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/outputs.h"
#include "support/result_fluxes.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kFlume = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/flume";

// The flume's control with its two openings (1 m3/s in at the upstream face,
// out at the downstream face) replaced by `openings`, `extra` appended and
// the flow field written to `result`.
std::string flumeControl(const std::string& openings, const std::string& extra = "") {
    std::istringstream in(readFile(kFlume / "control"));
    std::string out, line;
    bool placed = false;
    while (std::getline(in, line)) {
        if (line.rfind("G 7 ", 0) == 0) {
            if (!placed) out += openings;
            placed = true;
            continue;
        }
        if (line.rfind("F 48 ", 0) == 0) line = "F 48 0";
        out += line + "\n";
    }
    return out + extra;
}

// The flume's grid as a closed conduit: the roof at 0.5 m.
std::string conduitGrid() {
    std::istringstream in(readFile(kFlume / "koordina"));
    std::string out, line;
    while (std::getline(in, line))
        if (!line.empty()) out += line + " 0.5\n";
    return out;
}

// ---------------------------------------------------------------------------
// Openings on every face.
// ---------------------------------------------------------------------------

struct FaceCase {
    const char* name;
    friend void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }
    std::string openings;
    const char* walls;       // K 2 (K 2 w 0: a closed conduit)
    double inflow, outflow;  // m3/s through the upstream and the downstream face
    bool conduit() const { return std::string(walls).ends_with(" 0\n"); }
};

class OpeningFaces : public ::testing::TestWithParam<FaceCase> {};

// Every section carries what came in upstream of it less what left through
// the side, bed or surface openings beside the cells before it; the ends
// carry the discharges of their openings.
TEST_P(OpeningFaces, CarryTheirDischargeThroughEverySection) {
    const FaceCase& p = GetParam();
    Case c;
    c.file("control", flumeControl(p.openings, p.walls))
        .file("koordina", p.conduit() ? conduitGrid() : readFile(kFlume / "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    ASSERT_NE(c.boogie().find("Solution converged"), std::string::npos);
    const Fluxes q = fluxesOf(c.read("result"));
    ASSERT_EQ(q.X, 21);
    // The interior balances to the convergence of the run, the faces of the
    // openings to rounding.
    const double tol = 0.1;  // kg/s, 1e-4 of the discharge
    EXPECT_NEAR(q.section(1), 1000.0 * p.inflow, 1e-6);
    EXPECT_NEAR(q.section(q.X), 1000.0 * p.outflow, 1e-6);
    double left = 0.0;
    for (int i = 2; i <= q.X; ++i) {
        left += q.leavingAt(i);
        EXPECT_NEAR(q.section(i) + left, q.section(1), tol) << "section " << i;
    }
    EXPECT_NEAR(left, 1000.0 * (p.inflow - p.outflow), tol);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, OpeningFaces,
    ::testing::Values(
        FaceCase{"side_outflow",
                 "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 0.5 1.0 0.0 0.0\n"
                 "G 7 1 -2 15 19 2 6 0 0 0.5 1.0 0.0 0.0\n",
                 "K 2 0 1\n", 1.0, 0.5},
        FaceCase{"side_outflow_beside_slip",
                 "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 0.5 1.0 0.0 0.0\n"
                 "G 7 1 -2 15 19 2 6 0 0 0.5 1.0 0.0 0.0\n",
                 "K 2 1 1\n", 1.0, 0.5},
        FaceCase{"side_inflow_under_the_wall_of_K_2_2",
                 "G 7 0 1 2 5 2 6 0 0 0.4 1.0 0.0 0.0\nG 7 0 2 3 6 2 6 0 0 0.6 1.0 0.0 0.0\n"
                 "G 7 1 -1 2 5 2 6 0 1 1.0 1.0 0.0 0.0\n",
                 "K 2 2 1\n", 0.4, 1.0},
        // An inflow that takes the profile arriving from inside (update rule
        // 2) keeps the direction of its rule (0 the face normal, 1 the grid
        // line): taking the main stream along the side it diverged.
        FaceCase{"side_inflow_taking_the_profile_inside",
                 "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 1.5 1.0 0.0 0.0\n"
                 "G 7 0 2 8 12 2 6 0 2 0.5 0.0 0.0 0.0\n",
                 "", 1.0, 1.5},
        FaceCase{"side_inflow_along_the_grid_line_taking_the_profile_inside",
                 "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 1.5 1.0 0.0 0.0\n"
                 "G 7 0 2 8 12 2 6 1 2 0.5 0.0 0.0 0.0\n",
                 "", 1.0, 1.5},
        FaceCase{"bed_inflow",
                 "G 7 0 1 2 5 2 6 0 0 0.5 1.0 0.0 0.0\nG 7 0 3 3 6 2 5 0 0 0.5 1.0 0.0 0.0\n"
                 "G 7 1 -1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n",
                 "", 0.5, 1.0},
        FaceCase{"surface_outflow",
                 "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 0.7 1.0 0.0 0.0\n"
                 "G 7 1 -3 15 19 3 4 0 0 0.3 1.0 0.0 0.0\n",
                 "", 1.0, 0.7},
        FaceCase{"roof_outflow_of_a_conduit",
                 "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 0.5 1.0 0.0 0.0\n"
                 "G 7 1 -3 15 19 2 5 0 0 0.5 1.0 0.0 0.0\n",
                 "K 2 0 0\n", 1.0, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

// The depth-averaged channel (600 m by 30 m, 30 m3/s) between walls (K 2 0):
// half the water leaves through the side j = 7 over i 20..28, half through
// the downstream end. The plane's fluxes (level k = 0) balance section by
// section.
TEST(DepthAveragedOpenings, SideOutflowBetweenWallsCarriesItsDischarge) {
    const std::filesystem::path example = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/channel2d";
    std::string control = readFile(example / "control");
    control.replace(control.find("K 2 1 1"), 7, "K 2 0 1");
    control += "G 7 0 1 2 7 2 6 0 0 30.0 1.0 0.0 0.0\nG 7 1 -1 2 7 2 6 0 1 15.0 1.0 0.0 0.0\n"
               "G 7 1 -2 20 28 2 6 0 1 15.0 1.0 0.0 0.0\n";
    Case c;
    c.file("control", control).file("koordina", readFile(example / "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    ASSERT_NE(c.boogie().find("Solution converged"), std::string::npos);
    const Fluxes q = fluxesOf(c.read("result"));
    ASSERT_EQ(q.X, 31);
    double left = 0.0;
    for (int i = 1; i <= q.X; ++i) {
        double section = 0.0;
        for (int j = 2; j <= q.Y; ++j) section += q.f(0, i, j, 0);
        if (i >= 2) left += q.f(1, i, q.Y, 0) - q.f(1, i, 1, 0);
        EXPECT_NEAR(section + left, 30000.0, 3.0) << "section " << i;
        if (i == q.X) {
            EXPECT_NEAR(section, 15000.0, 3.0);
        }
    }
}

// The depth-averaged flow has no bed or surface face: an opening there (here
// 10 m3/s of the 30 leaving through the bed, or the surface) is refused
// before the first pass, as the openings of the start-up are; the plane
// passed none of its water and failed on continuity.
TEST(DepthAveragedOpenings, OnTheBedOrTheSurfaceAreRefusedAtTheStart) {
    const std::filesystem::path example = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/channel2d";
    for (const char* side : {"3", "-3"}) {
        SCOPED_TRACE(side);
        Case c;
        c.file("control", readFile(example / "control") +
                              "G 7 0 1 2 7 2 6 0 0 30 1 0 0\nG 7 1 -1 2 7 2 6 0 0 20 1 0 0\nG 7 1 " + side +
                              " 14 18 2 6 0 0 10 0 0 0\n")
            .file("koordina", readFile(example / "koordina"));
        EXPECT_EQ(c.run(), -1);
        const std::string log = c.boogie();
        EXPECT_NE(log.find(std::string("Error in G 7: for wall no: 3\nthe depth-averaged flow takes openings on the "
                                       "end and side faces only (1, -1, 2, -2), not on the bed or the surface (") +
                           side + ")\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Iter:"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// An inflow opening narrower than its face.
// ---------------------------------------------------------------------------

struct NarrowCase {
    const char* name;
    friend void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.name; }
    std::string extra;
    int exit;
};

class NarrowInflow : public ::testing::TestWithParam<NarrowCase> {};

// 1 m3/s in through half the upstream face: without F 7 C the face's other
// cells keep the start-up flow, 0.5 m3/s that no opening counts. The first
// pass fails on continuity in every surface mode that balances the faces
// (the pressure-based surface, a rigid lid, and the transient free surface of
// a run without a time step, whose columns store nothing) and names F 7 C;
// with it the run converges with the openings' discharge.
TEST_P(NarrowInflow, FailsNamingF7COrConvergesWithIt) {
    const NarrowCase& p = GetParam();
    Case c;
    c.file("control", flumeControl("G 7 0 1 2 3 2 6 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n",
                                   p.extra))
        .file("koordina", readFile(kFlume / "koordina"));
    EXPECT_EQ(c.run(), p.exit);
    const std::string log = c.boogie();
    if (p.exit == kNormalEnd) {
        EXPECT_NE(log.find("Solution converged"), std::string::npos) << log;
        const Fluxes q = fluxesOf(c.read("result"));
        for (int i = 1; i <= q.X; ++i) EXPECT_NEAR(q.section(i), 1000.0, 0.1) << "section " << i;
        return;
    }
    EXPECT_NE(log.find("Error in continuity-ssimple\nFluxes: 1500.000000 1000.000000 0.000000\n"
                       "The cells of the upstream and downstream faces outside the G 7 openings carry 500.000000 "
                       "kg/s of the start-up flow: F 7 C closes them\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Iter: 2,"), std::string::npos) << log;  // the first pass
}

INSTANTIATE_TEST_SUITE_P(Modes, NarrowInflow,
                         ::testing::Values(NarrowCase{"free_surface", "", 3},
                                           NarrowCase{"rigid_lid", "F 36 4\n", 3},
                                           NarrowCase{"pressure_surface_every_pass", "F 36 2\n", 3},
                                           NarrowCase{"transient_free_surface_without_a_time_step", "F 36 1\n", 3},
                                           NarrowCase{"rigid_lid_with_F_7_C", "F 36 4\nF 7 C\n", kNormalEnd},
                                           NarrowCase{"free_surface_with_F_7_C", "F 7 C\n", kNormalEnd}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Inputs that would make the first pass meaningless.
// ---------------------------------------------------------------------------

const std::string kIn = "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n";
const std::string kOut = "G 7 1 -1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n";
// Three time steps of 10 s with the discharges of the openings from `timei`.
const std::string kSteps = "F 33 10 5\nK 1 3 20\n";
std::string seriesOf(const std::string& second) {
    return "I 0 1 1 -1 -1\nD 0 1 1 0 0 0 0 0 0 0 0\nI 300 2 2 -1 -1\nD 300 " + second + " 0 0 0 0 0 0 0 0\n";
}

struct StartCase {
    const char* name;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
    std::string openings, extra, timei;
    int exit;
    const char* line;  // a line of the refusal, or of the twin's last pass
};

class StartRefusal : public ::testing::TestWithParam<StartCase> {};

// A refused input ends the run before the first pass with the line that
// names its data set; its sound twin runs.
TEST_P(StartRefusal, BeforeTheFirstPassOrRunsAsItsTwin) {
    const StartCase& p = GetParam();
    Case c;
    c.file("control", flumeControl(p.openings, p.extra)).file("koordina", readFile(kFlume / "koordina"));
    if (!p.timei.empty()) c.file("timei", p.timei);
    EXPECT_EQ(c.run(), p.exit);
    const std::string log = c.boogie();
    EXPECT_NE(log.find(p.line), std::string::npos) << log;
    EXPECT_EQ(log.find("nan"), std::string::npos) << log;  // every figure of a line has a value
    if (p.exit == kNormalEnd) {
        EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    } else {
        EXPECT_EQ(log.find("Iter:"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StartRefusal,
    ::testing::Values(
        // A negative discharge of G 7 is its magnitude, named; in timei it stays refused.
        StartCase{"negative_discharge", "G 7 0 1 2 5 2 6 0 0 -1.0 1.0 0.0 0.0\n" + kOut, "", "", kNormalEnd,
                  "Warning, G 7: the discharge -1 of opening 1 is negative: its magnitude 1 is taken, the type t (0) "
                  "says whether the water enters or leaves\n"},
        StartCase{"inflow_direction_out_of_the_domain", "G 7 0 1 2 5 2 6 2 0 1.0 -1.0 0.0 0.0\n" + kOut, "", "", -1,
                  "Error in G 7: for wall no: 1\nthe direction of an inflow opening must point into the domain\n"},
        StartCase{"outflow_direction_into_the_domain", kIn + "G 7 1 -1 2 5 2 6 2 1 1.0 -0.8 0.6 0.0\n", "", "", -1,
                  "Error in G 7: for wall no: 2\nthe direction of an outflow opening must point out of the domain\n"},
        StartCase{"directions_along_the_flow", "G 7 0 1 2 5 2 6 2 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 2 1 1.0 0.8 0.6 0.0\n",
                  "", "", kNormalEnd, "Solution converged\n"},
        StartCase{"negative_discharge_in_timei", kIn + kOut, kSteps, seriesOf("-1 -1"), 1,
                  "Negative discharge on D data set\nThe faulty data set: D on line 4 of timei\n"},
        StartCase{"rising_discharge_in_timei", kIn + kOut, kSteps, seriesOf("2 2"), kNormalEnd, "Iter: 3, "},
        // The D records must balance at every record, as G 7 at the start-up.
        StartCase{"unbalanced_discharges_in_timei", kIn + kOut, kSteps, seriesOf("2 1"), 1,
                  "Error in timei file: the openings do not balance under the D data set at 300 s: 2 m3/s in, 1 m3/s "
                  "out (Error in continuity, IO: what enters must leave, as with the discharges of G 7)\n"},
        StartCase{"unbalanced_discharges_at_the_first_record_in_timei", kIn + kOut, kSteps,
                  "I 0 1 1 -1 -1\nD 0 1 0.999 0 0 0 0 0 0 0 0\nI 300 2 2 -1 -1\nD 300 2 2 0 0 0 0 0 0 0 0\n", 1,
                  "Error in timei file: the openings do not balance under the D data set at 0 s: 1 m3/s in, 0.999 m3/s"},
        StartCase{"discharge_too_small_to_resolve", "G 7 0 1 2 5 2 6 0 0 1e-300 1.0 0.0 0.0\n"
                                                    "G 7 1 -1 2 5 2 6 0 0 1e-300 1.0 0.0 0.0\n",
                  "", "", -1,
                  "Error in G 7: the discharges of the openings are too small for the flow solver to resolve\n"},
        StartCase{"no_discharge", "G 7 0 1 2 5 2 6 0 0 0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 0 1.0 0.0 0.0\n", "", "", -1,
                  "Error in G 7: the discharges of the openings are too small for the flow solver to resolve\n"
                  "they carry no water: 0.000000 kg/s in, 0.000000 kg/s out\n"},
        StartCase{"small_discharge", "G 7 0 1 2 5 2 6 0 0 1e-3 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 1e-3 1.0 0.0 0.0\n",
                  "W 1 40.0 1e-3 0.5\n", "", kNormalEnd, "Solution converged\n"},
        // The transient free surface stores nothing without a time step.
        StartCase{"unbalanced_openings_without_a_time_step", kIn + "G 7 1 -1 2 5 2 6 0 0 0.5 1.0 0.0 0.0\n", "F 36 1\n",
                  "", 1, "Error in continuity, IO\nFluxUt = 1000.000000, FluxTot = 500.000000\n"},
        StartCase{"no_start_up_discharge", kIn + kOut, "W 1 40.0 0.0 0.5\n", "", 1,
                  "Input error for W 1 in control: the discharge 0 m3/s gives the start-up no flow to begin from"},
        // k and epsilon of a discharge this small have no mean: the line
        // leaves out the figure without a value.
        StartCase{"start_up_discharge_too_small_for_its_turbulence",
                  "G 7 0 1 2 5 2 6 0 0 1e-300 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 1e-300 1.0 0.0 0.0\n",
                  "W 1 40.0 1e-300 0.5\n", "", 1,
                  "Input error for W 1 in control: the discharge 1e-300 m3/s gives the start-up no flow to begin from "
                  "(average k = 0.000000e+00, eps without a value); give the discharge the openings carry\n"},
        StartCase{"start_up_discharge_of_the_openings", kIn + kOut, "W 1 40.0 1.0 0.5\n", "", kNormalEnd,
                  "Solution converged\n"},
        // Openings given twice over the same cells: the later ones took the
        // cells, and the D records gave them nothing (no water moved, exit 0).
        StartCase{"openings_given_twice", kIn + kOut + kIn + kOut, kSteps, seriesOf("2 2"), -1,
                  "Error in G 7: for wall no: 3\nits cells overlap those of opening 1 on side 1\n"},
        StartCase{"openings_side_by_side", "G 7 0 1 2 3 2 6 0 0 0.5 1.0 0.0 0.0\nG 7 0 1 4 5 2 6 0 0 0.5 1.0 0.0 0.0\n" + kOut,
                  "", "", kNormalEnd, "Solution converged\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A bed above the start-up water surface.
// ---------------------------------------------------------------------------

// A groyne 0.3 m above the 0.5 m water level (nodes i 13..14, j 1..3): the
// start-up lowers its bed under a film of the fill depth and says how many
// node columns, the largest lowering and where; the plan file's Depth is the
// depth of that film, its bed level the groyne's.
TEST(BedAboveTheWater, IsLoweredWithAWordAndItsDepthIsTheGrids) {
    std::istringstream in(readFile(kFlume / "koordina"));
    std::string grid;
    for (int i, j; in >> i >> j;) {
        double x, y, z;
        in >> x >> y >> z;
        if (i >= 13 && i <= 14 && j <= 3) z = 0.8;
        char line[120];
        std::snprintf(line, sizeof line, "%d %d %f %f %f\n", i, j, x, y, z);
        grid += line;
    }
    std::string control = flumeControl(kIn + kOut);
    control.replace(control.find("F 48 0"), 6, "F 48 9");
    control.replace(control.find("K 1 2000 20"), 11, "K 1 20 20");
    Case c;
    c.file("control", control).file("koordina", grid);
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    const std::string log = c.boogie();
    const size_t at = log.find("Warning: the bed of 6 node columns lay less than 0.014286 m below the start-up water "
                               "surface or above it and was lowered to 0.014286 m below it\nThe largest lowering: ");
    ASSERT_NE(at, std::string::npos) << log;
    double lowering, from, to, surface;
    int i, j;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("The largest lowering: ", at),
                          "The largest lowering: %lf m, at node (%d,%d), from %lf m to %lf m under a water level of %lf m",
                          &lowering, &i, &j, &from, &to, &surface),
              6);
    EXPECT_TRUE(i >= 13 && i <= 14 && j >= 1 && j <= 3) << i << " " << j;
    EXPECT_EQ(from, 0.8);
    EXPECT_NEAR(to, surface - 0.014286, 1e-6);
    EXPECT_NEAR(lowering, from - to, 1e-6);
    // X1 X2 BED ... WL (10) Depth (11): a film over the groyne, water elsewhere.
    std::istringstream plan(c.read("tecplot2.dat"));
    std::string line;
    int overGroyne = 0;
    while (std::getline(plan, line)) {
        std::istringstream fields(line);
        std::vector<double> v;
        for (double x; fields >> x;) v.push_back(x);
        if (v.size() < 14) continue;
        EXPECT_GT(v[11], 0.0) << line;
        if (v[2] > v[10]) {
            ++overGroyne;
            EXPECT_NEAR(v[11], 0.014286, 1e-6) << line;
        }
    }
    EXPECT_EQ(overGroyne, 3);  // the points whose four corner nodes lie on the groyne
}

// Without W 2 (and upstream of its first cross-section) the start-up surface
// is the level of W 1 over the whole reach: a bed above it is lowered to the
// film of 0.01 m under it, with the same word, where it was flooded by a
// surface of its own 0.01 m above it (1.51 m against 0.83 m in the channel).
// A surface update that lowers a bed further to keep its minimum depth says
// so too; it had done so silently.
struct RaisedBed {
    const char* name;
    friend void PrintTo(const RaisedBed& r, std::ostream* os) { *os << r.name; }
    const char* example;
    std::string extra;       // appended to its control (without its W 2)
    int i1, i2, j1, j2;      // the raised nodes
    double bed, level;       // their bed; the level of W 1
    bool surfaceLowers;      // the run's surface update lowers a bed further
};

class BedAboveTheStage : public ::testing::TestWithParam<RaisedBed> {};

TEST_P(BedAboveTheStage, IsLoweredWithAWord) {
    const RaisedBed& p = GetParam();
    const std::filesystem::path example = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / p.example;
    std::istringstream in(readFile(example / "koordina"));
    std::string grid;
    for (int i, j; in >> i >> j;) {
        double x, y, z;
        in >> x >> y >> z;
        if (i >= p.i1 && i <= p.i2 && j >= p.j1 && j <= p.j2) z = p.bed;
        char line[120];
        std::snprintf(line, sizeof line, "%d %d %f %f %f\n", i, j, x, y, z);
        grid += line;
    }
    std::istringstream controlIn(readFile(example / "control"));
    std::string control;
    for (std::string line; std::getline(controlIn, line);)
        if (line.rfind("W 2 ", 0) != 0) control += line + "\n";
    Case c;
    c.file("control", control + p.extra).file("koordina", grid);
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    const std::string log = c.boogie();
    const int raised = (p.i2 - p.i1 + 1) * (p.j2 - p.j1 + 1);
    const std::string warning = "Warning: the bed of " + std::to_string(raised) +
                                " node columns lay less than 0.010000 m below the start-up water surface or above it "
                                "and was lowered to 0.010000 m below it\nThe largest lowering: ";
    const size_t at = log.find(warning);
    ASSERT_NE(at, std::string::npos) << log;
    double lowering, from, to, surface;
    int i, j;
    ASSERT_EQ(std::sscanf(log.c_str() + at + warning.size() - 22,
                          "The largest lowering: %lf m, at node (%d,%d), from %lf m to %lf m under a water level of %lf m",
                          &lowering, &i, &j, &from, &to, &surface),
              6);
    EXPECT_TRUE(i >= p.i1 && i <= p.i2 && j >= p.j1 && j <= p.j2) << i << " " << j;
    EXPECT_EQ(from, p.bed);
    EXPECT_NEAR(surface, p.level, 1e-6);
    EXPECT_NEAR(to, p.level - 0.01, 1e-6);
    EXPECT_EQ(log.find("Warning: the surface update lowered the bed of ") != std::string::npos, p.surfaceLowers) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Grids, BedAboveTheStage,
    ::testing::Values(RaisedBed{"flume", "flume", "K 1 20 20\n", 13, 14, 1, 3, 0.8, 0.5, false},
                      RaisedBed{"depth_averaged_channel", "channel2d", "", 15, 16, 5, 7, 1.5, 0.831989, true},
                      RaisedBed{"channel_in_3d", "channel2d", "F 44 0\nK 1 5 10\n", 15, 16, 5, 7, 1.5, 0.831989, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

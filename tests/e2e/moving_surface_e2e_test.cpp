// The transient free surface (F 36 1) continued from a converged flow by a
// series that raises the discharge and then holds it, with a downstream
// level or without one, run by the real `quird`: the surface ends on the
// steady profile of the held discharge at every node line, the end lines
// included, with no level alternating from one node line to the next, and
// the water the domain gained is what its end faces carried in the log. The steady profile is that of a converged
// run at the held discharge.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/controls.h"
#include "support/grid_files.h"
#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;
using morphtest::Surface;
using morphtest::surfaceOf;
using morphtest::waterOf;

namespace {

namespace fs = std::filesystem;

std::string exampleFile(const std::string& name) {
    return readFile(fs::path(QUIRD_SOURCE_DIR) / "examples" / "flume" / name);
}

// The bundled flume (3-D) at discharge q (m3/s), writing its result.
std::string flume(double q) {
    std::string control = exampleFile("control");
    const std::string keep = "F 48 10", openings = "1.0 1.0 0.0 0.0", w1 = "W 1 40.0 1.0 0.5";
    control.replace(control.find(keep), keep.size(), "F 48 0");
    char text[64];
    std::snprintf(text, sizeof text, "%g %g 0.0 0.0", q, q);
    for (std::size_t at = control.find(openings); at != std::string::npos; at = control.find(openings))
        control.replace(at, openings.size(), text);
    std::snprintf(text, sizeof text, "W 1 40.0 %g 0.5", q);
    control.replace(control.find(w1), w1.size(), text);
    return control;
}

// A depth-averaged reach of 1200 m, 24 m wide, on a slope of 0.0012 (61 x 7
// node lines, cells of 20 x 4 m), at discharge q (m3/s) and the downstream
// level 1.4 m over a bed at 0 there.
std::string reach(double q) {
    return "T reach\nF 2 WM\nF 44 1\nF 16 0.05\nF 24 7\nF 211 1e-5\nG 1 61 7 6 1\nG 3 0 20 40 60 80 100\n"
           "G 6 61 4 6 1.0 10.0\nW 1 30.0 " + std::to_string(q) + " 1.4\nK 1 3000 10\nK 2 1 1\nK 5 0 0 0 1 0 0\n"
           "W 2 3 1 30 61\n";
}
std::string reachGrid() {
    return koordinaText(61, 7, [](int i, int j) {
        const double x = 20.0 * (i - 1);
        return GridNode{x, 4.0 * (j - 1), 0.0012 * (1200.0 - x)};
    });
}

struct Raise {
    const char* name;
    friend void PrintTo(const Raise& r, std::ostream* os) { *os << r.name; }
    std::function<std::string(double)> control;
    std::string grid;
    double from, to;   // discharges, m3/s
    std::string series;
    std::string transient;  // the lines of the continued run
    double tolerance;       // m, at every node
    long steps;
    // Of the water that entered: the closure of the gain against the end
    // faces. The depth-averaged columns close to rounding; in 3-D the cells
    // below the top close their continuity as far as the inner iterations
    // of a step take them (5 iterations leave 2e-4, 20 leave 1.6e-5 on the
    // flume).
    double closure;
};

// The converged run at q in a fresh folder.
void converge(Case& c, const Raise& r, double q) {
    c.file("control", r.control(q)).file("koordina", r.grid);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    ASSERT_EQ(lastLineOf(c.boogie()), "Solution converged");
}

class LongMovingSurface : public ::testing::TestWithParam<Raise> {};

TEST_P(LongMovingSurface, EndsOnTheSteadyProfileOfTheHeldDischarge) {
    const Raise& r = GetParam();
    Case steady, run;
    converge(steady, r, r.to);
    converge(run, r, r.from);
    const Surface start = surfaceOf(run.read("koosurf")), want = surfaceOf(steady.read("koosurf"));
    std::string control = r.control(r.from);
    control.replace(control.find("F 2 WM"), 6, "F 2 XRWM");
    run.file("control", control + r.transient).file("timei", r.series);
    ASSERT_EQ(run.run(), kNormalEnd) << lastLineOf(run.boogie());
    const Surface got = surfaceOf(run.read("koosurf"));
    ASSERT_EQ(got.size(), want.size());

    // Every node on the steady surface; along the centre no deviation that
    // turns its sign from one node line to the next over the reach.
    double worst = 0.0;
    for (const auto& [at, n] : got) worst = std::max(worst, std::fabs(n.top - want.at(at).top));
    const int X = got.rbegin()->first.first, mid = got.rbegin()->first.second / 2 + 1;
    int turns = 0;
    for (int i = 2; i < X; ++i) {
        auto dev = [&](int a) { return got.at({a, mid}).top - want.at({a, mid}).top; };
        if ((dev(i) - dev(i - 1)) * (dev(i + 1) - dev(i)) < 0.0) ++turns;
    }
    // The water gained is what the logged end faces carried, step by step
    // (every step logs its line here).
    const std::vector<EndFaces> faces = loggedEndFaces(run.boogie());
    double carried = 0.0, entered = 0.0, dt = 0.0;
    std::sscanf(r.transient.c_str(), "F 33 %lf", &dt);
    for (const EndFaces& f : faces) {
        carried += (f.in - f.out) / 1000.0 * dt;
        entered += f.in / 1000.0 * dt;
    }
    double area = 0.0;  // of the plan: koosurf keeps 6 decimals of a level
    for (const auto& [at, n] : start) area = std::max(area, n.x * n.y);
    const double gained = waterOf(got) - waterOf(start);
    std::printf("%s: every node within %.4f m of the steady surface, %d of %d turns along the centre; water gained "
                "%.4f m3, carried by the end faces %.4f m3 in %zu steps (%.2e of the %.1f m3 that entered)\n",
                r.name, worst, turns, X - 2, gained, carried, faces.size(), std::fabs(gained - carried) / entered,
                entered);
    EXPECT_LT(worst, r.tolerance);
    EXPECT_LT(turns, (X - 2) / 2);
    EXPECT_EQ(faces.size(), static_cast<std::size_t>(std::lround(r.steps)));
    EXPECT_NEAR(gained, carried, r.closure * entered + 1e-6 * area);
}

INSTANTIATE_TEST_SUITE_P(
    LongRuns, LongMovingSurface,
    ::testing::Values(
        Raise{"depth_averaged_reach_held_at_its_outlet", reach, reachGrid(), 25.0, 50.0,
              "I 0 25 -1 -1 1.4\nI 600 50 -1 -1 1.4\nI 30000 50 -1 -1 1.4\n", "F 33 2 5\nF 36 1\nK 1 1000 10\n", 0.03,
              1000, 1e-6},
        // The last row before the held outlet hands its change to the held
        // line: the storage of the raise enters there, and at 40 s the
        // surface stands 10.2 mm off (6 mm before; 8 mm at 120 s, 7 mm before).
        Raise{"flume_raised_with_a_downstream_level", flume, exampleFile("koordina"), 1.0, 1.3,
              "I 0 1.0 1.0 -1 0.5\nI 20 1.3 1.3 -1 0.5\nI 5000 1.3 1.3 -1 0.5\n",
              "F 33 0.2 20\nF 36 1\nK 1 200 20\nF 1 D\n", 0.0125, 200, 1e-4},
        // Without a level in the series the outlet holds W 1's level, as the
        // steady run does: a free outlet ran to its normal depth (the reach
        // ended 18 cm low) or, with both discharges given, kept the water it
        // started with (the flume 5 cm low).
        Raise{"depth_averaged_reach_without_a_downstream_level", reach, reachGrid(), 25.0, 50.0,
              "I 0 25 -1 -1 -1\nI 600 50 -1 -1 -1\nI 30000 50 -1 -1 -1\n", "F 33 2 5\nF 36 1\nK 1 1000 10\n", 0.03,
              1000, 1e-6},
        Raise{"flume_raised_without_a_downstream_level", flume, exampleFile("koordina"), 1.0, 1.3,
              "I 0 1.0 1.0 -1 -1\nI 20 1.3 1.3 -1 -1\nI 5000 1.3 1.3 -1 -1\n", "F 33 0.2 20\nF 36 1\nK 1 200 20\nF 1 D\n",
              0.0125, 200, 1e-4},
        // Steps of 0.6 s: a Courant number dt (sqrt(g h) + |u|) / dx of 1.9.
        Raise{"flume_raised_in_long_steps", flume, exampleFile("koordina"), 1.0, 1.3,
              "I 0 1.0 1.0 -1 0.5\nI 20 1.3 1.3 -1 0.5\nI 5000 1.3 1.3 -1 0.5\n",
              "F 33 0.6 20\nF 36 1\nK 1 66 20\nF 1 D\n", 0.0125, 66, 1e-4},  // the README: 11.6 mm
        Raise{"flume_raised_slowly_with_a_downstream_level", flume, exampleFile("koordina"), 1.0, 1.25,
              "I 0 1.0 1.0 -1 0.5\nI 15 1.25 1.25 -1 0.5\nI 5000 1.25 1.25 -1 0.5\n",
              "F 33 0.2 5\nF 36 1\nK 1 350 20\nF 1 D\n", 0.01, 350, 1e-3}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps of 0.7 s (a Courant number of 2.3) are too long for the surface:
// its moves undo those of the step before, step after step, by some
// centimetres, and the run ended 0 on whichever half of that swing its last
// step left (4.7 cm below the steady surface; 30 cm at 0.75 s). It ends as a
// numerical failure once ten steps in a row have swung.
TEST(LongMovingSurfaceSteps, TooLongForTheSurfaceEndAsAFailure) {
    const Raise r{"flume", flume, exampleFile("koordina"), 1.0, 1.3, "", "", 0.0, 0, 0.0};
    Case run;
    converge(run, r, 1.0);
    std::string control = flume(1.0);
    control.replace(control.find("F 2 WM"), 6, "F 2 XRWM");
    run.file("control", control + "F 33 0.7 20\nF 36 1\nK 1 57 20\n")
        .file("timei", "I 0 1.0 1.0 -1 0.5\nI 20 1.3 1.3 -1 0.5\nI 5000 1.3 1.3 -1 0.5\n");
    EXPECT_EQ(run.run(), 3);
    const std::string log = run.boogie();
    // Ten steps in a row (from step 4: the continued flow's pressure takes
    // the weight of the water at the start, so the first steps no longer jolt).
    const std::size_t said = log.find("Error, the surface moves of time steps ");
    ASSERT_NE(said, std::string::npos) << log;
    int first = 0, last = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + said, "Error, the surface moves of time steps %d to %d", &first, &last), 2);
    EXPECT_EQ(last - first, 9);
    EXPECT_LE(last, 57);
    EXPECT_NE(log.find("each undid those of the step before", said), std::string::npos) << log.substr(said, 300);
    EXPECT_EQ(lastLineOf(log), "Run ended after a numerical failure: Surface moves up and down from step to step");
}

}  // namespace

namespace {

// The transient free surface continued from a converged flow where the
// water crosses a block joint, enters or leaves beside the ends, or where
// the outflow is forced faster than the water arrives: a run that ends 0
// stands on the steady surface of its discharges, its sections carry them
// and its water changed by what its faces and openings brought; a step
// whose flow no longer carries its water ends the run 3 at that step.

// A T of two blocks: the main block (10 node lines, 2 m wide) ends blind;
// the water turns through its side wall j = 1 into the side block (10 node
// lines, 4 m wide, cells of 1 m) and leaves at the side block's far end.
std::string tGrid() {
    std::string s;
    char line[120];
    for (int i = 1; i <= 20; ++i)
        for (int j = 1; j <= 5; ++j) {
            const double x = i <= 10 ? i - 1.0 : j + 1.0, y = i <= 10 ? 0.5 * (j - 1) : 10.0 - i;
            std::snprintf(line, sizeof line, "%d %d %.6f %.6f 0.0\n", i, j, x, y);
            s += line;
        }
    return s;
}
std::string tControl(double) {
    return "T two-block T\nF 2 WM\nF 20 1\nF 48 0\nG 1 20 5 6 1\nG 3 0.0 10.0 25.0 45.0 70.0 100.0\nG 6 20 3 6 1.0 1.0\n"
           "G 7 0 1 2 5 2 6 0 0 0.35 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 0.35 1.0 0.0 0.0\nW 1 40.0 0.35 0.5\nW 2 0\n"
           "W 3 1 10 4\nK 1 3000 20\nK 2 0 1\n";
}

// The flume with a side opening of 0.3 m3/s beside node lines 8 to 10 (an
// inflow through wall j = 1, or an outflow), the downstream end carrying
// the balance.
std::string sideFlume(bool inflow) {
    std::string control = flume(1.0);
    const std::string out = "G 7 1 -1 2 5 2 6 0 0 1 1 0.0 0.0";
    control.replace(control.find(out), out.size(),
                    inflow ? "G 7 1 -1 2 5 2 6 0 0 1.3 1.0 0.0 0.0\nG 7 0 2 8 10 2 6 0 0 0.3 0.0 1.0 0.0"
                           : "G 7 1 -1 2 5 2 6 0 0 0.7 1.0 0.0 0.0\nG 7 1 2 8 10 2 6 0 0 0.3 0.0 -1.0 0.0");
    return control;
}

struct Step {
    const char* name;
    friend void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }
    std::function<std::string(double)> control;  // the converged start (and the steady target) at q
    std::string grid;
    double from, to;  // m3/s
    std::string series, transient;
    int status;
    std::string error;   // the start of the line that ends a failed run
    double tolerance;    // m, every node of a run that ends 0 from the steady surface of `to`
    int firstSection, lastSection;  // the sections that carry the whole discharge
    double sectionsOff;              // within this share of it
    double side;         // m3/s that the side openings bring
};

class LongSurfaceSteps : public ::testing::TestWithParam<Step> {};

TEST_P(LongSurfaceSteps, KeepTheirWaterOrEndAsAFailure) {
    const Step& s = GetParam();
    auto start = [&](Case& c, double q) {
        c.file("control", s.control(q)).file("koordina", s.grid);
        ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
        ASSERT_EQ(lastLineOf(c.boogie()), "Solution converged");
    };
    Case steady, run;
    start(run, s.from);
    if (s.to != s.from) start(steady, s.to);
    Case& target = s.to != s.from ? steady : run;
    const Surface before = surfaceOf(run.read("koosurf")), want = surfaceOf(target.read("koosurf"));
    std::string control = s.control(s.from);
    control.replace(control.find("F 2 WM"), 6, "F 2 XRWM");
    run.file("control", control + s.transient).file("timei", s.series);
    const int status = run.run();
    const std::string log = run.boogie();
    ASSERT_EQ(status, s.status) << lastLineOf(log);
    if (s.status != kNormalEnd) {
        EXPECT_NE(log.find("\n" + s.error), std::string::npos) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        return;
    }
    const Surface got = surfaceOf(run.read("koosurf"));
    double worst = 0.0;
    for (const auto& [at, n] : got) worst = std::max(worst, std::fabs(n.top - want.at(at).top));
    // The sections, from the face fluxes of `result`.
    std::map<int, double> sections;
    for (const ResultCell& c : resultCells(run.read("result"))) sections[c.i] += c.v[6];
    const double whole = sections.at(1);
    double off = 0.0;
    for (int i = s.firstSection; i <= s.lastSection; ++i) off = std::max(off, std::fabs(sections.at(i) / whole - 1.0));
    double carried = 0.0, dt = 0.0;
    std::sscanf(s.transient.c_str(), "F 33 %lf", &dt);
    const std::vector<EndFaces> faces = loggedEndFaces(log);
    for (const EndFaces& f : faces) carried += (f.in - f.out) / 1000.0 * dt;
    carried += s.side * dt * static_cast<double>(faces.size());
    std::printf("%s: every node within %.4f m of the steady surface, sections off by %.1f %%\n", s.name, worst,
                100.0 * off);
    EXPECT_LT(worst, s.tolerance);
    EXPECT_LT(off, s.sectionsOff);
    if (s.grid == tGrid()) return;  // the water of a T is not that of a rectangle of nodes
    const double gained = waterOf(got) - waterOf(before);
    std::printf("%s: water gained %.4f m3, brought by the faces and openings %.4f m3\n", s.name, gained, carried);
    EXPECT_NEAR(gained, carried, 0.01 + 1e-3 * std::fabs(carried));
}

INSTANTIATE_TEST_SUITE_P(
    LongRuns, LongSurfaceSteps,
    ::testing::Values(
        // The joint row took its inflow from the seam, which carries none:
        // 0.0065 m3 lost a step, the surface 3.7 cm low after 30 s, the
        // sections of the side block 14 % off.
        Step{"t_of_two_blocks_at_a_held_discharge", tControl, tGrid(), 0.35, 0.35,
             "I 0 0.35 0.35 -1 0.5\nI 5000 0.35 0.35 -1 0.5\n", "F 33 0.1 20\nF 36 1\nK 1 100 20\nF 1 D\n", 0, "",
             0.004, 11, 19, 0.045, 0.0},  // the README: 1.0 mm, 1.3 %
        // The end rows took the I records' discharges (the outflow that of
        // opening 1): 15 cm of water before the outlet after 30 s, or the
        // run diverged beside a side outflow.
        Step{"d_records_beside_a_side_inflow", [](double) { return sideFlume(true); }, exampleFile("koordina"), 1.0,
             1.0, "I 0 1 1 -1 0.5\nD 0 1 1.3 0.3 0 0 0 0 0 0 0\nI 5000 1 1 -1 0.5\nD 5000 1 1.3 0.3 0 0 0 0 0 0 0\n",
             "F 33 0.1 20\nF 36 1\nK 1 150 20\nF 1 D\n", 0, "", 0.03, 1, 7, 0.03, 0.3},
        Step{"d_records_beside_a_side_outflow", [](double) { return sideFlume(false); }, exampleFile("koordina"), 1.0,
             1.0, "I 0 1 1 -1 0.5\nD 0 1 0.7 0.3 0 0 0 0 0 0 0\nI 5000 1 1 -1 0.5\nD 5000 1 0.7 0.3 0 0 0 0 0 0 0\n",
             "F 33 0.1 20\nF 36 1\nK 1 150 20\nF 1 D\n", 0, "", 0.03, 1, 7, 0.03, -0.3},
        // Both discharges raised to 2 m3/s within 3 s: the storage of the
        // raise can enter only through the held outlet line. The last row
        // handed part of its drain to the node line before the outlet, which
        // sank into a hole, the outlet cells ran inwards and the run ended 3
        // at step 43 ("the cells before the outlet carry 194 kg/s into the
        // domain"); now it stands within 1.6 cm of the steady surface after
        // 60 s, its sections within 0.2 %.
        Step{"outflow_raised_with_the_inflow_before_the_water_arrives", flume, exampleFile("koordina"), 1.0, 2.0,
             "I 0 1 1 -1 0.5\nI 3 2 2 -1 0.5\nI 5000 2 2 -1 0.5\n", "F 33 0.1 20\nF 36 1\nK 1 600 20\nF 1 D\n",
             0, "", 0.025, 1, 21, 0.01, 0.0},
        // The outflow alone raised to 2 m3/s: the held line feeds what the
        // inflow does not bring, and it leaves again, step after step.
        Step{"outflow_forced_beyond_the_inflow", flume, exampleFile("koordina"), 1.0, 1.0,
             "I 0 1 1 -1 0.5\nI 3 1 2 -1 0.5\nI 5000 1 2 -1 0.5\n", "F 33 0.1 5\nF 36 1\nK 1 300 20\nF 1 D\n", 3,
             "Error, time step 217: the held level of the outlet line has fed the domain for 216 steps", 0.0, 0, 0,
             0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

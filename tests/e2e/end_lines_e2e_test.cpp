// The moving surfaces of the depth-averaged model at their ends, run by the
// real `quird`:
// - the transient free surface (F 36 1) of examples/channel2d continued from
//   its steady flow at the same or a raised discharge ends on the steady
//   profile at every node line, the last interior one before the held outlet
//   included (it stood on a bump that grew with the outlet Froude number,
//   16 cm at 60 m3/s);
// - the transient morphology road of examples/transient2d under the
//   pressure-based update after every step (F 36 2) with a hydrograph that
//   raises the upstream level: the surface stays at the held level and the
//   bed moves as the account says; a step that loses its upstream level or
//   whose bed change fails under that surface ends the run as a failure.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/grid_files.h"
#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;
using morphtest::Surface;
using morphtest::surfaceOf;

namespace {

const std::filesystem::path kExamples = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples";

std::string channelControl(double q) {
    std::string control = readFile(kExamples / "channel2d" / "control");
    control.replace(control.find("F 2 W\n"), 6, "F 2 WM\n");
    const std::string w1 = "W 1 30.0 30.0";
    control.replace(control.find(w1), w1.size(), "W 1 30.0 " + std::to_string(q));
    return control;
}

// The steady surface of examples/channel2d at discharge q in `c`.
Surface steadyChannel(Case& c, double q) {
    c.file("control", channelControl(q)).file("koordina", readFile(kExamples / "channel2d" / "koordina"));
    EXPECT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    return surfaceOf(c.read("koosurf"));
}

struct Held {
    const char* name;
    friend void PrintTo(const Held& h, std::ostream* os) { *os << h.name; }
    double from, to;  // m3/s; raised over the first 60 s
};

class LongChannelEndLines : public ::testing::TestWithParam<Held> {};

// Outlet Froude numbers 0.42, 0.63 and 0.84; 300 steps of 2 s (a Courant
// number of 0.4). Every node within 1.5 cm of the steady surface (measured:
// 2.3 to 7.7 mm, the most raised to 60 m3/s; 9.7 mm at the last interior
// line at 60 m3/s while the last row handed half its change to that line,
// which stood 1.1, 9.0 and 16 cm high at 30, 50 and 60 m3/s when the end
// cells read the mean of their corners), and the water the run
// gained is what its logged end faces carried.
TEST_P(LongChannelEndLines, EndOnTheSteadyProfile) {
    const Held& h = GetParam();
    Case steady, run;
    const Surface want = steadyChannel(steady, h.to);
    const Surface start = steadyChannel(run, h.from);
    std::string control = channelControl(h.from);
    control.replace(control.find("F 2 WM"), 6, "F 2 XRWM");
    char series[160];
    std::snprintf(series, sizeof series, "I 0 %g -1 -1 -1\nI 60 %g -1 -1 -1\nI 100000 %g -1 -1 -1\n", h.from, h.to,
                  h.to);
    run.file("control", control + "F 33 2 5\nF 36 1\nK 1 300 10\n").file("timei", series);
    ASSERT_EQ(run.run(), kNormalEnd) << lastLineOf(run.boogie());
    const Surface got = surfaceOf(run.read("koosurf"));
    ASSERT_EQ(got.size(), want.size());
    const int X = got.rbegin()->first.first;
    double worst = 0.0, lastInterior = 0.0, inflowLine = 0.0;
    for (const auto& [at, n] : got) {
        const double off = std::fabs(n.top - want.at(at).top);
        worst = std::max(worst, off);
        if (at.first == X - 1) lastInterior = std::max(lastInterior, off);
        if (at.first == 1) inflowLine = std::max(inflowLine, off);
    }
    double carried = 0.0;
    for (const EndFaces& f : loggedEndFaces(run.boogie())) carried += (f.in - f.out) / 1000.0 * 2.0;
    const double gained = morphtest::waterOf(got) - morphtest::waterOf(start);
    std::printf("%s: every node within %.4f m of the steady surface (the last interior line %.4f, the inflow line "
                "%.4f); water gained %.3f m3, carried %.3f m3\n",
                h.name, worst, lastInterior, inflowLine, gained, carried);
    EXPECT_LT(worst, 0.015);
    // koosurf keeps 6 decimals of a level over 18000 m2 of plan.
    EXPECT_NEAR(gained, carried, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Discharges, LongChannelEndLines,
                         ::testing::Values(Held{"held_at_30", 30.0, 30.0}, Held{"held_at_45", 45.0, 45.0},
                                           Held{"held_at_60", 60.0, 60.0}, Held{"raised_from_30_to_60", 30.0, 60.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// examples/transient2d under F 36 2: 30 -> 60 m3/s within 90 s, the
// concentration 1.26e-3 of the inflow held.
struct Road {
    const char* name;
    friend void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }
    const char* lines;   // added to control
    const char* series;  // timei
    int status;
    const char* failure;  // the line of the failed step (a prefix), for status 3
};

const char* kRise = "I 0 30 -1 1.4206 -1 0.00126\nI 90 60 -1 1.8211 -1 0.00126\nI 100000 60 -1 1.8211 -1 0.00126\n";

class LongMorphologySurface : public ::testing::TestWithParam<Road> {};

// The surface jumped to the pressure of each step's single outer pass: it
// swung by metres while the discharge rose, the node line beside the held
// upstream line ended at 0.74 m against 1.82 m, the surface update lowered
// the bed under the troughs and 91 bed cells could not take their change,
// and the run ended 0. Each step now takes the share of the change that a
// long wave allows; a step that still loses the upstream level, or whose
// bed change fails under that surface, ends the run 3 naming the step.
TEST_P(LongMorphologySurface, KeepsTheHeldLevelOrEndsAsAFailure) {
    const Road& r = GetParam();
    Case run;
    run.file("control", readFile(kExamples / "transient2d" / "control") + "F 36 2\n" + r.lines)
        .file("koordina", readFile(kExamples / "transient2d" / "koordina"))
        .file("timei", r.series);
    ASSERT_EQ(run.run(), r.status) << lastLineOf(run.boogie());
    const std::string log = run.boogie();
    if (r.status != kNormalEnd) {
        EXPECT_NE(log.find(r.failure), std::string::npos) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        EXPECT_EQ(lastLineOf(log).rfind("Run ended after a numerical failure: ", 0), 0u) << lastLineOf(log);
        EXPECT_NE(log.find("koosurf not written after a numerical failure"), std::string::npos);
        return;
    }
    EXPECT_EQ(log.find("Error in bed change"), std::string::npos);
    const Surface got = surfaceOf(run.read("koosurf"));
    double off = 0.0;
    for (const auto& [at, n] : got)
        if (at.first == 2) off = std::max(off, std::fabs(n.top - 1.8211));
    // The last report: In, Out, SuspCh, Bedch., Bedmove, ContDef, MoveDef.
    const std::size_t at = log.rfind("\nSum: ");
    ASSERT_NE(at, std::string::npos);
    double in, out, susp, bed, move, contDef, moveDef;
    ASSERT_EQ(std::sscanf(log.c_str() + at + 6, "%le %le %le %le %le %le %le", &in, &out, &susp, &bed, &move, &contDef,
                          &moveDef),
              7);
    std::printf("%s: node line 2 within %.4f m of the held 1.8211 m; ContDef %.2e, MoveDef %.2e of %.1f m3 in\n",
                r.name, off, contDef, moveDef, in);
    EXPECT_LT(off, 0.03);  // the slope of one 20 m cell and the eroded bed (the held bed: 1.1 cm)
    EXPECT_LT(std::fabs(contDef), 1e-8 * in);
    if (std::string(r.lines).find("F 68 5") == std::string::npos) {
        EXPECT_LT(std::fabs(moveDef), 1e-8 * in);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hydrographs, LongMorphologySurface,
    ::testing::Values(
        Road{"levels_rising_with_the_discharge", "", kRise, kNormalEnd, ""},
        Road{"bed_held", "F 68 5\n", kRise, kNormalEnd, ""},
        Road{"without_levels", "",
             "I 0 30 -1 -1 -1 0.00126\nI 90 60 -1 -1 -1 0.00126\nI 100000 60 -1 -1 -1 0.00126\n", kNormalEnd, ""},
        // 60 s steps of two inner iterations, the discharge five times and
        // the level raised by 1.6 m in one step: the surface beside the held
        // line stands 0.94 m below it in the second step.
        Road{"level_lost_in_long_steps", "F 33 60 2\n",
             "I 0 30 -1 1.4206 -1 0.00126\nI 60 150 -1 3.0 -1 0.00126\nI 100000 150 -1 3.0 -1 0.00126\n", 3,
             "Error, time step 2: the surface at node (2,"},
        // A fifth of the inflow sediment, which the bed layer alone (F 303 3)
        // only settles: the deposit reaches the moving surface.
        Road{"deposit_without_room", "F 37 2\nF 303 3\nF 33 120 5\n",
             "I 0 30 -1 -1 -1 0.2\nI 100000 30 -1 -1 -1 0.2\n", 3, "bed cells went beyond what their corners can take"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

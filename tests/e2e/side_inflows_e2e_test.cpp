// Side openings of grids of blocks and side inflows under a hydrograph,
// run by the real `quird`. A side opening on a wall that a block joins
// carries its water where its cells lie beside the joint (3-D and the
// plane, the surface moved by the pressure or by the columns' continuity),
// and one that takes cells of the joint is refused at the start. An `I`
// hydrograph on a grid whose water enters through a side (its upstream
// face closed) drives that side inflow, and the outflow follows it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/result_fluxes.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

// The face fluxes of a run's `result`: the levels' (3-D) or the plane's.
struct Carried {
    Fluxes q;
    bool plane;

    double section(int i) const { return plane ? q.planeSection(i) : q.section(i); }
    // What side opening (side, a1..a2) brings into the domain, kg/s.
    double side(int side, int a1, int a2) const {
        const int face = side > 0 ? 1 : q.Y;
        double s = 0.0;
        for (int i = a1; i <= a2; ++i) {
            if (plane) s += q.f(1, i, face, 0);
            for (int k = 2; k <= q.Z && !plane; ++k) s += q.f(1, i, face, k);
        }
        return side > 0 ? s : -s;
    }
};

Carried carriedBy(const Case& c, bool plane) { return {fluxesOf(c.read("result")), plane}; }

// A case's control with `road` (its passes or time steps and surface mode)
// in place of its K 1 line.
std::string withRoad(std::string control, const std::string& road) {
    const std::size_t k1 = control.find("K 1 ");
    control.replace(k1, control.find('\n', k1) - k1 + 1, road);
    return control;
}

// The continued run of a converged case: the flow read back (X R) on `road`.
std::string continued(std::string control, const std::string& road) {
    control.replace(control.find("F 2 WM"), 6, "F 2 XRWM");
    return withRoad(control, road);
}

// ---------------------------------------------------------------------------
// A T of two blocks: the main block (8 node lines, 7 m long, 1.5 m wide,
// its end closed) and a branch of 5 node lines joined to its wall j = 1
// (W 3 1 8 3) or j = 4 (W 3 1 8 -3) along the cells i = 3..5; 0.3 m3/s
// enters the main block's upstream face, 0.4 m3/s leaves the branch's end,
// and the side opening brings 0.1 m3/s.
// ---------------------------------------------------------------------------

struct Tee {
    bool lowWall;  // the branch joins the wall j = 1

    std::string koordina() const {
        std::string s;
        char line[100];
        for (int i = 1; i <= 13; ++i)
            for (int j = 1; j <= 4; ++j) {
                double x = i - 1.0, y = 0.5 * (j - 1);
                if (i > 8) {
                    x = lowWall ? j : 5.0 - j;
                    y = lowWall ? -0.8 * (i - 8) : 1.5 + 0.8 * (i - 8);
                }
                std::snprintf(line, sizeof line, "%d %d %g %g 0.0\n", i, j, x, y);
                s += line;
            }
        return s;
    }
    std::string control(const std::string& opening, bool plane) const {
        return std::string("T tee\nF 2 WM\nF 48 0\n") + (plane ? "F 44 1\n" : "") +
               "G 1 13 4 5 2\nG 3 0 25 50 75 100\nG 6 13 3 5 1.0 1.0\nG 7 0 1 2 4 2 5 0 0 0.3 1.0 0.0 0.0\n" +
               opening + "\nG 7 1 -1 2 4 2 5 0 0 0.4 1.0 0.0 0.0\nW 1 40.0 0.3 0.5\nW 2 0\n" +
               (lowWall ? "W 3 1 8 3\n" : "W 3 1 8 -3\n") + "K 1 400 20\nK 2 1 1\n";
    }
};

struct Beside {
    const char* name;
    friend void PrintTo(const Beside& b, std::ostream* os) { *os << b.name; }
    Tee tee;
    int side, a1, a2;  // the opening: 0.1 m3/s in through side `side`, cells a1..a2
    bool plane;
    bool movingSurface;  // continued under F 36 1
};

class SideOpeningsOfBlocks : public ::testing::TestWithParam<Beside> {};

// Before, the side cells of a joined wall were scaled as one with the
// joint's flux: the opening carried nothing, and the first surface update
// ended the run 3 ("Error in continuity-ssimple", Fluxes 300 in, 400 out).
TEST_P(SideOpeningsOfBlocks, CarryTheirWaterBesideAJoint) {
    const Beside& p = GetParam();
    char opening[80];
    std::snprintf(opening, sizeof opening, "G 7 0 %d %d %d 2 5 0 0 0.1 0.0 0.0 0.0", p.side, p.a1, p.a2);
    Case c;
    c.file("control", p.tee.control(opening, p.plane)).file("koordina", p.tee.koordina());
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    ASSERT_EQ(lastLineOf(c.boogie()), "Solution converged");
    double tolerance = 0.5;  // kg/s, the convergence of the steady run
    if (p.movingSurface) {
        c.file("control", continued(p.tee.control(opening, p.plane), "K 1 30 10\nF 33 0.1 10\nF 36 1\n"));
        ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
        tolerance = 20.0;  // the columns store what the sections do not pass yet: 5 %
    }
    const Carried r = carriedBy(c, p.plane);
    EXPECT_NEAR(r.side(p.side, p.a1, p.a2), 100.0, p.movingSurface ? 1.0 : 0.01);
    // Under the moving surface the ends carry what the flow brings them.
    EXPECT_NEAR(r.section(1), 300.0, p.movingSurface ? tolerance : 1e-6);
    // The branch carries what entered the main block, its end what G 7 gives.
    for (int i = 9; i <= 12; ++i) {
        const double side = p.a1 > 8 && p.a1 <= i ? r.side(p.side, p.a1, std::min(i, p.a2)) : 0.0;
        EXPECT_NEAR(r.section(i), 300.0 + side + (p.a1 > 8 ? 0.0 : 100.0), tolerance) << "section " << i;
    }
    EXPECT_NEAR(r.section(13), 400.0, p.movingSurface ? tolerance : 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, SideOpeningsOfBlocks,
    ::testing::Values(Beside{"main_block_wall_of_the_joint", {true}, 2, 6, 8, false, false},
                      Beside{"branch_wall", {true}, 2, 10, 12, false, false},
                      Beside{"main_block_wall_of_the_joint_off_the_other_wall", {false}, -2, 6, 8, false, false},
                      Beside{"wall_across_from_the_joint", {true}, -2, 3, 5, false, false},
                      Beside{"plane_main_block_wall_of_the_joint", {true}, 2, 6, 8, true, false},
                      Beside{"plane_off_the_other_wall", {false}, -2, 6, 8, true, false},
                      Beside{"moving_surface_main_block_wall_of_the_joint", {true}, 2, 6, 8, false, true},
                      Beside{"moving_surface_plane_off_the_other_wall", {false}, -2, 6, 8, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An opening whose cells lie in the joint would pass water through the
// faces that carry the joint: refused at the start, by its number, wall
// and joint, on both roads.
TEST(SideOpeningsOfBlocks, InTheJointAreRefusedNamingItsWallAndJoint) {
    const struct {
        Tee tee;
        const char* opening;
        bool plane;
        const char* line;
    } cases[] = {
        {{true}, "G 7 0 2 4 6 2 5 0 0 0.1 0.0 0.0 0.0", false,
         "Error in G 7: opening 2 (side 2) takes the cells i = 4 to 6 of the wall j = 1, and the cells i = 4 to 5 of "
         "them lie in the joint of W 3 block 1 (its first cell row i = 9 joins the host cells i = 3 to 5 of that "
         "wall): no water enters or leaves the grid through a joint; give the opening the cells of the wall beside "
         "the joint"},
        {{false}, "G 7 0 -2 5 7 2 5 0 0 0.1 0.0 0.0 0.0", true,
         "Error in G 7: opening 2 (side -2) takes the cells i = 5 to 7 of the wall j = 4, and the cells i = 5 to 5 of "
         "them lie in the joint of W 3 block 1"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.opening);
        Case c;
        c.file("control", t.tee.control(t.opening, t.plane)).file("koordina", t.tee.koordina());
        EXPECT_EQ(c.run(), 1);
        EXPECT_EQ(lastLineOf(c.boogie()).rfind(t.line, 0), 0u) << lastLineOf(c.boogie());
    }
}

// ---------------------------------------------------------------------------
// A hydrograph of I records on grids whose water enters through a side:
// a channel cut in two blocks (a square block of 7 by 7 node lines, 3 m
// wide, fed through its wall j = 7, its wall j = 1 joined to a block of 8
// node lines that carries the water on) and a flume of one block fed
// through its wall j = 1 beside its first five cells; the upstream faces
// closed (F 7 C). Continued from the steady flow, the inflow rises from Q0
// to 1.5 Q0 in 20 s; after 4 s it is 1.1 Q0.
// ---------------------------------------------------------------------------

std::string cutChannelGrid() {
    std::string s;
    char line[100];
    for (int i = 1; i <= 15; ++i)
        for (int j = 1; j <= 7; ++j) {
            const double x = i <= 7 ? 0.5 * (i - 1) : 0.5 * (j - 1), y = i <= 7 ? 0.5 * (j - 1) : -0.5 * (i - 7);
            std::snprintf(line, sizeof line, "%d %d %g %g 0.0\n", i, j, x, y);
            s += line;
        }
    return s;
}

std::string cutChannel(bool plane) {
    return std::string("T cut channel\nF 2 WM\nF 7 C\nF 48 0\n") + (plane ? "F 44 1\n" : "") +
           "G 1 15 7 6 1\nG 3 0 20 40 60 80 100\nG 6 15 4 6 1.0 1.0\nG 7 0 -2 2 7 2 6 0 0 0.35 0.0 -1.0 0.0\n"
           "G 7 1 -1 2 7 2 6 0 0 0.35 1.0 0.0 0.0\nW 1 40.0 0.35 0.4\nW 2 0\nW 3 1 7 2\nK 1 2000 20\nK 2 0 1\n";
}

std::string sideFedFlume() {
    std::string control = readFile(std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/flume/control");
    const std::string in = "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0";
    control.replace(control.find(in), in.size(), "G 7 0 2 2 6 2 6 0 0 1.0 0.0 1.0 0.0\nF 7 C");
    control.replace(control.find("F 48 10"), 7, "F 48 0");
    return control;
}

struct Hydrograph {
    const char* name;
    friend void PrintTo(const Hydrograph& h, std::ostream* os) { *os << h.name; }
    std::string control, grid;
    bool plane;
    int side, a1, a2;  // the side inflow
    double q0;         // m3/s
    int mode;          // F 36
    int lastSection;   // the sections from the side inflow's last cell on carry the whole discharge
    bool sediment = false;  // on the transient morphology road, whose passes follow the series
};

class SideInflowHydrographs : public ::testing::TestWithParam<Hydrograph> {};

// Before, the records' inflow went to the upstream face, which brings no
// water, the outflow followed it: under F 36 0 and 2 the first pass ended 3
// ("Fluxes: 0.000000 700.875000"), under F 36 1 the grid drained.
TEST_P(SideInflowHydrographs, DriveTheSideInflowAndTheOutflowFollows) {
    const Hydrograph& p = GetParam();
    Case c;
    c.file("control", p.control).file("koordina", p.grid);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    ASSERT_EQ(lastLineOf(c.boogie()), "Solution converged");
    char road[160];
    std::snprintf(road, sizeof road, "K 1 20 10\nF 33 0.2 10\nF 36 %d\n%s", p.mode,
                  p.sediment ? "F 37 1\nF 41 0.3\nS 1 0.0002 0.02\nN 0 1 1.0\nB 0 0 0 0 0\nI 1 0.01\n" : "");
    const char* concentration = p.sediment ? " 0.0001" : "";
    char series[120];
    std::snprintf(series, sizeof series, "I 0 %g -1 -1 -1%s\nI 20 %g -1 -1 -1%s\n", p.q0, concentration,
                  1.5 * p.q0, concentration);
    std::string control = continued(p.control, road);
    if (p.sediment) control.replace(control.find("F 2 XRWM"), 8, "F 2 XRWISM");
    c.file("control", control).file("timei", series);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    EXPECT_EQ(occurrences(c.boogie(), "is not imposed"), 0u);
    const Carried r = carriedBy(c, p.plane);
    const double q = 1000.0 * 1.1 * p.q0;  // kg/s at 4 s
    EXPECT_NEAR(r.side(p.side, p.a1, p.a2), q, 1e-3 * q);
    // The outlet carries the records' outflow; under the plane's moving surface
    // the written outlet face is what left in the last step, that outflow less
    // what the outlet's node line took up.
    EXPECT_NEAR(r.section(r.q.X), q, (p.plane && p.mode == 1 ? 0.01 : 1e-6) * q);
    // The columns of the moving surface store some of the rising inflow, or
    // give some up before the outlet, which carries the records' outflow at
    // once: as much as when the same water enters through the upstream face.
    // The passes of the morphology road converge their steps less far.
    const double off = p.mode == 1 ? 0.15 : p.sediment ? 5e-3 : 1e-3;
    for (int i = p.lastSection; i < r.q.X; ++i) EXPECT_NEAR(r.section(i), q, off * q) << "section " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Series, SideInflowHydrographs,
    ::testing::Values(Hydrograph{"cut_channel", cutChannel(false), cutChannelGrid(), false, -2, 2, 7, 0.35, 0, 8},
                      Hydrograph{"cut_channel_moving_surface", cutChannel(false), cutChannelGrid(), false, -2, 2, 7,
                                 0.35, 1, 8},
                      Hydrograph{"cut_channel_surface_every_step", cutChannel(false), cutChannelGrid(), false, -2, 2,
                                 7, 0.35, 2, 8},
                      Hydrograph{"cut_channel_transient_sediment_road", cutChannel(false), cutChannelGrid(), false,
                                 -2, 2, 7, 0.35, 0, 8, true},
                      Hydrograph{"cut_channel_plane", cutChannel(true), cutChannelGrid(), true, -2, 2, 7, 0.35, 0, 8},
                      Hydrograph{"cut_channel_plane_moving_surface", cutChannel(true), cutChannelGrid(), true, -2, 2,
                                 7, 0.35, 1, 8},
                      Hydrograph{"one_block", sideFedFlume(),
                                 readFile(std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/flume/koordina"), false,
                                 2, 2, 6, 1.0, 0, 6},
                      Hydrograph{"one_block_moving_surface", sideFedFlume(),
                                 readFile(std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/flume/koordina"), false,
                                 2, 2, 6, 1.0, 1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Where no inflow opening lies on the upstream face or a side (the water
// enters through the bed), the records' inflow has no opening to drive:
// refused at the start, naming the D records that give the openings their
// discharges; with those the run is accepted.
TEST(SideInflowHydrographs, WithoutAnOpeningToDriveAreRefusedAndTheDRecordsServe) {
    std::string control = sideFedFlume();
    const std::string side = "G 7 0 2 2 6 2 6 0 0 1.0 0.0 1.0 0.0";
    control.replace(control.find(side), side.size(), "G 7 0 3 2 6 2 5 0 0 1.0 0.0 0.0 1.0");
    control = withRoad(control, "K 1 5 20\nF 33 0.1 20\n");
    const struct {
        const char* timei;
        int status;
    } cases[] = {
        {"I 0 1.0 -1 -1 -1\nI 20 1.5 -1 -1 -1\n", 1},
        {"I 0 -1 -1 -1 -1\nD 0 1.0 1.0 0 0 0 0 0 0 0 0\nI 20 -1 -1 -1 -1\nD 20 1.5 1.5 0 0 0 0 0 0 0 0\n", 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.timei);
        Case c;
        c.file("control", control)
            .file("koordina", readFile(std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/flume/koordina"))
            .file("timei", t.timei);
        EXPECT_EQ(c.run(), t.status) << lastLineOf(c.boogie());
        if (t.status != 1) continue;
        EXPECT_EQ(lastLineOf(c.boogie()),
                  "Error in timei file: the I or J data set at 0 s gives the inflow 1 m3/s, and no inflow opening of "
                  "G 7 lies on the upstream face or on a side (j = 1, j = ynumber) for it to drive; give the inflow "
                  "of the I and J data sets as 0 or below (-1), and the discharges of the openings in D data sets (D "
                  "t q1 ... q10, one after each I or J data set, at its time)");
    }
}

}  // namespace

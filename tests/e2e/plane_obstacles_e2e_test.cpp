// The depth-averaged flow (F 44 1) around obstacles and through bends, run by
// the real `quird`: G 13 boxes of every type (an island, a pier, a groyne at
// a bank, a harbour behind an entrance) leave the water its path and every
// cross-section carries the discharge; a type 0 box, whose neighbours take no
// wall law, diverged in the second pass. A bend whose outlet faces another
// way runs without openings as its 3-D twin does and stands at its levels.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "support/controls.h"
#include "support/grid_files.h"
#include "support/result_fluxes.h"
#include "support/testing.h"

using namespace quird_test;
using morphtest::Surface;
using morphtest::surfaceOf;

namespace {

constexpr double kQ = 30000.0;  // kg/s through the channels of the boxes

// Steady depth-averaged flow of 30 m3/s with Manning's viscosity, 6 levels,
// slip at the sides.
std::string channelControl(int Y, const std::string& boxes) {
    char head[80];
    std::snprintf(head, sizeof head, "T obstacles\nF 2 WM\nG 1 31 %d 6 1\n", Y);
    return head + boxes +
           "F 44 1\nF 16 0.05\nF 24 7\nF 211 1e-5\nG 3 0 20 40 60 80 100\nW 1 30.0 30.0 0.831989\nK 1 3000 10\n"
           "K 2 1 1\nK 5 0 0 0 1 0 0\n";
}

struct Obstacle {
    const char* name;
    friend void PrintTo(const Obstacle& o, std::ostream* os) { *os << o.name; }
    std::string boxes;     // G 13 lines
    int Y = 7;             // node lines across (cells of 20 x 5 m): 7 the channel, 27 the harbour's grid
    double slope = 0.001;  // of the bed, down to 0 at the outlet
    // Every open cell of the outlet column lets out the discharge's share
    // by width (the columns of a box in it closed).
    bool sharedOutlet = false;
};

// Whether cell (i, j) lies outside the cells of the G 13 lines `boxes`.
bool openCell(const std::string& boxes, int i, int j) {
    for (std::size_t at = boxes.find("G 13"); at != std::string::npos; at = boxes.find("G 13", at + 1)) {
        int i1, i2, j1, j2;
        if (std::sscanf(boxes.c_str() + at, "G 13 %*d %d %d %d %d", &i1, &i2, &j1, &j2) == 4 && i >= i1 &&
            i <= i2 && j >= j1 && j <= j2)
            return false;
    }
    return true;
}

class PlaneObstacles : public ::testing::TestWithParam<Obstacle> {};

TEST_P(PlaneObstacles, EndNormallyWithEverySectionCarryingTheDischarge) {
    const Obstacle& o = GetParam();
    Case c;
    c.file("control", channelControl(o.Y, o.boxes));
    c.file("koordina", koordinaText(31, o.Y, [&o](int i, int j) {
               return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 20.0 * o.slope * (31 - i)};
           }));
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    // Every flow settles: the wake of a groyne at a bank, the water behind
    // an island that leaves one cell at each bank and a basin behind a
    // one-cell entrance stalled at a p' residual of 5e-4 to 1.3 (their cells
    // beside the boxes swinging from pass to pass) until the velocities
    // there take a smaller relaxation factor.
    EXPECT_EQ(lastLineOf(log), "Solution converged");
    // Measured: within 0.01 kg/s.
    const Fluxes r = fluxesOf(c.read("result"));
    const double tol = 1e-3 * kQ;
    double worst = 0.0;
    for (int i = 1; i <= r.X; ++i) {
        EXPECT_NEAR(r.planeSection(i), kQ, tol) << "i-face " << i;
        worst = std::max(worst, std::fabs(r.planeSection(i) - kQ));
    }
    if (o.sharedOutlet) {
        int open = 0;
        for (int j = 2; j <= r.Y; ++j) open += openCell(o.boxes, r.X, j);
        for (int j = 2; j <= r.Y; ++j) {
            if (!openCell(o.boxes, r.X, j)) continue;
            EXPECT_NEAR(r.f(0, r.X, j, 0), kQ / open, 0.05 * kQ / open) << "outlet cell j " << j;
        }
    }
    std::printf("%s: %s, sections within %.3g kg/s of %.0f\n", o.name, lastLineOf(log).c_str(), worst, kQ);
}

// A harbour of 120 m x 95 m behind a 40 m entrance (one cell of 20 m with
// `narrow`) beside the channel j 2..7 of a grid 27 node lines wide.
std::string harbour(int type, bool narrow = false) {
    std::string s;
    char line[60];
    for (const char* box : {narrow ? "2 13 8 8" : "2 12 8 8", "15 31 8 8", "2 9 9 27", "16 31 9 27"}) {
        std::snprintf(line, sizeof line, "G 13 %d %s 2 6\n", type, box);
        s += line;
    }
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PlaneObstacles,
    ::testing::Values(Obstacle{"IslandType0", "G 13 0 14 16 4 5 2 6\n"},
                      Obstacle{"IslandType0Upstream", "G 13 0 10 11 4 5 2 6\n"},
                      Obstacle{"IslandType0OnAFlatBed", "G 13 0 14 16 4 5 2 6\n", 7, 0.0},
                      Obstacle{"IslandType1", "G 13 1 14 16 4 5 2 6\n"},
                      Obstacle{"PierType0", "G 13 0 15 15 4 4 2 6\n"},
                      Obstacle{"PierType3", "G 13 3 15 15 4 4 2 6\n"},
                      Obstacle{"GroyneType0", "G 13 0 14 14 2 3 2 6\n"},
                      Obstacle{"GroyneType2", "G 13 2 14 14 2 3 2 6\n"},
                      Obstacle{"HarbourType0", harbour(0), 27}, Obstacle{"HarbourType1", harbour(1), 27},
                      Obstacle{"HarbourType2", harbour(2), 27}, Obstacle{"HarbourType3", harbour(3), 27},
                      // The entrance's cell between two boxes: "Flow no
                      // longer leaves the domain" at pass 2 with type 1 too.
                      Obstacle{"HarbourBehindAOneCellEntrance", harbour(1, true), 27},
                      // Boxes longer than a cell that leave one cell row
                      // beside a bank (or the outlet column beside a box):
                      // that cell took its pressure difference across the
                      // line from the box, driving 12 to 18 m/s into it
                      // (sections 8557 to 45800 kg/s, or "Flow no longer
                      // leaves the domain").
                      Obstacle{"IslandLeavingOneCellAtTheFarBank", "G 13 0 6 8 5 6 2 6\n"},
                      Obstacle{"IslandLeavingOneCellAtTheNearBank", "G 13 0 14 16 3 4 2 6\n"},
                      Obstacle{"IslandType3LeavingOneCellAtTheNearBank", "G 13 3 14 16 3 4 2 6\n"},
                      // Walls of a basin in the bank, its entrance one cell
                      // between two of them and the outlet column open
                      // beside the last.
                      Obstacle{"BasinInTheBankBesideTheOutlet", "G 13 1 2 9 5 7 2 6\nG 13 1 21 30 5 7 2 6\n"
                                                                "G 13 1 10 14 5 5 2 6\nG 13 1 16 20 5 5 2 6\n"},
                      // A pier in the outlet column parts the outlet: the
                      // side whose cells ran faster drew all the water
                      // (type 0: 5 m/s there, exit 3; type 1: the other
                      // side's water flowing upstream at 0.9 m/s).
                      Obstacle{"PierType0InTheOutletColumn", "G 13 0 31 31 4 4 2 6\n", 7, 0.001, true},
                      Obstacle{"PierType1InTheOutletColumn", "G 13 1 31 31 4 4 2 6\n", 7, 0.001, true},
                      Obstacle{"PierType0InTheInletColumn", "G 13 0 2 2 4 4 2 6\n"},
                      // Half the section or more blocked with one cell at
                      // each bank (or at one, on a flat bed): 3000 passes
                      // at a residual of 0.2 to 1.3, or "Surface updates
                      // stopped: give G 6" (exit 3).
                      Obstacle{"IslandLeavingOneCellAtEachBank", "G 13 0 14 16 3 6 2 6\n"},
                      Obstacle{"IslandType1LeavingOneCellAtEachBank", "G 13 1 14 17 3 6 2 6\n"},
                      Obstacle{"IslandOnAFlatBedLeavingOneCellAtTheNearBank", "G 13 0 14 16 3 5 2 6\n", 7, 0.0}),
    [](const ::testing::TestParamInfo<Obstacle>& p) { return std::string(p.param.name); });

// Water that boxes shut in has nothing to hold its level: a basin in the
// bank behind a row of boxes without an entrance jumped at the first surface
// update ("Solution diverged", or "Flow no longer leaves the domain" with
// wall laws), a pond of 4 cells ran 3000 passes at a p' residual of 0.46.
// Its cells are held still as blocked cells, with a warning naming the boxes
// and the cells: the channel beside it carries the discharge, and `result`
// is that of the same channel with a box over the shut cells (the rebuilt
// levels there passed water up and down where a box's pass none).
TEST(PlaneShutWater, IsHeldStillAsABoxOverItWould) {
    struct Shut {
        const char* boxes;
        const char* line;
        const char* filled;  // a box over the shut cells
    };
    for (const Shut& s :
         {Shut{"G 13 0 2 9 5 7 2 6\nG 13 0 21 30 5 7 2 6\nG 13 0 10 20 5 5 2 6\n",
               "Warning, G 13: boxes 1, 2 and 3 shut in the water of 22 cells (i 10 to 20, j 6 to 7), linked to "
               "neither the inflow nor the outflow of the plane: they are held still as blocked cells",
               "G 13 0 10 20 6 7 2 6\n"},
          Shut{"G 13 1 10 13 3 3 2 6\nG 13 1 10 13 6 6 2 6\nG 13 1 10 10 4 5 2 6\nG 13 1 13 13 4 5 2 6\n",
               "Warning, G 13: boxes 1, 2, 3 and 4 shut in the water of 4 cells (i 11 to 12, j 4 to 5)",
               "G 13 0 11 12 4 5 2 6\n"},
          Shut{"G 13 1 10 12 4 6 2 6\nG 13 1 13 13 4 4 2 6\nG 13 1 13 13 6 6 2 6\nG 13 1 14 14 4 6 2 6\n",
               "Warning, G 13: boxes 1, 2, 3 and 4 shut in the water of 1 cell (i 13 to 13, j 5 to 5), linked to "
               "neither the inflow nor the outflow of the plane: it is held still", "G 13 0 13 13 5 5 2 6\n"}}) {
        Case c, boxed;
        for (Case* run : {&c, &boxed}) {
            run->file("control", channelControl(7, std::string(s.boxes) + (run == &boxed ? s.filled : "")));
            run->file("koordina", koordinaText(31, 7, [](int i, int j) {
                          return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 0.02 * (31 - i)};
                      }));
            ASSERT_EQ(run->run(), kNormalEnd) << lastLineOf(run->boogie());
        }
        const std::string log = c.boogie();
        EXPECT_EQ(lastLineOf(log), "Solution converged") << s.boxes;
        EXPECT_NE(log.find(s.line), std::string::npos) << s.boxes;
        const Fluxes r = fluxesOf(c.read("result"));
        for (int i = 1; i <= r.X; ++i) EXPECT_NEAR(r.planeSection(i), kQ, 1e-3 * kQ) << s.boxes << "i-face " << i;
        EXPECT_TRUE(c.read("result") == boxed.read("result")) << s.boxes;
    }
}

// A pocket that the inflow fills with no way on diverged: refused at the
// start, naming the boxes around it and its cells.
TEST(PlaneShutWater, PocketLinkedToTheInflowAloneIsRefused) {
    Case c;
    c.file("control", channelControl(7, "G 13 0 2 12 5 5 2 6\nG 13 0 13 13 5 7 2 6\n"));
    c.file("koordina", koordinaText(31, 7, [](int i, int j) {
               return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 0.02 * (31 - i)};
           }));
    EXPECT_EQ(c.run(), 1) << lastLineOf(c.boogie());
    EXPECT_NE(c.boogie().find("Error, G 13 boxes 1 and 2 shut in the water of 22 cells (i 2 to 12, j 6 to 7): no "
                              "path of open cells leads through them"),
              std::string::npos)
        << lastLineOf(c.boogie());
}

// The transient surface (F 36 1) beside the same boxes, from the start-up
// (its outlet free) and continued from the converged flow with X R under a
// series that holds the discharge of 30 m3/s or raises it to 40 m3/s in 2
// minutes: every step keeps its water, the water of the open cells over the
// run is what the logged end faces carried, and once settled the sections
// carry the discharge within 1 % and the surface stands near the steady
// surface of the same box at that discharge. The columns beside a box
// lifted their corners by the obstacle weight unscaled (doubled beside each
// blocked neighbour): an island made 527 m3 of water in 600 steps of 2 s and
// its surface stood 10 cm off the steady one; they kept no level their
// corners did not show, and with the inflow held the sections by an island
// stood 7.6 % off.
struct MovingBoxes {
    const char* name;
    friend void PrintTo(const MovingBoxes& m, std::ostream* os) { *os << m.name; }
    Obstacle box;
    bool continued;    // from the converged flow (X R), else from the start-up
    long steps;        // of 2 s
    int q = 30;        // m3/s, the discharge the series of a continued run ends at
    // m, every node off the boxes from the steady surface at q, once
    // settled; 0: not settled, not compared; below 0: settled, its surface
    // not compared (from the start-up the free outlet runs to a level of its
    // own, 24 cm below the one the steady run holds).
    double bound = 0;
    // of q, every section once settled; 0: not held (a harbour's basin still
    // fills through its entrance after 20 minutes of a raised discharge).
    // A groyne's wake at a bank never settles (its steady flow ends without
    // converging) and the sections beside it swing by 1.2 %.
    double sections = 0.01;
    bool held = false;  // from the start-up under the series of a continued run (its outlet held)
    bool read = false;  // continued by R alone: the converged flow on the start-up's surface
    double step = 2.0;  // s
};

std::string withLine(std::string control, const std::string& from, const std::string& to) {
    control.replace(control.find(from), from.size(), to);
    return control;
}

void runBesideBoxes(const MovingBoxes& m) {
    const Obstacle& o = m.box;
    const std::string grid = koordinaText(31, o.Y, [&o](int i, int j) {
        return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 20.0 * o.slope * (31 - i)};
    });
    // The surface follows the flow from its first passes (G 6 C 10), as in
    // examples/channel2d: under C 0.01 a groyne's wake, which never gets
    // there, leaves the steady run on its start-up surface.
    const std::string steady = channelControl(o.Y, o.boxes + "G 6 31 4 6 1.0 10.0\n");
    Case c;
    c.file("koordina", grid).file("control", m.continued ? steady : withLine(steady, "F 2 WM", "F 2 M"));
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    Surface before = surfaceOf(c.read("koosurf"));
    if (m.read) {
        Case startUp;
        startUp.file("koordina", grid).file("control", withLine(steady, "F 2 WM", "F 2 M"));
        ASSERT_EQ(startUp.run(), kNormalEnd) << lastLineOf(startUp.boogie());
        before = surfaceOf(startUp.read("koosurf"));
    }
    std::string control = withLine(steady, "K 1 3000 10", "K 1 " + std::to_string(m.steps) + " 10");
    if (m.continued) control = withLine(control, "F 2 WM", m.read ? "F 2 RWM" : "F 2 XRWM");
    if (m.continued || m.held) {
        char series[80];
        std::snprintf(series, sizeof series, "I 0 30 30 -1 -1\nI 120 %d %d -1 -1\nI 100000 %d %d -1 -1\n", m.q, m.q,
                      m.q, m.q);
        c.file("timei", series);
    }
    char transient[40];
    std::snprintf(transient, sizeof transient, "F 36 1\nF 33 %g 5\n", m.step);
    c.file("control", control + transient);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    if (!m.continued && m.bound != 0.0) {
        EXPECT_NE(log.find("The plane has filled from its start-up at"), std::string::npos);
    }
    const std::vector<EndFaces> faces = loggedEndFaces(log);
    EXPECT_EQ(faces.size(), static_cast<std::size_t>(m.steps));
    double carried = 0.0, entered = 0.0;
    for (const EndFaces& f : faces) {
        carried += (f.in - f.out) / 1000.0 * m.step;
        entered += f.in / 1000.0 * m.step;
    }
    const auto open = [&o](int i, int j) { return openCell(o.boxes, i, j); };
    const Surface after = surfaceOf(c.read("koosurf"));
    const double gained = waterOf(after, open) - waterOf(before, open);
    // Measured: within 3e-4 m3 (the digits of koosurf).
    EXPECT_NEAR(gained, carried, 1e-5 * entered + 1e-3);
    double off = 0.0, worst = 0.0;
    if (m.bound != 0.0) {
        const Fluxes r = fluxesOf(c.read("result"));
        for (int i = 1; i <= r.X; ++i) {
            if (m.sections > 0.0) {
                EXPECT_NEAR(r.planeSection(i), 1000.0 * m.q, m.sections * 1000.0 * m.q) << "i-face " << i;
            }
            off = std::max(off, std::fabs(r.planeSection(i) - 1000.0 * m.q));
        }
    }
    if (m.bound > 0.0) {
        Case target;
        const std::string q = std::to_string(m.q) + ".0";
        target.file("koordina", grid).file("control", withLine(steady, "W 1 30.0 30.0", "W 1 " + q + " " + q));
        ASSERT_EQ(target.run(), kNormalEnd) << lastLineOf(target.boogie());
        const Surface want = surfaceOf(target.read("koosurf"));
        for (const auto& [at, n] : after) {
            const auto [i, j] = at;
            const bool onBox = !open(i, j) || !open(i + 1, j) || !open(i, j + 1) || !open(i + 1, j + 1);
            if (!onBox) worst = std::max(worst, std::fabs(n.top - want.at(at).top));
        }
        EXPECT_LT(worst, m.bound);
    }
    std::printf("%s: the open cells gained %.4f m3, the end faces carried %.4f m3 of %.0f m3; sections within %.0f "
                "kg/s, the surface within %.4f m of the steady one\n",
                m.name, gained, carried, entered, off, worst);
}

class PlaneBoxesUnderMovingSurface : public ::testing::TestWithParam<MovingBoxes> {};
class LongPlaneBoxesUnderMovingSurface : public ::testing::TestWithParam<MovingBoxes> {};

TEST_P(PlaneBoxesUnderMovingSurface, KeepTheirWaterAndCarryTheirDischarge) { runBesideBoxes(GetParam()); }
TEST_P(LongPlaneBoxesUnderMovingSurface, KeepTheirWaterAndSettleOnTheirSteadySurface) { runBesideBoxes(GetParam()); }

const Obstacle kIsland0{"", "G 13 0 14 16 4 5 2 6\n"}, kIsland1{"", "G 13 1 14 16 4 5 2 6\n"},
    kPier0{"", "G 13 0 15 15 4 4 2 6\n"}, kPier3{"", "G 13 3 15 15 4 4 2 6\n"},
    kGroyne0{"", "G 13 0 14 14 2 3 2 6\n"}, kGroyne2{"", "G 13 2 14 14 2 3 2 6\n"},
    kBasinByTheOutlet{"", "G 13 0 2 9 5 7 2 6\nG 13 0 21 30 5 7 2 6\nG 13 0 10 14 5 5 2 6\nG 13 0 16 20 5 5 2 6\n"};
constexpr const char* kThreeBoxes = "G 13 0 10 11 4 5 2 6\nG 13 1 20 20 6 7 2 6\nG 13 3 25 25 3 3 2 6\n";

INSTANTIATE_TEST_SUITE_P(
    Starts, PlaneBoxesUnderMovingSurface,
    ::testing::Values(MovingBoxes{"IslandType0Continued", kIsland0, true, 90},
                      MovingBoxes{"PierType3Continued", kPier3, true, 90},
                      MovingBoxes{"GroyneType0Continued", kGroyne0, true, 90},
                      MovingBoxes{"HarbourType1Continued", {"", harbour(1), 27}, true, 90}),
    [](const ::testing::TestParamInfo<MovingBoxes>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Starts, LongPlaneBoxesUnderMovingSurface,
    // An island from the start-up: its outlet, free, drains to a few hundred
    // kg/s of 30,000 at 180 s as the fill wave stands behind it; with the
    // columns' kept levels from the start-up the run ended 3 there ("Flow no
    // longer leaves the domain"). They begin once the plane has filled, and
    // the sections carry the discharge once settled (7.6 % off beside the
    // island without them); the free outlet itself holds its last interior
    // line 1.2 % off, with or without a box.
    ::testing::Values(MovingBoxes{"IslandType0FromTheStartUp", kIsland0, false, 600, 30, -1, 0.015},
                      MovingBoxes{"PierType0FromTheStartUp", kPier0, false, 600, 30, -1, 0.015},
                      // Its fill wave turns the flow back at every cell of
                      // the free outlet for ten steps ("zero flux out", exit
                      // 3, at step 82): the outlet closes for them.
                      MovingBoxes{"PierType1NearTheOutletFromTheStartUp", {"", "G 13 1 25 25 3 3 2 6\n"}, false, 600, 30,
                                  -1, 0.015},
                      MovingBoxes{"GroyneType2FromTheStartUp", kGroyne2, false, 600},
                      MovingBoxes{"HarbourType0FromTheStartUp", {"", harbour(0), 27}, false, 600},
                      MovingBoxes{"IslandType1Continued", kIsland1, true, 600, 40, 0.07},
                      MovingBoxes{"PierType0Continued", kPier0, true, 600, 40, 0.055},
                      MovingBoxes{"GroyneType2Continued", kGroyne2, true, 600, 40, 0.065, 0.015},
                      MovingBoxes{"HarbourType3Continued", {"", harbour(3), 27}, true, 600, 40, 0.04, 0.0},
                      MovingBoxes{"IslandType0Held", kIsland0, true, 600, 30, 0.05},
                      MovingBoxes{"HarbourType0Held", {"", harbour(0), 27}, true, 600, 30, 0.02},
                      // Its boxes reach the outlet line, whose end cells
                      // keep no level: settled, every section within 0.2 %
                      // (measured 0.19 %); the held outlet line stands level
                      // where the steady one stands 7.9 cm higher at the
                      // bank.
                      MovingBoxes{"BasinByTheOutletHeld", kBasinByTheOutlet, true, 450, 30, 0.1, 0.004},
                      // Under a held outlet level and discharge its fill
                      // came through the held line and the cross flow of
                      // the last row, scaled with the outflow, ended it 3
                      // at step 64.
                      MovingBoxes{"HarbourType1FromTheStartUpHeld", {"", harbour(1), 27}, false, 1500, 30, -1, 0.01, true},
                      // Its last row stores 2 % of the discharge in the held
                      // line, whose reset lets it out: counted by the faces
                      // alone the plane never filled, its columns kept no
                      // level and the sections stood 7.3 % off, alternating.
                      // Measured at 2000 s: 0.6 %.
                      MovingBoxes{"IslandBeforeTheOutletFromTheStartUpHeld", {"", "G 13 0 26 29 4 5 2 6\n"}, false, 1000,
                                  30, -1, 0.01, true},
                      // A groyne over half the width chokes the flow: the
                      // steady surface drops over the groyne's cell. The
                      // damping of the node levels along the flow moved
                      // water down that drop every step, which the flow
                      // pushed back through the gap: after 1000 s the
                      // sections stood -2.0/+1.2 % off, the drop spread
                      // over three cells. Measured: -0.79/+0.52 %.
                      MovingBoxes{"HalfWidthGroyneType3Continued", {"", "G 13 3 10 10 2 4 2 6\n"}, true, 500, 30, -1,
                                  0.01},
                      // The cells in a box's lee turn their flow inwards
                      // through the held outlet while the plane stands
                      // below it; the series' factor for the outflow, above
                      // 1, scaled that inflow up with the rest of the row
                      // and the held line fed the plane without bound, the
                      // node line before it on the bed: a groyne at a bank
                      // by the outlet ended 3 at step 411 ("the surface
                      // moves ... each undid those of the step before"),
                      // three boxes by R alone under a raised discharge at
                      // step 374 ("created 7.767 m3"), and in steps of 0.5 s
                      // two boxes ended 0 with the surface 4 m high and the
                      // sections 376 % off.
                      MovingBoxes{"GroyneBeforeTheHeldOutletFromTheStartUp", {"", "G 13 0 28 29 2 3 2 6\n"}, false, 450,
                                  30, 0, 0.01, true},
                      // Measured: the surface within 7.0 cm of the steady
                      // one at 3000 s (7 mm from the same run with X R), the
                      // sections within 0.9 %; in half seconds within 1.4 %
                      // at 900 s.
                      MovingBoxes{"ThreeBoxesReadWithoutTheirSurfaceRaised", {"", kThreeBoxes}, true, 1500, 40, 0.075,
                                  0.01, false, true},
                      MovingBoxes{"TwoBoxesReadWithoutTheirSurfaceRaisedInHalfSeconds",
                                  {"", "G 13 3 20 20 6 7 2 6\nG 13 3 25 25 3 3 2 6\n"}, true, 1800, 40, -1, 0.02, false,
                                  true, 0.5}),
    [](const ::testing::TestParamInfo<MovingBoxes>& p) { return std::string(p.param.name); });

// A converged flow beside a box continued by R alone (no X) under F 36 1:
// the surface starts from the start-up, thousands of m3 below the flow it
// read. With a free outlet, as from the start-up, its fill turns the flow
// back at every outlet cell for some steps; a run that read a flow did not
// close the outlet for them and ended 3 at step 81 to 86 ("zero flux out").
// Under a held outlet level and discharge the series scaled the whole
// velocity of the last cell row to the outflow, 1.2 to 1.3 times a step
// while the plane filled, and the cross flow of that row beside the boxes'
// wakes grew to 7 m/s: exit 3 at steps 58 to 84 for islands, piers, groynes
// and harbours. A series that gives the inflow alone (its outflow -1, the
// outlet held at W 1's level) leaves the outflow as free as no series does,
// and its fill turned the flow back at the outlet too: exit 3 at step 85,
// "zero flux out", by R alone with or without a box, and from the start-up
// beside an island or a pier. Each runs to its end, its water kept from the
// start-up surface, and says at the start what it started from.
constexpr const char* kHeldPlane = "I 0 30 30 -1 -1\nI 100000 30 30 -1 -1\n";
constexpr const char* kInflowAlonePlane = "I 0 30 -1 -1 -1\nI 100000 30 -1 -1 -1\n";

struct FillStart {
    const char* boxes;
    const char* series;  // timei; nullptr: none, the outlet free
    bool read = true;    // the converged flow by R alone, else from the start-up
};

void expectFillRunsToTheEnd(const FillStart& s) {
    const std::string grid = koordinaText(31, 7, [](int i, int j) {
        return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 0.02 * (31 - i)};
    });
    const std::string steady = channelControl(7, std::string(s.boxes) + "G 6 31 4 6 1.0 10.0\n");
    Case startUp, c;
    startUp.file("koordina", grid).file("control", withLine(steady, "F 2 WM", "F 2 M"));
    ASSERT_EQ(startUp.run(), kNormalEnd) << lastLineOf(startUp.boogie());
    c.file("koordina", grid);
    if (s.read) {
        c.file("control", steady);
        ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    }
    constexpr long kSteps = 110;
    const std::string control = withLine(steady, "K 1 3000 10", "K 1 110 10");
    c.file("control", (s.read ? withLine(control, "F 2 WM", "F 2 RWM") : control) + "F 36 1\nF 33 2 5\n");
    if (s.series) c.file("timei", s.series);
    ASSERT_EQ(c.run(), kNormalEnd) << s.boxes << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    if (s.read) {
        EXPECT_NE(log.find("Warning, F 2: R reads a flow without its surface"), std::string::npos) << s.boxes;
    }
    if (s.series != kHeldPlane) {
        EXPECT_NE(log.find("the outlet was closed for the step"), std::string::npos) << s.boxes;
    }
    const std::vector<EndFaces> faces = loggedEndFaces(log);
    EXPECT_EQ(faces.size(), static_cast<std::size_t>(kSteps)) << s.boxes;
    double carried = 0.0, entered = 0.0;
    for (const EndFaces& f : faces) {
        carried += (f.in - f.out) / 1000.0 * 2.0;
        entered += f.in / 1000.0 * 2.0;
    }
    const auto open = [&s](int i, int j) { return openCell(s.boxes, i, j); };
    const double gained =
        waterOf(surfaceOf(c.read("koosurf")), open) - waterOf(surfaceOf(startUp.read("koosurf")), open);
    EXPECT_NEAR(gained, carried, 1e-5 * entered + 1e-3) << s.boxes;
    std::printf("%s, %.13s: gained %.4f m3, the end faces carried %.4f m3\n",
                s.series == kHeldPlane ? "held" : (s.series ? "inflow alone" : "free"), s.boxes, gained, carried);
    std::fflush(stdout);  // the next runs fork
}

TEST(PlaneBoxesReadWithoutTheirSurface, FillFromTheStartUpAndRunToTheEnd) {
    for (const FillStart& s : {FillStart{"G 13 1 25 25 3 3 2 6\n", nullptr},
                               FillStart{"G 13 2 20 20 6 7 2 6\n", kHeldPlane}, FillStart{"", kInflowAlonePlane}})
        expectFillRunsToTheEnd(s);
}

// The island under each series and from the start-up, and the pier under
// the inflow alone, with the long cases.
TEST(LongPlaneBoxesReadWithoutTheirSurface, FillFromTheStartUpAndRunToTheEnd) {
    for (const FillStart& s : {FillStart{"G 13 0 14 16 4 5 2 6\n", nullptr},
                               FillStart{"G 13 0 14 16 4 5 2 6\n", kHeldPlane},
                               FillStart{"G 13 1 15 15 4 4 2 6\n", kInflowAlonePlane},
                               FillStart{"G 13 0 14 16 4 5 2 6\n", kInflowAlonePlane, false}})
        expectFillRunsToTheEnd(s);
}

// By R alone beside three boxes of three types under a discharge raised at
// once to 40 m3/s with the outlet held, the fill from the start-up surface
// swung the surface from step to step at about step 380 (the failure named
// X R, which runs): the series' factor for the outflow scaled up the
// inflow that the cells in the boxes' lee took through the held outlet, and
// the held line fed the plane. It runs through its fill.
TEST(PlaneBoxesReadWithoutTheirSurface, RaisedAtOnceRunsThroughItsFill) {
    const std::string grid =
        koordinaText(31, 7, [](int i, int j) { return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 0.02 * (31 - i)}; });
    const std::string steady = channelControl(7, std::string(kThreeBoxes) + "G 6 31 4 6 1.0 10.0\n");
    Case c;
    c.file("koordina", grid).file("control", steady);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    c.file("control", withLine(withLine(steady, "K 1 3000 10", "K 1 450 10"), "F 2 WM", "F 2 RWM") +
                          "F 36 1\nF 33 2 5\n")
        .file("timei", "I 0 40 40 -1 -1\nI 100000 40 40 -1 -1\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    EXPECT_EQ(loggedEndFaces(log).size(), 450u);
}

// An island one cell before a free outlet, from the start-up under the moving
// surface: the eddy behind it reaches the outlet and the last row would store
// what its own velocity did not let out, rise above the cells before it and
// slow further, until the reach filled to a lake that let out under half the
// discharge. The outlet lets each last-row cell out what it is brought.
TEST(PlaneFreeOutletBesideBoxes, IslandBeforeTheOutletLetsTheDischargeOut) {
    const std::string grid =
        koordinaText(31, 7, [](int i, int j) { return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 0.02 * (31 - i)}; });
    const std::string steady = channelControl(7, "G 13 0 28 29 4 5 2 6\nG 6 31 4 6 1.0 10.0\n");
    Case c;
    c.file("koordina", grid).file("control", withLine(steady, "K 1 3000 10", "K 1 250 10") + "F 36 1\nF 33 2 5\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::vector<EndFaces> faces = loggedEndFaces(c.boogie());
    ASSERT_EQ(faces.size(), 250u);
    double in = 0.0, out = 0.0;  // over the last 20 s
    for (std::size_t n = faces.size() - 10; n < faces.size(); ++n) {
        in += faces[n].in;
        out += faces[n].out;
    }
    // Measured at 500 s: 95 % of the inflow (46 % while the row stored it).
    EXPECT_GT(out, 0.9 * in);
}

// A pier one cell before the free outlet, the plane starting as a pond 1.5 m
// deep (W 1's level raised) with steps of 2 s: once drained to its flow, one
// node of the outlet line behind the pier swings by 3.6 mm from step to step
// and keeps swinging, its water kept (with steps of 1 s it settles within
// 1.4 cm of that surface). Such a wobble ended the run at step 412 ("Surface
// moves up and down from step to step").
TEST(PlaneFreeOutletBesideBoxes, PierBeforeTheOutletWobblesFromADeepPondToTheEnd) {
    const std::string grid =
        koordinaText(31, 7, [](int i, int j) { return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 0.02 * (31 - i)}; });
    const std::string pond = withLine(channelControl(7, "G 13 0 30 30 4 4 2 6\nG 6 31 4 6 1.0 10.0\n"),
                                      "W 1 30.0 30.0 0.831989", "W 1 30.0 30.0 1.5");
    Case c;
    c.file("koordina", grid).file("control", withLine(withLine(pond, "K 1 3000 10", "K 1 450 10"), "F 2 WM", "F 2 W") +
                                                 "F 36 1\nF 33 2 5\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    EXPECT_EQ(loggedEndFaces(log).size(), 450u);
}

// A channel 10 m wide (6 node lines across, j = 1 its outer bank) over a flat
// bed: 5 straight lines 3 m apart along +x, a bend of `degrees` around a
// centre 10 m beyond its inner bank in 12 lines, then 4 straight lines 3 m
// apart; turning left (towards +y) or right, the node lines across then
// numbered from the bank on the left so that i, j stay a right-handed pair.
struct Bend {
    const char* name;
    friend void PrintTo(const Bend& b, std::ostream* os) { *os << b.name; }
    double degrees;
    bool left;
    double levels;  // m, the largest gap to the 3-D twin's surface (measured x 1.6)

    static constexpr int kLines = 22, kAcross = 6;
    std::string grid() const {
        constexpr double W = 10.0, R = 10.0, dx = 3.0;
        const double end = degrees * std::numbers::pi / 180.0;
        return koordinaText(kLines, kAcross, [&](int i, int jj) {
            const int j = left ? jj : kAcross + 1 - jj;
            const double y = (j - 1) * W / (kAcross - 1), r = R + W - y;
            double px, py;
            if (i <= 6) {
                px = (i - 6) * dx, py = y;
            } else if (i <= 18) {
                const double th = end * (i - 6) / 12.0;
                px = r * std::sin(th), py = W + R - r * std::cos(th);
            } else {
                px = r * std::sin(end) + (i - 18) * dx * std::cos(end);
                py = W + R - r * std::cos(end) + (i - 18) * dx * std::sin(end);
            }
            return GridNode{px, left ? py : -py, 0.0};
        });
    }
};

std::string bendControl(bool plane) {
    return std::string("T bend\nF 2 WM\n") + (plane ? "F 44 1\nF 24 7\nF 211 1e-5\nK 5 0 0 0 1 0 0\n" : "") +
           "F 16 0.05\nG 1 22 6 6 1\nG 3 0 20 40 60 80 100\nW 1 40.0 5.0 1.0\nK 1 3000 10\nK 2 1 1\n";
}

class PlaneBends : public ::testing::TestWithParam<Bend> {};

// The start flow along x carried nothing across an outlet facing +y or -y:
// "sbound: Error, zero flux out !", status 1, where the 3-D twin ran.
TEST_P(PlaneBends, RunWithoutOpeningsAsTheir3DTwin) {
    const Bend& b = GetParam();
    Case plane, twin;
    plane.file("control", bendControl(true)).file("koordina", b.grid());
    twin.file("control", bendControl(false)).file("koordina", b.grid());
    ASSERT_EQ(plane.run(), kNormalEnd) << plane.boogie();
    EXPECT_EQ(lastLineOf(plane.boogie()), "Solution converged");
    ASSERT_EQ(twin.run(), kNormalEnd) << lastLineOf(twin.boogie());
    const Fluxes r = fluxesOf(plane.read("result"));
    constexpr double Q = 5000.0;
    for (int i = 1; i <= r.X; ++i) EXPECT_NEAR(r.planeSection(i), Q, 1e-3 * Q) << "i-face " << i;
    const Surface a = surfaceOf(plane.read("koosurf")), t = surfaceOf(twin.read("koosurf"));
    double worst = 0.0;
    for (const auto& [at, n] : a) worst = std::max(worst, std::fabs(n.top - t.at(at).top));
    EXPECT_LT(worst, b.levels);
    // The outer bank stands above the inner one in the bend.
    const int outer = b.left ? 1 : Bend::kAcross, inner = Bend::kAcross + 1 - outer;
    EXPECT_GT(a.at({12, outer}).top, a.at({12, inner}).top + 0.005);
    std::printf("%s: levels within %.4f m of the 3-D twin's\n", b.name, worst);
}

INSTANTIATE_TEST_SUITE_P(Outlets, PlaneBends,
                         ::testing::Values(Bend{"LeftToPlusY", 90.0, true, 0.003},
                                           Bend{"RightToMinusY", 90.0, false, 0.003},
                                           Bend{"BackAlongMinusX", 180.0, true, 0.005}),
                         [](const ::testing::TestParamInfo<Bend>& p) { return std::string(p.param.name); });

}  // namespace

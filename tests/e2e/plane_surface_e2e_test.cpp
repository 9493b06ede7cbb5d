// The surface of the depth-averaged flow (F 44 1) held by its reference
// column, run by the real `quird`: a default column among blocked cells
// moves to the outlet and the surface there stands at the level of W 1; a
// given one there is refused, naming a column that serves; on two blocks
// the water leaving the main block holds the surface, every section carries
// its discharge and no bed is lowered, while a reference that lets the
// updates drag the surface down ends the run as a failure. The 3-D field the
// run writes carries the plane's flux through every face, and the transient
// surface on two blocks holds its levels and passes its discharge on.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/controls.h"
#include "support/grid_files.h"
#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;
using morphtest::Surface;
using morphtest::surfaceOf;

namespace {

constexpr double kLevel = 0.831989;  // W 1's downstream level, m
constexpr double kQ = 30000.0;       // the discharge, kg/s

// Steady depth-averaged flow of 30 m3/s with Manning's viscosity, 6 levels.
std::string plane(int X, int Y, const std::string& lines) {
    char head[80];
    std::snprintf(head, sizeof head, "T plane\nF 2 WM\nG 1 %d %d 6 1\n", X, Y);
    return head + lines +
           "F 44 1\nF 16 0.05\nF 24 7\nF 211 1e-5\nG 3 0 20 40 60 80 100\nW 1 30.0 30.0 0.831989\nK 1 3000 10\n"
           "K 2 1 1\nK 5 0 0 0 1 0 0\n";
}

// A channel of 31 x 27 node lines, cells of 20 x 5 m on a slope of 0.001; its
// cells j 2..7 carry the water, G 13 boxes block the rest but a harbour.
std::string sideGrid() {
    return koordinaText(31, 27, [](int i, int j) { return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 0.02 * (31 - i)}; });
}

// Two blocks: a main channel of 31 x 7 node lines (cells of 20 x 5 m, a
// slope of 0.001 or flat), its end closed, and a branch of 11 node lines off
// its wall j = 1 along host columns 12..17 (W 3 1 31 12), flat at 0.
std::string twoBlockGrid(double slope = 0.001) {
    return koordinaText(42, 7, [slope](int i, int j) {
        if (i <= 31) return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 20.0 * slope * (31 - i)};
        return GridNode{20.0 * (9 + j), -20.0 * (i - 31), 0.0};
    });
}
const char* const kInflow = "G 7 0 1 2 7 2 6 0 0 30 1.0 0.0 0.0\n";

using Faces = std::map<std::pair<int, int>, std::pair<double, double>>;  // (i, j) -> f1, f2

// The plane's face fluxes (level 0), and those the written 3-D field's
// levels carry together.
struct Field {
    Faces plane, levels;
};
Field fieldOf(const std::string& result) {
    Field f;
    for (const ResultCell& c : resultCells(result)) {
        auto& to = c.k == 0 ? f.plane[{c.i, c.j}] : f.levels[{c.i, c.j}];
        if (c.k == 0 || c.k >= 2) {
            to.first += c.v[6];
            to.second += c.v[7];
        }
    }
    return f;
}

// The largest gap between the plane's flux and its levels' over all faces.
double fieldGap(const Field& f) {
    double worst = 0.0;
    for (const auto& [at, p] : f.plane) {
        const auto l = f.levels.find(at);
        if (l == f.levels.end()) continue;
        worst = std::max({worst, std::fabs(l->second.first - p.first), std::fabs(l->second.second - p.second)});
    }
    return worst;
}

// What the plane passes through i-face i of a channel 7 node lines wide.
double iSection(const Field& f, int i) {
    double q = 0.0;
    for (int j = 2; j <= 7; ++j) q += f.plane.at({i, j}).first;
    return q;
}

struct Held {
    const char* name;
    friend void PrintTo(const Held& h, std::ostream* os) { *os << h.name; }
    std::string lines;  // G 6 and G 13
    int status;
    const char* said;   // a line of boogie
    int lo = 1;         // the channel's first node line across (7 lines)
};

class HeldSurface : public ::testing::TestWithParam<Held> {};

TEST_P(HeldSurface, StandsAtTheDownstreamLevelOrIsRefused) {
    const Held& h = GetParam();
    Case c;
    c.file("control", plane(31, 27, h.lines)).file("koordina", sideGrid());
    ASSERT_EQ(c.run(), h.status) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_NE(log.find(h.said), std::string::npos) << log;
    if (h.status != kNormalEnd) return;
    EXPECT_EQ(lastLineOf(log), "Solution converged");
    // The blocked nodes keep their levels: taken as nodes of no pressure,
    // their surface fell by the plane's head and the updates lowered their
    // beds by up to 4.7 m.
    EXPECT_EQ(log.find("surface update lowered the bed"), std::string::npos) << log;
    // The outlet's nodes in the water at W 1's level (the floating surface
    // stood 0.65 m above it), the harbour's still water above it.
    const Surface s = surfaceOf(c.read("koosurf"));
    const int mid = h.lo + 3;
    for (int j = h.lo; j <= h.lo + 6; ++j) EXPECT_NEAR(s.at({31, j}).top, kLevel, 0.01) << "node (31," << j << ")";
    EXPECT_GT(s.at({1, mid}).top, s.at({31, mid}).top);
    EXPECT_LT(s.at({1, mid}).top, kLevel + 0.8);
    const Field f = fieldOf(c.read("result"));
    for (int i = 1; i <= 31; ++i) {
        double q = 0.0;
        for (int j = 2; j <= 27; ++j) q += f.plane.at({i, j}).first;
        EXPECT_NEAR(q, kQ, 0.01 * kQ) << "i-face " << i;
    }
    const double gap = fieldGap(f);
    EXPECT_LT(gap, 1e-3 * kQ);
    std::printf("%s: outlet %.4f m, upstream %.4f m; the written field's faces within %.3g kg/s of the plane's\n",
                h.name, s.at({31, mid}).top, s.at({1, mid}).top, gap);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, HeldSurface,
    ::testing::Values(
        Held{"BlockedStrip", "G 13 1 2 31 8 27 2 6\n", kNormalEnd,
             "Warning: the default reference column of G 6, (31,14), does not hold the surface: the cells around it "
             "are blocked (G 13 box 1). The surface takes its reference at node column (31,4)"},
        Held{"Harbour", "G 13 1 2 12 8 27 2 6\nG 13 1 19 31 8 27 2 6\n", kNormalEnd,
             "the cells around it are blocked (G 13 box 2). The surface takes its reference at node column (31,4)"},
        Held{"BlockedStripOnTheOtherSide", "G 13 1 2 31 2 21 2 6\n", kNormalEnd,
             "the cells around it are blocked (G 13 box 1). The surface takes its reference at node column (31,24)", 21},
        Held{"ChannelBetweenBlockedStrips", "G 13 1 2 31 2 15 2 6\nG 13 1 2 31 22 27 2 6\n", kNormalEnd,
             "the cells around it are blocked (G 13 box 1). The surface takes its reference at node column (31,18)", 15},
        Held{"HarbourOnTheOtherSide", "G 13 1 2 12 2 21 2 6\nG 13 1 19 31 2 21 2 6\n", kNormalEnd,
             "the cells around it are blocked (G 13 box 2). The surface takes its reference at node column (31,24)", 21},
        // Boxes that meet: the p' block correction summed the boxes' cells,
        // cut off from the flow, into each line, and the flow left the plane
        // in the second pass ("Flow no longer leaves the domain", status 3).
        Held{"StripOfTwoBoxes", "G 13 1 2 16 8 27 2 6\nG 13 1 17 31 8 27 2 6\n", kNormalEnd,
             "the cells around it are blocked (G 13 box 2). The surface takes its reference at node column (31,4)"},
        Held{"HarbourOfThreeBoxes", "G 13 1 2 12 8 27 2 6\nG 13 1 15 18 8 12 2 6\nG 13 1 19 31 8 27 2 6\n",
             kNormalEnd, "the cells around it are blocked (G 13 box 3). The surface takes its reference at node column (31,4)"},
        // 120 m x 95 m behind a 40 m entrance.
        Held{"HarbourBehindAnEntrance",
             "G 13 1 2 12 8 8 2 6\nG 13 1 15 31 8 8 2 6\nG 13 1 2 9 9 27 2 6\nG 13 1 16 31 9 27 2 6\n", kNormalEnd,
             "the cells around it are blocked (G 13 box 4). The surface takes its reference at node column (31,4)"},
        Held{"GivenAmongBlockedCells", "G 6 31 14 6 1.0 10.0\nG 13 1 2 31 8 27 2 6\n", 1,
             "Error, the reference column of G 6 (31,14) lies among blocked cells (G 13 box 1): the surface would "
             "float on the plane's pressure. Give a node column in the water where it leaves the plane, such as "
             "G 6 31 4"}),
    [](const auto& info) { return std::string(info.param.name); });

// Half the water leaves the main channel through its side near the end, half
// through the branch. The default reference lies at the branch's end, which
// left the main block's outlet free: each update lowered its bed by 0.29 m
// and the run ended "converged" with the surface below the bed. The same off
// the other wall (W 3 1 31 -12, the branch's j against i), the main
// channel's water leaving through its wall j = 1: the side openings of that
// wall took their discharge in reverse (the outflow of the low faces is
// negative), so that they let 15 m3/s in, and the run ended in its second
// pass on an "Error in continuity", one block as two.
struct BranchWall {
    const char* name;
    friend void PrintTo(const BranchWall& w, std::ostream* os) { *os << w.name; }
    bool other;  // the branch off wall j = ynumber, the side outlet in wall j = 1
};

class BranchAndSideOutlet : public ::testing::TestWithParam<BranchWall> {};

TEST_P(BranchAndSideOutlet, MainBlockOutletHoldsTheSurfaceAndEverySectionCarriesItsWater) {
    const bool other = GetParam().other;
    const int outletWall = other ? 1 : 7, jointWall = other ? 7 : 1;
    const double out = other ? -1.0 : 1.0;  // the sign of the flux leaving through the outlet wall
    Case c;
    const std::string openings =
        other ? "G 7 1 2 28 31 2 6 0 1 15 0.0 -1.0 0.0\nG 7 1 -1 2 7 2 6 0 1 15 0.0 1.0 0.0\nW 3 1 31 -12\n"
              : "G 7 1 -2 28 31 2 6 0 1 15 0.0 1.0 0.0\nG 7 1 -1 2 7 2 6 0 1 15 0.0 -1.0 0.0\nW 3 1 31 12\n";
    // The other wall's branch: its j runs against i, from host node line 17.
    const std::string grid = other ? koordinaText(42, 7,
                                                  [](int i, int j) {
                                                      if (i <= 31) return GridNode{20.0 * (i - 1), 5.0 * (j - 1),
                                                                                   0.02 * (31 - i)};
                                                      return GridNode{20.0 * (17 - j), 30.0 + 20.0 * (i - 31), 0.0};
                                                  })
                                   : twoBlockGrid();
    c.file("control", plane(42, 7, std::string(kInflow) + openings)).file("koordina", grid);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(lastLineOf(log), "Solution converged");
    const std::string ref = "(29," + std::to_string(outletWall) + ")";
    EXPECT_NE(log.find("The surface takes its reference at node column " + ref), std::string::npos) << log;
    EXPECT_EQ(log.find("lowered the bed"), std::string::npos) << log;
    const Surface s = surfaceOf(c.read("koosurf"));
    for (const auto& [at, n] : s) EXPECT_GT(n.top - n.bed, 0.3) << at.first << "," << at.second;
    EXPECT_NEAR(s.at({29, outletWall}).top, kLevel, 0.01);

    const Field f = fieldOf(c.read("result"));
    const double tol = 0.01 * kQ;
    for (int i = 1; i <= 11; ++i) EXPECT_NEAR(iSection(f, i), kQ, tol) << "main channel, i-face " << i;
    for (int i = 32; i <= 42; ++i) EXPECT_NEAR(iSection(f, i), kQ / 2, tol) << "branch, i-face " << i;
    double side = 0.0, joint = 0.0;
    for (int i = 28; i <= 31; ++i) side += out * f.plane.at({i, outletWall}).second;
    for (int i = 12; i <= 17; ++i) joint -= out * f.plane.at({i, jointWall}).second;
    EXPECT_NEAR(side, kQ / 2, tol);
    EXPECT_NEAR(joint, kQ / 2, tol);
    EXPECT_LT(fieldGap(f), 1e-3 * kQ);
}

INSTANTIATE_TEST_SUITE_P(TwoBlockPlane, BranchAndSideOutlet,
                         ::testing::Values(BranchWall{"BranchOffWallOne", false},
                                           BranchWall{"BranchOffTheOtherWall", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A main channel of 61 node lines that continues past a branch (host
// columns 20..25, the branch 0.4 m higher) to side outflow cells at its end,
// 15 m3/s each way, at a downstream level of 1.2 m: the main block's outlet
// holds the surface, the main channel carries its half on to it and stands
// at its level there. The surface updates lower no bed: the minimum depth
// they keep had come out at 1.3 m (the top cells' lengths under a surface
// thrown up by the first update), and the beds of the upper reach went a
// metre down, which flattened the surface there.
TEST(TwoBlockPlane, MainChannelPastABranchCarriesItsHalfToItsOutlet) {
    Case c;
    std::string control = plane(72, 7,
                                std::string(kInflow) + "G 7 1 -2 58 61 2 6 0 1 15 0.0 1.0 0.0\n"
                                                       "G 7 1 -1 2 7 2 6 0 1 15 0.0 -1.0 0.0\nW 3 1 61 20\n");
    control.replace(control.find("0.831989"), 8, "1.2");
    c.file("control", control).file("koordina", koordinaText(72, 7, [](int i, int j) {
        if (i <= 61) return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 0.02 * (61 - i)};
        return GridNode{20.0 * (17 + j), -20.0 * (i - 61), 0.4};
    }));
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    EXPECT_EQ(lastLineOf(c.boogie()), "Solution converged");
    EXPECT_EQ(c.boogie().find("surface update lowered the bed"), std::string::npos) << c.boogie();
    const Surface s = surfaceOf(c.read("koosurf"));
    for (int i = 46; i <= 61; ++i) EXPECT_NEAR(s.at({i, 4}).top, 1.2, 0.05) << "main channel, node line " << i;
    // Upstream of the branch the whole discharge runs at about the depth it
    // takes in a single channel of this slope (0.82 m).
    for (int i = 1; i <= 10; ++i) EXPECT_NEAR(s.at({i, 4}).top - s.at({i, 4}).bed, 0.8, 0.05) << "node line " << i;
    const Field f = fieldOf(c.read("result"));
    auto section = [&f](int i) { return iSection(f, i); };
    const double tol = 0.01 * kQ;
    for (int i = 1; i <= 19; ++i) EXPECT_NEAR(section(i), kQ, tol) << "i-face " << i;
    for (int i = 25; i <= 57; ++i) EXPECT_NEAR(section(i), kQ / 2, tol) << "i-face " << i;
    for (int i = 62; i <= 72; ++i) EXPECT_NEAR(section(i), kQ / 2, tol) << "branch, i-face " << i;
    EXPECT_LT(fieldGap(f), 1e-3 * kQ);
}

// A dead-end branch (W 3 1 31 12, closed at its far end) beside a main
// channel closed at its end, all the water leaving through a side opening
// near that end. Under G 6's default residual C of 0.01 the flow updates the
// surface once (its upstream end to 5.7 m), then stalls above that C, so
// that no update follows: the run ended "No convergence", status 0, on the
// surface of that one update. A failure now, naming G 6; with a C of 10 the
// updates follow the flow and the surface stands as on one block.
std::string deadEndBranch(const std::string& reference) {
    return plane(42, 7, reference + kInflow + "G 7 1 -2 28 31 2 6 0 1 30 0.0 1.0 0.0\nW 3 1 31 12\n");
}

TEST(TwoBlockPlane, DeadEndBranchWhoseSurfaceUpdatesStopEndsAsAFailure) {
    Case c;
    std::string control = deadEndBranch("");
    control.replace(control.find("K 1 3000 10"), 11, "K 1 400 10");
    c.file("control", control).file("koordina", twoBlockGrid());
    EXPECT_EQ(c.run(), 3);
    const std::string log = c.boogie();
    EXPECT_NE(log.find("Error, the surface has not settled and its updates have stopped: the largest residual of the "
                       "flow has stayed above G 6's residual C of 0.01 since the update of pass 60"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Give G 6 a larger residual C (such as 10), so that the updates follow the flow"), std::string::npos);
    EXPECT_EQ(lastLineOf(log), "Run ended after a numerical failure: Surface updates stopped: give G 6");
}

TEST(TwoBlockPlane, DeadEndBranchCarriesTheDischargePastItsMouth) {
    Case c;
    std::string control = deadEndBranch("G 6 29 7 6 1.0 10.0\n");
    control.replace(control.find("K 1 3000 10"), 11, "K 1 600 10");
    c.file("control", control).file("koordina", twoBlockGrid());
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("lowered the bed"), std::string::npos) << log;
    EXPECT_EQ(log.find("has not settled"), std::string::npos) << log;
    const Surface s = surfaceOf(c.read("koosurf"));
    EXPECT_NEAR(s.at({29, 7}).top, kLevel, 0.01);
    EXPECT_NEAR(s.at({1, 4}).top, 1.42, 0.05);  // one block: 1.418
    const Field f = fieldOf(c.read("result"));
    const double tol = 0.01 * kQ;
    // Beside the joint part of the discharge runs through the branch's mouth,
    // along its rows (up to a third of it): the whole section carries it.
    for (int i = 1; i <= 27; ++i) {
        double q = iSection(f, i);
        if (i >= 12 && i <= 16)
            for (int row = 32; row <= 42; ++row) q += f.plane.at({row, i - 10}).second;
        EXPECT_NEAR(q, kQ, tol) << "i-face " << i;
    }
    for (int i = 32; i <= 42; ++i) EXPECT_NEAR(iSection(f, i), 0.0, tol) << "branch, i-face " << i;
    double side = 0.0;
    for (int i = 28; i <= 31; ++i) side += f.plane.at({i, 7}).second;
    EXPECT_NEAR(side, kQ, tol);
}

// The channel of examples/ moving its surface every 50 passes: its flow
// converged on the surface of an update that had moved it by 0.12 (the
// bound 0.001), and the run ended "Solution converged" with the upstream
// level 3.5 mm short. The passes go on until the surface has settled; a run
// whose passes end first says so beside its "No convergence".
struct Settling {
    const char* name;
    friend void PrintTo(const Settling& s, std::ostream* os) { *os << s.name; }
    const char* passes;  // K 1
    const char* said;
    const char* last;
};

class UnsettledSurface : public ::testing::TestWithParam<Settling> {};

TEST_P(UnsettledSurface, IsNoConvergedSolution) {
    const Settling& p = GetParam();
    const std::filesystem::path example = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / "channel2d";
    std::string control = readFile(example / "control");
    control.replace(control.find("K 1 3000 10"), 11, p.passes);
    control.replace(control.find("F 2 W\n"), 6, "F 2 WM\n");
    Case c;
    c.file("control", control).file("koordina", readFile(example / "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_NE(log.find(p.said), std::string::npos) << log;
    EXPECT_EQ(lastLineOf(log).rfind(p.last, 0), 0u) << lastLineOf(log);
    if (std::string(p.last) != "Solution converged") return;
    // The surface of the example's own run (updates every 10 passes).
    const Surface s = surfaceOf(c.read("koosurf"));
    EXPECT_NEAR(s.at({31, 4}).top, kLevel, 1e-4);
    EXPECT_NEAR(s.at({1, 4}).top, 1.4206, 5e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, UnsettledSurface,
    ::testing::Values(Settling{"GoOn", "K 1 3000 50",
                               "The flow has converged on a surface that has not settled (the pressure-based update "
                               "would move it by a convergence measure of 0.004786, above F 142's bound of 0.001000): "
                               "the passes go on",
                               "Solution converged"},
                      Settling{"EndFirst", "K 1 260 50",
                               "The surface has not settled: the pressure-based update would still move it by a "
                               "convergence measure of 0.004729, above F 142's bound of 0.001000\nNo convergence after "
                               "260 passes",
                               "No convergence after 260 passes"}),
    [](const auto& info) { return std::string(info.param.name); });

// A G 6 column in a block through which no water leaves holds the level of
// still water, not W 1's: the dead branch's and the main block's of a
// channel whose water all leaves through the branch ran until the updates
// had dragged the surface down (status 3, beds lowered). One at the closed
// end of the main block held the water banked up there at W 1's level, its
// side outlet 1.3 cm below it. Refused at the start, naming a column that
// serves.
struct DeadBlock {
    const char* name;
    friend void PrintTo(const DeadBlock& d, std::ostream* os) { *os << d.name; }
    std::string lines;
    const char* said;
};

class ReferenceWhereNoWaterLeaves : public ::testing::TestWithParam<DeadBlock> {};

TEST_P(ReferenceWhereNoWaterLeaves, IsRefused) {
    Case c;
    c.file("control", plane(42, 7, GetParam().lines + "W 3 1 31 12\n")).file("koordina", twoBlockGrid());
    EXPECT_EQ(c.run(), 1);
    EXPECT_EQ(lastLineOf(c.boogie()), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ReferenceWhereNoWaterLeaves,
    ::testing::Values(
        DeadBlock{"BranchCarryingNothing",
                  std::string("G 6 42 4 6 1.0 0.01\n") + kInflow + "G 7 1 -2 28 31 2 6 0 1 30 0.0 1.0 0.0\n",
                  "Error, the reference column of G 6 (42,4) lies in block 1, through which no water leaves the plane: "
                  "it cannot hold the surface at the downstream level of W 1. Give a node column in the water where "
                  "it leaves the plane, such as G 6 29 7"},
        DeadBlock{"MainBlockAllThroughTheBranch",
                  std::string("G 6 5 4 6 1.0 0.01\n") + kInflow + "G 7 1 -1 2 7 2 6 0 1 30 0.0 -1.0 0.0\n",
                  "Error, the reference column of G 6 (5,4) lies in the main block, through which no water leaves the "
                  "plane: it cannot hold the surface at the downstream level of W 1. Give a node column in the water "
                  "where it leaves the plane, such as G 6 42 4"},
        DeadBlock{"ClosedEndOfTheMainBlock",
                  std::string("G 6 31 4 6 1.0 0.01\n") + kInflow +
                      "G 7 1 -2 28 31 2 6 0 1 15 0.0 1.0 0.0\nG 7 1 -1 2 7 2 6 0 1 15 0.0 -1.0 0.0\n",
                  "Error, the reference column of G 6 (31,4) lies at the closed end of the main block, where no water "
                  "leaves the plane: it cannot hold the surface at the downstream level of W 1. Give a node column in "
                  "the water where it leaves the plane, such as G 6 29 7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TwoBlockPlane, ReferenceThatLetsTheSurfaceBeDraggedDownEndsAsAFailure) {
    Case c;
    c.file("control", plane(42, 7,
                            std::string("G 6 42 4 6 1.0 0.01\n") + kInflow +
                                "G 7 1 -2 28 31 2 6 0 1 15 0.0 1.0 0.0\nG 7 1 -1 2 7 2 6 0 1 15 0.0 -1.0 0.0\n"
                                "W 3 1 31 12\n"))
        .file("koordina", twoBlockGrid());
    EXPECT_EQ(c.run(), 3);
    const std::string log = c.boogie();
    EXPECT_NE(log.find("Error, the surface updates drag the surface down"), std::string::npos) << log;
    EXPECT_NE(log.find("The reference column (42,4) does not hold the surface at the downstream level of W 1: give "
                       "G 6 a node column in the water where the flow leaves the plane"),
              std::string::npos);
    EXPECT_EQ(lastLineOf(log), "Run ended after a numerical failure: Surface dragged down: give G 6");
}

// A grid of blocks continued from its converged flow under the transient
// surface at the same discharges: its levels stay on the steady surface,
// its sections, its joint and its outlet carry their discharges within 1 %.
// The column continuity saw only what the corners that the blocks share
// showed it: the joint faces read 2.3 % below the discharge on the flat
// channel, 14 % on the sloped one, the sections beside them zig-zagged by
// 4 % and 20 %, and the water passed on through the shared corners.
struct Held2 {
    const char* name;
    friend void PrintTo(const Held2& h, std::ostream* os) { *os << h.name; }
    std::string control, grid;
    int X, Y;                 // node lines along (the outlet's i-face) and across
    std::string transient;    // the data sets the continued run adds
    double q;                 // the discharge, kg/s
    double tolerance;         // m, every node from the steady surface
    std::vector<std::pair<int, int>> whole, half;  // i-faces that carry q, q / 2
    int host, hostWall;       // the joint: first host column (six of them, Y - 2) and its wall j
    double joint;             // what crosses it, kg/s
};

class TransientOnBlocks : public ::testing::TestWithParam<Held2> {};

TEST_P(TransientOnBlocks, HoldsItsLevelsAndCarriesItsDischarges) {
    const Held2& h = GetParam();
    Case c;
    c.file("control", h.control).file("koordina", h.grid);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const Surface steady = surfaceOf(c.read("koosurf"));
    std::string continued = h.control;
    continued.replace(continued.find("F 2 WM"), 6, "F 2 XRWM");
    const std::size_t k1 = continued.find("K 1 ");
    continued.erase(k1, continued.find('\n', k1) + 1 - k1);
    char series[120];
    std::snprintf(series, sizeof series, "I 0 %g -1 -1 -1\nI 100000 %g -1 -1 -1\n", h.q / 1000.0, h.q / 1000.0);
    c.file("control", continued + h.transient).file("timei", series);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const Surface s = surfaceOf(c.read("koosurf"));
    double worst = 0.0;
    for (const auto& [at, n] : s) worst = std::max(worst, std::fabs(n.top - steady.at(at).top));
    EXPECT_LT(worst, h.tolerance);
    const Field f = fieldOf(c.read("result"));
    auto section = [&](int i) {
        double q = 0.0;
        for (int j = 2; j <= h.Y; ++j) q += f.plane.at({i, j}).first;
        return q;
    };
    const double tol = 0.01 * h.q;
    double off = 0.0;
    for (const auto& [from, to] : h.whole)
        for (int i = from; i <= to; ++i) {
            EXPECT_NEAR(section(i), h.q, tol) << "i-face " << i;
            off = std::max(off, std::fabs(section(i) - h.q));
        }
    for (const auto& [from, to] : h.half)
        for (int i = from; i <= to; ++i) {
            EXPECT_NEAR(section(i), h.q / 2, tol) << "i-face " << i;
            off = std::max(off, std::fabs(section(i) - h.q / 2));
        }
    double joint = 0.0;
    for (int i = h.host; i <= h.host + h.Y - 2; ++i) joint += (h.hostWall == 1 ? -1.0 : 1.0) * f.plane.at({i, h.hostWall}).second;
    EXPECT_NEAR(joint, h.joint, tol);
    // What the outlet took in the last step, the water its held level took
    // away included.
    const std::vector<EndFaces> ends = loggedEndFaces(c.boogie());
    ASSERT_FALSE(ends.empty());
    const double outlet = section(h.X);
    EXPECT_NEAR(ends.back().out, outlet, tol);
    std::printf("%s: levels within %.4f m of the steady run; sections off by at most %.0f, the joint %.0f, the outlet %.0f "
                "(%.0f with its held level) kg/s\n",
                h.name, worst, off, joint, outlet, ends.back().out);
    std::fflush(stdout);  // before the next run forks
    // Continued from its own restart file, a few steps on: the levels the
    // columns keep beyond their corners are in no file, and started from
    // nothing they moved the sloped channel's joint corner by 4.4 cm (its
    // inlet corner moves 2.1 mm now).
    std::string again = continued + h.transient;
    const std::size_t k = again.rfind("K 1 ");
    again.replace(k + 4, again.find(' ', k + 4) - (k + 4), "5");  // five time steps
    c.file("control", again);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    double moved = 0.0;
    for (const auto& [at, n] : surfaceOf(c.read("koosurf"))) moved = std::max(moved, std::fabs(n.top - s.at(at).top));
    EXPECT_LT(moved, 0.0025) << "levels moved on the restart";
}

// A T of two blocks at 0.35 m3/s: the main block (10 node lines, 2 m wide)
// ends blind, the water turns through its wall j = 1 into the side block
// (10 node lines, 4 m wide, cells of 1 m) and leaves at its far end (its
// joint carried 5 % less, its sections up to 6 % more).
std::string tGrid() {
    return koordinaText(20, 5, [](int i, int j) {
        return i <= 10 ? GridNode{i - 1.0, 0.5 * (j - 1), 0.0} : GridNode{j + 1.0, 10.0 - i, 0.0};
    });
}
const char* const kT =
    "T two-block T\nF 2 WM\nF 20 1\nF 48 0\nF 44 1\nG 1 20 5 6 1\nG 3 0.0 10.0 25.0 45.0 70.0 100.0\nG 6 20 3 6 1.0 1.0\n"
    "G 7 0 1 2 5 2 6 0 0 0.35 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 0.35 1.0 0.0 0.0\nW 1 40.0 0.35 0.5\nW 2 0\n"
    "W 3 1 10 4\nK 1 3000 20\nK 2 0 1\n";

// The main channel of 61 node lines past a branch (host columns 20..25,
// the branch 0.4 m higher) to side outflow cells at its end, 15 m3/s each
// way: the steady surface keeps W 1's level at the main block's outlet; the
// transient one held it at the branch's outlet too, 2.7 cm below the steady
// level there (the levels 3.1 cm off, the sections 1.2 %). Its steady
// surface drops 25 cm in the four cells before the joint: the levels of the
// branch's upstream corner stood 2.2 cm off until the joint cells' gaps and
// the faces' Rhie-Chow parts started from the steady flow.
std::string pastBranchGrid() {
    return koordinaText(72, 7, [](int i, int j) {
        if (i <= 61) return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 0.02 * (61 - i)};
        return GridNode{20.0 * (17 + j), -20.0 * (i - 61), 0.4};
    });
}
std::string pastBranch() {
    std::string control = plane(72, 7,
                                std::string(kInflow) + "G 7 1 -2 58 61 2 6 0 1 15 0.0 1.0 0.0\n"
                                                       "G 7 1 -1 2 7 2 6 0 1 15 0.0 -1.0 0.0\nW 3 1 61 20\n");
    control.replace(control.find("0.831989"), 8, "1.2");
    return control;
}

const char* const kTwentyMinutes = "K 1 600 10\nF 33 2 5\nF 36 1\n";
const std::string kThroughTheBranch = std::string(kInflow) + "G 7 1 -1 2 7 2 6 0 1 30 0.0 -1.0 0.0\nW 3 1 31 12\n";

// The flat channel into the branch and the main channel past it with the
// long cases (the sanitized builds skip them).
INSTANTIATE_TEST_SUITE_P(
    LongTwoBlockPlane, TransientOnBlocks,
    ::testing::Values(
        // All the water leaves through the branch (the levels fell from 0.83
        // to 0.45 m once, the joint cells taking nothing across the joint).
        Held2{"FlatChannelIntoABranch", plane(42, 7, kThroughTheBranch), twoBlockGrid(0.0), 42, 7, kTwentyMinutes, kQ, 0.02,
              {{1, 11}, {32, 42}}, {}, 12, 1, kQ},
        Held2{"MainChannelPastABranch", pastBranch(), pastBranchGrid(), 72, 7, kTwentyMinutes, kQ, 0.02, {{1, 19}},
              {{26, 57}, {62, 72}}, 20, 1, kQ / 2}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    TwoBlockPlane, TransientOnBlocks,
    ::testing::Values(
        // All the water into the branch on a slope of 0.001: the surface
        // drops 20 cm round the joint's upstream corner, where the levels
        // stood 3.7 cm off (7.8 before the columns kept their gaps): the
        // steady flow's pressures there lie off the mean of their corners,
        // and its joint faces pass a Rhie-Chow part that a time step's
        // weight cut to a third.
        Held2{"SlopedChannelIntoABranch", plane(42, 7, kThroughTheBranch), twoBlockGrid(0.001), 42, 7, kTwentyMinutes, kQ,
              0.02, {{1, 11}, {32, 42}}, {}, 12, 1, kQ},
        Held2{"SmallT", kT, tGrid(), 20, 5, "K 1 300 20\nF 33 0.1 20\nF 36 1\nF 1 D\n", 350.0, 0.02, {{1, 3}, {11, 20}}, {},
              4, 1, 350.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The plane of the long T (a main block 2 m wide ending blind 10 m past the
// branch, 0.5 m deep) continued from its converged flow for 250 s in steps
// of 0.1 s under its own discharge and outlet level: the water across the
// blind end stays level and every section carries the discharge. The gaps
// the columns kept grew a swing across the main block from a few mm to
// 26 cm between its walls, the sections 3 % off and drifting further.
TEST(LongTwoBlockPlane, ContinuedTStaysLevelAcrossItsBlindEnd) {
    Case c;
    const std::string steady = tOfTwoBlocksControl("K 1 12000 20\n") + "F 44 1\n";
    c.file("control", steady).file("koordina", tOfTwoBlocksGrid());
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    std::string continued = tOfTwoBlocksControl("") + "F 44 1\nF 36 1\nF 1 D\nF 33 0.1 5\nK 1 2500 20\n";
    continued.replace(continued.find("F 2 WM"), 6, "F 2 XRWM");
    c.file("control", continued).file("timei", "I 0 0.35 0.35 -1 0.5\nI 5000 0.35 0.35 -1 0.5\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const Surface s = surfaceOf(c.read("koosurf"));
    double across = 0.0;
    for (int i = 1; i <= 23; ++i) across = std::max(across, std::fabs(s.at({i, 1}).top - s.at({i, 5}).top));
    EXPECT_LT(across, 0.02);
    const Field f = fieldOf(c.read("result"));
    for (int i = 1; i <= 39; ++i) {
        if (i >= 9 && i <= 23) continue;  // the joint's host columns and the dead reach
        double q = 0.0;
        for (int j = 2; j <= 5; ++j) q += f.plane.at({i, j}).first;
        EXPECT_NEAR(q, 350.0, 3.5) << "i-face " << i;
    }
}

}  // namespace

// Sediment and bed change on grids of two blocks through the real `quird`: a
// T (a branch on wall j = 1 of a main channel that ends blind beyond it) and
// an L (a branch on wall j = ynumber of the main channel's last columns), on
// the transient roads, the bed-layer road and the quasi-steady road. The
// accounts close, the bed moves by what the layers gave up, a node line
// beside which nothing changed stays, and the bed log replays to the bed of
// the run that wrote it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "support/grid_files.h"
#include "support/testing.h"

using namespace quird_test;
using morphtest::Bed;
using morphtest::bedOf;

namespace {

constexpr double kDx = 1.0, kDy = 0.5, kBranchDy = 1.0;

// Main block node lines 1..main (x = (i-1) kDx, y = (j-1) kDy), branch node
// lines main+1..main+branch leaving the wall of the host columns at a right
// angle, kBranchDy per line; start as MBStart (>= 0 wall j = 1, < 0 wall
// j = ynumber). Flat bed at 0, water 0.5 m deep entering at the main block's
// upstream end and leaving at the branch's far end.
struct Junction {
    int main = 14, branch = 8, Y = 6, Z = 4;
    int start = 5;
    int X() const { return main + branch; }

    std::string koordina() const {
        std::string s;
        char line[120];
        for (int i = 1; i <= X(); ++i)
            for (int j = 1; j <= Y; ++j) {
                double x = (i - 1) * kDx, y = (j - 1) * kDy;
                if (i > main) {
                    const int n = i - main - 1;
                    x = start >= 0 ? (start + j - 3) * kDx : (Y - start - j - 2) * kDx;
                    y = start >= 0 ? -(n + 1) * kBranchDy : (Y - 1) * kDy + (n + 1) * kBranchDy;
                }
                std::snprintf(line, sizeof line, "%d %d %.6f %.6f 0.0\n", i, j, x, y);
                s += line;
            }
        return s;
    }

    // The sediment study on `road` (its F lines): one sand of 0.2 mm (its
    // active layer as thick), `movable` m of movable bed (F 41), `steps`
    // steps of 60 s (flow passes on the quasi-steady road).
    std::string control(const std::string& letters, const std::string& road, double movable, int steps) const {
        char s[1200];
        std::snprintf(s, sizeof s,
                      "T junction of two blocks\nF 2 %s\nF 33 60 10\n%sF 41 %g\nG 1 %d %d %d 1\nG 3 0 33.3 66.7 100\n"
                      "G 7 0 1 2 %d 2 %d 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 %d 2 %d 0 0 1.0 1.0 0.0 0.0\n"
                      "W 1 40.0 1.0 0.5\nW 2 0\nW 3 1 %d %d\nK 1 %d 1000\nK 2 0 1\n"
                      "S 1 0.0002 0.02\nN 0 1 1.0\nB 0 0 0 0 0\nI 1 0.1\n",
                      letters.c_str(), road.c_str(), movable, X(), Y, Z, Y, Z, Y, Z, main, start, steps);
        return s;
    }
};

const Junction kT{};
const Junction kL{.main = 10, .branch = 8, .Y = 6, .Z = 4, .start = -6};

// The values In .. MoveDef of the last "Sum: " row of the log.
struct Row {
    double in = 0.0, out = 0.0, susp = 0.0, bed = 0.0, move = 0.0, contDef = 0.0, moveDef = 0.0;
};
bool lastSum(const std::string& log, Row& r) {
    const std::size_t at = log.rfind("\nSum: ");
    return at != std::string::npos && std::sscanf(log.c_str() + at + 6, "%le %le %le %le %le %le %le", &r.in, &r.out,
                                                  &r.susp, &r.bed, &r.move, &r.contDef, &r.moveDef) == 7;
}

struct Road {
    const char* name;
    Junction grid;
    const char* lines;
};

// Every road on two blocks: what enters is in the water, the bed or the
// outflow, and the bed moves by what the layers took. Before, the transient
// bed-cell rule took up to the equilibrium concentration from the bed
// whatever the active layer held (the T: 44 lines "Error in bed change",
// MoveDef -0.88 m3 against 0.014 m3 in), and the bed-layer plan equation
// took the main block's last cell row for the joint cells' host (ContDef
// -4.7 % of In).
TEST(JointSediment, AccountsCloseAndTheBedMovesByWhatTheLayersGaveUp) {
    const double movable = 0.0002;  // the active layer, no inactive one below
    const Road roads[] = {
        {"transient_T", kT, "F 37 1\n"},
        {"transient_L", kL, "F 37 1\n"},
        {"depth_averaged_T", kT, "F 37 1\nF 44 1\n"},
        {"bed_layer_plan_T", kT, "F 37 2\nF 303 1\n"},
        {"bed_layer_plan_L", kL, "F 37 2\nF 303 1\n"},
        {"bed_layer_column_T", kT, "F 37 2\nF 303 0\n"},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        Case c;
        c.file("control", r.grid.control("WISM", r.lines, movable, 3)).file("koordina", r.grid.koordina());
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        const std::string log = c.boogie();
        Row row;
        ASSERT_TRUE(lastSum(log, row)) << log;
        ASSERT_GT(row.in, 0.0);
        EXPECT_LE(std::fabs(row.contDef), 1e-9 * row.in) << "In " << row.in << ", ContDef " << row.contDef;
        EXPECT_LE(std::fabs(row.moveDef), 1e-9 * row.in) << "In " << row.in << ", MoveDef " << row.moveDef;
        EXPECT_EQ(occurrences(log, "Error in bed change"), 0u);
    }
}

// The changes of the bed cells in the last block of a bed log.
using Changes = std::map<std::pair<int, int>, double>;
Changes lastBlock(const std::string& loggfil) {
    Changes c;
    morphtest::forEachLine(loggfil, [&](const char* line) {
        int i, j;
        double dz;
        if (line[0] == 'T') c.clear();
        if (std::sscanf(line, "a %d %d %lf", &i, &j, &dz) == 3) c[{i, j}] = dz;
    });
    return c;
}

// How far the main block's last node line stands off the mean of its own
// cells beside each node (the L's last host wall node left out).
double offOwnCells(const Junction& g, const Bed& bed, const Changes& dz) {
    double off = 0.0;
    const int last = g.main;
    for (int j = 1; j <= g.Y; ++j) {
        if (g.start < 0 && j == g.Y) continue;
        double sum = 0.0;
        int n = 0;
        for (int cj : {j, j + 1})
            if (cj >= 2 && cj <= g.Y) sum += dz.at({last, cj}), ++n;
        off = std::max(off, std::fabs(bed.at({last, j}) - sum / n));
    }
    return off;
}

// The quasi-steady road: a joint-row cell's change goes to the host wall it
// stands on, not to the last node line of the block before it, which moves
// with its own cells only; a run that replays the log ends on the bed of the
// run that wrote it. Before, that line (the T's blind end) moved by -2.9 to
// +2.2 mm beside still water, and the replay ended 2.9 mm (the L 3.8 mm) off
// the run.
TEST(JointSediment, BedUpdateAndReplayFollowTheJoint) {
    for (const Junction& g : {kT, kL}) {
        SCOPED_TRACE(g.start >= 0 ? "T" : "L");
        Case first;
        first.file("control", g.control("WISBM", "F 37 0\n", 0.3, 20)).file("koordina", g.koordina());
        ASSERT_EQ(first.run(), kNormalEnd) << first.boogie();
        EXPECT_EQ(occurrences(first.boogie(), "Error in bed change"), 0u);
        const Bed bed = bedOf(first.read("koosurf"));
        const Changes dz = lastBlock(first.read("loggfil"));
        ASSERT_EQ(dz.size(), static_cast<std::size_t>((g.X() - 1) * (g.Y - 1)));
        EXPECT_LE(offOwnCells(g, bed, dz), 2e-6);

        // A host wall node between two host columns: their cells (kDx by kDy)
        // and the two joint cells against it (kDx by kBranchDy), by area.
        const int a = g.main + 1, wall = g.start >= 0 ? 1 : g.Y, hostJ = g.start >= 0 ? 2 : g.Y;
        const int m = std::abs(g.start) + 1;
        const int ja = g.start >= 0 ? m - g.start + 2 : g.Y - m - g.start;  // joint cell of host column m
        const int jb = g.start >= 0 ? ja + 1 : ja - 1;                        // that of host column m + 1
        const double hostArea = kDx * kDy, jointArea = kDx * kBranchDy;
        const double expected = (hostArea * (dz.at({m, hostJ}) + dz.at({m + 1, hostJ})) +
                                 jointArea * (dz.at({a, ja}) + dz.at({a, jb}))) /
                                (2 * hostArea + 2 * jointArea);
        EXPECT_NEAR(bed.at({m, wall}), expected, 2e-6);

        Case replay;
        replay.file("control", g.control("M", "F 37 0\n", 0.3, 20))
            .file("koordina", g.koordina())
            .file("loggfil.pre", first.read("loggfil"));
        ASSERT_EQ(replay.run(), kNormalEnd) << replay.boogie();
        Bed again = bedOf(replay.read("koosurf"));
        ASSERT_EQ(again.size(), bed.size());
        double off = 0.0;
        for (const auto& [node, z] : bed) off = std::max(off, std::fabs(again[node] - z));
        EXPECT_LE(off, 2e-6);
    }
}

// The bed smoothing (F 144) exchanges bed along the grid's edges; the node
// lines on either side of a joint row's low face belong to two blocks and
// share no edge. Before, it traded with the branch's first line across the
// seam and moved the T's blind end by 0.07 mm more than its own cells
// (0.005 mm with the smoothing along its own edges alone).
TEST(JointSediment, SmoothingKeepsToTheBlocks) {
    Case c;
    c.file("control", kT.control("WISBM", "F 37 0\nF 144 1 1.0\n", 0.3, 20)).file("koordina", kT.koordina());
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    EXPECT_LE(offOwnCells(kT, bedOf(c.read("koosurf")), lastBlock(c.read("loggfil"))), 2e-5);
}

}  // namespace

// The depth-averaged flow (F 44 1) on grids of two blocks, run by the real
// `quird`: a straight channel cut into two blocks reaches the flow of the
// same channel as one block, cell by cell, and carries its discharge through
// every cross-section of both blocks and through the joint; a side branch
// as a second block converges with the dead reach of the main channel beyond
// it, and every section of the water's path carries the discharge.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

constexpr int kLevels = 6;
constexpr double kDischarge = 0.3;  // m3/s
constexpr double kDepth = 0.4;      // m, the downstream level over a flat bed at 0

// The plane values of a `result` file: velocity and face fluxes of the
// cells of level 0.
struct PlaneCell {
    double u = 0.0, v = 0.0, f1 = 0.0, f2 = 0.0;
};
using Plane = std::map<std::pair<int, int>, PlaneCell>;

Plane planeOf(const std::string& result) {
    Plane p;
    for (const ResultCell& c : resultCells(result))
        if (c.k == 0) p[{c.i, c.j}] = {c.v[0], c.v[1], c.v[6], c.v[7]};
    return p;
}

// A koordina of X by Y node lines, node (i, j) at plan position at(i, j)
// over a flat bed at 0.
template <class At>
std::string gridText(int X, int Y, At at) {
    std::string s;
    char line[100];
    for (int i = 1; i <= X; ++i)
        for (int j = 1; j <= Y; ++j) {
            const auto [x, y] = at(i, j);
            std::snprintf(line, sizeof line, "%d %d %.6f %.6f 0.0\n", i, j, x, y);
            s += line;
        }
    return s;
}

std::string levels() {
    std::string s = "G 3";
    for (int k = 0; k < kLevels; ++k) s += " " + std::to_string(100 * k / (kLevels - 1));
    return s + "\n";
}

// The control of a steady depth-averaged run with the turbulence model
// `model` (F 24: 7 Manning's viscosity, 0 k-epsilon), side walls `walls`
// (K 2); `grid` adds the openings and the block joint.
std::string control(int X, int Y, const std::string& grid, const char* walls = "1 1", int model = 7) {
    char line[300];
    std::snprintf(line, sizeof line,
                  "T two-block channel\nF 2 W\nF 44 1\nF 24 %d\nF 211 1e-5\nF 7 C\nG 1 %d %d %d 1\n%sW 1 40.0 %g %g\n"
                  "K 1 3000 10\nK 2 %s\nK 5 0 0 0 1 0 0\n",
                  model, X, Y, kLevels, levels().c_str(), kDischarge, kDepth, walls);
    return line + grid;
}

// A straight channel of Y node lines across, dx between lines, cut into two
// blocks: block 1 is a square of Y by Y lines, i across the channel and j
// along it, its wall j = 1 (right side, water flowing towards -y) or its wall
// j = Y (left side, water flowing towards +y) the cut; block 2 continues the
// channel beyond the cut with `blockLines` lines along it and its j across.
// Its one-block twin has the same cells: (Y - 1) + blockLines of them along
// +x, j across.
struct CutChannel {
    const char* name;
    friend void PrintTo(const CutChannel& c, std::ostream* os) { *os << c.name; }
    int Y, blockLines;
    bool left;
    double dx = 0.5;

    int X() const { return Y + blockLines; }
    double speed() const { return kDischarge / (kDepth * (Y - 1) * dx); }

    std::string cutGrid() const {
        return gridText(X(), Y, [this](int i, int j) {
            if (i <= Y) return std::pair{(i - 1) * dx, (j - 1) * dx};
            const int n = i - Y;  // 1 on block 2's first line
            return std::pair{(left ? Y - j : j - 1) * dx, left ? (Y - 1 + n) * dx : -n * dx};
        });
    }
    std::string cutControl() const {
        char line[300];
        // In through block 1's far wall, out through block 2's end.
        std::snprintf(line, sizeof line,
                      "G 7 0 %d 2 %d 2 %d 0 0 %g 0.0 1.0 0.0\nG 7 1 -1 2 %d 2 %d 0 1 %g 1.0 0.0 0.0\nW 3 1 %d %d\n",
                      left ? 2 : -2, Y, kLevels, kDischarge, Y, kLevels, kDischarge, Y, left ? -2 : 2);
        return control(X(), Y, line);
    }
    std::string oneGrid() const {
        return gridText(X(), Y, [this](int i, int j) { return std::pair{(i - 1) * dx, (j - 1) * dx}; });
    }
    std::string oneControl() const {
        char line[300];
        std::snprintf(line, sizeof line,
                      "G 7 0 1 2 %d 2 %d 0 0 %g 1.0 0.0 0.0\nG 7 1 -1 2 %d 2 %d 0 1 %g 1.0 0.0 0.0\n", Y, kLevels,
                      kDischarge, Y, kLevels, kDischarge);
        return control(X(), Y, line);
    }
    // The twin's cell of cut cell (i, j), and the cut cell's velocity turned
    // into the twin's frame (the channel along +x).
    std::pair<int, int> twinCell(int i, int j) const {
        if (i > Y) return {i, j};
        return left ? std::pair{j, Y + 2 - i} : std::pair{Y + 2 - j, i};
    }
    std::pair<double, double> twinVelocity(const PlaneCell& c) const {
        return left ? std::pair{c.v, -c.u} : std::pair{-c.v, c.u};
    }
};

Plane converged(Case& c) {
    EXPECT_EQ(c.run(), kNormalEnd) << c.boogie();
    EXPECT_NE(c.boogie().find("Solution converged"), std::string::npos) << c.boogie();
    return c.exists("result") ? planeOf(c.read("result")) : Plane{};
}

class CutChannels : public ::testing::TestWithParam<CutChannel> {};

TEST_P(CutChannels, ReachTheFlowOfTheOneBlockChannel) {
    const CutChannel& ch = GetParam();
    Case cut, one;
    cut.file("control", ch.cutControl()).file("koordina", ch.cutGrid());
    one.file("control", ch.oneControl()).file("koordina", ch.oneGrid());
    const Plane a = converged(cut), b = converged(one);
    ASSERT_FALSE(a.empty() || b.empty());

    // The same cells and the same discrete equations: what remains between
    // the runs is their convergence (F 211 1e-5). Measured: 3e-5 U.
    const double U = ch.speed();
    double worst = 0.0;
    for (int i = 2; i <= ch.X(); ++i)
        for (int j = 2; j <= ch.Y; ++j) {
            const auto [u, v] = ch.twinVelocity(a.at({i, j}));
            const PlaneCell& t = b.at(ch.twinCell(i, j));
            worst = std::max(worst, std::hypot(u - t.u, v - t.v));
        }
    EXPECT_LT(worst, 1e-3 * U);
    std::printf("%s: largest velocity difference to the one-block channel %.3g U\n", ch.name, worst / U);

    // Every section of both blocks carries the discharge: block 1's j-faces
    // (the joint's faces on its wall among them), block 2's i-faces.
    const double Q = 1000.0 * kDischarge, tol = 1e-4 * Q;
    const double along = ch.left ? 1.0 : -1.0;  // block 1's flow along +j or -j
    for (int j = 1; j <= ch.Y; ++j) {
        double q = 0.0;
        for (int i = 2; i <= ch.Y; ++i) q += along * a.at({i, j}).f2;
        EXPECT_NEAR(q, Q, tol) << "block 1, j-face " << j;
    }
    for (int i = ch.Y + 1; i <= ch.X(); ++i) {
        double q = 0.0;
        for (int j = 2; j <= ch.Y; ++j) q += a.at({i, j}).f1;
        EXPECT_NEAR(q, Q, tol) << "block 2, i-face " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CutChannels,
                         ::testing::Values(CutChannel{"Right", 6, 25, false}, CutChannel{"Left", 6, 25, true},
                                           CutChannel{"NarrowShort", 4, 10, false},
                                           CutChannel{"WideLeft", 9, 16, true, 0.4}),
                         [](const ::testing::TestParamInfo<CutChannel>& p) { return std::string(p.param.name); });

// A main channel of `mainLines` lines along +x and Y lines across, water in
// through its upstream end; a side branch of `blockLines` lines leaves its
// wall j = 1 (start > 0, towards -y) or its wall j = Y (start < 0, towards
// +y) along host columns |start| .. |start| + Y - 2, and the water leaves
// through the branch's far end. The main channel beyond the branch is a dead
// reach ending at the block seam; `model` is the turbulence model (F 24).
struct Branch {
    const char* name;
    friend void PrintTo(const Branch& b, std::ostream* os) { *os << b.name; }
    int mainLines, blockLines, Y, start;
    const char* walls;
    int model = 7;
    double dx = 0.5;

    int X() const { return mainLines + blockLines; }
    int firstHost() const { return start > 0 ? start : -start; }
    int lastHost() const { return firstHost() + Y - 2; }

    std::string grid() const {
        return gridText(X(), Y, [this](int i, int j) {
            if (i <= mainLines) return std::pair{(i - 1) * dx, (j - 1) * dx};
            const int n = i - mainLines;  // 1 on the branch's first line
            return std::pair{(start > 0 ? start + j - 3 : Y - start - j - 2) * dx,
                             start > 0 ? -n * dx : (Y - 1 + n) * dx};
        });
    }
    std::string controlText() const {
        char line[300];
        std::snprintf(line, sizeof line,
                      "G 7 0 1 2 %d 2 %d 0 0 %g 1.0 0.0 0.0\nG 7 1 -1 2 %d 2 %d 0 1 %g 1.0 0.0 0.0\nW 3 1 %d %d\n", Y,
                      kLevels, kDischarge, Y, kLevels, kDischarge, mainLines, start);
        return control(X(), Y, line, walls, model);
    }
};

class Branches : public ::testing::TestWithParam<Branch> {};

TEST_P(Branches, ConvergeAndCarryTheDischargeAlongThePath) {
    const Branch& br = GetParam();
    Case c;
    c.file("control", br.controlText()).file("koordina", br.grid());
    const Plane p = converged(c);
    ASSERT_FALSE(p.empty());
    auto section = [&](int i) {
        double q = 0.0;
        for (int j = 2; j <= br.Y; ++j) q += p.at({i, j}).f1;
        return q;
    };
    const double Q = 1000.0 * kDischarge, tol = 1e-4 * Q;
    // The main channel up to the branch, the branch to its end.
    for (int i = 1; i < br.firstHost(); ++i) EXPECT_NEAR(section(i), Q, tol) << "main channel, i-face " << i;
    for (int i = br.mainLines + 1; i <= br.X(); ++i) EXPECT_NEAR(section(i), Q, tol) << "branch, i-face " << i;
    // The dead reach carries nothing on; the joint's faces carry it all.
    for (int i = br.lastHost(); i <= br.mainLines; ++i) EXPECT_NEAR(section(i), 0.0, tol) << "dead reach, i-face " << i;
    double joint = 0.0;
    for (int i = br.firstHost(); i <= br.lastHost(); ++i)
        joint += br.start > 0 ? -p.at({i, 1}).f2 : p.at({i, br.Y}).f2;
    EXPECT_NEAR(joint, Q, tol);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Branches,
                         ::testing::Values(Branch{"RightSlip", 21, 15, 6, 8, "1 1"},
                                           Branch{"RightWalls", 21, 15, 6, 8, "0 1"},
                                           Branch{"LeftWallsWide", 15, 11, 8, -4, "0 1"},
                                           Branch{"RightNarrowLong", 25, 9, 5, 12, "1 1"},
                                           // Narrow branches with wall laws or k-epsilon and a
                                           // dead reach of 8 to 30 lines: the still water there
                                           // stalled the passes at a p' residual of some 4e-2.
                                           Branch{"RightNarrowWalls", 19, 10, 5, 8, "0 1"},
                                           Branch{"LeftNarrowWallsLongReach", 31, 20, 5, -8, "0 1"},
                                           Branch{"RightNarrowWallsLongerReach", 47, 15, 5, 14, "0 1"},
                                           Branch{"RightKEpsilon", 20, 10, 6, 8, "1 1", 0},
                                           Branch{"RightKEpsilonWideWalls", 21, 20, 7, 8, "0 1", 0},
                                           Branch{"LeftKEpsilonLongBranch", 31, 40, 5, -8, "0 1", 0}),
                         [](const ::testing::TestParamInfo<Branch>& p) { return std::string(p.param.name); });

// A box in the branch's first cell row, whose low face is its host column's
// side face: that face carried water into the box, where it vanished, and
// the plane diverged ("Solution diverged"; on a T of two blocks with boxes
// of types 0 and 3, and type 1 there did not converge in 12000 passes)
// where the branch without the box converges.
TEST(BranchWithABox, InItsFirstRowConvergesAndCarriesTheDischarge) {
    const Branch br{"RightSlip", 21, 15, 6, 8, "1 1"};
    const double Q = 1000.0 * kDischarge;
    for (const char* box : {"G 13 0 22 22 3 4 2 6\n", "G 13 1 22 22 5 5 2 6\n", "G 13 3 22 22 2 3 2 6\n"}) {
        Case c;
        c.file("control", br.controlText() + box).file("koordina", br.grid());
        const Plane p = converged(c);
        ASSERT_FALSE(p.empty()) << box;
        for (int i = br.mainLines + 1; i <= br.X(); ++i) {
            double q = 0.0;
            for (int j = 2; j <= br.Y; ++j) q += p.at({i, j}).f1;
            EXPECT_NEAR(q, Q, 1e-3 * Q) << box << "branch, i-face " << i;
        }
    }
}

}  // namespace

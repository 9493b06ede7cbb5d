// The 3-D field a depth-averaged run (F 44 1) writes, run by the real
// `quird` on grids beyond the straight channel: widenings and narrowings,
// bends, branches off either wall, the dead reaches of a closed main
// channel and of a closed branch, and a bed moved by the transient road.
// Every face's levels carry the plane's flux through it, so that every
// cross-section of the written field passes the plane's discharge.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/controls.h"
#include "support/outputs.h"
#include "support/result_fluxes.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A channel 6 cells across of width w(i) along a centre line of straight
// reaches and arcs: node line i crosses it at right angles, j = 1 on the
// right bank, the bed at z(i).
struct Reach {
    int cells;
    double length;  // of each cell along the centre line, m
    double turn;    // of the centre line over each cell, radians (left positive)
};
std::string channelText(int X, const std::vector<Reach>& reaches, const std::function<double(int)>& width,
                        const std::function<double(int)>& bed, double side = 0.5) {
    std::vector<double> cx{0.0}, cy{0.0}, dir{0.0};
    for (const Reach& r : reaches)
        for (int c = 0; c < r.cells; ++c) {
            // The chord of the arc of each cell, at its mean direction.
            const double mid = dir.back() + 0.5 * r.turn;
            const double chord = r.turn == 0.0 ? r.length : 2.0 * r.length / r.turn * std::sin(0.5 * r.turn);
            cx.push_back(cx.back() + chord * std::cos(mid));
            cy.push_back(cy.back() + chord * std::sin(mid));
            dir.push_back(dir.back() + r.turn);
        }
    return koordinaText(X, 7, [&](int i, int j) {
        const double w = width(i), across = w * ((j - 1) / 6.0 - side);
        return GridNode{cx[i - 1] - across * std::sin(dir[i - 1]), cy[i - 1] + across * std::cos(dir[i - 1]), bed(i)};
    });
}

double sloped(int i) { return 0.02 * (31 - i); }
double flat(int) { return 0.0; }
double thirty(int) { return 30.0; }

// A main channel of 31 x 7 node lines (cells of 20 x 5 m), its end closed,
// and a branch of 11 node lines off its wall j = 1 (W 3 1 31 12) or j = 7
// (W 3 1 31 -12) along host columns 12..17.
GridNode mainAndBranch(int i, int j, bool otherWall, double slope) {
    if (i <= 31) return GridNode{20.0 * (i - 1), 5.0 * (j - 1), 20.0 * slope * (31 - i)};
    if (otherWall) return GridNode{20.0 * (17 - j), 30.0 + 20.0 * (i - 31), 0.0};
    return GridNode{20.0 * (9 + j), -20.0 * (i - 31), 0.0};
}
std::string twoBlockText(bool otherWall, double slope) {
    return koordinaText(42, 7, [=](int i, int j) { return mainAndBranch(i, j, otherWall, slope); });
}
// And a second branch off the wall j = 7 along host columns 20..25 (W 3 2
// 31 12 42 -20), flat: the first branch's end is closed.
std::string threeBlockText() {
    return koordinaText(53, 7, [](int i, int j) {
        if (i <= 42) return mainAndBranch(i, j, false, 0.0);
        return GridNode{20.0 * (25 - j), 30.0 + 20.0 * (i - 42), 0.0};
    });
}

// A run of cross-sections i = first..last whose levels pass `share` of the
// discharge.
struct Sections {
    int first, last;
    double share;
};

struct Grid {
    const char* name;
    friend void PrintTo(const Grid& g, std::ostream* os) { *os << g.name; }
    int X;
    std::function<std::string()> koordina;
    std::string lines;  // openings and blocks
    double Q;           // m3/s
    std::vector<Sections> sections;
};

std::string control(const Grid& g) {
    char head[200];
    std::snprintf(head, sizeof head,
                  "T field\nF 2 WM\nF 44 1\nF 16 0.05\nF 24 7\nF 211 1e-5\nG 1 %d 7 6 1\nG 3 0 20 40 60 80 100\n"
                  "W 1 30.0 %g 0.831989\nK 1 3000 10\nK 2 1 1\nK 5 0 0 0 1 0 0\n",
                  g.X, g.Q);
    return head + g.lines;
}

class WrittenField : public ::testing::TestWithParam<Grid> {};

TEST_P(WrittenField, CarriesThePlanesFluxOnEveryGrid) {
    const Grid& g = GetParam();
    Case c;
    c.file("control", control(g)).file("koordina", g.koordina());
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    EXPECT_EQ(lastLineOf(c.boogie()), "Solution converged");
    const Fluxes f = fluxesOf(c.read("result"));
    const double q = 1000.0 * g.Q;
    // To the digits of `result` (the faces of a widening missed by 25 %).
    const double gap = worstLevelGap(f);
    EXPECT_LT(gap, 1e-6 * q);
    double worst = 0.0;
    for (const Sections& s : g.sections)
        for (int i = s.first; i <= s.last; ++i) {
            EXPECT_NEAR(f.section(i), s.share * q, 1e-3 * q) << "i-face " << i;
            worst = std::max(worst, std::fabs(f.section(i) - s.share * q));
        }
    std::printf("%s: every face's levels within %.2g of the discharge of the plane's flux, every section within %.2g\n",
                g.name, gap / q, worst / q);
}

const std::string kIn = "G 7 0 1 2 7 2 6 0 0 30 1.0 0.0 0.0\n";
const std::string kInOut = kIn + "G 7 1 -1 2 7 2 6 0 1 30 1.0 0.0 0.0\n";

// Without the levels taking the plane's flux the sections of the written
// field missed the discharge by 34 % in the sudden widening, 29 % in the
// narrowing, 0.6 % in the tight bend, 1.2 % in channel2d's channel at
// 60 m3/s, 12 % in the branch, and the dead reach passed 6 % of it net. An
// outflow opening on the wall j = 1 took its discharge in: the run ended
// "Error in continuity".
INSTANTIATE_TEST_SUITE_P(
    Grids, WrittenField,
    ::testing::Values(
        Grid{"SuddenWidening", 31,
             [] { return channelText(31, {{30, 20.0, 0.0}}, [](int i) { return i <= 20 ? 30.0 : 60.0; }, flat); },
             "", 30.0, {{1, 30, 1.0}}},
        Grid{"GradualWidening", 31,
             [] {
                 return channelText(31, {{30, 20.0, 0.0}},
                                    [](int i) { return 30.0 + 30.0 * std::clamp((i - 11) / 10.0, 0.0, 1.0); }, sloped);
             },
             "", 30.0, {{1, 30, 1.0}}},
        Grid{"Narrowing", 31,
             [] { return channelText(31, {{30, 20.0, 0.0}}, [](int i) { return i <= 15 ? 60.0 : 30.0; }, sloped); },
             "", 30.0, {{1, 30, 1.0}}},
        Grid{"WideningOnOneSide", 31,
             [] {
                 return channelText(31, {{30, 20.0, 0.0}}, [](int i) { return i <= 20 ? 30.0 : 60.0; }, flat, 0.0);
             },
             "", 30.0, {{1, 30, 1.0}}},
        Grid{"TightBend", 27,
             [] { return channelText(27, {{8, 10.0, 0.0}, {10, 3.93, kPi / 20}, {8, 10.0, 0.0}}, thirty, flat); },
             kInOut, 30.0, {{1, 26, 1.0}}},
        Grid{"SBend", 31,
             [] {
                 return channelText(31, {{5, 10.0, 0.0}, {10, 6.0, kPi / 30}, {10, 6.0, -kPi / 30}, {5, 10.0, 0.0}},
                                    thirty, flat);
             },
             kInOut, 30.0, {{1, 30, 1.0}}},
        Grid{"OutflowThroughTheRightBank", 31,
             [] { return channelText(31, {{30, 20.0, 0.0}}, thirty, sloped); },
             kIn + "G 7 1 2 28 31 2 6 0 1 15 0.0 -1.0 0.0\nG 7 1 -1 2 7 2 6 0 1 15 1.0 0.0 0.0\n", 30.0,
             {{1, 26, 1.0}, {31, 31, 0.5}}},
        Grid{"Channel2dAt60", 31,
             [] { return channelText(31, {{30, 20.0, 0.0}}, thirty, sloped, 0.0); }, "", 60.0, {{1, 30, 1.0}}},
        Grid{"Branch", 42, [] { return twoBlockText(false, 0.001); },
             kIn + "G 7 1 -2 28 31 2 6 0 1 15 0.0 1.0 0.0\nG 7 1 -1 2 7 2 6 0 1 15 0.0 -1.0 0.0\nW 3 1 31 12\n", 30.0,
             {{1, 11, 1.0}, {32, 41, 0.5}}},
        Grid{"BranchOffTheOtherWall", 42, [] { return twoBlockText(true, 0.0); },
             kIn + "G 7 1 2 28 31 2 6 0 1 15 0.0 -1.0 0.0\nG 7 1 -1 2 7 2 6 0 1 15 0.0 1.0 0.0\nW 3 1 31 -12\n",
             30.0, {{1, 11, 1.0}, {32, 41, 0.5}}},
        Grid{"ClosedBranchBesideAnOpenOne", 53, threeBlockText,
             kIn + "G 7 1 -1 2 7 2 6 0 1 30 0.0 1.0 0.0\nW 3 2 31 12 42 -20\n", 30.0,
             {{1, 11, 1.0}, {17, 19, 1.0}, {32, 41, 0.0}, {43, 52, 1.0}}},
        Grid{"ClosedDeadReach", 42, [] { return twoBlockText(false, 0.0); },
             kIn + "G 7 1 -1 2 7 2 6 0 1 30 0.0 -1.0 0.0\nW 3 1 31 12\n", 30.0,
             {{1, 11, 1.0}, {18, 30, 0.0}, {32, 41, 1.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The transient road (F 37 1) renews the plane's fluxes after the bed has
// moved, and the written field's levels carry the renewed ones: they had
// kept those of the flow before, 2.8 kg/s off after the 40 steps of
// examples/transient2d.
TEST(WrittenField, CarriesThePlaneAfterTheBedMoved) {
    const std::string example = std::string(QUIRD_SOURCE_DIR) + "/examples/transient2d/";
    std::string control = readFile(example + "control");
    control.replace(control.find("K 1 40 "), 7, "K 1 4 ");
    Case c;
    c.file("control", control).file("koordina", readFile(example + "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    EXPECT_LT(worstLevelGap(fluxesOf(c.read("result"))), 1e-6 * 30000.0);
}

}  // namespace

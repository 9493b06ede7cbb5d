// A 3-D transient free surface (F 36 1) that goes on (X R) from the files of
// another transient run beside blocked boxes and block joints, run by the
// real `quird`: its first steps keep the levels and the sections that run
// ended with. Beside boxes and joints each top column keeps a level its
// corners do not show, which its top pressure stands on; the continued run
// rebuilds those levels from the pressures `result` holds. Started from no
// kept level, the columns re-settled: ten steps moved the nodes beside a
// pier by 16 mm and its sections by 41 kg/s of 1000, a sill's by 11 mm and
// 72 kg/s, a T's joint by 1.9 mm and 11 kg/s of 350; a box over three
// quarters of the width, settled for 150 s, lost 0.2 m3 in the next 30 s,
// its outflow up to 4.9 % above its inflow.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "support/controls.h"
#include "support/grid_files.h"
#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;
using morphtest::Surface;
using morphtest::surfaceOf;

namespace {

namespace fs = std::filesystem;

std::string flumeFile(const std::string& name) {
    return readFile(fs::path(QUIRD_SOURCE_DIR) / "examples" / "flume" / name);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The flume with a box, without its passes (K 1).
std::string flumeWith(const std::string& box) {
    return replaced(replaced(flumeFile("control"), "F 48 10", "F 48 0"), "K 1 2000 20\n", "") + box + "\n";
}

struct Chain {
    const char* name;
    friend void PrintTo(const Chain& c, std::ostream* os) { *os << c.name; }
    std::string control;  // the steady run's (F 2 WM) without its passes
    std::string grid;
    long passes;          // of the steady run
    long steps;           // of the transient run that the continued one goes on from
    double discharge;     // kg/s
    double levels;        // m: every node of the continued run within it of where the run before ended
    double sections;      // share of the discharge: every section's change
};

// The steady flow, a transient run of `steps` steps of 0.1 s from it, and
// ten steps that go on from that run's files: every node level and every
// section's flux (by node line i of `result`) where the run before left it.
void keepsWhereTheRunBeforeEnded(const Chain& r) {
    Case c;
    c.file("koordina", r.grid).file("control", r.control + "K 1 " + std::to_string(r.passes) + " 20\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string transient = replaced(r.control, "F 2 WM", "F 2 XRWM") + "F 36 1\nF 1 D\nF 33 0.1 5\n";
    c.file("control", transient + "K 1 " + std::to_string(r.steps) + " 20\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const Surface before = surfaceOf(c.read("koosurf"));
    std::map<int, double> was;
    for (const ResultCell& cell : resultCells(c.read("result"))) was[cell.i] += cell.v[6];

    c.file("control", transient + "K 1 10 20\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    double moved = 0.0;
    for (const auto& [at, n] : surfaceOf(c.read("koosurf")))
        moved = std::max(moved, std::fabs(n.top - before.at(at).top));
    std::map<int, double> is;
    for (const ResultCell& cell : resultCells(c.read("result"))) is[cell.i] += cell.v[6];
    double changed = 0.0;
    for (const auto& [i, q] : was) changed = std::max(changed, std::fabs(is.at(i) - q));
    std::printf("%s: in ten steps the nodes moved by up to %.5f m, the sections by %.2f kg/s\n", r.name, moved,
                changed);
    EXPECT_LT(moved, r.levels);
    EXPECT_LT(changed, r.sections * r.discharge);
}

class ContinuedTransient : public ::testing::TestWithParam<Chain> {};

// After 20 s of transient flow beside a pier (full depth) and a sill (a
// quarter of the depth): 0.35 and 0.41 mm, 0.7 kg/s now.
TEST_P(ContinuedTransient, KeepsWhereTheRunBeforeEnded) { keepsWhereTheRunBeforeEnded(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Chains, ContinuedTransient,
    ::testing::Values(Chain{"pier_one_cell_wide", flumeWith("G 13 1 10 10 3 3 2 6"), flumeFile("koordina"), 600, 200,
                            1000.0, 0.002, 0.003},
                      Chain{"sill", flumeWith("G 13 1 10 10 2 5 2 3"), flumeFile("koordina"), 600, 200, 1000.0, 0.002,
                            0.003}),
    [](const auto& info) { return std::string(info.param.name); });

class LongContinuedTransient : public ::testing::TestWithParam<Chain> {};

// The T of two blocks after 20 s: 0.3 mm and 1.7 kg/s of 350 now (the steps
// before moved its levels by as much).
TEST_P(LongContinuedTransient, KeepsWhereTheRunBeforeEnded) { keepsWhereTheRunBeforeEnded(GetParam()); }

INSTANTIATE_TEST_SUITE_P(LongRuns, LongContinuedTransient,
                         ::testing::Values(Chain{"t_of_two_blocks", tOfTwoBlocksControl(""), tOfTwoBlocksGrid(), 2000, 200, 350.0, 0.001,
                                                 0.015}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

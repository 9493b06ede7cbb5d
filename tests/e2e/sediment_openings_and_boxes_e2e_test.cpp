// Sediment through the openings of the side faces and beside solid boxes on
// the transient road, through the real `quird` on examples/transient: the
// load of letter I enters with the water wherever the water enters, the
// account counts what passes every opening, the restart file holds volume
// fractions, a deposit stops under the surface with a box as without, and
// the porous zones of the file act on the moving bed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExample = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / "transient";

struct Edit {
    std::string from, to;
};
using Edits = std::vector<Edit>;

// The run's account: the seven numbers of the last "Sum:" row of the log
// (In, Out, SuspCh, Bedch., Bedmove, ContDef, MoveDef), NaN where absent.
struct Row {
    double in, out, susp, bed, move, contDef, moveDef;
};

Row runAccount(const std::string& log) {
    Row r;
    double* v[] = {&r.in, &r.out, &r.susp, &r.bed, &r.move, &r.contDef, &r.moveDef};
    for (double* x : v) *x = std::nan("");
    const std::size_t at = log.rfind("\nSum: ");
    if (at == std::string::npos) return r;
    std::istringstream row(log.substr(at + 6, log.find('\n', at + 1) - at - 6));
    for (double* x : v) row >> *x;
    return r;
}

std::string edited(const Edits& edits) {
    std::string control = readFile(kExample / "control");
    for (const Edit& e : edits) {
        const std::size_t at = control.find(e.from);
        if (at == std::string::npos) return "";
        control.replace(at, e.from.size(), e.to);
    }
    return control;
}

// A case of examples/transient with `edits`, and its timei when `timei`.
void prepare(Case& c, const Edits& edits, bool timei = false) {
    const std::string control = edited(edits);
    ASSERT_FALSE(control.empty());
    c.file("control", control).file("koordina", readFile(kExample / "koordina"));
    if (timei) c.file("timei", readFile(kExample / "timei"));
}

// The smallest and the largest concentration value in `conres.new` (every
// number after a cell's three indices).
void concentrationRange(const std::string& conres, double& lo, double& hi) {
    lo = 1e300, hi = -1e300;
    std::istringstream in(conres);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> v;
        double x = 0.0;
        while (fields >> x) v.push_back(x);
        for (std::size_t n = 3; n < v.size(); ++n) {
            lo = std::min(lo, v[n]);
            hi = std::max(hi, v[n]);
        }
    }
}

// F 7 C closes the end cells outside the openings, so the water and the
// load of letter I come in through the side opening alone.
const Edit kClosedEnds{"F 37 1\n", "F 37 1\nF 7 C\n"};
const Edit kInflowFromSide2{"G 7 0 1 2 5 2 6", "G 7 0 2 2 4 2 6"};
const Edit kInflowFromSideMinus2{"G 7 0 1 2 5 2 6", "G 7 0 -2 3 6 2 6"};
const Edit kOutflowThroughSideMinus2{"G 7 1 -1 2 5 2 6", "G 7 1 -2 17 20 2 6"};

struct Opening {
    const char* name;
    Edits edits;
    bool timei;  // the inflow concentrations of the example's timei
};

// The load came in through the upstream face alone: with the water entering
// at a side, its profile was scaled by 2e30 ("in upstream profile for l = 1
// is: 2e+30"), conres.new held 2.7e29 and a continued run was refused;
// with timei the account counted no inflow at the side (ContDef = +In) and
// with a side outflow none leaving there (ContDef -1.3 of 0.7 m3).
// The example's load, 2 + 5 kg/s of grains of 2650 kg/m3, over 20 steps
// of 60 s, in m3 with the water of the deposited bed (C 0.5).
void expectSidesCounted(const Opening& o) {
    const double given = 7.0 * 1200.0 / 2650.0 / 0.5;
    SCOPED_TRACE(o.name);
    Case c;
    ASSERT_NO_FATAL_FAILURE(prepare(c, o.edits, o.timei));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("e+30"), std::string::npos);
    const Row r = runAccount(log);
    ASSERT_GT(r.in, 0.0) << log;
    if (!o.timei) {
        EXPECT_NEAR(r.in, given, 0.1 * given);
    }
    EXPECT_LE(std::fabs(r.contDef), 1e-6 * r.in) << "In " << r.in << ", ContDef " << r.contDef;
    double lo = 0.0, hi = 0.0;
    concentrationRange(c.read("conres.new"), lo, hi);
    EXPECT_GE(lo, 0.0);
    EXPECT_LE(hi, 1.0);
}

TEST(SideOpeningsSediment, WhatEntersAndLeavesThroughTheSidesIsCounted) {
    const Opening cases[] = {
        {"load_through_side_minus_2", {kClosedEnds, kInflowFromSideMinus2}, false},
        {"timei_through_side_2", {kClosedEnds, kInflowFromSide2}, true},
        {"both_through_the_sides", {kClosedEnds, kInflowFromSide2, kOutflowThroughSideMinus2}, false},
    };
    for (const Opening& o : cases) expectSidesCounted(o);
}

// Each side alone with the long cases (both together above).
TEST(LongSideOpeningsSediment, WhatEntersAndLeavesThroughTheSidesIsCounted) {
    const Opening cases[] = {
        {"load_through_side_2", {kClosedEnds, kInflowFromSide2}, false},
        {"outflow_through_a_side", {kClosedEnds, kOutflowThroughSideMinus2}, false},
    };
    for (const Opening& o : cases) expectSidesCounted(o);
}

// A load that no water carries in (the only inflow opening in the bed, the
// ends closed) was scaled by 1e30; one that needs more sediment than the
// inflow cells hold (5000 kg/s in 1 m3/s of water) left volume fractions
// above 1 in them and in conres.new. Both are refused at the start.
TEST(SideOpeningsSediment, ALoadTheWaterCannotCarryIsRefused) {
    const struct {
        const char* name;
        Edits edits;
        const char* line;
    } cases[] = {
        {"no_water_enters",
         {kClosedEnds, {"G 7 0 1 2 5 2 6", "G 7 0 3 3 5 2 4"}},
         "Error in suspinit: the inflow of size 1 (I, 2 kg/s) has no water to enter with"},
        {"more_than_the_cells_hold",
         {{"I 2 5.0\n", "I 2 5000.0\n"}},
         "Error in suspinit: the inflow load of I needs a volume fraction of "},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Case c;
        ASSERT_NO_FATAL_FAILURE(prepare(c, t.edits));
        EXPECT_EQ(c.run(), 1) << c.boogie();
        EXPECT_NE(c.boogie().find(t.line), std::string::npos) << c.boogie();
        EXPECT_FALSE(c.exists("conres.new"));
    }
}

// The highest bed node above the water surface in `koosurf` (i j x y bed
// surface per node); below 0 where every node is under water.
double highestBedOverSurface(const std::string& koosurf) {
    double most = -1e300;
    std::istringstream in(koosurf);
    std::string line;
    while (std::getline(in, line)) {
        int i = 0, j = 0;
        double x = 0.0, y = 0.0, bed = 0.0, surface = 0.0;
        if (std::sscanf(line.c_str(), "%d %d %lf %lf %lf %lf", &i, &j, &x, &y, &bed, &surface) == 6)
            most = std::max(most, bed - surface);
    }
    return most;
}

// A heavy load in shallow water fills the channel up to the surface limit of
// the bed-level update. With a solid box (G 13) anywhere on the grid the
// deposit was placed whole: the bed stood 4.2 m above the water surface in
// koosurf and MoveDef read 0. The limit now holds with a box as without one,
// and what the deposit asks beyond it stays in MoveDef.
TEST(SolidBoxesSediment, ADepositStopsUnderTheSurfaceWithOrWithoutABox) {
    const Edits heavyLoadShallowWater = {{"W 1 40.0 1.0 0.5\n", "W 1 40.0 0.3 0.2\n"},
                                         {"I 1 2.0\nI 2 5.0\n", "I 1 20.0\nI 2 50.0\n"}};
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "with a box at the outlet corner" : "without a box");
        Edits edits = heavyLoadShallowWater;
        if (box) edits.push_back({"K 2 0 1\n", "K 2 0 1\nG 13 0 20 20 2 2 2 6\n"});
        Case c;
        ASSERT_NO_FATAL_FAILURE(prepare(c, edits));
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        const Row r = runAccount(c.boogie());
        EXPECT_GT(r.moveDef, 0.1 * r.in);  // the limit was reached
        // The box's faces hold some of the suspension back (2e-3 of the
        // inflow here), with or without the limit.
        EXPECT_LE(std::fabs(r.contDef), (box ? 1e-2 : 1e-6) * r.in);
        EXPECT_LT(highestBedOverSurface(c.read("koosurf")), 0.0);
    }
}

// The velocity u of cell (i, j, k) in the `result` file, NaN when absent.
double resultVelocity(const std::string& result, int i, int j, int k) {
    std::istringstream in(result);
    std::string line;
    while (std::getline(in, line)) {
        char letter = 0;
        int a = 0, b = 0, c = 0;
        double u = 0.0;
        if (std::sscanf(line.c_str(), " %c %d %d %d %lf", &letter, &a, &b, &c, &u) == 5 && a == i && b == j && c == k)
            return u;
    }
    return std::nan("");
}

// A porous zone (F 7 P) on the transient road: the zones of `porosity` were
// replaced by zones under the bed at every step, so a zone reaching 0.4 m
// above the bed left the bed cell inside it at 0.63 m/s, as fast as without
// it (0.59 m/s), and gave the bed change of a zone entirely under the bed.
// The file's zones now act as on the steady roads.
TEST(PorousZonesSediment, TheZonesOfTheFileActOnTheTransientRoad) {
    struct Run {
        const char* zone;  // the porosity file, none without F 7 P
        double u = 0.0, bed = 0.0;
    } runs[] = {{nullptr}, {"P 10 3 0.0 0.1 0.2 0.42 0.4 0.4 0.4 0.4\n"}, {"P 10 3 -0.5 -0.4 -0.3 -0.2 0.9 0.9 0.9 0.9\n"}};
    for (Run& r : runs) {
        SCOPED_TRACE(r.zone ? r.zone : "no zone");
        Case c;
        Edits edits = {{"K 1 20 1000\n", "K 1 5 1000\n"}};  // five steps
        if (r.zone) edits.push_back({"F 37 1\n", "F 37 1\nF 7 P\n"});
        ASSERT_NO_FATAL_FAILURE(prepare(c, edits));
        if (r.zone) c.file("porosity", r.zone);
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        r.u = resultVelocity(c.read("result"), 10, 3, 2);
        r.bed = runAccount(c.boogie()).bed;
        ASSERT_TRUE(std::isfinite(r.bed));
        ASSERT_TRUE(std::isfinite(r.u));
    }
    EXPECT_LT(std::fabs(runs[1].u), 0.1 * std::fabs(runs[0].u)) << runs[1].u << " against " << runs[0].u;
    EXPECT_GT(std::fabs(runs[2].u), 0.5 * std::fabs(runs[0].u));  // the zone under the bed holds nothing back
    EXPECT_GT(std::fabs(runs[1].bed - runs[2].bed), 1e-3 * std::fabs(runs[2].bed));
}

}  // namespace

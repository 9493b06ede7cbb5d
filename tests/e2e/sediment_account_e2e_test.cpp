// The sediment-continuity account of the transient drivers through the real
// `quird`: what enters the reach is in the water, in the bed or in the
// outflow. The bed-layer road (F 37 2, F 303 1) on examples/bedlayer and the
// depth-averaged road (F 44 1 with F 37 1) on examples/transient2d, also with
// ten layers, where the rebuilt 3-D faces balance column by column only.
// Where the grid moves (the bed-level update, a surface update of the flow
// pass) every cell keeps the content it held, and the account closes to the
// defect of the sweeps.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExamples = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples";

// The values In .. MoveDef of the last row of the log that starts with `head`.
struct Row {
    double in = 0.0, out = 0.0, susp = 0.0, bed = 0.0, move = 0.0, contDef = 0.0, moveDef = 0.0;
};

bool lastRow(const std::string& log, const std::string& head, Row& r) {
    const std::size_t at = log.rfind("\n" + head);
    if (at == std::string::npos) return false;
    return std::sscanf(log.c_str() + at + 1 + head.size(), "%le %le %le %le %le %le %le", &r.in, &r.out, &r.susp,
                       &r.bed, &r.move, &r.contDef, &r.moveDef) == 7;
}

// A line of an example's control and what replaces it.
struct Edit {
    std::string from, to;
};
using Edits = std::vector<Edit>;

struct Account {
    const char* name;
    const char* example;
    Edits edits;
    const char* row;    // "Dt: " (the last step) or "Sum: " (the run)
    double limit;       // of |ContDef| relative to the row's In
    // The bed moves by what the layers took; not where the deposit reaches
    // the surface limit of the bed-level update or the erosion the fixed
    // bed, whose excess is MoveDef.
    bool bedFollows = true;
};

Edits operator+(Edits a, const Edits& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One size class of gravel (the coarser of examples/bedlayer) in its place.
const Edits kOneGravelSize = {{"G 1 21 5 6 2\n", "G 1 21 5 6 1\n"},
                              {"S 2 0.004 0.33\n", ""},
                              {"N 0 1 0.5\nN 0 2 0.5\n", "N 0 1 1.0\n"},
                              {"I 2 2.0\n", ""}};

// examples/bedlayer (F 303 1) with another version of F 303, with bed load
// when `bedLoad`.
Edits gravel(int version, bool bedLoad) {
    return {{"F 303 1\n", "F 303 " + std::to_string(version) + "\n" + (bedLoad ? "F 78 1 0\n" : "")}};
}

// The sand of examples/transient and the channel of examples/transient2d
// (F 37 1) on the bed-layer road with `version` of F 303, with bed load when
// `bedLoad`.
Edits bedLayerRoad(int version, bool bedLoad) {
    return {{"F 37 1\n", "F 37 2\nF 303 " + std::to_string(version) + "\n" + (bedLoad ? "F 78 1 0\n" : "")}};
}

// The log of a run of `example` with `edits`, which must end normally.
void runExample(const char* example, const Edits& edits, std::string& log) {
    const std::filesystem::path source = kExamples / example;
    std::string control = readFile(source / "control");
    for (const Edit& e : edits) {
        const std::size_t at = control.find(e.from);
        ASSERT_NE(at, std::string::npos) << e.from;
        control.replace(at, e.from.size(), e.to);
    }
    Case c;
    c.file("control", control).file("koordina", readFile(source / "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    log = c.boogie();
}

void checkAccount(const Account& a) {
    SCOPED_TRACE(a.name);
    std::string log;
    ASSERT_NO_FATAL_FAILURE(runExample(a.example, a.edits, log));
    Row r;
    ASSERT_TRUE(lastRow(log, a.row, r)) << log;
    ASSERT_GT(r.in, 0.0);
    EXPECT_LE(std::fabs(r.contDef), a.limit * r.in) << a.row << "In " << r.in << ", ContDef " << r.contDef;
    if (a.bedFollows) {
        EXPECT_LE(std::fabs(r.moveDef), 1e-9 * r.in);
    }
}

TEST(LongSedimentAccountRun, WhatEntersIsInTheWaterTheBedOrTheOutflow) {
    const Account cases[] = {
        // Lost a fifth of the inflow while the bed cell's centre held what
        // it took in rather than what it passes on.
        {"bed_layer_road_run", "bedlayer", {}, "Sum: ", 0.01},
        {"bed_layer_road_step_30_s", "bedlayer", {{"F 33 60 10\n", "F 33 30 10\n"}}, "Sum: ", 0.01},
        // The deficit source: its sweeps swung about the solution, the floor
        // made sediment the bed had taken, and the run ended -44 at the
        // outflow.
        {"bed_layer_road_deficit_source", "bedlayer", gravel(2, false), "Sum: ", 0.01},
        // 2 mm of movable bed, which the outflow columns wear away to the
        // fixed bed: the run ended -44 on a layer of -1e-17 m.
        {"bed_layer_road_thin_bed", "bedlayer", {{"F 41 0.3\n", "F 41 0.002\n"}}, "Sum: ", 0.01},
        // 3.5e-3 of the inflow per step while the sediment had no vertical
        // flux in the rebuilt columns.
        {"depth_averaged_last_step", "transient2d", {}, "Dt: ", 1e-3},
        // 3.1 % over the run with ten layers.
        {"depth_averaged_ten_layers_run",
         "transient2d",
         {{"G 1 31 7 6 1\nG 3 0 20 40 60 80 100\n", "G 1 31 7 11 1\nG 3 0 10 20 30 40 50 60 70 80 90 100\n"}},
         "Sum: ",
         0.01},
    };
    for (const Account& a : cases) checkAccount(a);
}

// Bed load on the bed-layer road (F 37 2 with F 78 1): the bed cell's centre
// coefficient held what the cell above gives it instead of what the cell
// passes on upwards and into the bed. With the column (F 303 0) that created
// the rising water's flux times the concentration (+197 % of the inflow on
// gravel, +46 % with one size, +65 % on sand, +14 % depth-averaged); on the
// bed layer alone it created the settling flux (+31 % on gravel, -330 %
// depth-averaged), and without settling in its centre (F 303 3) the gravel
// and sand runs failed and the depth-averaged one took 123 times the inflow.
// One row of each example and each version of F 303 here; the others with
// the long cases (the sanitized builds skip those).
TEST(SedimentAccountRun, BedLoadOnTheBedLayerRoad) {
    const Account cases[] = {
        {"gravel_settling", "bedlayer", gravel(1, true), "Sum: ", 0.01},
        {"sand_no_bed_source", "transient", bedLayerRoad(3, true), "Sum: ", 0.01, false},
        {"depth_averaged_with_the_column", "transient2d", bedLayerRoad(0, true), "Sum: ", 0.01},
    };
    for (const Account& a : cases) checkAccount(a);
}

TEST(LongSedimentAccountRun, BedLoadOnTheBedLayerRoad) {
    const Account cases[] = {
        {"gravel_with_the_column", "bedlayer", gravel(0, true), "Sum: ", 0.01},
        {"gravel_no_bed_source", "bedlayer", gravel(3, true), "Sum: ", 0.01, false},
        {"one_gravel_size_with_the_column", "bedlayer", gravel(0, true) + kOneGravelSize, "Sum: ", 0.01},
        {"sand_with_the_column", "transient", bedLayerRoad(0, true), "Sum: ", 0.01},
        {"depth_averaged_settling", "transient2d", bedLayerRoad(1, true), "Sum: ", 0.01},
        {"depth_averaged_no_bed_source", "transient2d", bedLayerRoad(3, true), "Sum: ", 0.01, false},
    };
    for (const Account& a : cases) checkAccount(a);
}

// F 303 3 without bed load: the bed layer alone with the centre of the
// column's equations, whose coupling into the unsolved cells above carried
// sediment nowhere (-43 % of the inflow on gravel, -16 % depth-averaged).
// It takes the settling centre of F 303 1 without its source.
TEST(SedimentAccountRun, BedLayerWithoutBedSource) {
    const Account cases[] = {
        {"gravel", "bedlayer", gravel(3, false), "Sum: ", 0.01, false},
        {"depth_averaged", "transient2d", bedLayerRoad(3, false), "Sum: ", 0.01, false},
    };
    for (const Account& a : cases) checkAccount(a);
}

// The report of the bed layer solved alone sums In, Out and the suspension
// over the bed cells it solves: over the whole column the unsolved cells
// above, still at the profile of letter I, came in at the upstream face and
// left at the downstream one as if carried (sand: ContDef 2.4 times the
// inflow, one size 3.9 %; depth-averaged: 12 %).
TEST(SedimentAccountRun, BedLayerAloneReportsItsBedCells) {
    const Account cases[] = {
        {"sand_settling", "transient", bedLayerRoad(1, false), "Sum: ", 0.01},
        {"one_sand_size_deficit_source",
         "transient",
         bedLayerRoad(2, false) + Edits{{"G 1 21 5 6 2\n", "G 1 21 5 6 1\n"},
                                        {"S 2 0.0002 0.02\n", ""},
                                        {"N 0 1 0.3\nN 0 2 0.7\n", "N 0 1 1.0\n"},
                                        {"I 2 5.0\n", ""}},
         "Sum: ",
         0.01},
        {"depth_averaged_settling", "transient2d", bedLayerRoad(1, false), "Sum: ", 0.01},
    };
    for (const Account& a : cases) checkAccount(a);
}

// examples/bedlayer's gravel in three sizes on the transient road (F 37 1).
const Edits kThreeGravelSizesTransient = {
    {"F 37 2\nF 303 1\n", "F 37 1\n"},
    {"G 1 21 5 6 2\n", "G 1 21 5 6 3\n"},
    {"S 1 0.008 0.45\nS 2 0.004 0.33\n", "S 1 0.016 0.6\nS 2 0.008 0.45\nS 3 0.004 0.33\n"},
    {"N 0 1 0.5\nN 0 2 0.5\n", "N 0 1 0.3\nN 0 2 0.4\nN 0 3 0.3\n"},
    {"I 1 0.5\nI 2 2.0\n", "I 1 0.5\nI 2 1.0\nI 3 2.0\n"}};

// One outer pass of the flow per step leaves a continuity residual in every
// cell, which the suspended cells' centre coefficient, the sum of a cell's
// own couplings, turned into a source N c: three gravel sizes on the
// transient road lost 2.4 % of the inflow over the run and 39 % in the last
// step, with the bed layer and bed load 2.4 % too. The centre is what the
// cell passes on now.
TEST(SedimentAccountRun, TransientRoadOnAFlowNotConverged) {
    const Account cases[] = {
        // Some inflow corners erode to the fixed bed; the others take what
        // they cannot, and the grid moves by what the layers ask.
        {"three_gravel_sizes_run", "bedlayer", kThreeGravelSizesTransient, "Sum: ", 0.01},
        {"three_gravel_sizes_last_step", "bedlayer", kThreeGravelSizesTransient, "Dt: ", 0.01},
        {"three_gravel_sizes_bed_layer_with_the_column",
         "bedlayer",
         gravel(0, true) + Edits(kThreeGravelSizesTransient.begin() + 1, kThreeGravelSizesTransient.end()),
         "Sum: ",
         0.01},
    };
    for (const Account& a : cases) checkAccount(a);
}

// The second run of examples/restart, which continues on the first one's
// bed, flow and sediment: +1.7 % of the inflow while the centre was the sum
// of the cell's own couplings.
TEST(SedimentAccountRun, ContinuedRunOfTheRestartExample) {
    const std::filesystem::path source = kExamples / "restart";
    Case c;
    c.file("control", readFile(source / "control.first")).file("koordina", readFile(source / "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    for (const char* name : {"conres", "fracres", "boogie"})
        std::filesystem::rename(c.dir() / (std::string(name) + (name[0] == 'b' ? "" : ".new")),
                                c.dir() / (std::string(name) + (name[0] == 'b' ? ".first" : "")));
    c.file("control", readFile(source / "control.second"));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    Row r;
    ASSERT_TRUE(lastRow(c.boogie(), "Sum: ", r)) << c.boogie();
    ASSERT_GT(r.in, 0.0);
    EXPECT_LE(std::fabs(r.contDef), 0.01 * r.in) << "In " << r.in << ", ContDef " << r.contDef;
}

// Fine sand (0.2 mm falling at 0.02 m/s) in the depth-averaged channel of
// examples/transient2d, 15 s steps: a start-up suspension of some 45 m3
// that settles by 44 m3 in the first step.
const Edits kFineSandDepthAveraged = {{"F 33 30 5\n", "F 33 15 5\n"}, {"S 1 0.0003 0.04\n", "S 1 0.0002 0.02\n"}};

// One sand size (0.5 mm falling at 0.06 m/s) in examples/transient, 30 s
// steps: the bed erodes by the active layer every step.
const Edits kOneSandSize = {{"F 33 60 10\n", "F 33 30 10\n"},
                            {"G 1 21 5 6 2\n", "G 1 21 5 6 1\n"},
                            {"S 1 0.001 0.1\nS 2 0.0002 0.02\n", "S 1 0.0005 0.06\n"},
                            {"N 0 1 0.3\nN 0 2 0.7\n", "N 0 1 1.0\n"},
                            {"I 2 5.0\n", ""}};

// The grid moves under the suspension: the bed-level update re-stretches
// the columns after every step, and a surface update of the flow pass moves
// the top. A cell kept its concentration on its new volume, so a rising bed
// lost c dV and an eroding one gained it; the end fluxes were taken on the
// flow renewed on the moved grid rather than on the fluxes the sweeps solved
// with. Each cell now keeps its content over a move, and the account closes
// to the defect of the sweeps (at most 5e-9 of the inflow on these roads).
// A row of each road here (the depth-averaged one in ten steps); the others
// with the long cases.
TEST(SedimentAccountRun, AMovingGridMakesNoSediment) {
    const Account cases[] = {
        {"depth_averaged_fine_sand_ten_steps",
         "transient2d",
         kFineSandDepthAveraged + Edits{{"K 1 40 100000\n", "K 1 10 100000\n"}},
         "Sum: ",
         1e-8},
        {"one_sand_size_eroding_bed_cells", "transient", bedLayerRoad(1, true) + kOneSandSize, "Sum: ", 1e-8},
        {"sand_surface_updated_every_pass", "transient", {{"K 1 20 1000\n", "K 1 20 1\n"}}, "Sum: ", 1e-8},
        {"gravel_bed_cells", "bedlayer", {}, "Sum: ", 1e-8},
    };
    for (const Account& a : cases) checkAccount(a);
}

TEST(LongSedimentAccountRun, AMovingGridMakesNoSediment) {
    const Account cases[] = {
        // -5.0e-2 of the inflow, the first step alone -0.9 m3 against 1.1 m3
        // of inflow.
        {"depth_averaged_fine_sand", "transient2d", kFineSandDepthAveraged, "Sum: ", 1e-8},
        {"depth_averaged_fine_sand_with_the_column", "transient2d", kFineSandDepthAveraged + bedLayerRoad(0, false),
         "Sum: ", 1e-8},
        {"depth_averaged_fine_sand_bed_cells", "transient2d", kFineSandDepthAveraged + bedLayerRoad(1, false),
         "Sum: ", 1e-8},
        {"depth_averaged_fine_sand_no_bed_source", "transient2d", kFineSandDepthAveraged + bedLayerRoad(3, false),
         "Sum: ", 1e-8, false},
        {"depth_averaged_ten_steps", "transient2d", {{"K 1 40 100000\n", "K 1 10 100000\n"}}, "Sum: ", 1e-8},
        {"one_sand_size_eroding_deficit_source", "transient", bedLayerRoad(2, false) + kOneSandSize, "Sum: ", 1e-8},
    };
    for (const Account& a : cases) checkAccount(a);
}

// examples/bedlayer with F 303 3 (settling, no pick-up): the gravel fills
// the inflow columns up to the surface limit of the bed-level update. The
// corners that reached it left the rest to the others as if every corner's
// move counted alike, which put up to half as much again on a cell of the
// upstream edge: the grid rose by more than the layers asked (MoveDef -0.026
// and -0.080 m3 in steps 10 and 11; -0.05 to -0.11 a step with 90 s or
// 120 s steps) and the channel filled until the flow diverged (status 3 at
// step 9 or 7). Now the grid moves by what the layers ask, and what the
// surface limit keeps out is MoveDef, above 0.
void expectDepositStopsAtTheSurfaceLimit(const char* step) {
    SCOPED_TRACE(step);
    std::string log;
    ASSERT_NO_FATAL_FAILURE(runExample("bedlayer", gravel(3, false) + Edits{{"F 33 60 10\n", step}}, log));
    Row sum;
    ASSERT_TRUE(lastRow(log, "Sum: ", sum)) << log;
    ASSERT_GT(sum.in, 0.0);
    EXPECT_LE(std::fabs(sum.contDef), 1e-8 * sum.in);
    EXPECT_GT(sum.moveDef, 0.01 * sum.in);  // the limit was reached
    int steps = 0;
    for (std::size_t at = log.find("\nDt: "); at != std::string::npos; at = log.find("\nDt: ", at + 1), ++steps) {
        Row r;
        ASSERT_EQ(std::sscanf(log.c_str() + at + 5, "%le %le %le %le %le %le %le", &r.in, &r.out, &r.susp, &r.bed,
                              &r.move, &r.contDef, &r.moveDef),
                  7);
        EXPECT_GE(r.moveDef, -1e-9 * r.in) << "step " << steps;
    }
    EXPECT_GT(steps, 0);
}

TEST(SedimentAccountRun, ADepositAtTheSurfaceLimitMovesTheGridNoFurther) {
    expectDepositStopsAtTheSurfaceLimit("F 33 60 10\n");
}

// The longer steps with the long cases.
TEST(LongSedimentAccountRun, ADepositAtTheSurfaceLimitMovesTheGridNoFurther) {
    for (const char* step : {"F 33 90 10\n", "F 33 120 10\n"}) expectDepositStopsAtTheSurfaceLimit(step);
}

// F 30 2 empties the active layer at the start of the transient road. A
// deposit on the empty layer took its fractions from a layer of no thickness:
// shares of 1e11 and more, -1e79 in fracres.new after a run that ended 0, and
// the next run's fracres reader refused the file. Now the emptied layer takes
// the composition of what is deposited into it and hands it down; every
// fraction of fracres.new is within 0 to 1.
TEST(SedimentAccountRun, AnEmptiedActiveLayerTakesTheCompositionOfItsDeposit) {
    const std::filesystem::path source = kExamples / "transient";
    Case c;
    c.file("control", readFile(source / "control") + "F 30 2 0 0 0 0\n").file("koordina", readFile(source / "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    EXPECT_EQ(c.boogie().find("TSC error"), std::string::npos);
    const std::string fracres = readFile(c.dir() / "fracres.new");
    const int sizes = 2;
    std::size_t line = fracres.find('\n', fracres.find('\n') + 1) + 1;  // past the two header lines
    int columns = 0;
    for (; line < fracres.size(); line = fracres.find('\n', line) + 1, ++columns) {
        const char* p = fracres.c_str() + line;
        int i = 0, j = 0, n = 0;
        ASSERT_EQ(std::sscanf(p, "%d %d%n", &i, &j, &n), 2);
        p += n;
        for (int v = 0; v < 2 * (sizes + 1); ++v) {
            double value = 0.0;
            ASSERT_EQ(std::sscanf(p, "%le%n", &value, &n), 1) << i << " " << j;
            p += n;
            if (v % (sizes + 1) != 0) {
                EXPECT_TRUE(value >= 0.0 && value <= 1.0) << "column " << i << " " << j << ", value " << v << ": " << value;
            }
        }
    }
    EXPECT_GT(columns, 0);
}

// The fine sand of examples/transient as a wash load (no fall velocity, none
// of it in the bed, whose gravel the flow does not move: F 68 5 holds it)
// under the moving surface (F 36 1), 60 steps of 0.1 s from the start-up.
// The top cells hand their net inflow to their shared corners and the
// cells do not balance their water one by one: the sediment rose to 1.021
// times the inflow's concentration in the first column and 1.013 without
// a box. A part-depth box took the sediment of the cell above by
// diffusion through its top face and held it at nothing: the account lost
// 3.1 % of the inflow in 6 s. Now the sediment follows the water, stays
// within what enters and the account closes.
TEST(SedimentAccountRun, UnderTheMovingSurfaceTheSedimentStaysWithinWhatEnters) {
    const Edits washLoad = {{"F 2 WISM\n", "F 2 ISM\n"},
                            {"F 33 60 10\n", "F 33 0.1 5\nF 36 1\nF 68 5\nF 48 8\nG 24 1 c 0 2\n"},
                            {"K 1 20 1000\n", "K 1 60 20\n"},
                            {"S 1 0.001 0.1\nS 2 0.0002 0.02\n", "S 1 0.05 0.7\nS 2 0.0001 0\n"},
                            {"N 0 1 0.3\nN 0 2 0.7\n", "N 0 1 1.0\nN 0 2 0.0\n"},
                            {"I 1 2.0\nI 2 5.0\n", "I 1 0.0\nI 2 0.2\n"}};
    struct Reach {
        const char* name;
        const char* box;  // G 13 record, or none
        int boxI, boxTop;
    };
    for (const Reach& r : {Reach{"sill", "G 13 1 4 4 2 5 2 3\n", 4, 3}, Reach{"no_box", "", 0, 0}}) {
        SCOPED_TRACE(r.name);
        const std::filesystem::path source = kExamples / "transient";
        std::string control = readFile(source / "control");
        for (const Edit& e : washLoad) {
            const std::size_t at = control.find(e.from);
            ASSERT_NE(at, std::string::npos) << e.from;
            control.replace(at, e.from.size(), e.to);
        }
        Case c;
        c.file("control", control + r.box).file("koordina", readFile(source / "koordina"));
        ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
        Row sum;
        ASSERT_TRUE(lastRow(c.boogie(), "Sum: ", sum));
        ASSERT_GT(sum.in, 0.0);
        EXPECT_LE(std::fabs(sum.contDef), 1e-12 * sum.in) << "In " << sum.in << ", ContDef " << sum.contDef;
        // tecplot3.dat: three lines of heads, then the cells 1..xnumber+1
        // along i fastest, then j, then k, size 2 in the seventh column.
        constexpr int X = 21, Y = 5, Z = 6;
        std::istringstream text(c.read("tecplot3.dat"));
        std::string line;
        for (int n = 0; n < 3; ++n) std::getline(text, line);
        double entering = 0.0, highest = 0.0;
        for (int n = 0; std::getline(text, line); ++n) {
            const int i = n % (X + 1) + 1, j = n / (X + 1) % (Y + 1) + 1, k = n / ((X + 1) * (Y + 1)) + 1;
            std::istringstream values(line);
            double v[7] = {};
            for (double& x : v) values >> x;
            if (j < 2 || j > Y || k < 2 || k > Z || (i == r.boxI && k <= r.boxTop)) continue;
            if (i == 1) entering = std::max(entering, v[6]);
            if (i >= 2 && i <= X) highest = std::max(highest, v[6]);
        }
        ASSERT_GT(entering, 0.0);
        std::printf("%s: the sediment at most %.6f times what enters\n", r.name, highest / entering);
        constexpr double kRounding = 1e-5;  // the file's six digits
        EXPECT_LE(highest, entering * (1.0 + kRounding));
    }
}

}  // namespace

// The sand of examples/transient over 60 s (6 s steps) beside a box, the
// surface of F 36 `mode` (mode -1: the example's own).
Edits besideABox(const char* box, int mode) {
    std::string lines = "F 33 6 10\n";
    if (mode >= 0) lines += "F 36 " + std::to_string(mode) + "\n";
    return {{"F 33 60 10\n", lines + box + "\n"}};
}

// The cells of a box are held at nothing, and they drew on the open cells
// beside and above them by diffusion and settling where no wall closes the
// face: the coarse sand lost 74 % of its inflow into a sill of type 1 on the
// bed (ContDef -79 % of In), 45 % into one of type 0, 19 % into a pier of
// type 1 that stops under the surface. Every box passes nothing now, as the
// walls of types 2 and 3 did.
TEST(LongSedimentAccountRun, BesideBoxesOfEveryType) {
    const Account cases[] = {
        {"sill_type_0", "transient", besideABox("G 13 0 10 10 2 5 2 3", 0), "Sum: ", 1e-9},
        {"sill_type_1", "transient", besideABox("G 13 1 10 10 2 5 2 3", 0), "Sum: ", 1e-9},
        {"sill_type_1_surface_2", "transient", besideABox("G 13 1 10 10 2 5 2 3", 2), "Sum: ", 1e-9},
        {"sill_type_2", "transient", besideABox("G 13 2 10 10 2 5 2 3", 0), "Sum: ", 1e-9},
        {"hanging_type_3_surface_2", "transient", besideABox("G 13 3 10 11 2 5 4 5", 2), "Sum: ", 1e-9},
        {"part_depth_pier_type_1", "transient", besideABox("G 13 1 10 11 3 4 2 4", 2), "Sum: ", 1e-9},
        {"part_depth_pier_type_0", "transient", besideABox("G 13 0 10 11 3 4 2 4", 0), "Sum: ", 1e-9},
    };
    for (const Account& a : cases) checkAccount(a);
}

// The second-order scheme (F 27 1) over 6 s of 0.6 s steps: its extrapolated
// face values passed the cells they join, the coarse sand's top cells went
// below nothing where it settles out and the floor of the sweeps made it
// (ContDef 2.5e-4 of In, 3.6e-4 under F 36 2). The faces keep a bounded
// share of the extrapolation.
TEST(SedimentAccountRun, SecondOrderSchemeMakesNoSediment) {
    const Edits second = {{"F 33 60 10\n", "F 33 0.6 10\nF 27 1\n"}};
    const Account cases[] = {
        {"surface_0", "transient", second, "Sum: ", 1e-6},
        {"surface_2", "transient", second + Edits{{"F 37 1\n", "F 37 1\nF 36 2\n"}}, "Sum: ", 1e-5},
        {"beside_a_sill", "transient", second + Edits{{"F 37 1\n", "F 37 1\nG 13 1 10 10 2 5 2 3\n"}}, "Sum: ", 1e-6},
    };
    for (const Account& a : cases) checkAccount(a);
}

// The steady solution of examples/sediment (letter S) beside a sill on the
// bed: the box's cells drew on the cells beside and above them, and the
// balance of each size missed 9 % and 6 % of what enters through the
// 300 outer iterations (type 1), never converging. Every size balances now.
TEST(SedimentAccountRun, SteadySolutionBesideASill) {
    for (const char* box : {"G 13 0 10 10 2 5 2 3\n", "G 13 1 10 10 2 5 2 3\n"}) {
        SCOPED_TRACE(box);
        std::string log;
        ASSERT_NO_FATAL_FAILURE(runExample("sediment", {{"F 2 WIM\n", std::string("F 2 WIS\n") + box}}, log));
        for (int l = 1; l <= 2; ++l) {
            const std::string head = " l=" + std::to_string(l) + ": Trapped:";
            const std::size_t at = log.rfind(head);
            ASSERT_NE(at, std::string::npos) << log;
            const std::size_t resid = log.find("Resid:", at);
            ASSERT_NE(resid, std::string::npos);
            EXPECT_LT(std::atof(log.c_str() + resid + 6), 1e-4) << log.substr(at, 120);
        }
    }
}

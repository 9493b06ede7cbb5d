// The sediment-continuity account of the transient drivers through the real
// `quird`: what enters the reach is in the water, in the bed or in the
// outflow. The bed-layer road (F 37 2, F 303 1) on examples/bedlayer and the
// depth-averaged road (F 44 1 with F 37 1) on examples/transient2d, also with
// ten layers, where the rebuilt 3-D faces balance column by column only.
// The first steps of the depth-averaged channel carry the moving-grid term
// of the start-up suspension (about a tenth of the step's inflow), so that
// road is measured at its last step or over the whole run.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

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

struct Account {
    const char* name;
    const char* example;
    const char* from;  // a line of the example's control and what replaces it ("" keeps it)
    const char* to;
    const char* row;    // "Dt: " (the last step) or "Sum: " (the run)
    double limit;       // of |ContDef| relative to the row's In
};

TEST(SedimentAccountRun, WhatEntersIsInTheWaterTheBedOrTheOutflow) {
    const Account cases[] = {
        // Lost a fifth of the inflow while the bed cell's centre held what
        // it took in rather than what it passes on.
        {"bed_layer_road_run", "bedlayer", "", "", "Sum: ", 0.01},
        {"bed_layer_road_step_30_s", "bedlayer", "F 33 60 10\n", "F 33 30 10\n", "Sum: ", 0.01},
        // The deficit source: its sweeps swung about the solution, the floor
        // made sediment the bed had taken, and the run ended -44 at the
        // outflow.
        {"bed_layer_road_deficit_source", "bedlayer", "F 303 1\n", "F 303 2\n", "Sum: ", 0.01},
        // 2 mm of movable bed, which the outflow columns wear away to the
        // fixed bed: the run ended -44 on a layer of -1e-17 m.
        {"bed_layer_road_thin_bed", "bedlayer", "F 41 0.3\n", "F 41 0.002\n", "Sum: ", 0.01},
        // 3.5e-3 of the inflow per step while the sediment had no vertical
        // flux in the rebuilt columns.
        {"depth_averaged_last_step", "transient2d", "", "", "Dt: ", 1e-3},
        // 3.1 % over the run with ten layers.
        {"depth_averaged_ten_layers_run", "transient2d", "G 1 31 7 6 1\nG 3 0 20 40 60 80 100\n",
         "G 1 31 7 11 1\nG 3 0 10 20 30 40 50 60 70 80 90 100\n", "Sum: ", 0.01},
    };
    for (const Account& a : cases) {
        SCOPED_TRACE(a.name);
        const std::filesystem::path source = kExamples / a.example;
        std::string control = readFile(source / "control");
        if (*a.from) {
            const std::size_t at = control.find(a.from);
            ASSERT_NE(at, std::string::npos) << a.from;
            control.replace(at, std::string(a.from).size(), a.to);
        }
        Case c;
        c.file("control", control).file("koordina", readFile(source / "koordina"));
        ASSERT_EQ(c.run(), kNormalEnd);
        const std::string log = c.boogie();
        Row r;
        ASSERT_TRUE(lastRow(log, a.row, r)) << log;
        ASSERT_GT(r.in, 0.0);
        EXPECT_LE(std::fabs(r.contDef), a.limit * r.in) << a.row << "In " << r.in << ", ContDef " << r.contDef;
        // The bed moves by what the layers took.
        EXPECT_LE(std::fabs(r.moveDef), 1e-9 * r.in);
    }
}

}  // namespace

// Water quality (run letter Q) on the flow of the start-up, with no flow
// letter before it: the face fluxes come from the start-up velocities, with
// the relaxation factors that a call of the flow solver derives.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExample = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples/waterquality";

// The water-quality example (a tracer held at 1 over the inflow cells,
// decaying at 0.05 per second) with the run string Q M: along a line of the
// upper water the tracer falls as a plug flow at the line's speed, e^(-0.05
// x / U), within 4 %: the upwind grid and the slower water below take about
// 2.5 %. The start-up flow, which is no solution of the flow's equations,
// gains or loses water in its cells; a tracer kept cell by cell on it
// departed 7 % from the plug flow in the outlet cell, whose outflow exceeds
// what it takes in, where each such cell now holds a mean of what reaches
// it (3 % at most). The Tecplot file holds numbers only.
TEST(StartUpFlowRun, WaterQualityOnTheStartUpFlow) {
    std::string control = readFile(kExample / "control");
    const std::size_t at = control.find("F 2 WQM");
    ASSERT_NE(at, std::string::npos);
    control.replace(at, 7, "F 2 QM");
    Case c;
    c.file("control", control).file("koordina", readFile(kExample / "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    EXPECT_NE(c.boogie().find("Started components\n"), std::string::npos);
    const std::string text = c.read("tecplot3.dat");
    for (const char* bad : {"nan", "inf"}) EXPECT_EQ(text.find(bad), std::string::npos) << bad;

    // The points of the line y = 1.25 m on the fourth level: x, the
    // horizontal speed and the tracer, x rising.
    std::istringstream in(text);
    std::string line;
    for (int n = 0; n < 3; ++n) std::getline(in, line);
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        ASSERT_EQ(row.size(), 8u) << line;
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 22u * 6u * 7u);
    const int k = 4, j = 4;  // 22 points along, 6 across, 7 levels
    double before = 2.0;
    for (int i = 2; i <= 21; ++i) {
        const std::vector<double>& p = rows[((k - 1) * 6 + (j - 1)) * 22 + (i - 1)];
        ASSERT_NEAR(p[1], 1.25, 1e-9);
        const double x = p[0], U = p[6], tracer = p[7];
        ASSERT_GT(U, 0.5) << x;
        EXPECT_NEAR(tracer / std::exp(-0.05 * x / U), 1.0, 0.04) << x;
        EXPECT_LT(tracer, before) << x;
        before = tracer;
    }
}

}  // namespace

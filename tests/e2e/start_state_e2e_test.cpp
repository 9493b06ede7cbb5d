// Letters that run on the flow of the start-up, with no W before them, and
// the state one letter leaves for the next, in whole runs of quird on small
// copies of the examples: the components of Q and the held-flow transient S
// on the start-up flow, a Q between I and S, and I without the sizes of its
// size classes.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/controls.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExamples = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples";

// A copy of an example with lines appended to its `control` (a later data
// set overrides an earlier one).
void example(Case& c, const char* name, const std::string& extra) {
    for (const char* f : {"control", "koordina", "timei"})
        if (std::filesystem::exists(kExamples / name / f)) c.file(f, readFile(kExamples / name / f));
    c.file("control", readFile(kExamples / name / "control") + extra);
}

// The lines of `text` that contain `what`, in order.
std::vector<std::string> linesWith(const std::string& text, const std::string& what) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos) found.push_back(line);
    return found;
}

std::string lastLine(const std::string& log) {
    std::string s = log;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.rfind('\n') + 1);
}

// Run string Q M on a closed duct, 20 m long, 2 m wide, 1 m high: the
// start-up flow is a plug of U = Q/A = 0.5 m/s, and nothing computes
// another. A tracer held at 1 in the inflow cells decays at k = 0.05/s; the
// steady upwind balance of a cell of length dx, F c(i-1) = (F + k V) c(i),
// gives c = (1 + k dx/U)^-(i-1) in cell i of every row (the cells' Peclet
// number is far above the power law's 10). Without the relaxation factors
// of the solver, which no W derived, every value was NaN.
TEST(StartUpFlow, ComponentsOfQWithoutWFollowThePlugFlow) {
    const int X = 21, Y = 5, Z = 6;
    const double U = 0.5, k = 0.05, dx = 1.0;
    std::string koordina;
    char line[100];
    for (int i = 1; i <= X; ++i)
        for (int j = 1; j <= Y; ++j) {
            std::snprintf(line, sizeof line, "%d %d %f %f 0.0 1.0\n", i, j, (i - 1) * dx, (j - 1) * 0.5);
            koordina += line;
        }
    Case c;
    c.file("koordina", koordina)
        .file("control", "T duct\nF 2 QM\nF 48 8\nF 50 1\nF 33 1e-20 60\nG 1 21 5 6 1\n"
                         "G 3 0.0 20.0 40.0 60.0 80.0 100.0\nG 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n"
                         "G 7 1 -1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\nG 17 1 1 2 5 2 6 0 1.0\nG 24 1 q 0 0\n"
                         "W 1 50.0 1.0 1.0\nK 2 0 0\nQ 0 0 tracer\nQ 2 0 0 -0.05\n");
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    // tecplot3.dat: X1 X2 X3 U1 U2 U3 q per point, i fastest, then j, then k.
    std::istringstream in(c.read("tecplot3.dat"));
    std::string text;
    for (int n = 0; n < 3; ++n) std::getline(in, text);
    int checked = 0;
    for (int kk = 1; kk <= Z + 1; ++kk)
        for (int j = 1; j <= Y + 1; ++j)
            for (int i = 1; i <= X + 1; ++i) {
                double x, y, z, u, v, w, q;
                ASSERT_TRUE(in >> x >> y >> z >> u >> v >> w >> q) << i << " " << j << " " << kk;
                ASSERT_TRUE(std::isfinite(q)) << i << " " << j << " " << kk;
                if (i < 2 || i > X || j < 2 || j > Y || kk < 2 || kk > Z) continue;
                EXPECT_NEAR(u, U, 1e-6);
                // Six decimals written; 60 inner iterations settle the explicit decay to 1e-7.
                EXPECT_NEAR(q, std::pow(1.0 + k * dx / U, -(i - 1)), 2e-6) << i << " " << j << " " << kk;
                ++checked;
            }
    EXPECT_EQ(checked, (X - 1) * (Y - 1) * (Z - 1));
}

// Run string I S M of the transient example with the flow held (F 68 2):
// the sediment is set up and moved on the start-up flow, whose face fluxes
// the driver forms with the relaxation of K 3. Before, every bed change and
// concentration of the restart file was NaN.
TEST(StartUpFlow, HeldFlowTransientMorphologyWithoutWIsFinite) {
    Case c;
    example(c, "transient", "F 2 ISM\nF 68 2\n");
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    const std::string log = c.boogie();
    const std::vector<std::string> total = linesWith(log, "Total change in bed levels: ");
    ASSERT_FALSE(total.empty()) << log;
    EXPECT_EQ(log.find("nan"), std::string::npos) << total.back();
    EXPECT_EQ(c.read("conres.new").find("nan"), std::string::npos);
}

// Letter Q between I and S leaves the sediment's coefficients as I set them
// up: W I Q S B gives the trap efficiencies, the bed change of every column
// (seven digits) and the block of `loggfil` of W I S B exactly. Before, S
// ran on the components' coefficients: "Trapped: -nan".
TEST(LetterQ, BetweenIAndSLeavesTheBedChangeOfS) {
    const std::string components = "F 50 1\nQ 0 0 tracer\n";
    Case plain, withQ;
    example(plain, "sediment", components + "F 2 WISB\n");
    example(withQ, "sediment", components + "F 2 WIQSB\n");
    ASSERT_EQ(plain.run(), kNormalEnd) << plain.boogie();
    ASSERT_EQ(withQ.run(), kNormalEnd) << withQ.boogie();
    EXPECT_NE(withQ.boogie().find("Started components\n"), std::string::npos);
    for (const char* what : {"Trapped: ", "BedMove(", "Max bedlevchange", "Total change in bed levels: "}) {
        SCOPED_TRACE(what);
        const std::vector<std::string> lines = linesWith(plain.boogie(), what);
        EXPECT_FALSE(lines.empty());
        EXPECT_EQ(linesWith(withQ.boogie(), what), lines);
    }
    EXPECT_EQ(withQ.read("loggfil"), plain.read("loggfil"));
}

// A sediment letter without any S data set: every grain size and fall
// velocity would be 0. The run ends before the start-up state with -5.
TEST(SizeClasses, SedimentLettersWithoutTheSDataSetsEndWithMinusFive) {
    std::string control = readFile(kExamples / "sediment" / "control");
    for (const char* s : {"S 1 0.001 0.1\n", "S 2 0.0002 0.02\n"}) control.erase(control.find(s), std::string(s).size());
    for (const char* run : {"WISM", "WIM"}) {
        SCOPED_TRACE(run);
        Case c;
        c.file("koordina", readFile(kExamples / "sediment" / "koordina"))
            .file("control", control + "F 2 " + run + "\n");
        EXPECT_EQ(c.run(), -5);
        EXPECT_EQ(lastLine(c.boogie()), "Error for S data set no. 1");
        EXPECT_EQ(c.boogie().find("In suspinit"), std::string::npos);
        EXPECT_FALSE(c.exists("conres.new"));
    }
    Case flow;  // the flow alone needs no sizes
    flow.file("koordina", readFile(kExamples / "sediment" / "koordina")).file("control", control + "F 2 A\n");
    EXPECT_EQ(flow.run(), kNormalEnd) << flow.boogie();
}

}  // namespace

// A transient morphology study set up from the README's section "Sediment,
// bed change and water quality" alone: a trench in a flume of fine sand,
// fed the load that the flat reach keeps. First the flat reach with the bed
// held and the outflow fed back to the inflow (F 68 5, F 174 0 1) until it
// carries what it receives; its conres.new, renamed conres, then gives the
// trench run its inflow and start.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "support/testing.h"

using namespace quird_test;

namespace {

constexpr int kX = 26, kY = 4;           // grid lines: 25 cells of 1 m along, 3 across 1 m
constexpr int kTrenchFirst = 11, kTrenchLast = 15;  // node lines of the trench floor
constexpr double kTrenchDepth = 0.15;
constexpr int kSteps = 40;               // K 1: steps of 120 s
constexpr double kGrain = 0.00016;       // the active layer: one grain, 0.16 mm

std::string koordina(bool trench) {
    std::string s;
    char line[100];
    for (int i = 1; i <= kX; ++i)
        for (int j = 1; j <= kY; ++j) {
            const double z = trench && i >= kTrenchFirst && i <= kTrenchLast ? -kTrenchDepth : 0.0;
            std::snprintf(line, sizeof line, "%d %d %f %f %f\n", i, j, i - 1.0, (j - 1) / 3.0, z);
            s += line;
        }
    return s;
}

// 0.2 m3/s at 0.4 m depth, one class of fine sand in a bed of porosity 0.4,
// 0.5 m of it erodible, steps of 120 s with 5 inner iterations of the flow.
std::string control(const std::string& title, const std::string& more) {
    return "T " + title +
           "\nF 2 WISM\nF 33 120 5\nF 37 1\nF 26 0.6\nF 41 0.5\nG 1 26 4 6 1\nG 3 0 10 25 45 70 100\n"
           "G 7 0 1 2 4 2 6 0 0 0.2 1.0 0.0 0.0\nG 7 1 -1 2 4 2 6 0 0 0.2 1.0 0.0 0.0\n"
           "W 1 50.0 0.2 0.4\nK 1 " +
           std::to_string(kSteps) + " 1000\nK 2 0 1\nS 1 0.00016 0.013\nN 0 1 1.0\nB 0 0 0 0 0\nI 1 0.01\n" + more;
}

// The seven numbers of the last row of the continuity report that starts
// with `row` ("Dt:" or "Sum:"): In, Out, SuspCh, Bedch., Bedmove, ContDef., MoveDef.
struct Row {
    double v[7] = {};
    double in() const { return v[0]; }
    double out() const { return v[1]; }
    double bed() const { return v[3]; }
    double contDef() const { return v[5]; }
    double moveDef() const { return v[6]; }
};

Row lastRow(const std::string& log, const std::string& row) {
    Row r;
    const std::size_t at = log.rfind("\n" + row);
    EXPECT_NE(at, std::string::npos) << row;
    if (at == std::string::npos) return r;
    const std::string format = "\n" + row + " %le %le %le %le %le %le %le";
    EXPECT_EQ(std::sscanf(log.c_str() + at, format.c_str(), &r.v[0], &r.v[1], &r.v[2], &r.v[3], &r.v[4], &r.v[5], &r.v[6]),
              7);
    return r;
}

// Bed level per node: the fifth value of each line of `koordina` (i, j, x,
// y, bed level) or `koosurf` (the same and the surface level).
std::map<std::pair<int, int>, double> bedOf(const std::string& nodes) {
    std::map<std::pair<int, int>, double> bed;
    std::istringstream lines(nodes);
    for (std::string line; std::getline(lines, line);) {
        int i, j;
        double x, y, z;
        if (std::sscanf(line.c_str(), "%d %d %lf %lf %lf", &i, &j, &x, &y, &z) == 5) bed[{i, j}] = z;
    }
    return bed;
}

void expectNormalEnd(int status, const std::string& log) {
    EXPECT_EQ(status, kNormalEnd) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

TEST(ReadmeTrenchStudy, EquilibriumInflowFillsTheTrench) {
    Case c;
    c.file("koordina", koordina(false)).file("control", control("flat reach", "F 68 5\nF 174 0 1\n"));
    int status = c.run();
    expectNormalEnd(status, c.boogie());
    // The reach carries what it receives.
    const Row reach = lastRow(c.boogie(), "Dt:");
    ASSERT_GT(reach.in(), 0.0);
    EXPECT_NEAR(reach.out() / reach.in(), 1.0, 1e-3);

    std::filesystem::rename(c.dir() / "conres.new", c.dir() / "conres");
    std::filesystem::remove(c.dir() / "fracres.new");
    c.file("koordina", koordina(true)).file("control", control("trench", ""));
    status = c.run();
    const std::string log = c.boogie();
    expectNormalEnd(status, log);
    EXPECT_NE(log.find("Have read from conres/fracres files"), std::string::npos) << log;

    const auto start = bedOf(koordina(true)), end = bedOf(c.read("koosurf"));
    ASSERT_EQ(end.size(), start.size());
    double rise = 0.0;
    for (int i = kTrenchFirst; i <= kTrenchLast; ++i)
        for (int j = 1; j <= kY; ++j) rise += end.at({i, j}) - start.at({i, j});
    rise /= (kTrenchLast - kTrenchFirst + 1) * kY;
    std::printf("[ measured ] trench floor rose %.4f m in %d steps\n", rise, kSteps);
    EXPECT_GT(rise, 0.02);               // the trench traps the sand
    EXPECT_LT(rise, kTrenchDepth);       // and is not filled above its rim
    // Below the trench the flow leaves clear and takes up sand, but the bed
    // lowers by at most one active layer per step.
    for (int i = kTrenchLast + 2; i <= kX; ++i)
        for (int j = 1; j <= kY; ++j) {
            const double change = end.at({i, j}) - start.at({i, j});
            EXPECT_LE(change, 0.001) << i << " " << j;
            EXPECT_GE(change, -kSteps * kGrain - 1e-6) << i << " " << j;
        }

    // The account: the whole run's bed change is a deposit, the grid moved
    // the bed by it, and what came in went out, stayed suspended or settled.
    const Row run = lastRow(log, "Sum:");
    EXPECT_GT(run.bed(), 0.0);
    EXPECT_LT(std::fabs(run.contDef()), 0.01 * run.in());
    EXPECT_LT(std::fabs(run.moveDef()), 1e-9 * run.in());
}

}  // namespace

// A horizontal basin under the transient free surface (F 36 1), run from the
// start-up state as a user would set it up: 100 m long, 10 m wide, 1 m deep,
// 20 x 4 x 5 cells, an inflow opening over the whole face i = 1 (renewed at
// every call) and an outflow opening over the face i = xnumber (matched to
// its discharge), time steps of 0.5 s. With equal discharges the basin must
// stay still; with more water in than out it fills by its balance, the
// surge running down the basin as a linear long wave.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/state.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "grid/grid.h"
#include "grid/state.h"
#include "run/driver.h"
#include "run/reset.h"
#include "surface2d/surface2d.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

constexpr double kLength = 100.0, kWidth = 10.0, kDepth = 1.0, kDt = 0.5, kG = 9.81;
constexpr int kCellsX = 20, kCellsY = 4, kCellsZ = 5;

struct Basin {
    double qIn = 0.05, qOut = 0.05;  // m3/s
    int inner = 5;                   // F 33 inner iterations
    long steps = 200;
    bool depthAveraged = false;  // F 44 1
    std::string extra;           // more lines of `control`
};

std::string controlFile(const Basin& b) {
    char text[1000];
    std::snprintf(text, sizeof text,
                  "T basin\nF 2 W\nF 33 %g %d\nF 36 1\n%sG 1 %d %d %d 1\nG 3 0 20 40 60 80 100\n"
                  "G 7 0 1 2 %d 2 %d 0 2 %.10g 1.0 0.0 0.0\nG 7 1 -1 2 %d 2 %d 0 1 %.10g 1.0 0.0 0.0\n"
                  "W 1 40.0 %.10g %g\nK 1 %ld 50000\n%s",
                  kDt, b.inner, b.depthAveraged ? "F 44 1\n" : "", kCellsX + 1, kCellsY + 1, kCellsZ + 1,
                  kCellsY + 1, kCellsZ + 1, b.qIn, kCellsY + 1, kCellsZ + 1, b.qOut, b.qOut, kDepth, b.steps,
                  b.extra.c_str());
    return text;
}

std::string gridFile() {
    std::string s;
    char line[200];
    for (int i = 1; i <= kCellsX + 1; ++i)
        for (int j = 1; j <= kCellsY + 1; ++j) {
            std::snprintf(line, sizeof line, "%d %d %.10f %.10f 0.0\n", i, j, kLength * (i - 1) / kCellsX,
                          kWidth * (j - 1) / kCellsY);
            s += line;
        }
    return s;
}

// What every step left, gathered by the wrapped surface update (3-D) or the
// geometry update that each 2-D surface step makes.
struct Record {
    bool depthAveraged = false;
    double volume0 = 0.0, net = 0.0;
    long steps = 0;
    double worstVolume = 0.0;    // largest |stored - (start + net inflow)| (m3)
    double worstPrescribed = 0.0;  // largest |stored - (start + (Qin - Qout) t)| (m3)
    double worstZigZag = 0.0;    // largest second difference of a node line's level along x (m)
    double lateFrom = 1e30, worstZigZagLate = 0.0;  // the same from time lateFrom on
    double qIn = 0.0, qOut = 0.0;
    long backflowSteps = 0;  // steps after which every cell next to the outflow flowed inward
    std::vector<double> probeTimes;            // times at which the surface is kept
    std::vector<std::vector<double>> profiles;  // mean level of each node line i at those times
};
Record rec;

double storedVolume() {
    double v = 0.0;
    const int k1 = rec.depthAveraged ? 0 : 2, k2 = rec.depthAveraged ? 0 : znumber;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = k1; k <= k2; ++k) v += 2.0 * m_armap[i][j] * m_dist_z[i][j][k];
    return v;
}

// Net inflow through the openings (m3/s).
double netInflow() {
    double s = 0.0;
    const int k1 = rec.depthAveraged ? 0 : 2, k2 = rec.depthAveraged ? 0 : znumber;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = k1; k <= k2; ++k) s += flow1[1][j][k] - flow1[xnumber][j][k];
    return s / 1000.0;
}

// Mean level of node line i across the basin.
double lineLevel(int i) {
    double s = 0.0;
    for (int j = 1; j <= ynumber; ++j) s += zval[i][j][znumber];
    return s / ynumber;
}

void afterStep() {
    ++rec.steps;
    const double v = storedVolume();
    bool back = true;  // every cell next to the outflow opening flows inward
    const int k1 = rec.depthAveraged ? 0 : 2, k2 = rec.depthAveraged ? 0 : znumber;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = k1; k <= k2; ++k) back = back && xvel[xnumber][j][k] < 0.0;
    if (back) ++rec.backflowSteps;
    rec.worstVolume = std::max(rec.worstVolume, std::fabs(v - rec.volume0 - rec.net));
    rec.worstPrescribed = std::max(rec.worstPrescribed, std::fabs(v - rec.volume0 - (rec.qIn - rec.qOut) * stime));
    for (int i = 2; i < xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            const double d = zval[i + 1][j][znumber] - 2.0 * zval[i][j][znumber] + zval[i - 1][j][znumber];
            rec.worstZigZag = std::max(rec.worstZigZag, std::fabs(d));
            if (stime >= rec.lateFrom - 1e-6) rec.worstZigZagLate = std::max(rec.worstZigZagLate, std::fabs(d));
        }
    for (double t : rec.probeTimes)
        if (std::fabs(stime - t) < 1e-6) {
            std::vector<double> p;
            for (int i = 1; i <= xnumber; ++i) p.push_back(lineLevel(i));
            rec.profiles.push_back(p);
        }
}

void update3D() {
    rec.net += netInflow() * TimeStep;
    surface_tfs();
    afterStep();
}
void heldLid() {}

// The 2-D update calls the 3-D boundary values once per step, after its moves
// and the geometry of the new surface.
void boundary2DStep() {
    rec.net += netInflow() * TimeStep;
    afterStep();
    boundary();
}

struct BasinRun {
    int code = kNoExit;
    std::string log;
    std::vector<double> start;  // node levels of the surface at the start
};

// Writes the basin, runs start-up and run letter W with the surface update
// wrapped (or held, `lid`); `probes` are the times whose profiles are kept.
BasinRun runBasin(const Basin& b, bool lid = false, std::vector<double> probes = {}, double lateFrom = 1e30) {
    resetEngine();
    std::filesystem::remove("boogie");
    writeFile("control", controlFile(b));
    writeFile("koordina", gridFile());
    rec = Record{};
    rec.depthAveraged = b.depthAveraged;
    rec.qIn = b.qIn;
    rec.qOut = b.qOut;
    rec.probeTimes = std::move(probes);
    rec.lateFrom = lateFrom;
    BasinRun run;
    // The start: after the first start-up (the surface update calls it again).
    flowSteps.startup = [] {
        startup();
        if (rec.steps == 0 && rec.net == 0.0) rec.volume0 = storedVolume();
    };
    if (b.depthAveraged)
        flowSteps.boundary = boundary2DStep;
    else
        flowSteps.surface_tfs = lid ? heldLid : update3D;
    run.code = exitCodeOf([] {
        preReadG1("control");
        Initial();
    });
    run.log = readFile("boogie");
    return run;
}

double largestSpeed() {
    double worst = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k)
                worst = std::max(worst, std::sqrt(xvel[i][j][k] * xvel[i][j][k] + yvel[i][j][k] * yvel[i][j][k] +
                                                  zvel[i][j][k] * zvel[i][j][k]));
    return worst;
}

double worstLevel() {
    double worst = 0.0;
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) worst = std::max(worst, std::fabs(zval[i][j][znumber] - kDepth));
    return worst;
}

std::string tail(const std::string& log) { return log.substr(log.size() > 3000 ? log.size() - 3000 : 0); }


// ---------------------------------------------------------------------------
// Still basin: 0.05 m3/s through it, inflow = outflow.
// ---------------------------------------------------------------------------

struct StillCase {
    const char* name;
    int inner;         // inner iterations per step
    bool lid;          // the surface update held (never moves the surface)
    const char* extra;  // more lines of `control`
};

// The mean speed is 0.005 m/s; a mode of the pressure below the surface
// (the top w and the pressure flipping sign every inner iteration) grows to
// decimetres per second within a few passes, and a cross-channel mode of a
// moved surface within some hundred seconds.
void expectStill(const StillCase& c, long steps) {
    SCOPED_TRACE(c.name);
    Basin b;
    b.inner = c.inner;
    b.steps = steps;
    b.extra = c.extra;
    const BasinRun r = runBasin(b, c.lid);
    ASSERT_EQ(r.code, kNoExit) << tail(r.log);
    ASSERT_EQ(FlagErrorBreak, 0) << tail(r.log);
    EXPECT_NEAR(stime, steps * kDt, 1e-9);
    std::printf("still basin %s, %ld steps: level off by %.2e m, largest speed %.4f m/s\n", c.name, steps, worstLevel(),
                largestSpeed());
    EXPECT_LT(worstLevel(), 1e-3);
    EXPECT_LT(largestSpeed(), 0.01);
    EXPECT_EQ(rec.steps, c.lid ? 0 : steps);
}

const StillCase kStillCases[] = {
    {"1 inner iteration", 1, false, ""},
    {"2 inner iterations", 2, false, ""},
    {"5 inner iterations", 5, false, ""},
    {"20 inner iterations", 20, false, ""},
    {"1 inner iteration, lid held", 1, true, ""},
    {"2 inner iterations, lid held", 2, true, ""},
    {"5 inner iterations, lid held", 5, true, ""},
    {"20 inner iterations, lid held", 20, true, ""},
    // The p' block correction as a user sets it.
    {"5 inner iterations, p' block correction", 5, false, "K 5 0 0 0 1 0 0\n"},
    {"20 inner iterations, p' block correction", 20, false, "K 5 0 0 0 1 0 0\n"},
};

class TFSBasin : public EngineTest {};
class LongTFSBasin : public EngineTest {};

// The defaults (force source of F 58 at 1), 100 steps.
TEST_F(TFSBasin, StillBasinStaysStill) {
    for (const StillCase& c : kStillCases)
        if (c.inner == 5 || c.inner == 1) expectStill(c, 100);
}

// 1000 steps of 0.5 s: 1, 2, 5 and 20 inner iterations, with the surface
// update and with the lid held, and with the p' block correction.
TEST_F(LongTFSBasin, StillBasinStaysStillForAThousandSteps) {
    for (const StillCase& c : kStillCases) expectStill(c, 1000);
}

// ---------------------------------------------------------------------------
// Filling basin: 0.5 m3/s in, 0.05 m3/s out.
// ---------------------------------------------------------------------------

// Linear long waves on 1 m of water: speed c = sqrt(g h) = 3.13 m/s, the
// inflow of q = 0.05 m2/s raises a surge of q / c = 16.0 mm running down the
// basin, the outflow of 0.005 m2/s lowers the far end by 1.6 mm; the surge
// reflected at the far end stands 2 x 16.0 - 1.6 = 30.3 mm high there.
constexpr double kC = 3.1320919526731652;  // sqrt(9.81)
constexpr double kSurge = 0.05 / kC, kDrawdown = 0.005 / kC;

// Where the profile (mean node-line levels above 1 m) first falls below
// half the surge, linear between node lines (m from the inflow face).
double frontAt(const std::vector<double>& p) {
    for (size_t n = 1; n < p.size(); ++n) {
        const double a = p[n - 1] - kDepth - 0.5 * kSurge, b = p[n] - kDepth - 0.5 * kSurge;
        if (a >= 0.0 && b < 0.0) return kLength / kCellsX * (n - 1 + a / (a - b));
    }
    return kLength;
}

struct FillCase {
    const char* name;
    bool depthAveraged;
    double volumeTolerance;  // stored volume against the running sum of the openings (m3)
};

// The surge, its front at c t, the reflection at the far end and the stored
// volume after every step. Tolerances of the waves from the grid: the
// front spreads over some four cells of 5 m, and the discrete surge
// overshoots behind it (17 to 18 mm peaks): the front within 1.5 cells of
// c t, the reflected level within 15 %, the surge (mean of the node lines
// within 30 m of the inflow at 20 s, before the drawdown of the outflow
// reaches them) within 20 % (measured 12 % low in 3-D, 16 % in 2-D, where
// the upstream end line swings by some 5 mm about its neighbours).
void expectLinearLongWaves(const FillCase& c) {
    SCOPED_TRACE(c.name);
    Basin b;
    b.qIn = 0.5;
    b.depthAveraged = c.depthAveraged;
    const BasinRun r = runBasin(b, false, {10.0, 20.0, 40.0});
    ASSERT_EQ(r.code, kNoExit) << tail(r.log);
    ASSERT_EQ(FlagErrorBreak, 0) << tail(r.log);
    ASSERT_EQ(rec.steps, 200);
    ASSERT_EQ(rec.profiles.size(), 3u);
    double surge = 0.0;
    for (int n = 0; n <= 6; ++n) surge += (rec.profiles[1][n] - kDepth) / 7.0;
    const double reflected = rec.profiles[2].back() - kDepth;
    std::printf("%s filling basin: front %.1f m at 10 s, %.1f m at 20 s; surge %.1f mm; far end %.1f mm at 40 s; "
                "stored volume off the openings' sum by %.2e m3, off 1000 + 0.45 t by %.2e m3; "
                "%ld steps with backflow at the outflow\n",
                c.name, frontAt(rec.profiles[0]), frontAt(rec.profiles[1]), surge * 1000, reflected * 1000,
                rec.worstVolume, rec.worstPrescribed, rec.backflowSteps);
    EXPECT_NEAR(frontAt(rec.profiles[0]), kC * 10.0, 7.5);
    EXPECT_NEAR(frontAt(rec.profiles[1]), kC * 20.0, 7.5);
    EXPECT_NEAR(surge, kSurge, 0.2 * kSurge);
    EXPECT_NEAR(reflected, 2.0 * kSurge - kDrawdown, 0.15 * (2.0 * kSurge - kDrawdown));
    EXPECT_LT(rec.worstVolume, c.volumeTolerance);
    EXPECT_LT(rec.worstPrescribed, std::min(c.volumeTolerance, 0.01 * 1000.0));
}

TEST_F(TFSBasin, FillingBasinFollowsLinearLongWaves) {
    // 2-D: each column moves by the net inflow of its faces.
    expectLinearLongWaves({"depth-averaged", true, 0.01});
}

// The 3-D basin with the long cases (the sanitized builds skip them; its
// surface update runs there in the basins above and below).
TEST_F(LongTFSBasin, FillingBasinFollowsLinearLongWaves) {
    // The upstream node line takes the level of the next line plus the
    // Manning head of its inflow, whatever the first cells hold; that level
    // rule adds and takes water at the inflow end, 0.34 m3 at most (0.03 %
    // of the stored volume; 1.4e-6 m3 without the rule).
    expectLinearLongWaves({"3-D", false, 0.5});
}

// The depth-averaged basin: the stored volume 1000 + 0.45 t within 0.01 m3
// after every step (the opening keeps its discharge also in a step after
// which the water next to the outflow flows back; since the end cells read
// their level off the end node lines none does here); no zig-zag of
// the node lines that the cells cannot see; at 100 s the surface of the 3-D
// run within a few millimetres.
TEST_F(TFSBasin, DepthAveragedBasinKeepsItsWaterAndFollowsThe3DSurface) {
    Basin b;
    b.qIn = 0.5;
    runBasin(b, false, {100.0});
    ASSERT_EQ(FlagErrorBreak, 0);
    ASSERT_EQ(rec.profiles.size(), 1u);
    const std::vector<double> surface3D = rec.profiles[0];
    b.depthAveraged = true;
    const BasinRun r = runBasin(b, false, {100.0}, 50.0);
    ASSERT_EQ(r.code, kNoExit) << tail(r.log);
    ASSERT_EQ(FlagErrorBreak, 0) << tail(r.log);
    ASSERT_EQ(rec.profiles.size(), 1u);
    double apart = 0.0;
    for (size_t n = 0; n < surface3D.size(); ++n) apart = std::max(apart, std::fabs(rec.profiles[0][n] - surface3D[n]));
    std::printf("depth-averaged basin: stored volume off by %.2e m3 (%ld steps with backflow at the outflow); "
                "second differences %.1f mm at most, %.1f mm from 50 s on; 2-D and 3-D surfaces %.1f mm apart at 100 s\n",
                rec.worstPrescribed, rec.backflowSteps, rec.worstZigZag * 1000, rec.worstZigZagLate * 1000, apart * 1000);
    EXPECT_LT(rec.worstPrescribed, 0.01);
    // The surge front on 5 m cells: its second differences stay below the
    // surge itself. From 50 s on they stay below 6 mm (measured 5.1 mm, at
    // node line 3 next to the upstream end line, which only the first
    // column moves; 2.1 mm at 100 s), against 133 mm at 100 s with the old
    // corner weights that gave a rising column's gain to its downstream
    // corners whatever the speed.
    EXPECT_LT(rec.worstZigZag, kSurge);
    EXPECT_LT(rec.worstZigZagLate, 0.006);
    // The 3-D surface carries the seiche with some phase difference and its
    // upstream line takes the Manning level of the next line: 3 mm.
    EXPECT_LT(apart, 0.003);
}

}  // namespace

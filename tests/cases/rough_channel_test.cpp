// Turbulent flow along a rough bed, run through the start-up and run letter W
// in process with the default k-epsilon model and rough-wall law, checked
// against the log law and the momentum balance: a straight horizontal
// channel under a rigid lid with frictionless banks, the outflow plane
// copied into the inflow plane at every iteration so that a short reach
// carries a developed flow. The flow is driven by the pressure alone:
// u*^2 = -h (dp/dx) / rho.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/state.h"
#include "run/driver.h"
#include "run/reset.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "output/output.h"
#include "support/testing.h"
#include "turbulence/turbulence.h"

using namespace quird_test;

namespace {

constexpr double kKappa = 0.4;

struct RoughCase {
    const char* name;
    int cellsX, cellsZ;  // cells along the channel and over the depth (3 across)
    double length, width, depth, ks, discharge;
    const char* criterion;
    const char* extra = "";  // further control lines
};

std::string controlFile(const RoughCase& c, const char* run) {
    char line[400];
    std::string s = std::string("T rough channel\nF 2 ") + run + "\nF 16 ";
    std::snprintf(line, sizeof line, "%.10g\nF 36 4\nF 174 1\nF 211 %s\nG 1 %d 4 %d 1\nG 3", c.ks, c.criterion,
                  c.cellsX + 1, c.cellsZ + 1);
    s += line;
    for (int k = 0; k <= c.cellsZ; ++k) {
        std::snprintf(line, sizeof line, " %.10g", 100.0 * k / c.cellsZ);
        s += line;
    }
    std::snprintf(line, sizeof line, "\nW 1 40.0 %.10g %.10g\nW 2 0\nK 1 5000 50000\nK 2 1 1\n", c.discharge,
                  c.depth);
    return s + line + c.extra;
}

std::string gridFile(const RoughCase& c) {
    std::string s;
    char line[200];
    for (int i = 1; i <= c.cellsX + 1; ++i)
        for (int j = 1; j <= 4; ++j) {
            std::snprintf(line, sizeof line, "%d %d %.10f %.10f 0.0\n", i, j, c.length * (i - 1) / c.cellsX,
                          c.width * (j - 1) / 3.0);
            s += line;
        }
    return s;
}

double centreX(int i, int j) { return 0.25 * (xval[i - 1][j - 1] + xval[i][j - 1] + xval[i - 1][j] + xval[i][j]); }

// What a converged run shows against the log law and the momentum balance.
struct Measured {
    bool converged = false;
    double ustar = 0.0;       // from the pressure fall along the reach
    double bedShear = 0.0;    // largest |sqcmyrho k(bed cell) / (rho u*^2) - 1|
    double profile = 0.0;     // largest |u / u_log - 1| for 0.05 h < z < 0.2 h
    double meanVelocity = 0.0;  // |U/u* / ((ln(30 h / ks) - 1) / kappa) - 1|, largest over the columns
    double flux = 0.0;        // largest relative error of an i-face section's mass flux
    double wallFriction = 0.0;  // |mean friction of the bed law / (rho u*^2) - 1|
    std::string logTail;
};

// Runs the start-up and the run string `run` on the fixture files of `c` in
// the working directory; false when the run ended the process.
bool runEngine(const RoughCase& c, const char* run) {
    resetEngine();
    std::filesystem::remove("boogie");
    writeFile("control", controlFile(c, run));
    writeFile("koordina", gridFile(c));
    return exitCodeOf([] {
               preReadG1("control");
               Initial();
           }) == kNoExit;
}

Measured measure(const RoughCase& c);

// Runs the start-up and W and measures the fields it leaves.
Measured runCase(const RoughCase& c) {
    if (!runEngine(c, "W")) return {};
    Measured m = measure(c);
    const std::string log = readFile("boogie");
    const std::string tail = "\nSolution converged\n";
    m.logTail = log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    m.converged = log.size() >= tail.size() && log.substr(log.size() - tail.size()) == tail;
    return m;
}

// The converged run, then a start-up and run letter R alone on the `result`
// it wrote: the fields come back with nine significant digits.
Measured fromWrittenResult(const RoughCase& c) {
    Measured m = runCase(c);
    if (!m.converged || !std::filesystem::exists("result") || !runEngine(c, "R")) return {};
    const std::string log = readFile("boogie");
    char line[80];
    std::snprintf(line, sizeof line, "Have read %d cells from result file\n",
                  (xnumber + 1) * (ynumber + 1) * (znumber + 2));
    if (log.find(line) == std::string::npos || log.find("Iter:") != std::string::npos) return {};
    m = measure(c);
    m.converged = true;
    return m;
}

// Measures the fields in memory against the log law and the momentum balance.
Measured measure(const RoughCase& c) {
    Measured m;

    // Pressure fall between the second and the second-last cell row,
    // averaged over the section.
    const int first = 3, last = xnumber - 1;
    const double h = c.depth;
    double dp = 0.0, dx = 0.0;
    int n = 0;
    for (int j = 2; j <= ynumber; ++j) {
        for (int k = 2; k <= znumber; ++k, ++n) dp += Pres[first][j][k] - Pres[last][j][k];
        dx += centreX(last, j) - centreX(first, j);
    }
    dp /= n;
    dx /= ynumber - 1;
    m.ustar = std::sqrt(h * dp / dx / 1000.0);
    const double tau = 1000.0 * m.ustar * m.ustar;
    const double meanLaw = (std::log(30.0 * h / c.ks) - 1.0) / kKappa;

    for (int i = first; i <= last; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            m.bedShear = std::max(m.bedShear, std::fabs(sqcmyrho * kinen[i][j][2] / tau - 1.0));
            double z = 0.0, q = 0.0;
            for (int k = 2; k <= znumber; ++k) {
                const double dz = m_dist_z[i][j][k];
                z += dz;
                if (z > 0.05 * h && z < 0.2 * h) {
                    const double law = m.ustar / kKappa * std::log(30.0 * z / c.ks);
                    m.profile = std::max(m.profile, std::fabs(xvel[i][j][k] / law - 1.0));
                }
                q += xvel[i][j][k] * 2.0 * dz;
                z += dz;
            }
            m.meanVelocity = std::max(m.meanVelocity, std::fabs(q / z / m.ustar / meanLaw - 1.0));
        }

    // The friction that the rough law of the momentum equations puts on the
    // bed cells, 31.62 sqrt(sqcmyrho k) u / R per unit area, averaged.
    double friction = 0.0;
    int cells = 0;
    for (int i = first; i <= last; ++i)
        for (int j = 2; j <= ynumber; ++j, ++cells) {
            const double y = m_dist_z[i][j][2];
            const double R = std::max(std::log(30.0 * y / c.ks), 0.01) / kKappa;
            friction += 31.62 * std::sqrt(sqcmyrho * std::max(kinen[i][j][2], 1e-9)) * xvel[i][j][2] / R;
        }
    m.wallFriction = std::fabs(friction / cells / tau - 1.0);

    const double massFlux = 1000.0 * c.discharge;
    for (int i = 1; i <= xnumber; ++i) {
        double sum = 0.0;
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) sum += flow1[i][j][k];
        m.flux = std::max(m.flux, std::fabs(sum / massFlux - 1.0));
    }
    return m;
}

void report(const RoughCase& c, const Measured& m) {
    std::printf("%s: u* %.4g m/s, bed shear %.3g, profile %.3g, mean velocity %.3g, flux %.3g, wall friction %.3g\n",
                c.name, m.ustar, m.bedShear, m.profile, m.meanVelocity, m.flux, m.wallFriction);
}

// Depth 1 m, ks = 0.05 m, 20 layers. The tolerances come from analysis: the
// bed-cell shear is tau (1 - y/h), 2.5 % below the wall value on 20 layers;
// standard k-epsilon has no wake, so the depth mean follows the log law.
const RoughCase kChannel{"RoughChannel", 20, 20, 20.0, 3.0, 1.0, 0.05, 3.0, "1e-5"};

// A coarse version for the normal set: 10 layers on a 10 m reach.
const RoughCase kCoarse{"CoarseRoughChannel", 10, 10, 10.0, 3.0, 1.0, 0.05, 3.0, "1e-4"};

class LongRoughChannel : public EngineTest {};
class RoughChannel : public EngineTest {};

// The momentum balance holds at any resolution: the bed shear of the wall
// law carries the pressure fall, and every section the discharge.
TEST_F(RoughChannel, CoarseGridCarriesThePressureFallByTheBedShear) {
    const Measured m = runCase(kCoarse);
    ASSERT_TRUE(m.converged) << m.logTail;
    report(kCoarse, m);
    EXPECT_LT(m.bedShear, 0.05);
    EXPECT_LT(m.profile, 0.03);
    EXPECT_LT(m.meanVelocity, 0.05);
    EXPECT_LT(m.flux, 1e-4);
}

// Four threads with the point solver's Jacobi steps across i-planes: the
// same checks, and the serial fields within the iteration error that the
// criterion leaves.
TEST_F(RoughChannel, CoarseGridOnFourThreadsEndsOnTheSerialFields) {
    auto fields = [] {
        std::vector<double> v;
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) v.push_back(xvel[i][j][k]);
        return v;
    };
    ASSERT_TRUE(runCase(kCoarse).converged);
    const std::vector<double> serial = fields();
    RoughCase threaded = kCoarse;
    threaded.extra = "F 206 4\nF 164 31\n";
    const Measured m = runCase(threaded);
    ASSERT_TRUE(m.converged) << m.logTail;
    EXPECT_LT(m.bedShear, 0.05);
    EXPECT_LT(m.profile, 0.03);
    EXPECT_LT(m.meanVelocity, 0.05);
    EXPECT_LT(m.flux, 1e-4);
    const std::vector<double> u = fields();
    ASSERT_EQ(u.size(), serial.size());
    double worst = 0.0;
    for (size_t n = 0; n < u.size(); ++n) worst = std::max(worst, std::fabs(u[n] - serial[n]) / m.ustar);
    std::printf("threaded against serial: %.3g u*\n", worst);
    EXPECT_LT(worst, 1e-4);  // some 3e-7 u* here
}

// The force report of the developed flow: the pressure fall between the
// centres of cells 2 and xnumber (Sum, the momentum fluxes cancel) carries
// the bed shear of the xnumber - 2 cells between them, while the report's
// bed sum covers the xnumber - 1 columns 2..xnumber.
TEST_F(RoughChannel, ForceReportBalancesThePressureFallWithTheBedShear) {
    const Measured m = runCase(kCoarse);
    ASSERT_TRUE(m.converged) << m.logTail;
    ASSERT_EQ(exitCodeOf([] { writeForceReport(); }), kNoExit);
    const std::vector<std::string> lines = readLines("sumforce");
    ASSERT_GE(lines.size(), 7u);
    double mUp, mDown, sum, bed, p1, p2;
    ASSERT_EQ(std::sscanf(lines[4].c_str(), "Momentum: upstream: %lf N, downstream: %lf N, Sum: %lf N", &mUp, &mDown,
                          &sum),
              3);
    ASSERT_EQ(std::sscanf(lines[5].c_str(), "Bedshear-force: %lf N, Pressure force on dunes: %lf %lf N", &bed, &p1,
                          &p2),
              3)
        << lines[5];  // K 2 1: no side-wall line
    const double expected = bed * (xnumber - 2) / (xnumber - 1);
    std::printf("sumforce: Sum %.6g N, bed shear share %.6g N, ratio %.5f\n", sum, expected, sum / expected);
    EXPECT_NEAR(sum / expected, 1.0, 0.03);
}

TEST_F(RoughChannel, CoarseGridPassesAgainFromTheWrittenResult) {
    const Measured m = fromWrittenResult(kCoarse);
    ASSERT_TRUE(m.converged) << readFile("boogie");
    report(kCoarse, m);
    EXPECT_LT(m.bedShear, 0.05);
    EXPECT_LT(m.profile, 0.03);
    EXPECT_LT(m.meanVelocity, 0.05);
    EXPECT_LT(m.flux, 1e-4);
}

// The alternative and the simple wall routine on this channel, where every
// wall is the bed: the fields of the standard kernel, serial and on four
// threads, within 1e-3 of each cell's value (w within 1e-4 u*). They differ
// from it by the literal 31.62 against sqrt(wdensity) (2.4e-5), by rounding
// and, on threads, by the iteration error the criterion leaves: measured
// 1.0e-4 (wallnew) and 9e-14 (wall) serial, 2.1e-4 and 1.5e-4 on threads,
// w 3e-8 u*.
struct WallRoutineCase {
    const char* name;
    const char* extra;
};
class RoughChannelWallRoutines : public EngineTest, public testing::WithParamInterface<WallRoutineCase> {};

TEST_P(RoughChannelWallRoutines, GiveTheFieldsOfTheStandardKernel) {
    auto fields = [] {
        std::vector<double> v;
        for (const FieldArray<double, 3>* a : {&xvel, &zvel, &kinen, &epsilon, &Pres})
            for (int i = 2; i <= xnumber; ++i)
                for (int j = 2; j <= ynumber; ++j)
                    for (int k = 2; k <= znumber; ++k) v.push_back((*a)[i][j][k]);
        return v;
    };
    ASSERT_TRUE(runCase(kCoarse).converged);
    const std::vector<double> standard = fields();
    RoughCase c = kCoarse;
    c.extra = GetParam().extra;
    const Measured m = runCase(c);
    ASSERT_TRUE(m.converged) << m.logTail;
    const std::vector<double> v = fields();
    ASSERT_EQ(v.size(), standard.size());
    const size_t n3 = v.size() / 5;  // cells of one field
    double worst = 0.0, worstW = 0.0;
    for (size_t n = 0; n < v.size(); ++n) {
        if (n / n3 == 1)  // w, zero but for the iteration error: in units of u*
            worstW = std::max(worstW, std::fabs(v[n] - standard[n]) / m.ustar);
        else
            worst = std::max(worst, std::fabs(v[n] / standard[n] - 1.0));
    }
    std::printf("%s against the standard kernel: %.3g relative, w %.3g u*\n", GetParam().name, worst, worstW);
    EXPECT_LT(worst, 1e-3);
    EXPECT_LT(worstW, 1e-4);
    EXPECT_LT(m.bedShear, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Routines, RoughChannelWallRoutines,
                         testing::Values(WallRoutineCase{"wallnew", "F 228 1\n"}, WallRoutineCase{"wall", "F 15 1\n"},
                                         WallRoutineCase{"wallnew_threads", "F 228 1\nF 206 4\nF 164 31\n"},
                                         WallRoutineCase{"wall_threads", "F 15 1\nF 206 4\nF 164 31\n"}),
                         [](const testing::TestParamInfo<WallRoutineCase>& p) { return std::string(p.param.name); });

TEST_F(LongRoughChannel, FollowsTheLogLawAndTheMomentumBalance) {
    const Measured m = runCase(kChannel);
    ASSERT_TRUE(m.converged) << m.logTail;
    report(kChannel, m);
    EXPECT_LT(m.bedShear, 0.05);
    EXPECT_LT(m.profile, 0.03);
    EXPECT_LT(m.meanVelocity, 0.05);
    EXPECT_LT(m.flux, 1e-4);
}

TEST_F(LongRoughChannel, PassesAgainFromTheWrittenResult) {
    const Measured m = fromWrittenResult(kChannel);
    ASSERT_TRUE(m.converged) << readFile("boogie");
    report(kChannel, m);
    EXPECT_LT(m.bedShear, 0.05);
    EXPECT_LT(m.profile, 0.03);
    EXPECT_LT(m.meanVelocity, 0.05);
    EXPECT_LT(m.flux, 1e-4);
}

// The further transport models on the channel: the k-omega models (15 with
// the log-law omega at the bed cells, 16 at every wall) and the one-equation
// model (14) with its near-bed destruction. All converge and carry the
// discharge; under k-omega the friction of the bed law carries the pressure
// fall (the momentum balance; its law is that of the k-epsilon runs) and the
// profile of the cells above the bed follows the rough log law, with the bed
// shear of the bed cells' k. The one-equation model's wall treatment does
// not reproduce the rough log law, so no profile is checked for it.
RoughCase withModel(const RoughCase& base, const char* name, const char* model) {
    RoughCase c = base;
    c.name = name;
    c.extra = model;
    return c;
}

void expectConverged(const RoughCase& c, bool logLaw) {
    const Measured m = runCase(c);
    ASSERT_TRUE(m.converged) << m.logTail;
    report(c, m);
    EXPECT_LT(m.flux, 1e-4);
    if (logLaw) {
        EXPECT_LT(m.wallFriction, 1e-3);  // measured 3.1e-5 coarse, 2.8e-4 fine
        EXPECT_LT(m.bedShear, 0.05);
        EXPECT_LT(m.profile, 0.05);
    }
}

class TurbulenceModelChannel : public EngineTest {};
class LongTurbulenceModelChannel : public EngineTest {};

TEST_F(TurbulenceModelChannel, KOmegaModelsFollowTheLogLawOnTheCoarseGrid) {
    expectConverged(withModel(kCoarse, "KOmegaBedCoarse", "F 24 15\n"), true);
    expectConverged(withModel(kCoarse, "KOmegaWallsCoarse", "F 24 16\n"), true);
}

TEST_F(TurbulenceModelChannel, OneEquationModelConvergesOnTheCoarseGrid) {
    expectConverged(withModel(kCoarse, "OneEquationCoarse", "F 24 14\n"), false);
}

TEST_F(LongTurbulenceModelChannel, KOmegaFollowsTheLogLaw) {
    expectConverged(withModel(kChannel, "KOmegaChannel", "F 24 15\n"), true);
}

// The nu-tilde residual falls slowly on the fine grid (below 1e-4 after
// some 4300 iterations): the criterion of the coarse grid.
TEST_F(LongTurbulenceModelChannel, OneEquationModelConverges) {
    RoughCase c = withModel(kChannel, "OneEquationChannel", "F 24 14\n");
    c.criterion = "1e-4";
    expectConverged(c, false);
}

// The algebraic stress models on the coarse channel: F 220 1 adds the
// divergence of an extra stress, which the shear flow keeps on the diagonal;
// F 220 12 supplies the eddy viscosity and the stress sources from the second
// pass on. Both converge, carry the discharge and keep the momentum balance.
// In equilibrium shear (production = dissipation) the second model's
// viscosity coefficient is 0.0872 rather than the 0.09 of k-epsilon and its
// wall law, which moves the profile by some 3 % (measured 0.035).
TEST_F(RoughChannel, AlgebraicStressModelsConverge) {
    struct Case {
        const char* extra;
        double profile;
    };
    for (const Case c : {Case{"F 220 1\n", 0.03}, Case{"F 220 12\n", 0.05}}) {
        RoughCase channel = kCoarse;
        channel.extra = c.extra;
        const Measured m = runCase(channel);
        ASSERT_TRUE(m.converged) << c.extra << m.logTail;
        report(channel, m);
        EXPECT_LT(m.bedShear, 0.05) << c.extra;
        EXPECT_LT(m.profile, c.profile) << c.extra;
        EXPECT_LT(m.meanVelocity, 0.05) << c.extra;
        EXPECT_LT(m.flux, 1e-4) << c.extra;
    }
}

// SIMPLEC (K 9 N) with the relaxation that makes it worth choosing, on a
// short coarse reach (G 1 20 4 5): it converges, and to the SIMPLE field.
// The convergence tolerance is the iteration error that the criterion 1e-4
// leaves, measured: each method's run against its own run at 1e-6. The two
// runs at 1e-4 lie within the sum of the two errors of each other, and at
// 1e-6 they agree to a twentieth of it: what parts them is iteration error,
// not another solution. The pressure is compared less its mean over the
// cells: under the rigid lid its level is where the iteration leaves it.
TEST_F(RoughChannel, SimplecConvergesToTheSimpleField) {
    constexpr int kFields = 4;  // u, k, epsilon, p less its mean
    using Fields = std::vector<double>[kFields];
    auto run = [](const char* extra, const char* criterion, Fields& v) {
        RoughCase c{"ShortRoughChannel", 19, 4, 19.0, 3.0, 1.0, 0.05, 3.0, criterion, extra};
        const Measured m = runCase(c);
        ASSERT_TRUE(m.converged) << extra << criterion << m.logTail;
        EXPECT_LT(m.flux, 1e-4);
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) {
                    v[0].push_back(xvel[i][j][k]);
                    v[1].push_back(kinen[i][j][k]);
                    v[2].push_back(epsilon[i][j][k]);
                    v[3].push_back(Pres[i][j][k]);
                }
        double mean = 0.0;
        for (double p : v[3]) mean += p;
        mean /= double(v[3].size());
        for (double& p : v[3]) p -= mean;
    };
    const char* simplec = "K 9 N\nK 3 0.9 0.9 0.9 1.0 0.9 0.9\n";
    Fields simple, simpleTight, corrected, correctedTight;
    ASSERT_NO_FATAL_FAILURE(run("", "1e-4", simple));
    ASSERT_NO_FATAL_FAILURE(run("", "1e-6", simpleTight));
    ASSERT_NO_FATAL_FAILURE(run(simplec, "1e-4", corrected));
    ASSERT_NO_FATAL_FAILURE(run(simplec, "1e-6", correctedTight));
    const char* names[kFields] = {"u", "k", "epsilon", "p"};
    for (int f = 0; f < kFields; ++f) {
        double scale = 0.0;
        for (double x : simpleTight[f]) scale = std::max(scale, std::fabs(x));
        auto distance = [&](const std::vector<double>& a, const std::vector<double>& b) {
            double d = 0.0;
            for (size_t n = 0; n < a.size(); ++n) d = std::max(d, std::fabs(a[n] - b[n]) / scale);
            return d;
        };
        const double tolerance = distance(simple[f], simpleTight[f]) + distance(corrected[f], correctedTight[f]);
        std::printf("%s: SIMPLEC against SIMPLE %.3g at 1e-4, %.3g at 1e-6; tolerance %.3g\n", names[f],
                    distance(corrected[f], simple[f]), distance(correctedTight[f], simpleTight[f]), tolerance);
        EXPECT_LE(distance(corrected[f], simple[f]), tolerance) << names[f];
        EXPECT_LT(distance(correctedTight[f], simpleTight[f]), 0.05 * tolerance) << names[f];
    }
}

}  // namespace

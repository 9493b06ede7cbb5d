// The bed reference concentration of every formula of F 10 in runs of the
// real `quird`, against values worked by hand from the published forms of the
// formulas. The flow is read from a `result` written here (run letter R): a
// uniform stream of 0.9 m/s, 0.8 m deep, whose bed shear is 300 times the bed
// cell's k; the surface is level (the start-up discharge of W 1 is too small
// to tilt it), so that the depths and layers of every column are known.
// Run string R I S: the sediment start (`suspinit`) logs the bed cells under
// F 1 D, and the transient driver on the held flow (F 68 2) leaves the bed
// cells of the downstream columns, where the active layer can give up what
// the flow asks, at the reference concentration in conres.new.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "support/testing.h"

using namespace quird_test;

namespace {

constexpr int X = 8, Y = 5, Z = 5;       // grid lines: 7 cells along, 4 across, 4 layers
constexpr double kDy = 0.5;              // cell width (m); cells are 1 m long
constexpr double kPercent[Z] = {0, 10, 30, 60, 100};  // G 3
constexpr double kLevel = 0.8;           // water level (m)
constexpr double kU = 0.9;               // flow speed along x (m/s)
constexpr double kSqcmyRho = 300.0;      // bed shear per unit k (1000 sqrt(0.09))
// The sediment: one size of 0.3 mm falling at 0.04 m/s, density 2.65, the
// Shields number 0.047 of the flat bed; Manning-Strickler 40.
constexpr double kD = 0.0003, kW = 0.04, kS = 2.65, kShields = 0.047, kManning = 40.0;
constexpr double kRho = 1000.0, kG = 9.81, kNu = 1e-6, kKappa = 0.4;
// The cell whose bed is checked: a downstream column in the middle.
constexpr int kI = 6, kJ = 3;

// The bed rises across the channel by `tilt` per metre; the level is flat.
double bedAt(int j, double tilt) { return tilt * (j - 1) * kDy; }
// Depth of the cells of row j (between node rows j-1 and j).
double depthOfRow(int j, double tilt) { return kLevel - 0.5 * (bedAt(j - 1, tilt) + bedAt(j, tilt)); }

std::string koordina(double tilt) {
    std::string s;
    char line[120];
    for (int i = 1; i <= X; ++i)
        for (int j = 1; j <= Y; ++j) {
            std::snprintf(line, sizeof line, "%d %d %f %f %f\n", i, j, double(i - 1), (j - 1) * kDy, bedAt(j, tilt));
            s += line;
        }
    return s;
}

// The flow as the result writer lays it out: every cell at kU along x, the
// turbulent energy that gives the bed shear tb, the face fluxes of the
// uniform stream.
std::string result(double tb, double tilt) {
    std::string s = "Results from QUIRD - flow, iter = 1\nResiduals: 0 0 0 0 0 0\nRoughness : 0.01\n";
    s += "C " + std::to_string(X) + " " + std::to_string(Y) + " " + std::to_string(Z) + "\n";
    s += "   i  j  k        u              v              w              k           epsilon        eddy-visc "
         "        f1             f2             f3              p\n";
    char line[300];
    for (int i = 1; i <= X + 1; ++i)
        for (int j = 1; j <= Y + 1; ++j)
            for (int k = 0; k <= Z + 1; ++k) {
                const bool inside = j >= 2 && j <= Y && k >= 2 && k <= Z;
                const double layer = inside ? (kPercent[k - 1] - kPercent[k - 2]) / 100.0 * depthOfRow(j, tilt) : 0.0;
                std::snprintf(line, sizeof line,
                              "G %2d %2d %2d %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e\n", i,
                              j, k, kU, 0.0, 0.0, tb / kSqcmyRho, 1e-3, 1e-3, kRho * kU * kDy * layer, 0.0, 0.0, 0.0);
                s += line;
            }
    return s;
}

// Clear water flows in over an active layer of 5 cm (F 106); the run string
// R I S with `more` lines.
std::string control(char letter, const std::string& more) {
    return std::string("T transport formula\nF 1 D\nF 2 RIS\nF 10 ") + letter +
           "\n"
           "G 1 8 5 5 1\nG 3 0 10 30 60 100\n"
           "G 7 0 1 2 5 2 5 0 0 1.44 1 0 0\nG 7 1 -1 2 5 2 5 0 0 1.44 1 0 0\n"
           "W 1 40 0.002 0.8\nW 2 2 1 8\nK 1 2 20\nK 2 0 1\n"
           "S 1 0.0003 0.04\nN 0 1 1.0\nI 1 0.0\nB 0 0 0 0 0\n"
           "F 33 10\nF 68 2\nF 106 0.05\n" +
           more;
}

// ---------------------------------------------------------------------------
// The hand values.
// ---------------------------------------------------------------------------

// One column of the uniform stream: depth h, layers of G 3, bed shear tb and
// the slope factor f of its critical shear.
struct Column {
    double h, tb, f = 1.0;

    double ustar() const { return std::sqrt(tb / kRho); }
    double theta() const { return tb / ((kS - 1.0) * kRho * kG * kD); }
    double thetaCrit() const { return kShields * f; }
    double slope() const { return tb / (kRho * kG * h); }  // energy slope of the uniform flow
    double bedCellHeight() const { return (kPercent[1] - kPercent[0]) / 100.0 * h; }
    double reference() const { return 0.5 * bedCellHeight(); }  // the bed-cell centre
    double root() const { return std::sqrt((kS - 1.0) * kG * kD * kD * kD); }  // scale of Einstein's Phi (m2/s)

    // The volume flux (m2/s) of the Rouse profile anchored at the bed cell,
    // with the log-law speed of the roughness (26 / M)^6 above it.
    double profileFlux() const {
        const double ks = std::pow(26.0 / kManning, 6.0), a = reference(), Zr = kW / (kKappa * ustar());
        double flux = kU * bedCellHeight(), z = bedCellHeight();
        for (int k = 2; k < Z; ++k) {
            const double t = (kPercent[k] - kPercent[k - 1]) / 100.0 * h, zc = z + 0.5 * t;
            const double u = std::max(0.0, ustar() / kKappa * std::log(30.0 * zc / ks));
            flux += t * u * std::pow((h - zc) / zc * a / (h - a), Zr);
            z += t;
        }
        return flux;
    }
    // A volume transport q (m2/s) as the reference concentration of the profile.
    double ofTransport(double q) const { return q / profileFlux(); }
    // A concentration by weight (ppm) of the whole stream likewise.
    double ofPpm(double ppm) const { return ofTransport(ppm * 1e-6 * kU * h / kS); }
};

double vanRijn(const Column& c) {
    const double T = (c.theta() - c.thetaCrit()) / c.thetaCrit();
    const double Dstar = kD * std::cbrt((kS - 1.0) * kG / (kNu * kNu));
    return 0.015 * kD * std::pow(T, 1.5) / (c.reference() * std::pow(Dstar, 0.3));
}

double engelundHansen(const Column& c) {
    const double friction = 2.0 * c.tb / (kRho * kU * kU);  // f' = 2 g S h / U^2
    return c.ofTransport(0.1 * std::pow(c.theta(), 2.5) / friction * c.root());
}

double meyerPeterMueller(const Column& c) {
    return c.ofTransport(8.0 * std::pow(c.theta() - c.thetaCrit(), 1.5) * c.root());
}

// Einstein-Brown: a bed load, carried by the bed cell alone.
double einsteinBrown(const Column& c) {
    const double r = 36.0 * kNu * kNu / ((kS - 1.0) * kG * kD * kD * kD);
    const double K = std::sqrt(2.0 / 3.0 + r) - std::sqrt(r);
    return 40.0 * K * std::pow(c.theta(), 3.0) * c.root() / (kU * c.bedCellHeight());
}

double ackersWhite(const Column& c) {
    const double Dgr = kD * std::cbrt((kS - 1.0) * kG / (kNu * kNu)), lg = std::log10(Dgr);
    const double n = 1.0 - 0.56 * lg, A = 0.23 / std::sqrt(Dgr) + 0.14, m = 9.66 / Dgr + 1.34;
    const double C = std::pow(10.0, 2.86 * lg - lg * lg - 3.53);
    const double Fgr = std::pow(c.ustar(), n) / std::sqrt(kG * kD * (kS - 1.0)) *
                       std::pow(kU / (std::sqrt(32.0) * std::log10(10.0 * c.h / kD)), 1.0 - n);
    const double X = C * std::pow(Fgr / A - 1.0, m) * kS * kD / (c.h * std::pow(c.ustar() / kU, n));
    return c.ofPpm(X * 1e6);
}

// Shen and Hung in feet and seconds, with the polynomial's constants rounded
// as the engine documents them.
double shenHung(const Column& c) {
    const double ft = 1.0 / 0.3048;
    const double Yp = std::pow(kU * ft * std::pow(c.slope(), 0.57) / std::pow(kW * ft, 0.32), 0.0075);
    return c.ofPpm(std::pow(10.0, -107404.5 + 324214.7 * Yp - 326309.6 * Yp * Yp + 109503.9 * Yp * Yp * Yp));
}

// Yang's sand formula (shear Reynolds number below 70), with the engine's
// 0.285 on the first logarithm.
double yang(const Column& c) {
    const double Vcr = (2.5 / (std::log10(c.ustar() * kD / kNu) - 0.06) + 0.66) * kW;
    const double X1 = std::log10(kW * kD / kNu), X2 = std::log10(c.ustar() / kW);
    const double lg = 5.435 - 0.285 * X1 - 0.457 * X2 + (1.799 - 0.409 * X1 - 0.314 * X2) * std::log10((kU - Vcr) * c.slope() / kW);
    return c.ofPpm(std::pow(10.0, lg));
}

// ---------------------------------------------------------------------------
// Reading the runs.
// ---------------------------------------------------------------------------

// The bed cell of size 1 that the sediment start logged (F 1 D), less its 1e-15; -1 when absent.
double loggedBedCell(const std::string& log, int i, int j) {
    char head[64];
    std::snprintf(head, sizeof head, "Init: conc(1,%d,%d,2) = ", i, j);
    const std::size_t at = log.find(head);
    if (at == std::string::npos) return -1.0;
    return std::strtod(log.c_str() + at + std::string(head).size(), nullptr) - 1e-15;
}

// Size 1 of cell (i, j, k) in conres.new; NaN when absent.
double restartValue(const std::string& text, int i, int j, int k) {
    char head[40];
    std::snprintf(head, sizeof head, "\n%d %d %d ", i, j, k);
    const std::size_t at = text.find(head);
    if (at == std::string::npos) return std::nan("");
    double sum = 0.0, one = 0.0;
    std::sscanf(text.c_str() + at + std::string(head).size(), "%le %le", &sum, &one);
    return one;
}

// No value of a written file is NaN or infinite.
void expectFinite(const Case& c, const char* file) {
    const std::string text = c.read(file);
    for (const char* bad : {"nan", "inf"}) EXPECT_EQ(text.find(bad), std::string::npos) << file << " holds " << bad;
}

struct Outcome {
    std::string log, conres;
    int status;
};

Outcome run(char letter, double tb, double tilt, const std::string& more) {
    Case c;
    c.file("control", control(letter, more)).file("koordina", koordina(tilt)).file("result", result(tb, tilt));
    Outcome r{"", "", c.run()};
    r.log = c.boogie();
    r.conres = c.read("conres.new");
    expectFinite(c, "conres.new");
    expectFinite(c, "result");
    return r;
}

struct FormulaRow {
    char letter;
    const char* line;  // the sediment start's line
    double (*hand)(const Column&);
    double tolerance;  // relative; what the engine's rounded constants allow
};

const FormulaRow kFormulas[] = {
    // D* with the exponent 0.3333
    {'R', "Using van Rijn's method with parameters: 0.015000 1.500000 0.300000\n", vanRijn, 5e-4},
    {'E', "Using Engelund-Hansen's total load formula\n", engelundHansen, 2e-5},
    // 0.02578 for 8 / (sqrt(1000) 9.81)
    {'M', "Using Mayer-Peter-Mueller's bedload formula\n", meyerPeterMueller, 5e-4},
    // 0.66667 for 2/3
    {'I', "Using Einstein's beload formula\n", einsteinBrown, 2e-5},
    // D_gr with the exponent 0.33333
    {'A', "Using Ackers and White's formula\n", ackersWhite, 5e-5},
    // 3.28 feet to the metre
    {'S', "Using Shen and Hung's formula\n", shenHung, 1e-3},
    {'Y', "Using Yang's streampower formula\n", yang, 2e-5},
};

// Every formula in the sediment start and both transient drivers, on a flat
// bed under a bed shear of 2 N/m2 (Shields number 0.41, shear Reynolds
// number 13, D_gr 7.6: each formula within its range). Depth and speed
// differ from 1, so that a rate that loses either shows.
TEST(TransportFormulaRuns, EveryLetterAgainstItsHandValue) {
    const Column col{depthOfRow(kJ, 0.0), 2.0};
    for (const FormulaRow& f : kFormulas) {
        SCOPED_TRACE(std::string("F 10 ") + f.letter);
        const double want = f.hand(col);
        const Outcome first = run(f.letter, col.tb, 0.0, "F 37 1\n");
        ASSERT_EQ(first.status, kNormalEnd) << first.log;
        EXPECT_NE(first.log.find(f.line), std::string::npos) << first.log;
        EXPECT_NEAR(loggedBedCell(first.log, kI, kJ), want, f.tolerance * want);
        EXPECT_NEAR(restartValue(first.conres, kI, kJ, 2), want, f.tolerance * want);
        std::printf("[ measured ] F 10 %c: reference %.6e, by hand %.6e\n", f.letter, loggedBedCell(first.log, kI, kJ),
                    want);
        std::fflush(stdout);
        // The twin solves the bed cell with the water column: it starts at
        // the reference and gives up no more than the flow carries off.
        const Outcome twin = run(f.letter, col.tb, 0.0, "F 37 2\n");
        ASSERT_EQ(twin.status, kNormalEnd) << twin.log;
        const double bed = restartValue(twin.conres, kI, kJ, 2);
        EXPECT_GT(bed, 0.5 * want);
        EXPECT_LE(bed, want * (1.0 + f.tolerance));
    }
}

// The slope factor of the critical shear (F 182 1) on a bed that rises
// across the flow by 1 in 5: the sediment start and, each step, the
// transient driver fill it from the bed's normal; Meyer-Peter-Mueller's
// excess shear shows it (0.5 N/m2 against 0.23 on the flat bed).
TEST(TransportFormulaRuns, SlopeFactorOfTheCriticalShear) {
    const double tilt = 0.2, tanRepose = 1.375;
    const double theta = std::atan(tilt);
    const double f = std::cos(theta) * std::sqrt(1.0 - std::pow(std::tan(theta) / tanRepose, 2.0));
    const Column sloped{depthOfRow(kJ, tilt), 0.5, f}, flat{depthOfRow(kJ, tilt), 0.5};
    const double want = meyerPeterMueller(sloped);
    ASSERT_GT(want, 1.03 * meyerPeterMueller(flat));
    for (const char* driver : {"F 37 1\n", "F 37 2\n"}) {
        const Outcome r = run('M', 0.5, tilt, std::string(driver) + "F 182 1\n");
        ASSERT_EQ(r.status, kNormalEnd) << r.log;
        EXPECT_NEAR(loggedBedCell(r.log, kI, kJ), want, 5e-4 * want) << driver;
        if (std::string(driver) == "F 37 1\n") {
            EXPECT_NEAR(restartValue(r.conres, kI, kJ, 2), want, 5e-4 * want);
        }
    }
    // Without F 182 the flat-bed threshold holds on the same bed.
    const Outcome r = run('M', 0.5, tilt, "F 37 1\n");
    EXPECT_NEAR(loggedBedCell(r.log, kI, kJ), meyerPeterMueller(flat), 5e-4 * want);
}

// F 111: the bed reference concentration is left to the bed hook; the
// sediment start and the drivers compute none, so clear water picks
// nothing up from the bed.
TEST(TransportFormulaRuns, BedHookLeavesTheReferenceAlone) {
    for (char letter : {'R', 'M'})
        for (const char* driver : {"F 37 1\n", "F 37 2\n"}) {
            SCOPED_TRACE(std::string("F 10 ") + letter + ", " + driver);
            const Outcome r = run(letter, 2.0, 0.0, std::string(driver) + "F 111 1\n");
            ASSERT_EQ(r.status, kNormalEnd) << r.log;
            EXPECT_NE(r.log.find("Have calculated bed sediment concentration\nconc(1,2,2,2)=1.000000e-15\n"),
                      std::string::npos)
                << r.log;
            EXPECT_EQ(r.log.find("Init: conc("), std::string::npos);
            // The start's 1e-15 in the bed cells is all there is.
            for (int i = 2; i <= X; ++i) EXPECT_LT(restartValue(r.conres, i, kJ, 2), 1e-13) << i;
        }
}

}  // namespace

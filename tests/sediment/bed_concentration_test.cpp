// The bed reference concentration over a channel: van Rijn's method
// (concRijn), the transport formulas (concEngelund) and the bed-slope factors
// (bedslope_corr, computeBedSlopeCorrectionVrem), on grids built with the
// real cell geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "control/sediment_formulas.h"
#include "control/state.h"
#include "flow3d/state.h"
#include "grid/grid.h"
#include "grid/state.h"
#include "sediment/bed_formulas.h"
#include "sediment/sediment.h"
#include "sediment/state.h"
#include "support/grids.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kTauC = 0.38038275;  // 0.047 (s - 1) rho g d, d = 0.5 mm

// A straight channel of X by Y nodes 1 m apart, Z node levels evenly over
// `depth` above the bed `bed(i, j)`, open cells, one class of 0.5 mm
// (w 0.07 m/s) unless the test set more, 0.5 m active and 0.5 m inactive
// layers, roughness 0.01 m.
class BedConcentration : public EngineTest {
protected:
    static constexpr int X = 7, Y = 4;
    int Z = 3;

    void channel(int nodeLevels, double depth, const std::function<double(int, int)>& bed = nullptr) {
        Z = nodeLevels;
        allocateGrid(X, Y, Z);
        fillGrid([](int i, int j) { return PlanPoint{double(i - 1), double(j - 1)}; },
                 [&](int i, int j, int k) { return (bed ? bed(i, j) : 0.0) + depth * (k - 1) / (Z - 1); });
        metric();
        for (int i = 0; i <= X + 1; ++i)
            for (int j = 0; j <= Y + 1; ++j) {
                for (int k = 0; k <= Z + 1; ++k) OBlok[i][j][k] = 1;
                Xks[i][j] = 0.01;
                bedgrain[0][i][j] = BedGrainOriginal[0][i][j] = 0.5;
                for (int l = 1; l <= lnumber; ++l) bedgrain[l][i][j] = 1.0 / lnumber;
            }
        XksWall = 0.01;
        ManArray[0] = 50.0;
        if (gsize[1] == 0.0) gsize[1] = 0.0005, fallvelo[1] = 0.07;
    }

    // Bed-cell shear tb, velocity (u, v) and turbulent energy k everywhere.
    void flow(double u, double v, double tb, double k = 0.0) const {
        for (int i = 0; i <= X + 1; ++i)
            for (int j = 0; j <= Y + 1; ++j) {
                bedshear[i][j] = tb;
                for (int kk = 0; kk <= Z + 1; ++kk) {
                    xvel[i][j][kk] = u;
                    yvel[i][j][kk] = v;
                    kinen[i][j][kk] = k;
                }
            }
    }

    // Van Rijn's form 0 at column (i, j) with critical shear tc and grain-shear factor mu.
    double form0(int i, int j, double d, double tb, double tc, double mu = 1.0) const {
        bedconc::RijnInput in{};
        in.s = density, in.d = d, in.T = (tb * mu - tc) / tc, in.excess = tb * mu - tc;
        in.Dstar = d * bedconc::dstarFactor(density), in.a = blevel[i][j];
        in.U = std::hypot(xvel[i][j][2], yvel[i][j][2]);
        in.coeff = ConcFormCoeff, in.tstar = ConcFormTstar, in.dstar = ConcFormDstar;
        return bedconc::rijnForm(0)->conc(in);
    }

    double c0(int i, int j = 2, int l = 1) const { return conc[l][i][j][0]; }
    // Every column's result is a number.
    void expectAllFinite() const {
        for (int i = 1; i <= X + 1; ++i)
            for (int j = 1; j <= Y + 1; ++j) {
                for (int l = 1; l <= lnumber; ++l) EXPECT_TRUE(std::isfinite(conc[l][i][j][0])) << i << " " << j;
                EXPECT_TRUE(std::isfinite(Bedformheight[i][j])) << i << " " << j;
                EXPECT_TRUE(std::isfinite(Xks[i][j])) << i << " " << j;
                EXPECT_TRUE(std::isfinite(D90a[i][j])) << i << " " << j;
            }
    }
};

// ---------------------------------------------------------------------------
// concRijn
// ---------------------------------------------------------------------------

// The hand column of the formulas (a 0.05 m, U 0.8 m/s, tau_b 1 N/m2) in the
// loop: depth 1 m in ten layers.
TEST_F(BedConcentration, RijnFormsAndRouseFactorOnTheHandColumn) {
    channel(11, 1.0);
    flow(0.8, 0.0, 1.0, 1.0 / 300.0);
    ASSERT_NEAR(blevel[3][2], 0.05, 1e-12);
    const struct {
        int form;
        double c;
    } rows[] = {{0, 1.45704e-4}, {1, 3.87917e-5}, {2, 1.84496e-4}, {3, 8.71773e-6}, {5, 1.28652e-4}};
    for (const auto& r : rows) {
        BedLoadFlag = r.form;
        concRijn();
        for (int i = 1; i <= X + 1; ++i)
            for (int j = 2; j <= Y; ++j) EXPECT_NEAR(c0(i, j), r.c, 5e-6 * r.c) << "form " << r.form << " at " << i << "," << j;
    }
    BedLoadFlag = 0;
    TSCbedrouse = 1;
    concRijn();
    EXPECT_NEAR(c0(4), 1.45704e-4 * 3.92873e-4, 1e-5 * 1.45704e-4 * 3.92873e-4);
}

TEST_F(BedConcentration, RijnThresholdClosedCellCapAndStillCell) {
    channel(3, 1.0);
    flow(0.8, 0.0, kTauC);
    concRijn();
    EXPECT_EQ(c0(3), 0.0);  // at the threshold
    flow(0.8, 0.0, kTauC + 2e-6);
    OBlok[4][2][2] = 0;
    concRijn();
    EXPECT_GT(c0(3), 0.0);
    EXPECT_EQ(c0(4), 0.0);  // closed bed cell
    // The cap, and a still bed cell under excess shear: form 1 divides by U = 0.
    flow(0.8, 0.0, 1.0);
    MaxBedConc = 1e-5;
    concRijn();
    EXPECT_EQ(c0(3), 1e-5);
    MaxBedConc = 0.3;
    flow(0.0, 0.0, 1.0);
    BedLoadFlag = 1;
    concRijn();
    EXPECT_EQ(c0(3), 0.3);
    expectAllFinite();
    // The Shields curve: u* = sqrt(0.3 k) = 0.03 m/s, d 0.2 mm: tau_c0 = 0.120313 N/m2.
    BedLoadFlag = 0;
    shieldscoeff = -0.047;
    gsize[1] = 0.0002;
    flow(0.8, 0.0, 0.12031, 0.003);
    concRijn();
    EXPECT_EQ(c0(3), 0.0);
    flow(0.8, 0.0, 0.12033, 0.003);
    concRijn();
    EXPECT_GT(c0(3), 0.0);
}

// Columns 1 and X+1 repeat columns 2 and X, also where the call renews the
// roughness that the grain-shear factor reads.
TEST_F(BedConcentration, RijnBoundaryColumnsRepeatTheirNeighbours) {
    lnumber = 2;
    gsize[1] = 0.001, gsize[2] = 0.0003, fallvelo[1] = 0.1, fallvelo[2] = 0.04;
    channel(4, 1.0);
    flow(0.8, 0.1, 0.0);
    for (int i = 0; i <= X + 1; ++i)
        for (int j = 0; j <= Y + 1; ++j) bedshear[i][j] = 1.0 + 0.2 * i + 0.05 * j;
    FlagRoughness = 4;
    TSCbedrouse = 1;
    concRijn();
    for (int j = 2; j <= Y; ++j) {
        for (auto [edge, inner] : {std::pair{1, 2}, std::pair{X + 1, X}}) {
            for (int l = 1; l <= 2; ++l) EXPECT_EQ(c0(edge, j, l), c0(inner, j, l)) << edge << " " << j;
            EXPECT_EQ(Bedformheight[edge][j], Bedformheight[inner][j]);
            EXPECT_EQ(D90a[edge][j], D90a[inner][j]);
            EXPECT_EQ(Xks[edge][j], Xks[inner][j]);
        }
        EXPECT_GT(c0(X, j), c0(2, j));
    }
    for (int i = 1; i <= X + 1; ++i) {
        EXPECT_EQ(Xks[i][1], Xks[i][2]);
        EXPECT_EQ(Xks[i][Y + 1], Xks[i][Y]);
        EXPECT_EQ(D90a[i][1], D90a[i][2]);
        EXPECT_EQ(D90a[i][Y + 1], D90a[i][Y]);
    }
    // FlagRoughness 2 reads the layers of the boundary column itself.
    for (int j = 0; j <= Y + 1; ++j) bedgrain[0][1][j] = 1e-4, BedGrainOriginal[0][1][j] = 0.0;
    FlagRoughness = 2;
    concRijn();
    const double d90 = D90a[2][2];
    EXPECT_EQ(d90, 0.001);  // half and half: S1 = 0.75 stays below 0.9
    EXPECT_EQ(Xks[2][3], 3.0 * d90);
    EXPECT_EQ(Xks[1][3], XksWall);  // 3 L = 0.3 mm below the wall roughness
    EXPECT_EQ(Xks[X + 1][3], 3.0 * d90);
}

// Bed forms and the roughness by FlagRoughness; the grain-shear factor of
// 4, 5 and 6 from the roughness the call found.
TEST_F(BedConcentration, RijnBedFormsAndRoughness) {
    channel(3, 1.0);
    const double tb = 1.0, d = 0.0005, D = 1.0;
    const double T = (tb - kTauC) / kTauC;
    const double delta = bedconc::bedFormHeight(D, d, T, 1.0);
    const struct {
        int flag;
        double mu;   // grain-shear factor of the roughness 0.01 m
        double ks;   // roughness after the call
    } rows[] = {
        {0, 1.0, 0.01},
        {1, 1.0, 0.01},
        {2, 1.0, 3.0 * d},
        {3, 1.0, bedconc::bedFormRoughness(d, delta, D)},
        {4, std::pow(3.0 * d / 0.01, 0.25), bedconc::bedFormRoughness(d, delta, D)},
        {5, std::pow(3.0 * d / 0.01, 0.25), bedconc::bedFormRoughness(d, delta, D)},
        {6, std::pow(26.0 * std::pow(d, 0.16667) / (20.0 * std::pow(0.01, 0.16667)), 1.5), 0.01},
        {7, 1.0, 0.01},
        {10, 1.0, 0.01},
    };
    for (const auto& r : rows) {
        FlagRoughness = r.flag;
        for (int i = 0; i <= X + 1; ++i)
            for (int j = 0; j <= Y + 1; ++j) Xks[i][j] = 0.01;
        flow(0.8, 0.0, tb);
        concRijn();
        SCOPED_TRACE(r.flag);
        EXPECT_NEAR(Bedformheight[3][2], delta, 1e-15);
        EXPECT_NEAR(Xks[3][2], r.ks, 1e-15);
        const double tbMu = tb * r.mu;  // the excess shear of the concentration
        EXPECT_NEAR(c0(3), form0(3, 2, d, tb, kTauC, r.mu), 1e-12 * c0(3)) << "T " << (tbMu - kTauC) / kTauC;
        EXPECT_EQ(c0(X + 1), c0(X));
    }
    // Mean excess ratio above 25: no bed forms; the forms never exceed half
    // the layers; a dry column has none and a finite roughness.
    FlagRoughness = 3;
    flow(0.8, 0.0, 26.0 * kTauC + 1e-3);
    concRijn();
    EXPECT_EQ(Bedformheight[3][2], 0.0);
    EXPECT_EQ(Xks[3][2], 3.0 * d);
    flow(0.8, 0.0, tb);
    for (int j = 0; j <= Y + 1; ++j) bedgrain[0][4][j] = BedGrainOriginal[0][4][j] = 0.1;
    for (int k = 0; k <= Z + 2; ++k) m_dist_z[5][2][k] = 0.0;
    concRijn();
    EXPECT_EQ(Bedformheight[4][2], 0.1);
    EXPECT_EQ(Bedformheight[5][2], 0.0);
    EXPECT_EQ(Xks[5][2], 3.0 * d);
    expectAllFinite();
}

TEST_F(BedConcentration, RijnSmoothsTheRoughness) {
    channel(3, 1.0);
    flow(0.8, 0.0, 1.0);
    Xks[4][3] = 0.05;
    FlagRoughSmooth = 1;  // with FlagRoughness 0 the roughness is smoothed all the same
    concRijn();
    EXPECT_NEAR(Xks[4][3], 0.5 * 0.05 + 0.125 * 4 * 0.01, 1e-15);
    EXPECT_NEAR(Xks[3][3], 0.5 * 0.01 + 0.125 * (0.05 + 3 * 0.01), 1e-15);
    EXPECT_NEAR(Xks[2][2], 0.01, 1e-15);
}

// Slope factors: the cross slope of 10 degrees under a flow along +x gives
// form 1 the factor 0.969222.
TEST_F(BedConcentration, RijnSlopeFactors) {
    channel(3, 1.0, [](int, int j) { return (j - 1) * std::tan(10 * kDeg); });
    flow(0.8, 0.0, 1.0);
    const double d = 0.0005, f1 = 0.969222;
    FlagBedslopeCorrection = 1;
    concRijn();
    EXPECT_NEAR(c0(3), form0(3, 2, d, 1.0, kTauC * f1), 5e-6 * c0(3));
    EXPECT_NEAR(c0(X + 1), c0(X), 0.0);
    FlagBedslopeCorrection = 4;  // none from column X on
    concRijn();
    EXPECT_NEAR(c0(X - 1), form0(X - 1, 2, d, 1.0, kTauC * f1), 5e-6 * c0(3));
    EXPECT_NEAR(c0(X), form0(X, 2, d, 1.0, kTauC), 1e-12 * c0(X));
    EXPECT_NEAR(c0(X + 1), c0(X), 0.0);
    FlagBedslopeCorrection = 3;  // 10 degrees less 0.1745 rad: practically flat
    concRijn();
    EXPECT_NEAR(c0(3), form0(3, 2, d, 1.0, kTauC), 1e-4 * c0(3));
    // Through the column formulas: factor 10 upstream of column 4, formula 1 from there.
    FlagBedslopeCorrection = 0;
    QZfunc = 1, QZstart_i = 4, QZend_i = 100, QZmidphi = 30.0;
    concRijn();
    const double fq = std::cos(10 * kDeg) * std::sqrt(1.0 - std::pow(std::tan(10 * kDeg) / std::tan(30 * kDegree), 2));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(c0(i), 0.0) << i;
    EXPECT_NEAR(c0(5), form0(5, 2, d, 1.0, kTauC * fq), 1e-9 * c0(5));
}

TEST_F(BedConcentration, RijnHidingAndCohesion) {
    lnumber = 2;
    gsize[1] = 0.001, gsize[2] = 0.00025, fallvelo[1] = 0.1, fallvelo[2] = 0.03;
    channel(3, 1.0);
    flow(0.8, 0.0, 1.5);
    FlagHideEx = 4, HideExParam = 0.5;
    concRijn();
    const double beta[] = {0.0, 0.5, 0.5};
    for (int l = 1; l <= 2; ++l) {
        const double d = gsize[l], tc0 = bedconc::criticalShearConstant(0.047, density, d);
        const double H = bedconc::hidingFactor(beta, gsize, 2, d, 0.5);
        EXPECT_NEAR(c0(3, 2, l), form0(3, 2, d, 1.5, (tc0 + 1e-20) * H), 1e-12 * c0(3, 2, l)) << l;
    }
    FlagHideEx = 0;
    cohesive[1] = 0.2;
    const double tc1 = bedconc::criticalShearConstant(0.047, density, gsize[1]);
    concRijn();
    EXPECT_NEAR(c0(3, 2, 1), form0(3, 2, gsize[1], 1.5, tc1 + 0.2), 1e-12 * c0(3, 2, 1));
    // FlagCohesive 1: only where the bed lies below the bed read with the grid
    // (Surfaces[0] raised at the nodes of column 3).
    FlagCohesive = 1;
    for (int i = 0; i <= X + 1; ++i)
        for (int j = 0; j <= Y + 1; ++j) Surfaces[0][i][j] = zval[i][j][1] + ((i == 2 || i == 3) ? 0.1 : 0.0);
    concRijn();
    EXPECT_NEAR(c0(3, 2, 1), form0(3, 2, gsize[1], 1.5, tc1 + 0.2), 1e-12 * c0(3, 2, 1));
    EXPECT_NEAR(c0(5, 2, 1), form0(5, 2, gsize[1], 1.5, tc1), 1e-12 * c0(5, 2, 1));
    FlagCohesive = 2;  // no cohesion
    concRijn();
    EXPECT_NEAR(c0(3, 2, 1), form0(3, 2, gsize[1], 1.5, tc1), 1e-12 * c0(3, 2, 1));
}

// On the shear of the start-up: no flow pass yet, the -2.0 mark on the
// columns the uniform-flow value does not reach, a dry column.
TEST_F(BedConcentration, RijnOnTheStartUpShear) {
    channel(4, 1.0);
    flow(0.0, 0.0, 10.0);  // tau_b mu = 6.2 above the curve's 0.6 (s - 1) rho g d = 4.9 on k = 0
    for (int j = 0; j <= Y + 1; ++j) bedshear[1][j] = bedshear[2][j] = bedshear[X][j] = -2.0;
    for (int k = 0; k <= Z + 2; ++k) m_dist_z[4][3][k] = 0.0;
    shieldscoeff = -0.047;  // the Shields curve on k = 0
    TSCbedrouse = 1;
    FlagRoughness = 5;
    BedLoadFlag = 2;
    concRijn();
    expectAllFinite();
    for (int i : {1, 2, X, X + 1})
        for (int j = 2; j <= Y; ++j) EXPECT_EQ(c0(i, j), 0.0);
    EXPECT_GT(c0(4), 0.0);
}

// ---------------------------------------------------------------------------
// Bed-slope factors
// ---------------------------------------------------------------------------

TEST_F(BedConcentration, BedslopeCorrFromTheSlopeAlone) {
    const struct {
        double degrees, want;
    } rows[] = {{0.0, 1.0}, {10.0, 0.976677}, {60.0, 0.5 * std::sqrt(0.19)}};
    for (const auto& r : rows) {
        channel(3, 1.0, [&](int i, int) { return (i - 1) * std::tan(r.degrees * kDeg); });
        bedslope_corr();
        for (int j = 2; j <= Y; ++j) {
            for (int i = 2; i <= X; ++i) EXPECT_NEAR(bedslope_correction[i][j], r.want, 5e-6 * r.want) << r.degrees;
            EXPECT_EQ(bedslope_correction[1][j], 1.0);
            EXPECT_EQ(bedslope_correction[X + 1][j], 1.0);
        }
    }
}

TEST_F(BedConcentration, VremColumnRange) {
    channel(3, 1.0, [](int i, int j) { return 0.05 * i + 0.1 * j; });
    flow(0.5, -0.3, 1.0);
    QZfunc = 4, QZmidphi = 30.0, QZdelta = 5.0, QZeta = 0.5, QZn = 0.5;
    for (int i = 1; i <= X + 1; ++i) EXPECT_EQ(computeBedSlopeCorrectionVrem(i, 2), 1.0) << i;  // QZend_i 0
    QZstart_i = 3, QZend_i = 5;
    const double f = bedconc::slopeFormula({m_vec_z[4][2][1][0], m_vec_z[4][2][1][1], m_vec_z[4][2][1][2], 0.5, -0.3},
                                           {4, 30.0, 5.0, 0.5, 0.5});
    ASSERT_LT(f, 0.99);
    const double want[] = {0, 10, 10, f, f, f, 1, 1, 1};
    for (int i = 1; i <= X + 1; ++i) EXPECT_NEAR(computeBedSlopeCorrectionVrem(i, 2), want[i], 1e-12) << i;
    QZstart_i = 7;  // both tests hold at 6: the second wins
    EXPECT_EQ(computeBedSlopeCorrectionVrem(6, 2), 10.0);
    // Flow along +x on a bed tilted in x: formula 1 sees no transverse slope.
    channel(3, 1.0, [](int i, int) { return 0.2 * i; });
    flow(0.7, 0.0, 1.0);
    QZfunc = 1, QZstart_i = 0, QZend_i = 100;
    EXPECT_NEAR(computeBedSlopeCorrectionVrem(4, 2), 1.0, 1e-15);
}

// ---------------------------------------------------------------------------
// concEngelund
// ---------------------------------------------------------------------------

// The letters on the hand column: one layer 0.5 m deep at 0.8 m/s, tau_b 1.
TEST_F(BedConcentration, TransportLettersOnAOneLayerColumn) {
    channel(2, 0.5);
    const struct {
        char letter;
        double c;
    } rows[] = {{'E', 1.93114e-5}, {'M', 1.90513e-5}, {'I', 5.88817e-6},
                {'A', 6.09624e-5}, {'S', 1.03150e-5}, {'Y', 1.62673e-5}};
    for (const auto& r : rows) {
        SedimentFormula = r.letter;
        flow(0.8, 0.0, 1.0);
        concEngelund();
        for (int i = 1; i <= X + 1; ++i)
            for (int j = 2; j <= Y; ++j) EXPECT_NEAR(c0(i, j), r.c, 5e-6 * r.c) << r.letter << " at " << i << "," << j;
        // Below the critical shear only Engelund-Hansen carries sediment.
        flow(0.8, 0.0, 0.3);
        concEngelund();
        if (r.letter == 'E')
            EXPECT_GT(c0(3), 0.0);
        else
            EXPECT_EQ(c0(3), 0.0) << r.letter;
        // No shear computed yet, no shear at all, a dry column, a still column: 0.
        flow(0.8, 0.0, 1.0);
        bedshear[3][2] = -2.0;
        bedshear[4][2] = 0.0;
        for (int k = 0; k <= Z + 2; ++k) m_dist_z[5][2][k] = 0.0;
        for (int k = 0; k <= Z + 1; ++k) xvel[6][2][k] = 0.0;
        concEngelund();
        for (int i = 3; i <= 6; ++i) EXPECT_EQ(c0(i), 0.0) << r.letter << " at " << i;
        metric();
    }
    EXPECT_FALSE(std::filesystem::exists("boogie") && !readFile("boogie").empty()) << readFile("boogie");
}

// Three layers: the depth integral takes log-law speeds (0 in the middle
// cell, where 30 z < ks) and Rouse weights; Einstein divides by the bed cell's flux.
TEST_F(BedConcentration, TransportOnAThreeLayerColumn) {
    channel(4, 1.5);
    fallvelo[1] = 0.002;
    ManArray[0] = 14.75;
    flow(0.8, 0.0, 1.0);
    SedimentFormula = 'M';
    concEngelund();
    EXPECT_NEAR(c0(3), 1.88019653e-5, 1e-13);
    SedimentFormula = 'I';
    concEngelund();
    EXPECT_NEAR(c0(3), 6.24146e-3 / (2650.0 * 0.4), 5e-6 * c0(3));
    // Einstein on a still bed cell with moving water above it.
    for (int i = 0; i <= X + 1; ++i)
        for (int j = 0; j <= Y + 1; ++j) xvel[i][j][2] = 0.0;
    EXPECT_EQ(exitCodeOf([] { concEngelund(); }), 1);
    const std::string log = readFile("boogie");
    EXPECT_EQ(log, "Einsteins formula not valid for this situation\n");
}

TEST_F(BedConcentration, TransportReportsAndLogLines) {
    channel(2, 0.5);
    flow(0.8, 0.0, 1.0);
    SedimentFormula = 'E';
    gsize[1] = 1e-9;  // c about 9.7: reported, kept
    concEngelund();
    const double c = c0(1, 2);
    EXPECT_GT(c, 2.65);
    const std::string log = readFile("boogie");
    char first[200];
    std::snprintf(first, sizeof first, "Error Engelund conc(1,2,0,1) = %e\n  engelund,konc,eqshear = ", c);
    EXPECT_EQ(log.find(first), 0u) << log;
    EXPECT_NE(log.find("  velocity,slope,partfroude = 8.000000e-01 2.038736e-04 "), std::string::npos) << log;
    EXPECT_EQ(c0(X + 1, Y), c);
    std::filesystem::remove("boogie");
    SedimentFormula = 'M';  // only Engelund-Hansen reports
    gsize[1] = 0.0005;
    flow(0.8, 0.0, 2000.0);
    concEngelund();
    EXPECT_GT(c0(3), 2.65);
    EXPECT_FALSE(std::filesystem::exists("boogie") && !readFile("boogie").empty());

    // Ackers and White below Dgr 1: one line per column and class, n = 1.
    SedimentFormula = 'A';
    gsize[1] = 3e-5;
    flow(0.8, 0.0, 1.0);
    concEngelund();
    std::string expected;
    for (int n = 0; n < (X + 1) * (Y - 1); ++n) expected += "Ackers/White formula not valid for this situation\n";
    EXPECT_EQ(readFile("boogie"), expected);
    EXPECT_GT(c0(3), 0.0);
    EXPECT_TRUE(std::isfinite(c0(3)));
}

// Every formula of F 10 renews the reference concentration of every column
// (none may keep the value of an earlier step); F 111 leaves it to a routine
// of its own, and a letter without a row is an internal fault.
TEST_F(BedConcentration, EveryFormulaRenewsTheReferenceConcentration) {
    channel(3, 1.0);
    for (const SedimentFormulaRow& f : sedimentFormulas())
        for (const int dll : {0, 1}) {
            SedimentFormula = f.letter;
            FlagBedDLL = dll;
            flow(0.8, 0.0, 1.0);
            for (int i = 0; i <= X + 1; ++i)
                for (int j = 0; j <= Y + 1; ++j) conc[1][i][j][0] = -7.0;
            bedReferenceConcentration();
            for (int i = 1; i <= X + 1; ++i)
                for (int j = 2; j <= Y; ++j) {
                    if (dll == 1) {
                        EXPECT_EQ(c0(i, j), -7.0) << f.letter << " under F 111 at " << i << "," << j;
                    } else {
                        EXPECT_TRUE(std::isfinite(c0(i, j)) && c0(i, j) >= 0.0)
                            << f.letter << " at " << i << "," << j << ": " << c0(i, j);
                    }
                }
        }
    FlagBedDLL = 0;
    SedimentFormula = 'Q';
    EXPECT_EQ(exitCodeOf([] { bedReferenceConcentration(); }), -8);
}

TEST_F(BedConcentration, TransportEndsWhenTheLogCannotBeOpened) {
    channel(2, 0.5);
    flow(0.8, 0.0, 1.0);
    SedimentFormula = 'E';
    std::filesystem::remove("boogie");
    std::filesystem::create_directory("boogie");
    EXPECT_EQ(exitCodeOf([] { concEngelund(); }), -3);
    EXPECT_EQ(std::string(mc_message), "cannot open file 'boogie' ");
}

}  // namespace

// Physics cases of the sediment equation on hand-set flows: the equilibrium
// profile of a still column against Rouse's, and plug flow carrying the
// inflow concentration through the water column (point solver) and into
// the bed cells (the solvers that solve the bed cell too).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "sediment/sediment.h"
#include "sediment/sediment_fixture.h"
#include "sediment/state.h"

using namespace sedtest;

namespace {

// Repeats sole_gauseid until no value changes by more than tol (at most n calls).
int solve(double tol, int n) { return SedimentTest::solveUntilSteady(sole_gauseid, tol, n); }

// ---------------------------------------------------------------------------
// Equilibrium profile against Rouse: settling balanced by the diffusion of
// the parabolic eddy viscosity 0.4 u* z (1 - z/h), the bed cell held.
// ---------------------------------------------------------------------------
constexpr double kUstar = 0.05, kDepth = 1.0;

struct Profile {
    double worst;  // largest relative deviation from Rouse of c/c(k=3) up to 0.8 h
    double step;   // (c3/c2) / (Rouse(z3)/Rouse(z2))
};

Profile rouseProfile(int layers, double Z) {
    lnumber = 1;
    SedimentTest::stillColumn(layers + 1, kDepth);
    fallvelo[1] = Z * 0.4 * kUstar;
    SedimentTest::setDiffusivity([](int i, int j, int k) {
        if (i != 2 || j != 2 || k < 2 || k > znumber) return 0.0;
        const double z = SedimentTest::centreHeight(2, 2, k);
        return 0.4 * kUstar * z * (1.0 - z / kDepth);
    });
    coeffe_setup2();
    conc[1][2][2][2] = 1.0;  // the bed cell; level znumber+1 stays 0
    EXPECT_LT(solve(1e-15, 200), 200);
    auto rouse = [Z](double z) { return std::pow((kDepth - z) / z, Z); };
    const double z2 = SedimentTest::centreHeight(2, 2, 2), z3 = SedimentTest::centreHeight(2, 2, 3);
    const double c3 = conc[1][2][2][3];
    Profile p{0.0, (c3 / conc[1][2][2][2]) / (rouse(z3) / rouse(z2))};
    for (int k = 3; k <= znumber; ++k) {
        const double z = SedimentTest::centreHeight(2, 2, k);
        if (z > 0.8 * kDepth) break;
        p.worst = std::max(p.worst, std::fabs(conc[1][2][2][k] / c3 / (rouse(z) / rouse(z3)) - 1.0));
    }
    return p;
}

TEST_F(SedimentTest, EquilibriumProfileFollowsRouse) {
    for (int layers : {20, 40})
        for (double Z : {0.25, 0.5, 1.0}) {
            SCOPED_TRACE(std::to_string(layers) + " layers, Z " + std::to_string(Z));
            const Profile p = rouseProfile(layers, Z);
            std::printf("%d layers, Z = %.2f: profile off Rouse by %.4f, bed step ratio %.4f (1 + 0.1 Z = %.4f)\n",
                        layers, Z, p.worst, p.step, 1.0 + 0.1 * Z);
            EXPECT_LT(p.worst, 0.02);
            EXPECT_NEAR(p.step, 1.0 + 0.1 * Z, 0.02);
        }
}

// ---------------------------------------------------------------------------
// Plug flow: no settling, inflow and bed at c_in: every solved cell c_in.
// ---------------------------------------------------------------------------
TEST_F(SedimentTest, PlugFlowCarriesTheInflowConcentration) {
    straightChannel(0.5);
    fallvelo[1] = 0.0;
    coeffe_setup();
    coeffe_setup2();
    const double cin = 0.3;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) conc[1][1][j][k] = cin;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) conc[1][i][j][2] = cin;
    EXPECT_LT(solve(1e-16, 50), 50);
    double worst = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 3; k <= znumber; ++k) {
                EXPECT_NEAR(conc[1][i][j][k], cin, 1e-15) << i << " " << j << " " << k;
                worst = std::max(worst, std::fabs(residual(i, j, k)) / (ap[1][i][j][k] * cin));
            }
    EXPECT_LT(worst, 1e-15);
}

// The bed layer's centre coefficient as the layer equation without a bed
// source or time term has it: the sum of its plan couplings.
void bedLayerCentre() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) ap[1][i][j][2] = ae[i][j][2] + aw[i][j][2] + as[i][j][2] + an[i][j][2];
}

// ---------------------------------------------------------------------------
// Plug flow: no settling, the inflow column at c_in, the bed cells starting
// at 0. Both solvers carry c_in into every cell they solve; the layer solver
// leaves the water column alone.
// ---------------------------------------------------------------------------
TEST_F(SedimentTest, PlugFlowCarriesTheInflowIntoTheBedCells) {
    struct Case {
        const char* name;
        void (*solver)(int l);
        bool column;  // the water column solved too
    };
    for (const Case c : {Case{"sole2_gauseid", sole2_gauseid, true}, Case{"solve2Dbed_gauseid", solve2Dbed_gauseid, false}}) {
        SCOPED_TRACE(c.name);
        straightChannel(0.5);
        fallvelo[1] = 0.0;
        coeffe_setup();
        coeffe_setup2();
        if (!c.column) bedLayerCentre();
        const double cin = 0.3, above = 0.7;
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 1; k <= znumber; ++k) conc[1][1][j][k] = cin;
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 3; k <= znumber; ++k) conc[1][i][j][k] = c.column ? 0.0 : above;
        EXPECT_LT(solveUntilSteady(c.solver, 1e-16, 60), 60);
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                EXPECT_NEAR(conc[1][i][j][2], cin, 1e-15) << i << " " << j;
                for (int k = 3; k <= znumber; ++k)
                    EXPECT_NEAR(conc[1][i][j][k], c.column ? cin : above, 1e-15) << i << " " << j << " " << k;
            }
    }
}

}  // namespace

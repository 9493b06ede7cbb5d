// The coefficients of the sediment equation: vertical couplings with the
// fall velocity in the still column, horizontal couplings in the straight
// channel, walls, solid boxes, blocked columns and the reports of a vanishing
// centre coefficient.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "control/log.h"
#include "control/state.h"
#include "equations/kernels.h"
#include "equations/state.h"
#include "turbulence/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "sediment/sediment.h"
#include "sediment/sediment_fixture.h"
#include "sediment/state.h"
#include "support/grids.h"
#include "grid/grid.h"

using namespace sedtest;
using quird_test::exitCodeOf;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// k and epsilon that give the k-epsilon viscosity a profile over the depth.
void turbulentFlow() {
    for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j)
            for (int k = 0; k <= znumber + 1; ++k) {
                kinen[i][j][k] = 0.001 * (1 + k);
                epsilon[i][j][k] = 0.001;
            }
}

// ---------------------------------------------------------------------------
// Still column, power-law branch: k-face couplings from the fall velocity
// and the diffusion D = diff A / (dz_k + dz_k+1) (uniform diff, 1 m2 plan).
// ---------------------------------------------------------------------------
struct FaceCase {
    const char* name;
    friend void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }
    int Z;
    double ws, diffusivity;
    double weight;  // expected power-law weight of the interior faces
};

class StillColumnFaces : public SedimentTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(StillColumnFaces, SettlingAndDiffusionCouplings) {
    const FaceCase& c = GetParam();
    stillColumn(c.Z);
    fallvelo[1] = c.ws;
    setDiffusivity([&](int, int, int) { return c.diffusivity; });
    coeffe_setup2();
    const double dz = 1.0 / (c.Z - 1);
    const double D = c.diffusivity / dz;
    for (int k = 2; k <= c.Z; ++k) {
        SCOPED_TRACE(k);
        const double wD = k == c.Z ? 0.0 : c.weight * D;
        EXPECT_NEAR(at[1][2][2][k], c.ws + wD, 1e-15);  // at = max(-F, 0) + w D, F = -ws A
        EXPECT_NEAR(ab[1][2][2][k], k == 2 ? 0.0 : c.weight * D, 1e-15);
        EXPECT_NEAR(ap[1][2][2][k], at[1][2][2][k] + ab[1][2][2][k], 1e-15);  // no horizontal couplings
    }
    EXPECT_EQ(FlagErrorBreak, 0);
}

INSTANTIATE_TEST_SUITE_P(
    PowerLaw, StillColumnFaces,
    ::testing::Values(FaceCase{"low_Peclet", 5, 0.01, 0.01, std::pow(1 - 0.1 * 0.25, 5)},
                      FaceCase{"Peclet_10_no_diffusion", 5, 0.04, 0.001, 0.0},
                      FaceCase{"Peclet_30_no_diffusion", 5, 0.12, 0.001, 0.0},
                      FaceCase{"no_settling_pure_diffusion", 5, 0.0, 0.01, 1.0},
                      FaceCase{"one_layer_only_the_surface_face", 2, 0.01, 0.01, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The vertical diffusion of a fraction: the flow's diffusivity with the
// fraction's own 1/Schmidt in place of that of F 12 (which diff holds).
TEST_F(SedimentTest, VerticalDiffusionTakesTheSchmidtNumberOnce) {
    struct Case {
        double f12, f199, factor;
    };
    for (const Case c : {Case{1.0, 1.0, 1.0}, Case{1.0, 0.5, 2.0}, Case{2.0, 2.0, 1.0}, Case{2.0, 0.25, 8.0}}) {
        SCOPED_TRACE(c.f199);
        lnumber = 1;
        stillColumn(5);
        invSchmidt[0] = 1.0 / c.f12;
        invSchmidt[1] = 1.0 / c.f199;
        fallvelo[1] = 0.0;
        setDiffusivity([](int, int, int) { return 0.01; });
        coeffe_setup2();
        EXPECT_NEAR(ab[1][2][2][3], c.factor * 0.01 / 0.25, 1e-15);
    }
}

// F 12 0.5: the flow's diffusivity is twice the eddy viscosity, and so is the
// sediment's vertical diffusivity (not four times).
TEST_F(SedimentTest, SchmidtNumberOfF12GivesTwiceTheEddyViscosity) {
    stillColumn(5);
    Schmidt = 0.5;
    for (double& v : invSchmidt) v = 2.0;
    turbulentFlow();
    fallvelo[1] = 0.0;
    coeffe_setup();
    coeffe_setup2();
    const double nu = 0.5 * (gama[2][2][3] + gama[2][2][4]) * 0.001;  // equal cells: the face value
    EXPECT_NEAR(ab[1][2][2][4], 2.0 * nu / 0.25, 1e-12);
    EXPECT_NEAR(diff[2][2][3], 2.0 * gama[2][2][3] * 0.001, 1e-15);
}

// Second-order branch on uniform layers (r = 1.5), settling only: the face
// values upwind from the two cells above a face, first order at the face
// below the top cell and at the face into the bed cell, on both its cells
// (cell 3 draws no share of cell 4 for it). The centre is what each cell
// passes on: the bed cell's settling into the bed, the others what the two
// cells below draw from them (the bed cell draws ws from cell 3 alone).
TEST_F(SedimentTest, SecondOrderSettlingCouplings) {
    SedimentScheme = 1;
    stillColumn(6);
    const double ws = 0.01;
    fallvelo[1] = ws;
    coeffe_setup2();
    const double atWant[] = {ws, 1.5 * ws, 2 * ws, 1.5 * ws, 0.0};
    const double cattWant[] = {0.0, -0.5 * ws, -0.5 * ws, 0.0, 0.0};
    const double apWant[] = {ws, ws, 1.5 * ws, 1.5 * ws, ws};
    for (int k = 2; k <= 6; ++k) {
        EXPECT_NEAR(at[1][2][2][k], atWant[k - 2], 1e-17) << k;
        EXPECT_NEAR(catt[1][2][2][k], cattWant[k - 2], 1e-17) << k;
        EXPECT_EQ(ab[1][2][2][k], 0.0) << k;
        EXPECT_EQ(cabb[1][2][2][k], 0.0) << k;
        EXPECT_NEAR(ap[1][2][2][k], apWant[k - 2], 1e-17) << k;
    }
}

// Upwelling in a column of uneven layers (heights 0.1, 0.2, 0.15, 0.3, 0.1,
// 0.25 m from the bed up): net upward flux through the faces 2..4 above the
// bed, downward through 5 and 6. For the same fields the second-order
// branch moves no more and no less sediment than the first-order one: the
// column sums of the net inflow Σ a_nb c_nb - ap c agree for any profile.
// Cell by cell, on a linear profile c = s z, the second-order faces carry
// the exact face value: the two branches differ at cell k by
// F(k-1) e(k-1) - F(k) e(k), e the face value less the upwind cell's, s h / 2
// of the upwind cell's height h on the second-order faces (above the bed
// cell's face upward, below the top cell's face downward), 0 on the others.
TEST_F(SedimentTest, SecondOrderUpwellingAgainstFirstOrder) {
    SedimentScheme = 1;
    constexpr int Z = 7;
    stillColumn(Z);
    const double h[Z + 1] = {0, 0, 0.1, 0.2, 0.15, 0.3, 0.1, 0.25};  // height of cell k
    double node[Z + 1] = {};
    for (int k = 2; k <= Z; ++k) node[k] = node[k - 1] + h[k];
    quird_test::fillGrid([](int i, int j) { return quird_test::PlanPoint{(i - 1) * 1.0, (j - 1) * 1.0}; },
                         [&](int, int, int k) { return node[k]; });
    metric();
    const double w = 0.002;  // A = 1 m2
    fallvelo[1] = w;
    const double F[Z + 1] = {0, 0, 0.01, 0.006, 0.003, -0.004, -0.008, 0.0};  // net flux of face k, m3/s
    for (int k = 2; k < Z; ++k) flow3[2][2][k] = 1000.0 * (F[k] + w);
    flow3[2][2][Z] = 0.0;
    setDiffusivity([](int, int, int) { return 0.01; });
    // Net inflow of every cell of the column for the profile `c` (c[Z + 1] 0).
    auto inflows = [&](const double* c, double* out) {
        for (int k = 2; k <= Z; ++k) {
            double in = at[1][2][2][k] * c[k + 1] + ab[1][2][2][k] * c[k - 1];
            if (SedimentScheme == 1)
                in += (k + 2 <= Z + 1 ? catt[1][2][2][k] * c[k + 2] : 0.0) + (k >= 3 ? cabb[1][2][2][k] * c[k - 2] : 0.0);
            out[k] = in - ap[1][2][2][k] * c[k];
        }
    };
    const double s = 0.5;
    double linear[Z + 2] = {}, bumpy[Z + 2] = {};
    for (int k = 1; k <= Z; ++k) {
        linear[k] = 0.1 + s * (node[k - 1] + 0.5 * h[k]);
        bumpy[k] = 0.1 + 0.05 * ((k * 7) % 5);
    }
    double first[Z + 1], second[Z + 1], firstB[Z + 1], secondB[Z + 1];
    SedimentScheme = 0;
    coeffe_setup2();
    inflows(linear, first);
    inflows(bumpy, firstB);
    SedimentScheme = 1;
    coeffe_setup2();
    ASSERT_EQ(FlagErrorBreak, 0);
    inflows(linear, second);
    inflows(bumpy, secondB);
    double e[Z + 1] = {};
    for (int k = 3; k <= 4; ++k) e[k] = s * h[k] / 2;  // upward, second order
    e[5] = -s * h[6] / 2;                              // downward, second order
    double sumFirst = 0.0, sumSecond = 0.0;
    for (int k = 2; k <= Z; ++k) {
        EXPECT_NEAR(second[k] - first[k], F[k - 1] * e[k - 1] - F[k] * e[k], 1e-15) << k;
        sumFirst += firstB[k];
        sumSecond += secondB[k];
    }
    EXPECT_NEAR(sumSecond, sumFirst, 1e-15);
    EXPECT_GT(std::fabs(secondB[3] - firstB[3]), 1e-5);  // the branches differ cell by cell
}

// The transient roads bound the second-order faces by the concentrations
// the couplings are built from. Settling alone in a column of uniform layers
// (r = 1.5): the flux down through each face, found from the cells' net
// inflows from the top down, is ws times a face value that lies between the
// two cells the face joins, the extrapolation cut where it would pass the
// cell below and dropped above a peak; the face into the bed cell is first
// order. Unbounded, the face under the peak carried 1.45 where 0.2 and 1.0
// meet.
TEST_F(SedimentTest, SecondOrderFacesStayBetweenTheirCellsOnTheTransientRoads) {
    const struct {
        const char* name;
        double c[5];  // cells 2..6
        double face[4];  // value of the faces 2..5 (first order at 2 and 5)
    } cases[] = {
        {"peak", {0.3, 0.2, 1.0, 0.1, 0.0}, {0.2, 1.0, 0.1 + 0.5 * 0.1, 0.0}},
        {"steep_front", {0.6, 0.5, 0.45, 0.0, 0.0}, {0.5, 0.5, 0.0, 0.0}},
        {"smooth", {0.5, 0.4, 0.3, 0.2, 0.1}, {0.4, 0.35, 0.25, 0.1}},
    };
    constexpr int Z = 6;
    const double ws = 0.01;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SedimentScheme = 1;
        FlagTSC = 1;
        stillColumn(Z);
        fallvelo[1] = ws;
        setDiffusivity([](int, int, int) { return 0.0; });
        double col[Z + 3] = {};
        for (int k = 2; k <= Z; ++k) col[k] = conc[1][2][2][k] = c.c[k - 2];
        coeffe_setup2();
        ASSERT_EQ(FlagErrorBreak, 0);
        double down = 0.0;  // through the face below cell k
        for (int k = Z; k >= 3; --k) {
            const double in = at[1][2][2][k] * col[k + 1] + ab[1][2][2][k] * col[k - 1] +
                              (k + 2 <= Z ? catt[1][2][2][k] * col[k + 2] : 0.0) +
                              (k >= 4 ? cabb[1][2][2][k] * col[k - 2] : 0.0) - ap[1][2][2][k] * col[k];
            down -= in;
            const double face = down / ws;
            EXPECT_NEAR(face, c.face[k - 3], 1e-12) << "face " << k - 1;
            EXPECT_GE(face, std::min(col[k - 1], col[k]) - 1e-12) << "face " << k - 1;
            EXPECT_LE(face, std::max(col[k - 1], col[k]) + 1e-12) << "face " << k - 1;
        }
    }
}

// znumber 2 in the second-order branch: no face, the cell keeps the
// settling outflow in ap.
TEST_F(SedimentTest, OneLayerSecondOrderKeepsTheSettlingOutflow) {
    SedimentScheme = 1;
    stillColumn(2);
    fallvelo[1] = 0.02;
    coeffe_setup2();
    EXPECT_NEAR(ap[1][2][2][2], 0.02, 1e-17);
    EXPECT_EQ(at[1][2][2][2], 0.0);
    EXPECT_EQ(FlagErrorBreak, 0);
}

// Wall rows: a floor above the bed (WallK +1) and a roof (WallK -1) cut their
// face, settling included: the cell on the floor passes on only what the
// cell above draws from it, the one under the roof what the cell below
// draws; the bed cell what the cell above draws and the settling into the
// bed (its own flag cuts nothing more).
TEST_F(SedimentTest, FloorAndRoofAboveTheBedCell) {
    stillColumn(6);
    fallvelo[1] = 0.01;
    setDiffusivity([](int, int, int) { return 0.002; });
    WallK[2][2][4] = 1;
    WallK[2][2][6] = -1;
    coeffe_setup2();
    EXPECT_EQ(ab[1][2][2][4], 0.0);
    EXPECT_EQ(at[1][2][2][3], 0.0);
    EXPECT_NEAR(ap[1][2][2][4], ab[1][2][2][5], 1e-15);
    EXPECT_EQ(at[1][2][2][6], 0.0);
    EXPECT_NEAR(ap[1][2][2][6], at[1][2][2][5], 1e-15);
    EXPECT_GT(at[1][2][2][5], 0.01);
    EXPECT_NEAR(ap[1][2][2][2], ab[1][2][2][3] + 0.01, 1e-15);
}

// Blocked cells: 1e25, plus 1e30 per solid box over them, plus 1e30 in a
// G 2 column with F 37 0; none of them is reported.
TEST_F(SedimentTest, BlockedCellsAndBoxes) {
    for (int tsc : {0, 1}) {
        SCOPED_TRACE(tsc);
        FlagTSC = tsc;
        channelWithBlocks();
        turbulentFlow();
        fallvelo[1] = 0.01;
        OutBlockNo = 2;  // a second box over the first one's cell (5, 3, 4)
        OutBlock[2] = OutBlock[1];
        OutBlock[2].i1 = 5;
        OutBlock[2].k1 = 4;
        coeffe_setup();
        coeffe_setup2();
        EXPECT_EQ(ap[1][4][3][3], 1e25 + 1e30);
        EXPECT_EQ(ap[1][5][3][4], 1e25 + 2e30);
        // The G 2 column: suspended cells blocked, the bed cell open.
        const int I = kBlockedI, J = kBlockedJ;
        EXPECT_EQ(ap[1][I][J][3], tsc == 0 ? 1e25 + 1e30 : 1e25);
        EXPECT_EQ(ap[1][I][J][2] >= 1e30, tsc == 0);
        EXPECT_FALSE(contains(log(), "Error"));
        EXPECT_EQ(FlagErrorBreak, 0);
        std::filesystem::remove("boogie");
    }
}

// The depth-averaged model: the fall velocity is the only vertical flux.
TEST_F(SedimentTest, DepthAveragedModelClearsTheVerticalFlux) {
    Flag2Dim = 1;
    stillColumn(5);
    fallvelo[1] = 0.01;
    for (int k = 1; k <= znumber; ++k) flow3[2][2][k] = 5.0;
    coeffe_setup2();
    for (int k = 1; k <= znumber; ++k) EXPECT_EQ(flow3[2][2][k], 0.0);
    EXPECT_NEAR(at[1][2][2][3], 0.01, 1e-16);
}

// The depth-averaged model on faces rebuilt from the plane: the column's
// fluxes balance, its cells' do not (the profile sharpens from i = 4 on).
// The sediment rises with the flux that balances each cell, so every cell
// below the top passes on to its neighbours what they draw from it; the
// flow keeps no vertical flux.
TEST_F(SedimentTest, DepthAveragedSedimentRisesWithTheBalancingFlux) {
    straightChannel(0.5);
    Flag2Dim = 1;
    fallvelo[1] = 0.002;
    setDiffusivity([](int, int, int) { return 0.0; });
    const int Z = znumber;
    for (int i = 4; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= Z; ++k) flow1[i][j][k] *= 1.0 + 0.4 * (k - 0.5 * (Z + 2)) / (Z - 2);
    coeffe_setup();
    coeffe_setup2();
    double worst = 0.0, imbalance = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            for (int k = 1; k <= Z; ++k) EXPECT_EQ(flow3[i][j][k], 0.0);
            for (int k = 2; k < Z; ++k) {
                // The bed cell settles into the bed, which the driver's
                // bed exchange takes up.
                const double below = k > 2 ? at[1][i][j][k - 1] : fallvelo[1] * m_armap[i][j];
                const double drawn = ae[i + 1][j][k] + aw[i - 1][j][k] + as[i][j + 1][k] + an[i][j - 1][k] +
                                     ab[1][i][j][k + 1] + below;
                worst = std::max(worst, std::fabs(ap[1][i][j][k] - drawn) / ap[1][i][j][k]);
                imbalance = std::max(imbalance, std::fabs(0.001 * (flow1[i - 1][j][k] - flow1[i][j][k])));
            }
        }
    EXPECT_GT(imbalance, 1e-3);  // the fixture's cells do not balance
    EXPECT_LT(worst, 1e-12);
}

// What one cell gives up another takes in: on a flow whose cells do not
// balance (as a flow pass leaves them before it converges), for any field
// that is 0 in the bed and top cells and in the cells at the upstream and
// downstream ends, the net inflows of all cells, with the neighbours that
// the solvers take (across the block joints by the rule of the stencil), add
// up to 0 on one block and on two, on either scheme. While the centre was
// the sum of a cell's own couplings they added up to the residual N c of
// every cell.
TEST_F(SedimentTest, WhatACellGivesUpAnotherTakesIn) {
    const struct {
        const char* name;
        bool blocks;
        int scheme;
    } cases[] = {{"one_block", false, 0}, {"one_block_second_order", false, 1}, {"two_blocks", true, 0},
                 {"two_blocks_second_order", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SedimentScheme = c.scheme;
        if (c.blocks)
            twoBlocks();
        else
            straightChannel();
        const int X = xnumber, Y = ynumber, Z = znumber;
        turbulentFlow();
        fallvelo[1] = 0.002;
        for (int i = 0; i <= X + 1; ++i)
            for (int j = 0; j <= Y + 1; ++j)
                for (int k = 0; k <= Z + 1; ++k) {
                    flow1[i][j][k] = 20.0 + 5.0 * ((7 * i + 3 * j + k) % 5);
                    flow2[i][j][k] = j > 1 && j < Y ? 3.0 * ((i + 5 * j + k) % 3 - 1) : 0.0;
                    flow3[i][j][k] = k > 1 && k < Z ? 2.0 * ((3 * i + j + k) % 4 - 1.5) : 0.0;
                }
        coeffe_setup();
        coeffe_setup2();
        ASSERT_EQ(FlagErrorBreak, 0);
        const auto f = conc[1];
        for (int i = 0; i <= X + 1; ++i)
            for (int j = 0; j <= Y + 1; ++j)
                for (int k = 0; k <= Z + 1; ++k)
                    f[i][j][k] = i > 2 && i < X && j > 1 && j <= Y && k > 2 && k < Z
                                     ? 0.1 + 0.01 * ((5 * i + 11 * j + 3 * k) % 7)
                                     : 0.0;
        const bool p13 = c.scheme == 1;
        const eqk::Grid3<double> g = eqk::grid(conc.slice(1));
        const JointRule rule = p13 ? JointRule::PreviousFirst : JointRule::OwnFirst;
        double net = 0.0, scale = 0.0;
        for (int i = 2; i <= X; ++i)
            for (int j = 2; j <= Y; ++j) {
                const eqk::Neighbours nb = c.blocks ? eqk::jointNeighbours(g, i, j, rule) : eqk::plainNeighbours(g, i, j);
                const double* own = g.row(i, j);
                for (int k = 2; k <= Z; ++k) {
                    double in = ae[i][j][k] * nb.w[k] + aw[i][j][k] * nb.e[k] + as[i][j][k] * nb.s[k] +
                                an[i][j][k] * nb.n[k] + ab[1][i][j][k] * own[k - 1] + at[1][i][j][k] * own[k + 1];
                    if (p13)
                        in += aee[i][j][k] * nb.ww[k] + aww[i][j][k] * nb.ee[k] + ass[i][j][k] * nb.ss[k] +
                              ann[i][j][k] * nb.nn[k] + cabb[1][i][j][k] * own[k - 2] + catt[1][i][j][k] * own[k + 2];
                    net += in - ap[1][i][j][k] * own[k];
                    scale += ap[1][i][j][k] * own[k];
                }
            }
        ASSERT_GT(scale, 0.0);
        EXPECT_NEAR(net, 0.0, 1e-13 * scale);
        SedimentScheme = 0;
    }
}

// ---------------------------------------------------------------------------
// Horizontal couplings in the straight channel.
// ---------------------------------------------------------------------------
double faceD(int i, int j, int k, bool alongI) {
    const auto& d = alongI ? m_dist_x : m_dist_y;
    const int i2 = alongI ? i + 1 : i, j2 = alongI ? j : j + 1;
    const double dP = d[i][j][k], dN = d[i2][j2][k];
    const double g = (dN * diff[i][j][k] + dP * diff[i2][j2][k]) / (dP + dN);
    return g * (alongI ? m_ar_x : m_ar_y)[i][j][k] / (dP + dN);
}

TEST_F(SedimentTest, ChannelFacesUpwindPlusWeightedDiffusion) {
    for (int diffNonVert : {1, 0}) {
        SCOPED_TRACE(diffNonVert);
        FlagDiffNonVert = diffNonVert;
        straightChannel(0.001);
        turbulentFlow();
        coeffe_setup();
        for (int i = 1; i <= xnumber; ++i)
            for (int k = 2; k <= znumber; ++k) {
                const int j = 3;
                const double F = 0.001 * flow1[i][j][k], D = faceD(i, j, k, true);
                const bool diffuses = diffNonVert == 1 && i > 1 && i < xnumber;
                const double w = diffuses ? std::pow(std::max(0.0, 1 - 0.1 * std::fabs(F / D)), 5) : 0.0;
                ASSERT_GT(w * D, diffuses ? 1e-6 : -1.0) << i << " " << k;
                EXPECT_NEAR(aw[i][j][k], w * D, 1e-15) << i << " " << k;
                EXPECT_NEAR(ae[i + 1][j][k], F + w * D, 1e-15) << i << " " << k;
            }
        for (int j = 1; j <= ynumber; ++j) {
            const double D = faceD(4, j, 3, false);
            const bool diffuses = diffNonVert == 1 && j > 1 && j < ynumber;
            EXPECT_NEAR(an[4][j][3], diffuses ? D : 0.0, 1e-15) << j;  // a still face: w = 1
            EXPECT_NEAR(as[4][j + 1][3], diffuses ? D : 0.0, 1e-15) << j;
        }
    }
}

// With a generator (second-order scheme or a multi-block grid) its couplings
// times 0.001 replace steps 3 to 5; the end faces take the upwind flux.
TEST_F(SedimentTest, GeneratorCouplingsReplaceTheOwnOnes) {
    for (int scheme : {1, 0}) {
        SCOPED_TRACE(scheme);
        SedimentScheme = scheme;
        straightChannel(0.05);
        turbulentFlow();
        MBNo = scheme == 1 ? 0 : 1;  // a multi-block run on joint tables without joints
        FlagRBedformsmooth = 1;      // no effect under a generator
        RBedformsmooth = 10.0;
        // The flow left Equation 2 under an algebraic stress model, whose
        // momentum equations take no eddy diffusion: the sediment takes that
        // of a scalar, and Equation stays.
        Equation = 2;
        FlagStress1DLL = 1;
        coeffe_setup();
        EXPECT_EQ(Equation, 2);
        const int j = 3, k = 2;
        const double U = 0.05 * m_ar_x[1][j][k];
        EXPECT_NEAR(ae[xnumber + 1][j][k], U, 1e-15);
        EXPECT_EQ(aw[1][j][k], 0.0);
        // An interior face: the generator's upwind convection in m3/s and its
        // diffusion, without the bed-form term.
        if (scheme == 0) {
            for (int kk : {2, 4}) {
                const double F = 0.05 * m_ar_x[4][j][kk], Dk = faceD(4, j, kk, true);
                const double w = std::pow(std::max(0.0, 1 - 0.1 * F / Dk), 5);
                EXPECT_NEAR(aw[4][j][kk], w * Dk, 1e-12) << kk;
                EXPECT_NEAR(ae[5][j][kk], F + w * Dk, 1e-12) << kk;
            }
        } else {
            // Second-order upwind reaches i-2, in m3/s: -(r - 1) F with r = 1.5.
            EXPECT_NEAR(aee[6][j][4], -0.5 * 0.05 * m_ar_x[5][j][4], 1e-15);
        }
        SedimentScheme = 0;
        MBNo = 0;
        FlagRBedformsmooth = 0;
        FlagStress1DLL = 0;
    }
}

// Bed-form smoothing: at the bed-cell level only, E = A_face R |U|.
TEST_F(SedimentTest, BedFormSmoothingAtTheBedCellOnly) {
    straightChannel(0.3);
    turbulentFlow();
    coeffe_setup();
    const double plain2 = aw[4][3][2], plain3 = aw[4][3][3], north = an[4][3][2];
    FlagRBedformsmooth = 1;
    RBedformsmooth = 0.2;
    coeffe_setup();
    EXPECT_NEAR(aw[4][3][2] - plain2, m_ar_x[4][3][2] * 0.2 * 0.3, 1e-15);
    EXPECT_NEAR(an[4][3][2] - north, m_ar_y[4][3][2] * 0.2 * 0.3, 1e-15);
    EXPECT_EQ(aw[4][3][3], plain3);
}

// Dry columns: only with F 37 1 and F 151 4 or 5.
TEST_F(SedimentTest, DryColumnCutOff) {
    struct Case {
        int tsc, minDepth;
        bool cut;
    };
    for (const Case c : {Case{1, 4, true}, Case{1, 5, true}, Case{1, 3, false}, Case{2, 4, false}, Case{0, 5, false}}) {
        SCOPED_TRACE(c.tsc * 10 + c.minDepth);
        straightChannel(0.1);
        turbulentFlow();
        FlagTSC = c.tsc;
        FlagTSCMinDepth = c.minDepth;
        TSCMinDepth = 0.05;
        for (int i = 4; i <= 5; ++i)  // the target bed of the corners of column (5, 3) near the surface
            for (int j = 2; j <= 3; ++j) zval[i][j][0] = zval[i][j][znumber] - 0.04;
        coeffe_setup();
        EXPECT_EQ(ae[5][3][4] == 0.0 && aw[5][3][4] == 0.0 && an[5][3][4] == 0.0 && as[5][3][4] == 0.0, c.cut);
        EXPECT_GT(ae[5][4][4], 0.0);  // its neighbour column is wet
    }
}

// ---------------------------------------------------------------------------
// A vanishing centre coefficient.
// ---------------------------------------------------------------------------
// An isolated cell: no settling, no diffusion, no flow.
void isolatedColumn() {
    fallvelo[1] = 0.0;
    SedimentTest::setDiffusivity([](int, int, int) { return 0.0; });
}

TEST_F(SedimentTest, VanishingCentreCoefficientPowerLaw) {
    for (int tsc : {0, 1}) {
        SCOPED_TRACE(tsc);
        FlagTSC = tsc;
        FlagErrorBreak = 0;
        stillColumn(4);
        isolatedColumn();
        coeffe_setup2();
        const std::string text = log();
        EXPECT_TRUE(contains(text, "In coef2, Error, ap(1,2,2,2) = 0\nCoeffs: 0 0 0 0 0 0\n"
                                   "Cell diffusion: 0.000000\nCell distances: 0.500000 0.500000 0.166667\n"))
            << text;
        // Every cell is processed and reported.
        EXPECT_TRUE(contains(text, "In coef2, Error, ap(1,2,2,4) = 0\n")) << text;
        EXPECT_STREQ(mc_message, "Error in coeff. gen.");
        EXPECT_EQ(FlagErrorBreak, tsc == 0 ? 1 : 0);
        // A cell that neither receives nor passes on is not lifted: the time
        // term of the transient roads keeps its value.
        EXPECT_EQ(ap[1][2][2][3], 0.0);
        std::filesystem::remove("boogie");
    }
}

// A cell that only receives (here from the inflow cell before it and from
// the cell above) passes on nothing. On the transient roads its centre is
// what it receives, so that it holds a mean of what reaches it: a lift of
// 1e-5 divided its supply by 1e-5 and made volume fractions of 1000 and
// more in a shallow inflow column. Elsewhere the run still fails.
TEST_F(SedimentTest, ACellThatOnlyReceivesHoldsWhatItReceives) {
    for (int tsc : {0, 1, 2}) {
        SCOPED_TRACE(tsc);
        FlagTSC = tsc;
        FlagErrorBreak = 0;
        stillColumn(4);
        isolatedColumn();
        ae[2][2][3] = 0.25;
        coeffe_setup2();
        EXPECT_TRUE(contains(log(), "In coef2, Error, ap(1,2,2,3) = 0\n"));
        EXPECT_EQ(FlagErrorBreak, tsc == 0 ? 1 : 0);
        EXPECT_DOUBLE_EQ(ap[1][2][2][3], tsc == 0 ? 0.0 : 0.25);
        EXPECT_EQ(ap[1][2][2][4], 0.0);  // the isolated cell above it
        std::filesystem::remove("boogie");
    }
}

TEST_F(SedimentTest, VanishingCentreCoefficientSecondOrder) {
    SedimentScheme = 1;
    FlagTSC = 1;
    stillColumn(4);
    isolatedColumn();
    coeffe_setup2();
    const std::string text = log();
    EXPECT_TRUE(contains(text, "In cofe2: Error, ap(1,2,2,2) = 0\nCoeffs: 0 0 0 0 0 0\n")) << text;
    EXPECT_FALSE(contains(text, "Cell diffusion"));
    EXPECT_EQ(FlagErrorBreak, 1);  // whatever F 37 says
    EXPECT_STREQ(mc_message, "Error in coeff. gen.");
}

// The connection cells of an attached block are not reported.
TEST_F(SedimentTest, ConnectionCellsAreNotReported) {
    twoBlocks();
    fallvelo[1] = 0.0;
    setDiffusivity([](int, int, int) { return 0.0; });
    coeffe_setup2();
    const std::string text = log();
    EXPECT_TRUE(contains(text, "In coef2, Error, ap(1,2,")) << text;  // an ordinary cell
    for (int j = 2; j <= ynumber; ++j) {
        ASSERT_NE(Pi1MultiBlock[11][j][0], 0);
        EXPECT_FALSE(contains(text, "ap(1,11," + std::to_string(j) + ",")) << j;
    }
}

// A log that cannot be opened ends the run with -3, the coefficients untouched.
TEST_F(SedimentTest, UnopenableLogEndsTheRun) {
    stillColumn(4);
    ap[1][2][2][3] = 7.0;
    std::filesystem::create_directory("boogie");
    EXPECT_EQ(exitCodeOf([] { coeffe_setup2(); }), -3);
    EXPECT_STREQ(mc_message, "cannot open file 'boogie' ");
    EXPECT_EQ(ap[1][2][2][3], 7.0);
}

// ---------------------------------------------------------------------------
// Centripetal flux (F 158): once per flux field.
// ---------------------------------------------------------------------------
TEST_F(SedimentTest, CentripetalFluxOncePerFluxField) {
    straightChannel(0.2);
    FlagSentripental = 1;
    SentripentalVelo = 0.01;
    auto sum = [] {
        double s = 0.0;
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 1; j <= ynumber + 1; ++j)
                for (int k = 1; k <= znumber + 1; ++k) s += flow2[i][j][k];
        return s;
    };
    double faces = 0.0;  // the interior j-faces i 2..xnumber, j 2..ynumber-1, k 2..znumber
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber - 1; ++j)
            for (int k = 2; k <= znumber; ++k) faces += m_ar_y[i][j][k];
    coeffe_setup();
    EXPECT_NEAR(sum(), 10.0 * faces, 1e-9);
    EXPECT_EQ(flow2[3][1][3], 0.0);
    EXPECT_EQ(flow2[3][ynumber][3], 0.0);
    const double an1 = as[3][3][3];
    EXPECT_NEAR(an1, 0.01 * m_ar_y[3][2][3], 1e-12);  // the upwind part carries the flux
    coeffe_setup();  // the flow held: nothing more
    EXPECT_NEAR(sum(), 10.0 * faces, 1e-9);
    EXPECT_EQ(as[3][3][3], an1);
    for (int i = 1; i <= xnumber + 1; ++i)  // a new flux field, as a flow step leaves it
        for (int j = 1; j <= ynumber + 1; ++j)
            for (int k = 1; k <= znumber + 1; ++k) flow2[i][j][k] = 0.0;
    coeffe_setup();
    EXPECT_NEAR(sum(), 10.0 * faces, 1e-9);
}

}  // namespace

namespace {

// The fixtures kept for the later sediment work: their sizes and flows.
TEST_F(SedimentTest, FixturesHaveTheirGeometry) {
    auto planArea = [] {
        double a = 0.0;
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) a += m_armap[i][j];
        return a;
    };
    settlingBasin(0.1);
    EXPECT_EQ(xnumber - 1, 20);
    EXPECT_EQ(ynumber - 1, 1);
    EXPECT_EQ(znumber - 1, 10);
    EXPECT_NEAR(planArea(), 60.0, 1e-9);
    EXPECT_NEAR(2.0 * m_dist_z[5][2][6], 0.1, 1e-12);
    EXPECT_NEAR(flow1[1][2][5], 1000.0 * 0.1 * 3.0 * 0.1, 1e-9);  // 0.1 m/s through a 3 m x 0.1 m face

    bedStep();
    EXPECT_NEAR(centreHeight(3, 2, 2) + m_dist_z[3][2][2], 0.6 / 5.0, 1e-12);  // above the step
    EXPECT_NEAR(2.0 * m_dist_z[7][2][2], 1.0 / 5.0, 1e-12);                   // below it
    EXPECT_NEAR(2.0 * m_dist_z[5][2][2], 0.8 / 5.0, 1e-12);                   // the column across it

    for (int Z : {5, 21, 41}) {
        stillColumn(Z);
        EXPECT_NEAR(planArea(), 1.0, 1e-12);
        EXPECT_NEAR(centreHeight(2, 2, Z) + m_dist_z[2][2][Z], 1.0, 1e-12);
    }
}

}  // namespace

// The algebraic Reynolds-stress models: the cell-centred derivative, the
// coefficients against the models' cubic, the two sweeps on a box grid, and
// the per-block calls against the whole-grid call.
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "equations/fixture.h"
#include "control/state.h"
#include "grid/state.h"
#include "equations/state.h"
#include "turbulence/state.h"
#include "flow3d/state.h"
#include "turbulence/stress_models.h"
#include "turbulence/turbulence.h"

using namespace eqtest;
using quird_test::exitCodeOf;

namespace {

constexpr double kDx = 0.4, kDy = 0.3, kDz = 0.2;  // cells of the box grid
constexpr double kK = 0.01, kEps = 0.003;

using Field3 = std::function<double(double x, double y, double z)>;

// Cell-centre coordinates of index (i, j, k) on the box grid.
double xOf(int i) { return (i - 1.5) * kDx; }
double yOf(int j) { return (j - 1.5) * kDy; }
double zOf(int k) { return (k - 1.5) * kDz; }

template <class Fn>
void forCells(Fn&& fn) {
    for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j)
            for (int k = 0; k <= znumber + 1; ++k) fn(i, j, k);
}

void fill(FieldArray<double, 3>& a, const Field3& f) {
    forCells([&](int i, int j, int k) { a[i][j][k] = f(xOf(i), yOf(j), zOf(k)); });
}

// A velocity field with every gradient component nonzero, varying in space,
// and a nonzero divergence.
void threeDimensionalFlow() {
    fill(xvel, [](double x, double y, double z) { return 0.5 * x + 0.3 * y * z + 0.8 * z; });
    fill(yvel, [](double x, double y, double z) { return 0.1 * x + 0.2 * x * z - 0.1 * y + 0.05 * z * z; });
    fill(zvel, [](double x, double y, double z) { return 0.05 * x * y + 0.02 * y + 0.1 * z * x; });
}

std::vector<double> slots(int first, int last) {
    std::vector<double> v;
    for (int s = first; s <= last; ++s) v.insert(v.end(), Rstress[s].p, Rstress[s].p + Rstress[s].stride[0] * (xnumber + 2));
    return v;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t n = 0; n < a.size(); ++n)
        if (!eqtest::sameBits(a[n], b[n])) return false;
    return true;
}

// Largest difference of two snapshots relative to the largest magnitude.
double relativeDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0, m = 0.0;
    for (size_t n = 0; n < a.size(); ++n) {
        d = std::max(d, std::fabs(a[n] - b[n]));
        m = std::max(m, std::fabs(a[n]));
    }
    return d / m;
}

class StressModels : public EquationTest {
protected:
    // A box grid of X x Y x Z grid lines with the stress store of F 220 `model`.
    void grid(int X, int Y, int Z, int model) {
        FlagReynoldsStress = model;
        AllocStress1DLL = model > 9 ? 22 : 9;
        makeGrid(X, Y, Z);
        boxGeometry(kDx, kDy, kDz);
        boxFaceNormals();
        forCells([](int i, int j, int k) {
            kinen[i][j][k] = kK;
            epsilon[i][j][k] = kEps;
        });
        TurbulenceModel = 0;
    }
    static void setSource(double v) {
        forCells([v](int i, int j, int k) { source[i][j][k] = v; });
    }
    static std::vector<double> sourceSnapshot() { return {source.data(), source.data() + source.size()}; }
};

// ---------------------------------------------------------------------------
// Derivative.
// ---------------------------------------------------------------------------

TEST_F(StressModels, DerivativeIsExactOnALinearFieldAlsoAtTheEnds) {
    grid(6, 5, 5, 1);
    FieldArray<double, 3>& f = xvel;
    fill(f, [](double x, double y, double z) { return 1.5 * x - 0.7 * y + 2.5 * z; });
    const double expected[4] = {0.0, 1.5, -0.7, 2.5};
    forInterior([&](int i, int j, int k) {  // i = 2 and xnumber by the doubled one-sided differences
        for (int dir = 1; dir <= 3; ++dir)
            EXPECT_NEAR(d_dx(f, dir, i, j, k), expected[dir], 1e-12) << dir << " at " << i << "," << j << "," << k;
    });
}

// Quadratic fields show which difference a cell takes: d(x^2)/dx is 2x from
// the central difference, 2x + dx from the doubled forward one and 2x - dx
// from the doubled backward one.
TEST_F(StressModels, DerivativeChoosesTheDifferenceByWallAndPosition) {
    struct Case {
        const char* name;
        int i, j, k;
        int wallI, wallJ, wallK;
        double forward[3];  // per direction: +1 forward, -1 backward, 0 central
    };
    const Case cases[] = {
        {"low_side_first_in_i", 2, 3, 3, -1, 0, 0, {1, 0, 0}},
        {"low_side_first_in_j", 3, 5, 3, 0, 1, 0, {0, 1, 0}},
        {"wall_on_a_j_face_only", 3, 3, 3, 0, -1, 0, {0, -1, 0}},
        {"bed_wall", 4, 3, 3, 0, 0, 1, {0, 0, 1}},
        {"high_end_of_i", 6, 3, 4, 0, 0, 0, {-1, 0, 0}},
    };
    grid(6, 5, 5, 1);
    FieldArray<double, 3>& f = yvel;
    fill(f, [](double x, double y, double z) { return x * x + y * y + z * z; });
    const double spacing[3] = {kDx, kDy, kDz};
    for (const Case& c : cases) {
        WallI[c.i][c.j][c.k] = c.wallI, WallJ[c.i][c.j][c.k] = c.wallJ, WallK[c.i][c.j][c.k] = c.wallK;
        const double at[3] = {xOf(c.i), yOf(c.j), zOf(c.k)};
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(d_dx(f, d + 1, c.i, c.j, c.k), 2.0 * at[d] + c.forward[d] * spacing[d], 1e-12)
                << c.name << " dir " << d + 1;
        WallI[c.i][c.j][c.k] = WallJ[c.i][c.j][c.k] = WallK[c.i][c.j][c.k] = 0;
    }
}

TEST_F(StressModels, VerticalDerivativeUsesTheVerticalDifferenceAlone) {
    grid(5, 5, 5, 1);
    forCells([](int i, int j, int k) {  // tilted k-faces
        m_vec_z[i][j][k][0] = 0.6, m_vec_z[i][j][k][1] = 0.3, m_vec_z[i][j][k][2] = 0.74;
    });
    FieldArray<double, 3>& f = zvel;
    fill(f, [](double x, double y, double z) { return 5.0 * x * x - 3.0 * y + 0.5 * z; });
    forInterior([&](int i, int j, int k) { EXPECT_NEAR(d_dx(f, 3, i, j, k), 0.5, 1e-12); });
}

TEST_F(StressModels, SingleLayerReadsTheTopBoundaryCell) {
    grid(5, 5, 2, 1);
    FieldArray<double, 3>& f = xvel;
    fill(f, [](double, double, double z) { return z * z; });
    f[3][3][3] = 7.0;  // the top boundary cell above (3, 3, 2)
    EXPECT_DOUBLE_EQ(d_dx(f, 3, 3, 3, 2), 2.0 * (7.0 - zOf(2) * zOf(2)) / (2.0 * kDz));
    EXPECT_NEAR(d_dx(f, 3, 4, 3, 2), 2.0 * zOf(2) + kDz, 1e-12);
}

TEST_F(StressModels, BothEntryPointsAgreeAndOtherDirectionsGiveZero) {
    grid(6, 5, 5, 1);
    FieldArray<double, 3>& f = xvel;
    unsigned seed = 7;
    forCells([&](int i, int j, int k) {
        seed = seed * 1103515245u + 12345u;
        f[i][j][k] = (seed >> 8) % 1000 / 100.0;
        WallI[i][j][k] = static_cast<int>(seed % 3) - 1;
        WallJ[i][j][k] = static_cast<int>((seed >> 3) % 3) - 1;
        WallK[i][j][k] = static_cast<int>((seed >> 5) % 3) - 1;
    });
    forInterior([&](int i, int j, int k) {
        for (int dir = 0; dir <= 4; ++dir)
            ASSERT_TRUE(eqtest::sameBits(d_dx(f, dir, i, j, k), DQVrem(f, i, j, k, dir))) << dir;
        EXPECT_EQ(d_dx(f, 0, i, j, k), 0.0);
        EXPECT_EQ(d_dx(f, 4, i, j, k), 0.0);
    });
}

// ---------------------------------------------------------------------------
// Coefficients.
// ---------------------------------------------------------------------------

// The quasi two-dimensional root solves the published cubic of the model,
// N^3 - c N^2 - (27/10 II_S + 2 II_W) N + 2 c II_W = 0 with c = 9/5; without
// strain and rotation N = 9/5 and the viscosity coefficient b1 = -2/3. The
// first model's truncated literals hold it to 3.1e-7 of N^3 (measured).
TEST_F(StressModels, RootSolvesTheCubicOfTheModel) {
    struct Case {
        int model;
        double tolerance;
    };
    // Two-dimensional mean flows: IV = 0 and V = II_S II_W / 2, so that the
    // three-dimensional correction vanishes.
    std::vector<StressInvariants> flows;
    for (const auto& [IIS, IIW] : {std::pair{0.0, 0.0}, {1.0, -1.0}, {5.0, -0.5}, {0.3, -4.0}, {10.0, -10.0}})
        flows.push_back({IIS, IIW, 0.0, 0.5 * IIS * IIW});
    for (const Case c : {Case{12, 1e-12}, Case{1, 1e-6}}) {
        const AlgebraicStressModel& m = algebraicStressModel(c.model);
        for (const StressInvariants& v : flows) {
            const StressCoefficients b = m.coefficients(v);
            const double N = b.N;
            EXPECT_TRUE(b.sound);
            EXPECT_NEAR(N * N * N - 1.8 * N * N - (2.7 * v.IIS + 2.0 * v.IIW) * N + 3.6 * v.IIW, 0.0,
                        c.tolerance * N * N * N)
                << c.model << ": " << v.IIS << ", " << v.IIW;
        }
    }
    const StressCoefficients still = algebraicStressModel(12).coefficients({0, 0, 0, 0});
    EXPECT_NEAR(still.N, 1.8, 1e-15);
    EXPECT_NEAR(still.b1, -2.0 / 3.0, 1e-15);
    EXPECT_FALSE(algebraicStressModel(12).coefficients({INFINITY, -1, 0, 0}).sound);
    EXPECT_FALSE(algebraicStressModel(1).coefficients({NAN, -1, 0, 0}).sound);
}

TEST_F(StressModels, ModelTableByControlCode) {
    EXPECT_FALSE(algebraicStressModel(1).higherTerms);
    EXPECT_FALSE(algebraicStressModel(9).higherTerms);
    EXPECT_TRUE(algebraicStressModel(2).higherTerms);
    EXPECT_EQ(algebraicStressModel(1).coefficients, algebraicStressModel(9).coefficients);
    EXPECT_NE(algebraicStressModel(1).coefficients, algebraicStressModel(12).coefficients);
    EXPECT_DOUBLE_EQ(algebraicStressModel(12).third, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(algebraicStressModel(3).third, 0.33333);
}

// ---------------------------------------------------------------------------
// First model.
// ---------------------------------------------------------------------------

TEST_F(StressModels, UniformVelocityGivesNoExtraStress) {
    grid(5, 4, 4, 1);
    fill(xvel, [](double, double, double) { return 0.7; });
    fill(yvel, [](double, double, double) { return -0.2; });
    for (int eq = 1; eq <= 3; ++eq) {
        Equation = eq;
        setSource(3.0);
        ReynoldsStress(2, xnumber);
        forInterior([](int i, int j, int k) {
            for (int s = 0; s < 9; ++s) ASSERT_EQ(Rstress[s][i][j][k], 0.0) << s;
            ASSERT_EQ(source[i][j][k], 3.0);
        });
    }
}

TEST_F(StressModels, FirstModelVariantsAndTheSymmetryOfItsSlots) {
    grid(6, 5, 5, 1);
    threeDimensionalFlow();
    auto run = [](int model) {
        FlagReynoldsStress = model;
        Equation = 1;
        ReynoldsStress(2, xnumber);
        return slots(0, 8);
    };
    const std::vector<double> one = run(1);
    EXPECT_TRUE(sameBits(one, run(9)));
    EXPECT_FALSE(sameBits(one, run(2)));
    for (int model : {1, 2}) {
        run(model);
        double largest = 0.0;
        forInterior([&](int i, int j, int k) {
            const auto s = [&](int n) { return Rstress[n][i][j][k]; };
            ASSERT_TRUE(eqtest::sameBits(s(8), -s(0) - s(4)));
            ASSERT_TRUE(eqtest::sameBits(s(3), s(1)) && eqtest::sameBits(s(6), s(2)) && eqtest::sameBits(s(7), s(5)));
            largest = std::max(largest, std::fabs(s(0)));
        });
        EXPECT_GT(largest, 1e-6) << model;
    }
}

TEST_F(StressModels, VAndWCallsReadTheStressesOfTheUCall) {
    grid(6, 5, 5, 1);
    threeDimensionalFlow();
    Equation = 1;
    ReynoldsStress(2, xnumber);
    const std::vector<double> stresses = slots(0, 8);
    fill(xvel, [](double, double, double) { return 0.0; });  // the v and w calls do not recompute
    for (int eq = 2; eq <= 3; ++eq) {
        Equation = eq;
        setSource(0.0);
        ReynoldsStress(2, xnumber);
        EXPECT_TRUE(sameBits(stresses, slots(0, 8)));
        double change = 0.0;
        forInterior([&](int i, int j, int k) { change = std::max(change, std::fabs(source[i][j][k])); });
        EXPECT_GT(change, 0.0) << eq;
    }
    Equation = 4;
    setSource(3.0);
    const std::vector<double> before = sourceSnapshot();
    ReynoldsStress(2, xnumber);
    EXPECT_TRUE(sameBits(stresses, slots(0, 8)));
    EXPECT_TRUE(sameBits(before, sourceSnapshot()));
}

// The v equation loses the divergence of its stress row times 1000 and the
// cell volume: a yx stress rising by c per metre of x takes 1000 V c.
TEST_F(StressModels, SourceLosesTheDivergenceOfTheStressRow) {
    grid(6, 5, 5, 1);
    constexpr double c = 0.25;
    forCells([](int i, int j, int k) { Rstress[3][i][j][k] = c * xOf(i); });
    Equation = 2;
    setSource(1.0);
    ReynoldsStress(2, xnumber);
    forInterior([](int i, int j, int k) { EXPECT_NEAR(source[i][j][k], 1.0 - 1000.0 * kDx * kDy * kDz * c, 1e-9); });
}

// ---------------------------------------------------------------------------
// Second model.
// ---------------------------------------------------------------------------

TEST_F(StressModels, ZeroGradientGivesTheIsotropicStress) {
    grid(5, 4, 4, 12);
    fill(xvel, [](double, double, double) { return 0.4; });
    computeStressVrem(2, xnumber);
    const double e = kEps + 1e-20;
    forInterior([&](int i, int j, int k) {
        EXPECT_NEAR(Rstress[9][i][j][k], 1000.0 * kK * kK / (3.0 * e), 1e-12);
        for (int s = 13; s <= 21; ++s) ASSERT_EQ(Rstress[s][i][j][k], 0.0) << s;
        for (int s = 10; s <= 12; ++s) ASSERT_EQ(Rstress[s][i][j][k], 0.0) << s;
        for (int s = 0; s < 9; ++s) ASSERT_NEAR(Rstress[s][i][j][k], s % 4 == 0 ? 2.0 * kK / 3.0 : 0.0, 1e-15) << s;
    });
    forCells([](int i, int j, int k) {  // boundary cells keep the zeros of allocation
        if (interior(i, j, k)) return;
        for (int s = 0; s < kExplicitStressSlots; ++s) ASSERT_EQ(Rstress[s][i][j][k], 0.0);
    });
}

// A pure shear u = S z: the viscosity of the model against its coefficients
// evaluated with the time scale that the cell should take.
TEST_F(StressModels, TimeScaleIsTheLargerOfTurbulentAndViscous) {
    constexpr double S = 2.0;
    struct Case {
        const char* name;
        double k, eps, tau;
    };
    const Case cases[] = {
        {"turbulent", 0.01, 0.003, 0.01 / 0.003},
        {"viscous", 1e-6, 1e-2, 6.0 * std::sqrt(1e-6 / 1e-2)},  // k/eps = 1e-4 below 0.06
    };
    for (const Case& c : cases) {
        grid(5, 4, 5, 12);
        fill(xvel, [](double, double, double z) { return S * z; });
        forCells([&](int i, int j, int k) { kinen[i][j][k] = c.k, epsilon[i][j][k] = c.eps; });
        computeStressVrem(2, xnumber);
        const double s = 0.5 * c.tau * S;  // S_xz = W_xz = tau S / 2
        const StressInvariants v{2.0 * s * s, -2.0 * s * s, 0.0, -2.0 * s * s * s * s};
        const StressCoefficients b = algebraicStressModel(12).coefficients(v);
        const double nut = -0.5 * (b.b1 + v.IIW * b.b6) * 1000.0 * c.k * c.k / c.eps;
        EXPECT_NEAR(Rstress[9][3][3][3], nut, 1e-9 * nut) << c.name;
    }
}

TEST_F(StressModels, LastPlaneTakesTensorAndSourcesOfThePlaneBefore) {
    grid(6, 5, 5, 12);
    threeDimensionalFlow();
    forCells([](int i, int j, int k) { kinen[i][j][k] = kK * (1.0 + 0.1 * i); });
    computeStressVrem(2, xnumber);
    const int X = xnumber;
    forInterior([&](int i, int j, int k) {
        if (i != X) return;
        for (int s = 0; s <= 12; ++s) {
            if (s == 9) {
                EXPECT_NE(Rstress[s][X][j][k], Rstress[s][X - 1][j][k]);
                continue;
            }
            EXPECT_TRUE(eqtest::sameBits(Rstress[s][X][j][k], Rstress[s][X - 1][j][k])) << s;
        }
        EXPECT_NE(Rstress[13][X][j][k], Rstress[13][X - 1][j][k]);
    });

    // One interior plane: the copies come from boundary plane 1, zeros.
    grid(2, 5, 5, 12);
    threeDimensionalFlow();
    computeStressVrem(2, 2);
    forInterior([](int i, int j, int k) {
        for (int s = 0; s <= 12; ++s)
            if (s != 9) {
                ASSERT_EQ(Rstress[s][i][j][k], 0.0) << s;
            }
        EXPECT_GT(Rstress[9][i][j][k], 0.0);
    });
}

TEST_F(StressModels, RepeatedCallGivesTheSameSlots) {
    grid(6, 5, 5, 12);
    threeDimensionalFlow();
    computeStressVrem(2, xnumber);
    const std::vector<double> first = slots(0, 21);
    computeStressVrem(2, xnumber);
    EXPECT_TRUE(sameBits(first, slots(0, 21)));
}

// The k-omega models keep omega in the epsilon field: both models turn it
// into epsilon = cmy k omega before the time scale.
TEST_F(StressModels, KOmegaModelsConvertOmegaToEpsilon) {
    for (int model : {1, 12}) {
        grid(6, 5, 5, model);
        threeDimensionalFlow();
        Equation = 1;
        auto run = [model] {
            if (model > 9)
                computeStressVrem(2, xnumber);
            else
                ReynoldsStress(2, xnumber);
            return slots(0, model > 9 ? 21 : 8);
        };
        const std::vector<double> reference = run();
        for (int turbulence : {15, 16}) {
            TurbulenceModel = turbulence;
            forCells([](int i, int j, int k) { epsilon[i][j][k] = kEps / (cmy * kK); });
            const std::vector<double> converted = run();
            ASSERT_EQ(converted.size(), reference.size());
            EXPECT_LT(relativeDifference(reference, converted), 1e-12) << model << " under " << turbulence;
        }
        TurbulenceModel = 0;
    }
}

// A strain too large for the cubic (the invariants overflow): the cell takes
// the isotropic limit of the model, not a number that is none.
TEST_F(StressModels, OverflowingStrainFallsBackToTheIsotropicLimit) {
    for (int model : {1, 12}) {
        grid(5, 4, 4, model);
        fill(xvel, [](double, double, double z) { return 1e160 * z; });
        Equation = 1;
        setSource(0.0);
        if (model > 9)
            computeStressVrem(2, xnumber);
        else
            ReynoldsStress(2, xnumber);
        forInterior([&](int i, int j, int k) {
            if (model > 9) {
                EXPECT_NEAR(Rstress[9][i][j][k], 1000.0 * kK * kK / (3.0 * (kEps + 1e-20)), 1e-12);
                for (int s = 13; s <= 21; ++s) ASSERT_EQ(Rstress[s][i][j][k], 0.0);
            } else {
                for (int s = 0; s <= 8; ++s) ASSERT_EQ(Rstress[s][i][j][k], 0.0);
                ASSERT_EQ(source[i][j][k], 0.0);
            }
        });
    }
}

TEST_F(StressModels, StoreWithoutTheModelsSlotsEndsTheRun) {
    grid(5, 4, 4, 12);
    Rstress.setNull();
    EXPECT_EQ(exitCodeOf([] { computeStressVrem(2, xnumber); }), -8);
    EXPECT_NE(quird_test::readFile("boogie").find("the stress store holds 0 arrays, computeStressVrem needs 22"),
              std::string::npos);
}

// From the second outer iteration the momentum equations take the model's
// viscosity, zero in the cells it leaves unwritten.
TEST_F(StressModels, EddyViscosityComesFromTheSecondModel) {
    grid(5, 4, 4, 12);
    threeDimensionalFlow();
    computeStressVrem(2, xnumber);
    Iter = 2;
    Equation = 1;
    GammaCalc();
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j)
            for (int k = 1; k <= znumber + 1; ++k) {
                ASSERT_EQ(gama[i][j][k], Rstress[9][i][j][k]);
                ASSERT_EQ(gamaV[i][j][k], gama[i][j][k]);
                if (!interior(i, j, k)) {
                    ASSERT_EQ(gama[i][j][k], 0.0);
                }
            }
}

}  // namespace

// The turbulence model table: properties that every row must have for the
// reader, the start-up and the solvers, which read its traits apart, to
// agree on a model: each F 24 code has its row, a family's rows agree on
// what the family implies, and the traits of one row fit together.
#include <string>

#include "control/state.h"
#include "control/turbulence_models.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

using Row = TurbulenceModelRow;
using Family = TurbulenceFamily;
using Quantity = TurbulenceQuantity;

std::string what(const Row& m) { return "F 24 " + std::to_string(m.code) + " (" + m.name + ")"; }

class TurbulenceModels : public EngineTest {};

// Every code the reader accepts has the row of its own code, which is the
// present model's row once F 24 names it; a code it refuses reads as a
// constant viscosity without equations.
TEST_F(TurbulenceModels, EveryCodeHasItsRow) {
    for (int code = 0; code < kTurbulenceModels; ++code) {
        const Row& m = turbulenceModel(code);
        EXPECT_EQ(m.code, code);
        EXPECT_STRNE(m.name, "") << code;
        TurbulenceModel = code;
        EXPECT_EQ(&turbulenceModel(), &m) << "the present model's row, F 24 " << code;
    }
    for (int code : {-1, kTurbulenceModels, 99}) {
        const Row& m = turbulenceModel(code);
        EXPECT_EQ(m.family, Family::ConstantViscosity) << code;
        EXPECT_EQ(m.transport.equations, 0) << code;
        EXPECT_EQ(m.sources.k, KSource::None) << code;
        EXPECT_EQ(m.sources.epsilon, EpsilonSource::None) << code;
        EXPECT_EQ(m.viscosity.term, ViscosityTerm::None) << code;
        EXPECT_EQ(m.viscosity.cmuRho, 0.0) << code;
        EXPECT_EQ(m.walls.bedShear, BedShearRule::Unchanged) << code;
        EXPECT_EQ(m.plane.turbulence, PlaneTurbulence::None) << code;
    }
}

// What a family implies of its rows' equations, sources, viscosity and walls.
TEST_F(TurbulenceModels, EveryRowHasWhatItsFamilyImplies) {
    int members[6] = {};
    for (int code = 0; code < kTurbulenceModels; ++code) {
        const Row& m = turbulenceModel(code);
        ++members[static_cast<int>(m.family)];
        switch (m.family) {
        case Family::ConstantViscosity:
        case Family::DepthScaled:
            EXPECT_EQ(m.transport.equations, 0) << what(m);
            EXPECT_EQ(m.viscosity.term == ViscosityTerm::Manning, m.family == Family::DepthScaled) << what(m);
            EXPECT_EQ(m.plane.viscosity == PlaneViscosity::Manning, m.family == Family::DepthScaled) << what(m);
            EXPECT_EQ(m.plane.wallLaw == PlaneWallLaw::Manning, m.family == Family::DepthScaled) << what(m);
            if (m.family == Family::ConstantViscosity) {
                EXPECT_EQ(m.viscosity.term, ViscosityTerm::None) << what(m);
                EXPECT_EQ(m.plane.viscosity, PlaneViscosity::Background) << what(m);
            }
            break;
        case Family::KEpsilon:
            EXPECT_EQ(m.transport.equations, 2) << what(m);
            EXPECT_EQ(m.transport.first, Quantity::K) << what(m);
            EXPECT_EQ(m.transport.second, Quantity::Epsilon) << what(m);
            EXPECT_EQ(m.sources.k, KSource::KEpsilon) << what(m);
            EXPECT_TRUE(m.sources.epsilon == EpsilonSource::Standard || m.sources.epsilon == EpsilonSource::Rng ||
                        m.sources.epsilon == EpsilonSource::WallDamped)
                << what(m);
            EXPECT_EQ(m.walls.second, WallPin::Epsilon) << what(m);
            // c1 times the Prandtl number of epsilon: 1.42 .. 1.44 over 0.7 .. 1.3
            EXPECT_GT(m.sources.epsilonFactor, 1.0) << what(m);
            break;
        case Family::OneEquation:
            EXPECT_EQ(m.transport.equations, 1) << what(m);
            EXPECT_EQ(m.transport.first, Quantity::NuTilde) << what(m);
            EXPECT_EQ(m.viscosity.term, ViscosityTerm::NuTilde) << what(m);
            break;
        case Family::KOmega:
            EXPECT_EQ(m.transport.equations, 2) << what(m);
            EXPECT_EQ(m.transport.first, Quantity::K) << what(m);
            EXPECT_EQ(m.transport.second, Quantity::Omega) << what(m);
            EXPECT_EQ(m.sources.k, KSource::KOmega) << what(m);
            EXPECT_EQ(m.viscosity.term, ViscosityTerm::KOverOmega) << what(m);
            // omega has no k-epsilon law under the rough walls
            EXPECT_NE(m.walls.roughLaws, RoughLawTurbulence::Variant) << what(m);
            break;
        case Family::Unassigned:
            // k-epsilon's k terms, the bare production for the second equation
            EXPECT_EQ(m.transport.equations, 2) << what(m);
            EXPECT_EQ(m.sources.k, KSource::KEpsilon) << what(m);
            EXPECT_EQ(m.sources.epsilon, EpsilonSource::ProductionOnly) << what(m);
            EXPECT_EQ(m.viscosity.term, ViscosityTerm::None) << what(m);
            break;
        }
    }
    for (int f = 0; f < 6; ++f) EXPECT_GT(members[f], 0) << "family " << f << " has no row";
}

// The traits of one row must fit together: the solvers read them apart.
TEST_F(TurbulenceModels, TraitsOfOneRowAgree) {
    for (int code = 0; code < kTurbulenceModels; ++code) {
        const Row& m = turbulenceModel(code);
        const std::string row = what(m);
        const int n = m.transport.equations;
        // The sources have terms for exactly the equations that are solved;
        // a second equation has its wall value, a lone first one none.
        EXPECT_EQ(m.sources.k != KSource::None, n >= 1) << row;
        EXPECT_EQ(m.sources.epsilon != EpsilonSource::None, n == 2) << row;
        EXPECT_EQ(m.walls.second == WallPin::None, n == 1) << row;
        // The k equation of nu-tilde has its own form; omega has its own
        // equation and its own wall value.
        EXPECT_EQ(m.sources.k == KSource::NuTilde, m.transport.first == Quantity::NuTilde) << row;
        EXPECT_EQ(m.sources.epsilon == EpsilonSource::Omega, m.transport.second == Quantity::Omega) << row;
        if (m.transport.second == Quantity::Omega && n == 2) {
            EXPECT_EQ(m.walls.second, WallPin::Omega) << row;
        }
        if (m.walls.roughLaws != RoughLawTurbulence::Variant) {
            EXPECT_EQ(m.transport.second, Quantity::Omega) << row;
        }
        // Terms of equations that are not solved are left at their neutral values.
        if (n == 0) {
            EXPECT_EQ(m.transport.minLayers, 0) << row;
            EXPECT_EQ(m.diffusion.first, 1.0) << row;
            EXPECT_EQ(m.diffusion.others, 1.0) << row;
            EXPECT_EQ(m.sources.kFactor, 1.0) << row;
            EXPECT_EQ(m.sources.epsilonFactor, 1.0) << row;
        }
        // The early pass solves both equations of a k-epsilon model, as does the plane.
        if (m.transport.earlyPass) {
            EXPECT_EQ(n, 2) << row;
        }
        if (m.plane.turbulence != PlaneTurbulence::None) {
            EXPECT_EQ(m.family, Family::KEpsilon) << row;
            EXPECT_EQ(m.plane.viscosity, PlaneViscosity::KEpsilonManning) << row;
            EXPECT_EQ(m.plane.turbulence == PlaneTurbulence::Rng, m.sources.epsilon == EpsilonSource::Rng) << row;
        }
        // A k-epsilon viscosity needs the k and epsilon of a k-epsilon model;
        // a c_mu that F 24 sets is the one of that viscosity.
        EXPECT_EQ(m.viscosity.cmuRho != 0.0, m.family == Family::KEpsilon) << row;
        if (m.transport.cmu != 0.0) {
            EXPECT_DOUBLE_EQ(m.viscosity.cmuRho, 1000.0 * m.transport.cmu) << row;
        }
        // A Prandtl factor on the viscosity of the equations is taken back by
        // the production of k.
        if (m.viscosity.turbulenceFactor != 1.0) {
            EXPECT_NEAR(m.viscosity.turbulenceFactor * m.sources.kFactor, 1.0, 1e-3) << row;
        }
        // Bed shear from k needs a solved k; the damped viscosity of the
        // low-Reynolds models comes with the laminar bed friction.
        if (m.walls.bedShear == BedShearRule::FromK) {
            EXPECT_GE(n, 1) << row;
            EXPECT_EQ(m.transport.first, Quantity::K) << row;
        }
        EXPECT_EQ(m.walls.laminarBed, m.viscosity.term == ViscosityTerm::WallDamping) << row;
    }
}

}  // namespace

/*
 * Holds one constant row of turbulence-model settings for each F 24 code, indexed by that code,
 * and answers lookups by code or for the current TurbulenceModel. Codes with no model of their own
 * still carry a row with settings, but they are marked Unassigned. isTurbulenceModel and the
 * printed list leave those rows out, while turbulenceModel still returns them. Codes outside the
 * table get a default-constructed row instead of an out-of-range read.
 */
#include "control/turbulence_models.h"

#include "control/state.h"

namespace {

using Family = TurbulenceFamily;
using Quantity = TurbulenceQuantity;

// Every settings group is left at its defaults. Codes 2, 4 to 6 and 10 to 13 share this row and
// its name, which turbulenceModelList merges into runs.
constexpr TurbulenceModelRow constantViscosity(int code) {
    return {
        .code = code,
        .name = "constant viscosity",
        .family = Family::ConstantViscosity,
        .transport = {},
        .viscosity = {},
        .diffusion = {},
        .sources = {},
        .walls = {},
        .plane = {},
    };
}

// These rows keep settings, with two transported equations, but their Unassigned family makes
// isTurbulenceModel reject codes 17 to 20.
constexpr TurbulenceModelRow unassigned(int code) {
    return {
        .code = code,
        .name = "unassigned: k terms of k-epsilon, bare production for the second equation",
        .family = Family::Unassigned,
        .transport = {.equations = 2},
        .viscosity = {},
        .diffusion = {},
        .sources = {.k = KSource::KEpsilon, .epsilon = EpsilonSource::ProductionOnly},
        .walls = {.second = WallPin::Omega, .bedShear = BedShearRule::FromK},
        .plane = {},
    };
}

// Rows must sit at the index of their code, because turbulenceModel reads kRows[code] directly;
// rowsInCodeOrder enforces this at compile time. Fields left out take the member defaults of the
// row type.
constexpr TurbulenceModelRow kRows[kTurbulenceModels] = {
    {
        .code = 0,
        .name = "k-epsilon",
        .family = Family::KEpsilon,
        .transport = {.equations = 2, .earlyPass = true},
        // 1/1.3, the Prandtl number of epsilon
        .viscosity = {.cmuRho = 90.0, .epsilonFactor = 0.7692},
        .diffusion = {},
        .sources = {.k = KSource::KEpsilon,
                    .epsilon = EpsilonSource::Standard,
                    .epsilonFactor = 1.44 * 1.3},
        .walls = {.bedShear = BedShearRule::FromK},
        .plane = {.turbulence = PlaneTurbulence::Standard,
                  .viscosity = PlaneViscosity::KEpsilonManning,
                  .bedShear = BedShearRule::FromK},
    },
    {
        .code = 1,
        .name = "RNG k-epsilon",
        .family = Family::KEpsilon,
        .transport = {.equations = 2, .earlyPass = true, .cmu = 0.085},
        // 1/0.719, the Prandtl number of k and epsilon, taken back by the sources
        .viscosity = {.cmuRho = 85.0, .turbulenceFactor = 1.39},
        .diffusion = {},
        .sources = {.k = KSource::KEpsilon,
                    .kFactor = 0.719,
                    .epsilon = EpsilonSource::Rng,
                    .epsilonFactor = 1.42 * 0.719},
        .walls = {.bedShear = BedShearRule::FromK},
        .plane = {.turbulence = PlaneTurbulence::Rng,
                  .viscosity = PlaneViscosity::KEpsilonManning,
                  .bedShear = BedShearRule::FromK},
    },
    constantViscosity(2),
    {
        .code = 3,
        .name = "constant viscosity, log-law bed shear",
        .family = Family::ConstantViscosity,
        .transport = {},
        .viscosity = {},
        .diffusion = {},
        .sources = {},
        .walls = {.bedShear = BedShearRule::LogLaw},
        .plane = {.bedShear = BedShearRule::LogLaw},
    },
    constantViscosity(4),
    constantViscosity(5),
    constantViscosity(6),
    {
        .code = 7,
        .name = "depth-scaled viscosity from Manning's formula",
        .family = Family::DepthScaled,
        .transport = {},
        .viscosity = {.term = ViscosityTerm::Manning},
        .diffusion = {},
        .sources = {},
        .walls = {.bedShear = BedShearRule::LogLaw},
        .plane = {.viscosity = PlaneViscosity::Manning,
                  .wallLaw = PlaneWallLaw::Manning,
                  .bedShear = BedShearRule::FromK},
    },
    {
        .code = 8,
        .name = "low-Reynolds k-epsilon, damped viscosity",
        .family = Family::KEpsilon,
        .transport = {.equations = 2},
        .viscosity = {.cmuRho = 90.0, .term = ViscosityTerm::WallDamping},
        .diffusion = {},
        .sources = {.k = KSource::KEpsilon,
                    .epsilon = EpsilonSource::Standard,
                    .epsilonFactor = 1.44 * 1.3},
        .walls = {.laminarBed = true},
        .plane = {},
    },
    {
        .code = 9,
        .name = "low-Reynolds k-epsilon, damped viscosity and destruction",
        .family = Family::KEpsilon,
        .transport = {.equations = 2},
        .viscosity = {.cmuRho = 90.0, .term = ViscosityTerm::WallDamping},
        .diffusion = {},
        .sources = {.k = KSource::KEpsilon,
                    .epsilon = EpsilonSource::WallDamped,
                    .epsilonFactor = 1.44 * 1.3},
        .walls = {.laminarBed = true},
        .plane = {},
    },
    constantViscosity(10),
    constantViscosity(11),
    constantViscosity(12),
    constantViscosity(13),
    {
        .code = 14,
        .name = "one-equation model (nu-tilde)",
        .family = Family::OneEquation,
        // the vertical gradient of nu-tilde needs two cell layers
        .transport = {.equations = 1, .first = Quantity::NuTilde, .minLayers = 2},
        .viscosity = {.term = ViscosityTerm::NuTilde},
        .diffusion = {.first = 1.5},
        .sources = {.k = KSource::NuTilde, .kFactor = 0.1355},
        .walls = {.second = WallPin::None},
        .plane = {},
    },
    {
        .code = 15,
        .name = "k-omega, log-law omega at the bed",
        .family = Family::KOmega,
        .transport = {.equations = 2, .second = Quantity::Omega},
        .viscosity = {.term = ViscosityTerm::KOverOmega},
        .diffusion = {.first = 0.5, .others = 0.5},
        .sources = {.k = KSource::KOmega, .epsilon = EpsilonSource::Omega},
        .walls = {.second = WallPin::Omega,
                  .roughLaws = RoughLawTurbulence::BedOmega,
                  .bedShear = BedShearRule::FromK},
        .plane = {},
    },
    {
        .code = 16,
        .name = "k-omega, wall-distance omega",
        .family = Family::KOmega,
        .transport = {.equations = 2, .second = Quantity::Omega},
        .viscosity = {.term = ViscosityTerm::KOverOmega},
        .diffusion = {.first = 0.5, .others = 0.5},
        .sources = {.k = KSource::KOmega, .epsilon = EpsilonSource::Omega},
        .walls = {.second = WallPin::Omega,
                  .roughLaws = RoughLawTurbulence::WallOmega,
                  .bedShear = BedShearRule::FromK},
        .plane = {},
    },
    unassigned(17),
    unassigned(18),
    unassigned(19),
    unassigned(20),
};

// Evaluated in the static_assert below, so a row inserted out of place stops the build instead of
// mapping codes to the wrong model.
constexpr bool rowsInCodeOrder() {
    for (int code = 0; code < kTurbulenceModels; ++code)
        if (kRows[code].code != code) return false;
    return true;
}
static_assert(rowsInCodeOrder(), "every F 24 code has its row at its own index");

// The row returned for codes outside the table. It has static storage, so the returned reference
// stays valid.
constexpr TurbulenceModelRow kUnknown{};

}  // namespace

const TurbulenceModelRow& turbulenceModel(int code) {
    return code >= 0 && code < kTurbulenceModels ? kRows[code] : kUnknown;
}

// Reads the code chosen in the shared state, so the answer follows any change to TurbulenceModel.
const TurbulenceModelRow& turbulenceModel() { return turbulenceModel(TurbulenceModel); }

bool isTurbulenceModel(int code) {
    return code >= 0 && code < kTurbulenceModels && kRows[code].family != TurbulenceFamily::Unassigned;
}

// Builds text such as "0 k-epsilon; 1 RNG k-epsilon; 2, 4 to 6, 10 to 13 constant viscosity; 3
// ...". Each name appears once, at its lowest valid code, followed by every code that carries it.
std::string turbulenceModelList() {
    std::string list;
    bool listed[kTurbulenceModels] = {};
    for (int code = 0; code < kTurbulenceModels; ++code) {
        // listed marks codes already printed under an earlier name, so that each shared name
        // appears once.
        if (listed[code] || !isTurbulenceModel(code)) continue;
        const std::string name = kRows[code].name;
        std::string codes;
        // Runs of codes of this name: "2, 4 to 6, 10 to 13".
        for (int first = code; first < kTurbulenceModels; ++first) {
            // The name is copied into a std::string, so these comparisons test text and not
            // pointers.
            if (listed[first] || name != kRows[first].name) continue;
            int last = first;
            while (last + 1 < kTurbulenceModels && name == kRows[last + 1].name) ++last;
            for (int c = first; c <= last; ++c) listed[c] = true;
            if (!codes.empty()) codes += ", ";
            codes += std::to_string(first);
            if (last > first) codes += " to " + std::to_string(last);
            // Moving first to the run's end lets the loop's ++first resume just after the run.
            // Code 4, for example, extends to 6 and the scan continues at 7.
            first = last;
        }
        if (!list.empty()) list += "; ";
        list += codes + " " + name;
    }
    return list;
}

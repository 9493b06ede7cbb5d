/*
 * Holds the constant tables for the morphology run modes (F 37), the bed-layer versions (F 303)
 * and the dry-column rules (F 151), one row per code. Compile-time checks ensure each row sits at
 * the index equal to its code, so each lookup is a bounds check and an array index. Out-of-range
 * codes get a default-constructed row, except that bed-layer codes above the table take its last
 * row. The overloads without arguments read the present flags from `state` on every call, so they
 * follow any later change to those flags.
 */
#include "control/run_modes.h"

#include "control/state.h"

namespace {

// ---------------------------------------------------------------------------
// F 37
// ---------------------------------------------------------------------------

// The flow passes of a transient driver: one per time step, at the driver's
// Iter, with the driver's print switch, probes and clock.
constexpr RunModeRow::Flow kDriverPasses{
    .ownPasses = false,
    .surfaceFilesAtLastPass = true,
    .deepColumnVelocities = true,
    .thinWaterFriction = true,
    .porousZonesFromBed = true,
};

// Row 0 keeps the default Flow and Sediment, so its flow drivers run their own passes. Rows 1 and
// 2 share kDriverPasses. Row 2 differs from row 1 in keeping the dry columns, using the Settling
// deposition, taking up to 48 size classes, leaving the pressure unshifted and allowing
// flocculation.
constexpr RunModeRow kModes[kRunModes] = {
    {
        .code = 0,
        .name = "quasi-steady morphology on the converged flow",
        .isDefault = true,
        .driver = MorphologyDriver::QuasiSteady,
        .flow = {},
        .reducedBedKappa = false,
        .sediment = {},
        .bedChange = {},
        .flocculation = false,
    },
    {
        .code = 1,
        .name = "transient morphology, bed cells by the bed-cell rule",
        .isDefault = false,
        .driver = MorphologyDriver::Transient,
        .flow = kDriverPasses,
        .reducedBedKappa = true,
        .sediment = {.oldConcentration = true,
                     .timeiConcentrations = true,
                     .holdBlockedColumns = false,
                     .liftVanishingCentre = true,
                     .cutDryColumns = true,
                     .boundedSecondOrder = true,
                     .layerDeposition = LayerDeposition::CellBalance},
        .bedChange = {.logBlock = false, .shiftPressureWithSurface = true},
        .flocculation = false,
    },
    {
        .code = 2,
        .name = "transient morphology, bed cells by the bed-layer equation",
        .isDefault = false,
        .driver = MorphologyDriver::TransientBedLayer,
        .flow = kDriverPasses,
        .reducedBedKappa = true,
        .sediment = {.oldConcentration = true,
                     .timeiConcentrations = true,
                     .holdBlockedColumns = false,
                     .liftVanishingCentre = true,
                     .cutDryColumns = false,
                     .boundedSecondOrder = true,
                     .layerDeposition = LayerDeposition::Settling,
                     .sizeClassLimit = kBedLayerSizeClassLimit},
        .bedChange = {.logBlock = false, .shiftPressureWithSurface = false},
        .flocculation = true,
    },
};

// ---------------------------------------------------------------------------
// F 303
// ---------------------------------------------------------------------------

constexpr BedLayerVersionRow kVersions[kBedLayerVersions] = {
    {
        .code = 0,
        .name = "bed cell with the water column, bounded pick-up",
        .bedSource = BedSourceForm::PickUpBounded,
        .ownCentre = false,
        .centreUpward = true,
        .centreSettling = 1.0,
        .solve = BedSolve::WithWaterColumn,
        .blockCorrection = true,
        .fractions = LayerFractions::ByDriver,
        .depositionFromBedSource = false,
        .refusedByFirstDriver = false,
    },
    {
        .code = 1,
        .name = "bed-layer equation with settling, pick-up per fall velocity",
        .bedSource = BedSourceForm::PickUpPerFallVelocity,
        .ownCentre = true,
        .centreUpward = false,
        .centreSettling = 1.0,
        .solve = BedSolve::BedLayerAlone,
        .blockCorrection = false,
        .fractions = LayerFractions::MovingBottom,
        .depositionFromBedSource = false,
        .refusedByFirstDriver = false,
    },
    {
        .code = 2,
        .name = "bed-layer equation, deficit source",
        .bedSource = BedSourceForm::DeficitTimesCoefficient,
        .ownCentre = true,
        .centreUpward = false,
        .centreSettling = 0.0,
        .solve = BedSolve::BedLayerAlone,
        .blockCorrection = false,
        .fractions = LayerFractions::MovingBottom,
        .depositionFromBedSource = true,
        .refusedByFirstDriver = true,
    },
    {
        .code = 3,
        .name = "bed-layer equation with settling, no bed source",
        .bedSource = BedSourceForm::None,
        .ownCentre = true,
        .centreUpward = false,
        .centreSettling = 1.0,
        .solve = BedSolve::BedLayerAlone,
        .blockCorrection = false,
        .fractions = LayerFractions::MovingBottom,
        .depositionFromBedSource = false,
        .refusedByFirstDriver = false,
    },
};

// ---------------------------------------------------------------------------
// F 151
// ---------------------------------------------------------------------------

constexpr DryColumnRuleRow kDryColumns[kDryColumnRules] = {
    {.code = 0, .name = "none"},
    {.code = 1, .name = "thin-water friction", .thinWaterFriction = true},
    {.code = 2,
     .name = "thin-water friction, shallow columns held",
     .thinWaterFriction = true,
     .holdShallowColumns = true},
    {.code = 3, .name = "shallow columns held", .holdShallowColumns = true},
    {.code = 4,
     .name = "shallow columns held, dry columns cut",
     .holdShallowColumns = true,
     .cutDryColumns = true},
    {.code = 5, .name = "dry columns cut", .cutDryColumns = true},
};

// N is deduced from the array, so every table is checked over its full declared length.
template <class Row, int N>
constexpr bool inCodeOrder(const Row (&rows)[N]) {
    // Stops at the first row whose code differs from its index. For example, if rows 3 and 4 of
    // kDryColumns were swapped, index 3 would hold code 4 and the check would return false.
    for (int code = 0; code < N; ++code)
        if (rows[code].code != code) return false;
    return true;
}
// A false result fails compilation, which is what lets the lookups below return kModes[code]
// without searching for the row.
static_assert(inCodeOrder(kModes), "every F 37 code has its row at its own index");
static_assert(inCodeOrder(kVersions), "every F 303 code has its row at its own index");
static_assert(inCodeOrder(kDryColumns), "every F 151 code has its row at its own index");

// The fallback rows are default-constructed, with code -1. The unknown mode is not row 0: its
// isDefault is false, and its Flow and Sediment keep their member defaults.
constexpr RunModeRow kUnknownMode{};
constexpr BedLayerVersionRow kUnknownVersion{};
constexpr DryColumnRuleRow kNoRule{};

}  // namespace

// Any code outside 0..kRunModes-1 gets kUnknownMode. For example, 3 or -1 yields a QuasiSteady
// driver with ownPasses true and no transient traits.
const RunModeRow& runMode(int code) { return code >= 0 && code < kRunModes ? kModes[code] : kUnknownMode; }

// Reads FlagTSC at each call rather than caching a row.
const RunModeRow& runMode() { return runMode(FlagTSC); }

const BedLayerVersionRow& bedLayerVersion(int code) {
    // Only negative codes reach the default row here.
    if (code < 0) return kUnknownVersion;
    // Codes at or above kBedLayerVersions are clamped to the last row. For example, code 7 takes
    // index 3, the version with no bed source and settling 1.0.
    return kVersions[code < kBedLayerVersions ? code : kBedLayerVersions - 1];
}

// Follows the present FlagFracVer, with the same clamping as the coded overload.
const BedLayerVersionRow& bedLayerVersion() { return bedLayerVersion(FlagFracVer); }

const DryColumnRuleRow& dryColumnRule(int code) {
    // Any code outside 0..5 gets kNoRule. All its switches are false, as in row 0, but its code is
    // -1.
    return code >= 0 && code < kDryColumnRules ? kDryColumns[code] : kNoRule;
}

// Reads FlagTSCMinDepth at each call.
const DryColumnRuleRow& dryColumnRule() { return dryColumnRule(FlagTSCMinDepth); }

// The choices of the morphology runs that the flow, turbulence, surface,
// output and sediment code decide by: the run mode of F 37 (which driver
// run letter S calls and what that means for the solvers it calls), the
// bed-layer versions of F 303 and the dry-column rules of F 151. One row per
// code with its traits; no routine compares the codes themselves, each asks
// the row of the present code.
//
// The tables are data only (no routine of a higher folder is named in
// them), so that they sit beside the codes they describe: the reader of
// `control` reads them as well as the solvers and the drivers.
#pragma once

// ---------------------------------------------------------------------------
// F 37: the morphology run mode.
// ---------------------------------------------------------------------------
constexpr int kRunModes = 3;  // F 37 codes 0..2

// The size classes that the driver of letter S takes at most: its tables of
// the fractions hold no more.
constexpr int kSizeClassLimit = 19;
constexpr int kBedLayerSizeClassLimit = 48;  // the driver with the bed-layer equation

// The routine that run letter S calls.
enum class MorphologyDriver {
    QuasiSteady,        // morphology: steady sediment on the converged flow
    Transient,          // morphology_tsc: one flow pass per time step
    TransientBedLayer,  // morphology2_tsc: the same with the bed-layer equation
};

// What the moving-bottom layer fractions (F 303 above 0) take as the net
// deposition of a size in a bed cell, where the version does not say.
enum class LayerDeposition {
    None,         // no change
    CellBalance,  // the bed cell's balance with the workspace couplings
    Settling,     // what settles with the fall velocity less the bed source
};

struct RunModeRow {
    int code = -1;
    const char* name = "";
    // The default of F 37: the writer of `control` leaves it out.
    bool isDefault = false;
    MorphologyDriver driver = MorphologyDriver::QuasiSteady;

    // The flow drivers and the surface updates.
    struct Flow {
        // The flow drivers run a call of their own: passes from 1, their own
        // pass print switch, `timeo`, in a transient run stime from 0 on,
        // advanced by the driver at every pass, with the inflow of `timei`,
        // the result at the end. Otherwise a call is one time step of the
        // morphology driver, which sets Iter, FlagPrint, stime and the probes.
        bool ownPasses = true;
        // koosurf (and spillmid) at the last pass, as for a transient surface.
        bool surfaceFilesAtLastPass = false;
        // The velocity correction of a single-block grid keeps to the deep
        // columns where the dry-column rule of F 151 holds the shallow ones.
        bool deepColumnVelocities = false;
        // The thin-water friction of the momentum equations, where the
        // dry-column rule of F 151 asks for it.
        bool thinWaterFriction = false;
        // Without a `porosity` file the porous-bed zones are derived from
        // the target bed levels at every assembly of u.
        bool porousZonesFromBed = false;
    } flow;

    // The wall laws: the bed's von Karman constant reduced by the bed-cell
    // concentration (the profiles inside the roughness unless F 150's second
    // value is set, the pinned epsilon or omega of the bed cells always).
    bool reducedBedKappa = false;

    struct Sediment {
        // conc_old is allocated: the driver keeps the step's old level.
        bool oldConcentration = false;
        // The `timei` records carry a concentration per size.
        bool timeiConcentrations = false;
        // The blocked columns of G 2 are held at their source value.
        bool holdBlockedColumns = true;
        // A vanishing centre coefficient takes what the cell receives
        // (logged) instead of failing the run.
        bool liftVanishingCentre = false;
        // The dry columns are cut off where the rule of F 151 asks for it.
        bool cutDryColumns = false;
        // The second-order faces (F 27 1) keep the bounded share of their
        // extrapolation, by the concentrations of the step before (the
        // couplings are renewed every step).
        bool boundedSecondOrder = false;
        LayerDeposition layerDeposition = LayerDeposition::None;
        // Letter S takes at most this many size classes (G 1).
        int sizeClassLimit = kSizeClassLimit;
    } sediment;

    // The bed-level update: the block of `loggfil`, or the pressure shifted
    // with the moved levels under the transient surface of F 36 1.
    struct BedChange {
        bool logBlock = true;
        bool shiftPressureWithSurface = false;
    } bedChange;

    // F 260 (flocculation) works with this mode only; others warn.
    bool flocculation = false;
};

// The row of an F 37 code. The reader of `control` accepts 0..2 only; any
// other code gets the defaults (the flow's own run, no driver traits).
const RunModeRow& runMode(int code);
// The row of the present FlagTSC.
const RunModeRow& runMode();

// ---------------------------------------------------------------------------
// F 303: the bed-layer versions of the transient drivers.
// ---------------------------------------------------------------------------
constexpr int kBedLayerVersions = 4;  // F 303 codes 0..2, and 3 for all above

// The bed source of the bed cell that the twin with the bed-layer equation
// adds to its open bed cells (and keeps in BedSource).
enum class BedSourceForm {
    PickUpBounded,            // A w e, e of F 304, bounded by the layer's supply
    PickUpPerFallVelocity,    // A w b c0 under the same bound
    DeficitTimesCoefficient,  // (b c0 - c) times the centre coefficient
    None,
};

// How the twin solves a fraction.
enum class BedSolve {
    WithWaterColumn,  // the column with its bed cell
    BedLayerAlone,    // the bed layer as a plan equation of its own
};

// The routine of the layer fractions after the sweeps.
enum class LayerFractions {
    ByDriver,      // the first driver's cell balance, the twin's settling
    MovingBottom,  // the moving-bottom rule of both drivers
};

struct BedLayerVersionRow {
    int code = -1;
    const char* name = "";
    BedSourceForm bedSource = BedSourceForm::None;
    // The bed cell's centre coefficient is what the cell passes on: what its
    // four plan neighbours draw from it (through the workspace couplings, or
    // the bed-load ones), plus `centreUpward` times what the cell above draws
    // from it (where the column is solved with it) and `centreSettling` times
    // A w (where the bed takes the settling flux). With `ownCentre` the layer
    // equation forms it from the workspace couplings; otherwise the value of
    // the coefficient set-up, which is that of the column, stays.
    bool ownCentre = false;
    bool centreUpward = false;
    double centreSettling = 0.0;
    BedSolve solve = BedSolve::WithWaterColumn;
    // The block correction of the sediment (F 300 1) before the sweeps of
    // the column.
    bool blockCorrection = false;
    LayerFractions fractions = LayerFractions::ByDriver;
    // The moving-bottom deposition is what the bed source took, whatever
    // the run mode says.
    bool depositionFromBedSource = false;
    // The first driver fills no bed source: a version that needs one is
    // refused there.
    bool refusedByFirstDriver = false;
};

// The row of an F 303 code; codes above 3 take the row of 3. The reader
// refuses negative codes; they get the defaults.
const BedLayerVersionRow& bedLayerVersion(int code);
// The row of the present FlagFracVer.
const BedLayerVersionRow& bedLayerVersion();

// ---------------------------------------------------------------------------
// F 151: the dry-column rules of the transient runs.
// ---------------------------------------------------------------------------
constexpr int kDryColumnRules = 6;  // F 151 codes 0..5; any other code is no rule

struct DryColumnRuleRow {
    int code = -1;
    const char* name = "";
    // The momentum equations of the transient drivers' flow passes add the
    // friction of thin water where the target bed lies above the bed.
    bool thinWaterFriction = false;
    // The flux correction passes over the columns not deeper than
    // TSCMinDepth, and the velocity correction of a single-block grid keeps
    // to the deep columns (3-D with a transient driver only, depth-averaged
    // always).
    bool holdShallowColumns = false;
    // The sediment coefficients of the first transient driver cut off the
    // dry columns.
    bool cutDryColumns = false;
};

// The row of an F 151 code; codes outside 0..5 get the defaults (no rule).
const DryColumnRuleRow& dryColumnRule(int code);
// The row of the present FlagTSCMinDepth.
const DryColumnRuleRow& dryColumnRule();

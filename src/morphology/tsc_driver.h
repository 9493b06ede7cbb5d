// The steps of the transient morphology drivers, each named by its label:
// A1..A11 start-up, T1..T23 one time step, S1..S6 the sweep of one size
// fraction, E1..E7 the end. morphology_tsc runs them in order; its twin with
// the bed-layer equation runs the same steps, and each difference is a named
// field of the driver's row (Variant) that the step is given. The
// quasi-steady driver shares the start-up steps A5, A8 and A9 with a row of
// its own.
#pragma once

#include "grid/cell_volumes.h"
#include "morphology/tsc_steps.h"
#include "sediment/conres.h"

class Log;

namespace tsc {

// ---- What the drivers do differently --------------------------------------
// The geometry volume of the banner (A8).
enum class GeometryVolume {
    Cells,             // the sum of the cell volumes, always logged
    ColumnsForFilling, // the sum of the column volumes, formed and logged for the filling of F 23 only
};

// The start-up that the three drivers share.
struct StartUp {
    const char* name;              // A8: the banner "***** In <name> *****"
    int maxFractions;              // A5: more size fractions are refused
    bool refuseBedSourceVersions;  // A5: the bed-layer versions (F 303) that need a bed source are refused
    GeometryVolume volume;         // A8
    bool clearBoundaryColumns;     // A9: the active layer cleared over the boundary columns too
};

// A movable bed thinner than 1e-20 m at the start (A6).
enum class ThinBed {
    Error,     // ends the run (unless F 302 disables the test); both layers are tested for a sign
    WarnOnce,  // a warning for the first cell; the active (bed) layer alone is tested for a sign
};

// How the bed cells of a sweep are found.
enum class BedCells {
    Rule,           // S6 after the solve (unless FlagGradDLL)
    LayerEquation,  // T10 centre, S2 bed source and bed-load couplings, solved with the bed (S3), no S6
};

// What the bed cell passes on besides its plan neighbours in its bed-load
// centre coefficient (T11).
enum class BedCellPassesOn {
    ColumnAndBed,       // to the cell above and the settling flux to the bed (the bed-cell rule)
    ByBedLayerVersion,  // as the bed-layer version (F 303) says
};

struct Variant {
    StartUp startUp;                  // A5, A8, A9
    bool stampClock;                  // A1: the wall-clock stamp for the flow solver's timing lines
    ThinBed thinBed;                  // A6
    ProbeClock probeClock;            // T4
    bool limitBedKinen;               // T8 exists
    BedCells bedCells;                // T10, T15
    BedCellPassesOn bedCellPassesOn;  // T11
    void (*fractions)();              // T16: the layer fractions where the bed-layer version leaves them to the driver
    bool steepWithQZfunc;             // T20 consults QZfunc
    const char* accountHeader;        // T22: the report's header after the step number
    const char* bedCellsHeader;       // T22: the same where the bed layer is solved alone (the twin only)
};
extern const Variant kFirstDriver;     // morphology_tsc
extern const Variant kBedLayerDriver;  // morphology2_tsc
extern const StartUp kQuasiSteadyStartUp;  // morphology

// ---- Start-up -------------------------------------------------------------
// A1: stime 0, the flow solver's constants, the continuity account reset,
// the wall-clock stamp.
void A1Start(bool stampClock);
// A2: a negative TSCMinDepth replaced by its default.
void A2MinDepth();
// A3: the active-layer limit maxgrain.
void A3MaxGrain();
// A4: with probe records, `timeo` emptied (the log is open).
void A4EmptyTimeo(Log& log);
// A5: the fraction count, the bed-layer version, the side-block warning and
// the blocked boxes of a multi-block grid, as the start-up row says.
void A5Checks(Log& log, const StartUp& s);
// A6: per bed column, i outer and j inner, the movable thickness tested, the
// layer thicknesses set (unless they came from `fracres`) and their signs
// tested; BedMove and bedlevchange cleared.
void A6Columns(Log& log, ThinBed thinBed);
// A7: the horizontal grid-line lengths.
void A7LineLengths();
// A8: the banner, the grid volume and the bed-concentration flags; the log
// is closed. Returns the volume (0 where the row forms none).
double A8Banner(Log& log, const StartUp& s);
// A9: BedFlags[0] 2 clears the active layer.
void A9ClearActive(const StartUp& s);
// A11: the step count N from iterGlobalMax, Iter 1, the counters and the cap
// of S5 at 0.
void A11Counters();

// ---- Time step ------------------------------------------------------------
// T1: FlagPrint by the step counter, as the flow drivers set it per pass.
void T1PrintSwitch();
void T5Advance();
// T7: one outer pass of the flow solver unless Hydrostatic is 2; false when
// it failed (FlagErrorBreak), the driver then returns at once. The driver
// carries the cells' content over the surface it moved (CellVolumes below),
// then keeps the concentrations of the step's start (T6).
bool T7FlowPass();
void T6KeepOld();
void T8LimitBedKinen();
void T9BedSlope();
// T10: coeffe_setup, coeffe_setup2; false when they failed.
bool T10Coefficients();
void T12TimeTerm();
void T13ReferenceConcentration();
void T14ClipReference();
// After T10 with the layer equation: the bed-cell centre coefficient of
// the bed-layer version (F 303 1 and above) in the open bed cells.
void T10BedCentre();
// T11: the bed-load couplings, the bed cell passing on as the row says.
void T11BedLoadCouplings(BedCellPassesOn passesOn);
// T15: iter_morph sweeps of S1..S6 over the fractions; with the layer
// equation the bed source and the bed-load couplings follow S2, the bed
// cells are solved with the equation and there is no S6.
void T15Sweeps(BedCells bedCells);
// T16: the moving-bottom fractions where the bed-layer version asks for
// them, otherwise the driver's `fractions`.
void T16Fractions(void (*fractions)());
void T17SumFractions();
void T18BedLevelChange();
// T19: the bed-level update, which moves the grid (not under F 68 2 or 5);
// the driver carries the cells' content over the move.
void T19BedChange();
// T20: the steep-cell layer reset; QZfunc non-zero skips it when
// `withQZfunc` (the twin does not read QZfunc).
void T20SteepCells(bool withQZfunc);
void T21FluxRenewal();
void T23Results();

// ---- The grid moves -------------------------------------------------------
// After a move of the grid (T7's surface, T19's bed): each cell keeps the
// content it held before, its concentration times the volume `before` over
// the volume now, so that a move creates or loses no sediment and no
// component: each size fraction (and their sum) in the levels 2..top the
// road solves, each water-quality component in the whole column. A cell
// whose volume did not change keeps its value to the bit.
void carryContent(const CellVolumes& before, int top);

// ---- Sweep of fraction l --------------------------------------------------
void S1Prepare();
// S2: the transient term; on the team of F 206 each thread its own planes i.
void S2TimeSource(int l);
// With the layer equation: the bed source of fraction l into its open bed
// cells, stored in BedSource (none with F 303 3 and above).
void S2BedSource(int l);
// With the layer equation: the bed-load couplings of fraction l as the
// couplings of the bed cells (BedLoadVectorFlag above 0).
void S2BedLoadCouplings(int l);
void S3Solve(int l);
// The solve with the layer equation: with the water column (F 303 0) or the
// bed layer alone, as the bed-layer version says.
void S3SolveWithBed(int l);
void S4Floor(int l);
// S5: the cap on the concentrations (SedimentScheme 1). bedBefore: the
// largest bed-cell value of the fraction before the solve.
void S5Cap(int l, double bedBefore);
// The largest bed-cell concentration (k = 2) of fraction l.
double largestBedValue(int l);
// S6: the bed-cell rule of fraction l over every open bed cell.
void S6BedCells(int l);

// The bed-cell rule of one cell, single-block grid: ain what the neighbours
// and the step's storage bring (m3/s), aout what draws on the cell, ap2 the
// cell's centre coefficient, E the supply of the active layer, ceq the
// equilibrium value.
double bedCellValue(double ain, double aout, double ap2, double E, double ceq);

// The bed source of one bed cell (m3/s) by F 303; false when the form
// adds none (F 303 3 and above).
struct BedCellState {
    double A;      // plan area
    double w;      // fall velocity
    double b;      // fraction of the size in the active layer
    double t;      // active-layer thickness
    double c0;     // bed reference concentration
    double c2;     // bed-cell concentration before the solve
    double dt;     // time step
    double C;      // volume fraction of sediment in the bed
    double s;      // the bed cell's centre coefficient without its time term
    int bedVer;    // F 304
    double T = 0.0;     // the bed cell's time term
    double last = 0.0;  // the bed source of the last sweep
};
bool bedSourceRate(int fracVer, const BedCellState& x, double& B);

// ---- End ------------------------------------------------------------------
// E1..E7; what became of the restart files (the caller ends the run after
// the end steps when one could not be written).
RestartFilesWritten EndSteps();

}  // namespace tsc

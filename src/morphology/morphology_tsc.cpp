// The transient morphology driver: per time step one outer pass of the flow
// solver, the sediment coefficients and bed reference concentrations,
// iter_morph sweeps of every size fraction with the bed-cell rule, the layer
// exchange, the bed-level update that moves the grid and the renewed
// boundary velocities and fluxes; at the end the restart, result, grid and
// bed-fraction files. Each step is a function named by its label.
// The twin morphology2_tsc runs the same loop; it solves the bed cell with
// the concentration equation (the steps of tsc_bed_layer.cpp) and differs by
// the named fields of its row, kBedLayerDriver.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "control/constants.h"
#include "control/log.h"
#include "control/print_scan.h"
#include "control/sediment_formulas.h"
#include "control/run_modes.h"
#include "control/state.h"
#include "equations/kernels.h"
#include "equations/parallel.h"
#include "equations/pipeline.h"
#include "equations/state.h"
#include "flow3d/flow3d.h"
#include "flow3d/passes.h"
#include "flow3d/state.h"
#include "grid/grid.h"
#include "grid/geometry.h"
#include "grid/joint_corners.h"
#include "grid/state.h"
#include "sediment/bed_balance.h"
#include "morphology/morphology.h"
#include "morphology/state.h"
#include "morphology/tsc_driver.h"
#include "morphology/tsc_steps.h"
#include "output/plot_grid.h"
#include "output/state.h"
#include "sediment/conres.h"
#include "sediment/end_files.h"
#include "sediment/sediment.h"
#include "sediment/state.h"
#include "surface2d/surface2d.h"
#include "surface2d/surface_shared.h"
#include "run/state.h"

namespace tsc {

const Variant kFirstDriver{
    .startUp = {.name = "morphology_tsc",
                .maxFractions = kSizeClassLimit,
                .refuseBedSourceVersions = true,
                .volume = GeometryVolume::Cells,
                .clearBoundaryColumns = false},
    .stampClock = true,
    .thinBed = ThinBed::Error,
    .probeClock = ProbeClock::Step,
    .limitBedKinen = true,
    .bedCells = BedCells::Rule,
    .bedCellPassesOn = BedCellPassesOn::ColumnAndBed,
    .fractions = morphology_fractions,
    .steepWithQZfunc = true,
    .accountHeader = "Sedim. continuity: In, Out, SuspCh, Bedch., Bedmove, ContDef., MoveDef: (m3, incl. water)",
    .bedCellsHeader = nullptr,
};

// The twin names itself in its banner as the first driver does.
const Variant kBedLayerDriver{
    .startUp = {.name = "morphology_tsc",
                .maxFractions = kBedLayerSizeClassLimit,
                .refuseBedSourceVersions = false,
                .volume = GeometryVolume::Cells,
                .clearBoundaryColumns = false},
    .stampClock = false,
    .thinBed = ThinBed::WarnOnce,
    .probeClock = ProbeClock::FlowPass,
    .limitBedKinen = false,
    .bedCells = BedCells::LayerEquation,
    .bedCellPassesOn = BedCellPassesOn::ByBedLayerVersion,
    .fractions = morphology2_fractions,
    .steepWithQZfunc = false,
    .accountHeader = "Sedim. continuity: In, Out, SuspCh, BedCh., BedMove, ContDef., MoveDef: (m3, incl. water)",
    .bedCellsHeader = "Sedim. continuity over the bed cells (k = 2): In, Out, SuspCh, BedCh., BedMove, ContDef., "
                      "MoveDef: (m3, incl. water)",
};

const StartUp kQuasiSteadyStartUp{
    .name = "morphology",
    .maxFractions = kSizeClassLimit,
    .refuseBedSourceVersions = false,
    .volume = GeometryVolume::ColumnsForFilling,
    .clearBoundaryColumns = true,
};

namespace {

// A multiple of n in the step count, as the driver's cadences test it.
bool stepMultipleOf(double n) { return isMultiple(static_cast<double>(global_iter), n); }

using geometry::cellVolume;

// Mean over the four corner nodes of bed cell (i, j) (across the block
// joints) of the target bed level above the lowest erodible level; with
// `clip` each corner counts 0 or more.
double movableThickness(int i, int j, bool clip) {
    const int di[4] = {0, -1, -1, 0}, dj[4] = {0, 0, -1, -1};
    double t = 0.0;
    for (int n = 0; n < 4; ++n) {
        const geometry::NodeColumn c = jointcorners::cornerNode(i, j, di[n], dj[n]);
        const double d = zval[c.i][c.j][0] - Surfaces[3][c.i][c.j];
        t += clip ? std::max(d, 0.0) : d;
    }
    return 0.25 * t;
}

// The lines on a movable bed thinner than 1e-20 m at cell (i, j): an error
// of the first driver, a warning of the twin.
void thinBedLines(Log& log, int i, int j, double t, bool error) {
    log.write(error ? "Error in specifying the limit of the movable bed/the active layer. The thickness of the "
                      "active layer has to have a physically reasonable positive value\n"
                    : "Warning for specifying the limit of the movable bed/the active layer. The thickness of the "
                      "active layer has to have a physically reasonable positive value\n");
    log.printf("The value for cell (%d,%d) is %lf\n", i, j, t);
    log.write("The thickness of the active layer should normally not be too much lower than the sediment size\n");
    log.write(error ? "If you are using a koomin file, you should lower the vertical values slightly\n"
                    : "If you are using a koomin file, you may consder lowering the vertical values slightly\n");
}

// The active layer up to maxgrain, the inactive layer the rest of t.
void splitLayers(int i, int j, double t) {
    bedgrain[0][i][j] = std::min(maxgrain, t);
    const double rest = t - bedgrain[0][i][j];
    BedGrainOriginal[0][i][j] = rest >= 0.0 ? rest : 0.0;
}

// The largest equilibrium value c0 times the fraction of l in the active
// layer over the open bed cells.
double largestEquilibrium(int l) {
    double m = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            if (OBlok[i][j][2] != 0) m = std::max(m, conc[l][i][j][0] * bedgrain[l][i][j]);
    return m;
}

// What a bed cell costs in point updates (its face balance: a dozen arrays
// read at one level), for the cut of the ordered walk; measured on the
// 56 k-cell flume, some 38 ns a bed cell against 7 to 8 ns a point update.
constexpr int kBedCellUpdates = 5;

// The bed cells in the order i, then j, each reading the new values of the
// cells before it: on the team of F 206 in a pipeline that keeps that order.
void bedCellsSingleBlock(int l) {
    const bool bedLoad = BedLoadVectorFlag > 0;
    auto c = conc[l];
    auto cell = [&](int i, int j) {
        if (OBlok[i][j][2] == 0) return;
        const bedcell::Balance b = bedLoad ? bedcell::bedLoad(l, i, j) : bedcell::single(l, i, j);
        const double ain = b.S + source[i][j][2];
        const double aout = b.R + cellVolume(i, j, 2) / TimeStep;
        const double E = m_armap[i][j] * bedgrain[l][i][j] * bedgrain[0][i][j] * ConvCoef / TimeStep;
        const double ceq = c[i][j][0] * bedgrain[l][i][j];
        c[i][j][2] = bedCellValue(ain, aout, ap[l][i][j][2], E, ceq);
    };
    par::orderedWalk(NoProcessesSolver, xnumber, ynumber, kBedCellUpdates, 1, [&](int i, int j1, int j2, bool) {
        for (int j = j1; j <= j2; ++j) cell(i, j);
    });
}

// Across block joints: the workspace couplings with the joint neighbours,
// and the supply limit of one block, so that a cell gives up no more than
// its active layer holds.
void bedCellsMultiBlock(int l) {
    auto c = conc[l];
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (OBlok[i][j][2] == 0) continue;
            const bedcell::Balance b = bedcell::blocks(l, i, j);
            const double ain = b.S + source[i][j][2];
            const double aout = b.R + cellVolume(i, j, 2) / TimeStep;
            const double E = m_armap[i][j] * bedgrain[l][i][j] * bedgrain[0][i][j] * ConvCoef / TimeStep;
            const double ceq = c[i][j][0] * bedgrain[l][i][j];
            c[i][j][2] = bedCellValue(ain, aout, ap[l][i][j][2], E, ceq);
        }
}

// The flux renewal in the planes k1..k2 (2..znumber in 3-D, 0..0 in the
// depth-averaged model): the boundary cells carry the face fluxes of the
// last flow pass.
void rescaleBoundaryVelocities(int k1, int k2) {
    const int X = xnumber, Y = ynumber;
    if (IONo > 0) {
        const double fs = jFaceFlux(1, k1, k2) / (jFaceDischarge(1, 1, k1, k2) + 1e-15);
        const double fn = jFaceFlux(Y, k1, k2) / (jFaceDischarge(Y, Y + 1, k1, k2) + 1e-15);
        scaleJCells(1, k1, k2, fs);
        scaleJCells(Y + 1, k1, k2, fn);
    }
    double Qi = 0.0, Qo = 0.0;
    for (int j = 2; j <= Y; ++j)
        for (int k = k1; k <= k2; ++k) {
            Qi += flow1[1][j][k];
            Qo += flow1[X][j][k];
        }
    const double Ui = iFaceDischarge(1, 1, k1, k2);
    const double Uo = iFaceDischarge(X, X + 1, k1, k2);
    // A plane without velocity-based discharge keeps its velocities.
    if (std::fabs(Ui) > 1e-100) scaleICells(1, k1, k2, Qi / Ui);
    if (std::fabs(Uo) > 1e-100) scaleICells(X + 1, k1, k2, Qo / Uo);
}

// The step number of the step being taken, as the logs count it.
long long stepNumber() { return static_cast<long long>(global_iter) + 1; }

// A failed step: its line, the status text, the failure noted; the driver
// then ends with the files of a failed run.
void failStep(const char* message, const char* line) {
    logf("%s", line);
    setMessage(message);
    noteNumericalFailure();
}

// A step whose surface left the level the series holds at the upstream node
// line: where that line stands at the level (the surface took it in the
// step), the node line beside it may stand off it by what the level moved in
// the step (from `before`, where the series gave one) and a quarter of the
// depth there; a flow that no longer carries its water stood a metre below a
// level of 1.8 m there while the run went on. False without a level.
bool upstreamLevelLost(bool hadLevel, double before) {
    double h;
    if (!surface_detail::seriesLevelNow(TimeInHinn, h) || xnumber < 3) return false;
    const int Z = znumber;
    const double moved = hadLevel ? std::fabs(h - before) : 0.0;
    double worst = 0.0, allowed = 0.0;
    int at = 0;
    for (int j = 1; j <= ynumber; ++j) {
        if (std::fabs(zval[1][j][Z] - h) > 1e-6) return false;  // the levels are passed over here
        const double off = std::fabs(zval[2][j][Z] - h), room = moved + 0.25 * (h - zval[2][j][1]);
        if (off - room > worst - allowed || at == 0) {
            worst = off;
            allowed = room;
            at = j;
        }
    }
    if (worst <= allowed) return false;
    char line[400];
    std::snprintf(line, sizeof line,
                  "Error, time step %lld: the surface at node (2,%d) stands %f m off the upstream level %f m that the "
                  "series holds, more than the step explains (%f m): the flow no longer carries its water (take "
                  "shorter time steps or more inner iterations of the flow)\n",
                  stepNumber(), at, zval[2][at][Z] - h, h, allowed);
    failStep("Surface left the upstream level", line);
    return true;
}

// A step whose bed change the corners of some bed cells could not take (the
// lines "Error in bed change" of the update) under a surface that moves after
// every step (F 36 1, 2, 3): there a column without room for the deposit, or
// a bed eroded past its floor, is a surface that fell onto the bed or a flow
// that no longer carries its water, and the bed would not hold the sediment
// the account moved. Under a surface that stays, a deposit that reaches it is
// the surface limit of the bed update, which MoveDef keeps.
bool bedChangeFailed() {
    if (bedChangeRests == 0 || FlagTFS < 1 || FlagTFS > 3 || FlagRoof != 1) return false;
    char line[400];
    std::snprintf(line, sizeof line,
                  "Error, time step %lld: the bed change of %d bed cells went beyond what their corners can take (the "
                  "lines \"Error in bed change\" above): the bed would not hold the sediment the step moved (take "
                  "shorter time steps or more inner iterations of the flow, or a deeper erodible bed)\n",
                  stepNumber(), bedChangeRests);
    failStep("Bed change failed", line);
    return true;
}

// Whether water enters the plane through a boundary face of bed column
// (i, j): the upstream or downstream end, or a side.
bool bordersPlaneInflow(int i, int j) {
    return (i == 2 && flow1[1][j][0] > 0.0) || (i == xnumber && flow1[xnumber][j][0] < 0.0) ||
           (j == 2 && flow2[i][1][0] > 0.0) || (j == ynumber && flow2[i][ynumber][0] < 0.0);
}

// A step on the depth-averaged flow whose deposit reached the surface limit
// of the bed update in some columns: the plane does not carry its water over
// a column of the least depth (a fine flume fed six times the coarse load its
// flow carries filled its inflow column, the flow through the choked section
// went to 30 m/s and more, and the sediment account lost 0.5 % of the inflow
// behind status 0), and the bed would not hold what the step moved. The run
// ends at that step, naming the first column and what to change.
bool depositReachedPlaneSurface() {
    if (Flag2Dim != 1 || bedDepositRests == 0) return false;
    const int i = bedDepositRestI, j = bedDepositRestJ;
    const bool inflow = bordersPlaneInflow(i, j);
    char line[700];
    std::snprintf(line, sizeof line,
                  "Error, time step %lld: the deposit of bed column (%d,%d)%s reaches the water surface (the bed "
                  "update keeps the least depth of F 151, %g m) in %d bed cells: the depth-averaged flow does not "
                  "carry its water over so shallow a column, and the bed would not hold the sediment the step moved. "
                  "%s\n",
                  stepNumber(), i, j, inflow ? ", where the water enters," : "", TSCMinDepth, bedDepositRests,
                  inflow ? "The inflow brings more sediment than the flow carries there (the factor of \"Corr. "
                           "between calc. and given inflow\" above 1), which settles in the first cells: give a "
                           "smaller load (I, timei)"
                         : "More sediment settles there than the flow carries on: give a smaller load (I, timei) or "
                           "fewer steps");
    failStep("Deposit reached the surface", line);
    return true;
}

}  // namespace

// ---- Start-up -------------------------------------------------------------

void A1Start(bool stampClock) {
    stime = 0.0;
    tscAccountReset();
    if (stampClock) otime[0] = omp_get_wtime();
}

void A2MinDepth() { defaultMinDepth(); }

void A3MaxGrain() {
    for (int l = 1; l <= lnumber; ++l) maxgrain = std::max(maxgrain, gsize[l]);
    if (FlagMaxgrainRead == 1) maxgrain = maxgrainRead;
}

void A4EmptyTimeo(Log& log) {
    if (TimePrintNo <= 0) return;
    FILE* fp = std::fopen("timeo", "w");
    if (!fp) {
        log.close();  // its lines before this one
        failf(-3, "cannot open file 'timeo' \n");
    }
    closeWritten(fp, "timeo");
}

void A5Checks(Log& log, const StartUp& s) {
    auto refuse = [&log](int code, const char* line) {
        log.write(line);
        log.close();
        endRun(code);
    };
    if (lnumber > s.maxFractions) refuse(1, "Error- Increase nsm in osimorp and recompile\n");
    // A bed-layer version whose fractions read the bed source that only the
    // driver with the bed-layer equation fills: every bed change would be 0
    // while the bed-cell rule takes sediment from the bed.
    if (s.refuseBedSourceVersions && bedLayerVersion().refusedByFirstDriver)
        refuse(1, "Error for F 303 in control\n");
    if (SedSourceNo > 0 && lnumber > 1) {
        log.write("Warning, bed grain size distribution can not be \n");
        log.write("recalculated for sediments flowing into the side block\n\n");
    }
    if (MBNo > 0 && OutBlockNo > 0)
        refuse(1, "Error, Outblocking of elements can not be done for Multi-Block domain\n");
    // The bed-load couplings are formed between the plain neighbours of one
    // block: across a joint they would couple a joint row to the closed end
    // of the block before it.
    if (MBNo > 0 && BedLoadVectorFlag > 0)
        log.write("Warning, F 78: a grid of blocks (W 3) moves no bed load between its bed cells; they exchange "
                  "sediment by the couplings of the suspended load, across the joints\n");
}

void A6Columns(Log& log, ThinBed thinBed) {
    const bool warnOnce = thinBed == ThinBed::WarnOnce;
    bool warned = false;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            BedMove[i][j] = 0.0;
            const double t = movableThickness(i, j, false);
            if (warnOnce) {
                // A thin movable bed is named once, for its first cell.
                if (t < 1e-20 && !warned) {
                    thinBedLines(log, i, j, t, false);
                    warned = true;
                }
            } else if (t < 1e-20 && FlagDisableKoomintest == 0) {
                thinBedLines(log, i, j, t, true);
                log.close();
                endRun(1);
            }
            if (FlagReadFracres != 1) splitLayers(i, j, t);
            for (int l = 0; l <= lnumber; ++l) bedlevchange[l][i][j] = 0.0;
            if (bedgrain[0][i][j] < 0.0) {
                log.printf(warnOnce ? "Error, startup, negative bed layer at i,j=%d %d\n"
                                    : "Error, startup, negative active bed layer at i,j=%d %d\n",
                           i, j);
                log.close();
                endRun(-44);
            }
            // Under the warning the active layer alone is tested.
            if (!warnOnce && BedGrainOriginal[0][i][j] < 0.0) {
                log.printf("Error, startup, negative inactive bed layer at i,j=%d %d\n", i, j);
                log.close();
                endRun(-45);
            }
        }
}

void A7LineLengths() { gridLineLengths(); }

double A8Banner(Log& log, const StartUp& s) {
    log.printf("\n ***** In %s **********\n\n", s.name);
    double V = 0.0;
    if (s.volume == GeometryVolume::Cells) {
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) V += cellVolume(i, j, k);
        log.printf("Volume of geometry: %e qubic meters\n", V);
    } else if (FillPart > 1e-10) {
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                double H = 0.0;  // half the column's depth
                for (int k = 2; k <= znumber; ++k) H += m_dist_z[i][j][k];
                V += 2.0 * m_armap[i][j] * H;
            }
        log.printf("Volume of geometry: %e qubic meters\n", V);
    }
    log.printf("Bed concentration flags: %d %d %d %d %d %d\n", BedFlags[0], BedFlags[1], BedFlags[2], BedFlags[3],
               BedFlags[4], BedFlags[5]);
    log.close();
    return V;
}

void A9ClearActive(const StartUp& s) {
    if (BedFlags[0] != 2) return;
    const int m = s.clearBoundaryColumns ? 1 : 0;
    for (int l = 0; l <= lnumber; ++l)
        for (int i = 2 - 2 * m; i <= xnumber + m; ++i)
            for (int j = 2 - 2 * m; j <= ynumber + m; ++j) bedgrain[l][i][j] = 0.0;
}

void A11Counters() {
    tscSteps = iterGlobalMax;
    Iter = 1;
    global_iter = 0;
    tscCyclicCount = 0;
    tscCap = 0.0;
}

// ---- Time step ------------------------------------------------------------

void T1PrintSwitch() { flowpass::passPrintFlag(global_iter, false, 100.0); }

void T5Advance() { stime += TimeStep; }

void T6KeepOld() {
    for (int l = 1; l <= lnumber; ++l)
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) conc_old[l][i][j][k] = conc[l][i][j][k];
}

bool T7FlowPass() {
    if (Hydrostatic == 2) return true;
    iterGlobalMax = Iter;
    if (Flag2Dim == 0)
        runTasks.WaterSolve();
    else
        runTasks.WaterSolve2D();
    if (FlagErrorBreak == 1) return false;
    // A flow that holds a value that is not finite is a numerical failure
    // too, though no solver found one: the run stops at this step instead of
    // carrying it on to the bed and to its end files.
    char step[40];
    std::snprintf(step, sizeof step, "time step %lld", stepNumber());
    PrintScan scan(step, " after the flow of %s");
    scanFlow(scan, {1, xnumber + 1}, {1, ynumber + 1}, {0, znumber + 1}, true);
    return FlagErrorBreak != 1;
}

void T8LimitBedKinen() {
    if (FlagBedshearGrad != 1) return;
    const int X = xnumber, Y = ynumber;
    for (int i = 2; i <= X; ++i) {
        kinen[i][Y][2] = std::min(kinen[i][Y][2], kinen[i][Y - 1][2]);
        kinen[i][2][2] = std::min(kinen[i][2][2], kinen[i][3][2]);
    }
    for (int j = 2; j <= Y; ++j) {
        kinen[X][j][2] = std::min(kinen[X][j][2], kinen[X - 1][j][2]);
        kinen[2][j][2] = std::min(kinen[2][j][2], kinen[3][j][2]);
    }
}

void T9BedSlope() {
    const SedimentFormulaRow* formula = sedimentFormula();
    if (FlagBedslopeCorrection == 1 && formula && formula->slopeFactorsBefore) runTasks.bedslope_corr();
}

bool T10Coefficients() {
    runTasks.coeffe_setup();
    runTasks.coeffe_setup2();
    return FlagErrorBreak != 1;
}

void T12TimeTerm() {
    for (int l = 1; l <= lnumber; ++l)
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) ap[l][i][j][k] += cellVolume(i, j, k) / TimeStep;
}

void T13ReferenceConcentration() { bedReferenceConcentration(); }

void T14ClipReference() {
    Log log;
    for (int l = 1; l <= lnumber; ++l)
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                if (conc[l][i][j][0] > 0.5) {
                    log.printf("Warning for unstability in TSC method: conc(%d,%d,%d,2)=%e\n", l, i, j, conc[l][i][j][0]);
                    conc[l][i][j][0] = 0.5;
                }
    log.close();
    char text[100];
    std::snprintf(text, sizeof text, "Time, %lf sec.", stime);
    setMessage(text);
}

void T11BedLoadCouplings(BedCellPassesOn passesOn) {
    if (passesOn == BedCellPassesOn::ColumnAndBed) {
        tscBedLoadCouplings({1.0, 1.0});
        return;
    }
    const BedLayerVersionRow& version = bedLayerVersion();
    tscBedLoadCouplings({version.centreUpward ? 1.0 : 0.0, version.centreSettling});
}

void T15Sweeps(BedCells bedCells) {
    const bool equation = bedCells == BedCells::LayerEquation;
    for (int n = 0; n < iter_morph; ++n)
        for (int l = 1; l <= lnumber; ++l) {
            S1Prepare();
            S2TimeSource(l);
            if (equation) {
                S2BedSource(l);
                S2BedLoadCouplings(l);
            }
            const double bedBefore = SedimentScheme == 1 ? largestBedValue(l) : 0.0;
            if (equation)
                S3SolveWithBed(l);
            else
                S3Solve(l);
            S4Floor(l);
            S5Cap(l, bedBefore);
            // The equation has solved the bed cells.
            if (!equation && FlagGradDLL < 1) S6BedCells(l);
        }
}

void T16Fractions(void (*fractions)()) {
    if (bedLayerVersion().fractions == LayerFractions::MovingBottom)
        morphology2_fractions1();
    else
        fractions();
}

void T17SumFractions() { sumSedimentFractions(); }

void T18BedLevelChange() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            double s = 0.0;
            for (int l = 1; l <= lnumber; ++l) s += bedlevchange[l][i][j];
            bedlevchange[0][i][j] = AccBedChange * s;
        }
    bedStepApplied = false;  // the step's change, for the bed update after it
}

void T19BedChange() {
    if (Hydrostatic != 2 && Hydrostatic != 5) runTasks.bedchange();
}

void T20SteepCells(bool withQZfunc) {
    if (IterAvalanche < 1 || IterAvalanche > 199) return;
    if (withQZfunc && QZfunc != 0) return;
    const double cc = std::cos(std::atan(AngleAvalanche));
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            if (m_vec_z[i][j][2][2] < cc) splitLayers(i, j, movableThickness(i, j, true));
}

void T21FluxRenewal() {
    if (Flag2Dim != 1) {
        rescaleBoundaryVelocities(2, znumber);
        boundary();
        waterflow();
    } else {
        rescaleBoundaryVelocities(0, 0);
        boundary2D();
        waterflow2D();
        // The levels, which the sediment and the result files read, carry
        // the renewed plane as the 3-D road's renewed faces do.
        levelFluxesFromPlane();
    }
}

void T23Results() {
    if (FlagInterpolVal == 19)
        runTasks.sprintflow();
    else if (Hydrostatic == 2 && PrintRes != 0 && stepMultipleOf(PrintRes))
        runTasks.sprintflow();
    global_iter += 1;
}

// ---- The grid moves -------------------------------------------------------

void carryContent(const CellVolumes& before, int top) {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= top; ++k) {
                const double r = before.contentRatio(i, j, k);
                if (r == 1.0) continue;
                for (int l = 0; l <= lnumber; ++l) conc[l][i][j][k] *= r;
            }
    if (runTasks.carryComponents) runTasks.carryComponents(before);
}

// ---- Sweep of fraction l --------------------------------------------------

void S1Prepare() { clearSedimentSource(); }

void S2TimeSource(int l) {
    // One body per plane i serves the serial path and the team of F 206, so
    // that every cell gets the same arithmetic whatever the team.
    const int Y = ynumber, Z = znumber;
    const double dt = TimeStep;
    par::forPlanes(NoProcessesSolver, [l, Y, Z, dt](int i) {
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= Z; ++k) source[i][j][k] += cellVolume(i, j, k) / dt * conc_old[l][i][j][k];
    });
}

void S3Solve(int l) { solveSedimentFraction(l); }

void S4Floor(int l) { floorFraction(l); }

double largestBedValue(int l) {
    double m = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) m = std::max(m, conc[l][i][j][2]);
    return m;
}

void S5Cap(int l, double bedBefore) {
    if (SedimentScheme != 1) return;
    double cap = tscCap;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) cap = std::max(cap, conc[l][1][j][k]);
    // The suspended cells are solved between the inflow, the bed cells and
    // the equilibrium values: a clear-water inflow must not cap the sediment
    // that the bed gives up.
    cap = std::max({cap, bedBefore, largestEquilibrium(l)});
    tscCap = cap;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) conc[l][i][j][k] = std::min(conc[l][i][j][k], cap);
}

double bedCellValue(double ain, double aout, double ap2, double E, double ceq) {
    const double v = std::max(ain / ap2, std::min((E + ain) / aout, ceq));
    return v < 1e-30 ? 0.0 : v;
}

void S6BedCells(int l) {
    if (MBNo > 0)
        bedCellsMultiBlock(l);
    else
        bedCellsSingleBlock(l);
}

// ---- End ------------------------------------------------------------------

namespace {

// The result, grid and bed files of the end: the flow's result (also beside
// the results of F 48), koosurf, xcyc and bedfrac.new.
void endResultFiles() {
    runTasks.sprintflow();
    runTasks.writespider();
    if (FlagInterpolVal > 0) {
        const int kept = FlagInterpolVal;
        FlagInterpolVal = 0;
        runTasks.sprintflow();
        FlagInterpolVal = kept;
    }
    tscBedFracFile();
}

// The end files after a numerical failure of a time step: the restart and
// grid files keep what they held, each with its line in `boogie`, and the
// reports are written, for finding the fault.
void endFilesAfterFailure() {
    (void)writeConRes();
    endResultFiles();
    gFlagSedim = 0;
}

}  // namespace

RestartFilesWritten EndSteps() {
    std::snprintf(mc_v2, sizeof mc_v2, "Max time %lf sec.", stime);
    setMessage("Sediment calculation finished");
    Log log;
    tscEndBedMoves(log);
    std::fflush(log.file());
    // Every end file is checked before the first is replaced: a value that
    // is not finite in one keeps them all.
    checkEndFiles(kAllEndFiles);
    const RestartFilesWritten written = writeConRes();
    char failure[sizeof mc_message];
    std::memcpy(failure, mc_message, sizeof failure);
    logConResWritten(written);
    tscEndTotalChange(log);
    log.close();
    endResultFiles();
    gFlagSedim = 0;
    if (written.failed) setMessage(failure);
    return written;
}

namespace {

// The cells of the account: the bed cells where the bed layer is solved
// alone, the whole water column otherwise.
AccountScope accountScope(const Variant& v) {
    if (v.bedCells == BedCells::LayerEquation && bedLayerVersion().solve == BedSolve::BedLayerAlone)
        return {2, v.bedCellsHeader};
    return {znumber, v.accountHeader};
}

// One call of a transient driver: the start-up, N time steps, the end.
void runTransient(const Variant& v) {
    const AccountScope account = accountScope(v);
    A1Start(v.stampClock);
    A2MinDepth();
    A3MaxGrain();
    {
        Log log;
        // A run refused by the checks leaves the `timeo` of an earlier run as it was.
        A5Checks(log, v.startUp);
        A6Columns(log, v.thinBed);
        A4EmptyTimeo(log);
        A7LineLengths();
        A8Banner(log, v.startUp);
    }
    A9ClearActive(v.startUp);
    tscAccountStart(account);  // A10
    A11Counters();
    tscInflowStart();

    CellVolumes moved;
    while (global_iter < tscSteps) {
        T1PrintSwitch();
        tscTimeSeries();      // T2
        tscCyclicFeedback();  // T3
        tscProbeLine(v.probeClock);  // T4
        double levelBefore = 0.0;
        const bool hadLevel = surface_detail::seriesLevelNow(TimeInHinn, levelBefore);
        T5Advance();
        moved.keep();
        if (!T7FlowPass() || upstreamLevelLost(hadLevel, levelBefore)) return endFilesAfterFailure();
        carryContent(moved, account.top);
        tscHoldInflowLoad();
        T6KeepOld();
        if (v.limitBedKinen) T8LimitBedKinen();
        T9BedSlope();
        // The coefficients see the water each cell stored in the flow pass.
        volumesBeforeFlowPass = moved;
        const bool formed = T10Coefficients();
        volumesBeforeFlowPass = CellVolumes{};
        if (!formed) return endFilesAfterFailure();
        if (v.bedCells == BedCells::LayerEquation) T10BedCentre();
        if (BedLoadVectorFlag > 0 && MBNo == 0) T11BedLoadCouplings(v.bedCellPassesOn);  // none on blocks (A5)
        T12TimeTerm();
        T13ReferenceConcentration();
        T14ClipReference();
        T15Sweeps(v.bedCells);
        tscAccountFluxes(account);
        if (!tscSuspensionWithinOne()) return endFilesAfterFailure();
        T16Fractions(v.fractions);
        T17SumFractions();
        T18BedLevelChange();
        moved.keep();
        T19BedChange();
        carryContent(moved, account.top);
        if (bedChangeFailed() || depositReachedPlaneSurface()) return endFilesAfterFailure();
        T20SteepCells(v.steepWithQZfunc);
        T21FluxRenewal();
        tscAccountStep(account);  // T22
        T23Results();
    }
    // The restart state is lost when its files could not be written: the
    // run ends after the other end files, its last line naming the first.
    const RestartFilesWritten written = EndSteps();
    if (written.failed) endWithFileError(written.failed, written.failedAs);
}

}  // namespace
}  // namespace tsc

void morphology_tsc() { tsc::runTransient(tsc::kFirstDriver); }

// The twin solves the bed cell with the concentration equation: with the
// water column (F 303 0) or as a plan equation of the bed layer.
void morphology2_tsc() { tsc::runTransient(tsc::kBedLayerDriver); }

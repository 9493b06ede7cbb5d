// Entry point and run driver.
#include <cmath>
#include <cstdio>
#include <iterator>

#include "control/cfile.h"
#include "control/control.h"
#include "control/state.h"
#include "control/constants.h"
#include "control/input_text.h"
#include "control/readers.h"
#include "control/grid_sizes.h"
#include "control/log.h"
#include "control/record_scan.h"
#include "control/whole_file.h"
#include "control/run_modes.h"
#include "sediment/end_files.h"
#include "sediment/state.h"
#include "flow3d/flow3d.h"
#include "grid/grid.h"
#include "morphology/morphology.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "surface2d/surface2d.h"
#include "waterquality/waterquality.h"
#include "run/driver.h"
#include "run/engine.h"
#include "run/state.h"

namespace {

// Letter X: the grid files read, and the nodes read take effect: the cell
// geometry is renewed, and the flow field, computed on the old nodes, gets
// its boundary fitted at the next flow call.
void readGridFiles() {
    ReadXCYC();
    metric();
    smetric();
    FlagFieldRefit = 1;
}

// The task of run letter S: the driver of the run mode (F 37), in the order
// of MorphologyDriver.
void (*morphologyDriver(MorphologyDriver driver))() {
    void (*const drivers[])() = {runTasks.morphology, runTasks.morphology_tsc, runTasks.morphology2_tsc};
    static_assert(std::size(drivers) == static_cast<std::size_t>(MorphologyDriver::TransientBedLayer) + 1);
    return drivers[static_cast<int>(driver)];
}

}  // namespace

RunTasks defaultRunTasks() {
    return RunTasks{::WaterSolve,   ::WaterSolve2D,   ::bedchange,   ::bedslope_corr,  ::coeffe_setup,
                    ::coeffe_setup2, ::suspinit,      ::sprintflow,  ::writespider,    ::Components,
                    ::readres,      ::morphology,     ::morphology_tsc, ::morphology2_tsc, ::initial,
                    readGridFiles};
}


namespace {

// Bounding box of the E points of `geodata`; false when it holds no readable
// point. A coordinate that is not finite ends the run (-1).
bool geodataExtent(FILE* geo, double& xmin, double& xmax, double& ymin, double& ymax) {
    xmin = ymin = 1e20;
    xmax = ymax = -1e20;
    bool any = false;
    const NonFiniteRefusal refusal(-1, "Error in file 'geodata': ");
    for (long n = 0; n < 100000000L; ++n) {
        const int c = std::fgetc(geo);
        if (endOfScan(c)) break;
        if (c != 'E') continue;
        double x, y;
        if (readDoubles(geo, {&x, &y}) != 2) break;
        any = true;
        if (x < xmin) xmin = x;
        if (x > xmax) xmax = x;
        if (y < ymin) ymin = y;
        if (y > ymax) ymax = y;
    }
    return any;
}

// A run that ends normally (its cycles done, or letter A) after a numerical
// failure of a solver ends with 3, its last line naming the first failure.
void endIfSolverFailed() {
    if (FlagErrorBreak != 1) return;
    if (FailureMessage[0] == '\0') noteNumericalFailure();  // a flag set without the note
    logf("Run ended after a numerical failure: %s\n", FailureMessage);
    endRun(3);
}

}  // namespace

void writeDefaultGrid() {
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0, bed = 0.0;
    File geo(std::fopen("geodata", "r"));
    if (geo) {
        // The run's log begins here (the reader of `control` begins it again):
        // a refusal of `geodata` is its one line, not one behind an old run's.
        { Log fresh(Log::Create); }
        const bool any = geodataExtent(geo.get(), xmin, xmax, ymin, ymax);
        geo.reset();
        // Without a readable point there is no extent to span: write no grid,
        // so that the reader of `control` reports the missing `koordina`.
        if (!any) return;
        // The last grid line of each direction, and with it every one, has a
        // finite coordinate: no `koordina` holds a number that is not.
        auto spans = [](double lo, double hi, int n) {
            return n < 2 || std::isfinite(lo + ((n - 1) * (hi - lo)) / (n - 1));
        };
        if (!spans(xmin, xmax, xnumber) || !spans(ymin, ymax, ynumber))
            failf(-1, "Error in file 'geodata': its points span more than the coordinates of a grid can hold\n");
    } else {
        xdial = 10.0;
        ydial = 5.0;
        zdial = 0.0;
        xmax = xdial;
        ymax = ydial;
        bed = zdial;
    }
    // Written whole: a full disk leaves no part of a grid that the next run
    // would read. The extent checked above keeps every coordinate finite.
    WholeFile out("koordina");
    // A single grid line in i or j spans nothing, and sizes whose arrays
    // cannot be formed would only write a huge file: the file stays empty and
    // the reader of `control` refuses the sizes of G 1.
    if (out.file() && xnumber >= 2 && ynumber >= 2 && gridSizesIndexable(xnumber, ynumber, znumber)) {
        for (int i = 1; i <= xnumber; ++i)
            for (int j = 1; j <= ynumber; ++j) {
                const double x = xmin + ((i - 1) * (xmax - xmin)) / (xnumber - 1);
                const double y = ymin + ((j - 1) * (ymax - ymin)) / (ynumber - 1);
                std::fprintf(out.file(), "%d %d %lf %lf %lf\n", i, j, x, y, bed);
            }
    }
    // One that cannot be opened is reported by the reader of `control` as a
    // missing grid; one that cannot be written whole ends the run here.
    const FileOutcome outcome = out.commit();
    if (outcome == FileOutcome::Unwritten) {
        { Log fresh(Log::Create); }
        failFile("koordina", outcome);
    }
}

int quirdMain() {
    FlagStart = 0;
    gFlagRead = gFlagWriteX = gFlagWriteR = gFlagFlow = gFlagSedim = gFlagInit = gFlagMap = 0;
    gFlagContour = gFlagLong = gFlagVerifyProfile = gFlagVerifyMap = gFlagCross = gFlagAnim = 0;
    gFlag3D = gFlagColorMap = gFlagVectorColorMap = gFlagVectorColorMap3D = gFlagTemp = gFlagComp = 0;
    FlagGridChange = 0;
    SetArraysZero();
    FlagStart = 1;

    // The default `control` and `koordina` are written only where there is no
    // file: one that is there but cannot be read is left as it is.
    // Both are looked at before either default is written.
    const InputState control = inputState("control");
    const InputState koordina = inputState("koordina");
    if (control != InputState::Readable && control != InputState::Absent) refuseUnreadable("control");
    if (koordina != InputState::Readable && koordina != InputState::Absent) refuseUnreadable("koordina");
    if (control == InputState::Readable) {
        preReadG1("control");
    } else {
        ManningInit = 50.0;
        discharge = 1.0;
        level = 1.0;
        xnumber = ynumber = znumber = 4;
        lnumber = 1;
        writeControlMin();
    }
    if (koordina == InputState::Absent) writeDefaultGrid();
    // Status 0 for a run whose cycles are done; 1 for a driver that returned
    // early (a faulty `timei`, whose lines end `boogie`, or an S that left no
    // concentration field).
    const bool completed = Initial();
    endIfSolverFailed();
    return completed ? 0 : 1;
}

bool startupSequence() {
    kread();
    checkRunString();
    noteUnusedZoneFiles();
    checkZoneFiles();
    if (FlagRoof != 0)
        initial();
    else
        initial_tunnel();
    MultiBlockInit();
    smetric();
    startup();
    // Every letter may form fluxes, coefficients or wall laws first (Q, I or
    // S without a W before them), not only the flow solvers.
    deriveSolverConstants();
    gFlagInit = 1;
    if (transientRun() && ReadTimes() != 0) return false;
    return true;
}

bool runStringLoop() {
    for (int cycle = 1; cycle <= IterF2; ++cycle) {
        for (int n = 0; n < kRunLetters; ++n) {
            switch (run[n]) {
            case 'A':
                endIfSolverFailed();
                endRun(0);
            case 'B':
                // The bed moved the grid under the flow field: the next flow
                // call fits the field's boundary to it, as after letter X.
                runTasks.bedchange();
                FlagFieldRefit = 1;
                break;
            case 'D':
                gFlagFlow = 1;
                runTasks.WaterSolve2D();
                gFlagFlow = 0;
                break;
            case 'I':
                gFlagSedim = 1;
                FlagInitSedim = 1;
                runTasks.bedslope_corr();
                runTasks.coeffe_setup();
                runTasks.coeffe_setup2();
                runTasks.suspinit();
                gFlagSedim = 0;
                break;
            case 'M':
                gFlagWriteR = 1;
                // `result`, `koosurf` and `xcyc` are kept together: a grid
                // that is not finite keeps `result` too (a flow field that is
                // not is found by the first file that prints it).
                checkEndFiles(kGridEndFiles);
                runTasks.sprintflow();
                runTasks.writespider();
                gFlagWriteR = 0;
                break;
            case 'Q':
                gFlagComp = 1;
                runTasks.Components();
                gFlagComp = 0;
                break;
            case 'R':
                if (cycle <= 2) {
                    gFlagRead = 1;
                    runTasks.readres();
                    gFlagRead = 0;
                }
                break;
            case 'S':
                gFlagSedim = 1;
                FlagSedimDial = 0;
                morphologyDriver(runMode().driver)();
                if (conc.isNull()) return false;
                gFlagSedim = 0;
                if (FlagErrorBreak == 1) return false;
                break;
            case 'V':
                if (FlagRoof != 0) runTasks.initial();
                break;
            case 'W':
                gFlagFlow = 1;
                if (Flag2Dim != 0)
                    runTasks.WaterSolve2D();
                else
                    runTasks.WaterSolve();
                gFlagFlow = 0;
                break;
            case 'X':
                runTasks.ReadXCYC();
                break;
            default:
                break;
            }
        }
    }
    return true;
}

bool Initial() {
    if (!startupSequence()) return false;
    if (!runStringRunsALetter()) {
        noteIdleRunString();
        return true;
    }
    if (IterF2 < 1) return true;
    return runStringLoop();
}

void show() {}

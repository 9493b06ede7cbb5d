// Entry point and run driver.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "control/cfile.h"
#include "control/control.h"
#include "control/geodata_points.h"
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
    {
        Log log;
        checkPlanCells(log);
    }
    metric();
    smetric();
    FlagFieldRefit = std::max(FlagFieldRefit, 1);  // a field read by R stays one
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
                    readGridFiles,  ::carryComponents};
}


namespace {

// The text of the default `koordina`: one line "i j x y bed" per node, i
// outer, evenly spaced grid lines from (x0, y0) to (x1, y1), a flat bed.
struct DefaultGridText {
    std::string text;
    bool spans = true;   // every grid line lies beyond the one before, as written
    bool finite = true;  // every coordinate as written is finite
};
DefaultGridText defaultGridText(double x0, double x1, double y0, double y1, double bed) {
    DefaultGridText g;
    // A single grid line in i or j spans nothing, and sizes whose arrays
    // cannot be formed would only write a huge file: the file stays empty and
    // the reader of `control` refuses the sizes of G 1.
    if (xnumber < 2 || ynumber < 2 || !gridSizesIndexable(xnumber, ynumber, znumber)) return g;
    std::vector<double> xs, ys;
    char line[1600];  // five numbers of "%lf", each up to 320 characters
    auto written = [&](double v) {
        std::snprintf(line, sizeof line, "%lf", v);
        return std::strtod(line, nullptr);
    };
    for (int i = 1; i <= xnumber; ++i) xs.push_back(written(x0 + ((i - 1) * (x1 - x0)) / (xnumber - 1)));
    for (int j = 1; j <= ynumber; ++j) ys.push_back(written(y0 + ((j - 1) * (y1 - y0)) / (ynumber - 1)));
    for (const std::vector<double>* v : {&xs, &ys})
        for (std::size_t n = 0; n < v->size(); ++n) {
            if (!std::isfinite((*v)[n])) g.finite = false;
            if (n > 0 && !((*v)[n] > (*v)[n - 1])) g.spans = false;
        }
    // The plan area and the diagonal of the grid must be numbers too: the
    // cell geometry squares and multiplies the lengths.
    const double dx = xs.back() - xs.front(), dy = ys.back() - ys.front();
    if (!std::isfinite(dx * dy) || !std::isfinite(dx * dx + dy * dy)) g.finite = false;
    if (!g.finite || !g.spans) return g;
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            std::snprintf(line, sizeof line, "%d %d %lf %lf %lf\n", i, j, xs[static_cast<std::size_t>(i - 1)],
                          ys[static_cast<std::size_t>(j - 1)], bed);
            g.text += line;
        }
    return g;
}

// The extent of the points of `geodata`, read whole or refused (-1) by the
// rule of every reader of the file (a point that does not convert or is
// short), and refused too for no point at all, or points that span no area
// (one point, points on a line along x or y, all at one place) or more than a
// grid's coordinates can hold. Refused before any file is written.
DefaultGridText geodataGrid(InputText& text) {
    double xmin = 1e20, ymin = 1e20, xmax = -1e20, ymax = -1e20;
    long points = 0;
    GeodataPoints reader(text);
    GeodataPoint p;
    while (reader.next(p)) {
        ++points;
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    if (points == 0) failf(-1, "Error in file 'geodata': it holds no point (E x y z) for the default grid\n");
    DefaultGridText g = defaultGridText(xmin, xmax, ymin, ymax, 0.0);
    if (!g.finite) failf(-1, "Error in file 'geodata': its points span more than the coordinates of a grid can hold\n");
    if (!g.spans)
        failf(-1, "Error in file 'geodata': its %ld points span no area for a grid of %d x %d lines (x %g to %g, y %g to %g)\n",
              points, xnumber, ynumber, xmin, xmax, ymin, ymax);
    return g;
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

namespace {

// The grid sizes of a user's `koordina` for the default `control`: the
// largest node indices of its lines. A line that names no node (two integer
// indices first) leaves them unknown, and the run is refused.
void sizesFromKoordina() {
    InputText t;
    readInputText("koordina", t, -4, "cannot read file 'koordina'");
    long long X = 0, Y = 0;
    TextLine line;
    while (nextTextLine(t, line)) {
        const char* p = line.text.c_str();
        long long i = 0, j = 0;
        if (!readLineIndex(p, i) || !readLineIndex(p, j) || i < 1 || j < 1 || i > 100000 || j > 100000) {
            X = Y = 0;
            break;
        }
        X = std::max(X, i);
        Y = std::max(Y, j);
    }
    if (X < 1 || Y < 1)
        failBeforeLog(1, "Error, no G 1 data set: the grid sizes are missing",
                      "Error, no G 1 data set: there is no file 'control', and the grid sizes cannot be taken from "
                      "'koordina' (a line that is not \"i j x y bed\"): write a control with G 1");
    xnumber = static_cast<int>(X);
    ynumber = static_cast<int>(Y);
}

}  // namespace

std::string defaultGrid() {
    InputText geodata;
    // The run's log begins here (the reader of `control` begins it again): a
    // refusal of `geodata` is its one line, not one behind an old run's.
    if (inputState("geodata") != InputState::Absent) {
        { Log fresh(Log::Create); }
        readGeodataText(geodata);
        return geodataGrid(geodata).text;
    }
    xdial = 10.0;
    ydial = 5.0;
    zdial = 0.0;
    return defaultGridText(0.0, xdial, 0.0, ydial, zdial).text;
}

namespace {

// Returns true when the file is written.
bool writeGridText(const std::string& text) {
    // Written whole: a full disk leaves no part of a grid that the next run
    // would read.
    WholeFile out("koordina");
    if (out.file()) std::fputs(text.c_str(), out.file());
    // One that cannot be opened is reported by the reader of `control` as a
    // missing grid; one that cannot be written whole ends the run here.
    const FileOutcome outcome = out.commit();
    if (outcome == FileOutcome::Unwritten) {
        { Log fresh(Log::Create); }
        failFile("koordina", outcome);
    }
    return outcome == FileOutcome::Written;
}

}  // namespace

void writeDefaultGrid() { writeGridText(defaultGrid()); }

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
        // Beside a user's grid the default control takes its sizes: the run
        // never computes on a corner of it.
        if (koordina == InputState::Readable) sizesFromKoordina();
    }
    // The default grid is formed (and `geodata` checked) before any file is written.
    const std::string grid = koordina == InputState::Absent ? defaultGrid() : std::string();
    defaultGridFromGeodata = koordina == InputState::Absent && inputState("geodata") != InputState::Absent;
    if (control != InputState::Readable) {
        defaultControlPending = true;  // a control cut by a failed write goes as well
        writeControlMin();
    }
    // Until the run has taken the grid it wrote, a failure removes it again.
    if (koordina == InputState::Absent) defaultGridPending = writeGridText(grid);
    // Status 0 for a run whose cycles are done; 1 for a driver that returned
    // early (a faulty `timei`, whose lines end `boogie`, or an S that left no
    // concentration field).
    const bool completed = Initial();
    endIfSolverFailed();
    return completed ? 0 : 1;
}

bool startupSequence() {
    kread();
    // The grid generator's letter ends every run before any file is written.
    endIfGridGeneratorLetter();
    checkRunString();
    noteUnusedZoneFiles();
    noteSettingsWithoutEffect();
    keepConduitRoof();
    noteSurfaceOfReadFlow();
    if (defaultGridFromGeodata)
        logf("Warning, geodata: the default koordina spans the extent of its points with a flat bed at 0 m; the "
             "levels of the points are not used (no run interpolates them onto the grid: koordina gives the bed)\n");
    checkZoneFiles();
    // The plan cells before any geometry is built from them (the initial
    // state measures its cross-sections on them).
    {
        Log log;
        checkPlanCells(log);
    }
    if (FlagRoof != 0)
        initial();
    else
        initial_tunnel();
    MultiBlockInit();
    smetric();
    startup();
    defaultGridPending = false;  // the grid and control the run wrote are taken: they stay
    defaultControlPending = false;
    // Every letter may form fluxes, coefficients or wall laws first (Q, I or
    // S without a W before them), not only the flow solvers.
    deriveSolverConstants();
    gFlagInit = 1;
    if (transientRun()) {
        if (ReadTimes() != 0) return false;
        checkTimeSeries();
        noteHeldOutletLevel();
    }
    return true;
}

bool runStringLoop() {
    for (int cycle = 1; cycle <= IterF2; ++cycle) {
        for (int n = 0; n < kRunLetters; ++n) {
            switch (runLetter(n)) {
            case 'A':
                endIfSolverFailed();
                endRun(0);
            case 'B':
                // The bed moved the grid under the flow field: the next flow
                // call fits the field's boundary to it, as after letter X.
                runTasks.bedchange();
                FlagFieldRefit = std::max(FlagFieldRefit, 1);  // a field read by R stays one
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
                // The surface nodes go back to the initial water surface:
                // the next flow call fits the field's boundary to them, as
                // after letter X.
                if (FlagRoof != 0) {
                    runTasks.initial();
                    FlagFieldRefit = std::max(FlagFieldRefit, 1);  // a field read by R stays one
                }
                break;
            case 'W':
                gFlagFlow = 1;
                if (Flag2Dim != 0)
                    runTasks.WaterSolve2D();
                else {
                    checkReferenceColumn();
                    runTasks.WaterSolve();
                }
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

// The run string against the data sets its letters need: a run that could
// only compute nothing, or nonsense, is refused before its first letter.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/constants.h"
#include "control/control.h"
#include "control/input_text.h"
#include "control/log.h"
#include "control/run_modes.h"
#include "control/state.h"
#include "control/timei_series.h"

namespace {

// A G 18 box that acts only inside a time window (G 17 boxes and G 18 boxes
// without times act over the whole run).
bool timeWindowedBox() {
    for (int n = 0; n < BorderSourceNo; ++n) {
        const BorderSourceRecord& b = BorderSource[n];
        if (b.startTime > 0.0 || b.endTime < 1e20) return true;
    }
    return false;
}

// What letter S needs: the sediment state set up by an I before it (its
// restart files are read there too), no more size classes than its driver
// takes, and, for a transient driver, a time step with at least one sweep of
// the concentrations and (unless F 68 holds the flow) one inner flow
// iteration in it.
void checkMorphology(bool initialised) {
    if (!initialised) failf(1, "Error for F 2 in control: letter S needs letter I before it in the run string\n");
    const RunModeRow& mode = runMode();
    if (lnumber > mode.sediment.sizeClassLimit)
        failf(1, "Error for G 1 in control: letter S takes at most %d size classes with F 37 %d, G 1 gives %d\n",
              mode.sediment.sizeClassLimit, FlagTSC, lnumber);
    if (mode.driver == MorphologyDriver::QuasiSteady) return;
    if (!transientRun())
        failf(1, "Error for F 33 in control: the transient morphology needs a time step above 1e-8 s\n");
    if (iter_morph < 1)
        failf(1, "Error for F 4 in control: the transient morphology needs at least one sweep per time step, "
                 "F 4 gives %d\n", iter_morph);
    constexpr int kFlowHeld = 2;  // F 68: the flow field stays as it is
    if (TransInnerIter < 1 && Hydrostatic != kFlowHeld)
        failf(1, "Error for F 33 in control: the transient morphology needs at least one inner flow iteration "
                 "per time step, F 33 gives %d\n", TransInnerIter);
}

// What the sediment letters need: the size classes of G 1 with their grain
// sizes and fall velocities (the S data sets). Without any S data set every
// size would be 0 and every fall velocity too.
void checkSizeClasses() {
    if (lnumber >= 1 && !sizesGiven) failf(-5, "Error for S data set no. 1\n");
}

// What letter Q needs: a component, and a time step for boxes with a time window.
void checkWaterQuality() {
    if (NoComponents < 1) failf(1, "Error for F 50 in control: letter Q needs at least one component\n");
    if (!transientRun() && timeWindowedBox())
        failf(1, "Error for F 33 in control: the time window of a G 18 box needs a time step above 1e-8 s\n");
}

// What a flow letter (W, D) needs: at least one pass (K 1) and at least one
// inner iteration in each (F 33); a pass without one computes nothing, and
// a run of none would end as if it had computed the flow.
void checkFlow(char letter) {
    if (iterGlobalMax < 1)
        failf(1, "Error for K 1 in control: letter %c needs at least one pass, K 1 gives %lld\n", letter,
              static_cast<long long>(iterGlobalMax));
    if (TransInnerIter < 1)
        failf(1, "Error for F 33 in control: letter %c needs at least one inner iteration per pass, F 33 gives %d\n",
              letter, TransInnerIter);
}

// The letters that the driver runs: the first ten characters, up to an A.
template <typename Visit>
void forEachRunLetter(Visit visit) {
    for (int n = 0; n < kRunLetters && runLetter(n) != 'A'; ++n) visit(runLetter(n));
}

// A run letter: a character of the run string that the driver acts on (A ends the run).
bool isRunLetter(char c) { return c != '\0' && std::strchr("ABDIMQRSVWX", c) != nullptr; }

// The depth-averaged flow has no bed or surface face: an opening there would
// let its water pass no face of the plane.
void checkDepthAveragedOpenings() {
    if (!depthAveragedRoad()) return;
    for (int n = 1; n <= IONo; ++n)
        if (std::abs(IO[n].side) == 3)
            failf(-1, "Error in G 7: for wall no: %d\nthe depth-averaged flow takes openings on the end and side faces "
                      "only (1, -1, 2, -2), not on the bed or the surface (%d)\n",
                  n, IO[n].side);
}

}  // namespace

void checkRunString() {
    bool initialised = false;
    forEachRunLetter([&](char letter) {
        switch (letter) {
        case 'I':
            checkSizeClasses();
            initialised = true;
            break;
        case 'S':
            checkMorphology(initialised);
            checkSizeClasses();
            break;
        case 'Q': checkWaterQuality(); break;
        case 'D':
            // Letter D computes on the plane of the depth-averaged flow,
            // which only F 44 1 sets up (its start-up, openings and walls).
            if (Flag2Dim != 1)
                failf(1, "Error for F 2 in control: letter D computes the depth-averaged flow, which needs F 44 1 "
                         "(F 44 gives %d); use W for the 3-D flow, or set F 44 1\n",
                      Flag2Dim);
            checkFlow(letter);
            break;
        case 'W': checkFlow(letter); break;
        default: break;
        }
    });
    checkDepthAveragedOpenings();
}

void endIfGridGeneratorLetter() {
    if (debugging != 'Q') return;
    Log log;
    log.write("Error: The F 1 Q data set in the control file is only used when generating\n");
    log.write("the grid. It is not used when running the program\n\n");
    log.close();
    endRun(-5);
}

bool depthAveragedRoad() {
    bool depthAveraged = Flag2Dim == 1;
    forEachRunLetter([&](char letter) { depthAveraged = depthAveraged || letter == 'D'; });
    return depthAveraged;
}

namespace {

// Whether the surface of the flow moves in a time-dependent run: the
// transient free surface always, the pressure-based updates under a free
// surface in their modes (F 36 0 at the cadence of K 1's second value).
bool surfaceMoves(bool depthAveraged) {
    if (FlagTFS == 1) return true;
    if (FlagRoof != 1) return false;
    return FlagTFS == 2 || (FlagTFS == 3 && !depthAveraged) || (FlagTFS == 0 && IterSurface > 0);
}

// Where the outflow follows an inflow given alone (followingOutflow): on
// the span from entry lo to entry hi of the series (lo = hi: at the entry's
// own time), as the flow reads it, whose inflow both give and whose outflow
// one of them does not.
bool outflowFollowsOn(int lo, int hi) {
    auto gives = [](double q) { return q > 0.0; };
    return gives(QDinn[lo][0]) && gives(QDinn[hi][0]) && !(gives(QDinn[lo][1]) && gives(QDinn[hi][1]));
}

// The outflow that follows the inflow of the I and J records is linear in
// it, and so in time between two entries: at no entry whose span it acts on
// may it fall below 0, which would turn the outflow openings of the
// downstream end into inflows. An outflow of 0 closes that end and the
// water leaves through the other openings. (The D records give every
// opening its discharge: nothing follows there.)
void checkFollowingOutflow() {
    if (FlagDischargeTime != 0) return;
    const int N = TimeInNo;
    // The spans run between the entries that give the flow (not M records).
    int before = -1;
    for (int n = 0; n < N; ++n) {
        if (!entryGivesFlow(n)) continue;
        int after = n + 1;
        while (after < N && !entryGivesFlow(after)) ++after;
        const bool follows = outflowFollowsOn(n, n) || (before >= 0 && outflowFollowsOn(before, n)) ||
                             (after < N && outflowFollowsOn(n, after));
        before = n;
        if (!follows) continue;
        const double qin = QDinn[n][0], qout = followingOutflow(qin);
        // An inflow equal to what the other openings take leaves 0 up to
        // the rounding of the sum.
        const double rounding =
            1e-12 * (qin + std::fabs(drivenInflowOfOpenings()) + std::fabs(endFaceOfOpenings(-1)));
        if (qout >= -rounding) continue;
        failf(1, "Error in timei file: the I or J data set at %g s gives the inflow %g m3/s alone, which leaves the "
                 "outflow through the downstream end %g m3/s: the other openings take %g m3/s; give its outflow, or "
                 "an inflow of at least %g m3/s\n",
              TimeInTime[n], qin, qout, qin - qout, qin - qout);
    }
}

// The inflow of the I and J records drives the inflow openings of the
// upstream face, or, where none lies there, those of the sides
// (seriesDrivesSideInflows). Where G 7 gives neither (the water enters
// through the bed or the surface), the records' inflow has no opening
// to go to: it would be put on the upstream face, which brings no water,
// while the outflow that follows it drains the grid. Refused at the start,
// naming the records that give the openings their discharges.
void checkSeriesInflowHasOpening() {
    if (FlagDischargeTime != 0 || inflowOpeningForSeries()) return;
    for (int n = 0; n < TimeInNo; ++n) {
        if (!entryGivesFlow(n) || !(QDinn[n][0] > 0.0)) continue;
        failf(1, "Error in timei file: the I or J data set at %g s gives the inflow %g m3/s, and no inflow opening of "
                 "G 7 lies on the upstream face or on a side (j = 1, j = ynumber) for it to drive; give the inflow of "
                 "the I and J data sets as 0 or below (-1), and the discharges of the openings in D data sets (D t q1 "
                 "... q10, one after each I or J data set, at its time)\n",
              TimeInTime[n], QDinn[n][0]);
    }
}

// The D records give the openings their discharges: at each entry of the
// series they must balance as those of G 7 at the start-up (Error in
// continuity, IO), with its tolerance and in the same runs; between two
// entries the discharges are linear, and so is their balance.
void checkOpeningRecords() {
    if (FlagDischargeTime == 0 || !openingsMustBalance()) return;
    for (int n = 0; n < TimeInNo; ++n) {
        double fin = 0.0, fout = 0.0;
        for (int r = 1; r <= IONo && r < 11; ++r)
            (IO[r].type == 0 ? fin : fout) += std::fabs(kWaterDensity * QDinn[n][r]);
        if (openingsBalance(fin, fout)) continue;
        failf(1, "Error in timei file: the openings do not balance under the D data set at %g s: %g m3/s in, %g m3/s "
                 "out (Error in continuity, IO: what enters must leave, as with the discharges of G 7)\n",
              TimeInTime[n], fin / kWaterDensity, fout / kWaterDensity);
    }
}

// Where the time steps come from the series (its last inflow record a J or
// M record) and a letter takes them (S on the transient morphology roads,
// Q where M records give components), a J or M record's step must be one:
// a step of 0 s (or 1e-8 s and less, where a run is no longer
// time-dependent) would divide every time term by nothing.
void checkSeriesSteps() {
    if (FlagJTime != 1) return;
    bool takesSteps = false;
    forEachRunLetter([&](char letter) {
        takesSteps = takesSteps || (letter == 'S' && runMode().driver != MorphologyDriver::QuasiSteady) ||
                     (letter == 'Q' && FlagTimeiConc > 0);
    });
    if (!takesSteps) return;
    for (int n = 0; n < TimeInNo; ++n) {
        const char letter = static_cast<std::size_t>(n) < TimeInLetter.size() ? TimeInLetter[n] : 'J';
        if (letter == 'I' || TimeInTimStep[n] > 1e-8) continue;
        failf(1, "Error in timei file: the %c data set at %g s gives the time step %g s, and the time steps of this "
                 "run come from timei (its last I, J or M data set is a J or M): give each J and M data set a step "
                 "above 1e-08 s\n",
              letter, TimeInTime[n], TimeInTimStep[n]);
    }
}

}  // namespace

void checkTimeSeries() {
    const bool depthAveraged = depthAveragedRoad();
    if (FlagTimeiLevels == 1 && !surfaceMoves(depthAveraged))
        logf("Warning, timei: its water levels are passed over: they need a surface that moves, F 36 0 (with K 1's "
             "second value above 0), %s; F 36 %d moves none here\n",
             depthAveraged ? "1 or 2" : "1, 2 or 3", FlagTFS);
    checkSeriesInflowHasOpening();
    checkFollowingOutflow();
    checkOpeningRecords();
    checkSeriesSteps();
}

void noteUnusedZoneFiles() {
    struct Zone {
        const char* file;
        bool switchedOn;
        char switchText[24];
        const char* term;
    };
    Zone zones[] = {{"porosity", FlagBedPoros == 1, "F 7 P", "porous bed"},
                    {"vegdata", FlagDragDLL > 0, "", "vegetation drag"}};
    std::snprintf(zones[1].switchText, sizeof zones[1].switchText, "F 115 %d", FlagDragDLL > 0 ? FlagDragDLL : 1);
    for (const Zone& z : zones) {
        const bool present = inputState(z.file) != InputState::Absent;
        if (Flag2Dim == 1 && z.switchedOn)
            logf("%s not used: the depth-averaged flow (F 44 1) has no %s (file '%s' not read)\n", z.switchText, z.term,
                 z.file);
        else if (Flag2Dim == 1 && present)
            logf("File '%s' not used: the depth-averaged flow (F 44 1) has no %s\n", z.file, z.term);
        else if (present && !z.switchedOn)
            logf("File '%s' not used: the %s needs %s\n", z.file, z.term, z.switchText);
    }
}

// A time-dependent Q keeps the mass of its components on the flow of each
// step. On a flow that no letter before it solved (the start-up flow, which
// does not balance cell by cell) that mass is not bounded by what enters: a
// cell that takes in more water than it passes on raises its components
// above the inflow values. One warning says so.
namespace {
void noteComponentsOnUnsolvedFlow() {
    if (!transientRun() || NoComponents <= 0) return;
    for (int n = 0; n < kRunLetters; ++n) {
        const char letter = runLetter(n);
        if (letter == 'W' || letter == 'D' || letter == 'R' ||
            (letter == 'S' && runMode().driver != MorphologyDriver::QuasiSteady))
            return;
        if (letter == 'Q') break;
    }
    if (!runStringHas('Q')) return;
    logf("Warning, Q: the components run through time on the start-up flow, which no letter before Q solves (W, D, "
         "S on a transient road) or reads (R): its cells do not balance their water, and the components keep their "
         "mass on it but can rise above the values that enter them; put W before Q to run them on a solved flow\n");
}
}  // namespace

// Settings that the run takes but that do nothing on its road, or values
// that run and make no physical sense: each named by one warning.
void noteSettingsWithoutEffect() {
    static constexpr const char* kEquationNames[] = {"", "u", "v", "w", "p", "k", "e"};
    std::string unsolved, unthreaded;
    for (int e = 1; e <= 6; ++e) {
        if (sweeps[e] == 0) unsolved += std::string(unsolved.empty() ? "" : ", ") + kEquationNames[e];
        if (blockcorr[e] == 4) unthreaded += std::string(unthreaded.empty() ? "" : ", ") + kEquationNames[e];
    }
    if (!unsolved.empty())
        logf("Warning, K 4: 0 sweeps for %s: a pass leaves these equations unsolved (1 to 20 sweeps solve one)\n",
             unsolved.c_str());
    if (!unthreaded.empty() && NoProcessesSolver == 0)
        logf("Warning, K 5: block correction 4 of %s is the threaded one and needs F 206 threads: without them it "
             "corrects nothing, as K 5 0 (1 corrects before every sweep)\n",
             unthreaded.c_str());
    if (XksWall == 0.0)
        logf("Warning, F 16: a roughness of 0 m gives none: the bed and the walls take (26/M)^6 of the Manning number "
             "of W 1, as without F 16\n");
    if (FlagMaxgrainRead == 1 && maxgrainRead == 0.0)
        logf("Warning, F 106: an active layer of 0 m holds no sediment: the bed cannot give any to the flow and only "
             "takes deposits (without F 106 the layer is as thick as the largest grain size of S)\n");
    if (Flag2Dim == 1 && VolSourceNo > 0)
        logf("Warning, G %d: the depth-averaged flow (F 44 1) takes no drag of G 10 or G 11: %s %d %s not used\n",
             VolSource[1].value2 == 2.0 ? 10 : 11, VolSourceNo == 1 ? "its" : "their", VolSourceNo,
             VolSourceNo == 1 ? "box is" : "boxes are");
    for (int n = 1; n <= VolSourceNo && Flag2Dim != 1; ++n)
        if (VolSource[n].value < 0.0) {
            logf("Warning, G %d: the drag coefficient %g of box %d is below 0: it drives the flow through the box "
                 "instead of holding it back\n",
                 VolSource[n].value2 == 2.0 ? 10 : 11, VolSource[n].value, n);
            break;
        }
    // The bed interpolation from the points of `geodata` is a tool no run calls.
    if (FlagBedInterpol != 0)
        logf("Warning, F 129: no run interpolates the bed from the points of geodata (koordina gives the bed): "
             "method %d is not used\n",
             FlagBedInterpol);
    if (InterLimit != 0.05)
        logf("Warning, F 47: no run interpolates the bed from the points of geodata (koordina gives the bed): the "
             "snap distance %g m is not used\n",
             InterLimit);
    if (Flag2Dim == 1 && FlagCyclic != 0)
        logf("Warning, F 174: the depth-averaged flow (F 44 1) has no cyclic flow: the first value (%d) is not "
             "used\n",
             FlagCyclic);
    noteComponentsOnUnsolvedFlow();
}

void keepConduitRoof() {
    if (FlagTFS != 1 || FlagRoof == 1) return;
    logf("Warning, F 36: 1 (the transient free surface) moves the water surface, and K 2's second value 0 closes the "
         "flow under a roof, which never moves: the run keeps the roof as a rigid lid, as under F 36 0\n");
    FlagTFS = 0;
}

void noteSurfaceOfReadFlow() {
    SurfaceFromStartup = false;
    SurfaceOfReadFlow = false;
    if (FlagTFS != 1 || !transientRun()) return;
    bool read = false, surfaceRead = false, flowSeen = false;
    forEachRunLetter([&](char letter) {
        if (flowSeen) return;
        switch (letter) {
        case 'R': read = true; break;
        case 'X': surfaceRead = true; break;
        case 'V': surfaceRead = false; break;  // back to the start-up surface
        case 'W':
        case 'D':
        case 'S':
            flowSeen = true;
            SurfaceFromStartup = read && !surfaceRead;
            SurfaceOfReadFlow = read && surfaceRead;
            break;
        default: break;
        }
    });
    if (!SurfaceFromStartup) return;
    logf("Warning, F 2: R reads a flow without its surface (no X before the first flow letter): the transient free "
         "surface (F 36 1) starts from the start-up surface, not from the one that flow stands on, and fills or "
         "drains the difference in its first steps; to go on from where that flow stood, put X beside R (X R)\n");
}

bool runStringRunsALetter() {
    for (int n = 0; n < kRunLetters; ++n)
        if (isRunLetter(runLetter(n))) return true;
    return false;
}

void noteIdleRunString() {
    // The run string as read: its printable characters, without the blanks around them.
    int first = 0, end = 0;
    for (int n = 0; n < static_cast<int>(sizeof run) && run[n] >= 32 && run[n] <= 126; ++n) end = n + 1;
    while (first < end && run[first] == ' ') ++first;
    while (end > first && run[end - 1] == ' ') --end;
    logf("No run letter in F 2 ('%.*s'): only the start-up ran\n", end - first, run + first);
}

bool runStringSolvesFlow() {
    return runStringHas('W') || runStringHas('D') ||
           (runStringHas('S') && runMode().driver != MorphologyDriver::QuasiSteady);
}

bool runStringHas(char letter) {
    for (int n = 0; n < kRunLetters; ++n)
        if (runLetter(n) == letter) return true;
    return false;
}

char runLetter(int n) {
    constexpr int kStored = static_cast<int>(sizeof run);
    int first = 0;
    while (first < kStored && run[first] == ' ') ++first;
    if (first > 0) --first;  // the one blank behind the number counts, as it always did
    return first + n < kStored ? run[first + n] : ' ';
}

// Transport of the water-quality components on the current flow: one
// convection-diffusion equation per component, sharing the coefficients and
// the centre coefficient, with the reaction terms added explicitly to the
// right-hand side, fixed-value boxes (G 17, G 18), the inflow series of
// `timei`, probe lines to `timeo` and numbered result files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "control/constants.h"
#include "control/log.h"
#include "control/print_scan.h"
#include "control/state.h"
#include "control/timei_series.h"
#include "equations/passed_on.h"
#include "equations/solve.h"
#include "equations/state.h"
#include "equations/workspace.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "grid/cell_volumes.h"
#include "grid/grid.h"
#include "grid/geometry.h"
#include "grid/state.h"
#include "output/output.h"
#include "turbulence/turbulence.h"
#include "waterquality/reactions.h"
#include "waterquality/state.h"
#include "waterquality/waterquality.h"

namespace {

constexpr double kFixedCentre = 1e30;     // centre coefficient of a fixed-value cell
constexpr double kWindowDelay = 1e-7;     // a box acts from its start time plus this

// The second-order scheme for the components: F 63 (sou[8]) and the
// second-neighbour arrays it needs.
bool secondOrder() { return sou[8] == 1 && !aee.isNull(); }

double cellMass(int i, int j, int k) { return geometry::cellVolume(i, j, k) * kWaterDensity; }

// The centre coefficient of an interior cell: what it passes on (the
// couplings by which the cells around it draw on it and what leaves through
// the domain's ends; the sum of its own couplings would make the flow's
// continuity residual in the cell a source of every component), plus
// M/TimeStep of the current step in a time-dependent run. A steady cell
// that passes nothing on keeps its value (a fixed-value cell), so that no
// solver divides by 0.
void centreAt(const PassedOn& out, int i, int j, int k) {
    double a = out.at(i, j, k);
    // What leaves through the bed or out of the surface with the water.
    if (k == 2) a += std::max(-flow3[i][j][1], 0.0);
    if (k == znumber) a += std::max(flow3[i][j][znumber], 0.0);
    if (transientRun())
        a += cellMass(i, j, k) / TimeStep;
    else if (a == 0.0)
        a = kFixedCentre;
    wap[i][j][k] = a;
}

template <class Fn>
void forInterior(Fn&& fn) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= Z; ++k) fn(i, j, k);
}

void setCentres(const PassedOn& out) {
    forInterior([&out](int i, int j, int k) { centreAt(out, i, j, k); });
}

bool boxUsable(const BorderSourceRecord& b) { return b.component >= 0 && b.component < NoComponents; }

// Whether box b acts in the step starting at `time` (a steady run: always).
bool boxActive(const BorderSourceRecord& b, double time) {
    if (!boxUsable(b)) return false;
    if (!transientRun()) return true;
    return b.startTime + kWindowDelay <= time && time <= b.endTime;
}

void writeBox(const BorderSourceRecord& b) {
    for (int i = b.i1; i <= b.i2; ++i)
        for (int j = b.j1; j <= b.j2; ++j)
            for (int k = b.k1; k <= b.k2; ++k) comp[b.component][i][j][k] = b.value;
}

// Calls fn(i, j, k) for the interior cells of box b.
template <class Fn>
void forBoxInterior(const BorderSourceRecord& b, Fn&& fn) {
    const int i1 = std::max(b.i1, 2), i2 = std::min(b.i2, xnumber), j1 = std::max(b.j1, 2),
              j2 = std::min(b.j2, ynumber), k1 = std::max(b.k1, 2), k2 = std::min(b.k2, znumber);
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j)
            for (int k = k1; k <= k2; ++k) fn(i, j, k);
}

// The first entry at or after stime among those that `gives` (the last of
// them after the series); -1 where none does.
template <class Gives>
int entryAtOrAfter(Gives gives) {
    int m = -1;
    for (int t = 0; t < TimeInNo; ++t) {
        if (!gives(t)) continue;
        m = t;
        if (TimeInTime[t] >= stime) break;
    }
    return m;
}

// The inflow values of the step starting now: the first entry at or after
// stime (the last one after the series), without interpolation; with its own
// time step when the series carries them. The concentrations are those of
// the M records alone; the time step that of any entry (an I record carries
// the step of the record before it).
void inflowValues() {
    if (TimeInNo <= 0 || FlagTimeiConc <= 0) return;
    if (FlagJTime == 1) TimeStep = TimeInTimStep[entryAtOrAfter([](int) { return true; })];
    const int m = entryAtOrAfter(entryGivesComponents);
    if (m < 0) return;
    const int components = std::min(NoComponents, 20);
    const int first = sou[8] == 1 ? 0 : 1;
    for (int c = 0; c < components; ++c)
        for (int i = first; i <= 1; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) comp[c][i][j][k] = Cinn[m][c];
}

// The probe values of letters Q, q, L (see probeLine); false for the other letters.
bool probeValue(const TimePrintRecord& r, int q, double& value) {
    const int c = r.index[q], i = r.iCell[q], j0 = r.jCell[q], k0 = r.kCell[q];
    double s0 = 0.0, s1 = 0.0;
    switch (r.letter[q]) {
    case 'q': value = comp[c][i][j0][k0]; return true;
    case 'Q':
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) {
                const double w = geometry::cellVolume(i, j, k);
                s0 += w;
                s1 += comp[c][i][j][k] * w;
            }
        // The mean weighted by the cells' volumes (plan area times height);
        // a section without area prints 0.
        value = s0 > 0.0 ? s1 / s0 : 0.0;
        return true;
    case 'L':
        for (int k = 2; k <= znumber; ++k) {
            s0 += m_dist_z[i][j0][k];
            s1 += comp[c][i][j0][k] * m_dist_z[i][j0][k];
        }
        value = s0 > 0.0 ? s1 / s0 : 0.0;
        return true;
    default: return false;
    }
}

// One line of `timeo`: the first record whose time lies below stime (else
// the last), stime and the values of its points of letters Q, q, L.
void probeLine() {
    const TimePrintRecord* r = &TimePrint[TimePrintNo - 1];
    for (int n = 0; n < TimePrintNo; ++n)
        if (TimePrint[n].time < stime) {
            r = &TimePrint[n];
            break;
        }
    FILE* fp = std::fopen("timeo", "a");
    if (!fp) failf(-3, "Can not open file 'timeo'\n");
    {
        // A probe by its letter, component and cell.
        PrintScan scan("timeo");
        scan.finite(stime, "stime");
        for (int q = 0; q < r->count; ++q) {
            double value = 0.0;
            const char field[] = {'c', 'o', 'm', 'p', ' ', r->letter[q], '\0'};
            if (probeValue(*r, q, value)) scan.finite(value, field, r->index[q], r->iCell[q], r->jCell[q], r->kCell[q]);
        }
    }
    std::fprintf(fp, "%10.4e ", stime);
    for (int q = 0; q < r->count; ++q) {
        double value = 0.0;
        if (probeValue(*r, q, value)) std::fprintf(fp, "%10.6e ", value);
    }
    std::fprintf(fp, "\n");
    closeWritten(fp, "timeo");
}

void truncateTimeo() {
    FILE* fp = std::fopen("timeo", "w");
    if (!fp) failOpen("timeo");
    std::fclose(fp);
}

// Solves component c on the shared coefficients: the right-hand side from
// the time term (or 0), the reaction terms, the fixed-value cells and the
// interior cells of the active boxes, then two solver calls.
void solveComponent(int c, int pass, int inner, const std::vector<char>& active, const PassedOn& out) {
    char text[100];
    std::snprintf(text, sizeof text, "Loop0 %d %d %d", pass, inner, c);
    setMessage(text);
    if (transientRun()) {
        const double dt = TimeStep;
        forInterior([&](int i, int j, int k) { source[i][j][k] = cellMass(i, j, k) / dt * comp_old[c][i][j][k]; });
    } else {
        for (int i = 0; i <= xnumber + 1; ++i)
            for (int j = 0; j <= ynumber + 1; ++j)
                for (int k = 0; k <= znumber + 1; ++k) source[i][j][k] = 0.0;
    }
    addReactionTerms(c);
    forInterior([&](int i, int j, int k) {
        if (wap[i][j][k] >= kFixedValueLimit) source[i][j][k] = wap[i][j][k] * comp[c][i][j][k];
    });
    for (int n = 0; n < BorderSourceNo; ++n) {
        const BorderSourceRecord& b = BorderSource[n];
        if (!active[n] || b.component != c) continue;
        forBoxInterior(b, [&](int i, int j, int k) {
            wap[i][j][k] = kFixedCentre;
            source[i][j][k] = kFixedCentre * b.value;
        });
    }

    SolvePlan plan;
    chooseSweep(plan, secondOrder() ? Stencil::Thirteen : Stencil::Seven);
    plan.sweeps = 2;
    FieldArray<double, 3> field = comp.slice(c);
    solveWorkspace(field, plan);

    for (int n = 0; n < BorderSourceNo; ++n)
        if (active[n] && BorderSource[n].component == c)
            forBoxInterior(BorderSource[n], [&out](int i, int j, int k) { centreAt(out, i, j, k); });
}

}  // namespace

// The components continue from what `comp` holds on entry: zero after the
// allocation, the values of an earlier letter Q, or those of `compres.pre`,
// which the sediment restart reader (readConRes) puts there at run letter I.
void componentsOnFlow() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (NoComponents > 0 && (comp.isNull() || (transientRun() && comp_old.isNull())))
        failf(-8, "Error - the component arrays do not exist in Components\n");
    for (int i = 0; i <= X + 1; ++i)
        for (int j = 0; j <= Y + 1; ++j)
            for (int k = 0; k <= Z + 1; ++k) wap[i][j][k] = 0.0;
    stime = 0.0;
    Equation = 8;
    if (secondOrder())
        coeffe_SOU();
    else
        coeffe_flow();
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) wat[i][j][Z] = 0.0;  // closed water surface
    // What each cell passes on through the components' couplings (kg/s),
    // from the flow of this moment.
    PassedOn passedOn;
    passedOn.form(workspaceStencil(secondOrder()), 1.0);
    setCentres(passedOn);

    std::vector<char> active(BorderSourceNo, 0);
    if (!transientRun())
        for (int n = 0; n < BorderSourceNo; ++n)
            if (boxUsable(BorderSource[n])) {
                writeBox(BorderSource[n]);
                active[n] = 1;
            }
    if (transientRun() && TimePrintNo > 0) truncateTimeo();

    const long passes = steadyRun() ? 1 : iterGlobalMax;
    for (long p = 0; p < passes; ++p) {
        if (transientRun()) {
            for (int c = 0; c < NoComponents; ++c)
                for (int i = 1; i <= X + 1; ++i)
                    for (int j = 1; j <= Y + 1; ++j)
                        for (int k = 0; k <= Z + 1; ++k) comp_old[c][i][j][k] = comp[c][i][j][k];
            for (int n = 0; n < BorderSourceNo; ++n) {
                active[n] = boxActive(BorderSource[n], stime);
                if (active[n]) writeBox(BorderSource[n]);
            }
            const double stepBefore = TimeStep;
            inflowValues();
            if (TimeStep != stepBefore) setCentres(passedOn);  // the time term of the step's own time step
            stime += TimeStep;
            if (TimePrintNo > 0 && isMultiple(static_cast<double>(p), PrintIterTime) &&
                stime >= TimePrint[0].time)
                probeLine();
            if (PrintRes > 0 && isMultiple(static_cast<double>(p), PrintRes)) sprintflow();
        }
        for (int inner = 0; inner < TransInnerIter; ++inner)
            for (int c = 0; c < NoComponents; ++c) solveComponent(c, static_cast<int>(p), inner, active, passedOn);
    }
}

void Components() {
    // The sediment's couplings, set up by letter I for a later S, outlive the
    // components' own in the shared workspace.
    std::optional<KeptCouplings> sedimentCouplings;
    if (FlagInitSedim == 1) sedimentCouplings.emplace();
    {
        Log log;
        log.write("Started components\n");
    }
    Equation = 1;
    startup();
    if (FlagInitialized == 0) {
        boundary();
        waterflow();
    }
    FlagInitialized = 1;
    GammaCalc();
    componentsOnFlow();
}

void carryComponents(const CellVolumes& before) {
    if (NoComponents <= 0 || comp.isNull()) return;
    forInterior([&before](int i, int j, int k) {
        const double r = before.contentRatio(i, j, k);
        if (r == 1.0) return;
        for (int c = 0; c < NoComponents; ++c) comp[c][i][j][k] *= r;
    });
}

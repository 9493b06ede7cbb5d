// The boundary data and probes at the start of a transient morphology step,
// with stime still at the start of the step: the time step and the inflow
// concentrations from the `timei` series (T2), the cyclic feed-back of the
// outflow concentrations (T3) and the probe line to `timeo` (T4); after the
// flow of the step, the load of the inflow openings kept.
#include "control/constants.h"
#include "control/state.h"
#include "control/timei_series.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "morphology/state.h"
#include "morphology/tsc_steps.h"
#include "sediment/inflow_cells.h"
#include "sediment/state.h"

namespace {

// Where stime stands among the entries that `gives` a value: the entry n
// that ends the current interval and the weight w of the entry `prev`
// before it. Past the last such entry's time (or always where one entry
// gives it) n is the zero slot after the series; `last` is -1 where no
// entry gives the value.
struct SeriesPlace {
    int prev, n, last;
    double w;
    bool zeroSlot() const { return n == TimeInNo; }
};

template <class Gives>
SeriesPlace seriesPlace(Gives gives) {
    int first = 0;
    while (first < TimeInNo && !gives(first)) ++first;
    if (first == TimeInNo) return {-1, TimeInNo, -1, 1.0};
    int prev = first, n = TimeInNo, last = first;
    for (int t = first + 1; t < TimeInNo; ++t) {
        if (!gives(t)) continue;
        last = t;
        if (n == TimeInNo && TimeInTime[t] > stime) n = t;
        if (n == TimeInNo) prev = t;
    }
    double w = (TimeInTime[n] - stime) / ((TimeInTime[n] - TimeInTime[prev]) + 1e-20);
    if (w >= 1.0) w = 1.0;
    // A series whose last entry is at time 0 or before has no ramp against
    // the zero slot: its last entry holds.
    if (n == TimeInNo && TimeInTime[prev] <= 0.0) w = 1.0;
    return {prev, n, last, w};
}

// The opening's boundary cells of fraction l take `value`: the cells beyond
// the face of its side, over its ranges (side +-1: a = j, b = k; side +-2:
// a = i, b = k). Openings in the top or the bed take nothing.
void fillOpening(const IORecord& r, int l, double value) {
    int i1 = r.a1, i2 = r.a2, j1 = r.a1, j2 = r.a2;
    switch (r.side) {
    case 1: i1 = i2 = 1; break;
    case -1: i1 = i2 = xnumber + 1; break;
    case 2: j1 = j2 = 1; break;
    case -2: j1 = j2 = ynumber + 1; break;
    default: return;
    }
    auto c = conc[l];
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j)
            for (int k = r.b1; k <= r.b2; ++k) c[i][j][k] = value;
}

// The water (kg/s) entering through the inflow openings of the sides and
// the downstream face and, per size, the water times the volume fraction
// it carries in.
struct Entering {
    double water = 0.0;
    double load[kFractionTable] = {};
};

Entering entering() {
    Entering e;
    forSideInflowCells([&e](int i, int j, int k, int, int, double q) {
        if (!(q > 0.0)) return;
        e.water += q;
        for (int l = 1; l <= lnumber; ++l) e.load[l] += q * conc[l][i][j][k];
    });
    return e;
}

void takeInflowConc(const Entering& e) {
    if (!(e.water > 0.0)) return;
    for (int l = 1; l <= lnumber; ++l) tscInflowConc[l] = e.load[l] / e.water;
    tscInflowTaken = true;
}

}  // namespace

void tscInflowStart() {
    tscInflowTaken = false;
    takeInflowConc(entering());
}

void tscHoldInflowLoad() {
    // The series and the feed-back give the inflow cells their values.
    if (FlagCyclicS != 0 || seriesGivesFlow()) return;
    const Entering e = entering();
    if (!tscInflowTaken) return takeInflowConc(e);
    if (!(e.water > 0.0)) return;
    double ratio[kFractionTable];
    for (int l = 1; l <= lnumber; ++l)
        ratio[l] = e.load[l] > 0.0 ? tscInflowConc[l] * e.water / e.load[l] : 1.0;
    forSideInflowCells([&ratio](int i, int j, int k, int, int, double q) {
        if (!(q > 0.0)) return;
        double sum = 0.0;
        for (int l = 1; l <= lnumber; ++l) sum += conc[l][i][j][k] *= ratio[l];
        conc[0][i][j][k] = sum;
    });
}

void tscTimeSeries() {
    if (TimeInNo <= 0) return;
    // The zero slot holds step 0 and concentrations 0: past the series the
    // last entry's values apply. The step is that of any entry (an I record
    // carries the step of the record before it), the concentrations those
    // of the I and J records alone.
    if (FlagJTime == 1) {
        const SeriesPlace all = seriesPlace([](int) { return true; });
        TimeStep = TimeInTimStep[all.zeroSlot() ? all.last : all.n];
    }
    const SeriesPlace s = seriesPlace(entryGivesFlow);
    if (s.last < 0) return;
    const int held = s.zeroSlot() ? s.last : s.n;
    for (int l = 1; l <= lnumber; ++l) {
        if (IONo == 0) {
            const double value = Cinn[held][l];
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) conc[l][1][j][k] = value;
            continue;
        }
        const double value = s.w * Cinn[s.prev][l] + (1.0 - s.w) * Cinn[s.n][l];
        for (int r = 1; r <= IONo; ++r)
            if (IO[r].type == 0) fillOpening(IO[r], l, value);
    }
}

void tscCyclicFeedback() {
    bool copy = false;
    if (FlagCyclicS > 0) {
        copy = global_iter != 0 && isMultiple(static_cast<double>(global_iter), FlagCyclicS);
    } else if (FlagCyclicS < 0 && global_iter == tscSteps - 1 && tscCyclicCount < -FlagCyclicS) {
        copy = true;
        ++tscCyclicCount;
    }
    if (!copy) return;
    for (int l = 1; l <= lnumber; ++l)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) conc[l][1][j][k] = conc[l][xnumber][j][k];
}

void tscProbeLine(ProbeClock clock) {
    const double step = clock == ProbeClock::FlowPass ? static_cast<double>(Iter) : static_cast<double>(global_iter);
    if (TimePrintNo <= 0 || !isMultiple(step, PrintIterTime)) return;
    timeoLineMorphology();
}

// Transport of the water-quality components on the current flow: one
// convection-diffusion equation per component, sharing the coefficients and
// the centre coefficient, with the reaction terms added explicitly to the
// right-hand side, fixed-value boxes (G 17, G 18), the inflow series of
// `timei`, probe lines to `timeo` and numbered result files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "control/constants.h"
#include "control/log.h"
#include "control/print_scan.h"
#include "control/state.h"
#include "control/timei_series.h"
#include "equations/cell_exchange.h"
#include "equations/kernels.h"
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
#include "sediment/sediment.h"
#include "turbulence/turbulence.h"
#include "waterquality/reactions.h"
#include "waterquality/state.h"
#include "waterquality/waterquality.h"

namespace {

constexpr double kFixedCentre = 1e30;     // centre coefficient of a fixed-value cell
constexpr double kWindowDelay = 1e-7;     // a box acts from its start time plus this
// A steady run's lagged reaction terms have settled when the last inner
// iteration changes no outlet mean by more than this share of it.
constexpr double kSettledChange = 1e-4;

// The second-order scheme for the components: F 63 (sou[8]) and the
// second-neighbour arrays it needs.
bool secondOrder() { return sou[8] == 1 && !aee.isNull(); }

double cellMass(int i, int j, int k) { return geometry::cellVolume(i, j, k) * kWaterDensity; }

// The flow that carries the components. On the depth-averaged road the 3-D
// field rebuilt from the plane balances column by column but not cell by
// cell and has no vertical flux: a component fed at 1 everywhere then left
// 1 by up to 15 % in the steady state. There the components take, as the
// sediment does, the vertical flux that balances each cell's horizontal ones
// (columnRise); it stands in flow3 while the coefficients and what the cells
// pass on are formed, and the flow's own is put back after, bit for bit.
// What the column as a whole does not balance (the rebuilt levels follow the
// plane to about 1e-3 of its discharge near the inflow) stays in the top
// cell, whose surface passes it at the cell's own concentration: out where
// more comes in than leaves, in where less, as the water does. A component
// held at 1 on the inflow then holds 1 in every cell, not 0.9994 to 1.0026.
class CarryingField {
public:
    CarryingField() {
        if (Flag2Dim != 1) return;
        const int X = xnumber, Y = ynumber, Z = znumber;
        std::vector<double> rise(Z + 2, 0.0);
        kept_.reserve(static_cast<std::size_t>(X - 1) * (Y - 1) * Z);
        surface_.assign(static_cast<std::size_t>(X + 1) * (Y + 1), 0.0);
        for (int i = 2; i <= X; ++i)
            for (int j = 2; j <= Y; ++j) {
                columnRise(i, j, rise.data());
                surface_[i * (Y + 1) + j] = rise[Z - 1] + flow1[i - 1][j][Z] - flow1[i][j][Z] + flow2[i][j - 1][Z] -
                                            flow2[i][j][Z];
                for (int k = 1; k <= Z; ++k) {
                    kept_.push_back(flow3[i][j][k]);
                    flow3[i][j][k] = rise[k];
                }
            }
    }
    // What the surface of column (i, j) passes out (kg/s; below 0: in).
    double surface(int i, int j) const { return surface_.empty() ? 0.0 : surface_[i * (ynumber + 1) + j]; }
    ~CarryingField() {
        if (kept_.empty()) return;
        std::size_t n = 0;
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 1; k <= znumber; ++k) flow3[i][j][k] = kept_[n++];
    }
    CarryingField(const CarryingField&) = delete;
    CarryingField& operator=(const CarryingField&) = delete;

private:
    std::vector<double> kept_, surface_;
};

// The sum of the couplings of interior cell (i, j, k): what it receives.
double received(int i, int j, int k, bool second) {
    double a = ae[i][j][k] + aw[i][j][k] + as[i][j][k] + an[i][j][k] + wab[i][j][k] + wat[i][j][k];
    if (second) a += aee[i][j][k] + aww[i][j][k] + ass[i][j][k] + ann[i][j][k] + abb[i][j][k] + att[i][j][k];
    return a;
}

// What each interior cell passes on (kg/s): the couplings by which the
// cells around it draw on it, what leaves through the domain's ends, and
// what leaves through the bed or out of the surface with the water. Formed
// once per call on the carrying field.
//
// On a flow whose cells do not balance (the start-up field of a backwater
// computation) a steady cell that receives more than it passes on hands on a
// higher concentration than reaches it, and a chain of such cells multiplies
// the inflow value along the flow (to 142 times it on the start-up field of
// a slow W 1); one that passes on more dilutes what reaches it. No steady
// state keeps the component there and stays within what enters it. Where
// the two differ by more than kUnbalanced of what the cell passes on, a
// steady cell takes what it receives as its centre, so that its value is a
// mean of its neighbours' (a tracer held at 1 on the inflow holds 1
// everywhere; on the start-up field at 1 m3/s a decaying one follows the
// plug flow to 3 %, 7 % before). The continuity residual of a converged flow
// (a few parts in a million) stays below kUnbalanced and changes nothing. A
// time-dependent run keeps what the cells pass on, so that the component is
// kept exactly on the flow of each step, which one outer pass leaves
// unbalanced.
constexpr double kUnbalanced = 1e-4;

class CellsPassOn {
public:
    // `besides`: what each cell passes on besides (by CellExchange::index,
    // empty for none).
    void form(const CarryingField& carrying, const std::vector<double>& besides = {}) {
        const int X = xnumber, Y = ynumber, Z = znumber;
        const bool second = secondOrder(), steady = !transientRun();
        PassedOn out;
        out.form(workspaceStencil(second), 1.0);
        sy_ = Z + 1;
        sx_ = static_cast<std::size_t>(Y + 1) * sy_;
        cells_.assign(static_cast<std::size_t>(X + 1) * sx_, 0.0);
        for (int i = 2; i <= X; ++i)
            for (int j = 2; j <= Y; ++j)
                for (int k = 2; k <= Z; ++k) {
                    double a = out.at(i, j, k);
                    if (k == 2) a += std::max(-flow3[i][j][1], 0.0);
                    if (k == Z) a += std::max(flow3[i][j][Z], 0.0) + carrying.surface(i, j);
                    if (!besides.empty()) a += besides[(static_cast<std::size_t>(i) * (Y + 1) + j) * (Z + 1) + k];
                    if (steady) {
                        const double r = received(i, j, k, second);
                        if (std::fabs(r - a) > kUnbalanced * a) a = r;
                    }
                    cells_[i * sx_ + j * sy_ + k] = a;
                }
    }
    double at(int i, int j, int k) const { return cells_[i * sx_ + j * sy_ + k]; }

private:
    std::vector<double> cells_;
    std::size_t sx_ = 0, sy_ = 0;
};

// The components' couplings for the exchange that lets them follow the
// water under the moving surface (equations/cell_exchange.h): the
// workspace's vertical ones.
CellExchange componentExchange() {
    VerticalCouplings v{wab, wat, {}, {}};
    if (!aee.isNull()) {
        v.bottom2 = abb;
        v.top2 = att;
    }
    return CellExchange({v}, secondOrder());
}

// The net inflow of every open cell as the couplings carry it, by
// CellExchange::index.
std::vector<double> netInflow(const CellsPassOn& out) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    const bool second = secondOrder();
    std::vector<double> in(CellExchange::cells(), 0.0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= Z; ++k)
                if (OBlok[i][j][k] != 0)
                    in[CellExchange::index(i, j, k)] = received(i, j, k, second) - out.at(i, j, k);
    return in;
}

// The centre coefficient of an interior cell: what it passes on (the sum of
// its own couplings would make the flow's continuity residual in the cell a
// source of every component), plus M/TimeStep of the current step in a
// time-dependent run. A steady cell that passes nothing on keeps its value
// (a fixed-value cell), so that no solver divides by 0.
void centreAt(const CellsPassOn& out, int i, int j, int k) {
    double a = out.at(i, j, k);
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

void setCentres(const CellsPassOn& out) {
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

// The boxes of a time-dependent run through their windows. A box's solved
// cells are fixed only while it acts and are solved as every other cell
// after; its cells on the boundary layers, which no solver writes (the
// inflow layer i = 1 above all), would keep its value for good and go on
// releasing it. So each such cell keeps the value it held before a box first
// wrote it and gets it back in the first step in which no box acts on it.
class BoxWindows {
public:
    // Which boxes act in the step starting at `time`; writes them.
    void step(double time, std::vector<char>& active) {
        for (int n = 0; n < BorderSourceNo; ++n) active[n] = boxActive(BorderSource[n], time);
        std::set<std::int64_t> covered;
        for (int n = 0; n < BorderSourceNo; ++n)
            if (active[n])
                forBoundaryCells(BorderSource[n], [&covered](std::int64_t at, double&) { covered.insert(at); });
        for (auto it = held_.begin(); it != held_.end();)
            if (covered.count(it->first) == 0) {
                cell(it->first) = it->second;
                it = held_.erase(it);
            } else {
                ++it;
            }
        for (int n = 0; n < BorderSourceNo; ++n) {
            if (!active[n]) continue;
            forBoundaryCells(BorderSource[n], [this](std::int64_t at, double& value) { held_.emplace(at, value); });
            writeBox(BorderSource[n]);
        }
    }

private:
    static std::int64_t key(int c, int i, int j, int k) {
        return ((static_cast<std::int64_t>(c) * (xnumber + 3) + i) * (ynumber + 3) + j) * (znumber + 3) + k;
    }
    static double& cell(std::int64_t at) {
        const std::int64_t K = znumber + 3, J = ynumber + 3, I = xnumber + 3;
        const int k = static_cast<int>(at % K), j = static_cast<int>(at / K % J), i = static_cast<int>(at / K / J % I),
                  c = static_cast<int>(at / K / J / I);
        return comp[c][i][j][k];
    }
    // Calls fn(key, value) for the cells of box b outside the solved ones.
    template <class Fn>
    static void forBoundaryCells(const BorderSourceRecord& b, Fn&& fn) {
        for (int i = b.i1; i <= b.i2; ++i)
            for (int j = b.j1; j <= b.j2; ++j)
                for (int k = b.k1; k <= b.k2; ++k)
                    if (i < 2 || i > xnumber || j < 2 || j > ynumber || k < 2 || k > znumber)
                        fn(key(b.component, i, j, k), comp[b.component][i][j][k]);
    }

    std::map<std::int64_t, double> held_;  // a boundary cell and the value it held before its boxes
};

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

// A steady run takes the decay of a component (a first-order term on itself
// with a negative value) from the concentrations of the inner iteration
// before. Where that decay is a large share of the cell's centre (a slow flow
// through a large cell) the lagged term overshoots: each inner iteration
// turns the value over, the cells downstream add up what those upstream
// turned, and the component swings without bound (to -1e85 on a start-up
// field, from a decay of 65 times the centre; from one of 0.65 times it
// still to -1e7 in 40 inner iterations). Cells whose decay reaches
// kLaggedDecayShare of their centre take it into the centre instead, where it
// can only pull the value towards 0; the lagged term they received is taken
// back. Elsewhere (a decay of 0.06 of the centre at most in a channel at
// 1 m3/s) it stays lagged. Returns whether any cell took it (the caller puts
// the shared centres back after the solve).
constexpr double kLaggedDecayShare = 0.25;
bool decayIntoCentre(int c) {
    const SelfDecay rates = selfDecay(c);
    if (!rates.any()) return false;
    bool any = false;
    forInterior([&](int i, int j, int k) {
        if (wap[i][j][k] >= kFixedValueLimit) return;
        const double d = rates.at(k) * cellMass(i, j, k);
        if (d <= 0.0 || d < kLaggedDecayShare * wap[i][j][k]) return;
        source[i][j][k] += d * comp[c][i][j][k];
        wap[i][j][k] += d;
        any = true;
    });
    return any;
}

// Solves component c on the shared coefficients: the right-hand side from
// the time term (or 0), the reaction terms, the fixed-value cells and the
// interior cells of the active boxes, then two solver calls.
void solveComponent(int c, int pass, int inner, const std::vector<char>& active, const CellsPassOn& out) {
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
    const bool implicitDecay = !transientRun() && decayIntoCentre(c);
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

    if (implicitDecay) {
        setCentres(out);
        return;
    }
    for (int n = 0; n < BorderSourceNo; ++n)
        if (active[n] && BorderSource[n].component == c)
            forBoxInterior(BorderSource[n], [&out](int i, int j, int k) { centreAt(out, i, j, k); });
}

// The mean of component c in the water that leaves the domain through its
// ends (the i-faces 1 and xnumber, the j-faces 1 and ynumber that are no
// block joints) and through the bed or the surface (openings there),
// weighted by the outflow; 0 where none leaves.
double outletMean(int c) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    const bool joints = MBNo > 0;
    double flux = 0.0, carried = 0.0;
    const auto leave = [&](double q, int i, int j, int k) {
        if (q <= 0.0) return;
        flux += q;
        carried += q * comp[c][i][j][k];
    };
    for (int j = 2; j <= Y; ++j)
        for (int k = 2; k <= Z; ++k) {
            leave(-flow1[1][j][k], 2, j, k);
            leave(flow1[X][j][k], X, j, k);
        }
    for (int i = 2; i <= X; ++i) {
        const bool lowJoint = joints && Pj1MultiBlock[i][0] != 0, highJoint = joints && Pj2MultiBlock[i][0] != 0;
        for (int k = 2; k <= Z; ++k) {
            if (!lowJoint) leave(-flow2[i][1][k], i, 2, k);
            if (!highJoint) leave(flow2[i][Y][k], i, Y, k);
        }
        for (int j = 2; j <= Y; ++j) {
            leave(-flow3[i][j][1], i, j, 2);
            leave(flow3[i][j][Z], i, j, Z);
        }
    }
    return flux > 0.0 ? carried / flux : 0.0;
}

// A steady run solves its reaction terms from the concentrations of the
// inner iteration before (F 33's second value: one by default), so with
// too few of them the terms cannot act: one iteration from a clear field
// carries a decaying tracer to the outlet undecayed. The change of each
// such component's outlet mean in the last inner iteration tells: above
// kSettledChange of the mean one line says so, with the largest.
class SettlingCheck {
public:
    void before() {
        means_.assign(NoComponents, 0.0);
        for (int c = 0; c < NoComponents; ++c) means_[c] = outletMean(c);
    }
    void report() const {
        int worst = -1;
        double largest = 0.0;
        for (int c = 0; c < NoComponents; ++c) {
            if (!termsLag(c)) continue;
            const double now = outletMean(c), scale = std::max(std::fabs(now), std::fabs(means_[c]));
            const double change = scale > 0.0 ? std::fabs(now - means_[c]) / scale : 0.0;
            if (change > kSettledChange && change > largest) {
                largest = change;
                worst = c;
            }
        }
        if (worst < 0) return;
        Log log;
        log.printf("Warning, F 33: the reaction terms of a steady Q act on the concentrations of the inner iteration "
                   "before and have not settled in %d: the last changed the outlet mean of component %d from %g to "
                   "%g (%.3g %%); give more inner iterations (F 33's second value) until it changes by less than "
                   "%g %%\n",
                   TransInnerIter, worst, means_[worst], outletMean(worst), 100.0 * largest, 100.0 * kSettledChange);
    }

private:
    std::vector<double> means_;
};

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
    // The coefficients and what each cell passes on (kg/s), from the flow of
    // this moment.
    CellsPassOn passedOn;
    {
        const CarryingField carrying;
        if (secondOrder())
            coeffe_SOU();
        else
            coeffe_flow();
        for (int i = 2; i <= X; ++i)
            for (int j = 2; j <= Y; ++j) wat[i][j][Z] = 0.0;  // closed water surface
        if (CellExchange::applies()) componentExchange().closeBlockedCells();
        passedOn.form(carrying);
        if (CellExchange::applies()) {
            CellExchange exchange = componentExchange();
            exchange.form(netInflow(passedOn));
            passedOn.form(carrying, exchange.left());
        }
    }
    setCentres(passedOn);

    std::vector<char> active(BorderSourceNo, 0);
    if (!transientRun())
        for (int n = 0; n < BorderSourceNo; ++n)
            if (boxUsable(BorderSource[n])) {
                writeBox(BorderSource[n]);
                active[n] = 1;
            }
    BoxWindows windows;
    SettlingCheck settling;
    if (transientRun() && TimePrintNo > 0) truncateTimeo();

    const long passes = steadyRun() ? 1 : iterGlobalMax;
    for (long p = 0; p < passes; ++p) {
        if (transientRun()) {
            for (int c = 0; c < NoComponents; ++c)
                for (int i = 1; i <= X + 1; ++i)
                    for (int j = 1; j <= Y + 1; ++j)
                        for (int k = 0; k <= Z + 1; ++k) comp_old[c][i][j][k] = comp[c][i][j][k];
            windows.step(stime, active);
            const double stepBefore = TimeStep;
            inflowValues();
            if (TimeStep != stepBefore) setCentres(passedOn);  // the time term of the step's own time step
            stime += TimeStep;
            if (TimePrintNo > 0 && isMultiple(static_cast<double>(p), PrintIterTime) &&
                stime >= TimePrint[0].time)
                probeLine();
            if (PrintRes > 0 && isMultiple(static_cast<double>(p), PrintRes)) sprintflow();
        }
        for (int inner = 0; inner < TransInnerIter; ++inner) {
            const bool last = !transientRun() && p == passes - 1 && inner == TransInnerIter - 1;
            if (last) settling.before();
            for (int c = 0; c < NoComponents; ++c) solveComponent(c, static_cast<int>(p), inner, active, passedOn);
            if (last) settling.report();
        }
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

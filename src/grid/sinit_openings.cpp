// Solver start-up, the boundaries of the domain: inflow and outflow openings
// (G 7) or the inflow plane, the continuity of the openings, the residual
// normalisers, the relaxation factors, measured inflow profiles and the
// remaining start values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/cfile.h"
#include "control/constants.h"
#include "control/control.h"
#include "control/exact_text.h"
#include "control/input_text.h"
#include "control/record_scan.h"
#include "control/state.h"
#include "control/readers.h"
#include "control/turbulence_models.h"
#include "grid/grid.h"
#include "grid/sections.h"
#include "grid/state.h"
#include "grid/startup.h"
#include "grid/startup_steps.h"

namespace startup_steps {

namespace {

// ---------------------------------------------------------------------------
// Without openings: the inflow plane i = 1.
// ---------------------------------------------------------------------------

struct InflowSums {
    double Q = 0.0, P = 0.0, K = 0.0, E = 0.0;  // volume flux, momentum flux, sums of k and epsilon
};

InflowSums inflowSums() {
    InflowSums s;
    for (int j = 2; j <= ynumber; ++j) {
        const double nx = m_vec_x[1][j][0], ny = m_vec_x[1][j][1];
        for (int k = 2; k <= znumber; ++k) {
            const double a = m_ar_x[1][j][k], u = xvel[1][j][k], v = yvel[1][j][k];
            s.Q += std::fabs(a * (u * nx + v * ny));
            s.P += std::fabs(a * (u * u * nx + v * v * ny));
            s.K += kinen[1][j][k];
            s.E += epsilon[1][j][k];
        }
    }
    return s;
}

// The area through which the flow solver carries the water of level k of
// column j across i-face `face`: the 3-D solver through the level's own face;
// the depth-averaged one through the column's face (the sum of its levels)
// with the plain mean of the levels' velocities (the depth means of the
// start-up), so that each level counts with 1/(znumber - 1) of it.
double carryingArea(int face, int j, int k) {
    return Flag2Dim == 1 ? m_ar_x[face][j][0] / (znumber - 1) : m_ar_x[face][j][k];
}

// The discharge (m3/s along +i) that the solver carries through the inflow
// plane from the present velocities of its cells: a level whose start-up
// velocity points back (the logarithmic profile below ks / 30) takes water
// out of it.
double carriedInflow() {
    double q = 0.0;
    for (int j = 2; j <= ynumber; ++j) {
        const double nx = m_vec_x[1][j][0], ny = m_vec_x[1][j][1];
        for (int k = 2; k <= znumber; ++k) q += carryingArea(1, j, k) * (xvel[1][j][k] * nx + yvel[1][j][k] * ny);
    }
    return q;
}

// The velocities of the inflow plane's cells times `factor`.
void scaleInflowCells(double factor) {
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
            setStartVelocity(Velocity::u, 1, j, k, xvel[1][j][k] * factor);
            setStartVelocity(Velocity::v, 1, j, k, yvel[1][j][k] * factor);
        }
}

// The first equation the flow solver solves whose residual normaliser lies
// below what a residual may be divided by (not a number included); 0 when
// there is none.
int unresolvedEquation() {
    const TurbulenceModelRow& model = turbulenceModel();
    const int turbulence = Flag2Dim == 1 ? (model.plane.turbulence == PlaneTurbulence::None ? 0 : 2)
                                         : model.transport.equations;
    for (int e = 1; e <= 4 + turbulence; ++e)
        if (!(NormResidual[e] >= kNormResidualFloor)) return e;
    return 0;
}

// The normalisers of the inflow plane that no residual can be divided by.
// A new flow field: the discharge and downstream level of W 1 give the
// start-up too slow a flow (a level of 5000 m), refused with exit status 1
// where a letter of the run string solves the flow; letters that only take
// the start-up flow (I, Q, M) run on it as it is.
// A flow computed before (a cyclic run whose copy of the outflow plane
// carried less and less): the flow died; the failure is noted, the
// normalisers of the start stay, and the run ends with 3.
void unresolvableInflow(Log& log, const double (&before)[8], double inflow) {
    const int e = unresolvedEquation();
    if (e == 0) return;
    if (newFlowField()) {
        // No inflow at all (a field the letters bring later, R or V) is not
        // a flow too slow to resolve.
        if (!(inflow > 0.0) || !runStringSolvesFlow()) return;
        log.printf("Input error for W 1 in control: the discharge %g m3/s at the downstream level %g m gives the "
                   "start-up too slow a flow for the flow solver to resolve (NormResidual(%d) = %e is below %g)\n",
                   discharge, level, e, NormResidual[e], kNormResidualFloor);
        log.close();
        endRun(1);
    }
    if (FlagCyclic == 0) return;  // the residual names what is not set
    char text[200];
    std::snprintf(text, sizeof text,
                  "Error, the flow through the inflow plane died out (%g of %g kg/s)%s", NormResidual[4],
                  kWaterDensity * discharge, ": the cyclic copy of F 174 carries no water");
    log.printf("%s\n", text);
    setMessage(text);
    noteNumericalFailure();
    for (int n = 0; n < 8; ++n) NormResidual[n] = before[n];
}

void inflowPlaneAndNorms(Log& log) {
    if (FlagPrint == 0) log.write("IONo = 0\n");
    // The inflow cells in front of blocked cells (G 13) are closed, as F 7 C
    // closes the cells outside the openings: the water they would bring could
    // not enter, and the open cells carry the discharge.
    if (newFlowField() && !OBlok.isNull())
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k)
                if (OBlok[2][j][k] == 0 || blockedForFlow(2, j, k))
                    for (Velocity c : {Velocity::u, Velocity::v, Velocity::w}) setStartVelocity(c, 1, j, k, 0.0);
    InflowSums s = inflowSums();
    // The inflow carries the discharge; without any inflow there is nothing to scale.
    if (newFlowField() && s.Q > 0) {
        scaleInflowCells(std::fabs(discharge / s.Q));
        // As the solver carries it (carriedInflow): the depth-averaged plane
        // takes the plain mean of levels of unequal heights (G 3), and a level
        // whose start velocity points back takes water out. Where that differs
        // from the discharge beyond rounding, the cells are scaled again.
        const double carried = carriedInflow(), wanted = std::fabs(discharge);
        if (carried > 0 && std::fabs(carried - wanted) > 1e-9 * wanted) scaleInflowCells(wanted / carried);
    }
    if (FlagTFS != 0) {
        const InflowSums again = inflowSums();
        s.Q += again.Q;
        s.P += again.P;
        s.K += again.K;
        s.E += again.E;
    }
    const double cells = static_cast<double>(ynumber) * znumber;
    double kMean = s.K / cells, epsMean = s.E / cells;
    // Written so that a value that is not a number fails as well.
    if (!(kMean >= 1e-20) || !(epsMean >= 1e-22)) {
        log.write("Error in setting of residual (sinit)\n");
        // Without a discharge the start values of k and epsilon have no value to show.
        if (std::isfinite(kMean) && std::isfinite(epsMean))
            log.printf("average k, eps = %e %e\n", kMean, epsMean);
        else
            log.printf("no water moves through the inflow plane (i = 1) at the start: k and epsilon have no start "
                       "value (the discharge of W 1: %g m3/s)\n",
                       discharge);
        if (const char* line = missingFlowLine()) log.write(line);  // no discharge through the inflow plane
        log.close();
        endRun(-2);
    }
    if (FlagNormSet == 1) {
        kMean = NormK;
        epsMean = NormEps;
    }
    double before[8];
    for (int n = 0; n < 8; ++n) before[n] = NormResidual[n];
    NormResidual[4] = kWaterDensity * s.Q;
    NormResidual[1] = NormResidual[2] = NormResidual[3] = kWaterDensity * s.P;
    NormResidual[5] = kMean * NormResidual[4];
    NormResidual[6] = epsMean * NormResidual[4];
    NormResidual[7] = 20.0 * NormResidual[4];
    unresolvableInflow(log, before, s.Q);
}

// ---------------------------------------------------------------------------
// Openings.
// ---------------------------------------------------------------------------

// One face of an opening: its area, the unit normal of the face and the
// boundary cell outside it.
struct OpeningFace {
    double area;
    double n[3];
    int i, j, k;
};

OpeningFace openingFace(int side, int a, int b) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    switch (side) {
    case 1: return {m_ar_x[1][a][b], {m_vec_x[1][a][0], m_vec_x[1][a][1], 0.0}, 1, a, b};
    case -1: return {m_ar_x[X][a][b], {m_vec_x[X][a][0], m_vec_x[X][a][1], 0.0}, X + 1, a, b};
    case 2: return {m_ar_y[a][1][b], {m_vec_y[a][1][0], m_vec_y[a][1][1], 0.0}, a, 1, b};
    case -2: return {m_ar_y[a][Y][b], {m_vec_y[a][Y][0], m_vec_y[a][Y][1], 0.0}, a, Y + 1, b};
    case 3: return {m_ar_z[a][b][1], {m_vec_z[a][b][1][0], m_vec_z[a][b][1][1], m_vec_z[a][b][1][2]}, a, b, 1};
    default: return {m_ar_z[a][b][Z], {m_vec_z[a][b][Z][0], m_vec_z[a][b][Z][1], m_vec_z[a][b][Z][2]}, a, b, Z + 1};
    }
}

// Visits every face of an opening, its ranges bounded by the grid.
template <typename Visit>
void forEachFace(const IORecord& r, Visit visit) {
    const int side = std::abs(r.side);
    const int aLast = side == 1 ? ynumber : xnumber;
    const int bLast = side == 3 ? ynumber : znumber;
    for (int a = std::max(r.a1, 1); a <= std::min(r.a2, aLast); ++a)
        for (int b = std::max(r.b1, 1); b <= std::min(r.b2, bLast); ++b) visit(openingFace(r.side, a, b));
}

bool knownSide(const IORecord& r) { return r.side != 0 && std::abs(r.side) <= 3; }

// Whether the cell inside face f of an opening on `side` is blocked (G 13):
// the opening's water cannot pass there, and the face is closed.
bool blockedBehind(int side, const OpeningFace& f) {
    if (OBlok.isNull()) return false;
    int i = f.i, j = f.j, k = f.k;
    switch (side) {
    case 1: i = 2; break;
    case -1: i = xnumber; break;
    case 2: j = 2; break;
    case -2: j = ynumber; break;
    case 3: k = 2; break;
    default: k = znumber; break;
    }
    return OBlok[i][j][k] == 0 || blockedForFlow(i, j, k);
}

// Component c of the direction of paralell 2: a component above 1 is none.
double directionComponent(const IORecord& r, int c) { return r.dir[c] > 1.0 ? 0.0 : r.dir[c]; }

// Share of the face seen along the direction of the record: 1, or with
// paralell 2 the cosine between the face normal and the direction the
// velocity takes (the same components).
double seenAlongDirection(const IORecord& r, const OpeningFace& f) {
    if (r.paralell != 2) return 1.0;
    double dot = f.n[0] * directionComponent(r, 0) + f.n[1] * directionComponent(r, 1);
    if (std::abs(r.side) == 3) dot += f.n[2] * directionComponent(r, 2);
    return dot;
}

// Whether the direction of paralell 2, seen over the face as A, points the
// way of the record: into the domain for an inflow, out of it for an
// outflow. The face normals point along their index, into the domain at the
// faces of sides 1, 2, 3. (Rules 0 and 1 take their sense from the side.)
bool pointsItsWay(const IORecord& r, double A) {
    const bool along = r.side > 0 ? A > 0 : A < 0;  // into the domain
    return r.type == 0 ? along : !along;
}

// Velocity of a cell of the opening with speed V, before the orientation.
void openingVelocity(const IORecord& r, const OpeningFace& f, double V, double& u, double& v, double& w) {
    const int side = std::abs(r.side);
    u = v = w = 0.0;
    if (side == 1) u = V;
    if (side == 2) v = V;
    if (side == 3) w = V;
    if (r.paralell == 0) {
        u = V * f.n[0];
        v = V * f.n[1];
        if (side == 3) w = V * f.n[2];
    } else if (r.paralell == 1) {
        // Along the grid line that meets the face.
        if (side == 1) {
            const int row = r.side > 0 ? 2 : xnumber;
            u = V * m_vec_y[row][f.j][1];
            v = -V * m_vec_y[row][f.j][0];
        } else if (side == 2) {
            const int cell = r.side > 0 ? 2 : ynumber;
            u = -V * m_vec_x[f.i][cell][1];
            v = V * m_vec_x[f.i][cell][0];
        } else {
            u = v = 0.0;
        }
    } else if (r.paralell == 2) {
        u = V * directionComponent(r, 0);
        v = V * directionComponent(r, 1);
        w = V * directionComponent(r, 2);
    }
    // Inflow points into the domain, outflow out of it.
    const bool reverse = (r.side > 0 && r.type == 1) || (r.side < 0 && r.type == 0);
    if (reverse) {
        u = -u;
        v = -v;
        w = -w;
    }
}

// Sets the cells of opening n; returns its momentum flux.
double applyOpening(Log& log, int n) {
    const IORecord& r = IO[n];
    if (!knownSide(r)) return 0.0;
    double A = 0.0, faces = 0.0;
    bool open = false;
    forEachFace(r, [&](const OpeningFace& f) {
        const bool blocked = blockedBehind(r.side, f);
        if (!blocked) A += f.area * seenAlongDirection(r, f);
        faces += std::fabs(f.area);
        open = open || !blocked;
    });
    if (!open && faces > 0.0) {
        log.printf("Error, G 13 blocks every cell behind G 7 opening %d: its water cannot pass\n", n);
        log.close();
        endRun(1);
    }
    // Seen edge-on (or without faces) the opening passes no water.
    if (!(std::fabs(A) > 1e-9 * faces)) {
        log.printf("Error in G 7: for wall no: %d\n", n);
        log.printf("area of the opening along its direction is zero\narea: %e\n", A);
        log.close();
        endRun(-1);
    }
    if (r.paralell == 2 && !pointsItsWay(r, A)) {
        log.printf("Error in G 7: for wall no: %d\n", n);
        log.printf("the direction of an %s opening must point %s the domain\ndirection: %lf %lf %lf\n",
                   r.type == 0 ? "inflow" : "outflow", r.type == 0 ? "into" : "out of", r.dir[0], r.dir[1], r.dir[2]);
        log.close();
        endRun(-1);
    }
    // With paralell 2 the sign of A, which the orientation below turns, gives
    // the sense of the direction on every side; the other rules see the face
    // as it is (the reader refuses a negative discharge).
    const double flux = r.flux;
    const double V = std::fabs(flux) / A;
    const double k0 = 0.0025 * (std::fabs(flux) / A) * (std::fabs(flux) / A);
    const double eps0 = 0.8 * k0 * std::sqrt(k0) / std::sqrt(std::fabs(A));
    forEachFace(r, [&](const OpeningFace& f) {
        double u, v, w;
        openingVelocity(r, f, V, u, v, w);
        // In front of a blocked cell the opening is closed, as F 7 C closes the cells outside it.
        if (blockedBehind(r.side, f)) u = v = w = 0.0;
        setStartVelocity(Velocity::u, f.i, f.j, f.k, u);
        setStartVelocity(Velocity::v, f.i, f.j, f.k, v);
        setStartVelocity(Velocity::w, f.i, f.j, f.k, w);
        kinen[f.i][f.j][f.k] = k0;
        epsilon[f.i][f.j][f.k] = eps0;
    });
    return 500.0 * flux * flux / std::fabs(A);
}

// New flow field with openings: the start-up field, whose water surface
// and turbulence come from the discharge of W 1, must hold a flow for the
// solver to begin from (a discharge of 0 leaves k and epsilon without value).
void startFlowOfW1(Log& log) {
    if (!(discharge > 0.0)) {  // refused before its k and epsilon, which it leaves without a value
        log.printf("Input error for W 1 in control: the discharge %g m3/s gives the start-up no flow to begin from; "
                   "give the discharge the openings carry\n",
                   discharge);
        log.close();
        endRun(1);
    }
    const InflowSums s = inflowSums();
    const double cells = static_cast<double>(ynumber) * znumber;
    const double kMean = s.K / cells, epsMean = s.E / cells;
    if (kMean >= 1e-20 && epsMean >= 1e-22) return;
    // A discharge so small that k and epsilon underflow leaves their mean
    // without a value (0 / 0): the figures are given only where they have one.
    log.printf("Input error for W 1 in control: the discharge %g m3/s gives the start-up no flow to begin from ",
               discharge);
    if (std::isfinite(kMean) && std::isfinite(epsMean))
        log.printf("(average k, eps = %e %e)", kMean, epsMean);
    else if (std::isfinite(kMean))
        log.printf("(average k = %e, eps without a value)", kMean);
    else if (std::isfinite(epsMean))
        log.printf("(average k without a value, eps = %e)", epsMean);
    else
        log.write("(average k and eps without a value)");
    log.write("; give the discharge the openings carry\n");
    log.close();
    endRun(1);
}

// Discharges of the openings that the flow solver cannot resolve: the
// refusal's first line, then `why`.
template <class... Values>
[[noreturn]] void unresolvableDischarges(Log& log, const char* why, Values... values) {
    log.write("Error in G 7: the discharges of the openings are too small for the flow solver to resolve\n");
    log.printf(why, values...);
    log.close();
    endRun(-1);
}

// The residual normalisers of the openings' equations: a discharge so small
// that one falls below what a residual may be divided by cannot be resolved.
void resolvableDischarges(Log& log) {
    if (const int e = unresolvedEquation())
        unresolvableDischarges(log, "NormResidual(%d) = %e is below %g\n", e, NormResidual[e], kNormResidualFloor);
}

void openingsContinuity(Log& log, double fin, double fout) {
    if (!openingsMustBalance() || openingsBalance(fin, fout)) return;
    log.write("Error in continuity, IO\n");
    log.printf("FluxUt = %lf, FluxTot = %lf\n", fin, fout);
    if (IONo == 1)
        log.write("You must always have at least two G 7 data sets in the control file when using G 7 data sets\n");
    log.close();
    endRun(1);
}

void openingsAndTheirNorms(Log& log) {
    if (FlagPrint == 0) log.printf("IONo = %d\n", IONo);
    if (newFlowField() && FlagInZero == 0) {
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k)
                for (int i : {1, xnumber + 1})
                    for (Velocity c : {Velocity::u, Velocity::v, Velocity::w}) setStartVelocity(c, i, j, k, 0.0);
        log.write("Default inflow and outflow set to zero\n");
    }
    double fin = 0.0, fout = 0.0;
    for (int n = 1; n <= IONo; ++n) (IO[n].type == 0 ? fin : fout) += std::fabs(kWaterDensity * IO[n].flux);
    openingsContinuity(log, fin, fout);
    if (!newFlowField()) return;
    startFlowOfW1(log);

    double S = 0.0;
    for (int n = 1; n <= IONo; ++n) S += applyOpening(log, n);
    // The outflow is the reference flux; with inflow alone (free surface or
    // cyclic runs) the inflow is.
    const double F = fout > 0 ? fout : fin;
    if (!(F > 0))
        unresolvableDischarges(log, "they carry no water: %lf kg/s in, %lf kg/s out\n", fin, fout);
    const double U = S / (F + 1e-5);
    const double kStar = std::max(0.0025 * U * U, 0.001);
    const double eStar = 0.8 * kStar * std::sqrt(kStar / (0.001 * F / U));
    NormResidual[4] = F;
    NormResidual[1] = NormResidual[2] = NormResidual[3] = S;
    NormResidual[5] = F * kStar;
    NormResidual[6] = F * eStar;
    NormResidual[7] = 20.0 * F;
    log.printf("ImpTot = %lf, FluxTot = %lf, aK = %lf, aE = %lf\n", S, F, kStar, eStar);
    for (int e = 0; e <= 6; ++e) log.printf("NormResidual(%d) = %lf\n", e, NormResidual[e]);
    resolvableDischarges(log);
}

// The D, E and F records of `innflow`, anywhere in the text, read whole
// before a value is taken: a record that does not convert or is short, or a
// D record with a k below 0 or an epsilon at or below 0 (the turbulence of
// the inflow cell: the eddy viscosity divides by epsilon) ends the run (-1)
// with its line. A record of a cell outside the cross-section is passed over,
// and so is text outside the records, numbers in it too (a comment that holds
// a number, the k and epsilon behind an E record), each with one line in
// `boogie`; a line of numbers alone is a record whose letter is missing,
// refused. Returns the counts of the upstream and downstream records.
void readInflowRecords(Log& log, InputText& text, int& upstream, int& downstream) {
    struct Profile {
        char letter;
        int j, k;
        double v[5];
    };
    std::vector<Profile> records;
    RecordReader r(text, -1, "Error in file 'innflow'");
    constexpr const char* shapes = "D j k u v w k epsilon, E j k u v w, F j k u v w";
    PassedOver numbers("innflow", kNumbersOutside[0], kNumbersOutside[1]);
    char outsideText[100];
    std::snprintf(outsideText, sizeof outsideText, "outside the cross-section's cells j 2 to %d, k 2 to %d passed over",
                  ynumber, znumber);
    PassedOver outside("innflow", (std::string("a record ") + outsideText).c_str(),
                       (std::string("records ") + outsideText).c_str());
    r.passNumbersOutsideRecords(shapes, numbers);
    char letter;
    while (r.nextRecord("DEF", "", letter)) {
        const int count = letter == 'D' ? 7 : 5;
        r.describe(letter == 'D' ? "D j k u v w k epsilon" : letter == 'E' ? "E j k u v w" : "F j k u v w");
        const long long j = r.index(1, count), k = r.index(2, count);
        Profile p{letter, 0, 0, {}};
        for (int n = 3; n <= count; ++n) p.v[n - 3] = r.number(n, count);
        if (j < 2 || j > ynumber || k < 2 || k > znumber) {
            r.note(outside, r.recordAt());
            continue;
        }
        if (letter == 'D' && p.v[3] < 0.0)
            r.refuse("k = %s below 0: the turbulent kinetic energy is 0 or above", ExactText(p.v[3]).c_str());
        if (letter == 'D' && !(p.v[4] > 0.0))
            r.refuse("epsilon = %s: the dissipation is above 0", ExactText(p.v[4]).c_str());
        p.j = static_cast<int>(j);
        p.k = static_cast<int>(k);
        records.push_back(p);
    }
    numbers.report(log);
    outside.report(log);
    if (records.empty() && outside.count() == 0)
        log.printf("Warning, innflow: it holds no record (%s), it gives no velocity\n", shapes);
    for (const Profile& p : records) {
        if (p.letter == 'D') {
            kinen[1][p.j][p.k] = p.v[3];
            epsilon[1][p.j][p.k] = p.v[4];
        }
        const int i = p.letter == 'F' ? xnumber : 1;
        setStartVelocity(Velocity::u, i, p.j, p.k, p.v[0]);
        setStartVelocity(Velocity::v, i, p.j, p.k, p.v[1]);
        setStartVelocity(Velocity::w, i, p.j, p.k, p.v[2]);
        (p.letter == 'F' ? downstream : upstream) += 1;
    }
}

// A measured profile carries the discharge of its own cross-section, not
// that of the opening (or W 1) it is imposed on: the outflow profile of one
// run (`innflow.t`) read as the inflow of the next carried 3.4 % too much,
// and an opening that holds its start velocity kept the surplus against
// the outflow. The velocities of the cells (cell, j, k) that `innflow` sets
// are scaled, per opening on `side` (or over the whole cross-section
// without openings), so that they carry its discharge through i-face
// `face`; the log says by what factor.
void scaleProfileToDischarge(Log& log, const char* section, int side, int cell, int face) {
    struct Part {
        int j1, j2, k1, k2;
        double wanted;  // kg/s along +i
        int opening;    // 0: W 1
    };
    std::vector<Part> parts;
    if (IONo <= 0) {
        parts.push_back({2, ynumber, 2, znumber, kWaterDensity * std::fabs(discharge), 0});
    } else {
        for (int n = 1; n <= IONo; ++n) {
            const IORecord& r = IO[n];
            if (r.side != side) continue;
            parts.push_back({std::max(r.a1, 2), std::min(r.a2, ynumber), std::max(r.b1, 2), std::min(r.b2, znumber),
                             openingFluxAlongNormal(r), n});
        }
    }
    // The discharge the solver carries (carryingArea).
    auto area = [face](int j, int k) { return carryingArea(face, j, k); };
    for (const Part& p : parts) {
        double now = 0.0, opened = 0.0;
        for (int j = p.j1; j <= p.j2; ++j)
            for (int k = p.k1; k <= p.k2; ++k) {
                now += kWaterDensity * area(j, k) *
                       (xvel[cell][j][k] * m_vec_x[face][j][0] + yvel[cell][j][k] * m_vec_x[face][j][1]);
                opened += area(j, k);
            }
        char target[64];
        if (p.opening == 0)
            std::snprintf(target, sizeof target, "the discharge of W 1");
        else
            std::snprintf(target, sizeof target, "the discharge of G 7 opening %d", p.opening);
        const double factor = p.wanted / now;
        if (now == 0.0 || !std::isfinite(factor)) {
            log.printf("Velocities of 'innflow', %s: not scaled to %s, they carry no discharge\n", section, target);
            continue;
        }
        for (int j = p.j1; j <= p.j2; ++j)
            for (int k = p.k1; k <= p.k2; ++k) {
                setStartVelocity(Velocity::u, cell, j, k, factor * xvel[cell][j][k]);
                setStartVelocity(Velocity::v, cell, j, k, factor * yvel[cell][j][k]);
                setStartVelocity(Velocity::w, cell, j, k, factor * zvel[cell][j][k]);
            }
        log.printf("Velocities of 'innflow', %s: scaled by %lf to %s, %lf m3/s\n", section, factor, target,
                   std::fabs(p.wanted) / kWaterDensity);
        // The factor holds for the start-up grid: where its surface lies below
        // the one the profile was measured under (a level surface from the
        // downstream level over a rising bed), the same discharge passes a
        // smaller section, faster.
        log.printf("Velocities of 'innflow', %s: through %lf m2 of the start-up grid, %lf m/s on average\n", section,
                   opened, std::fabs(p.wanted) / kWaterDensity / opened);
    }
}

}  // namespace

void openingsAndNorms(Log& log) {
    if (IONo > 0)
        openingsAndTheirNorms(log);
    else
        inflowPlaneAndNorms(log);
}

void relaxationFactors(Log& log) {
    const RelaxationFactors r = relaxationFactorsOfK3();
    // Steady SIMPLEC without velocity relaxation: a_P equals the sum of the
    // neighbour coefficients wherever no source adds to it, and 1/(a_P - sum
    // a_nb) has no value.
    if (simple != 'Y' && !transientRun() && r.velocity >= 1.0)
        failf(1, "Error, K 9 N (SIMPLEC) in a steady run needs a velocity relaxation below 1 in K 3\n");
    if (FlagPrint == 0) log.printf("Relaxation: %lf %lf %lf %lf\n", r.velocity, r.pressure, r.k, r.epsilon);
}

void startPressure() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= Z; ++k) invAP[i][j][k] = 0.0;
    for (int i = 1; i <= X + 1; ++i)
        for (int j = 1; j <= Y + 1; ++j)
            for (int k = 1; k <= Z + 1; ++k) Pres[i][j][k] = 0.0;
    if (FlagTFS != 1 && FlagTFS != 3) return;
    // Hydrostatic: the depth of each cell centre below the top of its column.
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            double depth = m_dist_z[i][j][Z];
            for (int k = Z; k >= 2; --k) {
                Pres[i][j][k] = kWaterWeight * depth;
                depth += m_dist_z[i][j][k] + m_dist_z[i][j][k - 1];
            }
        }
}

void attachedBlockStart() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    for (int i = std::max(MBSkjot[1] + 1, 2); i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= Z; ++k) {
                const double u = 0.1 * xvel[1][j][k];
                setStartVelocity(Velocity::u, i, j, k, u);
                setStartVelocity(Velocity::v, i, j, k, u);
            }
    // The host cells along the joined wall flow across it: the wall j = 1
    // (MBStart >= 0) towards -y, the wall j = ynumber towards +y.
    const int s = MBStart[1], first = std::abs(s);
    const int cell = s >= 0 ? 2 : Y;
    const double v = s >= 0 ? -1.0 : 1.0;
    for (int m = std::max(first, 2); m <= std::min(first + Y - 3, X); ++m)
        for (int k = 2; k <= Z + 1; ++k) setStartVelocity(Velocity::v, m, cell, k, v);
}

void readInflowProfiles(Log& log) {
    InputText text;
    if (!readInputText("innflow", text, -1, "cannot read file 'innflow'")) {
        log.write("File 'innflow' not used      \n");
        return;
    }
    int upstream = 0, downstream = 0;
    readInflowRecords(log, text, upstream, downstream);
    log.printf("Have read %d velocity data sets from file 'innflow', upstream cross-section\n", upstream);
    log.printf("Have read %d velocity data sets from file 'innflow', downstream cross-section\n", downstream);
    const int cells = (ynumber - 1) * (znumber - 1);
    if (upstream > cells)
        log.write("Warning: Too many D data sets in 'innflow' file\n");
    else if (upstream > 0 && upstream < cells)
        log.write("Warning: Fewer D data sets in 'innflow' file than cells in the cross-section\n");
    if (downstream > cells)
        log.write("Warning: Too many E data sets in 'innflow' file\n");
    else if (downstream > 0 && downstream < cells)
        log.write("Warning: Fewer E data sets in 'innflow' file than cells in the cross-section\n");
    if (upstream > 0) scaleProfileToDischarge(log, "upstream cross-section", 1, 1, 1);
    if (downstream > 0) scaleProfileToDischarge(log, "downstream cross-section", -1, xnumber, xnumber);
}

void initialValueBoxes() {
    for (int n = 1; n <= MInitNo; ++n) {
        const MInitRecord& r = MInit[n];
        for (int i = std::max(r.i1, 1); i <= std::min(r.i2, xnumber + 1); ++i)
            for (int j = std::max(r.j1, 1); j <= std::min(r.j2, ynumber + 1); ++j)
                for (int k = std::max(r.k1, 1); k <= std::min(r.k2, znumber + 1); ++k) {
                    setStartVelocity(Velocity::u, i, j, k, r.u);
                    setStartVelocity(Velocity::v, i, j, k, r.v);
                    setStartVelocity(Velocity::w, i, j, k, r.w);
                }
    }
}

void initialPressure() {
    if (InitPres <= 0.001) return;
    // Reference: the top of node column (znumber, 3), taken within the grid
    // when the grid has fewer node lines than that.
    const double reference = zval[std::min(znumber, xnumber)][std::min(3, ynumber)][znumber];
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const double p = InitPres * kWaterDensity * kGravity * (zval[i][j][znumber] - reference);
            for (int k = 2; k <= znumber; ++k) Pres[i][j][k] = p;
        }
}

void depthMeans() {
    const int Z = znumber;
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j) {
            double u = 0, v = 0, p = 0, k = 0, e = 0, f1 = 0, f2 = 0;
            for (int l = 2; l <= Z; ++l) {
                u += xvel[i][j][l];
                v += yvel[i][j][l];
                p += Pres[i][j][l];
                k += kinen[i][j][l];
                e += epsilon[i][j][l];
                f1 += flow1[i][j][l];
                f2 += flow2[i][j][l];
            }
            const double layers = Z - 1;
            setStartVelocity(Velocity::u, i, j, 0, u / layers);
            setStartVelocity(Velocity::v, i, j, 0, v / layers);
            Pres[i][j][0] = p / layers;
            kinen[i][j][0] = k / layers;
            epsilon[i][j][0] = e / layers;
            flow1[i][j][0] += f1;
            flow2[i][j][0] += f2;
            WallI[i][j][0] = WallI[i][j][2];
            WallJ[i][j][0] = WallJ[i][j][2];
        }
}

}  // namespace startup_steps

void openingStartVelocity(const IORecord& r, int a, int b, double d[3]) {
    using namespace startup_steps;
    const OpeningFace f = openingFace(r.side, a, b);
    openingVelocity(r, f, 1.0, d[0], d[1], d[2]);
    const bool vertical = std::abs(r.side) == 3;
    const double along = d[0] * f.n[0] + d[1] * f.n[1] + (vertical ? d[2] * f.n[2] : 0.0);
    const double scale = std::fabs(along) > 1e-9 ? 1.0 / std::fabs(along) : 0.0;
    for (int c = 0; c < 3; ++c) d[c] *= scale;
}

double openingFluxAlongNormal(const IORecord& r) {
    const bool alongNormal = (r.side > 0) == (r.type == 0);
    return (alongNormal ? 1.0 : -1.0) * kWaterDensity * std::fabs(r.flux);
}

RelaxationFactors relaxationFactorsOfK3() {
    return {relaxationInUse(1), relaxationInUse(4), relaxationInUse(5), relaxationInUse(6)};
}

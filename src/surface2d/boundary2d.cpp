// Outflow boundary values of the depth-averaged plane (k = 0): the boundary
// cells behind an outflow face take the velocities, k and epsilon of the
// cells inside, scaled to the discharge the model must carry: without
// openings the whole downstream face matched to the inflow, with openings
// each outflow opening marked for updating matched to its own discharge.
#include <algorithm>
#include <cstdlib>
#include <cmath>

#include "control/state.h"
#include "control/constants.h"
#include "grid/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "grid/sections.h"
#include "control/control.h"
#include "control/log.h"
#include "control/timei_series.h"
#include "flow3d/flow3d.h"
#include "surface2d/surface2d.h"
#include "surface2d/surface_shared.h"

namespace {

// One boundary cell, the cell inside next to it and the face between them.
struct FaceCells {
    int bi, bj;     // boundary cell
    int ii, ij;     // cell inside
    double area;    // column side of the face
    double nx, ny;  // plan unit normal of the face (towards the higher index)
};

// Volume flux through the face with the velocities of cell (i, j),
// positive towards the higher index.
double flux(const FaceCells& f, int i, int j) {
    return (f.nx * xvel[i][j][0] + f.ny * yvel[i][j][0]) * f.area;
}

void copyInside(const FaceCells& f) {
    xvel[f.bi][f.bj][0] = xvel[f.ii][f.ij][0];
    yvel[f.bi][f.bj][0] = yvel[f.ii][f.ij][0];
    kinen[f.bi][f.bj][0] = kinen[f.ii][f.ij][0];
    epsilon[f.bi][f.bj][0] = epsilon[f.ii][f.ij][0];
}

// Only the velocities: k and epsilon keep their values.
void stop(const FaceCells& f) { xvel[f.bi][f.bj][0] = yvel[f.bi][f.bj][0] = 0.0; }

void scale(const FaceCells& f, double r) {
    xvel[f.bi][f.bj][0] *= r;
    yvel[f.bi][f.bj][0] *= r;
}

FaceCells iFace(int face, int boundary, int inside, int j) {
    return {boundary, j, inside, j, m_ar_x[face][j][0], m_vec_x[face][j][0], m_vec_x[face][j][1]};
}
FaceCells jFace(int face, int boundary, int inside, int i) {
    return {i, boundary, i, inside, m_ar_y[i][face][0], m_vec_y[i][face][0], m_vec_y[i][face][1]};
}

// ---------------------------------------------------------------------------
// Without openings.
// ---------------------------------------------------------------------------
// A box in the last cell column parts the outlet into runs of open cells that
// only the faces before them feed. Each run lets out what those faces bring
// in: taking each cell's own velocity, the run whose cells ran faster drew
// the water of the other through the pressure it lowered, until one run
// carried it all (a type-0 pier in the outlet column drove 5 m/s out beside
// it and ended 3; with wall laws the other side stood still, its water
// flowing upstream at 0.9 m/s). A run that brings nothing lets nothing out;
// one whose cells all flow back lets out what it brings along the face's
// normal. The outflow of a column without boxes, and the start's before
// any face flux is formed, is the cells' own alone.
bool shareOutflowAmongRuns(int X, int Y) {
    int runs = 0;
    for (int j = 2; j <= Y; ++j)
        if (!blockedForFlow(X, j, 0) && (j == 2 || blockedForFlow(X, j - 1, 0))) ++runs;
    double total = 0.0;  // none before the first face fluxes are formed
    for (int j = 2; j <= Y; ++j)
        if (!blockedForFlow(X, j, 0)) total += flow1[X - 1][j][0];
    if (runs < 2 || !(total > 0.0)) return false;
    for (int a = 2; a <= Y; ++a) {
        if (blockedForFlow(X, a, 0)) continue;
        int b = a;
        while (b < Y && !blockedForFlow(X, b + 1, 0)) ++b;
        double brought = 0.0, out = 0.0, area = 0.0;
        for (int j = a; j <= b; ++j) {
            const FaceCells down = iFace(X, X + 1, X, j);
            brought += flow1[X - 1][j][0] / kWaterDensity;
            out += flux(down, X + 1, j);
            area += down.area;
        }
        for (int j = a; j <= b; ++j) {
            const FaceCells down = iFace(X, X + 1, X, j);
            if (!(brought > 0.0)) {
                stop(down);
            } else if (out > 1e-20) {
                scale(down, brought / out);
            } else {
                xvel[X + 1][j][0] = brought / area * down.nx;
                yvel[X + 1][j][0] = brought / area * down.ny;
            }
        }
        a = b;
    }
    return true;
}

// Under the transient surface a free outlet lets each last-row cell in the
// wake of a box (one in its row within the last three cells before it) out
// at least what its other faces bring it. Its own velocity alone let the
// wake store water in the last row: behind an island one cell before the
// outlet the eddy turned back at the outlet, the row rose above the cells
// before it, the rise slowed the rows beside it too, and the reach filled to
// a lake 2 m above the normal depth (a third of the discharge left; exit 3
// after 1900 s of steps of 2 s, on every step above 0.7 s). A cell whose
// flow turns back lets out what it is brought. Outlets held by a level or a
// discharge are left as they are, and so are the other rows (a pier six
// cells before the outlet settled 1.5 % off with every row so mended).
bool freeOutletBesideBoxes() {
    double level, q;
    return FlagTFS == 1 && transientRun() && OutBlockNo > 0 && MBNo == 0 && !surface_detail::heldDownstreamLevel(level) &&
           !seriesOutflow(stime, q);
}

// Whether a box stands in row j within the last kWakeCells cells before the
// outlet cell X.
constexpr int kWakeCells = 3;
bool inBoxWake(int X, int j) {
    for (int i = std::max(2, X - kWakeCells); i < X; ++i)
        if (blockedForFlow(i, j, 0)) return true;
    return false;
}

void letOutWhatCellsBring(int X, int Y) {
    for (int j = 2; j <= Y; ++j) {
        if (blockedForFlow(X, j, 0) || !inBoxWake(X, j)) continue;
        const FaceCells down = iFace(X, X + 1, X, j);
        if (!(down.area > 0.0)) continue;
        const double own = std::max(0.0, flux(down, X + 1, j));
        const double brought = (flow1[X - 1][j][0] + flow2[X][j - 1][0] - flow2[X][j][0]) / kWaterDensity;
        if (!(brought > own)) continue;
        const double extra = (brought - own) / down.area;
        xvel[X + 1][j][0] += extra * down.nx;
        yvel[X + 1][j][0] += extra * down.ny;
    }
}

// False when no water leaves the flow that the solver computed (outflowLost).
bool downstreamFace(Log& log) {
    const int X = xnumber, Y = ynumber;
    if (Y == 1) zeroOutflowError(log);
    double in = 0.0, out = 0.0;
    for (int j = 2; j <= Y; ++j) {
        const FaceCells up = iFace(1, 1, 2, j);
        in += flux(up, 1, j);
        const FaceCells down = iFace(X, X + 1, X, j);
        const double q = flux(down, X, j);
        // In front of a blocked column (G 13) the outflow is closed, as F 7 C
        // closes the end cells outside the openings.
        if (q > 0 && !blockedForFlow(X, j, 0)) {
            out += q;
            copyInside(down);
        } else {
            stop(down);
        }
    }
    if (out > 1e-20 && freeOutletBesideBoxes()) letOutWhatCellsBring(X, Y);
    if (out < 1e-20 && surface_detail::outletTurnedByTheFill()) return true;  // the surface update says so
    if (out < 1e-20 && outflowLost(log)) return false;
    if (FlagTFS == 1) return true;  // the transient free surface carries its own outflow
    if (OutBlockNo > 0 && shareOutflowAmongRuns(X, Y)) {
        out = 0.0;
        for (int j = 2; j <= Y; ++j) out += flux(iFace(X, X + 1, X, j), X + 1, j);
    }
    const double r = in / (1e-30 + out);
    for (int j = 2; j <= Y; ++j) scale(iFace(X, X + 1, X, j), r);
    if (std::fabs(r - 1.0) > 0.1) {
        log.printf("Utvel:%lf %lf\n", xvel[X + 1][3][3], yvel[X + 1][3][3]);
        log.printf("FluxUt:%lf FluxInn:%lf \n", out, in);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Openings, keyed by their side: the face, the boundary cell and the cell
// inside of position a of the range, and the sign of an outflowing flux.
// ---------------------------------------------------------------------------
struct OpeningSide {
    int side;
    FaceCells (*at)(int a);
    int outflowSign;  // +1: q > 0 flows out, -1: q < 0 flows out
};

const OpeningSide kOpeningSides[] = {
    {1, [](int j) { return iFace(1, 1, 2, j); }, -1},
    {-1, [](int j) { return iFace(xnumber, xnumber + 1, xnumber, j); }, +1},
    {2, [](int i) { return jFace(1, 1, 2, i); }, -1},
    {-2, [](int i) { return jFace(ynumber, ynumber + 1, ynumber, i); }, +1},
};

const OpeningSide* openingSide(int side) {
    for (const OpeningSide& s : kOpeningSides)
        if (s.side == side) return &s;
    return nullptr;  // k-faces and block sides are not set here
}

void opening(Log& log, int r) {
    const IORecord& io = IO[r];
    const OpeningSide* side = openingSide(io.side);
    if (side == nullptr) return;
    double S = 0.0;
    bool any = false;
    for (int a = io.a1; a <= io.a2; ++a) {
        const FaceCells f = side->at(a);
        const double q = flux(f, f.ii, f.ij);
        if (side->outflowSign * q > 0) {
            S += std::fabs(q);
            any = true;
            copyInside(f);
        } else {
            stop(f);
        }
    }
    if (!any) {
        // Every cell flows inward: the prescribed discharge still leaves, spread
        // evenly over the whole opening along its outward normal, or it would
        // be lost water.
        if (FlagPrint == 0) log.printf("Warning: no cell of opening %d passes the direction filter\n", r);
        double area = 0.0;
        for (int a = io.a1; a <= io.a2; ++a) area += side->at(a).area;
        const double speed = side->outflowSign * std::fabs(openingDischarge(r)) / (area + 1e-20);
        for (int a = io.a1; a <= io.a2; ++a) {
            const FaceCells f = side->at(a);
            xvel[f.bi][f.bj][0] = speed * f.nx;
            yvel[f.bi][f.bj][0] = speed * f.ny;
        }
        return;
    }
    const double ratio = openingDischarge(r) / (S + 1e-20);
    for (int a = io.a1; a <= io.a2; ++a) scale(side->at(a), ratio);
}

}  // namespace

void boundary2D() {
    Log log;  // ends the run with -3 when `boogie` cannot be opened
    if (IONo == 0) {
        downstreamFace(log);
        return;
    }
    for (int r = 1; r <= IONo; ++r)
        if (IO[r].type == 1 && IO[r].update == 1) opening(log, r);
}

namespace surface_detail {

// Whether a downstream face that lets nothing out is the fill of a start-up:
// under the transient surface from the start-up (no flow read) with the
// outlet's discharge free (no `timei` series, or one that gives no outflow
// at this time, the outlet held at a level or not), whose surface is not the
// flow's, the backwater of the fill turns the flow back at every outlet cell
// for some steps (a pier at i 25 or two islands in channel2d ended 3 at step
// 80, "zero flux out", and then ran on, their sections within 1 %; under a
// series giving the inflow alone an island, a pier or a groyne from the
// start-up, and every flow read by R alone, ended so at steps 80 to 90).
// The outlet is closed for the step and the run goes on; its surface rises
// until the water leaves again.
bool outletTurnedByTheFill() {
    double q;
    return FlagTFS == 1 && transientRun() && FlagInitialized == 1 && !seriesOutflow(stime, q) && !SurfaceOfReadFlow &&
           (SurfaceFromStartup || !runStringHas('R'));
}

}  // namespace surface_detail

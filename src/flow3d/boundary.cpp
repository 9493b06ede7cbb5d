// Boundary values of the cells beyond the domain faces (index 1 and n+1):
// the default inlet and outlet of a channel without openings, the top layer
// above the water surface or roof, the openings of G 7 and frictionless side
// walls. Every value is written in place; a cell keeps what it held unless a
// step below changes it.
#include <algorithm>
#include <cmath>

#include "control/state.h"
#include "control/constants.h"
#include "control/control.h"
#include "control/readers.h"
#include "control/timei_series.h"
#include "grid/multiblock.h"
#include "grid/sections.h"
#include "grid/state.h"
#include "flow3d/state.h"
#include "control/log.h"
#include "flow3d/flow3d.h"
#include "grid/startup.h"

namespace {

// Volume flux through i-face `face` of cells (i, j, k): area times the
// horizontal velocity of cell i along the face normal.
double iFaceFlux(int face, int i, int j, int k) {
    return m_ar_x[face][j][k] * (xvel[i][j][k] * m_vec_x[face][j][0] + yvel[i][j][k] * m_vec_x[face][j][1]);
}

// ---------------------------------------------------------------------------
// Default inlet and outlet (no openings).
// ---------------------------------------------------------------------------

bool openAtInflow(int j, int k) { return OBlok[2][j][k] == 1; }

// Discharge through face 1 from the present cell-1 velocities, over the
// cells that pass `take`.
template <class Take>
double inflowDischarge(Take take) {
    double q = 0.0;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k)
            if (take(j, k)) q += iFaceFlux(1, 1, j, k);
    return q;
}

void copyOutflowCell(int j, int k, bool withX) {
    const int X = xnumber;
    if (withX) xvel[1][j][k] = xvel[X + 1][j][k];
    yvel[1][j][k] = yvel[X + 1][j][k];
    zvel[1][j][k] = zvel[X + 1][j][k];
    kinen[1][j][k] = kinen[X + 1][j][k];
    epsilon[1][j][k] = epsilon[X + 1][j][k];
}

// The outflow plane copied into the inflow plane, without blocked boxes.
void cyclicCopy(Log& log, double fluxInn, double fluxOut) {
    const int X = xnumber;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
            if (FlagCyclicF == 0) {
                copyOutflowCell(j, k, true);
            } else if (FlagCyclicF > 0) {
                copyOutflowCell(j, k, false);
                xvel[1][j][k] = std::max(flow1[X - 1][j][k] * 0.001 / m_ar_x[X - 1][j][k], 1e-5);
            }
        }
    // A rescale whose divisor is 0 is skipped: the copied values stay.
    if (ynumber != 1) {
        const double F = inflowDischarge([](int, int) { return true; });
        if (F != 0.0)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) xvel[1][j][k] *= fluxInn / F;
    }
    if (FlagCyclicC > 0 && fluxInn != 0.0)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) {
                xvel[X + 1][j][k] *= fluxOut / fluxInn;
                xvel[1][j][k] *= fluxOut / fluxInn;
            }
    if (debugging == 'D') log.printf("Flux = %lf %lf m3/s\n", fluxInn, fluxOut);
}

// The outflow plane copied into the open cells of the inflow plane, with
// blocked boxes.
void cyclicCopyBlocked() {
    const int X = xnumber;
    const double S = inflowDischarge(openAtInflow);
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k)
            if (openAtInflow(j, k)) copyOutflowCell(j, k, true);
    if (FlagCyclicC < 2) {
        const double F = inflowDischarge(openAtInflow);
        if (F == 0.0) return;  // the copied values stay
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) xvel[1][j][k] = m_vec_x[1][j][0] * (S / F) * xvel[1][j][k];
    } else if (FlagCyclicC == 2) {
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) xvel[1][j][k] = xvel[X][j][k];
    }
}

// False when no water leaves the flow that the solver computed (outflowLost).
bool defaultInletOutlet(Log& log) {
    const int X = xnumber;
    if (ynumber == 1) zeroOutflowError(log);
    double fluxInn = 0.0, fluxOut = 0.0;
    for (int j = 2; j <= ynumber; ++j) {
        const double nx = m_vec_x[X][j][0], ny = m_vec_x[X][j][1];
        for (int k = 2; k <= znumber; ++k) {
            kinen[X + 1][j][k] = kinen[X][j][k];
            epsilon[X + 1][j][k] = epsilon[X][j][k];
            fluxInn += iFaceFlux(1, 1, j, k);
            double q = iFaceFlux(X, X, j, k);
            if (blockedForFlow(X, j, k)) {
                // In front of a blocked cell (G 13) the outflow is closed, as
                // F 7 C closes the end cells outside the openings: its face
                // carries nothing, and the open cells carry the discharge.
                xvel[X + 1][j][k] = yvel[X + 1][j][k] = zvel[X + 1][j][k] = 0.0;
                q = 0.0;
            } else if (q > 0) {
                xvel[X + 1][j][k] = xvel[X][j][k];
                yvel[X + 1][j][k] = yvel[X][j][k];
                zvel[X + 1][j][k] = zvel[X][j][k];
            } else {
                // Backflow: one tenth of the local speed, leaving the domain.
                const double s = std::sqrt(xvel[X][j][k] * xvel[X][j][k] + yvel[X][j][k] * yvel[X][j][k]);
                xvel[X + 1][j][k] = 0.1 * s * nx;
                yvel[X + 1][j][k] = 0.1 * s * ny;
                zvel[X + 1][j][k] = 0.0;
                q = iFaceFlux(X, X + 1, j, k);
            }
            fluxOut += q;
        }
    }
    if (fluxOut < 1e-20 && outflowLost(log)) return false;
    if (FlagCyclic > 0 && OutBlockNo > 0) {
        fluxInn = fluxOut = 0.0;
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k)
                if (openAtInflow(j, k)) {
                    fluxInn += iFaceFlux(1, 1, j, k);
                    fluxOut += iFaceFlux(X, X, j, k);
                }
    }
    if (FlagTFS != 1) {
        const double ratio = fluxInn / (fluxOut + 1e-30);
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) {
                xvel[X + 1][j][k] *= ratio;
                yvel[X + 1][j][k] *= ratio;
            }
        if (std::fabs(ratio - 1.0) > 0.1 && debugging != 'N') {
            log.printf("Utvel:%lf %lf\n", xvel[X + 1][3][3], yvel[X + 1][3][3]);
            log.printf("FluxUt:%lf FluxInn:%lf \n", fluxOut, fluxInn);
        }
    }
    if (FlagCyclic > 0 && isMultiple(static_cast<double>(Iter), FlagCyclic)) {
        if (OutBlockNo == 0)
            cyclicCopy(log, fluxInn, fluxOut);
        else
            cyclicCopyBlocked();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Top layer.
// ---------------------------------------------------------------------------

// Free surface above column (i, j): the top cell's flow along the surface,
// no turbulent energy; `tangent` also sets w so that the velocity is
// tangent to the surface.
void freeSurfaceCell(int i, int j, bool tangent) {
    const int Z = znumber;
    xvel[i][j][Z + 1] = xvel[i][j][Z];
    yvel[i][j][Z + 1] = yvel[i][j][Z];
    if (tangent) {
        const double nx = m_vec_z[i][j][Z][0], ny = m_vec_z[i][j][Z][1], nz = m_vec_z[i][j][Z][2];
        zvel[i][j][Z + 1] = -(xvel[i][j][Z + 1] * nx + yvel[i][j][Z + 1] * ny) / nz;
    }
    kinen[i][j][Z + 1] = 0.0;
    epsilon[i][j][Z + 1] = epsilon[i][j][Z];
}

// Fixed velocity of the roof openings (side -3) under a roof opened by inner walls.
void roofOpenings() {
    const int Z = znumber;
    for (int r = 1; r <= IONo; ++r) {
        const IORecord& io = IO[r];
        if (io.side != -3) continue;
        double area = 0.0;
        for (int i = io.a1; i <= io.a2; ++i)
            for (int j = io.b1; j <= io.b2; ++j) area += m_ar_z[i][j][Z];
        const double speed = std::fabs(io.flux) / std::fabs(area);
        for (int i = io.a1; i <= io.a2; ++i)
            for (int j = io.b1; j <= io.b2; ++j) {
                double* v[3] = {&xvel[i][j][Z + 1], &yvel[i][j][Z + 1], &zvel[i][j][Z + 1]};
                *v[2] = speed;
                switch (io.paralell) {
                case 1:
                    *v[0] = *v[1] = 0.0;
                    break;
                case 0:
                    for (int c = 0; c < 3; ++c) *v[c] = speed * m_vec_z[i][j][Z][c];
                    break;
                case 2:
                    for (int c = 0; c < 3; ++c) *v[c] = io.dir[c] > 1.0 ? 0.0 : io.dir[c] * speed;
                    break;
                default:
                    break;
                }
                if (io.type == 0)
                    for (double* c : v) *c = -*c;
            }
    }
}

// A roof opened by inner walls: its openings take the fixed velocities of roofOpenings.
bool roofOpened() { return FlagRoof == 0 && MWallNo > 0; }

void topLayer() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            // A column under a surface opening carries the opening's velocity.
            if (FlagRoof == 1 && !coveredByOpening(-3, i, j)) freeSurfaceCell(i, j, FlagTFS != 1);
            if (FlagSurfEps == 10) kinen[i][j][znumber + 1] = kinen[i][j][znumber];
        }
    if (roofOpened()) {
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                if (WallK[i][j][znumber] == 0) freeSurfaceCell(i, j, true);
        roofOpenings();
    }
}

// ---------------------------------------------------------------------------
// Openings.
// ---------------------------------------------------------------------------

// One cell of an opening: the boundary cell, its interior neighbour, the
// area and unit normal of the face between them, and the cell's place (a, b)
// in the opening's ranges.
struct OpeningCell {
    int bi, bj, bk;  // boundary cell
    int ii, ij, ik;  // interior neighbour
    double area;
    double n[3];
    int a, b;
};

OpeningCell openingCell(int side, int a, int b) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    switch (side) {
    case 1: return {1, a, b, 2, a, b, m_ar_x[1][a][b], {m_vec_x[1][a][0], m_vec_x[1][a][1], 0.0}, a, b};
    case -1: return {X + 1, a, b, X, a, b, m_ar_x[X][a][b], {m_vec_x[X][a][0], m_vec_x[X][a][1], 0.0}, a, b};
    case 2: return {a, 1, b, a, 2, b, m_ar_y[a][1][b], {m_vec_y[a][1][0], m_vec_y[a][1][1], 0.0}, a, b};
    case -2: return {a, Y + 1, b, a, Y, b, m_ar_y[a][Y][b], {m_vec_y[a][Y][0], m_vec_y[a][Y][1], 0.0}, a, b};
    case 3:
        return {a, b, 1, a, b, 2, m_ar_z[a][b][1], {m_vec_z[a][b][1][0], m_vec_z[a][b][1][1], m_vec_z[a][b][1][2]},
                a, b};
    default:
        return {a, b, Z + 1, a, b, Z, m_ar_z[a][b][Z], {m_vec_z[a][b][Z][0], m_vec_z[a][b][Z][1], m_vec_z[a][b][Z][2]},
                a, b};
    }
}

// Visits the cells of an opening in the order of its side: for the i- and
// j-faces b (k) outside and a inside, for the k-faces a (i) outside.
template <class Visit>
void forEachOpeningCell(const IORecord& io, Visit visit) {
    if (std::abs(io.side) == 3) {
        for (int a = io.a1; a <= io.a2; ++a)
            for (int b = io.b1; b <= io.b2; ++b) visit(openingCell(io.side, a, b));
    } else {
        for (int b = io.b1; b <= io.b2; ++b)
            for (int a = io.a1; a <= io.a2; ++a) visit(openingCell(io.side, a, b));
    }
}

// Discharge of opening r from the discharge series at the time stime, as
// the series reads it (control/timei_series.h).
double seriesDischarge(int r) {
    if (TimeInNo <= 0) return QDinn[0][r];
    return seriesValue(seriesPoint(stime), [r](int n) { return QDinn[n][r]; });
}

bool seriesActive() { return FlagDischargeTime > 0; }

// The factor by which the I and J records scale what the openings of end
// face `side` carry at the present time (1 where they give nothing there).
double endFaceFactor(int side) {
    const SeriesEnds e = seriesEnds();
    const double of = endFaceOfOpenings(side);
    if (!(of > 0.0)) return 1.0;
    if (side == 1 && e.in) return e.qin / of;
    if (side == -1 && e.out) return e.qout / of;
    return 1.0;
}

bool processed(const IORecord& io) {
    return io.update == 2 || (io.update == 1 && io.type == 1) || seriesActive();
}

// Whether a cell of flux q (positive along the face normal) carries flow in
// the direction of the opening: out of the domain for an outflow opening,
// into it for an inflow opening.
bool passesDirection(const IORecord& io, double q) {
    const bool leaves = io.side < 0 ? q > 0 : q < 0;
    const bool enters = io.side < 0 ? q < 0 : q > 0;
    if (io.type == 1) return leaves;
    if (io.type == 0) return enters;
    return false;
}

// The speed along the face normal of cell c of an opening: its velocity
// (u, v, w), w only across the bed and the surface.
double normalSpeed(const OpeningCell& c, bool vertical, double u, double v, double w) {
    return u * c.n[0] + v * c.n[1] + (vertical ? w * c.n[2] : 0.0);
}

// An inflow through an end or a side face that takes the profile arriving
// from inside (rule 2, or any rule under the D records) takes its speed
// across the face from the cells inside and keeps the direction of its own
// rule: beside a side inflow the velocity of the cells inside runs along
// the face (the main stream), and an inflow that took it would feed the
// stream back into itself and swing until the flow diverged. (Across the
// bed and the surface the cells take the whole velocity inside, which
// converges.)
void inflowCellTowardsInside(const IORecord& io, const OpeningCell& c) {
    double& u = xvel[c.bi][c.bj][c.bk];
    double& v = yvel[c.bi][c.bj][c.bk];
    double& w = zvel[c.bi][c.bj][c.bk];
    const double inside = normalSpeed(c, false, xvel[c.ii][c.ij][c.ik], yvel[c.ii][c.ij][c.ik], 0.0);
    const double speed = 0.5 * inside + 0.5 * normalSpeed(c, false, u, v, w);
    double d[3];
    openingStartVelocity(io, c.a, c.b, d);
    // d carries a unit speed across the face, into the domain.
    const double across = std::fabs(speed);
    const double sense = passesDirection(io, speed) ? 1.0 : -1.0;
    u = sense * across * d[0];
    v = sense * across * d[1];
    w = sense * across * d[2];
}

void opening(Log& log, int r) {
    const IORecord& io = IO[r];
    const bool vertical = std::abs(io.side) == 3;
    const bool inflow = io.type == 0 && !vertical;  // through an end or a side
    double sum = 0.0;
    int kept = 0;
    forEachOpeningCell(io, [&](const OpeningCell& c) {
        double& u = xvel[c.bi][c.bj][c.bk];
        double& v = yvel[c.bi][c.bj][c.bk];
        double& w = zvel[c.bi][c.bj][c.bk];
        if (inflow) {
            inflowCellTowardsInside(io, c);
        } else if (vertical) {
            u = 0.5 * (xvel[c.ii][c.ij][c.ik] + u);
            v = 0.5 * (yvel[c.ii][c.ij][c.ik] + v);
            w = 0.5 * (zvel[c.ii][c.ij][c.ik] + w);
        } else {
            u = 0.5 * xvel[c.ii][c.ij][c.ik] + 0.5 * u;
            v = 0.5 * yvel[c.ii][c.ij][c.ik] + 0.5 * v;
            w = zvel[c.ii][c.ij][c.ik];
        }
        const double q = c.area * normalSpeed(c, vertical, u, v, w);
        if (passesDirection(io, q)) {
            sum += std::fabs(q);
            ++kept;
        } else if (!(io.side == -3 && io.update == 2)) {
            u = v = 0.0;
            if (vertical || inflow) w = 0.0;
        }
    });
    const double Q = openingDischarge(r);
    if (kept == 0) {
        // Nothing carries the discharge: it is spread evenly over the whole
        // opening along its normal, in the opening's direction, or it would
        // be lost water.
        if (FlagTFS != 0 && FlagPrint == 0) log.printf("Warning: no cell of opening %d passes the direction filter\n", r);
        if (io.type != 0 && io.type != 1) return;
        double area = 0.0;
        forEachOpeningCell(io, [&](const OpeningCell& c) { area += c.area; });
        const double speed = (passesDirection(io, 1.0) ? 1.0 : -1.0) * std::fabs(Q) / (area + 1e-20);
        forEachOpeningCell(io, [&](const OpeningCell& c) {
            xvel[c.bi][c.bj][c.bk] = speed * c.n[0];
            yvel[c.bi][c.bj][c.bk] = speed * c.n[1];
            if (vertical) zvel[c.bi][c.bj][c.bk] = speed * c.n[2];
        });
        return;
    }
    const double scale = Q / (sum + 1e-20);
    forEachOpeningCell(io, [&](const OpeningCell& c) {
        xvel[c.bi][c.bj][c.bk] *= scale;
        yvel[c.bi][c.bj][c.bk] *= scale;
        if (vertical || inflow) zvel[c.bi][c.bj][c.bk] *= scale;
    });
}

// An opening of the bed or the surface that holds its start velocities: its
// face moves with the bed and the surface, so the velocities are scaled to
// carry the opening's discharge through the present face (the surface
// updates do so for the openings of the other faces).
void heldVerticalOpening(int r) {
    const IORecord& io = IO[r];
    double sum = 0.0;
    forEachOpeningCell(io, [&](const OpeningCell& c) {
        sum += std::fabs(c.area * (xvel[c.bi][c.bj][c.bk] * c.n[0] + yvel[c.bi][c.bj][c.bk] * c.n[1] +
                                   zvel[c.bi][c.bj][c.bk] * c.n[2]));
    });
    if (!(sum > 0.0)) return;
    const double scale = std::fabs(io.flux) / sum;
    forEachOpeningCell(io, [&](const OpeningCell& c) {
        xvel[c.bi][c.bj][c.bk] *= scale;
        yvel[c.bi][c.bj][c.bk] *= scale;
        zvel[c.bi][c.bj][c.bk] *= scale;
    });
}

// ---------------------------------------------------------------------------
// Frictionless side walls.
// ---------------------------------------------------------------------------

// Boundary cell (i, jb, k) beyond wall face jf takes the horizontal speed of
// cell (i, ji, k) along the wall, in the sense of that cell's flow.
void slipCell(int i, int jb, int ji, int jf, int k) {
    const double u = xvel[i][ji][k], v = yvel[i][ji][k];
    const double s = std::sqrt(u * u + v * v);
    const double nx = m_vec_y[i][jf][0], ny = m_vec_y[i][jf][1];
    const bool minus = std::fabs(ny) > std::fabs(nx) ? u * ny > 0 : v * nx < 0;
    xvel[i][jb][k] = minus ? ny * s : -ny * s;
    yvel[i][jb][k] = minus ? -nx * s : nx * s;
    zvel[i][jb][k] = zvel[i][ji][k];
}

// The cells of a side opening carry the opening's velocity, not the slip.
void slipWalls() {
    const int Y = ynumber;
    for (int i = 2; i <= xnumber; ++i)
        for (int k = 2; k <= znumber; ++k) {
            if (FlagWall == 1 && WallJ[i][2][k] == 0 && !coveredByOpening(2, i, k)) slipCell(i, 1, 2, 1, k);
            if ((FlagWall == 1 || FlagWall == 2) && WallJ[i][Y][k] == 0 && !coveredByOpening(-2, i, k))
                slipCell(i, Y + 1, Y, Y, k);
        }
}

}  // namespace

bool coveredByOpening(int side, int a, int b) {
    for (int r = 1; r <= IONo; ++r) {
        const IORecord& io = IO[r];
        if (io.side == side && a >= io.a1 && a <= io.a2 && b >= io.b1 && b <= io.b2) return true;
    }
    return false;
}

namespace {

// The lines of the zero outflow; `advice` the second (none: nullptr).
void zeroOutflowLines(Log& log, const char* advice) {
    const int X = xnumber;
    log.write("sbound: Error, zero flux out !\n");
    if (advice) log.write(advice);
    log.printf("A,vec(xnu,2,2)= %e %e %e\n", m_ar_x[X][2][2], m_vec_x[X][2][0], m_vec_x[X][2][1]);
    log.printf("Velocity-out:%lf %lf\n", xvel[X + 1][3][3], yvel[X + 1][3][3]);
}

}  // namespace

void zeroOutflowError(Log& log) {
    zeroOutflowLines(log, "This error may be corrected with the use of G 7 data sets\n");
    if (const char* line = missingFlowLine()) log.write(line);
    // The start-up leaves the velocities of a run string with V at rest.
    if (runStringHas('V'))
        log.write("Letter V stands in the run string (F 2): V computes the initial water surface again and keeps "
                  "the flow field, so the start-up gives the flow no start velocities, and a flow without G 7 "
                  "openings starts with none leaving; take V out, or give the openings in G 7\n");
    log.close();
    endRun(1);
}

bool outflowLost(Log& log) {
    if (FlagInitialized != 1) zeroOutflowError(log);
    zeroOutflowLines(log, nullptr);
    log.write("Error, no water leaves the computed flow through the downstream face any more: the flow diverged\n");
    // A flow read by R without its surface fills or drains the difference
    // from the start-up surface: shorter steps do not help there.
    if (SurfaceFromStartup)
        log.write("The surface started from the start-up, not from the one the flow read by R stands on: continue "
                  "with X R, which reads that surface too\n");
    setMessage("Flow no longer leaves the domain");
    noteNumericalFailure();
    return true;
}

void boundary() {
    // The discharge series holds columns for openings 1..10 only.
    if (seriesActive() && IONo > 10)
        failf(1, "Error in boundary: the discharge series of timei covers 10 openings, G 7 has %d\n", IONo);
    Log log;
    if (IONo == 0 && !defaultInletOutlet(log)) return;
    topLayer();
    for (int r = 1; r <= IONo; ++r)
        if (std::abs(IO[r].side) >= 1 && std::abs(IO[r].side) <= 3) {
            if (processed(IO[r]))
                opening(log, r);
            else if (std::abs(IO[r].side) == 3 && !(IO[r].side == -3 && roofOpened()))
                heldVerticalOpening(r);
        }
    slipWalls();
    log.close();
}

// ---------------------------------------------------------------------------
// Discharges of the domain faces and their boundary cells.
// ---------------------------------------------------------------------------

// The side faces j = 1 and j = ynumber: a host column's face on a block
// joint carries the joint flux, not water across the domain's boundary, and
// its boundary cell is no cell of the flow; the sums and scalings of the
// side boundary cells leave it out, so that the openings of the rest of the
// wall keep their discharge.
double jFaceDischarge(int face, int cell, int k1, int k2) {
    double s = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        if (!jointWallFace(i, face))
            for (int k = k1; k <= k2; ++k)
                s += kWaterDensity * m_ar_y[i][face][k] *
                     (xvel[i][cell][k] * m_vec_y[i][face][0] + yvel[i][cell][k] * m_vec_y[i][face][1]);
    return s;
}
double jFaceFlux(int face, int k1, int k2) {
    double s = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        if (!jointWallFace(i, face))
            for (int k = k1; k <= k2; ++k) s += flow2[i][face][k];
    return s;
}

void scaleJCells(int cell, int k1, int k2, double r) {
    const int face = cell == 1 ? 1 : ynumber;
    for (int i = 2; i <= xnumber; ++i)
        if (!jointWallFace(i, face))
            for (int k = k1; k <= k2; ++k) {
                xvel[i][cell][k] *= r;
                yvel[i][cell][k] *= r;
            }
}

double iFaceDischarge(int face, int cell, int k1, int k2) {
    double s = 0.0;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = k1; k <= k2; ++k)
            s += kWaterDensity * m_ar_x[face][j][k] *
                 (xvel[cell][j][k] * m_vec_x[face][j][0] + yvel[cell][j][k] * m_vec_x[face][j][1]);
    return s;
}

void scaleICells(int cell, int k1, int k2, double r) {
    for (int j = 2; j <= ynumber; ++j)
        for (int k = k1; k <= k2; ++k) {
            xvel[cell][j][k] *= r;
            yvel[cell][j][k] *= r;
        }
}

void sideCells(int k1, int k2) {
    const int Y = ynumber;
    const double q1 = jFaceFlux(1, k1, k2), q2 = jFaceFlux(Y, k1, k2);
    const double c1 = jFaceDischarge(1, 1, k1, k2), c2 = jFaceDischarge(Y, Y + 1, k1, k2);
    scaleJCells(1, k1, k2, rescaleFactor(q1, c1 + 1e-15));
    scaleJCells(Y + 1, k1, k2, rescaleFactor(q2, c2 + 1e-15));
}

namespace {

// The boundary cells of opening io: over its own range of levels, or the
// plane's (k = 0) of its columns; the plane has no bed or surface openings.
template <class Visit>
void forEachCarryingCell(const IORecord& io, bool plane, Visit visit) {
    if (!plane) return forEachOpeningCell(io, visit);
    for (int a = io.a1; a <= io.a2; ++a) visit(openingCell(io.side, a, 0));
}

// The mass flux (kg/s along the face normal) that the boundary cells of
// opening io carry.
double openingCarries(const IORecord& io, bool plane) {
    const bool vertical = std::abs(io.side) == 3;
    double now = 0.0;
    forEachCarryingCell(io, plane, [&](const OpeningCell& c) {
        now += kWaterDensity * c.area *
               normalSpeed(c, vertical, xvel[c.bi][c.bj][c.bk], yvel[c.bi][c.bj][c.bk], zvel[c.bi][c.bj][c.bk]);
    });
    return now;
}

// The boundary cells of opening io, which carry `now`, scaled to carry
// `wanted` (kg/s along the face normal); where they carry nothing, or carry
// it the other way, they take it along the face normal.
void carryThroughOpening(const IORecord& io, bool plane, double now, double wanted) {
    const bool vertical = std::abs(io.side) == 3;
    const double factor = rescaleFactor(wanted, now);
    if (now == 0.0 || !(factor > 0.0)) {
        double area = 0.0;
        forEachCarryingCell(io, plane, [&](const OpeningCell& c) { area += c.area; });
        const double speed = wanted / (kWaterDensity * area + 1e-20);
        forEachCarryingCell(io, plane, [&](const OpeningCell& c) {
            xvel[c.bi][c.bj][c.bk] = speed * c.n[0];
            yvel[c.bi][c.bj][c.bk] = speed * c.n[1];
            if (vertical) zvel[c.bi][c.bj][c.bk] = speed * c.n[2];
        });
        return;
    }
    forEachCarryingCell(io, plane, [&](const OpeningCell& c) {
        xvel[c.bi][c.bj][c.bk] *= factor;
        yvel[c.bi][c.bj][c.bk] *= factor;
        if (vertical) zvel[c.bi][c.bj][c.bk] *= factor;
    });
}

// What opening r carries at the present time (openingDischarge), in kg/s
// along its face normal.
double wantedAlongNormal(int r) {
    const double along = openingFluxAlongNormal(IO[r]);
    return (along < 0.0 ? -1.0 : 1.0) * kWaterDensity * std::fabs(openingDischarge(r));
}

// An inflow opening of a side that the records' inflow drives
// (seriesDrivesSideInflows).
bool drivenSideInflow(const IORecord& io) { return io.type == 0 && std::abs(io.side) == 2; }

// The side inflows that the I and J records drive carry their share of the
// records' inflow (openingDischarge), over the levels k1..k2 (the plane:
// 0..0).
void followDrivenSideInflows(int k1, int k2) {
    const bool plane = k1 == 0 && k2 == 0;
    for (int r = 1; r <= IONo; ++r)
        if (drivenSideInflow(IO[r]))
            carryThroughOpening(IO[r], plane, openingCarries(IO[r], plane), wantedAlongNormal(r));
}

}  // namespace

SeriesEnds seriesEnds() {
    SeriesEnds e;
    if (FlagDischargeTime != 0) return e;
    e.in = seriesInflow(stime, e.qin);
    e.out = seriesOutflow(stime, e.qout);
    if (e.in && seriesDrivesSideInflows()) {
        // No opening brings water through the upstream face: the inflow
        // goes to the inflow openings of the sides.
        e.in = false;
        e.sides = true;
    }
    if ((e.in || e.sides) && !e.out) {
        // The faces keep the balance of the openings: the outflow changes
        // by what the inflow changes.
        e.out = true;
        e.qout = followingOutflow(e.qin);
    }
    return e;
}

double openingDischarge(int r) {
    if (seriesActive()) return seriesDischarge(r);
    const IORecord& io = IO[r];
    if (std::abs(io.side) == 1) return io.flux * endFaceFactor(io.side);
    if (drivenSideInflow(io)) {
        const SeriesEnds e = seriesEnds();
        const double of = drivenInflowOfOpenings();
        if (e.sides && of > 0.0) return io.flux * (e.qin / of);
    }
    return io.flux;
}

bool followSeriesDischarges(int k1, int k2) {
    const SeriesEnds e = seriesEnds();
    if (!e.in && !e.sides && !e.out) return false;
    const int X = xnumber;
    if (e.in) scaleICells(1, k1, k2, rescaleFactor(kWaterDensity * e.qin, iFaceDischarge(1, 1, k1, k2)));
    if (e.sides) followDrivenSideInflows(k1, k2);
    if (e.out) scaleICells(X + 1, k1, k2, rescaleFactor(kWaterDensity * e.qout, iFaceDischarge(X, X + 1, k1, k2)));
    return true;
}

double rescaleFactor(double wanted, double now) {
    if (now == 0.0) return 1.0;
    const double r = wanted / now;
    return std::isfinite(r) ? r : 1.0;
}

// ---------------------------------------------------------------------------
// A flow field that was not computed on the present grid.
// ---------------------------------------------------------------------------

namespace {

// The mass flux (kg/s, along the face normal, +i or +j) that the openings on
// `side` give their face, or that W 1 gives each end face of a channel
// without openings.
double openingsDischarge(int side) {
    if (IONo <= 0) return std::abs(side) == 1 ? kWaterDensity * std::fabs(discharge) : 0.0;
    double q = 0.0;
    for (int n = 1; n <= IONo; ++n)
        if (IO[n].side == side) q += openingFluxAlongNormal(IO[n]);
    return q;
}

// What a face is fitted to: the discharge of the field's own face fluxes,
// or, where they carry none (a field written before any flow pass, whose
// fluxes were never formed), the discharge of the openings on that side.
double fittedDischarge(double stored, int side) { return stored != 0.0 ? stored : openingsDischarge(side); }

}  // namespace

void fitFieldDischarges(int k1, int k2) {
    const int X = xnumber, Y = ynumber;
    double first = 0.0, last = 0.0;  // the field's fluxes through the end faces
    for (int j = 2; j <= Y; ++j)
        for (int k = k1; k <= k2; ++k) {
            first += flow1[1][j][k];
            last += flow1[X][j][k];
        }
    const double in = fittedDischarge(first, 1), out = fittedDischarge(last, -1);
    if (in != 0.0) scaleICells(1, k1, k2, rescaleFactor(in, iFaceDischarge(1, 1, k1, k2)));
    if (out != 0.0) scaleICells(X + 1, k1, k2, rescaleFactor(out, iFaceDischarge(X, X + 1, k1, k2)));
    if (IONo <= 0 || X <= 1) return;
    const double low = fittedDischarge(jFaceFlux(1, k1, k2), 2), high = fittedDischarge(jFaceFlux(Y, k1, k2), -2);
    if (low != 0.0) scaleJCells(1, k1, k2, rescaleFactor(low, jFaceDischarge(1, 1, k1, k2)));
    if (high != 0.0) scaleJCells(Y + 1, k1, k2, rescaleFactor(high, jFaceDischarge(Y, Y + 1, k1, k2)));
}

void fitOpeningsToTheirDischarges(int k1, int k2) {
    const bool plane = k1 == 0 && k2 == 0;
    Log log;
    for (int r = 1; r <= IONo; ++r) {
        const IORecord& io = IO[r];
        if (io.update != 0 || processed(io) || (io.type != 0 && io.type != 1)) continue;
        if (plane && std::abs(io.side) == 3) continue;
        const double now = openingCarries(io, plane);
        const double wanted = wantedAlongNormal(r);
        // The digits of `result` are no change of the discharge.
        if (std::fabs(now - wanted) <= 1e-4 * std::fabs(wanted)) continue;
        carryThroughOpening(io, plane, now, wanted);
        log.printf("Opening %d (G 7): the read flow carries %.4g m3/s through it, G 7 gives %.4g m3/s: its cells "
                   "take the discharge of G 7\n",
                   r, std::fabs(now) / kWaterDensity, std::fabs(wanted) / kWaterDensity);
    }
}

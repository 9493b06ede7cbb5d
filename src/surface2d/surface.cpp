// Pressure-based update of the water surface.
//
// The flow solvers treat the top of the grid as a rigid lid. The pressure
// under that lid says where the surface ought to stand: every node column
// moves so that its surface lies as far above the reference column's as the
// lid pressure difference is high (in metres of water). The update relaxes
// the change, keeps a minimum depth, imposes the `timei` levels at the
// upstream and downstream node lines, rebuilds the geometry and rescales the
// boundary velocities so that the discharges stay what they were (or follow
// the `timei` discharges).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/state.h"
#include "control/constants.h"
#include "control/log.h"
#include "control/timei_series.h"
#include "grid/state.h"
#include "grid/geometry.h"
#include "grid/grid.h"
#include "flow3d/state.h"
#include "flow3d/flow3d.h"
#include "flow3d/passes.h"
#include "surface2d/surface2d.h"
#include "surface2d/surface_shared.h"

using namespace surface_detail;

namespace {

// Converts a pressure difference (Pa) into a head (m): 1 / (rho g).
constexpr double kHeadPerPascal = 0.000101937;

bool twoDim() { return Flag2Dim == 1; }

// ---------------------------------------------------------------------------
// Lid pressure.
// ---------------------------------------------------------------------------
// The 3-D lid pressure of the cell columns from the pressures inside them.
void formLidPressure() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (PresRegres > 0) {  // the running mean of the driver is the lid pressure
        RegIter = 0;
        return;
    }
    if (FlagNonHydrostaticSurf == 0 && twoDim()) return;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            double* p = Pres[i][j];
            switch (FlagNonHydrostaticSurf) {
                case 0: {
                    // Straight line through the centres of the two top cells,
                    // carried on to the top face.
                    const double hT = m_dist_z[i][j][Z], hB = m_dist_z[i][j][Z - 1];
                    const double w = (2.0 * hT + hB) / (hT + hB);
                    p[Z + 1] = (1.0 - w) * p[Z - 1] + w * p[Z];
                    break;
                }
                case 6: {
                    double s = 0.0;
                    for (int k = 2; k <= Z; ++k) s += p[k];
                    p[Z + 1] = s / (Z - 1);
                    break;
                }
                case 8: p[Z + 1] = p[Z]; break;
                default: break;
            }
        }
}

// Lid pressure of the cells, [i][j] over i 0..X+1, j 0..Y+1.
struct LidField {
    std::vector<double> v;
    int ny;
    double& at(int i, int j) { return v[static_cast<size_t>(i) * ny + j]; }
};

// Copies the lid pressure of the model into `lid`; with F 154 1 smooths it
// with the weight of F 154, from the unsmoothed copy. In 3-D the smoothed
// values go back to the top-face slot of Pres; the 2-D pressure field is
// never touched.
void lidPressure(LidField& lid) {
    const int X = xnumber, Y = ynumber;
    const int slot = twoDim() ? 0 : znumber + 1;
    for (int i = 1; i <= X + 1; ++i)
        for (int j = 1; j <= Y + 1; ++j) lid.at(i, j) = Pres[i][j][slot];
    if (SurfSmoothFlag != 1) return;
    LidField p0 = lid;
    for (int i = 2; i <= X; ++i) {
        p0.at(i, 1) = p0.at(i, 2);
        p0.at(i, Y + 1) = p0.at(i, Y);
    }
    for (int j = 2; j <= Y; ++j) {
        p0.at(1, j) = p0.at(2, j);
        p0.at(X + 1, j) = p0.at(X, j);
    }
    const double s = SurfSmoothVal;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            lid.at(i, j) = (1.0 - s) * p0.at(i, j) +
                           s * 0.25 * (p0.at(i + 1, j) + p0.at(i - 1, j) + p0.at(i, j + 1) + p0.at(i, j - 1));
            if (!twoDim()) Pres[i][j][slot] = lid.at(i, j);
        }
}

// Node values of the surface: the mean lid pressure (Pa) and the squared
// mean top velocity (m2/s2) of the open interior cells around each node,
// [i][j] over i 1..X, j 1..Y.
struct NodeField {
    std::vector<double> p, speed2;
    int ny;
    explicit NodeField(int X, int Y)
        : p(static_cast<size_t>(X + 1) * (Y + 1), 0.0), speed2(p.size(), 0.0), ny(Y + 1) {}
    double& pres(int i, int j) { return p[static_cast<size_t>(i) * ny + j]; }
    double& speed(int i, int j) { return speed2[static_cast<size_t>(i) * ny + j]; }
};

void nodeValues(LidField& lid, NodeField& node) {
    const int X = xnumber, Y = ynumber;
    const int kV = twoDim() ? 0 : znumber, kO = twoDim() ? 2 : znumber;
    for (int i = 1; i <= X; ++i)
        for (int j = 1; j <= Y; ++j) {
            double p = 0.0, u = 0.0, v = 0.0;
            int n = 0;
            for (int ci = i; ci <= i + 1; ++ci)
                for (int cj = j; cj <= j + 1; ++cj) {
                    if (ci < 2 || ci > X || cj < 2 || cj > Y || OBlok[ci][cj][kO] == 0) continue;  // 0: blocked
                    p += lid.at(ci, cj);
                    u += xvel[ci][cj][kV];
                    v += yvel[ci][cj][kV];
                    ++n;
                }
            if (n == 0) continue;  // both 0
            u /= n;
            v /= n;
            node.pres(i, j) = p / n;
            node.speed(i, j) = u * u + v * v;
        }
}

// Node pressures along the joined sides and the seam lines of a multi-block grid.
void jointNodeValues(LidField& lid, NodeField& node) {
    const int X = xnumber, Y = ynumber;
    auto P = [&](int i, int j) { return lid.at(i, j); };
    if (X > 2)
        for (int i = 2; i <= X - 1; ++i) {
            if (const int pi = Pj1MultiBlock[i][0], pj = Pj1MultiBlock[i][1]; pj > 0 && pj != Y)
                node.pres(i, 1) = 0.25 * (P(i, 2) + P(i + 1, 2) + P(pi, pj) + P(pi, pj + 1));
            if (const int pi = Pj2MultiBlock[i][0], pj = Pj2MultiBlock[i][1]; pj > 0 && pj != 2)
                node.pres(i, Y) = 0.25 * (P(i, Y) + P(i + 1, Y) + P(pi, pj) + P(pi, pj - 1));
        }
    for (int b = 1; b <= MBNo; ++b) {
        const int ii = MBSkjot[b];
        for (int j = 2; j <= Y - 1; ++j) node.pres(ii, j) = 0.5 * (P(ii, j) + P(ii, j + 1));
        node.pres(ii, 1) = P(ii, 2);
        node.pres(ii, Y) = P(ii, Y);
    }
}

// The node values of the present lid pressure and velocities.
NodeField surfaceNodes() {
    const int X = xnumber, Y = ynumber;
    LidField lid{std::vector<double>(static_cast<size_t>(X + 2) * (Y + 2), 0.0), Y + 2};
    lidPressure(lid);
    NodeField node(X, Y);
    nodeValues(lid, node);
    if (MBNo >= 1) jointNodeValues(lid, node);
    return node;
}

// ---------------------------------------------------------------------------
// Level changes.
// ---------------------------------------------------------------------------
// The minimum depth of a column: F 23's fill depth, else 1.5 % of the mean
// cell length along the middle grid line, in plan. The half lengths of the
// top cells also climbed with a surface that an early update had thrown up
// by metres (968 m for a 20 m cell) and with the joint row of an attached
// block, which spans from the end of the block before to the block's first
// node line: the minimum depth of a 61-line channel with a branch came out
// at 1.3 m and the update lowered the beds of its shallow reach by a metre.
double minimumDepth() {
    if (FillCriteria >= 1e-5) return FillCriteria;
    double L = 0.0;
    int joints = 0;
    for (int i = 2; i <= xnumber; ++i) {
        if (geometry::blocksJoinedAtRow(i) > 0) {
            ++joints;
            continue;
        }
        L += m_dist_x[i][ynumber / 2 + 1][0];
    }
    return 0.03 * L / (xnumber - joints);
}

// The share of the pressure-based level change that one time step of a
// time-dependent run takes: the lid pressure of a step holds the inertia of
// the water column besides the surface slope, and a surface that jumped to
// it at every step would swing further at every step (the more, the shorter
// the step and the longer the reach). A surface cannot follow faster than a
// long wave crosses the reach: the share is dt / (dt + L / sqrt(g h)), L the
// length of the middle grid line, h the mean depth of the node columns; 1
// but in a time step of the flow's own transient run or of a transient
// morphology road (letter S, gFlagSedim): there a surface that jumped to the
// pressure of a single outer pass swung by metres while a hydrograph rose,
// and the surface update lowered the bed under the troughs, which the bed
// change then could not follow.
bool sharedStep() { return flowpass::ownTimeStep() || (gFlagSedim == 1 && transientRun()); }

double timeShare() {
    if (!sharedStep()) return 1.0;
    const int X = xnumber, Y = ynumber, Z = znumber;
    double L = 0.0, h = 0.0;
    for (int i = 2; i <= X; ++i) L += 2.0 * m_dist_x[i][Y / 2 + 1][Z];
    for (int i = 1; i <= X; ++i)
        for (int j = 1; j <= Y; ++j) h += zval[i][j][Z] - zval[i][j][1];
    h /= static_cast<double>(X) * Y;
    if (!(h > 0.0) || !(L > 0.0)) return 1.0;
    return TimeStep / (TimeStep + L / std::sqrt(kGravity * h));
}

// Lowest level of column (i, j) that moves with the surface. Beside a box
// that hangs over open cells (a deck) that is the box's underside: moved
// from the bed, the underside rose with the surface before the box and sank
// with the one behind it, the gap under a deck across the flume's width
// closed from 22 to 15 cm at its downstream face while the water before it
// rose, and the steady passes never settled (2000 passes sections 2.8 %
// off, diverging by 3000).
int referenceLevel(int i, int j) {
    if (NoLowFixLev == 0) {
        const int k = twoDim() ? znumber : topBelowBlockedBox(i, j);
        return k == znumber ? 1 : k;
    }
    const int L = LowerFixedLevel[i][j];
    return L == znumber ? 1 : L;
}

// Measure of the remaining level changes (1/m) over the interior nodes.
double surfaceConvergence(const std::vector<double>& raw) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    double s = 0.0;
    for (int i = 2; i <= X - 1; ++i)
        for (int j = 2; j <= Y - 1; ++j) {
            const double depth = zval[i][j][Z] - zval[i][j][1];
            s += std::fabs(raw[static_cast<size_t>(i) * (Y + 1) + j]) / (depth * m_dist_z[i][j][Z]);
        }
    return s / (static_cast<double>(X) * Y);
}

// Whether node column (i, j) stands wholly among blocked cells (on the
// plane its columns, in 3-D its top cells).
bool nodeAmongBlockedCells(int i, int j) {
    if (twoDim()) return !nodeInWater(i, j);
    for (int ci = i; ci <= i + 1; ++ci)
        for (int cj = j; cj <= j + 1; ++cj)
            if (ci >= 2 && ci <= xnumber && cj >= 2 && cj <= ynumber && OBlok[ci][cj][znumber] != 0) return false;
    return true;
}

// The raw level change of every node column, [i][j] with a row of Y + 1:
// how far its surface lies from where the lid pressure difference to the
// reference column says it should stand. A node whose cells are all blocked
// has no lid pressure and keeps its levels (the update passes it over):
// taken as 0 Pa, on the plane its surface fell by the plane's whole
// pressure head, and the update lowered the bed of a blocked strip beside a
// channel by 4.7 m to keep the minimum depth under it; in 3-D the node
// inside a box two cells wide followed the reference level.
std::vector<double> rawChanges(NodeField& node, ReferenceColumn ref) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    const double zref = zval[ref.i][ref.j][Z];
    const double pref = FlagTFS == 3 ? 0.0 : node.pres(ref.i, ref.j);
    std::vector<double> raw(static_cast<size_t>(X + 1) * (Y + 1), 0.0);
    for (int i = 1; i <= X; ++i)
        for (int j = 1; j <= Y; ++j) {
            if (nodeAmongBlockedCells(i, j)) continue;
            raw[static_cast<size_t>(i) * (Y + 1) + j] =
                (node.pres(i, j) - pref) * kHeadPerPascal - (zval[i][j][Z] - zref);
        }
    return raw;
}

// ---------------------------------------------------------------------------
// Reference column of the depth-averaged plane.
// ---------------------------------------------------------------------------
// The reference column holds its level; every other column stands above it
// by the lid pressure difference. A column whose cells are all blocked has
// no lid pressure (0), so the surface elsewhere floats up by the plane's
// whole pressure head; one at a closed end of a block is not where the
// downstream level of W 1 holds the water.

}  // namespace

bool nodeInWater(int i, int j) {
    for (int ci = i; ci <= i + 1; ++ci)
        for (int cj = j; cj <= j + 1; ++cj)
            if (ci >= 2 && ci <= xnumber && cj >= 2 && cj <= ynumber && OBlok[ci][cj][2] != 0) return true;
    return false;
}

namespace {

// The first G 13 box that blocks a cell around node (i, j), or 0.
int boxAround(int i, int j) {
    const int records = std::min(OutBlockNo, 49);
    for (int n = 1; n <= records; ++n) {
        const OutBlockRecord& r = OutBlock[n];
        if (r.i1 <= i + 1 && r.i2 >= i && r.j1 <= j + 1 && r.j2 >= j) return n;
    }
    return 0;
}

// The block (0 the main block) that node line i belongs to.
int blockOfLine(int i) {
    int b = 0;
    for (int n = 1; n <= geometry::attachedBlocks(); ++n)
        if (i > MBSkjot[n]) b = n;
    return b;
}

struct NodeColumn {
    int i = 0, j = 0;
};

// The nodes in water along the cells a1..a2 of one face of the grid: side -1
// the downstream node line, 1 the upstream one, 2 the wall j = 1, -2 the
// wall j = ynumber.
void faceNodes(int side, int a1, int a2, std::vector<NodeColumn>& nodes) {
    for (int a = std::max(a1 - 1, 1); a <= a2; ++a) {
        NodeColumn n{};
        switch (side) {
            case -1: n = {xnumber, std::min(a, ynumber)}; break;
            case 1: n = {1, std::min(a, ynumber)}; break;
            case 2: n = {std::min(a, xnumber), 1}; break;
            case -2: n = {std::min(a, xnumber), ynumber}; break;
            default: return;
        }
        if (nodeInWater(n.i, n.j)) nodes.push_back(n);
    }
}

// The nodes where water leaves the plane through `side`: those of the
// outflow openings of G 7 (with `mainOnly` only the cells of the main block
// of a grid of blocks), without openings the whole downstream face.
std::vector<NodeColumn> outflowNodes(int side, bool mainOnly) {
    std::vector<NodeColumn> nodes;
    if (IONo <= 0) {
        if (side == -1) faceNodes(-1, 2, ynumber, nodes);
        return nodes;
    }
    const int last = mainOnly ? std::min(MBSkjot[1], xnumber) : xnumber;
    for (int n = 1; n <= std::min(IONo, 19); ++n) {
        const IORecord& o = IO[n];
        if (o.type != 1 || o.side != side) continue;
        if (side == 2 || side == -2) {
            if (o.a1 > last) continue;
            faceNodes(side, o.a1, std::min(o.a2, last), nodes);
        } else {
            faceNodes(side, o.a1, o.a2, nodes);
        }
    }
    return nodes;
}

NodeColumn middleOf(const std::vector<NodeColumn>& nodes) {
    if (nodes.empty()) return {};
    return nodes[(nodes.size() - 1) / 2];
}

// The middle node of the outflow: along the downstream node line first, else
// along the side walls, else along the upstream line.
NodeColumn outletColumn() {
    for (const int side : {-1, 2, -2, 1})
        if (const NodeColumn n = middleOf(outflowNodes(side, false)); n.i != 0) return n;
    return {};
}

// On a grid of blocks: the middle node of the side outflow openings of the
// main block (its node lines up to the first joint), or none.
NodeColumn mainBlockOutlet() {
    std::vector<NodeColumn> nodes;
    for (const int side : {2, -2}) {
        const std::vector<NodeColumn> some = outflowNodes(side, true);
        nodes.insert(nodes.end(), some.begin(), some.end());
    }
    return middleOf(nodes);
}

// Whether node (i, j) is one where water leaves the plane.
bool nodeAtOutlet(int i, int j) {
    for (const int side : {-1, 2, -2, 1})
        for (const NodeColumn& n : outflowNodes(side, false))
            if (n.i == i && n.j == j) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Levels from `timei`.
// ---------------------------------------------------------------------------
namespace surface_detail {

bool seriesLevelNow(const FieldArray<double, 1>& H, double& level) {
    if (TimeInNo <= 0) return false;
    return seriesGivenValue(
        seriesPoint(stime), [&H](int n) { return H[n]; }, [](double h) { return h >= 0.0; }, level);
}

namespace {

// The lowest bed of the downstream node line.
double lowestOutletBed() {
    double lowest = zval[xnumber][1][1];
    for (int j = 2; j <= ynumber; ++j) lowest = std::min(lowest, zval[xnumber][j][1]);
    return lowest;
}

}  // namespace

bool heldDownstreamLevel(double& h) {
    if (seriesLevelNow(TimeInHout, h)) return true;
    if (!seriesGivesFlow()) return false;
    h = level;
    return level > lowestOutletBed();
}

void stretchColumnTo(Log& log, const char* side, int i, int j, double level, double md) {
    const int Z = znumber;
    double* z = zval[i][j];
    const double bed = z[1], depth = z[Z] - bed;
    double target = level;
    if (!(target > bed)) {
        target = bed + md;
        log.printf("Warning: %s level %lf at or below the bed of node column (%d,%d), depth kept at %lf\n", side, level,
                   i, j, md);
    }
    if (!(depth > 0.0)) {  // nothing to stretch: even levels up to the target
        for (int k = 2; k <= Z; ++k) z[k] = bed + (target - bed) * (k - 1) / (Z - 1);
        return;
    }
    const double f = (target - z[Z]) / depth;
    for (int k = Z; k >= 1; --k) z[k] += (z[k] - bed) * f;
}

void upstreamLevels(Log& log, double level, double md) {
    for (int j = 1; j <= ynumber; ++j) stretchColumnTo(log, "upstream", 1, j, level, md);
}

void LoweredBeds::note(int ci, int cj, double shift, double bed, double level) {
    if (!(shift < 0.0)) return;
    ++columns;
    if (-shift <= largest) return;
    largest = -shift;
    i = ci;
    j = cj;
    from = bed;
    surface = level;
}

void LoweredBeds::report(Log& log, double md) const {
    if (columns == 0) return;
    log.printf("Warning: the surface update lowered the bed of %d node columns to keep %lf m of water over them "
               "(G 13 blocks the cells of a bed that is to stay dry)\n",
               columns, md);
    log.printf("The largest lowering: %lf m, at node (%d,%d), from %lf m to %lf m under a water level of %lf m\n",
               largest, i, j, from, from - largest, surface);
}

void moveColumn(int i, int j, int r, double dz, double md, LoweredBeds& lowered) {
    double* z = zval[i][j];
    const double bed = z[1];
    const double shift = moveNodeColumn(z, znumber, r, dz, md);
    Surfaces[2][i][j] += shift;
    lowered.note(i, j, shift, bed, z[znumber]);
}

void downstreamLevels(double level, double md, LoweredBeds& lowered) {
    const int X = xnumber, Z = znumber;
    for (int j = 1; j <= ynumber; ++j) {
        if (std::fabs(flow1[X][j][Z]) + std::fabs(flow1[X][j + 1][Z]) <= 1e-7) continue;
        moveColumn(X, j, 1, level - zval[X][j][Z], md, lowered);
    }
}

}  // namespace surface_detail

namespace {

void timeiLevels(Log& log, double md, LoweredBeds& lowered) {
    double h;
    if (seriesLevelNow(TimeInHinn, h)) upstreamLevels(log, h, md);
    if (seriesLevelNow(TimeInHout, h)) downstreamLevels(h, md, lowered);
}

}  // namespace

// ---------------------------------------------------------------------------
// Discharges and boundary velocities.
// ---------------------------------------------------------------------------
namespace surface_detail {

double seriesFactor(std::string& notes, double q, double now, const char* face) {
    if (now == 0.0) {
        char line[120];
        std::snprintf(line, sizeof line, "Warning: no flow through the %s face, its timei discharge is not imposed\n",
                      face);
        notes += line;
    }
    return rescaleFactor(kWaterDensity * q, now);
}

bool endSectionLost(double F1o, double F1, double F2o, double F2) {
    if (!flowpass::ownTimeStep()) return false;
    const struct {
        const char* name;
        double before, after;
    } sections[] = {{"inflow", F1o, F1}, {"outflow", F2o, F2}};
    for (const auto& s : sections) {
        if (s.before == 0.0) continue;
        const double r = s.after / s.before;
        if (r >= 1.0 / 3.0 && r <= 3.0) continue;
        logf("Error, the moved surface changed the %s section from %e to %e kg/s: the flow no longer carries its "
             "discharge (start the time steps from a converged flow, or take shorter ones)\n",
             s.name, s.before, s.after);
        setMessage("Flow no longer carries its discharge");
        noteNumericalFailure();
        return true;
    }
    return false;
}

}  // namespace surface_detail

namespace {

// The side boundary cells of the openings carry the face fluxes of the last
// flux computation.
void sideOpenings(int k1, int k2) {
    if (IONo <= 0 || xnumber <= 1) return;
    sideCells(k1, k2);
}

struct Fluxes {
    double F1o, F2o, F1 = 0.0, F2 = 0.0, ratio = 1.0;
};

double boundaryVelocities3D(std::string& log, Fluxes& f) {
    const int X = xnumber, Z = znumber;
    f.F1 = iFaceDischarge(1, 1, 2, Z);
    f.F2 = iFaceDischarge(X, X + 1, 2, Z);
    sideOpenings(2, Z);
    double rin = rescaleFactor(f.F1o, f.F1), rout = rescaleFactor(f.F2o, f.F2);
    const SeriesEnds e = seriesEnds();
    if (e.in) rin = seriesFactor(log, e.qin, f.F1, "upstream");
    if (e.out) rout = seriesFactor(log, e.qout, f.F2, "downstream");
    scaleICells(1, 2, Z, rin);
    scaleICells(X + 1, 2, Z, rout);
    return rin;
}

double boundaryVelocities2D(std::string& log, Fluxes& f) {
    const int X = xnumber;
    sideOpenings(0, 0);
    f.F1 = iFaceDischarge(1, 1, 0, 0);
    f.F2 = iFaceDischarge(X, X + 1, 0, 0);
    double rin = rescaleFactor(f.F1o, f.F1);
    const SeriesEnds e = seriesEnds();
    if (e.in) rin = seriesFactor(log, e.qin, f.F1, "upstream");
    scaleICells(1, 0, 0, rin);
    if (std::fabs(f.F2o) <= 1e-10) return rin;
    double rout = rescaleFactor(f.F2o, f.F2);
    if (e.out) rout = seriesFactor(log, e.qout, f.F2, "downstream");
    scaleICells(X + 1, 0, 0, rout);
    return rout;
}

}  // namespace

double moveNodeColumn(double* z, int top, int r, double dz, double md) {
    const double bed = z[1], surf = z[top], base = z[r];
    const double D = surf - base;
    if (D + dz < md) {
        if (r == 1) {
            // The whole column, bed included, goes md below the new surface.
            const double b = surf + dz - md;
            for (int k = top; k >= 1; --k) z[k] = b + (z[k] - bed) * md / D;
            return b - bed;
        }
        // The fixed levels stay: the surface stops md above level r.
        for (int k = top; k > r; --k) z[k] = base + (z[k] - base) * md / D;
        return 0.0;
    }
    double stretch = dz;
    if (dz > 0 && z[0] > bed) {
        // A rising surface first lets the bed catch up with its target.
        const double lift = std::min(z[0] - bed, dz);
        for (int k = top; k >= 1; --k) z[k] += lift;
        stretch = dz - lift;
        if (stretch <= 0) return 0.0;
    }
    const double lifted = z[r];
    for (int k = top; k > r; --k) z[k] += (z[k] - lifted) * stretch / D;
    return 0.0;
}

double velocityHeadChange(double dz, double D, double speed2) {
    if (speed2 > 0.1 && D + dz < 0.02 * speed2) return 0.02 * speed2 - D;
    return dz;
}

void surface() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    Log log;  // ends the run with -3 when `boogie` cannot be opened

    formLidPressure();
    NodeField node = surfaceNodes();
    for (int i = 1; i <= X; ++i)
        for (int j = 1; j <= Y; ++j) {
            Surfaces[5][i][j] = node.pres(i, j);
            Surfaces[4][i][j] = node.speed(i, j);
        }
    const std::vector<double> raw = rawChanges(node, referenceColumn());
    auto rawAt = [&](int i, int j) { return raw[static_cast<size_t>(i) * (Y + 1) + j]; };

    const double conv = surfaceConvergence(raw);
    const bool settled = conv < SurfaceConvergenceCrit;
    if (settled) log.printf("Surface not updated, Convergence = %lf\n", conv);
    const double md = minimumDepth();
    const double share = timeShare();
    LoweredBeds lowered;
    if (!settled)
        for (int i = 1; i <= X; ++i)
            for (int j = 1; j <= Y; ++j) {
                if (nodeAmongBlockedCells(i, j)) continue;  // keeps its levels
                const double* z = zval[i][j];
                const int r = referenceLevel(i, j);
                const double D = z[Z] - z[r];
                const double dz = velocityHeadChange(rawAt(i, j) * RelaxSurface * share, D, Surfaces[4][i][j]);
                moveColumn(i, j, r, dz, md, lowered);
            }

    Fluxes f{};
    if (twoDim()) {
        f.F1o = f.F2o = 0.0;
        for (int j = 2; j <= Y; ++j) {
            f.F1o += flow1[1][j][0];
            f.F2o += flow1[X][j][0];
        }
    } else {
        f.F1o = iFaceDischarge(1, 1, 2, Z);
        f.F2o = iFaceDischarge(X, X + 1, 2, Z);
    }
    timeiLevels(log, md, lowered);
    lowered.report(log, md);
    log.close();
    flowSteps.metric();
    flowSteps.smetric();

    std::string warnings;  // logged with the report
    if (twoDim()) {
        f.ratio = boundaryVelocities2D(warnings, f);
        boundary2D();
        waterflow2D();
    } else {
        f.ratio = boundaryVelocities3D(warnings, f);
        flowSteps.boundary();
        flowSteps.waterflow();
    }

    FlagGridChange = 1;
    if (FlagPrint == 0) {
        requireLog("cannot open file 'boogie'");
        Log report;
        report.write(warnings.c_str());
        report.printf("Inflow ratio change for outflow = %lf\n", f.ratio);
        report.printf("Flux1o = %e, Flux1 = %e, Flux2 = %e\n", f.F1o, f.F1, f.F2);
        report.printf("Convergence = %lf\n", conv);
        if (sharedStep()) report.printf("Share of the level change in the time step = %lf\n", share);
    }
    endSectionLost(f.F1o, f.F1, f.F2o, f.F2);
}

double surfaceMeasure() {
    NodeField node = surfaceNodes();
    return surfaceConvergence(rawChanges(node, referenceColumn()));
}

namespace {

// Whether water leaves the plane through a node of block b (0 the main block).
bool blockHasOutflow(int b) {
    for (const int side : {-1, 2, -2, 1})
        for (const NodeColumn& n : outflowNodes(side, false))
            if (blockOfLine(n.i) == b) return true;
    return false;
}

std::string blockName(int b) { return b == 0 ? std::string("the main block") : "block " + std::to_string(b); }

// In 3-D a reference column among blocked top cells (a deck or a pier over
// the middle of the outlet line, around the flume's G 6 column) has no lid
// pressure: its 0 Pa stood for the datum and the surface floated on the
// pressure level of the flow. A deck over three of the flume's four cells
// in the last row stood its open outlet corner 19 cm below W 1's level
// where the water leaves, and a pier two cells wide over the last two rows
// never converged (sections 13.7 % off the discharge). The nearest node of
// the same node line beside an open top cell holds the surface then.
ReferenceColumn openTopReference(const ReferenceColumn given, std::string* why) {
    if (given.i < 1 || given.i > xnumber || given.j < 1 || given.j > ynumber) return given;
    if (!nodeAmongBlockedCells(given.i, given.j)) return given;
    int best = 0;
    for (int j = 1; j <= ynumber; ++j)
        if (!nodeAmongBlockedCells(given.i, j) && (best == 0 || std::abs(j - given.j) < std::abs(best - given.j)))
            best = j;
    if (best == 0) return given;
    if (why) *why = "the top cells around it are blocked (G 13 box " + std::to_string(boxAround(given.i, given.j)) + ")";
    return {given.i, best};
}

// The column the default reference takes; `why` gets the reason of a move.
ReferenceColumn defaultReference(std::string* why) {
    const int X = xnumber, Y = ynumber;
    const ReferenceColumn fixed{X, Y / 2 + 1};
    // A plane that nothing leaves keeps the default.
    if (!twoDim()) return fixed;
    // On a grid of blocks the main block's outlet holds the surface where it
    // has one: a reference at the end of the last block left the level of
    // the main block's own outlet free, and the updates drew its surface
    // down below the bed.
    if (MBNo > 0) {
        if (const NodeColumn m = mainBlockOutlet(); m.i != 0) {
            if (why) *why = "on a grid of blocks the water leaving the main block holds the surface";
            return {m.i, m.j};
        }
    }
    if (nodeAtOutlet(fixed.i, fixed.j)) return fixed;
    const NodeColumn at = outletColumn();
    if (at.i == 0) return fixed;
    if (why) {
        if (!nodeInWater(fixed.i, fixed.j))
            *why = "the cells around it are blocked (G 13 box " + std::to_string(boxAround(fixed.i, fixed.j)) + ")";
        else
            *why = "no water leaves " +
                   (MBNo > 0 ? "block " + std::to_string(blockOfLine(fixed.i)) : std::string("the plane")) +
                   " there";
    }
    return {at.i, at.j};
}

// ", such as G 6 i j" naming the column the default reference takes, where
// water leaves the plane there.
std::string servingColumn() {
    const ReferenceColumn at = defaultReference(nullptr);
    if (!nodeAtOutlet(at.i, at.j)) return {};
    return ", such as G 6 " + std::to_string(at.i) + " " + std::to_string(at.j);
}

}  // namespace

ReferenceColumn referenceColumn(std::string* why) {
    const ReferenceColumn given = iSurf != 0 ? ReferenceColumn{iSurf, jSurf} : defaultReference(why);
    return twoDim() ? given : openTopReference(given, why);
}

void checkReferenceColumn() {
    if (FlagTFS == 1 || FlagRoof != 1) return;  // no pressure-based surface update
    if (!twoDim()) {
        std::string why;
        const ReferenceColumn ref = referenceColumn(&why);
        if (why.empty()) return;
        logf("Warning: the reference column of G 6, (%d,%d), does not hold the surface: %s. The surface takes its "
             "reference at node column (%d,%d), beside an open top cell (G 6 chooses another)\n",
             iSurf != 0 ? iSurf : xnumber, iSurf != 0 ? jSurf : ynumber / 2 + 1, why.c_str(), ref.i, ref.j);
        return;
    }
    if (iSurf != 0) {
        if (iSurf < 1 || iSurf > xnumber || jSurf < 1 || jSurf > ynumber) return;
        // On a grid of blocks a column in a block that no water leaves holds
        // the level of still water: the surface of the flow stands above it
        // by the pressure head alone, wherever W 1's level lies.
        const int b = blockOfLine(iSurf);
        if (MBNo > 0 && nodeInWater(iSurf, jSurf) && !blockHasOutflow(b))
            failf(1,
                  "Error, the reference column of G 6 (%d,%d) lies in %s, through which no water leaves the plane: it "
                  "cannot hold the surface at the downstream level of W 1. Give a node column in the water where it "
                  "leaves the plane%s\n",
                  iSurf, jSurf, blockName(b).c_str(), servingColumn().c_str());
        // The end node line of a block where no water leaves (a closed end)
        // holds the level of the water banked up against it, not W 1's: the
        // side outlet of a channel closed at its end stood 1.3 cm below W 1.
        const bool blockEnd = iSurf == xnumber || (b < geometry::attachedBlocks() && iSurf == MBSkjot[b + 1]);
        if (blockEnd && nodeInWater(iSurf, jSurf) && !nodeAtOutlet(iSurf, jSurf))
            failf(1,
                  "Error, the reference column of G 6 (%d,%d) lies at the closed end of %s, where no water leaves the "
                  "plane: it cannot hold the surface at the downstream level of W 1. Give a node column in the water "
                  "where it leaves the plane%s\n",
                  iSurf, jSurf, blockName(b).c_str(), servingColumn().c_str());
        if (nodeInWater(iSurf, jSurf)) return;
        std::string where = "G 13 box " + std::to_string(boxAround(iSurf, jSurf));
        if (MBNo > 0) where += ", block " + std::to_string(blockOfLine(iSurf));
        const std::string instead = servingColumn();
        failf(1,
              "Error, the reference column of G 6 (%d,%d) lies among blocked cells (%s): the surface would float "
              "on the plane's pressure. Give a node column in the water where it leaves the plane%s\n",
              iSurf, jSurf, where.c_str(), instead.c_str());
    }
    std::string why;
    const ReferenceColumn ref = referenceColumn(&why);
    if (why.empty()) return;
    logf("Warning: the default reference column of G 6, (%d,%d), does not hold the surface: %s. The surface "
         "takes its reference at node column (%d,%d), where water leaves the plane (G 6 chooses another)\n",
         xnumber, ynumber / 2 + 1, why.c_str(), ref.i, ref.j);
}

void noteHeldOutletLevel() {
    if (FlagTFS != 1) return;
    // The first entry of the flow whose downstream level is none (M records
    // give no flow: a series of them alone holds no level).
    int first = -1;
    for (int n = 0; n < TimeInNo && first < 0; ++n)
        if (entryGivesFlow(n) && TimeInHout[n] < 0.0) first = n;
    if (first < 0) return;
    const char letter = static_cast<std::size_t>(first) < TimeInLetter.size() ? TimeInLetter[first] : 'I';
    const double bed = surface_detail::lowestOutletBed();
    if (surface_detail::levelKeptOffTheOutlet()) {
        const ReferenceColumn ref = referenceColumn();
        logf("Warning, timei: the %c record at %g s gives no downstream water level: the steady surface keeps the "
             "level of W 1, %.3f m, at node column (%d,%d), off the downstream node line: the "
             "transient free surface holds no level there, the discharges of the ends and openings decide what the "
             "domain holds\n",
             letter, TimeInTime[first], level, ref.i, ref.j);
        return;
    }
    if (level > bed)
        logf("Warning, timei: the %c record at %g s gives no downstream water level: the transient free surface holds "
             "the downstream node line at the level of W 1, %.3f m, where the steady surface keeps the outlet\n",
             letter, TimeInTime[first], level);
    else
        logf("Warning, timei: the %c record at %g s gives no downstream water level, and the level of W 1, %.3f m, "
             "lies at or below the bed of the downstream node line (%.3f m): no level is held there, the discharges "
             "of the ends decide what the domain holds\n",
             letter, TimeInTime[first], level, bed);
}

// The plan cells of the grid, checked before any geometry is built from them:
// a mirrored (left-handed) cell or one whose edges cross is refused (-5), two
// corners at one place or a cell of no area as a face of no area is (-2),
// each with the cell and the nodes to mend.
#include <algorithm>
#include <cmath>

#include "control/log.h"
#include "control/state.h"
#include "grid/geometry.h"
#include "grid/grid.h"

using namespace geometry;

namespace {

// Twice the signed area of the plan triangle p, q, r (positive counter-clockwise).
double twiceTriangle(Vec2 p, Vec2 q, Vec2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); }

double squaredDistance(Vec2 p, Vec2 q) { return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y); }

enum class PlanFault { None, Coincident, Negative, Crossed, OnOneLine, TooSmall };

// The exit code of each fault: a cell that turns the wrong way, or a
// degenerate one that leaves a face without area.
struct FaultCode {
    PlanFault fault;
    int code;
};
constexpr FaultCode kFaultCodes[] = {{PlanFault::Coincident, -2}, {PlanFault::Negative, -5}, {PlanFault::Crossed, -5},
                                     {PlanFault::OnOneLine, -2},  {PlanFault::TooSmall, -2}};

int faultExitCode(PlanFault fault) {
    for (const FaultCode& f : kFaultCodes)
        if (f.fault == fault) return f.code;
    return -5;
}

struct CellFault {
    PlanFault fault = PlanFault::None;
    NodeColumn first{}, second{};  // the two corners at one place
};

// The corners a, b, e, d in order round the cell (c00, c10, c11, c01) form
// two triangles along either diagonal. A cell whose edges do not cross,
// convex or not, has a pair of triangles of positive area along at least one
// diagonal; a node moved past a neighbour (a bow tie) leaves none, even where
// the cell keeps a positive area, and a node moved onto the far diagonal
// leaves one of them without area. A triangle counts as without area within
// the rounding of its products (relative to the cell's longest span).
CellFault planFault(const CellCorners& c) {
    const NodeColumn n[4] = {c.c00, c.c10, c.c11, c.c01};
    Vec2 p[4];
    for (int m = 0; m < 4; ++m) p[m] = plan(n[m]);
    double longest = 0.0;
    for (int m = 0; m < 4; ++m)
        for (int q = m + 1; q < 4; ++q) {
            const double d2 = squaredDistance(p[m], p[q]);
            if (!(d2 >= kMinEdge * kMinEdge)) return {PlanFault::Coincident, n[m], n[q]};
            longest = std::max(longest, d2);
        }
    const Vec2 a = p[0], b = p[1], e = p[2], d = p[3];
    const double tol = 1e-12 * longest;
    const double abe = twiceTriangle(a, b, e), aed = twiceTriangle(a, e, d);
    const double abd = twiceTriangle(a, b, d), bed = twiceTriangle(b, e, d);
    const double twiceArea = abe + aed;
    const bool alongAE = abe > tol && aed > tol;
    const bool alongBD = abd > tol && bed > tol;
    if (twiceArea < -tol) return {PlanFault::Negative};
    if (!alongAE && !alongBD) {
        const bool line = std::fabs(abe) <= tol && std::fabs(aed) <= tol && std::fabs(abd) <= tol && std::fabs(bed) <= tol;
        return {line ? PlanFault::OnOneLine : PlanFault::Crossed};
    }
    if (twiceArea < kMinTwiceArea) return {PlanFault::TooSmall};
    return {};
}

[[noreturn]] void refuseCell(Log& log, int i, int j, const CellCorners& c, const CellFault& f) {
    switch (f.fault) {
    case PlanFault::Coincident:
        log.printf("Error, coincident nodes for cell i=%d, j=%d: nodes (%d,%d) and (%d,%d) lie at one place, "
                   "x = %f, y = %f\n",
                   i, j, f.first.i, f.first.j, f.second.i, f.second.j, plan(f.first).x, plan(f.first).y);
        break;
    case PlanFault::Negative: log.printf("Error, negative areas for cell i=%d, j=%d\n", i, j); break;
    case PlanFault::Crossed:
        log.printf("Error, crossed edges for cell i=%d, j=%d: a node lies beyond a neighbour\n", i, j);
        break;
    case PlanFault::OnOneLine:
        log.printf("Error, zero area for cell i=%d, j=%d: its corners lie on one line\n", i, j);
        break;
    case PlanFault::TooSmall:
        log.printf("Error, zero area for cell i=%d, j=%d: its plan area %e m2 is too small to compute\n", i, j,
                   0.5 * (twiceTriangle(plan(c.c00), plan(c.c10), plan(c.c11)) +
                          twiceTriangle(plan(c.c00), plan(c.c11), plan(c.c01))));
        break;
    case PlanFault::None: break;
    }
    const int i0 = std::min({c.c00.i, c.c10.i, c.c01.i, c.c11.i}), i1 = std::max({c.c00.i, c.c10.i, c.c01.i, c.c11.i});
    const int j0 = std::min({c.c00.j, c.c10.j, c.c01.j, c.c11.j}), j1 = std::max({c.c00.j, c.c10.j, c.c01.j, c.c11.j});
    if (i1 - i0 == 1 && j1 - j0 == 1)
        log.printf("Mend nodes i = %d to %d, j = %d to %d of koordina: the corners of a cell go round it "
                   "counter-clockwise (j to the left of the direction of i), no node beyond a neighbour.\n",
                   i0, i1, j0, j1);
    else
        log.printf("Mend nodes (%d,%d), (%d,%d), (%d,%d) and (%d,%d) of koordina: the corners of a cell go round it "
                   "counter-clockwise (j to the left of the direction of i), no node beyond a neighbour.\n",
                   c.c00.i, c.c00.j, c.c10.i, c.c10.j, c.c11.i, c.c11.j, c.c01.i, c.c01.j);
    log.write("However, the grid cell is distorted and computations using this grid will not run.\n");
    log.close();
    endRun(faultExitCode(f.fault));
}

// The corners of the joint cells of block b (its cell row MBSkjot[b] + 1,
// whose low corners lie on the host column's side wall), visited in j; a
// join outside the grid is left to MultiBlockInit, which refuses it.
template <typename Visit>
void jointCells(int b, Visit visit) {
    const int a = MBSkjot[b] + 1, s = MBStart[b], Y = ynumber;
    const int m1 = s >= 0 ? s : -s, m2 = m1 + Y - 2;
    if (a < 2 || a > xnumber || m1 < 2 || m2 > xnumber) return;
    for (int j = 2; j <= Y; ++j) {
        if (s >= 0)
            visit(j, jointCorners(JointSide::Right, s + j - 2, a, j));
        else
            visit(j, jointCorners(JointSide::Left, Y - s - j, a, j));
    }
}

}  // namespace

void checkPlanCells(Log& log) {
    // F 1 Q only generates the grid: its cells are not computed on.
    if (debugging == 'Q') return;
    for (int i = 2; i <= xnumber; ++i) {
        if (blocksJoinedAtRow(i) > 0) {
            for (int b = 1; b <= attachedBlocks(); ++b)
                if (MBSkjot[b] + 1 == i)
                    jointCells(b, [&](int j, const CellCorners& c) {
                        const CellFault f = planFault(c);
                        if (f.fault != PlanFault::None) refuseCell(log, i, j, c, f);
                    });
            continue;
        }
        for (int j = 2; j <= ynumber; ++j) {
            const CellCorners c = cellCorners(i, j);
            const CellFault f = planFault(c);
            if (f.fault != PlanFault::None) refuseCell(log, i, j, c, f);
        }
    }
}

// How a pressure difference across a cell takes the blocked cells of G 13
// boxes beside it. The wall flags record one wall per cell and direction, so
// that a cell of the first or last row beside a box, a cell of the first or
// last column beside one, and every neighbour of a type-0 box keep no flag for
// the box face. Such a face is closed as a wall is: the difference is taken
// one-sided from the open side, and a cell closed on both sides of a line
// takes none along it. The momentum pressure term, the p' couplings, the
// velocity correction and the face fluxes all take the same rule, so that
// the p' equation and the corrections agree.
#pragma once

#include <cmath>

#include "control/state.h"
#include "grid/state.h"

namespace boxlines {

// The difference a cell takes along a line.
enum class Difference { Central, Forward, Backward, None };

// Cell (i, j, k) is an interior cell that a G 13 box blocks (the cells of a
// column blocked by G 2 are not boxes).
inline bool boxCell(int i, int j, int k) {
    return i >= 2 && i <= xnumber && j >= 2 && j <= ynumber && k >= 2 && k <= znumber && OBlok[i][j][k] == 0 &&
           kblok[i][j] != 0;
}

// Calls at(i, j, k, low, I, J) for each cell of a host column beside a block
// joint, (i, 2, k) on the joint of side j = 1 (low) or (i, ynumber, k) on that
// of side ynumber, whose attached cell (I, J, k) or itself is a box cell.
template <class At>
void forEachJointBesideBox(At at) {
    if (OutBlockNo == 0) return;
    const int Y = ynumber;
    for (int i = 2; i <= xnumber; ++i) {
        if (const int I = Pj1MultiBlock[i][0], J = Pj1MultiBlock[i][1]; I != 0)
            for (int k = 2; k <= znumber; ++k)
                if (boxCell(i, 2, k) || boxCell(I, J, k)) at(i, 2, k, true, I, J);
        if (const int I = Pj2MultiBlock[i][0], J = Pj2MultiBlock[i][1]; I != 0)
            for (int k = 2; k <= znumber; ++k)
                if (boxCell(i, Y, k) || boxCell(I, J, k)) at(i, Y, k, false, I, J);
    }
}

// From the ends the line's own rule sees (low: first cell or wall before it,
// high: last cell or wall after it, low first as the rules take them) and the
// box cells before and after the cell.
inline Difference along(bool lowEnd, bool highEnd, bool boxBefore, bool boxAfter) {
    if (!boxBefore && !boxAfter) return lowEnd ? Difference::Forward : highEnd ? Difference::Backward : Difference::Central;
    const bool low = lowEnd || boxBefore, high = highEnd || boxAfter;
    if (low && high) return Difference::None;
    return low ? Difference::Forward : high ? Difference::Backward : Difference::Central;
}

// The difference of open cell (i, j, k) along i, j and k; a grid without
// boxes keeps the rule of its ends alone.
inline Difference alongI(int i, int j, int k, bool lowEnd, bool highEnd) {
    if (OutBlockNo == 0 || OBlok[i][j][k] == 0) return along(lowEnd, highEnd, false, false);
    return along(lowEnd, highEnd, boxCell(i - 1, j, k), boxCell(i + 1, j, k));
}
inline Difference alongJ(int i, int j, int k, bool lowEnd, bool highEnd) {
    if (OutBlockNo == 0 || OBlok[i][j][k] == 0) return along(lowEnd, highEnd, false, false);
    return along(lowEnd, highEnd, boxCell(i, j - 1, k), boxCell(i, j + 1, k));
}
inline Difference alongK(int i, int j, int k, bool lowEnd, bool highEnd) {
    if (OutBlockNo == 0 || OBlok[i][j][k] == 0) return along(lowEnd, highEnd, false, false);
    return along(lowEnd, highEnd, boxCell(i, j, k - 1), boxCell(i, j, k + 1));
}

// The area-normal sums of a cell's faces along i, j and k for one velocity
// component, as the pressure term weighs its differences with them.
struct FaceSums {
    double x, y, z;
};

// A cell that boxes close on both sides along i or j (Difference::None)
// takes the horizontal differences Dx, Dy that leave no pressure force
// across the closed line, the pressure on its sloping top and bottom faces
// (Dz) included: none along the plan normal of its closed faces, nI, nJ
// (the x and y components), and none in plan where both lines are closed.
// sums(c) gives the face sums of component c (0 x, 1 y). Taking the
// difference as 0 alone would leave the pressure on a sloping top face to
// drive the cell across its walls.
template <class Sums>
void closedLineDifferences(bool closedI, bool closedJ, double& Dx, double& Dy, double Dz, Sums sums, const double* nI,
                           const double* nJ) {
    const FaceSums s0 = sums(0), s1 = sums(1);
    if (closedI && closedJ) {
        const double det = s0.x * s1.y - s0.y * s1.x;
        if (!(std::fabs(det) > 0.0)) {
            Dx = Dy = 0.0;
            return;
        }
        const double r0 = -s0.z * Dz, r1 = -s1.z * Dz;
        Dx = (r0 * s1.y - s0.y * r1) / det;
        Dy = (s0.x * r1 - r0 * s1.x) / det;
        return;
    }
    const double* n = closedJ ? nJ : nI;
    const double px = s0.x * n[0] + s1.x * n[1], py = s0.y * n[0] + s1.y * n[1], pz = s0.z * n[0] + s1.z * n[1];
    if (closedJ)
        Dy = std::fabs(py) > 0.0 ? -(px * Dx + pz * Dz) / py : 0.0;
    else if (closedI)
        Dx = std::fabs(px) > 0.0 ? -(py * Dy + pz * Dz) / px : 0.0;
}

// Single-step differences of field a across cell (i, j, k) of a grid of
// blocks (the pressure and p' alike): one-sided at the ends, walls, seams and
// boxes; the first cell row of an attached block reaches its main-block
// partner before it, and a main-block cell at a joined side wall its partner
// in the attached block. `closed` (where given) tells whether boxes close
// the cell on both sides of the line (the difference is then 0).
template <class Field>
double jointLineI(const Field& a, int i, int j, int k, bool* closed = nullptr) {
    const int w = WallI[i][j][k];
    const double c = a[i][j][k];
    const Difference d = alongI(i, j, k, i == 2 || w == 1, w == -1 || i == xnumber || ISkjotMB[i] == 1);
    if (closed) *closed = d == Difference::None;
    switch (d) {
        case Difference::Forward: return a[i + 1][j][k] - c;
        case Difference::Backward: return c - a[i - 1][j][k];
        case Difference::None: return 0.0;
        case Difference::Central: break;
    }
    const int m = Pi1MultiBlock[i][j][0], pj = Pi1MultiBlock[i][j][1];
    if (m != 0 && (pj == ynumber || pj == 2)) return 0.5 * (a[i + 1][j][k] - a[m][pj][k]);
    return 0.5 * (a[i + 1][j][k] - a[i - 1][j][k]);
}
template <class Field>
double jointLineJ(const Field& a, int i, int j, int k, bool* closed = nullptr) {
    const int Y = ynumber, w = WallJ[i][j][k];
    const int I1 = Pj1MultiBlock[i][0], J1 = Pj1MultiBlock[i][1], I2 = Pj2MultiBlock[i][0], J2 = Pj2MultiBlock[i][1];
    const bool jointBefore = w == 0 && j == 2 && I1 != 0;
    const bool jointAfter = w == 0 && !jointBefore && j == Y && I2 != 0;
    const bool joint = jointBefore || jointAfter;
    const double c = a[i][j][k];
    const double before = jointBefore ? a[I1][J1][k] : a[i][j - 1][k];
    const double after = jointAfter ? a[I2][J2][k] : a[i][j + 1][k];
    const Difference d = alongJ(i, j, k, w == 1 || (w == 0 && !joint && j == 2), w == -1 || (w == 0 && !joint && j == Y));
    if (closed) *closed = d == Difference::None;
    switch (d) {
        case Difference::Forward: return after - c;
        case Difference::Backward: return c - before;
        case Difference::Central: return 0.5 * (after - before);
        case Difference::None: break;
    }
    return 0.0;
}

}  // namespace boxlines

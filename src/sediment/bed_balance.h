// The balance of the bed cell (i, j, 2) of one size fraction l: the supply S
// (m3/s) that the four horizontal neighbours and the cell above bring, and
// the removal coefficient R (m3/s) by which those five draw on the bed cell;
// the net deposition is D = S - R c(i, j, 2). The quasi-steady solution, its
// balance report and bed composition, the quasi-steady morphology pass and
// the transient layer fractions all form it here.
//
// Single-block form: the plain neighbours and the workspace couplings at the
// bed level. Multi-block form: the partner cells of the block joints stand in
// for the missing neighbours (Pi1MultiBlock at every column, Pj1MultiBlock at
// j = 2, Pj2MultiBlock at j = ynumber), with the partners' couplings, and a
// downstream neighbour that opens a block draws what leaves through the face.
// Bed-load form: the per-size bed-load couplings aeb..asb in place of the
// horizontal workspace couplings.
#pragma once

#include <algorithm>

#include "control/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "morphology/state.h"
#include "sediment/state.h"

namespace bedcell {

struct Balance {
    double S;  // supply
    double R;  // removal coefficient
    // Net deposition at bed-cell concentration c.
    double deposition(double c) const { return S - R * c; }
};

// What the four horizontal neighbours draw from bed cell (i, j) through
// their workspace couplings: the cell's outflow couplings at the bed level.
inline double sideRemoval(int i, int j) {
    return an[i][j - 1][2] + as[i][j + 1][2] + ae[i + 1][j][2] + aw[i - 1][j][2];
}

// What the cells above draw on bed cell (i, j): the one above through its
// coupling, and under the second-order scheme the one two above through the
// extrapolation of a face that rises from the bed cell.
inline double aboveRemoval(int l, int i, int j) {
    const double second = SedimentScheme == 1 && znumber >= 4 ? cabb[l][i][j][4] : 0.0;
    return ab[l][i][j][3] + second;
}

inline Balance single(int l, int i, int j) {
    const auto c = conc[l];
    double P = an[i][j][2] * c[i][j + 1][2] + as[i][j][2] * c[i][j - 1][2] + aw[i][j][2] * c[i + 1][j][2] +
               ae[i][j][2] * c[i - 1][j][2];
    double R = sideRemoval(i, j);
    P += at[l][i][j][2] * c[i][j][3];
    R += aboveRemoval(l, i, j);
    return {P, R};
}

inline Balance bedLoad(int l, int i, int j) {
    const auto c = conc[l];
    double P = anb[l][i][j] * c[i][j + 1][2] + asb[l][i][j] * c[i][j - 1][2] + awb[l][i][j] * c[i + 1][j][2] +
               aeb[l][i][j] * c[i - 1][j][2];
    double R = anb[l][i][j - 1] + asb[l][i][j + 1] + aeb[l][i + 1][j] + awb[l][i - 1][j];
    P += at[l][i][j][2] * c[i][j][3];
    R += aboveRemoval(l, i, j);
    return {P, R};
}

// The partner cells that stand in for the missing neighbours of bed cell
// (i, j) across the block joints: i-1 at every column, j-1 at j = 2, j+1 at
// j = ynumber.
struct Partners {
    const int *west, *south, *north;
    bool hasWest, hasSouth, hasNorth;
};
inline Partners partnersOf(int i, int j) {
    Partners p{Pi1MultiBlock[i][j], Pj1MultiBlock[i], Pj2MultiBlock[i], false, false, false};
    p.hasWest = p.west[0] != 0;
    p.hasSouth = j == 2 && p.south[0] != 0;
    p.hasNorth = j == ynumber && p.north[0] != 0;
    return p;
}

// What the four horizontal neighbours draw from bed cell (i, j) across the
// block joints: a partner cell draws through its own coupling to the cell,
// and a downstream neighbour that opens a block draws what leaves through
// the face.
inline double sideRemovalBlocks(int i, int j) {
    const Partners p = partnersOf(i, j);
    const double rEast = Pi1MultiBlock[i + 1][j][0] != 0 ? std::max(0.0, 0.001 * flow1[i][j][2]) : ae[i + 1][j][2];
    const double rWest = p.hasWest ? (p.west[1] == 2 ? as[p.west[0]][p.west[1]][2] : an[p.west[0]][p.west[1]][2])
                                   : aw[i - 1][j][2];
    const double rSouth = p.hasSouth ? ae[p.south[0]][p.south[1]][2] : an[i][j - 1][2];
    const double rNorth = p.hasNorth ? ae[p.north[0]][p.north[1]][2] : as[i][j + 1][2];
    return rSouth + rNorth + rEast + rWest;
}

// What the neighbours draw on the grid's form: across the joints when MBNo > 0.
inline double sideRemovalOf(int i, int j) { return MBNo > 0 ? sideRemovalBlocks(i, j) : sideRemoval(i, j); }

inline Balance blocks(int l, int i, int j) {
    const auto c = conc[l];
    const Partners p = partnersOf(i, j);
    const double cWest = p.hasWest ? c[p.west[0]][p.west[1]][2] : c[i - 1][j][2];
    const double cSouth = p.hasSouth ? c[p.south[0]][p.south[1]][2] : c[i][j - 1][2];
    const double cNorth = p.hasNorth ? c[p.north[0]][p.north[1]][2] : c[i][j + 1][2];
    const double P = an[i][j][2] * cNorth + as[i][j][2] * cSouth + aw[i][j][2] * c[i + 1][j][2] +
                     ae[i][j][2] * cWest + at[l][i][j][2] * c[i][j][3];
    return {P, sideRemovalBlocks(i, j) + aboveRemoval(l, i, j)};
}

// The form of the grid: multi-block when MBNo > 0.
inline Balance of(int l, int i, int j) { return MBNo > 0 ? blocks(l, i, j) : single(l, i, j); }

}  // namespace bedcell

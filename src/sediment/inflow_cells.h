// The cells through which water brings sediment into the grid: the cells
// outside the upstream face and outside the inflow openings (G 7 type 0) of
// the downstream face and of the sides. Letter I shares the inflow load of
// data set I among them, the transient drivers keep that load through them.
#pragma once

#include <algorithm>

#include "control/state.h"
#include "flow3d/state.h"

// The cells outside an inflow opening on the downstream face or a side, each
// with the interior column (ii, jj) it borders and the water (kg/s) that its
// face lets in, negative where water leaves: visit(i, j, k, ii, jj, q).
// Openings through the upstream face, the bed or the surface visit nothing.
template <typename Visit>
void forSideInflowCells(const IORecord& r, Visit&& visit) {
    if (r.type != 0) return;
    const int X = xnumber, Y = ynumber;
    const int k1 = std::max(r.b1, 2), k2 = std::min(r.b2, znumber);
    for (int a = std::max(r.a1, 2); a <= r.a2; ++a)
        for (int k = k1; k <= k2; ++k) switch (r.side) {
            case -1:
                if (a <= Y) visit(X + 1, a, k, X, a, -flow1[X][a][k]);
                break;
            case 2:
                if (a <= X) visit(a, 1, k, a, 2, flow2[a][1][k]);
                break;
            case -2:
                if (a <= X) visit(a, Y + 1, k, a, Y, -flow2[a][Y][k]);
                break;
            default: break;
            }
}

// The same over every opening of G 7, in the order of the records.
template <typename Visit>
void forSideInflowCells(Visit&& visit) {
    for (int r = 1; r <= IONo; ++r) forSideInflowCells(IO[r], visit);
}

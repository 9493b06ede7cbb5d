// The cells of an attached block's first row seen from the column
// continuity of a moving surface. Such a joint cell (a, j) takes its water
// through the join face on the side wall of its host column, not through its
// low i-face (the seam after the block before it, which carries nothing), and
// its low corners are the host column's wall nodes, not the nodes of the
// block before it. Level k of the fluxes: 0 for the plane, 2..znumber in 3-D.
#pragma once

#include <utility>
#include <vector>

#include "control/state.h"
#include "grid/state.h"
#include "grid/geometry.h"
#include "flow3d/state.h"

namespace seam_cells {

// The host column of cell (i, j) when it is a joint cell, else 0.
inline int hostColumn(int i, int j) { return MBNo > 0 ? Pi1MultiBlock[i][j][0] : 0; }

// The mass flux (kg/s) into cell (i, j) through its low i-face: flow1 of
// face i - 1, or for a joint cell its host column's join face (flow2 runs
// towards +j: into the host on wall j = 1, out of it on wall j = ynumber).
inline double lowIInflow(int i, int j, int k) {
    const int m = hostColumn(i, j);
    if (m == 0) return flow1[i - 1][j][k];
    return Pi1MultiBlock[i][j][1] == 2 ? -flow2[m][1][k] : flow2[m][ynumber][k];
}

// The node columns of the corners of cell (i, j): those of its index, the
// low-i pair on the host column's wall for a joint cell.
inline geometry::CellCorners corners(int i, int j) {
    const int m = hostColumn(i, j);
    if (m == 0) return geometry::cellCorners(i, j);
    const bool right = Pi1MultiBlock[i][j][1] == 2;
    return geometry::jointCorners(right ? geometry::JointSide::Right : geometry::JointSide::Left, m, i, j);
}

// The attached block whose first cell row (its joint row) is cell row i, or 0.
inline int jointRowBlock(int i) {
    for (int b = 1; b <= geometry::attachedBlocks(); ++b)
        if (MBSkjot[b] + 1 == i) return b;
    return 0;
}

// The runs of node lines first..last that lie in one block: a seam line
// MBSkjot[b] ends a run and the attached block's first node line starts the
// next. The levels of the block before a seam and of the block after it are
// no neighbours: a smoothing along i across a seam pumped water from a dead
// reach into the first rows of a branch.
inline std::vector<std::pair<int, int>> blockRuns(int first, int last) {
    std::vector<std::pair<int, int>> runs;
    int from = first;
    for (int a = first; a < last; ++a)
        for (int b = 1; b <= geometry::attachedBlocks(); ++b)
            if (MBSkjot[b] == a) {
                runs.push_back({from, a});
                from = a + 1;
            }
    runs.push_back({from, last});
    return runs;
}

}  // namespace seam_cells

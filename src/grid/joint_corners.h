// The node columns at the corners of a bed cell on a multi-block grid: a
// joint-row cell stands with its low corners on the host column's side wall,
// not on the last node line of the block before it (the block joint), so the
// bed changes of a cell move the nodes it stands on, and the open bed area
// around a node is that of the cells that stand on it.
#pragma once

#include <cstddef>
#include <vector>

#include "grid/geometry.h"

namespace jointcorners {

// The node column of corner (i + di, j + dj), di and dj -1 or 0, of bed cell
// (i, j), across the block joints.
geometry::NodeColumn cornerNode(int i, int j, int di, int dj);

// The plan area of bed cell (i, j); that of a joint-row cell from its corners
// on the host wall, as smetric forms it (metric alone forms it across the
// two blocks).
double bedArea(int i, int j);

// The open bed area (the plan areas of the open interior bed cells) around
// every node column, each cell counted at the four nodes it stands on. With
// `openOnly` false every interior cell counts: before the start-up has
// marked the open cells (the replay of an earlier bed log).
struct NodeAreas {
    int Y = 0;
    bool openOnly = true;
    std::vector<double> area;
    double at(geometry::NodeColumn n) const { return area[static_cast<std::size_t>(n.i) * (Y + 2) + n.j]; }
    double& at(geometry::NodeColumn n) { return area[static_cast<std::size_t>(n.i) * (Y + 2) + n.j]; }
};
NodeAreas openAreaAroundNodes(bool openOnly = true);

// The weight of corner (di, dj) of bed cell (i, j): its plan area over the
// open bed area around the node it stands on (itself counted when closed).
double cornerWeight(const NodeAreas& areas, int i, int j, int di, int dj);

}  // namespace jointcorners

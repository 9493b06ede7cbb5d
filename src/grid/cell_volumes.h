// The volumes of the interior cells at one moment, kept before the grid
// moves: the flow's surface update and the bed-level update re-stretch the
// node columns and every cell of a column changes its volume. A quantity
// held per unit of volume (a concentration) keeps the cell's content over
// the move when it is multiplied by the cell's content ratio.
#pragma once

#include <cstddef>
#include <vector>

class CellVolumes {
public:
    // The volumes of the cells 2..xnumber, 2..ynumber, 2..znumber now.
    void keep();
    // The volume the open cell (i, j, k) had when kept over its volume now;
    // exactly 1 where the volume did not change, where the cell is blocked
    // or now has no volume, and before anything was kept.
    double contentRatio(int i, int j, int k) const;

private:
    std::size_t at(int i, int j, int k) const;
    int Y = 0, Z = 0;
    std::vector<double> v;
};

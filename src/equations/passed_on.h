// What each cell of a transport equation passes on, the centre coefficient
// of a conservative equation: the couplings by which the cells around it
// draw on it, plus what leaves through the domain's ends.
//
// An equation ap c = sum of a_nb c_nb + source keeps its transported
// quantity exactly when every cell's centre is what the others take from it:
// summed over the cells, everything that one cell passes on another takes
// in, and what is left is what enters and leaves through the ends. The sum
// of a cell's own couplings (what it takes in) differs from that by the
// continuity residual of the flow in the cell, which then becomes a source
// or a sink of the quantity.
#pragma once

#include <cstdint>
#include <vector>

#include "equations/solvers.h"

class PassedOn {
public:
    // What every interior cell (i 2..xnumber, j 2..ynumber, k 2..znumber)
    // of the equation of view `v` passes on: the couplings of the interior
    // cells that reach it, found as the solvers find their neighbours (on a
    // multi-block grid across the joints, by the joint rule of the view's
    // stencil), and the convection out through the ends of the domain: the
    // outward mass flux through the i-faces 1 and xnumber and the j-faces 1
    // and ynumber that are no joints, times `unit` (1 for couplings in kg/s,
    // 0.001 for m3/s). Nothing passes through the bed and the water surface
    // here; what a cell gives up there is the caller's own sink.
    void form(const StencilView& v, double unit);

    double at(int i, int j, int k) const { return cells_[origin_ + i * sx_ + j * sy_ + k]; }

private:
    // The cells and a margin of two around them, so that every neighbour
    // row that the stencil reaches exists.
    std::vector<double> cells_;
    std::int64_t sx_ = 0, sy_ = 0, origin_ = 0;
};

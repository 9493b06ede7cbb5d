// Pieces shared by the routines of the depth-averaged plane (k = 0).
#pragma once

#include "control/state.h"
#include "grid/state.h"
#include "equations/state.h"
#include "flow3d/state.h"

#include <vector>

namespace plane2d {

// Ends the run with -8 when the plane cannot be worked on: the joint tables
// or the joint fluxes of a multi-block grid missing.
void checkPlane(const char* who);

// The Rhie-Chow weights: invAP, or invFlow when RelaxRhieChow < 0 (-8 when
// that array does not exist).
const FieldArray<double, 3>& rhieChowWeights(const char* who);

// Zero flux through every face that a wall flag (WallI, WallJ at k = 2) of an
// interior cell closes.
void closeWalls();
// Zero flux through the four faces of every interior column with kblok 0.
void closeBlockedColumns();
// Zero flux through the four faces of every cell of every G 13 box and of
// ShutWaterCells, and with `velocities` zero velocities in those cells.
void closeBoxes(bool velocities);

// Start of a plane on one block: open cells that no path of open faces (no
// box cell, no wall flag) links both to where the water enters the plane and
// to where it leaves (the first and last cell columns, or the openings of
// G 7). A pocket linked to one end only, beside a box, which an inflow fills
// with no way on or an outflow drains with no way in, is refused with exit
// status 1, naming the boxes around it. Water that boxes shut in, linked to
// neither end, has nothing to hold its level (its level jumped at the first
// surface update): its cells are held still as blocked cells (ShutWaterCells,
// OBlok 0 at every level), with a warning naming the boxes.
void holdShutWater();

// The cells of the G 13 boxes on the plane, the columns closeBoxes closes,
// whatever the box's type and levels, and the cells of ShutWaterCells: they carry no water, so that the plane
// treats a face between a box cell and the water as closed (no p' coupling,
// one-sided pressure differences) as it treats a wall, a type 0 box adding no
// wall law.
class BoxCells {
public:
    BoxCells();
    bool any() const { return any_; }
    bool at(int i, int j) const {
        return any_ && i >= 0 && j >= 0 && i <= xnumber + 1 && j <= ynumber + 1 &&
               cells_[static_cast<std::size_t>(i) * (ynumber + 2) + j] != 0;
    }
    // The closed side of cell (i, j) along i (along j): its wall flag where
    // it has one, else 1 where only the cell before it is a box cell, -1
    // where only the cell after it is, else 0 (the caller's own rules for
    // the ends of a line and the block seams then hold).
    int sideI(int i, int j) const {
        const int w = WallI[i][j][2];
        if (w != 0 || !any_) return w;
        const bool seamBefore = MBNo > 0 && ISkjotMB[i - 1] == 1, seamAfter = MBNo > 0 && ISkjotMB[i] == 1;
        return closedSide(at(i - 1, j), at(i + 1, j), i == 2 || seamBefore, i == xnumber || seamAfter);
    }
    int sideJ(int i, int j) const {
        const int w = WallJ[i][j][2];
        if (w != 0 || !any_) return w;
        return closedSide(at(i, j - 1), at(i, j + 1), j == 2, j == ynumber);
    }

    // Cell (i, j) lies between two box cells along i (along j): it senses no
    // pressure difference along that line.
    bool betweenI(int i, int j) const { return any_ && at(i - 1, j) && at(i + 1, j); }
    bool betweenJ(int i, int j) const { return any_ && at(i, j - 1) && at(i, j + 1); }

    // Cell (i, j) has a box cell on one side along i (along j) and, on the
    // other, a box cell, a wall, the end of the line or a block seam: no
    // water on either side, it senses no pressure difference along that line
    // (a one-sided difference would take the box's pressure). The wall flags
    // cannot show this where the cell's own flag records the bank: a cell of
    // the first or last row beside a box, or of the first or last column.
    bool shutI(int i, int j) const { return any_ && (at(i - 1, j) || at(i + 1, j)) && closedBothI(i, j); }
    bool shutJ(int i, int j) const { return any_ && (at(i, j - 1) || at(i, j + 1)) && closedBothJ(i, j); }

private:
    static int closedSide(bool before, bool after, bool first, bool last) {
        if (before && !after && !last) return 1;
        if (after && !before && !first) return -1;
        return 0;
    }
    bool closedBothI(int i, int j) const;
    bool closedBothJ(int i, int j) const;
    std::vector<char> cells_;
    bool any_ = false;
};

}  // namespace plane2d

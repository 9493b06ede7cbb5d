// The solvers of a transport equation: the point sweeps, the line TDMA and
// the block correction. Each takes the equation as a stencil view, the field
// it solves and the first level of the cells it solves: every interior level
// from 2 for the flow and the components, from 3 (the bed cell a boundary
// value) or from 2 (the bed cell solved too) for a sediment size class.
//
// What differs between the owners is a field of the solver's plan: the
// arithmetic of a cell update (the order of its terms, a division by the
// centre or a product with its inverse), the flush of tiny values, a centre
// of 0 keeping its cell's value, the order of the sweeps, the directions of
// a block correction and which cells it counts. The owners keep their own
// arithmetic so that every result stays what it was.
//
// Cells outside the solved range (boundary and ghost cells, the levels below
// the first) enter as neighbour values only and are never written.
#pragma once

#include <cstdint>

#include "control/fieldarray.h"

// ---------------------------------------------------------------------------
// Stencil view
// ---------------------------------------------------------------------------
// The coefficients of an equation
//   centre x(P) = ae x(i-1) + aw x(i+1) + as x(j-1) + an x(j+1) + bottom x(k-1) + top x(k+1)
//               [+ aee x(i-2) + aww x(i+2) + ass x(j-2) + ann x(j+2) + bottom2 x(k-2) + top2 x(k+2)]
//               + source
// as blocks of one shape (ni x nj x nk, k fastest), each taken at P.
struct StencilView {
    const double *ae = nullptr, *aw = nullptr, *as = nullptr, *an = nullptr;
    const double *bottom = nullptr, *top = nullptr, *centre = nullptr, *source = nullptr;
    const double* inverseCentre = nullptr;  // 1/centre, for the sweeps that multiply by it
    // Second neighbours; null on the 7-point stencil.
    const double *aee = nullptr, *aww = nullptr, *ass = nullptr, *ann = nullptr;
    const double *bottom2 = nullptr, *top2 = nullptr;
    std::int64_t ni = 0, nj = 0, nk = 0;
    // Offset of element (i, j, 0) in every block.
    std::int64_t offset(std::int64_t i, std::int64_t j) const { return (i * nj + j) * nk; }
    bool thirteenPoint() const { return aee != nullptr; }
};

// The arrays of a stencil view, as handles (a size class of a rank-4 array is
// its slice). Null second-neighbour arrays make the view 7-point.
struct StencilArrays {
    FieldArray<double, 3> ae, aw, as, an, bottom, top, centre, source, inverseCentre;
    FieldArray<double, 3> aee, aww, ass, ann, bottom2, top2;
};

// The view of `arrays` (the shape of `ae`). checkStencil tells whether it
// can serve a solver.
StencilView stencilView(const StencilArrays& arrays);

// The equation workspace (equations/workspace.h): bottom wab, top wat,
// centre wap, inverse iAp, and the second neighbours abb, att when
// `thirteenPoint` (else none).
StencilView workspaceStencil(bool thirteenPoint);

// Whether the view serves a solver on the grid: every first-neighbour array,
// the centre and the source (with `inverse` the inverse centre too, with
// `thirteenPoint` every second-neighbour array) exist, have one shape and
// cover the interior cells and the cells around them. Outside a parallel
// region a failing check ends the run with -8 and a line in `boogie`; inside
// one it records the fault (see eqk::checkWorkspace).
bool checkStencil(const StencilView& v, bool inverse, bool thirteenPoint, const char* who);

// Which joint record gives a cell's i-1 and i-2 neighbours when the cell and
// the cell before it are both joint cells of a multi-block grid: the cell's
// own (the line TDMA, the block correction and the 7-point sweeps) or that of
// the cell before it (the 13-point sweeps and residual).
enum class JointRule { OwnFirst, PreviousFirst };

// ---------------------------------------------------------------------------
// Point sweeps
// ---------------------------------------------------------------------------
// The arithmetic of the update of cell P from its neighbours n (w i-1, e i+1,
// s j-1, n j+1, b k-1, t k+1; ww .. tt the second ones), each new value
// stored at once:
enum class PointUpdate {
    Inverse,   // (ae w + aw e + an n + as s + top t + bottom b + source) * inverseCentre
    Divide,    // (ae w + aw e + an n + as s + top t + bottom b
               //  [+ aee ww + aww ee + ass ss + ann nn + bottom2 bb + top2 tt] + source) / centre
    Sediment,  // (ae w + aw e + as s + an n + bottom b + top t
               //  [+ (aee ww + aww ee + ass ss + ann nn + bottom2 bb + top2 tt)] + source) / centre
    Plan,      // (aw e + ae w + an n + as s + source) / centre on the first level alone
};

enum class SweepOrder {
    // Forward: i, j and k ascending; backward: all three descending.
    Symmetric,
    // Forward over the i-planes, then backward; in each plane the columns
    // j ascending (levels ascending, the "forward" half) and then j
    // descending (levels descending, the "backward" half).
    PlaneHalves,
};

struct PointSweep {
    PointUpdate update = PointUpdate::Inverse;
    bool thirteenPoint = false;      // with the second neighbours (Divide, Sediment)
    SweepOrder order = SweepOrder::Symmetric;
    bool acrossJoints = false;       // neighbours across the block joints of a multi-block grid
    JointRule jointRule = JointRule::OwnFirst;
    // A value stored by the forward (backward) half whose magnitude is below
    // this becomes +0 (0: none).
    double flushForward = 0.0, flushBackward = 0.0;
    bool keepUncoupled = false;      // a cell whose centre is exactly 0 keeps its value
    // 0: on this thread; otherwise a team of this many threads (a region of
    // its own) in a pipeline that keeps the serial order of every update,
    // so that the result is the serial one to the bit for every team size.
    // A pipeline serves the symmetric order without joints; the other
    // sweeps stay on this thread.
    int threads = 0;
};

// One forward and one backward sweep over the interior columns, levels
// firstLevel..znumber (the first level alone for PointUpdate::Plan).
//
// The pipeline: thread t of the team owns a contiguous share of the rows j
// of every i-plane and sweeps its rows plane after plane; it starts on a
// plane once the thread before it in the sweep's order (the lower rows
// forward, the higher rows backward) has finished that plane. Every cell
// then reads the values that the serial sweep reads: the updated ones of
// the planes, rows and levels before it, the others as they stood.
void pointSweeps(const StencilView& v, FieldArray<double, 3>& field, int firstLevel, const PointSweep& plan);

// ---------------------------------------------------------------------------
// Line TDMA
// ---------------------------------------------------------------------------
enum class Axis { I, J, K };

enum class Pivot {
    Shifted,        // every pivot + 1e-20
    HoldVanishing,  // a pivot below 1e-30 in magnitude keeps its cell's value, coupling nothing onward
};

struct LineSweep {
    Pivot pivot = Pivot::Shifted;
    bool thirteenPoint = false;  // the second-neighbour terms join the terms across the line
    bool acrossJoints = false;   // lines broken and neighbours taken at the block joints
    // The terms across a j-line: the i-neighbours before the k-neighbours
    // (else after them).
    bool jLinesHorizontalFirst = false;
};

// The lines along `axis` through the interior cells, levels
// firstLevel..znumber, each solved by the Thomas algorithm into pt, qt and
// written before the next starts: i-lines (and j-lines) level by level,
// each level's lines forward from j (i) = 2 to n and back; k-lines plane by
// plane, in each i-plane forward from j = 2 to n and back. A line's end
// values and the terms across it come from the field as it stands.
void tdmaLines(const StencilView& v, FieldArray<double, 3>& field, int firstLevel, Axis axis, const LineSweep& plan);

// ---------------------------------------------------------------------------
// Block correction
// ---------------------------------------------------------------------------
// The order of the terms of a plane's sums:
enum class PlaneTerms {
    // In-plane couplings subtracted i: an, as, top, bottom; j: aw, ae, top,
    // bottom; k: an, as, aw, ae. Residual: ae w + aw e + as s + an n +
    // bottom b + top t [+ second terms] + source - centre P.
    Flow,
    // In-plane couplings subtracted ae, aw, as, an, bottom, top (those of
    // the plane's own directions). Residual: source + ae w + aw e + as s +
    // an n + bottom b + top t - centre P.
    Sediment,
};

struct PlaneCorrection {
    PlaneTerms terms = PlaneTerms::Flow;
    Axis passes[3] = {Axis::K, Axis::J, Axis::I};  // the planes normal to each axis, in this order
    int passCount = 3;
    bool thirteenPoint = false;  // the residual with the second neighbours
    bool acrossJoints = false;
    bool countsCells = true;      // false: no cell counts, every correction is 0
    // Only open cells (OBlok 1) count, and cells with OBlok 0 take no correction.
    bool openCellsOnly = false;
    // A vertical coupling to a fixed-value cell (a centre of 1e15 or more)
    // stays out of the in-plane couplings, and a fixed-value cell takes no
    // correction (the pinned top cells of the transient free surface).
    bool pinnedFixedCells = false;
    // The plane values of the i- and j-passes whose magnitude is below this
    // become 0 (0: none).
    double flushAcross = 0.0;
    // 0: on this thread; otherwise a team of this many threads (a region of
    // its own), with the same result to the bit.
    int threads = 0;
};

// One uniform correction per plane of cells normal to each pass's axis
// (levels firstLevel..znumber), chosen so that the summed equations of every
// plane hold with the planes coupled to their neighbours, the planes solved
// by one TDMA along the axis into pt, qt.
void blockCorrection(const StencilView& v, FieldArray<double, 3>& field, int firstLevel, const PlaneCorrection& plan);

// The exchange that lets a transported quantity follow the water under the
// moving surface (F 36 1) of a 3-D flow, whose cells do not balance one by
// one. A top cell hands its net inflow to its corner nodes, which are
// shared, and its neighbours take theirs from them: where the levels stand
// still, one top cell's inflow leaves through its neighbours' surfaces (a
// pattern that alternates from cell to cell before a held outlet line, over
// a sill, at a block joint: up to 9 kg/s of a top cell's 150). Below, the
// flow's own residual stays (1e-4 of a cell's flux beside a sill after a
// step of 5 inner iterations). On such a flow a cell that takes in more than
// it passes on holds a quantity above what reaches it (a tracer held at 1.0
// at the inflow rose to 1.05 before a held outlet, 1.0001 above a sill), one
// that passes on more dilutes it. The quantity follows the water instead:
// each cell's net inflow goes on to the cells around it, the top cells'
// through the top layer (as the corners pass it on), what remains through
// every open face, by the exchange of least square sum that takes every
// cell's imbalance away (the potential of the cells' graph), carried upwind
// by the couplings. Every cell then passes on what it takes in, and the
// quantity is conserved. What a group of linked cells does not balance as a
// whole (a surface that still rises or falls) passes through the top cells'
// surfaces at their own concentration.
//
// The horizontal couplings are those of the equation workspace (ae aw as
// an, and aee aww ass ann on the 13-point stencil); the vertical ones are
// each equation's own: the water-quality components share the workspace's,
// the sediment's size classes have one pair each, and the exchange adds to
// every pair alike.
#pragma once

#include <cstddef>
#include <vector>

#include "control/fieldarray.h"

// The vertical couplings of one equation: to the cell below and above, and
// the second ones (null handles on the 7-point stencil).
struct VerticalCouplings {
    FieldArray<double, 3> bottom, top, bottom2, top2;
};

class CellExchange {
public:
    // The transport on such a flow: 3-D, moving surface.
    static bool applies();

    // `vertical`: the vertical couplings of every equation that shares the
    // workspace's horizontal ones; `thirteenPoint`: the stencil, which sets
    // how the cells find their neighbours across block joints.
    CellExchange(std::vector<VerticalCouplings> vertical, bool thirteenPoint);

    // A blocked cell (G 13) carries no water: its own couplings go, and
    // those of the open cells towards it (the top face of a part-depth box
    // coupled the cell above to the box by diffusion), so that it keeps its
    // value and exchanges nothing with the water. The box's cells drew on
    // their open neighbours, which did not draw back: a pulse passing a sill
    // lost 0.9 % of its mass into them in 15 s, and they rose to 1.047 where
    // 1.0 entered.
    void closeBlockedCells() const;

    // Adds the exchange to the couplings, from the net inflow of every open
    // cell as the couplings carry it (`imbalance`, by index()); what each
    // cell passes on besides is then `left()` (by index()).
    void form(std::vector<double> imbalance);
    const std::vector<double>& left() const { return left_; }

    static std::size_t index(int i, int j, int k);
    // The length of a vector by index().
    static std::size_t cells();

private:
    struct Link {
        std::size_t p, q;  // the cells, p < q
        int dp, dq;        // the direction by which p reaches q and q reaches p (w e s n b t)
    };
    // The coupling of cell c in direction d (w e s n: the workspace's; b t:
    // the sum of every equation's).
    double coupling(int d, std::size_t c) const;
    void addCoupling(int d, std::size_t c, double f);
    // The links between the open cells of levels k1..k2 that the couplings
    // join, as the solvers find their neighbours (across block joints too).
    std::vector<Link> links(int k1, int k2) const;
    // The potential of the cells' graph: the links times the differences of
    // phi give `imbalance`, less what each group of linked cells leaves in
    // the cells `takes` marks.
    static std::vector<double> potential(const std::vector<Link>& links, std::vector<double> imbalance,
                                         const std::vector<char>& takes);
    // Exchanges `imbalance` over `links` (couplings and left_), the groups'
    // remainders in the top cells.
    void exchange(const std::vector<Link>& links, const std::vector<double>& imbalance);

    std::vector<VerticalCouplings> vertical_;
    bool thirteenPoint_;
    std::vector<double> left_;
};

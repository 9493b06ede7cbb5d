#include "surface2d/plane2d.h"
#include "control/state.h"
#include "grid/state.h"
#include "flow3d/state.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "equations/kernels.h"
#include "grid/sections.h"
#include "surface2d/joints2d.h"

namespace plane2d {

void checkPlane(const char* who) {
    if (MBNo <= 0) return;
    eqk::checkJointTables(who);
    if (MBFlow.isNull() || MBFlow.extent(0) < joints2d::blocks() + 1 || MBFlow.extent(2) < ynumber + 1)
        failf(-8, "Error - joint fluxes MBFlow missing in %s\n", who);
}

const FieldArray<double, 3>& rhieChowWeights(const char* who) {
    if (RelaxRhieChow >= 0.0) return invAP;
    if (invFlow.isNull()) failf(-8, "Error - invFlow missing in %s\n", who);
    return invFlow;
}

void closeWalls() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (WallI[i][j][2] == 1) flow1[i - 1][j][0] = 0.0;
            if (WallI[i][j][2] == -1) flow1[i][j][0] = 0.0;
            if (WallJ[i][j][2] == 1) flow2[i][j - 1][0] = 0.0;
            if (WallJ[i][j][2] == -1) flow2[i][j][0] = 0.0;
        }
}

namespace {
void closeCell(int i, int j) {
    flow1[i - 1][j][0] = 0.0;
    flow1[i][j][0] = 0.0;
    flow2[i][j - 1][0] = 0.0;
    flow2[i][j][0] = 0.0;
}
}  // namespace

void closeBlockedColumns() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            if (kblok[i][j] == 0) closeCell(i, j);
}

namespace {
// The join face of a host column whose partner, a cell of an attached
// block's first row, is a box cell: closeCell closes the partner's own
// faces, and its low face is the host column's side face. Left open, it
// carried water into the box, where it vanished (a box in the first row of
// the side block of a T: the steady plane diverged or never converged).
void closeJoinFacesOfBoxes() {
    if (MBNo <= 0) return;
    const BoxCells boxes;
    if (!boxes.any()) return;
    for (int i = 2; i <= xnumber; ++i) {
        if (const joints2d::Cell B = joints2d::lowPartner(i); !B.none() && boxes.at(B.i, B.j)) flow2[i][1][0] = 0.0;
        if (const joints2d::Cell B = joints2d::highPartner(i); !B.none() && boxes.at(B.i, B.j))
            flow2[i][ynumber][0] = 0.0;
    }
}
}  // namespace

void closeBoxes(bool velocities) {
    const int records = std::min(OutBlockNo, 49);
    for (int n = 1; n <= records; ++n) {
        // The reader keeps boxes inside 2..n+1; bounded here to the cells whose faces exist.
        const OutBlockRecord& r = OutBlock[n];
        const int i1 = std::max(r.i1, 1), i2 = std::min(r.i2, xnumber + 1);
        const int j1 = std::max(r.j1, 1), j2 = std::min(r.j2, ynumber + 1);
        for (int i = i1; i <= i2; ++i)
            for (int j = j1; j <= j2; ++j) {
                closeCell(i, j);
                if (velocities) xvel[i][j][0] = yvel[i][j][0] = 0.0;
            }
    }
    for (const int at : ShutWaterCells) {
        const int i = at / (ynumber + 2), j = at % (ynumber + 2);
        closeCell(i, j);
        if (velocities) xvel[i][j][0] = yvel[i][j][0] = 0.0;
    }
    closeJoinFacesOfBoxes();
}

namespace {

// Whether water passes the face between the open cells a and b, neighbours
// along i (along j when `alongJ`), a before b: no wall flag closes it.
bool facePasses(bool alongJ, int ai, int aj, int bi, int bj) {
    const auto& W = alongJ ? WallJ : WallI;
    return W[ai][aj][2] != -1 && W[bi][bj][2] != 1;
}

// The cells where the water enters the plane (type 0) or leaves it (1):
// those of the openings of G 7 of that type on its sides, without openings
// the first or the last cell column.
template <class Mark>
void endCells(int type, Mark mark) {
    const int X = xnumber, Y = ynumber;
    if (IONo == 0) {
        for (int j = 2; j <= Y; ++j) mark(type == 0 ? 2 : X, j);
        return;
    }
    for (int r = 1; r <= IONo; ++r) {
        const IORecord& o = IO[r];
        if (o.type != type) continue;
        for (int a = std::max(o.a1, 2); a <= o.a2; ++a) {
            if (o.side == 1 && a <= Y) mark(2, a);
            if (o.side == -1 && a <= Y) mark(X, a);
            if (o.side == 2 && a <= X) mark(a, 2);
            if (o.side == -2 && a <= X) mark(a, Y);
        }
    }
}

// The open cells that a path of open faces links to the cells of endCells
// of `type`, [i * (Y + 2) + j].
std::vector<char> linkedTo(const BoxCells& boxes, int type) {
    const int X = xnumber, Y = ynumber;
    const auto at = [Y](int i, int j) { return static_cast<std::size_t>(i) * (Y + 2) + j; };
    std::vector<char> reached(static_cast<std::size_t>(X + 2) * (Y + 2), 0);
    std::vector<std::pair<int, int>> front;
    const auto reach = [&](int i, int j) {
        if (i < 2 || i > X || j < 2 || j > Y || boxes.at(i, j) || reached[at(i, j)]) return;
        reached[at(i, j)] = 1;
        front.emplace_back(i, j);
    };
    endCells(type, reach);
    while (!front.empty()) {
        const auto [i, j] = front.back();
        front.pop_back();
        if (facePasses(false, i - 1, j, i, j)) reach(i - 1, j);
        if (facePasses(false, i, j, i + 1, j)) reach(i + 1, j);
        if (facePasses(true, i, j - 1, i, j)) reach(i, j - 1);
        if (facePasses(true, i, j, i, j + 1)) reach(i, j + 1);
    }
    return reached;
}

std::string listOf(const std::vector<int>& numbers) {
    std::string s;
    for (std::size_t n = 0; n < numbers.size(); ++n) {
        if (n > 0) s += n + 1 == numbers.size() ? " and " : ", ";
        s += std::to_string(numbers[n]);
    }
    return s;
}

}  // namespace

void holdShutWater() {
    ShutWaterCells.clear();
    if (MBNo > 0) return;
    const BoxCells boxes;
    if (!boxes.any()) return;
    const int X = xnumber, Y = ynumber;
    const std::vector<char> fed = linkedTo(boxes, 0), drained = linkedTo(boxes, 1);
    // Open cells linked to neither end: water shut in, or a pocket walled
    // off; those linked to one end only: a pocket the inflow fills with no
    // way on, or one an opening drains with no way in.
    struct Pocket {
        int i1, i2, j1, j2, cells = 0;
        std::vector<int> around;
    };
    Pocket shut{X + 1, 0, Y + 1, 0, 0, {}}, halfLinked{X + 1, 0, Y + 1, 0, 0, {}};
    std::vector<int> shutCells;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            const std::size_t at = static_cast<std::size_t>(i) * (Y + 2) + j;
            if (boxes.at(i, j) || (fed[at] && drained[at])) continue;
            Pocket& p = fed[at] || drained[at] ? halfLinked : shut;
            if (&p == &shut) shutCells.push_back(static_cast<int>(at));
            ++p.cells;
            p.i1 = std::min(p.i1, i), p.i2 = std::max(p.i2, i), p.j1 = std::min(p.j1, j), p.j2 = std::max(p.j2, j);
            for (const auto& [ni, nj] : {std::pair{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}})
                if (const int n = boxHolding(ni, nj, 0); n > 0 && boxes.at(ni, nj)) p.around.push_back(n);
        }
    for (Pocket* p : {&shut, &halfLinked}) {
        std::sort(p->around.begin(), p->around.end());
        p->around.erase(std::unique(p->around.begin(), p->around.end()), p->around.end());
    }
    const auto boxWords = [](const Pocket& p) {
        return std::string(p.around.size() == 1 ? "box " : "boxes ") + listOf(p.around) +
               (p.around.size() == 1 ? " shuts" : " shut");
    };
    if (!halfLinked.around.empty())
        failf(1,
              "Error, G 13 %s in the water of %d cell%s (i %d to %d, j %d to %d): no path of open cells leads "
              "through them from where the flow enters the plane to where it leaves, and the water there has nothing "
              "to hold its level. Block those cells with a G 13 box too, or open them a way through\n",
              boxWords(halfLinked).c_str(), halfLinked.cells, halfLinked.cells == 1 ? "" : "s", halfLinked.i1,
              halfLinked.i2, halfLinked.j1, halfLinked.j2);
    if (shut.around.empty()) return;  // no box beside it: walls alone, left as they are
    // Dead water with nothing to hold its level: held still as if a box
    // covered it, so that no equation, flux or surface update takes it in.
    ShutWaterCells = std::move(shutCells);
    for (const int at : ShutWaterCells)
        for (int k = 0; k <= znumber + 1; ++k) OBlok[at / (Y + 2)][at % (Y + 2)][k] = 0;
    logf("Warning, G 13: %s in the water of %d cell%s (i %d to %d, j %d to %d), linked to neither the inflow nor "
         "the outflow of the plane: %s held still as blocked cells\n",
         boxWords(shut).c_str(), shut.cells, shut.cells == 1 ? "" : "s", shut.i1, shut.i2, shut.j1, shut.j2,
         shut.cells == 1 ? "it is" : "they are");
}

BoxCells::BoxCells() {
    const int records = std::min(OutBlockNo, 49);
    if (records <= 0) return;
    cells_.assign(static_cast<std::size_t>(xnumber + 2) * (ynumber + 2), 0);
    for (int n = 1; n <= records; ++n) {
        const OutBlockRecord& r = OutBlock[n];
        const int i1 = std::max(r.i1, 1), i2 = std::min(r.i2, xnumber + 1);
        const int j1 = std::max(r.j1, 1), j2 = std::min(r.j2, ynumber + 1);
        for (int i = i1; i <= i2; ++i)
            for (int j = j1; j <= j2; ++j) cells_[static_cast<std::size_t>(i) * (ynumber + 2) + j] = 1;
        any_ = any_ || (i1 <= i2 && j1 <= j2);
    }
    for (const int at : ShutWaterCells)
        if (static_cast<std::size_t>(at) < cells_.size()) cells_[static_cast<std::size_t>(at)] = 1;
}

// The low side of a line is closed by a box cell, a wall flag on the low
// face, or the line's start where no join leads on (a block's first row
// without a host cell); the high side likewise.
bool BoxCells::closedBothI(int i, int j) const {
    const int w = WallI[i][j][2];
    const bool joined = MBNo > 0;
    const bool start = i == 2 || (joined && ISkjotMB[i - 1] == 1 && joints2d::hostOf(i, j).none());
    const bool end = i == xnumber || (joined && ISkjotMB[i] == 1);
    return (at(i - 1, j) || w == 1 || start) && (at(i + 1, j) || w == -1 || end);
}

bool BoxCells::closedBothJ(int i, int j) const {
    const int w = WallJ[i][j][2];
    const bool joined = MBNo > 0;
    const bool start = j == 2 && !(joined && !joints2d::lowPartner(i).none());
    const bool end = j == ynumber && !(joined && !joints2d::highPartner(i).none());
    return (at(i, j - 1) || w == 1 || start) && (at(i, j + 1) || w == -1 || end);
}

}  // namespace plane2d

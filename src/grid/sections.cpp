#include "grid/sections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/constants.h"
#include "control/log.h"
#include "control/state.h"
#include "grid/geometry.h"
#include "flow3d/state.h"
#include "grid/state.h"

namespace {

// A block of the grid: its cell rows first..last; for an attached block the
// host columns its joint meets (a run of one side wall, lowWall for j = 1).
struct Block {
    int first = 2, last = 2;
    int host = -1;  // index of the block holding the host columns; -1 for the main block
    int hostFirst = 0, hostLast = 0;
    bool lowWall = true;
    int record = 0;  // W 3 block number, 0 for the main block
};

// The blocks in the order of their rows.
std::vector<Block> blocksByRow() {
    std::vector<Block> blocks(1);
    for (int b = 1; b <= geometry::attachedBlocks(); ++b) {
        Block k;
        k.first = MBSkjot[b] + 1;
        k.record = b;
        k.lowWall = MBStart[b] >= 0;
        // The host columns: those whose connection points at this block's joint row.
        k.hostFirst = xnumber + 1;
        for (int m = 2; m <= xnumber; ++m) {
            const int a = k.lowWall ? Pj1MultiBlock[m][0] : Pj2MultiBlock[m][0];
            if (a != k.first) continue;
            k.hostFirst = std::min(k.hostFirst, m);
            k.hostLast = std::max(k.hostLast, m);
        }
        blocks.push_back(k);
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.first < b.first; });
    for (std::size_t n = 0; n < blocks.size(); ++n)
        blocks[n].last = n + 1 < blocks.size() ? blocks[n + 1].first - 1 : xnumber;
    for (Block& k : blocks) {
        if (k.record == 0) continue;
        for (std::size_t h = 0; h < blocks.size(); ++h)
            if (blocks[h].first <= k.hostFirst && k.hostFirst <= blocks[h].last) k.host = static_cast<int>(h);
    }
    return blocks;
}

// The water (kg/s) that enters the domain at cell row i from outside,
// rows 0..xnumber+1: the openings and the default ends; an opening of the
// ends counts in the row beyond its face (1 or xnumber + 1), so that the
// faces of the ends are sections too. `spread[f]` marks the faces f that
// cross an opening of the sides, the bed or the surface: its water enters
// on both sides of them.
struct Entries {
    std::vector<double> row;
    std::vector<bool> spread;
};

Entries entries() {
    Entries e{std::vector<double>(xnumber + 2, 0.0), std::vector<bool>(xnumber + 2, false)};
    const int X = xnumber;
    if (IONo <= 0) {
        e.row[1] += kWaterDensity * discharge;
        e.row[X + 1] -= kWaterDensity * discharge;
        return e;
    }
    for (int n = 1; n <= IONo; ++n) {
        const IORecord& r = IO[n];
        const double q = (r.type == 0 ? 1.0 : -1.0) * kWaterDensity * std::fabs(r.flux);
        if (r.side == 1) {
            e.row[1] += q;
        } else if (r.side == -1) {
            e.row[X + 1] += q;
        } else {
            const int a1 = std::clamp(r.a1, 2, X), a2 = std::clamp(r.a2, 2, X);
            e.row[a1] += q;
            for (int f = a1; f < a2; ++f) e.spread[f] = true;
        }
    }
    return e;
}

// The water that enters block n with the blocks hung on it.
double treeEntry(const std::vector<Block>& blocks, const Entries& e, std::size_t n) {
    const Block& k = blocks[n];
    const int last = k.last == xnumber ? xnumber + 1 : k.last;
    double q = 0.0;
    for (int i = n == 0 ? 0 : k.first; i <= last; ++i) q += e.row[i];
    for (std::size_t c = 0; c < blocks.size(); ++c)
        if (blocks[c].host == static_cast<int>(n)) q += treeEntry(blocks, e, c);
    return q;
}

// Host column m of a joint and its partner cell, the first row of block k.
struct JointCells {
    int m, jHost, a, jPartner;
};
JointCells jointCells(const Block& k, int m) {
    const int a = k.lowWall ? Pj1MultiBlock[m][0] : Pj2MultiBlock[m][0];
    const int jp = k.lowWall ? Pj1MultiBlock[m][1] : Pj2MultiBlock[m][1];
    return {m, k.lowWall ? 2 : ynumber, a, jp};
}

const Block* blockOfJoint(const std::vector<Block>& blocks, int record) {
    for (const Block& k : blocks)
        if (k.record == record) return &k;
    return nullptr;
}

}  // namespace

double wholeDischarge() {
    if (IONo <= 0) return std::max(0.0, kWaterDensity * discharge);
    double q = 0.0;
    for (int n = 1; n <= IONo; ++n)
        if (IO[n].type == 0) q += kWaterDensity * std::fabs(IO[n].flux);
    return q;
}

std::vector<PassedSection> passedSections() {
    std::vector<PassedSection> sections;
    const double Qw = wholeDischarge();
    if (!(Qw > 0.0) || xnumber < 2) return sections;
    const std::vector<Block> blocks = blocksByRow();
    const Entries e = entries();
    auto whole = [Qw](double q) { return std::fabs(std::fabs(q) - Qw) <= 1e-9 * Qw; };
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        const Block& k = blocks[n];
        if (k.record != 0 && k.hostFirst > k.hostLast) continue;  // a joint without host columns
        // A block's last face before another block is that block's seam (its joint).
        const bool lastBlock = k.last == xnumber;
        const int faceEnd = lastBlock ? xnumber : k.last - 1;
        // Along +i a face passes what enters downstream of it, with the sign turned.
        if (k.record != 0) {
            const double q = -treeEntry(blocks, e, n);
            if (whole(q)) sections.push_back({k.first - 1, q, k.record});
        }
        for (int f = k.record == 0 ? 1 : k.first; f <= faceEnd; ++f) {
            if (e.spread[f]) continue;
            double down = 0.0;
            for (int i = f + 1; i <= (lastBlock ? xnumber + 1 : k.last); ++i) down += e.row[i];
            bool bypassed = false;
            for (std::size_t c = 0; c < blocks.size(); ++c) {
                if (blocks[c].host != static_cast<int>(n)) continue;
                if (blocks[c].hostFirst <= f && f < blocks[c].hostLast) bypassed = true;
                if (blocks[c].hostFirst > f) down += treeEntry(blocks, e, c);
            }
            if (!bypassed && whole(down)) sections.push_back({f, -down, 0});
        }
    }
    return sections;
}

double sectionDischarge(const PassedSection& s, int k1, int k2) {
    double q = 0.0;
    if (s.block == 0) {
        for (int j = 2; j <= ynumber; ++j)
            for (int k = k1; k <= k2; ++k) q += flow1[s.face][j][k];
        return q;
    }
    const std::vector<Block> blocks = blocksByRow();
    const Block* k = blockOfJoint(blocks, s.block);
    if (!k) return q;
    for (int m = k->hostFirst; m <= k->hostLast; ++m)
        for (int lv = k1; lv <= k2; ++lv)
            q += k->lowWall ? -flow2[m][1][lv] : flow2[m][ynumber][lv];
    return q;
}

int boxHolding(int i, int j, int k) {
    for (int n = 1; n <= OutBlockNo; ++n) {
        const CellBox& b = OutBlock[n];
        // The depth-averaged plane closes the box's columns at every level.
        const bool atLevel = Flag2Dim == 1 || (b.k1 <= k && k <= b.k2);
        if (b.i1 <= i && i <= b.i2 && b.j1 <= j && j <= b.j2 && atLevel) return n;
    }
    return 0;
}

bool blockedForFlow(int i, int j, int k) { return boxHolding(i, j, k) != 0; }

namespace {

// The data sets that close a section: G 13 boxes and W 4 walls, by number.
struct Closers {
    std::vector<int> boxes, walls;
    bool highRowOnly = true, lowRowOnly = true;
    void add(std::vector<int>& v, int n) {
        if (n > 0 && std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
    }
};

// The W 4 record that wrote `value` into the flag of direction dir at cell (i, j, k).
int wallHolding(int dir, int i, int j, int k, int value) {
    const int c[3] = {i, j, k};
    int a = 0, b = 0;
    if (dir == 1) a = j, b = k;
    if (dir == 2) a = i, b = k;
    if (dir == 3) a = i, b = j;
    for (int n = MWallNo; n >= 1; --n) {  // a later record overwrites an earlier one
        const MWallRecord& r = MWall[n];
        if (r.dir == dir && r.node == c[dir - 1] && r.posneg == value && r.a1 <= a && a <= r.a2 && r.b1 <= b &&
            b <= r.b2)
            return n;
    }
    return 0;
}

std::string listed(const char* one, const char* many, const std::vector<int>& v) {
    std::string s = v.size() == 1 ? one : many;
    for (std::size_t n = 0; n < v.size(); ++n) {
        s += n == 0 ? " " : (n + 1 == v.size() ? " and " : ", ");
        s += std::to_string(v[n]);
    }
    return s;
}

// A flag value that no wall flag holds: the cell's flag does not close the face.
constexpr int kNoFlag = 99;

// Whether water can pass between cells lo and hi at level k through the face
// that the wall flag (WallI for dir 1, WallJ for dir 2) of lo closes at the
// value loFlag, that of hi at hiFlag; notes what closes it.
bool passes(int li, int lj, int hi, int hj, int k, int loFlag, int hiFlag, int dir, Closers& c) {
    bool open = true;
    if (OBlok[hi][hj][k] == 0 || blockedForFlow(hi, hj, k)) {
        c.add(c.boxes, boxHolding(hi, hj, k));
        c.lowRowOnly = false;
        open = false;
    }
    if (OBlok[li][lj][k] == 0 || blockedForFlow(li, lj, k)) {
        c.add(c.boxes, boxHolding(li, lj, k));
        c.highRowOnly = false;
        open = false;
    }
    if (!open) return false;
    const int loWall = dir == 1 ? WallI[li][lj][k] : WallJ[li][lj][k];
    const int hiWall = dir == 1 ? WallI[hi][hj][k] : WallJ[hi][hj][k];
    if (loWall == loFlag) {
        c.add(c.walls, wallHolding(dir, li, lj, k, loFlag));
        c.highRowOnly = false;
        return false;
    }
    if (hiWall == hiFlag) {
        c.add(c.walls, wallHolding(dir, hi, hj, k, hiFlag));
        c.lowRowOnly = false;
        return false;
    }
    return true;
}

}  // namespace

void refuseClosedSections() {
    if (OutBlockNo <= 0 && MWallNo <= 0) return;
    if (OBlok.isNull() || WallI.isNull() || WallJ.isNull()) return;
    const std::vector<Block> blocks = blocksByRow();
    for (const PassedSection& s : passedSections()) {
        Closers c;
        bool open = false;
        if (s.block == 0) {
            for (int j = 2; j <= ynumber && !open; ++j)
                for (int k = 2; k <= znumber && !open; ++k)
                    open = passes(s.face, j, s.face + 1, j, k, -1, 1, 1, c);
        } else if (const Block* b = blockOfJoint(blocks, s.block)) {
            for (int m = b->hostFirst; m <= b->hostLast && !open; ++m) {
                const JointCells jc = jointCells(*b, m);
                for (int k = 2; k <= znumber && !open; ++k)
                    open = b->lowWall ? passes(jc.a, jc.jPartner, m, 2, k, kNoFlag, 1, 2, c)
                                      : passes(m, ynumber, jc.a, jc.jPartner, k, -1, kNoFlag, 2, c);
            }
        }
        if (open) continue;
        std::string who;
        if (!c.boxes.empty()) who = listed("G 13 box", "G 13 boxes", c.boxes);
        if (!c.walls.empty()) who += (who.empty() ? "" : " and ") + listed("W 4 wall", "W 4 walls", c.walls);
        if (who.empty()) who = "the walls";
        const bool one = c.boxes.size() + c.walls.size() == 1;
        if (s.block != 0) {
            failf(1,
                  "Error, %s %s every cell of the joint of W 3 block %d (cross-section i = %d against its host "
                  "columns): no water can pass from the inflow to the outflow\n",
                  who.c_str(), one ? "closes" : "close", s.block, s.face + 1);
        }
        const int row = c.lowRowOnly && !c.highRowOnly ? s.face : s.face + 1;
        failf(1, "Error, %s %s every cell of cross-section i = %d: no water can pass from the inflow to the outflow\n",
              who.c_str(), one ? "closes" : "close", row);
    }
}

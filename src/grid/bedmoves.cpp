// The grid follows the bed: re-stretching of node columns to a new bed level,
// replay of an earlier run's bed-change log, and the lowering of the bed by
// the current cell bed changes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/input_text.h"
#include "control/log.h"
#include "control/state.h"
#include "control/record_scan.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "sediment/state.h"
#include "grid/geometry.h"
#include "grid/grid.h"
#include "grid/joint_corners.h"

// Re-stretches node column (i, j) below level kTop: the bed node goes to the
// target zval[i][j][0] (keeping at least TSCMinDepth below the top), the
// nodes between keep their relative positions, kTop and above stay.
void stretchColumnToTarget(int i, int j, int kTop) {
    const double zTop = zval[i][j][kTop];
    const double oldDepth = zTop - zval[i][j][1];
    double newDepth = zTop - zval[i][j][0];
    if (newDepth <= TSCMinDepth) newDepth = TSCMinDepth;
    if (std::fabs(oldDepth) < 1e-12) {
        // A column without depth has no proportions to keep: spread its nodes evenly.
        for (int k = 1; k < kTop; ++k) zval[i][j][k] = zTop - newDepth * (kTop - k) / (kTop - 1);
        return;
    }
    const double r = newDepth / oldDepth;
    for (int k = 1; k < kTop; ++k) zval[i][j][k] = zTop - (zTop - zval[i][j][k]) * r;
}

int topBelowBlockedBox(int i, int j) {
    if (OutBlockNo < 1) return znumber;
    if (znumber < 3) return 2;
    const int cells[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
    for (int k = 2; k <= znumber - 1; ++k)
        for (const auto& c : cells)
            if (OBlok[c[0]][c[1]][k] == 1 && OBlok[c[0]][c[1]][k + 1] == 0) return k;
    return znumber;
}

namespace {

// Change of every node column from the changes of the cells around it:
// delta[(i * (Y + 2)) + j] for nodes i 1..X, j 1..Y, and the further changes
// of the nodes along block joints in `joint` (same layout).
struct NodeChanges {
    int Y;
    std::vector<double> delta, joint;
    double& at(std::vector<double>& v, int i, int j) { return v[static_cast<std::size_t>(i) * (Y + 2) + j]; }
};

NodeChanges nodeChanges() {
    const int X = xnumber, Y = ynumber;
    NodeChanges n{Y, std::vector<double>(static_cast<std::size_t>(X + 2) * (Y + 2)),
                  std::vector<double>(static_cast<std::size_t>(X + 2) * (Y + 2))};
    auto c = [](int i, int j) { return bedlevchange[0][i][j]; };
    // Inner nodes: the four cells around them, weighted by 1/sqrt(plan area).
    // The size of the area counts: a joint row that only metric has computed
    // (the bed log replayed at start-up) spans two blocks and may be twisted,
    // and a cell without plan area has no weight; four such cells give the
    // plain mean.
    for (int i = 2; i <= X - 1; ++i)
        for (int j = 2; j <= Y - 1; ++j) {
            const int cells[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            double sum = 0.0, weights = 0.0, plain = 0.0;
            for (const auto& cell : cells) {
                const double area = std::fabs(m_armap[cell[0]][cell[1]]);
                const double w = area > 1e-20 ? 1.0 / std::sqrt(area) : 0.0;
                sum += c(cell[0], cell[1]) * w;
                weights += w;
                plain += c(cell[0], cell[1]);
            }
            n.at(n.delta, i, j) = weights > 0.0 ? sum / weights : plain / 4;
        }
    // Side nodes: the two cells next to them; corners: their one cell.
    if (X > 2)
        for (int i = 2; i <= X - 1; ++i) {
            n.at(n.delta, i, 1) = (c(i, 2) + c(i + 1, 2)) / 2;
            n.at(n.delta, i, Y) = (c(i, Y) + c(i + 1, Y)) / 2;
        }
    if (Y > 2)
        for (int j = 2; j <= Y - 1; ++j) {
            n.at(n.delta, 1, j) = (c(2, j) + c(2, j + 1)) / 2;
            n.at(n.delta, X, j) = (c(X, j) + c(X, j + 1)) / 2;
        }
    n.at(n.delta, 1, 1) = c(2, 2);
    n.at(n.delta, X, 1) = c(X, 2);
    n.at(n.delta, X, Y) = c(X, Y);
    n.at(n.delta, 1, Y) = c(2, Y);

    // Block joints: a host column's wall node moves with its two host cells and
    // the two joint cells against it; a node of the last line before a joint
    // with its own cells only.
    if (MBNo > 0) {
        for (int i = 2; i <= X - 1; ++i) {
            const int a1 = Pj1MultiBlock[i][0], ja1 = Pj1MultiBlock[i][1];
            if (a1 != 0 && ja1 > 0 && ja1 != Y)
                n.at(n.joint, i, 1) += 0.25 * (c(a1, ja1) + c(a1, ja1 + 1) - c(i, 2) - c(i + 1, 2));
            const int a2 = Pj2MultiBlock[i][0], ja2 = Pj2MultiBlock[i][1];
            if (a2 != 0 && ja2 > 0 && ja2 != 2)
                n.at(n.joint, i, Y) += 0.25 * (c(a2, ja2) + c(a2, ja2 - 1) - c(i, Y) - c(i + 1, Y));
        }
        for (int b = 1; b <= geometry::attachedBlocks(); ++b) {
            const int s = MBSkjot[b];
            if (s < 1 || s + 1 > X) continue;  // outside the grid; MultiBlockInit refuses such joins
            if (Y >= 3)
                for (int j = 2; j <= Y - 1; ++j)
                    n.at(n.joint, s, j) += 0.25 * (c(s, j) + c(s, j + 1) - c(s + 1, j) - c(s + 1, j + 1));
            n.at(n.joint, s, 1) += 0.5 * (c(s, 2) - c(s + 1, 2));
            n.at(n.joint, s, Y) += 0.5 * (c(s, Y) - c(s + 1, Y));
        }
    }
    return n;
}

// The node changes on a multi-block grid: each cell's change goes to the
// nodes it stands on (a joint-row cell's low corners on its host wall), and
// every node moves by the area-weighted mean of the cells standing on it, as
// the bed-level update spreads a change that meets no limit.
NodeChanges jointNodeChanges() {
    const int X = xnumber, Y = ynumber;
    NodeChanges n{Y, std::vector<double>(static_cast<std::size_t>(X + 2) * (Y + 2)),
                  std::vector<double>(static_cast<std::size_t>(X + 2) * (Y + 2))};
    const jointcorners::NodeAreas areas = jointcorners::openAreaAroundNodes(false);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            for (int di = -1; di <= 0; ++di)
                for (int dj = -1; dj <= 0; ++dj) {
                    const geometry::NodeColumn c = jointcorners::cornerNode(i, j, di, dj);
                    n.at(n.delta, c.i, c.j) += jointcorners::cornerWeight(areas, i, j, di, dj) * bedlevchange[0][i][j];
                }
    return n;
}

void stretchAllColumns() {
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) stretchColumnToTarget(i, j, znumber);
}

// Applies one block of the bed-change log: each node's target moves by its
// change unless that puts the bed below its lowest erodible level; the joint
// changes apply without that limit.
void applyLogBlock() {
    NodeChanges n = MBNo > 0 ? jointNodeChanges() : nodeChanges();
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            const double d = n.at(n.delta, i, j);
            if (Surfaces[3][i][j] <= zval[i][j][1] + d) zval[i][j][0] += d;
            zval[i][j][0] += n.at(n.joint, i, j);
        }
    defaultMinDepth();
    stretchAllColumns();
}

}  // namespace

// The least water depth kept above the bed, when no data set has set it: 3
// percent of the mean cell length along the middle grid line.
void defaultMinDepth() {
    if (TSCMinDepth >= 0) return;
    double sum = 0.0;
    for (int i = 2; i <= xnumber; ++i) sum += m_dist_x[i][ynumber / 2 + 1][znumber];
    TSCMinDepth = 0.03 * sum / xnumber;
}

void UpdateGridVerticalBed(int i, int j) { stretchColumnToTarget(i, j, topBelowBlockedBox(i, j)); }

namespace {

constexpr char kLogHeadline[] = "file 'loggfil.pre' does not match the grid";

// A block of `loggfil.pre`: its time, and per bed cell i, j, the change and
// the fractions of every size class (2 + 1 + lnumber numbers a cell).
struct LogBlock {
    double time = 0.0;
    std::vector<double> cells;
};

// The blocks of `loggfil.pre`: "T <time> ..." and then a record "a i j change
// fraction..." for every bed cell i 2..xnumber, j 2..ynumber, the values of
// every size class on it. Every line is checked before the bed moves: a file
// that is empty, cut, of another grid or holds a line that does not convert
// is refused (-1) with its first bad line.
std::vector<LogBlock> logBlocks(InputText& t) {
    NonFiniteRefusal refusal(-1, " Error in loggfil.pre: ");
    const long long cells = (xnumber - 1LL) * (ynumber - 1LL);
    std::vector<char> seen(static_cast<std::size_t>(std::max(cells, 0LL)));
    std::vector<LogBlock> blocks;
    long long held = 0;
    std::size_t blockStart = std::string::npos;
    auto endBlock = [&] {
        if (blockStart == std::string::npos || held >= cells) return;
        const long long missing = std::find(seen.begin(), seen.end(), 0) - seen.begin();
        refuseInput(-1, t, kLogHeadline, blockStart,
                    "the block holds %lld of the %lld bed cells of the grid; the first it lacks is i = %lld, j = %lld",
                    held, cells, missing / (ynumber - 1LL) + 2, missing % (ynumber - 1LL) + 2);
    };
    TextLine line;
    while (nextTextLine(t, line)) {
        refusal.onLine(line.number, line.text.c_str());
        const char* p = line.text.c_str();
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == 'T') {
            ++p;
            endBlock();
            blockStart = line.start;
            held = 0;
            std::fill(seen.begin(), seen.end(), 0);
            blocks.emplace_back();
            if (!readDouble(p, blocks.back().time))
                refuseInput(-1, t, kLogHeadline, line.start, "a block without its time");
            continue;
        }
        if (*p != 'a' || !std::isspace(static_cast<unsigned char>(p[1])))
            refuseInput(-1, t, kLogHeadline, line.start, "neither a block's time (T) nor a bed cell (a)");
        if (blockStart == std::string::npos)
            refuseInput(-1, t, kLogHeadline, line.start, "a bed cell before the first block");
        ++p;
        long long i, j;
        if (!readLineIndex(p, i) || !readLineIndex(p, j)) refuseInput(-1, t, kLogHeadline, line.start, "no cell indices");
        if (i < 2 || i > xnumber || j < 2 || j > ynumber)
            refuseInput(-1, t, kLogHeadline, line.start, "a cell outside the grid");
        std::vector<double>& out = blocks.back().cells;
        out.push_back(static_cast<double>(i));
        out.push_back(static_cast<double>(j));
        for (int n = 0; n <= lnumber; ++n) {
            double v;
            if (!readDouble(p, v))
                refuseInput(-1, t, kLogHeadline, line.start, "not the change and the %d fractions of a bed cell",
                            lnumber);
            if (n > 0 && !(v >= 0.0 && v <= 1.0))
                refuseInput(-1, t, kLogHeadline, line.start, "a fraction outside 0 to 1");
            out.push_back(v);
        }
        if (!blankText(p))
            refuseInput(-1, t, kLogHeadline, line.start, "more values than the change and the %d fractions", lnumber);
        char& s = seen[static_cast<std::size_t>((i - 2) * (ynumber - 1LL) + (j - 2))];
        if (!s) ++held;
        s = 1;
    }
    if (blocks.empty()) refuseInput(-1, t, kLogHeadline, std::string::npos, "It holds no block");
    endBlock();
    return blocks;
}

}  // namespace

void bed_logg() {
    Log log;
    InputText t;
    if (!readInputText("loggfil.pre", t, -1, kLogHeadline)) {
        setMessage("have not used 'loggfil.pre' ");
        log.write("\nNo loggfile observed\n\n");
        return;
    }
    requireWholeLastLine(-1, t, kLogHeadline);
    // Each block's changes move the bed when the block ends.
    const std::size_t record = 3 + static_cast<std::size_t>(lnumber);
    const std::vector<LogBlock> blocks = logBlocks(t);
    // The history travels with the run: its loggfil begins with these blocks.
    replayedBedLog = t.s;
    for (const LogBlock& block : blocks) {
        stime = block.time;
        log.printf("\nLoggfile, time = %lf \n\n", stime);
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) bedlevchange[0][i][j] = 0.0;
        for (std::size_t n = 0; n < block.cells.size(); n += record) {
            const double* v = &block.cells[n];
            const int i = static_cast<int>(v[0]), j = static_cast<int>(v[1]);
            bedlevchange[0][i][j] = v[2];
            for (int l = 1; l <= lnumber; ++l) bedgrain[l][i][j] = v[2 + l];
        }
        applyLogBlock();
    }
    // The last block has moved the bed: a B before the next S applies it
    // again, over the time the block ran on from the one before it (a block
    // of a new S starts from 0 and spans its own time).
    bedStepApplied = true;
    const double last = blocks.back().time, before = blocks.size() > 1 ? blocks[blocks.size() - 2].time : 0.0;
    bedStepTime = last > before ? last - before : last;
}

void nbedchange() {
    NodeChanges n = nodeChanges();
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            const double d = n.at(n.delta, i, j);
            zval[i][j][0] -= d;
            Surfaces[1][i][j] -= d;
            zval[i][j][0] -= n.at(n.joint, i, j);
        }
    defaultMinDepth();
    stretchAllColumns();
    metric();
    smetric();
}

/*
 * Routes each cell's imbalance between open cells along the faces where they couple, and records
 * the amounts moved as added couplings. form first balances the top level's imbalance among top
 * cells linked within that level, then passes the rest of every level through all open faces. Each
 * step finds the links (links), solves a graph potential whose differences are the face fluxes
 * (potential), and applies those fluxes to left_ and to the coupling arrays (exchange).
 * ColumnNeighbours turns the solvers' neighbour rules into column indices, so links cross block
 * joints as the solvers do. Cells are numbered by index() with k fastest, and left_ and every
 * per-cell vector use that numbering.
 */
#include "equations/cell_exchange.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "control/constants.h"
#include "control/state.h"
#include "equations/kernels.h"
#include "equations/state.h"
#include "grid/state.h"

namespace {

// The columns that the first-neighbour couplings of column (i, j) reach
// (w e s n), as the solvers find them (across block joints too).
class ColumnNeighbours {
public:
    // Lays out dummy rows with a margin of kMargin columns on each side, so that rows two columns
    // beyond the grid still lie inside plan_ and can be turned back into indices.
    explicit ColumnNeighbours(bool thirteenPoint)
        : nj_(ynumber + 1 + 2 * kMargin),
          plan_(static_cast<std::size_t>((xnumber + 1 + 2 * kMargin) * nj_), 0.0),
          rows_{plan_.data() + kMargin * nj_ + kMargin, nj_, 1},
          rule_(thirteenPoint ? JointRule::PreviousFirst : JointRule::OwnFirst) {}
    ColumnNeighbours(const ColumnNeighbours&) = delete;
    ColumnNeighbours& operator=(const ColumnNeighbours&) = delete;
    // Asks the joint rules (MBNo > 0) or the plain rules for the w e s n rows of column (i, j) and
    // recovers each row's column from its offset o in plan_. For example, nj_ = 8 and o = 35 give
    // a = 35 / 8 - 2 = 2 and b = 35 % 8 - 2 = 1.
    void at(int i, int j, int a[4], int b[4]) const {
        const eqk::Neighbours nb =
            MBNo > 0 ? eqk::jointNeighbours(rows_, i, j, rule_) : eqk::plainNeighbours(rows_, i, j);
        const double* to[4] = {nb.w, nb.e, nb.s, nb.n};
        for (int d = 0; d < 4; ++d) {
            const std::int64_t o = to[d] - plan_.data();
            a[d] = static_cast<int>(o / nj_) - kMargin;
            b[d] = static_cast<int>(o % nj_) - kMargin;
        }
    }

private:
    static constexpr int kMargin = 2;
    std::int64_t nj_;
    std::vector<double> plan_;  // the rows the neighbour rules point at
    eqk::Grid3<double> rows_;
    JointRule rule_;
};

// Indices outside the interior, such as a neighbour beyond the grid, count as closed without
// reading OBlok.
bool openCell(int i, int j, int k) {
    return i >= 2 && i <= xnumber && j >= 2 && j <= ynumber && k >= 2 && k <= znumber && OBlok[i][j][k] != 0;
}

// The horizontal coupling of cell (i, j, k) in direction d (w e s n).
double& horizontal(int d, int i, int j, int k) {
    // Direction 0 (w) maps to ae, 1 (e) to aw, 2 (s) to as and 3 (n) to an; every method here uses
    // this same mapping.
    switch (d) {
    case 0: return ae[i][j][k];
    case 1: return aw[i][j][k];
    case 2: return as[i][j][k];
    default: return an[i][j][k];
    }
}

struct CellAt {
    int i, j, k;
};
// Inverts index(). With ynumber = 3 and znumber = 4, c = 48 gives k = 48 % 5 = 3, j = 9 % 4 = 1
// and i = 9 / 4 = 2, and index(2, 1, 3) = (2·4 + 1)·5 + 3 = 48.
CellAt cellAt(std::size_t c) {
    const int k = static_cast<int>(c % (znumber + 1)), j = static_cast<int>(c / (znumber + 1) % (ynumber + 1)),
              i = static_cast<int>(c / (znumber + 1) / (ynumber + 1));
    return {i, j, k};
}

}  // namespace

bool CellExchange::applies() { return Flag2Dim != 1 && columnsStoreWater(); }

CellExchange::CellExchange(std::vector<VerticalCouplings> vertical, bool thirteenPoint)
    : vertical_(std::move(vertical)), thirteenPoint_(thirteenPoint) {}

std::size_t CellExchange::index(int i, int j, int k) {
    return (static_cast<std::size_t>(i) * (ynumber + 1) + j) * (znumber + 1) + k;
}

// The count of all (i, j, k) in 0..xnumber, 0..ynumber, 0..znumber, that is
// (xnumber+1)(ynumber+1)(znumber+1).
std::size_t CellExchange::cells() { return index(xnumber + 1, 0, 0); }

// Directions 4 and 5 are the couplings below and above, summed over every vertical set.
double CellExchange::coupling(int d, std::size_t c) const {
    const CellAt p = cellAt(c);
    if (d < 4) return horizontal(d, p.i, p.j, p.k);
    double sum = 0.0;
    for (const VerticalCouplings& v : vertical_) sum += d == 4 ? v.bottom[p.i][p.j][p.k] : v.top[p.i][p.j][p.k];
    return sum;
}

// A vertical flux is added in full to the bottom or top array of each set.
void CellExchange::addCoupling(int d, std::size_t c, double flux) {
    const CellAt p = cellAt(c);
    if (d < 4) {
        horizontal(d, p.i, p.j, p.k) += flux;
        return;
    }
    for (VerticalCouplings& v : vertical_) (d == 4 ? v.bottom : v.top)[p.i][p.j][p.k] += flux;
}

// Clears every coupling of a blocked cell. For an open cell, it clears only the couplings that
// reach a blocked interior neighbour; neighbours outside the interior keep theirs.
void CellExchange::closeBlockedCells() const {
    const ColumnNeighbours around(thirteenPoint_);
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            int a[4], b[4];
            around.at(i, j, a, b);
            for (int k = 2; k <= znumber; ++k) {
                // The second-neighbour arrays (aee, aww, ass, ann, bottom2, top2) are cleared only
                // when some set carries bottom2.
                if (OBlok[i][j][k] == 0) {
                    for (int d = 0; d < 4; ++d) horizontal(d, i, j, k) = 0.0;
                    for (const VerticalCouplings& v : vertical_) {
                        v.bottom[i][j][k] = v.top[i][j][k] = 0.0;
                        if (v.bottom2.isNull()) continue;
                        aee[i][j][k] = aww[i][j][k] = ass[i][j][k] = ann[i][j][k] = 0.0;
                        v.bottom2[i][j][k] = v.top2[i][j][k] = 0.0;
                    }
                    continue;
                }
                for (int d = 0; d < 4; ++d)
                    if (a[d] >= 2 && a[d] <= xnumber && b[d] >= 2 && b[d] <= ynumber && OBlok[a[d]][b[d]][k] == 0)
                        horizontal(d, i, j, k) = 0.0;
                for (const VerticalCouplings& v : vertical_) {
                    if (k > 2 && OBlok[i][j][k - 1] == 0) v.bottom[i][j][k] = 0.0;
                    if (k < znumber && OBlok[i][j][k + 1] == 0) v.top[i][j][k] = 0.0;
                }
            }
        }
}

// A link joins two open cells of levels k1..k2 that name each other as neighbours and whose
// couplings, summed both ways, are positive. Recording a pair only when q > p keeps each pair
// once; dp is the direction from p and dq the direction back from q.
std::vector<CellExchange::Link> CellExchange::links(int k1, int k2) const {
    const int X = xnumber, Y = ynumber;
    const ColumnNeighbours around(thirteenPoint_);
    const auto open = openCell;
    constexpr std::size_t kNone = ~std::size_t{0};
    // Six slots per cell, in the order w e s n below above, with kNone where the neighbour is
    // closed or outside k1..k2.
    std::vector<std::array<std::size_t, 6>> next(cells(), {kNone, kNone, kNone, kNone, kNone, kNone});
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            int a[4], b[4];
            around.at(i, j, a, b);
            for (int k = k1; k <= k2; ++k) {
                if (!open(i, j, k)) continue;
                std::array<std::size_t, 6>& here = next[index(i, j, k)];
                for (int d = 0; d < 4; ++d)
                    if (open(a[d], b[d], k)) here[d] = index(a[d], b[d], k);
                if (k > k1 && open(i, j, k - 1)) here[4] = index(i, j, k - 1);
                if (k < k2 && open(i, j, k + 1)) here[5] = index(i, j, k + 1);
            }
        }
    std::vector<Link> found;
    for (std::size_t p = 0; p < next.size(); ++p)
        for (int d = 0; d < 6; ++d) {
            const std::size_t q = next[p][d];
            if (q == kNone || q <= p) continue;
            // A pair counts only if q also names p, so a neighbour rule that leads one way only
            // gives no link.
            const auto back = std::find(next[q].begin(), next[q].end(), p);
            if (back == next[q].end()) continue;
            const int dq = static_cast<int>(back - next[q].begin());
            if (coupling(d, p) + coupling(dq, q) > 0.0) found.push_back({p, q, d, dq});
        }
    return found;
}
// b is taken by value, so the group adjustment below changes only this copy.
std::vector<double> CellExchange::potential(const std::vector<Link>& links, std::vector<double> b,
                                            const std::vector<char>& takes) {
    const std::size_t n = b.size();
    // Each group of linked cells balances as a whole: what it does not stays
    // in the cells that `takes` marks, in equal parts.
    std::vector<std::size_t> group(n);
    for (std::size_t c = 0; c < n; ++c) group[c] = c;
    // Union-find with path halving: each cell passed on the way to the root is pointed at its
    // grandparent.
    const auto root = [&group](std::size_t c) {
        while (group[c] != c) c = group[c] = group[group[c]];
        return c;
    };
    std::vector<char> linked(n, 0);
    for (const Link& l : links) {
        group[root(l.p)] = root(l.q);
        linked[l.p] = linked[l.q] = 1;
    }
    std::vector<double> sum(n, 0.0), count(n, 0.0), all(n, 0.0);
    for (std::size_t c = 0; c < n; ++c)
        if (linked[c]) {
            sum[root(c)] += b[c];
            count[root(c)] += takes[c] ? 1.0 : 0.0;
            all[root(c)] += 1.0;
        }
    for (std::size_t c = 0; c < n; ++c) {
        // An unlinked cell passes nothing, and its imbalance remains in left_.
        if (!linked[c]) {
            b[c] = 0.0;
            continue;
        }
        const std::size_t g = root(c);
        // This makes every group's sum zero, which the singular Laplacian needs for the system to
        // have a solution. For example, b = 3, 1 with only the second cell taking gives sum 4 and
        // ends as 3, -3.
        if (count[g] > 0.0) {
            if (takes[c]) b[c] -= sum[g] / count[g];
        } else {
            b[c] -= sum[g] / all[g];
        }
    }
    // Conjugate gradients on the graph's Laplacian, in a fixed order.
    const auto apply = [&links, n](const std::vector<double>& x, std::vector<double>& y) {
        // (Lx)_p sums x_p - x_q over p's links, each link weighted one whatever its coupling.
        y.assign(n, 0.0);
        for (const Link& l : links) {
            const double g = x[l.p] - x[l.q];
            y[l.p] += g;
            y[l.q] -= g;
        }
    };
    const auto dot = [](const std::vector<double>& x, const std::vector<double>& y) {
        double s = 0.0;
        for (std::size_t c = 0; c < x.size(); ++c) s += x[c] * y[c];
        return s;
    };
    // What the solution leaves unbalanced stays in its cells too.
    constexpr double kSolved = 1e-24;  // of the square sum of `b`
    constexpr int kMostIterations = 4000;
    std::vector<double> phi(n, 0.0), r = b, d = b, ad;
    double rr = dot(r, r);
    const double stop = kSolved * rr;
    // A b of all zeros gives rr = 0 = stop, so the loop does not run and phi stays zero.
    for (int it = 0; it < kMostIterations && rr > stop; ++it) {
        apply(d, ad);
        const double dad = dot(d, ad);
        // Stops when d·Ld is zero or NaN, where no further step can be taken.
        if (!(dad > 0.0)) break;
        const double alpha = rr / dad;
        for (std::size_t c = 0; c < n; ++c) {
            phi[c] += alpha * d[c];
            r[c] -= alpha * ad[c];
        }
        const double now = dot(r, r);
        for (std::size_t c = 0; c < n; ++c) d[c] = r[c] + now / rr * d[c];
        rr = now;
    }
    return phi;
}

// Worked case: two linked cells with imbalance 1 and -1 give phi = 0.5, -0.5 after one step, a
// flux of 1 from p to q, and left_ of 0 in both.
void CellExchange::exchange(const std::vector<Link>& links, const std::vector<double>& imbalance) {
    std::vector<char> top(imbalance.size(), 0);
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) top[index(i, j, znumber)] = 1;
    const std::vector<double> phi = potential(links, imbalance, top);
    for (const Link& l : links) {
        const double flux = phi[l.p] - phi[l.q];  // from p to q
        left_[l.p] -= flux;
        left_[l.q] += flux;
        // The flux is added, as a positive amount, to the receiving cell's coupling toward the
        // giving cell.
        if (flux > 0.0)
            addCoupling(l.dq, l.q, flux);
        else
            addCoupling(l.dp, l.p, -flux);
    }
}

// imbalance is indexed by index(), so it needs cells() entries.
void CellExchange::form(std::vector<double> imbalance) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    left_ = std::move(imbalance);
    // The top cells' through the top layer; what a group of them leaves
    // stays in their surfaces.
    std::vector<double> top(left_.size(), 0.0);
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) top[index(i, j, Z)] = left_[index(i, j, Z)];
    exchange(links(Z, Z), top);
    // rest is copied after the first exchange with the top level zeroed, so what that step left in
    // the top cells stays there. In the second step the top cells start at zero and, as taking
    // cells, receive each group's net imbalance.
    std::vector<double> rest = left_;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) rest[index(i, j, Z)] = 0.0;
    // The rest through every open face.
    exchange(links(2, Z), rest);
}

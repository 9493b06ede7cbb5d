#include "equations/passed_on.h"

#include <algorithm>

#include "control/state.h"
#include "equations/kernels.h"
#include "flow3d/state.h"
#include "grid/state.h"

void PassedOn::form(const StencilView& v, double unit) {
    constexpr int kMargin = 2;
    const int X = xnumber, Y = ynumber, Z = znumber;
    const std::int64_t nk = Z + 1 + 2 * kMargin, nj = Y + 1 + 2 * kMargin, ni = X + 1 + 2 * kMargin;
    sy_ = nk;
    sx_ = nj * nk;
    origin_ = kMargin * (sx_ + sy_ + 1);
    cells_.assign(ni * nj * nk, 0.0);

    // Each interior cell hands its couplings to the cells they reach: the
    // rows of those cells in the block (rows.row(i, j)[k] is at(i, j, k)),
    // as the solvers find them.
    const eqk::Grid3<double> rows{cells_.data() + origin_, sx_, sy_};
    auto into = [base = cells_.data()](const double* row) { return base + (row - base); };
    const bool p13 = v.thirteenPoint();
    const bool joints = MBNo > 0;
    const JointRule rule = p13 ? JointRule::PreviousFirst : JointRule::OwnFirst;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            const eqk::Neighbours nb = joints ? eqk::jointNeighbours(rows, i, j, rule) : eqk::plainNeighbours(rows, i, j);
            const eqk::Column c = eqk::column(v, i, j);
            double *w = into(nb.w), *e = into(nb.e), *s = into(nb.s), *n = into(nb.n);
            double* own = rows.row(i, j);
            for (int k = 2; k <= Z; ++k) {
                w[k] += c.ae[k];
                e[k] += c.aw[k];
                s[k] += c.as[k];
                n[k] += c.an[k];
                own[k - 1] += c.bottom[k];
                own[k + 1] += c.top[k];
            }
            if (!p13) continue;
            double *ww = into(nb.ww), *ee = into(nb.ee), *ss = into(nb.ss), *nn = into(nb.nn);
            for (int k = 2; k <= Z; ++k) {
                ww[k] += c.aee[k];
                ee[k] += c.aww[k];
                ss[k] += c.ass[k];
                nn[k] += c.ann[k];
                own[k - 2] += c.bottom2[k];
                own[k + 2] += c.top2[k];
            }
        }

    // The ends: what leaves through them by convection. A j-face 1 or
    // ynumber of a host column is a joint, whose cell draws by its coupling.
    for (int j = 2; j <= Y; ++j)
        for (int k = 2; k <= Z; ++k) {
            rows.row(2, j)[k] += unit * std::max(-flow1[1][j][k], 0.0);
            rows.row(X, j)[k] += unit * std::max(flow1[X][j][k], 0.0);
        }
    for (int i = 2; i <= X; ++i) {
        const bool lowJoint = joints && Pj1MultiBlock[i][0] != 0;
        const bool highJoint = joints && Pj2MultiBlock[i][0] != 0;
        for (int k = 2; k <= Z; ++k) {
            if (!lowJoint) rows.row(i, 2)[k] += unit * std::max(-flow2[i][1][k], 0.0);
            if (!highJoint) rows.row(i, Y)[k] += unit * std::max(flow2[i][Y][k], 0.0);
        }
    }
}

// Pressure-gradient source of the momentum equations: the force of the
// pressure field on each interior cell, taken off `source` of u, v or w.
#include <array>

#include "control/state.h"
#include "grid/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "equations/workspace.h"
#include "flow3d/box_lines.h"
#include "flow3d/flow3d.h"
#include "flow3d/interp.h"
#include "flow3d/pressure_forms.h"
#include "flow3d/regions.h"

namespace {

using boxlines::Difference;

// How a form differentiates the pressure along j and k; along i every
// single-block form takes the first-order ends and the central interior.
struct LineRules {
    bool secondOrderJ;  // second-order forward / backward at the j ends
    bool secondOrderK;  // second-order forward at the low k end
    bool heightWeightedJ;  // interior j: weighted by the neighbours' half heights
};

constexpr LineRules kForm1{false, false, false};
constexpr LineRules kGeneral{true, true, false};
constexpr LineRules kForm8{true, true, true};

// The low-end difference of a line: second-order forward where the line holds
// two more pressures ahead (the boundary cell n+1 included), else first
// order. ahead(n) is the pressure n cells ahead of cell `at`.
template <typename Ahead>
double lowEnd(bool secondOrder, int at, int last, Ahead ahead) {
    if (secondOrder && at + 2 <= last + 1) return doubled::forward2(ahead(0), ahead(1), ahead(2));
    return doubled::forward1(ahead(0), ahead(1));
}

// The face sums of cell (i, j, k) for component c: both faces in each
// direction.
boxlines::FaceSums cellFaceSums(int i, int j, int k, int c) {
    return {m_ar_x[i][j][k] * m_vec_x[i][j][c] + m_ar_x[i - 1][j][k] * m_vec_x[i - 1][j][c],
            m_ar_y[i][j][k] * m_vec_y[i][j][c] + m_ar_y[i][j - 1][k] * m_vec_y[i][j - 1][c],
            m_ar_z[i][j][k] * m_vec_z[i][j][k][c] + m_ar_z[i][j][k - 1] * m_vec_z[i][j][k - 1][c]};
}

// A cell closed on both sides along i or j by boxes: closedLineDifferences
// with the mean plan normals of its faces of the closed direction.
template <class Sums>
void closedLines(int i, int j, bool closedI, bool closedJ, double& Dx, double& Dy, double Dz, Sums sums) {
    const double nI[2] = {0.5 * (m_vec_x[i][j][0] + m_vec_x[i - 1][j][0]), 0.5 * (m_vec_x[i][j][1] + m_vec_x[i - 1][j][1])};
    const double nJ[2] = {0.5 * (m_vec_y[i][j][0] + m_vec_y[i][j - 1][0]), 0.5 * (m_vec_y[i][j][1] + m_vec_y[i][j - 1][1])};
    boxlines::closedLineDifferences(closedI, closedJ, Dx, Dy, Dz, sums, nI, nJ);
}

// The cells of the planes i1..i2.
template <LineRules R>
void singleBlockPlanes(int i1, int i2) {
    const int X = xnumber, Y = ynumber, Z = znumber;
    const int c = Equation - 1;  // velocity component 0 u, 1 v, 2 w
    for (int i = i1; i <= i2; ++i)
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= Z; ++k) {
                auto P = [i, j, k](int di, int dj, int dk) { return Pres[i + di][j + dj][k + dk]; };
                double Dz = 0.0;
                switch (boxlines::alongK(i, j, k, k == 2 || WallK[i][j][k] == 1, WallK[i][j][k] == -1 || k == Z)) {
                    case Difference::Forward:
                        Dz = lowEnd(R.secondOrderK && !boxlines::boxCell(i, j, k + 2), k, Z,
                                    [&P](int n) { return P(0, 0, n); });
                        break;
                    case Difference::Backward: Dz = doubled::backward1(P(0, 0, -1), P(0, 0, 0)); break;
                    case Difference::Central: Dz = doubled::central(P(0, 0, -1), P(0, 0, 1)); break;
                    case Difference::None: break;
                }
                if (c == 2) {
                    source[i][j][k] -= 0.5 * m_armap[i][j] * Dz;
                    continue;
                }
                double Dx = 0.0;
                const Difference di = boxlines::alongI(i, j, k, i == 2 || WallI[i][j][k] == 1, WallI[i][j][k] == -1 || i == X);
                switch (di) {
                    case Difference::Forward: Dx = doubled::forward1(P(0, 0, 0), P(1, 0, 0)); break;
                    case Difference::Backward: Dx = doubled::backward1(P(-1, 0, 0), P(0, 0, 0)); break;
                    case Difference::Central: Dx = doubled::central(P(-1, 0, 0), P(1, 0, 0)); break;
                    case Difference::None: break;
                }
                double Dy = 0.0;
                const Difference dj = boxlines::alongJ(i, j, k, j == 2 || WallJ[i][j][k] == 1, WallJ[i][j][k] == -1 || j == Y);
                if (dj == Difference::Forward)
                    Dy = lowEnd(R.secondOrderJ && !boxlines::boxCell(i, j + 2, k), j, Y,
                                [&P](int n) { return P(0, n, 0); });
                else if (dj == Difference::Backward)
                    Dy = R.secondOrderJ && !boxlines::boxCell(i, j - 2, k)
                             ? doubled::backward2(P(0, -2, 0), P(0, -1, 0), P(0, 0, 0))
                             : doubled::backward1(P(0, -1, 0), P(0, 0, 0));
                else if (dj == Difference::None)
                    Dy = 0.0;
                else if (R.heightWeightedJ) {
                    // Twice the mean of the two one-step differences, weighted
                    // by the half heights of the cells they reach.
                    const double hp = m_dist_z[i][j + 1][k], hm = m_dist_z[i][j - 1][k];
                    Dy = 2.0 * (((P(0, 1, 0) - P(0, 0, 0)) * hp + (P(0, 0, 0) - P(0, -1, 0)) * hm) / (hp + hm));
                } else
                    Dy = doubled::central(P(0, -1, 0), P(0, 1, 0));
                auto sums = [i, j, k](int cc) { return cellFaceSums(i, j, k, cc); };
                if (di == Difference::None || dj == Difference::None)
                    closedLines(i, j, di == Difference::None, dj == Difference::None, Dx, Dy, Dz, sums);
                const boxlines::FaceSums S = sums(c);
                source[i][j][k] -= 0.25 * (S.x * Dx + S.y * Dy + S.z * Dz);
            }
}

template <LineRules R>
void singleBlockForm() {
    singleBlockPlanes<R>(2, xnumber);
}

// Form 1 on the thread team: the planes dealt by the static schedule, each
// cell computed as on one thread.
void threadedForm1() {
    flowpar::planeKernel(2, xnumber, [](int i) { singleBlockPlanes<kForm1>(i, i); });
}

// Multi-block form: single-step differences through the cell's own high
// faces; a cell beside a joint reaches across it to its partner's pressure.
void multiBlockForm() {
    const int X = xnumber, Y = ynumber, Z = znumber;
    if (X == 1) return;
    const int c = Equation - 1;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= Z; ++k) {
                double Dz = 0.0;
                switch (boxlines::alongK(i, j, k, k == 2 || WallK[i][j][k] == 1, WallK[i][j][k] == -1 || k == Z)) {
                    case Difference::Forward: Dz = Pres[i][j][k + 1] - Pres[i][j][k]; break;
                    case Difference::Backward: Dz = Pres[i][j][k] - Pres[i][j][k - 1]; break;
                    case Difference::Central: Dz = 0.5 * (Pres[i][j][k + 1] - Pres[i][j][k - 1]); break;
                    case Difference::None: break;
                }
                if (c == 2) {
                    source[i][j][k] -= m_ar_z[i][j][k] * m_vec_z[i][j][k][2] * Dz;
                    continue;
                }
                bool closedI = false, closedJ = false;
                double Dx = boxlines::jointLineI(Pres, i, j, k, &closedI);
                double Dy = boxlines::jointLineJ(Pres, i, j, k, &closedJ);
                // The high faces alone, as this form weighs its differences.
                auto sums = [i, j, k](int cc) {
                    return boxlines::FaceSums{m_ar_x[i][j][k] * m_vec_x[i][j][cc], m_ar_y[i][j][k] * m_vec_y[i][j][cc],
                                              m_ar_z[i][j][k] * m_vec_z[i][j][k][cc]};
                };
                if (closedI || closedJ) closedLines(i, j, closedI, closedJ, Dx, Dy, Dz, sums);
                source[i][j][k] -= m_ar_x[i][j][k] * m_vec_x[i][j][c] * Dx + m_ar_y[i][j][k] * m_vec_y[i][j][c] * Dy +
                                   m_ar_z[i][j][k] * m_vec_z[i][j][k][c] * Dz;
            }
}

using PressureForm = void (*)();

// The single-block forms by their F 46 code 1..20; every code not named
// takes the general form.
constexpr int kFormCodes = 21;
constexpr std::array<PressureForm, kFormCodes> singleBlockForms() {
    std::array<PressureForm, kFormCodes> t{};
    t.fill(singleBlockForm<kGeneral>);
    t[1] = singleBlockForm<kForm1>;
    t[7] = levelPressureForm;
    t[8] = singleBlockForm<kForm8>;
    t[9] = levelPressureForm;
    t[10] = levelPressureForm;
    return t;
}
constexpr std::array<PressureForm, kFormCodes> kSingleBlockForms = singleBlockForms();

}  // namespace

void pressure_source() {
    if (Equation < 1 || Equation > 3) failf(-8, "Error in pressure_source, Equation = %d\n", Equation);
    if (MBNo != 0) {
        multiBlockForm();
        return;
    }
    // F 46 chooses the form with threads too; only form 1 has a threaded
    // form, the others are cell-local loops on the main thread.
    const int code = FlagPresGrad >= 0 && FlagPresGrad < kFormCodes ? FlagPresGrad : 0;
    if (code == 1 && flowpar::threadsOn()) {
        threadedForm1();
        return;
    }
    kSingleBlockForms[code]();
}

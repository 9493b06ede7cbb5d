// Coefficients of the suspended-sediment equation. For size fraction l:
//   ap[l] c = ae c(i-1) + aw c(i+1) + as c(j-1) + an c(j+1) + ab[l] c(k-1) + at[l] c(k+1) + source
// (+ aee, aww, ass, ann, cabb[l], catt[l] on the second neighbours with the
// second-order scheme), every coefficient a volume flux in m3/s.
// coeffe_setup forms the horizontal couplings, which every fraction shares,
// in the equation workspace; coeffe_setup2 the vertical couplings, in which
// the fall velocity is a downward flux on every k-face, and the centre
// coefficient of every fraction.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "control/log.h"
#include "control/state.h"
#include "control/run_modes.h"
#include "equations/cell_exchange.h"
#include "equations/kernels.h"
#include "equations/passed_on.h"
#include "equations/state.h"
#include "equations/workspace.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "grid/geometry.h"
#include "grid/state.h"
#include "sediment/sediment.h"
#include "sediment/state.h"
#include "turbulence/turbulence.h"

namespace {

// ---------------------------------------------------------------------------
// Horizontal couplings of the power law, m3/s: upwind convection of the face
// flux plus the weighted diffusion of the interpolated diffusivity. `diffuses`
// is false on the boundary faces and with F 7 A (pure upwind).
// ---------------------------------------------------------------------------
struct FacePair {
    double low, high;  // the low cell's coupling to the high one, and the reverse
};

inline FacePair horizontalFace(double massFlux, double dP, double dN, double gP, double gN, double area,
                               bool diffuses) {
    const double F = 0.001 * massFlux;
    const double D = eqk::faceViscosity(dP, dN, gP, gN) * area * TurbMultHor / (dP + dN);
    const double wD = diffuses ? eqk::powerLawWeight(F, D) * D : 0.0;
    return {std::max(-F, 0.0) + wD, std::max(F, 0.0) + wD};
}

void iFaceCouplings() {
    const bool diffusion = FlagDiffNonVert != 0;
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const bool diffuses = diffusion && i > 1 && i < xnumber;
            const double *dP = &m_dist_x[i][j][0], *dN = &m_dist_x[i + 1][j][0];
            const double *gP = &diff[i][j][0], *gN = &diff[i + 1][j][0];
            const double *A = &m_ar_x[i][j][0], *F = &flow1[i][j][0];
            double *low = &aw[i][j][0], *high = &ae[i + 1][j][0];
            for (int k = 2; k <= znumber; ++k) {
                const FacePair c = horizontalFace(F[k], dP[k], dN[k], gP[k], gN[k], A[k], diffuses);
                low[k] = c.low;
                high[k] = c.high;
            }
        }
}

void jFaceCouplings() {
    const bool diffusion = FlagDiffNonVert != 0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            const bool diffuses = diffusion && j > 1 && j < ynumber;
            const double *dP = &m_dist_y[i][j][0], *dN = &m_dist_y[i][j + 1][0];
            const double *gP = &diff[i][j][0], *gN = &diff[i][j + 1][0];
            const double *A = &m_ar_y[i][j][0], *F = &flow2[i][j][0];
            double *low = &an[i][j][0], *high = &as[i][j + 1][0];
            for (int k = 2; k <= znumber; ++k) {
                const FacePair c = horizontalFace(F[k], dP[k], dN[k], gP[k], gN[k], A[k], diffuses);
                low[k] = c.low;
                high[k] = c.high;
            }
        }
}

// F 176: a diffusion of the bed-cell level that grows with the speed, as
// bed forms spread the bed-cell load.
void bedFormSmoothing() {
    auto speed = [](int i1, int j1, int i2, int j2) {
        const double U = 0.5 * (xvel[i1][j1][2] + xvel[i2][j2][2]);
        const double V = 0.5 * (yvel[i1][j1][2] + yvel[i2][j2][2]);
        return std::sqrt(U * U + V * V);
    };
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            const double E = m_ar_y[i][j][2] * RBedformsmooth * speed(i, j, i, j + 1);
            an[i][j][2] += E;
            as[i][j + 1][2] += E;
        }
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const double E = m_ar_x[i][j][2] * RBedformsmooth * speed(i, j, i + 1, j);
            aw[i][j][2] += E;
            ae[i + 1][j][2] += E;
        }
}

// The transient drivers' dry columns (F 151 4 or 5): a column whose target
// bed stands within TSCMinDepth of the surface exchanges nothing sideways.
void cutDryColumns() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const double bed =
                0.25 * (zval[i - 1][j - 1][0] + zval[i][j - 1][0] + zval[i - 1][j][0] + zval[i][j][0]);
            const double top = 0.25 * (zval[i - 1][j - 1][znumber] + zval[i][j - 1][znumber] +
                                       zval[i - 1][j][znumber] + zval[i][j][znumber]);
            if (bed <= top - TSCMinDepth) continue;
            for (int k = 2; k <= znumber; ++k) ae[i][j][k] = aw[i][j][k] = an[i][j][k] = as[i][j][k] = 0.0;
        }
}

// The generators of the flow equations give kg/s; their boundary faces take
// the upwind convection only, and everything becomes m3/s. The couplings by
// which the outside draws on the boundary cells (what leaves through the
// ends and the sides) are none of the generators' and are formed here in
// kg/s, so that the bed-cell balance removes through a side opening what
// the sediment equation lets out there.
void rescaleGeneratorCouplings() {
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
            ae[xnumber + 1][j][k] = std::max(flow1[xnumber][j][k], 0.0);
            aw[1][j][k] = std::max(-flow1[1][j][k], 0.0);
        }
    for (int i = 2; i <= xnumber; ++i) {
        const bool lowJoint = MBNo > 0 && Pj1MultiBlock[i][0] != 0;
        const bool highJoint = MBNo > 0 && Pj2MultiBlock[i][0] != 0;
        for (int k = 2; k <= znumber; ++k) {
            an[i][1][k] = lowJoint ? 0.0 : std::max(-flow2[i][1][k], 0.0);
            as[i][ynumber + 1][k] = highJoint ? 0.0 : std::max(flow2[i][ynumber][k], 0.0);
        }
    }
    const bool second = SedimentScheme == 1;
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j)
            for (int k = 2; k <= znumber; ++k) {
                ae[i][j][k] *= 0.001;
                aw[i][j][k] *= 0.001;
                an[i][j][k] *= 0.001;
                as[i][j][k] *= 0.001;
                if (second) {
                    aee[i][j][k] *= 0.001;
                    aww[i][j][k] *= 0.001;
                    ann[i][j][k] *= 0.001;
                    ass[i][j][k] *= 0.001;
                }
            }
}

// ---------------------------------------------------------------------------
// Vertical couplings of k-face k of column (i, j) for fraction l: the net
// upward flux F (flow3 minus the settling flux) and the diffusion D.
// ---------------------------------------------------------------------------
struct VerticalFace {
    double F, D;
};

// The vertical diffusion of a fraction is the flow's diffusivity `diff`,
// which carries 1/Schmidt of F 12 (invSchmidt[0]), with the fraction's own
// 1/Schmidt in its place.
inline double schmidtRatio(int l) { return invSchmidt[l] / invSchmidt[0]; }

inline VerticalFace verticalFace(int l, int i, int j, int k, double A, double ratio, const double* rise) {
    const double dz = m_dist_z[i][j][k], dzN = m_dist_z[i][j][k + 1];
    const double g = eqk::faceViscosity(dz, dzN, diff[i][j][k], diff[i][j][k + 1]);
    return {0.001 * rise[k] - fallvelo[l] * A, g * A * TurbMultVert * ratio / (dz + dzN)};
}

}  // namespace

// The vertical mass fluxes (kg/s, upwards) that carry the sediment through
// the k-faces 1..znumber of column (i, j), into rise[1..znumber]. In 3-D
// they are the flow's own. The depth-averaged model has none: the faces
// rebuilt from the plane balance column by column but not cell by cell, so
// the sediment takes the flux that balances each cell's horizontal ones,
// built up from none at the bed; the surface face carries none and the top
// cell keeps the column's residual, the plane's own continuity.
void columnRise(int i, int j, double* rise) {
    const int Z = znumber;
    if (Flag2Dim != 1) {
        for (int k = 1; k <= Z; ++k) rise[k] = flow3[i][j][k];
        return;
    }
    rise[1] = 0.0;
    for (int k = 2; k < Z; ++k)
        rise[k] = rise[k - 1] + flow1[i - 1][j][k] - flow1[i][j][k] + flow2[i][j - 1][k] - flow2[i][j][k];
    rise[Z] = 0.0;
}

namespace {

// The power-law weight of a k-face (its own guard, 1e-30).
inline double verticalWeight(const VerticalFace& v) {
    const double P = std::fabs(v.F / (v.D + 1e-30));
    if (P > 20.0) return 0.0;
    const double t = 1.0 - 0.1 * P;
    return std::max(0.0, t * t * t * t * t);
}

bool connectionCell(int i, int j) { return !Pi1MultiBlock.isNull() && Pi1MultiBlock[i][j][0] != 0; }

void reportVanishing(Log& log, const char* head, int l, int i, int j, int k, double S) {
    log.printf(head, l, i, j, k, S);
    log.printf("Coeffs: %g %g %g %g %g %g\n", ae[i][j][k], aw[i][j][k], as[i][j][k], an[i][j][k], at[l][i][j][k],
               ab[l][i][j][k]);
}

// ---------------------------------------------------------------------------
// Power-law branch.
// ---------------------------------------------------------------------------
void powerLawFaces() {
    const int Z = znumber;
    std::vector<double> rise(Z + 2);
    for (int l = 1; l <= lnumber; ++l) {
        const double ratio = schmidtRatio(l);
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                const double A = m_armap[i][j];
                double *top = &at[l][i][j][0], *bottom = &ab[l][i][j][0];
                columnRise(i, j, rise.data());
                for (int k = 2; k <= Z; ++k) {
                    const VerticalFace v = verticalFace(l, i, j, k, A, ratio, rise.data());
                    const double wD = k == Z ? 0.0 : verticalWeight(v) * v.D;  // no diffusion through the surface
                    top[k] = std::max(-v.F, 0.0) + wD;
                    bottom[k + 1] = k == Z ? 0.0 : std::max(v.F, 0.0) + wD;
                }
                bottom[2] = 0.0;  // nothing below the bed cell
            }
    }
}

// The wall faces of every cell lose their couplings: nothing passes through
// them, the settling flux onto a floor (WallK +1) or under a roof (-1) above
// the bed cell included, so a cell passes on nothing there.
void powerLawWalls() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) {
                const int wi = WallI[i][j][k], wj = WallJ[i][j][k], wk = WallK[i][j][k];
                if (wi == 1) ae[i][j][k] = aw[i - 1][j][k] = 0.0;
                if (wi == -1) aw[i][j][k] = ae[i + 1][j][k] = 0.0;
                if (wj == 1) as[i][j][k] = an[i][j - 1][k] = 0.0;
                if (wj == -1) an[i][j][k] = as[i][j + 1][k] = 0.0;
                if (wk == 0) continue;
                for (int l = 1; l <= lnumber; ++l) {
                    if (wk == 1)
                        ab[l][i][j][k] = at[l][i][j][k - 1] = 0.0;
                    else if (wk == -1)
                        at[l][i][j][k] = ab[l][i][j][k + 1] = 0.0;
                }
            }
}

// Solid boxes (G 13) and, for the steady sediment runs, the blocked columns
// (G 2) hold their cells at the value of the source.
void powerLawBlocks() {
    for (int n = 1; n <= OutBlockNo; ++n) {
        const OutBlockRecord& b = OutBlock[n];
        for (int l = 1; l <= lnumber; ++l)
            for (int i = std::max(b.i1, 0); i <= std::min(b.i2, xnumber + 1); ++i)
                for (int j = std::max(b.j1, 0); j <= std::min(b.j2, ynumber + 1); ++j)
                    for (int k = std::max(b.k1, 0); k <= std::min(b.k2, znumber + 1); ++k) ap[l][i][j][k] += 1e30;
    }
    if (!runMode().sediment.holdBlockedColumns) return;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (kblok[i][j] != 0) continue;
            for (int l = 1; l <= lnumber; ++l)
                for (int k = 2; k <= znumber; ++k) ap[l][i][j][k] += 1e30;
        }
}

// What a cell of column (i, j) gives up through the bed and the water
// surface for fraction l: the bed cell what settles into the bed (which the
// bed exchange of the drivers takes up), the top cell what the water carries
// out through the surface where it leaves there faster than the sediment
// settles. A single layer is both.
double verticalEnds(int l, int i, int j, int k) {
    const double settling = fallvelo[l] * m_armap[i][j];
    double out = 0.0;
    if (k == 2) out += settling;
    if (k == znumber) out += std::max(0.001 * flow3[i][j][znumber] - settling, 0.0);
    return out;
}

// The centre of a cell that passes on nothing while the flow brings it
// sediment (the residual of an unconverged plane, a column running dry):
// what it receives, the sum of its own couplings, and what it gives up
// through the bed and the surface, so that it holds a mean of what reaches
// it instead of gathering it without end. A cell that neither receives nor
// passes on keeps its value by the time term of the transient roads.
double receivedCentre(int l, int i, int j, int k) {
    return ae[i][j][k] + aw[i][j][k] + as[i][j][k] + an[i][j][k] + at[l][i][j][k] + ab[l][i][j][k] +
           verticalEnds(l, i, j, k);
}

// The centre coefficient of every fraction: what each open cell passes on,
// the couplings by which the cells around it draw on it, the convection out
// through the domain's ends and what it gives up through the bed and the
// surface; the sum of its own couplings would turn the continuity residual
// of the flow in the cell into a source of sediment. A blocked cell holds
// 1e25. The vanishing centre of an open cell is reported in the lines of the
// branch; on the transient roads the power law takes what the cell receives
// instead (receivedCentre).
struct VanishingCentre {
    const char* head;
    bool cellLines;  // the cell's diffusion and distances follow the couplings
    bool mayLift;    // the run mode's lift applies
};
constexpr VanishingCentre kPowerLawVanishing{"In coef2, Error, ap(%d,%d,%d,%d) = %g\n", true, true};
constexpr VanishingCentre kSecondOrderVanishing{"In cofe2: Error, ap(%d,%d,%d,%d) = %g\n", false, false};

// What cell (i, j, k) passes on to the cells of its own column in the
// equation of size class l: the couplings by which they draw on it.
double passedOnInColumn(int l, int i, int j, int k, bool second) {
    const int Z = znumber;
    double a = (k + 1 <= Z ? ab[l][i][j][k + 1] : 0.0) + (k - 1 >= 2 ? at[l][i][j][k - 1] : 0.0);
    if (second) a += (k + 2 <= Z ? cabb[l][i][j][k + 2] : 0.0) + (k - 2 >= 2 ? catt[l][i][j][k - 2] : 0.0);
    return a;
}

// The net inflow of water (m3/s) of every open cell, by CellExchange::index,
// as the sediment's couplings carry it, less what the cell stored in the
// flow pass of a transient step (its volume grew or shrank with the
// surface, and the grid's move keeps its sediment, not its concentration):
// the horizontal couplings, which every size class shares and which carry
// the water alone, and the flow's own vertical fluxes between open cells
// (the size classes' vertical couplings carry their fall velocity too,
// which is no water).
std::vector<double> waterNetInflow(bool second) {
    const int Z = znumber;
    PassedOn out;
    out.form(stencilView(classStencil(1, second)), 0.001);
    std::vector<double> in(CellExchange::cells(), 0.0);
    std::vector<double> rise(Z + 2);
    const auto open = [](int i, int j, int k) { return k >= 2 && k <= znumber && OBlok[i][j][k] != 0; };
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            columnRise(i, j, rise.data());
            for (int k = 2; k <= Z; ++k) {
                if (!open(i, j, k)) continue;
                double h = ae[i][j][k] + aw[i][j][k] + as[i][j][k] + an[i][j][k];
                if (second) h += aee[i][j][k] + aww[i][j][k] + ass[i][j][k] + ann[i][j][k];
                h -= out.at(i, j, k) - passedOnInColumn(1, i, j, k, second);
                const double below = open(i, j, k - 1) ? rise[k - 1] : 0.0, above = open(i, j, k + 1) ? rise[k] : 0.0;
                const double now = geometry::cellVolume(i, j, k);
                const double stored = now * (1.0 - volumesBeforeFlowPass.contentRatio(i, j, k)) / TimeStep;
                in[CellExchange::index(i, j, k)] = h + 0.001 * (below - above) - stored;
            }
        }
    return in;
}

// Under the moving surface (F 36 1) of a 3-D flow the top cells hand their
// net inflow to their shared corners, and the cells do not balance their
// water one by one: the suspended sediment follows the water by the
// exchange of the components (equations/cell_exchange.h), added to the
// horizontal couplings and to the vertical ones of every size class, and
// the blocked cells take no part. Without it the sediment held at the
// inflow concentration rose to 1.048 times it before the held outlet line
// of the flume and fell to 0.957 beside, rose to 1.013 beside a sill, and a
// part-depth box, whose top face took the sediment of the cell above by
// diffusion and held it at nothing, lost 5.5 % of the inflow. Returns what
// each cell passes on besides (by CellExchange::index; empty where the
// exchange does not apply), also kept for the account (passedOnBesides).
//
// The blocked cells are closed in every mode: a box (or a blocked column)
// holds its cells at nothing, and what they drew on the open cells beside,
// above and under them by diffusion and settling left the water unaccounted
// (a type-1 sill on the bed of examples/transient lost 21 % of the coarse
// fraction's inflow over its 20 minutes). Their faces pass nothing, as a wall
// or a bed does; the cell on a box's top keeps what settles onto it in the
// water, as the cell over a floor does.
const std::vector<double>& followTheWater() {
    passedOnBesides.clear();
    const bool second = SedimentScheme == 1;
    std::vector<VerticalCouplings> vertical;
    for (int l = 1; l <= lnumber; ++l) {
        VerticalCouplings v{ab.slice(l), at.slice(l), {}, {}};
        if (second) {
            v.bottom2 = cabb.slice(l);
            v.top2 = catt.slice(l);
        }
        vertical.push_back(v);
    }
    CellExchange exchange(std::move(vertical), second);
    exchange.closeBlockedCells();
    if (!CellExchange::applies()) return passedOnBesides;
    exchange.form(waterNetInflow(second));
    passedOnBesides = exchange.left();
    return passedOnBesides;
}

void centreCoefficients(Log& log, const VanishingCentre& vanishing) {
    const bool second = SedimentScheme == 1;
    const std::vector<double>& besides = followTheWater();
    PassedOn out;
    for (int l = 1; l <= lnumber; ++l) {
        out.form(stencilView(classStencil(l, second)), 0.001);
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) {
                    const bool open = OBlok[i][j][k] != 0;
                    double S = 1e25;
                    if (open) S = out.at(i, j, k) + verticalEnds(l, i, j, k);
                    if (open && !besides.empty()) S += besides[CellExchange::index(i, j, k)];
                    if (open && S < 1e-8 && !connectionCell(i, j)) {
                        reportVanishing(log, vanishing.head, l, i, j, k, S);
                        if (vanishing.cellLines) {
                            log.printf("Cell diffusion: %lf\n", diff[i][j][k]);
                            log.printf("Cell distances: %lf %lf %lf\n", m_dist_x[i][j][k], m_dist_y[i][j][k],
                                       m_dist_z[i][j][k]);
                        }
                        setMessage("Error in coeff. gen.");
                        if (vanishing.mayLift && runMode().sediment.liftVanishingCentre)
                            S = std::max(S, receivedCentre(l, i, j, k));
                        else
                            noteNumericalFailure();
                    }
                    ap[l][i][j][k] += S;
                }
    }
}

// ---------------------------------------------------------------------------
// Second-order branch.
// ---------------------------------------------------------------------------
// A second-order face carries F (r c_U - (r - 1) c_UU) from its upwind cell U
// to its downstream cell D (UU the cell behind U), as three couplings: D's
// to UU, -(r - 1) F (the one that marks the face); D's to U, r F; and U's to
// UU, (r - 1) F. Keeping a share psi of the second-order part takes the rest
// out of all three, so the face stays one flux that one cell gives up and
// the other takes in; psi 0 makes the face first-order upwind.
inline void keepSecondOrderShare(double& second, double& downFirst, double& upFirst, double psi) {
    const double cut = -(1.0 - psi) * second;
    second += cut;
    downFirst -= cut;
    upFirst -= cut;
}

// The share of the extrapolation (r - 1)(c_U - c_UU) that keeps the face
// value between c_U and the downstream value c_D: all of it where it stays
// there, a part where it would pass c_D, none where c_U is an extremum (the
// extrapolation points away from c_D). Face values between the two cells
// they join keep the cells within the values around them.
inline double boundedShare(double cD, double cU, double cUU, double rMinus1) {
    const double step = rMinus1 * (cU - cUU), room = cD - cU;
    if (step * room <= 0.0) return 0.0;
    return std::min(1.0, room / step);
}

// r - 1 of the extrapolation from U over UU, by their half sizes.
inline double extrapolationExcess(double dU, double dUU) { return dU / (dU + dUU); }

// The transient roads renew the couplings every step from the concentrations
// of the step before: their faces take the bounded share of those. A steady
// solution builds its couplings once, before it has concentrations to bound.
bool boundsSecondOrder() { return runMode().sediment.boundedSecondOrder; }

// The least share over the fractions, as the horizontal couplings serve
// them all: every fraction's face value stays bounded.
double sharedBoundedShare(int i, int j, int k, int iU, int jU, int iUU, int jUU, double rMinus1) {
    double psi = 1.0;
    for (int l = 1; l <= lnumber && psi > 0.0; ++l) {
        const auto c = conc[l];
        psi = std::min(psi, boundedShare(c[i][j][k], c[iU][jU][k], c[iUU][jUU][k], rMinus1));
    }
    return psi;
}

// On a grid of blocks the second couplings of the cells at the joints reach
// their partner cells, not the plain neighbours by which the faces above
// find their pairs: the bed cells join their second couplings to the first
// ones alone, and the faces keep the whole extrapolation.
void foldBedSecondNeighboursOfBlocks() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            ae[i][j][2] += aee[i][j][2];
            aw[i][j][2] += aww[i][j][2];
            as[i][j][2] += ass[i][j][2];
            an[i][j][2] += ann[i][j][2];
            aee[i][j][2] = aww[i][j][2] = ass[i][j][2] = ann[i][j][2] = 0.0;
        }
}

// The horizontal second-order faces: first order into the bed cells, which
// keep a 5-point stencil, elsewhere the bounded share on the transient roads.
void limitHorizontalSecondOrder() {
    if (MBNo > 0) {
        foldBedSecondNeighboursOfBlocks();
        return;
    }
    const bool bound = boundsSecondOrder();
    const int X = xnumber, Y = ynumber;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= znumber; ++k) {
                const bool bed = k == 2;
                auto share = [&](int iU, int jU, int iUU, int jUU, double dU, double dUU) {
                    if (bed) return 0.0;
                    if (!bound) return 1.0;
                    return sharedBoundedShare(i, j, k, iU, jU, iUU, jUU, extrapolationExcess(dU, dUU));
                };
                if (aee[i][j][k] < 0.0 && i >= 3)
                    keepSecondOrderShare(aee[i][j][k], ae[i][j][k], ae[i - 1][j][k],
                                         share(i - 1, j, i - 2, j, m_dist_x[i - 1][j][k], m_dist_x[i - 2][j][k]));
                if (aww[i][j][k] < 0.0 && i <= X - 1)
                    keepSecondOrderShare(aww[i][j][k], aw[i][j][k], aw[i + 1][j][k],
                                         share(i + 1, j, i + 2, j, m_dist_x[i + 1][j][k], m_dist_x[i + 2][j][k]));
                if (ass[i][j][k] < 0.0 && j >= 3)
                    keepSecondOrderShare(ass[i][j][k], as[i][j][k], as[i][j - 1][k],
                                         share(i, j - 1, i, j - 2, m_dist_y[i][j - 1][k], m_dist_y[i][j - 2][k]));
                if (ann[i][j][k] < 0.0 && j <= Y - 1)
                    keepSecondOrderShare(ann[i][j][k], an[i][j][k], an[i][j + 1][k],
                                         share(i, j + 1, i, j + 2, m_dist_y[i][j + 1][k], m_dist_y[i][j + 2][k]));
                if (bed) aee[i][j][k] = aww[i][j][k] = ass[i][j][k] = ann[i][j][k] = 0.0;
            }
}

// The vertical second-order faces of fraction l in column (i, j): first
// order into the bed cell, elsewhere the bounded share on the transient
// roads.
void limitVerticalSecondOrder(int l, int i, int j) {
    const bool bound = boundsSecondOrder();
    const int Z = znumber;
    double *top = &at[l][i][j][0], *bottom = &ab[l][i][j][0];
    double *top2 = &catt[l][i][j][0], *bottom2 = &cabb[l][i][j][0];
    const double* dz = &m_dist_z[i][j][0];
    const double* c = &conc[l][i][j][0];
    // The share of the face into cell k from U = k + s over UU = k + 2 s.
    auto share = [&](int k, int s) {
        if (!bound) return 1.0;
        return boundedShare(c[k], c[k + s], c[k + 2 * s], extrapolationExcess(dz[k + s], dz[k + 2 * s]));
    };
    for (int k = 2; k <= Z; ++k) {
        if (bottom2[k] < 0.0 && k >= 4) keepSecondOrderShare(bottom2[k], bottom[k], bottom[k - 1], share(k, -1));
        if (top2[k] < 0.0 && k + 2 <= Z) keepSecondOrderShare(top2[k], top[k], top[k + 1], k == 2 ? 0.0 : share(k, 1));
    }
    top2[2] = bottom2[2] = bottom[2] = 0.0;
    top2[Z] = 0.0;
}

// The interior k-faces 2..znumber-1 of one column: second-order upwind
// convection (first order on the face above the bed cell for upward flux and
// below the top cell for downward flux) plus the weighted diffusion.
void secondOrderFaces(int l, int i, int j, double A, double ratio, const double* rise) {
    const int Z = znumber;
    double *top = &at[l][i][j][0], *bottom = &ab[l][i][j][0];
    double *top2 = &catt[l][i][j][0], *bottom2 = &cabb[l][i][j][0];
    const double* dz = &m_dist_z[i][j][0];
    for (int k = 2; k <= Z - 1; ++k) {
        const VerticalFace v = verticalFace(l, i, j, k, A, ratio, rise);
        const double F = v.F;
        const double Dw = verticalWeight(v) * v.D;
        if (F > 0.0) {
            if (k == 2) {
                bottom[3] += F + Dw;
            } else {
                const double r = (2.0 * dz[k] + dz[k - 1]) / (dz[k] + dz[k - 1]);
                bottom[k + 1] += r * F + Dw;
                bottom2[k + 1] = -(r - 1.0) * F;
                bottom[k] += (r - 1.0) * F;
            }
            top[k] += Dw;
        } else if (k == Z - 1) {
            bottom[k + 1] += Dw;
            top[k] += Dw - F;
        } else {
            const double r = (2.0 * dz[k + 1] + dz[k + 2]) / (dz[k + 1] + dz[k + 2]);
            top[k] += Dw - r * F;
            top2[k] = (r - 1.0) * F;
            top[k + 1] -= (r - 1.0) * F;
            bottom[k + 1] += Dw;
        }
    }
}

void secondOrderBranch(Log& log) {
    limitHorizontalSecondOrder();
    const int Z = znumber;
    for (int l = 1; l <= lnumber; ++l)
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= Z; ++k) at[l][i][j][k] = ab[l][i][j][k] = catt[l][i][j][k] = cabb[l][i][j][k] = 0.0;
    std::vector<double> rise(Z + 2);
    for (int l = 1; l <= lnumber; ++l) {
        const double ratio = schmidtRatio(l);
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                columnRise(i, j, rise.data());
                secondOrderFaces(l, i, j, m_armap[i][j], ratio, rise.data());
                limitVerticalSecondOrder(l, i, j);
            }
    }
    centreCoefficients(log, kSecondOrderVanishing);
}

}  // namespace

void coeffe_setup() {
    if (FlagPrint == 0) setProgram("In coeff-generator ");
    // The diffusivity of the flow as the u equation has it: a flow pass
    // leaves the Prandtl factor of its last equation in gama and diff, the
    // restart reader none.
    if (Flag2Dim == 0) GammaCalc(1);
    if (FlagSentripental == 1) addCentripetalFlux();
    iFaceCouplings();
    jFaceCouplings();
    if (FlagRBedformsmooth == 1) bedFormSmoothing();
    // With the second-order scheme or on a multi-block grid a generator of the
    // flow equations replaces the couplings, with the multiplier of a scalar.
    bool generated = false;
    if (SedimentScheme == 1) {
        coeffe_SOU(8);
        generated = true;
    } else if (MBNo > 0) {
        coeffe_flow(8);
        generated = true;
    }
    if (runMode().sediment.cutDryColumns && dryColumnRule().cutDryColumns) cutDryColumns();
    if (generated) rescaleGeneratorCouplings();
}

void coeffe_setup2() {
    Log log;  // ends the run with -3 when `boogie` cannot be opened
    for (int l = 1; l <= lnumber; ++l)
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) ap[l][i][j][k] = 0.0;
    // The depth-averaged flow keeps no vertical flux (its result files show
    // none); the sediment's own is formed per column (columnRise).
    if (Flag2Dim == 1)
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 1; k <= znumber; ++k) flow3[i][j][k] = 0.0;
    if (debugging == 'E') setMessage("In coeffe_setup2");
    if (SedimentScheme == 1) {
        secondOrderBranch(log);
    } else {
        powerLawFaces();
        powerLawWalls();
        powerLawBlocks();
        centreCoefficients(log, kPowerLawVanishing);
    }
}

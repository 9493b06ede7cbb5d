// The steps of the transient driver's twin that solves the bed cell (k = 2)
// with the concentration equation: the bed cell's centre coefficient, the
// explicit bed source of each size and the bed-load couplings of the bed
// layer, and the choice of the solver.
#include <algorithm>
#include <iterator>

#include "control/run_modes.h"
#include "control/state.h"
#include "equations/state.h"
#include "grid/geometry.h"
#include "grid/state.h"
#include "morphology/state.h"
#include "morphology/tsc_driver.h"
#include "morphology/tsc_steps.h"
#include "sediment/bed_balance.h"
#include "sediment/sediment.h"
#include "sediment/state.h"

namespace tsc {

namespace {

// Form 0: the pick-up A w e at the equilibrium value e of F 304, bounded by
// the deposition and what the active layer holds of the size per time
// step; below 1e-30 nothing.
struct EquilibriumRow {
    int bedVer;  // F 304, the last row for all above
    double (*e)(double bc0, double c0, double c2);
};
constexpr EquilibriumRow kEquilibrium[] = {
    {0, [](double bc0, double, double) { return bc0; }},
    {1, [](double bc0, double, double c2) { return std::max(bc0, c2); }},
    {2, [](double bc0, double c0, double c2) { return std::min(std::max(bc0, c2), c0); }},
};

double pickUpBounded(const BedCellState& x) {
    const int row = std::clamp(x.bedVer, 0, 2);
    const double e = kEquilibrium[row].e(x.b * x.c0, x.c0, x.c2);
    const double B = std::min(x.A * x.w * e, x.A * x.w * x.c2 + x.A * x.b * x.t * x.C / x.dt);
    return B < 1e-30 ? 0.0 : B;
}

// Form 1: the pick-up A w b c0 under the same bound, written per fall
// velocity; a size that does not settle picks up nothing.
double pickUpPerFallVelocity(const BedCellState& x) {
    if (x.w == 0.0) return 0.0;
    return x.A * x.w * std::min(x.b * x.c0, x.c2 + x.b * x.t * x.C / (x.dt * x.w));
}

// Form 2: the deficit of the bed cell against b c0 times its centre
// coefficient s, bounded by what the active layer holds of the size per
// time step (A b t C / dt, as forms 0 and 1); a surplus is a sink.
//
// The deficit takes c2 from before the solve, and s is nearly all of the
// cell's centre coefficient s + T: taken as it stands, the sweeps swing
// about the solution by almost their full step, a surplus drains the cell
// below zero and the floor then makes sediment the bed has already taken.
// Each sweep therefore moves the source from its last value only by the
// share w = (s + T) / (2 s + T) of the way to the new deficit, the share
// that solves the cell's own balance with the deficit at its new value: the
// sweeps settle at the same source, s (b c0 - c), without swinging, and
// what the water is given is what the bed gives.
double deficitTimesCoefficient(const BedCellState& x) {
    const double held = x.A * x.b * x.t * x.C / x.dt;
    const double deficit = std::min(held, (x.b * x.c0 - x.c2) * x.s);
    const double share = (x.s + x.T) / (2.0 * x.s + x.T);
    // The last source may stem from a fuller layer: never more than it holds now.
    return std::min(held, x.last + share * (deficit - x.last));
}

// The rate of each form of the bed-layer version's row (F 303), in the order
// of BedSourceForm; the last adds none.
constexpr double (*kBedSourceRates[])(const BedCellState&) = {pickUpBounded, pickUpPerFallVelocity,
                                                              deficitTimesCoefficient, nullptr};
static_assert(std::size(kBedSourceRates) == static_cast<std::size_t>(BedSourceForm::None) + 1);

// The solver of each way of the row, in the order of BedSolve: the column
// with its bed cell, or the bed layer alone.
constexpr void (*kBedSolvers[])(int l) = {sole2_gauseid, solve2Dbed_gauseid};
static_assert(std::size(kBedSolvers) == static_cast<std::size_t>(BedSolve::BedLayerAlone) + 1);

double timeTerm(int i, int j) { return geometry::cellVolume(i, j, 2) / TimeStep; }

}  // namespace

bool bedSourceRate(int fracVer, const BedCellState& x, double& B) {
    const auto rate = kBedSourceRates[static_cast<int>(bedLayerVersion(fracVer).bedSource)];
    if (rate == nullptr) return false;
    B = rate(x);
    return true;
}

// The bed cell's centre coefficient of the layer equation where the
// bed-layer version has one: what the cell passes on to its four
// neighbours (their couplings to it, the removal of the bed-cell balance,
// across the block joints on a multi-block grid)
// plus its outlets, the settling into the bed where the version's layer
// fractions take it. The water that the bed cell exchanges with the column
// above, which the layer equation does not solve, thus carries no sediment
// out of the reach. The bed cell solved with its column (F 303 0) keeps the
// value of coeffe_setup2, which is what it passes on in the column.
void T10BedCentre() {
    const BedLayerVersionRow& version = bedLayerVersion();
    if (!version.ownCentre) return;
    const BedCellOutlets outlets{version.centreUpward ? 1.0 : 0.0, version.centreSettling};
    for (int l = 1; l <= lnumber; ++l)
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                // A blocked bed cell keeps the solid value of coeffe_setup2.
                if (OBlok[i][j][2] == 0) continue;
                ap[l][i][j][2] = bedcell::sideRemovalOf(i, j) + outlets.of(l, i, j);
            }
}

void S2BedSource(int l) {
    BedCellState x{};
    x.w = fallvelo[l];
    x.dt = TimeStep;
    x.C = ConvCoef;
    x.bedVer = FlagBedVer;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (OBlok[i][j][2] == 0) continue;
            x.A = m_armap[i][j];
            x.b = bedgrain[l][i][j];
            x.t = bedgrain[0][i][j];
            x.c0 = conc[l][i][j][0];
            x.c2 = conc[l][i][j][2];
            x.T = timeTerm(i, j);
            x.s = ap[l][i][j][2] - x.T;
            x.last = BedSource[l][i][j];
            double B = 0.0;
            if (!bedSourceRate(FlagFracVer, x, B)) return;
            BedSource[l][i][j] = B;
            source[i][j][2] += B;
        }
}

// A grid of blocks keeps the suspended-load couplings (no bed load there).
void S2BedLoadCouplings(int l) {
    if (BedLoadVectorFlag <= 0 || xnumber <= 1 || MBNo > 0) return;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            ae[i][j][2] = aeb[l][i][j];
            aw[i][j][2] = awb[l][i][j];
            as[i][j][2] = asb[l][i][j];
            an[i][j][2] = anb[l][i][j];
        }
}

void S3SolveWithBed(int l) { kBedSolvers[static_cast<int>(bedLayerVersion().solve)](l); }

}  // namespace tsc

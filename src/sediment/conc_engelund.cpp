// Bed reference concentration by the formula of F 10. A transport formula
// gives a rate, divided by the sediment density and by the depth integral of
// a Rouse profile anchored at the bed cell, so that the profile carries it.
#include <cmath>
#include <iterator>

#include "control/constants.h"
#include "control/log.h"
#include "control/sediment_formulas.h"
#include "control/state.h"
#include "flow3d/state.h"
#include "grid/geometry.h"
#include "grid/state.h"
#include "sediment/sediment.h"
#include "sediment/state.h"
#include "sediment/transport_formulas.h"

namespace {

// The routines of the bed references, in the order of BedReference.
constexpr void (*kReferenceRoutines[])() = {concRijn, concEngelund};
// bedReferenceConcentration indexes this table by the formula's BedReference value, so the assert
// requires exactly one routine per enumerator up to TransportRate; adding an enumerator without a
// routine stops the build.
static_assert(std::size(kReferenceRoutines) == static_cast<std::size_t>(BedReference::TransportRate) + 1);

// Horizontal speed only: zvel is left out.
double speedOf(int i, int j, int k) { return std::sqrt(xvel[i][j][k] * xvel[i][j][k] + yvel[i][j][k] * yvel[i][j][k]); }

}  // namespace

// For each size class l and each bed column, sets conc[l][i][j][0] so that a Rouse profile scaled
// by it carries the formula's transport rate; a column without positive shear or depth gets 0.
void concEngelund() {
    const SedimentFormulaRow* formula = sedimentFormula();
    const transport::FigureRoutine figure = formula ? transport::figure(formula->figure) : nullptr;
    if (!figure) failf(-8, "Internal error: no transport formula '%c' (F 10)\n", SedimentFormula);
    Log log;
    const double s = density;
    const double tc0 = std::fabs(shieldscoeff) * (s - 1.0) * kWaterWeight;  // per metre of grain diameter
    const double inv = 1.0 / (kWaterDensity * s);
    const double ks = std::pow(26.0 / ManArray[0], 6.0);
    const int top = znumber;

    for (int l = 1; l <= lnumber; ++l)
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                double c = 0.0;
                const double tb = bedshear[i][j];
                const double* dz = m_dist_z[i][j];  // half cell heights k = 0..top+2
                const double h = geometry::columnDepth(i, j);
                double flux = 0.0;
                // dz holds half heights, so this sum is half the depth-weighted speed; hence
                // col.Ubar divides by 0.5 * h. For example, two cells with dz 0.25 at speed 1 give
                // flux 0.5 and, with h = 1, Ubar = 1.
                for (int k = 2; k <= top; ++k) flux += speedOf(i, j, k) * dz[k];
                // No shear computed yet (or none) and dry columns carry nothing.
                if (!(tb > 0.0) || !(h > 0.0)) {
                    // Written before skipping so that no value from an earlier call stays in the
                    // dry or unsheared column.
                    conc[l][i][j][0] = 0.0;
                    continue;
                }
                transport::Column col{};
                col.s = s;
                col.d = gsize[l];
                col.w = fallvelo[l];
                col.tb = tb;
                col.ustar = std::sqrt(tb / kWaterDensity);
                col.h = h;
                col.Ubar = flux / (0.5 * h);
                col.S = tb / (kWaterWeight * h);
                col.theta = std::fabs(tb) / (kWaterDensity * kGravity * (s - 1.0) * col.d);
                col.tc = tc0 * col.d;
                if (FlagBedslopeCorrection == 1) col.tc *= bedslope_correction[i][j];

                // Rouse number with von Kármán's 0.4: w = 0.02 and u* = 0.05 give Z = 1.
                const double Z = col.w / (0.4 * col.ustar);
                // The full bed-cell height (twice its half height) times its speed; only formulas
                // with perBedCellFlux divide by it.
                const double bedFlux = 2.0 * dz[2] * speedOf(i, j, 2);
                const double I = transport::depthIntegral(dz, top, speedOf(i, j, 2), col.ustar, ks, blevel[i][j], Z);

                // Such formulas apply at any positive shear; an integral within 1e-10 of zero
                // gives c = 0 rather than a huge quotient, and a c above reportAbove is logged but
                // kept.
                if (!formula->needsExcessShear) {
                    const transport::Figure q = figure(col);
                    c = std::fabs(I) > 1e-10 ? inv * q.rate / I : 0.0;
                    if (c > formula->reportAbove) {
                        log.printf("Error Engelund conc(%d,%d,0,%d) = %e\n", i, j, l, c);
                        log.printf("  engelund,konc,eqshear = %e %e %e\n", q.Q, I, col.tc);
                        log.printf("  velocity,slope,partfroude = %e %e %e\n", col.Ubar, col.S, col.theta);
                    }
                } else if (!(std::fabs(I) < 1e-10) && tb - col.tc > 0.0) {
                    // Reached only with a usable integral and shear above the critical tc;
                    // otherwise c stays 0.
                    const transport::Figure q = figure(col);
                    if (q.outsideRange && formula->outsideText) log.write(formula->outsideText);
                    if (formula->perBedCellFlux) {
                        // A bed-cell flux of 1e-20 or less ends the run with status 1 after the
                        // log is closed.
                        if (bedFlux <= 1e-20) {
                            log.write("Einsteins formula not valid for this situation\n");
                            log.close();
                            endRun(1);
                        }
                        c = inv * q.rate / bedFlux;
                    } else {
                        c = inv * q.rate / I;
                    }
                }
                conc[l][i][j][0] = c;
            }
}

void bedReferenceConcentration() {
    // Returns at once when FlagBedDLL is 1 or more; otherwise the formula's reference picks the
    // routine from kReferenceRoutines.
    if (FlagBedDLL >= 1) return;
    const SedimentFormulaRow* formula = sedimentFormula();
    if (!formula) failf(-8, "Internal error: no sediment formula '%c' (F 10)\n", SedimentFormula);
    kReferenceRoutines[static_cast<int>(formula->reference)]();
}

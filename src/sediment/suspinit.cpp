// The start state of the sediment computation on the current flow (run
// letter I): bed reference concentration, bed cells, a Rouse profile in
// every column, the upstream profile scaled to the given inflow, point and
// area sources, the restart files, and optionally the bed fractions from
// the Shields criterion.
#include <algorithm>
#include <cmath>

#include "control/constants.h"
#include "control/log.h"
#include "control/sediment_formulas.h"
#include "control/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "sediment/conres.h"
#include "sediment/inflow_cells.h"
#include "sediment/sediment.h"
#include "sediment/state.h"

namespace {

// Bed shear of an interior column from the drag of the roughness layer
// (F 189 types 11, 12 and 13): the cells whose centre lies within the layer
// (of height Xks, or Xks P with type 12) add their share; the bed cell only
// with type 13; types 11 and 12 add the turbulent shear of the bed cell.
double roughnessLayerShear(int i, int j, int type) {
    const double H = Xks[i][j], P = ParamBrelk, A = m_armap[i][j];
    const double* dz = m_dist_z[i][j];
    const double* u = xvel[i][j];
    const double top = type == 12 ? H * P : H;
    double sum = 0.0, z = dz[2];
    for (int k = 2; k <= znumber - 1; ++k) {
        if (k > 2) z += dz[k - 1] + dz[k];
        if (z > top) break;
        if (k == 2 && type != 13) continue;
        const double F = 500.0 * u[k] * std::fabs(u[k]);
        if (type == 12)
            sum += 2.0 * F * dz[k] * A / (H * P + 1e-30) * (1.0 - z / (H * P + 1e-30));
        else
            sum += 2.0 * F * dz[k] * A / (H + 1e-30) * (1.0 - P) * (1.0 - z / (H + 1e-30));
    }
    double tb = sum / A;
    if (type != 13) tb += kinen[i][j][2] * sqcmyrho;
    return tb;
}

void copyBoundaryShear(int j1, int j2) {
    for (int j = j1; j <= j2; ++j) {
        bedshear[xnumber + 1][j] = bedshear[xnumber][j];
        bedshear[1][j] = bedshear[2][j];
    }
}

// Fractions of the inflow column from the column next to it; a size absent
// there but given an inflow gets 0.01; then they are normalised.
void inflowColumnFractions() {
    for (int j = 2; j <= ynumber; ++j) {
        double sum = 0.0;
        for (int l = 1; l <= lnumber; ++l) {
            double b = bedgrain[l][2][j];
            if (b < 1e-10 && inflow[l] > 1e-10) b = 0.01;
            bedgrain[l][1][j] = b;
            sum += b;
        }
        for (int l = 1; l <= lnumber; ++l) bedgrain[l][1][j] /= sum + 1e-30;
    }
}

// Bed cell and Rouse profile of size l in column (i, j).
void columnProfile(Log& log, int l, int i, int j) {
    double* c = conc[l][i][j];
    const double cb = c[0] * bedgrain[l][i][j] + 1e-15;
    c[2] = c[1] = cb;
    conc[0][i][j][2] += cb;
    if (debugging == 'D' && std::fabs(cb) > 1e-15) log.printf("Init: conc(%d,%d,%d,2) = %e\n", l, i, j, cb);

    const double tb = bedshear[i][j];
    const double ustar = tb >= 1e-4 ? std::sqrt(tb / kWaterDensity) : std::sqrt(1e-7);
    double Z = fallvelo[l] / (0.4 * ustar);
    if (i == 1 && FlagZ0Small == 1) Z = 0.02;

    const double* dz = m_dist_z[i][j];
    if (Z > 10.0) {
        for (int k = 3; k <= znumber; ++k) c[k] = 0.0;
    } else if (znumber >= 3) {
        // Distances from the bed-cell centre: D to the surface, z to the centre of cell k.
        const double a = blevel[i][j];
        double D = dz[2];
        for (int k = 3; k <= znumber; ++k) D += 2.0 * dz[k];
        double z = 0.0;
        for (int k = 3; k <= znumber; ++k) {
            z += dz[k - 1] + dz[k];
            c[k] = cb * std::pow((D - z) / z * a / (D - a), Z);
        }
    }
    c[znumber + 1] = c[znumber + 2] = 0.0;
}

// The water (m3/s) that enters through the upstream face at cell (1, j, k):
// the boundary cell's velocity across the face times the face's area; 0 or
// below where the face is closed or the water leaves there.
double upstreamWater(int j, int k) {
    const double ex = m_vec_x[1][j][0], ey = m_vec_x[1][j][1];
    return (xvel[1][j][k] * ex + yvel[1][j][k] * ey) * m_ar_x[1][j][k];
}

// Every cell through which water may bring the load in: the upstream face's
// cells, then the cells outside the inflow openings of the other faces,
// with the water (m3/s) that enters through each: visit(i, j, k, water).
template <typename Visit>
void forInflowCells(Visit visit) {
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) visit(1, j, k, upstreamWater(j, k));
    forSideInflowCells([&visit](int i, int j, int k, int, int, double q) { visit(i, j, k, q / kWaterDensity); });
}

// The cells outside the inflow openings take the profile of the column
// inside.
void sideProfiles() {
    forSideInflowCells([](int i, int j, int k, int ii, int jj, double) {
        for (int l = 1; l <= lnumber; ++l) conc[l][i][j][k] = conc[l][ii][jj][k];
    });
}

// A profile that carries less than this (kg/s) carries next to nothing: its
// bed reference concentration is all but 0 where the water enters, and its
// shape, scaled up by 1e12, would say nothing of where the load goes.
constexpr double kEmptyProfileLoad = 1e-10;

// The load of size l that the water entering carries with the profile it
// holds (kg/s), and the water (m3/s).
struct Carried {
    double load = 0.0, water = 0.0;
};

Carried carriedIn(int l) {
    Carried c;
    forInflowCells([l, &c](int i, int j, int k, double w) {
        if (!(w > 0.0)) return;
        c.water += w;
        c.load += w * conc[l][i][j][k];
    });
    c.load *= density * kWaterDensity;
    return c;
}

// Size l's load given to the cells that water enters through: the profile
// times `factor`, or with `uniform` the volume fraction `uniform` in each
// (shared by the water each carries). Cells no water passes take none; the
// ghost cells before the upstream face follow the face's cells.
void shareLoad(int l, double factor, bool isUniform, double uniform) {
    forInflowCells([=](int i, int j, int k, double w) {
        double& c = conc[l][i][j][k];
        if (!(w > 0.0))
            c = 0.0;
        else
            c = isUniform ? uniform : c * factor;
        if (i == 1) conc[l][0][j][k] = w > 0.0 && !isUniform ? conc[l][0][j][k] * factor : 0.0;
    });
}

// The volume fraction of all sizes in the inflow cells: the largest, and
// the cell that holds it.
struct Fullest {
    double value = -1.0;
    int i = 0, j = 0, k = 0;
};

Fullest fullestInflowCell() {
    Fullest f;
    forInflowCells([&f](int i, int j, int k, double w) {
        if (!(w > 0.0)) return;
        double sum = 0.0;
        for (int l = 1; l <= lnumber; ++l) sum += conc[l][i][j][k];
        if (sum > f.value) f = {sum, i, j, k};
    });
    return f;
}

void sumSideInflowCells() {
    forSideInflowCells([](int i, int j, int k, int, int, double) {
        double sum = 0.0;
        for (int l = 1; l <= lnumber; ++l) sum += conc[l][i][j][k];
        conc[0][i][j][k] = sum;
    });
}

// The inflow load of data set I enters with the water: through the cells
// of the upstream face and of the inflow openings that water enters
// through, shared by what each carries. The profiles of the columns are
// scaled by one factor per size; a size whose profile carries next to
// nothing, and every size where the profiles would fill a cell beyond what
// it holds, is shared by the water alone (one volume fraction in every
// cell). A load that needs more than the water holds is refused.
void shareInflowLoad(Log& log, bool quiet) {
    sideProfiles();
    const int L = lnumber;
    double water = 0.0;
    for (int l = 1; l <= L; ++l) {
        const Carried c = carriedIn(l);
        water = c.water;
        if (inflow[l] > 0.0 && !(c.water > 0.0)) {
            log.close();
            failf(1,
                  "Error in suspinit: the inflow of size %d (I, %g kg/s) has no water to enter with: no water "
                  "carrying sediment enters through the upstream face or an inflow opening of G 7\n",
                  l, inflow[l]);
        }
        const double f = inflow[l] / (c.load + 1e-30);
        if (!quiet) {
            log.printf("Initial bed material load is %e kg/s for size %lf meters\n", c.load, gsize[l]);
            log.write("Corr. between calc. and given inflow of sediments\n");
            log.printf("in upstream profile for l = %d is: %lg\n\n", l, f);
        }
        const double uniform = inflow[l] / (density * kWaterDensity * c.water + 1e-30);
        const bool empty = c.load < kEmptyProfileLoad && inflow[l] > 0.0;
        if (empty)
            log.printf("The profile of size %d carries next to nothing where the water enters: its inflow is "
                       "shared by the water, a volume fraction of %e\n",
                       l, uniform);
        shareLoad(l, f, empty, uniform);
    }
    // Where the profiles fill a cell beyond what it holds, the water shares
    // the load alone: what it then needs is what the load needs.
    Fullest full = fullestInflowCell();
    if (full.value > 1.0) {
        double total = 0.0;
        for (int l = 1; l <= L; ++l) total += inflow[l];
        total /= density * kWaterDensity * water + 1e-30;
        log.printf("The profiles would put a volume fraction of %g of sediment into the inflow cell (%d,%d,%d): "
                   "the inflow of every size is shared by the water, %g of all sizes\n",
                   full.value, full.i, full.j, full.k, total);
        for (int l = 1; l <= L; ++l) shareLoad(l, 0.0, true, inflow[l] / (density * kWaterDensity * water + 1e-30));
        full = fullestInflowCell();
    }
    if (full.value > 1.0) {
        log.close();
        failf(1,
              "Error in suspinit: the inflow load of I needs a volume fraction of %g of sediment in the inflow cell "
              "(%d,%d,%d), more than the cell holds: too much sediment for the water that carries it in\n",
              full.value, full.i, full.j, full.k);
    }
}

void fillBox(int l, int i1, int i2, int j1, int j2, int k1, int k2, double value) {
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j)
            for (int k = k1; k <= k2; ++k) conc[l][i][j][k] = value;
}

// Bed fractions of every interior column from the grain size whose critical
// shear equals the bed shear of its bed cell.
void shieldsDistribution(Log& log) {
    log.write("Using Shield's initialization for bed grain size distribution\n");
    if (shieldscoeff == 0.0) {
        log.close();
        failf(1, "Error in Shield's initialization: critical Shields number 0 in F 11\n");
    }
    const int L = lnumber;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            bedgrain[0][i][j] = 0.0;
            const double dc = std::fmax(
                kinen[i][j][2] * sqcmyrho / (std::fabs(shieldscoeff) * (density - 1.0) * kGravity * kWaterDensity), 2e-6);
            for (int l = 1; l <= L; ++l) {
                const double r = gsize[l] / dc;
                bedgrain[l][i][j] = r < 0.354 ? 0.0 : r < 2.0 ? 0.6 + 1.32878 * std::log10(r) : 1.0;
            }
            bedgrain[1][i][j] = 1.0;
            for (int l = 1; l < L; ++l) bedgrain[l][i][j] -= bedgrain[l + 1][i][j];
            double sum = 0.0;
            for (int l = 1; l <= L; ++l) sum += bedgrain[l][i][j];
            if (sum < 0.99 || sum > 1.01) log.printf("Error in sum fraction in BedInitDistrib, sum(%d,%d) = %lf\n", i, j, sum);
            for (int l = 1; l <= L; ++l)
                if (bedgrain[l][i][j] < 0.0 || bedgrain[l][i][j] > 1.0)
                    log.printf("Error in in BedInitDistrib, bedgrain(%d,%d,%d) = %lf\n", i, j, l, bedgrain[l][i][j]);
        }
}

}  // namespace

void suspinit() {
    const bool quiet = debugging == 'E';
    Log log;
    if (!quiet) {
        setMessage(" Initializing sediment conc.");
        setProgram(" In suspinit                ");
        log.write(" In suspinit\n\n");
    }
    log.printf("Shear in entrance: %lg \n",
               kWaterWeight * std::pow(avvelocity[1] / ManArray[0], 2.0) / std::pow(radius[1], 0.3333));
    copyBoundaryShear(1, ynumber);

    const int L = lnumber;
    for (int l = 1; l <= L; ++l)
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 1; j <= ynumber + 1; ++j)
                for (int k = 0; k <= znumber; ++k) conc[l][i][j][k] = 0.0;

    if (FlagBrelk >= 11 && FlagBrelk <= 13) {
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) bedshear[i][j] = roughnessLayerShear(i, j, FlagBrelk);
        copyBoundaryShear(2, ynumber);
    }

    const SedimentFormulaRow* formula = sedimentFormula();
    if (!formula) {
        log.close();
        failf(1, "Error in bed concentration calling - suspinit\n");
    }
    log.write(formula->line);
    if (formula->lineWithParameters)
        log.printf("with parameters: %lf %lf %lf\n", ConcFormCoeff, ConcFormTstar, ConcFormDstar);
    log.close();
    bedReferenceConcentration();

    Log after;
    after.write("Have calculated bed sediment concentration\n");
    inflowColumnFractions();
    for (int l = 1; l <= L; ++l)
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 2; j <= ynumber; ++j) columnProfile(after, l, i, j);
    after.printf("conc(1,2,2,2)=%e\n", conc[1][2][2][2]);

    shareInflowLoad(after, quiet);
    for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) {
                double sum = 0.0;
                for (int l = 1; l <= L; ++l) sum += conc[l][i][j][k];
                conc[0][i][j][k] = sum;
            }
    sumSideInflowCells();

    if (i_pointsource > 0) {
        const bool box = i2_pointsource > 0;
        for (int l = 1; l <= L; ++l)
            fillBox(l, i_pointsource, box ? i2_pointsource : i_pointsource, j_pointsource,
                    box ? j2_pointsource : j_pointsource, k_pointsource, box ? k2_pointsource : k_pointsource,
                    pointsource[l]);
    }
    for (int n = 0; n < AreaSourceNo; ++n) {
        const AreaSourceRecord& a = AreaSource[n];
        fillBox(a.size, a.i1, a.i2, a.j1, a.j2, a.k1, a.k2, a.value);
    }

    // The restart files overwrite what was computed; the line tells whether
    // any entry of conres or fracres was taken.
    long stored = 0;
    const int components = readConRes(&stored);
    after.write(stored > 0 ? "Have read from conres/fracres files \n" : "Have not read from conres/fracres files \n");
    if (components == kComponentsRead) after.write("Have read from compres.pre file \n");

    if (BedFlags[0] == 1 && L > 1) shieldsDistribution(after);
}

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

// Load of size l through the upstream face (kg/s).
double inflowLoad(int l) {
    double load = 0.0;
    for (int j = 2; j <= ynumber; ++j) {
        const double ex = m_vec_x[1][j][0], ey = m_vec_x[1][j][1];
        for (int k = 2; k <= znumber; ++k)
            load += (xvel[1][j][k] * ex + yvel[1][j][k] * ey) * m_ar_x[1][j][k] * conc[l][1][j][k];
    }
    return density * kWaterDensity * load;
}

// The cells outside an inflow opening (G 7) on the downstream or a side
// face, each with the interior cell it borders and the water (kg/s) that
// enters through their face; openings through the upstream face, the bed or
// the surface visit nothing.
template <typename Visit>
void sideInflowCells(const IORecord& r, Visit visit) {
    if (r.type != 0) return;
    const int X = xnumber, Y = ynumber;
    const int k1 = std::max(r.b1, 2), k2 = std::min(r.b2, znumber);
    for (int a = std::max(r.a1, 2); a <= r.a2; ++a)
        for (int k = k1; k <= k2; ++k) switch (r.side) {
            case -1:
                if (a <= Y) visit(X + 1, a, k, X, a, -flow1[X][a][k]);
                break;
            case 2:
                if (a <= X) visit(a, 1, k, a, 2, flow2[a][1][k]);
                break;
            case -2:
                if (a <= X) visit(a, Y + 1, k, a, Y, -flow2[a][Y][k]);
                break;
            default: break;
            }
}

bool anySideInflow() {
    bool any = false;
    for (int r = 1; r <= IONo; ++r)
        sideInflowCells(IO[r], [&any](int, int, int, int, int, double) { any = true; });
    return any;
}

// The cells of the side inflow openings take the profile of the column
// inside; the load (kg/s) that the water entering there carries.
double sideInflowLoad(int l) {
    double load = 0.0;
    for (int r = 1; r <= IONo; ++r)
        sideInflowCells(IO[r], [l, &load](int i, int j, int k, int ii, int jj, double q) {
            conc[l][i][j][k] = conc[l][ii][jj][k];
            load += std::max(q, 0.0) * conc[l][i][j][k];
        });
    return density * load;
}

void scaleSideInflow(int l, double f) {
    for (int r = 1; r <= IONo; ++r)
        sideInflowCells(IO[r], [l, f](int i, int j, int k, int, int, double) { conc[l][i][j][k] *= f; });
}

void sumSideInflow() {
    for (int r = 1; r <= IONo; ++r)
        sideInflowCells(IO[r], [](int i, int j, int k, int, int, double) {
            double sum = 0.0;
            for (int m = 1; m <= lnumber; ++m) sum += conc[m][i][j][k];
            conc[0][i][j][k] = sum;
        });
}

// A load that fills an inflow cell with more sediment than the cell holds
// (a volume fraction of all sizes above 1) is refused: too much for the
// water that carries it in.
void refuseOverfullInflow(Log& log, bool sides) {
    auto refuse = [&log](int i, int j, int k, double c) {
        log.close();
        failf(1,
              "Error in suspinit: the inflow load of I needs a volume fraction of %g of sediment in the inflow cell "
              "(%d,%d,%d), more than the cell holds: too much sediment for the water that carries it in\n",
              c, i, j, k);
    };
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k)
            if (conc[0][1][j][k] > 1.0) refuse(1, j, k, conc[0][1][j][k]);
    if (!sides) return;
    for (int r = 1; r <= IONo; ++r)
        sideInflowCells(IO[r], [&refuse](int i, int j, int k, int, int, double) {
            if (conc[0][i][j][k] > 1.0) refuse(i, j, k, conc[0][i][j][k]);
        });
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

    // The load enters with the water: through the upstream face and through
    // the inflow openings on the other faces, all scaled by one factor.
    const bool sides = anySideInflow();
    for (int l = 1; l <= L; ++l) {
        const double load = inflowLoad(l) + (sides ? sideInflowLoad(l) : 0.0);
        if (inflow[l] > 0.0 && !(load > 0.0)) {
            after.close();
            failf(1,
                  "Error in suspinit: the inflow of size %d (I, %g kg/s) has no water to enter with: no water "
                  "carrying sediment enters through the upstream face or an inflow opening of G 7\n",
                  l, inflow[l]);
        }
        const double f = inflow[l] / (load + 1e-30);
        if (!quiet) {
            after.printf("Initial bed material load is %e kg/s for size %lf meters\n", load, gsize[l]);
            after.write("Corr. between calc. and given inflow of sediments\n");
            after.printf("in upstream profile for l = %d is: %lg\n\n", l, f);
        }
        for (int i = 0; i <= 1; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) conc[l][i][j][k] *= f;
        if (sides) scaleSideInflow(l, f);
    }
    if (sides) sumSideInflow();

    for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) {
                double sum = 0.0;
                for (int l = 1; l <= L; ++l) sum += conc[l][i][j][k];
                conc[0][i][j][k] = sum;
            }
    refuseOverfullInflow(after, sides);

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

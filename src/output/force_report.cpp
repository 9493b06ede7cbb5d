// The force report `sumforce`: momentum and pressure balance of a reach
// taken as an orthogonal channel with the flow along x, the shear and
// pressure forces on the bed and in its roughness layer, the sediment
// discharge, and a longitudinal profile along one row of cells.
#include <cmath>
#include <cstdio>

#include "control/print_scan.h"
#include "control/state.h"
#include "control/constants.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "output/output.h"
#include "sediment/state.h"

namespace {

// Divided by the square root of the bed cell's kinen to give LamThick, e.g. kinen 1e-4 gives
// 2.1179e-5 / 0.01 = 2.1179e-3 m.
constexpr double kSublayer = 2.1179e-5;   // laminar sublayer thickness times sqrt(k) (m2/s)

// first..last are the rows summed over, profile is the row of the longitudinal profile, and
// sideWallLine tells whether the j = 2 wall force line is printed.
struct Rows {
    int first, last, profile;
    bool sideWallLine;
};

// The rows summed and profiled. K 2 values 3 to 5 set no side-wall flags,
// as 1 does, and are reported like it.
Rows rowsOf(int flagWall) {
    // Flag 2 sums and profiles the single row ynumber and prints the wall line.
    if (flagWall == 2) return {ynumber, ynumber, ynumber, true};
    // The other flags sum rows 2..ynumber and profile the middle row, e.g. ynumber 9 gives row 5;
    // the wall line is printed only for flag 0.
    return {2, ynumber, ynumber / 2 + 1, flagWall == 0};
}

double cellSpeed(int i, int j, int k) {
    const double u = xvel[i][j][k], v = yvel[i][j][k], w = zvel[i][j][k];
    // The 1e-20 keeps the speed above zero, so shearStress never divides by zero in a cell at
    // rest.
    return std::sqrt(u * u + v * v + w * w + 1e-20);
}

// Bed shear stress of cell k in x (Pa).
double shearStress(int i, int j, int k) { return kinen[i][j][k] * sqcmyrho * xvel[i][j][k] / cellSpeed(i, j, k); }

// Sediment discharge of the cells k = 2..znumber of column (i, j) (kg/s per m).
double sedimentDischarge(int i, int j) {
    double q = 0.0;
    // Only conc[1] is used; dividing by twice m_dist_y turns the cell's discharge into one per
    // metre of width.
    for (int k = 2; k <= znumber; ++k) q += conc[1][i][j][k] * density * flow1[i][j][k] / (2.0 * m_dist_y[i][j][k]);
    return q;
}

// The walk up through the roughness layer of a column.
struct LayerWalk {
    // stop is the first cell whose centre lies above the layer (at most znumber). The other fields
    // are summed over the cells below it.
    int stop = 2;
    double drag = 0.0, kinenHeight = 0.0, height = 0.0;
};

// Drag of the roughness elements in cell k of height 2h whose centre lies zc
// above the bed (N).
double layerDrag(double q, double h, double area, double ks, double zc) {
    const double p = ParamBrelk;
    switch (FlagBrelk) {
        case 11:
        case 13:
            // The drag falls linearly to zero at the layer top zc = ks. The 1e-30 keeps a zero ks
            // from dividing by zero, and the (1 - p) factor applies to flags 11 and 13 only.
            return 2.0 * q * h * area / (ks + 1e-30) * (1.0 - p) * (1.0 - zc / (ks + 1e-30));
        case 12:
            return 2.0 * q * h * area / (p * ks + 1e-30) * (1.0 - zc / (p * ks + 1e-30));
        default:
            return 0.0;
    }
}

LayerWalk walkLayer(int i, int j) {
    LayerWalk w;
    const double ks = Xks[i][j], area = m_armap[i][j];
    // The layer height matches the one layerDrag uses for flag 12.
    const double layer = FlagBrelk == 12 ? ParamBrelk * ks : ks;
    double zc = 0.0;
    int k = 2;
    for (; k < znumber; ++k) {
        const double h = m_dist_z[i][j][k];
        // zc is advanced by half heights, first to the cell centre and then after the test to its
        // top. With ks 0.09 and h 0.02, the centres are 0.02, 0.06 and 0.10, so the walk stops at
        // k = 4.
        zc += h;
        if (zc > layer) break;
        const double u = xvel[i][j][k];
        // |u|·u keeps the sign of u, so drag against the flow counts negative.
        const double d = layerDrag(0.5 * kWaterDensity * std::fabs(u) * u, h, area, ks, zc);
        // The bed cell's drag counts only with flag 13; its kinen and height are always summed.
        if (k != 2 || FlagBrelk == 13) w.drag += d;
        w.kinenHeight += kinen[i][j][k] * h;
        w.height += h;
        zc += h;
    }
    w.stop = k;
    return w;
}

}  // namespace

bool writeForceReport() {
    const Rows rows = rowsOf(FlagWall);
    // The number of rows summed, used to turn the sediment sums into values per row.
    const int nj = rows.last - rows.first + 1;

    double areaUp = 0.0, presUp = 0.0, presDown = 0.0, momUp = 0.0, momDown = 0.0;
    // Sums over the inflow face i = 2 and the outflow face i = xnumber of the x-face areas.
    for (int j = rows.first; j <= rows.last; ++j)
        for (int k = 2; k <= znumber; ++k) {
            areaUp += m_ar_x[2][j][k];
            presUp += Pres[2][j][k] * m_ar_x[2][j][k];
            presDown += Pres[xnumber][j][k] * m_ar_x[xnumber][j][k];
            momUp += kWaterDensity * xvel[2][j][k] * xvel[2][j][k] * m_ar_x[2][j][k];
            momDown += kWaterDensity * xvel[xnumber][j][k] * xvel[xnumber][j][k] * m_ar_x[xnumber][j][k];
        }
    // The net x force on the reach: inflowing momentum and pressure minus outflowing.
    const double sum = momUp + presUp - presDown - momDown;

    double wall = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int k = 2; k <= znumber; ++k) {
            const double u = xvel[i][2][k], w = zvel[i][2][k];
            // The shear on wall j = 2 takes its direction from the x share of the speed in the x-z
            // plane only.
            wall += kinen[i][2][k] * sqcmyrho * m_ar_y[i][2][k] * u / std::sqrt(u * u + w * w + 1e-20);
        }

    double areaBed = 0.0, bed = 0.0, kMax = 0.0, pres1 = 0.0, pres2 = 0.0, maxK = 0.0, drag = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = rows.first; j <= rows.last; ++j) {
            const double area = m_armap[i][j];
            areaBed += area;
            const double fb = shearStress(i, j, 2) * area;
            bed += fb;
            kMax = std::fmax(kMax, kinen[i][j][2]);
            // The x-projection of the bed face, its z-face area times the x part of its normal.
            const double ax = m_ar_z[i][j][2] * m_vec_z[i][j][2][0];
            const double p2 = Pres[i][j][2], p3 = Pres[i][j][3];
            const double h2 = m_dist_z[i][j][2], h3 = m_dist_z[i][j][3];
            // Equal heights give r = 1.5, so pres2 uses 1.5·p2 − 0.5·p3, extending the pressure
            // trend from cell 3 through cell 2 toward the bed.
            const double r = (h3 + 2.0 * h2) / (2.0 * h2);
            pres1 += ax * p2;
            pres2 += ax * (p2 * r - (r - 1.0) * p3);
            if (FlagBrelk > 0) {
                const LayerWalk w = walkLayer(i, j);
                const double fs = shearStress(i, j, w.stop) * area;
                // Takes whichever force, at the bed cell or at the first cell above the layer, is
                // larger in magnitude and keeps its sign.
                maxK += std::fabs(fb) < std::fabs(fs) ? fs : fb;
                drag += w.drag;
            }
        }

    double qSum = 0.0, qMax = 0.0;
    for (int i = 2; i <= xnumber; ++i) {
        double q = 0.0;
        // q is the discharge through cross-section i summed over the rows, and qMax is the largest
        // such section.
        for (int j = rows.first; j <= rows.last; ++j) q += sedimentDischarge(i, j);
        qSum += q;
        qMax = std::fmax(qMax, q);
    }

    FILE* fp = std::fopen("sumforce", "w");
    if (!fp) failOpen("sumforce");
    // The 1e-30 keeps an empty bed area from dividing by zero.
    const double avgBed = bed / (areaBed + 1e-30), avgPres = pres1 / (areaBed + 1e-30), avgSum = sum / (areaBed + 1e-30);
    // For example, xnumber 11 and 5 rows give qSum / 10 / 5.
    const double qAverage = qSum / (xnumber - 1) / nj, qLargest = qMax / nj;
    PrintScan scan("sumforce");
    {
        // A line that is not printed is passed to the scan as zero.
        const double none = 0.0;  // a line that is not printed
        const struct {
            const char* name;
            double value;
        } totals[] = {{"areaBed", areaBed}, {"areaUp", areaUp}, {"presUp", presUp}, {"presDown", presDown},
                      {"momUp", momUp}, {"momDown", momDown}, {"sum", sum}, {"wall", rows.sideWallLine ? wall : none},
                      {"bed", bed}, {"pres1", pres1}, {"pres2", pres2}, {"maxK", FlagBrelk > 0 ? maxK : none},
                      {"drag", FlagBrelk > 0 ? drag : none}, {"average bed shear", avgBed},
                      {"average pressure force", avgPres}, {"average total", avgSum}, {"kMax", kMax * sqcmyrho},
                      {"average Qs", qAverage}, {"largest Qs", qLargest}};
        for (const auto& t : totals) scan.finite(t.value, t.name);
    }
    std::fprintf(fp, "Area of the bed: %lf m2\n", areaBed);
    std::fprintf(fp, "Area of the upstream cross-section: %lf m2\n", areaUp);
    std::fprintf(fp, "Forces in Newton, assuming orthogonal grid and flow in x-direction\n");
    std::fprintf(fp, "Pressure: upstream: %lf N, downstream: %lf N\n", presUp, presDown);
    std::fprintf(fp, "Momentum: upstream: %lf N, downstream: %lf N, Sum: %lf N\n", momUp, momDown, sum);
    if (rows.sideWallLine) std::fprintf(fp, "Side wall shear force, wall j=2: %lf N\n", wall);
    std::fprintf(fp, "Bedshear-force: %lf N, Pressure force on dunes: %lf %lf N\n", bed, pres1, pres2);
    if (FlagBrelk > 0) std::fprintf(fp, "Brelk-bedshear forces: Max. kinen: %lf N, Drag: %lf N\n", maxK, drag);
    std::fprintf(fp, "Average stresses (Pa): bed shear, pressure force, total %lf %lf %lf\n", avgBed, avgPres, avgSum);
    // kinen times sqcmyrho is a stress, as in shearStress.
    std::fprintf(fp, "Maximum bed shear stress at any one bed cell: %lf Pa\n", kMax * sqcmyrho);
    std::fprintf(fp, "Sediment discharge (kg/s/m), Average: %lf, Max: %lf\n", qAverage, qLargest);

    const int jp = rows.profile;
    if (FlagBrelk <= 0) {
        std::fprintf(fp,
                     "Longitudinal profile at cell j=%d, X-value, Bedlevel, Waterlevel, Shearforce (Pa), Pressureforce "
                     "(Pa), Velocity (m/s), LamThick (m), Qs\n",
                     jp);
    } else {
        std::fprintf(fp, "Longitudinal profile at cell j=%d:\n", jp);
        std::fprintf(fp,
                     "X-value, Bedlevel, Waterlevel, Shearforce (Pa), Shearforce-MaxK (Pa), Shearforce-AvgK (Pa), "
                     "Shearforce-Drag (Pa), Pressureforce (N), Velocity (m/s), LamThick (m), Qs (kg/s/m)\n");
    }
    // The columns of a profile line (the three of the roughness layer in the
    // middle only with it), by the names of the header.
    const char* const kColumns[] = {"X-value",         "Bedlevel",        "Waterlevel",      "Shearforce",
                                    "Shearforce-MaxK", "Shearforce-AvgK", "Shearforce-Drag", "Pressureforce",
                                    "Velocity",        "LamThick",        "Qs"};
    for (int i = 2; i <= xnumber; ++i) {
        // x and both levels are the means of nodes i-1 and i on the profile row.
        const double x = 0.5 * (xval[i][jp] + xval[i - 1][jp]);
        const double bedLevel = 0.5 * (zval[i - 1][jp][1] + zval[i][jp][1]);
        const double waterLevel = 0.5 * (zval[i - 1][jp][znumber] + zval[i][jp][znumber]);
        const double s = shearStress(i, jp, 2), presTerm = m_vec_z[i][jp][2][0] * Pres[i][jp][2];
        const double lam = kSublayer / std::sqrt(kinen[i][jp][2]);
        // These stay zero without a roughness layer, and are still scanned.
        double layer[3] = {0.0, 0.0, 0.0};
        if (FlagBrelk > 0) {
            const LayerWalk w = walkLayer(i, jp);
            const double ss = shearStress(i, jp, w.stop);
            // The shear at the larger-magnitude cell, the layer's height-weighted kinen as a
            // stress, and the drag per bed area. The 1e-20 covers an empty layer.
            layer[0] = std::fabs(s) < std::fabs(ss) ? ss : s;
            layer[1] = sqcmyrho * w.kinenHeight / (w.height + 1e-20);
            layer[2] = w.drag / (m_armap[i][jp] + 1e-20);
        }
        const double line[11] = {x,        bedLevel, waterLevel,     s,   layer[0],  layer[1],
                                 layer[2], presTerm, xvel[i][jp][2], lam, sedimentDischarge(i, jp)};
        // All 11 columns are scanned, including those the short line leaves out.
        for (int c = 0; c < 11; ++c) scan.finite(line[c], kColumns[c], i, jp);
        if (FlagBrelk <= 0)
            std::fprintf(fp, "%lf %lf %lf %lg %lg %lf %lg", x, bedLevel, waterLevel, s, presTerm, line[8], lam);
        else
            std::fprintf(fp, "%lf %lf %lf %lg %lg %lg %lg %lg %lf %lg", x, bedLevel, waterLevel, s, layer[0], layer[1],
                         layer[2], presTerm, line[8], lam);
        // Qs ends both kinds of line.
        std::fprintf(fp, " %lg\n", line[10]);
    }
    closeWritten(fp, "sumforce");
    setMessage("have written 'sumforce' file  ");
    return true;
}

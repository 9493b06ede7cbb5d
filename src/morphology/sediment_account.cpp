// The sediment continuity account of a transient morphology call: the
// volumes that came in and went out through the upstream, downstream and
// side faces, stayed suspended and went into the bed layers, compared
// with the bed volume the grid moved; the section fluxes of G 21; the bed
// movements at the end and the inactive layer along the middle row
// (`bedfrac.new`). The fluxes and the suspension are those of the cells the
// road solves: the whole water column, or the bed cells where the bed layer
// is solved alone (the cells above keep their values and take no part).
#include <cmath>
#include <cstdio>

#include "control/log.h"
#include "control/whole_file.h"
#include "control/state.h"
#include "equations/cell_exchange.h"
#include "flow3d/state.h"
#include "grid/joint_corners.h"
#include "grid/state.h"
#include "morphology/state.h"
#include "morphology/tsc_steps.h"
#include "sediment/state.h"

namespace {

// Volume of fraction l in a bed layer (grains, no water): the layer's
// thickness times the fraction's share over the open bed columns.
double layerVolume(const FieldArray<double, 3>& layer, int l) {
    double sum = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            if (OBlok[i][j][2] == 1) sum += layer[l][i][j] * layer[0][i][j] * m_armap[i][j] * ConvCoef;
    return sum;
}

// Suspended volume of fraction l over the open interior cells of the
// levels 2..top.
double suspendedVolume(int l, int top) {
    double sum = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= top; ++k)
                if (OBlok[i][j][k] == 1) sum += conc[l][i][j][k] * 2.0 * m_armap[i][j] * m_dist_z[i][j][k];
    return sum;
}

// Sum of a node value over the four corner nodes of column (i, j), on a
// multi-block grid the nodes the cell stands on across the block joints.
template <typename NodeValue>
double cornerSum(const NodeValue& node, int i, int j) {
    if (MBNo > 0) {
        auto at = [&](int di, int dj) {
            const geometry::NodeColumn n = jointcorners::cornerNode(i, j, di, dj);
            return node(n.i, n.j);
        };
        return at(0, 0) + at(-1, 0) + at(0, -1) + at(-1, -1);
    }
    return node(i, j) + node(i - 1, j) + node(i, j - 1) + node(i - 1, j - 1);
}


// Sediment volume of fraction l through the side faces j 1 and ynumber of
// the levels 2..top over the step (grains, m3), added to `in` and `out` by
// the direction of each face flux: what enters carries the concentration of
// the cell outside, what leaves that of the cell inside. A side face of a
// block joint is no opening of the domain.
void sideFluxes(int l, int top, double& in, double& out) {
    const int Y = ynumber;
    const bool joints = MBNo > 0;
    const auto c = conc[l];
    for (int i = 2; i <= xnumber; ++i) {
        const bool lowJoint = joints && Pj1MultiBlock[i][0] != 0;
        const bool highJoint = joints && Pj2MultiBlock[i][0] != 0;
        for (int k = 2; k <= top; ++k) {
            if (!lowJoint) {
                const double F = flow2[i][1][k];
                if (F > 0.0) in += F * c[i][1][k] * 0.001 * TimeStep;
                if (F < 0.0) out -= F * c[i][2][k] * 0.001 * TimeStep;
            }
            if (!highJoint) {
                const double F = flow2[i][Y][k];
                if (F > 0.0) out += F * c[i][Y][k] * 0.001 * TimeStep;
                if (F < 0.0) in -= F * c[i][Y + 1][k] * 0.001 * TimeStep;
            }
        }
    }
}

// Sediment volume of fraction l that the cells of levels 2..top passed on
// besides their couplings over the step (grains, m3): under the moving
// surface, what the water as a whole does not balance leaves or enters
// through the top cells' surfaces at their own concentration
// (passedOnBesides). Added to `out`, or to `in` where it enters.
void surfaceFluxes(int l, int top, double& in, double& out) {
    if (passedOnBesides.empty()) return;
    const auto c = conc[l];
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= top; ++k) {
                if (OBlok[i][j][k] == 0) continue;
                const double q = passedOnBesides[CellExchange::index(i, j, k)] * c[i][j][k] * TimeStep;
                if (q > 0.0) out += q;
                if (q < 0.0) in -= q;
            }
}

// Sediment volume of fraction l through the upstream and the downstream
// face of the levels 2..top over the step (grains, m3), and through the
// side faces. The outflow carries the concentration of the last interior
// cell.
void endFluxes(int l, int top) {
    double in = 0.0, out = 0.0;
    for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= top; ++k) {
            in += flow1[1][j][k] * conc[l][1][j][k] * 0.001 * TimeStep;
            out += flow1[xnumber][j][k] * conc[l][xnumber][j][k] * 0.001 * TimeStep;
        }
    sideFluxes(l, top, in, out);
    surfaceFluxes(l, top, in, out);
    tscIn[l] += in;
    tscOut[l] += out;
}

// The water-mass flux times the concentration of cell p through the face of
// the section record r, all fractions.
double sectionFlux(const PrintConcRecord& r) {
    const int p = r.plane;
    double sum = 0.0;
    for (int l = 1; l <= lnumber; ++l) {
        const auto c = conc[l];
        for (int a = r.first1; a <= r.last1; ++a)
            for (int b = r.first2; b <= r.last2; ++b) switch (r.direction) {
                case 1: sum += c[p][a][b] * flow1[p][a][b]; break;
                case -1: sum += c[p][a][b] * flow1[p - 1][a][b]; break;
                case 2: sum += c[a][p][b] * flow2[a][p][b]; break;
                case -2: sum += c[a][p][b] * flow2[a][p - 1][b]; break;
                case 3: sum += c[a][b][p] * flow3[a][b][p]; break;
                case -3: sum += c[a][b][p] * flow3[a][b][p - 1]; break;
                default: break;
                }
    }
    return sum;
}

void report(const char* header) {
    const double dIn = SumFlux1 - SumFlux1Prev, dOut = SumFlux2 - SumFlux2Prev, dSusp = SumSusp - SumSuspPrev;
    Log log;
    log.printf("Time: %lf seconds\n", stime);
    log.printf("%lld %s\n", global_iter, header);
    log.printf("Dt:   %le %le %le %le %le %le %le\n", dIn, dOut, dSusp, Bmove, DtBed, dOut - dIn + dSusp + Bmove,
               Bmove - DtBed);
    log.printf("Sum: %le %le %le %le %le %le %le\n", SumFlux1, SumFlux2, SumSusp, Sumfluxbed, SumBed,
               (SumFlux2 - SumFlux1) + (SumSusp - SuspInit) + Sumfluxbed, Sumfluxbed - SumBed);
    log.write("Grain size breakdown: (m3, no water)\n");
    log.write("Size: Inflow  Outflow  LayerActive  LayerInac. Suspended  Defect\n");
    for (int l = 1; l <= lnumber; ++l)
        log.printf("%d  %le %le %le %le %le %le\n", l, tscIn[l], tscOut[l], tscAct[l], tscInact[l], tscSusp[l],
                   tscIn[l] - tscOut[l] - tscSusp[l] + tscS0[l] - tscAct[l] - tscInact[l]);
    for (int r = 0; r < PrintConcNo; ++r) log.printf("Flux %d = %lf\n", r + 1, PrintConc[r].flux * density);
}

}  // namespace

double bedVolume() {
    const auto bed = [](int a, int b) { return zval[a][b][0]; };
    const auto original = [](int a, int b) { return Surfaces[0][a][b]; };
    double sum = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            if (OBlok[i][j][2] == 1) sum += 0.25 * m_armap[i][j] * (cornerSum(bed, i, j) - cornerSum(original, i, j));
    return sum;
}

void tscAccountReset() {
    for (int l = 0; l < kFractionTable; ++l)
        tscIn[l] = tscOut[l] = tscA0[l] = tscI0[l] = tscAct[l] = tscInact[l] = tscS0[l] = tscSusp[l] = 0.0;
    SumFlux1 = SumFlux2 = SumSusp = SuspInit = 0.0;
    Bmove = Sumfluxbed = SumBed = DtBed = 0.0;
    SumFlux1Prev = SumFlux2Prev = SumSuspPrev = 0.0;
}

void tscAccountStart(const AccountScope& scope) {
    double suspended = 0.0;
    for (int l = 1; l <= lnumber; ++l) {
        tscA0[l] = layerVolume(bedgrain, l);
        tscI0[l] = layerVolume(BedGrainOriginal, l);
        tscS0[l] = suspendedVolume(l, scope.top);
        suspended += tscS0[l];
    }
    SuspInit = suspended / ConvCoef;
    SumSuspPrev = SuspInit;
}

void tscAccountFluxes(const AccountScope& scope) {
    for (int l = 1; l <= lnumber; ++l) endFluxes(l, scope.top);
}

bool tscSuspensionWithinOne() {
    for (int l = 1; l <= lnumber; ++l)
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) {
                    const double c = conc[l][i][j][k];
                    if (c <= 1.0) continue;
                    Log log;
                    log.printf("Error in TSC: the volume fraction of size %d in cell (%d,%d,%d) is %e after the "
                               "sweeps of time step %lld, more sediment than the cell holds\n",
                               l, i, j, k, c, static_cast<long long>(global_iter) + 1);
                    log.close();
                    setMessage("Error in sediment concentration");
                    noteNumericalFailure();
                    return false;
                }
    return true;
}

void tscAccountStep(const AccountScope& scope) {
    double in = 0.0, out = 0.0, suspended = 0.0;
    for (int l = 1; l <= lnumber; ++l) {
        tscAct[l] = layerVolume(bedgrain, l) - tscA0[l];
        tscInact[l] = layerVolume(BedGrainOriginal, l) - tscI0[l];
        tscSusp[l] = suspendedVolume(l, scope.top);
        in += tscIn[l];
        out += tscOut[l];
        suspended += tscSusp[l];
    }
    SumFlux1Prev = SumFlux1;
    SumFlux2Prev = SumFlux2;
    SumFlux1 = in / ConvCoef;
    SumFlux2 = out / ConvCoef;
    SumSusp = suspended / ConvCoef;

    double moved = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            if (OBlok[i][j][2] == 1) moved += bedlevchange[0][i][j] * m_armap[i][j];
    Bmove = moved;
    Sumfluxbed += Bmove;
    const double B = bedVolume();
    DtBed = B - SumBed;
    SumBed = B;

    for (int r = 0; r < PrintConcNo; ++r) PrintConc[r].flux = sectionFlux(PrintConc[r]);

    if (FlagPrint == 0 || global_iter == tscSteps - 1) report(scope.header);
    SumSuspPrev = SumSusp;
}

void tscEndBedMoves(Log& log) {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            if (std::fabs(BedMove[i][j]) > 1e-5) log.printf("BedMove(%d,%d) = %e meters\n", i, j, BedMove[i][j]);
    log.printf("Time: %lf seconds\n", stime);
}

void tscEndTotalChange(Log& log) {
    double total = 0.0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) total += BedMove[i][j] * m_armap[i][j];
    log.printf("Total change in bed levels: %e qubic meters\n", total);
}

void tscBedFracFile() {
    WholeFile out("bedfrac.new");
    const int jm = ynumber / 2 + 1;
    auto lines = [&out, jm] {
        FILE* fp = out.file();
        for (int i = 2; i <= xnumber; ++i) {
            if (!out.finite(xval[i][jm], "xval", i, jm)) return;
            for (int l = 0; l <= lnumber; ++l)
                if (!out.finite(BedGrainOriginal[l][i][jm], "BedGrainOriginal", l, i, jm)) return;
            std::fprintf(fp, "%d %lf", i, xval[i][jm]);
            for (int l = 0; l <= lnumber; ++l) std::fprintf(fp, " %lf", BedGrainOriginal[l][i][jm]);
            std::fprintf(fp, "\n");
        }
    };
    if (out.file()) lines();
    const FileOutcome outcome = out.commit();
    if (!fileDone(outcome)) failFile("bedfrac.new", outcome);
}

// Bed-level update: the bed change of every bed cell is spread over its four
// corner nodes within the erodible depth and the room below the surface, the
// node columns follow, the sand slides and the smoothing act, and the
// pressure is shifted or the change logged before the geometry is rebuilt.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/constants.h"
#include "control/log.h"
#include "control/print_scan.h"
#include "control/state.h"
#include "control/run_modes.h"
#include "control/whole_file.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "grid/grid.h"
#include "grid/geometry.h"
#include "grid/joint_corners.h"
#include "grid/state.h"
#include "morphology/morphology.h"
#include "morphology/slides.h"
#include "morphology/state.h"
#include "output/state.h"
#include "sediment/state.h"

namespace {

// Corner nodes of bed cell (i, j) in the order of the spreading, and for
// each the three other cells around it.
struct Corner {
    int di, dj;
    int other[3][2];
};
constexpr Corner kCorners[4] = {
    {0, 0, {{1, 0}, {0, 1}, {1, 1}}},
    {0, -1, {{0, -1}, {1, -1}, {1, 0}}},
    {-1, -1, {{-1, -1}, {0, -1}, {-1, 0}}},
    {-1, 0, {{-1, 0}, {-1, 1}, {0, 1}}},
};

bool interiorOpen(int i, int j) { return i >= 2 && i <= xnumber && j >= 2 && j <= ynumber && OBlok[i][j][2] == 1; }

// The spreading of one cell's change dz over its corners. A corner node's
// move raises the bed of every open cell around it; it counts for this cell
// by its worth, a quarter of the open bed area around the node over the
// cell's area (1/(4 w) with the area weights), as the bed volume sums it.
// What the corners have placed is measured so, in metres over the cell.
struct CellSpread {
    int ni[4], nj[4];
    double w[4], worth[4], move[4] = {0, 0, 0, 0}, limit[4];
    double W = 0.0;
    double target = 0.0;  // the change of the unlimited spread, w dz W / (sum of w) at every corner
    double rest = 0.0;    // target less what is placed
    double placed() const {
        return worth[0] * move[0] + worth[1] * move[1] + worth[2] * move[2] + worth[3] * move[3];
    }
};

// Area weights of the four corners, then the variant of Flag1BedChange on
// grids without blocked boxes. On a multi-block grid (`joints`) a joint-row
// cell stands with its low corners on the host column's wall, and a node's
// open area is that of the cells that stand on it.
void cornerWeights(int i, int j, CellSpread& s, const jointcorners::NodeAreas* joints) {
    const double A = m_armap[i][j];
    for (int n = 0; n < 4; ++n) {
        double sum = A;
        if (joints) {
            const geometry::NodeColumn c = jointcorners::cornerNode(i, j, kCorners[n].di, kCorners[n].dj);
            s.ni[n] = c.i;
            s.nj[n] = c.j;
            sum = joints->at(c) + (interiorOpen(i, j) ? 0.0 : A);
        } else {
            s.ni[n] = i + kCorners[n].di;
            s.nj[n] = j + kCorners[n].dj;
            for (const auto& o : kCorners[n].other)
                if (interiorOpen(i + o[0], j + o[1])) sum += m_armap[i + o[0]][j + o[1]];
        }
        s.w[n] = sum > 0.0 ? A / sum : 0.0;
        s.worth[n] = A > 0.0 ? 0.25 * sum / A : 0.0;
        s.W += s.w[n];
    }
    if (OutBlockNo != 0) return;
    if (Flag1BedChange == 1) {
        for (double& w : s.w) w = s.W / 4;
    } else if (Flag1BedChange == 2) {
        for (double& w : s.w) w = 0.25;
    } else if (Flag1BedChange == 3) {
        double xc = 0.0, yc = 0.0;
        for (int n = 0; n < 4; ++n) {
            xc += 0.25 * xval[s.ni[n]][s.nj[n]];
            yc += 0.25 * yval[s.ni[n]][s.nj[n]];
        }
        const double u = xvel[i][j][2], v = yvel[i][j][2];
        const double speed = std::sqrt(u * u + v * v) + 1e-20;
        double sum = 0.0;
        for (int n = 0; n < 4; ++n) {
            const double dx = xval[s.ni[n]][s.nj[n]] - xc, dy = yval[s.ni[n]][s.nj[n]] - yc;
            const double len = std::sqrt(dx * dx + dy * dy) + 1e-20;
            const double c = (u / speed) * (dx / len) + (v / speed) * (dy / len);
            if (c > 0.0) s.w[n] *= 1.0 + c;
            sum += s.w[n];
        }
        for (double& w : s.w) w *= s.W / (sum + 1e-30);
    }
}

// The change the corners could not take: one report per cell.
void reportRest(int i, int j, const CellSpread& s) {
    ++bedChangeRests;
    Log log;
    log.printf("Error in bed change, i,j,rest = %d %d %lf\n", i, j, s.rest);
    for (int n = 0; n < 4; ++n) log.printf("move, factor, minmove = %lf %lf %lf\n", s.move[n], s.w[n], s.limit[n]);
}

// A deposit that the surface limit kept out of the bed: counted, and the
// first such cell kept for the driver's failure line.
void noteDepositRest(int i, int j) {
    if (bedDepositRests++ > 0) return;
    bedDepositRestI = i;
    bedDepositRestJ = j;
}

// A move bounded by the corner's limit (erosion: above -limit; deposition:
// below +limit).
double bounded(double m, double limit, bool erosion) { return erosion ? std::max(m, -limit) : std::min(m, limit); }

// The spreading: the corners' moves in proportion to their weights add up to
// W dz, each bounded by its limit; what the bounded corners could not take
// goes to the others, each in proportion to its weight, so much that it
// would all be placed unless a further corner reaches its limit. The first
// placement is the first of the NoLoopBedchange iterations. The rest is what
// no corner could take.
void spread(CellSpread& s, double dz, bool erosion) {
    double sumW = 0.0;
    for (double w : s.w) sumW += w;
    const double scale = sumW > 0.0 ? s.W / sumW : 0.0;  // 1 but where a variant's weights add up to less
    s.target = 0.0;
    for (int n = 0; n < 4; ++n) s.target += s.worth[n] * s.w[n] * scale * dz;
    s.rest = s.target;
    if (NoLoopBedchange < 1) return;
    for (int n = 0; n < 4; ++n) s.move[n] = bounded(s.w[n] * scale * dz, s.limit[n], erosion);
    s.rest = s.target - s.placed();
    for (int it = 1; it < NoLoopBedchange; ++it) {
        if (erosion ? std::fabs(s.rest) < 1e-10 : s.rest < 1e-10) break;
        double room = 0.0;  // what the corners below their limits place per unit of increment
        for (int n = 0; n < 4; ++n)
            if (erosion ? s.move[n] > -s.limit[n] : s.move[n] < s.limit[n]) room += s.w[n] * s.worth[n];
        if (!(room > 0.0)) break;
        const double step = s.rest / room;
        for (int n = 0; n < 4; ++n) s.move[n] = bounded(s.move[n] + s.w[n] * step, s.limit[n], erosion);
        s.rest = s.target - s.placed();
    }
}

void spreadCell(int i, int j, const jointcorners::NodeAreas* joints) {
    CellSpread s;
    cornerWeights(i, j, s, joints);
    const double dz = bedlevchange[0][i][j];
    if (dz < 0.0) {
        for (int n = 0; n < 4; ++n) s.limit[n] = std::max(zval[s.ni[n]][s.nj[n]][0] - Surfaces[3][s.ni[n]][s.nj[n]], 0.0);
        spread(s, dz, true);
        if (std::fabs(s.rest) > 1e-10) reportRest(i, j, s);
    } else {
        // With or without solid boxes a deposit stops short of the surface.
        for (int n = 0; n < 4; ++n) {
            const double* z = &zval[s.ni[n]][s.nj[n]][0];
            s.limit[n] = std::max(z[znumber] - z[0] - TSCMinDepth, 0.0);
        }
        spread(s, dz, false);
        if (s.rest > 1e-10) {
            if (Flag2BedChange == 1) {
                // Beyond the limits, by the weights.
                double all = 0.0;
                for (int n = 0; n < 4; ++n) all += s.w[n] * s.worth[n];
                if (all > 0.0)
                    for (int n = 0; n < 4; ++n) s.move[n] += s.w[n] * s.rest / all;
            } else {
                // Deposition without room is reported as erosion without depth is.
                reportRest(i, j, s);
                noteDepositRest(i, j);
            }
        }
    }
    for (int n = 0; n < 4; ++n) {
        const int a = s.ni[n], b = s.nj[n];
        zval[a][b][0] += s.move[n];
        Surfaces[1][a][b] += s.move[n];
        if (OutBlockNo == 0)
            stretchColumnToTarget(a, b, znumber);
        else
            UpdateGridVerticalBed(a, b);
    }
}

// Migration time of the bed forms of cell (i, j).
double bedFormTime(int i, int j) {
    const double H = geometry::columnDepth(i, j);
    const double h = 2.0 * m_dist_z[i][j][2];
    const double q = conc[0][i][j][2] * h * std::hypot(xvel[i][j][2], yvel[i][j][2]) / ConvCoef;
    return 0.5 * Bedformheight[i][j] * 7.3 * H / (q + 1e-10);
}

// Exchange between node p and node o of one edge, beside the cells c1, c2.
void smoothEdge(int pi, int pj, int oi, int oj, int c1i, int c1j, int c2i, int c2j) {
    const double ap = slides::nodeOpenArea(pi, pj), ao = slides::nodeOpenArea(oi, oj);
    if (!(ap + ao > 0.0)) return;  // no open cell around either node
    const double T = std::max(0.5 * (bedFormTime(c1i, c1j) + bedFormTime(c2i, c2j)), 20.0 * TimeStep);
    const double d = TimeStep * ParamBedSmooth / T * (zval[pi][pj][1] - zval[oi][oj][1]);
    const double f = ap / (ao + ap);
    zval[pi][pj][0] -= d * (1.0 - f);
    Surfaces[1][pi][pj] -= d * (1.0 - f);
    stretchColumnToTarget(pi, pj, slides::fixedTop(pi, pj));
    zval[oi][oj][0] += d * f;
    Surfaces[1][oi][oj] += d * f;
    stretchColumnToTarget(oi, oj, slides::fixedTop(oi, oj));
}

void smoothBed() {
    for (int i = 2; i <= xnumber - 1; ++i)
        for (int j = 2; j <= ynumber - 1; ++j) smoothEdge(i, j, i, j - 1, i, j, i + 1, j);
    // Node lines i-1 and i of a joint row belong to two blocks: no edge joins them.
    for (int i = 2; i <= xnumber - 1; ++i)
        if (geometry::blocksJoinedAtRow(i) == 0)
            for (int j = 2; j <= ynumber - 1; ++j) smoothEdge(i, j, i - 1, j, i, j, i, j + 1);
}

// The hydrostatic part of the pressure follows the moved bed (geometry of
// before the update).
void shiftPressure() {
    if (znumber <= 1) return;
    for (int i = 2; i <= xnumber - 1; ++i)
        for (int j = 2; j <= ynumber - 1; ++j) {
            const double H2 = 0.5 * geometry::columnDepth(i, j);
            if (!(H2 > 0.0)) continue;  // a column without depth has no pressure to shift
            double s = 2.0 * m_dist_z[i][j][znumber];
            for (int k = znumber; k >= 2; --k) {
                Pres[i][j][k] -= bedlevchange[0][i][j] * kWaterWeight * s / H2;
                s += m_dist_z[i][j][k] + m_dist_z[i][j][k - 1];
            }
        }
}

// Appends this update's block to `loggfil`, all or nothing: the blocks
// before it and the new one replace the file only when complete, so that a
// crash or a full disk leaves no half block for a later replay. The log is
// written after a numerical failure too (it records the bed as it moved).
// The run's first block starts the file anew from the bed history that the
// start-up replayed (`loggfil.pre`, none without it): the log then holds the
// whole history whether the user renamed the earlier log or copied it, and
// no block of another run or twice.
FileOutcome writeLogBlock() {
    WholeFile out("loggfil", AfterFailure::Write);
    if (bedLogStarted)
        out.keepOldText();
    else if (FILE* fp = out.file())
        std::fwrite(replayedBedLog.data(), 1, replayedBedLog.size(), fp);
    if (FILE* fp = out.file()) {
        const Span I{2, xnumber}, J{2, ynumber};
        PrintScan scan("loggfil");
        scan.finite(stime, "stime");
        scan.field("bedlevchange", bedlevchange, {0, 0}, I, J).field("bedgrain", bedgrain, {1, lnumber}, I, J);
        std::fprintf(fp, "T  %lf seconds\n\n", stime);
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                std::fprintf(fp, "a %4d %4d %9.6lf ", i, j, bedlevchange[0][i][j]);
                for (int l = 1; l <= lnumber; ++l) std::fprintf(fp, "%5.3lf ", bedgrain[l][i][j]);
                std::fprintf(fp, "\n");
            }
        std::fprintf(fp, "\n\n");
    }
    const FileOutcome outcome = out.commit();
    if (fileDone(outcome)) bedLogStarted = true;
    return outcome;
}

}  // namespace

void bedchange() {
    // A step that moved the bed already (a second B without an S between, a
    // B after a transient S or after the replay) is applied again as a
    // further step of the same rates, and said so. On the road that logs its
    // blocks the time runs on by the step, so that the log's times and a
    // replay follow the bed.
    const bool again = bedStepApplied;
    const double volumeBefore = again ? bedVolume() : 0.0;
    const RunModeRow::BedChange& mode = runMode().bedChange;
    if (again && mode.logBlock) stime += bedStepTime;
    defaultMinDepth();
    bedChangeRests = 0;
    bedDepositRests = bedDepositRestI = bedDepositRestJ = 0;
    const jointcorners::NodeAreas joints = MBNo > 0 ? jointcorners::openAreaAroundNodes() : jointcorners::NodeAreas{};
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) spreadCell(i, j, MBNo > 0 ? &joints : nullptr);
    // The sweeps measure the critical slope over the grid lines, whatever
    // driver (or none) has filled them before.
    gridLineLengths();
    slides::sandSlides();
    if (FlagBedSmooth > 0 && xnumber != 2) smoothBed();
    FileOutcome logged = FileOutcome::Written;
    if (mode.shiftPressureWithSurface && FlagTFS == 1)
        shiftPressure();
    else if (mode.logBlock)
        logged = writeLogBlock();
    metric();
    smetric();
    bedStepApplied = true;
    if (again)
        logf("Letter B applies the bed change of the last step again, as a further step: it had moved the bed "
             "already; the bed moves by %e m3 more\n",
             bedVolume() - volumeBefore);
    // The update is done; a later replay of the log would miss it.
    if (!fileDone(logged)) failFile("loggfil", logged);
}

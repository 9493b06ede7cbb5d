// The grid surface files of a run: `koosurf` (plan grid with target bed and
// surface levels) and `xcyc` (solver settings, a generated inflow profile and
// every grid node), which ReadXCYC reads back in a later run.
#include <cmath>
#include <cstdio>

#include "control/exact_text.h"
#include "control/state.h"
#include "control/constants.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "grid/koosurf.h"
#include "control/whole_file.h"
#include "output/output.h"

namespace {

bool writeHeader(WholeFile& out) {
    FILE* fp = out.file();
    for (int e = 1; e <= 6; ++e)
        if (!out.finite(relax[e], "relax", e)) return false;
    if (!out.finite(XksWall, "XksWall")) return false;
    std::fprintf(fp, " %3d %3d %3d\n", xnumber, ynumber, znumber);
    std::fprintf(fp, " %6ld %6ld\n", iterGlobalMax, IterSurface);
    std::fprintf(fp, " %2d %2d\n", FlagWall, FlagRoof);
    for (int e = 1; e <= 6; ++e) std::fprintf(fp, " %4.2lf ", relax[e]);
    std::fprintf(fp, "\n");
    for (const int* table : {sweeps, blockcorr, sou}) {
        for (int e = 1; e <= 6; ++e) std::fprintf(fp, " %2d", table[e]);
        std::fprintf(fp, "\n");
    }
    std::fprintf(fp, " 0 0 0 0 0 0\n");
    std::fprintf(fp, "   0\n");
    std::fprintf(fp, "   2\n");
    std::fprintf(fp, "   0\n");
    std::fprintf(fp, " %7.4lf %8.6lf %8.6lf %8.6lf\n", 0.0, XksWall, XksWall, XksWall);
    return true;
}

// No reader takes the profile's k and epsilon (ReadXCYC passes over them):
// where the formulas have no value (still water at the inflow, a bed cell
// whose centre lies at 0.3 of the depth) the file holds 0.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// A log-law boundary layer at the inflow node line i = 1 from the Manning
// friction of the first cross-section: the eddy viscosity rises linearly from
// the first cell centre to 0.3 of the depth, k falls linearly to half its bed
// value at the surface. The velocities are the flow field's.
bool writeInflowProfile(WholeFile& out) {
    FILE* fp = out.file();
    if (ynumber == 1 || znumber == 1) return true;
    const double V = avvelocity[1], R = radius[1], M = ManArray[0];
    const double tau = ((kWaterDensity * V) * V) * kGravity * (1.0 / (M * M * std::pow(R, 0.3333)));
    const double nuMax = 0.11 * R * std::sqrt(tau / kWaterDensity) * EddyMult;
    const double K0 = (tau / sqcmyrho) * std::sqrt(EddyMult);
    const int Z = znumber;
    for (int j = 2; j <= ynumber; ++j) {
        auto z = [](int jj, int k) { return zval[1][jj][k]; };
        const double D = 0.5 * ((z(j, Z) - z(j, 1)) + (z(j - 1, Z) - z(j - 1, 1)));
        const double zb = 0.25 * ((z(j, 2) - z(j, 1)) + (z(j - 1, 2) - z(j - 1, 1)));
        const double epsB = std::pow(tau, 1.5) / (0.4 * zb * 31622.8);
        const double nuB = cmy * K0 * K0 / epsB;
        const double slope = (nuMax - nuB) / (0.3 * D - zb);
        double below = 0.0;  // 2 (h_2 + ... + h_(k-1))
        for (int k = 2; k <= Z; ++k) {
            const double h = 0.25 * ((z(j, k) - z(j, k - 1)) + (z(j - 1, k) - z(j - 1, k - 1)));
            const double zc = below + h;
            below += 2.0 * h;
            // Capped at nu_max; a row whose slope is undefined gives no value.
            double nu = nuB + slope * (zc - zb);
            if (nu > nuMax) nu = nuMax;
            const double kt = K0 - 0.5 * K0 * (zc - zb) / (D - zb);
            const double eps = cmy * kt * kt / nu;
            if (!out.finite(xvel[1][j][k], "xvel", 1, j, k) || !out.finite(yvel[1][j][k], "yvel", 1, j, k))
                return false;
            std::fprintf(fp, " %6.4lf   %6.4lf   %lf   %10.8lf\n", xvel[1][j][k], yvel[1][j][k], finiteOrZero(kt),
                         finiteOrZero(eps));
        }
    }
    return true;
}

// One block of node values, `znumber` per node, each exact (ExactText): a
// line break after the 8th, 16th and 24th value of a node and one more at its
// end. Letter X builds the grid from these blocks: a rounded node would give
// the continued run another grid than the one its flow was computed on.
template <typename Value>
bool writeNodeBlock(WholeFile& out, const char* field, Value value) {
    FILE* fp = out.file();
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            for (int k = 1; k <= znumber; ++k) {
                const double v = value(i, j, k);
                if (!out.finite(v, field, i, j, k)) return false;
                std::fprintf(fp, " %s", ExactText(v).c_str());
                if (k == 8 || k == 16 || k == 24) std::fprintf(fp, "\n");
            }
            std::fprintf(fp, "\n");
        }
    return true;
}

FileOutcome writeXcyc() {
    WholeFile out("xcyc");
    if (out.file())
        (void)(writeHeader(out) && writeInflowProfile(out) &&
               writeNodeBlock(out, "xval", [](int i, int j, int) { return xval[i][j]; }) &&
               writeNodeBlock(out, "yval", [](int i, int j, int) { return yval[i][j]; }) &&
               writeNodeBlock(out, "zval", [](int i, int j, int k) { return zval[i][j][k]; }));
    return out.commit();
}

}  // namespace

void writespider() {
    // xcyc is written even when koosurf cannot be written; the run ends after it.
    const FileOutcome koosurf = writeKoosurf();
    setProgram(" In writexcyc             ");
    const FileOutcome xcyc = writeXcyc();
    const bool unopened[2] = {koosurf == FileOutcome::Unopened, xcyc == FileOutcome::Unopened};
    if (!fileDone(koosurf)) failFile("koosurf", koosurf, unopened[0] ? " cannot open file koosurf" : nullptr);
    if (!fileDone(xcyc)) failFile("xcyc", xcyc, unopened[1] ? " cannot open file xcyc" : nullptr);
    setMessage(" Have written griddata ");
    gFlagWriteX = 0;
}

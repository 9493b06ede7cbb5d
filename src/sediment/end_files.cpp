#include "sediment/end_files.h"

#include <cstdio>
#include <cstdlib>

#include "control/print_scan.h"
#include "control/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "grid/koosurf.h"
#include "grid/state.h"
#include "sediment/conres.h"
#include "sediment/state.h"
#include "turbulence/state.h"

namespace {

constexpr char kNotWritten[] = ": file '%s' not written";

// The values of `result`: the residuals, the roughness and ten fields of
// every cell with its ghost cells.
void scanResult() {
    if (xvel.isNull() || gama.isNull()) return;  // no flow field yet
    PrintScan scan("result", kNotWritten);
    for (int e = 1; e <= 6; ++e) scan.finite(MaxResidual[e], "residual", e);
    scan.finite(XksWall, "XksWall");
    const Span I{1, xnumber + 1}, J{1, ynumber + 1}, K{0, znumber + 1};
    scan.field("xvel", xvel, I, J, K).field("yvel", yvel, I, J, K).field("zvel", zvel, I, J, K);
    scan.field("kinen", kinen, I, J, K).field("epsilon", epsilon, I, J, K).field("gama", gama, I, J, K);
    scan.field("flow1", flow1, I, J, K).field("flow2", flow2, I, J, K).field("flow3", flow3, I, J, K);
    scan.field("Pres", Pres, I, J, K);
}

// A volume fraction as fracres.new prints it ("%e", within rounding of 0 or 1
// as that bound) and its reader takes it back: 0 to 1 after the rounding of
// the print, nothing beyond.
bool printsAsFraction(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%e", fractionWithinRounding(v));
    const double back = std::strtod(text, nullptr);
    return back >= 0.0 && back <= 1.0;
}

// The fractions of a bed layer ([1..lnumber]; [0] is its thickness) that the
// next run's fracres reader would refuse end this run as a non-finite value
// does.
void scanFractions(const char* field, const FieldArray<double, 3>& layer) {
    PrintScan scan("fracres.new", " outside 0 to 1: file '%s' not written");
    for (int l = 1; l <= lnumber && scan.watching(); ++l)
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 1; j <= ynumber + 1; ++j)
                if (!scan.accepted(printsAsFraction(layer[l][i][j]), layer[l][i][j], field, l, i, j)) return;
}

void scanSediment() {
    const Span I{1, xnumber + 1}, J{1, ynumber + 1}, L{0, lnumber};
    if (!conc.isNull()) PrintScan("conres.new", kNotWritten).field("conc", conc, L, I, J, {2, znumber});
    if (!bedgrain.isNull())
        PrintScan("fracres.new", kNotWritten)
            .field("bedgrain", bedgrain, L, I, J)
            .field("BedGrainOriginal", BedGrainOriginal, L, I, J);
    if (!bedgrain.isNull()) {
        scanFractions("bedgrain", bedgrain);
        scanFractions("BedGrainOriginal", BedGrainOriginal);
    }
    if (NoComponents > 0 && componentValues() > 0)
        PrintScan("compres.new", kNotWritten).field("comp", comp, {0, componentValues() - 1}, I, J, {2, znumber});
}

}  // namespace

bool checkEndFiles(unsigned files) {
    if (files & kFlowEndFiles) scanResult();
    if (files & kSedimentEndFiles) scanSediment();
    if (files & kGridEndFiles) checkGridEndFiles();
    return FlagErrorBreak != 1;
}

// The surface files of the last pass of a transient run: `koosurf` and, with
// the transient free surface, the water levels along one longitudinal line,
// `spillmid`.
#include <cstdio>

#include "control/state.h"
#include "control/log.h"
#include "control/print_scan.h"
#include "control/whole_file.h"
#include "grid/state.h"
#include "grid/koosurf.h"
#include "output/output.h"

namespace {

// The line runs between the node rows 1 and 2 (weighted 0.22 and 0.78) and
// also gives the level of node row 6.
constexpr int kSpillmidRows = 6;

// The file is written whole, also after a numerical failure (it is no
// restart state). nullptr when written (or not wanted), else "spillmid".
const char* writeSpillmid() {
    if (ynumber < kSpillmidRows) {
        logf("No file 'spillmid': the grid has %d node rows, it needs %d\n", ynumber, kSpillmidRows);
        return nullptr;
    }
    WholeFile out("spillmid", AfterFailure::Write);
    if (FILE* fp = out.file()) {
        auto zs = [](int i, int j) { return zval[i][j][znumber]; };
        const Span I{1, xnumber}, top{znumber, znumber};
        PrintScan("spillmid")
            .field("xval", xval, I, {2, 2})
            .field("zval", zval, I, {1, 2}, top)
            .field("zval", zval, I, {kSpillmidRows, kSpillmidRows}, top);
        for (int i = 1; i <= xnumber; ++i)
            std::fprintf(fp, "%lf %lf %lf\n", xval[i][2], 0.22 * zs(i, 1) + 0.78 * zs(i, 2), zs(i, kSpillmidRows));
    }
    const FileOutcome outcome = out.commit();
    if (outcome == FileOutcome::Unwritten) failWrite("spillmid");
    return outcome == FileOutcome::Unopened ? "spillmid" : nullptr;
}

}  // namespace

const char* writeEndSurfaces() {
    const FileOutcome koosurf = writeKoosurf();
    if (koosurf == FileOutcome::Unwritten) failWrite("koosurf");
    const char* failed = koosurf == FileOutcome::Unopened ? "koosurf" : nullptr;
    if (FlagTFS == 1) {
        const char* spill = writeSpillmid();
        if (!failed) failed = spill;
    }
    return failed;
}

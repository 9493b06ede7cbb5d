/*
 * Writes the `koosurf` plan-grid file and scans the values that the grid-end files hold for
 * non-finite numbers. `writeKoosurf` writes records only when the file opened, then commits it,
 * and a non-finite value stops the records. `checkGridEndFiles` does nothing until `xval` and
 * `zval` exist.
 */
#include "grid/koosurf.h"

#include "control/exact_text.h"
#include "control/state.h"
#include "control/log.h"
#include "control/print_scan.h"
#include "grid/state.h"

namespace {

bool writeKoosurfRecords(WholeFile& out) {
    FILE* fp = out.file();
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            // Writing stops at the first non-finite value, before its record is printed; only
            // levels k=0 and k=znumber are checked.
            if (!out.finite(xval[i][j], "xval", i, j) || !out.finite(yval[i][j], "yval", i, j) ||
                !out.finite(zval[i][j][0], "zval", i, j, 0) || !out.finite(zval[i][j][znumber], "zval", i, j, znumber))
                return false;
            std::fprintf(fp, "%d %d %s %s %s %s\n", i, j, ExactText(xval[i][j]).c_str(), ExactText(yval[i][j]).c_str(),
                         ExactText(zval[i][j][0]).c_str(), ExactText(zval[i][j][znumber]).c_str());
        }
    return true;
}

}  // namespace

FileOutcome writeKoosurf() {
    WholeFile out("koosurf");
    if (out.file()) writeKoosurfRecords(out);
    return out.commit();
}

void checkGridEndFiles() {
    // Before the grid arrays exist there is nothing to scan.
    if (xval.isNull() || zval.isNull()) return;
    PrintScan scan("xcyc", ": file '%s' not written");
    for (int e = 1; e <= 6; ++e) scan.finite(relax[e], "relax", e);
    scan.finite(XksWall, "XksWall");
    const Span I{1, xnumber}, J{1, ynumber};
    scan.field("xval", xval, I, J).field("yval", yval, I, J).field("zval", zval, I, J, {0, znumber});
}

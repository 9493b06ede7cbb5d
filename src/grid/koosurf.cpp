#include "grid/koosurf.h"

#include "control/state.h"
#include "control/log.h"
#include "grid/state.h"

namespace {

bool writeKoosurfRecords(WholeFile& out) {
    FILE* fp = out.file();
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            if (!out.finite(xval[i][j], "xval", i, j) || !out.finite(yval[i][j], "yval", i, j) ||
                !out.finite(zval[i][j][0], "zval", i, j, 0) || !out.finite(zval[i][j][znumber], "zval", i, j, znumber))
                return false;
            std::fprintf(fp, "%d %d %lf %lf %lf %lf\n", i, j, xval[i][j], yval[i][j], zval[i][j][0],
                         zval[i][j][znumber]);
        }
    return true;
}

}  // namespace

FileOutcome writeKoosurf() {
    WholeFile out("koosurf");
    if (out.file()) writeKoosurfRecords(out);
    return out.commit();
}

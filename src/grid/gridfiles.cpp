// Grid files: the current nodes written back as `koordina.new` (and
// `koosurf`). Their reader ReadXCYC is with the reader of `control`.
#include <cstdio>

#include "control/exact_text.h"
#include "control/state.h"
#include "grid/state.h"
#include "grid/grid.h"
#include "grid/koosurf.h"

namespace {

// Returns false when out.finite rejects a column's x, y, bed node (k = 1) or top node (k =
// znumber); the columns before it are already printed.
bool writeNodes(WholeFile& out) {
    FILE* fp = out.file();
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            if (!out.finite(xval[i][j], "xval", i, j) || !out.finite(yval[i][j], "yval", i, j) ||
                !out.finite(zval[i][j][1], "zval", i, j, 1) || !out.finite(zval[i][j][znumber], "zval", i, j, znumber))
                return false;
            printKoordinaNode(fp, i, j, xval[i][j], yval[i][j], zval[i][j][1], zval[i][j][znumber]);
        }
    return true;
}

}  // namespace

void printKoordinaNode(FILE* fp, int i, int j, double x, double y, double bed, double roof) {
    std::fprintf(fp, "%d %d %s %s %s", i, j, ExactText(x).c_str(), ExactText(y).c_str(), ExactText(bed).c_str());
    // The roof field follows only when FlagRoof is not 1, so a line has five or six fields.
    if (FlagRoof != 1) std::fprintf(fp, " %s", ExactText(roof).c_str());
    std::fputc('\n', fp);
}

void writekoor() {
    checkGridEndFiles();  // koordina.new and koosurf kept together
    WholeFile out("koordina.new");
    // Nodes are written only if the file opened, but commit runs either way and its outcome alone
    // decides the failure.
    if (out.file()) writeNodes(out);
    const FileOutcome nodes = out.commit();
    if (!fileDone(nodes)) failWrite("koordina.new");
    // koosurf is written only when FlagTFS is 1.
    if (FlagTFS != 1) return;
    if (!fileDone(writeKoosurf())) failWrite("koosurf");
}

// The sediment restart files. The writer's layout: a two-line header, then
// one line per cell (conres.new, compres.new: i, j, k and the values of
// every size class or component) or per bed column (fracres.new: i, j, the
// active layer and then the inactive layer, thickness first), each value
// as "%e". The reader (conres_read.cpp) takes any white space where the
// header has some and every line by its own indices, so lines may come in
// any order.
#include "sediment/conres.h"

#include <cstdio>

#include "control/log.h"
#include "control/state.h"
#include "sediment/state.h"
#include "waterquality/state.h"

namespace {

// A written file is whole when no write failed and it closed.
bool finish(FILE* fp) {
    const bool written = std::ferror(fp) == 0;
    return std::fclose(fp) == 0 && written;
}

bool writeCells(const char* name, int values, double (*value)(int n, int i, int j, int k)) {
    FILE* fp = std::fopen(name, "w");
    if (!fp) return false;
    std::fputs(kConcHeader1, fp);
    std::fputs(kConcHeader2, fp);
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j)
            for (int k = 2; k <= znumber; ++k) {
                std::fprintf(fp, "%d %d %d ", i, j, k);
                for (int n = 0; n < values; ++n) std::fprintf(fp, "%e ", value(n, i, j, k));
                std::fputc('\n', fp);
            }
    return finish(fp);
}

bool writeBed() {
    FILE* fp = std::fopen("fracres.new", "w");
    if (!fp) return false;
    std::fputs(kBedHeader, fp);
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j) {
            std::fprintf(fp, "%d %d ", i, j);
            for (int l = 0; l <= lnumber; ++l) std::fprintf(fp, "%e ", bedgrain[l][i][j]);
            for (int l = 0; l <= lnumber; ++l) std::fprintf(fp, "%e ", BedGrainOriginal[l][i][j]);
            std::fputc('\n', fp);
        }
    return finish(fp);
}

}  // namespace

int writeConRes() {
    if (NoComponents > 0) {
        const bool ok = writeCells("compres.new", componentValues(),
                                   [](int c, int i, int j, int k) { return comp[c][i][j][k]; });
        if (!ok) setMessage("cannot open file 'compres.t' ");
        return ok ? 0 : 1;
    }
    if (!writeCells("conres.new", lnumber + 1, [](int l, int i, int j, int k) { return conc[l][i][j][k]; })) {
        setMessage("cannot open file 'conres.t' ");
        return 1;
    }
    if (!writeBed()) {
        setMessage("cannot open file 'fracres.new' ");
        return 1;
    }
    return 0;
}

void logConResWritten(int result) {
    const char* file = NoComponents > 0 ? "compres.t" : "conres.t";
    if (result == 0)
        logf("Have written %s file \n", file);
    else
        logf("Could not write %s file \n", file);
}

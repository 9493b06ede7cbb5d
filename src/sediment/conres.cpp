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
#include "control/whole_file.h"
#include "control/state.h"
#include "sediment/state.h"
#include "waterquality/state.h"

namespace {

FileOutcome writeCells(const char* name, const char* field, int values, double (*value)(int n, int i, int j, int k)) {
    WholeFile out(name);
    auto lines = [&out, field, values, value] {
        FILE* fp = out.file();
        std::fputs(kConcHeader1, fp);
        std::fputs(kConcHeader2, fp);
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 1; j <= ynumber + 1; ++j)
                for (int k = 2; k <= znumber; ++k) {
                    std::fprintf(fp, "%d %d %d ", i, j, k);
                    for (int n = 0; n < values; ++n) {
                        const double v = value(n, i, j, k);
                        if (!out.finite(v, field, n, i, j, k)) return;
                        std::fprintf(fp, "%e ", v);
                    }
                    std::fputc('\n', fp);
                }
    };
    if (out.file()) lines();
    return out.commit();
}

FileOutcome writeBed() {
    WholeFile out("fracres.new");
    auto lines = [&out] {
        FILE* fp = out.file();
        std::fputs(kBedHeader, fp);
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 1; j <= ynumber + 1; ++j) {
                std::fprintf(fp, "%d %d ", i, j);
                for (const auto* layer : {&bedgrain, &BedGrainOriginal})
                    for (int l = 0; l <= lnumber; ++l) {
                        // [0] is the layer's thickness, [1..lnumber] its fractions.
                        const double v = l == 0 ? (*layer)[l][i][j] : fractionWithinRounding((*layer)[l][i][j]);
                        if (!out.finite(v, layer == &bedgrain ? "bedgrain" : "BedGrainOriginal", l, i, j)) return;
                        std::fprintf(fp, "%e ", v);
                    }
                std::fputc('\n', fp);
            }
    };
    if (out.file()) lines();
    return out.commit();
}

// The worse of two outcomes: a failure before a kept file before a written one.
FileOutcome worse(FileOutcome a, FileOutcome b) {
    if (!fileDone(a)) return a;
    if (!fileDone(b)) return b;
    return a == FileOutcome::Kept ? a : b;
}

}  // namespace

RestartFilesWritten writeConRes() {
    RestartFilesWritten r;
    // Every file is tried; each failure is logged, the first one's status text stays.
    auto note = [&r](const char* name, FileOutcome o, const char* status) {
        if (fileDone(o)) return o;
        logFileError(name, o);
        if (!r.failed) {
            r.failed = name;
            r.failedAs = o;
            setMessage(status);
        }
        return o;
    };
    const FileOutcome conres = note("conres.new", writeCells("conres.new", "conc", lnumber + 1,
                                                             [](int l, int i, int j, int k) { return conc[l][i][j][k]; }),
                                    "cannot open file 'conres.t' ");
    const FileOutcome fracres = note("fracres.new", writeBed(), "cannot open file 'fracres.new' ");
    r.sediment = worse(conres, fracres);
    if (NoComponents > 0)
        r.components = note("compres.new", writeCells("compres.new", "comp", componentValues(),
                                                      [](int c, int i, int j, int k) { return comp[c][i][j][k]; }),
                            "cannot open file 'compres.t' ");
    return r;
}

void logConResWritten(const RestartFilesWritten& written) {
    auto line = [](const char* file, FileOutcome o) {
        if (o == FileOutcome::Written) logf("Have written %s file \n", file);
        if (!fileDone(o)) logf("Could not write %s file \n", file);
    };
    line("conres.t", written.sediment);
    if (NoComponents > 0) line("compres.t", written.components);
}

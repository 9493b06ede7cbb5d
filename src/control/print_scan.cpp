/*
 * Formats, logs and sets as status text the failure line for a non-finite value; PrintScan::record
 * builds its tail from whereFormat_ and the file name first.
 */
#include "control/print_scan.h"

#include <cstdio>

#include "control/log.h"

void noteNonFiniteValue(double value, const char* field, const int* index, int count, const char* where) {
    char cell[64] = "";
    int n = 0;
    // Indices 3,2,4 give "(3,2,4)"; a count of 0 leaves cell empty, as in "Error, Pres = nan".
    for (int d = 0; d < count && n < static_cast<int>(sizeof cell); ++d)
        n += std::snprintf(cell + n, sizeof cell - n, d == 0 ? "(%d" : ",%d", index[d]);
    if (count > 0 && n < static_cast<int>(sizeof cell) - 1) std::snprintf(cell + n, sizeof cell - n, ")");
    char text[200];
    std::snprintf(text, sizeof text, "Error, %s%s = %g%s", field, cell, value, where);
    logf("%s\n", text);
    setMessage(text);
    noteNumericalFailure();
}

void PrintScan::record(double value, const char* field, const int* index, int count) {
    char where[120];
    std::snprintf(where, sizeof where, whereFormat_, file_);
    noteNonFiniteValue(value, field, index, count, where);
}

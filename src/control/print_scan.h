// The result texts that a run writes also after a numerical failure (the
// Tecplot and VTK files and their series, `tecplot`, `timeo`, `interres`,
// `habitat`, `sumforce`, `spillmid`, `forcelog`, `surflog`, `loggfil`, the
// reports of F 212) are written for finding the fault. A run that has
// recorded no failure must not leave a non-finite value in one, though: a
// writer scans the values it is about to print, and the first non-finite one
// records a numerical failure that names the field, the cell and the file
// ("Error, Pres(3,2,4) = nan in file 'tecplot3.dat'"). The file is written
// all the same; the run ends with 3 after its letters, that line last in
// `boogie`. After a failure of the run nothing is scanned.
#pragma once

#include <cmath>

#include "control/fieldarray.h"
#include "control/state.h"

// The numerical failure of a writer that met a non-finite value: the line
// "Error, <field>(<index>) = <value><where>" goes to `boogie` and is the
// status text and, for the run's first failure, the failure the run ends
// with (count: the number of indices, 0 for a single value).
void noteNonFiniteValue(double value, const char* field, const int* index, int count, const char* where);

// An index range, both ends included.
struct Span {
    int first, last;
};

class PrintScan {
public:
    explicit PrintScan(const char* file) : file_(file) {}
    // A scan whose failure line ends in `whereFormat` with the name for its
    // %s (e.g. ": file '%s' not written" for a file checked before it is
    // written, " at the end of %s" for a field checked after a step).
    PrintScan(const char* name, const char* whereFormat) : file_(name), whereFormat_(whereFormat) {}

    // False once the run has recorded a numerical failure.
    bool watching() const { return FlagErrorBreak == 0; }

    // One value with the indices it is named by; false when it is not finite.
    template <typename... Index>
    bool finite(double value, const char* field, Index... index) {
        if (std::isfinite(value) || !watching()) return true;
        const int cell[sizeof...(Index) + 1] = {static_cast<int>(index)...};
        record(value, field, cell, static_cast<int>(sizeof...(Index)));
        return false;
    }

    // A finite value that the file's reader refuses (`ok` false, e.g. a volume
    // fraction outside 0 to 1) is recorded as a non-finite one is.
    template <typename... Index>
    bool accepted(bool ok, double value, const char* field, Index... index) {
        if (ok || !watching()) return true;
        const int cell[sizeof...(Index) + 1] = {static_cast<int>(index)...};
        record(value, field, cell, static_cast<int>(sizeof...(Index)));
        return false;
    }

    // value(i), value(i, j), ... over the spans; the first non-finite value
    // is recorded, the rest of the scan is left.
    template <typename Value>
    PrintScan& over(const char* field, Span a, Value value) {
        if (watching())
            for (int i = a.first; i <= a.last; ++i)
                if (!finite(value(i), field, i)) return *this;
        return *this;
    }
    template <typename Value>
    PrintScan& over(const char* field, Span a, Span b, Value value) {
        if (watching())
            for (int i = a.first; i <= a.last; ++i)
                for (int j = b.first; j <= b.last; ++j)
                    if (!finite(value(i, j), field, i, j)) return *this;
        return *this;
    }
    template <typename Value>
    PrintScan& over(const char* field, Span a, Span b, Span c, Value value) {
        if (watching())
            for (int i = a.first; i <= a.last; ++i)
                for (int j = b.first; j <= b.last; ++j)
                    for (int k = c.first; k <= c.last; ++k)
                        if (!finite(value(i, j, k), field, i, j, k)) return *this;
        return *this;
    }
    template <typename Value>
    PrintScan& over(const char* field, Span a, Span b, Span c, Span d, Value value) {
        if (watching())
            for (int i = a.first; i <= a.last; ++i)
                for (int j = b.first; j <= b.last; ++j)
                    for (int k = c.first; k <= c.last; ++k)
                        for (int l = d.first; l <= d.last; ++l)
                            if (!finite(value(i, j, k, l), field, i, j, k, l)) return *this;
        return *this;
    }

    // A field array over a box of its indices, named by the array.
    PrintScan& field(const char* name, const FieldArray<double, 2>& f, Span a, Span b) {
        return over(name, a, b, [&f](int i, int j) { return f[i][j]; });
    }
    PrintScan& field(const char* name, const FieldArray<double, 3>& f, Span a, Span b, Span c) {
        return over(name, a, b, c, [&f](int i, int j, int k) { return f[i][j][k]; });
    }
    PrintScan& field(const char* name, const FieldArray<double, 4>& f, Span a, Span b, Span c, Span d) {
        return over(name, a, b, c, d, [&f](int i, int j, int k, int l) { return f[i][j][k][l]; });
    }

private:
    void record(double value, const char* field, const int* index, int count);

    const char* file_;
    const char* whereFormat_ = " in file '%s'";
};

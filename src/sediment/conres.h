// The sediment restart files: conres.new and fracres.new (and, in a run with
// water-quality components, compres.new) written at the end of a morphology
// run; conres, fracres and compres.pre read back by the sediment
// initialisation. Text files, one cell or column per line with its indices.
#pragma once

#include <algorithm>

#include "control/whole_file.h"
#include "waterquality/state.h"

// The headers of the files: the concentration files (two lines, then an
// empty one) and the bed file.
inline constexpr const char* kConcHeader1 = "Concentrations in volume fractions.\n";
inline constexpr const char* kConcHeader2 = " i, j, k, concentration(size):\n\n";
inline constexpr const char* kBedHeader = "Bed grain fractions(size) + i,j \n \n";

// A volume fraction of a bed layer within the rounding of the sums that give
// it (1e-9) of 0 or 1 is that bound: written and read as 0 or 1, so that a
// residue such as -1e-17 neither ends a sound run nor makes its file
// unreadable. A value further outside 0 to 1 is kept as it is (and refused).
inline constexpr double kFractionRounding = 1e-9;
inline double fractionWithinRounding(double v) {
    if (v < 0.0 && v >= -kFractionRounding) return 0.0;
    if (v > 1.0 && v <= 1.0 + kFractionRounding) return 1.0;
    return v;
}

// The number of values of a line of compres: one per component that exists.
inline int componentValues() {
    return comp.isNull() ? 0 : static_cast<int>(std::min<long long>(NoComponents, comp.extent(0)));
}

// What writeConRes did with the files of the restart state.
struct RestartFilesWritten {
    FileOutcome sediment = FileOutcome::Written;    // conres.new and fracres.new: the worse of the two
    FileOutcome components = FileOutcome::Written;  // compres.new (Written in a run without components)
    const char* failed = nullptr;                   // the first file that could not be written
    FileOutcome failedAs = FileOutcome::Written;    // and what became of it
};

// Writes conres.new and fracres.new and, in a run with water-quality
// components, compres.new, each whole or not at all (WholeFile: after a
// numerical failure, or with a non-finite value, the file is kept). Every
// file is tried when another failed; each failure is logged ("Error, cannot
// write file ..."), the first one's status text is left in mc_message
// ("cannot open file 'conres.t' ", "... 'fracres.new' ", "... 'compres.t' ").
// Ends nothing: the caller logs logConResWritten and ends the run with -3
// after its other end steps when `failed` is set (endWithFileError).
RestartFilesWritten writeConRes();

// The caller's log lines: "Have written conres.t file " or "Could not write
// conres.t file ", and in a run with components the same for compres.t; no
// line for files kept after a numerical failure (their own line is logged).
void logConResWritten(const RestartFilesWritten& written);

// Reads conres, fracres and compres.pre where they exist (compres.pre only
// in a run with components). Returns 0 when compres.pre was not read,
// kComponentsRead when it was. A file that does not match the grid (its
// header, a line that is no cell or column of the grid or holds values of
// another number of size classes or components, a cell or column of the grid
// on no line) ends the run with -7 and "Error, restart file '<name>' does not
// match the grid" followed by the first line at fault; so does a value that
// is not finite, with the file, the cell and the value, and a concentration
// of conres or a fraction of fracres outside 0 to 1 (volume shares; the
// layer thicknesses of fracres and the components of compres.pre keep any
// finite value). `stored`, when given, receives the number of lines of
// conres and fracres that were stored.
constexpr int kComponentsRead = 4;
int readConRes(long* stored = nullptr);

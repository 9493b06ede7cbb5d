// The sediment restart files: conres.new and fracres.new (or, in a run with
// water-quality components, compres.new) written at the end of a morphology
// run; conres, fracres and compres.pre read back by the sediment
// initialisation. Text files, one cell or column per line with its indices.
#pragma once

#include <algorithm>

#include "waterquality/state.h"

// The headers of the files: the concentration files (two lines, then an
// empty one) and the bed file.
inline constexpr const char* kConcHeader1 = "Concentrations in volume fractions.\n";
inline constexpr const char* kConcHeader2 = " i, j, k, concentration(size):\n\n";
inline constexpr const char* kBedHeader = "Bed grain fractions(size) + i,j \n \n";

// The number of values of a line of compres: one per component that exists.
inline int componentValues() {
    return comp.isNull() ? 0 : static_cast<int>(std::min<long long>(NoComponents, comp.extent(0)));
}

// Writes conres.new and fracres.new (NoComponents 0) or compres.new (else).
// 0 when every file was written whole; 1 when one could not be opened or
// written, with its status text in mc_message. Ends nothing: the caller logs
// logConResWritten(result) and ends the run after its other end steps.
int writeConRes();

// The caller's log line for the result of writeConRes: "Have written
// conres.t file " or "Could not write conres.t file " (compres.t in a run
// with water-quality components).
void logConResWritten(int result);

// Reads conres, fracres and compres.pre where they exist (compres.pre only
// in a run with components). Returns 0 when compres.pre was not read, 4 when
// it was. A file that does not match the grid (its header, a line that is
// no cell or column of the grid or holds values of another number of size
// classes or components, a cell or column of the grid on no line) ends the
// run with -7 and "Error, restart file '<name>' does not match the grid"
// followed by the first line at fault; so does a value that is not finite,
// with the file, the cell and the value. `stored`, when given, receives the
// number of lines of conres and fracres that were stored.
int readConRes(long* stored = nullptr);

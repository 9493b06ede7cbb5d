// The scattered bed points of `geodata`, read by one rule for every reader of
// the file (the default grid, the bed interpolation of F 129, the writer of
// `porosity`): a point is a record `E x y z` that begins at a capital E
// standing as a word of its own, its three numbers may run over several
// lines, other text is a comment when it holds no number (numbers without
// their letter E, a number more behind a point, are refused as a record
// that does not convert), and a byte 0xFF ends the text as the end of the
// file does. The file is read whole or refused: a record that does not
// convert or is short ends the run with -1, "Error in file 'geodata'" and its
// line, before a reader uses any point.
#pragma once

#include "control/input_text.h"

// Reads `geodata` whole: false (the text empty) when there is none; one that
// is there but cannot be read is refused (-1, "Error, cannot read file
// 'geodata'").
bool readGeodataText(InputText& text);

struct GeodataPoint {
    double x, y, z;
};

// The points of a text of `geodata`, in the order of the file.
class GeodataPoints {
public:
    explicit GeodataPoints(InputText& text);
    // The next point; false at the end of the text.
    bool next(GeodataPoint& point);
    // Refuses the point last read, for a reader's own check of it ("Error in
    // file 'geodata'", "Line n (<reason>): <the line>").
    [[noreturn]] void refuse(const char* reasonFormat, ...) __attribute__((format(printf, 2, 3)));

private:
    RecordReader reader_;
};

// The number of points of a text of `geodata`, every record checked.
long countGeodataPoints(InputText& text);

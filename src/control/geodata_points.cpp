/*
 * Wraps a RecordReader over the text of `geodata` and takes the three numbers of each E record as
 * one point, in file order. countGeodataPoints walks every record once, so the whole text passes
 * the reader's checks before any point is used.
 */
#include "control/geodata_points.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr int kCode = -1;  // a grid file
constexpr const char* kLead = "Error in file 'geodata'";
}  // namespace

bool readGeodataText(InputText& text) { return readInputText("geodata", text, kCode, "cannot read file 'geodata'"); }

GeodataPoints::GeodataPoints(InputText& text) : reader_(text, kCode, kLead) {
    reader_.refuseNumbersOutsideRecords("E x y z");
}

bool GeodataPoints::next(GeodataPoint& point) {
    char letter;
    if (!reader_.nextRecord("E", "E x y z", letter)) return false;
    point.x = reader_.number(1, 3);
    point.y = reader_.number(2, 3);
    point.z = reader_.number(3, 3);
    return true;
}

void GeodataPoints::refuse(const char* reasonFormat, ...) {
    char reason[200];
    va_list ap;
    va_start(ap, reasonFormat);
    // A reason longer than 199 characters is cut short by vsnprintf, never overrun.
    std::vsnprintf(reason, sizeof reason, reasonFormat, ap);
    va_end(ap);
    reader_.refuse("%s", reason);
}

long countGeodataPoints(InputText& text) {
    GeodataPoints points(text);
    GeodataPoint p;
    long count = 0;
    while (points.next(p)) ++count;
    return count;
}

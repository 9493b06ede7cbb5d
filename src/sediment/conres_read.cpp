// The reader of the sediment restart files conres, fracres and compres.pre
// (written as conres.new, fracres.new and compres.new, see conres.cpp).
//
// A file that is there must be one of this grid: its header, every line a
// cell (conres, compres.pre: i 1..xnumber+1, j 1..ynumber+1, k 2..znumber)
// or a bed column (fracres: i, j) of the grid with its values, and every
// cell or column of the grid on some line, and the last line whole (a file
// cut inside its last number would give a value that was never written).
// Lines may come in any order, a later line of the same cell overwrites the
// earlier one, blank lines are passed over. Anything else is refused (-7) before the run goes on with a
// field of another grid; so is a value that is not finite.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/input_text.h"
#include "control/log.h"
#include "control/record_scan.h"
#include "control/state.h"
#include "sediment/conres.h"
#include "sediment/state.h"
#include "waterquality/state.h"

namespace {

// The headline of a refusal: "restart file '<name>' does not match the grid".
std::string headline(const InputText& t) { return "restart file '" + t.name + "' does not match the grid"; }

bool slurp(const char* name, InputText& t) {
    t.name = name;
    return readInputText(name, t, -7, headline(t).c_str());
}

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Ends the run: the file does not match the grid. `reason` names what is
// wrong with the line that starts at `start` (shown), or, with no line,
// stands alone.
[[noreturn]] void mismatch(const InputText& t, std::size_t start, const char* reasonFormat, ...)
    __attribute__((format(printf, 3, 4)));
void mismatch(const InputText& t, std::size_t start, const char* reasonFormat, ...) {
    char reason[160];
    va_list ap;
    va_start(ap, reasonFormat);
    std::vsnprintf(reason, sizeof reason, reasonFormat, ap);
    va_end(ap);
    refuseInput(-7, t, headline(t).c_str(), start, "%s", reason);
}

// Matches a header as a scan pattern: white space in the pattern takes any
// run of white space (none included), every other character itself. A
// header that differs is refused.
void requireHeader(InputText& t, const char* pattern) {
    for (const char* p = pattern; *p; ++p) {
        if (isSpace(*p)) {
            while (!t.atEnd() && isSpace(t.s[t.pos])) ++t.pos;
        } else if (!t.atEnd() && t.s[t.pos] == *p) {
            ++t.pos;
        } else {
            mismatch(t, t.lineStart(t.pos), "not the header of the file");
        }
    }
}

// Which values of a line are volume concentrations or fractions, 0 to 1.
enum class Share { None, All, BesideThickness };

bool isShare(Share share, int n) {
    switch (share) {
    case Share::None: return false;
    case Share::All: return true;
    case Share::BesideThickness: return n % (lnumber + 1) != 0;  // fracres: thickness, then the fractions
    }
    return false;
}

// The values of a line into slot(0..), at most `values`; stops at the first
// that does not convert. A value that is not finite, or a share outside 0 to
// 1, is refused, naming the file and `place` (its cell or column). Returns
// how many were stored; `more` tells whether a further number follows them.
template <class Slot>
int readValues(const char*& p, int values, Slot slot, bool& more, const char* name, const char* place, Share share) {
    const NonFiniteRefusal refusal(-7, "Error, restart file '%s', %s: ", name, place);
    int read = 0;
    for (double v; read < values && readDouble(p, v); ++read) {
        if (share == Share::BesideThickness && isShare(share, read)) v = fractionWithinRounding(v);
        if (isShare(share, read) && !(v >= 0.0 && v <= 1.0)) {
            std::fflush(nullptr);  // the lines of the caller's open log first: this one ends `boogie`
            failf(-7, "Error, restart file '%s', %s: %g is outside 0 to 1 (a volume %s)\n", name, place, v,
                  share == Share::All ? "concentration" : "fraction");
        }
        slot(read) = v;
    }
    double extra;
    more = read == values && readDouble(p, extra);
    return read;
}

// Marks one cell (or column) `n` of `count` as read.
struct Coverage {
    std::vector<char> read;
    long long missing;
    explicit Coverage(long long count) : read(static_cast<std::size_t>(std::max(count, 0LL)), 0), missing(count) {}
    void mark(long long n) {
        if (read[static_cast<std::size_t>(n)]) return;
        read[static_cast<std::size_t>(n)] = 1;
        --missing;
    }
};

// The cell lines of conres or compres.pre: i, j, k and 1 to `values`
// numbers into slot(n, i, j, k). Returns the number of lines stored.
template <class Slot>
long readCellLines(InputText& t, int values, Share share, Slot slot) {
    const long long X = xnumber + 1LL, Y = ynumber + 1LL, Z = znumber - 1LL;
    Coverage cells(X * Y * Z);
    long stored = 0;
    TextLine line;
    while (nextTextLine(t, line)) {
        const char* p = line.text.c_str();
        long long i, j, k;
        if (!readLineIndex(p, i) || !readLineIndex(p, j) || !readLineIndex(p, k))
            mismatch(t, line.start, "no cell indices");
        if (i < 1 || i > X || j < 1 || j > Y || k < 2 || k > znumber)
            mismatch(t, line.start, "a cell outside the grid");
        char place[64];
        std::snprintf(place, sizeof place, "cell %lld %lld %lld", i, j, k);
        bool more = false;
        const int read = readValues(
            p, values, [&](int n) -> double& { return slot(n, static_cast<int>(i), static_cast<int>(j), static_cast<int>(k)); },
            more, t.name.c_str(), place, share);
        if (read == 0) mismatch(t, line.start, "no value");
        // A short line ends at its last value: a word there would drop the
        // values behind it. Text behind the full set of values stays allowed.
        while (read < values && isSpace(*p)) ++p;
        if (read < values && *p != '\0') mismatch(t, line.start, "a word among the values");
        if (more) mismatch(t, line.start, "more values than the run has size classes or components");
        cells.mark(((i - 1) * Y + (j - 1)) * Z + (k - 2));
        ++stored;
    }
    if (cells.missing > 0)
        mismatch(t, std::string::npos, "It holds %lld of the %lld cells of the grid", X * Y * Z - cells.missing,
                 X * Y * Z);
    return stored;
}

// fracres: a line per bed column, i, j and the values of both layers,
// thickness first. Returns the number of lines stored.
long readBedLines(InputText& t) {
    const long long X = xnumber + 1LL, Y = ynumber + 1LL;
    const int values = 2 * (lnumber + 1);
    Coverage columns(X * Y);
    long stored = 0;
    TextLine line;
    while (nextTextLine(t, line)) {
        const char* p = line.text.c_str();
        long long i, j;
        if (!readLineIndex(p, i) || !readLineIndex(p, j)) mismatch(t, line.start, "no column indices");
        if (i < 1 || i > X || j < 1 || j > Y) mismatch(t, line.start, "a column outside the grid");
        char place[64];
        std::snprintf(place, sizeof place, "column %lld %lld", i, j);
        bool more = false;
        const int read = readValues(
            p, values,
            [&](int n) -> double& {
                auto& layer = n <= lnumber ? bedgrain : BedGrainOriginal;
                return layer[n % (lnumber + 1)][i][j];
            },
            more, t.name.c_str(), place, Share::BesideThickness);
        if (read < values || more) mismatch(t, line.start, "not the values of both layers of %d size classes", lnumber);
        columns.mark((i - 1) * Y + (j - 1));
        ++stored;
    }
    if (columns.missing > 0)
        mismatch(t, std::string::npos, "It holds %lld of the %lld bed columns of the grid", X * Y - columns.missing,
                 X * Y);
    return stored;
}

}  // namespace

int readConRes(long* stored) {
    long entries = 0;
    if (stored) *stored = 0;

    InputText con;
    if (slurp("conres", con)) {
        requireHeader(con, kConcHeader1);
        requireHeader(con, kConcHeader2);
        requireWholeLastLine(-7, con, headline(con).c_str());
        entries += readCellLines(con, lnumber + 1, Share::All, [](int l, int i, int j, int k) -> double& { return conc[l][i][j][k]; });
    } else {
        setMessage("have not used 'conres ' file ");
    }

    InputText bed;
    if (slurp("fracres", bed)) {
        requireHeader(bed, kBedHeader);
        requireWholeLastLine(-7, bed, headline(bed).c_str());
        entries += readBedLines(bed);
        FlagReadFracres = 1;
    } else {
        setMessage("cannot open file 'fracres' ");
    }
    if (stored) *stored = entries;

    InputText cmp;
    if (componentValues() == 0 || !slurp("compres.pre", cmp)) {
        setMessage("have not used 'compres.pre ' file ");
        return 0;
    }
    requireHeader(cmp, kConcHeader1);
    requireHeader(cmp, kConcHeader2);
    requireWholeLastLine(-7, cmp, headline(cmp).c_str());
    // The components' units are the user's: any finite value.
    readCellLines(cmp, componentValues(), Share::None, [](int c, int i, int j, int k) -> double& { return comp[c][i][j][k]; });
    return kComponentsRead;
}

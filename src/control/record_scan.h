// Formatted input of the data-set readers of `control` and of the other
// input files.
//
// Each read skips leading blanks and line ends and returns true when its
// value converted; a value that does not convert leaves the target as it was
// (a field keeps its earlier value). A number never starts at a letter: a
// missing value in front of the next data set leaves that letter for the
// scanner (the C conversion of "%lf" would swallow the I or N of a following
// data set while it looks for "inf" or "nan").
//
// A number that converts but is not finite (the words "nan", "inf" and
// "infinity" in any case, with or without a sign, or a value beyond the range
// of a double such as 1e400) is refused where it is read, by the rule of the
// input being read (NonFiniteRefusal): the run ends with the input's exit
// code and the line "<lead><the number as written> is not a finite number",
// the last of `boogie`. Values that are finite stay as read (1e-400 is 0).
#pragma once

#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>

#include "control/state.h"

// An integer field takes an integer: "1", "-2", "+3" convert as "%d" would.
// A number written with a fraction or an exponent ("1.9", "2.", "1e400") is
// not taken apart into an integer and text: it is refused by the rule of the
// input (NonFiniteRefusal) with the line "<lead><the number as written> is
// not an integer"; under a rule of code 0 it does not convert (nor does a
// number that goes on, such as "12abc").
bool readInt(FILE* fp, int& value);        // "%d"
bool readLong(FILE* fp, long& value);      // "%ld"
bool readDouble(FILE* fp, double& value);  // "%lf"
bool readChar(FILE* fp, char& value);      // "%c": the next character, blank or not

// A character that the text readers of F 2, F 7 and T take as text (the
// first one that is not printable ends the text); the writer of `control`
// keeps to the same rule.
inline bool printable(int c) { return c >= 32 && c <= 126; }

// The letter of a data set such as F 1, F 10, K 9, P 4 or P 7: the first
// character that is no blank on the line of its number, or else on the next
// line that holds one, unless that is a capital that begins a data set (it
// is never taken for a letter). Without one the letter is missing: refused
// (1), "Error for <dataSet> in control: the letter is missing (<meaning>)".
char readLetterValue(FILE* fp, const char* dataSet, const char* meaning);
void skipSpace(FILE* fp);                  // " ": blanks and line ends
// The next character that is no blank or tab on the current line (a line end
// included), left unread; EOF at the end of the file.
int peekOnLine(FILE* fp);
// The next character behind blanks and line ends, left unread; EOF at the end.
int peekAfterSpace(FILE* fp);
// The number of the line of a file that holds byte `offset`, from 1 (0 when
// the file cannot be positioned), and, when `text` is given, the line itself
// (at most 80 characters, without its line end); the position is kept.
long lineOfFile(FILE* fp, long offset, std::string* text = nullptr);

// The end of a file and a byte 0xFF both end a character scan of an input file.
inline bool endOfScan(int c) { return c == EOF || c == 0xFF; }

// Where a number may end: a blank or line end, the end of the text (EOF, a
// NUL of a text), or a byte 0xFF. `c` as fgetc gives it (or an unsigned char).
bool endsNumber(int c);

// What stands at a position of a text where a number is expected.
enum class NumberScan {
    Converted,     // a finite number that ends where a number may end
    Missing,       // no number: the end of the text, or text (a letter, a comma, ...)
    NotFinite,     // a number that is not finite ("nan", "-inf", 1e400)
    GoesOn,        // a number that does not end where a number may ("2,5", "0.3x")
    NotAnInteger,  // an integer field written with a fraction or an exponent (scanInteger only)
};
// Scans a number at `p` (white space before it skipped). Converted: `value`
// holds it and `p` stands behind it. Otherwise `value` and `p` are kept and
// `from` points at the text that was looked at (for numberFault).
NumberScan scanNumber(const char*& p, double& value, const char*& from);
// The same for an integer field (written as "%lld" would read it).
NumberScan scanInteger(const char*& p, long long& value, const char*& from);
// The text of a refused number at `from` ("2,5 is not a number: the decimal
// mark is a point", "nan is not a finite number", "1.5 is not an integer").
std::string numberFault(NumberScan scan, const char* from);

// The same conversion of a number in a text, from `p` (moved behind the
// number when it converts).
bool readDouble(const char*& p, double& value);

// The rule for numbers that are not finite while the object lives: the
// reader of each input names itself (`leadFormat`, printf-style, e.g.
// "Error in file 'bedrough': ") and its exit code; the earlier rule comes
// back at the end of the scope. Code 0: such a number counts as one that does
// not convert (for an input whose reader drops what it cannot read).
// Outside every scope the rule of `control` holds: code 1 and
// "Input error in control: ".
class NonFiniteRefusal {
public:
    NonFiniteRefusal(int code, const char* leadFormat, ...) __attribute__((format(printf, 3, 4)));
    ~NonFiniteRefusal();
    NonFiniteRefusal(const NonFiniteRefusal&) = delete;
    // The capitals that begin a record of the input being read (by default,
    // and inherited from the rule before, the data sets of `control`).
    void recordsBeginAt(const char* letters);
    // The line of the input being read (its number and its text, at most 60
    // characters shown): a refusal writes "Line <n>: <text>" above its own
    // line, so that `boogie` shows where the number stands.
    void onLine(long number, const char* text);
    // A number refused while reading a file (readInt, readDouble, ...) shows
    // the line of the file where it stands, as onLine does.
    void showLinesOfFile();
    // Text that begins with a letter right behind a number of the data set
    // `dataSet` (a unit, "0.5m") ends the number: it is left for the next
    // read and named in `boogie`, "Warning, <dataSet>: 'm' behind the number
    // 0.5 passed over". A number that goes on otherwise ("2,5", "0.3.1")
    // stays refused.
    void passUnitsOver(const char* dataSet);
    NonFiniteRefusal& operator=(const NonFiniteRefusal&) = delete;

private:
    NonFiniteRule previous_;
};

// Reads the integers in a row; returns how many converted before the first failure.
int readInts(FILE* fp, std::initializer_list<int*> values);
// The same for numbers ("%lf" each).
int readDoubles(FILE* fp, std::initializer_list<double*> values);

// What a data set that ends before a field means: its fields are all
// needed (Refused), or the fields left out keep their values, the default or
// an earlier data set's (Kept).
enum class LeftOut { Refused, Kept };
// Where a field stands in its data set of `control`: its number (from 1) of
// `count`, the data set's form ("W 1 M Q h"; nullptr: none shown), and what
// it means when the data set ends before it.
struct FieldAt {
    int number;
    int count;
    const char* form = nullptr;
    LeftOut leftOut = LeftOut::Refused;
};
// A field of a data set. A word where it stands is refused by the rule of the
// input, with the reason: "<lead>one where number 2 of 3 stands: W 1 M Q h".
// A data set that ends before it (the end of the file, or the capital of the
// next data set) is refused the same way, "<lead>the data set ends after 2 of
// its 3 numbers: W 1 M Q h", unless its fields left out are Kept: then the
// field keeps its value and the read returns false. Under a rule of code 0
// it returns false, as readInt does.
bool readField(FILE* fp, int& value, FieldAt at);
bool readField(FILE* fp, long& value, FieldAt at);
bool readField(FILE* fp, double& value, FieldAt at);
// True when the data set ends at the current position (blanks and line ends
// skipped): the end of the file, or a capital that begins a record of the
// input being read.
bool dataSetEndsHere(FILE* fp);
// Integer fields in order, the first of them at `first` (the others follow it
// in the same data set). False at the first that did not convert: the data
// set ended (Kept), or a rule of code 0.
bool readFields(FILE* fp, std::initializer_list<int*> values, FieldAt first);
// The refusal of such a field at the current position of `fp` (returns only
// under a rule of code 0, or where the data set ends and its fields are Kept).
void refuseField(FILE* fp, FieldAt at);

// A numbered family: the reader of each number that has one.
struct NumberedReader {
    int number;
    void (*read)(FILE* fp);
};
// Runs the reader of `number`; false when the number has none.
bool runNumberedReader(std::span<const NumberedReader> table, int number, FILE* fp);

// The extents across a direction 1 (i), 2 (j) or 3 (k): the size along it and
// the sizes of the two other directions in i, j, k order.
struct DirectionSizes {
    int along, first, second;
};
DirectionSizes sizesAcross(int direction);

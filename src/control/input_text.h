// Input files read whole before any value is taken: the restart and grid
// files a run continues from (`result`, `conres`, `fracres`, `compres.pre`,
// `koosurf`, `xcyc`, `loggfil.pre`). A reader checks the whole text against
// the run's grid first and refuses a file of another grid, a cut one or one
// that does not convert with the file's name and its first bad line, so that
// the run never goes on with part of a field.
//
// Also the state of an input file that the run must read when it is there
// (`control`, `koordina`, `timei`): absent, or there but not readable.
#pragma once

#include <cstddef>
#include <string>

#include "control/passed_over.h"
#include "control/record_scan.h"

// What is at a name the run would read.
enum class InputState {
    Absent,      // nothing there (a dangling link counts as absent)
    Readable,    // a regular file the run can open (it may be empty)
    Directory,   // a directory
    Unreadable,  // there, but it cannot be opened for reading
};
InputState inputState(const char* name);
// "is a directory", "cannot be read" for the states that are no readable
// file; "" otherwise.
const char* inputStateText(InputState state);

// Ends the run with `code` before the reader of `control` has begun the log:
// a new `boogie` holds `line` (a line end is added) as its one line; when
// `boogie` cannot be written either, the line goes to stderr. `status` is the
// status text.
[[noreturn]] void failBeforeLog(int code, const char* status, const char* line);
// A file the run must read that is there but cannot be read (a directory, no
// permission): "Error, cannot read file '<name>'", exit -4; the file is left
// as it is.
[[noreturn]] void refuseUnreadable(const char* name);

// A file's whole text and a read position. The text ends at its first NUL
// byte, as a scan of the file would.
struct InputText {
    std::string name;
    std::string s;
    std::size_t pos = 0;
    long posLine = 1;  // the number of the line at `pos` (nextTextLine keeps it)

    bool atEnd() const { return pos >= s.size(); }
    // The number of the line that holds position p, from 1.
    long lineAt(std::size_t p) const;
    // The start of the line that holds position p.
    std::size_t lineStart(std::size_t p) const;
    // The line that starts at `start`, at most 60 characters (all of them:
    // `whole`), every character that is not printable shown as '?'.
    std::string shownLine(std::size_t start, bool whole = false) const;
};

// Reads `name` whole. Absent: false, the text empty. A file that is there but
// cannot be read (a directory, no permission, a read error) is refused as
// refuseInput does, with "It cannot be read" or "It is a directory".
bool readInputText(const char* name, InputText& text, int code, const char* headline);

// One line of a text: its characters (NUL-terminated) and where it starts.
struct TextLine {
    std::string text;
    std::size_t start = 0;
    long number = 0;  // from 1
};
// The next line that is not blank; false at the end of the text.
bool nextTextLine(InputText& t, TextLine& line);
bool blankText(const char* p);
// An integer index of a line, after any white space, ended by white space or
// the end of the line ("2.5" and "2x" are no index). A value beyond the range
// is the largest one, outside every grid.
bool readLineIndex(const char*& p, long long& value);

// Ends the run with `code`: the headline ("Error, <headline>"), then the line
// that starts at `start` with `reason` ("Line 12 (a node outside the grid):
// <the line>"), or, for start == npos, the reason alone on a line. The
// headline without "Error, " is the status text.
[[noreturn]] void refuseInput(int code, const InputText& t, const char* headline, std::size_t start,
                              const char* reasonFormat, ...) __attribute__((format(printf, 5, 6)));

// A text that a writer of this engine ends with a line end but that does not
// end so was cut: refused as refuseInput does, naming its last line.
void requireWholeLastLine(int code, const InputText& t, const char* headline);

// The records of a file that a user writes (`koordina`, `koomin`,
// `bedrough`, `innflow`, `porosity`, `vegdata`, `geodata`), read whole or
// refused: every record converts in full, or the run ends with the file's
// exit code before a value is used. Records stand one a line (`nextLine`) or
// begin at a record letter anywhere in the text (`nextRecord`): a capital
// that stands as a word of its own (no letter, digit or '_' before it, no
// letter or '_' behind it), so that words of a comment are no records; the
// numbers of such a record may run over several lines. A byte 0xFF ends the
// text as the end of the file does.
//
// A refusal names the file by its `lead` ("Error in vegdata file") and
// shows the line:
// - a number that is not finite or goes on ("nan", "2,5", "0.3x", an index
//   "2.5"): "Line 3: <the line>", then "<lead>: 2,5 is not a number: the
//   decimal mark is a point" (the last line of `boogie`);
// - a record that is short, holds text where a number stands or (a record
//   of a line) more numbers than it takes, and whatever the reader refuses
//   (`refuse`): "<lead>", then "Line 3 (<reason>): <the line>".
// The status text is the lead.
class RecordReader {
public:
    RecordReader(InputText& t, int code, const char* lead);

    // The next line that is not blank, as the current record; false at the
    // end. `shape`: the fields of a record, for the messages ("i j x y bed").
    bool nextLine(const char* shape);
    // The next record letter of `letters` from the current position, as the
    // current record; false at the end of the text.
    bool nextRecord(const char* letters, const char* shape, char& letter);
    // The next record of a text whose records stand one or several to a line
    // (none runs over a line end), as the current record; false at the end
    // of the text. Text where a record would begin ends the records when no
    // line behind it begins with a number: a closing remark, passed over
    // (`remarkAt`). Text with records behind it is refused as the record's
    // first field.
    bool nextOnLines(const char* shape);
    // Where the closing remark begins; npos when there is none.
    std::size_t remarkAt() const { return remark_; }
    // Notes the line that holds `position` in `passed` (its number and its
    // text, `after` behind it).
    void note(PassedOver& passed, std::size_t position, const std::string& after = "") const;

    // The next field of the current record: field n (from 1) of `count`.
    long long index(int n, int count);
    double number(int n, int count);
    // A record of a line ends with its last field: nothing but blanks behind it.
    void endOfLine(int count);
    // The next number of the current record when one stands there (a number
    // that is not finite or goes on is refused); false, the position kept, at
    // text, at the end of the text or of the record's line.
    bool tryNumber(double& value);
    // The word that stands next in the text (blanks and line ends skipped, at
    // most 40 characters), for a message of what stands where a number does
    // not; "" at the end of the text.
    std::string nextWord() const;
    // The fields of the current record, for the messages.
    void describe(const char* shape) { shape_ = shape; }
    // Text outside the records (`nextRecord`) is a comment only when it
    // holds no number: a number that stands as a word of its own between two
    // records or behind the last one (a record whose letter is missing, more
    // numbers behind a record than it takes) is refused with its line,
    // "numbers without the letter of a record: <shapes>" (the records of the
    // file), when the next record is looked for.
    void refuseNumbersOutsideRecords(const char* shapes) { strayShapes_ = shapes; }
    // Text outside the records (`nextRecord`) is passed over, numbers in it
    // too (a comment that holds a number, numbers behind a record), each line
    // that holds such numbers noted in `passed`; only a line that holds
    // nothing but numbers, two or more, outside every record is refused as
    // above: a record whose letter is missing.
    void passNumbersOutsideRecords(const char* shapes, PassedOver& passed) {
        strayShapes_ = shapes;
        strayPassed_ = &passed;
    }
    // The messages show the whole line of a record (for records longer than
    // the 60 characters shown by default).
    void showWholeLines() { wholeLines_ = true; }
    // Refuses a text that holds no record: "<lead>: it holds no record
    // (<shapes>), so <consequence>", the status text the lead.
    [[noreturn]] void refuseNoRecord(const char* shapes, const char* consequence);

    // Where the current record begins (its letter) and where the reading
    // stands (behind the last field taken), as positions of the text.
    std::size_t recordAt() const { return record_; }
    std::size_t position() const { return offsetOf(p_); }

    // The line number of the current record (from 1).
    long recordLine() const { return lineMode_ ? line_.number : t_.lineAt(record_); }
    std::size_t recordStart() const { return t_.lineStart(record_); }
    // The line of the current record as the messages show it ("Line 3: <text>").
    std::string shownRecord() const;

    // Refuses the current record ("<lead>", "Line n (<reason>): <line>").
    [[noreturn]] void refuse(const char* reasonFormat, ...) __attribute__((format(printf, 2, 3)));
    // Refuses the current record as `refuse` does, with exit code `code` in
    // place of the file's.
    [[noreturn]] void refuseWithCode(int code, const char* reasonFormat, ...) __attribute__((format(printf, 3, 4)));
    // Refuses the record that begins at `position` of the text.
    [[noreturn]] void refuseAt(std::size_t position, const char* reasonFormat, ...) __attribute__((format(printf, 3, 4)));

private:
    [[noreturn]] void refuseNumber(NumberScan scan, const char* from);
    [[noreturn]] void refuseMissing(const char* from, int n, int count);
    [[noreturn]] void refuseLine(std::size_t position, const char* reason);
    std::size_t offsetOf(const char* p) const { return base_ + static_cast<std::size_t>(p - text_); }

    InputText& t_;
    int code_;
    std::string lead_;
    std::string shape_;
    TextLine line_;
    const char* text_ = nullptr;  // the text being read: the current line or the whole text
    std::size_t base_ = 0;        // the position of text_[0] in the whole text
    const char* p_ = nullptr;     // the position in text_
    std::size_t record_ = 0;      // where the current record begins
    bool lineMode_ = false;       // records of a line (nextLine, nextOnLines)
    std::size_t remark_ = std::string::npos;  // the closing remark (nextOnLines)
    std::string strayShapes_;     // not empty: numbers outside the records are refused
    PassedOver* strayPassed_ = nullptr;  // set: only lines of numbers alone are refused, others noted here
    bool wholeLines_ = false;     // the messages show whole lines
};

// The n characters at s begin a number: a digit, or a sign or a point (or a
// sign, then a point) before one.
bool numberBegins(const char* s, std::size_t n);

// The first number that stands as a word of its own in s[from, to) (one that
// numberBegins at the start of a word); npos when none.
std::size_t numberWordIn(const std::string& s, std::size_t from, std::size_t to);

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

    bool atEnd() const { return pos >= s.size(); }
    // The number of the line that holds position p, from 1.
    long lineAt(std::size_t p) const;
    // The start of the line that holds position p.
    std::size_t lineStart(std::size_t p) const;
    // The line that starts at `start`, at most 60 characters, every character
    // that is not printable shown as '?'.
    std::string shownLine(std::size_t start) const;
};

// Reads `name` whole. Absent: false, the text empty. A file that is there but
// cannot be read (a directory, no permission, a read error) is refused as
// refuseInput does, with "It cannot be read" or "It is a directory".
bool readInputText(const char* name, InputText& text, int code, const char* headline);

// One line of a text: its characters (NUL-terminated) and where it starts.
struct TextLine {
    std::string text;
    std::size_t start = 0;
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

// Restart and grid files written whole or not at all. The text goes to a
// temporary file "<name>.tmp" in the folder of the file and is renamed over
// it only when complete, so that a crash or a full disk leaves the old file
// as it was. A file of this run's restart state is never replaced after a
// numerical failure, nor by a field that holds a non-finite value; where the
// run replaced it earlier (at an interval of its passes), the line of the
// failure says which pass it holds instead ("result holds the flow of pass
// 200 of this run (written at the F 53 interval); the files before this run
// were replaced then"). A report
// written whole (AfterFailure::Write) is written after a failure too, and
// checks its values as the other result texts do (control/print_scan.h).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

enum class FileOutcome {
    Written,    // complete under its name
    Kept,       // left as it was after a numerical failure (the line is in `boogie`)
    Unopened,   // could not be opened: the old file stays
    Unwritten,  // could not be written whole, closed or renamed: the old file stays
};

// True when the outcome leaves the run to go on (Written, Kept).
inline bool fileDone(FileOutcome o) { return o == FileOutcome::Written || o == FileOutcome::Kept; }

// What a numerical failure of the run does to a file: a restart or grid
// file is kept as it was; a report (for finding the fault) is written.
enum class AfterFailure { Keep, Write };

class WholeFile {
public:
    // Opens the temporary file. After a numerical failure of the run
    // (FlagErrorBreak) a file to keep is not opened and "<name> not written
    // after a numerical failure" goes to `boogie` (or the line of the pass
    // it holds, where this run wrote it before). A name that exists and is
    // no regular file (a device, a directory) is opened as it is; a link to a
    // regular file is followed, the temporary file lies beside its target.
    explicit WholeFile(std::string name, AfterFailure afterFailure = AfterFailure::Keep);
    ~WholeFile();  // an uncommitted temporary file is removed
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // The stream to write; nullptr when there is nothing to write (the file is
    // kept, or could not be opened): the writer then goes straight to commit().
    FILE* file() const { return fp_; }
    const char* name() const { return name_.c_str(); }

    // True for a finite value. The first non-finite value of a writer ends the
    // writing: the writer stops and commits, the file is kept, the run records
    // a numerical failure that names the field, the cell and the file
    // ("Error, <field>(<index>) = nan: file '<name>' not written") and ends
    // with 3 after its letters.
    template <typename... Index>
    bool finite(double value, const char* field, Index... index) {
        if (std::isfinite(value)) return true;
        const int cell[sizeof...(Index) + 1] = {static_cast<int>(index)...};
        nonFinite(value, field, cell, static_cast<int>(sizeof...(Index)));
        return false;
    }

    // For a file that grows by appending, all or nothing: copies the text of
    // the file it replaces to the start of the temporary file (a file written
    // in place, such as a device, has nothing to copy). A text that cannot be
    // read leaves the file as it was (the commit gives Unwritten).
    void keepOldText();

    // Closes the stream and renames the complete temporary file over the file.
    FileOutcome commit();

private:
    void nonFinite(double value, const char* field, const int* index, int count);
    void discard();
    void noteWritten();  // of a restart or grid file written whole

    std::string name_;    // the file as the run names it
    std::string target_;  // the file to replace (a link's target)
    std::string temp_;    // empty when the target is written in place
    FILE* fp_ = nullptr;
    FileOutcome outcome_ = FileOutcome::Written;
    bool committed_ = false;
    bool restartFile_ = false;  // kept after a failure (AfterFailure::Keep)
};

// The restart and grid files written while one lives are written at an
// interval of the passes (`interval`, "written at the F 53 interval"), and
// hold the state of pass `pass`; each one written is noted for the line of
// a later failure.
class IntervalWrites {
public:
    IntervalWrites(const char* interval, long pass);
    ~IntervalWrites();
    IntervalWrites(const IntervalWrites&) = delete;
    IntervalWrites& operator=(const IntervalWrites&) = delete;
};

// The error line of a file that could not be written ("Error, cannot open
// file '<name>'" or "Error, cannot write file '<name>'") appended to `boogie`.
void logFileError(const char* name, FileOutcome outcome);
// The same line, then the end of the run with -3; the status text `status`
// (by default "cannot open file '<name>' " or "cannot write file '<name>' ").
[[noreturn]] void failFile(const char* name, FileOutcome outcome, const char* status = nullptr);
// The same line as the last line of `boogie` and the end of the run with -3,
// the status text left as it is (a run that went on after the failure).
[[noreturn]] void endWithFileError(const char* name, FileOutcome outcome);

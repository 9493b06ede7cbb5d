#include "control/whole_file.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "control/log.h"
#include "control/print_scan.h"
#include "control/state.h"

namespace fs = std::filesystem;

namespace {

// The note of this run's last write of file `name`; nullptr when none.
IntervalWrite* writeOf(const std::string& name) {
    for (IntervalWrite& w : intervalWrites)
        if (w.name == name) return &w;
    return nullptr;
}

// The line of a restart or grid file that a numerical failure keeps: what it
// holds when this run replaced it before. One line a file, though the run's
// end writes some of them twice.
void logKept(const std::string& name) {
    for (const std::string& named : keptFilesNamed)
        if (named == name) return;
    keptFilesNamed.push_back(name);
    const IntervalWrite* w = writeOf(name);
    if (!w)
        logf("%s not written after a numerical failure\n", name.c_str());
    else if (*w->interval)
        logf("%s holds the flow of pass %ld of this run (%s); the files before this run were replaced then\n",
             name.c_str(), w->pass, w->interval);
    else
        logf("%s holds what this run wrote before its failure; the files before this run were replaced then\n",
             name.c_str());
}

}  // namespace

IntervalWrites::IntervalWrites(const char* interval, long pass) { intervalNow = {"", pass, interval}; }

IntervalWrites::~IntervalWrites() { intervalNow = {}; }

WholeFile::WholeFile(std::string name, AfterFailure afterFailure)
    : name_(std::move(name)), target_(name_), restartFile_(afterFailure == AfterFailure::Keep) {
    if (FlagErrorBreak == 1 && restartFile_) {
        outcome_ = FileOutcome::Kept;
        logKept(name_);
        return;
    }
    std::error_code ec;
    const fs::file_status followed = fs::status(name_, ec);
    const bool link = fs::is_symlink(fs::symlink_status(name_, ec));
    struct stat old {};
    bool keepMode = false;
    if (fs::is_regular_file(followed)) {
        if (link) {
            const fs::path real = fs::canonical(name_, ec);
            if (!ec) target_ = real.string();
        }
        // A file the run may not write stays as it is, as when it is opened.
        if (::access(target_.c_str(), W_OK) != 0) {
            outcome_ = FileOutcome::Unopened;
            return;
        }
        keepMode = ::stat(target_.c_str(), &old) == 0;
        temp_ = target_ + ".tmp";
    } else if (!fs::exists(followed) && !link) {
        temp_ = target_ + ".tmp";
    }
    // Otherwise (a device, a directory, a dangling link) the name is opened
    // as it is: there is no regular file to keep.
    if (!temp_.empty()) fs::remove(temp_, ec);  // left by a run that ended while writing
    fp_ = std::fopen(temp_.empty() ? target_.c_str() : temp_.c_str(), "w");
    if (!fp_) {
        outcome_ = FileOutcome::Unopened;
        return;
    }
    if (keepMode) ::fchmod(::fileno(fp_), old.st_mode & 07777);
}

WholeFile::~WholeFile() {
    if (!committed_) discard();
}

void WholeFile::noteWritten() {
    IntervalWrite* w = writeOf(name_);
    if (!w) w = &intervalWrites.emplace_back();
    *w = {name_, intervalNow.pass, intervalNow.interval};
}

void WholeFile::discard() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

void WholeFile::nonFinite(double value, const char* field, const int* index, int count) {
    if (outcome_ != FileOutcome::Written) return;
    outcome_ = FileOutcome::Kept;
    char where[120];
    std::snprintf(where, sizeof where, ": file '%s' not written", name_.c_str());
    noteNonFiniteValue(value, field, index, count, where);
}

void WholeFile::keepOldText() {
    if (!fp_ || temp_.empty()) return;
    FILE* old = std::fopen(target_.c_str(), "rb");
    if (!old) {
        // No file yet: nothing to keep. One that is there but cannot be read
        // must not be replaced by the new text alone.
        if (std::filesystem::exists(target_)) outcome_ = FileOutcome::Unwritten;
        return;
    }
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, old)) > 0)
        if (std::fwrite(buffer, 1, n, fp_) != n) break;
    if (std::ferror(old)) outcome_ = FileOutcome::Unwritten;
    std::fclose(old);
}

FileOutcome WholeFile::commit() {
    if (committed_) return outcome_;
    committed_ = true;
    if (outcome_ != FileOutcome::Written) {
        discard();
        return outcome_;
    }
    const bool failed = std::ferror(fp_) != 0;
    const bool closed = std::fclose(fp_) == 0;
    fp_ = nullptr;
    if (failed || !closed || (!temp_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0)) {
        outcome_ = FileOutcome::Unwritten;
        discard();
    }
    if (outcome_ == FileOutcome::Written && restartFile_) noteWritten();
    return outcome_;
}

void logFileError(const char* name, FileOutcome outcome) {
    if (outcome == FileOutcome::Unopened) logf("Error, cannot open file '%s'\n", name);
    if (outcome == FileOutcome::Unwritten) logf("Error, cannot write file '%s'\n", name);
}

void endWithFileError(const char* name, FileOutcome outcome) {
    failf(-3, "Error, cannot %s file '%s'\n", outcome == FileOutcome::Unopened ? "open" : "write", name);
}

void failFile(const char* name, FileOutcome outcome, const char* status) {
    if (outcome == FileOutcome::Unopened) failOpen(name, status);
    failWrite(name, status);
}

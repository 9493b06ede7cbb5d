#include "control/whole_file.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "control/log.h"
#include "control/print_scan.h"
#include "control/state.h"

namespace fs = std::filesystem;

WholeFile::WholeFile(std::string name, AfterFailure afterFailure) : name_(std::move(name)), target_(name_) {
    if (FlagErrorBreak == 1 && afterFailure == AfterFailure::Keep) {
        outcome_ = FileOutcome::Kept;
        logf("%s not written after a numerical failure\n", name_.c_str());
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

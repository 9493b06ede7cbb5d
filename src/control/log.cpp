#include "control/log.h"

#include "control/state.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <omp.h>

namespace {
void copyStatus(char* dst, const char* text) { std::snprintf(dst, 100, "%s", text); }
}  // namespace

void setMessage(const char* text) { copyStatus(mc_message, text); }
void setProgram(const char* text) { copyStatus(mc_program, text); }

void noteNumericalFailure() {
    FlagErrorBreak = 1;
    if (FailureMessage[0] != '\0') return;
    const char* b = mc_message;
    const char* e = mc_message + strnlen(mc_message, sizeof mc_message);
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(e - b), sizeof FailureMessage - 1);
    std::memcpy(FailureMessage, b, n);
    FailureMessage[n] = '\0';
}

void setExitHandler(ExitHandler handler) { gExitHandler = handler; }

void endRun(int code) {
    // A default grid or control that this run wrote and could not use is not
    // left behind for the next run to read (it is written anew then).
    if (code != 0 && defaultGridPending) {
        defaultGridPending = false;
        std::remove("koordina");
    }
    if (code != 0 && defaultControlPending) {
        defaultControlPending = false;
        std::remove("control");
    }
    if (gExitHandler) gExitHandler(code);
    std::exit(code);
}

namespace {
constexpr const char* kLogUnopened = "cannot open file 'boogie' ";
constexpr const char* kLogUnwritten = "cannot write file 'boogie' ";

// Claims the record for the first fault of a region; false when a fault is
// already recorded.
bool claimRecord(int code) {
    int expected = 0;
    if (!regionFaultState.raised.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return false;
    regionFaultState.code = code;
    regionFaultState.text[0] = '\0';
    regionFaultState.message[0] = '\0';
    return true;
}
void publishRecord() { regionFaultState.raised.store(2, std::memory_order_release); }

void recordFault(int code, const char* fmt, va_list ap) {
    if (!claimRecord(code)) return;
    std::vsnprintf(regionFaultState.text, sizeof regionFaultState.text, fmt, ap);
    publishRecord();
}

// Inside a region the log's fault is recorded, with the status text, for the
// main thread to end the run.
void recordLogFault(const char* status) {
    if (!claimRecord(-3)) return;
    std::snprintf(regionFaultState.message, sizeof regionFaultState.message, "%s", status);
    publishRecord();
}

std::string formatted(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, ap);
    text.resize(static_cast<std::size_t>(n));
    return text;
}
}  // namespace

void endUnlogged(const char* status, bool opened, const char* pending) {
    setMessage(status);
    if (pending && *pending) {
        std::fputs(pending, stderr);
        if (pending[std::strlen(pending) - 1] != '\n') std::fputc('\n', stderr);
    }
    std::fputs(opened ? "Error, cannot write file 'boogie'\n" : "Error, cannot open file 'boogie'\n", stderr);
    std::fflush(stderr);
    endRun(-3);
}

Log::Log(Mode mode) {
    fp_ = std::fopen("boogie", mode == Create ? "w" : "a");
    if (fp_) return;
    if (inRegion()) {
        recordLogFault(kLogUnopened);
        return;
    }
    endUnlogged(kLogUnopened, false);
}

Log::~Log() noexcept(false) {
    // While the stack unwinds past an open log (an earlier end of the run),
    // its close only reports on stderr.
    if (std::uncaught_exceptions() > 0 && fp_) {
        const bool failed = std::ferror(fp_) != 0;
        if ((std::fclose(fp_) != 0) || failed) std::fputs("Error, cannot write file 'boogie'\n", stderr);
        fp_ = nullptr;
        return;
    }
    close();
}

void Log::close() {
    if (!fp_) return;
    FILE* fp = fp_;
    fp_ = nullptr;
    const bool failed = std::ferror(fp) != 0;
    if (std::fclose(fp) == 0 && !failed) return;
    if (inRegion()) {
        recordLogFault(kLogUnwritten);
        return;
    }
    endUnlogged(kLogUnwritten, true);
}

void Log::printf(const char* fmt, ...) {
    if (!fp_) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(fp_, fmt, ap);
    va_end(ap);
}

void Log::write(const char* text) {
    if (fp_) std::fputs(text, fp_);
}

bool logOpens() {
    FILE* probe = std::fopen("boogie", "a");
    if (!probe) return false;
    std::fclose(probe);
    return true;
}

void requireLog(const char* failText) {
    if (logOpens()) return;
    endUnlogged(failText, false);
}

void logf(const char* fmt, ...) {
    Log log;
    if (!log.file()) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(log.file(), fmt, ap);
    va_end(ap);
}

void failf(int code, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string text = formatted(fmt, ap);
    va_end(ap);
    // The line must not be lost with the log: when `boogie` cannot take it,
    // it goes to stderr ahead of the log's own error. A log still open around
    // the failing routine writes its lines first, so that this one stays the
    // last.
    std::fflush(nullptr);
    FILE* fp = std::fopen("boogie", "a");
    if (!fp) endUnlogged(kLogUnopened, false, text.c_str());
    std::fputs(text.c_str(), fp);
    const bool failed = std::ferror(fp) != 0;
    if ((std::fclose(fp) != 0) || failed) endUnlogged(kLogUnwritten, true, text.c_str());
    endRun(code);
}

namespace {
[[noreturn]] void failFileLine(const char* verb, const char* name, const char* status) {
    char text[100];
    if (!status) {
        std::snprintf(text, sizeof text, "cannot %s file '%s' ", verb, name);
        status = text;
    }
    setMessage(status);
    failf(-3, "Error, cannot %s file '%s'\n", verb, name);
}
}  // namespace

void failWrite(const char* name, const char* status) { failFileLine("write", name, status); }

void failOpen(const char* name, const char* status) { failFileLine("open", name, status); }

int closeWritten(FILE* fp, const char* name) {
    const bool failed = std::ferror(fp) != 0;
    const int closed = std::fclose(fp);
    if (failed || closed != 0) failWrite(name);
    return closed;
}

RegionFaultRecord regionFaultState;

bool inRegion() { return omp_get_level() > 0; }

void regionFault(int code, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    recordFault(code, fmt, ap);
    va_end(ap);
}

void faultf(int code, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    if (inRegion()) {
        recordFault(code, fmt, ap);
        va_end(ap);
        return;
    }
    char text[sizeof regionFaultState.text];
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    failf(code, "%s", text);
}

bool regionFaulted() { return regionFaultState.raised.load(std::memory_order_relaxed) != 0; }

void endRegionFault() {
    if (regionFaultState.raised.load(std::memory_order_acquire) != 2) return;
    char text[sizeof regionFaultState.text];
    char message[sizeof regionFaultState.message];
    std::memcpy(text, regionFaultState.text, sizeof text);
    std::memcpy(message, regionFaultState.message, sizeof message);
    const int code = regionFaultState.code;
    clearRegionFault();
    static_assert(sizeof message == sizeof mc_message);
    if (message[0] != '\0') std::memcpy(mc_message, message, sizeof mc_message);
    // A fault without lines is the log's own: its error goes to stderr.
    if (text[0] == '\0' && message[0] != '\0') endUnlogged(message, std::strcmp(message, kLogUnwritten) == 0);
    if (text[0] == '\0') endRun(code);
    failf(code, "%s", text);
}

void clearRegionFault() {
    regionFaultState.raised.store(0, std::memory_order_relaxed);
    regionFaultState.code = 0;
    regionFaultState.text[0] = '\0';
    regionFaultState.message[0] = '\0';
}

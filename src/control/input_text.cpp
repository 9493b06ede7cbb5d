#include "control/input_text.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "control/log.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kShownLine = 60;  // characters of a refused line in its message
}  // namespace

InputState inputState(const char* name) {
    std::error_code ec;
    const fs::file_status st = fs::status(name, ec);
    if (ec || !fs::exists(st)) {
        // A name that cannot even be looked at (a folder on the way the run
        // may not search) is there for all the run can tell.
        if (ec && ec != std::errc::no_such_file_or_directory) return InputState::Unreadable;
        return InputState::Absent;
    }
    if (fs::is_directory(st)) return InputState::Directory;
    if (::access(name, R_OK) != 0) return InputState::Unreadable;
    return InputState::Readable;
}

const char* inputStateText(InputState state) {
    switch (state) {
    case InputState::Directory: return "is a directory";
    case InputState::Unreadable: return "cannot be read";
    default: return "";
    }
}

void failBeforeLog(int code, const char* status, const char* line) {
    setMessage(status);
    if (logOpens()) {
        { Log fresh(Log::Create); }
        failf(code, "%s\n", line);
    }
    std::fprintf(stderr, "%s\n", line);
    endRun(code);
}

void refuseUnreadable(const char* name) {
    char status[100], line[120];
    std::snprintf(status, sizeof status, "cannot read file '%s' ", name);
    std::snprintf(line, sizeof line, "Error, cannot read file '%s'", name);
    failBeforeLog(-4, status, line);
}

long InputText::lineAt(std::size_t p) const {
    return 1 + static_cast<long>(std::count(s.begin(), s.begin() + static_cast<long>(std::min(p, s.size())), '\n'));
}

std::size_t InputText::lineStart(std::size_t p) const {
    p = std::min(p, s.size());
    if (p == 0) return 0;
    const std::size_t newline = s.rfind('\n', p - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

std::string InputText::shownLine(std::size_t start) const {
    std::size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    std::string line(s, start, std::min(end - start, kShownLine));
    for (char& c : line)
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    return line;
}

bool readInputText(const char* name, InputText& t, int code, const char* headline) {
    t.name = name;
    t.s.clear();
    t.pos = 0;
    const InputState state = inputState(name);
    if (state == InputState::Absent) return false;
    if (state != InputState::Readable) refuseInput(code, t, headline, std::string::npos, "It %s", inputStateText(state));
    FILE* fp = std::fopen(name, "rb");
    if (!fp) refuseInput(code, t, headline, std::string::npos, "It cannot be read");
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, fp)) > 0) t.s.append(buffer, n);
    const bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    if (failed) refuseInput(code, t, headline, std::string::npos, "It cannot be read");
    t.s.resize(std::min(t.s.size(), t.s.find('\0')));
    return true;
}

bool blankText(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return *p == '\0';
}

bool readLineIndex(const char*& p, long long& value) {
    char* end = nullptr;
    value = std::strtoll(p, &end, 10);
    if (end == p || (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))) return false;
    p = end;
    return true;
}

bool nextTextLine(InputText& t, TextLine& line) {
    while (!t.atEnd()) {
        std::size_t end = t.s.find('\n', t.pos);
        if (end == std::string::npos) end = t.s.size();
        line.start = t.pos;
        line.text.assign(t.s, t.pos, end - t.pos);
        t.pos = end + 1;
        if (!blankText(line.text.c_str())) return true;
    }
    return false;
}

void refuseInput(int code, const InputText& t, const char* headline, std::size_t start, const char* reasonFormat, ...) {
    char reason[160];
    va_list ap;
    va_start(ap, reasonFormat);
    std::vsnprintf(reason, sizeof reason, reasonFormat, ap);
    va_end(ap);
    setMessage(headline);
    std::fflush(nullptr);  // the lines of the caller's open log first: these end `boogie`
    if (start == std::string::npos) failf(code, "Error, %s\n%s\n", headline, reason);
    failf(code, "Error, %s\nLine %ld (%s): %s\n", headline, t.lineAt(start), reason, t.shownLine(start).c_str());
}

void requireWholeLastLine(int code, const InputText& t, const char* headline) {
    if (t.s.empty() || t.s.back() == '\n') return;
    refuseInput(code, t, headline, t.lineStart(t.s.size()), "the file ends inside this line: it was cut");
}

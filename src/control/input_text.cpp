/*
 * Reads whole input files into an InputText and walks their records with RecordReader, mapping
 * byte offsets in `s` back to line numbers and shown lines for messages. readInputText fills `s`
 * first; a RecordReader then cuts it at the first '\xff' and resets `pos`. RecordReader either
 * walks lines (nextLine, nextOnLines), with `text_` pointing into a copy of the current line and
 * `base_` that line's offset in `s`, or searches for letter records (nextRecord). `p_` is the read
 * point and `record_` the offset of the current record. Every refusal sets the status message,
 * flushes open streams and ends in failf with the reader's code.
 */
#include "control/input_text.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "control/log.h"

namespace fs = std::filesystem;

namespace {
// shownLine cuts a line to this many characters unless it is asked for the whole line.
constexpr std::size_t kShownLine = 60;  // characters of a refused line in its message
}  // namespace

// Tells a missing file (Absent) from one that exists but is a directory or fails the
// read-permission test; only Absent lets a caller treat the file as optional.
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

// Gives the tail of "It %s" in refusals; Absent and Readable give an empty text, since they are
// never refused.
const char* inputStateText(InputState state) {
    switch (state) {
    case InputState::Directory: return "is a directory";
    case InputState::Unreadable: return "cannot be read";
    default: return "";
    }
}

// Ends the run before the log may be in use: with logOpens() true, a Log made with Log::Create is
// built and dropped inside its own block before failf writes the line; otherwise the line goes to
// stderr and endRun ends the run.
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

// The offset just after the last newline before `p`; in "ab\ncd", p = 4 gives 3. A `p` on a
// newline gives the start of the line that newline ends.
std::size_t InputText::lineStart(std::size_t p) const {
    p = std::min(p, s.size());
    if (p == 0) return 0;
    const std::size_t newline = s.rfind('\n', p - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

std::string InputText::shownLine(std::size_t start, bool whole) const {
    std::size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    // A line of 200 characters shows as its first 60 unless `whole` is set.
    std::string line(s, start, whole ? end - start : std::min(end - start, kShownLine));
    // Tabs, carriage returns and other non-printing bytes show as '?', so a message stays on one
    // line.
    for (char& c : line)
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    return line;
}

// Returns false only for an absent file; a directory, an unreadable file or a read error is
// refused with `code` and `headline`, so a true result always means `s` holds the whole file.
bool readInputText(const char* name, InputText& t, int code, const char* headline) {
    t.name = name;
    t.s.clear();
    t.pos = 0;
    t.posLine = 1;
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
    // The text ends at its first NUL byte; with none, find returns npos and the min keeps the full
    // size.
    t.s.resize(std::min(t.s.size(), t.s.find('\0')));
    return true;
}

bool blankText(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return *p == '\0';
}

// Takes a base-10 integer only when it ends the text or is followed by whitespace: "12 x" gives
// 12, "12x" returns false and leaves `p` where it was.
bool readLineIndex(const char*& p, long long& value) {
    char* end = nullptr;
    value = std::strtoll(p, &end, 10);
    if (end == p || (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))) return false;
    p = end;
    return true;
}

// Skips blank lines but still counts them in `posLine`, so `number` is the line's place in the
// file; the text excludes the newline.
bool nextTextLine(InputText& t, TextLine& line) {
    while (!t.atEnd()) {
        std::size_t end = t.s.find('\n', t.pos);
        if (end == std::string::npos) end = t.s.size();
        line.start = t.pos;
        line.number = t.posLine++;
        line.text.assign(t.s, t.pos, end - t.pos);
        t.pos = end + 1;
        if (!blankText(line.text.c_str())) return true;
    }
    return false;
}

// The reason is cut to 160 characters; with `start` npos the message has no line part, otherwise
// it cites the line holding `start` and up to 60 of its characters.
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

// An empty text or one ending in a newline passes; otherwise the last line is refused as cut.
void requireWholeLastLine(int code, const InputText& t, const char* headline) {
    if (t.s.empty() || t.s.back() == '\n') return;
    refuseInput(code, t, headline, t.lineStart(t.s.size()), "the file ends inside this line: it was cut");
}

RecordReader::RecordReader(InputText& t, int code, const char* lead) : t_(t), code_(code), lead_(lead) {
    t_.s.resize(std::min(t_.s.size(), t_.s.find('\xff')));
    text_ = p_ = t_.s.c_str();
    t_.pos = 0;
    t_.posLine = 1;
}

// Enters line mode on the next non-blank line; `base_` set to the line's offset lets offsets in
// `s` map to pointers into the line's copy.
bool RecordReader::nextLine(const char* shape) {
    if (!nextTextLine(t_, line_)) return false;
    shape_ = shape;
    text_ = p_ = line_.text.c_str();
    base_ = record_ = line_.start;
    lineMode_ = true;
    return true;
}

// Reads one of possibly several records of a line: when the line is used up, or line mode was not
// yet entered, the next non-blank line is taken. A record must begin with a number (sign, optional
// '.', digit, within 3 characters): "-.5" does, ".x" does not.
bool RecordReader::nextOnLines(const char* shape) {
    while (*p_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
    if (!lineMode_ || *p_ == '\0') {
        if (!nextLine(shape)) return false;
        while (*p_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
    }
    shape_ = shape;
    record_ = offsetOf(p_);
    if (numberBegins(p_, std::strlen(p_) < 3 ? std::strlen(p_) : 3)) return true;
    // Text: a closing remark when no line behind it begins with a number.
    const std::string& s = t_.s;
    // Text that does not begin with a number is still handed back as a record when a later line
    // begins with one, so the field readers refuse it in place; only text with no such line behind
    // it is a closing remark.
    for (std::size_t at = s.find('\n', record_); at != std::string::npos; at = s.find('\n', at + 1)) {
        std::size_t word = at + 1;
        while (word < s.size() && (s[word] == ' ' || s[word] == '\t' || s[word] == '\r')) ++word;
        if (numberBegins(s.data() + word, std::min<std::size_t>(3, s.size() - word))) return true;
    }
    // The remark's offset is kept for NodeRecords-style reports, and the reader moves to the end
    // so later calls return false.
    remark_ = record_;
    t_.pos = s.size();
    p_ = text_ + std::strlen(text_);
    return false;
}

void RecordReader::note(PassedOver& passed, std::size_t position, const std::string& after) const {
    const std::size_t start = t_.lineStart(position);
    passed.note(t_.lineAt(start), t_.shownLine(start, wholeLines_) + after);
}

// Looks only at the first `n` characters: "+.5" is a number start, "-x", "." and ".-1" are not.
bool numberBegins(const char* s, std::size_t n) {
    std::size_t d = 0;
    if (d < n && (s[d] == '+' || s[d] == '-')) ++d;
    if (d < n && s[d] == '.') ++d;
    return d < n && std::isdigit(static_cast<unsigned char>(s[d]));
}

// Finds the first word start in [from, to) that begins a number; a word starts at `from` itself or
// after whitespace, so "x12" is skipped but "x 12" gives the offset of "12".
std::size_t numberWordIn(const std::string& s, std::size_t from, std::size_t to) {
    for (std::size_t word = from; word < to; ++word) {
        if (word > from && !std::isspace(static_cast<unsigned char>(s[word - 1]))) continue;
        if (numberBegins(s.data() + word, std::min<std::size_t>(3, to - word))) return word;
    }
    return std::string::npos;
}

namespace {
// The line that holds position `at` of `s` lies whole in [from, to) and holds
// nothing but numbers, two or more.
bool numbersAlone(const std::string& s, std::size_t at, std::size_t from, std::size_t to) {
    // The start of the line holding `at`, found by searching back from the character before it.
    const std::size_t start = at == 0 ? 0 : (s.rfind('\n', at - 1) == std::string::npos ? 0 : s.rfind('\n', at - 1) + 1);
    std::size_t end = s.find('\n', at);
    if (end == std::string::npos) end = s.size();
    // A line that runs over the edge of the gap between records is not taken as a stray line of
    // numbers.
    if (start < from || end > to) return false;
    int numbers = 0;
    for (std::size_t w = start; w < end;) {
        while (w < end && std::isspace(static_cast<unsigned char>(s[w]))) ++w;
        if (w == end) break;
        if (!numberBegins(s.data() + w, std::min<std::size_t>(3, end - w))) return false;
        ++numbers;
        while (w < end && !std::isspace(static_cast<unsigned char>(s[w]))) ++w;
    }
    // One number alone, as in a note such as "see page 3", is not enough.
    return numbers >= 2;
}
}  // namespace

// Finds the next letter of `letters` standing alone, not after a letter, digit or '_' and not
// before a letter or '_': in "F 7" and "F7" the F counts, in "aF" and "Fx" it does not. The gap
// behind the last record is checked for stray numbers first.
bool RecordReader::nextRecord(const char* letters, const char* shape, char& letter) {
    const std::string& s = t_.s;
    auto wordCharacter = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    const std::size_t behind = offsetOf(p_);  // behind the last record
    auto commentOnly = [&](std::size_t to) {
        if (strayShapes_.empty()) return;
        for (std::size_t from = behind; from < to;) {
            const std::size_t number = numberWordIn(s, from, to);
            if (number == std::string::npos) return;
            // Without a PassedOver for stray numbers, or when the numbers fill a line of the gap,
            // they are refused; otherwise the line is noted and the search goes on at the next
            // line.
            if (!strayPassed_ || numbersAlone(s, number, behind, to))
                refuseAt(number, "numbers without the letter of a record: %s", strayShapes_.c_str());
            note(*strayPassed_, number);
            const std::size_t end = s.find('\n', number);
            from = end == std::string::npos ? to : end + 1;
        }
    };
    for (std::size_t at = behind; at < s.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(s[at]);
        if (!std::strchr(letters, c)) continue;
        if (at > 0 && wordCharacter(static_cast<unsigned char>(s[at - 1]))) continue;
        const unsigned char after = at + 1 < s.size() ? static_cast<unsigned char>(s[at + 1]) : ' ';
        if (std::isalpha(after) || after == '_') continue;
        commentOnly(at);
        shape_ = shape;
        letter = static_cast<char>(c);
        record_ = at;
        // `p_` is put just after the letter, so the record's numbers are read from there.
        p_ = text_ + (at + 1 - base_);
        return true;
    }
    // Text behind the last record is checked too, and `p_` is left at the end of the text.
    commentOnly(s.size());
    p_ = text_ + (s.size() - base_);
    return false;
}

// `n` is the 1-based place of the field among `count`, used only in messages; a missing field and
// a malformed one are refused differently, and the scan moves `p_` past the field.
long long RecordReader::index(int n, int count) {
    const char* from = nullptr;
    long long value = 0;
    const NumberScan scan = scanInteger(p_, value, from);
    if (scan == NumberScan::Missing) refuseMissing(from, n, count);
    if (scan != NumberScan::Converted) refuseNumber(scan, from);
    return value;
}

double RecordReader::number(int n, int count) {
    const char* from = nullptr;
    double value = 0.0;
    const NumberScan scan = scanNumber(p_, value, from);
    if (scan == NumberScan::Missing) refuseMissing(from, n, count);
    if (scan != NumberScan::Converted) refuseNumber(scan, from);
    return value;
}

// An optional number: when none is there, `p_` stays and false is returned, but a malformed number
// is still refused.
bool RecordReader::tryNumber(double& value) {
    const char* from = nullptr;
    const char* p = p_;
    const NumberScan scan = scanNumber(p, value, from);
    if (scan == NumberScan::Missing) return false;
    if (scan != NumberScan::Converted) refuseNumber(scan, from);
    p_ = p;
    return true;
}

// Looks ahead up to 40 characters of the next word without moving `p_`.
std::string RecordReader::nextWord() const {
    const char* p = p_;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    int length = 0;
    while (length < 40 && p[length] != '\0' && !std::isspace(static_cast<unsigned char>(p[length]))) ++length;
    return std::string(p, static_cast<std::size_t>(length));
}

std::string RecordReader::shownRecord() const {
    const std::size_t start = recordStart();
    return "Line " + std::to_string(recordLine()) + ": " + t_.shownLine(start, wholeLines_);
}

// With count 3, "1 2 3 4" is refused as more than 3 numbers, and "1 2 3 m" as "m, a word, where
// the line ends behind number 3 of 3".
void RecordReader::endOfLine(int count) {
    if (blankText(p_)) return;
    // A number behind the last field would be read as the next record's
    // first; a word (a unit, a note) is no number at all.
    const char* p = p_;
    const char* from = nullptr;
    double value = 0.0;
    if (scanNumber(p, value, from) != NumberScan::Missing)
        refuse("more than the %d numbers of a record: %s", count, shape_.c_str());
    int length = 0;
    while (length < 40 && from[length] != '\0' && !std::isspace(static_cast<unsigned char>(from[length]))) ++length;
    refuse("%.*s, a word, where the line ends behind number %d of %d: %s", length, from, count, count, shape_.c_str());
}

void RecordReader::refuseNumber(NumberScan scan, const char* from) {
    const std::size_t at = offsetOf(from);
    setMessage(lead_.c_str());
    std::fflush(nullptr);  // the lines of the caller's open log first: these end `boogie`
    failf(code_, "Line %ld: %s\n%s: %s\n", t_.lineAt(at), t_.shownLine(t_.lineStart(at), wholeLines_).c_str(), lead_.c_str(),
          numberFault(scan, from).c_str());
}

// For "i j x y bed" and the line "3 4 1.0 2.0", field 5 meets the line's end and the record is
// called short, 4 of its 5 numbers; a word in place of field 3 is named as it stands.
void RecordReader::refuseMissing(const char* from, int n, int count) {
    char reason[200];
    const std::size_t at = offsetOf(from);
    // The end of the text, or of the record's line, or the next line: the record is short.
    if (*from == '\0' || at >= t_.s.size() || t_.lineStart(at) != t_.lineStart(record_)) {
        // Behind other records of its line: the line does not hold whole records.
        const bool behindOthers = lineMode_ && !blankText(t_.s.substr(t_.lineStart(record_), record_ - t_.lineStart(record_)).c_str());
        std::snprintf(reason, sizeof reason, "a short record, %d of its %d numbers%s: %s", n - 1, count,
                      behindOthers ? " behind the whole records of its line" : "", shape_.c_str());
    } else {
        int length = 0;
        while (length < 40 && from[length] != '\0' && !std::isspace(static_cast<unsigned char>(from[length]))) ++length;
        std::snprintf(reason, sizeof reason, "%.*s where number %d of %d stands: %s", length, from, n, count,
                      shape_.c_str());
    }
    refuseLine(record_, reason);
}

// Cites the line holding `position`, shown whole or cut to 60 characters as `wholeLines_` sets.
void RecordReader::refuseLine(std::size_t position, const char* reason) {
    setMessage(lead_.c_str());
    std::fflush(nullptr);
    const std::size_t start = t_.lineStart(position);
    failf(code_, "%s\nLine %ld (%s): %s\n", lead_.c_str(), t_.lineAt(start), reason,
          t_.shownLine(start, wholeLines_).c_str());
}

// For a file that holds no record at all; the message has no line part.
void RecordReader::refuseNoRecord(const char* shapes, const char* consequence) {
    setMessage(lead_.c_str());
    std::fflush(nullptr);
    failf(code_, "%s: it holds no record (%s), so %s\n", lead_.c_str(), shapes, consequence);
}

namespace {
// The text of a printf-style format and its arguments.
std::string formatted(const char* format, va_list ap) {
    char text[200];
    std::vsnprintf(text, sizeof text, format, ap);
    return text;
}
}  // namespace

void RecordReader::refuse(const char* reasonFormat, ...) {
    va_list ap;
    va_start(ap, reasonFormat);
    const std::string reason = formatted(reasonFormat, ap);
    va_end(ap);
    refuseLine(record_, reason.c_str());
}

// The new code stays in `code_` for any later refusal of this reader.
void RecordReader::refuseWithCode(int code, const char* reasonFormat, ...) {
    va_list ap;
    va_start(ap, reasonFormat);
    const std::string reason = formatted(reasonFormat, ap);
    va_end(ap);
    code_ = code;
    refuseLine(record_, reason.c_str());
}

// Cites the line of `position` instead of that of the current record, as for stray numbers between
// records.
void RecordReader::refuseAt(std::size_t position, const char* reasonFormat, ...) {
    va_list ap;
    va_start(ap, reasonFormat);
    const std::string reason = formatted(reasonFormat, ap);
    va_end(ap);
    refuseLine(position, reason.c_str());
}

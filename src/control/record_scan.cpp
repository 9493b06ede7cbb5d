#include "control/record_scan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "control/log.h"
#include "control/state.h"

namespace {

constexpr int kShownCharacters = 40;  // of a refused number in its line

// The length of a word of a number that is not finite at the start of
// `text` ("nan", "inf", "infinity" in any case, the sign before it
// included, not followed by a letter, digit or underscore); 0 for any other text.
std::size_t nonFiniteWord(const char* text) {
    const std::size_t sign = text[0] == '+' || text[0] == '-' ? 1 : 0;
    const char* w = text + sign;
    std::size_t n = 0;
    if (strncasecmp(w, "infinity", 8) == 0)
        n = 8;
    else if (strncasecmp(w, "inf", 3) == 0 || strncasecmp(w, "nan", 3) == 0)
        n = 3;
    const unsigned char after = static_cast<unsigned char>(w[n]);
    if (n == 0 || std::isalnum(after) || after == '_') return 0;
    return sign + n;
}

// Refuses the number written as text[0..length) by the rule of the input
// being read, saying what it is not. Returns only under a rule of code 0 (the
// number does not convert).
void refuseNumber(const char* text, std::size_t length, const char* whatNot) {
    if (nonFiniteRule.code == 0) return;
    const int shown = static_cast<int>(length < kShownCharacters ? length : kShownCharacters);
    // The lines that open logs of the caller hold come first: this one ends `boogie`.
    std::fflush(nullptr);
    if (nonFiniteRule.line[0] != '\0')
        failf(nonFiniteRule.code, "%s\n%s%.*s is not %s\n", nonFiniteRule.line, nonFiniteRule.lead, shown, text, whatNot);
    failf(nonFiniteRule.code, "%s%.*s is not %s\n", nonFiniteRule.lead, shown, text, whatNot);
}

void refuseNonFinite(const char* text, std::size_t length) { refuseNumber(text, length, "a finite number"); }

// The characters of a text from `s` up to where a number may end, at most
// kShownCharacters: the number as written, with what goes on behind it.
std::size_t writtenLength(const char* s) {
    std::size_t n = 0;
    while (n < kShownCharacters && !endsNumber(static_cast<unsigned char>(s[n]))) ++n;
    return n;
}

// What a number that goes on is not: a comma between digits is a decimal
// comma. `converted` is the length of the number before it.
const char* goesOnWhat(const char* text, std::size_t converted) {
    const bool comma = text[converted] == ',' && std::isdigit(static_cast<unsigned char>(text[converted + 1]));
    return comma ? "a number: the decimal mark is a point" : "a number";
}

// The number of a text that converted up to `converted` characters but goes
// on, refused by the rule.
void refuseGoesOn(const char* text, std::size_t converted) {
    refuseNumber(text, writtenLength(text), goesOnWhat(text, converted));
}

// The last `used` characters read from a file opened for reading, at most
// kShownCharacters of them; the position is kept.
std::size_t lastRead(FILE* fp, int used, char (&text)[kShownCharacters + 1]) {
    std::size_t n = 0;
    if (used > 0 && std::fseek(fp, -static_cast<long>(used), SEEK_CUR) == 0) {
        n = std::fread(text, 1, static_cast<std::size_t>(used < kShownCharacters ? used : kShownCharacters), fp);
        std::fseek(fp, static_cast<long>(used) - static_cast<long>(n), SEEK_CUR);
    }
    text[n] = '\0';
    return n;
}

// The line shown above a refusal: "Line <n>: <text>", at most 60
// characters of the text, each one that is not printable shown as '?'.
void showLine(long number, const char* text) {
    constexpr int kShownLine = 60;
    int n = std::snprintf(nonFiniteRule.line, sizeof nonFiniteRule.line, "Line %ld: ", number);
    if (n < 0) n = 0;
    for (int c = 0; text[c] != '\0' && text[c] != '\n' && c < kShownLine && n + 1 < static_cast<int>(sizeof nonFiniteRule.line); ++c)
        nonFiniteRule.line[n++] = std::isprint(static_cast<unsigned char>(text[c])) ? text[c] : '?';
    nonFiniteRule.line[n] = '\0';
}

// Under a rule that shows the lines of a file: the line of `fp` that holds
// byte `offset`, as the line shown above a refusal. The position is kept.
void noteLineOfFile(FILE* fp, long offset) {
    if (!nonFiniteRule.fileLines || nonFiniteRule.code == 0 || offset < 0) return;
    std::string text;
    const long number = lineOfFile(fp, offset, &text);
    if (number > 0) showLine(number, text.c_str());
}

// Names the unit behind the number just read (its last `used` characters);
// the position is kept.
void noteUnit(FILE* fp, int used) {
    const long at = std::ftell(fp);
    char number[kShownCharacters + 1];
    lastRead(fp, used, number);
    std::string unit;
    for (int c = std::fgetc(fp); !endsNumber(c) && unit.size() < kShownCharacters; c = std::fgetc(fp))
        unit += std::isprint(c) ? static_cast<char>(c) : '?';
    std::fseek(fp, at, SEEK_SET);
    const char* n = number;
    while (std::isspace(static_cast<unsigned char>(*n))) ++n;
    logf("Warning, %s: '%s' behind the number %s passed over\n", nonFiniteRule.unitsOf, unit.c_str(), n);
}

// True when the number just read from a file (its last `used` characters)
// ends where a number may. Otherwise the number is refused by the rule, or,
// under a rule of code 0, the position goes back to where it begins.
bool numberEndsHere(FILE* fp, int used) {
    const int c = std::fgetc(fp);
    if (c != EOF) std::ungetc(c, fp);
    if (endsNumber(c) || (std::isupper(c) && std::strchr(nonFiniteRule.recordLetters, c))) return true;
    if (nonFiniteRule.unitsOf[0] != '\0' && c > 0 && c < 128 && std::isalpha(c)) {
        noteUnit(fp, used);
        return true;
    }
    const long start = std::ftell(fp) - used;
    if (start < 0 || std::fseek(fp, start, SEEK_SET) != 0) return false;
    // The number and what goes on behind it (a number may be longer than what is shown).
    std::string text(static_cast<std::size_t>(used) + kShownCharacters + 2, '\0');
    text.resize(std::fread(text.data(), 1, text.size() - 1, fp));
    std::fseek(fp, start, SEEK_SET);
    noteLineOfFile(fp, start);
    refuseGoesOn(text.c_str(), std::min(static_cast<std::size_t>(used), text.size()));
    return false;
}

// A word of a number that is not finite at the current position of a file
// (the position is kept); refused by the rule. False for any other text.
bool nonFiniteWordAhead(FILE* fp) {
    const long start = std::ftell(fp);
    if (start < 0) return false;
    char text[16] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, fp);
    text[n] = '\0';
    std::fseek(fp, start, SEEK_SET);
    const std::size_t word = nonFiniteWord(text);
    if (word == 0) return false;
    noteLineOfFile(fp, start);
    refuseNonFinite(text, word);
    return true;
}

// Skips white space; true when the next character can begin a number. A
// word of a number that is not finite is refused here.
bool numberAhead(FILE* fp) {
    skipSpace(fp);
    const int c = std::fgetc(fp);
    if (c == EOF) return false;
    std::ungetc(c, fp);
    if (std::isalpha(c)) {
        nonFiniteWordAhead(fp);
        return false;
    }
    return true;
}

// True when the characters at the current position of a file carry on an
// integer just read as a real number: a point ("1.9", "2.") or an exponent
// ("1e400", "2E+3"). A letter e that no digit follows is text ("1east").
// The position is kept; only a letter e makes it look further than one
// character.
bool realNumberGoesOn(FILE* fp) {
    const int c = std::fgetc(fp);
    if (c == EOF) return false;
    std::ungetc(c, fp);
    if (c == '.') return true;
    if (c != 'e' && c != 'E') return false;
    const long start = std::ftell(fp);
    if (start < 0) return false;  // not a file that can be positioned: the e stays text
    char text[4] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, fp);
    std::fseek(fp, start, SEEK_SET);
    text[n] = '\0';
    const char* d = text + 1;
    if (*d == '+' || *d == '-') ++d;
    return std::isdigit(static_cast<unsigned char>(*d)) != 0;
}

// An integer field: `format` is "%d%n" or "%ld%n". A number written with a
// fraction or an exponent is refused by the rule of the input (under code 0
// it does not convert, and the position goes back to where the number begins).
template <typename T>
bool readInteger(FILE* fp, T& value, const char* format) {
    if (!numberAhead(fp)) return false;
    T v;
    int used = 0;
    if (std::fscanf(fp, format, &v, &used) != 1) return false;
    if (!realNumberGoesOn(fp)) {
        if (!numberEndsHere(fp, used)) return false;
        value = v;
        return true;
    }
    // The number as written, from where it begins.
    char text[kShownCharacters + 1] = {};
    std::size_t length = 0;
    const long start = std::ftell(fp) - used;
    if (start >= 0 && std::fseek(fp, start, SEEK_SET) == 0) {
        text[std::fread(text, 1, kShownCharacters, fp)] = '\0';
        char* end = nullptr;
        std::strtod(text, &end);
        length = static_cast<std::size_t>(end - text);
        std::fseek(fp, start, SEEK_SET);
    }
    noteLineOfFile(fp, start);
    refuseNumber(text, length, "an integer");
    return false;
}

// Reads the values in a row with `read`; how many converted before the first failure.
template <typename T>
int readRow(FILE* fp, std::initializer_list<T*> values, bool (*read)(FILE*, T&)) {
    int n = 0;
    for (T* v : values) {
        if (!read(fp, *v)) break;
        ++n;
    }
    return n;
}

}  // namespace

long lineOfFile(FILE* fp, long offset, std::string* text) {
    const long kept = std::ftell(fp);
    if (kept < 0 || std::fseek(fp, 0, SEEK_SET) != 0) return 0;
    long number = 1, start = 0;
    for (long n = 0; n < offset; ++n) {
        const int c = std::fgetc(fp);
        if (c == EOF) break;
        if (c == '\n') {
            ++number;
            start = n + 1;
        }
    }
    if (text && std::fseek(fp, start, SEEK_SET) == 0)
        for (int c = std::fgetc(fp); c != EOF && c != '\n' && text->size() < 80; c = std::fgetc(fp))
            *text += static_cast<char>(c == '\0' ? '?' : c);
    std::fseek(fp, kept, SEEK_SET);
    return number;
}

void skipSpace(FILE* fp) {
    int c;
    do c = std::fgetc(fp);
    while (c != EOF && std::isspace(c));
    if (c != EOF) std::ungetc(c, fp);
}

int peekOnLine(FILE* fp) {
    int c = std::fgetc(fp);
    while (c == ' ' || c == '\t') c = std::fgetc(fp);
    if (c != EOF) std::ungetc(c, fp);
    return c;
}

int peekAfterSpace(FILE* fp) {
    skipSpace(fp);
    const int c = std::fgetc(fp);
    if (c != EOF) std::ungetc(c, fp);
    return c;
}

bool readInt(FILE* fp, int& value) { return readInteger(fp, value, "%d%n"); }

bool readLong(FILE* fp, long& value) { return readInteger(fp, value, "%ld%n"); }

bool readDouble(FILE* fp, double& value) {
    if (!numberAhead(fp)) return false;
    double v;
    int used = 0;
    if (std::fscanf(fp, "%lf%n", &v, &used) != 1) return false;
    if (!std::isfinite(v)) {  // "-nan", "+inf", 1e400
        char text[kShownCharacters + 1];
        noteLineOfFile(fp, std::ftell(fp) - used);
        refuseNonFinite(text, lastRead(fp, used, text));
        std::fseek(fp, -static_cast<long>(used), SEEK_CUR);  // code 0: not converted
        return false;
    }
    if (!numberEndsHere(fp, used)) return false;
    value = v;
    return true;
}

bool endsNumber(int c) { return c == EOF || c == '\0' || c == 0xFF || (c > 0 && c < 256 && std::isspace(c)); }

NumberScan scanNumber(const char*& p, double& value, const char*& from) {
    const char* s = p;
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    from = s;
    if (nonFiniteWord(s) > 0) return NumberScan::NotFinite;
    if (std::isalpha(static_cast<unsigned char>(*s))) return NumberScan::Missing;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s) return NumberScan::Missing;
    if (!std::isfinite(v)) return NumberScan::NotFinite;
    if (!endsNumber(static_cast<unsigned char>(*end))) return NumberScan::GoesOn;
    value = v;
    p = end;
    return NumberScan::Converted;
}

NumberScan scanInteger(const char*& p, long long& value, const char*& from) {
    const char* s = p;
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    from = s;
    if (nonFiniteWord(s) > 0) return NumberScan::NotFinite;
    if (!std::isdigit(static_cast<unsigned char>(*s)) && !((*s == '+' || *s == '-') && std::isdigit(static_cast<unsigned char>(s[1]))))
        return NumberScan::Missing;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    const char* e = end;
    const bool exponent = (*e == 'e' || *e == 'E') &&
                          std::isdigit(static_cast<unsigned char>(e[1] == '+' || e[1] == '-' ? e[2] : e[1]));
    if (*e == '.' || exponent) return NumberScan::NotAnInteger;
    if (!endsNumber(static_cast<unsigned char>(*e))) return NumberScan::GoesOn;
    value = v;  // beyond the range of a long long: its largest value, outside every grid
    p = end;
    return NumberScan::Converted;
}

std::string numberFault(NumberScan scan, const char* from) {
    char* end = nullptr;
    std::strtod(from, &end);
    const std::size_t converted = static_cast<std::size_t>(end - from);
    std::size_t length = writtenLength(from);
    const char* what = "a number";
    switch (scan) {
    case NumberScan::NotFinite:
        length = nonFiniteWord(from) > 0 ? nonFiniteWord(from) : converted;
        what = "a finite number";
        break;
    case NumberScan::NotAnInteger:
        length = converted;
        what = "an integer";
        break;
    case NumberScan::GoesOn: what = goesOnWhat(from, converted); break;
    default: break;
    }
    return std::string(from, std::min<std::size_t>(length, kShownCharacters)) + " is not " + what;
}

bool readDouble(const char*& p, double& value) {
    const char* from = nullptr;
    switch (scanNumber(p, value, from)) {
    case NumberScan::Converted: return true;
    case NumberScan::NotFinite: {
        char* end = nullptr;
        std::strtod(from, &end);
        const std::size_t word = nonFiniteWord(from);
        refuseNonFinite(from, word > 0 ? word : static_cast<std::size_t>(end - from));
        return false;
    }
    case NumberScan::GoesOn: {
        char* end = nullptr;
        std::strtod(from, &end);
        refuseGoesOn(from, static_cast<std::size_t>(end - from));
        return false;
    }
    default: return false;
    }
}

NonFiniteRefusal::NonFiniteRefusal(int code, const char* leadFormat, ...) : previous_(nonFiniteRule) {
    nonFiniteRule.code = code;
    nonFiniteRule.line[0] = '\0';
    nonFiniteRule.unitsOf[0] = '\0';  // each input says whether its numbers may carry a unit
    va_list ap;
    va_start(ap, leadFormat);
    std::vsnprintf(nonFiniteRule.lead, sizeof nonFiniteRule.lead, leadFormat, ap);
    va_end(ap);
}

NonFiniteRefusal::~NonFiniteRefusal() { nonFiniteRule = previous_; }

void NonFiniteRefusal::recordsBeginAt(const char* letters) {
    std::snprintf(nonFiniteRule.recordLetters, sizeof nonFiniteRule.recordLetters, "%s", letters);
}

void NonFiniteRefusal::onLine(long number, const char* text) { showLine(number, text); }

void NonFiniteRefusal::showLinesOfFile() { nonFiniteRule.fileLines = true; }

void NonFiniteRefusal::passUnitsOver(const char* dataSet) {
    std::snprintf(nonFiniteRule.unitsOf, sizeof nonFiniteRule.unitsOf, "%s", dataSet);
}

char readLetterValue(FILE* fp, const char* dataSet, const char* meaning) {
    int c = peekOnLine(fp);
    if (c == '\n' || c == '\r') {
        c = peekAfterSpace(fp);
        if (std::isupper(c) && std::strchr(nonFiniteRule.recordLetters, c)) c = EOF;
    }
    if (c == EOF || !printable(c)) failf(1, "Error for %s in control: the letter is missing (%s)\n", dataSet, meaning);
    return static_cast<char>(std::fgetc(fp));
}

bool readChar(FILE* fp, char& value) {
    const int c = std::fgetc(fp);
    if (c == EOF) return false;
    value = static_cast<char>(c);
    return true;
}

bool dataSetEndsHere(FILE* fp) {
    const int c = peekAfterSpace(fp);
    return endOfScan(c) || (std::isupper(c) && std::strchr(nonFiniteRule.recordLetters, c));
}

void refuseField(FILE* fp, FieldAt at) {
    if (nonFiniteRule.code == 0) return;
    const bool ends = dataSetEndsHere(fp);
    if (ends && at.leftOut == LeftOut::Kept) return;  // the fields left out keep their values
    const std::string form = at.form ? std::string(": ") + at.form : std::string();
    std::fflush(nullptr);
    if (ends)
        failf(nonFiniteRule.code, "%sthe data set ends after %d of its %d numbers%s\n", nonFiniteRule.lead,
              at.number - 1, at.count, form.c_str());
    std::string word;
    for (int w = std::fgetc(fp); !endsNumber(w) && word.size() < kShownCharacters; w = std::fgetc(fp))
        word += std::isprint(w) ? static_cast<char>(w) : '?';
    failf(nonFiniteRule.code, "%s%s where number %d of %d stands%s\n", nonFiniteRule.lead, word.c_str(), at.number,
          at.count, form.c_str());
}

namespace {

// A field read by `read`; a field that does not convert is refused from
// where it begins (the conversion may have taken a sign or a point).
template <typename T>
bool readFieldWith(FILE* fp, T& value, FieldAt at, bool (*read)(FILE*, T&)) {
    skipSpace(fp);
    const long start = std::ftell(fp);
    if (read(fp, value)) return true;
    if (nonFiniteRule.code != 0 && start >= 0) std::fseek(fp, start, SEEK_SET);
    refuseField(fp, at);
    return false;
}

}  // namespace

bool readField(FILE* fp, int& value, FieldAt at) { return readFieldWith(fp, value, at, readInt); }
bool readField(FILE* fp, long& value, FieldAt at) { return readFieldWith(fp, value, at, readLong); }
bool readField(FILE* fp, double& value, FieldAt at) {
    return readFieldWith<double>(fp, value, at, readDouble);
}

bool readFields(FILE* fp, std::initializer_list<int*> values, FieldAt first) {
    int n = first.number;
    for (int* v : values)
        if (!readField(fp, *v, {n++, first.count, first.form, first.leftOut})) return false;
    return true;
}

int readInts(FILE* fp, std::initializer_list<int*> values) { return readRow(fp, values, readInt); }

int readDoubles(FILE* fp, std::initializer_list<double*> values) { return readRow(fp, values, readDouble); }

bool runNumberedReader(std::span<const NumberedReader> table, int number, FILE* fp) {
    for (const NumberedReader& r : table) {
        if (r.number == number) {
            r.read(fp);
            return true;
        }
    }
    return false;
}

DirectionSizes sizesAcross(int direction) {
    switch (std::abs(direction)) {
    case 1: return {xnumber, ynumber, znumber};
    case 2: return {ynumber, xnumber, znumber};
    default: return {znumber, xnumber, ynumber};
    }
}

#include "control/record_scan.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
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
    failf(nonFiniteRule.code, "%s%.*s is not %s\n", nonFiniteRule.lead, shown, text, whatNot);
}

void refuseNonFinite(const char* text, std::size_t length) { refuseNumber(text, length, "a finite number"); }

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

void skipSpace(FILE* fp) {
    int c;
    do c = std::fgetc(fp);
    while (c != EOF && std::isspace(c));
    if (c != EOF) std::ungetc(c, fp);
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
        refuseNonFinite(text, lastRead(fp, used, text));
        std::fseek(fp, -static_cast<long>(used), SEEK_CUR);  // code 0: not converted
        return false;
    }
    value = v;
    return true;
}

bool readDouble(const char*& p, double& value) {
    const char* s = p;
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    if (std::isalpha(static_cast<unsigned char>(*s)) || *s == '+' || *s == '-') {
        if (const std::size_t word = nonFiniteWord(s)) {
            refuseNonFinite(s, word);
            return false;
        }
        if (std::isalpha(static_cast<unsigned char>(*s))) return false;
    }
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s) return false;
    if (!std::isfinite(v)) {
        refuseNonFinite(s, static_cast<std::size_t>(end - s));
        return false;
    }
    value = v;
    p = end;
    return true;
}

NonFiniteRefusal::NonFiniteRefusal(int code, const char* leadFormat, ...) : previous_(nonFiniteRule) {
    nonFiniteRule.code = code;
    va_list ap;
    va_start(ap, leadFormat);
    std::vsnprintf(nonFiniteRule.lead, sizeof nonFiniteRule.lead, leadFormat, ap);
    va_end(ap);
}

NonFiniteRefusal::~NonFiniteRefusal() { nonFiniteRule = previous_; }

bool readChar(FILE* fp, char& value) {
    const int c = std::fgetc(fp);
    if (c == EOF) return false;
    value = static_cast<char>(c);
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

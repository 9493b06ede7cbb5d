/*
 * Compares produced output with stored references and reads values back from run outputs. Each
 * line is split into tokens, which are runs of plain text and numbers. Lines are matched in order,
 * and a pair of lines differs at its first token pair that fails to agree. compareOutputFolder
 * applies compareOutput to each reference file, and the two readers pass over lines that do not
 * fit their pattern.
 */
#include "support/outputs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/testing.h"

namespace quird_test {

namespace fs = std::filesystem;

namespace {

// number is true when numberAt took the run; otherwise text is the characters between numbers.
struct Token {
    std::string text;
    bool number;
};

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Length of the number that starts at s[p], 0 when none does.
std::size_t numberAt(const std::string& s, std::size_t p) {
    std::size_t q = p;
    // A sign counts only if digits follow: "-.5" has length 3, while "-" or "." alone gives 0.
    if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
    const std::size_t mantissa = q;
    while (q < s.size() && digit(s[q])) ++q;
    bool digits = q > mantissa;
    if (q < s.size() && s[q] == '.') {
        const std::size_t fraction = ++q;
        while (q < s.size() && digit(s[q])) ++q;
        digits = digits || q > fraction;
    }
    if (!digits) return 0;
    // The exponent is taken only with digits after it: "2e+x" gives length 1, leaving "e+x" as
    // text.
    if (q < s.size() && (s[q] == 'e' || s[q] == 'E')) {
        std::size_t e = q + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        if (e < s.size() && digit(s[e])) {
            while (e < s.size() && digit(s[e])) ++e;
            q = e;
        }
    }
    return q - p;
}

// A line as runs of text and numbers.
std::vector<Token> tokens(const std::string& line) {
    std::vector<Token> out;
    std::size_t p = 0;
    while (p < line.size()) {
        if (const std::size_t n = numberAt(line, p)) {
            out.push_back({line.substr(p, n), true});
            p += n;
            continue;
        }
        // Adjacent non-number characters join into one text token. A sign starts a number, so
        // "a-1" becomes the text "a" and the number "-1".
        if (out.empty() || out.back().number) out.push_back({"", false});
        out.back().text += line[p++];
    }
    return out;
}

struct Tolerance {
    double relative, absolute;
};

bool agree(const Token& a, const Token& b, const Tolerance& tol) {
    if (a.number != b.number) return false;
    if (a.text == b.text) return true;
    // Text tokens never get a tolerance. With both tolerances at 0, "1.0" and "1.00" differ.
    if (!a.number || (tol.relative <= 0.0 && tol.absolute <= 0.0)) return false;
    const double x = std::strtod(a.text.c_str(), nullptr), y = std::strtod(b.text.c_str(), nullptr);
    // For example, x = 100, y = 100.5 and relative tolerance 0.01 give a bound of max(1.0,
    // absolute) = 1.0, so the two agree.
    return std::fabs(x - y) <= std::max(tol.relative * std::max(std::fabs(x), std::fabs(y)), tol.absolute);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    // The mark makes a file without a final newline differ from one that has it. The empty check
    // keeps back() off an empty vector.
    if (!text.empty() && text.back() != '\n') out.back() += "<no end of line>";
    return out;
}

// Whether two lines differ; when they do, va and vb are the first differing
// values (numbers or runs of text) of each.
bool firstDifference(const std::string& a, const std::string& b, const Tolerance& tol, std::string& va,
                     std::string& vb) {
    if (a == b) return false;
    const std::vector<Token> ta = tokens(a), tb = tokens(b);
    for (std::size_t n = 0; n < std::max(ta.size(), tb.size()); ++n) {
        if (n < ta.size() && n < tb.size() && agree(ta[n], tb[n], tol)) continue;
        // A line that goes on where the other ends shows all of its rest.
        auto value = [n](const std::vector<Token>& t, const std::vector<Token>& other) {
            if (n >= t.size()) return std::string("<end of line>");
            if (n < other.size()) return "'" + t[n].text + "'";
            std::string rest;
            for (std::size_t m = n; m < t.size(); ++m) rest += t[m].text;
            return "'" + rest + "'";
        };
        va = value(ta, tb);
        vb = value(tb, ta);
        return true;
    }
    // Reached when the lines differ in spelling but every token agrees within tolerance, for
    // example "1.0" and "1.00" with tol > 0.
    return false;
}

}  // namespace

std::string compareOutput(const std::string& name, const std::string& expected, const std::string& produced,
                          double tol, int limit, double absTol) {
    const std::vector<std::string> want = lines(expected), got = lines(produced);
    std::ostringstream report;
    int found = 0;
    for (std::size_t n = 0; n < std::max(want.size(), got.size()); ++n) {
        const std::string a = n < want.size() ? want[n] : "<end of file>";
        const std::string b = n < got.size() ? got[n] : "<end of file>";
        std::string va, vb;
        if (n < want.size() && n < got.size()) {
            if (!firstDifference(a, b, {tol, absTol}, va, vb)) continue;
        } else {
            // Past the end of the shorter file, the line that is present is quoted and the missing
            // side reads "<end of file>".
            va = n < want.size() ? "'" + a + "'" : a;
            vb = n < got.size() ? "'" + b + "'" : b;
        }
        // Lines past the limit are still counted, so the closing sentence gives the full number.
        if (++found > limit) continue;
        report << name << ", line " << n + 1 << ": expected " << va << ", produced " << vb << " (relative tolerance "
               << tol;
        if (absTol > 0.0) report << ", absolute " << absTol;
        report << ")\n  expected: " << a << "\n  produced: " << b << "\n";
    }
    if (found > limit) report << name << ": " << found - limit << " more differing lines\n";
    return report.str();
}

std::string compareOutputFolder(const fs::path& expected, const fs::path& produced, double tol, double absTol) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(expected))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), expected));
    // Sorting keeps the report in the same order on every run, whatever order the directory walk
    // returns.
    std::sort(files.begin(), files.end());
    std::string report;
    for (const fs::path& f : files) {
        if (!fs::is_regular_file(produced / f)) {
            report += f.string() + ": not produced\n";
            continue;
        }
        report += compareOutput(f.string(), readFile(expected / f), readFile(produced / f), tol, 5, absTol);
    }
    return report;
}

std::vector<ResultCell> resultCells(const std::string& result) {
    std::vector<ResultCell> cells;
    std::istringstream in(result);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        ResultCell c;
        // Lines without a tag and three integers, such as the heads, are skipped.
        if (!(fields >> tag >> c.i >> c.j >> c.k)) continue;
        bool whole = true;
        // After a failed read, && stops further reads, and a line with fewer than ten values is
        // dropped.
        for (double& x : c.v) whole = whole && static_cast<bool>(fields >> x);
        if (whole) cells.push_back(c);
    }
    return cells;
}

std::vector<EndFaces> loggedEndFaces(const std::string& log) {
    std::vector<EndFaces> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        EndFaces f;
        // Flux1 is parsed only so that all three fields must match, and then it is discarded.
        double inflowNext;
        if (std::sscanf(line.c_str(), "Flux1o = %lf, Flux1 = %lf, Flux2 = %lf", &f.in, &inflowNext, &f.out) == 3)
            out.push_back(f);
    }
    return out;
}

}  // namespace quird_test

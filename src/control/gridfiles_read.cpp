// The 3-D grid files read in place of `koordina` (option X of F 7, run letter
// X): the plan grid with levels (`koosurf`) and the full node set (`xcyc`).
// A file that is there must be one of the run's grid, whole: it is checked
// to its end before a node is taken, and one of another grid, cut, empty,
// one with a line that does not convert, or a directory is refused (-1) with
// its first bad line. An absent file is not used.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/input_text.h"
#include "control/log.h"
#include "control/passed_over.h"
#include "control/record_scan.h"
#include "control/state.h"
#include "control/readers.h"
#include "grid/state.h"

namespace {

constexpr char kKoosurfHeadline[] = "grid file 'koosurf' does not match the grid";
constexpr char kXcycHeadline[] = "grid file 'xcyc' does not match the grid";

// A node record of `koosurf`.
struct SurfaceNode {
    int i, j;
    double x, y, bed, surface;
    std::size_t start;  // of its line in the file
};

// The records of `koosurf`, every one checked: "i j x y bed surface", one or
// several a line, for a node of the grid or its ghost row (i 1..xnumber+1,
// j 1..ynumber+1), every node of the grid on some line, the last line whole.
// A record of another node is passed over; a node given again takes its later
// record; `log` gets one line for each with the count and the first.
std::vector<SurfaceNode> koosurfNodes(InputText& t, Log& log) {
    if (blankText(t.s.c_str())) refuseInput(-1, t, kKoosurfHeadline, std::string::npos, "It is empty");
    requireWholeLastLine(-1, t, kKoosurfHeadline);
    NonFiniteRefusal refusal(-1, "Error in file 'koosurf': ");
    const long long X = xnumber, Y = ynumber;
    std::vector<long> firstLine(static_cast<std::size_t>((X + 1) * (Y + 1)), 0);
    long long missing = X * Y;
    char outsideText[100];
    std::snprintf(outsideText, sizeof outsideText, "outside the nodes i 1 to %lld, j 1 to %lld passed over", X + 1, Y + 1);
    PassedOver outside("koosurf", (std::string("a record ") + outsideText).c_str(),
                       (std::string("records ") + outsideText).c_str());
    PassedOver again("koosurf", "a node given again, its earlier record passed over",
                     "nodes given again, their earlier records passed over");
    std::vector<SurfaceNode> nodes;
    TextLine line;
    while (nextTextLine(t, line)) {
        refusal.onLine(line.number, line.text.c_str());
        for (const char* p = line.text.c_str(); !blankText(p);) {
            long long i, j;
            SurfaceNode n{};
            if (!readLineIndex(p, i) || !readLineIndex(p, j))
                refuseInput(-1, t, kKoosurfHeadline, line.start, "no node indices");
            if (!readDouble(p, n.x) || !readDouble(p, n.y) || !readDouble(p, n.bed) || !readDouble(p, n.surface))
                refuseInput(-1, t, kKoosurfHeadline, line.start, "not the x, y, bed and surface level of a node");
            if (i < 1 || i > X + 1 || j < 1 || j > Y + 1) {
                outside.note(line.number, t.shownLine(line.start));
                continue;
            }
            long& first = firstLine[static_cast<std::size_t>((i - 1) * (Y + 1) + (j - 1))];
            if (first != 0) {
                char named[80];
                std::snprintf(named, sizeof named, " (node %lld %lld, given first on line %ld)", i, j, first);
                again.note(line.number, t.shownLine(line.start) + named);
            } else if (i <= X && j <= Y) {
                --missing;
            }
            first = line.number;
            n.i = static_cast<int>(i);
            n.j = static_cast<int>(j);
            n.start = line.start;
            nodes.push_back(n);
        }
    }
    if (missing > 0)
        refuseInput(-1, t, kKoosurfHeadline, std::string::npos, "It holds %lld of the %lld nodes of the grid",
                    X * Y - missing, X * Y);
    outside.report(log);
    again.report(log);
    return nodes;
}

// Every node column between its target bed level and its surface node, by the G 3 percentages.
void distributeColumnsFromKoosurf() {
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            const double s = (zval[i][j][znumber] - zval[i][j][0]) * 0.01;
            const double bed = zval[i][j][0];
            for (int k = 1; k <= znumber; ++k) {
                Xc[i][j][k] = xval[i][j];
                Yc[i][j][k] = yval[i][j];
                zval[i][j][k] = zdistrib[k] * s + bed;
            }
        }
}

// The numbers of `xcyc` (line breaks are not significant): a header that
// begins with the grid's node numbers "xnumber ynumber znumber", then the
// 3 + 2 + 2 + 6 + 4 x 6 + 3 numbers and 1 + (Y-1)(Z-1) groups of four that
// no reader takes (stepped over, a value that is not finite among them too),
// then the x, y and z of every node, i outermost, then j, then k innermost.
// Returns those node values, every one checked: the file must hold exactly
// the numbers of a file of this grid, its last line whole.
std::vector<double> xcycNodeValues(const InputText& t) {
    if (blankText(t.s.c_str())) refuseInput(-1, t, kXcycHeadline, std::string::npos, "It is empty");
    requireWholeLastLine(-1, t, kXcycHeadline);
    const long long X = xnumber, Y = ynumber, Z = znumber;
    const long long header = 3 + 2 + 2 + 6 + 24 + 3 + 4 * (1 + (Y - 1) * (Z - 1));
    const long long nodes = 3 * X * Y * Z;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(nodes));
    const NonFiniteRefusal refusal(-1, "Error in file 'xcyc': ");
    const char* const base = t.s.c_str();
    const char* p = base;
    long long count = 0;
    for (;;) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        const std::size_t start = t.lineStart(static_cast<std::size_t>(p - base));
        if (count == header + nodes)
            refuseInput(-1, t, kXcycHeadline, start, "more numbers than a file of a grid of %lld x %lld x %lld nodes", X,
                        Y, Z);
        double v;
        if (count < header) {
            char* end = nullptr;
            v = std::strtod(p, &end);
            if (end == p) refuseInput(-1, t, kXcycHeadline, start, "not a number");
            p = end;
            const long long sizes[3] = {X, Y, Z};
            if (count < 3 && v != static_cast<double>(sizes[count]))
                refuseInput(-1, t, kXcycHeadline, start, "the node numbers of another grid, this one has %lld %lld %lld",
                            X, Y, Z);
        } else {
            if (!readDouble(p, v)) refuseInput(-1, t, kXcycHeadline, start, "not a number");
            values.push_back(v);
        }
        ++count;
    }
    if (count < header + nodes)
        refuseInput(-1, t, kXcycHeadline, std::string::npos,
                    "It holds %lld of the %lld numbers of a file of a grid of %lld x %lld x %lld nodes", count,
                    header + nodes, X, Y, Z);
    return values;
}

// Stores the checked node values of `xcyc`.
void storeXcyc(Log& log, const std::vector<double>& values, bool haveKoosurf) {
    log.write("Reading data from xcyc\n");
    std::size_t n = 0;
    for (int block = 0; block < 3; ++block)
        for (int i = 1; i <= xnumber; ++i)
            for (int j = 1; j <= ynumber; ++j)
                for (int k = 1; k <= znumber; ++k) {
                    const double v = values[n++];
                    if (block == 0) {
                        Xc[i][j][k] = v;
                        if (k == 1) xval[i][j] = v;
                    } else if (block == 1) {
                        Yc[i][j][k] = v;
                        if (k == 1) yval[i][j] = v;
                    } else {
                        zval[i][j][k] = v;
                    }
                }
    if (!haveKoosurf)
        for (int i = 1; i <= xnumber; ++i)
            for (int j = 1; j <= ynumber; ++j) zval[i][j][0] = zval[i][j][1];
}

// Whether two plan positions of a node are one, to the digits a hand-made
// file holds (six decimals); the engine writes both files exactly.
bool samePosition(double a, double b) { return std::fabs(a - b) <= 1e-6 + 1e-9 * std::fabs(a); }

// Calls fn(record, node) for the record of `koosurf` that stands for each node
// of the grid (its last), in the order of the file; node counts j fastest
// from 0.
template <typename Fn>
void forStandingRecords(const std::vector<SurfaceNode>& surface, Fn&& fn) {
    const std::size_t X = static_cast<std::size_t>(xnumber), Y = static_cast<std::size_t>(ynumber);
    auto nodeOf = [Y](const SurfaceNode& s) {
        return (static_cast<std::size_t>(s.i) - 1) * Y + static_cast<std::size_t>(s.j) - 1;
    };
    auto inGrid = [X, Y](const SurfaceNode& s) {
        return static_cast<std::size_t>(s.i) <= X && static_cast<std::size_t>(s.j) <= Y;
    };
    std::vector<std::size_t> standing(X * Y, surface.size());  // the last record of each node
    for (std::size_t n = 0; n < surface.size(); ++n)
        if (inGrid(surface[n])) standing[nodeOf(surface[n])] = n;
    for (std::size_t n = 0; n < surface.size(); ++n)
        if (inGrid(surface[n]) && standing[nodeOf(surface[n])] == n) fn(surface[n], nodeOf(surface[n]));
}

// A plan position of a node that one file gives and another source puts
// elsewhere makes the file one of another grid: refused (-1) on the line that
// gives it, with the node and both positions.
[[noreturn]] void refuseOtherPlan(const InputText& t, const char* headline, std::size_t start, int i, int j, double x,
                                  double y, const char* other, double otherX, double otherY) {
    refuseInput(-1, t, headline, start, "node %d %d is at x %.10g, y %.10g, %s puts it at x %.10g, y %.10g: a file of "
                "another grid", i, j, x, y, other, otherX, otherY);
}

// `koosurf` read without `xcyc` (which may give the grid's nodes one by one)
// is of the run's own plan grid: it replaces the levels of the node columns,
// not where they stand. A node of the grid whose plan position in `koosurf`
// is not the grid's (the nodes of `koordina`) makes it a file of another
// grid, whatever its size; records of nodes outside the grid are passed over
// and not compared.
void refuseOtherPlanOfKoosurf(const InputText& t, const std::vector<SurfaceNode>& surface) {
    forStandingRecords(surface, [&](const SurfaceNode& s, std::size_t) {
        if (!(samePosition(s.x, xval[s.i][s.j]) && samePosition(s.y, yval[s.i][s.j])))
            refuseOtherPlan(t, kKoosurfHeadline, s.start, s.i, s.j, s.x, s.y, "the run's grid", xval[s.i][s.j],
                            yval[s.i][s.j]);
    });
}

// `koosurf` and `xcyc` are written together, from one grid: a node of the
// grid whose plan position in `koosurf` is not the one `xcyc` gives its bed
// node belongs to another grid's file. Refused (-1) with the first such node
// (in the order of `koosurf`, the record that stands) and both positions.
void refuseOtherGrid(const InputText& t, const std::vector<SurfaceNode>& surface, const std::vector<double>& nodes) {
    const std::size_t X = static_cast<std::size_t>(xnumber), Y = static_cast<std::size_t>(ynumber),
                      Z = static_cast<std::size_t>(znumber);
    forStandingRecords(surface, [&](const SurfaceNode& s, std::size_t node) {
        const double x = nodes[node * Z], y = nodes[X * Y * Z + node * Z];
        if (!(samePosition(s.x, x) && samePosition(s.y, y)))
            refuseOtherPlan(t, kKoosurfHeadline, s.start, s.i, s.j, s.x, s.y, "xcyc", x, y);
    });
}

}  // namespace

void ReadXCYC() {
    Log log;
    // Both files are checked whole before a node is taken from either.
    InputText koosurf, xcyc;
    const bool haveKoosurf = readInputText("koosurf", koosurf, -1, kKoosurfHeadline);
    const bool haveXcyc = readInputText("xcyc", xcyc, -1, kXcycHeadline);
    log.write(haveKoosurf ? "Have used file 'koosurf'\n" : "Have not used file 'koosurf'\n");
    const std::vector<SurfaceNode> surface = haveKoosurf ? koosurfNodes(koosurf, log) : std::vector<SurfaceNode>{};
    const std::vector<double> nodes = haveXcyc ? xcycNodeValues(xcyc) : std::vector<double>{};
    if (haveKoosurf && haveXcyc)
        refuseOtherGrid(koosurf, surface, nodes);
    else if (haveKoosurf)
        refuseOtherPlanOfKoosurf(koosurf, surface);
    for (const SurfaceNode& n : surface) {
        xval[n.i][n.j] = n.x;
        yval[n.i][n.j] = n.y;
        zval[n.i][n.j][0] = n.bed;
        zval[n.i][n.j][znumber] = n.surface;
    }
    if (!haveXcyc) {
        log.write("cannot open file 'xcyc' \n");
        setMessage("have not used file 'xcyc' ");
        if (haveKoosurf) distributeColumnsFromKoosurf();
    } else {
        storeXcyc(log, nodes, haveKoosurf);
    }
    log.close();
    setMessage("have read xcyc/koosurf ");
}

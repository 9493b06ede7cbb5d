// Grid input: koordina, koomin, vertical distribution and levels.
//
// The last stage of the reader of `control`. `koordina` gives the plan
// position and the bed (and, for a closed conduit, the roof) of every node
// column; the levels in between are spread by the G 3 percentages, or by a
// G 16 box. Options D and J of F 7 halve the node spacing in i or j, so the
// file then holds every second node line. The bed and the lowest erodible
// level (F 41, F 42 or `koomin`) go into the plan layers of `Surfaces`.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "control/cfile.h"
#include "control/constants.h"
#include "control/state.h"
#include "control/grid_sizes.h"
#include "control/input_text.h"
#include "control/log.h"
#include "control/passed_over.h"
#include "control/readers.h"
#include "control/record_scan.h"
#include "grid/state.h"


namespace {

// One value per node column (i, j), i 0..xnumber+1, j 0..ynumber+1.
template <typename T>
class NodePlane {
public:
    NodePlane() : stride_(ynumber + 2), v_(static_cast<std::size_t>(xnumber + 2) * stride_, T{}) {}
    T& operator()(int i, int j) { return v_[static_cast<std::size_t>(i) * stride_ + j]; }

private:
    std::size_t stride_;
    std::vector<T> v_;
};

// The node lines that `koordina` and `koomin` give: those of G 1, or, with
// option D (J) of F 7, the (n+1)/2 lines along i (j) that the refinement
// spreads over the grid, and, for an even n, line n itself, which the
// refinement does not produce; and the extra node lines xnumber+1 and
// ynumber+1 of the ghost nodes, which are stored as given.
struct FileGrid {
    int X, Y;
    bool refined;
    static bool along(long long m, int lines, bool refine, int n) {
        return m >= 1 && (m <= lines || m == n + 1 || (refine && n % 2 == 0 && m == n));
    }
    bool holds(long long i, long long j) const {
        return along(i, X, gridReadChoices.refineI, xnumber) && along(j, Y, gridReadChoices.refineJ, ynumber);
    }
    bool extra(long long i, long long j) const { return i == xnumber + 1 || j == ynumber + 1; }
};
FileGrid fileGrid() {
    return {gridReadChoices.refineI ? (xnumber + 1) / 2 : xnumber, gridReadChoices.refineJ ? (ynumber + 1) / 2 : ynumber,
            gridReadChoices.refineI || gridReadChoices.refineJ};
}

// The text of the node lines of the file grid, for the messages.
std::string nodeLinesText(const FileGrid& grid) {
    char text[120];
    if (grid.refined)
        std::snprintf(text, sizeof text, "the %d x %d node lines that F 7 reads for G 1 %d %d", grid.X, grid.Y, xnumber,
                      ynumber);
    else
        std::snprintf(text, sizeof text, "the %d x %d node lines of G 1", grid.X, grid.Y);
    return text;
}

// The node records of a grid file, in the order read: a record outside the
// file's node lines is passed over; a node given again takes the later
// record, as a reading in order does; a closing remark behind the last
// record is passed over. `boogie` gets one line for each of them with the
// count and the first.
class NodeRecords {
public:
    NodeRecords(RecordReader& r, NodePlane<char>& given, const char* file, bool extraWithoutEffect)
        : r_(r), given_(given), grid_(fileGrid()), lines_(nodeLinesText(grid_)),
          outside_(file, ("a record outside " + lines_ + " passed over").c_str(),
                   ("records outside " + lines_ + " passed over").c_str()),
          again_(file, "a node given again, its earlier record passed over",
                 "nodes given again, their earlier records passed over"),
          extra_(file, extraText(true).c_str(), extraText(false).c_str()),
          remark_(file, "text behind the last record passed over", "texts behind the last record passed over"),
          extraWithoutEffect_(extraWithoutEffect) {}

    // True for a record of a node of the file grid (taken in place of an
    // earlier one of the same node).
    bool take(long long i, long long j) {
        if (!grid_.holds(i, j)) {
            r_.note(outside_, r_.recordAt());
            return false;
        }
        const int ni = static_cast<int>(i), nj = static_cast<int>(j);
        if (given_(ni, nj)) {
            char named[80];
            std::snprintf(named, sizeof named, " (node %d %d, given first on line %ld)", ni, nj, line_(ni, nj));
            r_.note(again_, r_.recordAt(), named);
        }
        if (extraWithoutEffect_ && grid_.extra(i, j)) r_.note(extra_, r_.recordAt());
        given_(ni, nj) = 1;
        line_(ni, nj) = r_.recordLine();
        return true;
    }

    // The lines of `boogie` of what was passed over.
    void report() {
        if (r_.remarkAt() != std::string::npos) r_.note(remark_, r_.remarkAt());
        outside_.report();
        again_.report();
        extra_.report();
        remark_.report();
    }

private:
    std::string extraText(bool one) const {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s of the ghost node lines i = %d, j = %d stored without effect (the ghost nodes take the "
                      "values of their neighbours)",
                      one ? "a record" : "records", xnumber + 1, ynumber + 1);
        return text;
    }

    RecordReader& r_;
    NodePlane<char>& given_;
    NodePlane<long> line_;
    FileGrid grid_;
    std::string lines_;
    PassedOver outside_, again_, extra_, remark_;
    bool extraWithoutEffect_;
};

// Halving the node spacing along i (or j): the file holds m = (n+1)/2 node
// lines, which become the odd lines 1, 3, .., 2m-1; the even lines between
// them take the mean of their two neighbours. `set(t, a, b)` makes node t the
// mean of nodes a and b (a copy when a == b). Working from the highest line
// down lets the refinement run in place. A node made from the file holds a
// value (`given`) when every node it was made from held one.
struct Node {
    int i, j;
    bool operator==(const Node&) const = default;
};

template <typename Set>
void refine(bool alongI, NodePlane<char>& given, Set set) {
    const int n = alongI ? xnumber : ynumber;
    const int across = alongI ? ynumber + 1 : xnumber + 1;
    auto node = [alongI](int along, int other) { return alongI ? Node{along, other} : Node{other, along}; };
    auto make = [&](Node t, Node a, Node b) {
        set(t, a, b);
        given(t.i, t.j) = given(a.i, a.j) && given(b.i, b.j);
    };
    for (int s = (n + 1) / 2; s >= 2; --s)
        for (int t = 1; t <= across; ++t) {
            make(node(2 * s - 1, t), node(s, t), node(s, t));
            make(node(2 * s - 2, t), node(s, t), node(s - 1, t));
        }
}

double meanOf(double a, double b, bool copy) { return copy ? a : 0.5 * (a + b); }

// D first, then J.
template <typename Set>
void refineAsChosen(NodePlane<char>& given, Set set) {
    if (gridReadChoices.refineI) refine(true, given, set);
    if (gridReadChoices.refineJ) refine(false, given, set);
}

// Every level of the grid is spread over its column by the G 3 percentages;
// without them all levels would lie on the bed.
void requireVerticalDistribution() {
    if (znumber < 1 || std::fabs(zdistrib[znumber] - 100.0) > 1e-5)
        failf(1, "Input error for G 3 in control - vertical grid distribution missing\n");
}

// The levels of node column (i, j) from its bed and its top, by the
// cumulative percentages of levels 1..znumber.
void spreadColumn(int i, int j, double bed, double top, const double* percent) {
    for (int k = 1; k <= znumber; ++k) zval[i][j][k] = bed + (top - bed) * percent[k] * 0.01;
}

// Reads the node records of `koordina`, one or several a line: "i j x y
// bed", for a closed conduit "i j x y bed roof" with the roof above the bed;
// returns the number of records stored.
//
// The top of an open-channel column is the water level of W 1, raised to
// 0.01 m above the bed where the bed lies higher. Each record starts again
// from the water level, so a column whose bed lies above it does not raise
// the columns read after it: the levels of a column do not depend on the
// order of the records.
int readKoordina(InputText& t, NodePlane<char>& given) {
    const bool closedConduit = FlagRoof != 1;
    const int count = closedConduit ? 6 : 5;
    RecordReader r(t, -1, "Error in reading koordina file");
    NodeRecords nodes(r, given, "koordina", true);
    int stored = 0;
    while (r.nextOnLines(closedConduit ? "i j x y bed roof" : "i j x y bed")) {
        const long long i = r.index(1, count), j = r.index(2, count);
        const double x = r.number(3, count), y = r.number(4, count), bed = r.number(5, count);
        double top = closedConduit ? r.number(6, count) : level;
        if (!nodes.take(i, j)) continue;
        if (closedConduit && !(top > bed)) r.refuse("a roof at or below the bed of its node");
        if (!closedConduit && bed > top - kStageFilm) top = bed + kStageFilm;
        xval[i][j] = x;
        yval[i][j] = y;
        spreadColumn(static_cast<int>(i), static_cast<int>(j), bed, top, zdistrib);
        ++stored;
    }
    nodes.report();
    return stored;
}

// G 16: boxes of other distributions between the bed and top nodes, in the
// order read, on the node indices of the file. A box was checked against the
// sizes in effect when it was read; it must also fit the grid as it is now.
void applyDistributionBoxes() {
    for (int b = 0; b < DistribNo; ++b) {
        const DistributionRecord& box = Distribution[b];
        if (box.i1 < 1 || box.i1 > box.i2 || box.i2 > xnumber || box.j1 < 1 || box.j1 > box.j2 ||
            box.j2 > ynumber || znumber >= static_cast<int>(std::size(box.percent)))
            failf(1, "Input error for G 16 in control");
        for (int i = box.i1; i <= box.i2; ++i)
            for (int j = box.j1; j <= box.j2; ++j) spreadColumn(i, j, zval[i][j][1], zval[i][j][znumber], box.percent);
    }
}

void refineGrid(NodePlane<char>& given) {
    refineAsChosen(given, [](Node t, Node a, Node b) {
        const bool copy = a == b;
        xval[t.i][t.j] = meanOf(xval[a.i][a.j], xval[b.i][b.j], copy);
        yval[t.i][t.j] = meanOf(yval[a.i][a.j], yval[b.i][b.j], copy);
        for (int k = 1; k <= znumber; ++k) zval[t.i][t.j][k] = meanOf(zval[a.i][a.j][k], zval[b.i][b.j][k], copy);
    });
}

[[noreturn]] void tooFewNodes(int stored, const char* more = "") {
    failf(-1, "Error in reading koordina file\nHave only read %d coordinates in koordina file\nNecessary coordinates: %d\n%s",
          stored, xnumber * ynumber, more);
}

// Every node 1..xnumber, 1..ynumber must come from a record of the file or
// from the refinement; coordinates left at zero would pass on silently.
void checkNodes(int stored, NodePlane<char>& given) {
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j)
            if (!given(i, j)) {
                char line[100];
                std::snprintf(line, sizeof line, "Missing node i = %d, j = %d in koordina file\n", i, j);
                tooFewNodes(stored, line);
            }
}

void readGrid() {
    InputText t;
    if (!readInputText("koordina", t, -4, "cannot read file 'koordina'")) {
        setMessage("cannot open file 'koordina' ");
        failf(-4, "Error, cannot open file 'koordina'\n");
    }
    NodePlane<char> given;
    const int stored = readKoordina(t, given);
    applyDistributionBoxes();
    refineGrid(given);
    checkNodes(stored, given);
}

// The bed in Surfaces[0], the rim taking the bed of the nearest node, and the
// bed as the target level zval[..][..][0] of later bed moves.
void setBedLayer() {
    for (int s = 0; s <= 3; ++s)
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 1; j <= ynumber + 1; ++j) Surfaces[s][i][j] = 0.0;
    for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j) {
            zval[i][j][0] = zval[i][j][1];
            Surfaces[0][i][j] = zval[std::clamp(i, 1, xnumber)][std::clamp(j, 1, ynumber)][1];
        }
}

// The lowest erodible level from the last of F 41 (a depth below the bed)
// and F 42 (one level everywhere); without either there is no limit.
void setLowestErodibleLevel() {
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) {
            const double bed = zval[i][j][1];
            switch (gridReadChoices.lowestFrom) {
            case 41: Surfaces[3][i][j] = bed - gridReadChoices.lowestValue; break;
            case 42: Surfaces[3][i][j] = gridReadChoices.lowestValue; break;
            default: Surfaces[3][i][j] = bed - 10000.0; break;
            }
        }
}

// `koomin` (optional): the lowest erodible level of single node columns, on
// the node indices of the file grid, records "i j x y z" read as those of
// `koordina` (x and y are not used). With D or J its levels are refined like
// the grid; a node that no `koomin` record reaches keeps its level from F 41
// or F 42 rather than taking that of another column, and `boogie` says how
// many it gives.
void readKoomin() {
    InputText text;
    if (!readInputText("koomin", text, -1, "cannot read file 'koomin'")) return;
    NodePlane<double> lowest;
    NodePlane<char> given;
    RecordReader r(text, -1, "Error in reading koomin file");
    NodeRecords nodes(r, given, "koomin", false);
    long records = 0;
    while (r.nextOnLines("i j x y z")) {
        const long long i = r.index(1, 5), j = r.index(2, 5);
        r.number(3, 5);
        r.number(4, 5);
        const double z = r.number(5, 5);
        ++records;
        if (nodes.take(i, j)) lowest(static_cast<int>(i), static_cast<int>(j)) = z;
    }
    nodes.report();
    if (records <= 2)
        failf(-1,
              "Error in reading koomin file: only %ld points are read\n"
              "File 'koomin' needs at least 3 records (i j x y z) where it is given; "
              "without the file no node column takes a level from it\n",
              records);
    const FileGrid grid = fileGrid();
    long columns = 0;  // of the file grid
    for (int i = 1; i <= grid.X; ++i)
        for (int j = 1; j <= grid.Y; ++j) columns += given(i, j);
    if (columns < static_cast<long>(grid.X) * grid.Y)
        logf("File 'koomin' gives the lowest erodible level of %ld of the %d node columns; the others keep %s\n", columns,
             grid.X * grid.Y,
             gridReadChoices.lowestFrom == 41   ? "F 41's depth below their bed"
             : gridReadChoices.lowestFrom == 42 ? "F 42's level"
                                                : "no limit");
    refineAsChosen(given, [&](Node t, Node a, Node b) { lowest(t.i, t.j) = meanOf(lowest(a.i, a.j), lowest(b.i, b.j), a == b); });
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j)
            if (given(i, j)) Surfaces[3][i][j] = lowest(i, j);
}

// Option X of F 7 takes the 3-D nodes from `koosurf` and `xcyc`; the run
// cannot go on without at least one of them.
void readGridFiles() {
    for (const char* name : {"koosurf", "xcyc"})
        if (File(std::fopen(name, "r"))) {
            ReadXCYC();
            return;
        }
    setMessage("cannot open file 'xcyc' ");
    failf(-3, "Error, option X of F 7: cannot open file 'koosurf' nor file 'xcyc'\n");
}

void setPlanCoordinates() {
    if (FlagXCYC == 1) {
        readGridFiles();
        return;
    }
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j)
            for (int k = 0; k <= znumber; ++k) {
                Xc[i][j][k] = xval[i][j];
                Yc[i][j][k] = yval[i][j];
            }
}

}  // namespace

void readGridInput() {
    requireVerticalDistribution();
    readGrid();
    setBedLayer();
    setLowestErodibleLevel();
    readKoomin();
    setPlanCoordinates();
    setMessage(" Have read data file    ");
}

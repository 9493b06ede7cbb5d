// Readers of the G data sets: grid sizes, vertical distributions, openings
// and the box records; the checks of the openings and the fixed lowest levels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>

#include "control/grid_sizes.h"
#include "control/readers.h"
#include "control/state.h"
#include "control/record_scan.h"

namespace {

// ---------------------------------------------------------------------------
// Shared checks.
// ---------------------------------------------------------------------------

// A box of cells: its first indices at least `low`, its last ones at most n+1.
bool boxInside(const CellBox& b, int low) {
    return b.i1 >= low && b.j1 >= low && b.k1 >= low && atMost(b.i2, xnumber, 1) && atMost(b.j2, ynumber, 1) &&
           atMost(b.k2, znumber, 1);
}

bool boxOrdered(const CellBox& b) { return b.i1 <= b.i2 && b.j1 <= b.j2 && b.k1 <= b.k2; }

[[noreturn]] void refuseBox(const CellBox& b, int low, const char* dataSet, const char* fault) {
    const auto last = [](int n) { return static_cast<long long>(n) + 1; };
    failf(1,
          "Input error for %s in control: the box i %d to %d, j %d to %d, k %d to %d %s (cells i %d to %lld, j %d to "
          "%lld, k %d to %lld)\n",
          dataSet, b.i1, b.i2, b.j1, b.j2, b.k1, b.k2, fault, low, last(xnumber), low, last(ynumber), low,
          last(znumber));
}

// The boxes of G 8, G 10 and G 13: each first index at most its last (a
// reversed box holds no cell) and the box inside the cells `low` to n+1 (one
// beyond them would be cut to the grid without a word). Refused with the box;
// where a reversed box does nothing (`reversedHoldsNone`) it is named instead
// and kept, as the box of no cell it is.
void checkCellBox(const CellBox& b, int low, const char* dataSet, bool reversedHoldsNone = false) {
    const char* fault = !boxOrdered(b)       ? "is reversed: a first index is above its last"
                        : !boxInside(b, low) ? "reaches beyond the cells"
                                             : nullptr;
    if (!fault) return;
    if (reversedHoldsNone && !boxOrdered(b)) {
        logf("Warning, %s: the box i %d to %d, j %d to %d, k %d to %d is reversed: it holds no cell and does nothing\n",
             dataSet, b.i1, b.i2, b.j1, b.j2, b.k1, b.k2);
        return;
    }
    refuseBox(b, low, dataSet, fault);
}

// An index of the concentration field, 0..n+2 in its direction.
bool inField(int index, int n) { return index >= 0 && atMost(index, n, 2); }
bool cellInField(int i, int j, int k) {
    return inField(i, xnumber) && inField(j, ynumber) && inField(k, znumber);
}

// "the cell 0 2 2 is outside the concentration field: i 0 to 23, ..."
std::string fieldCellFault(int i, int j, int k) {
    const auto last = [](int n) { return static_cast<long long>(n) + 2; };
    char text[200];
    std::snprintf(text, sizeof text, "the cell %d %d %d is outside the concentration field: i 0 to %lld, j 0 to %lld, "
                  "k 0 to %lld", i, j, k, last(xnumber), last(ynumber), last(znumber));
    return text;
}

// The point source carries one concentration per size class of G 1.
void checkPointSourceClasses(const char* dataSet) {
    if (lnumber > kMaxFractions)
        failf(1, "Input error for %s in control\n%s: G 1 gives %d size classes, the point source takes at most %d\n",
              dataSet, dataSet, lnumber, kMaxFractions);
}

// The six indices of a box, fields 1 to 6 of the data set `form`, all needed.
// A record has no earlier values to keep: the data sets that add one are
// refused when they end early (G 18 may leave out its times), as are those
// whose count or G 1 says how many numbers follow (G 3, G 16, G 24, G 40).
// The data sets of parameters keep the values of the fields they leave out.
void readBox(FILE* fp, CellBox& b, int count, const char* form) {
    readFields(fp, {&b.i1, &b.i2, &b.j1, &b.j2, &b.k1, &b.k2}, {1, count, form});
}

// Numbers of the data set `form`, fields first.. in order.
void readValues(FILE* fp, std::initializer_list<double*> values, FieldAt first) {
    int n = first.number;
    for (double* v : values) readField(fp, *v, {n++, first.count, first.form, first.leftOut});
}

// Percentages of node levels 1..znumber into p[1..], for the data set
// `name`: the bed level first at 0, every level above the one below it (two
// equal levels would make a layer without thickness), all within 0..100.
// Refused with the reason when a value is missing or a word, out of order
// or range, or when the levels do not fit the table (checked before a value
// is stored).
// The last may stand within the tolerance of 100 on either side
// (kPercentTolerance), and so may any value before it.
constexpr double kPercentTolerance = 1e-5;

void readPercentages(FILE* fp, double* p, int size, const char* name, FieldAt first) {
    for (int k = 1; k <= znumber; ++k) {
        if (k >= size)
            failf(1, "Input error for %s in control: %d levels (G 1) are more than the %d it holds\n", name, znumber,
                  size - 1);
        skipSpace(fp);
        const long start = std::ftell(fp);
        if (!readDouble(fp, p[k])) {
            if (start >= 0) std::fseek(fp, start, SEEK_SET);  // the word from where it begins
            if (!dataSetEndsHere(fp)) refuseField(fp, {first.number + k - 1, first.count, first.form});
            failf(1, "Input error for %s in control - %d numbers are needed, one per grid level (G 1); number %d is "
                     "missing\n",
                  name, znumber, k);
        }
        if (p[k] < 0.0 || p[k] > 100.0 + kPercentTolerance)
            failf(1, "Input error for %s in control - number %d (%.10g) is outside 0 to 100\n", name, k, p[k]);
        if (k == 1 && std::fabs(p[k]) > 1e-5)
            failf(1, "Input error for %s in control - first number must be 0.0 (the bed), not %g\n", name, p[k]);
        if (k > 1 && !(p[k] > p[k - 1]))
            failf(1, "Input error for %s in control - the numbers must increase: number %d (%g) is not above number %d "
                     "(%g)\n",
                  name, k, p[k], k - 1, p[k - 1]);
    }
}

// The last percentage (of level znumber) must be 100.
bool endsAtHundred(const double* p) {
    const double last = znumber >= 1 ? p[znumber] : 0.0;
    return std::fabs(last - 100.0) <= kPercentTolerance;
}

// Concentrations of the point source, size classes 1..lnumber (those left
// out keep theirs).
void readPointSourceConcentrations(FILE* fp, int first, const char* form) {
    for (int l = 1; l <= lnumber; ++l)
        readField(fp, pointsource[l], {first + l - 1, first + lnumber - 1, form, LeftOut::Kept});
}

// ---------------------------------------------------------------------------
// The readers, one per data set.
// ---------------------------------------------------------------------------

// The data sets behind the first G 1 were checked against its sizes, and
// the grid stage takes every record as checked: a later G 1 may not change
// them, and the first may not make smaller the sizes that the data sets
// before it were checked against. The levels of a column must fit the table
// of G 3, and the arrays of the sizes must be indexable.
void readG1(FILE* fp) {
    const int earlier[] = {xnumber, ynumber, znumber, lnumber};
    const int n = readFields(fp, {&xnumber, &ynumber, &znumber, &lnumber}, {1, 4, "G 1 x y z L"}) ? 4 : 0;
    const GridSizes& start = sizesAtStart;
    const bool changed = gridSizesGiven ? (xnumber != earlier[0] || ynumber != earlier[1] ||
                                           znumber != earlier[2] || lnumber != earlier[3])
                                        : (xnumber < start.x || ynumber < start.y || znumber < start.z ||
                                           lnumber < start.l);
    const char* reason = nullptr;
    if (n != 4)
        reason = "it needs four integers: the grid lines along i, j and k, and the number of size classes";
    else if (xnumber <= 3 || ynumber <= 3 || znumber <= 3)
        reason = "every direction needs at least 4 grid lines (3 cells)";
    else if (lnumber < 1 || lnumber > kMaxFractions)
        reason = "the number of size classes must be 1 to 50";
    else if (znumber > kMostLevels)
        reason = "at most 998 grid lines along k";
    else if (!gridSizesFormable(xnumber, ynumber, znumber, lnumber))
        reason = "the arrays of these sizes cannot be formed";
    else if (changed)
        reason = gridSizesGiven ? "a second G 1 must give the sizes of the first"
                                : "the sizes are below those the data sets before it were checked against";
    if (reason && n != 4) failf(1, "Input error for G 1 in control: %s\n", reason);
    if (reason)
        failf(1, "Input error for G 1 in control: %s (G 1 %d %d %d %d)\n", reason, xnumber, ynumber, znumber, lnumber);
    gridSizesGiven = true;
}

void readG2(FILE* fp) {
    readFields(fp, {&iblok1, &iblok2, &jblok1, &jblok2}, {1, 4, "G 2 i1 i2 j1 j2", LeftOut::Kept});
    if (iblok1 < 2 || iblok1 > iblok2 || iblok2 > xnumber || jblok1 < 2 || jblok1 > jblok2 || jblok2 > ynumber)
        failf(1,
              "Input error for G 2 in control: the blocked columns i %d to %d, j %d to %d must lie in order within i 2 "
              "to %d, j 2 to %d\n",
              iblok1, iblok2, jblok1, jblok2, xnumber, ynumber);
}

void readG3(FILE* fp) {
    readPercentages(fp, zdistrib, static_cast<int>(std::size(zdistrib)), "G 3", {1, znumber, "G 3 p1 ... pz"});
    if (!endsAtHundred(zdistrib))
        failf(1, "Input error for G 3 in control - last number must be 100.0 (within 1e-05), not %.10g\n",
              znumber >= 1 ? zdistrib[znumber] : 0.0);
}

void readG4(FILE* fp) {
    constexpr const char* form = "G 4 i j k c1 ... cL";
    readFields(fp, {&i_pointsource, &j_pointsource, &k_pointsource}, {1, 3 + lnumber, form, LeftOut::Kept});
    if (!cellInField(i_pointsource, j_pointsource, k_pointsource))
        failf(1, "Input error for G 4 in control\nG 4: %s\n",
              fieldCellFault(i_pointsource, j_pointsource, k_pointsource).c_str());
    checkPointSourceClasses("G 4");
    readPointSourceConcentrations(fp, 4, form);
}

void readG5(FILE* fp) {
    constexpr const char* form = "G 5 i1 i2 j1 j2 k1 k2 c1 ... cL";
    readFields(fp, {&i_pointsource, &i2_pointsource, &j_pointsource, &j2_pointsource, &k_pointsource, &k2_pointsource},
               {1, 6 + lnumber, form, LeftOut::Kept});
    if (!cellInField(i_pointsource, j_pointsource, k_pointsource))
        failf(1, "Input error for G 5 in control\nWrong first indexes: %s\n",
              fieldCellFault(i_pointsource, j_pointsource, k_pointsource).c_str());
    if (!cellInField(i2_pointsource, j2_pointsource, k2_pointsource))
        failf(1, "Input error for G 5 in control\nWrong second indexes: %s\n",
              fieldCellFault(i2_pointsource, j2_pointsource, k2_pointsource).c_str());
    if (i_pointsource > i2_pointsource || j_pointsource > j2_pointsource || k_pointsource > k2_pointsource)
        failf(1, "Input error for G 5 in control\nWrong match beween indexes: i %d to %d, j %d to %d, k %d to %d: each "
                 "first index at most its last\n",
              i_pointsource, i2_pointsource, j_pointsource, j2_pointsource, k_pointsource, k2_pointsource);
    checkPointSourceClasses("G 5");
    readPointSourceConcentrations(fp, 7, form);
}

void readG6(FILE* fp) {
    constexpr const char* form = "G 6 i j k R C";
    readFields(fp, {&iSurf, &jSurf, &kSurf}, {1, 5, form, LeftOut::Kept});
    readValues(fp, {&RelaxSurface, &ConvSurface}, {4, 5, form, LeftOut::Kept});
    skipSpace(fp);
    if (iSurf < 1 || !atMost(iSurf, xnumber, 1) || jSurf < 1 || !atMost(jSurf, ynumber, 1) || kSurf < 1 ||
        !atMost(kSurf, znumber, 1))
        failf(1, "Input error for G 6 in control: the node %d %d %d is outside the grid: i 1 to %d, j 1 to %d, k 1 to %d\n",
              iSurf, jSurf, kSurf, xnumber + 1, ynumber + 1, znumber + 1);
    if (!(RelaxSurface >= 1e-5 && RelaxSurface <= 10.0))
        failf(1, "Input error for G 6 in control: the relaxation R (%g) is outside 1e-05 to 10\n", RelaxSurface);
    if (!(ConvSurface >= 1e-10 && ConvSurface <= 10000.0))
        failf(1, "Input error for G 6 in control: the residual C (%g) is outside 1e-10 to 10000\n", ConvSurface);
}

void readG7(FILE* fp) {
    // Records 1..19 of the table (base 1): the 20th opening does not fit, a
    // data set refused as those of G 10 and G 12 are.
    constexpr int kOpenings = static_cast<int>(std::size(IO)) - 1;
    if (++IONo > kOpenings)
        failf(1, "Input error for G 7 in control\nData sets must not exceed %d\nopening %d does not fit, the table holds "
                 "%d openings\n",
              kOpenings, IONo, kOpenings);
    IORecord& r = IO[IONo];
    constexpr const char* form = "G 7 t s a1 a2 b1 b2 p u Q dx dy dz";
    int field = 0;
    for (int* v : {&r.type, &r.side, &r.a1, &r.a2, &r.b1, &r.b2, &r.paralell, &r.update}) {
        readField(fp, *v, {++field, 12, form});
        skipSpace(fp);
    }
    readValues(fp, {&r.flux, &r.dir[0], &r.dir[1], &r.dir[2]}, {9, 12, form});
    // Side 0 passes here; checkIO reports it.
    if (r.type != 0 && r.type != 1)
        failf(1, "Input error for G 7 in control: opening %d: its type t (%d) is not 0 (inflow) or 1 (outflow)\n", IONo,
              r.type);
    if (r.side < -3 || r.side > 3)
        failf(1, "Input error for G 7 in control: opening %d: its side s (%d) is not a face of the grid: -3 to 3, not 0\n",
              IONo, r.side);
    if (r.side != 0) {
        static const char* const kAxis[] = {"", "i", "j", "k"};
        const int along[2][4] = {{0, 2, 1, 1}, {0, 3, 3, 2}};  // the axes of a and b for |side| 1, 2, 3
        const DirectionSizes n = sizesAcross(r.side);
        const int s = std::abs(r.side);
        if (r.a2 > n.first)
            failf(1, "Input error for G 7 in control: opening %d: a2 (%d) is beyond the last cell along %s (%d) of side %d\n",
                  IONo, r.a2, kAxis[along[0][s]], n.first, r.side);
        if (r.b2 > n.second)
            failf(1, "Input error for G 7 in control: opening %d: b2 (%d) is beyond the last cell along %s (%d) of side %d\n",
                  IONo, r.b2, kAxis[along[1][s]], n.second, r.side);
    }
    // A discharge is a magnitude: the type says whether the water enters or leaves.
    if (r.flux < 0.0) {
        logf("Warning, G 7: the discharge %g of opening %d is negative: its magnitude %g is taken, the type t (%d) "
             "says whether the water enters or leaves\n",
             r.flux, IONo, -r.flux, r.type);
        r.flux = -r.flux;
    }
}

void readG8(FILE* fp) {
    if (++MInitNo > 19) failf(-2, "Increase array for G 8 and recompile\n");
    MInitRecord& r = MInit[MInitNo];
    constexpr const char* form = "G 8 i1 i2 j1 j2 k1 k2 u v w";
    readBox(fp, r, 9, form);
    readValues(fp, {&r.u, &r.v, &r.w}, {7, 9, form});
    checkCellBox(r, 1, "G 8", true);  // start values reach the boundary cells
    skipSpace(fp);
}

void readG9(FILE* fp) {
    readField(fp, SpecEnergy, {1, 1, "G 9 i", LeftOut::Kept});
    if (SpecEnergy < 1 || SpecEnergy > xnumber)
        failf(1, "Error for G 9 in control\nG 9: the cross-section i (%d) is outside 1 to %d\n", SpecEnergy, xnumber);
}

void readG10(FILE* fp) {
    if (++VolSourceNo > 19)
        failf(1, "Input error for G 10 in control\nData sets must not exceed 19\nG 10: box %d does not fit, G 10 takes "
                 "19 drag boxes (those of G 11 counted)\n",
              VolSourceNo);
    VolSourceRecord& r = VolSource[VolSourceNo];
    readBox(fp, r, 7, "G 10 i1 i2 j1 j2 k1 k2 q");
    readField(fp, r.value, {7, 7, "G 10 i1 i2 j1 j2 k1 k2 q"});
    r.value2 = 2.0;
    checkCellBox(r, 2, "G 10", true);
}

void readG11(FILE* fp) {
    if (++VolSourceNo > 100) failf(1, "Input error for G 11 in control\nNumber of data sets must not exceed 100\n");
    VolSourceRecord& r = VolSource[VolSourceNo];
    constexpr const char* form = "G 11 i1 i2 j1 j2 k1 k2 q1 q2";
    readBox(fp, r, 8, form);
    readValues(fp, {&r.value, &r.value2}, {7, 8, form});
    if (!boxInside(r, 2)) failf(1, "Input error for G 11 in control");
}

void readG12(FILE* fp) {
    if (++SedSourceNo > 19) failf(1, "Input error for G 12 in control\nData sets must not exceed 19\n");
    SedSourceRecord& r = SedSource[SedSourceNo];
    const int sizes = std::min(lnumber, kMaxFractions);
    constexpr const char* form = "G 12 b c1 ... cL";
    readField(fp, r.block, {1, sizes + 1, form});
    for (int l = 1; l <= sizes; ++l) readField(fp, r.concentration[l], {l + 1, sizes + 1, form});
    if (r.block < 1 || r.block > 9) failf(1, "Input error for G 12, first parameter, in control");
    for (int l = 1; l <= sizes; ++l)
        if (r.concentration[l] < 0.0 || r.concentration[l] > 1.0)
            failf(1, "Input error for G 12, concentration, in control");
    if (lnumber > kMaxFractions)
        logf("Warning, only the first 50 sediment sizes\nare read on G 12 data sets\n"
             "To avvoid this, recompiliation is necessary\n\n");
}

void readG13(FILE* fp) {
    if (++OutBlockNo > 49)
        failf(1, "Input error for G 13 in control\nNumber of data sets must not exceed 49\nG 13: box %d does not fit, "
                 "the table holds 49 blocked boxes\n",
              OutBlockNo);
    OutBlockRecord& r = OutBlock[OutBlockNo];
    readField(fp, r.type, {1, 7, "G 13 t i1 i2 j1 j2 k1 k2"});
    readFields(fp, {&r.i1, &r.i2, &r.j1, &r.j2, &r.k1, &r.k2}, {2, 7, "G 13 t i1 i2 j1 j2 k1 k2"});
    if (r.type < 0 || r.type > 3)
        failf(1, "Input error for G 13 in control\nG 13: the type t (%d) is outside 0 to 3 (0 the box alone, 1 to 3 "
                 "with wall laws beside it)\n",
              r.type);
    checkCellBox(r, 2, "G 13");
}

void readG14(FILE* fp) {
    if (++DebugDumpNo > 29) failf(1, "Input error for G 14 in control\nNumber of data sets must not exceed 29\n");
    DebugDumpRecord& r = DebugDump[DebugDumpNo];
    readFields(fp, {&r.equation, &r.i, &r.j, &r.k}, {1, 4, "G 14 e i j k"});
    if (r.equation < 1 || r.equation > 6 || r.i < 2 || r.j < 2 || r.k < 2 || !atMost(r.i, xnumber, 1) ||
        !atMost(r.j, ynumber, 1) || !atMost(r.k, znumber, 1))
        failf(1, "Input error for G 14 in control");
}

// A scale outside 0.5..5 is taken to the nearer end, and the log says so.
void readG15(FILE* fp) {
    readField(fp, MouseScale, {1, 1, "G 15 s", LeftOut::Kept});
    const double given = MouseScale;
    MouseScale = std::clamp(MouseScale, 0.5, 5.0);
    if (MouseScale != given) logf("G 15: the scale %g is taken as %g (G 15 takes 0.5 to 5)\n", given, MouseScale);
}

void readG16(FILE* fp) {
    DistributionRecord& r = Distribution[DistribNo];
    constexpr const char* form = "G 16 i1 i2 j1 j2 p1 ... pz";
    readFields(fp, {&r.i1, &r.i2, &r.j1, &r.j2}, {1, 4 + znumber, form});
    skipSpace(fp);
    if (r.i1 < 1 || r.i1 > r.i2 || r.i2 > xnumber || r.j1 < 1 || r.j1 > r.j2 || r.j2 > ynumber)
        failf(1, "Input error for G 16 in control\nG 16: the columns i %d to %d, j %d to %d must lie in order within i 1 "
                 "to %d, j 1 to %d\n",
              r.i1, r.i2, r.j1, r.j2, xnumber, ynumber);
    readPercentages(fp, r.percent, static_cast<int>(std::size(r.percent)), "G 16", {5, 4 + znumber, form});
    if (!endsAtHundred(r.percent))
        failf(1, "Input error for G 16 in control\nG 16: the last level must be 100.0 (within 1e-05), not %.10g\n",
              znumber >= 1 ? r.percent[znumber] : 0.0);
    if (DistribNo + 1 > 500) failf(1, "Input error for G 16 in control: too many G 16 data sets");
    ++DistribNo;
}

// G 17 and G 18: a fixed-value box of a water-quality component.
// Its fields: the box, the component c and the value v; G 18 may add its times.
BorderSourceRecord& readBorderSource(FILE* fp, const char* tooMany, const char* form) {
    if (BorderSourceNo >= 99) failf(1, "%s", tooMany);
    BorderSourceRecord& r = BorderSource[BorderSourceNo];
    readBox(fp, r, 8, form);
    readField(fp, r.component, {7, 8, form});
    readField(fp, r.value, {8, 8, form});
    return r;
}

void readG17(FILE* fp) {
    BorderSourceRecord& r =
        readBorderSource(fp, "Input error for G 17 in control\nNumber of data sets must not exceed 99\n",
                         "G 17 i1 i2 j1 j2 k1 k2 c v");
    r.startTime = 0.0;  // a G 17 box acts over the whole run
    r.endTime = 1e20;
    if (!boxInside(r, 1)) refuseBox(r, 1, "G 17", "reaches beyond the cells");
    ++BorderSourceNo;
}

void readG18(FILE* fp) {
    constexpr const char* form = "G 18 i1 i2 j1 j2 k1 k2 c v [t1 t2]";
    BorderSourceRecord& r =
        readBorderSource(fp, "Input error for G 18 in control\nNumber of data sets must not exceed 99\n", form);
    r.startTime = 0.0;
    readField(fp, r.startTime, {9, 10, form, LeftOut::Kept});
    if (!readField(fp, r.endTime, {10, 10, form, LeftOut::Kept})) {
        r.endTime = 1e20;
    } else if (r.endTime <= r.startTime) {
        logf("G 18: the end time %g of box %d is not above its start %g: the box acts to the end of the run\n",
             r.endTime, BorderSourceNo + 1, r.startTime);
        r.endTime = 1e20;
    }
    if (!boxInside(r, 1)) refuseBox(r, 1, "G 18", "reaches beyond the cells");
    ++BorderSourceNo;
}

void readG19(FILE* fp) {
    if (sOpenGL3DNo >= 49) failf(1, "Input error for G 19 in control\nNumber of data sets must not exceed 49\n");
    OpenGlSection& r = sOpenGl3D[sOpenGL3DNo];
    readFields(fp, {&r.plane, &r.dir, &r.a1, &r.a2, &r.b1, &r.b2, &r.extra1, &r.extra2},
               {1, 8, "G 19 plane dir a1 a2 b1 b2 e1 e2"});
    const DirectionSizes n = sizesAcross(r.dir);
    if (r.dir < 1 || r.dir > 3 || r.a1 < 1 || r.b1 < 1 || !atMost(r.plane, n.along, 1) || r.a2 > n.first ||
        r.b2 > n.second)
        failf(1, "Input error for G 19 in control");
    ++sOpenGL3DNo;
}

void readG20(FILE* fp) {
    AreaSourceRecord& r = AreaSource[AreaSourceNo];
    constexpr const char* form = "G 20 i1 i2 j1 j2 k1 k2 l v";
    readBox(fp, r, 8, form);
    readField(fp, r.size, {7, 8, form});
    readField(fp, r.value, {8, 8, form});
    if (!cellInField(r.i1, r.j1, r.k1)) failf(1, "Input error for G 20 in control\nWrong first indexes");
    if (!cellInField(r.i2, r.j2, r.k2)) failf(1, "Input error for G 20 in control\nWrong second indexes");
    if (!boxOrdered(r)) failf(1, "Input error for G 20 in control\nWrong match beween indexes");
    if (r.size < 1 || r.size > lnumber || r.value < 0.0)
        failf(1, "Input error for G 20 in control\nError in one of two last numbers");
    if (AreaSourceNo + 1 > 49) failf(1, "Input error for G 20 in control\nToo many G 20 data sets");
    ++AreaSourceNo;
}

void readG21(FILE* fp) {
    if (PrintConcNo >= 19) failf(1, "Input error for G 21 in control\nData sets must not exceed 19\n");
    PrintConcRecord& r = PrintConc[PrintConcNo];
    readFields(fp, {&r.direction, &r.plane, &r.first1, &r.last1, &r.first2, &r.last2},
               {1, 6, "G 21 d plane a1 a2 b1 b2"});
    const DirectionSizes n = sizesAcross(r.direction);
    if (r.direction < -3 || r.direction > 3 || r.direction == 0 || r.first1 < 1 || r.first2 < 1 || r.plane < 1 ||
        !atMost(r.plane, n.along, 1) || r.last1 > n.first || r.last2 > n.second)
        failf(1, "Input error for G 21 in control");
    ++PrintConcNo;
}

void readG23(FILE* fp) {
    if (NoLowFixLev >= 500) failf(1, "Input error for G 23 in control\nData sets must not exceed 500\n");
    LowFixLevRecord& r = LowFixLev[NoLowFixLev];
    readFields(fp, {&r.i1, &r.i2, &r.j1, &r.j2, &r.k}, {1, 5, "G 23 i1 i2 j1 j2 k"});
    if (r.i1 < 1 || r.i1 > r.i2 || r.i2 > xnumber || r.j1 < 1 || r.j1 > r.j2 || r.j2 > ynumber || r.k < 1 ||
        r.k > znumber)
        failf(1, "Input error for G 23 in control");
    ++NoLowFixLev;
}

// The letter of a G 24 entry: the first of at most 10 characters that is not a blank.
char readEntryLetter(FILE* fp) {
    char c = ' ';
    for (int n = 0; n < 10; ++n)
        if (!readChar(fp, c) || c != ' ') break;
    return c;
}

void readG24(FILE* fp) {
    constexpr const char* form = "G 24 n c1 k1 l1 ... cn kn ln";
    int count = TecStrucNo;
    readField(fp, count, {1, 1, form});
    if (count > 299) failf(1, "Too many points in G 24 data set\n");
    TecStrucNo = count;
    for (int n = 0; n < count; ++n) {
        TecStrucRecord& r = TecStruc[n];
        r.letter = readEntryLetter(fp);
        readFields(fp, {&r.level, &r.fraction}, {3 * n + 3, 3 * count + 1, form});
        if (r.level < 0 || r.level > znumber || r.fraction < 0 || r.fraction > lnumber)
            failf(1, "Error in G 24 data set \nG 24: entry %d (%c %d %d): the %s %d is outside 0 to %d\n", n + 1,
                  r.letter, r.level, r.fraction, r.level < 0 || r.level > znumber ? "level" : "class",
                  r.level < 0 || r.level > znumber ? r.level : r.fraction,
                  r.level < 0 || r.level > znumber ? znumber : lnumber);
    }
}

void readG40(FILE* fp) {
    constexpr const char* form = "G 40 n z1 t1 ... zn tn";
    int count = NoVerttemp;
    readField(fp, count, {1, 1, form});
    if (count < 1 || count > 49)
        failf(1, "Input error for G 40 in control\nG 40: the number of levels n (%d) is outside 1 to 49\n", count);
    NoVerttemp = count;
    for (int n = 0; n < count; ++n)
        readValues(fp, {&Verttemp[n].level, &Verttemp[n].temperature}, {2 * n + 2, 2 * count + 1, form});
}

// Every value is read and every faulty one listed before the run ends.
void readG50(FILE* fp) {
    bool faulty = false;
    for (int n = 0; n < 10; ++n) {
        const bool read = readInt(fp, FlagOpenMP[n]);
        if (read && (FlagOpenMP[n] == 0 || FlagOpenMP[n] == 1)) continue;
        logf("Error for G 50 data set in control file\nInteger no. %d = %d\n", n, FlagOpenMP[n]);
        faulty = true;
    }
    if (faulty) endRun(1);
}

constexpr NumberedReader kGReaders[] = {
    {1, readG1},   {2, readG2},   {3, readG3},   {4, readG4},   {5, readG5},   {6, readG6},   {7, readG7},
    {8, readG8},   {9, readG9},   {10, readG10}, {11, readG11}, {12, readG12}, {13, readG13}, {14, readG14},
    {15, readG15}, {16, readG16}, {17, readG17}, {18, readG18}, {19, readG19}, {20, readG20}, {21, readG21},
    {23, readG23}, {24, readG24}, {40, readG40}, {50, readG50},
};

// ---------------------------------------------------------------------------
// checkIO: the tests of one opening, in order, with the lines each failure
// writes behind the heading line.
// ---------------------------------------------------------------------------

// Sum of the squares of the direction components not above 1.
double unitSum(const IORecord& r) {
    double sum = 0.0;
    for (double c : r.dir)
        if (c <= 1.0) sum += c * c;
    return sum;
}

struct IOTest {
    bool (*passes)(const IORecord& r);
    void (*report)(Log& log, const IORecord& r);
    const char* reason;  // the fault in the line that ends the run
};

const IOTest kIOTests[] = {
    {[](const IORecord& r) { return r.type == 0 || r.type == 1; },
     [](Log& log, const IORecord&) { log.write("type have to be 0 for inflow or 1 for outflow\n"); },
     "its type is not 0 (inflow) or 1 (outflow)"},
    {[](const IORecord& r) { return r.side >= -3 && r.side != 0; },
     [](Log& log, const IORecord& r) {
         log.printf("side have to range from -3 to +3, but not zero\nside: %d\n", r.side);
     },
     "its side is not -3 to 3 or is 0"},
    {[](const IORecord& r) { return r.side <= 3 || MBNo > 0; },
     [](Log& log, const IORecord& r) {
         log.printf("side have to range from -3 to +3, when Multi-Block is not used\nside: %d\n", r.side);
     },
     "its side is above 3 without a multi-block grid"},
    {[](const IORecord& r) { return r.side < 4 || r.side > 10; },
     [](Log& log, const IORecord& r) { log.printf("side can never range from 4 to 10\nside: %d\n", r.side); },
     "its side is 4 to 10"},
    {[](const IORecord& r) { return r.side - MBNo <= 10; },
     [](Log& log, const IORecord& r) {
         log.printf("side minus number of Multi-Blocks can not exceed 10\nside: %d MBNo: %d\n", r.side, MBNo);
     },
     "its side exceeds 10 plus the number of blocks"},
    {[](const IORecord& r) { return r.a1 >= 2 && r.b1 >= 2; },
     [](Log& log, const IORecord& r) {
         log.printf("a1 and b1 have to b greater than 1\na1, b1: %d, %d\n", r.a1, r.b1);
     },
     "a1 or b1 is below 2"},
    {[](const IORecord& r) { return r.a2 >= r.a1; },
     [](Log& log, const IORecord&) { log.write("a2 have to be greater than a1\n"); },
     "a2 is below a1"},
    {[](const IORecord& r) { return r.b2 >= r.b1; },
     [](Log& log, const IORecord&) { log.write("b2 have to be greater than b1\n"); },
     "b2 is below b1"},
    {[](const IORecord& r) { return std::abs(r.side) != 3 || r.a2 <= xnumber; },
     [](Log& log, const IORecord& r) {
         log.printf("a2(%d) larger than xnumber(%d)\na2, b2: %d, %d\n", r.a2, xnumber, r.a2, r.b2);
     },
     "a2 is beyond the last cell along i"},
    {[](const IORecord& r) { return std::abs(r.side) != 3 || r.b2 <= ynumber; },
     [](Log& log, const IORecord& r) {
         log.printf("b2(%d) larger than ynumber(%d)\na2, b2: %d, %d\n", r.b2, ynumber, r.a2, r.b2);
     },
     "b2 is beyond the last cell along j"},
    {[](const IORecord& r) { return std::abs(r.side) != 2 || r.a2 <= xnumber; },
     [](Log& log, const IORecord& r) {
         log.printf("a2(%d) larger than xnumber(%d)\na2, b2: %d, %d\n", r.a2, xnumber, r.a2, r.b2);
     },
     "a2 is beyond the last cell along i"},
    {[](const IORecord& r) { return std::abs(r.side) != 2 || r.b2 <= znumber; },
     [](Log& log, const IORecord& r) {
         log.printf("b2 (%d) larger than znumber (%d) \na2, b2: %d, %d\n", r.b2, znumber, r.a2, r.b2);
     },
     "b2 is beyond the last cell along k"},
    {[](const IORecord& r) { return std::abs(r.side) != 1 || r.a2 <= ynumber; },
     [](Log& log, const IORecord& r) {
         log.printf("a2(%d) larger than ynumber(%d)\na2, b2: %d, %d\n", r.a2, ynumber, r.a2, r.b2);
     },
     "a2 is beyond the last cell along j"},
    {[](const IORecord& r) { return std::abs(r.side) != 1 || r.b2 <= znumber; },
     [](Log& log, const IORecord& r) {
         log.printf("b2(%d) larger than znumber(%d)\na2, b2: %d, %d\n", r.b2, znumber, r.a2, r.b2);
     },
     "b2 is beyond the last cell along k"},
    {[](const IORecord& r) { return r.paralell >= 0 && r.paralell <= 2; },
     [](Log& log, const IORecord& r) { log.printf("paralell must be 0,1 or 2\nparalell: %d\n", r.paralell); },
     "its direction rule (paralell) is not 0, 1 or 2"},
    {[](const IORecord& r) { return r.update >= 0 && r.update <= 2; },
     [](Log& log, const IORecord& r) { log.printf("update must be 0, 1 or 2\nupdate: %d\n", r.update); },
     "its update rule is not 0, 1 or 2"},
    {[](const IORecord& r) { return r.paralell != 2 || std::fabs(unitSum(r) - 1.0) <= 0.01; },
     [](Log& log, const IORecord& r) {
         log.printf("Incorrect components for paralell equal 2\nIncorrect Unit = %e\n", unitSum(r));
     },
     "its direction for paralell 2 is not a unit vector"},
};

// The first earlier opening (from 1) that shares a cell of its face with
// opening n, 0 where none does (asked of an opening without other faults). The start-up gives each cell of a face the
// profile of one opening: a later one over the same cells would take the
// cells of the earlier one, whose discharge then passes nowhere (a D record
// that gives it 0 stops the flow, two equal ones halve it).
int overlappedOpening(int n) {
    const IORecord& r = IO[n];
    for (int m = 1; m < n; ++m) {
        const IORecord& o = IO[m];
        if (o.side == r.side && o.a1 <= r.a2 && r.a1 <= o.a2 && o.b1 <= r.b2 && r.b1 <= o.b2) return m;
    }
    return 0;
}

}  // namespace

bool readDataSetG(int number, FILE* fp) { return runNumberedReader(kGReaders, number, fp); }

// After both passes (F 50 may stand after the boxes): a box whose component
// does not exist would write past the component fields. Components count
// from 0: a negative number names none.
void checkBorderSources() {
    for (int n = 0; n < BorderSourceNo; ++n)
        if (BorderSource[n].component < 0 || BorderSource[n].component >= NoComponents)
            failf(1, "Input error for G 17/G 18 in control: component %d of box %d does not exist (F 50: %d)\n",
                  BorderSource[n].component, n + 1, NoComponents);
}

OpeningFaults checkIO() {
    Log log;
    OpeningFaults faults;
    for (int n = 1; n <= IONo; ++n) {
        const int before = faults.count;
        for (const IOTest& test : kIOTests) {
            if (test.passes(IO[n])) continue;
            log.printf("Error in G 7: for wall no: %d\n", n);
            test.report(log, IO[n]);
            if (faults.count++ == 0) {
                faults.opening = n;
                faults.reason = test.reason;
            }
        }
        if (const int m = faults.count == before ? overlappedOpening(n) : 0; m > 0) {
            log.printf("Error in G 7: for wall no: %d\nits cells overlap those of opening %d on side %d\n", n, m,
                       IO[n].side);
            if (faults.count++ == 0) {
                faults.opening = n;
                faults.reason = "its cells overlap those of an earlier opening on the same side";
            }
        }
    }
    if (faults.count > 0) IONo = -10;
    return faults;
}

void setLowerFixedLevel() {
    if (NoLowFixLev <= 0 || LowerFixedLevel.isNull()) return;
    // The boxes were checked against the sizes of their time; stay within the array.
    const int iLast = std::min<int>(xnumber, LowerFixedLevel.extent(0) - 1);
    const int jLast = std::min<int>(ynumber, LowerFixedLevel.extent(1) - 1);
    for (int i = 1; i <= iLast; ++i)
        for (int j = 1; j <= jLast; ++j) LowerFixedLevel[i][j] = znumber;
    for (int n = 0; n < NoLowFixLev; ++n) {
        const LowFixLevRecord& r = LowFixLev[n];
        for (int i = r.i1; i <= std::min(r.i2, iLast); ++i)
            for (int j = r.j1; j <= std::min(r.j2, jLast); ++j) LowerFixedLevel[i][j] = r.k;
    }
}

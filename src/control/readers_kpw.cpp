// Readers of the K (solver control), P (plot and print) and W (water flow and
// grid topology) data sets, with the second-pass W 5 and the block seams.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/state.h"
#include "control/grid_sizes.h"
#include "control/readers.h"
#include "control/record_scan.h"
#include "grid/state.h"

namespace {

// ---------------------------------------------------------------------------
// K
// ---------------------------------------------------------------------------

void readK1(FILE* fp) {
    constexpr const char* form = "K 1 N s";
    const int n = readField(fp, iterGlobalMax, {1, 2, form}) && readField(fp, IterSurface, {2, 2, form}) ? 2 : 0;
    if (n != 2) failf(1, "Input error for K 1 in control");  // a rule of code 0
    if (iterGlobalMax < 0)
        failf(1, "Input error for K 1 in control: the number of passes N (%ld) is below 0\n", iterGlobalMax);
    if (IterSurface < 0)
        failf(1, "Input error for K 1 in control: the passes between surface updates s (%ld) are below 0\n",
              IterSurface);
}

void readK2(FILE* fp) {
    constexpr const char* form = "K 2 w r";
    const int n = readField(fp, FlagWall, {1, 2, form}) && readField(fp, FlagRoof, {2, 2, form}) ? 2 : 0;
    if (n != 2) failf(1, "Input error for K 2 in control");  // a rule of code 0
    if (FlagWall < 0 || FlagWall > 5)
        failf(1, "Input error for K 2 in control: the side walls w (%d) are not 0 to 5\n", FlagWall);
    if (FlagRoof < 0 || FlagRoof > 1)
        failf(1, "Input error for K 2 in control: r (%d) is neither 1 (open channel) nor 0 (closed conduit)\n",
              FlagRoof);
}

// The equations of the per-equation tables 1..6, as the messages name them.
const char* const kEquationNames[] = {"", "u", "v", "w", "p'", "k", "epsilon"};

// Relaxation factors: 0 to 5 are read. The solver takes a factor of u, p',
// k and epsilon as given above its smallest (0.001; 0.01 for k and epsilon)
// and below 2, and its smallest for any other: such a factor is named.
constexpr const char* kEquationForm[] = {"", "", "", "K 3 u v w p k e", "K 4 u v w p k e", "K 5 u v w p k e",
                                         "K 6 u v w p k e"};

double smallestRelaxation(int equation) { return equation >= 5 ? 0.01 : 0.001; }
bool relaxationUsed(int equation) { return equation == 1 || equation >= 4; }  // v and w relax with u

void readK3(FILE* fp) {
    FlagK3Given = 1;
    std::string replaced;
    for (int e = 1; e <= 6; ++e) {
        if (!readField(fp, relax[e], {e, 6, kEquationForm[3]})) failf(1, "Input error for K 3 in control");
        if (!(relax[e] >= 0.0 && relax[e] <= 5.0))
            failf(1, "Input error for K 3 in control: the relaxation factor %g of %s (value %d) is outside 0 to 5\n",
                  relax[e], kEquationNames[e], e);
        if (!relaxationUsed(e) || relaxationInUse(e) == relax[e]) continue;
        char text[80];
        std::snprintf(text, sizeof text, "%s%g of %s (value %d) as %g", replaced.empty() ? "" : ", ", relax[e],
                      kEquationNames[e], e, relaxationInUse(e));
        replaced += text;
    }
    if (!replaced.empty())
        logf("Warning, K 3: factors outside what the solver takes (above 0.001, 0.01 for k and epsilon, and below 2) "
             "are taken as its smallest: %s\n",
             replaced.c_str());
}

// Six per-equation values of K `number`, each tested as it is read. A word
// where one stands is refused with its reason. Where the data set counts its
// fields each is needed; otherwise the data set may end early (at the next
// data set), and the rest keep theirs.
void readEquationTable(FILE* fp, int number, int* table, int largest, bool counted) {
    const LeftOut leftOut = counted ? LeftOut::Refused : LeftOut::Kept;
    for (int e = 1; e <= 6; ++e) {
        const bool read = readField(fp, table[e], {e, 6, kEquationForm[number], leftOut});
        if (counted && !read) failf(1, "Input error for K %d in control", number);  // a rule of code 0
        if (!read) return;
        if (table[e] < 0 || table[e] > largest)
            failf(1, "Input error for K %d in control: value %d (%s) = %d is outside 0 to %d\n", number, e,
                  kEquationNames[e], table[e], largest);
    }
}

// The block corrections that the solvers know: 0 none, 1 before every
// sweep, 4 the threaded one; 5, 6 and 7 (before the first sweep, by planes)
// only for the pressure correction (the fourth value). The other values of 0
// to 10 do none, and are named.
bool blockCorrectionKnown(int e, int mode) {
    return mode == 0 || mode == 1 || mode == 4 || (e == 4 && mode >= 5 && mode <= 7);
}

void readK4(FILE* fp) { readEquationTable(fp, 4, sweeps, 20, false); }
void readK5(FILE* fp) {
    readEquationTable(fp, 5, blockcorr, 10, true);
    std::string none;
    for (int e = 1; e <= 6; ++e)
        if (!blockCorrectionKnown(e, blockcorr[e]))
            none += (none.empty() ? "" : ", ") + std::to_string(blockcorr[e]) + " of " + kEquationNames[e] +
                    " (value " + std::to_string(e) + ")";
    if (!none.empty())
        logf("Warning, K 5: block correction %s does not exist: none is done (0 none, 1 before every sweep, 4 "
             "threaded; 5, 6, 7 for p', the fourth value, only)\n",
             none.c_str());
}
void readK6(FILE* fp) { readEquationTable(fp, 6, sou, 20, true); }

// The letter of K 8, K 9 or K 10: the first character of its word, on the
// line of its number or the next line that holds one (a capital that begins
// a data set is never taken for it). Y means `yes`; any other letter means
// `other`, and is named, as is a word of more letters (the word is passed
// over whole, so that a capital inside it begins no data set).
void readYesNo(FILE* fp, int number, char& target, const char* yes, const char* other) {
    char name[8];
    std::snprintf(name, sizeof name, "K %d", number);
    char meaning[120];
    std::snprintf(meaning, sizeof meaning, "Y %s, N %s", yes, other);
    target = readLetterValue(fp, name, meaning);
    std::string word(1, target);
    for (int c = std::fgetc(fp); c != EOF; c = std::fgetc(fp)) {
        if (endsNumber(c) || !printable(c)) {
            std::ungetc(c, fp);
            break;
        }
        if (word.size() < 20) word += static_cast<char>(c);
    }
    if (word == "Y" || word == "N") return;
    if (target == 'Y')
        logf("Warning, %s: '%s' is taken as Y: %s\n", name, word.c_str(), yes);
    else
        logf("Warning, %s: '%s' is not Y: %s\n", name, word.c_str(), other);
}

void readK8(FILE* fp) { readYesNo(fp, 8, conti, "stored only", "stored only"); }
void readK9(FILE* fp) { readYesNo(fp, 9, simple, "SIMPLE", "SIMPLEC"); }
void readK10(FILE* fp) { readYesNo(fp, 10, lcray, "the point solver", "the line solver"); }

// K 7 has no reader: the scanner names it and passes it over.
constexpr NumberedReader kKReaders[] = {
    {1, readK1}, {2, readK2}, {3, readK3}, {4, readK4}, {5, readK5},
    {6, readK6}, {8, readK8}, {9, readK9}, {10, readK10},
};

// ---------------------------------------------------------------------------
// P
// ---------------------------------------------------------------------------

// P 2, P 3 and P 10 take all their numbers: a word or a data set that ends
// early is refused with the place of the number.
void readP2(FILE* fp) {
    constexpr const char* form = "P 2 xs ys zs dx dy";
    int n = 0;
    for (double* v : {&xscale, &yscale, &zscale, &movex, &movey})
        if (!readField(fp, *v, {++n, 5, form})) return;  // a rule of code 0
}

void readP3(FILE* fp) {
    if (!readFields(fp, {&xnode, &ynode, &znode, &lnode}, {1, 4, "P 3 i j k l"})) return;  // a rule of code 0
    if (xnode < 1 || !atMost(xnode, xnumber, 1) || ynode < 1 || !atMost(ynode, ynumber, 1) || znode < 1 ||
        !atMost(znode, znumber, 1) ||
        lnode < 0 || lnode > lnumber)
        failf(1, "Input error for P 3 in control\nP 3: the cell %d %d %d of class %d is outside i 1 to %lld, j 1 to %lld, "
                 "k 1 to %lld, class 0 to %d\n",
              xnode, ynode, znode, lnode, xnumber + 1LL, ynumber + 1LL, znumber + 1LL, lnumber);
}

void readP4(FILE* fp) { graph = readLetterValue(fp, "P 4", "one character, stored for the plots"); }
void readP7(FILE* fp) { VerHorPar = readLetterValue(fp, "P 7", "one character, stored for the plots"); }
// The print interval: 0 the files of fixed names, n > 0 a numbered file
// every n passes or steps. Below 0 the flow's files come every -n passes as
// well (the test of a multiple takes no sign): named.
void readP10(FILE* fp) {
    if (!readField(fp, PrintRes, {1, 1, "P 10 n"})) return;  // a rule of code 0
    if (PrintRes < 0)
        logf("Warning, P 10: the print interval %d is below 0: the flow writes a numbered file every %d passes, the "
             "water quality none\n",
             PrintRes, -PrintRes);
}

constexpr NumberedReader kPReaders[] = {{2, readP2}, {3, readP3}, {4, readP4}, {7, readP7}, {10, readP10}};

// ---------------------------------------------------------------------------
// W
// ---------------------------------------------------------------------------

// The W data sets take all their numbers: one that ends early is refused.
// A discharge or downstream level of W 1 left out would keep its default of
// 0, and the start-up would then fail on a dry section with advice that does
// not name the missing number. W 2, W 3 and W 5 read as many numbers as their
// count says; W 4, W 6 and W 7 add a record, which has no earlier values.
void readW1(FILE* fp) {
    constexpr const char* form = "W 1 M Q h";
    int n = 0;
    for (double* v : {&ManningInit, &discharge, &level}) readField(fp, *v, {++n, 3, form});
    const char* reason = nullptr;
    double value = 0.0;
    if (!(ManningInit >= 1.0 && ManningInit <= 180.0))
        reason = "the Manning number M (%g) is outside 1 to 180", value = ManningInit;
    else if (discharge < -1e-10)
        reason = "the discharge Q (%g m3/s) is below 0", value = discharge;
    else if (discharge > 1e15)
        reason = "the discharge Q (%g m3/s) is above 1e15", value = discharge;
    else if (level > 10000.0)
        reason = "the downstream level h (%g m) is above 10000 m", value = level;
    if (reason) {
        char text[120];
        std::snprintf(text, sizeof text, reason, value);
        failf(1, "Input error for W 1 in control: %s\n", text);
    }
    flowGiven = true;
}

void readW2(FILE* fp) {
    constexpr const char* form = "W 2 n i1 ... in";
    readField(fp, initnumber, {1, 1, form});
    if (initnumber < 0 || initnumber > 2999)
        failf(1, "Input error for W 2 in control: the count n (%d) is outside 0 to 2999\n", initnumber);
    for (int n = 1; n <= initnumber; ++n) {
        readField(fp, initarray[n], {n + 1, initnumber + 1, form});
        if (initarray[n] < 1 || initarray[n] > xnumber)
            failf(1, "Input error for W 2 in control: line %d (%d) is outside 1 to %d, the node lines along i of G 1\n",
                  n, initarray[n], xnumber);
        if (initarray[n] < initarray[n - 1])
            failf(1, "Input error for W 2 in control: line %d (%d) is below line %d (%d): the lines stand in "
                     "increasing order\n",
                  n, initarray[n], n - 1, initarray[n - 1]);
    }
}

void readW3(FILE* fp) {
    constexpr const char* form = "W 3 n s1 t1 ... sn tn";
    readField(fp, MBNo, {1, 1, form});
    if (MBNo < 1 || MBNo > 9) failf(1, "Input error for W 3 in control: the number of blocks n (%d) is outside 1 to 9\n", MBNo);
    for (int b = 1; b <= MBNo; ++b) {
        const int count = 2 * MBNo + 1;
        readField(fp, MBSkjot[b], {2 * b, count, form});
        readField(fp, MBStart[b], {2 * b + 1, count, form});
        if (MBSkjot[b] < 1 || MBSkjot[b] > xnumber || std::abs(MBStart[b]) > xnumber)
            failf(1, "Input error for W 3 in control: block %d (%d %d) is outside the %d node lines along i of G 1\n",
                  b, MBSkjot[b], MBStart[b], xnumber);
    }
}

void readW4(FILE* fp) {
    const int n = ++MWallNo;
    if (n > 299) failf(1, "Input error for W 4 in control\nMWallNo = %d, too large\n", n);
    MWallRecord& r = MWall[n];
    readFields(fp, {&r.dir, &r.posneg, &r.node, &r.a1, &r.a2, &r.b1, &r.b2}, {1, 7, "W 4 dir posneg node a1 a2 b1 b2"});
    if (r.dir < 1 || r.dir > 3) failf(1, "Input error for W 4 in control\nMWall(%d).dir = %d\n", n, r.dir);
    if (r.posneg < -1 || r.posneg > 1)
        failf(1, "Input error for W 4 in control\nMWall(%d).posneg = %d\n", n, r.posneg);
    if (r.a1 < 1 || r.b1 < 1 || r.a1 > r.a2 || r.b1 > r.b2)
        failf(1, "Input error for W 4 in control\nA-MWall(%d)\n", n);
    const DirectionSizes sizes = sizesAcross(r.dir);
    if (r.node < 1 || r.node > sizes.along)
        failf(1, "Input error for W 4 in control\nA-MWall(%d).node = %d\n", n, r.node);
    if (r.a2 > sizes.first || r.b2 > sizes.second) failf(1, "Input error for W 4 in control\nB-MWall(%d)\n", n);
}

void readW6(FILE* fp) {
    const int n = ++FastNo;
    if (n > 19999) failf(1, "Error, too many W 6 data sets\n");
    readFields(fp, {&iFast[n], &jFast[n]}, {1, 2, "W 6 i j"});
    if (iFast[n] < 0 || iFast[n] > xnumber || jFast[n] < 0 || jFast[n] > ynumber)
        failf(1, "Error, for data set W 6, %d\n", n);
}

void readW7(FILE* fp) {
    constexpr const char* form = "W 7 type i j strength decay";
    const int n = ++AttractNo;
    if (n > 1999) failf(1, "Error, too many W 7 data sets\n");
    AttractRecord& r = Attract[n];
    readFields(fp, {&r.type, &r.i, &r.j}, {1, 5, form});
    readField(fp, r.strength, {4, 5, form});
    readField(fp, r.decay, {5, 5, form});
    if (r.type < 0 || r.type > 3 || r.i < 0 || r.i > xnumber || r.j < 0 || r.j > ynumber)
        failf(1, "Error, for data set W 7, %d\n", n);
}

// W 5 has no reader in the first pass: it is read once ManArray exists.
constexpr NumberedReader kWReaders[] = {{1, readW1}, {2, readW2}, {3, readW3}, {4, readW4}, {6, readW6}, {7, readW7}};

}  // namespace

bool readDataSetK(int number, FILE* fp) { return runNumberedReader(kKReaders, number, fp); }
bool readDataSetP(int number, FILE* fp) { return runNumberedReader(kPReaders, number, fp); }
bool readDataSetW(int number, FILE* fp) { return runNumberedReader(kWReaders, number, fp); }

double relaxationInUse(int equation) {
    const double v = relax[equation], low = smallestRelaxation(equation);
    return v > low && v < 2.0 ? v : low;
}

void readDataSetW5(FILE* fp) {
    int count;
    if (!readInt(fp, count))
        failf(1, "Input error for W 5 in control, wrong count\nW 5: no integer count n where number 1 stands: W 5 n i1 "
                 "M1 ... in Mn\n");
    if (count < 0)
        failf(1, "Input error for W 5 in control, wrong count\nW 5: the count n (%d) is below 0\n", count);
    for (int n = 0; n < count; ++n) {
        int i;
        if (!readInt(fp, i))
            failf(1, "Input error for W 5 in control, wrong integer index\nW 5: index %d of %d is no integer\n", n + 1,
                  count);
        if (i < 0 || !atMost(i, xnumber, 1) || ManArray.isNull() || i >= ManArray.extent(0))
            failf(1, "Input error for W 5 in control, wrong integer index\nW 5: index %d of %d (%d) is no cross-section i "
                     "0 to %lld\n",
                  n + 1, count, i, xnumber + 1LL);
        readField(fp, ManArray[i], {2 * n + 3, 2 * count + 1, "W 5 n i1 M1 ... in Mn"});
        if (ManArray[i] < 1.0 || ManArray[i] > 180.0)
            failf(1, "Input error for W 5 in control, i=%d\nManning's factor outside allowable range: %g, not 1 to 180\n", i,
                  ManArray[i]);
    }
}

const char* missingFlowLine() {
    return flowGiven ? nullptr
                     : "There is no W 1 data set in control: W 1 M Q h gives the Manning number, the discharge (m3/s) "
                       "and the downstream water level (m)\n";
}

void setBlockSeams() {
    if (ISkjotMB.isNull()) return;
    const int last = static_cast<int>(ISkjotMB.extent(0)) - 1;
    for (int i = 0; i <= std::min(xnumber, last); ++i) ISkjotMB[i] = 0;
    for (int b = 1; b <= MBNo; ++b)
        if (MBSkjot[b] >= 0 && MBSkjot[b] <= last) ISkjotMB[MBSkjot[b]] = 1;
}

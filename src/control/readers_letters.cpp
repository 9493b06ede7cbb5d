// Readers of the lettered data sets H, I, L, N, Q, S, T, the second-pass B
// boxes of bed samples, and the checks of the grain data between the passes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>

#include "control/state.h"
#include "control/grid_sizes.h"
#include "control/readers.h"
#include "control/record_scan.h"
#include "sediment/state.h"

namespace {

// The size classes 1..lnumber that the per-class tables hold.
int sizeClasses() { return std::min(lnumber, kFractionTable - 1); }

// ---------------------------------------------------------------------------
// Q: the fields of each term type.
// ---------------------------------------------------------------------------

// What a term type reads behind its type and component: nothing (the numbers
// behind it are then scanned as text), a name, or component indices and
// coefficients.
struct TermLayout {
    enum Kind { Ignored, Name, Term } kind;
    int components;  // "%d" fields: compA, compB
    int values;      // "%lf" fields: value1, value2
};

TermLayout termLayout(int type) {
    switch (type) {
    case 0: return {TermLayout::Name, 0, 0};
    case 1: case 5: case 1001: case 2001: return {TermLayout::Term, 0, 1};
    case 2: case 1002: case 1012: case 2002: return {TermLayout::Term, 1, 1};
    case 3: case 1003: case 2003: return {TermLayout::Term, 2, 1};
    case 4: case 1004: case 2004: return {TermLayout::Term, 2, 2};
    default: return {TermLayout::Ignored, 0, 0};
    }
}

[[noreturn]] void rejectTerm(int type, int component) {
    failf(1, "Input error for Q %d %d in control\n", type, component);
}

// A component index that a term uses: one of the components of F 50.
bool isComponent(int c) { return c >= 0 && c < NoComponents; }

// Type 0: the name of component c, one word of at most 39 characters.
void readQualityName(FILE* fp, int type, int c) {
    constexpr int kNameLength = static_cast<int>(std::size(QualityName[0])) - 1;
    static_assert(kNameLength == 39, "the width of the name conversion below");
    char name[kNameLength + 1] = {};
    if (c >= static_cast<int>(std::size(QualityName))) rejectTerm(type, c);
    // The name stands on the line of the numbers: the next line is a data set of its own.
    const int first = peekOnLine(fp);
    if (first == EOF || !printable(first))
        failf(1, "Input error for Q %d %d in control: the name is missing (a word on the line of the numbers)\n", type, c);
    if (std::fscanf(fp, "%39s", name) != 1) rejectTerm(type, c);
    const int next = std::fgetc(fp);
    if (next != EOF && !std::isspace(next)) rejectTerm(type, c);  // a longer name
    if (next != EOF) std::ungetc(next, fp);
    std::copy(std::begin(name), std::end(name), QualityName[c]);
}

// Every field of the type must convert; the component indices must name components.
void readTerm(FILE* fp, int type, int c, const TermLayout& layout) {
    if (NoTerms >= static_cast<int>(std::size(QTerms)))
        failf(1, "Input error for Q %d %d in control\nNumber of data sets must not exceed 200\n", type, c);
    QTerm r{};
    r.component = c;
    r.type = type;
    int* components[] = {&r.compA, &r.compB};
    double* values[] = {&r.value1, &r.value2};
    bool read = true;
    for (int n = 0; read && n < layout.components; ++n) read = readInt(fp, *components[n]);
    for (int n = 0; read && n < layout.values; ++n) read = readDouble(fp, *values[n]);
    if (!read) rejectTerm(type, c);
    for (int n = 0; n < layout.components; ++n)
        if (!isComponent(*components[n])) rejectTerm(type, c);
    QTerms[NoTerms++] = r;
}

// The word of `control` that holds byte `offset` (letters only, at most 40
// of them); the position of `fp` is kept.
std::string wordAt(FILE* fp, long offset) {
    const long kept = std::ftell(fp);
    long begin = offset;
    while (begin > 0 && offset - begin < 40 && std::fseek(fp, begin - 1, SEEK_SET) == 0 &&
           std::isalpha(std::fgetc(fp)))
        --begin;
    std::string word;
    if (std::fseek(fp, begin, SEEK_SET) == 0)
        for (int c = std::fgetc(fp); std::isalpha(c) && word.size() < 40; c = std::fgetc(fp))
            word += static_cast<char>(c);
    std::fseek(fp, kept, SEEK_SET);
    return word;
}

// A lettered data set is called right behind its capital. A letter right
// behind it makes the capital one of a word, and the data set, which takes a
// number there, is refused: with `message` (the data set's own refusal),
// the line and the word that began it.
// The offset of the capital `letter` just read when a letter follows it (the
// capital begins a word), else -1; the position of `fp` is kept.
long capitalOfWordAt(FILE* fp, char letter) {
    const int next = std::fgetc(fp);
    if (next != EOF) std::ungetc(next, fp);
    if (!std::isalpha(next)) return -1;
    const long offset = std::ftell(fp) - 1;
    if (offset < 0 || std::fseek(fp, offset, SEEK_SET) != 0) return -1;
    const bool capital = std::fgetc(fp) == letter;  // the capital that began the data set
    std::fseek(fp, offset + 1, SEEK_SET);
    return capital ? offset : -1;
}

void refuseCapitalOfWord(FILE* fp, char letter, const char* message) {
    const long offset = capitalOfWordAt(fp, letter);
    if (offset < 0) return;
    std::string text;
    const long line = lineOfFile(fp, offset, &text);
    failf(1,
          "%sLine %ld: %s\nThe %c of '%s' begins the data set %c: free text avoids the capitals F, G, H, I, K, L, N, "
          "P, Q, S, T, W and B\n",
          message, line, text.c_str(), letter, wordAt(fp, offset).c_str(), letter);
}

}  // namespace

// ---------------------------------------------------------------------------
// The first pass.
// ---------------------------------------------------------------------------

// H and L take all their numbers: the count, then as many points or levels
// as it says. A word or a data set that ends early is refused with the place
// of the number.
bool readDataSetH(int number, FILE* fp) {
    if (number < 0 || number >= static_cast<int>(std::size(Bio))) return false;
    BioTable& t = Bio[number];
    constexpr const char* form = "H t n v1 a1 b1 ... vn an bn";
    int count = t.count;
    if (!readField(fp, count, {1, 1, form})) return true;  // a rule of code 0
    if (count > 20) failf(1, "Input error for H %d in control\nData points must not exceed 20\n", number);
    if (count < 0) failf(1, "Input error for H %d in control\nData points must not be negative\n", number);
    t.count = count;
    const int fields = 1 + 3 * count;
    for (int p = 0; p < count; ++p) {
        const int first = 2 + 3 * p;
        if (!readField(fp, t.value[p], {first, fields, form}) ||
            !readFields(fp, {&t.code1[p], &t.code2[p]}, {first + 1, fields, form}))
            return true;  // a rule of code 0
        if (t.code1[p] < 0 || t.code1[p] > 16 || t.code2[p] < 0 || t.code2[p] > 16)
            failf(1, "Input error for H %d in control\nH %d: point %d has the codes a %d and b %d: each 0 to 16\n", number,
                  number, p + 1, t.code1[p], t.code2[p]);
    }
    return true;
}

void readDataSetI(FILE* fp) {
    refuseCapitalOfWord(fp, 'I', "Input error for I in control\n");
    int l;
    if (!readField(fp, l, {1, 2, "I l q"}))
        failf(1, "Input error for I in control\n");
    if (l < 0 || l > sizeClasses())
        failf(1, "Input error for I in control\nI: the size class %d is outside 0 to %d, the classes of G 1\n", l,
              sizeClasses());
    if (!readField(fp, inflow[l], {2, 2, "I l q"})) failf(1, "Input error for I in control\n");
    if (inflow[l] < 0.0) failf(1, "Input error for I in control: the load of class %d is below 0\n", l);
    skipSpace(fp);
}

// L takes a count where a word of free text goes on behind the capital
// ("Left bank"): the count does not convert and no level is read, so the
// word is passed over, named in `boogie` with its line.
bool passedOverAsWord(FILE* fp) {
    const long offset = capitalOfWordAt(fp, 'L');
    if (offset < 0) return false;
    std::string text;
    const long line = lineOfFile(fp, offset, &text);
    logf("Warning, L: the word '%s' on line %ld (%s) is free text, not the data set L: passed over\n",
         wordAt(fp, offset).c_str(), line, text.c_str());
    return true;
}

void readDataSetL(FILE* fp) {
    if (passedOverAsWord(fp)) return;
    constexpr const char* form = "L n z1 ... zn";
    int count = contourNo;
    if (!readField(fp, count, {1, 1, form})) return;  // a rule of code 0
    if (count > static_cast<int>(std::size(contourLevels)))
        failf(1, "Input error for L in control\nNumber of levels must not exceed 20\n");
    contourNo = count;
    if (count < 0) logf("Warning, L: the number of levels n (%d) is below 0: no level is read\n", count);
    for (int n = 0; n < count; ++n)
        if (!readField(fp, contourLevels[n], {n + 2, count + 1, form})) return;  // a rule of code 0
}

// N: a sample, a size class of G 1 and its share of the sample, a volume
// fraction of 0 to 1.
void readDataSetN(FILE* fp) {
    refuseCapitalOfWord(fp, 'N', "Input error for N in control\n");
    constexpr const char* form = "N s l f";
    int s, l;
    if (!readFields(fp, {&s, &l}, {1, 3, form})) failf(1, "Input error for N in control\n");
    if (s < 0 || s > 19)
        failf(1, "Input error for N in control\nN: the sample %d is outside 0 to 19 (N %d %d)\n", s, s, l);
    if (l < 0 || l > 49)
        failf(1, "Input error for N in control\nN: the size class %d is outside 0 to 49 (N %d %d)\n", l, s, l);
    if (!atMost(l, lnumber, 0))
        failf(1, "Input error for N in control: size class %d is beyond the %d classes of G 1\n", l, lnumber);
    double share = 0.0;
    if (!readField(fp, share, {3, 3, form})) failf(1, "Input error for N in control\n");
    if (share < 0.0 || share > 1.0)
        failf(1, "Input error for N in control: the fraction %g of class %d is outside 0 to 1\n", share, l);
    SedimentSample[s][l] = share;
    SampleNo = std::max(SampleNo, s);
}

// Q: a term of component c. A type without a reader is not used; a line
// names it (the numbers behind it are then scanned as text).
void readDataSetQ(FILE* fp) {
    refuseCapitalOfWord(fp, 'Q', "Input error for Q in control\n");
    int type, c;
    if (!readFields(fp, {&type, &c}, {1, 2, "Q t c"})) failf(1, "Input error for Q in control\n");
    if (type < 0 || type > 10000)
        failf(1, "Input error for Q in control\nQ: the type %d is outside 0 to 10000 (Q %d %d)\n", type, type, c);
    if (c < 0 || c > 100)
        failf(1, "Input error for Q in control\nQ: the component %d is outside 0 to 100 (Q %d %d)\n", c, type, c);
    const TermLayout layout = termLayout(type);
    if (layout.kind == TermLayout::Name) readQualityName(fp, type, c);
    if (layout.kind == TermLayout::Term) readTerm(fp, type, c, layout);
    if (layout.kind == TermLayout::Ignored)
        logf("Data set Q %d in control (component %d) has no reader: not used\n", type, c);
}

void readDataSetS(FILE* fp) {
    refuseCapitalOfWord(fp, 'S', "Input error for S in control: incorrect first integer\n");
    int l;
    if (!readField(fp, l, {1, 3, "S l d w"})) failf(1, "Input error for S in control: incorrect first integer\n");
    if (l < 1 || l >= kFractionTable)
        failf(1, "Input error for S in control: incorrect first integer\nS: the size class %d is outside 1 to %d\n", l,
              std::max(1, sizeClasses()));
    if (l > lnumber)  // a class G 1 does not have: stored and never used
        failf(1, "Input error for S in control: size class %d is beyond the %d classes of G 1\n", l, lnumber);
    const int read = readDouble(fp, gsize[l]) && readDouble(fp, fallvelo[l]) ? 2 : 0;
    if (read != 2)
        failf(1, "Input error for S in control in second or third float for i=%d\nS l d w: the grain size d and the fall "
                 "velocity w of class %d must be numbers\n",
              l, l);
    if (gsize[l] < 0.0 || gsize[l] > 1000000.0 || fallvelo[l] < 0.0 || fallvelo[l] > 1000000.0)
        failf(1, "Input error for S in control in second or third float for i=%d\nS l d w: the grain size d (%.10g m) and "
                 "the fall velocity w (%.10g m/s) of class %d each lie within 0 to 1e6\n",
              l, gsize[l], fallvelo[l], l);
    // A fall velocity of 0 is a wash load; a grain size of 0 is no grain.
    if (gsize[l] < 1e-20) failf(1, "Input error for S in control: the grain size of class %d is 0\n", l);
    if (l > 1 && gsize[l] > gsize[l - 1])
        failf(1, "Input error for S in control file: The coarsest sediment sizes have to be given first, "
                 "with the lowest integer.\n");
    sizesGiven = true;
}

namespace {

// At most 28 printable characters into dst[1..]; the character that ends the
// title (not printable, or the one behind the 28th) is consumed. Returns the
// position behind the last character stored.
constexpr int kTitleLength = 28;

int readTitle(FILE* fp, char* dst) {
    int n = 1;
    for (;;) {
        const int c = std::fgetc(fp);
        if (!printable(c) || n > kTitleLength) break;
        dst[n++] = static_cast<char>(c);
    }
    return n;
}

}  // namespace

// The title from Title[1], closed by a blank in place of the character that
// ended it.
void readDataSetT(FILE* fp) {
    const int n = readTitle(fp, Title);
    Title[n] = ' ';
    Title[n + 1] = '\0';
}

void stepOverTitle(FILE* fp) {
    char scratch[kTitleLength + 2];
    readTitle(fp, scratch);
}

// ---------------------------------------------------------------------------
// The second pass and the checks between the passes.
// ---------------------------------------------------------------------------

void readDataSetB(FILE* fp) {
    // A B without a number behind it is no data set (the B of a name such as
    // BOD); one with fewer than five numbers is refused.
    int s, i1, i2, j1, j2;
    const int read = readInts(fp, {&s, &i1, &i2, &j1, &j2});
    if (read == 0) return;
    if (read != 5)
        failf(1, "Input error for B in control\nB s i1 i2 j1 j2: %d of its 5 numbers convert\n", read);
    const int given[] = {i1, i2, j1, j2};
    if (s == 0) {
        i1 = 1;
        i2 = xnumber + 1;
        j1 = 1;
        j2 = ynumber + 1;
    }
    // The box lies inside the bed arrays on both sides of every bound.
    const bool boxOk = i1 >= 0 && i1 <= i2 && i2 >= 1 && atMost(i2, xnumber, 1) && j1 >= 0 && j1 <= j2 &&
                       j1 <= ynumber && j2 >= 2 && atMost(j2, ynumber, 1);
    if (s < -19 || s > 19)
        failf(1, "Input error for B in control\nB: the sample %d is outside -19 to 19 (B %d %d %d %d %d)\n", s, s,
              given[0], given[1], given[2], given[3]);
    if (!boxOk)
        failf(1,
              "Input error for B in control\nB: the box i %d to %d, j %d to %d is reversed or lies beyond the bed: i1 0 "
              "to i2, i2 1 to %lld, j1 0 to j2 and at most %d, j2 2 to %lld (B %d %d %d %d %d)\n",
              i1, i2, j1, j2, static_cast<long long>(xnumber) + 1, ynumber, static_cast<long long>(ynumber) + 1, s,
              given[0], given[1], given[2], given[3]);
    if (bedgrain.isNull() || BedGrainOriginal.isNull() || intBedSediment.isNull())
        failf(1, "Input error for B in control");
    const double* sample = SedimentSample[std::abs(s)];
    const int classes = std::min<int>(sizeClasses(), static_cast<int>(bedgrain.extent(0)) - 1);
    // A sample that no N data set gives holds no grains: its bed would
    // erode as nothing. (The samples that N gives sum to 1: checkGrainData.)
    if (std::all_of(sample + 1, sample + classes + 1, [](double share) { return share == 0.0; }))
        failf(1, "Input error for B in control: sample %d has no N data sets, its shares sum to 0 (B %d %d %d %d %d)\n",
              std::abs(s), s, given[0], given[1], given[2], given[3]);
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j) {
            for (int l = 1; l <= classes; ++l) {
                BedGrainOriginal[l][i][j] = sample[l];
                if (s >= 0) bedgrain[l][i][j] = sample[l];
            }
            if (s >= 0) intBedSediment[i][j] = s;
        }
}

// After both passes (F 50 may stand after the Q data sets): the component of
// every term and every named component is one of F 50.
void checkTermComponents() {
    for (int t = 0; t < NoTerms; ++t)
        if (!isComponent(QTerms[t].component))
            failf(1, "Input error for Q %d %d in control: component %d does not exist (F 50: %d)\n", QTerms[t].type,
                  QTerms[t].component, QTerms[t].component, NoComponents);
    for (int c = std::max(NoComponents, 0); c < static_cast<int>(std::size(QualityName)); ++c)
        if (QualityName[c][0] != '\0')
            failf(1, "Input error for Q 0 %d in control: component %d does not exist (F 50: %d)\n", c, c, NoComponents);
}

void checkGrainData() {
    for (int s = 0; s <= SampleNo; ++s) {
        double sum = 0.0;
        for (int l = 1; l <= sizeClasses(); ++l) sum += SedimentSample[s][l];
        if (std::fabs(sum - 1.0) <= 1e-4) continue;
        if (sum == 0.0)
            failf(-4,
                  "Error, N - data sets : Sum of fractions = %e\nSample %d has no N data set: every sample from 0 to %d "
                  "(the highest that N gives) must sum to 1\n",
                  sum, s, SampleNo);
        failf(-4, "Error, N - data sets : Sum of fractions = %e\nSample %d: its shares sum to %.10g, not to 1\n", sum, s,
              sum);
    }
    if (!sizesGiven) return;
    for (int l = 1; l <= sizeClasses(); ++l)
        if (gsize[l] < 1e-20)
            failf(-5,
                  "Error for S data set no. %d\nSize class %d has no S data set: once one is given, every class 1 to %d "
                  "of G 1 needs its own\n",
                  l, l, sizeClasses());
}

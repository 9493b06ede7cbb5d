// Vegetation: per-cell drag factors interpolated from the four levels and
// values of each column of `vegdata`, a drag on u, v and w proportional to
// the velocity and the factor (F 115), and the empty user hooks.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/state.h"
#include "control/constants.h"
#include "grid/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "control/cfile.h"
#include "control/input_text.h"
#include "control/log.h"
#include "control/record_scan.h"
#include "equations/workspace.h"
#include "flow3d/porous.h"

namespace {

double& level(int i, int j, int m) { return LevPorosBed[i][j][m]; }
double& value(int i, int j, int m) { return PorosityBed[i][j][m]; }

// Value at level z of a profile given at the column's four levels; below L0
// the value at L0.
double profileAt(int i, int j, double z, const double V[4]) {
    int m = 0;
    while (m < 3 && !(z < level(i, j, m))) ++m;
    if (m == 0) return V[0];
    const double w = (z - level(i, j, m)) / (level(i, j, m - 1) - level(i, j, m) + 1e-6);
    return w * V[m - 1] + (1.0 - w) * V[m];
}

// The record letters seen: 1 'V', 2 'A' or 'B', 3 both. Every such capital
// of the text counts, a capital in a word of a comment too.
void noteLetter(int c) {
    if (c == 'V') {
        if (FlagTypeVegdata == 0) FlagTypeVegdata = 1;
        if (FlagTypeVegdata == 2) FlagTypeVegdata = 3;
    } else if (c == 'A' || c == 'B') {
        if (FlagTypeVegdata == 0) FlagTypeVegdata = 2;
        if (FlagTypeVegdata == 1) FlagTypeVegdata = 3;
    }
}

// 'B': levels, values and the stem number, stem diameter, drag and epsilon
// coefficient profiles, interpolated at once into the column's cells.
void fillProfiles(const VegetationRecord& rec) {
    const int i = rec.i, j = rec.j;
    const double* p = rec.v;
    for (int m = 0; m < 4; ++m) {
        level(i, j, m) = p[m];
        value(i, j, m) = p[4 + m];
    }
    FieldArray<double, 3>* fields[] = {&Porosity, &StemNumber, &StemDiameter, &DragCoeff, &EpsilonCoeff};
    for (int k = znumber; k >= 2; --k) {
        const double zt = topFaceLevel(i, j, k);
        const bool in = zt < level(i, j, 3);
        for (int s = 0; s < 5; ++s) (*fields[s])[i][j][k] = in ? profileAt(i, j, zt, p + 4 * (s + 1)) : 0.0;
    }
}

void applyRecords(const std::vector<VegetationRecord>& records) {
    for (const VegetationRecord& rec : records) {
        if (rec.letter == 'B') {
            fillProfiles(rec);
            continue;
        }
        for (int m = 0; m < 4; ++m) {
            level(rec.i, rec.j, m) = rec.v[m];
            value(rec.i, rec.j, m) = rec.v[4 + m];
        }
    }
}

void clearColumns() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            for (int m = 0; m < 4; ++m) {
                level(i, j, m) = zval[i][j][1];
                value(i, j, m) = 0.0;
            }
            for (int k = 2; k <= znumber; ++k)
                Porosity[i][j][k] = StemNumber[i][j][k] = StemDiameter[i][j][k] = DragCoeff[i][j][k] =
                    EpsilonCoeff[i][j][k] = 0.0;
        }
}

// The first record letter of `letters` in the text, with its line ("V on
// line 3"); the letters are counted as noteLetter counts them.
std::string firstLetter(const InputText& text, const char* letters) {
    const std::size_t at = text.s.find_first_of(letters);
    if (at == std::string::npos) return "";
    return std::string(1, text.s[at]) + " on line " + std::to_string(text.lineAt(at));
}

void checkColumns(const InputText& text, Log& log) {
    if (FlagTypeVegdata == 3) {
        log.write("Error in vegdata file. It is not allowed to have a mix of V and A data sets in the file\n");
        log.printf("It holds %s and %s: a file holds V records, or A and B records (every capital V, A or B counts, "
                   "one in a comment too)\n",
                   firstLetter(text, "V").c_str(), firstLetter(text, "AB").c_str());
        log.close();
        endRun(-1);
    }
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            for (int m = 1; m <= 3; ++m)
                if (level(i, j, m - 1) > level(i, j, m)) {
                    log.printf("Error in levels of vegetation, i,j,k=%d %d %d\n", i, j, m);
                    log.printf("Values : %e < %e\n", level(i, j, m), level(i, j, m - 1));
                    log.close();
                    endRun(-3);
                }
            for (int m = 0; m <= 2; ++m)
                if (value(i, j, m + 1) > value(i, j, m)) {
                    log.printf("Warning, in vegetation values, i,j,k=%d %d %d ", i, j, m + 1);
                    log.printf("and k=%d\n", m);
                    log.printf("Values : %e < %e\n", value(i, j, m + 1), value(i, j, m));
                }
        }
}

void fillDragFactors() {
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const double V[4] = {value(i, j, 0), value(i, j, 1), value(i, j, 2), value(i, j, 3)};
            for (int k = znumber; k >= 2; --k) {
                const double zt = topFaceLevel(i, j, k);
                if (zt < level(i, j, 3)) Porosity[i][j][k] = profileAt(i, j, zt, V);
            }
        }
}

void readVegetation() {
    InputText text;
    if (!readInputText("vegdata", text, -4, "cannot read file 'vegdata'"))
        failf(-4, "Error: vegdata file not found. This file has to exist when using the F 115 1 parameter in the "
                  "control file\n");
    const std::vector<VegetationRecord> records = vegetationRecords(text);
    FlagTypeVegdata = 0;
    for (const char c : text.s) noteLetter(static_cast<unsigned char>(c));
    clearColumns();
    applyRecords(records);
    Log log;  // a log that cannot be opened ends the run (-3): the drag is never dropped
    checkColumns(text, log);
    fillDragFactors();
    log.write("Have read vegetation file\n");
    log.close();
    FlagInitPoros = 1;
}

// The drag laws of F 115 for a cell with drag D = 1000 h/2 |phi| factor.
void implicitDrag(int i, int j, int k, double D, double) { wap[i][j][k] += D; }
void explicitDrag(int i, int j, int k, double D, double phi) { source[i][j][k] -= D * phi; }

struct DragLaw {
    void (*add)(int i, int j, int k, double D, double phi);  // nullptr: no drag
    bool vertical;                                           // also on w
};
constexpr DragLaw kDragLaws[] = {{nullptr, false}, {implicitDrag, true}, {explicitDrag, false}, {implicitDrag, true}};

DragLaw dragLaw(int code) {
    return code >= 0 && code < static_cast<int>(std::size(kDragLaws)) ? kDragLaws[code] : DragLaw{nullptr, false};
}

void addDrag() {
    const DragLaw law = dragLaw(FlagDragDLL);
    if (Equation < 1 || Equation > 3 || !law.add || (Equation == 3 && !law.vertical)) return;
    const FieldArray<double, 3>& phi = Equation == 1 ? xvel : Equation == 2 ? yvel : zvel;
    const bool perArea = FlagTypeVegdata == 2;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            const double area = perArea ? m_armap[i][j] : 1.0;
            for (int k = znumber; k >= 2; --k) {
                if (!(topFaceLevel(i, j, k) < level(i, j, 3))) continue;
                const double u = phi[i][j][k];
                law.add(i, j, k, kWaterDensity * m_dist_z[i][j][k] * std::fabs(u) * Porosity[i][j][k] * area, u);
            }
        }
}

}  // namespace

// The records of `vegdata`, anywhere in the text: "V i j L0..L3 V0..V3" or
// "A ..." (values 0 to 1000) and "B i j" with the 24 numbers of the levels,
// values, stem numbers, stem diameters, drag and epsilon coefficients. Read
// whole or refused (-4) with the whole line: a record that does not convert
// or is short, a column outside the grid (i 2..xnumber, j 2..ynumber), a
// value outside 0 to 1000 or levels that fall upward. Other text is a comment
// when it holds no number: numbers without their letter (a record whose
// letter is missing, a number more behind a record) are refused, and so is a
// file that holds no record at all.
std::vector<VegetationRecord> vegetationRecords(InputText& text) {
    std::vector<VegetationRecord> records;
    RecordReader r(text, -4, "Error in vegdata file");
    constexpr const char* shapes = "V or A i j L0 L1 L2 L3 V0 V1 V2 V3, B i j and 24 numbers";
    r.refuseNumbersOutsideRecords(shapes);
    r.showWholeLines();  // a B record runs beyond the 60 characters shown by default
    char letter;
    while (r.nextRecord("VAB", "", letter)) {
        VegetationRecord rec{letter, 0, 0, {}};
        const bool profiles = letter == 'B';
        const int count = profiles ? 26 : 10;
        r.describe(profiles ? "B i j, 4 levels, 4 values, 4 stem numbers, 4 stem diameters, 4 drag and 4 epsilon "
                              "coefficients"
                   : letter == 'V' ? "V i j L0 L1 L2 L3 V0 V1 V2 V3"
                                   : "A i j L0 L1 L2 L3 V0 V1 V2 V3");
        const long long i = r.index(1, count), j = r.index(2, count);
        if (profiles) {
            // The count of its numbers, as the reader of a B line gives it, and what stands behind them.
            int n = 0;
            while (n < 24 && r.tryNumber(rec.v[n])) ++n;
            if (n != 24) {
                const std::string word = r.nextWord();
                const bool nextRecord = word.size() == 1 && std::strchr("VAB", word[0]);
                const std::string behind = word.empty() ? "the file ends there"
                                           : nextRecord  ? "the next record (" + word + ") begins there"
                                                         : word + " where float " + std::to_string(n + 1) + " stands";
                failf(-4, "Error in vegdata file for line i=%lld, j=%lld: number of floats read is %d: %s\n"
                          "There should be 24 floats on each line\n%s\n",
                      i, j, n, behind.c_str(), r.shownRecord().c_str());
            }
        } else {
            for (int m = 0; m < 8; ++m) rec.v[m] = r.number(3 + m, count);
        }
        if (i < 2 || i > xnumber || j < 2 || j > ynumber)
            r.refuse("a column outside the grid: i 2 to %d, j 2 to %d", xnumber, ynumber);
        for (int m = 4; m < 8 && !profiles; ++m)
            if (!(rec.v[m] >= 0.0 && rec.v[m] <= 1000.0))
                failf(-4, "Error in vegdata file for line i=%lld, j=%lld: value %e outside 0..1000\n%s\n", i, j, rec.v[m],
                      r.shownRecord().c_str());
        // Levels that fall would leave the cells between them outside every interval of the profile.
        refuseFallingLevels(r, rec.v);
        rec.i = static_cast<int>(i);
        rec.j = static_cast<int>(j);
        records.push_back(rec);
    }
    if (records.empty()) r.refuseNoRecord(shapes, "it gives no vegetation");
    return records;
}

void extra_sourceDLL() {
    if (FlagInitPoros == 0) readVegetation();
    addDrag();
}

void porousAndVegetationTerms() {
    if (FlagBedPoros == 1) extra_source();
    if (FlagDragDLL > 0) extra_sourceDLL();
}

void concRijnDLL() {}
void surface_tfsDLL() {}
void turbulenceDLL() {}
void GammaCalcDLL() {}
void wall_lawsDLL() {}

// The sediment restart files on the straight channel (xnumber 9, ynumber 5,
// znumber 7): written and read back, hand-made files with loose headers,
// lines in any order, repeated and short, files of another grid and values
// that are not finite refused, the results of the reader and the failures of
// the writer.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "control/state.h"
#include "grid/state.h"
#include "sediment/conres.h"
#include "sediment/end_files.h"
#include "sediment/sediment_fixture.h"
#include "sediment/state.h"
#include "support/controls.h"
#include "waterquality/state.h"

using namespace sedtest;
using quird_test::readFile;
using quird_test::writeFile;

namespace {

constexpr double kUnset = -7.0;  // what the test put in before the read

class RestartFiles : public SedimentTest {
protected:
    void channel(int sizes, int components = 0) {
        lnumber = sizes;
        NoComponents = components;
        straightChannel();
    }
    // A value with more digits than the files keep, distinct per slot.
    static double pattern(int n, int i, int j, int k) { return (1.0 + n + 0.1234567891 * i + 0.01 * j + 0.001 * k) * 1e-3; }

    void fillState() const {
        for (int l = 0; l <= lnumber; ++l)
            for (int i = 0; i <= xnumber + 2; ++i)
                for (int j = 0; j <= ynumber + 2; ++j) {
                    for (int k = 0; k <= znumber + 2; ++k) conc[l][i][j][k] = pattern(l, i, j, k);
                    if (i <= xnumber + 1 && j <= ynumber + 1) {
                        bedgrain[l][i][j] = pattern(l, i, j, 0);
                        BedGrainOriginal[l][i][j] = pattern(l, i, j, 1) * 3.0;
                    }
                }
        for (int c = 0; c < NoComponents; ++c)
            for (int i = 0; i <= xnumber + 2; ++i)
                for (int j = 0; j <= ynumber + 2; ++j)
                    for (int k = 0; k <= znumber + 2; ++k) comp[c][i][j][k] = pattern(c + 5, i, j, k);
    }
    // The state of a run with one size class and two components, the files
    // of an earlier run ("old") beside it, no failure yet and no log.
    void oldFilesBeside() {
        channel(1, 2);
        fillState();
        for (const char* f : {"conres.new", "fracres.new", "compres.new"}) writeFile(f, "old\n");
        std::filesystem::remove("boogie");
        FlagErrorBreak = 0;
        FailureMessage[0] = '\0';
    }
    void clearState(double v = kUnset) const {
        for (int l = 0; l <= lnumber; ++l)
            for (int i = 0; i <= xnumber + 2; ++i)
                for (int j = 0; j <= ynumber + 2; ++j) {
                    for (int k = 0; k <= znumber + 2; ++k) conc[l][i][j][k] = v;
                    if (i <= xnumber + 1 && j <= ynumber + 1) bedgrain[l][i][j] = BedGrainOriginal[l][i][j] = v;
                }
        for (int c = 0; c < NoComponents; ++c)
            for (int i = 0; i <= xnumber + 2; ++i)
                for (int j = 0; j <= ynumber + 2; ++j)
                    for (int k = 0; k <= znumber + 2; ++k) comp[c][i][j][k] = v;
    }
};

void expectSeven(double got, double want, const char* what, int n, int i, int j, int k) {
    EXPECT_NEAR(got, want, 5e-7 * std::fabs(want)) << what << " " << n << " at " << i << "," << j << "," << k;
}

TEST_F(RestartFiles, WrittenFilesReadBackUnderTheReadersNames) {
    channel(2);
    fillState();
    ASSERT_EQ(writeConRes().failed, nullptr);
    EXPECT_FALSE(std::filesystem::exists("compres.new"));
    std::filesystem::rename("conres.new", "conres");
    std::filesystem::rename("fracres.new", "fracres");
    clearState();
    long stored = -1;
    EXPECT_EQ(readConRes(&stored), 0);  // no compres.pre
    EXPECT_STREQ(mc_message, "have not used 'compres.pre ' file ");
    EXPECT_EQ(FlagReadFracres, 1);
    EXPECT_EQ(stored, (xnumber + 1L) * (ynumber + 1) * (znumber - 1) + (xnumber + 1L) * (ynumber + 1));
    for (int l = 0; l <= lnumber; ++l)
        for (int i = 0; i <= xnumber + 2; ++i)
            for (int j = 0; j <= ynumber + 2; ++j) {
                const bool column = i >= 1 && i <= xnumber + 1 && j >= 1 && j <= ynumber + 1;
                for (int k = 0; k <= znumber + 2; ++k) {
                    if (column && k >= 2 && k <= znumber)
                        expectSeven(conc[l][i][j][k], pattern(l, i, j, k), "conc", l, i, j, k);
                    else
                        EXPECT_EQ(conc[l][i][j][k], kUnset) << l << " " << i << " " << j << " " << k;
                }
                if (i > xnumber + 1 || j > ynumber + 1) continue;
                if (column) {
                    expectSeven(bedgrain[l][i][j], pattern(l, i, j, 0), "bedgrain", l, i, j, 0);
                    expectSeven(BedGrainOriginal[l][i][j], pattern(l, i, j, 1) * 3.0, "original", l, i, j, 0);
                } else {
                    EXPECT_EQ(bedgrain[l][i][j], kUnset);
                }
            }
}

// With components the sediment state is written too: all three files read
// back.
TEST_F(RestartFiles, ComponentsBesideTheSedimentState) {
    channel(1, 2);
    fillState();
    ASSERT_EQ(writeConRes().failed, nullptr);
    std::filesystem::rename("compres.new", "compres.pre");
    std::filesystem::rename("conres.new", "conres");
    std::filesystem::rename("fracres.new", "fracres");
    clearState();
    EXPECT_EQ(readConRes(), 4);
    for (int c = 0; c < 2; ++c)
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 1; j <= ynumber + 1; ++j)
                for (int k = 2; k <= znumber; ++k) expectSeven(comp[c][i][j][k], pattern(c + 5, i, j, k), "comp", c, i, j, k);
    EXPECT_EQ(comp[0][2][2][1], kUnset);
    expectSeven(conc[1][2][2][3], pattern(1, 2, 2, 3), "conc", 1, 2, 2, 3);
    expectSeven(BedGrainOriginal[1][3][4], pattern(1, 3, 4, 1) * 3.0, "original", 1, 3, 4, 0);
    EXPECT_EQ(FlagReadFracres, 1);
}

// The value of slot n of cell (i, j, k) in the hand-made files: binary
// fractions, which the files keep exactly.
// Volume concentrations and fractions, 0 to 1, distinct per slot and exact in binary.
double cellValue(int n, int i, int j, int k) { return (k + 0.25 * i + 0.0625 * j + 0.125 * n) / 64.0; }
double bedValue(int layer, int l, int i, int j) { return (10.0 * layer + l + 0.25 * i + 0.0625 * j) / 64.0; }

// `text` with the line that begins with `start` replaced by `by` (removed
// when `by` is empty).
std::string withLine(std::string text, const std::string& start, const std::string& by) {
    const std::size_t at = text.find("\n" + start + " ");
    EXPECT_NE(at, std::string::npos) << start;
    if (at == std::string::npos) return text;
    const std::size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at, by.empty() ? "" : by + "\n");
    return text;
}

// The cell lines of `text` in reverse order behind `header`.
std::string reversedBehind(const std::string& text, const std::string& header) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) lines.push_back(line);
    std::string s = header;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) s += *it + "\n";
    return s;
}

// The header with other white space, the lines in reverse order, a blank
// line, a line repeated later (the later values hold), short lines (the
// leading values only) and text behind a full set of values.
TEST_F(RestartFiles, ConresLinesInAnyOrderBehindALooseHeader) {
    channel(2);
    clearState();
    std::string text = reversedBehind(quird_test::compresText(xnumber, ynumber, znumber, 3, cellValue),
                                      "Concentrations \t in\n volume   fractions.\r\ni,j,  k, concentration(size):\n");
    text += "\n3 2 4 0.7 0.8 0.9 from the gauge\n4 3 2 0.5\n7 4 3 0.11 0.12 \n";
    long stored = -1;
    EXPECT_EQ(readConRes(&stored), 0);
    EXPECT_EQ(stored, 0);  // no file yet
    writeFile("conres", text);
    EXPECT_EQ(readConRes(&stored), 0);
    EXPECT_EQ(stored, (xnumber + 1L) * (ynumber + 1) * (znumber - 1) + 3);
    EXPECT_EQ(FlagReadFracres, 0);
    for (int l = 0; l <= 2; ++l)
        for (int i = 0; i <= xnumber + 2; ++i)
            for (int j = 0; j <= ynumber + 2; ++j)
                for (int k = 0; k <= znumber + 2; ++k) {
                    const bool cell = i >= 1 && i <= xnumber + 1 && j >= 1 && j <= ynumber + 1 && k >= 2 && k <= znumber;
                    double want = cell ? cellValue(l, i, j, k) : kUnset;
                    if (i == 3 && j == 2 && k == 4) want = std::array{0.7, 0.8, 0.9}[l];
                    if (i == 4 && j == 3 && k == 2 && l == 0) want = 0.5;
                    if (i == 7 && j == 4 && k == 3 && l < 2) want = std::array{0.11, 0.12}[l];
                    EXPECT_EQ(conc[l][i][j][k], want) << l << " at " << i << "," << j << "," << k;
                }
}

TEST_F(RestartFiles, FracresLinesInAnyOrderBehindALooseHeader) {
    channel(1);
    clearState();
    writeFile("fracres", reversedBehind(quird_test::fracresText(xnumber, ynumber, 1, bedValue),
                                        "Bed grain fractions(size)+i,j\n"));
    long stored = -1;
    EXPECT_EQ(readConRes(&stored), 0);
    EXPECT_EQ(stored, (xnumber + 1L) * (ynumber + 1));
    EXPECT_EQ(FlagReadFracres, 1);
    for (int l = 0; l <= 1; ++l)
        for (int i = 1; i <= xnumber + 1; ++i)
            for (int j = 1; j <= ynumber + 1; ++j) {
                EXPECT_EQ(bedgrain[l][i][j], bedValue(0, l, i, j)) << l << " at " << i << "," << j;
                EXPECT_EQ(BedGrainOriginal[l][i][j], bedValue(1, l, i, j)) << l << " at " << i << "," << j;
            }
}

// The result of the reader and the status text left by the files that are
// there or not; compres.pre is read only in a run with components.
TEST_F(RestartFiles, ResultsAndStatusTexts) {
    const struct {
        const char* name;
        bool conres, fracres, compres;
        int components, result;
        const char* message;  // nullptr: the one before the call
        int flag;
        long stored;
    } rows[] = {
        {"none", false, false, false, 1, 0, "have not used 'compres.pre ' file ", 0, 0},
        {"compres only", false, false, true, 1, 4, "cannot open file 'fracres' ", 0, 0},
        {"no conres", false, true, true, 1, 4, "have not used 'conres ' file ", 1, 60},
        {"all three", true, true, true, 1, 4, nullptr, 1, 360 + 60},
        {"compres in a run without components", true, false, true, 0, 0, "have not used 'compres.pre ' file ", 0, 360},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* f : {"conres", "fracres", "compres.pre"}) std::filesystem::remove(f);
        channel(1, r.components);
        clearState();
        FlagReadFracres = 0;
        std::strcpy(mc_message, "before");
        if (r.conres) writeFile("conres", quird_test::compresText(xnumber, ynumber, znumber, 2, cellValue));
        if (r.fracres) writeFile("fracres", quird_test::fracresText(xnumber, ynumber, 1, bedValue));
        if (r.compres) writeFile("compres.pre", quird_test::compresText(xnumber, ynumber, znumber, 1, cellValue));
        long stored = -1;
        EXPECT_EQ(readConRes(&stored), r.result);
        EXPECT_STREQ(mc_message, r.message ? r.message : "before");
        EXPECT_EQ(FlagReadFracres, r.flag);
        EXPECT_EQ(stored, r.stored);
        if (r.components > 0) {
            EXPECT_EQ(comp[0][3][3][3], r.compres ? cellValue(0, 3, 3, 3) : kUnset);
        }
        EXPECT_EQ(bedgrain[0][2][2], r.fracres ? bedValue(0, 0, 2, 2) : kUnset);
    }
}

// A restart file that is not one of this grid ends the run with -7: its
// first line of refusal names the file, the second the first line at fault
// (or, for cells missing, how many it holds).
TEST_F(RestartFiles, FilesOfAnotherGridAreRefused) {
    // The straight channel of the fixture: 10 x 6 node columns, cells k 2..7.
    const auto conres = [](int X, int Y, int Z, int values) {
        return quird_test::compresText(X, Y, Z, values, cellValue);
    };
    const std::string own = conres(9, 5, 7, 3);
    const std::string bed = quird_test::fracresText(9, 5, 2, bedValue);
    const std::string header = "Concentrations in volume fractions.\n i, j, k, concentration(size):\n\n";
    const struct {
        const char* name;
        const char* file;
        std::string text;
        std::string fault;  // the last line of the log begins with it
    } rows[] = {
        {"random bytes", "conres", std::string("\x7f" "ELF\x02\x01\x01\n\x00\x00", 10),
         "Line 1 (not the header of the file): ?ELF???"},
        {"cut header", "conres", "Concentrations in volume fr", "Line 1 (not the header of the file): Concentrations in volume fr"},
        {"header only", "conres", header, "It holds 0 of the 360 cells of the grid"},
        {"smaller grid", "conres", conres(9, 4, 7, 3), "It holds 300 of the 360 cells of the grid"},
        {"larger grid", "conres", conres(10, 5, 7, 3),
         "Line 364 (a cell outside the grid): 11 1 2 "},
        {"more layers", "conres", conres(9, 5, 8, 3),
         "Line 10 (a cell outside the grid): 1 1 8 "},
        {"more size classes", "conres", conres(9, 5, 7, 4),
         "Line 4 (more values than the run has size classes or components): 1 1 2 "},
        {"a cell missing", "conres", withLine(own, "3 2 4", ""), "It holds 359 of the 360 cells of the grid"},
        {"i of 0", "conres", withLine(own, "3 2 4", "0 2 4 1 1 1"), "Line 84 (a cell outside the grid): 0 2 4 1 1 1"},
        {"the bed copy k 1", "conres", withLine(own, "3 2 4", "3 2 1 1 1 1"),
         "Line 84 (a cell outside the grid): 3 2 1 1 1 1"},
        {"no indices", "conres", withLine(own, "3 2 4", "text 2 4 1 1 1"), "Line 84 (no cell indices): text 2 4 1 1 1"},
        {"no value", "conres", withLine(own, "3 2 4", "3 2 4"), "Line 84 (no value): 3 2 4"},
        {"a word among the values", "conres", withLine(own, "3 2 4", "3 2 4 0.1 x 0.2"),
         "Line 84 (a word among the values): 3 2 4 0.1 x 0.2"},
        {"a word behind a short line", "conres", withLine(own, "3 2 4", "3 2 4 0.1 0.2 x"),
         "Line 84 (a word among the values): 3 2 4 0.1 0.2 x"},
        {"fracres i 999", "fracres", withLine(bed, "3 2", "999 2 0.5 0.3 0.7 0.5 0.3 0.7"),
         "Line 16 (a column outside the grid): 999 2 0.5 0.3 0.7 0.5 0.3 0.7"},
        {"fracres of one size class", "fracres", quird_test::fracresText(9, 5, 1, bedValue),
         "Line 3 (not the values of both layers of 2 size classes): 1 1 "},
        {"fracres a column missing", "fracres", withLine(bed, "3 2", ""), "It holds 59 of the 60 bed columns of the grid"},
        {"fracres other header", "fracres", "Bed fractions\n" + bed.substr(bed.find('\n') + 1),
         "Line 1 (not the header of the file): Bed fractions"},
        {"compres of two components", "compres.pre", conres(9, 5, 7, 2),
         "Line 4 (more values than the run has size classes or components): 1 1 2 "},
        // Cut inside the last number: the line would read as a whole one.
        {"conres cut", "conres", own.substr(0, own.size() - 3), "Line 363 (the file ends inside this line: it was cut): 10 6 7 "},
        {"fracres cut", "fracres", bed.substr(0, bed.size() - 3),
         "Line 62 (the file ends inside this line: it was cut): 10 6 "},
        {"compres cut", "compres.pre", conres(9, 5, 7, 1).substr(0, conres(9, 5, 7, 1).size() - 3),
         "Line 363 (the file ends inside this line: it was cut): 10 6 7 "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* f : {"conres", "fracres", "compres.pre", "boogie"}) std::filesystem::remove(f);
        channel(2, 1);
        writeFile(r.file, r.text);
        EXPECT_EQ(quird_test::exitCodeOf([] { readConRes(); }), -7);
        const std::string log = readFile("boogie");
        const std::string first = "Error, restart file '" + std::string(r.file) + "' does not match the grid\n";
        EXPECT_EQ(log.substr(0, first.size() + r.fault.size()), first + r.fault) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    }
}

// A value that is not finite in any of the three files, or a share outside 0
// to 1 in conres or fracres, ends the run with -7 and names the file, the
// cell (or bed column) and the value.
TEST_F(RestartFiles, ValuesThatAreNotFiniteAreRefused) {
    const struct {
        const char* file;
        const char* value;
        std::string fault;
    } rows[] = {
        {"conres", "nan", "Error, restart file 'conres', cell 3 2 4: nan is not a finite number"},
        {"conres", "-inf", "Error, restart file 'conres', cell 3 2 4: -inf is not a finite number"},
        {"conres", "1e400", "Error, restart file 'conres', cell 3 2 4: 1e400 is not a finite number"},
        {"fracres", "NaN", "Error, restart file 'fracres', column 3 2: NaN is not a finite number"},
        {"fracres", "infinity", "Error, restart file 'fracres', column 3 2: infinity is not a finite number"},
        {"compres.pre", "-1e999", "Error, restart file 'compres.pre', cell 3 2 4: -1e999 is not a finite number"},
        // Concentrations of conres and fractions of fracres are volume shares, 0 to 1.
        {"conres", "5", "Error, restart file 'conres', cell 3 2 4: 5 is outside 0 to 1 (a volume concentration)"},
        {"conres", "-0.5", "Error, restart file 'conres', cell 3 2 4: -0.5 is outside 0 to 1 (a volume concentration)"},
        {"fracres", "1.5", "Error, restart file 'fracres', column 3 2: 1.5 is outside 0 to 1 (a volume fraction)"},
        {"fracres", "-2e-9", "Error, restart file 'fracres', column 3 2: -2e-09 is outside 0 to 1 (a volume fraction)"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.file) + " " + r.value);
        for (const char* f : {"conres", "fracres", "compres.pre", "boogie"}) std::filesystem::remove(f);
        channel(1, 1);
        const std::string v = r.value;
        const std::string text =
            std::string(r.file) == "fracres"
                ? withLine(quird_test::fracresText(xnumber, ynumber, 1, bedValue), "3 2", "3 2 0.5 " + v + " 0.5 1")
                : withLine(quird_test::compresText(xnumber, ynumber, znumber, std::string(r.file) == "conres" ? 2 : 1,
                                                   cellValue),
                           "3 2 4", std::string(r.file) == "conres" ? "3 2 4 1e-3 " + v : "3 2 4 " + v);
        writeFile(r.file, text);
        EXPECT_EQ(quird_test::exitCodeOf([] { readConRes(); }), -7);
        EXPECT_EQ(readFile("boogie"), r.fault + "\n");
    }
}

// The layer thicknesses of fracres and the components of compres.pre (units
// of the user's) keep any finite value.
TEST_F(RestartFiles, ThicknessesAndComponentsKeepAnyFiniteValue) {
    channel(1, 1);
    writeFile("fracres", withLine(quird_test::fracresText(xnumber, ynumber, 1, bedValue), "3 2", "3 2 5 0.5 7 1"));
    writeFile("compres.pre", withLine(quird_test::compresText(xnumber, ynumber, znumber, 1, cellValue), "3 2 4",
                                      "3 2 4 24"));
    EXPECT_EQ(readConRes(), kComponentsRead);
    EXPECT_EQ(bedgrain[0][3][2], 5.0);
    EXPECT_EQ(BedGrainOriginal[0][3][2], 7.0);
    EXPECT_EQ(comp[0][3][2][4], 24.0);
}

// A file that cannot be opened or written whole: every other file is still
// written, each failure logged, the first one named with its status text;
// the file stays as it was.
TEST_F(RestartFiles, WriteFailuresAndTheCallersLine) {
    const struct {
        const char* name;
        int components;
        const char* blocked;  // a directory of this name
        const char* full;     // this name on a full device
        const char* failed;   // the first file not written
        const char* message;
        const char* lines;  // the log of writeConRes and logConResWritten
    } rows[] = {
        {"conres unopened", 2, "conres.new", nullptr, "conres.new", "cannot open file 'conres.t' ",
         "Error, cannot open file 'conres.new'\nCould not write conres.t file \nHave written compres.t file \n"},
        {"conres full", 0, nullptr, "conres.new", "conres.new", "cannot open file 'conres.t' ",
         "Error, cannot write file 'conres.new'\nCould not write conres.t file \n"},
        {"fracres unopened", 0, "fracres.new", nullptr, "fracres.new", "cannot open file 'fracres.new' ",
         "Error, cannot open file 'fracres.new'\nCould not write conres.t file \n"},
        {"fracres full", 2, nullptr, "fracres.new", "fracres.new", "cannot open file 'fracres.new' ",
         "Error, cannot write file 'fracres.new'\nCould not write conres.t file \nHave written compres.t file \n"},
        {"compres unopened", 2, "compres.new", nullptr, "compres.new", "cannot open file 'compres.t' ",
         "Error, cannot open file 'compres.new'\nHave written conres.t file \nCould not write compres.t file \n"},
        {"compres full", 2, nullptr, "compres.new", "compres.new", "cannot open file 'compres.t' ",
         "Error, cannot write file 'compres.new'\nHave written conres.t file \nCould not write compres.t file \n"},
        {"all written", 2, nullptr, nullptr, nullptr, "before",
         "Have written conres.t file \nHave written compres.t file \n"},
    };
    const char* files[] = {"conres.new", "fracres.new", "compres.new"};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* f : files) std::filesystem::remove_all(f);
        std::filesystem::remove("boogie");
        channel(1, r.components);
        if (r.blocked) std::filesystem::create_directory(r.blocked);
        if (r.full) std::filesystem::create_symlink("/dev/full", r.full);
        std::strcpy(mc_message, "before");
        const RestartFilesWritten written = writeConRes();
        EXPECT_STREQ(written.failed, r.failed);
        EXPECT_STREQ(mc_message, r.message);
        logConResWritten(written);
        EXPECT_EQ(readFile("boogie"), r.lines);
        for (const char* f : files) {
            const bool wanted = std::strcmp(f, "compres.new") != 0 || r.components > 0;
            const bool failed = (r.blocked && std::strcmp(f, r.blocked) == 0) || (r.full && std::strcmp(f, r.full) == 0);
            EXPECT_EQ(std::filesystem::is_regular_file(f), wanted && !failed) << f;
            EXPECT_FALSE(std::filesystem::exists(std::string(f) + ".tmp")) << f;
        }
    }
}

// After a numerical failure, or at a non-finite value, the files keep their
// old content: one line each in the log, a non-finite value is itself a
// numerical failure that names the field, the cell and the file.
// The end of a run checks all its end files before the first is replaced: a
// value that is not finite in one keeps every one as it was, also those the
// writers would have written before it.
TEST_F(RestartFiles, AValueThatIsNotFiniteInOneEndFileKeepsThemAll) {
    const struct {
        const char* name;
        void (*plant)();
        const char* failure;
    } rows[] = {
        {"nan in comp", [] { comp[1][10][1][2] = NAN; }, "Error, comp(1,10,1,2) = nan: file 'compres.new' not written"},
        {"inf in the inactive layer", [] { BedGrainOriginal[0][2][6] = INFINITY; },
         "Error, BedGrainOriginal(0,2,6) = inf: file 'fracres.new' not written"},
        {"nan in a target bed level", [] { zval[3][2][0] = NAN; }, "Error, zval(3,2,0) = nan: file 'xcyc' not written"},
        // A fraction the next run's fracres reader refuses is a numerical
        // failure as well; a thickness is no fraction.
        {"active fraction above 1", [] { bedgrain[1][2][6] = 7.015272e+79; },
         "Error, bedgrain(1,2,6) = 7.01527e+79 outside 0 to 1: file 'fracres.new' not written"},
        {"inactive fraction below 0 beyond rounding", [] { BedGrainOriginal[1][10][6] = -2e-9; },
         "Error, BedGrainOriginal(1,10,6) = -2e-09 outside 0 to 1: file 'fracres.new' not written"},
        {"active fraction above 1 beyond the print", [] { bedgrain[1][4][3] = 1.00001; },
         "Error, bedgrain(1,4,3) = 1.00001 outside 0 to 1: file 'fracres.new' not written"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        oldFilesBeside();
        r.plant();
        EXPECT_FALSE(checkEndFiles(kSedimentEndFiles | kGridEndFiles));
        writeConRes();
        for (const char* f : {"conres.new", "fracres.new", "compres.new"}) EXPECT_EQ(readFile(f), "old\n") << f;
        EXPECT_EQ(readFile("boogie"), std::string(r.failure) +
                                          "\nconres.new not written after a numerical failure\n"
                                          "fracres.new not written after a numerical failure\n"
                                          "compres.new not written after a numerical failure\n");
        EXPECT_STREQ(FailureMessage, r.failure);
    }
}

// Fractions within 0 to 1, or within the rounding of the sums that give them
// (1e-9) of 0 or 1, pass, a thickness above 1 too: the files are written, a
// residue as its bound, and read back so by the next run.
TEST_F(RestartFiles, FractionsWithinTheirRangeOrItsRoundingAreWrittenAndReadBack) {
    oldFilesBeside();
    bedgrain[1][2][2] = 1.0 + 1e-9;
    bedgrain[1][2][3] = -1e-17;
    BedGrainOriginal[1][3][3] = 0.0;
    BedGrainOriginal[1][3][4] = 1.0 + 4e-10;
    BedGrainOriginal[0][3][3] = 2.5;
    EXPECT_TRUE(checkEndFiles(kSedimentEndFiles));
    EXPECT_EQ(writeConRes().failed, nullptr);
    const std::string written = readFile("fracres.new");
    EXPECT_EQ(written.find("-1.000000e-17"), std::string::npos) << written;
    std::filesystem::rename("fracres.new", "fracres");
    std::filesystem::remove("conres");
    std::filesystem::remove("compres.pre");
    clearState();
    readConRes();
    EXPECT_EQ(bedgrain[1][2][2], 1.0);
    EXPECT_EQ(bedgrain[1][2][3], 0.0);
    EXPECT_EQ(BedGrainOriginal[1][3][4], 1.0);
    EXPECT_EQ(BedGrainOriginal[0][3][3], 2.5);
    // A file written before, with the residue as printed, reads back the same.
    std::string old = written;
    const std::size_t at = old.find(" 0.000000e+00 ", old.find("\n2 3 "));
    ASSERT_NE(at, std::string::npos);
    old.replace(at, 14, " -1.000000e-17 ");
    writeFile("fracres", old);
    clearState();
    readConRes();
    EXPECT_EQ(bedgrain[1][2][3], 0.0);
}

TEST_F(RestartFiles, NumericalFailureKeepsTheOldFiles) {
    const struct {
        const char* name;
        void (*before)();  // a solver's failure, or a planted value
        const char* lines;
        bool conresNew, fracresNew;  // compres.new is kept in every row
    } rows[] = {
        {"after a failure", [] { FlagErrorBreak = 1; },
         "conres.new not written after a numerical failure\nfracres.new not written after a numerical failure\n"
         "compres.new not written after a numerical failure\n",
         false, false},
        {"nan in conc", [] { conc[1][4][3][5] = NAN; },
         "Error, conc(1,4,3,5) = nan: file 'conres.new' not written\n"
         "fracres.new not written after a numerical failure\ncompres.new not written after a numerical failure\n",
         false, false},
        {"inf in the inactive layer", [] { BedGrainOriginal[0][2][6] = INFINITY; },
         "Error, BedGrainOriginal(0,2,6) = inf: file 'fracres.new' not written\n"
         "compres.new not written after a numerical failure\n",
         true, false},
        {"nan in comp", [] { comp[1][10][1][2] = NAN; },
         "Error, comp(1,10,1,2) = nan: file 'compres.new' not written\nHave written conres.t file \n", true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        oldFilesBeside();
        r.before();
        const RestartFilesWritten written = writeConRes();
        EXPECT_EQ(written.failed, nullptr);
        EXPECT_EQ(FlagErrorBreak, 1);
        logConResWritten(written);
        const std::string log = readFile("boogie");
        EXPECT_EQ(log, r.lines);
        if (log.rfind("Error, ", 0) == 0) {
            EXPECT_EQ(std::string(FailureMessage), log.substr(0, log.find('\n')));
        }
        EXPECT_EQ(readFile("conres.new") != "old\n", r.conresNew);
        EXPECT_EQ(readFile("fracres.new") != "old\n", r.fracresNew);
        EXPECT_EQ(readFile("compres.new"), "old\n");
    }
}

}  // namespace

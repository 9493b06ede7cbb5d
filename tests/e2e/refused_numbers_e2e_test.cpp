// Input that the run must not compute on, refused by whole runs of quird in
// copies of the examples: a number that is not finite in `control`, a grid
// file, `timei`, `geodata`, another input file or a restart file, and
// restart files of another grid. Each ends with its reader's exit status and its refusal
// as the last line of `boogie`.
#include <filesystem>
#include <string>
#include <vector>

#include "support/controls.h"
#include "support/lazy_text.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExamples = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples";

std::string exampleFile(const char* example, const char* name) { return readFile(kExamples / example / name); }

// `text` with its first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string lastLine(const std::string& log) {
    std::string s = log;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.rfind('\n') + 1);
}

// The sediment example's cells and bed columns (21 x 5 x 6 grid lines, two
// size classes), for restart files of this grid and of others.
double cell(int l, int, int, int) { return l == 0 ? 3e-4 : 1.5e-4; }
double column(int, int l, int, int) { return l == 0 ? 0.001 : l == 1 ? 0.3 : 0.7; }
std::string conres(int X, int Y, int Z) { return compresText(X, Y, Z, 3, cell); }

struct Refusal {
    const char* name;
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
    const char* example;
    std::string extra;  // appended to its control
    const char* file;   // written beside it (nullptr: none)
    LazyText text;
    int status;
    std::string last;  // the last line of the log (its start, for a line that shows a file's line)
    std::vector<const char*> absent = {};  // files the run must not leave
};

class RefusedInput : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedInput, EndsWithTheStatusOfItsReader) {
    const Refusal& r = GetParam();
    Case c;
    for (const char* f : {"control", "koordina", "timei"})
        if (std::filesystem::exists(kExamples / r.example / f)) c.file(f, exampleFile(r.example, f));
    c.file("control", exampleFile(r.example, "control") + r.extra);
    if (r.file) {
        if (std::string(r.file) == "geodata") std::filesystem::remove(c.dir() / "koordina");
        c.file(r.file, r.text());
    }
    EXPECT_EQ(c.run(), r.status);
    const std::string last = lastLine(c.boogie());
    EXPECT_EQ(last.substr(0, r.last.size()), r.last) << c.boogie();
    for (const char* f : r.absent) EXPECT_FALSE(c.exists(f)) << f;
}

const std::string kSediment = "F 2 WISM\n";
const std::string kMismatch = "Error, restart file 'conres' does not match the grid";

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedInput,
    ::testing::Values(
        // control: each data set's own input error, status 1.
        Refusal{"control_F_16_nan", "flume", "F 16 -nan\n", nullptr, "", 1,
                "Input error for F 16 in control: -nan is not a finite number"},
        Refusal{"control_W_1_overflow", "flume", "W 1 40.0 1e400 0.5\n", nullptr, "", 1,
                "Input error for W 1 in control: 1e400 is not a finite number"},
        Refusal{"control_I_inf", "sediment", "I 2 inf\n", nullptr, "", 1,
                "Input error for I in control: inf is not a finite number"},
        Refusal{"control_N_nan", "sediment", "N 0 2 NaN\n", nullptr, "", 1,
                "Input error for N in control: NaN is not a finite number"},
        // Grid files and the other input files: their readers' codes.
        Refusal{"koordina_level", "flume", "", "koordina",
                [] { return replaced(exampleFile("flume", "koordina"), "\n3 3 ", "\n3 3 2.0 1.0 -inf\n3 9 "); }, -1,
                "Error in reading koordina file: -inf is not a finite number"},
        Refusal{"koomin_nan", "flume", "", "koomin", "1 1 0 0 -1\n2 2 1 0.5 -1\n3 3 2 1 nan\n", -1,
                "Error in reading koomin file: nan is not a finite number"},
        Refusal{"koosurf_inf", "flume", "F 7 X\n", "koosurf", "1 1 0 0 0.02 0.5\n2 2 1 0.5 0.02 inf\n", -1,
                "Error in file 'koosurf': inf is not a finite number"},
        Refusal{"bedrough_inf", "flume", "", "bedrough", "B 3 3 0.05\nB 4 3 inf\n", -1,
                "Error in file 'bedrough': inf is not a finite number"},
        Refusal{"innflow_nan", "flume", "", "innflow", "D 3 3 1.0 0.0 0.0 0.01 nan\n", -1,
                "Error in file 'innflow': nan is not a finite number"},
        Refusal{"loggfil_pre_inf", "sediment", "", "loggfil.pre", "T 10.0\n\na 3 3 -inf 0.3 0.7\n", -1,
                " Error in loggfil.pre: -inf is not a finite number"},
        Refusal{"porosity_nan", "flume", "F 7 P\nF 2 WM\n", "porosity", "P 3 3 -1 -0.5 -0.2 0 0.4 0.5 nan 1\n", -3,
                "Error in porosity file: nan is not a finite number"},
        Refusal{"vegdata_inf", "flume", "F 115 1\nF 2 WM\n", "vegdata", "V 3 3 0 0.1 0.2 0.3 inf 1 1 1\n", -4,
                "Error in vegdata file: inf is not a finite number"},
        Refusal{"timei_nan", "transient", "", "timei", "I 0 1.0 1.0 -1 -1 0.0001 nan\nI 1200 1.0 1.0 -1 -1 0.0001 0.0002\n",
                1, "Error in timei file: nan is not a finite number", {"conres.new"}},
        Refusal{"geodata_inf", "flume", "", "geodata", "E 0 0 0\nE 20 inf 0\nE 20 2 0\n", -1,
                "Error in file 'geodata': inf is not a finite number", {"koordina"}},
        Refusal{"geodata_too_wide", "flume", "", "geodata", "E -1e308 0 0\nE 1e308 2 0\n", -1,
                "Error in file 'geodata': its points span more than the coordinates of a grid can hold", {"koordina"}},
        // Restart files: -7, naming the file, the cell and the value.
        Refusal{"conres_nan", "sediment", kSediment, "conres",
                [] { return replaced(conres(21, 5, 6), "\n3 2 4 ", "\n3 2 4 nan 1 1\n3 9 9 "); }, -7,
                "Error, restart file 'conres', cell 3 2 4: nan is not a finite number", {"conres.new"}},
        Refusal{"fracres_inf", "sediment", kSediment, "fracres",
                [] {
                    return replaced(fracresText(21, 5, 2, column), "\n3 2 ", "\n3 2 0.001 0.3 0.7 0.001 inf 0.7\n3 9 ");
                },
                -7,
                "Error, restart file 'fracres', column 3 2: inf is not a finite number"},
        Refusal{"compres_overflow", "sediment", kSediment + "F 50 1\n", "compres.pre",
                [] { return replaced(compresText(21, 5, 6, 1, cell), "\n3 2 4 ", "\n3 2 4 1e400\n3 9 9 "); }, -7,
                "Error, restart file 'compres.pre', cell 3 2 4: 1e400 is not a finite number"},
        Refusal{"result_nan", "flume", "F 2 RM\n", "result", "C 21 5 6\nG 2 2 2 nan 0 0 0 0 0 0 0 0 0\n", -7,
                "Error in reading result file, cell 2 2 2: nan is not a finite number"},
        // Restart files of another grid: -7.
        Refusal{"conres_of_a_smaller_grid", "sediment", kSediment, "conres", [] { return conres(11, 5, 6); }, -7,
                "It holds 360 of the 660 cells of the grid"},
        Refusal{"conres_of_a_larger_grid", "sediment", kSediment, "conres", [] { return conres(21, 6, 6); }, -7,
                "Line 34 (a cell outside the grid): 1 7 2 "},
        Refusal{"fracres_column_999", "sediment", kSediment, "fracres",
                [] {
                    return replaced(fracresText(21, 5, 2, column), "\n3 2 ",
                                    "\n999 2 0.001 0.3 0.7 0.001 0.3 0.7\n3 9 ");
                },
                -7,
                "Line 16 (a column outside the grid): 999 2 "},
        Refusal{"conres_cut_header", "sediment", kSediment, "conres", "Concentrations in vol", -7,
                "Line 1 (not the header of the file): Concentrations in vol"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

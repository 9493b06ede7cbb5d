// The files a user writes are read whole or refused, through whole runs of
// quird in copies of the examples, one change each: a number that does not
// end where a number may (a decimal comma, a letter behind it), a record
// that does not convert, is short or names a place outside the grid, crossed
// cells, `koordina` nodes outside G 1's grid or given twice, a conduit roof
// below its bed, `geodata` that spans no grid, porosities outside (0, 1], and
// the zone files that the run's road does not read. Each refusal beside its
// sound twin; each case with its status and the last line of `boogie`, and
// every file that was there before the run byte for byte the same (a
// refusal writes no file but `boogie`).
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/lazy_text.h"
#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

// Root of the example cases. Each row names one subdirectory, whose files are copied into a fresh
// case before the row's changes are made.
const fs::path kExamples = fs::path(QUIRD_SOURCE_DIR) / "examples";

using Edit = std::pair<std::string, std::string>;  // every occurrence of `first` becomes `second`

// One row of the table: the example it starts from, how its control is changed or extended, the
// files written or taken away, and what the run must end with. Rows fill the fields by aggregate
// initialisation in the order declared, and only `has` may be left out.
struct InputFile {
    const char* name;
    // Lets googletest print a row by its name in failure messages and parameter listings. As a
    // friend defined in the class it is no member, so the struct stays an aggregate that rows can
    // fill in field order.
    friend void PrintTo(const InputFile& f, std::ostream* os) { *os << f.name; }
    const char* example;
    // Each pair replaces every occurrence in the example's control. The pairs are applied in
    // order, each to the result of the ones before it. A pair whose text is absent fails the row
    // in replacedAll.
    std::vector<Edit> edits;  // of its control
    // Appended after the edits, so no edit reaches it; rows put switch records such as F 7 P here.
    std::string extra;        // appended to its control
    // Each entry is a file name and its contents, given as a string or as a lambda that builds
    // them; the test calls text() for the bytes it writes. These files are written after the
    // control, so a row may replace any example file, koordina included.
    std::vector<std::pair<const char*, LazyText>> files;  // written beside it ("" with `removed` below)
    // Deleted after every file is written, so a name listed here is absent when the run starts,
    // even the control written from `edits`.
    std::vector<const char*> removed;                         // example files taken away
    // The value c.run() must return, compared exactly: 0 for a normal end, and the nonzero value
    // each refusal row expects.
    int status;
    // Only its first last.size() characters are compared, so a row may give just the start of a
    // long line.
    std::string last;                   // the last line of `boogie` (its start)
    // Each entry followed by a newline must occur in boogie, so it must run to the end of some
    // line; its start may lie inside a longer line.
    std::vector<std::string> has = {};  // lines `boogie` holds
};

// Replaces every occurrence of e.first by e.second. It fails the test non-fatally when there is
// none, so an edit that no longer matches its example shows up rather than the row running the
// example unchanged.
std::string replacedAll(std::string text, const Edit& e) {
    std::size_t at = text.find(e.first);
    EXPECT_NE(at, std::string::npos) << e.first;
    // The next search starts behind the text just put in, so a replacement that contains its own
    // pattern is not replaced again: "a" put as "aa" in "a" is searched again from index 2, finds
    // nothing, and the loop ends.
    for (; at != std::string::npos; at = text.find(e.first, at + e.second.size())) text.replace(at, e.first.size(), e.second);
    return text;
}

// The table's fixture, with no state of its own; each test reads its row through GetParam().
class InputFiles : public ::testing::TestWithParam<InputFile> {};

// Like a normal end (0), a run ending with this status is exempt from the check that a run writes
// no file but boogie.
constexpr int kNumericalFailure = 3;

// Builds the case in a fixed order: example files, then the edited control, then the row's files,
// then removals, then a snapshot of all files present. Later steps override earlier ones:
// no_control_beside_koordina removes the control written just before, so its run finds only
// koordina and the other example files.
TEST_P(InputFiles, AreReadWholeOrRefused) {
    const InputFile& f = GetParam();
    Case c;
    // Only the top level of the example directory, and only regular files. The file named expected
    // is not copied, so the run never sees it.
    for (const auto& entry : fs::directory_iterator(kExamples / f.example))
        if (entry.is_regular_file() && entry.path().filename() != "expected")
            c.file(entry.path().filename().string(), readFile(entry.path()));
    // Read again from the example, not from the case, so the edits start from the example's own
    // text.
    std::string control = readFile(kExamples / f.example / "control");
    for (const Edit& e : f.edits) control = replacedAll(control, e);
    // The edited control with `extra` behind it takes the place of the copied one.
    c.file("control", control + f.extra);
    for (const auto& [name, text] : f.files) c.file(name, text());
    // fs::remove returns false, without throwing, when the name is not there, so a row may name a
    // file its example lacks.
    for (const char* name : f.removed) fs::remove(c.dir() / name);
    // Every file in the case before the run, by name, with its full contents. The checks after the
    // run compare against this byte for byte.
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(c.dir())) before[e.path().filename().string()] = readFile(e.path());

    // EXPECT rather than ASSERT, so a wrong status still lets the log checks run and print boogie.
    EXPECT_EQ(c.run(), f.status);
    const std::string log = c.boogie();
    // A last line shorter than `last` is compared whole and so never matches.
    EXPECT_EQ(lastLineOf(log).substr(0, f.last.size()), f.last) << log;
    for (const std::string& line : f.has) EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
    // Every file present before the run, the control and the row's files included, must still be
    // there with the same bytes, whatever the status.
    for (const auto& [name, text] : before) EXPECT_TRUE(c.exists(name) && c.read(name) == text) << name << " changed";
    // Held only for refusals: a normal end, or status kNumericalFailure, may write files, such as
    // the default control or a grid built from geodata.
    if (f.status != 0 && f.status != kNumericalFailure)
        for (const auto& e : fs::directory_iterator(c.dir())) {
            // A refused run may leave only boogie and the files it was given: a refused geodata,
            // for instance, must leave no koordina behind.
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "boogie" || before.count(name)) << name << " written by a refused run";
        }
}

// Short runs: three passes of the flow.
const Edit kShortFlume{"K 1 2000 20", "K 1 3 20"};
// Like kShortFlume, its first text must match the example's K 1 record exactly, or replacedAll
// fails the row. Both cut the flow to three passes, so sound rows end quickly on kPassEnd.
const Edit kShortChannel{"K 1 3000 10", "K 1 3 10"};
// Three passes are too few to converge, so a sound short flow run ends on this line; a row that
// expects it shows the run got past reading its input and into the flow passes.
const std::string kPassEnd = "No convergence after 3 passes";  // the last line of a short flow run

// Read once at namespace scope. flumeGridWith, conduitGrid, koosurfOf and the default-control
// tests build on it, and the first default-control test checks that the run leaves koordina equal
// to it.
const std::string kFlumeGrid = readFile(kExamples / "flume" / "koordina");

// The flume's koordina with the line of node (i, j) replaced by `line` ("" drops it).
std::string flumeGridWith(int i, int j, const std::string& line) {
    // Walks the flume grid line by line, keeping every line in its place except those of node (i,
    // j).
    std::istringstream in(kFlumeGrid);
    std::string out;
    // The blank behind j makes the prefix exact: for node (2, 1) it is "2 1 ", which does not
    // start the line of node (21, 1), "21 1 ...".
    const std::string node = std::to_string(i) + " " + std::to_string(j) + " ";
    for (std::string l; std::getline(in, l);) {
        // rfind from position 0 only tests whether the line begins with the prefix.
        if (l.rfind(node, 0) == 0) {
            if (!line.empty()) out += line + "\n";
            continue;
        }
        // Every kept line ends in a newline, even if the last line of the source had none.
        out += l + "\n";
    }
    return out;
}

// The flume's koordina as a closed conduit: the roof 0.5 m above the bed,
// at node (6, 3) `roof` above it.
std::string conduitGrid(double roof, const std::string& grid = kFlumeGrid) {
    // Appends a roof level to each node line: bed + 0.5 everywhere except node (6, 3), which gets
    // bed + roof. The rows that change K 2 0 1 to K 2 0 0 read this fifth column.
    std::istringstream in(grid);
    std::string out;
    for (std::string l; std::getline(in, l);) {
        std::istringstream fields(l);
        int i, j;
        double x, y, bed;
        // x and y are read only to reach the bed; i and j pick out node (6, 3).
        fields >> i >> j >> x >> y >> bed;
        out += l + " " + std::to_string(bed + (i == 6 && j == 3 ? roof : 0.5)) + "\n";
    }
    return out;
}

// The depth-averaged channel's koordina with node (6, 3) moved by dx, dy.
std::string channelGridMoved(double dx, double dy = 0.0) {
    // Rebuilds the channel2d grid line by line, shifting only node (6, 3).
    std::istringstream in(readFile(kExamples / "channel2d" / "koordina"));
    std::string out;
    for (std::string l; std::getline(in, l);) {
        std::istringstream fields(l);
        int i, j;
        double x, y;
        std::string rest;
        // i, j, x and y are read as numbers. getline then takes the rest of the line unchanged,
        // including the blank in front of it.
        fields >> i >> j >> x >> y;
        std::getline(fields, rest);
        const bool moved = i == 6 && j == 3;
        // Every line is written anew with std::to_string, six decimals for x and y, not only the
        // moved one. Moved 20 in x, node (6, 3) lands on (7, 3) at x = 120, the coincidence the
        // row expects. The rows use 15 for a sound grid, and 25 and 40 for crossed cells.
        out += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(moved ? x + dx : x) + " " +
               std::to_string(moved ? y + dy : y) + rest + "\n";
    }
    return out;
}

// A `koosurf` of the flume's grid `grid` (every node, the surface at 0.5 m), as
// run letter X reads it.
std::string koosurfOf(const std::string& grid) {
    // Appends a surface level of 0.5 to each line of the grid it is given, keeping each node where
    // that grid puts it. A file built from a moved grid therefore carries a position the run's own
    // grid does not have, and run letter X refuses it as a file of another grid.
    std::istringstream in(grid);
    std::string out;
    for (std::string l; std::getline(in, l);) out += l + " 0.5\n";
    return out;
}

// The openings of the flume with a discharge written as `q`.
Edit openings(const std::string& q) { return {"0 0 1.0 1.0 0.0 0.0", "0 0 " + q + " 1.0 0.0 0.0"}; }

// F 7 P switches on the porous bed and F 115 1 the vegetation drag, as the runs' own "not used"
// messages name them. Both are appended as `extra`, so they follow the example's records.
const std::string kPorous = "F 7 P\n";
const std::string kVegetation = "F 115 1\n";
// A sound porosity zone: i and j, four rising levels and four porosities inside (0, 1]. It also
// serves as the good record behind a short one.
const std::string kZone = "P 5 3 0 0.005 0.01 0.02 0.4 0.5 0.6 0.7\n";
// A sound vegetation record of ten numbers with rising levels; the mix and column-outside rows
// build on it.
const std::string kPlants = "A 5 3 0 0.1 0.2 0.3 4 3 2 1\n";
// Messages shared by several rows. kDistorted is the last line of every crossed or coincident grid
// refusal, and the other two name what went wrong above it.
const char* kCrossed = "Error, crossed edges for cell i=7, j=3: a node lies beyond a neighbour";
const char* kMendCrossed = "Mend nodes i = 6 to 7, j = 2 to 3 of koordina: the corners of a cell go round it "
                           "counter-clockwise (j to the left of the direction of i), no node beyond a neighbour.";
const char* kDistorted = "However, the grid cell is distorted and computations using this grid will not run.";
const char* kGeodata = "geodata";
// The record shapes that the refusals of vegdata and innflow list in their messages.
const std::string kVegShapes = "V or A i j L0 L1 L2 L3 V0 V1 V2 V3, B i j and 24 numbers";
const std::string kInflowShapes = "D j k u v w k epsilon, E j k u v w, F j k u v w";
// Expected for a koomin of 0 records and of 1; a koomin of three records is accepted.
const char* kKoominTooFew = "File 'koomin' needs at least 3 records (i j x y z) where it is given; without the file no "
                            "node column takes a level from it";
// Cuts the transient example's K 1 from 20 to 2. Its runs end with the total change in bed levels,
// not kPassEnd.
const Edit kShortTransient{"K 1 20 1000", "K 1 2 1000"};
const std::string kTimeiFirst = "I 0 1.0 1.0 -1 -1 0.0001 0.0002\n";

// Each row becomes one test, named by its `name` through the lambda at the end, so names must be
// unique and made of letters, digits and underscores. Sound twins sit beside their refusals, so a
// change to an example that breaks reading shows up as a failing sound row, not only as a changed
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, InputFiles,
    ::testing::Values(
        // 1. A number ends at a blank, a line end or the end of its record.
        InputFile{"G_7_decimal_comma", "flume", {kShortFlume, openings("2,5")}, "", {}, {}, 1,
                  "Input error for G 7 in control: 2,5 is not a number: the decimal mark is a point"},
        InputFile{"G_7_decimal_point", "flume", {kShortFlume, openings("2.5")}, "", {}, {}, 0, kPassEnd},
        InputFile{"W_1_unit_glued", "flume", {kShortFlume, {"W 1 40.0 1.0 0.5", "W 1 40.0 1.0 0.5x"}}, "", {}, {}, 0,
                  kPassEnd},
        InputFile{"W_1_point_behind", "flume", {kShortFlume, {"W 1 40.0 1.0 0.5", "W 1 40.0 1.0 0.5.1"}}, "", {}, {}, 1,
                  "Input error for W 1 in control: 0.5.1 is not a number"},
        InputFile{"W_1_comment_behind", "flume", {kShortFlume, {"W 1 40.0 1.0 0.5", "W 1 40.0 1.0 0.5 m"}}, "", {}, {},
                  0, kPassEnd},
        InputFile{"koordina_word_behind", "flume", {kShortFlume}, "", {{"koordina", [] { return flumeGridWith(3, 2, "3 2 2.0 0.5 0.019 m"); }}},
                  {}, -1, "Line 12 (m where number 1 of 5 stands: i j x y bed): 3 2 2.0 0.5 0.019 m"},
        InputFile{"koordina_decimal_comma", "flume", {kShortFlume}, "", {{"koordina", [] { return flumeGridWith(3, 2, "3 2 2,0 0.5 0.019"); }}},
                  {}, -1, "Error in reading koordina file: 2,0 is not a number: the decimal mark is a point",
                  {"Line 12: 3 2 2,0 0.5 0.019"}},
        InputFile{"timei_decimal_comma", "transient", {{"K 1 20 1000", "K 1 2 1000"}}, "",
                  {{"timei", "I 0 1.0 1.0 -1 -1 0,0001 0.0002\nI 1200 1.0 1.0 -1 -1 0.0001 0.0002\n"}}, {}, 1,
                  "Error in timei file: 0,0001 is not a number: the decimal mark is a point",
                  {"Line 1: I 0 1.0 1.0 -1 -1 0,0001 0.0002"}},
        InputFile{"timei_decimal_point", "transient", {{"K 1 20 1000", "K 1 2 1000"}}, "",
                  {{"timei", "I 0 1.0 1.0 -1 -1 0.0001 0.0002\nI 1200 1.0 1.0 -1 -1 0.0001 0.0002\n"}}, {}, 0,
                  "Total change in bed levels: "},
        // timei: text between the records is a comment; a number there is a
        // record without its letter, or more numbers than the record before it takes.
        InputFile{"timei_record_without_its_letter", "transient", {kShortTransient}, "",
                  {{"timei", kTimeiFirst + "600 1.0 1.0 -1 -1 0.0004 0.0008\n"}}, {}, 1,
                  "The faulty data set: 600 1.0 1.0 -1 -1 0.0004 0.0008 on line 2 of timei",
                  {"Error in timei file: A number without the letter of a record (D, I, J, M, O or P; a comment holds no "
                   "number): 600"}},
        InputFile{"timei_record_of_another_letter", "transient", {kShortTransient}, "",
                  {{"timei", kTimeiFirst + "X 600 1.0 1.0 -1 -1 0.0004 0.0008\n"}}, {}, 0, "Total change in bed levels: ",
                  {"Warning, timei: 7 numbers in comments passed over, the first: '600' on line 2: X 600 1.0 1.0 -1 -1 "
                   "0.0004 0.0008"}},
        InputFile{"timei_capital_in_a_comment", "transient", {kShortTransient}, "",
                  {{"timei", "Inflow series (kg/m3)\n" + kTimeiFirst + "foo bar\nI 600 1.0 1.0 -1 -1 0.0004 0.0008\n"}}, {},
                  1, "The faulty data set: I on line 1 of timei"},  // the capital of "Inflow" begins a record
        InputFile{"timei_comment_lines", "transient", {kShortTransient}, "",
                  {{"timei", "inflow series, volume fractions\n" + kTimeiFirst + "foo bar\nI 600 1.0 1.0 -1 -1 0.0004 0.0008\n"}},
                  {}, 0, "Total change in bed levels: "},
        InputFile{"timei_third_concentration", "transient", {kShortTransient}, "",
                  {{"timei", "I 0 1.0 1.0 -1 -1 0.0001 0.0002 7\nI 600 1.0 1.0 -1 -1 0.0004 0.0008\n"}}, {}, 0,
                  "Total change in bed levels: ",
                  {"Warning, timei: 1 number behind records passed over (more than the records take in this run), the "
                   "first: '7' behind I t Qin Qout Hin Hout c1 c2 on line 1: I 0 1.0 1.0 -1 -1 0.0001 0.0002 7"}},
        InputFile{"timei_D_of_eleven_discharges", "transient", {kShortTransient}, "",
                  {{"timei", kTimeiFirst + "D 0 1.0 1.0 0 0 0 0 0 0 0 0 1.0\n"}}, {}, 0, "Total change in bed levels: ",
                  {"Warning, timei: 1 number behind records passed over (more than the records take in this run), the "
                   "first: '1.0' behind D t q1 ... q10 on line 2: D 0 1.0 1.0 0 0 0 0 0 0 0 0 1.0"}},
        InputFile{"timei_word_among_the_discharges", "transient", {kShortTransient}, "",
                  {{"timei", kTimeiFirst + "D 0 1.0 1.0 0 x 0 0 0 0 0 0\n"}}, {}, 1,
                  "The faulty data set: D on line 2 of timei",
                  {"Error in timei file: Could not read the discharges on D data set: x where discharge 4 of 10 stands"}},
        InputFile{"timei_word_among_the_concentrations", "transient", {kShortTransient}, "",
                  {{"timei", "I 0 1.0 1.0 -1 -1 abc 0.0002\n"}}, {}, 1, "The faulty data set: I on line 1 of timei",
                  {"Error in timei file: Could not read sufficient inflow concentrations on I data set: abc where "
                   "concentration 1 of 2 stands"}},
        // timei probes: cells and nodes from 1 (the boundary cell 1 included); index 0 the slot before them.
        InputFile{"timei_probes_from_1", "transient", {kShortTransient}, "",
                  {{"timei", kTimeiFirst + "O 0 3\nu 3 3 2\nz 3 1 1\nc 1 3 3 1\n"}}, {}, 0, "Total change in bed levels: "},
        InputFile{"timei_probes_at_index_0", "transient", {kShortTransient}, "",
                  {{"timei", kTimeiFirst + "O 0 3\nz 3 3 0\nc 3 3 0 1\nu 0 3 2\n"}}, {}, 0, "Total change in bed levels: "},
        InputFile{"timei_probe_at_i_minus_1", "transient", {kShortTransient}, "",
                  {{"timei", kTimeiFirst + "O 0 1\nu -1 3 2\n"}}, {}, 1, "The faulty data set: O on line 2 of timei",
                  {"Error in timei file: Invalid cell index: u -1 3 2 names no cell: i 0 to 21, j 0 to 5, k 0 to 6"}},
        InputFile{"timei_fewer_probes_than_counted", "transient", {kShortTransient}, "",
                  {{"timei", kTimeiFirst + "O 0 2\nu 3 3 2\n"}}, {}, 1, "The faulty data set: O on line 2 of timei",
                  {"Error in timei file: Fewer points than the count of the O data set: 1 of its 2"}},
        // 2. A record that does not convert, is short or names a place outside the grid.
        InputFile{"vegdata_text_value", "flume", {kShortFlume}, kVegetation, {{"vegdata", "A 2 2 0 0.3 0.6 0.75 4 x 2 1\n"}},
                  {}, -4,
                  "Line 1 (x where number 8 of 10 stands: A i j L0 L1 L2 L3 V0 V1 V2 V3): A 2 2 0 0.3 0.6 0.75 4 x 2 1"},
        InputFile{"vegdata_decimal_comma", "flume", {kShortFlume}, kVegetation, {{"vegdata", "A 5 3 0 0,1 0.2 0.3 4 3 2 1\n"}},
                  {}, -4, "Error in vegdata file: 0,1 is not a number: the decimal mark is a point"},
        InputFile{"vegdata_column_outside", "flume", {kShortFlume}, kVegetation,
                  {{"vegdata", kPlants + "A 99 99 0 0.1 0.2 0.3 4 3 2 1\n"}}, {}, -4,
                  "Line 2 (a column outside the grid: i 2 to 21, j 2 to 5): A 99 99 0 0.1 0.2 0.3 4 3 2 1"},
        InputFile{"vegdata_V_and_A_records", "flume", {kShortFlume}, kVegetation,
                  {{"vegdata", "V 5 3 0 0.1 0.2 0.3 4 3 2 1\n" + kPlants}}, {}, -1,
                  "It holds V on line 1 and A on line 2: a file holds V records, or A and B records",
                  {"Error in vegdata file. It is not allowed to have a mix of V and A data sets in the file"}},
        InputFile{"vegdata_sound", "flume", {kShortFlume}, kVegetation, {{"vegdata", "Reeds\n" + kPlants}}, {}, 0, kPassEnd},
        // Numbers outside a record (its letter missing, one more behind it) and a file of no record lose the data.
        InputFile{"vegdata_without_letters", "flume", {kShortFlume}, kVegetation, {{"vegdata", "5 3 0 0.1 0.2 0.3 4 3 2 1\n"}},
                  {}, -4, "Line 1 (numbers without the letter of a record: " + kVegShapes + "): 5 3 0 0.1 0.2 0.3 4 3 2 1"},
        InputFile{"vegdata_number_behind_a_record", "flume", {kShortFlume}, kVegetation,
                  {{"vegdata", "V 5 3 0 0.1 0.2 0.3 4 3 2 1 9\n"}}, {}, -4,
                  "Line 1 (numbers without the letter of a record: " + kVegShapes + "): V 5 3 0 0.1 0.2 0.3 4 3 2 1 9"},
        InputFile{"vegdata_empty", "flume", {kShortFlume}, kVegetation, {{"vegdata", ""}}, {}, -4,
                  "Error in vegdata file: it holds no record (" + kVegShapes + "), so it gives no vegetation"},
        InputFile{"vegdata_levels_falling", "flume", {kShortFlume}, kVegetation,
                  {{"vegdata", "V 5 3 0.3 0.2 0.1 0 4 3 2 1\n"}}, {}, -3,
                  "Line 1 (levels that fall: L1 = 0.2 is below L0 = 0.3, the levels rise from the bottom of the zone): "
                  "V 5 3 0.3 0.2 0.1 0 4 3 2 1"},
        InputFile{"vegdata_levels_equal", "flume", {kShortFlume}, kVegetation,
                  {{"vegdata", "V 5 3 0.1 0.1 0.2 0.2 4 3 2 1\n"}}, {}, 0, kPassEnd},
        InputFile{"porosity_text_value", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "P 5 3 0 0.005 0.01 0.02 half 0.5 0.6 0.7\n"}}, {}, -3,
                  "Line 1 (half where number 7 of 10 stands: P i j L0 L1 L2 L3 P0 P1 P2 P3): P 5 3 0 0.005 0.01 0.02 half"},
        InputFile{"porosity_short_record", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "P 5 3 0 0.005 0.01 0.02 0.4 0.5\n" + kZone}}, {}, -3,
                  "Line 1 (a short record, 8 of its 10 numbers: P i j L0 L1 L2 L3 P0 P1 P2 P3): P 5 3 0 0.005 0.01 0.02 "
                  "0.4 0.5"},
        InputFile{"porosity_sound", "flume", {kShortFlume}, kPorous, {{"porosity", kZone}}, {}, 0, kPassEnd},
        InputFile{"porosity_without_letters", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "5 3 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n"}}, {}, -3,
                  "Line 1 (numbers without the letter of a record: P i j L0 L1 L2 L3 P0 P1 P2 P3): 5 3 0 0.1 0.2"},
        InputFile{"porosity_lowercase_letter", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "Zone\np 5 3 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n"}}, {}, 0, kPassEnd,
                  {"Warning, porosity: a line with numbers outside the records passed over, on line 2: p 5 3 0 0.1 0.2 0.3 "
                   "0.4 0.5 0.6 0.7",
                   "Warning, porosity: it holds no record (P i j L0 L1 L2 L3 P0 P1 P2 P3), every column keeps porosity 1 at "
                   "its bed"}},
        InputFile{"porosity_number_behind_a_record", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "P 5 3 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 9\n"}}, {}, 0, kPassEnd},
        InputFile{"porosity_empty", "flume", {kShortFlume}, kPorous, {{"porosity", ""}}, {}, 0, kPassEnd,
                  {"Warning, porosity: it holds no record (P i j L0 L1 L2 L3 P0 P1 P2 P3), every column keeps porosity 1 at "
                   "its bed"}},
        InputFile{"porosity_comment_behind_a_record", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "Zone of gravel\nP 5 3 0 0.005 0.01 0.02 0.4 0.5 0.6 0.7 gravel\n"}}, {}, 0, kPassEnd},
        InputFile{"porosity_levels_all_falling", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "P 5 3 0.3 0.2 0.1 0 0.4 0.4 0.4 0.4\n"}}, {}, -3,
                  "Line 1 (levels that fall: L1 = 0.2 is below L0 = 0.3, the levels rise from the bottom of the zone): "
                  "P 5 3 0.3 0.2 0.1 0"},
        InputFile{"porosity_missing", "flume", {kShortFlume}, kPorous, {}, {}, -7, "Error, cannot open file 'porosity'",
                  {"Error, cannot open file 'porosity'"}},
        InputFile{"bedrough_text_value", "flume", {kShortFlume}, "", {{"bedrough", "B 5 3 rough\n"}}, {}, -1,
                  "Line 1 (rough where number 3 of 3 stands: B i j ks): B 5 3 rough"},
        InputFile{"bedrough_short_record", "flume", {kShortFlume}, "", {{"bedrough", "Bank roughness\nB 5 3\n"}}, {}, -1,
                  "Line 2 (a short record, 2 of its 3 numbers: B i j ks): B 5 3"},
        InputFile{"bedrough_text_only", "flume", {kShortFlume}, "", {{"bedrough", "ks = rough\n"}}, {}, 0, kPassEnd,
                  {"Warning, bedrough: it holds no record (B i j ks), it gives no roughness"}},
        InputFile{"bedrough_numbers_without_their_letter", "flume", {kShortFlume}, "",
                  {{"bedrough", "Bank roughness\nB 5 3 0.05\n6 3 0.05\n"}}, {}, -1,
                  "Line 3 (numbers without the letter of a record: B i j ks): 6 3 0.05"},
        InputFile{"bedrough_sound", "flume", {kShortFlume}, "", {{"bedrough", "Bank roughness\nB 5 3 0.05\n"}}, {}, 0,
                  kPassEnd, {"Have read 1 roughness points from file 'bedrough'"}},
        InputFile{"innflow_short_record", "channel2d", {kShortChannel}, "", {{"innflow", "E 3 3 3.0 0\n"}}, {}, -1,
                  "Line 1 (a short record, 4 of its 5 numbers: E j k u v w): E 3 3 3.0 0"},
        InputFile{"innflow_cell_outside", "channel2d", {kShortChannel}, "", {{"innflow", "E 3 7 3.0 0 0\n"}}, {}, 0,
                  kPassEnd,
                  {"Warning, innflow: a record outside the cross-section's cells j 2 to 7, k 2 to 6 passed over, on line 1: "
                   "E 3 7 3.0 0 0"}},
        InputFile{"innflow_sound", "channel2d", {kShortChannel}, "", {{"innflow", "Measured profile\nE 3 3 3.0 0 0\n"}}, {},
                  0, kPassEnd},
        InputFile{"innflow_without_letters", "flume", {kShortFlume}, "", {{"innflow", "3 3 1.0 0 0\n"}}, {}, -1,
                  "Line 1 (numbers without the letter of a record: " + kInflowShapes + "): 3 3 1.0 0 0"},
        InputFile{"innflow_empty", "flume", {kShortFlume}, "", {{"innflow", ""}}, {}, 0, kPassEnd,
                  {"Warning, innflow: it holds no record (" + kInflowShapes + "), it gives no velocity"}},
        InputFile{"innflow_negative_k", "flume", {kShortFlume}, "", {{"innflow", "D 3 3 1.0 0 0 -0.01 0.001\n"}}, {}, -1,
                  "Line 1 (k = -0.01 below 0: the turbulent kinetic energy is 0 or above): D 3 3 1.0 0 0 -0.01 0.001"},
        InputFile{"innflow_epsilon_0", "flume", {kShortFlume}, "", {{"innflow", "D 3 3 1.0 0 0 0.01 0\n"}}, {}, -1,
                  "Line 1 (epsilon = 0: the dissipation is above 0): D 3 3 1.0 0 0 0.01 0"},
        InputFile{"innflow_negative_epsilon", "flume", {kShortFlume}, "", {{"innflow", "D 3 3 1.0 0 0 0.01 -1e-3\n"}}, {},
                  -1, "Line 1 (epsilon = -0.001: the dissipation is above 0): D 3 3 1.0 0 0 0.01 -1e-3"},
        InputFile{"innflow_comment_with_a_number", "flume", {kShortFlume}, "",
                  {{"innflow", "Profile of 3 cells\nD 3 3 1.0 0 0 0 0.001\nD 3 4 1.0 0 0 0.01 0.001 measured\n"}}, {}, 0,
                  kPassEnd,
                  {"Warning, innflow: a line with numbers outside the records passed over, on line 1: Profile of 3 cells"}},
        InputFile{"innflow_sound_D_records", "flume", {kShortFlume}, "",
                  {{"innflow", "Profile\nD 3 3 1.0 0 0 0 0.001\nD 3 4 1.0 0 0 0.01 0.001 measured\n"}}, {}, 0, kPassEnd,
                  {"Have read 2 velocity data sets from file 'innflow', upstream cross-section"}},
        InputFile{"koomin_text_value", "flume", {kShortFlume}, "",
                  {{"koomin", "1 1 0 0 -1\n2 2 1 0.5 -1\n3 3 2 1 deep\n"}}, {}, -1,
                  "Line 3 (deep where number 5 of 5 stands: i j x y z): 3 3 2 1 deep"},
        InputFile{"koomin_empty", "flume", {kShortFlume}, "", {{"koomin", ""}}, {}, -1, kKoominTooFew,
                  {"Error in reading koomin file: only 0 points are read"}},
        InputFile{"koomin_of_one_node", "flume", {kShortFlume}, "", {{"koomin", "3 3 2 1 -1\n"}}, {}, -1, kKoominTooFew,
                  {"Error in reading koomin file: only 1 points are read"}},
        InputFile{"koomin_of_three_nodes", "flume", {kShortFlume}, "", {{"koomin", "1 1 0 0 -1\n2 2 1 0.5 -1\n3 3 2 1 -1\n"}},
                  {}, 0, kPassEnd,
                  {"File 'koomin' gives the lowest erodible level of 3 of the 105 node columns; the others keep no limit"}},
        // 3. Crossed cells, on both roads.
        InputFile{"node_past_its_neighbour", "flume", {kShortFlume}, "", {{"koordina", [] { return flumeGridWith(6, 3, "6 3 6.5 1.0 0.0155"); }}},
                  {}, -5, kDistorted, {kCrossed, kMendCrossed}},
        InputFile{"node_short_of_its_neighbour", "flume", {kShortFlume}, "",
                  {{"koordina", [] { return flumeGridWith(6, 3, "6 3 5.5 1.0 0.0155"); }}}, {}, 0, kPassEnd},
        // A node onto a neighbour (two corners at one place: -2, as a face of
        // no area), or onto the far diagonal of a cell (its two triangles
        // cancel: -5, as crossed cells): refused before the geometry is
        // built; in a closed conduit too.
        InputFile{"node_onto_its_i_neighbour", "flume", {kShortFlume}, "",
                  {{"koordina", [] { return flumeGridWith(7, 3, "7 3 7.0 1.0 0.014"); }}}, {}, -2, kDistorted,
                  {"Error, coincident nodes for cell i=8, j=3: nodes (8,3) and (7,3) lie at one place, x = 7.000000, "
                   "y = 1.000000",
                   "Mend nodes i = 7 to 8, j = 2 to 3 of koordina: the corners of a cell go round it counter-clockwise (j "
                   "to the left of the direction of i), no node beyond a neighbour."}},
        InputFile{"node_onto_its_j_neighbour", "flume", {kShortFlume}, "",
                  {{"koordina", [] { return flumeGridWith(7, 3, "7 3 6.0 1.5 0.014"); }}}, {}, -2, kDistorted,
                  {"Error, coincident nodes for cell i=7, j=4: nodes (7,3) and (7,4) lie at one place, x = 6.000000, "
                   "y = 1.500000"}},
        InputFile{"node_onto_the_far_diagonal", "flume", {kShortFlume}, "",
                  {{"koordina", [] { return flumeGridWith(7, 3, "7 3 6.0 2.0 0.014"); }}}, {}, -5, kDistorted,
                  {"Error, crossed edges for cell i=7, j=4: a node lies beyond a neighbour"}},
        InputFile{"node_short_of_the_far_diagonal", "flume", {kShortFlume}, "",
                  {{"koordina", [] { return flumeGridWith(7, 3, "7 3 6.0 1.3 0.014"); }}}, {}, 0, kPassEnd},
        InputFile{"conduit_node_onto_the_far_diagonal", "flume", {kShortFlume, {"K 2 0 1", "K 2 0 0"}}, "",
                  {{"koordina", [] { return conduitGrid(0.4, flumeGridWith(7, 3, "7 3 6.0 2.0 0.014")); }}}, {}, -5, kDistorted,
                  {"Error, crossed edges for cell i=7, j=4: a node lies beyond a neighbour"}},
        InputFile{"conduit_node_onto_its_i_neighbour", "flume", {kShortFlume, {"K 2 0 1", "K 2 0 0"}}, "",
                  {{"koordina", [] { return conduitGrid(0.4, flumeGridWith(7, 3, "7 3 5.0 1.0 0.014")); }}}, {}, -2, kDistorted,
                  {"Error, coincident nodes for cell i=7, j=3: nodes (7,3) and (6,3) lie at one place, x = 5.000000, "
                   "y = 1.000000"}},
        // A koosurf read alone gives the levels of the grid's node columns,
        // not where they stand: one that moves a node is of another grid.
        InputFile{"letter_X_node_onto_its_i_neighbour", "flume", {kShortFlume, {"F 2 WM", "F 2 XW"}}, "",
                  {{"koosurf", [] { return koosurfOf(flumeGridWith(7, 3, "7 3 7.0 1.0 0.014")); }}}, {}, -1,
                  "Line 33 (node 7 3 is at x 7, y 1, the run's grid puts it at x 6, y 1: a file of another grid)",
                  {"Error, grid file 'koosurf' does not match the grid"}},
        InputFile{"letter_X_sound", "flume", {kShortFlume, {"F 2 WM", "F 2 XW"}}, "", {{"koosurf", [] { return koosurfOf(kFlumeGrid); }}},
                  {}, 0, kPassEnd},
        InputFile{"node_onto_its_i_neighbour_2d", "channel2d", {kShortChannel}, "", {{"koordina", [] { return channelGridMoved(20.0); }}},
                  {}, -2, kDistorted, {"Error, coincident nodes for cell i=7, j=3: nodes (7,3) and (6,3) lie at one place, "
                                       "x = 120.000000, y = 10.000000"}},
        InputFile{"node_onto_the_far_diagonal_2d", "channel2d", {kShortChannel}, "",
                  {{"koordina", [] { return channelGridMoved(40.0); }}}, {}, -5, kDistorted, {kCrossed}},
        InputFile{"node_onto_the_far_diagonal_along_j_2d", "channel2d", {kShortChannel}, "",
                  {{"koordina", [] { return channelGridMoved(0.0, 10.0); }}}, {}, -5, kDistorted,
                  {"Error, crossed edges for cell i=6, j=4: a node lies beyond a neighbour"}},
        InputFile{"node_past_its_neighbour_2d", "channel2d", {kShortChannel}, "", {{"koordina", [] { return channelGridMoved(25.0); }}}, {},
                  -5, kDistorted, {kCrossed}},
        InputFile{"node_short_of_its_neighbour_2d", "channel2d", {kShortChannel}, "", {{"koordina", [] { return channelGridMoved(15.0); }}},
                  {}, 0, kPassEnd},
        // 4. koordina against G 1, and the default control beside it.
        InputFile{"G_1_smaller_than_koordina", "flume",
                  {kShortFlume, {"G 1 21 5", "G 1 15 5"}, {"G 6 21", "G 6 15"}, {"W 2 3 1 11 21", "W 2 3 1 8 15"}}, "", {},
                  {}, 0, kPassEnd},
        InputFile{"node_on_no_line", "flume", {kShortFlume}, "", {{"koordina", [] { return flumeGridWith(4, 3, ""); }}}, {}, -1,
                  "Missing node i = 4, j = 3 in koordina file", {"Have only read 104 coordinates in koordina file"}},
        InputFile{"no_control_beside_koordina", "flume", {}, "", {}, {"control"}, 0,
                  "No run letter in F 2 (''): only the start-up ran"},
        // 5. geodata: refused before any file is written.
        InputFile{"geodata_one_point", "flume", {kShortFlume}, "", {{kGeodata, "E 3 1 0.1\n"}}, {"koordina"}, -1,
                  "Error in file 'geodata': its 1 points span no area for a grid of 21 x 5 lines"},
        InputFile{"geodata_points_on_a_line", "flume", {kShortFlume}, "", {{kGeodata, "E 0 1 0.1\nE 20 1 0.1\nE 9 1 0\n"}},
                  {"koordina"}, -1, "Error in file 'geodata': its 3 points span no area"},
        InputFile{"geodata_points_at_one_place", "flume", {kShortFlume}, "", {{kGeodata, "E 5 1 0\nE 5 1 0\n"}}, {"koordina"},
                  -1, "Error in file 'geodata': its 2 points span no area"},
        InputFile{"geodata_without_points", "flume", {kShortFlume}, "", {{kGeodata, "survey of the bed\n"}}, {"koordina"},
                  -1, "Error in file 'geodata': it holds no point (E x y z) for the default grid"},
        InputFile{"geodata_numbers_without_their_letter", "flume", {kShortFlume}, "",
                  {{kGeodata, "survey of 2021\nE 0 0 0\nE 20 2 0.1\n"}}, {"koordina"}, -1,
                  "Line 1 (numbers without the letter of a record: E x y z): survey of 2021"},
        InputFile{"geodata_number_behind_a_point", "flume", {kShortFlume}, "", {{kGeodata, "E 0 0 1 5\nE 20 2 0.1\n"}},
                  {"koordina"}, -1, "Line 1 (numbers without the letter of a record: E x y z): E 0 0 1 5"},
        InputFile{"geodata_text_in_a_point", "flume", {kShortFlume}, "", {{kGeodata, "E abc 260 4\nE 0 0 0\nE 20 2 0\n"}},
                  {"koordina"}, -1, "Line 1 (abc where number 1 of 3 stands: E x y z): E abc 260 4"},
        InputFile{"geodata_short_point", "flume", {kShortFlume}, "", {{kGeodata, "E 0 0 0\nE 20 2\nE 7 1 0\n"}}, {"koordina"},
                  -1, "Line 2 (a short record, 2 of its 3 numbers: E x y z): E 20 2"},
        InputFile{"geodata_beyond_a_grid", "flume", {kShortFlume}, "", {{kGeodata, "E -1e307 -1e307 0\nE 1e307 1e307 0\n"}},
                  {"koordina"}, -1, "Error in file 'geodata': its points span more than the coordinates of a grid can hold"},
        InputFile{"geodata_sound", "flume", {kShortFlume}, "", {{kGeodata, "E 0 0 0\nE 20 2 0.1\nE 7 1 0\n"}}, {"koordina"}, 0,
                  kPassEnd},
        // 6. Porosity outside (0, 1], before any pass.
        InputFile{"porosity_below_0", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "P 5 3 0 0.005 0.01 0.02 -0.5 0.5 0.6 0.7\n"}}, {}, -3,
                  "Line 1 (porosity P0 = -0.5 outside 0 <= n <= 1): P 5 3 "},
        InputFile{"porosity_above_1", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "P 5 3 0 0.005 0.01 0.02 0.4 0.5 0.6 1.5\n"}}, {}, -3,
                  "Line 1 (porosity P3 = 1.5 outside 0 <= n <= 1): P 5 3 "},
        InputFile{"porosity_just_above_1", "flume", {kShortFlume}, kPorous,
                  {{"porosity", "P 5 3 0 0.005 0.01 0.02 0.4 0.5 0.6 1.0000001\n"}}, {}, -3,
                  "Line 1 (porosity P3 = 1.0000001 outside 0 <= n <= 1): P 5 3 "},
        InputFile{"porosity_1", "flume", {kShortFlume}, kPorous, {{"porosity", "P 5 3 0 0.005 0.01 0.02 0.4 0.5 0.6 1\n"}},
                  {}, 0, kPassEnd},
        // 7. A conduit roof at or below the bed of its node.
        InputFile{"conduit_roof_below_its_bed", "flume", {kShortFlume, {"K 2 0 1", "K 2 0 0"}}, "",
                  {{"koordina", [] { return conduitGrid(-0.01); }}}, {}, -1,
                  "Line 28 (a roof at or below the bed of its node): 6 3 5.000000 1.000000 0.015000 0.005000"},
        InputFile{"conduit_roof_above_its_bed", "flume", {kShortFlume, {"K 2 0 1", "K 2 0 0"}}, "",
                  {{"koordina", [] { return conduitGrid(0.4); }}}, {}, 0, kPassEnd},
        // 9. The zone files that the road does not read are named; the run goes on.
        InputFile{"vegdata_on_the_depth_averaged_road", "channel2d", {kShortChannel}, kVegetation,
                  {{"vegdata", "V 3 3 0 0.3 0.6 0.75 4 3 2 1\n"}}, {}, 0, kPassEnd,
                  {"F 115 1 not used: the depth-averaged flow (F 44 1) has no vegetation drag (file 'vegdata' not read)"}},
        InputFile{"F_115_without_vegdata_on_the_depth_averaged_road", "channel2d", {kShortChannel}, kVegetation, {}, {}, 0,
                  kPassEnd,
                  {"F 115 1 not used: the depth-averaged flow (F 44 1) has no vegetation drag (file 'vegdata' not read)"}},
        InputFile{"porosity_on_the_depth_averaged_road", "channel2d", {kShortChannel}, kPorous,
                  {{"porosity", "P 5 3 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n"}}, {}, 0, kPassEnd,
                  {"F 7 P not used: the depth-averaged flow (F 44 1) has no porous bed (file 'porosity' not read)"}},
        InputFile{"zone_files_without_their_switches", "flume", {kShortFlume}, "",
                  {{"vegdata", kPlants}, {"porosity", kZone}}, {}, 0, kPassEnd,
                  {"File 'porosity' not used: the porous bed needs F 7 P",
                   "File 'vegdata' not used: the vegetation drag needs F 115 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without control, the default one takes the sizes of the user's koordina:
// the run computes on all of it, never on a corner.
TEST(DefaultControl, TakesTheSizesOfTheUsersKoordina) {
    // With only koordina in the case, the run writes a default control and ends normally.
    Case c;
    c.file("koordina", kFlumeGrid);
    EXPECT_EQ(c.run(), 0) << c.boogie();
    // The G 1 record must carry the 21 x 5 node lines of the user's koordina; the trailing blank
    // keeps a longer number behind 1 from matching.
    EXPECT_NE(c.read("control").find("G 1 21 5 4 1 "), std::string::npos) << c.read("control");
    // The user's grid is left byte for byte as given.
    EXPECT_EQ(c.read("koordina"), kFlumeGrid);

    // A header line before the nodes makes the run refuse with status 1.
    Case bad;
    bad.file("koordina", "i j x y z\n" + kFlumeGrid);
    EXPECT_EQ(bad.run(), 1);
    // Only the first 28 characters of the no-G-1 error are fixed by the test.
    EXPECT_EQ(lastLineOf(bad.boogie()).substr(0, 28), "Error, no G 1 data set: ther");
    // The refused run leaves no default control behind.
    EXPECT_FALSE(bad.exists("control"));
}

// A default control that the run wrote beside the user's koordina and could
// not use (a stray node line makes the grid larger than the nodes given) is
// not left behind: once the line is gone the next run writes it anew.
TEST(DefaultControl, ARefusedRunLeavesNoControlBehind) {
    // One stray node line, (30, 9), makes the default grid larger than the 21 x 5 nodes given.
    // With j only up to 5 in the flume, the first missing node is (1, 6), and the run returns -1.
    Case c;
    c.file("koordina", kFlumeGrid + "30 9 1 1 0\n");
    EXPECT_EQ(c.run(), -1);
    EXPECT_EQ(lastLineOf(c.boogie()), "Missing node i = 1, j = 6 in koordina file");
    EXPECT_FALSE(c.exists("control"));
    // The same case with koordina rewritten without the stray line; the next run writes its
    // default control afresh with the flume's sizes.
    c.file("koordina", kFlumeGrid);
    EXPECT_EQ(c.run(), 0) << c.boogie();
    EXPECT_NE(c.read("control").find("G 1 21 5 4 1 "), std::string::npos) << c.read("control");
}

// After a geodata that spans no grid is mended, the next run writes its
// grid: the refused run left no koordina behind to be read again.
TEST(DefaultGrid, ARefusedGeodataLeavesNothingTheNextRunReads) {
    // A single point spans no area, so the run is refused with -1 and leaves no koordina for a
    // later run to read.
    Case c;
    c.file("control", readFile(kExamples / "flume" / "control")).file(kGeodata, "E 3 1 0.1\n");
    EXPECT_EQ(c.run(), -1);
    EXPECT_FALSE(c.exists("koordina"));
    // Two points that differ in both x and y span an area. With the control cut to three passes,
    // the run ends normally and writes koordina.
    c.file(kGeodata, "E 0 0 0\nE 20 2 0.1\n");
    c.file("control", replacedAll(readFile(kExamples / "flume" / "control"), kShortFlume));
    EXPECT_EQ(c.run(), 0) << c.boogie();
    EXPECT_TRUE(c.exists("koordina"));
}

}  // namespace

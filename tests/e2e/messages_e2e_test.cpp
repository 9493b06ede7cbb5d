// What a refusal and a warning say, through whole runs of quird in copies of
// the examples, one change each: a refusal names the data set (or the line of
// `control` whose capital began one), the value at fault and what is allowed,
// behind the data set's own line; a setting the run takes that does nothing
// on its road, or makes no physical sense, runs with one warning that names it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/grid_files.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

// Each Message names one subdirectory of this source-tree directory, whose files seed its case.
const std::filesystem::path kExamples = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples";
// Ends every refusal about a capital letter inside a comment, so one string serves each of those
// entries below.
const std::string kCapitals = "free text avoids the capitals F, G, H, I, K, L, N, P, Q, S, T, W and B";

using Edit = std::pair<std::string, std::string>;  // the first occurrence of `first` becomes `second`

// One parameter of the suite: an example to copy, changes to its control, the status the run must
// end with, and what the `boogie` log must and must not hold.
struct Message {
    const char* name;
    // Lets googletest print only the name when a case fails or is listed, instead of dumping the
    // whole aggregate.
    friend void PrintTo(const Message& m, std::ostream* os) { *os << m.name; }
    const char* example;
    std::vector<Edit> edits;  // of its control
    std::string extra;        // appended to its control
    // Compared with the run's return value: 1 and negative values for refusals, 0 for the warning
    // runs that still end normally.
    int status;
    // A prefix, not the whole line: the test compares only its first `last.size()` characters, so
    // an empty string accepts any last line.
    std::string last;                      // the last line of `boogie` (its start)
    std::vector<std::string> has = {};     // lines `boogie` holds
    std::vector<std::string> hasNot = {};  // texts `boogie` does not hold
    // Reuses `Edit` as a name and a text; an empty text keeps the example's own file out of the
    // case instead of writing an empty file.
    std::vector<Edit> files = {};          // input files: name, text (an empty text leaves the example's out)
};

// True only when `m.files` pairs `name` with an empty text; a name listed with content is still
// copied here and then overwritten in `exampleCase`.
bool leftOut(const Message& m, const std::string& name) {
    for (const auto& [file, text] : m.files)
        if (file == name && text.empty()) return true;
    return false;
}

// Builds the working directory in three steps whose order matters: copy the example's regular
// files, then write the edited control over the copied one, then write the nonempty files of
// `m.files` over any copies.
Case exampleCase(const Message& m) {
    Case c;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples / m.example))
        if (entry.is_regular_file() && !leftOut(m, entry.path().filename().string()))
            c.file(entry.path().filename().string(), readFile(entry.path()));
    // The control is read again from the source tree, so the edits apply to the example's text and
    // not to whatever the copy loop wrote.
    std::string control = readFile(kExamples / m.example / "control");
    // Each edit replaces only the first occurrence of its text; a later edit sees the result of
    // the earlier ones.
    for (const auto& [from, to] : m.edits) {
        const std::size_t at = control.find(from);
        // EXPECT rather than ASSERT: a missing text fails the test, but the case is still built
        // with that edit skipped.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) control.replace(at, from.size(), to);
    }
    // `extra` goes after the whole control, so a data set it adds stands behind every data set of
    // the example, for instance a second G 1 behind G 3.
    c.file("control", control + m.extra);
    for (const auto& [name, text] : m.files)
        if (!text.empty()) c.file(name, text);
    return c;
}

// Each Message of the two instantiations below runs once through `NameTheirFault`.
class Messages : public ::testing::TestWithParam<Message> {};

TEST_P(Messages, NameTheirFault) {
    const Message& m = GetParam();
    Case c = exampleCase(m);
    // The status is checked first, but only with EXPECT, so the log checks still run and print the
    // log when the status is wrong.
    EXPECT_EQ(c.run(), m.status);
    const std::string log = c.boogie();
    EXPECT_EQ(lastLineOf(log).substr(0, m.last.size()), m.last) << log;
    // Each `has` entry must be followed by a newline, so it must end a line of the log, though it
    // may begin partway through one.
    for (const std::string& line : m.has) EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
    // `hasNot` texts are searched anywhere in the log, so a bare "Warning" rules out every
    // warning.
    for (const std::string& text : m.hasNot) EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
}

// Lowers the flume's K 1 limit from 2000 passes to 3, so a warning run stops early and ends with
// `kShortEnd` rather than converging.
const Edit kShort{"K 1 2000 20", "K 1 3 20"};
// Prefix only: the residual value that follows on this line differs from run to run of the
// settings.
const std::string kShortEnd = "No convergence after 3 passes, largest residual";

// The flume's nodes as a closed conduit: its roof 0.6 m above the bed.
std::string conduitGrid() {
    // Each node of the flume's grid gets a sixth column, its roof; for example bed 0.1 becomes
    // roof 0.7.
    std::string grid;
    morphtest::forEachLine(readFile(kExamples / "flume" / "koordina"), [&](const char* line) {
        int i, j;
        double x, y, bed;
        char text[120];
        // Lines that do not hold five numbers, such as blank ones, are dropped and not copied.
        if (std::sscanf(line, "%d %d %lf %lf %lf", &i, &j, &x, &y, &bed) != 5) return;
        // %f writes six decimals, the form the other grid files in these tests use, e.g. 0.600000.
        std::snprintf(text, sizeof text, "%d %d %f %f %f %f\n", i, j, x, y, bed, bed + 0.6);
        grid += text;
    });
    return grid;
}

// The quasi-steady example's own log of two bed changes, one bed cell left out.
std::string bedLogWithoutCell(const std::string& cell) {
    // Starts from the example's own expected log, so every line except the removed one matches the
    // grid, and only the missing cell can cause the refusal.
    std::string log = readFile(kExamples / "quasisteady" / "expected" / "loggfil");
    const std::size_t at = log.find(cell);
    // Erases from the cell's text through its newline, removing that whole line; the text passed
    // in begins at the start of its line.
    log.erase(at, log.find('\n', at) + 1 - at);
    return log;
}

// Fifty identical blocked boxes, one more than the 49 the table holds, so the fiftieth is the one
// refused.
std::string fiftyBoxes() {
    std::string boxes;
    for (int n = 0; n < 50; ++n) boxes += "G 13 0 2 2 2 2 2 2\n";
    return boxes;
}

// Every refusal entry ends with status 1 or below; `last` gives the closing line that names the
// fault, and `has` gives the lines above it: the data set's header and the quoted line of control.
INSTANTIATE_TEST_SUITE_P(
    Refusals, Messages,
    ::testing::Values(
        // A capital inside a comment begins a data set there: the line is quoted.
        Message{"capital_S_of_a_comment", "flume", {}, "W 1 35 40 2.0 Sohle\n", 1,
                "The S of 'Sohle' begins the data set S: " + kCapitals,
                {"Input error for S in control: incorrect first integer", "Line 15: W 1 35 40 2.0 Sohle"}},
        Message{"capital_S_of_a_wall_comment", "flume", {{"K 2 0 1", "K 2 0 1 Side walls"}}, "", 1,
                "The S of 'Side' begins the data set S: " + kCapitals, {"Line 14: K 2 0 1 Side walls"}},
        Message{"capital_N_of_a_note", "flume", {{"F 20 1", "F 20 1   see Note 3"}}, "", 1,
                "The N of 'Note' begins the data set N: " + kCapitals,
                {"Input error for N in control", "Line 3: F 20 1   see Note 3"}},
        Message{"capital_I_of_a_comment", "flume", {{"W 2 3 1 11 21", "W 2 3 1 11 21 Inflow"}}, "", 1,
                "The I of 'Inflow' begins the data set I: " + kCapitals, {"Input error for I in control"}},
        Message{"capital_Q_of_a_comment", "flume", {{"K 2 0 1", "K 2 0 1 Quelle"}}, "", 1,
                "The Q of 'Quelle' begins the data set Q: " + kCapitals, {"Input error for Q in control"}},
        // The grid sizes are checked first, wherever G 1 stands.
        Message{"no_G_1", "flume", {{"G 1 21 5 6 1\n", ""}}, "", 1,
                "Error, no G 1 data set in control: the grid sizes are missing"},
        Message{"G_1_behind_G_3", "flume", {{"G 1 21 5 6 1\n", ""}}, "G 1 21 5 1000 1\n", 1,
                "Input error for G 1 in control: at most 998 grid lines along k (G 1 21 5 1000 1)"},
        // The bare refusals, with their value and range.
        Message{"G_13_type", "flume", {}, "G 13 4 2 3 2 3 2 3\n", 1,
                "G 13: the type t (4) is outside 0 to 3 (0 the box alone, 1 to 3 with wall laws beside it)",
                {"Input error for G 13 in control"}},
        Message{"G_13_fiftieth", "flume", {}, fiftyBoxes(), 1,
                "G 13: box 50 does not fit, the table holds 49 blocked boxes",
                {"Input error for G 13 in control", "Number of data sets must not exceed 49"}},
        Message{"N_sample_20", "sediment", {}, "N 20 1 0.5\n", 1, "N: the sample 20 is outside 0 to 19 (N 20 1)",
                {"Input error for N in control"}},
        Message{"I_class_4", "sediment", {}, "I 4 0.1\n", 1, "I: the size class 4 is outside 0 to 2, the classes of G 1",
                {"Input error for I in control"}},
        Message{"B_beyond_the_bed", "sediment", {}, "B 1 2 30 2 3\n", 1,
                "B: the box i 2 to 30, j 2 to 3 is reversed or lies beyond the bed: i1 0 to i2, i2 1 to 22, j1 0 to j2 "
                "and at most 5, j2 2 to 6 (B 1 2 30 2 3)",
                {"Input error for B in control"}},
        Message{"F_8", "flume", {}, "F 8 -1\n", 1, "F 8: number 1 of 1 (-1) is outside 0 to 1", {"Error for F 8 in control"}},
        Message{"F_20", "flume", {{"F 20 1", "F 20 0"}}, "", 1, "F 20: number 1 of 1 (0) is below 1, the least it takes"},
        Message{"F_26", "flume", {}, "F 26 0\n", 1, "F 26: number 1 of 1 (0) is outside 0 to 1: above 0, at most 1"},
        Message{"F_37", "flume", {}, "F 37 5\n", 1, "F 37: number 1 of 1 (5) is outside 0 to 2"},
        Message{"F_41", "flume", {}, "F 41 0\n", 1, "F 41: number 1 of 1 (0) is outside 0 to 10000: above 0, at most 10000"},
        Message{"F_50", "flume", {}, "F 50 11\n", 1, "F 50: number 1 of 1 (11) is outside 0 to 10"},
        Message{"F_81", "flume", {}, "F 81 0\n", 1, "F 81: number 1 of 1 (0) is below 1, the least it takes"},
        Message{"F_106", "flume", {}, "F 106 -0.1\n", 1, "F 106: number 1 of 1 (-0.1) is outside 0 to 100000"},
        Message{"F_303", "flume", {}, "F 303 -1\n", 1, "F 303: number 1 of 1 (-1) is below 0, the least it takes",
                {"Error for F 303 in control"}},
        Message{"F_10_letter", "sediment", {}, "F 10 Q\n", 1,
                "F 10: 'Q' is no sediment formula: one of R, E, I, S, A, Y, M", {"Error for F 10 in control"}},
        Message{"G_9_section", "sediment", {}, "G 9 0\n", 1, "G 9: the cross-section i (0) is outside 1 to 21",
                {"Error for G 9 in control"}},
        Message{"S_fall_velocity", "sediment", {}, "S 1 0.001 -0.1\n", 1,
                "S l d w: the grain size d (0.001 m) and the fall velocity w (-0.1 m/s) of class 1 each lie within 0 "
                "to 1e6",
                {"Input error for S in control in second or third float for i=1"}},
        Message{"W_2_line_twice", "flume", {{"W 2 3 1 11 21", "W 2 3 1 16 16"}}, "", -3,
                "W 2 lists the cross-section i = 16 twice: each line of W 2 is listed once, in increasing order",
                {"Error in initiation of water surface,  Crossnr=crossfor for i=16"}},
        Message{"sample_without_N", "sediment", {}, "N 2 1 1.0\n", -4,
                "Sample 1 has no N data set: every sample from 0 to 2 (the highest that N gives) must sum to 1",
                {"Error, N - data sets : Sum of fractions = 0.000000e+00"}},
        Message{"bed_log_without_a_cell", "quasisteady", {}, "", -1,
                "Line 1 (the block holds 79 of the 80 bed cells of the grid; the first it lacks is i = 5, j = 3): T  "
                "213.975779 seconds",
                {"Error, file 'loggfil.pre' does not match the grid"},
                {},
                {{"loggfil.pre", bedLogWithoutCell("a    5    3 ")}}}));

// Each runs as the run without the warning would; the warning names the data set.
INSTANTIATE_TEST_SUITE_P(
    Warnings, Messages,
    ::testing::Values(
        Message{"lower_case_comment", "flume", {kShort}, "W 1 40.0 1.0 0.5 sohle, side walls, see note 3\n", 0, kShortEnd,
                {}, {"Warning"}},
        Message{"K_4_no_sweeps", "flume", {kShort}, "K 4 0 0 0 0 0 0\n", 0, kShortEnd,
                {"Warning, K 4: 0 sweeps for u, v, w, p, k, e: a pass leaves these equations unsolved (1 to 20 sweeps "
                 "solve one)"}},
        Message{"K_5_4_unthreaded", "flume", {kShort}, "K 5 0 0 0 4 0 0\n", 0, kShortEnd,
                {"Warning, K 5: block correction 4 of p is the threaded one and needs F 206 threads: without them it "
                 "corrects nothing, as K 5 0 (1 corrects before every sweep)"}},
        Message{"K_5_4_threaded", "flume", {kShort}, "K 5 0 0 0 4 0 0\nF 206 1\n", 0, kShortEnd, {}, {"Warning"}},
        Message{"F_16_zero", "flume", {kShort}, "F 16 0\n", 0, kShortEnd,
                {"Warning, F 16: a roughness of 0 m gives none: the bed and the walls take (26/M)^6 of the Manning "
                 "number of W 1, as without F 16"}},
        Message{"F_106_zero", "flume", {kShort}, "F 106 0\n", 0, kShortEnd,
                {"Warning, F 106: an active layer of 0 m holds no sediment: the bed cannot give any to the flow and "
                 "only takes deposits (without F 106 the layer is as thick as the largest grain size of S)"}},
        Message{"G_10_negative", "flume", {kShort}, "G 10 5 8 2 3 2 3 -0.01\n", 0, kShortEnd,
                {"Warning, G 10: the drag coefficient -0.01 of box 1 is below 0: it drives the flow through the box "
                 "instead of holding it back"}},
        Message{"G_10_depth_averaged", "channel2d", {}, "K 1 3 20\nG 10 5 8 2 3 2 3 -0.5\n", 0,
                "No convergence after 3 passes, largest residual",
                {"Warning, G 10: the depth-averaged flow (F 44 1) takes no drag of G 10 or G 11: its 1 box is not used"},
                {"drives the flow"}},
        Message{"geodata_default_grid", "flume", {kShort}, "", 0, kShortEnd,
                {"Warning, geodata: the default koordina spans the extent of its points with a flat bed at 0 m; the "
                 "levels of the points are not used (no run interpolates them onto the grid: koordina gives the bed)"},
                {},
                {{"koordina", ""}, {"geodata", "E 0 0 1.5\nE 20 2 0.5\n"}}},
        Message{"bed_interpolation", "flume", {kShort}, "F 129 1\nF 47 0.1\n", 0, kShortEnd,
                {"Warning, F 129: no run interpolates the bed from the points of geodata (koordina gives the bed): "
                 "method 1 is not used",
                 "Warning, F 47: no run interpolates the bed from the points of geodata (koordina gives the bed): the "
                 "snap distance 0.1 m is not used"}},
        Message{"F_1_unknown_letter", "flume", {kShort}, "F 1 x\n", 0, kShortEnd,
                {"Warning, F 1: 'x' is no diagnostic letter (C, D, E, N, P or Q; case counts): passed over, the log "
                 "is the one without F 1"}},
        // The transient free surface would move the roof by the top cells'
        // continuity (and a steady run of it ended in its continuity error).
        Message{"F_36_1_under_a_roof", "flume", {kShort, {"K 2 0 1", "K 2 0 0"}}, "F 36 1\n", 0, kShortEnd,
                {"Warning, F 36: 1 (the transient free surface) moves the water surface, and K 2's second value 0 "
                 "closes the flow under a roof, which never moves: the run keeps the roof as a rigid lid, as under F "
                 "36 0"},
                {},
                {{"koordina", conduitGrid()}}},
        Message{"F_206_negative", "flume", {kShort}, "F 206 -2\n", 0, kShortEnd,
                {"Warning, F 206: -2 threads are none: the serial solvers run on one thread, as with F 206 0"}},
        Message{"F_174_depth_averaged", "channel2d", {}, "K 1 3 20\nF 174 1 0\n", 0,
                "No convergence after 3 passes, largest residual",
                {"Warning, F 174: the depth-averaged flow (F 44 1) has no cyclic flow: the first value (1) is not "
                 "used"}}));

// The warning of K 5 4 says what the run does: without F 206 its block
// correction is none, the run that of K 5 0 to the last bit.
TEST(MessagesK5, UnthreadedBlockCorrectionFourIsNone) {
    // Index 0 holds the output of the run with K 5 4 and no F 206, index 1 that of K 5 0.
    std::string files[2];
    const char* settings[] = {"K 5 0 0 0 4 0 0\n", "K 5 0 0 0 0 0 0\n"};
    for (int n = 0; n < 2; ++n) {
        // `status` and `last` are unused here; this test checks the run itself with ASSERT_EQ
        // against kNormalEnd.
        Case c = exampleCase(Message{"K_5", "flume", {kShort}, settings[n], 0, ""});
        ASSERT_EQ(c.run(), kNormalEnd);
        // The VTK output is compared in full, so the two runs must agree to the last written
        // digit, not just within a tolerance.
        files[n] = c.read("ParaView3.vtk");
    }
    // Rules out a match between two empty texts, which would make the equality below prove
    // nothing.
    EXPECT_FALSE(files[0].empty());
    EXPECT_EQ(files[0], files[1]);
}

}  // namespace

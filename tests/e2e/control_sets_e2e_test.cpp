// The flow's data sets of `control` through whole runs: each refusal beside
// its sound twin, with its status and last line, and every file that was
// there left as it was. Then the README held against the engine: its exit
// table (one case per code, and every code the engine can end with), and
// every example it gives, run as written.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/state.h"
#include "equations/solve.h"
#include "flow3d/porous.h"
#include "grid/grid.h"
#include "support/lazy_text.h"
#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

const fs::path kSource = QUIRD_SOURCE_DIR;

std::string example(const std::string& name, const std::string& file) {
    return readFile(kSource / "examples" / name / file);
}

// The control of an example without the lines that start with `prefix`.
std::string withoutLines(const std::string& control, const std::string& prefix) {
    std::istringstream in(control);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) != 0) out += line + "\n";
    return out;
}

// Every file of a folder with its text.
std::map<std::string, std::string> filesOf(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = readFile(e.path());
    return files;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------------------
// Refusals and their sound twins
// ---------------------------------------------------------------------------

// The flume with 19 openings in all (the table's capacity), 10 inflows over
// the 20 inflow cells and 9 outflows that carry the same discharge; `extra`
// openings more.
std::string flumeOpenings(int extra) {
    std::string s = withoutLines(example("flume", "control"), "G 7");
    char line[100];
    for (int j = 2; j <= 5; ++j)
        for (int k : {2, 4}) {
            std::snprintf(line, sizeof line, "G 7 0 1 %d %d %d %d 0 0 0.1 1.0 0.0 0.0\n", j, j, k, k + 1);
            s += line;
        }
    s += "G 7 0 1 2 3 6 6 0 0 0.1 1.0 0.0 0.0\nG 7 0 1 4 5 6 6 0 0 0.1 1.0 0.0 0.0\n";
    for (int j = 2; j <= 5; ++j) {
        std::snprintf(line, sizeof line, "G 7 1 -1 %d %d 2 3 0 0 0.1111111111 1.0 0.0 0.0\n", j, j);
        s += line;
        if (j < 5) {
            std::snprintf(line, sizeof line, "G 7 1 -1 %d %d 4 6 0 0 0.1111111111 1.0 0.0 0.0\n", j, j);
            s += line;
        }
    }
    s += "G 7 1 -1 5 5 4 5 0 0 0.1111111111 1.0 0.0 0.0\nG 7 1 -1 5 5 6 6 0 0 0.1111111111 1.0 0.0 0.0\n";
    for (int n = 0; n < extra; ++n) s += "G 7 0 1 2 2 2 2 0 0 0.1 1.0 0.0 0.0\n";
    return s;
}

std::string inflowRecords(int count) {
    std::string s;
    for (int n = 0; n < count; ++n) s += "I " + std::to_string(n) + " 1 1 -1 -1\n";
    return s;
}

struct SetCase {
    const char* name;
    friend void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }
    LazyText control;                          // behind the flume's control, or whole (see `whole`)
    int status;
    std::string lastLine;                      // the end of `boogie`; empty: not checked
    std::string logHas = {};                   // a line anywhere in `boogie`
    std::map<std::string, std::string> files = {};  // beside control and koordina
    bool whole = false;                        // `control` is the whole control
};

class ControlSets : public ::testing::TestWithParam<SetCase> {};

// Every run only starts (F 2 A): a refusal ends it before the first letter.
TEST_P(ControlSets, RefusedWithItsReasonOrRunBesideItsTwin) {
    const SetCase& p = GetParam();
    Case c;
    c.file("control", (p.whole ? p.control() : example("flume", "control") + p.control()) + "F 2 A\n");
    c.file("koordina", example("flume", "koordina"));
    for (const auto& [name, text] : p.files) c.file(name, text);
    const auto before = filesOf(c.dir());
    EXPECT_EQ(c.run(), p.status);
    const std::string log = c.boogie();
    if (!p.lastLine.empty()) {
        EXPECT_EQ(lastLineOf(log), p.lastLine) << log;
    }
    if (!p.logHas.empty()) {
        EXPECT_TRUE(has(log, p.logHas)) << log;
    }
    if (p.status == kNormalEnd) {
        EXPECT_FALSE(has(log, "in control:")) << log;
    } else {
        EXPECT_EQ(log.back(), '\n') << "the refusal ends its line:\n" << log;
    }
    // A refusal never shows a value that is no number.
    EXPECT_FALSE(std::regex_search(log, std::regex(R"(\bnan\b)", std::regex::icase))) << log;
    for (const auto& [name, text] : before) EXPECT_EQ(c.read(name), text) << name;
}

const char* kK5Kinds = "0 none, 1 before every sweep, 4 threaded; 5, 6, 7 for p', the fourth value, only";

INSTANTIATE_TEST_SUITE_P(
    Table, ControlSets,
    ::testing::Values(
        // Relaxation factors 0 to 5; one the solver cannot take runs as its smallest, and is named.
        SetCase{"K3_zero", "K 3 0 0.8 0.8 0.2 0.5 0.5\n", kNormalEnd, "",
                "Warning, K 3: factors outside what the solver takes (above 0.001, 0.01 for k and epsilon, and below 2) are taken as its smallest: 0 of u (value 1) as 0.001\n"},
        SetCase{"K3_two", "K 3 0.8 0.8 0.8 2 0.5 0.5\n", kNormalEnd, "", "Warning, K 3: factors outside what the solver takes (above 0.001, 0.01 for k and epsilon, and below 2) are taken as its smallest: 2 of p' (value 4) as 0.001\n"},
        SetCase{"K3_above_5", "K 3 0.8 0.8 0.8 5.5 0.5 0.5\n", 1,
                "Input error for K 3 in control: the relaxation factor 5.5 of p' (value 4) is outside 0 to 5"},
        SetCase{"K3_one", "K 3 1 0.8 0.8 1 1 1\n", kNormalEnd, ""},
        SetCase{"K3_raised", "K 3 1e-300 0.8 0.8 0.2 0.5 0.005\n", kNormalEnd, "",
                "Warning, K 3: factors outside what the solver takes (above 0.001, 0.01 for k and epsilon, and below 2) are taken as its smallest: 1e-300 of u (value 1) as 0.001, 0.005 of epsilon (value 6) as 0.01\n"},
        // Block corrections that do nothing, named.
        SetCase{"K5_nine", "K 5 9 9 9 9 9 9\n", kNormalEnd, "",
                std::string("Warning, K 5: block correction 9 of u (value 1), 9 of v (value 2), 9 of w (value 3), 9 of "
                            "p' (value 4), 9 of k (value 5), 9 of epsilon (value 6) does not exist: none is done (") +
                    kK5Kinds + ")\n"},
        SetCase{"K5_planes_on_u", "K 5 5 0 0 0 0 0\n", kNormalEnd, "",
                std::string("Warning, K 5: block correction 5 of u (value 1) does not exist: none is done (") + kK5Kinds +
                    ")\n"},
        SetCase{"K5_known", "K 5 1 1 1 7 4 0\n", kNormalEnd, ""},
        SetCase{"K7", "K 7 -1\n", kNormalEnd, "", "Data set K 7 in control has no reader: not used\n"},
        // The letters: the first character of their word; other than Y or N named.
        SetCase{"K8_number", "K 8 -1\n", kNormalEnd, "", "Warning, K 8: '-1' is not Y: stored only\n"},
        SetCase{"K8_Y", "K 8 Y\n", kNormalEnd, ""},
        SetCase{"K9_other_letter", "K 9 X\n", kNormalEnd, "", "Warning, K 9: 'X' is not Y: SIMPLEC\n"},
        SetCase{"K9_no_letter", "K 9\nK 1 2000 20\n", 1,
                "Error for K 9 in control: the letter is missing (Y SIMPLE, N SIMPLEC)"},
        SetCase{"K9_N", "K 9 N  simplec\n", kNormalEnd, ""},
        SetCase{"K10_other_letter", "K 10 Q\n", kNormalEnd, "", "Warning, K 10: 'Q' is not Y: the line solver\n"},
        SetCase{"K10_N", "K 10 N\n", kNormalEnd, ""},
        // The letters of F 1 and F 10: the capital of the next data set is
        // never taken for them.
        SetCase{"F1_no_letter", "F 1\nK 7\n", 1,
                "Error for F 1 in control: the letter is missing (the diagnostic letter, such as D or C)"},
        SetCase{"F1_letter_behind_a_tab", "F 1 \tC\nK 8 Y\n", kNormalEnd, ""},
        SetCase{"F10_no_letter", "F 10\nK 2 1 1\n", 1,
                "Error for F 10 in control: the letter is missing (the sediment formula, one of R, E, I, S, A, Y, M)"},
        SetCase{"F10_letter_behind_blanks", "F 10      E\nK 2 1 1\n", kNormalEnd, ""},
        SetCase{"P4_no_letter", "P 4\nK 7\n", 1,
                "Error for P 4 in control: the letter is missing (one character, stored for the plots)"},
        SetCase{"P7_no_letter", "P 7\nK 7\n", 1,
                "Error for P 7 in control: the letter is missing (one character, stored for the plots)"},
        SetCase{"P4_P7_letters_behind_a_tab", "P 4\tg\nP 7 v\nK 8 Y\n", kNormalEnd, ""},
        // The option letters of F 7: at most seven on the line; others named and passed over.
        SetCase{"F7_lower_case", "F 7 p\n", kNormalEnd, "", "Warning, F 7: 'p' is no option letter, passed over\n"},
        SetCase{"F7_unknown_letter", "F 7 QW\n", kNormalEnd, "", "Warning, F 7: 'QW' is no option letter, passed over\n"},
        SetCase{"F7_ninth_letter", "F 7 ABNZEVIGP\n", -1,
                "Error for F 7 data set in control file: more letters than are read, from 'G'"
                " (the option letters are N, B, D, J, G, V, I, A, Z, X, C, P, E; at most seven on the line)"},
        SetCase{"F7_seven_letters_behind_a_tab", "F 7\tABNZEVI\n", kNormalEnd, ""},
        // control is read to its end: behind a long comment, and behind a byte 0xFF of a comment.
        SetCase{"long_comment", [] { return std::string(300010, 'x') + "\nK 2 6 1\n"; }, 1,
                "Input error for K 2 in control: the side walls w (6) are not 0 to 5"},
        SetCase{"latin1_comment", "caf\xff\nK 2 6 1\n", 1,
                "Input error for K 2 in control: the side walls w (6) are not 0 to 5"},
        SetCase{"long_latin1_comment_sound", [] { return std::string(300010, '\xe9') + "\xff\nK 8 Y\n"; }, kNormalEnd, ""},
        // The levels of G 3: from the bed (0) to the surface (100), each above the one before.
        SetCase{"G3_first_above_the_bed", "G 3 20.0 30.0 40.0 60.0 80.0 100.0\n", 1,
                "Input error for G 3 in control - first number must be 0.0 (the bed), not 20"},
        SetCase{"G3_layer_without_thickness", "G 3 0.0 10.0 10.0 45.0 70.0 100.0\n", 1,
                "Input error for G 3 in control - the numbers must increase: number 3 (10) is not above number 2 (10)"},
        SetCase{"G3_short", "G 3 0.0 10.0 25.0\n", 1,
                "Input error for G 3 in control - 6 numbers are needed, one per grid level (G 1); number 4 is missing"},
        SetCase{"G3_other_levels", "G 3 0.0 5.0 20.0 45.0 70.0 100.0\n", kNormalEnd, ""},
        // G 1 names its reason.
        SetCase{"G1_two_levels", "G 1 21 5 2 1\nG 3 0 100\nW 1 40 1 0.5\nW 2 2 1 21\n", 1,
                "Input error for G 1 in control: every direction needs at least 4 grid lines (3 cells) (G 1 21 5 2 1)",
                "", {}, true},
        SetCase{"G1_four_levels_sound", "G 1 21 5 4 1\nG 3 0 40 70 100\nW 1 40 1 0.5\nW 2 2 1 21\n", kNormalEnd, "",
                "", {}, true},
        // The table of openings: 19, and a 20th that does not fit; the faults of the openings.
        SetCase{"G7_twenty_openings", flumeOpenings(1), 1,
                "opening 20 does not fit, the table holds 19 openings",
                "Input error for G 7 in control\nData sets must not exceed 19\n", {}, true},
        SetCase{"G7_nineteen_openings", flumeOpenings(0), kNormalEnd, "", "IONo = 19\n", {}, true},
        SetCase{"G7_faulty_opening", "G 7 0 1 1 5 2 6 0 3 1.0 1.0 0.0 0.0\n", -1,
                "Input error for G 7 in control: opening 3: a1 or b1 is below 2 (2 faults in the openings, listed "
                "above)",
                "Error in G 7: for wall no: 3\nupdate must be 0, 1 or 2\nupdate: 3\n"},
        // timei: a D record of fewer than 10 discharges; the limit of the series.
        // The first line names the fault.
        SetCase{"timei_short_D", "F 33 1.0 1\n", 1, "The faulty data set: D on line 2 of timei",
                "Error in timei file: Fewer than 10 discharges on D data set: it holds one for each of the openings 1 "
                "to 10\n",
                {{"timei", "I 0 1 1 -1 -1\nD 0 1 1 1\n"}}},
        SetCase{"timei_negative_D", "F 33 1.0 1\n", 1, "The faulty data set: D on line 2 of timei",
                "Error in timei file: Negative discharge on D data set\n",
                {{"timei", "I 0 1 1 -1 -1\nD 0 1 -1 1 1 1 1 1 1 1 1\n"}}},
        SetCase{"timei_whole_D", "F 33 1.0 1\n", kNormalEnd, "", "", {{"timei", "I 0 1 1 -1 -1\nD 0 1 1 1 1 1 1 1 1 1 1\n"}}},
        SetCase{"timei_200_records", "F 33 1.0 1\n", 1, "The faulty data set: I on line 200 of timei",
                "Error in timei file: More than 199 I, J or M data sets (F 81 200 allows 199)\n",
                {{"timei", inflowRecords(200)}}},
        SetCase{"timei_longer_series_of_F81", "F 33 1.0 1\nF 81 201\n", kNormalEnd, "", "", {{"timei", inflowRecords(200)}}},
        SetCase{"timei_199_records", "F 33 1.0 1\n", kNormalEnd, "", "", {{"timei", inflowRecords(199)}}},
        // A word where a number stands is refused in every data set of the
        // flow, beside the data set read whole.
        SetCase{"W1_word", "W 1 40.0 one 0.5\n", 1,
                "Input error for W 1 in control: one where number 2 of 3 stands: W 1 M Q h"},
        SetCase{"W1_whole_with_a_unit", "W 1 40.0 1.0 0.5 m\n", kNormalEnd, ""},
        SetCase{"G6_word", "G 6 21 3 6 1.0 x\n", 1, "Input error for G 6 in control: x where number 5 of 5 stands: G 6 i j k R C"},
        SetCase{"G6_whole", "G 6 21 3 6 1.0 0.01\n", kNormalEnd, ""},
        SetCase{"F33_word", "F 33 ten 5\n", 1, "Input error for F 33 in control: ten where number 1 of 2 stands"},
        SetCase{"F33_whole", "F 33 1e-20 5\n", kNormalEnd, ""},
        SetCase{"G7_word_for_the_discharge", "G 7 0 1 2 5 2 6 0 0 one 1.0 0.0 0.0\n", 1,
                "Input error for G 7 in control: one where number 9 of 12 stands: G 7 t s a1 a2 b1 b2 p u Q dx dy dz"},
        // A data set that ends early (at the next data set or the end of the
        // file) keeps the values of the fields it leaves out, the default or an
        // earlier data set's: F 33 60 runs with one inner iteration, as F 33 60 1
        // does; G 6 on the default residual; the last sweeps of K 4, the
        // sub-flags of F 174, the last of F 30, the times of G 18.
        SetCase{"F33_without_inner_iterations", "F 33 60\nK 1 3 20\n", kNormalEnd, "", "Transient inner iterations: 1\n"},
        SetCase{"F33_with_one_inner_iteration", "F 33 60 1\n", kNormalEnd, "", "Transient inner iterations: 1\n"},
        SetCase{"G6_without_its_residual", withoutLines(example("flume", "control"), "G 6") + "G 6 21 3 6 1.0\n",
                kNormalEnd, "", "", {}, true},
        SetCase{"optional_fields_left_out", "K 4 1 1 1 5\nF 174 0\nF 30 0 0 0 0 0\nF 50 1\nG 18 1 1 2 5 2 6 0 0.5\n",
                kNormalEnd, ""},
        // Data sets that take all their numbers: W 1 (a downstream level left
        // out has no meaning), the counted ones (K 1, K 2, K 3) and the
        // records (G 7).
        SetCase{"W1_without_level", "W 1 40.0 1.0\nW 2 3 1 11 21\n", 1,
                "Input error for W 1 in control: the data set ends after 2 of its 3 numbers: W 1 M Q h"},
        SetCase{"K1_without_surface_passes", "K 1 2000\nK 2 0 1\n", 1,
                "Input error for K 1 in control: the data set ends after 1 of its 2 numbers: K 1 N s"},
        SetCase{"K2_short", "K 2 0\nK 1 3 20\n", 1,
                "Input error for K 2 in control: the data set ends after 1 of its 2 numbers: K 2 w r"},
        SetCase{"G7_without_its_direction", "G 7 0 1 2 5 2 6 0 0 1.0\nK 1 2000 20\n", 1,
                "Input error for G 7 in control: the data set ends after 9 of its 12 numbers: G 7 t s a1 a2 b1 b2 p u Q "
                "dx dy dz"},
        // Range refusals name their fault.
        SetCase{"G7_beyond_the_grid", "G 7 0 1 2 5 2 7 0 0 1.0 1.0 0.0 0.0\n", 1,
                "Input error for G 7 in control: opening 3: b2 (7) is beyond the last cell along k (6) of side 1"},
        SetCase{"G7_face", "G 7 0 4 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n", 1,
                "Input error for G 7 in control: opening 3: its side s (4) is not a face of the grid: -3 to 3, not 0"},
        SetCase{"G7_type", "G 7 2 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n", 1,
                "Input error for G 7 in control: opening 3: its type t (2) is not 0 (inflow) or 1 (outflow)"},
        SetCase{"K1_negative", "K 1 -1 20\n", 1, "Input error for K 1 in control: the number of passes N (-1) is below 0"},
        SetCase{"K2_roof", "K 2 0 2\n", 1,
                "Input error for K 2 in control: r (2) is neither 1 (open channel) nor 0 (closed conduit)"},
        SetCase{"K3_five_values", "K 3 0.8 0.8 0.8 0.2 0.5\n", 1,
                "Input error for K 3 in control: the data set ends after 5 of its 6 numbers: K 3 u v w p k e"},
        SetCase{"W2_beyond_the_grid", "W 2 3 1 11 22\n", 1,
                "Input error for W 2 in control: line 3 (22) is outside 1 to 21, the node lines along i of G 1"},
        SetCase{"W1_manning", "W 1 0.5 1.0 0.5\n", 1,
                "Input error for W 1 in control: the Manning number M (0.5) is outside 1 to 180"},
        SetCase{"G6_node_outside", "G 6 23 3 6 1.0 1.0\n", 1,
                "Input error for G 6 in control: the node 23 3 6 is outside the grid: i 1 to 22, j 1 to 6, k 1 to 7"},
        SetCase{"G6_relaxation", "G 6 21 3 6 0 1.0\n", 1,
                "Input error for G 6 in control: the relaxation R (0) is outside 1e-05 to 10"},
        // The last level of G 3 within 1e-5 of 100, either side.
        SetCase{"G3_last_just_above_100", "G 3 0.0 10.0 25.0 45.0 70.0 100.000001\n", kNormalEnd, ""},
        SetCase{"G3_last_above_100", "G 3 0.0 10.0 25.0 45.0 70.0 100.00002\n", 1,
                "Input error for G 3 in control - number 6 (100.00002) is outside 0 to 100"},
        // The levels G 1 takes: at most 998 along k.
        SetCase{"G1_999_levels", "G 1 21 5 999 1\nW 1 40 1 0.5\n", 1,
                "Input error for G 1 in control: at most 998 grid lines along k (G 1 21 5 999 1)", "", {}, true},
        // P 2, P 3, P 10, H and L take all their numbers, beside the data sets read whole.
        SetCase{"P10_word", "P 10 x\n", 1, "Input error for P 10 in control: x where number 1 of 1 stands: P 10 n"},
        SetCase{"P10_without_its_number", "P 10\n", 1,
                "Input error for P 10 in control: the data set ends after 0 of its 1 numbers: P 10 n"},
        SetCase{"P10_below_0", "P 10 -500\n", kNormalEnd, "",
                "Warning, P 10: the print interval -500 is below 0: the flow writes a numbered file every 500 passes, "
                "the water quality none\n"},
        SetCase{"P10_whole", "P 10 500 passes\n", kNormalEnd, ""},
        SetCase{"P2_short", "P 2 1 1\n", 1,
                "Input error for P 2 in control: the data set ends after 2 of its 5 numbers: P 2 xs ys zs dx dy"},
        SetCase{"P2_whole", "P 2 1 1 1 0 0\n", kNormalEnd, ""},
        SetCase{"P3_word", "P 3 2 x 2 0\n", 1, "Input error for P 3 in control: x where number 2 of 4 stands: P 3 i j k l"},
        SetCase{"P3_whole", "P 3 2 2 2 0\n", kNormalEnd, ""},
        SetCase{"H_short", "H 0 2 1.0 3\n", 1,
                "Input error for H 0 in control: the data set ends after 3 of its 7 numbers: H t n v1 a1 b1 ... vn an bn"},
        SetCase{"H_whole", "H 0 2 1.0 3 2 0.5 0 1\n", kNormalEnd, ""},
        SetCase{"L_short", "L 3 0.1 0.2\n", 1,
                "Input error for L in control: the data set ends after 3 of its 4 numbers: L n z1 ... zn"},
        SetCase{"L_negative", "L -2\n", kNormalEnd, "", "Warning, L: the number of levels n (-2) is below 0: no level is read\n"},
        SetCase{"L_whole", "L 3 0.1 0.2 0.3\n", kNormalEnd, ""},
        // The boxes of G 8 and G 10 inside the cells; a reversed one holds none, named.
        SetCase{"G10_reversed", "G 10 6 5 2 3 2 3 0.5\n", kNormalEnd, "",
                "Warning, G 10: the box i 6 to 5, j 2 to 3, k 2 to 3 is reversed: it holds no cell and does nothing\n"},
        SetCase{"G10_ordered", "G 10 5 6 2 3 2 3 0.5\n", kNormalEnd, ""},
        SetCase{"G8_reversed", "G 8 5 3 2 3 2 3 0.1 0 0\n", kNormalEnd, "",
                "Warning, G 8: the box i 5 to 3, j 2 to 3, k 2 to 3 is reversed: it holds no cell and does nothing\n"},
        SetCase{"G8_beyond_the_grid", "G 8 2 30 2 3 2 3 0.1 0 0\n", 1,
                "Input error for G 8 in control: the box i 2 to 30, j 2 to 3, k 2 to 3 reaches beyond the cells (cells "
                "i 1 to 22, j 1 to 6, k 1 to 7)"},
        SetCase{"G8_inside", "G 8 1 22 2 3 2 3 0.1 0 0\n", kNormalEnd, ""},
        // S takes the classes of G 1; F 90 the roughness codes that have a rule.
        SetCase{"S_class_beyond_G1", "S 1 0.002 0.1\nS 2 0.001 0.05\n", 1,
                "Input error for S in control: size class 2 is beyond the 1 classes of G 1"},
        SetCase{"S_class_of_G1", "S 1 0.002 0.1\n", kNormalEnd, ""},
        SetCase{"F90_without_a_rule", "F 90 7\n", kNormalEnd, "",
                "Warning, F 90: the bed roughness code 7 has no rule (0 none, 2 to 6): the roughness stays as it is\n"},
        SetCase{"F90_grain_shear_factor", "F 90 6\n", kNormalEnd, ""},
        // A B places a sample that the N data sets give; one they never give
        // holds no grains.
        SetCase{"B_sample_without_N", "N 1 1 1.0\nB 2 2 10 2 5\n", 1,
                "Input error for B in control: sample 2 has no N data sets, its shares sum to 0 (B 2 2 10 2 5)"},
        SetCase{"B_sample_of_N", "N 1 1 1.0\nB 1 2 10 2 5\n", kNormalEnd, ""},
        // The discharge of W 1 starts the flow of the openings: 0 is refused
        // before the start values it would leave without a number.
        SetCase{"W1_discharge_0_with_openings", "W 1 40.0 0 0.5\n", 1,
                "Input error for W 1 in control: the discharge 0 m3/s gives the start-up no flow to begin from; give "
                "the discharge the openings carry"},
        SetCase{"W1_discharge_0_without_openings", withoutLines(example("flume", "control"), "G 7") + "W 1 40.0 0 0.5\n", -2,
                "no water moves through the inflow plane (i = 1) at the start: k and epsilon have no start value (the "
                "discharge of W 1: 0 m3/s)",
                "Error in setting of residual (sinit)\n", {}, true},
        // Without W 1 the start-up names it.
        SetCase{"no_W1", withoutLines(example("flume", "control"), "W 1"), -1,
                "There is no W 1 data set in control: W 1 M Q h gives the Manning number, the discharge (m3/s) and "
                "the downstream water level (m)",
                "Warning, no W 1 data set in control: the start takes a discharge of 0 and a downstream level of 0 m\n",
                {}, true},
        SetCase{"W1", example("flume", "control"), kNormalEnd, "", "", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The README's exit table against the engine
// ---------------------------------------------------------------------------

struct ExitRow {
    std::vector<int> codes;  // as the row lists them
    std::string shell;
};

// The rows of the table under "## Exit status": the codes of each row and its shell column.
std::vector<ExitRow> readmeExitRows() {
    std::istringstream in(readFile(kSource / "README.md"));
    std::vector<ExitRow> rows;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Exit status";
        if (!inSection || line.rfind("| ", 0) != 0 || line.rfind("| Code", 0) == 0) continue;
        std::istringstream cells(line.substr(2));
        std::string code, shell;
        std::getline(cells, code, '|');
        std::getline(cells, shell, '|');
        ExitRow row;
        std::istringstream codes(code);
        for (std::string c; std::getline(codes, c, ',');) row.codes.push_back(std::stoi(c));
        row.shell = shell;
        rows.push_back(row);
    }
    return rows;
}

std::set<int> readmeExitCodes() {
    std::set<int> codes;
    for (const ExitRow& r : readmeExitRows()) codes.insert(r.codes.begin(), r.codes.end());
    return codes;
}

// Every literal exit code of src/: the way out (endRun, failf, faultf and the
// helpers that take the code first) and the rules of the readers.
std::map<int, std::string> engineExitCodes() {
    const std::regex calls(
        R"(\b(?:endRun|failf|faultf|regionFault|refuse|refuseInput|requireWholeLastLine|failBeforeLog)\s*\(\s*(-?\d+)\s*[,)])"
        R"(|\bendWith\s*\(\s*\w+\s*,\s*(-?\d+)\s*\))"
        R"(|\bNonFiniteRefusal\s+\w+\s*\(\s*(-?\d+)\s*,)");
    std::map<int, std::string> codes;  // code -> a place that ends with it
    for (const auto& e : fs::recursive_directory_iterator(kSource / "src")) {
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
        const std::string text = readFile(e.path());
        for (auto m = std::sregex_iterator(text.begin(), text.end(), calls); m != std::sregex_iterator(); ++m) {
            const std::string number = (*m)[1].matched ? (*m)[1].str() : (*m)[2].matched ? (*m)[2].str() : (*m)[3].str();
            const int code = std::stoi(number);
            // A reader's rule of 0 drops what does not convert: no exit.
            if (code == 0 && (*m)[3].matched) continue;
            codes.emplace(code, fs::relative(e.path(), kSource).string());
        }
    }
    return codes;
}

TEST(ExitTable, HoldsEveryCodeOfTheEngineAndNoOther) {
    const std::set<int> readme = readmeExitCodes();
    ASSERT_FALSE(readme.empty());
    const std::map<int, std::string> engine = engineExitCodes();
    for (const auto& [code, place] : engine) EXPECT_TRUE(readme.count(code)) << code << " (" << place << ") is not in the README";
    for (int code : readme) EXPECT_TRUE(engine.count(code)) << code << " of the README: no place of the engine ends with it";
    for (const ExitRow& r : readmeExitRows()) {
        std::string shells;
        for (int code : r.codes) shells += (shells.empty() ? "" : ", ") + std::to_string((code + 256) % 256);
        EXPECT_EQ(r.shell.substr(r.shell.find_first_not_of(' '), shells.size()), shells);
    }
}

// One run (or, for the codes no run reaches, one call) per code of the table.
struct CodeCase {
    int code;
    std::function<void(Case&)> prepare;  // a run of quird in the case's folder
    std::function<void()> inProcess;     // or a call of the engine here
    std::string lastLine;                // contained in the last line of `boogie`
};

std::string flumeWith(const std::string& more) { return example("flume", "control") + more; }

const std::vector<CodeCase>& codeCases() {
    static const std::vector<CodeCase> cases = {
        {0, [](Case& c) { c.file("control", flumeWith("F 2 A\n")); }, {}, ""},
        {1, [](Case& c) { c.file("control", flumeWith("K 3 6 0.8 0.8 0.2 0.5 0.5\n")); }, {}, "Input error for K 3 in control"},
        // The vertical-grid change has no run letter.
        {2, {}, [] {
             xnumber = 6, ynumber = 5, znumber = 29, lnumber = 1;
             writeFile("control", "Z 2 3 2 3 0\n");
             gridchange();
         }, "Increase array size in osiio2"},
        {3, [](Case& c) { c.file("control", flumeWith("F 2 W\nK 3 1 1 1 1 1 1\n")); }, {},
         "Run ended after a numerical failure: Solution diverged"},
        {24, [](Case& c) { c.file("control", flumeWith("G 3 0.0 0.00001 25.0 45.0 70.0 100.0\nF 2 A\n")); }, {},
         "i=1 j=2 k=2"},
        {-1, [](Case& c) {
             std::string koordina = example("flume", "koordina");
             koordina.erase(koordina.rfind('\n', koordina.size() - 2) + 1);
             c.file("control", flumeWith("F 2 A\n")).file("koordina", koordina);
         }, {}, "Missing node i = 21, j = 5 in koordina file"},
        {-2,
         [](Case& c) {
             std::string boxes;
             for (int n = 0; n < 20; ++n) boxes += "G 8 2 3 2 3 2 3 0.1 0 0\n";
             c.file("control", flumeWith(boxes));
         },
         {}, "Increase array for G 8 and recompile"},
        {-3, [](Case& c) { c.file("control", flumeWith("F 2 R\n")); }, {}, "Error, cannot open file 'result'"},
        {-4, [](Case& c) { fs::create_directory(c.dir() / "control"); }, {}, "Error, cannot read file 'control'"},
        {-5, [](Case& c) { c.file("control", flumeWith("F 2 I\n")); }, {}, "Error for S data set no. 1"},
        // The porous bed is computed only with F 7 P.
        {-6, {}, [] { extra_source(); }, "F 7 data set not marked by P"},
        {-7, [](Case& c) { c.file("control", flumeWith("F 2 R\n")).file("result", ""); }, {},
         "It holds 0 of the 924 cells of the grid"},
        {-8, {}, [] { stencilOf(99); }, "unexpected equation number 99"},
        {-44, [](Case& c) {
             c.file("control", example("bedlayer", "control") + "F 41 1e-9\nK 1 2 1000\n")
                 .file("koordina", example("bedlayer", "koordina"));
         }, {}, "give the bed more movable depth"},
        // An inactive layer of -0.1 m in the fracres of a transient run.
        {-45, [](Case& c) {
             std::string fracres = "Bed grain fractions(size) + i,j \n \n";
             for (int i = 1; i <= 22; ++i)
                 for (int j = 1; j <= 6; ++j)
                     fracres += std::to_string(i) + " " + std::to_string(j) +
                                (i == 2 && j == 2 ? " 0.008 0.5 0.5 -0.1 0.5 0.5\n" : " 0.008 0.5 0.5 0.3 0.5 0.5\n");
             c.file("control", example("bedlayer", "control") + "F 37 1\nF 303 0\nK 1 1 1000\n")
                 .file("koordina", example("bedlayer", "koordina"))
                 .file("fracres", fracres);
         }, {}, "Error, startup, negative inactive bed layer at i,j=2 2"},
    };
    return cases;
}

class ExitTableCase : public EngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExitTableCase, EndsWithItsCode) {
    const CodeCase* found = nullptr;
    for (const CodeCase& c : codeCases())
        if (c.code == GetParam()) found = &c;
    ASSERT_NE(found, nullptr) << "no case for code " << GetParam();
    std::string log;
    if (found->inProcess) {
        EXPECT_EQ(exitCodeOf(found->inProcess), found->code);
        log = readFile("boogie");
    } else {
        Case c;
        c.file("koordina", example("flume", "koordina"));
        found->prepare(c);
        EXPECT_EQ(c.run(), found->code);
        log = c.boogie();
    }
    EXPECT_TRUE(has(lastLineOf(log), found->lastLine)) << log;
}

// The cases follow the README: a code added to the table needs a case here.
std::vector<int> readmeExitCodeList() {
    const std::set<int> codes = readmeExitCodes();
    return {codes.begin(), codes.end()};
}

INSTANTIATE_TEST_SUITE_P(Readme, ExitTableCase, ::testing::ValuesIn(readmeExitCodeList()),
                         [](const auto& info) {
                             const int c = info.param;
                             return c < 0 ? "minus" + std::to_string(-c) : std::to_string(c);
                         });

// ---------------------------------------------------------------------------
// The README's examples, as written
// ---------------------------------------------------------------------------

struct Block {
    std::string tag;
    std::string text;
    int line;  // where it begins in README.md
};

// The fenced blocks of README.md, and the indented ones (no tag: "?").
std::vector<Block> readmeBlocks() {
    std::istringstream in(readFile(kSource / "README.md"));
    std::vector<Block> blocks;
    std::string previous;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            Block b{line.substr(3), "", number};
            for (std::string inner; std::getline(in, inner) && inner.rfind("```", 0) != 0;) {
                ++number;
                b.text += inner + "\n";
            }
            ++number;
            blocks.push_back(b);
            previous.clear();
            continue;
        }
        if (line.rfind("    ", 0) == 0 && previous.empty()) blocks.push_back({"?", line, number});
        previous = line;
    }
    return blocks;
}

// Commands that build, test, benchmark or fuzz: CI runs them.
bool leftToCI(const std::string& commands) {
    for (const char* word : {"cmake", "ctest", ".ci/install", "quird_tests", "bench", "fuzz"})
        if (has(commands, word)) return true;
    return false;
}

// Runs `commands` with bash -e in `dir`; returns the exit status.
int runShell(const fs::path& dir, const std::string& commands, std::string& output) {
    writeFile(dir / "example.sh", commands);
    const std::string command = "cd '" + dir.string() + "' && bash -e example.sh > example.out 2>&1";
    const int status = std::system(command.c_str());
    output = readFile(dir / "example.out");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReadmeExamples, EveryBlockIsMarked) {
    for (const Block& b : readmeBlocks())
        EXPECT_TRUE(b.tag == "control" || b.tag == "sh" || b.tag == "text")
            << "README.md line " << b.line << ": mark the block ```control, ```sh or ```text: " << b.text;
}

TEST(ReadmeExamples, ControlBlocksRunAsWritten) {
    int run = 0;
    for (const Block& b : readmeBlocks()) {
        if (b.tag != "control") continue;
        SCOPED_TRACE("README.md line " + std::to_string(b.line) + ":\n" + b.text);
        Case c;
        // A block with its own G 1 is a whole control; it runs on the
        // default grid that the engine writes.
        const bool whole = has("\n" + b.text, "\nG 1 ");
        c.file("control", whole ? b.text : example("flume", "control") + b.text);
        if (!whole) c.file("koordina", example("flume", "koordina"));
        EXPECT_EQ(c.run(), kNormalEnd) << c.boogie();
        EXPECT_FALSE(has(c.boogie(), "in control: not used")) << c.boogie();
        EXPECT_FALSE(has(c.boogie(), "has no reader: not used")) << c.boogie();
        ++run;
    }
    EXPECT_GE(run, 3);
}

TEST(ReadmeExamples, CommandBlocksRunAsWritten) {
    int run = 0;
    for (const Block& b : readmeBlocks()) {
        if (b.tag != "sh" || leftToCI(b.text)) continue;
        SCOPED_TRACE("README.md line " + std::to_string(b.line) + ":\n" + b.text);
        TempDir dir;
        fs::create_directory(dir.path() / "build");
        fs::create_symlink(kSource / "examples", dir.path() / "examples");
        fs::create_symlink(fs::absolute(QUIRD_EXE), dir.path() / "build" / "quird");
        std::string output;
        EXPECT_EQ(runShell(dir.path(), b.text, output), 0) << output;
        ++run;
    }
    EXPECT_GE(run, 1);
}

}  // namespace

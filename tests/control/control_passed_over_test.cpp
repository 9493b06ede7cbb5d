// Values of `control` that run with the meaning the engine gives them, each
// with the one warning line that names what is passed over, replaced or
// without effect; beside them the refusals that stay.
#include <functional>
#include <string>

#include "control/reader_fixture.h"
#include "control/readers.h"
#include "control/state.h"
#include "grid/state.h"

using namespace quird_test;

namespace {

struct PassedOver {
    const char* name;
    // Control lines read after the fixture's grid data sets; the first three characters also name
    // the data set that the check at 484 searches for.
    std::string body;     // behind the grid data sets of the fixture
    // The whole line must stand alone in the log, exactly once; empty means no "Warning, " line
    // for the data set may appear at all.
    std::string warning;  // the line boogie holds ("" none)
    // Runs after a successful read and checks the globals the reader left behind, including values
    // stored as given even where the engine uses something else.
    std::function<void()> expect;
};

// Lets the parameterised test report a row by its name.
void PrintTo(const PassedOver& p, std::ostream* os) { *os << p.name; }

class ControlPassedOver : public ReaderTest, public ::testing::WithParamInterface<PassedOver> {};

// Every row must read without an exit, leave the expected trace in the log, and then pass its own
// checks.
TEST_P(ControlPassedOver, RunsAndSaysSo) {
    const PassedOver& p = GetParam();
    // Read failures print the whole log, so a refusal that should have been a warning shows its
    // message.
    ASSERT_EQ(read(p.body), kNoExit) << boogie();
    const std::string log = boogie();
    if (p.warning.empty()) {
        // The prefix is the first three characters of the body. For "K 8\n  Y\nK 1 7 7\n" it is
        // "Warning, K 8", so that row passes only if no warning is written for K 8.
        EXPECT_EQ(log.find("Warning, " + p.body.substr(0, 3)), std::string::npos) << log;
    } else {
        // The newlines on both sides make this a match of a whole line, not of a prefix or
        // fragment of a longer line.
        EXPECT_NE(log.find("\n" + p.warning + "\n"), std::string::npos) << log;
        // Exactly one occurrence: the reader must not repeat the warning, for instance once per
        // value it replaces.
        EXPECT_EQ(occurrences(log, p.warning), 1u) << log;
    }
    p.expect();
}

// Shared opening of the K 3 warning; each row appends the list of factors it replaced, with their
// value numbers.
const std::string kRelaxation = "Warning, K 3: factors outside what the solver takes (above 0.001, 0.01 for k and "
                                "epsilon, and below 2) are taken as its smallest: ";

INSTANTIATE_TEST_SUITE_P(
    Table, ControlPassedOver,
    ::testing::Values(
        PassedOver{"K3_outside_the_solvers_range", "K 3 0 0.8 0.8 3.5 0.5 5\n",
                   kRelaxation + "0 of u (value 1) as 0.001, 3.5 of p' (value 4) as 0.001, 5 of epsilon (value 6) as 0.01",
                   [] {
                       // The stored factor keeps the 0 as read; only the value in use is replaced.
                       EXPECT_EQ(relax[1], 0.0);
                       // The factor 0 of u is below 0.001 and is taken as 0.001.
                       EXPECT_EQ(relaxationInUse(1), 0.001);
                       // The factor 3.5 of p' is at or above 2, so it also falls to the smallest
                       // value, 0.001.
                       EXPECT_EQ(relaxationInUse(4), 0.001);
                       // The factor 0.5 of k lies inside the range and is kept.
                       EXPECT_EQ(relaxationInUse(5), 0.5);
                       // The factor 5 of epsilon is out of range; for k and epsilon the smallest
                       // value is 0.01, not 0.001.
                       EXPECT_EQ(relaxationInUse(6), 0.01);
                   }},
        // Over-relaxation below 2 is taken as given; v and w relax with u.
        PassedOver{"K3_above_1", "K 3 1.2 3 4 1.9 0.5 0.5\n", "",
                   [] {
                       // A factor of 1.2 is over-relaxation below 2 and is used as given, as is
                       // 1.9 for p'.
                       EXPECT_EQ(relaxationInUse(1), 1.2);
                       EXPECT_EQ(relaxationInUse(4), 1.9);
                   }},
        PassedOver{"K5_corrections_that_do_none", "K 5 2 0 0 9 7 0\n",
                   "Warning, K 5: block correction 2 of u (value 1), 9 of p' (value 4), 7 of k (value 5) does not "
                   "exist: none is done (0 none, 1 before every sweep, 4 threaded; 5, 6, 7 for p', the fourth value, "
                   "only)",
                   [] { EXPECT_EQ(blockcorr[4], 9); }},
        PassedOver{"K9_lower_case", "K 9 y\n", "Warning, K 9: 'y' is not Y: SIMPLEC", [] { EXPECT_EQ(simple, 'y'); }},
        PassedOver{"K9_a_word", "K 9 Yes\nK 1 7 7\n", "Warning, K 9: 'Yes' is taken as Y: SIMPLE",
                   [] {
                       // A word starting with Y counts as Y. The following K 1 still sets
                       // iterGlobalMax to 7, which shows the rest of the word did not swallow the
                       // next line.
                       EXPECT_EQ(simple, 'Y');
                       EXPECT_EQ(iterGlobalMax, 7);
                   }},
        PassedOver{"K9_a_word_with_a_capital", "K 9 NoSimple\n", "Warning, K 9: 'NoSimple' is not Y: SIMPLEC",
                   [] { EXPECT_EQ(simple, 'N'); }},
        PassedOver{"K8_on_the_next_line", "K 8\n  Y\nK 1 7 7\n", "",
                   [] {
                       // The letter may stand alone on the following line. The K 1 after it is
                       // still read as its own data set.
                       EXPECT_EQ(conti, 'Y');
                       EXPECT_EQ(iterGlobalMax, 7);
                   }},
        PassedOver{"K8_any_character", "K 8 -1\n", "Warning, K 8: '-1' is not Y: stored only",
                   [] { EXPECT_EQ(conti, '-'); }},
        PassedOver{"F1_on_the_next_line", "F 1\nD\n", "", [] { EXPECT_EQ(debugging, 'D'); }},
        PassedOver{"F10_on_the_next_line", "F 10\nE\n", "", [] { EXPECT_EQ(SedimentFormula, 'E'); }},
        PassedOver{"P4_on_the_next_line", "P 4\ng\n", "", [] { EXPECT_EQ(graph, 'g'); }},
        PassedOver{"F7_comment_behind_the_letters", "F 7 C    closed ends\nF 20 2\n",
                   "Warning, F 7: 'closed ends' is no option letter, passed over",
                   [] {
                       // The comment is passed over without eating the next data set: F 20 still
                       // sets IterF2 to 2.
                       EXPECT_EQ(FlagInZero, 0);
                       EXPECT_EQ(IterF2, 2);
                   }},
        PassedOver{"F7_lower_case_letters", "F 7 pN\n", "Warning, F 7: 'p' is no option letter, passed over",
                   [] {
                       // Only capitals are option letters, so the lower-case p sets nothing while
                       // the N behind it still takes effect.
                       EXPECT_EQ(FlagBedPoros, 0);  // a lower-case p is no porous bed
                       EXPECT_EQ(FlagBedGradient, 1);
                   }},
        PassedOver{"F24_a_code_without_a_model", "F 24 18\n",
                   "Warning, F 24: 18 has no model of its own (unassigned: k terms of k-epsilon, bare production for "
                   "the second equation); the models are 0 k-epsilon; 1 RNG k-epsilon; 2, 4 to 6, 10 to 13 constant "
                   "viscosity; 3 constant viscosity, log-law bed shear; 7 depth-scaled viscosity from Manning's "
                   "formula; 8 low-Reynolds k-epsilon, damped viscosity; 9 low-Reynolds k-epsilon, damped viscosity "
                   "and destruction; 14 one-equation model (nu-tilde); 15 k-omega, log-law omega at the bed; 16 "
                   "k-omega, wall-distance omega",
                   [] { EXPECT_EQ(TurbulenceModel, 18); }},
        PassedOver{"F90_a_code_without_a_rule", "F 90 7\n",
                   "Warning, F 90: the bed roughness code 7 has no rule (0 none, 2 to 6): the roughness stays as it is",
                   [] { EXPECT_EQ(FlagRoughness, 7); }},
        PassedOver{"G7_negative_discharge", "G 7 0 1 2 4 2 4 0 0 -2.5 1 0 0\n",
                   "Warning, G 7: the discharge -2.5 of opening 1 is negative: its magnitude 2.5 is taken, the type t "
                   "(0) says whether the water enters or leaves",
                   [] { EXPECT_EQ(IO[1].flux, 2.5); }},
        PassedOver{"G8_reversed_box", "G 8 4 3 2 3 2 3 0.1 0 0\n",
                   "Warning, G 8: the box i 4 to 3, j 2 to 3, k 2 to 3 is reversed: it holds no cell and does nothing",
                   [] { EXPECT_EQ(MInitNo, 1); }},
        PassedOver{"G10_reversed_box", "G 10 3 3 4 2 2 3 0.5\n",
                   "Warning, G 10: the box i 3 to 3, j 4 to 2, k 2 to 3 is reversed: it holds no cell and does nothing",
                   [] { EXPECT_EQ(VolSourceNo, 1); }},
        PassedOver{"L_count_below_0", "L -2 0.5\n", "Warning, L: the number of levels n (-2) is below 0: no level is read",
                   [] { EXPECT_EQ(contourNo, -2); }},
        PassedOver{"P10_below_0", "P 10 -5\n",
                   "Warning, P 10: the print interval -5 is below 0: the flow writes a numbered file every 5 passes, "
                   "the water quality none",
                   [] { EXPECT_EQ(PrintRes, -5); }},
        PassedOver{"unit_behind_the_last_number", "F 20 2\nW 1 40 1.5 0.5m\n",
                   "Warning, W 1: 'm' behind the number 0.5 passed over",
                   [] {
                       // W 1 reads M, Q and h in that order. After the unit is dropped, h is 0.5
                       // and Q is 1.5.
                       EXPECT_EQ(level, 0.5);
                       EXPECT_EQ(discharge, 1.5);
                   }},
        PassedOver{"unit_behind_an_integer", "F 20 3cycles\n", "Warning, F 20: 'cycles' behind the number 3 passed over",
                   [] { EXPECT_EQ(IterF2, 3); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusals that stay: a value beyond the range the engine reads, a letter
// that is missing (the capital of the next data set is never taken for it),
// a capital lost behind the option letters, a unit between two numbers, a
// decimal comma.
struct Stays {
    // Each refusal row pairs a control body with the exit code and the start of the last log line
    // it must leave.
    const char* name;
    std::string body;
    // The exit code expected from read(); most rows expect 1, and the F 7 row expects -1.
    int code;
    // A prefix only: long messages such as the F 24 list of models are given only up to their
    // first entries.
    std::string last;  // the last line of boogie
};

// As for PassedOver: a failed row is reported by its name.
void PrintTo(const Stays& s, std::ostream* os) { *os << s.name; }

class ControlRefusalStays : public ReaderTest, public ::testing::WithParamInterface<Stays> {};

TEST_P(ControlRefusalStays, Refused) {
    const Stays& s = GetParam();
    // The refusal must end the read with exactly this code, not merely with some exit.
    EXPECT_EQ(read(s.body), s.code);
    // rfind(s.last, 0) returns 0 only when the last line begins with s.last, so this is a prefix
    // test on the final message.
    EXPECT_EQ(lastLineOf(boogie()).rfind(s.last, 0), 0u) << boogie();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlRefusalStays,
    ::testing::Values(
        Stays{"K3_above_5", "K 3 5.5 0.8 0.8 0.2 0.5 0.5\n", 1,
              "Input error for K 3 in control: the relaxation factor 5.5 of u (value 1) is outside 0 to 5"},
        Stays{"K5_above_10", "K 5 0 0 0 11 0 0\n", 1, "Input error for K 5 in control: value 4 (p') = 11 is outside 0 to 10"},
        Stays{"K9_next_data_set", "K 9\nK 1 7 7\n", 1,
              "Error for K 9 in control: the letter is missing (Y SIMPLE, N SIMPLEC)"},
        Stays{"F10_next_data_set", "F 10\nF 20 2\n", 1,
              "Error for F 10 in control: the letter is missing (the sediment formula, one of R, E, I, S, A, Y, M)"},
        Stays{"F7_capital_beyond_the_seventh_letter", "F 7 C  N  BB Closed\n", -1,
              "Error for F 7 data set in control file: more letters than are read, from 'B' (the option letters are N, "
              "B, D, J, G, V, I, A, Z, X, C, P, E; at most seven on the line)"},
        Stays{"F24_beyond_the_table", "F 24 21\n", 1, "Error for F 24 in control: 21 is no turbulence model; the models are 0 k-epsilon; "},
        Stays{"F90_beyond_10", "F 90 11\n", 1, "F 90: number 1 of 1 (11) is outside 0 to 10"},
        Stays{"unit_between_two_numbers", "G 7 0 1 2 4 2 4 0 0 2.5m3/s 1 0 0\n", 1,
              "Input error for G 7 in control: m3/s where number 10 of 12 stands: G 7 t s a1 a2 b1 b2 p u Q dx dy dz"},
        Stays{"unit_before_the_last_number", "W 1 40 1.5m 0.5\n", 1,
              "Input error for W 1 in control: m where number 3 of 3 stands: W 1 M Q h"},
        Stays{"decimal_comma", "W 1 40 1,5 0.5\n", 1,
              "Input error for W 1 in control: 1,5 is not a number: the decimal mark is a point"},
        Stays{"G8_reversed_and_beyond_the_cells", "G 8 2 9 2 3 2 3 0.1 0 0\n", 1,
              "Input error for G 8 in control: the box i 2 to 9, j 2 to 3, k 2 to 3 reaches beyond the cells (cells i "
              "1 to 6, j 1 to 5, k 1 to 5)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

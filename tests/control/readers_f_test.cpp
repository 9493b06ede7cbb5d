// The F data sets of `control`: what each reader rejects, with its exit code
// and the exact text that ends `boogie`, and what the readers store.
#include <string>
#include <cmath>
#include <cstring>
#include <functional>

#include "control/readers.h"
#include "control/reader_fixture.h"

using namespace quird_test;

namespace {

// One parameter of RejectedDataSet: a control body that some F reader refuses, the exit code it
// must end with, and the text that must stand last in `boogie`, apart from at most one trailing
// line that names the value at fault.
struct Rejected {
    // Becomes the test's name through the lambda at the end of each instantiation. It must
    // therefore hold only letters, digits and underscores, and be unique within its instantiation.
    const char* name;
    // Only the part after the grid: read() puts kGridDataSets in front of it. A data set that must
    // end early is followed by "F 20 2", so that it stops at the next data set and not at the end
    // of the file.
    const char* control;
    // 1 for almost every case. The two F 7 cases end with -1, so the code is checked as given, not
    // just as nonzero.
    int exitCode;
    const char* tail;  // the end of `boogie`
    // gtest prints a failing parameter through this, so the report shows the case's name and not
    // the struct's pointers.
    friend void PrintTo(const Rejected& r, std::ostream* os) { *os << r.name; }
};

// Joins the small grid of ReaderTest with one Rejected case per instance.
class RejectedDataSet : public ReaderTest, public ::testing::WithParamInterface<Rejected> {};

// Reads the case and checks three things: the exit code, that the expected text is the last
// message, and that the run never reached the next pass.
TEST_P(RejectedDataSet, EndsTheRunWithItsMessage) {
    const Rejected& r = GetParam();
    // exitCodeOf gives the code the reader ended with, or kNoExit when kread returned. A case that
    // is accepted by mistake therefore fails here with kNoExit.
    EXPECT_EQ(read(r.control), r.exitCode);
    // The data set's own message, and behind it at most one line: the value
    // at fault and what the data set accepts.
    const std::string log = boogie();
    const std::string tail = r.tail;
    // rfind finds the last place the text stands. The checks below look only at what follows that
    // place, so an earlier copy of the same words in the log does no harm.
    const std::size_t at = log.rfind(tail);
    // ASSERT and not EXPECT: with npos, the substr below would be taken at a wrapped offset.
    ASSERT_NE(at, std::string::npos) << "boogie:\n" << log;
    // Everything the run wrote after the message: nothing, or the one line that names the value at
    // fault.
    std::string rest = log.substr(at + tail.size());
    // A tail given without its closing newline leaves that line break at the front of rest, so it
    // is dropped here. Example: tail "Error for F 4 in control" and log "...Error for F 4 in
    // control\nF 4: ...\n" give rest "\nF 4: ...\n", which becomes "F 4: ...\n". A tail that ends
    // in '\n' has nothing erased.
    if (!tail.empty() && tail.back() != '\n' && !rest.empty() && rest.front() == '\n') rest.erase(0, 1);
    // rfind("F ", 0) == 0 is a starts-with test. find('\n') == size - 1 means the only newline is
    // the last character, so rest is exactly one line that starts with "F ".
    EXPECT_TRUE(rest.empty() || (rest.rfind("F ", 0) == 0 && rest.find('\n') == rest.size() - 1))
        << "boogie:\n" << log;
    // Nothing after the message: the run ended in the first pass.
    EXPECT_EQ(boogie().find("In osiio1"), std::string::npos);
}

// Every code of the model table is taken; those without a model of their
// own are named with the list of the models.
TEST_F(ReaderTest, F24TakesTheCodesOfTheTable) {
    // 0 to 20 is the whole table; 21 is refused in the F1to99 cases below.
    for (int code = 0; code <= 20; ++code) {
        // Adds the code to any failure message from this iteration.
        SCOPED_TRACE(code);
        // 0 to 16 each have an entry in the list of models that the F 24 refusal prints; 17 to 20
        // have none.
        const bool model = code <= 16;
        // Every code of the table is accepted, whether or not it has a model, so the run goes on
        // past kread.
        EXPECT_EQ(read("F 24 " + std::to_string(code) + "\n"), kNoExit);
        // The code is stored as given, also for 17 to 20.
        EXPECT_EQ(TurbulenceModel, code);
        // Only the start of the warning is matched, so the list of models that follows it can
        // change without breaking this test.
        const std::string warning = "Warning, F 24: " + std::to_string(code) + " has no model of its own";
        // The warning must stand in the log exactly for the codes without a model: present for 17
        // to 20 and absent for 0 to 16.
        EXPECT_EQ(boogie().find(warning) != std::string::npos, !model) << boogie();
    }
}

// Refusals of the F 1 to F 99 readers, in three message forms. "Error for F n in control" is a
// value out of range, sometimes followed by a line naming it. "Input error ...: w where number k
// of n stands" is a word in place of a number. "...the data set ends after k of its n numbers" is
// a required field left out. F 45 is refused whatever its value, and the F 7 letters end the run
// with -1.
INSTANTIATE_TEST_SUITE_P(
    F1to99, RejectedDataSet,
    ::testing::Values(
        Rejected{"F4_relaxation", "F 4 10.5 500 1e-5\n", 1, "Error for F 4 in control"},
        Rejected{"F4_two_of_three_fields", "F 4 0.5 500\nF 20 2\n", 1, "Input error for F 4 in control: the data set ends after 2 of its 3 numbers\n"},
        Rejected{"F5", "F 5 100.5\n", 1, "Error for F 5 in control"},
        Rejected{"F7_letter_S", "F 7 NS\n", -1, "Error for F 7 data set in control file\n"},
        Rejected{"F7_letter_F", "F 7 F\n", -1, "Error for F 7 data set in control file\n"},
        Rejected{"F8", "F 8 1.01\n", 1, "Error for F 8 in control"},
        Rejected{"F9", "F 9 0.09\n", 1, "Error for F 9 in control"},
        Rejected{"F10_unknown_formula", "F 10 Q\n", 1,
                 "Error for F 10 in control\nF 10: 'Q' is no sediment formula: one of R, E, I, S, A, Y, M\n"},
        Rejected{"F11_density", "F 11 0.9 0.047\n", 1, "Error for F 11 in control"},
        Rejected{"F11_shields", "F 11 2.65 0.11\n", 1, "Error for F 11 in control"},
        Rejected{"F12_zero", "F 12 0\n", 1, "Error for F 12 in control"},
        Rejected{"F13", "F 13 5.5\n", 1, "Error for F 13 in control"},
        Rejected{"F14", "F 14 -1\n", 1, "Error for F 14 in control"},
        Rejected{"F15_negative", "F 15 -1\n", 1, "Error for F 15 in control"},
        Rejected{"F15_above", "F 15 21\n", 1, "Error for F 15 in control"},
        // Rule of kept values: the default -2.0 itself lies outside the range.
        // A word where a number stands: the "nan" of a word is not taken for
        // the value either.
        Rejected{"F16_word", "F 16 rough\n", 1, "Input error for F 16 in control: rough where number 1 of 1 stands\n"},
        Rejected{"F9_word_beginning_like_nan", "F 9\nnarrow reach\n", 1,
                 "Input error for F 9 in control: narrow where number 1 of 1 stands\n"},
        Rejected{"F11_second_field_a_word", "F 11 3.0 x\n", 1, "Input error for F 11 in control: x where number 2 of 2 stands\n"},
        Rejected{"F30_sixth_flag_a_word", "F 30 1 2 3 4 5 x\n", 1,
                 "Input error for F 30 in control: x where number 6 of 6 stands\n"},
        Rejected{"F17", "F 17 1e-11\n", 1, "Error for F 17 in control"},
        Rejected{"F18_default_zero", "F 18 0\n", 1, "Error for F 18 in control"},
        Rejected{"F19", "F 19 10.5\n", 1, "Error for F 19 in control"},
        Rejected{"F20_zero", "F 20 0\n", 1, "Error for F 20 in control"},
        Rejected{"F21", "F 21 -1.5\n", 1, "Error for F 21 in control"},
        Rejected{"F22_porosity", "F 22 0.0005 2.0\n", 1, "Error for F 22 in control"},
        Rejected{"F22_relaxation", "F 22 0.35 10.5\n", 1, "Error for F 22 in control"},
        Rejected{"F23_part", "F 23 1.5 0\n", 1, "Error for F 23 in control"},
        Rejected{"F23_criteria", "F 23 0.5 -1\n", 1, "Error for F 23 in control"},
        // Outside the table, and the codes of the table without a model of their own.
        Rejected{"F24", "F 24 21\n", 1, "Error for F 24 in control: 21 is no turbulence model; the models are "
                 "0 k-epsilon; 1 RNG k-epsilon; 2, 4 to 6, 10 to 13 constant viscosity; "
                 "3 constant viscosity, log-law bed shear; 7 depth-scaled viscosity from Manning's formula; "
                 "8 low-Reynolds k-epsilon, damped viscosity; "
                 "9 low-Reynolds k-epsilon, damped viscosity and destruction; 14 one-equation model (nu-tilde); "
                 "15 k-omega, log-law omega at the bed; 16 k-omega, wall-distance omega\n"},

        Rejected{"F25_diameter", "F 25 0.35 2.0 0.5 0.8 8\n", 1, "Error for F 25 in control"},
        Rejected{"F25_roughness", "F 25 0.35 2.0 1.5 0.8 5\n", 1, "Error for F 25 in control"},
        Rejected{"F26", "F 26 15.5\n", 1, "Error for F 26 in control"},
        Rejected{"F26_zero", "F 26 0\n", 1, "Error for F 26 in control"},  // every bed change divides by it
        Rejected{"F27", "F 27 11\n", 1, " In kread \n\nError for F 27 in control"},
        Rejected{"F28_flag", "F 28 2 2 10 1.0\n", 1, "Error for F 28 in control"},
        Rejected{"F28_limit", "F 28 1 2 10 100.5\n", 1, "Error for F 28 in control"},
        Rejected{"F30_sixth_flag", "F 30 0 1 2 3 4 7\n", 1, "Error for F 30 in control"},
        Rejected{"F31", "F 31 0.8 10.5\n", 1, "Error for F 31 in control"},
        Rejected{"F32", "F 32 1000.5\n", 1, "Error for F 32 in control"},
        Rejected{"F33_time_step", "F 33 0 1\n", 1, "Error for F 33 in control"},
        Rejected{"F33_inner", "F 33 1.0 -1\n", 1, "Error for F 33 in control"},
        Rejected{"F34", "F 34 -0.1\n", 1, "Error for F 34 in control"},
        Rejected{"F35", "F 35 1.1\n", 1, "Error for F 35 in control"},
        Rejected{"F36", "F 36 7\n", 1, "Error for F 36 in control"},
        Rejected{"F37", "F 37 3\n", 1, "Error for F 37 in control"},
        Rejected{"F38", "F 38 -1\n", 1, "Error for F 38 in control"},
        Rejected{"F39", "F 39 -1\n", 1, "Error for F 39 in control"},
        Rejected{"F40", "F 40 10.5\n", 1, "Error for F 40 in control"},
        Rejected{"F41_zero_depth", "F 41 0\n", 1, "Error for F 41 in control"},
        Rejected{"F41_deep", "F 41 10000.5\n", 1, "Error for F 41 in control"},
        Rejected{"F42", "F 42 -10000.5\n", 1, "Error for F 42 in control"},
        Rejected{"F43", "F 43 2\n", 1, "Error for F 43 in control"},
        Rejected{"F44", "F 44 -1\n", 1, "Error for F 44 in control"},
        Rejected{"F45_always", "F 45 1\n", 1,
                 "Data set F 45 in control is not used any more\nInstead, use data set F 58 \n"},
        Rejected{"F46", "F 46 0\n", 1, "Error for F 46 in control"},
        Rejected{"F47", "F 47 -1\n", 1, "Error for F 47 in control"},
        Rejected{"F48", "F 48 41\n", 1, "Error for F 48 in control"},
        Rejected{"F49", "F 49 2\n", 1, "Error for F 49 in control"},
        Rejected{"F50", "F 50 11\n", 1, "Error for F 50 in control"},
        Rejected{"F51", "F 51 2.5\n", 1, "Error for F 51 in control"},
        Rejected{"F52_wind_sum", "F 52 1.0 1.5 0.6\n", 1, "Error for F 52 in control"},
        Rejected{"F52_no_wind", "F 52 0 0 0\n", 1, "Error for F 52 in control"},
        Rejected{"F52_two_fields", "F 52 1.0 1.0\nF 20 2\n", 1, "Input error for F 52 in control: the data set ends after 2 of its 3 numbers\n"},
        Rejected{"F53_force_interval", "F 53 100 100 0 1\n", 1, "Error for F 53 in control"},
        Rejected{"F53_log_interval", "F 53 0 100 1 1\n", 1, "Error for F 53 in control"},
        Rejected{"F54", "F 54 -1\n", 1, "Error for F 54 in control"},
        Rejected{"F55", "F 55 -1\n", 1, "Error for F 55 in control"},
        Rejected{"F56", "F 56 1 -1\n", 1, "Error for F 56 in control"},
        Rejected{"F57", "F 57 -1\n", 1, "Error for F 57 in control"},
        Rejected{"F58_switch", "F 58 2 0 0 1 0.02 2 2 0 1 0\n", 1, "Error for F 58 in control"},
        Rejected{"F58_damping", "F 58 1 0 0 1 0.02 2 5.5 0 1 0\n", 1, "Error for F 58 in control"},
        Rejected{"F58_top_velocity", "F 58 1 0 0 1 0.02 2 2 -0.001 1 0\n", 1, "Error for F 58 in control"},
        Rejected{"F59", "F 59 0\n", 1, "Error for F 59 in control"},
        Rejected{"F60", "F 60 0 2\n", 1, "Error for F 60 in control"},
        Rejected{"F63", "F 63 11\n", 1, "Error for F 63 in control"},
        Rejected{"F68", "F 68 11\n", 1, "Error for F 68 in control"},
        Rejected{"F69_three_of_seven", "F 69 1 2 3\n", 1, "Input error for F 69 in control: the data set ends after 3 of its 7 numbers\n"},
        Rejected{"F73", "F 73 101\n", 1, "Error for F 73 in control"},
        Rejected{"F78", "F 78 -1 0.5\n", 1, "Error for F 78 in control"},
        Rejected{"F81", "F 81 0\n", 1, "Error for F 81 in control"},
        Rejected{"F83_three_of_four", "F 83 1 2 3\n", 1, "Input error for F 83 in control: the data set ends after 3 of its 4 numbers\n"},
        Rejected{"F84", "F 84 -1\n", 1, "Error for F 84 in control"},
        Rejected{"F84_no_form_4", "F 84 4\n", 1, "Error for F 84 in control"},
        Rejected{"F84_no_form_above_5", "F 84 6\n", 1, "Error for F 84 in control"},
        Rejected{"F90", "F 90 11\n", 1, "Error for F 90 in control: the bed roughness code is 0 to 10 (0 none, 2 to 6 a rule)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Accepted data sets: what the readers store beyond the plain fields.
struct Accepted {
    // Names the test through the lambda at the end of each instantiation, so it has the same
    // limits as Rejected::name.
    const char* name;
    // Put after kGridDataSets by read(), as for Rejected.
    const char* control;
    // Called after a successful read; checks the globals the readers set.
    std::function<void()> expect;
    // Left empty, the koordina that SetUp wrote with writeDefaultGrid stays in place.
    std::string koordina = "";  // in place of the grid's own
    // Left empty, the test builds one from the default koordina.
    std::string koosurf = "";   // the surface file of the run's grid, where koordina is refined
    // Keeps gtest's report of a failing case down to its name.
    friend void PrintTo(const Accepted& a, std::ostream* os) { *os << a.name; }
};

// Joins ReaderTest's grid with one Accepted case per instance.
class AcceptedDataSet : public ReaderTest, public ::testing::WithParamInterface<Accepted> {};

// Prepares the surface file and the optional koordina, reads the control, and then runs the case's
// own checks.
TEST_P(AcceptedDataSet, StoresItsValues) {
    const Accepted& a = GetParam();
    // Option X of F 7 needs a grid file of the run's grid: the nodes of koordina, the surface 1 m above its bed.
    std::istringstream koordina(readFile("koordina"));
    std::string koosurf;
    // Each node line gets " 1.0" appended; for example "1 1 0 0 0" becomes "1 1 0 0 0 1.0".
    for (std::string line; std::getline(koordina, line);) koosurf += line + " 1.0\n";
    // Written for every case, not only for those with option X, so any case that sets X finds the
    // file.
    writeFile("koosurf", a.koosurf.empty() ? koosurf : a.koosurf);
    // Comes after koosurf is built, so a case with its own koordina must also bring its own
    // koosurf, as F7_letters_add_up does.
    if (!a.koordina.empty()) writeFile("koordina", a.koordina);
    // On a refusal, the whole log is printed to show which data set ended the run.
    ASSERT_EQ(read(a.control), kNoExit) << boogie();
    // Runs only after a read that returned, so the checks see the values the readers stored.
    a.expect();
}

// Accepted F 1 to F 99 data sets, checked on the globals they set, including defaults, fields left
// out, and data sets that interact.
INSTANTIATE_TEST_SUITE_P(
    F1to99, AcceptedDataSet,
    ::testing::Values(
        Accepted{"F1_and_F10_letters", "F 1 D\nF 10 M\n",
                 [] {
                     // Letter options are stored as the character given.
                     EXPECT_EQ(debugging, 'D');
                     EXPECT_EQ(SedimentFormula, 'M');
                 }},
        Accepted{"F84_every_form", "F 84 3\nF 84 5\n", [] { EXPECT_EQ(BedLoadFlag, 5); }},
        // Every size class 0..50, so that classes 20 and above diffuse too.
        Accepted{"F12_sets_every_class", "F 12 50\n",
                 [] {
                     // The value is kept as read, as a double.
                     EXPECT_EQ(Schmidt, 50.0);
                     // The reciprocal 1 / 50 = 0.02 is set for all 51 classes 0 to 50, not only
                     // for the lnumber classes of the run.
                     for (int l = 0; l <= 50; ++l) EXPECT_DOUBLE_EQ(invSchmidt[l], 0.02) << l;
                 }},
        Accepted{"F24_model_1_sets_cmu_and_the_bed_shear_factor", "F 24 1\n",
                 [] {
                     // Model 1 also changes the two constants below.
                     EXPECT_EQ(TurbulenceModel, 1);
                     EXPECT_EQ(cmy, 0.085);
                     // sqcmyrho follows cmy as 1000 × √cmy. The same rule gives 300 for the
                     // default 0.09 and 250 for 0.0625 (F 286).
                     EXPECT_EQ(sqcmyrho, 1000.0 * std::sqrt(0.085));
                 }},
        Accepted{"F33_lower_floor_than_F17", "F 33 1e-11 4\n",
                 [] {
                     // F 33 takes 1e-11, a value that the F 17 case refuses; only 0 is refused by
                     // F33_time_step.
                     EXPECT_EQ(TimeStep, 1e-11);
                     EXPECT_EQ(TransInnerIter, 4);
                 }},
        // A data set that ends early (at the next data set or the end of the
        // file): the fields left out keep their default or an earlier value.
        Accepted{"F28_default_from_grid_size", "F 28 0 3\n",
                 [] {
                     // The first field is a flag; here it is 0.
                     EXPECT_EQ(ADFlag, 0);
                     EXPECT_EQ(ADSmearNo, 3);
                     // The third field was left out, so it takes its default from the grid sizes
                     // SetUp sets: 10 × 5 × 4 = 200.
                     EXPECT_EQ(ADConvNo, 10 * 5 * 4);
                 }},
        Accepted{"F3_missing_value_leaves_the_next_data_set", "F 3\nI 1 0.25\n",
                 [] {
                     // F 3 has no value, so convergence keeps its default of 1e-6.
                     EXPECT_EQ(convergence, 1e-6);
                     EXPECT_EQ(inflow[1], 0.25);
                 }},
        Accepted{"F33_at_the_end_of_the_file_keeps_the_inner_iterations", "F 33 60",
                 [] {
                     // "60" is the file's last text, with no newline after it, and is still read
                     // in full.
                     EXPECT_EQ(TimeStep, 60.0);
                     // The left-out inner iteration count keeps its default of 1.
                     EXPECT_EQ(TransInnerIter, 1);
                 }},
        Accepted{"F33_keeps_an_earlier_value", "F 33 1e-20 5\nF 33 60\nF 20 2\n",
                 [] {
                     // The second F 33 replaces the time step (1e-20 becomes 60)...
                     EXPECT_EQ(TimeStep, 60.0);
                     // ...but, giving no second field, keeps the 5 stored by the first.
                     EXPECT_EQ(TransInnerIter, 5);
                     // The F 20 after a short data set is still read as F 20.
                     EXPECT_EQ(IterF2, 2);
                 }},
        Accepted{"F30_five_flags_as_the_writer_leaves_them", "F 30 1 2 3 4 5\nF 20 2\n",
                 [] {
                     // Flag n + 1 lands in BedFlags[n], so five flags fill 0 to 4.
                     for (int n = 0; n < 5; ++n) EXPECT_EQ(BedFlags[n], n + 1);
                     // The sixth place keeps its default of 0.
                     EXPECT_EQ(BedFlags[5], 0);
                     EXPECT_EQ(IterF2, 2);
                 }},
        Accepted{"F30_six_flags", "F 30 1 2 3 4 5 6\n",
                 [] {
                     // Six flags fill places 0 to 5.
                     for (int n = 0; n < 6; ++n) EXPECT_EQ(BedFlags[n], n + 1);
                     // Place 6 is beyond the fields of F 30 and stays 0.
                     EXPECT_EQ(BedFlags[6], 0);
                 }},
        Accepted{"F41_then_F42_uses_the_level", "F 41 2.5\nF 42 -3.0\n",
                 [] {
                     // F 41 and F 42 share one choice, and the later data set decides: lowestFrom
                     // records its number and lowestValue its value.
                     EXPECT_EQ(gridReadChoices.lowestFrom, 42);
                     EXPECT_EQ(gridReadChoices.lowestValue, -3.0);
                 }},
        Accepted{"F42_then_F41_uses_the_depth", "F 42 -3.0\nF 41 2.5\n",
                 [] {
                     // The reverse order: F 41, being last, wins.
                     EXPECT_EQ(gridReadChoices.lowestFrom, 41);
                     EXPECT_EQ(gridReadChoices.lowestValue, 2.5);
                 }},
        Accepted{"F51_negative_switches_coriolis_on", "F 51 -2.0\n",
                 [] {
                     // A negative value is kept as given.
                     EXPECT_EQ(Coriolis, -2.0);
                     // The flag is set by a negative value too.
                     EXPECT_EQ(FlagCoriolis, 1);
                 }},
        Accepted{"F52_within_limits", "F 52 5.0 1.0 1.0\n",
                 [] {
                     // The first and third fields, stored by their order in Wind.
                     EXPECT_EQ(Wind[0], 5.0);
                     EXPECT_EQ(Wind[2], 1.0);
                 }},
        Accepted{"F53_result_interval_not_tested", "F 53 100 0 1 1\n", [] { EXPECT_EQ(PrintIterRes, 0); }},
        Accepted{"F63_one_sets_schemes_8_and_9", "F 63 1\n",
                 [] {
                     // F 63 with 1 sets schemes 8 and 9...
                     EXPECT_EQ(sou[8], 1);
                     EXPECT_EQ(sou[9], 1);
                     // ...and leaves scheme 10 at 0.
                     EXPECT_EQ(sou[10], 0);
                 }},
        Accepted{"F63_two_leaves_schemes", "F 63 2\n", [] { EXPECT_EQ(sou[8], 0); }},
        Accepted{"F7_letters_add_up", "F 7 NBXD\nF 7 JACP\nF 7 ZEGVI\n",
                 [] {
                     // The letters of three F 7 lines add up: a flag set by an earlier line stays
                     // set after a later line. Each flag in this list is 1 at the end.
                     for (int flag : {FlagBedGradient, FlagBedslopeCorrection, FlagXCYC, FlagBedPoros, FlagZ0Small,
                                      FlagFlowDirCor, FlagBlockBorder, FlagPlotVertical, FlagInflowDirection})
                         EXPECT_EQ(flag, 1);
                     // This flag and FlagInZero default to 1 (see
                     // DefaultsBlockResetsEveryParameter), so among these letters are ones that
                     // set them to 0.
                     EXPECT_EQ(FlagDiffNonVert, 0);
                     EXPECT_EQ(FlagInZero, 0);
                     // Refinement along both i and j, which the three-by-three koordina of this
                     // case needs to fill the 5 × 4 grid.
                     EXPECT_TRUE(gridReadChoices.refineI);
                     EXPECT_TRUE(gridReadChoices.refineJ);
                     // options holds only the last F 7 line, from its second character on, here
                     // seven characters. The letters of the earlier lines are gone from it
                     // although their flags stay set.
                     EXPECT_EQ(std::string(options + 1, 7), " ZEGVI\n");
                 },
                 // D and J: the file holds node lines 1..3 along i and 1, 2 and the last, 4, along j.
                 "1 1 0 0 0\n1 2 0 1 0\n1 4 0 3 0\n2 1 2 0 0\n2 2 2 1 0\n2 4 2 3 0\n3 1 4 0 0\n3 2 4 1 0\n3 4 4 3 0\n",
                 // the refined grid: x 0 to 4 in steps of 1, y 0, 0.5, 1 and 3
                 [] {
                     // The surface file of the refined grid: one line "i j x y z s" for each of
                     // the 5 × 4 nodes.
                     std::string text;
                     // The y of each j; std::to_string writes them with six decimals, so j = 2
                     // gives "0.500000".
                     const double y[] = {0.0, 0.5, 1.0, 3.0};
                     // x is i - 1, so i = 1 to 5 gives x = 0 to 4. For example i = 2, j = 2 gives
                     // "2 2 1 0.500000 0 1.0".
                     for (int i = 1; i <= 5; ++i)
                         for (int j = 1; j <= 4; ++j)
                             text += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(i - 1) + " " +
                                     std::to_string(y[j - 1]) + " 0 1.0\n";
                     // Runs once, when the Values list is built.
                     return text;
                 }()},
        Accepted{"F_numbers_without_reader_are_ignored", "F 29 1\nF 0 1\nF 308 1\nF 61 0\n",
                 [] { EXPECT_EQ(IterF2, 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Refusals of the F 100 to F 307 readers, in the same three forms as F1to99. F 131 has its own two
// messages, " - index" and " - negative cohesion". A word in place of its class or its value gets
// one of these two messages, not the input error of the other readers.
INSTANTIATE_TEST_SUITE_P(
    F100to307, RejectedDataSet,
    ::testing::Values(
        Rejected{"F100", "F 100 -1\n", 1, "Error for F 100 in control"},
        Rejected{"F100_no_value", "F 100 x\n", 1, "Input error for F 100 in control: x where number 1 of 1 stands\n"},
        Rejected{"F103", "F 103 -1\n", 1, "Error for F 103 in control"},
        Rejected{"F106", "F 106 100000.5\n", 1, "Error for F 106 in control"},
        Rejected{"F107", "F 107 -1\n", 1, "Error for F 107 in control"},
        Rejected{"F108", "F 108 -0.1\n", 1, "Error for F 108 in control"},
        Rejected{"F109_slope", "F 109 -1 0.78 0.2\n", 1, "Error for F 109 in control"},
        Rejected{"F109_damping", "F 109 1.23 0.78 1.5\n", 1, "Error for F 109 in control"},
        Rejected{"F109_two_of_three", "F 109 1.23 0.78\nF 20 2\n", 1, "Input error for F 109 in control: the data set ends after 2 of its 3 numbers\n"},
        Rejected{"F111", "F 111 -1\n", 1, "Error for F 111 in control"},
        Rejected{"F113", "F 113 -1\n", 1, "Error for F 113 in control"},
        Rejected{"F115", "F 115 -1\n", 1, "Error for F 115 in control"},
        Rejected{"F116", "F 116 -1\n", 1, "Error for F 116 in control"},
        Rejected{"F117", "F 117 -1\n", 1, "Error for F 117 in control"},
        Rejected{"F118", "F 118 -1\n", 1, "Error for F 118 in control"},
        Rejected{"F119", "F 119 -1\n", 1, "Error for F 119 in control"},
        Rejected{"F120", "F 120 -1\n", 1, "Error for F 120 in control"},
        Rejected{"F121", "F 121 -1\n", 1, "Error for F 121 in control"},
        Rejected{"F122", "F 122 -1\n", 1, "Error for F 122 in control"},
        Rejected{"F125", "F 125 -1\n", 1, "Error for F 125 in control"},
        Rejected{"F127", "F 127 -1\n", 1, "Error for F 127 in control"},
        Rejected{"F129", "F 129 -1\n", 1, "Error for F 129 in control"},
        Rejected{"F131_class_0", "F 131 0 0.5\n", 1, "Error for F 131 in control - index\n"},
        Rejected{"F131_class_21", "F 131 21 0.5\n", 1, "Error for F 131 in control - index\n"},
        Rejected{"F131_no_class", "F 131 x 0.5\n", 1, "Error for F 131 in control - index\n"},
        Rejected{"F131_negative", "F 131 3 -0.5\n", 1, "Error for F 131 in control - negative cohesion\n"},
        Rejected{"F131_no_value", "F 131 3 x\n", 1, "Error for F 131 in control - negative cohesion\n"},
        Rejected{"F133_limit", "F 133 1e-11 5\n", 1, "Error for F 133 in control"},
        Rejected{"F133_loops", "F 133 0.01 0\n", 1, "Error for F 133 in control"},
        Rejected{"F139", "F 139 1.0 -1.0\n", 1, "Error for F 139 in control\n"},
        Rejected{"F142", "F 142 1e-11\n", 1, "Error for F 142 in control"},
        Rejected{"F143", "F 143 -1\n", 1, "Error for F 143 in control\n"},
        Rejected{"F144", "F 144 -1 0.5\n", 1, "Error for F 144 in control\n"},
        Rejected{"F145", "F 145 -1\n", 1, "Error for F 145 in control\n"},
        Rejected{"F146", "F 146 -1\n", 1, "Error for F 146 in control\n"},
        Rejected{"F149", "F 149 1.0 -1.0\n", 1, "Error for F 149 in control\n"},
        Rejected{"F150", "F 150 0 -1\n", 1, "Error for F 150 in control\n"},
        Rejected{"F151", "F 151 -1 0.1\n", 1, "Error for F 151 in control\n"},
        Rejected{"F154", "F 154 -1 0.1\n", 1, "Error for F 154 in control\n"},
        Rejected{"F155", "F 155 -1 0\n", 1, "Error for F 155 in control\n"},
        Rejected{"F156", "F 156 -1\n", 1, "Error for F 156 in control\n"},
        Rejected{"F158", "F 158 -1 0.5\n", 1, "Error for F 158 in control\n"},
        Rejected{"F161", "F 161 -1\n", 1, "Error for F 161 in control\n"},
        Rejected{"F164_no_value", "F 164 x\n", 1, "Input error for F 164 in control: x where number 1 of 1 stands\n"},
        Rejected{"F167", "F 167 -1\n", 1, "Error for F 167 in control\n"},
        Rejected{"F169_one_of_two", "F 169 1\nF 20 2\n", 1, "Input error for F 169 in control: the data set ends after 1 of its 2 numbers\n"},
        Rejected{"F173_no_value", "F 173 x\n", 1, "Input error for F 173 in control: x where number 1 of 1 stands\n"},
        Rejected{"F174_no_value", "F 174 x\n", 1, "Input error for F 174 in control: x where number 1 of 1 stands\n"},
        Rejected{"F176_one_of_two", "F 176 1 x\n", 1, "Input error for F 176 in control: x where number 2 of 2 stands\n"},
        Rejected{"F182_no_value", "F 182 x\n", 1, "Input error for F 182 in control: x where number 1 of 1 stands\n"},
        Rejected{"F185_one_of_two", "F 185 1 x\n", 1, "Input error for F 185 in control: x where number 2 of 2 stands\n"},
        Rejected{"F189_one_of_two", "F 189 1 x\n", 1, "Input error for F 189 in control: x where number 2 of 2 stands\n"},
        Rejected{"F190_no_value", "F 190 x\n", 1, "Input error for F 190 in control: x where number 1 of 1 stands\n"},
        Rejected{"F194_no_value", "F 194 x\n", 1, "Input error for F 194 in control: x where number 1 of 1 stands\n"},
        Rejected{"F195_one_of_two", "F 195 0.1 x\n", 1, "Input error for F 195 in control: x where number 2 of 2 stands\n"},
        Rejected{"F196_no_value", "F 196 x\n", 1, "Input error for F 196 in control: x where number 1 of 1 stands\n"},
        Rejected{"F197_no_value", "F 197 x\n", 1, "Input error for F 197 in control: x where number 1 of 1 stands\n"},
        Rejected{"F198_no_value", "F 198 x\n", 1, "Input error for F 198 in control: x where number 1 of 1 stands\n"},
        Rejected{"F199_zero", "F 199 1.0 0\n", 1, "Error for F 199 in control"},
        // The optional values of F 174, F 199 and F 207 may be left out, but a
        // word where one stands is refused (lnumber is 2 in these tests).
        Rejected{"F174_sub_flag_a_word", "F 174 1 0 cyclic\n", 1, "Input error for F 174 in control: cyclic where number 3 of 4 stands\n"},
        Rejected{"F199_word", "F 199 0.5 x\n", 1, "Input error for F 199 in control: x where number 2 of 2 stands\n"},
        Rejected{"F207_word", "F 207 1 5 7 x\n", 1, "Input error for F 207 in control: x where number 4 of 4 stands\n"},
        Rejected{"F199_above_50", "F 199 50.5\n", 1, "Error for F 199 in control"},
        Rejected{"F200", "F 200 1 0.1 -0.1\n", 1, "Error for F 200 in control"},
        Rejected{"F206_no_value", "F 206 x\n", 1, "Input error for F 206 in control: x where number 1 of 1 stands\n"},
        Rejected{"F207", "F 207 1 -1\n", 1, "Error for F 207 in control\n"},
        Rejected{"F207_one_of_two", "F 207 1\nF 20 2\n", 1, "Input error for F 207 in control: the data set ends after 1 of its 2 numbers\n"},
        Rejected{"F208_no_value", "F 208 x\n", 1, "Input error for F 208 in control: x where number 1 of 1 stands\n"},
        Rejected{"F211", "F 211 -0.1\n", 1, "Error for F 211 in control\n"},
        Rejected{"F212", "F 212 -1\n", 1, "Error for F 212 in control\n"},
        Rejected{"F220", "F 220 -1\n", 1, "Error for F 220 in control\n"},
        Rejected{"F228", "F 228 -1\n", 1, "Error for F 228 in control\n"},
        Rejected{"F233_no_value", "F 233 x\n", 1, "Input error for F 233 in control: x where number 1 of 1 stands\n"},
        Rejected{"F240_int", "F 240 1 2 -3 0.5 0.5 0.5 0.5\n", 1, "Error for F 240 in control\n"},
        Rejected{"F240_six_of_seven", "F 240 1 2 3 0.5 0.5 0.5\nF 20 2\n", 1, "Input error for F 240 in control: the data set ends after 6 of its 7 numbers\n"},
        Rejected{"F242", "F 242 -1\n", 1, "Error for F 242 in control\n"},
        Rejected{"F243", "F 243 -1\n", 1, "Error for F 243 in control\n"},
        Rejected{"F260", "F 260 -1\n", 1, "Error for F 260 in control\n"},
        Rejected{"F286", "F 286 -0.09\n", 1, "Error for F 286 in control\n"},
        Rejected{"F288", "F 288 -1\n", 1, "Error for F 288 in control\n"},
        Rejected{"F300", "F 300 1 -1\n", 1, "Error for F 300 in control\n"},
        Rejected{"F302", "F 302 -1\n", 1, "Error for F 302 in control\n"},
        Rejected{"F303", "F 303 -1\n", 1, "Error for F 303 in control\n"},
        Rejected{"F304", "F 304 -1\n", 1, "Error for F 304 in control\n"},
        Rejected{"F307", "F 307 -0.5 2.0\n", 1, "Error for F 307 in control\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Accepted F 100 to F 307 data sets: flags set alongside values, the per-class tables of F 131 and
// F 199 against F 12, and the order of F 207 and F 220.
INSTANTIATE_TEST_SUITE_P(
    F100to307, AcceptedDataSet,
    ::testing::Values(
        Accepted{"F106_zero_sets_the_flag", "F 106 0\n",
                 [] {
                     // Zero is accepted...
                     EXPECT_EQ(maxgrainRead, 0.0);
                     // ...and still sets the flag, so the flag marks that F 106 was read, whatever
                     // its value.
                     EXPECT_EQ(FlagMaxgrainRead, 1);
                 }},
        Accepted{"F131_two_classes", "F 131 1 0.5\nF 131 2 1.5\n",
                 [] {
                     // The first field is the class and indexes cohesive directly; both classes
                     // are kept.
                     EXPECT_EQ(cohesive[1], 0.5);
                     EXPECT_EQ(cohesive[2], 1.5);
                 }},
        // Every class the reader accepts has its place in the table.
        Accepted{"F131_class_20", "F 131 20 2.5\n", [] { EXPECT_EQ(cohesive[20], 2.5); }},
        Accepted{"F139_then_the_next_data_set", "F 139 0.5 0.7\nF 20 2\n",
                 [] {
                     // The second field is stored in MinUPlusK.
                     EXPECT_EQ(MinUPlusK, 0.7);
                     // F 139 stops after its two numbers, and the F 20 that follows is read.
                     EXPECT_EQ(IterF2, 2);
                 }},
        Accepted{"F164_any_value", "F 164 -3\n", [] { EXPECT_EQ(FlagRapSolver, -3); }},
        Accepted{"F174_one_value_clears_sub_flags", "F 174 1 1 1 1\nF 174 1\nF 20 2\n",
                 [] {
                     // A single value sets FlagCyclic...
                     EXPECT_EQ(FlagCyclic, 1);
                     // ...and sets to 0 all three sub-flags that the earlier F 174 had set to 1.
                     EXPECT_EQ(FlagCyclicS + FlagCyclicF + FlagCyclicC, 0);
                     EXPECT_EQ(IterF2, 2);
                 }},
        Accepted{"F174_sub_flags", "F 174 1 2 3 4\n",
                 [] {
                     // Fields 2 to 4 fill the sub-flags in order: the second is S (2), the fourth
                     // is C (4).
                     EXPECT_EQ(FlagCyclicS, 2);
                     EXPECT_EQ(FlagCyclicC, 4);
                 }},
        // lnumber is 2 in these tests.
        Accepted{"F199_reciprocal_per_class", "F 199 0.5 2.0 7.0\n",
                 [] {
                     // Each value is the number of one size class, and its reciprocal is stored:
                     // class 1 gets 1 / 0.5 = 2.0.
                     EXPECT_DOUBLE_EQ(invSchmidt[1], 2.0);
                     // Class 2 gets 1 / 2.0 = 0.5.
                     EXPECT_DOUBLE_EQ(invSchmidt[2], 0.5);
                     // Class 3 keeps its default of 1.0.
                     EXPECT_EQ(invSchmidt[3], 1.0);  // no third class
                 }},
        Accepted{"F12_then_F199_per_class_wins", "F 12 2\nF 199 0.5\n",
                 [] {
                     // F 12 2 set all classes to 1 / 2 = 0.5; class 0 is not among those F 199
                     // sets.
                     EXPECT_DOUBLE_EQ(invSchmidt[0], 0.5);
                     // The later F 199 changes class 1 alone to 1 / 0.5 = 2.0.
                     EXPECT_DOUBLE_EQ(invSchmidt[1], 2.0);
                     // The last class, 50, keeps F 12's 0.5.
                     EXPECT_DOUBLE_EQ(invSchmidt[50], 0.5);
                 }},
        Accepted{"F199_missing_class_leaves_the_next_data_set", "F 199 0.5\nI 1 0.25\n",
                 [] {
                     // F 199 with one value sets only class 1.
                     EXPECT_DOUBLE_EQ(invSchmidt[1], 2.0);
                     // Class 2 keeps its default of 1.0 rather than taking the next line as its
                     // value.
                     EXPECT_EQ(invSchmidt[2], 1.0);
                     EXPECT_EQ(inflow[1], 0.25);
                 }},
        Accepted{"F12_then_F199_later_wins", "F 12 4.0\nF 199 0.5\n",
                 [] {
                     // F 199 changes class 1 alone, to 2.0.
                     EXPECT_DOUBLE_EQ(invSchmidt[1], 2.0);
                     // Class 2 keeps F 12's 1 / 4.0 = 0.25.
                     EXPECT_DOUBLE_EQ(invSchmidt[2], 0.25);
                 }},
        Accepted{"F207_optional_values", "F 207 1 5 7\n",
                 [] {
                     // The three values fill the flag, the allocation and the loop count, in that
                     // order.
                     EXPECT_EQ(FlagStress1DLL, 1);
                     EXPECT_EQ(AllocStress1DLL, 5);
                     EXPECT_EQ(NoLoopStress, 7);
                     // FlagASMvisc is 3, its default, as DefaultsBlockResetsEveryParameter shows.
                     EXPECT_EQ(FlagASMvisc, 3);
                 }},
        Accepted{"F220_then_F207_keeps_F207", "F 220 12\nF 207 0 5\n", [] { EXPECT_EQ(AllocStress1DLL, 5); }},
        Accepted{"F207_then_F220_gives_22", "F 207 0 5\nF 220 12\n", [] { EXPECT_EQ(AllocStress1DLL, 22); }},
        Accepted{"F220_up_to_9_keeps_arrays", "F 220 9\n", [] { EXPECT_EQ(AllocStress1DLL, 9); }},
        Accepted{"F286_sets_the_product", "F 286 0.0625\n",
                 [] {
                     // F 286 sets cmy directly...
                     EXPECT_EQ(cmy, 0.0625);
                     // ...and the product with it: 1000 × √0.0625 = 1000 × 0.25 = 250.
                     EXPECT_DOUBLE_EQ(sqcmyrho, 250.0);
                 }},
        Accepted{"F307_sets_the_flag", "F 307 0.5 2.0\n",
                 [] {
                     // The second field is stored as the level.
                     EXPECT_EQ(TurbMultLev, 2.0);
                     // The flag is set along with it.
                     EXPECT_EQ(TurbMultFlag, 1);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// F 27 0 and F 33 0.5 3 are accepted, and each leaves its line in the log.
TEST_F(ReaderTest, ScalarDataSetsLogTheirLineWhateverTheValue) {
    ASSERT_EQ(read("F 27 0\nF 33 0.5 3\n"), kNoExit);
    // The lines must stand next to each other, in this order: kread's header, F 27's line, F 33's
    // line with its count 3, and then the next pass.
    EXPECT_NE(boogie().find(" In kread \n\nUsing SOU scheme for sediment calculations\n"
                            "Transient inner iterations: 3\nIn osiio1"),
              std::string::npos)
        << boogie();
}

// Each global below is first given a value other than its default, so that each check shows the
// reader setting the value and not just finding it there.
TEST_F(ReaderTest, DefaultsBlockResetsEveryParameter) {
    // Values of an earlier reading, or of anything before the reader, are gone.
    IterF2 = 9;
    EddyMult = 5.0;
    debugging = 'D';
    FlagDiffNonVert = 0;
    AllocStress1DLL = 22;
    cmy = 0.5;
    // The whole char array run is filled, not only its first 20 characters.
    std::memset(run, 'W', sizeof run);
    BedFlags[8] = 3;
    cohesive[20] = 4.0;
    TimeInNo = 12;
    wdensity = 1.0;
    FlagErrorBreak = 1;
    discharge = 3.0;
    zdistrib[1] = 50.0;
    // An empty body still holds the grid data sets, which read() puts in front of it.
    ASSERT_EQ(read(""), kNoExit);
    // Each value below is the reader's default, set whether or not a data set names it.
    EXPECT_EQ(IterF2, 1);
    EXPECT_EQ(EddyMult, 1.0);
    EXPECT_EQ(debugging, 'N');
    EXPECT_EQ(SedimentFormula, 'R');
    EXPECT_EQ(FlagDiffNonVert, 1);
    EXPECT_EQ(FlagInZero, 1);
    EXPECT_EQ(AllocStress1DLL, 9);
    EXPECT_EQ(FlagASMvisc, 3);
    EXPECT_EQ(cmy, 0.09);
    // 1000 × √0.09 = 1000 × 0.3 = 300.
    EXPECT_EQ(sqcmyrho, 300.0);
    // The default -2.0 lies outside the range F 16 accepts.
    EXPECT_EQ(XksWall, -2.0);
    EXPECT_EQ(TimeStep, 1e-20);
    EXPECT_EQ(NoLoopBedchange, 1000);
    // The first 20 characters of run are blanks, replacing the 'W' fill.
    EXPECT_EQ(std::string(run, 20), std::string(20, ' '));
    EXPECT_EQ(BedFlags[8], 0);
    EXPECT_EQ(cohesive[20], 0.0);
    EXPECT_EQ(invSchmidt[19], 1.0);
    EXPECT_EQ(TimeInNo, 0);
    EXPECT_EQ(wdensity, 1000.0);
    EXPECT_EQ(wviscosity, 1e-6);
    EXPECT_EQ(BedRecIter, 5);
    EXPECT_EQ(BlockI, 1);
    EXPECT_EQ(FlagErrorBreak, 0);
    // 0 means that neither F 41 nor F 42 was read.
    EXPECT_EQ(gridReadChoices.lowestFrom, 0);
}

// Values with no data set to state them must still be reset by the reader, even on a run the grid
// stage refuses.
TEST_F(ReaderTest, WaterValuesWithoutTheirDataSetsAreZero) {
    // Without W 1, W 2 and G 3 nothing may stay undefined for the initial state;
    // the grid stage then refuses the run for the missing G 3.
    discharge = level = 3.0;
    initnumber = 5;
    zdistrib[2] = 20.0;
    // readExactly leaves out kGridDataSets, so there is no G 3, and the run ends with 1 after
    // kread has reset the values.
    ASSERT_EQ(readExactly("F 20 1\n"), 1);
    // Each of these was set to a nonzero value above and is 0 after the read.
    EXPECT_EQ(discharge, 0.0);
    EXPECT_EQ(level, 0.0);
    EXPECT_EQ(initnumber, 0);
    EXPECT_EQ(zdistrib[2], 0.0);
}


// F 100 with 0 is accepted and logs its line right after kread's header.
TEST_F(ReaderTest, StressTermsAreReported) {
    ASSERT_EQ(read("F 100 0\n"), kNoExit);
    EXPECT_NE(boogie().find(" In kread \n\nIncluding Stress terms\nIn osiio1"), std::string::npos) << boogie();
}

TEST_F(ReaderTest, F260WarnsUnlessTheTransientMorphologyDriver2IsChosen) {
    // The F 260 warning is logged, and kNoExit shows that the run still goes on.
    const std::string warning =
        "Error in control file. The F 260 data set will only work\nwhen the F 36 data set is set to 2\n\n";
    ASSERT_EQ(read("F 36 2\nF 260 1\n"), kNoExit);  // the text names F 36, the test is on F 37
    // F 36 2 does not satisfy the condition, so the warning stands in the log.
    EXPECT_NE(boogie().find(warning), std::string::npos);
    // With F 37 2, F 260 gives no warning.
    ASSERT_EQ(read("F 37 2\nF 260 1\n"), kNoExit);
    // This check relies on each read starting a new log, since the first read wrote the warning.
    EXPECT_EQ(boogie().find(warning), std::string::npos);
    // With 0, F 260 gives no warning.
    ASSERT_EQ(read("F 260 0\n"), kNoExit);
    EXPECT_EQ(boogie().find(warning), std::string::npos);
    // F 260 0 leaves FlagFlocDLL at 0.
    EXPECT_EQ(FlagFlocDLL, 0);
}

// Calls readDataSetF directly for each number from -1 to 310, and compares the numbers it claims
// with the list.
TEST_F(ReaderTest, ExactlyTheListedNumbersHaveReaders) {
    // Each number is tried on values that every reader accepts.
    const std::vector<int> listed = {
        1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,
        21,  22,  23,  24,  25,  26,  27,  28,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,
        42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  63,
        68,  69,  73,  78,  81,  83,  84,  90,  100, 103, 106, 107, 108, 109, 111, 113, 115, 116, 117, 118,
        119, 120, 121, 122, 125, 127, 129, 131, 133, 139, 142, 143, 144, 145, 146, 149, 150, 151, 154, 155,
        156, 158, 161, 164, 167, 169, 173, 174, 176, 182, 185, 189, 190, 194, 195, 196, 197, 198, 199, 200,
        206, 207, 208, 211, 212, 220, 228, 233, 240, 242, 243, 260, 286, 288, 300, 302, 303, 304, 307};
    // Guards the list itself against an entry lost or added by mistake.
    ASSERT_EQ(listed.size(), 139u);
    std::vector<int> found;
    // The range reaches past both ends of the list: -1, 0, 308 and up are tried as well.
    for (int number = -1; number <= 310; ++number) {
        // Written anew for each number, so each reader sees the same ten 1s.
        writeFile("values", " 1 1 1 1 1 1 1 1 1 1\n");
        // Opened again for each number, so each attempt starts at position 0.
        FILE* fp = std::fopen("values", "r");
        bool hasReader = false;
        // F 45 always ends the run; that also shows that it has a reader.
        if (exitCodeOf([&] { hasReader = readDataSetF(number, fp); }) != kNoExit) hasReader = true;
        // How far the reader advanced in the file. A number without a reader must leave its values
        // unread, which the else branch checks.
        const long consumed = std::ftell(fp);
        // The file is closed also after a reader that ended the run, because exitCodeOf returns in
        // that case too.
        std::fclose(fp);
        if (hasReader)
            found.push_back(number);
        else
            EXPECT_EQ(consumed, 0) << "F " << number << " without a reader consumed its values";
    }
    // found is filled in ascending order and listed is sorted, so the comparison needs the very
    // same numbers: none missing, none extra.
    EXPECT_EQ(found, listed);
}

}  // namespace

// Input that cannot mean what it says, through whole runs of quird in copies
// of the examples, one change each: integers written with a fraction or an
// exponent, values outside their physical range, run strings that run
// nothing, data sets without a reader, a limit of letter S that a file was
// lost to, and the messages that name the real fault. Each refusal beside its
// sound twin, which runs as before; each with its status and the last line of
// `boogie`.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/controls.h"
#include "support/lazy_text.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

// Each row's `example` names a subdirectory here, and its regular files are copied into the case
// before any change is made.
const std::filesystem::path kExamples = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples";

using Edit = std::pair<std::string, std::string>;  // the first occurrence of `first` becomes `second`

// One table row: an example to copy, the changes to its control, files written beside it, and what
// the run must end with: status, last line of `boogie`, lines `boogie` must hold, and files that
// must be missing.
struct Meaning {
    const char* name;
    // Lets googletest print a failing parameter by its name rather than as raw bytes.
    friend void PrintTo(const Meaning& m, std::ostream* os) { *os << m.name; }
    // Directory name under kExamples, such as "flume" or "sediment".
    const char* example;
    // Applied in order, so a later edit sees the text left by earlier ones.
    std::vector<Edit> edits;  // of its control
    // Added after all edits; each row's text ends in a newline so the appended records stay whole
    // lines.
    std::string extra;        // appended to its control
    // The text is produced by calling it in the test body, so rows can give a literal or a lambda
    // that builds a restart file only when that row runs.
    std::vector<std::pair<const char*, LazyText>> files;  // written beside it
    // Expected return of `run()`; rows use 0, 1 and -7.
    int status;
    // Compared as a prefix only; see the check in the test body.
    std::string last;                   // the last line of `boogie` (its start)
    // Each must be found followed by a newline, so it has to end a line of the log but may have
    // text before it.
    std::vector<std::string> has = {};  // lines `boogie` holds
    // Checked with `exists` after the run, whatever its status.
    std::vector<const char*> absent = {};  // files the run must not leave
};

// Value-parameterized fixture with no state of its own; every row gets a fresh `Case`.
class InputMeaning : public ::testing::TestWithParam<Meaning> {};

TEST_P(InputMeaning, RefusedOrRunAsBefore) {
    const Meaning& m = GetParam();
    Case c;
    // Subdirectories are skipped; only regular files are copied, and the copied control is
    // overwritten below.
    for (const auto& entry : std::filesystem::directory_iterator(kExamples / m.example))
        if (entry.is_regular_file()) c.file(entry.path().filename().string(), readFile(entry.path()));
    // Read again from the source tree, not from the case, so the edits always start from the
    // unchanged example text.
    std::string control = readFile(kExamples / m.example / "control");
    for (const Edit& e : m.edits) {
        // Only the first occurrence is changed; for example, kShortFlume turns the first "K 1 2000
        // 20" into "K 1 3 20".
        const std::size_t at = control.find(e.first);
        // Stops the row if the text is missing, so an example whose control no longer holds it
        // fails here rather than running unedited.
        ASSERT_NE(at, std::string::npos) << e.first;
        control.replace(at, e.first.size(), e.second);
    }
    // Written after the edits, so appended records such as "F 37 1.9" follow every original
    // record.
    c.file("control", control + m.extra);
    // Written after control, so a row that lists "control" among its files replaces the edited
    // control entirely, as the empty-control rows do.
    for (const auto& [name, text] : m.files) c.file(name, text());
    // A non-fatal check, so the log checks below still run and show the log when the status is
    // wrong.
    EXPECT_EQ(c.run(), m.status);
    const std::string log = c.boogie();
    // Only the start of the last log line is compared, cut to the length of `last`. A shorter last
    // line simply fails the comparison, so each row can fix the first words and let the rest vary.
    EXPECT_EQ(lastLineOf(log).substr(0, m.last.size()), m.last) << log;
    // On failure the missing line and the whole log are printed.
    for (const std::string& line : m.has) EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
    for (const char* f : m.absent) EXPECT_FALSE(c.exists(f)) << f;
}

// Short runs: three passes of the flow, two time steps.
const Edit kShortFlume{"K 1 2000 20", "K 1 3 20"};
// Shortens the transient runs to two time steps, as kShortFlume shortens the passes.
const Edit kShortSteps{"K 1 20 1000", "K 1 2 1000"};
const std::string kFlumeEnd = "Cont: ";  // the last pass line of the flume's passes under S's driver (F 37 1)
// Expected in a flume run that keeps kShortFlume's three passes and nothing else lets it converge.
const std::string kFlumeUnconverged = "No convergence after 3 passes, largest residual ";  // its own short run
// Expected end of sound sediment runs that are given no restart files.
const std::string kSedimentEnd = "Have not read from conres/fracres files ";
// Expected end of sound transient and quasi-steady runs.
const std::string kTransientEnd = "Total change in bed levels: ";
// Expected end of sound waterquality runs.
const std::string kQualityEnd = "Relaxation: ";

// The sediment example's restart files (21 x 5 x 6 grid lines, two size classes).
double cell(int l, int, int, int) { return l == 0 ? 3e-4 : 1.5e-4; }
// Returns a value chosen by its second argument only: 0.001 for 0, 0.3 for 1 and 0.7 for anything
// else.
double column(int, int l, int, int) { return l == 0 ? 0.001 : l == 1 ? 0.3 : 0.7; }

// `text` with the line that begins with `start` replaced by `line`.
std::string withLine(std::string text, const std::string& start, const std::string& line) {
    // Searching for the newline plus `start` matches only at the start of a line, and never the
    // first line; the +1 steps past that newline.
    const std::size_t at = text.find("\n" + start) + 1;
    // Replaces up to, not including, the next newline, so the line keeps its ending.
    text.replace(at, text.find('\n', at) - at, line);
    // `text` is taken by value, so each caller gets a changed copy.
    return text;
}
// A conres text for the 21 x 5 x 6 grid whose line for cell 3 2 4 is replaced; rows pass that
// cell's indices followed by its values, such as "3 2 4 5 1 1".
std::string conres(const std::string& line) { return withLine(compresText(21, 5, 6, 3, cell), "3 2 4 ", line); }
// A fracres text whose line for column 3 2 is replaced; the rows set one value out of range or the
// first value large.
std::string fracres(const std::string& line) { return withLine(fracresText(21, 5, 2, column), "3 2 ", line); }

// The quasi-steady example with `classes` size classes of equal shares.
std::vector<Edit> sizeClasses(int classes) {
    std::string sizes, shares, loads;
    for (int l = 1; l <= classes; ++l) {
        // The grain size falls with the class number; `to_string` prints six decimals, so class 20
        // gives "0.000100" and class 19 gives "0.000105", all above 0.
        sizes += "S " + std::to_string(l) + " " + std::to_string(0.002 / l) + " 0.01\n";
        // Equal shares: 20 classes give "0.050000" each.
        shares += "N 0 " + std::to_string(l) + " " + std::to_string(1.0 / classes) + "\n";
        loads += "I " + std::to_string(l) + " 0.1\n";
    }
    // The old texts must match the quasisteady control exactly, newlines included. G 1 takes the
    // class count, so 20 meets the refusal row and 19 the sound one; kShortFlume comes last.
    return {{"G 1 21 5 6 2", "G 1 21 5 6 " + std::to_string(classes)},
            {"S 1 0.001 0.1\nS 2 0.0002 0.02\n", sizes},
            {"N 0 1 0.3\nN 0 2 0.7\n", shares},
            {"I 1 0.5\nI 2 2.0\n", loads},
            kShortFlume};
}

// A series of J records whose second has the time step `step`.
std::string jSeries(int step) {
    return "J 0 1.0 1.0 -1 -1 60 0.0001 0.0002\nJ 1200 1.0 1.0 -1 -1 " + std::to_string(step) + " 0.0001 0.0002\n";
}

const std::string kTimei = "I 0 1.0 1.0 -1 -1 0.0001 0.0002\nI 1200 1.0 1.0 -1 -1 0.0001 0.0002\n";

// Each row's `name` becomes its test name, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, InputMeaning,
    ::testing::Values(
        // 1. An integer field takes an integer.
        Meaning{"F_37_fraction", "flume", {kShortFlume}, "F 37 1.9\n", {}, 1,
                "Input error for F 37 in control: 1.9 is not an integer"},
        Meaning{"F_37_overflow", "flume", {kShortFlume}, "F 37 1e400\n", {}, 1,
                "Input error for F 37 in control: 1e400 is not an integer"},
        Meaning{"F_37_integer", "flume", {kShortFlume}, "F 37 1\n", {}, 0, kFlumeEnd},
        Meaning{"S_class_fraction", "sediment", {kShortFlume, {"S 1 0.001", "S 1.5 0.001"}}, "", {}, 1,
                "Input error for S in control: 1.5 is not an integer"},
        Meaning{"S_with_a_unit_behind", "sediment", {kShortFlume, {"S 1 0.001 0.1", "S 1 0.001 0.1 m/s"}}, "", {}, 0,
                kSedimentEnd},
        Meaning{"G_1_classes_fraction", "sediment", {kShortFlume, {"G 1 21 5 6 2", "G 1 21 5 6 2.7"}}, "", {}, 1,
                "Input error for G 1 in control: 2.7 is not an integer"},
        Meaning{"K_1_fraction", "sediment", {{"K 1 2000 20", "K 1 3.5 20"}}, "", {}, 1,
                "Input error for K 1 in control: 3.5 is not an integer"},
        Meaning{"K_1_integer", "sediment", {kShortFlume}, "", {}, 0, kSedimentEnd},
        // 2. Values outside their physical range, where they are read.
        Meaning{"negative_inflow_load", "sediment", {kShortFlume, {"I 1 0.01", "I 1 -2.0"}}, "", {}, 1,
                "Input error for I in control: the load of class 1 is below 0"},
        Meaning{"inflow_load_0", "sediment", {kShortFlume, {"I 1 0.01", "I 1 0"}}, "", {}, 0, kSedimentEnd},
        Meaning{"N_share_above_1", "sediment", {kShortFlume, {"N 0 1 0.3", "N 0 1 1.3"}}, "", {}, 1,
                "Input error for N in control: the fraction 1.3 of class 1 is outside 0 to 1"},
        Meaning{"F_26_of_2", "sediment", {kShortFlume}, "F 26 2\n", {}, 1, "F 26: number 1 of 1 (2) is outside 0 to 1"},
        Meaning{"F_26_of_1", "sediment", {kShortFlume}, "F 26 1\n", {}, 0, kSedimentEnd},
        Meaning{"fall_velocity_0_a_wash_load", "sediment", {kShortFlume, {"S 2 0.0002 0.02", "S 2 0.0002 0"}}, "",
                {}, 0, kSedimentEnd},
        Meaning{"negative_timei_concentration", "transient", {kShortSteps}, "",
                {{"timei", "I 0 1.0 1.0 -1 -1 -0.5 0.0002\nI 1200 1.0 1.0 -1 -1 0.0001 0.0002\n"}}, 1,
                "The faulty data set: I on line 1 of timei",
                {"Sediment concentration outside 0 to 1 on I or J data set"}},
        Meaning{"timei_concentrations_in_range", "transient", {kShortSteps}, "", {{"timei", kTimei}}, 0,
                kTransientEnd},
        Meaning{"conres_concentration_of_5", "sediment", {kShortFlume}, "", {{"conres", [] { return conres("3 2 4 5 1 1"); }}},
                -7, "Error, restart file 'conres', cell 3 2 4: 5 is outside 0 to 1 (a volume concentration)"},
        Meaning{"conres_in_range", "sediment", {kShortFlume}, "", {{"conres", [] { return conres("3 2 4 0.5 0.25 0.25"); }}},
                0, "Have read from conres/fracres files "},
        Meaning{"fracres_fraction_of_1_5", "sediment", {kShortFlume}, "",
                {{"fracres", [] { return fracres("3 2 0.001 1.5 0.7 0.001 0.3 0.7"); }}}, -7,
                "Error, restart file 'fracres', column 3 2: 1.5 is outside 0 to 1 (a volume fraction)"},
        Meaning{"fracres_thick_layer", "sediment", {kShortFlume}, "", {{"fracres", [] { return fracres("3 2 5 0.3 0.7 0.001 0.3 0.7"); }}},
                0, "Have read from conres/fracres files "},
        Meaning{"G_17_component_minus_1", "waterquality", {kShortFlume, {"G 17 1 1 2 5 2 6 0", "G 17 1 1 2 5 2 6 -1"}},
                "", {}, 1, "Input error for G 17/G 18 in control: component -1 of box 1 does not exist (F 50: 1)"},
        Meaning{"G_17_component_beyond_F_50", "waterquality", {kShortFlume, {"G 17 1 1 2 5 2 6 0", "G 17 1 1 2 5 2 6 1"}},
                "", {}, 1, "Input error for G 17/G 18 in control: component 1 of box 1 does not exist (F 50: 1)"},
        Meaning{"Q_component_beyond_F_50", "waterquality", {kShortFlume, {"Q 2 0 0", "Q 2 1 0"}}, "", {}, 1,
                "Input error for Q 2 1 in control: component 1 does not exist (F 50: 1)"},
        Meaning{"G_17_and_Q_of_component_0", "waterquality", {kShortFlume}, "", {}, 0, kQualityEnd},
        Meaning{"Q_type_without_reader", "waterquality", {kShortFlume}, "Q 99 0 0 -0.05\n", {}, 0, kQualityEnd,
                {"Data set Q 99 in control (component 0) has no reader: not used"}},
        // 3. A run string says what it runs.
        Meaning{"run_string_in_lower_case", "sediment", {{"F 2 WIM", "F 2 wism"}}, "", {}, 0,
                "No run letter in F 2 ('wism'): only the start-up ran"},
        Meaning{"run_string_of_digits", "sediment", {{"F 2 WIM", "F 2 1234"}}, "", {}, 0,
                "No run letter in F 2 ('1234'): only the start-up ran"},
        Meaning{"empty_run_string", "sediment", {{"F 2 WIM", "F 2"}}, "", {}, 0,
                "No run letter in F 2 (''): only the start-up ran"},
        Meaning{"run_letters_with_a_comment_behind", "sediment", {kShortFlume, {"F 2 WIM", "F 2 WIM  flow, sediment"}},
                "", {}, 0, kSedimentEnd},
        Meaning{"transient_without_sweeps", "transient", {kShortSteps}, "F 4 0.5 0 1e-5\n", {}, 1,
                "Error for F 4 in control: the transient morphology needs at least one sweep per time step, F 4 gives 0"},
        Meaning{"transient_with_negative_sweeps", "transient", {kShortSteps}, "F 4 0.5 -1 1e-5\n", {}, 1,
                "Error for F 4 in control: the transient morphology needs at least one sweep per time step, F 4 gives -1"},
        Meaning{"transient_with_one_sweep", "transient", {kShortSteps}, "F 4 0.5 1 1e-5\n", {}, 0, kTransientEnd},
        Meaning{"transient_without_inner_iterations", "transient",
                {kShortSteps, {"F 33 60 10", "F 33 60 0"}, {"F 2 WISM", "F 2 ISM"}}, "", {}, 1,
                "Error for F 33 in control: the transient morphology needs at least one inner flow iteration per time "
                "step, F 33 gives 0"},
        Meaning{"inner_iterations_unused_under_F_68_2", "transient",
                {kShortSteps, {"F 33 60 10", "F 33 60 0"}, {"F 2 WISM", "F 2 ISM"}}, "F 68 2\n", {}, 0, kTransientEnd},
        // 4. A data set without a reader is named; the run goes on.
        Meaning{"data_sets_without_reader", "flume", {kShortFlume}, "F 9999 1\nK 50 20 1000\nG 99 1\nK w 20 1000\n", {},
                0, kFlumeUnconverged,
                {"Data set F 9999 in control has no reader: not used", "Data set K 50 in control has no reader: not used",
                 "Data set G 99 in control has no reader: not used", "K without a number in control: not used"}},
        // 5. The limit of letter S before any letter runs: no file written.
        Meaning{"S_with_20_size_classes", "quasisteady", sizeClasses(20), "", {}, 1,
                "Error for G 1 in control: letter S takes at most 19 size classes with F 37 0, G 1 gives 20", {},
                {"result", "loggfil"}},
        Meaning{"S_with_19_size_classes", "quasisteady", sizeClasses(19), "", {}, 0, "Total change in bed levels: ",
                {" ***** In morphology **********"}},
        // 6. Messages that name the real fault.
        Meaning{"empty_control", "flume", {}, "", {{"control", ""}}, 1, "Error, file 'control' is empty"},
        Meaning{"control_without_G_1", "flume", {}, "", {{"control", "T only a title\nF 2 WM\n"}}, 1,
                "Error, no G 1 data set in control: the grid sizes are missing"},
        Meaning{"grain_size_0_of_class_1", "sediment", {kShortFlume, {"S 1 0.001", "S 1 0"}}, "", {}, 1,
                "Input error for S in control: the grain size of class 1 is 0"},
        Meaning{"grain_size_0_of_class_2", "sediment", {kShortFlume, {"S 2 0.0002", "S 2 0"}}, "", {}, 1,
                "Input error for S in control: the grain size of class 2 is 0"},
        Meaning{"N_class_beyond_G_1", "sediment", {kShortFlume}, "N 0 3 0.0\n", {}, 1,
                "Input error for N in control: size class 3 is beyond the 2 classes of G 1"},
        Meaning{"J_with_a_negative_time_step", "transient", {kShortSteps}, "", {{"timei", [] { return jSeries(-60); }}}, 1,
                "The faulty data set: J on line 2 of timei", {"Negative time step on J or M data set"}},
        Meaning{"J_with_a_time_step", "transient", {kShortSteps}, "", {{"timei", [] { return jSeries(60); }}}, 0, kTransientEnd},
        Meaning{"D_without_its_I", "transient", {kShortSteps}, "", {{"timei", kTimei + "D 5 1 2 3 4 5 6 7 8 9 10\n"}}, 1,
                "D records pair one for one with the I, J and M records in order: this one, D record 1, pairs "
                "with I on line 1 of timei at 0 s",
                {"Time on D data set missing, or not the time of the I data set of its number",
                 "The faulty data set: D on line 3 of timei"}},
        Meaning{"compres_pre_read", "sediment", {kShortFlume}, "F 50 1\n",
                {{"compres.pre", [] { return compresText(21, 5, 6, 1, cell); }}}, 0, "Have read from compres.pre file ",
                {"Have not read from conres/fracres files "}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

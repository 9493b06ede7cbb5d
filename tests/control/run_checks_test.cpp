// The run string against the data sets its letters need, checked once
// `control` is read: letters I and S need the sizes of the size classes,
// letter S an I before it and, with a transient driver, a time step with a
// sweep and an inner flow iteration in it; letter Q needs a component and,
// for boxes with a time window, a time step; the flow letters W and D need a
// pass with an inner iteration in it.
#include <string>

#include "control/reader_fixture.h"

using namespace quird_test;

namespace {

const char* kNoI = "Error for F 2 in control: letter S needs letter I before it in the run string\n";
const char* kNoStep = "Error for F 33 in control: the transient morphology needs a time step above 1e-8 s\n";
const char* kNoComponent = "Error for F 50 in control: letter Q needs at least one component\n";
const char* kNoStepForWindow =
    "Error for F 33 in control: the time window of a G 18 box needs a time step above 1e-8 s\n";
const char* kNoSizes = "Error for S data set no. 1\n";
const char* kNoSweep =
    "Error for F 4 in control: the transient morphology needs at least one sweep per time step, F 4 gives 0\n";
const char* kNoInner =
    "Error for F 33 in control: the transient morphology needs at least one inner flow iteration per time step, F 33 "
    "gives 0\n";

struct RunCheck {
    const char* name;
    friend void PrintTo(const RunCheck& c, std::ostream* os) { *os << c.name; }
    std::string control;    // behind the grid data sets
    const char* refusal;    // the last line of the log; nullptr: the run goes on
    int code = 1;           // the exit code of the refusal
};

class RunStringCheck : public ReaderTest, public ::testing::WithParamInterface<RunCheck> {};

TEST_P(RunStringCheck, RefusesWhatCannotMeanAnything) {
    const RunCheck& c = GetParam();
    ASSERT_EQ(read(c.control), kNoExit) << boogie();
    const std::string before = boogie();
    EXPECT_EQ(exitCodeOf(checkRunString), c.refusal ? c.code : kNoExit);
    EXPECT_EQ(boogie(), before + (c.refusal ? c.refusal : ""));
}

const std::string kBox = "F 50 1\nG 17 1 1 2 4 2 4 0 1.0\n";
// The sizes of both size classes of the grid data sets.
const std::string kSizes = "S 1 0.001 0.1\nS 2 0.0002 0.02\n";

INSTANTIATE_TEST_SUITE_P(
    Table, RunStringCheck,
    ::testing::Values(
        RunCheck{"S_without_I", "F 2 WSM\n", kNoI},
        RunCheck{"S_before_I", "F 2 WSIM\n", kNoI},
        RunCheck{"I_then_S", "F 2 WISM\n" + kSizes, nullptr},
        RunCheck{"S_behind_A_never_runs", "F 2 WAS\n", nullptr},
        RunCheck{"S_behind_the_tenth_character_never_runs", "F 2 WWWWWWWWWS\n", nullptr},
        RunCheck{"lower_case_s_is_no_letter", "F 2 Ws\n", nullptr},
        RunCheck{"transient_driver_without_time_step", "F 2 WIS\nF 37 1\n" + kSizes, kNoStep},
        RunCheck{"bed_layer_driver_without_time_step", "F 2 WIS\nF 37 2\n" + kSizes, kNoStep},
        RunCheck{"time_step_of_1e-8_is_steady", "F 2 WIS\nF 37 1\nF 33 1e-8 1\n" + kSizes, kNoStep},
        RunCheck{"transient_driver_with_F_33", "F 2 WIS\nF 37 1\nF 33 60 1\n" + kSizes, nullptr},
        RunCheck{"transient_driver_with_F_17", "F 2 WIS\nF 37 2\nF 17 60\n" + kSizes, nullptr},
        RunCheck{"quasi_steady_driver_needs_no_time_step", "F 2 WIS\nF 37 0\n" + kSizes, nullptr},
        RunCheck{"transient_driver_without_S", "F 2 W\nF 37 1\n", nullptr},
        RunCheck{"S_without_I_named_before_the_time_step", "F 2 WS\nF 37 1\n", kNoI},
        RunCheck{"I_without_sizes", "F 2 WIM\n", kNoSizes, -5},
        RunCheck{"I_then_S_without_sizes", "F 2 WIS\n", kNoSizes, -5},
        RunCheck{"sizes_not_needed_without_I_and_S", "F 2 WM\n", nullptr},
        RunCheck{"Q_without_components", "F 2 WQ\n", kNoComponent},
        RunCheck{"Q_with_a_component", "F 2 WQ\n" + kBox, nullptr},
        RunCheck{"components_without_Q", "F 2 W\nF 50 0\n", nullptr},
        RunCheck{"Q_with_a_time_window_in_a_steady_run", "F 2 WQ\n" + kBox + "G 18 2 3 2 3 2 3 0 1.0 100 200\n",
                 kNoStepForWindow},
        RunCheck{"Q_with_an_end_time_only", "F 2 WQ\n" + kBox + "G 18 2 3 2 3 2 3 0 1.0 0 50\n", kNoStepForWindow},
        RunCheck{"Q_with_a_time_window_in_a_transient_run",
                 "F 2 WQ\nF 33 10 1\n" + kBox + "G 18 2 3 2 3 2 3 0 1.0 100 200\n", nullptr},
        RunCheck{"G_18_without_times_acts_throughout", "F 2 WQ\n" + kBox + "G 18 2 3 2 3 2 3 0 1.0\n", nullptr},
        // The transient drivers: at least one sweep of the concentrations and
        // one inner flow iteration per time step, unless F 68 holds the flow.
        RunCheck{"transient_driver_without_sweeps", "F 2 WIS\nF 37 1\nF 33 60 1\nF 4 0.5 0 1e-5\n" + kSizes, kNoSweep},
        RunCheck{"bed_layer_driver_with_negative_sweeps", "F 2 WIS\nF 37 2\nF 33 60 1\nF 4 0.5 -1 1e-5\n" + kSizes,
                 "Error for F 4 in control: the transient morphology needs at least one sweep per time step, F 4 gives "
                 "-1\n"},
        RunCheck{"transient_driver_with_one_sweep", "F 2 WIS\nF 37 1\nF 33 60 1\nF 4 0.5 1 1e-5\n" + kSizes, nullptr},
        RunCheck{"quasi_steady_driver_sweeps_are_its_own", "F 2 WIS\nF 4 0.5 0 1e-5\n" + kSizes, nullptr},
        // (without a W, which needs an inner iteration of its own)
        RunCheck{"transient_driver_without_inner_iterations", "F 2 IS\nF 37 1\nF 33 60 0\n" + kSizes, kNoInner},
        RunCheck{"inner_iterations_unused_where_F_68_holds_the_flow", "F 2 IS\nF 37 1\nF 33 60 0\nF 68 2\n" + kSizes,
                 nullptr},
        RunCheck{"inner_iterations_needed_under_other_F_68", "F 2 IS\nF 37 2\nF 33 60 0\nF 68 1\n" + kSizes, kNoInner},
        // The flow letters: a pass, and an inner iteration in it, steady or
        // transient, whatever the letter S of the run needs.
        RunCheck{"W_without_passes", "F 2 WM\nK 1 0 20\n",
                 "Error for K 1 in control: letter W needs at least one pass, K 1 gives 0\n"},
        RunCheck{"D_without_passes", "F 2 D\nF 44 1\nK 1 0 20\n",
                 "Error for K 1 in control: letter D needs at least one pass, K 1 gives 0\n"},
        RunCheck{"W_with_one_pass", "F 2 WM\nK 1 1 20\n", nullptr},
        RunCheck{"transient_W_without_inner_iterations", "F 2 WM\nF 33 10 0\n",
                 "Error for F 33 in control: letter W needs at least one inner iteration per pass, F 33 gives 0\n"},
        RunCheck{"steady_W_without_inner_iterations", "F 2 WM\nF 33 1e-20 0\n",
                 "Error for F 33 in control: letter W needs at least one inner iteration per pass, F 33 gives 0\n"},
        RunCheck{"W_without_inner_iterations_under_F_68_2", "F 2 WIS\nF 37 1\nF 33 60 0\nF 68 2\n" + kSizes,
                 "Error for F 33 in control: letter W needs at least one inner iteration per pass, F 33 gives 0\n"},
        RunCheck{"no_passes_without_a_flow_letter", "F 2 IS\nF 37 1\nF 33 60 1\nK 1 0 20\n" + kSizes, nullptr}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

}  // namespace

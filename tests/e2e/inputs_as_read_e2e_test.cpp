// Inputs the engine takes as they are meant, run by the real `quird` on the
// bundled examples, each beside the case it must still refuse: a comment word
// that begins with L, a W 1 too slow for the flow solver where no letter
// solves the flow, a restart with new discharges, grid files of another grid,
// the table of openings full, and a flow still forming at its pass limit.
// Each row gives the status and the last line of `boogie`.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

std::string example(const std::string& name, const std::string& file) {
    return readFile(fs::path(QUIRD_SOURCE_DIR) / "examples" / name / file);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The control of example `name`, each line that begins with one of `from`
// replaced by its `to` (an empty `to` drops the line), `extra` behind it.
std::string edited(const std::string& name, const std::vector<std::pair<std::string, std::string>>& lines,
                   const std::string& extra = "") {
    std::istringstream in(example(name, "control"));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        bool replaced = false;
        for (const auto& [from, to] : lines)
            if (!replaced && line.rfind(from, 0) == 0) {
                if (!to.empty()) out += to + "\n";
                replaced = true;
            }
        if (!replaced) out += line + "\n";
    }
    return out + extra;
}

// The flume at discharge q (m3/s): both openings and W 1, writing `result`;
// `extra` lines behind it.
std::string flumeAt(double q, const std::string& run, const std::string& extra = "") {
    char opening[2][80], w1[40];
    std::snprintf(opening[0], sizeof opening[0], "G 7 0 1 2 5 2 6 0 0 %g 1.0 0.0 0.0", q);
    std::snprintf(opening[1], sizeof opening[1], "G 7 1 -1 2 5 2 6 0 0 %g 1.0 0.0 0.0", q);
    std::snprintf(w1, sizeof w1, "W 1 40.0 %g 0.5", q);
    return edited("flume", {{"F 2 ", "F 2 " + run},
                            {"F 48 ", "F 48 0"},
                            {"G 7 0 ", opening[0]},
                            {"G 7 1 ", opening[1]},
                            {"W 1 ", w1}},
                  extra);
}

// A `koosurf` of a grid of 31 x 7 nodes 5 m apart (the flume's are 21 x 5,
// 5 m by 0.5 m).
std::string otherGridKoosurf() {
    std::string s;
    char line[100];
    for (int i = 1; i <= 31; ++i)
        for (int j = 1; j <= 7; ++j) {
            std::snprintf(line, sizeof line, "%d %d %g %g 0.02 0.5\n", i, j, 5.0 * (i - 1), 5.0 * (j - 1));
            s += line;
        }
    return s;
}

struct InputCase {
    const char* name;
    friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
    // Fills the folder (a run before the one checked included).
    std::function<void(Case&)> prepare;
    int status;
    std::string lastLine;
    std::string logHas = {};    // a part of `boogie`
    std::string logLacks = {};  // a part `boogie` must not hold
};

class InputsAsRead : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputsAsRead, RunOrAreRefusedWithTheirLastLine) {
    const InputCase& p = GetParam();
    Case c;
    p.prepare(c);
    EXPECT_EQ(c.run(), p.status) << c.boogie();
    const std::string log = c.boogie();
    EXPECT_EQ(lastLineOf(log), p.lastLine) << log;
    if (!p.logHas.empty()) {
        EXPECT_TRUE(has(log, p.logHas)) << log;
    }
    if (!p.logLacks.empty()) {
        EXPECT_FALSE(has(log, p.logLacks)) << log;
    }
}

// The sediment flume without openings at a discharge and level that give
// the start-up too slow a flow for the flow solver.
void slowSediment(Case& c, const std::string& run) {
    c.file("control", edited("sediment", {{"F 2 ", "F 2 " + run}, {"G 7 ", ""}, {"W 1 ", "W 1 40.0 0.01 5.0"}}))
        .file("koordina", example("sediment", "koordina"));
}

// The flume run at 1 m3/s, then continued from its `result` at `q`, in 3-D
// or depth-averaged (`extra` "F 44 1").
void restartAt(Case& c, double q, const std::string& extra = "") {
    c.file("control", flumeAt(1.0, "WM", extra)).file("koordina", example("flume", "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    c.file("control", flumeAt(q, "RWM", extra));
}

// The flume's start-up writes its own koosurf and xcyc; the run reads them
// back by letter X, the koosurf replaced by `koosurf` where it is given.
void gridFiles(Case& c, const std::string& koosurf) {
    c.file("control", edited("flume", {{"F 2 ", "F 2 M"}})).file("koordina", example("flume", "koordina"));
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    c.file("control", edited("flume", {{"F 2 ", "F 2 XA"}}));
    if (!koosurf.empty()) c.file("koosurf", koosurf);
}

const std::string kLWarning =
    "Warning, L: the word 'Left' on line 11 (W 1 40.0 1.0 0.5 Left bank) is free text, not the data set L: passed "
    "over\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, InputsAsRead,
    ::testing::Values(
        // A word that begins with L: L takes no count there and reads no level.
        InputCase{"L_word_in_a_comment",
                  [](Case& c) {
                      c.file("control", edited("flume", {{"W 1 ", "W 1 40.0 1.0 0.5 Left bank"}},
                                               "reach: Level and Length as measured\n"))
                          .file("koordina", example("flume", "koordina"));
                  },
                  0, "Solution converged", kLWarning},
        // ... while a word that begins with S is still refused.
        InputCase{"S_word_in_a_comment",
                  [](Case& c) {
                      c.file("control", edited("flume", {{"F 2 ", "F 2 A"}, {"W 1 ", "W 1 40.0 1.0 0.5 Sohle"}}))
                          .file("koordina", example("flume", "koordina"));
                  },
                  1,
                  "The S of 'Sohle' begins the data set S: free text avoids the capitals F, G, H, I, K, L, N, P, Q, "
                  "S, T, W and B"},
        // Too slow a W 1: the letters that take the start-up flow run on it;
        // W, which solves the flow, is refused.
        InputCase{"slow_W1_sediment_on_the_start_up_flow", [](Case& c) { slowSediment(c, "IM"); }, 0,
                  "Have not read from conres/fracres files "},
        InputCase{"slow_W1_quality_on_the_start_up_flow",
                  [](Case& c) {
                      c.file("control", edited("waterquality", {{"F 2 ", "F 2 QM"}, {"W 1 ", "W 1 40.0 0.01 5.0"}}))
                          .file("koordina", example("waterquality", "koordina"));
                  },
                  0, "File 'innflow' not used      "},
        InputCase{"slow_W1_refused_where_W_solves_the_flow", [](Case& c) { slowSediment(c, "WIM"); }, 1,
                  "Input error for W 1 in control: the discharge 0.01 m3/s at the downstream level 5 m gives the "
                  "start-up too slow a flow for the flow solver to resolve (NormResidual(6) = 4.528916e-12 is below "
                  "1e-10)"},
        InputCase{"slow_W1_refused_where_a_transient_S_solves_the_flow",
                  [](Case& c) {
                      const std::string control =
                          edited("transient", {{"F 2 ", "F 2 ISM"}, {"G 7 ", ""}, {"W 1 ", "W 1 40.0 0.01 5.0"}});
                      c.file("control", control).file("koordina", example("transient", "koordina"));
                  },
                  1,
                  "Input error for W 1 in control: the discharge 0.01 m3/s at the downstream level 5 m gives the "
                  "start-up too slow a flow for the flow solver to resolve (NormResidual(6) = 4.528916e-12 is below "
                  "1e-10)"},
        // A restart takes the discharges of control; the same discharges
        // leave the openings as read.
        InputCase{"restart_at_a_new_discharge", [](Case& c) { restartAt(c, 2.0); }, 0, "Solution converged",
                  "Opening 1 (G 7): the read flow carries 1 m3/s through it, G 7 gives 2 m3/s: its cells take the "
                  "discharge of G 7\nOpening 2 (G 7): the read flow carries 1 m3/s through it, G 7 gives 2 m3/s"},
        InputCase{"restart_of_the_depth_averaged_flow_at_a_new_discharge",
                  [](Case& c) { restartAt(c, 2.0, "F 44 1\n"); }, 0, "Solution converged",
                  "Opening 2 (G 7): the read flow carries 1 m3/s through it, G 7 gives 2 m3/s"},
        InputCase{"restart_at_the_same_discharge", [](Case& c) { restartAt(c, 1.0); }, 0, "Solution converged", "",
                  "(G 7): the read flow carries"},
        // koosurf and xcyc of one grid are taken; a koosurf of another grid
        // beside the run's xcyc is refused, its records outside the grid
        // still named as passed over.
        InputCase{"grid_files_of_the_run", [](Case& c) { gridFiles(c, ""); }, 0, "Reading data from xcyc"},
        InputCase{"koosurf_of_another_grid", [](Case& c) { gridFiles(c, otherGridKoosurf()); }, -1,
                  "Line 2 (node 1 2 is at x 0, y 5, xcyc puts it at x 0, y 0.5: a file of another grid): 1 2 0 5 0.02 "
                  "0.5",
                  "Warning, koosurf: 85 records outside the nodes i 1 to 22, j 1 to 6 passed over"},
        // The table of openings holds 19.
        InputCase{"twentieth_opening",
                  [](Case& c) {
                      std::string openings;
                      for (int n = 0; n < 20; ++n) openings += "G 7 0 1 2 2 2 2 0 0 0.1 1.0 0.0 0.0\n";
                      c.file("control", edited("flume", {{"F 2 ", "F 2 A"}}, openings))
                          .file("koordina", example("flume", "koordina"));
                  },
                  1, "opening 20 does not fit, the table holds 19 openings",
                  "Input error for G 7 in control\nData sets must not exceed 19\n"},
        // A flow still forming at its pass limit, right after a surface update.
        InputCase{"pass_limit_after_a_surface_update",
                  [](Case& c) {
                      c.file("control", edited("channel2d", {{"K 1 ", "K 1 30 30"}}))
                          .file("koordina", example("channel2d", "koordina"));
                  },
                  3,
                  "Run ended after a numerical failure: Error, the flow through cross-section i = 2 carries 594097.1 of "
                  "30000.0 kg/s",
                  "Error, the flow through cross-section i = 2 carries 594097.1 of 30000.0 kg/s: the flow was still "
                  "forming at the pass limit, 30 passes (K 1's first value); give it more passes\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

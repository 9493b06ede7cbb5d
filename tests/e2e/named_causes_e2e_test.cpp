// Runs whose input is sound or refused, through the real `quird` in copies of
// the examples: each ends with its status and writes the lines that name
// what happened. A grid file of another plan is refused whether `xcyc` lies
// beside it or not; a timei record out of order or off its pair names the
// record it stands against; water quality run through time on a flow that
// no letter solved says so; the outlet face of `result` under the
// depth-averaged transient surface is what left in the last step; the
// runs the README states of the transient free surface end as it says; a
// steady flow on a grid of blocks with boxes converges, and a zero centre
// coefficient there names what helps.
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/controls.h"
#include "support/outputs.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExamples = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples";

using Edit = std::pair<std::string, std::string>;  // the first line that begins with `first` becomes `second`

// The example's files with its control edited and lines appended.
void copyExample(Case& c, const std::string& example, const std::vector<Edit>& edits, const std::string& extra) {
    for (const auto& entry : std::filesystem::directory_iterator(kExamples / example))
        if (entry.is_regular_file()) c.file(entry.path().filename().string(), readFile(entry.path()));
    std::string control = readFile(kExamples / example / "control");
    for (const Edit& e : edits) {
        const std::size_t at = control.rfind("\n" + e.first) + 1;
        ASSERT_NE(at, 0u) << e.first;
        control.replace(at, control.find('\n', at) - at, e.second);
    }
    c.file("control", control + extra);
}

// The grid files that the start-up of an example writes (letter M alone).
std::map<std::string, std::string> startupGridFiles(const std::string& example) {
    Case c;
    copyExample(c, example, {{"F 2 ", "F 2 M"}}, "");
    EXPECT_EQ(c.run(), kNormalEnd);
    return {{"koosurf", c.read("koosurf")}, {"xcyc", c.read("xcyc")}};
}

// `koosurf` with every x doubled.
std::string doubledX(const std::string& koosurf) {
    std::istringstream in(koosurf);
    std::ostringstream out;
    int i, j;
    double x, y, bed, top;
    while (in >> i >> j >> x >> y >> bed >> top)
        out << i << ' ' << j << ' ' << 2.0 * x << ' ' << y << ' ' << bed << ' ' << top << '\n';
    return out.str();
}

struct Said {
    const char* name;
    friend void PrintTo(const Said& s, std::ostream* os) { *os << s.name; }
    const char* example;
    std::vector<Edit> edits;  // of its control
    std::string extra;        // appended to its control
    std::function<std::map<std::string, std::string>()> files;  // written beside it (a missing text: removed)
    int status;
    std::vector<std::string> lines;       // lines of `boogie`, each the start of a line
    std::vector<std::string> absent = {};  // texts `boogie` does not hold
    std::function<void(const Case&)> check = nullptr;
};

class NamedCauses : public ::testing::TestWithParam<Said> {};

TEST_P(NamedCauses, StatusAndLines) {
    const Said& s = GetParam();
    Case c;
    copyExample(c, s.example, s.edits, s.extra);
    if (s.files)
        for (const auto& [name, text] : s.files()) {
            if (text.empty())
                std::filesystem::remove(c.dir() / name);
            else
                c.file(name, text);
        }
    EXPECT_EQ(c.run(), s.status);
    const std::string log = c.boogie();
    for (const std::string& line : s.lines) EXPECT_NE(log.find("\n" + line), std::string::npos) << line << "\n" << log;
    for (const std::string& text : s.absent) EXPECT_EQ(log.find(text), std::string::npos) << text;
    if (s.check) s.check(c);
}

const std::string kFlumeKoosurfMoved =
    "Line 6 (node 2 1 is at x 2, y 0, the run's grid puts it at x 1, y 0: a file of another grid): 2 1 2 0 ";
const std::string kChannelKoosurfOnTheFlume =
    "Line 2 (node 1 2 is at x 0, y 5, the run's grid puts it at x 0, y 0.5: a file of another grid): 1 2 0 5 ";
const std::string kTimeiSteps = "F 33 1 1\n";
const std::string kDischarges = " 1.0 1.0 0 0 0 0 0 0 0 0\n";

// The outlet face that `result` writes and the last step's Flux2 (kg/s).
void outletFaceIsWhatLeft(const Case& c) {
    const std::vector<EndFaces> faces = loggedEndFaces(c.boogie());
    ASSERT_FALSE(faces.empty());
    std::map<int, double> sections;
    for (const ResultCell& r : resultCells(c.read("result")))
        if (r.k == 0) sections[r.i] += r.v[6];
    const int outlet = sections.rbegin()->first - 1;  // the last slot is the ghost row
    EXPECT_NEAR(sections.at(outlet), faces.back().out, 0.01) << "outlet face " << outlet;
    EXPECT_GT(std::fabs(sections.at(outlet) - 35000.0), 100.0);  // not the discharge of the opening
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedCauses,
    ::testing::Values(
        // A koosurf of another plan: refused alone as beside an xcyc.
        Said{"koosurf_alone_of_a_longer_flume", "flume", {{"F 2 ", "F 2 XWM"}, {"K 1 ", "K 1 3 20"}}, "",
             [] {
                 auto f = startupGridFiles("flume");
                 return std::map<std::string, std::string>{{"koosurf", doubledX(f["koosurf"])}, {"xcyc", ""}};
             },
             -1, {"Error, grid file 'koosurf' does not match the grid", kFlumeKoosurfMoved}},
        Said{"koosurf_of_a_longer_flume_beside_its_xcyc", "flume", {{"F 2 ", "F 2 XWM"}, {"K 1 ", "K 1 3 20"}}, "",
             [] {
                 auto f = startupGridFiles("flume");
                 f["koosurf"] = doubledX(f["koosurf"]);
                 return f;
             },
             -1, {"Line 6 (node 2 1 is at x 2, y 0, xcyc puts it at x 1, y 0: a file of another grid)"}},
        Said{"koosurf_alone_of_the_flume", "flume", {{"F 2 ", "F 2 XWM"}, {"K 1 ", "K 1 3 20"}}, "",
             [] {
                 auto f = startupGridFiles("flume");
                 return std::map<std::string, std::string>{{"koosurf", f["koosurf"]}, {"xcyc", ""}};
             },
             kNormalEnd, {"Have used file 'koosurf'", "No convergence after 3 passes"},
             {"does not match"}},
        Said{"koosurf_alone_of_a_larger_grid_by_F_7_X", "flume", {{"F 2 ", "F 2 WM"}, {"K 1 ", "K 1 3 20"}}, "F 7 X\n",
             [] {
                 return std::map<std::string, std::string>{{"koosurf", startupGridFiles("channel2d")["koosurf"]}};
             },
             -1,
             {"Warning, koosurf: 85 records outside the nodes i 1 to 22, j 1 to 6 passed over",
              "Error, grid file 'koosurf' does not match the grid", kChannelKoosurfOnTheFlume}},
        // timei: D records pair with the entries in order, M counted; one time order.
        Said{"D_records_beside_M_records", "flume", {{"K 1 ", "K 1 3 20"}}, kTimeiSteps,
             [] {
                 return std::map<std::string, std::string>{
                     {"timei", "I 0 1.0 -1 -1 -1\nM 5 1 0.0\nD 0" + kDischarges + "I 10 1.0 -1 -1 -1\nM 20 1 0.0\nD 10" +
                                   kDischarges}};
             },
             1,
             {"Error in timei file: Time on D data set missing, or not the time of the I data set of its number",
              "The faulty data set: D on line 6 of timei",
              "D records pair one for one with the I, J and M records in order: this one, D record 2, pairs with M on "
              "line 2 of timei at 5 s"}},
        Said{"M_records_behind_a_later_I", "flume", {{"K 1 ", "K 1 3 20"}}, kTimeiSteps,
             [] {
                 return std::map<std::string, std::string>{
                     {"timei", "I 0 1.0 -1 -1 -1\nI 600 1.0 -1 -1 -1\nM 0 1 1.0\nM 600 1 1.0\n"}};
             },
             1,
             {"Error in timei file: Time on I data set lower than the time on the previous data set",
              "The faulty data set: M on line 3 of timei",
              "The I, J and M records of timei stand in one time order: the record before it, I on line 2 of timei at "
              "600 s, is later"}},
        // Components through time on the start-up flow, and on a solved one.
        Said{"components_in_time_on_the_startup_flow", "waterquality",
             {{"F 2 ", "F 2 QM"}, {"F 33 ", "F 33 10 20"}, {"K 1 ", "K 1 20 20"}, {"Q 2 ", ""}}, "", nullptr, kNormalEnd,
             {"Warning, Q: the components run through time on the start-up flow, which no letter before Q solves"}},
        Said{"components_in_time_on_a_solved_flow", "waterquality",
             {{"F 33 ", "F 33 10 20"}, {"K 1 ", "K 1 20 20"}}, "", nullptr, kNormalEnd, {"Started components"},
             {"Warning, Q"}},
        // The outlet face under the depth-averaged transient surface, ten steps
        // from the start-up with a side inflow beside the ends.
        Said{"outlet_face_of_the_transient_plane", "transient2d",
             {{"F 2 ", "F 2 WM"}, {"F 33 ", "F 33 2 5"}, {"K 1 ", "K 1 10 100000"}},
             "F 48 0\nF 36 1\nG 7 0 1 2 7 2 6 0 0 30.0 1 0 0\nG 7 0 2 10 12 2 6 0 0 5.0 0 1 0\n"
             "G 7 1 -1 2 7 2 6 0 1 35.0 1 0 0\n",
             [] {
                 return std::map<std::string, std::string>{
                     {"timei", "I 0 30.0 -1 -1 -1 0.0012\nI 20 45.0 -1 -1 -1 0.0012\n"}};
             },
             kNormalEnd, {"Flux1o = "}, {}, outletFaceIsWhatLeft},
        // The README's transient free surface: without a time step the
        // columns store nothing and the run ends 3 on both roads.
        Said{"transient_surface_without_a_time_step_3d", "flume", {{"F 2 ", "F 2 WM"}}, "F 36 1\n", nullptr, 3,
             {"F 36 1 (the transient free surface) keeps continuity by moving the surface in time steps",
              "Run ended after a numerical failure: Error in continuity"}},
        Said{"transient_surface_without_a_time_step_depth_averaged", "channel2d", {{"F 2 ", "F 2 WM"}}, "F 36 1\n",
             nullptr, 3,
             {"F 36 1 (the transient free surface) keeps continuity by moving the surface in time steps",
              "Run ended after a numerical failure: Error in continuity"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A run continued under the transient free surface takes X R: channel2d
// converged, then 300 steps of 2 s at its discharge ends within 2.3 mm of
// its steady surface with X R. R alone, whose field of the moved surface
// stands on the start-up's, says so at the start and fills from there: the
// fill's backwater turned the flow back at the outlet, whose discharge the
// series leaves free, and the run ended 3 at step 85 ("zero flux out"); the
// outlet is closed for those steps and the run goes on.
TEST(NamedCausesContinued, MovingSurfaceGoesOnWithXR) {
    Case c;
    copyExample(c, "channel2d", {{"F 2 ", "F 2 WM"}}, "F 48 0\n");
    ASSERT_EQ(c.run(), kNormalEnd);
    ASSERT_EQ(lastLineOf(c.boogie()), "Solution converged");
    const std::string steady = c.read("koosurf"), result = c.read("result");
    auto top = [](const std::string& koosurf) {
        std::map<std::pair<int, int>, double> t;
        std::istringstream in(koosurf);
        int i, j;
        double x, y, bed, level;
        while (in >> i >> j >> x >> y >> bed >> level) t[{i, j}] = level;
        return t;
    };
    for (const char* letters : {"F 2 XRWM", "F 2 RWM"}) {
        Case run;
        copyExample(run, "channel2d", {{"F 2 ", letters}}, "F 48 0\nF 33 2 5\nF 36 1\nK 1 300 10\n");
        run.file("koosurf", steady).file("result", result).file("timei", "I 0 30 -1 -1 -1\nI 50000 30 -1 -1 -1\n");
        const int status = run.run();
        const std::string log = run.boogie();
        if (std::string(letters) == "F 2 RWM") {
            EXPECT_EQ(status, kNormalEnd) << lastLineOf(log);
            EXPECT_NE(log.find("Warning, F 2: R reads a flow without its surface"), std::string::npos);
            EXPECT_NE(log.find("the outlet was closed for the step"), std::string::npos);
            continue;
        }
        ASSERT_EQ(status, kNormalEnd) << lastLineOf(log);
        double worst = 0.0;
        const auto want = top(steady);
        for (const auto& [at, level] : top(run.read("koosurf"))) worst = std::max(worst, std::fabs(level - want.at(at)));
        EXPECT_LT(worst, 0.0024);
    }
}

}  // namespace

namespace {

// A T of two blocks (the main block, 23 node lines and 2 m wide, ends blind;
// the water turns through its side wall beside host columns 9 to 12 into the
// side block and leaves at its far end), steady, with a box at the wall of
// the side block by its entry.
std::string tWithSideBox(const std::string& extra) {
    return tOfTwoBlocksControl("K 1 12000 20\n") + "G 13 1 30 30 2 3 2 6\n" + extra;
}

}  // namespace

// With the velocities relaxed by 0.8 (K 3 given) the dead water of the
// blind end meets a zero centre coefficient; the line named F 7 E, whose
// check runs on a single block only (with it the run ends the same), and
// now names the relaxation.
TEST(NamedCausesOnBlocks, ZeroCentreNamesTheRelaxationOfTheVelocities) {
    Case run;
    run.file("control", tWithSideBox("K 3 0.8 0.8 0.8 0.2 0.5 0.5\n")).file("koordina", tOfTwoBlocksGrid());
    EXPECT_EQ(run.run(), 3);
    const std::string log = run.boogie();
    EXPECT_NE(log.find("\nError, wap(23,3,3) = 0.000000e+00\nThis error may be avoided by a smaller relaxation factor of "
                       "the velocities, the first of K 3 (such as 0.5); F 7 E does not act on a grid of blocks\n"),
              std::string::npos)
        << log.substr(log.size() > 600 ? log.size() - 600 : 0);
}

// Without K 3 the steady flow on a grid of blocks with boxes takes the
// relaxation that holds it, and says so: the T converges (its sections
// within 0.01 % of 350 kg/s, measured; boxes of types 0 to 3, at either
// wall of the side block, by its entry or halfway along, the same).
TEST(LongNamedCausesOnBlocks, SteadyTWithABoxConvergesWithoutK3) {
    Case run;
    run.file("control", tWithSideBox("")).file("koordina", tOfTwoBlocksGrid());
    ASSERT_EQ(run.run(), kNormalEnd);
    const std::string log = run.boogie();
    EXPECT_EQ(lastLineOf(log), "Solution converged");
    EXPECT_NE(log.find("The velocities of this steady flow on a grid of blocks with G 13 boxes are relaxed by 0.5, not by "
                       "K 3's default 0.8"),
              std::string::npos);
}

// Flow runs that follow their time, end where their input says and tell how
// they ended, run by the real `quird` on the bundled flume and channel: a
// rising discharge series through the 3-D and the depth-averaged flow, a
// depth-averaged run whose surface breaks the flow, a steady run that stops
// at its pass limit, and the inputs refused at the start beside their sound
// twins.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/testing.h"

using namespace quird_test;

namespace {

namespace fs = std::filesystem;
using Edit = std::pair<std::string, std::string>;

std::string exampleFile(const std::string& example, const std::string& name) {
    return readFile(fs::path(QUIRD_SOURCE_DIR) / "examples" / example / name);
}

// The example's control with each edit's first text replaced by its second
// (the first must stand in it) and `extra` appended; its koordina.
void fromExample(Case& c, const std::string& example, const std::vector<Edit>& edits, const std::string& extra) {
    std::string control = exampleFile(example, "control");
    for (const Edit& e : edits) {
        const std::size_t at = control.find(e.first);
        ASSERT_NE(at, std::string::npos) << e.first;
        control.replace(at, e.first.size(), e.second);
    }
    c.file("control", control + extra).file("koordina", exampleFile(example, "koordina"));
}

// The discharge (m3/s) through every i-face 1..xnumber of the result file
// (F 48 0): the face fluxes f1 of the cells j 2..ynumber, over the levels
// 2..znumber of the 3-D flow, or level 0, the plane of the depth-averaged
// flow. The file holds the boundary cells too (i, j, k up to n+1).
std::vector<double> sectionDischarges(const std::string& result, bool plane) {
    struct Row {
        int i, j, k;
        double f1;
    };
    std::vector<Row> rows;
    int I = 0, J = 0, K = 0;
    std::istringstream in(result);
    std::string line;
    while (std::getline(in, line)) {
        Row r;
        double v[7];
        if (std::sscanf(line.c_str(), "G %d %d %d %lf %lf %lf %lf %lf %lf %lf", &r.i, &r.j, &r.k, &v[0], &v[1], &v[2],
                        &v[3], &v[4], &v[5], &v[6]) != 10)
            continue;
        r.f1 = v[6];
        rows.push_back(r);
        I = std::max(I, r.i), J = std::max(J, r.j), K = std::max(K, r.k);
    }
    std::vector<double> q(std::max(I - 1, 0), 0.0);
    for (const Row& r : rows)
        if (r.i >= 1 && r.i <= I - 1 && r.j >= 2 && r.j <= J - 1 && (plane ? r.k == 0 : r.k >= 2 && r.k <= K - 1))
            q[r.i - 1] += r.f1 / 1000.0;
    return q;
}

// The first column of every line of `timeo`: the times of its lines.
std::vector<double> timeoTimes(const std::string& timeo) {
    std::vector<double> t;
    std::istringstream in(timeo);
    std::string line;
    while (std::getline(in, line)) t.push_back(std::stod(line));
    return t;
}

// The second column (the first probe) of every line of `timeo`.
std::vector<double> firstProbe(const std::string& timeo) {
    std::vector<double> v;
    std::istringstream in(timeo);
    std::string line;
    while (std::getline(in, line)) {
        double t, p;
        if (std::sscanf(line.c_str(), "%lf %lf", &t, &p) == 2) v.push_back(p);
    }
    return v;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void expectTimes(const std::string& timeo, double step, int steps) {
    const std::vector<double> t = timeoTimes(timeo);
    ASSERT_EQ(t.size(), static_cast<std::size_t>(steps)) << timeo;
    for (int n = 0; n < steps; ++n) EXPECT_NEAR(t[n], step * (n + 1), 1e-9) << n;
}

void expectSections(const std::string& result, bool plane, double q) {
    const std::vector<double> sections = sectionDischarges(result, plane);
    ASSERT_GT(sections.size(), 5u);
    for (std::size_t n = 0; n < sections.size(); ++n) EXPECT_NEAR(sections[n] / q, 1.0, 0.01) << "section " << n + 1;
}

// The node levels of the surface (the last column) of node line i in
// `koosurf` ("i j x y bed surface" a line).
std::vector<double> surfaceOfNodeLine(const std::string& koosurf, int i) {
    std::vector<double> levels;
    std::istringstream in(koosurf);
    std::string line;
    while (std::getline(in, line)) {
        int li, lj;
        double x, y, bed, surface;
        if (std::sscanf(line.c_str(), "%d %d %lf %lf %lf %lf", &li, &lj, &x, &y, &bed, &surface) == 6 && li == i)
            levels.push_back(surface);
    }
    return levels;
}

// ---------------------------------------------------------------------------
// The 3-D flume: 1 m3/s at its start, a series rising to 2 m3/s at 300 s,
// 10 s steps of 5 inner iterations, the pressure-based surface every second
// step. Every section carries the series' discharge at the end time, the
// probe lines stand at the ends of the steps, the surface moved. A series
// without the outflow (-1, not used) lets the outflow follow the inflow in
// every surface mode, through an outflow opening that holds its velocity or
// takes the profile that arrives, and beside a side inflow that the series
// leaves as it is. The last step computes the flow on the downstream level
// of the end time.
// ---------------------------------------------------------------------------
struct FlumeSeries {
    const char* name;
    friend void PrintTo(const FlumeSeries& s, std::ostream* os) { *os << s.name; }
    const char* timei;  // behind the probe record
    int steps;
    double q;  // the series' discharge at the end time
    std::string extra = "";   // appended to the flume's control
    std::vector<Edit> edits = {};  // of the flume's control
    double out = 0.0;         // the downstream sections' discharge where it is not q
    double level = -1.0;      // the downstream level of the end time where the series gives one
};

class FlumeInTime : public ::testing::TestWithParam<FlumeSeries> {};

TEST_P(FlumeInTime, EveryStepCarriesTheSeriesDischarge) {
    const FlumeSeries& s = GetParam();
    Case c;
    std::vector<Edit> edits = {{"K 1 2000 20", "K 1 " + std::to_string(s.steps) + " 2"}, {"F 48 10", "F 48 0"}};
    edits.insert(edits.end(), s.edits.begin(), s.edits.end());
    fromExample(c, "flume", edits, "F 33 10 5\n" + s.extra);
    c.file("timei", std::string("O 0 1 u 11 3 3\n") + s.timei);
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    if (s.out > 0.0) {
        const std::vector<double> sections = sectionDischarges(c.read("result"), false);
        ASSERT_EQ(sections.size(), 21u);
        EXPECT_NEAR(sections.front(), s.q, 0.01 * s.q);
        EXPECT_NEAR(sections.back(), s.out, 0.01 * s.out);
    } else {
        expectSections(c.read("result"), false, s.q);
    }
    expectTimes(c.read("timeo"), 10.0, s.steps);
    if (s.extra.find("F 36 4") == std::string::npos) {
        EXPECT_GT(count(c.boogie(), "Flux1o = "), 0);  // the surface followed
    }
    EXPECT_EQ(c.boogie().find("No convergence"), std::string::npos);  // a transient run converges in no sense
    if (s.level >= 0.0) {
        const std::vector<double> levels = surfaceOfNodeLine(c.read("koosurf"), 21);
        ASSERT_EQ(levels.size(), 5u);
        for (const double h : levels) EXPECT_NEAR(h, s.level, 1e-9);
    }
}

const char* const kInflowAlone = "I 0 1.0 -1 -1 -1\nI 300 2.0 -1 -1 -1\n";
const std::string kOutflow = "G 7 1 -1 2 5 2 6 0 0 1.0";

INSTANTIATE_TEST_SUITE_P(
    Series, FlumeInTime,
    ::testing::Values(
        FlumeSeries{"inflow_records", "I 0 1.0 1.0 -1 -1\nI 300 2.0 2.0 -1 -1\n", 30, 2.0},
        FlumeSeries{"with_opening_records",
                    "I 0 1.0 1.0 -1 -1\nI 300 2.0 2.0 -1 -1\nD 0 1.0 1.0 0 0 0 0 0 0 0 0\nD 300 2.0 2.0 0 0 0 0 0 0 0 0\n",
                    30, 2.0},
        // Halfway along its second interval, past a third record.
        FlumeSeries{"three_records", "I 0 1.0 1.0 -1 -1\nI 100 1.2 1.2 -1 -1\nI 300 1.6 1.6 -1 -1\n", 20, 1.4},
        FlumeSeries{"inflow_alone", kInflowAlone, 30, 2.0},
        FlumeSeries{"inflow_alone_surface_every_step", kInflowAlone, 30, 2.0, "F 36 2\n"},
        FlumeSeries{"inflow_alone_surface_of_the_3d_flow", kInflowAlone, 30, 2.0, "F 36 3\n"},
        FlumeSeries{"outflow_taking_its_profile_under_a_rigid_lid", kInflowAlone, 30, 2.0, "F 36 4\n",
                    {{kOutflow, "G 7 1 -1 2 5 2 6 0 1 1.0"}}},
        FlumeSeries{"beside_a_side_inflow", kInflowAlone, 30, 2.0, "G 7 0 2 8 12 2 6 0 0 0.5 0.0 1.0 0.0\n",
                    {{kOutflow, "G 7 1 -1 2 5 2 6 0 0 1.5"}}, 2.5},
        // The opening records take every opening's profile from inside; the
        // side inflow keeps the direction of its rule (it swung and diverged).
        FlumeSeries{"side_inflow_of_the_opening_records",
                    "I 0 1.0 1.5 -1 -1\nD 0 1.0 1.5 0.5 0 0 0 0 0 0 0\nI 300 1.0 2.0 -1 -1\nD 300 1.0 2.0 1.0 0 0 0 0 0 0 0\n",
                    30, 1.0, "G 7 0 2 8 12 2 6 0 0 0.5 0.0 1.0 0.0\n", {{kOutflow, "G 7 1 -1 2 5 2 6 0 0 1.5"}}, 2.0},
        FlumeSeries{"downstream_level", "I 0 1.0 1.0 -1 0.5\nI 300 2.0 2.0 -1 0.6\n", 30, 2.0, "", {}, 0.0, 0.6},
        // The openings read behind G 24 and K 2, at the end of control.
        FlumeSeries{"openings_behind_the_other_data_sets",
                    "I 0 1.0 -1 -1 -1\nD 0 1.0 1.0 0 0 0 0 0 0 0 0\nI 300 2.0 -1 -1 -1\nD 300 2.0 2.0 0 0 0 0 0 0 0 0\n",
                    30, 2.0, "G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\nG 7 1 -1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n",
                    {{"G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n", ""}, {"G 7 1 -1 2 5 2 6 0 0 1.0 1.0 0.0 0.0\n", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The transient free surface (F 36 1) without a series keeps the values of
// control: the openings' discharge holds as under a series of one record
// (the moving surface drifted it to 1.25 m3/s in 100 s).
TEST(FlowInTime, TransientSurfaceWithoutASeriesHoldsTheOpeningsDischarge) {
    for (const bool series : {false, true}) {
        SCOPED_TRACE(series ? "one record" : "no timei");
        Case c;
        fromExample(c, "flume", {{"K 1 2000 20", "K 1 100 2"}, {"F 48 10", "F 48 0"}}, "F 33 0.5 5\nF 36 1\n");
        if (series) c.file("timei", "I 0 1.0 -1 -1 -1\n");
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        expectSections(c.read("result"), false, 1.0);
    }
}

// ---------------------------------------------------------------------------
// The depth-averaged channel (600 m, 30 m3/s) from its backwater surface, a
// series rising to 36 m3/s at 300 s, in both pressure-based surface modes
// and under a rigid lid, through the default inlet and outlet or through
// two openings with the outflow left to follow the inflow: the sections
// carry the end discharge, the flow changes smoothly from step to step (a
// surface that jumped to the lid pressure at every step swung further at
// every step: speeds between 0.03 and 4 m/s).
// ---------------------------------------------------------------------------
struct ChannelSeries {
    const char* name;
    friend void PrintTo(const ChannelSeries& s, std::ostream* os) { *os << s.name; }
    std::string extra;  // appended to the channel's control
    const char* timei;  // behind the probe record
};

class ChannelInTime : public ::testing::TestWithParam<ChannelSeries> {};

TEST_P(ChannelInTime, StepsFollowTheSeriesSmoothly) {
    const ChannelSeries& p = GetParam();
    Case c;
    fromExample(c, "channel2d", {{"K 1 3000 10", "K 1 30 2"}}, "W 2 4 1 11 21 31\nF 33 10 5\n" + p.extra);
    c.file("timei", std::string("O 0 1 u 16 4 0\n") + p.timei);
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    expectSections(c.read("result"), true, 36.0);
    expectTimes(c.read("timeo"), 10.0, 30);
    const std::vector<double> u = firstProbe(c.read("timeo"));
    ASSERT_EQ(u.size(), 30u);
    for (std::size_t n = 1; n < u.size(); ++n) EXPECT_NEAR(u[n] / u[n - 1], 1.0, 0.05) << n;
}

const char* const kChannelRise = "I 0 30 30 -1 -1\nI 300 36 36 -1 -1\n";
const char* const kChannelInflowAlone = "I 0 30 -1 -1 -1\nI 300 36 -1 -1 -1\n";
const std::string kChannelInflow = "G 7 0 1 2 7 2 6 0 0 30 1 0 0\n";

INSTANTIATE_TEST_SUITE_P(
    SurfaceModes, ChannelInTime,
    ::testing::Values(ChannelSeries{"every_second_step", "F 36 0\n", kChannelRise},
                      ChannelSeries{"every_step", "F 36 2\n", kChannelRise},
                      ChannelSeries{"openings_every_step", "F 36 2\n" + kChannelInflow + "G 7 1 -1 2 7 2 6 0 0 30 1 0 0\n",
                                    kChannelInflowAlone},
                      ChannelSeries{"outflow_opening_taking_its_profile_under_a_rigid_lid",
                                    "F 36 4\n" + kChannelInflow + "G 7 1 -1 2 7 2 6 0 1 30 1 0 0\n", kChannelInflowAlone}),
    [](const auto& info) { return std::string(info.param.name); });

// Depth-averaged time steps that break the flow end the run as a numerical
// failure, never 0: the channel from its flat start surface with every step
// moving the surface by ten times the pressure head's change (the inflow
// section swings by more than threefold), the channel under the transient
// free surface with steps too long for it (its outflow section swings by
// more than threefold; it went on to carry seven times the discharge and to
// stop the run on an outlet without outflow, exit status 1, as steps longer
// still end where no water leaves the diverged flow), and the flume under the
// transient free surface, whose fourth step diverges (its residual far above
// what a surface can follow, but below the 1e10 of the divergence test).
// The channel with the relaxation of the example, and under the transient
// free surface with short steps, runs to its end.
struct BrokenSteps {
    const char* name;
    friend void PrintTo(const BrokenSteps& b, std::ostream* os) { *os << b.name; }
    const char* example;
    std::vector<Edit> edits;
    std::string extra, timei;
    int status;
    std::string log, last;  // a line of the log; the run's last line
};

class DepthAveragedSteps : public ::testing::TestWithParam<BrokenSteps> {};

TEST_P(DepthAveragedSteps, ThatBreakTheFlowFail) {
    const BrokenSteps& b = GetParam();
    Case c;
    fromExample(c, b.example, b.edits, b.extra);
    if (!b.timei.empty()) c.file("timei", b.timei);
    EXPECT_EQ(c.run(), b.status) << c.boogie();
    const std::string log = c.boogie();
    EXPECT_NE(log.find(b.log), std::string::npos) << log;
    EXPECT_EQ(lastLineOf(log).rfind(b.last, 0), 0u) << lastLineOf(log);
}

const std::string kChannelSeries = "I 0 24 24 -1 -1\nI 300 36 36 -1 -1\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, DepthAveragedSteps,
    ::testing::Values(
        BrokenSteps{"surface_swinging_the_inflow_section", "channel2d",
                    {{"K 1 3000 10", "K 1 30 1"}, {"G 6 31 4 6 1.0", "G 6 31 4 6 10.0"}}, "F 33 10 5\nF 36 2\n",
                    kChannelSeries, 3, "Error, the moved surface changed the inflow section from ",
                    "Run ended after a numerical failure: Flow no longer carries its discharge"},
        BrokenSteps{"outflow_section_swinging_under_the_transient_free_surface", "channel2d",
                    {{"K 1 3000 10", "K 1 30 2"}}, "F 33 10 5\nF 36 1\nF 48 0\nW 2 4 1 11 21 31\n", "", 3,
                    "Error, time step 7 created ",
                    "Run ended after a numerical failure: Time step does not keep its water"},
        // Since the end cells read their level off the end node lines, the
        // moved surface swung the inflow section first in these two (they
        // ended where no water left the flow and on a residual far above
        // what a surface can follow); the water their surface creates ends
        // all three before that.
        BrokenSteps{"no_outflow_left_under_the_transient_free_surface", "channel2d",
                    {{"K 1 3000 10", "K 1 100 2"}}, "F 33 15 5\nF 36 1\nF 48 0\nW 2 4 1 11 21 31\n", "", 3,
                    "Error, time step 6 created ",
                    "Run ended after a numerical failure: Time step does not keep its water"},
        BrokenSteps{"diverging_under_the_transient_free_surface", "flume",
                    {{"K 1 2000 20", "K 1 30 2"}, {"F 48 10", "F 48 0"}}, "F 33 2 5\nF 44 1\nF 36 1\n",
                    "I 0 1.0 1.0 -1 -1\nI 300 2.0 2.0 -1 -1\n", 3, "Error, time step 3 created ",
                    "Run ended after a numerical failure: Time step does not keep its water"},
        // Steps of 5 s with one inner iteration while the series raises the
        // downstream level: the corners beside the walls at cells 29 and 30
        // fell by 1.5 m in a step and the minimum depth they keep created
        // 54 m3 of water, 2554 m3 in four steps, and the run ended 0. Since
        // the last row hands its change to the held line alone, 8.5 m3 in
        // the same step (8.533 m3 while the series scaled the last row's cross
        // velocity too, 8.526 m3 since it scales the part along the outlet's
        // normal): steps this long still break the flow.
        BrokenSteps{"water_created_under_a_rising_outlet_level", "channel2d",
                    {{"K 1 3000 10", "K 1 10 1"}, {"F 2 W", "F 2 WMWM"}}, "F 33 5 5\nF 36 1\nF 48 0\n",
                    "I 0 30 30 -1 0.831989\nI 50 30 30 -1 1.0\nI 1000 30 30 -1 1.0\n", 3,
                    "Error, time step 7 created 8.526 m3 of water: the surface gained 116.2 m3 where its faces and "
                    "openings brought 107.7 m3 (the tolerance 7.5 m3, 5 % of the 150 m3 that passed the ends)",
                    "Run ended after a numerical failure: Time step does not keep its water"},
        BrokenSteps{"sound_twin", "channel2d", {{"K 1 3000 10", "K 1 30 1"}}, "F 33 10 5\nF 36 2\n", kChannelSeries,
                    kNormalEnd, "Share of the level change in the time step = ", "Cont: "},
        BrokenSteps{"sound_twin_under_the_transient_free_surface", "channel2d", {{"K 1 3000 10", "K 1 30 2"}},
                    "F 33 1 5\nF 36 1\nF 48 0\nW 2 4 1 11 21 31\n", "I 0 30 30 -1 -1\nI 300 36 36 -1 -1\n",
                    kNormalEnd, "Flux1o = ", "Flux1o = "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Time steps continued from a converged flow (examples/transient's flume
// converged under F 36 0 or 3, its series unchanged) under each
// pressure-based surface mode, by the flow's own run and by the transient
// morphology road: F 36 2 stays on the flow of F 36 0, F 36 3 on its own.
// F 36 3 gives the vertical momentum the weight of the water, which the
// pressure of F 36 0 lacks: its first step from that flow leaves a largest
// residual of 2.2e4 and ends with status 3 on both roads, its log saying why
// and what to do (with the weight added to that pressure the run ends 0,
// but 3.4 to 5.2 cm below the surface of F 36 0, on its way to its own
// steady surface, which lies up to 4.6 cm lower). On the morphology road it
// ran on behind status 0 (a residual above 1e4 in every step, the surface
// from 1.10 m upstream to 0.15 m at the outlet).
// ---------------------------------------------------------------------------
TEST(LongFlowInTime, SurfaceModesContinuedFromAConvergedFlowStayOnItOrFail) {
    const struct {
        const char* name;
        const char* converged;  // the surface mode of the converged flow
        const char* extra;
        bool morphology;
        int status;
    } cases[] = {
        {"flow_f36_2", "", "F 2 XRWM\nK 1 20 1000\nF 33 60 10\nF 36 2\n", false, kNormalEnd},
        {"flow_f36_3", "", "F 2 XRWM\nK 1 20 1000\nF 33 60 10\nF 36 3\n", false, 3},
        {"flow_f36_3_from_its_own", "F 36 3\n", "F 2 XRWM\nK 1 20 1000\nF 33 60 10\nF 36 3\n", false, kNormalEnd},
        {"morphology_f36_2", "", "F 2 XRISM\nF 36 2\n", true, kNormalEnd},
        {"morphology_f36_3", "", "F 2 XRISM\nF 36 3\n", true, 3},
        {"morphology_f36_3_from_its_own", "F 36 3\n", "F 2 XRISM\nF 36 3\n", true, kNormalEnd},
    };
    std::string steady = exampleFile("transient", "control");
    for (const char* line : {"F 2 WISM\n", "F 33 60 10\n", "F 37 1\n", "K 1 20 1000\n"}) {
        const std::size_t at = steady.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        steady.erase(at, std::string(line).size());
    }
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Case c;
        c.file("control", steady + "F 2 WM\nK 1 3000 20\n" + t.converged)
            .file("koordina", exampleFile("transient", "koordina"));
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        ASSERT_NE(c.boogie().find("Solution converged"), std::string::npos);
        const std::string converged = c.read("koosurf");
        if (t.morphology) {
            c.file("control", exampleFile("transient", "control") + t.extra);
            c.file("timei", exampleFile("transient", "timei"));
        } else {
            c.file("control", steady + t.extra);
        }
        EXPECT_EQ(c.run(), t.status) << c.boogie();
        const std::string log = c.boogie();
        const std::string why =
            "F 36 3 gives the vertical momentum the weight of the water, and the pressure of the flow this run went "
            "on from carries none (a flow of F 36 0 or 2): continue from a flow computed under F 36 3, start F 36 3 "
            "from the start-up (W without letter R), or go on from this flow under F 36 2\n";
        if (t.status == kNormalEnd) {
            EXPECT_EQ(log.find(why), std::string::npos);
            // The surface (the last number of each koosurf line) within 1 cm,
            // where no bed moves under it.
            if (t.morphology) continue;
            std::istringstream was(converged), now(c.read("koosurf"));
            std::string a, b;
            int lines = 0;
            while (std::getline(was, a) && std::getline(now, b)) {
                const double za = std::stod(a.substr(a.find_last_of(' ') + 1));
                const double zb = std::stod(b.substr(b.find_last_of(' ') + 1));
                EXPECT_NEAR(zb, za, 0.01) << a;
                ++lines;
            }
            EXPECT_EQ(lines, 21 * 5);
            continue;
        }
        const std::size_t error = log.find("Error, time step 1 left a largest residual of 2.2");
        ASSERT_NE(error, std::string::npos) << log;
        // The reason on the line after the error, then the divergence.
        EXPECT_EQ(log.compare(log.find('\n', error) + 1, why.size() + 18, why + "Solution diverged\n"), 0) << log;
        EXPECT_EQ(lastLineOf(log), "Run ended after a numerical failure: Solution diverged");
        EXPECT_EQ(c.read("koosurf"), converged);
    }
}

// ---------------------------------------------------------------------------
// The transient free surface (F 36 1) stores in its water columns what the
// faces do not balance only in a time-dependent run: without a time step
// nothing moves the surface, and a run under it that let its sections lose
// water (the flume's from 1 m3/s down to 0.76, the channel's from 30 m3/s
// down to 0.15) fails on continuity within its first passes, 3-D and 2-D
// alike.
// ---------------------------------------------------------------------------
TEST(FlowInTime, SteadyRunUnderTheTransientFreeSurfaceFailsOnContinuity) {
    for (const char* example : {"flume", "channel2d"}) {
        SCOPED_TRACE(example);
        Case c;
        fromExample(c, example, {}, "F 36 1\n");
        EXPECT_EQ(c.run(), 3) << c.boogie();
        const std::string log = c.boogie();
        EXPECT_NE(log.find("F 36 1 (the transient free surface) keeps continuity by moving the surface in time "
                           "steps: a run without a time step (F 33 below 1e-8 s) leaves unbalanced what its columns "
                           "would store\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(lastLineOf(log), "Run ended after a numerical failure: Error in continuity");
    }
}

// ---------------------------------------------------------------------------
// A steady run that stops at its pass limit says so in its last line and
// ends 0; the example converges.
// ---------------------------------------------------------------------------
TEST(FlowInTime, SteadyRunAtItsPassLimitSaysItDidNotConverge) {
    for (const char* passes : {"10", "2000"}) {
        SCOPED_TRACE(passes);
        Case c;
        fromExample(c, "flume", {{"K 1 2000 20", std::string("K 1 ") + passes + " 20"}}, "");
        EXPECT_EQ(c.run(), kNormalEnd) << c.boogie();
        const std::string last = lastLineOf(c.boogie());
        if (std::string(passes) == "10") {
            EXPECT_EQ(last.rfind("No convergence after 10 passes, largest residual ", 0), 0u) << last;
        } else {
            EXPECT_EQ(last, "Solution converged");
        }
    }
}

// ---------------------------------------------------------------------------
// Inputs refused at the start, each beside its sound twin.
// ---------------------------------------------------------------------------
struct Refusal {
    const char* name;
    const char* example;
    std::vector<Edit> refused, sound;  // the edits of each twin
    std::string extra;                 // appended to both
    std::string timei;                 // "" none; {D} in it: the D records of the refused twin
    std::string last;                  // the start of the refused twin's last line
    std::string soundTimei = "";       // the sound twin's timei where it is not that of the refused one
};

class RefusedAtTheStart : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedAtTheStart, BesideItsSoundTwin) {
    const Refusal& r = GetParam();
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "sound");
        Case c;
        fromExample(c, r.example, refused ? r.refused : r.sound, r.extra);
        if (!r.timei.empty()) {
            std::string timei = refused || r.soundTimei.empty() ? r.timei : r.soundTimei;
            const std::size_t at = timei.find("{D}");
            if (at != std::string::npos)
                timei.replace(at, 3, refused ? "D 0 30 30 0 0 0 0 0 0 0 0\nD 300 36 36 0 0 0 0 0 0 0 0\n" : "");
            c.file("timei", timei);
        }
        const int code = c.run();
        const std::string last = lastLineOf(c.boogie());
        if (refused) {
            EXPECT_EQ(code, 1) << c.boogie();
            EXPECT_EQ(last.rfind(r.last, 0), 0u) << last;
            EXPECT_FALSE(c.exists("result")) << "nothing computed, nothing written";
        } else {
            EXPECT_EQ(code, kNormalEnd) << c.boogie();
        }
    }
}

// The flume's outflow shared between its downstream end (0.8 m3/s) and a
// surface opening (0.2 m3/s), 30 steps of 10 s.
const Edit kSurfaceOutflow{"G 7 1 -1 2 5 2 6 0 0 1.0 1.0 0.0 0.0",
                           "G 7 1 -1 2 5 2 6 0 0 0.8 1.0 0.0 0.0\nG 7 1 -3 12 14 2 5 0 0 0.2 0.0 0.0 0.0\nK 1 30 2"};
// The channel's outflow shared between its downstream end (20 m3/s) and a
// side opening (10 m3/s), 30 steps of 10 s.
const std::string kSideOutflow = "F 33 10 5\nF 36 2\nG 7 0 1 2 7 2 6 0 0 30 1 0 0\nG 7 1 -1 2 7 2 6 0 0 20 1 0 0\n"
                                 "G 7 1 -2 10 14 2 6 0 0 10 0 1 0\n";

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedAtTheStart,
    ::testing::Values(
        Refusal{"no_pass", "flume", {{"K 1 2000 20", "K 1 0 20"}, {"F 48 10", "F 48 0"}},
                {{"K 1 2000 20", "K 1 1 20"}, {"F 48 10", "F 48 0"}}, "", "",
                "Error for K 1 in control: letter W needs at least one pass, K 1 gives 0"},
        Refusal{"no_inner_iteration_in_a_step", "flume", {{"K 1 2000 20", "K 1 3 20\nF 33 10 0"}, {"F 48 10", "F 48 0"}},
                {{"K 1 2000 20", "K 1 3 20\nF 33 10 1"}, {"F 48 10", "F 48 0"}}, "", "",
                "Error for F 33 in control: letter W needs at least one inner iteration per pass, F 33 gives 0"},
        Refusal{"inflow_alone_below_a_surface_outflow", "flume", {kSurfaceOutflow, {"K 1 2000 20", ""}},
                {kSurfaceOutflow, {"K 1 2000 20", ""}}, "F 33 10 5\n", "I 0 1.0 -1 -1 -1\nI 300 0.1 -1 -1 -1\n",
                "Error in timei file: the I or J data set at 300 s gives the inflow 0.1 m3/s alone, which leaves the "
                "outflow through the downstream end -0.1 m3/s: the other openings take 0.2 m3/s; give its outflow, or "
                "an inflow of at least 0.2 m3/s",
                "I 0 1.0 -1 -1 -1\nI 300 0.3 -1 -1 -1\n"},
        // The outflow follows on the span to a record that gives its own.
        Refusal{"inflow_alone_below_a_surface_outflow_before_an_outflow_record", "flume",
                {kSurfaceOutflow, {"K 1 2000 20", ""}}, {kSurfaceOutflow, {"K 1 2000 20", ""}}, "F 33 10 5\n",
                "I 0 0.1 -1 -1 -1\nI 300 1.0 0.8 -1 -1\n",
                "Error in timei file: the I or J data set at 0 s gives the inflow 0.1 m3/s alone",
                "I 0 0.2 -1 -1 -1\nI 300 1.0 0.8 -1 -1\n"},
        // The steps come from the series (its last record an M record) and S takes them.
        Refusal{"series_step_of_0_s", "transient", {}, {}, "",
                "I 0 1.0 1.0 -1 -1 0.0001 0.0002\nI 1200 1.0 1.0 -1 -1 0.0001 0.0002\nM 1200 0\n",
                "Error in timei file: the M data set at 1200 s gives the time step 0 s, and the time steps of this run "
                "come from timei",
                "I 0 1.0 1.0 -1 -1 0.0001 0.0002\nI 1200 1.0 1.0 -1 -1 0.0001 0.0002\nM 1200 60\n"},
        Refusal{"inflow_alone_below_a_side_outflow_on_the_depth_averaged_flow", "channel2d",
                {{"K 1 3000 10", "K 1 30 2"}}, {{"K 1 3000 10", "K 1 30 2"}}, kSideOutflow,
                "I 0 30 -1 -1 -1\nI 300 5 -1 -1 -1\n",
                "Error in timei file: the I or J data set at 300 s gives the inflow 5 m3/s alone, which leaves the "
                "outflow through the downstream end -5 m3/s: the other openings take 10 m3/s",
                "I 0 30 -1 -1 -1\nI 300 12 -1 -1 -1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The transient morphology roads (F 37 1) follow a rising discharge series
// in every surface mode, the rigid lid included: every section of the end
// carries the series' discharge, and the sediment that enters is the inflow
// concentration times the discharge of each step's time (the first steps
// ramp, the others carry the raised discharge).
// ---------------------------------------------------------------------------
struct RoadSeries {
    const char* name;
    friend void PrintTo(const RoadSeries& s, std::ostream* os) { *os << s.name; }
    const char* example;
    const char* mode;  // F 36
    const char* timei;
    double q;         // the series' discharge at the end
    bool plane;       // the depth-averaged flow
    double sediment;  // what enters of size 1 over the run (m3)
};

// The inflow of size 1 in the last continuity report of `boogie`.
double lastSizeOneInflow(const std::string& boogie) {
    const std::size_t head = boogie.rfind("Size: Inflow");
    const std::size_t row = boogie.find("\n1 ", head);
    if (head == std::string::npos || row == std::string::npos) return -1.0;
    return std::stod(boogie.substr(row + 3));
}

class RoadFollowsTheSeries : public ::testing::TestWithParam<RoadSeries> {};

TEST_P(RoadFollowsTheSeries, SectionsAndSedimentCarryItsDischarge) {
    const RoadSeries& s = GetParam();
    Case c;
    fromExample(c, s.example, {}, std::string("F 36 ") + s.mode + "\nF 48 0\n");
    c.file("timei", s.timei);
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    expectSections(c.read("result"), s.plane, s.q);
    EXPECT_NEAR(lastSizeOneInflow(c.boogie()), s.sediment, 0.01 * s.sediment);
}

// 20 steps of 60 s from 1 to 2 m3/s at 120 s: 1e-4 (60 s) (1.5 + 19 x 2) m3.
const char* const kFlumeRise =
    "I 0 1.0 1.0 -1 -1 0.0001 0.0002\nI 120 2.0 2.0 -1 -1 0.0001 0.0002\nI 1200 2.0 2.0 -1 -1 0.0001 0.0002\n";
// 40 steps of 30 s from 30 to 60 m3/s at 120 s: 1e-4 (30 s) (37.5 + 45 + 52.5 + 37 x 60) m3.
const char* const kReachRise = "I 0 30 30 -1 -1 0.0001\nI 120 60 60 -1 -1 0.0001\nI 1200 60 60 -1 -1 0.0001\n";

INSTANTIATE_TEST_SUITE_P(
    Modes, RoadFollowsTheSeries,
    ::testing::Values(RoadSeries{"transient_surface_by_pressure", "transient", "0", kFlumeRise, 2.0, false, 0.237},
                      RoadSeries{"transient_surface_every_step", "transient", "2", kFlumeRise, 2.0, false, 0.237},
                      RoadSeries{"transient_rigid_lid", "transient", "4", kFlumeRise, 2.0, false, 0.237},
                      RoadSeries{"transient2d_surface_by_pressure", "transient2d", "0", kReachRise, 60.0, true, 7.065},
                      RoadSeries{"transient2d_surface_every_step", "transient2d", "2", kReachRise, 60.0, true, 7.065},
                      RoadSeries{"transient2d_rigid_lid", "transient2d", "4", kReachRise, 60.0, true, 7.065}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// M records give no level and no discharge: a series of M records alone, or
// M records beside, between or after the I records of a hydrograph, runs as
// its twin without them (the outlet's surface within 1 cm), and no step is
// 0 s long. On the 3-D and the depth-averaged morphology roads and on the
// water-quality example made time-dependent.
// ---------------------------------------------------------------------------
struct MRecords {
    const char* name;
    friend void PrintTo(const MRecords& m, std::ostream* os) { *os << m.name; }
    const char* example;
    std::vector<Edit> edits;
    std::string extra;
    const char* timei;
    const char* twinTimei;  // "" none
    int outlet;             // the downstream node line
};

class MRecordsLeaveTheFlow : public ::testing::TestWithParam<MRecords> {};

TEST_P(MRecordsLeaveTheFlow, AsTheTwinWithoutThem) {
    const MRecords& m = GetParam();
    std::vector<double> levels[2];
    for (const bool withM : {true, false}) {
        SCOPED_TRACE(withM ? "with M records" : "twin");
        Case c;
        fromExample(c, m.example, m.edits, m.extra);
        const std::string timei = withM ? m.timei : m.twinTimei;
        if (!timei.empty()) c.file("timei", timei);
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        EXPECT_EQ(c.boogie().find("nan"), std::string::npos);
        EXPECT_EQ(c.boogie().find("Dt: 0.0"), std::string::npos);
        levels[withM] = surfaceOfNodeLine(c.read("koosurf"), m.outlet);
    }
    ASSERT_FALSE(levels[0].empty());
    ASSERT_EQ(levels[0].size(), levels[1].size());
    for (std::size_t j = 0; j < levels[0].size(); ++j) EXPECT_NEAR(levels[1][j], levels[0][j], 0.01) << j;
}

const char* const kFlumeSeries3 =
    "I 0 1.0 1.0 -1 -1 0.0001 0.0002\nI 600 1.2 1.2 -1 -1 0.0001 0.0002\nI 1200 1.2 1.2 -1 -1 0.0001 0.0002\n";
const std::vector<Edit> kQualityInTime = {{"F 33 1e-20 40", "F 33 1.0 5"}, {"K 1 2000 20", "K 1 20 10"}};

// M records after the last I record on the 3-D and the depth-averaged
// roads with the long cases (the sanitized builds skip them; the 3-D road
// with M records at the times of the I records and the depth-averaged one
// with M records alone stay below).
INSTANTIATE_TEST_SUITE_P(
    LongMixes, MRecordsLeaveTheFlow,
    ::testing::Values(MRecords{"m_last_3d", "transient", {}, "F 36 2\n",
                               "I 0 1.0 1.0 -1 -1 0.0001 0.0002\nI 600 1.2 1.2 -1 -1 0.0001 0.0002\n"
                               "I 1200 1.2 1.2 -1 -1 0.0001 0.0002\nM 1200 60\n",
                               kFlumeSeries3, 21},
                      MRecords{"i_then_m_2d", "transient2d", {}, "F 36 0\nK 1 40 10\n",
                               "I 0 30 30 -1 -1 0.0001\nI 600 36 36 -1 -1 0.0001\nM 900 30\nM 1200 30\n",
                               "I 0 30 30 -1 -1 0.0001\nI 600 36 36 -1 -1 0.0001\n", 31}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Mixes, MRecordsLeaveTheFlow,
    ::testing::Values(
        MRecords{"i_and_m_at_the_same_times_3d", "transient", {}, "F 36 0\nK 1 20 5\n",
                 "I 0 1.0 1.0 -1 -1 0.0001 0.0002\nM 0 60\nI 600 1.2 1.2 -1 -1 0.0001 0.0002\nM 600 60\n"
                 "I 1200 1.2 1.2 -1 -1 0.0001 0.0002\nM 1200 60\n",
                 kFlumeSeries3, 21},
        MRecords{"m_alone_transient_free_surface_3d", "flume", {{"K 1 2000 20", "K 1 10 2"}}, "F 33 0.2 5\nF 36 1\n",
                 "M 0 0.2\nM 10 0.2\n", "", 21},
        MRecords{"m_alone_2d", "transient2d", {}, "F 36 2\n", "M 0 30\nM 1200 30\n", "", 31},
        MRecords{"m_alone_quality_3d", "waterquality", kQualityInTime, "F 36 0\n", "M 0 1.0 1.0\nM 10 1.0 2.0\n", "",
                 21}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Under the transient free surface a series without a downstream level holds
// the flume's outlet at the level of W 1, and one line says so; a series
// that gives one holds its own, without the line.
// ---------------------------------------------------------------------------
TEST(FlowInTime, OutletHeldAtTheLevelOfW1IsNamed) {
    const std::string held = "Warning, timei: the I record at 0 s gives no downstream water level: the transient free "
                             "surface holds the downstream node line at the level of W 1, 0.500 m, where the steady "
                             "surface keeps the outlet";
    for (const char* timei : {"I 0 1.0 1.0 -1 -1\n", "I 0 1.0 1.0 -1 0.5\n"}) {
        SCOPED_TRACE(timei);
        Case c;
        fromExample(c, "flume", {{"K 1 2000 20", "K 1 3 2"}}, "F 33 0.2 5\nF 36 1\n");
        c.file("timei", timei);
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        EXPECT_EQ(count(c.boogie(), held), std::string(timei).find("-1\n") != std::string::npos ? 1 : 0);
    }
}

}  // namespace

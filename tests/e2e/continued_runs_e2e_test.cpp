// Runs continued from the files an earlier run wrote, by the real `quird` on
// the bundled examples: the continued run goes on where the first one left
// off, on every road (3-D and depth-averaged flow, quasi-steady and transient
// morphology), compared with the stored field or with the uninterrupted run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/controls.h"
#include "support/testing.h"

using namespace quird_test;
namespace fs = std::filesystem;

namespace {

std::string example(const std::string& name, const std::string& file) {
    return readFile(fs::path(QUIRD_SOURCE_DIR) / "examples" / name / file);
}

// The control of example `name` with its run string replaced by `run` and
// the lines `extra` added at the end (a later line of a data set wins).
std::string control(const std::string& name, const std::string& run, const std::string& extra = "") {
    std::istringstream in(example(name, "control"));
    std::string out, line;
    while (std::getline(in, line)) out += (line.rfind("F 2 ", 0) == 0 ? "F 2 " + run : line) + "\n";
    return out + extra;
}

// A folder with the input files of example `name` and its control as above.
Case& setUp(Case& c, const std::string& name, const std::string& run, const std::string& extra = "") {
    c.file("control", control(name, run, extra)).file("koordina", example(name, "koordina"));
    if (fs::exists(fs::path(QUIRD_SOURCE_DIR) / "examples" / name / "timei")) c.file("timei", example(name, "timei"));
    return c;
}

// The next run of a chain: another run string in the same folder.
int runAgain(Case& c, const std::string& name, const std::string& run, const std::string& extra = "") {
    c.file("control", control(name, run, extra));
    return c.run();
}

void rename(const Case& c, const std::string& from, const std::string& to) { fs::rename(c.dir() / from, c.dir() / to); }

// The G records of a `result`: "i j k" -> u v w k epsilon eddy-visc f1 f2 f3 p.
using Fields = std::map<std::string, std::vector<double>>;
Fields fields(const std::string& result) {
    Fields out;
    std::istringstream in(result);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("G ", 0) != 0) continue;
        std::istringstream rec(line.substr(2));
        std::string i, j, k;
        rec >> i >> j >> k;
        std::vector<double> values(10);
        for (double& v : values) rec >> v;
        if (rec) out[i + " " + j + " " + k] = values;
    }
    return out;
}

// The largest difference between two results, in units of the largest
// magnitude in `reference` of each group of fields: the velocities, k,
// epsilon, the eddy viscosity, the face fluxes and the pressure.
double fieldDifference(const Fields& reference, const Fields& other) {
    if (reference.size() != other.size()) return HUGE_VAL;
    const std::vector<std::vector<int>> groups = {{0, 1, 2}, {3}, {4}, {5}, {6, 7, 8}, {9}};
    double worst = 0.0;
    for (const auto& columns : groups) {
        double scale = 0.0, change = 0.0;
        for (const auto& [cell, v] : reference) {
            const auto it = other.find(cell);
            if (it == other.end()) return HUGE_VAL;
            for (int col : columns) {
                scale = std::max(scale, std::fabs(v[col]));
                change = std::max(change, std::fabs(it->second[col] - v[col]));
            }
        }
        if (scale > 0.0) worst = std::max(worst, change / scale);
    }
    return worst;
}

// Two runs stopped at the convergence criterion (the largest scaled
// residual below 1e-3) from different starts differ by that order.
constexpr double kReconverged = 5e-3;

// The outer pass that `result` was written at.
long passes(const std::string& result) {
    const std::string head = "Results from QUIRD - flow, iter = ";
    return result.rfind(head, 0) == 0 ? std::stol(result.substr(head.size())) : -1;
}

// A level as a koordina of the tests writes it.
std::string levelText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
}

bool converged(const std::string& log) { return lastLineOf(log) == "Solution converged"; }

// The examples as the steady chains run them: the flume writing `result`
// (F 48 0) in place of its VTK file, the depth-averaged channel as shipped.
const struct SteadyExample {
    const char* name;
    const char* extra;
} kSteady[] = {{"flume", "F 48 0\n"}, {"channel2d", ""}};

// A converged flow continued with X R W M on the grid it was computed on
// (letter M of the first run wrote it): the continued run converges at once
// on the stored field. A grid rounded on its way (xcyc wrote four decimals)
// took 13 to 86 passes and settled up to 2.5e-3 away.
TEST(ContinuedRuns, ConvergedFlowContinuedWithTheGridFilesStaysOnTheStoredField) {
    for (const SteadyExample& e : kSteady) {
        SCOPED_TRACE(e.name);
        Case c;
        ASSERT_EQ(setUp(c, e.name, "WM", e.extra).run(), kNormalEnd) << c.boogie();
        ASSERT_TRUE(converged(c.boogie())) << c.boogie();
        const std::string stored = c.read("result");
        ASSERT_EQ(runAgain(c, e.name, "XRWM", e.extra), kNormalEnd) << c.boogie();
        EXPECT_NE(c.boogie().find("Solution converged\n"), std::string::npos) << c.boogie();
        const std::string again = c.read("result");
        EXPECT_LE(passes(again), 2) << c.boogie();
        EXPECT_LE(fieldDifference(fields(stored), fields(again)), 1e-5);
    }
}

// A channel of ni x nj nodes, `length` long and `width` wide, the bed
// falling `slope` per metre from `bed`, the centre line bent across by
// `bend` sin(pi x / length).
std::string channelGrid(int ni, int nj, double length, double width, double slope, double bed, double bend) {
    return koordinaText(ni, nj, [=](int i, int j) {
        const double x = (i - 1) * length / (ni - 1);
        return GridNode{x, (j - 1) * width / (nj - 1) + bend * std::sin(3.14159265358979 * x / length), bed - slope * x};
    });
}

// Steady flows on grids of their own, converged with the default criterion
// of F 211.
const char kLabFlume[] =  // 2 m x 0.3 m, 0.01 m3/s at 0.1 m; its residual falls and rises again near 1e-3
    "G 1 41 7 8 1\nG 3 0 5 12 22 35 52 75 100\nG 6 41 4 8 1.0 1.0\n"
    "G 7 0 1 2 7 2 8 0 0 0.01 1 0 0\nG 7 1 -1 2 7 2 8 0 0 0.01 1 0 0\n"
    "W 1 60 0.01 0.1\nW 2 3 1 21 41\nK 1 3000 20\nK 2 0 1\nF 48 0\n";
const char kSmallFlume[] =  // 1:20, 1 m x 0.1 m, 0.002 m3/s at 0.05 m
    "G 1 21 5 6 1\nG 3 0 10 25 45 70 100\nG 6 21 3 6 1.0 1.0\n"
    "G 7 0 1 2 5 2 6 0 0 0.002 1 0 0\nG 7 1 -1 2 5 2 6 0 0 0.002 1 0 0\n"
    "W 1 80 0.002 0.05\nW 2 3 1 11 21\nK 1 3000 20\nK 2 0 1\nF 48 0\n";
const char kCurvedChannel[] =  // depth-averaged, 400 m x 40 m, bent 30 m, 50 m3/s
    "F 44 1\nF 16 0.05\nF 24 7\nG 1 41 9 6 1\nG 3 0 20 40 60 80 100\nG 6 41 5 6 1.0 10.0\n"
    "W 1 30 50 2.2\nW 2 3 1 21 41\nK 1 3000 10\nK 2 0 1\nK 5 0 0 0 1 0 0\nF 48 0\n";
const char kChannelOpenings[] = "G 7 0 1 2 9 2 6 0 0 50 1 0 0\nG 7 1 -1 2 9 2 6 0 1 50 1 0 0\n";

const struct OwnGridFlow {
    const char* name;
    std::string control;  // without its run string
    std::string koordina;
} kOwnGrids[] = {
    {"laboratory flume", kLabFlume, channelGrid(41, 7, 2.0, 0.3, 0.001, 0.0, 0.0)},
    {"1:20 flume", kSmallFlume, channelGrid(21, 5, 1.0, 0.1, 0.0, 0.0, 0.0)},
    {"curved channel", kCurvedChannel, channelGrid(41, 9, 400.0, 40.0, 0.0005, 1.0, 30.0)},
    {"curved channel, openings", std::string(kCurvedChannel) + kChannelOpenings,
     channelGrid(41, 9, 400.0, 40.0, 0.0005, 1.0, 30.0)},
};

// A converged flow continued, from its files (X R W M) or by a second W of
// the same run, converges in its first pass and stays on the stored field.
// A run stored the flow after the corrections of the pass it found
// converged, whose residuals measure the flow before them: continued, the
// first pass measured the flow one pass further on. The laboratory flume,
// stopped where its residual dipped below 1e-3 between two rises, took 19
// passes and moved 3.2e-4 from the stored field; the others converged in
// one pass but moved 2e-5 to 6e-5, a pass of corrections.
TEST(ContinuedRuns, ConvergedFlowOnItsOwnGridContinuesOnTheStoredField) {
    for (const OwnGridFlow& g : kOwnGrids) {
        SCOPED_TRACE(g.name);
        Case c;
        c.file("koordina", g.koordina).file("control", "F 2 WM\n" + g.control);
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        ASSERT_TRUE(converged(c.boogie())) << c.boogie();
        const std::string stored = c.read("result");
        for (const char* run : {"XRWM", "WWM"}) {
            SCOPED_TRACE(run);
            Case again;
            again.file("koordina", g.koordina).file("control", std::string("F 2 ") + run + "\n" + g.control);
            if (run == std::string("XRWM"))
                for (const char* f : {"result", "koosurf", "xcyc"}) again.file(f, c.read(f));
            ASSERT_EQ(again.run(), kNormalEnd) << again.boogie();
            EXPECT_TRUE(converged(again.boogie())) << again.boogie();
            const std::string result = again.read("result");
            EXPECT_LE(passes(result), 2) << again.boogie();
            EXPECT_LE(fieldDifference(fields(stored), fields(result)), 1e-5);
        }
    }
}

// The levels of a depth-averaged result are rebuilt from its plane after
// every pass, each level's velocity along the plane's (to the nine digits
// of the file: 1e-8 rad). The converged pass returned before the rebuild:
// the stored levels were those of the plane one pass before, turned up to
// 6e-6 rad away from it.
TEST(ContinuedRuns, ConvergedDepthAveragedResultHoldsTheLevelsOfItsPlane) {
    const OwnGridFlow& g = kOwnGrids[2];
    Case c;
    c.file("koordina", g.koordina).file("control", "F 2 W\n" + g.control);
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    ASSERT_TRUE(converged(c.boogie())) << c.boogie();
    const Fields f = fields(c.read("result"));
    double turned = 0.0;
    for (int i = 1; i <= 42; ++i)
        for (int j = 2; j <= 9; ++j) {
            const std::string column = std::to_string(i) + " " + std::to_string(j) + " ";
            const std::vector<double>& plane = f.at(column + "0");
            for (int k = 2; k <= 6; ++k) {
                const std::vector<double>& level = f.at(column + std::to_string(k));
                const double norm = std::hypot(level[0], level[1]) * std::hypot(plane[0], plane[1]);
                if (norm > 0.0) turned = std::max(turned, std::fabs(level[0] * plane[1] - level[1] * plane[0]) / norm);
            }
        }
    EXPECT_LE(turned, 1e-7);
}

// Without X the stored field is fitted to the start-up surface (the inflow
// and outflow rows rescaled to the discharges of its face fluxes) and
// converges again from there, to the stored field. The depth-averaged
// solver did not fit it: "Error in continuity" at the first pass.
TEST(ContinuedRuns, ConvergedFlowContinuedWithoutTheGridConvergesAgainToIt) {
    for (const SteadyExample& e : kSteady) {
        SCOPED_TRACE(e.name);
        Case c;
        ASSERT_EQ(setUp(c, e.name, "W", e.extra).run(), kNormalEnd) << c.boogie();
        const std::string stored = c.read("result");
        ASSERT_EQ(runAgain(c, e.name, "RW", e.extra), kNormalEnd) << c.boogie();
        EXPECT_TRUE(converged(c.boogie())) << c.boogie();
        EXPECT_LE(fieldDifference(fields(stored), fields(c.read("result"))), kReconverged);
    }
}

// A `result` written right after the start-up (M before any W) holds no
// face fluxes: it is fitted to the discharge (of the openings, or W 1), and
// the continued run, with or without the grid files, converges as the run
// that solved the start-up state at once. It failed with "Error in
// continuity" (the flume 6.5e-6 short of its discharge with X, the channel
// at its first pass).
TEST(ContinuedRuns, StartUpStateContinuesAsTheUninterruptedRun) {
    for (const SteadyExample& e : kSteady) {
        Case once;
        ASSERT_EQ(setUp(once, e.name, "W", e.extra).run(), kNormalEnd) << once.boogie();
        const std::string uninterrupted = once.read("result");
        for (const char* run : {"RW", "XRW"}) {
            SCOPED_TRACE(std::string(e.name) + " " + run);
            Case c;
            ASSERT_EQ(setUp(c, e.name, "M", e.extra).run(), kNormalEnd) << c.boogie();
            ASSERT_EQ(runAgain(c, e.name, run, e.extra), kNormalEnd) << c.boogie();
            EXPECT_TRUE(converged(c.boogie())) << c.boogie();
            const std::string result = c.read("result");
            EXPECT_NEAR(passes(result), passes(uninterrupted), 0.05 * passes(uninterrupted));
            EXPECT_LE(fieldDifference(fields(uninterrupted), fields(result)), kReconverged);
        }
    }
}

// The numbers of the last line of `log` that starts with `head`.
std::vector<double> lastRow(const std::string& log, const std::string& head) {
    const size_t at = log.rfind("\n" + head);
    std::vector<double> out;
    if (at == std::string::npos) return out;
    std::istringstream in(log.substr(at + 1 + head.size(), log.find('\n', at + 1) - at - 1 - head.size()));
    for (double v; in >> v;) out.push_back(v);
    return out;
}

// The depth-averaged channel as a quasi-steady sediment study, two cycles of
// W I S B M: the second W fits the plane to the bed that letter B moved. It
// stopped with "Error in continuity" at the first pass of the second W.
TEST(ContinuedRuns, DepthAveragedFlowOnTheBedOfLetterB) {
    Case c;
    const std::string sediment = "F 20 2\nS 1 0.0003 0.04\nN 0 1 1.0\nB 0 0 0 0 0\nI 1 100.0\n";
    ASSERT_EQ(setUp(c, "channel2d", "WISBM", sediment).run(), kNormalEnd) << c.boogie();
    EXPECT_EQ(occurrences(c.boogie(), "Solution converged\n"), 2u) << c.boogie();
    EXPECT_EQ(occurrences(c.read("loggfil"), "T  "), 2u);
}

// The depth-averaged transient road continued from its end files: with X
// (bed, surface, flow and sediment of the first run) the second run makes
// the same 40 steps as the second S of one run (the sediment account's
// sums alike to the seven digits of the restart files); without X it
// starts on the bed of koordina with the stored flow fitted to the start-up
// surface, and the flow carries the discharge: the same sediment enters as
// in the first run. Unfitted it took 155.7 m3 for 90.6, and the bed lost
// 216 m3. Four runs of the example: a long case; the continued transient
// runs of the table of continued files and of the kept files are its short
// kin under the sanitizers.
TEST(LongContinuedRuns, DepthAveragedTransientRoadGoesOnFromItsEndFiles) {
    Case once;
    ASSERT_EQ(setUp(once, "transient2d", "WISSM").run(), kNormalEnd) << once.boogie();
    const std::vector<double> uninterrupted = lastRow(once.boogie(), "Sum: ");
    ASSERT_EQ(uninterrupted.size(), 7u) << once.boogie();

    Case first;
    ASSERT_EQ(setUp(first, "transient2d", "WISM").run(), kNormalEnd) << first.boogie();
    const std::vector<double> own = lastRow(first.boogie(), "Sum: ");
    ASSERT_EQ(own.size(), 7u);
    rename(first, "conres.new", "conres");
    rename(first, "fracres.new", "fracres");
    for (const std::string run : {"XRISM", "RISM"}) {
        SCOPED_TRACE(run);
        Case c;
        for (const char* f : {"control", "koordina", "conres", "fracres", "result", "koosurf", "xcyc"})
            c.file(f, first.read(f));
        ASSERT_EQ(runAgain(c, "transient2d", run), kNormalEnd) << c.boogie();
        const std::vector<double> sum = lastRow(c.boogie(), "Sum: ");
        ASSERT_EQ(sum.size(), 7u) << c.boogie();
        EXPECT_NEAR(sum[0], own[0], 1e-6 * own[0]);  // In
        if (run == "XRISM") {
            for (int n = 0; n < 7; ++n) EXPECT_NEAR(sum[n], uninterrupted[n], 1e-5 * std::fabs(uninterrupted[0])) << n;
        }
    }
}

// The bed level (target of the node column) of every node of a `koosurf`.
std::vector<double> bedLevels(const std::string& koosurf) {
    std::vector<double> out;
    std::istringstream in(koosurf);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream rec(line);
        double i, j, x, y, bed;
        if (rec >> i >> j >> x >> y >> bed) out.push_back(bed);
    }
    return out;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.empty()) return HUGE_VAL;
    double d = 0.0;
    for (size_t n = 0; n < a.size(); ++n) d = std::max(d, std::fabs(a[n] - b[n]));
    return d;
}

// Three quasi-steady runs of the settling basin chained as the README says,
// the bed log of each run made `loggfil.pre` of the next by renaming or by
// copying it: every run starts on the bed the run before ended on (its
// start-up replays the whole history), and its `loggfil` holds the whole
// history, the earlier blocks then its own, none twice. Renamed, the log of
// the second run held only its own blocks, and the third run started up to
// 0.145 m below the second run's end bed.
TEST(ContinuedRuns, ChainedQuasiSteadyRunsCarryTheWholeBedHistory) {
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "copied" : "renamed");
        Case c;
        ASSERT_EQ(setUp(c, "quasisteady", "WISBM").run(), kNormalEnd) << c.boogie();
        std::string history = c.read("loggfil");
        for (int run = 2; run <= 3; ++run) {
            SCOPED_TRACE(run);
            const std::vector<double> endBed = bedLevels(c.read("koosurf"));
            if (copied)
                c.file("loggfil.pre", c.read("loggfil"));
            else
                rename(c, "loggfil", "loggfil.pre");
            rename(c, "conres.new", "conres");
            rename(c, "fracres.new", "fracres");
            // The bed this run starts on: the start-up alone, in a copy of the folder.
            Case probe;
            for (const char* f : {"koordina", "loggfil.pre"}) probe.file(f, c.read(f));
            probe.file("control", control("quasisteady", "M", "F 20 1\n"));
            ASSERT_EQ(probe.run(), kNormalEnd) << probe.boogie();
            // loggfil keeps six decimals of a change: half a unit per block.
            EXPECT_LE(largestDifference(endBed, bedLevels(probe.read("koosurf"))), 5e-7 * 2 * (run - 1) + 1e-12);

            ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
            const std::string log = c.read("loggfil");
            EXPECT_EQ(log.substr(0, history.size()), history);
            EXPECT_EQ(occurrences(log, "T  "), 2u * run);
            history = log;
        }
    }
}

// The outflow profile of one run (`innflow.t` of F 212 3) as the inflow
// profile of the next (`innflow`): it is scaled to the discharge of the
// opening it is imposed on (of W 1 without openings), keeping its shape, and
// the run converges. Unscaled, the opening that holds its start velocity
// (update rule 0) carried 3.4 % more than the outflow: "Error in
// continuity" at the first pass.
TEST(ContinuedRuns, OutflowProfileOfOneRunIsTheInflowOfTheNext) {
    for (const bool openings : {true, false}) {
        SCOPED_TRACE(openings ? "openings" : "W 1");
        Case c;
        setUp(c, "flume", "W", "F 48 0\nF 212 3\n");
        if (!openings) {
            std::string text = c.read("control"), kept;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("G 7 ", 0) != 0) kept += line + "\n";
            c.file("control", kept);
        }
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        rename(c, "innflow.t", "innflow");
        std::map<std::string, double> profile;  // "j k" -> u of the file
        std::istringstream in(c.read("innflow"));
        for (std::string line; std::getline(in, line);) {
            std::istringstream rec(line);
            std::string d, j, k;
            double u;
            if (rec >> d >> j >> k >> u) profile[j + " " + k] = u;
        }
        ASSERT_EQ(profile.size(), 20u);
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        const std::string log = c.boogie();
        EXPECT_TRUE(converged(log)) << log;
        const std::string line = std::string("Velocities of 'innflow', upstream cross-section: scaled by ");
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        const double factor = std::stod(log.substr(at + line.size()));
        EXPECT_NEAR(factor, 0.97, 0.02);
        // The inflow cells keep the profile's shape (the surface update
        // rescales them with the depth) and carry the discharge.
        double inflow = 0.0;
        const Fields f = fields(c.read("result"));
        const double ratio = f.at("1 3 4")[0] / profile.at("3 4");
        for (const auto& [jk, u] : profile) {
            const std::vector<double>& cell = f.at("1 " + jk);
            inflow += cell[6];
            if (openings) {
                EXPECT_NEAR(cell[0], ratio * u, 1e-6 * std::fabs(u) + 1e-6) << jk;
            }
        }
        EXPECT_NEAR(inflow, 1000.0, 1e-6 * 1000.0);
    }
}

// The square grid of F 212 4 (`koordina.in`) written by a closed conduit
// carries the roof of its first grid line in the conduit form of koordina, so
// that a conduit run takes it as its koordina with the roof where it was. It
// was written in the free-surface form, which the conduit run refused.
TEST(ContinuedRuns, SquareGridOfAConduitIsAKoordinaOfTheConduit) {
    Case first;
    std::string conduit;
    std::istringstream in(example("flume", "koordina"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream rec(line);
        std::string i, j, x, y, bed;
        rec >> i >> j >> x >> y >> bed;
        conduit += line + " " + levelText(std::stod(bed) + 0.5) + "\n";
    }
    first.file("koordina", conduit).file("control", control("flume", "M", "F 48 0\nK 2 0 0\nF 212 4\n"));
    ASSERT_EQ(first.run(), kNormalEnd) << first.boogie();
    const std::vector<std::string> nodes = readLines(first.dir() / "koordina.in");
    ASSERT_EQ(nodes.size(), 25u);
    EXPECT_EQ(nodes[0], "1 1 0 0 0.02 0.52");

    Case second;
    second.file("koordina", first.read("koordina.in"))
        .file("control", "G 1 5 5 6 1\nG 3 0 10 25 45 70 100\nW 1 40 1 0.5\nK 2 0 0\nF 2 M\nF 48 0\n");
    ASSERT_EQ(second.run(), kNormalEnd) << second.boogie();
    std::istringstream surface(second.read("koosurf"));
    int n = 0;
    for (std::string line; std::getline(surface, line); ++n) {
        std::istringstream rec(line);
        double i, j, x, y, bed, roof;
        ASSERT_TRUE(rec >> i >> j >> x >> y >> bed >> roof) << line;
        EXPECT_EQ(roof, 0.52) << line;
    }
    EXPECT_EQ(n, 25);
}

// The factor of "Velocities of 'innflow', upstream cross-section: scaled by".
double innflowFactor(const std::string& log) {
    const std::string line = "Velocities of 'innflow', upstream cross-section: scaled by ";
    const size_t at = log.find(line);
    return at == std::string::npos ? -1.0 : std::stod(log.substr(at + line.size()));
}

// The depth-averaged flow carries the plain mean of a column's levels
// through the column's face. A profile scaled over the levels' own faces
// carried W 1's discharge only where the G 3 levels are equal: on unequal
// ones the outflow profile of one run, read as the inflow of the next, left
// the whole run 13 % short of it (26.07 of 30 m3/s), ending 0. A uniform
// profile takes the factor Q / (width x depth) of the start-up section
// (the level surface of W 1 over the bed of the first node line:
// 30 / (30 x 0.231989) = 4.310549).
TEST(ContinuedRuns, DepthAveragedInflowProfileCarriesTheDischargeOfW1) {
    for (const char* levels : {"0 20 40 60 80 100", "0 5 15 35 65 100"}) {
        SCOPED_TRACE(levels);
        const std::string extra = std::string("G 3 ") + levels + "\nF 212 3\n";
        Case c;
        // The default profile of the start-up carries the discharge on
        // unequal levels too (the plane takes the plain mean of the levels).
        ASSERT_EQ(setUp(c, "channel2d", "W", extra).run(), kNormalEnd) << c.boogie();
        const long before = passes(c.read("result"));
        rename(c, "innflow.t", "innflow");
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        EXPECT_TRUE(converged(c.boogie())) << c.boogie();
        EXPECT_GT(innflowFactor(c.boogie()), 0.0) << c.boogie();
        EXPECT_LE(passes(c.read("result")), before * 5 / 4) << before;
        const Fields f = fields(c.read("result"));
        double inflow = 0.0;
        for (int j = 2; j <= 7; ++j) inflow += f.at("1 " + std::to_string(j) + " 0")[6];
        EXPECT_NEAR(inflow, 30000.0, 1e-6 * 30000.0);

        Case uniform;
        setUp(uniform, "channel2d", "W", extra);
        std::string records;
        for (int j = 2; j <= 7; ++j)
            for (int k = 2; k <= 6; ++k)
                records += "D " + std::to_string(j) + " " + std::to_string(k) + " 1.0 0 0 0.02 0.01\n";
        uniform.file("innflow", records);
        ASSERT_EQ(uniform.run(), kNormalEnd) << uniform.boogie();
        EXPECT_NEAR(innflowFactor(uniform.boogie()), 30.0 / (30.0 * (0.831989 - 0.6)), 2e-6) << uniform.boogie();
    }
}

// A grid in projected coordinates (a 3 m x 0.3 m flume turned 20 degrees,
// about 512345 m east and 5912345 m north): every Tecplot and VTK file keeps
// each of its points apart. `tecplot` (F 48 7) wrote seven significant
// digits, which left 427 distinct points of its 1260 cell centres.
TEST(ContinuedRuns, ProjectedGridKeepsEveryPointOfTheTecplotAndVtkFiles) {
    const double c = std::cos(20.0 * 3.14159265358979 / 180.0), s = std::sin(20.0 * 3.14159265358979 / 180.0);
    const std::string grid = koordinaText(31, 7, [=](int i, int j) {
        const double x = (i - 1) * 0.1, y = (j - 1) * 0.05;
        return GridNode{512345.0 + c * x - s * y, 5912345.0 + s * x + c * y, -0.001 * x};
    });
    const struct {
        int value;
        const char* file;
        size_t points;
    } outputs[] = {{7, "tecplot", 30 * 6 * 7},          {8, "tecplot3.dat", 32 * 8 * 9},
                   {9, "tecplot2.dat", 32 * 8},         {10, "ParaView3.vtk", 32 * 8 * 9},
                   {11, "ParaView2.vtk", 32 * 8 * 2}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.file);
        Case run;
        run.file("koordina", grid)
            .file("control", "F 2 W\nF 48 " + std::to_string(o.value) +
                                 "\nG 1 31 7 8 1\nG 3 0 5 12 22 35 52 75 100\nG 6 31 4 8 1.0 1.0\n"
                                 "W 1 60 0.01 0.1\nW 2 3 1 16 31\nK 1 3 20\nK 2 0 1\n");
        ASSERT_EQ(run.run(), kNormalEnd) << run.boogie();
        // The points: the first three numbers of every line that begins
        // with three numbers, up to the point data of a VTK file.
        std::vector<std::vector<double>> points;
        for (const std::string& line : readLines(run.dir() / o.file)) {
            if (line.rfind("POINT_DATA", 0) == 0) break;
            std::istringstream rec(line);
            std::vector<double> p(3);
            if (rec >> p[0] >> p[1] >> p[2]) points.push_back(p);
        }
        EXPECT_EQ(points.size(), o.points);
        std::sort(points.begin(), points.end());
        EXPECT_EQ(static_cast<size_t>(std::unique(points.begin(), points.end()) - points.begin()), o.points);
    }
}

}  // namespace

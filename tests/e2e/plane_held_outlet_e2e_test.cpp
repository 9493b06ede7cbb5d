// The depth-averaged channel of examples/channel2d from its start-up (a flat
// surface at the downstream level of W 1) under the transient free surface
// (F 36 1), its outlet held at that level while a `timei` series holds,
// raises or lowers the discharge through both ends: the backwater can only
// fill through the held outlet line, which feeds the domain what the forced
// outflow takes beyond what arrives. Every step keeps its water, the water
// over the run is what the logged end faces carried, and after 15 minutes
// the surface stands on the steady surface of the last discharge with every
// section carrying it. The last cell row handed half of its drain to the
// node line before the outlet: that line sank into a hole, the row's flow
// turned across the channel and a corner at a bank, held at the minimum
// depth, made 30 m3 of water in one step (exit 3 at steps 69 to 87, with
// or without a box, for 1 to 20 inner iterations and steps of 1 or 2 s).
// Handed to the held line alone, a corner there kept at the minimum depth
// still made water where the row's flow swung across the channel (the
// outlet level raised with the discharge, boxes near the outlet or
// narrowing the channel to a cell at each bank: exit 3 at steps 77 to 232).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/grid_files.h"
#include "support/outputs.h"
#include "support/result_fluxes.h"
#include "support/testing.h"

using namespace quird_test;
using morphtest::Surface;
using morphtest::surfaceOf;

namespace {

namespace fs = std::filesystem;

constexpr double kLevel = 0.831989;  // W 1's downstream level, m

std::string exampleFile(const std::string& name) {
    return readFile(fs::path(QUIRD_SOURCE_DIR) / "examples" / "channel2d" / name);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Cells {
    int i1, i2, j1, j2;
    bool has(int i, int j) const { return i >= i1 && i <= i2 && j >= j1 && j <= j2; }
};

struct HeldOutlet {
    const char* name;
    friend void PrintTo(const HeldOutlet& h, std::ostream* os) { *os << h.name; }
    int q;              // m3/s the series ends at, from 30 m3/s within 2 minutes
    double step = 2.0;  // s
    int inner = 5;
    double level = kLevel;  // the outlet's, raised with the discharge where the series gives it
    // G 13 boxes of type `type`; beside boxes the sections from the start-up
    // are not held (they stand up to 23 % off beside a ring leaving one cell
    // at each bank).
    std::vector<Cells> boxes = {};
    int type = 0;
    // The water the boxes shut in, held still as blocked cells, and the
    // warning that says so.
    Cells shut = {0, -1, 0, -1};
    const char* warning = nullptr;

    std::string lines() const {
        std::string text;
        for (const Cells& b : boxes) {
            char line[60];
            std::snprintf(line, sizeof line, "G 13 %d %d %d %d %d 2 6\n", type, b.i1, b.i2, b.j1, b.j2);
            text += line;
        }
        return text;
    }
    bool water(int i, int j) const {
        return !shut.has(i, j) && std::none_of(boxes.begin(), boxes.end(), [&](const Cells& b) { return b.has(i, j); });
    }
};

class PlaneFromItsStartUp : public ::testing::TestWithParam<HeldOutlet> {};

TEST_P(PlaneFromItsStartUp, UnderAHeldOutletKeepsItsWaterAndSettles) {
    const HeldOutlet& h = GetParam();
    const std::string control = replaced(exampleFile("control"), "F 2 W\n", "F 2 WM\n") + h.lines();
    const std::string grid = exampleFile("koordina");
    const long steps = std::lround(900.0 / h.step);
    char series[160];
    if (h.level == kLevel)
        std::snprintf(series, sizeof series, "I 0 30 30 -1 -1\nI 120 %d %d -1 -1\nI 100000 %d %d -1 -1\n", h.q, h.q,
                      h.q, h.q);
    else
        std::snprintf(series, sizeof series, "I 0 30 30 -1 %g\nI 120 %d %d -1 %g\nI 100000 %d %d -1 %g\n", kLevel, h.q,
                      h.q, h.level, h.q, h.q, h.level);
    char transient[60];
    std::snprintf(transient, sizeof transient, "F 36 1\nF 33 %g %d\n", h.step, h.inner);
    Case c;
    c.file("koordina", grid).file("timei", series);
    c.file("control", replaced(control, "K 1 3000 10", "K 1 " + std::to_string(steps) + " 10") + transient);
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    const std::vector<EndFaces> faces = loggedEndFaces(log);
    ASSERT_EQ(faces.size(), static_cast<std::size_t>(steps));
    double carried = 0.0, entered = 0.0;
    for (const EndFaces& f : faces) {
        carried += (f.in - f.out) / 1000.0 * h.step;
        entered += f.in / 1000.0 * h.step;
    }
    if (h.warning) {
        EXPECT_NE(log.find(h.warning), std::string::npos);
    }
    const auto open = [&h](int i, int j) { return h.water(i, j); };
    const Surface after = surfaceOf(c.read("koosurf"));
    Surface before = after;  // the start-up's flat surface
    for (auto& [at, n] : before) n.top = std::max(kLevel, n.bed);
    const double gained = morphtest::waterOf(after, open) - morphtest::waterOf(before, open);
    // Measured: within 2e-4 m3 of some 7000 m3 (the digits of the log).
    EXPECT_NEAR(gained, carried, 1e-6 * entered + 1e-3);
    // Measured: sections -0.74 % (steps of 1 s) to +0.31 %, the surface
    // within 2 to 5 mm of the steady one.
    if (h.boxes.empty()) {
        double worst = 0.0, off = 0.0;
        const double q = 1000.0 * h.q;
        const Fluxes r = fluxesOf(c.read("result"));
        for (int i = 1; i <= r.X; ++i) {
            EXPECT_NEAR(r.planeSection(i), q, 0.01 * q) << "i-face " << i;
            off = std::max(off, std::fabs(r.planeSection(i) / q - 1.0));
        }
        Case target;
        char w1[60];
        std::snprintf(w1, sizeof w1, "W 1 %d.0 %d.0 %g", h.q, h.q, h.level);
        target.file("koordina", grid).file("control", replaced(control, "W 1 30.0 30.0 0.831989", w1));
        ASSERT_EQ(target.run(), kNormalEnd) << lastLineOf(target.boogie());
        const Surface want = surfaceOf(target.read("koosurf"));
        for (const auto& [at, n] : after) worst = std::max(worst, std::fabs(n.top - want.at(at).top));
        EXPECT_LT(worst, 0.01);
        std::printf("%s: sections within %.2f %%, the surface within %.4f m of the steady one\n", h.name, 100.0 * off,
                    worst);
    }
    std::printf("%s: gained %.4f m3, the end faces carried %.4f m3\n", h.name, gained, carried);
}

// A pond of 2 x 2 cells inside a ring of boxes that leaves one cell at each
// bank.
const std::vector<Cells> kRing = {{10, 13, 3, 3}, {10, 13, 6, 6}, {10, 10, 4, 5}, {13, 13, 4, 5}};
const char* const kShut = "Warning, G 13: boxes 1, 2, 3 and 4 shut in the water of 4 cells (i 11 to 12, j 4 to 5)";

// Two rows run under the sanitizers too; the others are long cases.
INSTANTIATE_TEST_SUITE_P(
    Series, PlaneFromItsStartUp,
    ::testing::Values(HeldOutlet{"Held", 30}, HeldOutlet{"RaisedBesideAnIsland", 40, 2.0, 5, kLevel, {{14, 16, 4, 5}}}),
    [](const ::testing::TestParamInfo<HeldOutlet>& p) { return std::string(p.param.name); });
INSTANTIATE_TEST_SUITE_P(
    LongSeries, PlaneFromItsStartUp,
    ::testing::Values(HeldOutlet{"Raised", 40}, HeldOutlet{"RaisedWithOneInnerIteration", 40, 2.0, 1},
                      HeldOutlet{"RaisedInStepsOfOneSecond", 40, 1.0}, HeldOutlet{"Lowered", 20},
                      HeldOutlet{"RaisedWithItsOutletLevel", 40, 2.0, 5, 0.95},
                      HeldOutlet{"RaisedBesideAPierInStepsOfOneSecond", 40, 1.0, 5, kLevel, {{15, 15, 4, 4}}},
                      HeldOutlet{"RaisedBesideAnIslandNearTheOutlet", 40, 2.0, 5, kLevel, {{28, 29, 4, 5}}},
                      HeldOutlet{"RaisedBesideWaterShutInByBoxes", 40, 2.0, 5, kLevel, kRing, 1, {11, 12, 4, 5}, kShut},
                      HeldOutlet{"HeldBesideWaterShutInByBoxes", 30, 2.0, 5, kLevel, kRing, 1, {11, 12, 4, 5}, kShut}),
    [](const ::testing::TestParamInfo<HeldOutlet>& p) { return std::string(p.param.name); });


// A finer plane (cells of 10 m by 5 m, the example's bed slope from 0.6 m)
// from its start-up in steps of 1 s (a Courant number of 0.4): for some 180
// steps the series takes out more than the last row brings, and its factor
// for the outflow stays near 1.2 a step. Scaled whole by it, the last row's
// cross velocity, a round-off at first, grew as fast, to 2 m/s by step 166
// and 100 m/s by step 195, while the node line before the outlet sank at
// the banks and rose mid-channel: exit 3 at step 196 ("created 1.702 m3 of
// water"). Only the component along the outlet's normal is scaled.
TEST(FinerPlaneFromItsStartUp, UnderAHeldOutletInStepsOfOneSecondKeepsItsWater) {
    std::string grid;
    for (int i = 1; i <= 61; ++i)
        for (int j = 1; j <= 7; ++j) {
            char line[80];
            std::snprintf(line, sizeof line, "%d %d %.4f %.4f %.6f\n", i, j, 10.0 * (i - 1), 5.0 * (j - 1),
                          0.01 * (61 - i));
            grid += line;
        }
    std::string control = replaced(exampleFile("control"), "G 1 31 7 6 1", "G 1 61 7 6 1");
    control = replaced(replaced(control, "G 6 31 4 6 1.0 10.0", "G 6 61 4 6 1.0 10.0"), "K 1 3000 10", "K 1 250 10");
    Case c;
    c.file("koordina", grid).file("timei", "I 0 30 30 -1 -1\nI 100000 30 30 -1 -1\n");
    c.file("control", replaced(control, "F 2 W\n", "F 2 WM\n") + "F 36 1\nF 33 1 5\n");
    ASSERT_EQ(c.run(), kNormalEnd) << lastLineOf(c.boogie());
    const std::string log = c.boogie();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.find("Error"), 400);
    double carried = 0.0, entered = 0.0;
    for (const EndFaces& f : loggedEndFaces(log)) {
        carried += (f.in - f.out) / 1000.0;
        entered += f.in / 1000.0;
    }
    const Surface after = surfaceOf(c.read("koosurf"));
    Surface before = after;
    for (auto& [at, n] : before) n.top = std::max(kLevel, n.bed);
    EXPECT_NEAR(morphtest::waterOf(after) - morphtest::waterOf(before), carried, 1e-6 * entered + 1e-3);
    // Measured: every node line level across to 0.33 mm (the swing stood
    // 0.7 m across the line before the outlet when the run ended).
    std::map<int, std::pair<double, double>> across;
    for (const auto& [at, n] : after) {
        auto [it, added] = across.try_emplace(at.first, n.top, n.top);
        it->second = {std::min(it->second.first, n.top), std::max(it->second.second, n.top)};
    }
    for (const auto& [i, range] : across) EXPECT_LT(range.second - range.first, 0.005) << "node line " << i;
}

}  // namespace

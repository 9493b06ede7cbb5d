// Blocked cells, inner walls, cyclic runs and the depth-averaged field
// around obstacles, run by the real `quird` on a straight channel (21 x 5 x 6
// grid lines, 10 m by 2 m, 0.3 m3/s): what leaves the water no path is
// refused at the start naming its data sets, and what runs ends with a flow
// whose every cross-section carries the discharge, the rebuilt levels of the
// depth-averaged flow with it.
#include <cmath>
#include <string>

#include "support/controls.h"
#include "support/result_fluxes.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

const char* const kOpenings = "G 7 0 1 2 5 2 6 0 0 0.3 1 0 0\nG 7 1 -1 2 5 2 6 0 0 0.3 1 0 0\n";

// Equal levels unless `extra` gives its own G 3.
std::string channelControl(bool openings, const std::string& extra) {
    const bool ownLevels = extra.find("G 3 ") != std::string::npos;
    return std::string("T channel\nF 2 W\nF 48 0\nG 1 21 5 6 1\n") + (ownLevels ? "" : "G 3 0 20 40 60 80 100\n") +
           (openings ? kOpenings : "") + "W 1 40 0.3 0.5\nW 2 3 1 11 21\nK 1 3000 20\nK 2 0 1\n" + extra;
}

struct SectionCase {
    const char* name;
    friend void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }
    bool openings;
    std::string extra;
    int status;
    const char* line;  // the refusal's line in `boogie`; for status 0 none
};

class PassedSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(PassedSections, RefusedOrCarryTheDischarge) {
    const SectionCase& p = GetParam();
    Case c;
    c.file("control", channelControl(p.openings, p.extra)).file("koordina", flatChannelGrid(21, 5, 0.5, 0.5));
    const std::string log = [&] {
        EXPECT_EQ(c.run(), p.status) << c.boogie();
        return c.boogie();
    }();
    if (p.status != 0) {
        EXPECT_NE(log.find(p.line), std::string::npos) << log;
        EXPECT_EQ(log.find("Iter:"), std::string::npos) << "refused before a pass";
        EXPECT_FALSE(c.exists("result"));
        return;
    }
    ASSERT_NE(log.find("Solution converged"), std::string::npos) << log;
    const Fluxes q = fluxesOf(c.read("result"));
    ASSERT_EQ(q.X, 21);
    const bool plane = p.extra.find("F 44 1") != std::string::npos;
    for (int i = 1; i <= q.X; ++i) {
        SCOPED_TRACE(i);
        // Within the run's own convergence (F 211, 1e-3; measured up to 4e-4).
        EXPECT_NEAR(plane ? q.planeSection(i) : q.section(i), 300.0, 1e-3 * 300.0);
        // The rebuilt levels carry the plane's water (the file's 9 digits).
        if (plane) {
            EXPECT_NEAR(q.section(i), q.planeSection(i), 1e-6 * 300.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PassedSections,
    ::testing::Values(
        SectionCase{"box_closes_a_section", true, "G 13 1 10 10 2 5 2 6\n", 1,
                    "Error, G 13 box 1 closes every cell of cross-section i = 10: no water can pass from the "
                    "inflow to the outflow"},
        SectionCase{"two_boxes_close_it", false, "G 13 0 10 10 2 3 2 6\nG 13 0 10 10 4 5 2 6\n", 1,
                    "Error, G 13 boxes 1 and 2 close every cell of cross-section i = 10: no water can pass from the "
                    "inflow to the outflow"},
        SectionCase{"inner_wall_closes_a_section", true, "W 4 1 1 12 2 5 2 6\n", 1,
                    "Error, W 4 wall 1 closes every cell of cross-section i = 12: no water can pass from the inflow "
                    "to the outflow"},
        SectionCase{"box_and_wall_close_it", true, "G 13 0 10 10 2 3 2 6\nW 4 1 -1 10 4 5 2 6\n", 1,
                    "Error, G 13 box 1 and W 4 wall 1 close every cell of cross-section i = 10: no water can pass "
                    "from the inflow to the outflow"},
        SectionCase{"depth_averaged_box_closes_a_section", false, "F 44 1\nG 13 1 15 16 2 5 2 6\n", 1,
                    "Error, G 13 box 1 closes every cell of cross-section i = 15: no water can pass from the "
                    "inflow to the outflow"},
        SectionCase{"depth_averaged_boxes_of_part_depths_close_it", false,
                    "F 44 1\nG 13 1 10 10 2 3 2 4\nG 13 1 10 10 4 5 5 6\n", 1,
                    "Error, G 13 boxes 1 and 2 close every cell of cross-section i = 10: no water can pass from the "
                    "inflow to the outflow"},
        SectionCase{"opening_behind_blocked_cells", true, "G 13 1 2 3 2 5 2 6\n", 1,
                    "Error, G 13 blocks every cell behind G 7 opening 1: its water cannot pass"},
        SectionCase{"unbalanced_openings_of_a_cyclic_run", false,
                    "G 7 0 1 2 5 2 6 0 0 0.3 1 0 0\nG 7 1 -1 2 5 2 6 0 0 0.15 1 0 0\nF 174 1 0 0 1\n", 1,
                    "Error in continuity, IO"},
        SectionCase{"downstream_level_of_5000_m", false, "W 1 40 0.3 5000\nW 2 0\n", 1,
                    "Input error for W 1 in control: the discharge 0.3 m3/s at the downstream level 5000 m gives the "
                    "start-up too slow a flow for the flow solver to resolve (NormResidual(6) = "},
        // The sound twins: a path is left.
        SectionCase{"pier", true, "G 13 1 10 11 3 3 2 6\n", 0, ""},
        SectionCase{"groyne_of_inner_walls", true, "W 4 1 1 10 2 3 2 6\n", 0, ""},
        SectionCase{"pier_depth_averaged", false, "F 44 1\nG 13 1 10 11 3 3 2 6\n", 0, ""},
        SectionCase{"groyne_depth_averaged", false, "F 44 1\nW 4 1 1 10 2 3 2 6\n", 0, ""},
        // Levels of unequal heights: the plane takes their plain mean.
        SectionCase{"pier_depth_averaged_on_unequal_levels", false,
                    "F 44 1\nG 3 0 5 15 35 60 100\nG 13 1 10 11 3 3 2 6\n", 0, ""},
        // Blocked cells in the first row: the inflow cells in front of them close.
        SectionCase{"first_row_blocked_default_inflow", false, "G 13 1 2 2 2 3 2 6\n", 0, ""},
        SectionCase{"first_row_blocked_behind_an_opening", true, "G 13 1 2 2 2 3 2 6\n", 0, ""},
        SectionCase{"first_row_partly_blocked_depth_averaged", false, "F 44 1\nG 13 1 2 2 2 3 2 4\n", 0, ""},
        // Blocked cells in the last row: the outflow cells in front of them close.
        SectionCase{"last_row_blocked_default_outflow", false, "G 13 1 21 21 2 3 2 6\n", 0, ""},
        SectionCase{"last_row_box_reaching_past_the_grid", false, "G 13 1 21 22 2 3 2 6\n", 0, ""},
        SectionCase{"last_row_blocked_in_front_of_an_opening", true, "G 13 1 21 21 2 3 2 4\n", 0, ""},
        SectionCase{"last_row_blocked_depth_averaged", false, "F 44 1\nG 13 1 20 22 2 3 2 6\n", 0, ""},
        SectionCase{"both_rows_blocked_depth_averaged", true, "F 44 1\nG 13 1 2 2 4 5 2 6\nG 13 1 21 21 2 3 2 4\n", 0,
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---------------------------------------------------------------------------
// A T-junction: the main block (8 node lines) ends blind, its water turns
// through its side wall j = 1 at host columns 3 to 5 into a side block of 3
// node lines, the only way out.
// ---------------------------------------------------------------------------

std::string junctionControl(const std::string& extra) {
    return "T junction\nF 2 W\nF 24 2\nF 34 0\nF 15 5\nF 36 4\nF 48 0\n"
           "G 1 11 4 5 1\nG 3 0 25 50 75 100\n"
           "G 7 0 1 2 4 2 5 0 0 0.0001 1.0 0.0 0.0\nG 7 1 -1 2 4 2 5 0 1 0.0001 1.0 0.0 0.0\n"
           "W 1 40.0 0.0001 1.0\nW 2 0\nW 3 1 8 3\nK 1 12 50000\nK 2 1 1\nK 5 0 0 0 1 0 0\n" +
           extra;
}

std::string junctionGrid() {
    return koordinaText(11, 4, [](int i, int j) {
        // The side block runs along the wall from host column 3, away from it by 0.8 per line.
        return i <= 8 ? GridNode{(i - 1) * 1.0, (j - 1) * 0.5, 0.0} : GridNode{(j - 1) * 1.0, -(i - 8) * 0.8, 0.0};
    });
}

TEST(PassedSections, JointOfTheOnlyWayOut) {
    struct Junction {
        const char* name;
        const char* extra;
        int status;
        const char* line;
    };
    const Junction cases[] = {
        {"open", "", 0, "No convergence after 12 passes"},
        {"inner walls over the joint faces", "W 4 2 1 2 3 5 2 5\n", 1,
         "Error, W 4 wall 1 closes every cell of the joint of W 3 block 1 (cross-section i = 9 against its host "
         "columns): no water can pass from the inflow to the outflow"},
        {"side block's first row blocked", "G 13 1 9 9 2 4 2 5\n", 1,
         "Error, G 13 box 1 closes every cell of the joint of W 3 block 1 (cross-section i = 9 against its host "
         "columns): no water can pass from the inflow to the outflow"},
        {"main block closed before the junction", "G 13 1 2 2 2 4 2 5\n", 1,
         "Error, G 13 blocks every cell behind G 7 opening 1: its water cannot pass"},
        {"main block closed at the junction", "G 13 1 3 3 2 4 2 5\n", 1,
         "Error, G 13 box 1 closes every cell of cross-section i = 3: no water can pass from the inflow to the "
         "outflow"},
    };
    for (const Junction& j : cases) {
        SCOPED_TRACE(j.name);
        Case c;
        c.file("control", junctionControl(j.extra)).file("koordina", junctionGrid());
        EXPECT_EQ(c.run(), j.status) << c.boogie();
        EXPECT_NE(c.boogie().find(j.line), std::string::npos) << c.boogie();
    }
}

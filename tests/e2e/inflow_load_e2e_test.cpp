// Where the load of data set I enters, through the real `quird`: with the
// water, through the upstream face or a side opening, on one block and on a
// channel cut in two blocks, on the transient and the quasi-steady road.
// The load that enters is the load that was given: the account's In of a
// side inflow matches that of the same load through the upstream face.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/testing.h"

using namespace quird_test;

namespace {

const std::filesystem::path kExample = std::filesystem::path(QUIRD_SOURCE_DIR) / "examples" / "transient";

// The example's load, 2 + 5 kg/s of grains of 2650 kg/m3, over 20 steps of
// 60 s, in m3 with the water of the deposited bed (C 0.5).
const double kGiven = 7.0 * 1200.0 / 2650.0 / 0.5;

struct Edit {
    std::string from, to;
};

std::string edited(std::string text, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) {
        const std::size_t at = text.find(e.from);
        if (at == std::string::npos) return "";
        text.replace(at, e.from.size(), e.to);
    }
    return text;
}

// A channel cut in two blocks: the main block (7 node lines along x, 6 m
// square, flat bed) takes its water through its side j = 7 and ends closed
// at x = 0 (F 7 C); the second block of 8 node lines joins its wall j = 1
// and carries the water on to the outlet (y = -8 m). At 1 m3/s over 0.63 m
// the 1 mm sand has no equilibrium load where the water enters, while the
// column at the closed face, which no water passes, has one.
std::string twoBlockControl(const std::string& road) {
    return "T two-block channel fed from its side\n" + road +
           "F 7 C\nG 1 15 7 6 2\nG 3 0 20 40 60 80 100\n"
           "G 7 0 -2 2 7 2 6 0 0 1.0 0.0 -1.0 0.0\nG 7 1 -1 2 7 2 6 0 0 1.0 0.0 -1.0 0.0\n"
           "W 1 40.0 1.0 0.63\nW 2 0\nW 3 1 7 2\nK 1 20 20\nK 2 0 1\nK 5 0 0 0 1 0 0\n"
           "S 1 0.001 0.1\nS 2 0.0002 0.02\nN 0 1 0.3\nN 0 2 0.7\nB 0 0 0 0 0\nI 1 2.0\nI 2 5.0\n";
}

std::string twoBlockGrid() {
    std::string s;
    char line[100];
    for (int i = 1; i <= 15; ++i)
        for (int j = 1; j <= 7; ++j) {
            const double x = i <= 7 ? i - 1 : j - 1, y = i <= 7 ? j - 1 : -(i - 7);
            std::snprintf(line, sizeof line, "%d %d %g %g 0.0\n", i, j, x, y);
            s += line;
        }
    return s;
}

const char* kTransientRoad = "F 2 WISM\nF 33 60 10\nF 37 1\nF 41 0.3\n";
const char* kQuasiSteadyRoad = "F 2 WISBM\n";

// The side inflow of examples/transient: its water enters through side 2
// (cells i = 2, 3), the upstream face closed.
const std::vector<Edit> kSideInflow = {{"G 7 0 1 2 5 2 6 0 0 1.0 1.0 0.0 0.0", "G 7 0 2 2 3 2 6 0 0 1.0 0.0 1.0 0.0\nF 7 C"}};

// The seven numbers of the last "Sum:" row of the log (In, Out, SuspCh,
// Bedch., Bedmove, ContDef, MoveDef); NaN where there is none.
std::vector<double> accountSum(const std::string& log) {
    std::vector<double> v(7, std::nan(""));
    const std::size_t at = log.rfind("\nSum: ");
    if (at == std::string::npos) return v;
    std::istringstream row(log.substr(at + 6, log.find('\n', at + 1) - at - 6));
    for (double& x : v) row >> x;
    return v;
}

struct Row {
    const char* name;
    std::string control, koordina;
    bool timei;
    const char* twin;  // the row whose In this row's In matches (same load, through the upstream face)
};

// The load that entered through a side opening fell short of the same load
// through the upstream face where `timei` gave no concentrations: the
// opening's cells kept the values of the start while its water came in
// other shares as the bed rose (In 6.169 m3 against 6.346, -2.8 %). On the
// two blocks the load was refused: the one factor that scaled the side's
// all but empty profile (1e12) blew up the column at the closed face,
// which no water passes ("needs a volume fraction of 1.00823e+06 ... in the
// inflow cell (1,6,2)").
TEST(LongInflowLoad, EntersInFullWhereTheWaterEnters) {
    const std::string example = readFile(kExample / "control"), grid = readFile(kExample / "koordina");
    const Row rows[] = {
        {"upstream_face", example, grid, false, nullptr},
        {"side_opening", edited(example, kSideInflow), grid, false, "upstream_face"},
        {"upstream_face_timei", example, grid, true, nullptr},
        {"side_opening_timei", edited(example, kSideInflow), grid, true, "upstream_face_timei"},
        {"two_blocks_side_opening", twoBlockControl(kTransientRoad), twoBlockGrid(), false, "upstream_face"},
        {"two_blocks_side_opening_timei", twoBlockControl(kTransientRoad), twoBlockGrid(), true,
         "upstream_face_timei"},
    };
    std::vector<double> in;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.control.empty());
        Case c;
        c.file("control", r.control).file("koordina", r.koordina);
        if (r.timei) c.file("timei", readFile(kExample / "timei"));
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        const std::vector<double> sum = accountSum(c.boogie());
        in.push_back(sum[0]);
        for (std::size_t n = 0; r.twin && n + 1 < in.size(); ++n)
            if (std::string(rows[n].name) == r.twin) {
                EXPECT_NEAR(sum[0], in[n], 0.005 * in[n]) << "In against " << r.twin;
            }
        if (!r.timei) {
            EXPECT_NEAR(sum[0], kGiven, 0.005 * kGiven) << "In against the given load";
        }
        EXPECT_LE(std::fabs(sum[5]), 1e-9 * sum[0]) << "ContDef " << sum[5];
    }
}

// The quasi-steady road on the two blocks: the load enters in full through
// the side j = 7 (J2 is what leaves there: minus the load) and the
// fraction's balance closes.
TEST(InflowLoad, QuasiSteadyTwoBlocksTakeTheLoadThroughTheSide) {
    Case c;
    c.file("control", twoBlockControl(kQuasiSteadyRoad)).file("koordina", twoBlockGrid());
    ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
    const std::string log = c.boogie();
    const double given[] = {0.0, 2.0, 5.0};
    for (int l = 1; l <= 2; ++l) {
        char head[20];
        std::snprintf(head, sizeof head, " l=%d: Trapped:", l);
        const std::size_t at = log.rfind(head);
        ASSERT_NE(at, std::string::npos) << log;
        double trapped = 0, i1 = 0, i2 = 0, j1 = 0, j2 = 0, k2 = 0, resid = 1;
        ASSERT_EQ(std::sscanf(log.c_str() + at + std::strlen(head),
                              " %lf, Fluxes (I1,I2,J1,J2,K2): %lf, %lf, %lf, %lf, %lf Resid: %lf", &trapped, &i1, &i2,
                              &j1, &j2, &k2, &resid),
                  7)
            << log.substr(at, 120);
        EXPECT_NEAR(-j2, given[l], 0.005 * given[l]) << "size " << l;
        EXPECT_EQ(i1, 0.0);
        EXPECT_LT(resid, 1e-3);
    }
}

// A load is refused only where its water cannot hold it. 1000 kg/s in the
// 1 m3/s of examples/quasisteady was refused because the profile put a
// volume fraction of 2.9 into one bed cell: shared by the water it needs
// 0.378, and it runs, entering in full. 5002 kg/s in 1 m3/s needs 1.88755
// however the cells share it, through the upstream face or a side.
TEST(InflowLoad, ALoadIsRefusedOnlyWhereItsWaterCannotHoldIt) {
    const std::filesystem::path quasiSteady = kExample.parent_path() / "quasisteady";
    {
        Case c;
        c.file("control", edited(readFile(quasiSteady / "control"), {{"I 2 2.0\n", "I 2 1000.0\n"}}))
            .file("koordina", readFile(quasiSteady / "koordina"));
        ASSERT_EQ(c.run(), kNormalEnd) << c.boogie();
        const std::string log = c.boogie();
        EXPECT_NE(log.find("the inflow of every size is shared by the water, 0.377547 of all sizes"), std::string::npos)
            << log;
        const std::size_t at = log.rfind(" l=2: Trapped:");
        ASSERT_NE(at, std::string::npos) << log;
        double trapped = 0.0, i1 = 0.0;
        ASSERT_EQ(std::sscanf(log.c_str() + at, " l=2: Trapped: %lf, Fluxes (I1,I2,J1,J2,K2): %lf", &trapped, &i1), 2);
        EXPECT_NEAR(i1, 1000.0, 5.0);
    }
    const std::string example = readFile(kExample / "control");
    const std::string heavy[] = {edited(example, {{"I 2 5.0\n", "I 2 5000.0\n"}}),
                                 edited(edited(example, kSideInflow), {{"I 2 5.0\n", "I 2 5000.0\n"}})};
    for (const std::string& control : heavy) {
        ASSERT_FALSE(control.empty());
        Case c;
        c.file("control", control).file("koordina", readFile(kExample / "koordina"));
        EXPECT_EQ(c.run(), 1) << c.boogie();
        EXPECT_NE(c.boogie().find("Error in suspinit: the inflow load of I needs a volume fraction of 1.88755 of "
                                  "sediment in the inflow cell ("),
                  std::string::npos)
            << c.boogie();
    }
}

}  // namespace

// The accounts of small grids crossed with openings and roads, one ctest row
// each, through the real `quird`: one block; a channel cut in two blocks (an
// L: the second block leaves the wall of the first block's last cells); a T
// off either wall of the main block. Openings: none; a side inflow or a side
// outflow of 0.1 m3/s in the main block or in the branch, on a free wall or
// on the wall that a block joins (beside the joint cells). Roads: the
// transient roads in 3-D and on the depth-averaged plane, their bed-layer
// versions, bed load, the transient free surface, and the quasi-steady road.
//
// Every row ends 0, every opening carries its water (from the face fluxes of
// `result`), and the sediment account closes to rounding: ContDef and the
// defect of every size against what enters, MoveDef, and no erosion below a
// fixed bed that still holds its layers; a side inflow brings the load of I
// in full. A side outflow on a grid of blocks made sediment (ContDef +9.7 %
// of In in the T's branch), the layers of the moving-bottom rule lost it at
// the joint row (-4.3e-4 of In with no opening at all), and bed load on the
// bed-layer road made 18 % of In.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/result_fluxes.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

constexpr int kY = 4;       // node lines across: three cells
constexpr int kMain = 8;    // node lines of the main block
constexpr int kBranch = 5;  // node lines of the attached block
constexpr double kQin = 0.3, kQside = 0.1;

// start: 0 one block; > 0 the attached block on wall j = 1 of the cells
// start.., < 0 on wall j = kY of the cells -start.. (W 3's second value).
struct Grid {
    const char* name;
    int start;
    int X() const { return start == 0 ? kMain : kMain + kBranch; }

    // Main block: x = i - 1, y = 0.5 (j - 1). The attached block leaves the
    // host wall at a right angle, 0.8 m a node line; its node line j runs
    // along the wall with i (start > 0) or against it (start < 0).
    std::string koordina() const {
        std::string s;
        char line[96];
        for (int i = 1; i <= X(); ++i)
            for (int j = 1; j <= kY; ++j) {
                double x = i - 1, y = 0.5 * (j - 1);
                if (i > kMain) {
                    const int n = i - kMain;
                    x = start > 0 ? start + j - 3 : kY - start - j - 2;
                    y = start > 0 ? -0.8 * n : 0.5 * (kY - 1) + 0.8 * n;
                }
                std::snprintf(line, sizeof line, "%d %d %g %g 0.0\n", i, j, x, y);
                s += line;
            }
        return s;
    }
};

const Grid kOne{"one_block", 0};
const Grid kL{"L", 6};             // the branch leaves wall j = 1 of the last cells 6..8
const Grid kTRight{"T_right", 3};  // wall j = 1 of the cells 3..5
const Grid kTLeft{"T_left", -3};   // wall j = 4 of the cells 3..5

// A side opening: its type (0 in, 1 out), side (2: j = 1, -2: j = kY) and
// cells i1..i2 along it.
struct Opening {
    const char* name;
    int type = -1;  // -1: none
    int side = 0, i1 = 0, i2 = 0;
    bool none() const { return type < 0; }
};

const Opening kNone{"none"};
Opening in(const char* name, int side, int i1, int i2) { return {name, 0, side, i1, i2}; }
Opening out(const char* name, int side, int i1, int i2) { return {name, 1, side, i1, i2}; }

struct Road {
    const char* name;
    const char* lines;
    bool transient = true;
    bool plane = false;
    // The share of an opening's discharge by which its face may miss it: the
    // flow's convergence; under the free surface what its columns store while
    // the surface settles from the start (after 8 steps of 0.2 s the plane's
    // outlets of the T carry 98 % and 96 % of theirs, the one block's within 3 %).
    double waterTolerance = 0.01;
    // Steps of 30 s; the free surface takes steps that a long wave crosses
    // within half a cell.
    const char* step = "F 33 30 10\n";
    // The account is that of the bed cells (the bed-layer plan equation).
    bool bedCellsOnly = false;
};

const Road k3D{.name = "tsc", .lines = "F 37 1\n"};
const Road k3DLayers{.name = "tsc_f303_1", .lines = "F 37 1\nF 303 1\n"};
const Road kBedColumn{.name = "bed_layer_f303_0", .lines = "F 37 2\nF 303 0\n"};
const Road kBedPlan{.name = "bed_layer_f303_1", .lines = "F 37 2\nF 303 1\n", .bedCellsOnly = true};
const Road kFreeSurface{
    .name = "tsc_free_surface", .lines = "F 37 1\nF 36 1\n", .waterTolerance = 0.05, .step = "F 33 0.2 10\n"};
const Road kPlane{.name = "plane_tsc", .lines = "F 37 1\nF 44 1\n", .plane = true};
const Road kPlaneLayers{.name = "plane_tsc_f303_1", .lines = "F 37 1\nF 303 1\nF 44 1\n", .plane = true};
const Road kPlaneBedPlan{
    .name = "plane_bed_layer_f303_1", .lines = "F 37 2\nF 303 1\nF 44 1\n", .plane = true, .bedCellsOnly = true};
const Road kPlaneFreeSurface{.name = "plane_tsc_free_surface",
                             .lines = "F 37 1\nF 36 1\nF 44 1\n",
                             .plane = true,
                             .waterTolerance = 0.05,
                             .step = "F 33 0.2 10\n"};
// Bed load moves on one block; a grid of blocks exchanges the bed cells'
// sediment by the suspended load's couplings (its start says so).
const Road kBedLoad{.name = "tsc_bed_load", .lines = "F 37 1\nF 78 1 0\n"};
const Road kBedLoadPlan{
    .name = "bed_layer_f303_1_bed_load", .lines = "F 37 2\nF 303 1\nF 78 1 0\n", .bedCellsOnly = true};
const Road kQuasi{.name = "quasi_steady", .lines = "F 37 0\n", .transient = false};

struct Row {
    Grid grid;
    Opening opening;
    Road road;
    double upstream = kQin;  // the discharge through the upstream face
    friend void PrintTo(const Row& r, std::ostream* os) {
        *os << r.grid.name << "_" << r.opening.name << "_" << r.road.name;
    }

    double endOutflow() const {
        if (opening.none()) return upstream;
        return opening.type == 0 ? upstream + kQside : upstream - kQside;
    }

    std::string control() const {
        std::ostringstream s;
        s << "T accounts of a grid of blocks\n";
        if (road.transient)
            s << "F 2 WISM\n" << road.step;
        else
            s << "F 2 WISBM\n";
        s << road.lines << "F 41 0.3\n";
        s << "G 1 " << grid.X() << " " << kY << " 5 2\nG 3 0 25 50 75 100\n";
        s << "G 7 0 1 2 " << kY << " 2 5 0 0 " << upstream << " 1.0 0.0 0.0\n";
        s << "G 7 1 -1 2 " << kY << " 2 5 0 0 " << endOutflow() << " 1.0 0.0 0.0\n";
        if (!opening.none())
            s << "G 7 " << opening.type << " " << opening.side << " " << opening.i1 << " " << opening.i2 << " 2 5 0 0 "
              << kQside << " 0.0 0.0 0.0\n";
        s << "W 1 40.0 " << upstream << " 0.5\nW 2 0\n";
        if (grid.start != 0) s << "W 3 1 " << kMain << " " << grid.start << "\n";
        s << (road.transient ? "K 1 8 20\n" : "K 1 300 20\n");
        s << "K 2 1 1\nK 5 0 0 0 1 0 0\n"
             "S 1 0.001 0.1\nS 2 0.0002 0.02\nN 0 1 0.3\nN 0 2 0.7\nB 0 0 0 0 0\nI 1 0.05\nI 2 0.2\n";
        return s.str();
    }
};

// Water through the face of an opening (kg/s, in the sense of its type): the
// upstream face i = 1, the downstream face i = X, or the side cells i1..i2.
double carried(const Fluxes& q, bool plane, int side, int type, int i1, int i2) {
    const int k1 = plane ? 0 : 2, k2 = plane ? 0 : q.Z;
    double sum = 0.0;
    for (int k = k1; k <= k2; ++k) {
        if (side == 1 || side == -1)
            for (int j = 2; j <= q.Y; ++j) sum += q.f(0, side == 1 ? 1 : q.X, j, k);
        else
            for (int i = i1; i <= i2; ++i) sum += side == 2 ? q.f(1, i, 1, k) : -q.f(1, i, q.Y, k);
    }
    // An inflow through j = 1 and an outflow through j = kY run along +j.
    const bool alongFace = side == 1 || side == -1;
    if (alongFace) return sum;
    return type == 0 ? sum : -sum;
}

// The last "Sum:" row of the account and the size lines after it.
struct Account {
    double in = 0, out = 0, susp = 0, bed = 0, move = 0, contDef = 0, moveDef = 0;
    std::vector<double> sizeIn, sizeDefect;
};
bool lastAccount(const std::string& log, Account& a) {
    const std::size_t at = log.rfind("\nSum: ");
    if (at == std::string::npos ||
        std::sscanf(log.c_str() + at + 6, "%le %le %le %le %le %le %le", &a.in, &a.out, &a.susp, &a.bed, &a.move,
                    &a.contDef, &a.moveDef) != 7)
        return false;
    std::istringstream rest(log.substr(at + 1));
    std::string line;
    while (std::getline(rest, line)) {
        int l;
        double v[6];
        if (std::sscanf(line.c_str(), "%d  %le %le %le %le %le %le", &l, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) ==
                7 &&
            l == static_cast<int>(a.sizeIn.size()) + 1) {
            a.sizeIn.push_back(v[0]);
            a.sizeDefect.push_back(v[5]);
        } else if (line.rfind("BedMove", 0) == 0 || line.rfind("Time:", 0) == 0) {
            break;
        }
    }
    return true;
}

// The residuals of the quasi-steady trap-efficiency lines of the last cycle.
std::vector<double> lastResiduals(const std::string& log) {
    std::vector<double> r;
    const std::size_t at = log.rfind("Trap efficiency after");
    if (at == std::string::npos) return r;
    std::istringstream rest(log.substr(at));
    std::string line;
    std::getline(rest, line);
    while (std::getline(rest, line)) {
        const std::size_t p = line.find(" Resid: ");
        if (line.rfind(" l=", 0) != 0 || p == std::string::npos) break;
        r.push_back(std::stod(line.substr(p + 8)));
    }
    return r;
}

class AccountGridTable : public ::testing::TestWithParam<Row> {};

TEST_P(AccountGridTable, EndsWithEveryAccountClosed) {
    const Row& r = GetParam();
    Case c;
    c.file("control", r.control()).file("koordina", r.grid.koordina());
    const int status = c.run();
    const std::string log = c.boogie();
    ASSERT_EQ(status, kNormalEnd) << lastLineOf(log);

    // The water: every opening carries its discharge.
    const Fluxes q = fluxesOf(c.read("result"));
    ASSERT_EQ(q.X, r.grid.X());
    const double tol = r.road.waterTolerance;
    EXPECT_NEAR(carried(q, r.road.plane, 1, 0, 0, 0), 1000.0 * kQin, tol * 1000.0 * kQin) << "upstream face";
    EXPECT_NEAR(carried(q, r.road.plane, -1, 1, 0, 0), 1000.0 * r.endOutflow(), tol * 1000.0 * kQin) << "outlet";
    if (!r.opening.none()) {
        EXPECT_NEAR(carried(q, r.road.plane, r.opening.side, r.opening.type, r.opening.i1, r.opening.i2),
                    1000.0 * kQside, tol * 1000.0 * kQside)
            << "side opening";
    }

    EXPECT_EQ(occurrences(log, "below fixed bed"), 0u) << "the layers hold 0.3 m";
    if (!r.road.transient) {
        // The quasi-steady balance of each size closes to its solution.
        const std::vector<double> resid = lastResiduals(log);
        ASSERT_EQ(resid.size(), 2u) << log;
        for (double d : resid) EXPECT_LT(d, 1e-4);
        return;
    }
    Account a;
    ASSERT_TRUE(lastAccount(log, a)) << log;
    ASSERT_GT(a.in, 0.0);
    EXPECT_LE(std::fabs(a.contDef), 1e-9 * a.in) << "In " << a.in << ", Out " << a.out << ", ContDef " << a.contDef;
    EXPECT_LE(std::fabs(a.moveDef), 1e-9 * a.in) << "In " << a.in << ", MoveDef " << a.moveDef;
    ASSERT_EQ(a.sizeIn.size(), 2u) << log;
    for (std::size_t l = 0; l < a.sizeIn.size(); ++l)
        EXPECT_LE(std::fabs(a.sizeDefect[l]), 1e-9 * a.sizeIn[l]) << "size " << l + 1 << ": In " << a.sizeIn[l]
                                                                   << ", defect " << a.sizeDefect[l];

    // The load of I enters with the water of a side inflow as through the
    // upstream face: the twin that takes the side's water in upstream takes
    // in as much of every size (the load of the water column).
    if (r.opening.none() || r.opening.type != 0 || r.road.bedCellsOnly) return;
    const Row twin{r.grid, kNone, r.road, kQin + kQside};
    Case t;
    t.file("control", twin.control()).file("koordina", r.grid.koordina());
    ASSERT_EQ(t.run(), kNormalEnd) << lastLineOf(t.boogie());
    Account b;
    ASSERT_TRUE(lastAccount(t.boogie(), b));
    ASSERT_EQ(b.sizeIn.size(), 2u);
    for (std::size_t l = 0; l < a.sizeIn.size(); ++l)
        EXPECT_NEAR(a.sizeIn[l], b.sizeIn[l], 0.005 * b.sizeIn[l]) << "size " << l + 1 << " through the side";
}

// The free wall of the main block (no joint on it) and the wall a block
// joins, per grid: the T off wall j = 1 is free on j = kY, the T off wall
// j = kY free on j = 1. The branch's cells are 10..12.
std::vector<Row> rows() {
    std::vector<Row> r;
    // Every road on the T with an outflow through the branch's side (the
    // case that made sediment) and with no opening (the joint row's layers).
    for (const Road& road : {k3D, k3DLayers, kBedColumn, kBedPlan, kFreeSurface, kPlane, kPlaneLayers, kPlaneBedPlan,
                             kPlaneFreeSurface, kBedLoad, kBedLoadPlan, kQuasi}) {
        r.push_back({kTRight, kNone, road});
        r.push_back({kTRight, out("branch_out", -2, 10, 12), road});
    }
    // The one-block twins of the openings.
    for (const Road& road : {k3D, kBedPlan, kPlane, kPlaneFreeSurface, kBedLoadPlan}) {
        r.push_back({kOne, kNone, road});
        r.push_back({kOne, in("side_in", -2, 6, 7), road});
        r.push_back({kOne, out("side_out", -2, 6, 7), road});
        r.push_back({kOne, out("side_out_j1", 2, 3, 5), road});
    }
    // Openings in either block of both Ts and of the L, on the roads that
    // handle the bed cell each in its own way.
    for (const Road& road : {k3D, k3DLayers, kBedPlan, kPlane}) {
        r.push_back({kTRight, in("main_in", -2, 6, 7), road});
        r.push_back({kTRight, out("main_out", -2, 6, 7), road});
        r.push_back({kTRight, in("branch_in", -2, 10, 12), road});
        r.push_back({kTLeft, in("main_in", 2, 6, 7), road});
        r.push_back({kTLeft, out("main_out", 2, 6, 7), road});
        r.push_back({kTLeft, out("branch_out", 2, 10, 12), road});
        r.push_back({kL, kNone, road});
        r.push_back({kL, out("main_out", -2, 3, 4), road});
        r.push_back({kL, in("branch_in", -2, 10, 12), road});
    }
    // Openings on a wall that a block joins, beside its joint cells, and on
    // the branch's wall j = 1.
    for (const Road& road : {k3D, kBedPlan, kPlane}) {
        r.push_back({kTRight, in("joined_wall_in", 2, 6, 8), road});
        r.push_back({kTRight, out("joined_wall_out", 2, 6, 8), road});
        r.push_back({kTRight, in("branch_j1_in", 2, 10, 12), road});
        r.push_back({kTLeft, out("joined_wall_out", -2, 6, 8), road});
    }
    return r;
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    const Row& r = info.param;
    return std::string(r.grid.name) + "_" + r.opening.name + "_" + r.road.name;
}

INSTANTIATE_TEST_SUITE_P(GridsOpeningsRoads, AccountGridTable, ::testing::ValuesIn(rows()), rowName);

}  // namespace

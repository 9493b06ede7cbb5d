// The sediment solvers on the thread team of F 206 against their serial
// form: the point solver (7 and 13 points, with the blocked cells and
// without), the bed-inclusive solvers and the plane corrections give the
// serial bits of every size class on 1, 2, 3 and 8 threads (more threads
// than rows too), on a single block with a solid box and a blocked column and
// across the joints of the two-block grid (where the sweeps stay serial and
// the correction is threaded). Random equations: any order of the updates
// other than the serial one shows in the bits.
#include <omp.h>

#include <random>
#include <string>
#include <vector>

#include "control/state.h"
#include "equations/state.h"
#include "grid/grid.h"
#include "grid/state.h"
#include "sediment/sediment.h"
#include "sediment/state.h"
#include "run/reset.h"
#include "support/grids.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

struct Grid {
    const char* name;
    bool twoBlocks;
    friend void PrintTo(const Grid& g, std::ostream* os) { *os << g.name; }
};

struct Solver {
    const char* name;
    void (*run)(int l);
    int scheme;   // SedimentScheme
    int tfs;      // FlagTFS: the blocked columns zeroed before the sweeps
    friend void PrintTo(const Solver& s, std::ostream* os) { *os << s.name; }
};

// The raw bits of conc (NaN and -0.0 included).
std::vector<unsigned char> concBits() {
    const auto* p = reinterpret_cast<const unsigned char*>(conc.data());
    return {p, p + conc.size() * sizeof(double)};
}

// Two classes, each solved twice (the second call starts from the first's
// values), NoLoops 3 sweep pairs where the solver takes them, the plane
// correction of the bed-inclusive solver.
void solveBoth(void (*run)(int l)) {
    for (int l : {1, 2, 1, 2}) run(l);
}

const Solver kSolvers[] = {
    {"point_7", sole_gauseid, 0, 0},
    {"point_7_blocked_columns", sole_gauseid, 0, 1},
    {"point_13", sole_gauseid, 1, 0},
    {"bed_cell_included", sole2_gauseid, 0, 1},
    {"bed_cell_included_13", sole2_gauseid, 1, 0},
    {"bed_layer", solve2Dbed_gauseid, 0, 0},
    {"plane_correction", blockSedim, 0, 0},
    {"plane_correction_with_the_bed_cell", block2Sedim, 0, 0},
};

class SedimentThreads : public EngineTest, public ::testing::WithParamInterface<std::tuple<Grid, Solver>> {
protected:
    // The grid with every cell open but a solid box (G 13) over i 4..5,
    // j 3, k 2..4 and the suspended cells of the blocked column (7, 4) on a
    // single block; random couplings, sources and values; a few cells with
    // centre 0 (they keep their values), one fixed cell, tiny sources and
    // values (the flushes).
    void build(const Grid& grid, const Solver& s) {
        lnumber = 2;
        SedimentScheme = s.scheme;
        if (grid.twoBlocks) {
            const TwoBlockGrid g{.mainLines = 9, .blockLines = 3, .Y = 6, .Z = 6, .start = 3};
            g.build();
            // The joint tables on one thread: the geometry's loops are plain
            // OpenMP, whose ordering the thread sanitizer cannot see.
            const int threads = omp_get_max_threads();
            omp_set_num_threads(1);
            metric();
            MultiBlockInit();
            omp_set_num_threads(threads);
        } else {
            OutBlockNo = 1;
            OutBlock[1] = OutBlockRecord{};
            OutBlock[1].type = 1;
            OutBlock[1].i1 = 4, OutBlock[1].i2 = 5, OutBlock[1].j1 = OutBlock[1].j2 = 3;
            OutBlock[1].k1 = 2, OutBlock[1].k2 = 4;
            boxGrid(10, 8, 7, 1.0, 0.5, 0.1);
        }
        FlagTFS = s.tfs;
        FlagBlockSed = 1;
        NoLoops = 3;
        const int X = xnumber, Y = ynumber, Z = znumber;
        for (int i = 0; i <= X + 1; ++i)
            for (int j = 0; j <= Y + 1; ++j) {
                kblok[i][j] = grid.twoBlocks || !(i == 7 && j == 4) ? 1.0 : 0.0;
                for (int k = 0; k <= Z + 1; ++k) OBlok[i][j][k] = 1;
            }
        for (int n = 1; n <= OutBlockNo; ++n)
            for (int i = OutBlock[n].i1; i <= OutBlock[n].i2; ++i)
                for (int j = OutBlock[n].j1; j <= OutBlock[n].j2; ++j)
                    for (int k = OutBlock[n].k1; k <= OutBlock[n].k2; ++k) OBlok[i][j][k] = 0;
        if (!grid.twoBlocks)
            for (int k = 3; k <= Z; ++k) OBlok[7][4][k] = 0;
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> coef(0.1, 1.0), value(-1.0, 1.0), positive(0.0, 1.0);
        for (std::int64_t n = 0; n < conc.size(); ++n) conc.data()[n] = positive(rng);
        for (int i = 1; i <= X + 1; ++i)
            for (int j = 1; j <= Y + 1; ++j)
                for (int k = 1; k <= Z + 1; ++k) {
                    ae[i][j][k] = coef(rng), aw[i][j][k] = coef(rng);
                    an[i][j][k] = coef(rng), as[i][j][k] = coef(rng);
                    source[i][j][k] = value(rng);
                    if (s.scheme == 1)
                        aee[i][j][k] = 0.2 * coef(rng), aww[i][j][k] = 0.2 * coef(rng),
                        ann[i][j][k] = 0.2 * coef(rng), ass[i][j][k] = 0.2 * coef(rng);
                    for (int l = 1; l <= lnumber; ++l) {
                        at[l][i][j][k] = coef(rng), ab[l][i][j][k] = coef(rng);
                        double centre = ae[i][j][k] + aw[i][j][k] + an[i][j][k] + as[i][j][k] + at[l][i][j][k] +
                                        ab[l][i][j][k] + 0.3;
                        if (s.scheme == 1) {
                            catt[l][i][j][k] = 0.1 * coef(rng), cabb[l][i][j][k] = 0.1 * coef(rng);
                            centre += catt[l][i][j][k] + cabb[l][i][j][k] + aee[i][j][k] + aww[i][j][k] +
                                      ann[i][j][k] + ass[i][j][k];
                        }
                        ap[l][i][j][k] = centre;
                    }
                }
        ap[1][3][3][4] = 0.0;
        ap[2][6][2][5] = 0.0;
        ap[1][5][5][3] = 1e30;
        source[5][5][3] = 1e30 * 0.3;
        source[3][2][3] = 1e-120;
        conc[1][8][3][3] = 1e-150;
        conc[2][2][2][2] = 1e-130;
    }
};

TEST_P(SedimentThreads, GiveTheSerialBitsOnEveryTeam) {
    const auto& [grid, solver] = GetParam();
    auto run = [&](int team) {
        resetEngine();
        build(grid, solver);
        NoProcessesSolver = team;
        solveBoth(solver.run);
        return concBits();
    };
    const std::vector<unsigned char> serial = run(0);
    for (int team : {1, 2, 3, 8}) {
        SCOPED_TRACE(team);
        EXPECT_EQ(run(team), serial);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sediment, SedimentThreads,
    ::testing::Combine(::testing::Values(Grid{"single_block", false}, Grid{"two_blocks", true}),
                       ::testing::ValuesIn(kSolvers)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace

// The transient morphology drivers on the thread team of F 206 against
// their serial form: the transient term of the driver with the bed-layer
// equation (the same bits of `source` for every team, also with more
// threads than planes) and whole runs of both drivers (their restart files).
#include <omp.h>

#include <random>
#include <string>
#include <vector>

#include "control/state.h"
#include "equations/state.h"
#include "grid/state.h"
#include "morphology/state.h"
#include "morphology/tsc_driver.h"
#include "morphology/tsc_fixture.h"
#include "sediment/state.h"
#include "support/bits.h"
#include "support/grids.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

class TscThreads : public EngineTest {};

TEST_F(TscThreads, TransientTermTheSameOnEveryTeam) {
    FlagTSC = 2;  // conc_old is allocated
    lnumber = 2;
    boxGrid(6, 4, 5, 1.0, 0.5, 0.2);  // 5 planes i 2..6
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.1, 1.0);
    for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j) {
            m_armap[i][j] = u(rng);
            for (int k = 0; k <= znumber + 1; ++k) m_dist_z[i][j][k] = 0.1 * u(rng);
        }
    for (int l = 0; l <= lnumber; ++l)
        for (int i = 0; i <= xnumber + 1; ++i)
            for (int j = 0; j <= ynumber + 1; ++j)
                for (int k = 0; k <= znumber + 1; ++k) conc_old[l][i][j][k] = 1e-3 * u(rng);
    TimeStep = 7.0;
    std::vector<double> start(source.size());
    for (double& v : start) v = u(rng);
    auto run = [&](int team) {
        NoProcessesSolver = team;
        std::copy(start.begin(), start.end(), source.data());
        tsc::S2TimeSource(2);
        return bitsOf({&source});
    };
    const std::vector<unsigned char> serial = run(0);
    // The serial form adds V/dt conc_old to every interior cell and nothing
    // else.
    NoProcessesSolver = 0;
    const double added = 2.0 * m_armap[4][3] * m_dist_z[4][3][2] / 7.0 * conc_old[2][4][3][2];
    EXPECT_NEAR(source[4][3][2] - start[&source[4][3][2] - source.data()], added, 1e-9 * added);
    EXPECT_EQ(source[1][3][2], start[&source[1][3][2] - source.data()]);
    EXPECT_EQ(source[4][3][znumber + 1], start[&source[4][3][znumber + 1] - source.data()]);
    for (int team : {1, 3, 8}) {  // 8 threads over 5 planes
        SCOPED_TRACE(team);
        EXPECT_EQ(run(team), serial);
    }
}

}  // namespace

// Both transient drivers (the second with the bed layer as a plan equation
// and with the bed cell in the water column) over a frozen flow, on the
// channel with the solid box and the blocked column, two size classes: the
// restart files, conres.new and fracres.new, come out the same, byte for
// byte, on every team of F 206 and on the serial paths. The flow solver is
// the fixture's double (the flow passes of a step are not part of this
// twin).
namespace {

class TscDriverThreads : public tsctest::TscDriver {};

TEST_F(TscDriverThreads, RestartFilesTheSameOnEveryTeam) {
    struct Case {
        const char* name;
        int driver, fracVer, scheme;
    };
    const Case cases[] = {{"first_driver", 1, 0, 0},
                          {"first_driver_second_order", 1, 0, 1},
                          {"first_driver_layer_version_1", 1, 1, 0},
                          {"second_driver_bed_cell_in_the_column", 2, 0, 0},
                          {"second_driver_bed_layer_alone", 2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string serial;
        for (int team : {0, 1, 2, 3, 8}) {
            SCOPED_TRACE(team);
            fresh();
            // The geometry on one thread: its loops are plain OpenMP, whose
            // ordering the thread sanitizer cannot see.
            const int threads = omp_get_max_threads();
            omp_set_num_threads(1);
            channel(2, c.scheme, true);
            omp_set_num_threads(threads);
            FlagTSC = c.driver;
            FlagFracVer = c.fracVer;
            FlagBlockSed = 1;
            NoLoops = 3;
            iterGlobalMax = 3;
            iter_morph = 4;
            referenceConcentration(0.003);
            inflow(0.004);
            NoProcessesSolver = team;
            ASSERT_EQ(c.driver == 1 ? run() : run2(), kNoExit);
            const std::string files = readFile("conres.new") + readFile("fracres.new");
            ASSERT_GT(files.size(), 1000u);
            ASSERT_EQ(files.find("nan"), std::string::npos);
            if (team == 0)
                serial = files;
            else
                EXPECT_TRUE(files == serial);
        }
    }
}

}  // namespace

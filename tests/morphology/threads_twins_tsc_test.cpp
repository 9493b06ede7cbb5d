// The transient morphology drivers on the thread team of F 206 against
// their serial form: the transient term of the driver with the bed-layer
// equation (the same bits of `source` for every team, also with more
// threads than planes), both drivers over a frozen flow (their restart
// files), and short runs of both drivers (3-D and depth-averaged), in
// process, whose restart and result files are the same for every team.
#include <omp.h>

#include <random>
#include <string>
#include <vector>

#include "control/control.h"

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
#include "run/driver.h"
#include "run/reset.h"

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

// A transient morphology run of an example folder, shortened to 4 steps,
// with the control lines `extra` added.
struct TransientCase {
    const char* id;  // the test's name
    const char* name;
    const char* example;
    const char* steps;  // the example's K 1 line
    const char* extra;
};
const TransientCase kTransient[] = {
    {"first_driver", "first driver", "transient", "K 1 20 1000", ""},
    {"bed_layer_driver_bed_cell_in_the_column", "bed-layer driver, bed cell with the column", "bedlayer", "K 1 20 1000",
     "F 303 0\n"},
    {"bed_layer_driver_plan_equation", "bed-layer driver, plan equation", "bedlayer", "K 1 20 1000", ""},
    {"first_driver_depth_averaged_flow", "first driver, depth-averaged flow", "transient2d", "K 1 40 100000", ""},
};
void PrintTo(const TransientCase& c, std::ostream* os) { *os << c.name; }

// The bytes of the restart files and the result file of the run on a team
// of `threads`, run by quirdMain in a folder of its own.
std::string transientRun(const TransientCase& c, int threads) {
    const std::string from = std::string(QUIRD_SOURCE_DIR) + "/examples/" + c.example + "/";
    std::string control = readFile(from + "control");
    const std::string steps = c.steps;
    const size_t at = control.find(steps);
    EXPECT_NE(at, std::string::npos) << c.name;
    if (at != std::string::npos) control.replace(at, steps.size(), steps.substr(0, 4) + "4" + steps.substr(steps.find(' ', 4)));
    control += std::string(c.extra) + "F 206 " + std::to_string(threads) + "\n";
    resetEngine();
    TempDir dir;
    writeFile("control", control);
    for (const char* name : {"koordina", "timei"})
        if (std::filesystem::exists(from + name)) writeFile(name, readFile(from + name));
    int status = 0;
    const int code = exitCodeOf([&] { status = quirdMain(); });
    EXPECT_EQ(code == kNoExit ? status : code, kNormalEnd) << c.name << ", " << threads << " threads";
    std::string bytes;
    for (const char* name : {"conres.new", "fracres.new", "result"}) {
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
        if (std::filesystem::exists(name)) bytes += readFile(name) + '\0';
    }
    return bytes;
}

// One test a case: the runs of a case take seconds on every team (minutes
// under the thread sanitizer), and the cases run side by side under ctest.
class TscThreadsRuns : public EngineTest, public ::testing::WithParamInterface<TransientCase> {};

TEST_P(TscThreadsRuns, TransientRunsWriteTheSameFilesOnEveryTeam) {
    const TransientCase& c = GetParam();
    const std::string one = transientRun(c, 1);
    ASSERT_FALSE(one.empty());
    for (int threads : {2, 3, 8}) EXPECT_TRUE(transientRun(c, threads) == one) << threads << " threads";
}

INSTANTIATE_TEST_SUITE_P(Drivers, TscThreadsRuns, ::testing::ValuesIn(kTransient),
                         [](const ::testing::TestParamInfo<TransientCase>& info) { return std::string(info.param.id); });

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

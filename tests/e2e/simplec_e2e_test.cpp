// The real `quird` on the flume example with SIMPLEC (K 9 N) under the
// relaxations that make it worth choosing: it converges, and to the field of
// the SIMPLE run with the example's defaults.
//
// The tolerance is the band in which the free surface stops. The surface is
// moved only while the mean of |dz| / (depth x top-layer thickness) is at or
// above F 142 (1e-3 per m), so a converged run leaves it off its equilibrium
// by a mean |dz| of up to 1e-3 x 0.5 m x 0.15 m = 7.5e-5 m on the flume
// (depth 0.5 m, top layer 30 %), a relative depth error of 1.5e-4. The
// velocities follow the depth (u ~ 1/D), so two runs stopped at opposite
// edges of the band differ by up to 3e-4 of the largest velocity, and their
// pressures (less the level, which the runs leave where their path ends) by
// up to 2 rho g 7.5e-5 m = 1.5 Pa. SIMPLE runs with other relaxations show
// the same spread (1.2e-4 at K 3 0.9 0.9 0.9 0.2 0.5 0.5).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/flume_runs.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

struct Spread {
    double velocity = 0.0;  // largest |du|, |dv|, |dw| / largest |u| of the reference
    double pressure = 0.0;  // largest |dp - mean dp| over the interior cells, Pa
};

Spread spreadOf(const FlumeSolution& reference, const FlumeSolution& other) {
    Spread s;
    double peak = 0.0, mean = 0.0;
    int n = 0;
    for (size_t r = 0; r < reference.rows.size(); ++r) {
        peak = std::max(peak, std::fabs(reference.rows[r][0]));
        if (!reference.interior(r)) continue;
        mean += other.rows[r][9] - reference.rows[r][9];
        ++n;
    }
    mean /= std::max(n, 1);
    for (size_t r = 0; r < reference.rows.size(); ++r) {
        for (int c = 0; c < 3; ++c)
            s.velocity = std::max(s.velocity, std::fabs(other.rows[r][c] - reference.rows[r][c]) / peak);
        if (reference.interior(r))
            s.pressure = std::max(s.pressure, std::fabs(other.rows[r][9] - reference.rows[r][9] - mean));
    }
    return s;
}

// 0.9: the relaxation the mend is for; 0.5 diverged at pass 10 when the p'
// couplings took 1/a_P in a SIMPLEC run.
TEST(SimplecFlume, ConvergesToTheSimpleField) {
    const FlumeSolution simple = runFlume("");
    ASSERT_EQ(simple.exitCode, kNormalEnd) << simple.boogie;
    ASSERT_TRUE(simple.converged);
    ASSERT_FALSE(simple.rows.empty());
    for (const char* k3 : {"0.9 0.9 0.9 1.0 0.9 0.9", "0.5 0.5 0.5 1.0 0.5 0.5"}) {
        SCOPED_TRACE(k3);
        const FlumeSolution simplec = runFlume(std::string("K 9 N\nK 3 ") + k3 + "\n");
        EXPECT_EQ(simplec.exitCode, kNormalEnd);  // 3 after a divergence
        const std::string& log = simplec.boogie;
        EXPECT_TRUE(simplec.converged) << log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
        ASSERT_EQ(simplec.rows.size(), simple.rows.size());
        const Spread s = spreadOf(simple, simplec);
        std::printf("K 3 %s: %d passes (SIMPLE %d), velocity %.3g, pressure %.3g Pa\n", k3, simplec.passes,
                    simple.passes, s.velocity, s.pressure);
        std::fflush(stdout);  // before the next run's child inherits the buffer
        EXPECT_LT(s.velocity, 3e-4);  // 1.5e-4 (0.9) and 1.3e-4 (0.5) measured
        EXPECT_LT(s.pressure, 1.5);   // 0.09 and 0.14 Pa measured
    }
}

}  // namespace

// The real `quird` on the flume example run to convergence with the threaded
// block correction of p' (F 206 n, K 5 0 0 0 4 0 0): it converges in the
// passes of the serial block correction (K 5 0 0 0 1 0 0 without threads)
// to its field. The threaded runs differ from the serial one only through
// the threaded point solver of a steady run; the block correction itself is
// the serial one.
#include <algorithm>
#include <string>
#include <vector>

#include "support/flume_runs.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

FlumeSolution run(int threads, const char* k5) {
    const FlumeSolution s = runFlume("F 206 " + std::to_string(threads) + "\nK 5 " + k5 + "\n");
    EXPECT_EQ(s.exitCode, kNormalEnd);
    return s;
}

TEST(LongThreadedBlockCorrectionRun, ConvergesAsTheSerialBlockCorrection) {
    const FlumeSolution serial = run(0, "0 0 0 1 0 0");
    ASSERT_TRUE(serial.converged);
    ASSERT_GT(serial.passes, 0);
    ASSERT_FALSE(serial.rows.empty());
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const FlumeSolution threaded = run(threads, "0 0 0 4 0 0");
        EXPECT_TRUE(threaded.converged);
        EXPECT_NEAR(threaded.passes, serial.passes, 0.1 * serial.passes);  // 164 = 164 measured
        const std::vector<double> d = scaledDifferences(serial, threaded);
        ASSERT_EQ(d.size(), 10u);
        // 8e-7 of its scale measured (p); the runs stop at residuals near 1e-4.
        EXPECT_LT(*std::max_element(d.begin(), d.end()), 1e-5);
    }
}

}  // namespace

// The real `quird` on the flume example run to convergence with the threaded
// block correction of p' (F 206 n, K 5 0 0 0 4 0 0): the run of the serial
// block correction (K 5 0 0 0 1 0 0 without threads), pass for pass and bit
// for bit: the threaded block correction and the threaded point solver keep
// the serial order.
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

TEST(ThreadedBlockCorrectionRun, ConvergesAsTheSerialBlockCorrection) {
    const FlumeSolution serial = run(0, "0 0 0 1 0 0");
    ASSERT_TRUE(serial.converged);
    ASSERT_GT(serial.passes, 0);
    ASSERT_FALSE(serial.rows.empty());
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const FlumeSolution threaded = run(threads, "0 0 0 4 0 0");
        EXPECT_TRUE(threaded.converged);
        EXPECT_EQ(threaded.passes, serial.passes);
        EXPECT_TRUE(threaded.rows == serial.rows);
    }
}

}  // namespace

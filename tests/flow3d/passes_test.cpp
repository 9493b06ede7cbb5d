// The pass print switch that the 3-D and depth-averaged flow drivers set per
// pass (the last pass, every PrintIterBoogie-th or every 100th) and the
// transient morphology driver per step (every 100th, no last).
#include "control/state.h"
#include "flow3d/passes.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

class PassPrint : public EngineTest {};

TEST_F(PassPrint, LoggedPassesByCountLastAndInterval) {
    const struct {
        long long n;
        bool last;
        double interval;
        char debugging;
        bool logged;
    } cases[] = {
        {0, false, 100.0, 'N', true},   // the morphology driver's first step
        {9, false, 100.0, 'N', true},
        {10, false, 100.0, 'N', true},
        {11, false, 100.0, 'N', false},
        {90, false, 100.0, 'N', true},
        {110, false, 100.0, 'N', false},  // every 10th only up to 99
        {200, false, 100.0, 'N', true},
        {150, false, 50.0, 'N', true},    // F 53's interval of the 3-D driver
        {150, false, 100.0, 'N', false},
        {151, true, 100.0, 'N', true},    // the last pass of a flow driver
        {151, false, 100.0, 'D', true},   // the diagnostic letter logs every pass
    };
    for (const auto& c : cases) {
        debugging = c.debugging;
        FlagPrint = 7;
        flowpass::passPrintFlag(c.n, c.last, c.interval);
        EXPECT_EQ(FlagPrint, c.logged ? 0 : 1) << c.n << " " << c.last << " " << c.interval << " " << c.debugging;
    }
}

}  // namespace

// The one reading of the `timei` series that the flow roads share: linear
// between the records around a time, the first record's values before its
// time, the last's from its time on, the later of two records of one time
// from that time on; a column that gives no value (a discharge of 0 or
// less, a negative level) at a record interpolated from gives none.
#include <string>

#include "control/control.h"
#include "control/engine.h"
#include "control/state.h"
#include "control/timei_series.h"
#include "reader_fixture.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

class TimeiSeries : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        TimeStep = 1.0;  // the series arrays exist in time-dependent runs
        ASSERT_EQ(sialloc(), 0);
        // Inflow 1, 2, 2.5 (twice at 20 s), 4; outflow given up to 20 s only;
        // the upstream level negative (none) at 40 s.
        writeFile("timei",
                  "I 10 1.0 3.0 0.9 -1\nI 20 2.0 5.0 1.0 -1\nI 20 2.5 0 1.1 -1\nI 40 4.0 0 -1 -1\n");
        ASSERT_EQ(ReadTimes(), 0) << readFile("boogie");
        ASSERT_EQ(TimeInNo, 4);
    }
};

TEST_F(TimeiSeries, LinearBetweenTheRecordsHeldOutside) {
    struct Case {
        double t;
        bool inflowGiven;
        double inflow;
        bool outflowGiven;
        double outflow;
        bool levelGiven;
        double level;
    };
    const Case cases[] = {
        {0.0, true, 1.0, true, 3.0, true, 0.9},     // before the first record: its values
        {10.0, true, 1.0, true, 3.0, true, 0.9},    // at a record
        {15.0, true, 1.5, true, 4.0, true, 0.95},   // halfway
        {20.0, true, 2.5, false, 0.0, true, 1.1},   // the later record of 20 s holds from 20 s on
        {30.0, true, 3.25, false, 0.0, false, 0.0},  // towards a record without outflow and level
        {40.0, true, 4.0, false, 0.0, false, 0.0},  // the last record
        {100.0, true, 4.0, false, 0.0, false, 0.0},  // after it: its values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        double q = -1.0;
        EXPECT_EQ(seriesInflow(c.t, q), c.inflowGiven);
        if (c.inflowGiven) {
            EXPECT_NEAR(q, c.inflow, 1e-12);
        }
        EXPECT_EQ(seriesOutflow(c.t, q), c.outflowGiven);
        if (c.outflowGiven) {
            EXPECT_NEAR(q, c.outflow, 1e-12);
        }
        double h = -1.0;
        const bool level = seriesGivenValue(
            seriesPoint(c.t), [](int n) { return TimeInHinn[n]; }, [](double v) { return v >= 0.0; }, h);
        EXPECT_EQ(level, c.levelGiven);
        if (c.levelGiven) {
            EXPECT_NEAR(h, c.level, 1e-12);
        }
    }
    EXPECT_EQ(FlagTimeiLevels, 1);
}

// One record holds at every time; no series gives no discharge.
TEST_F(TimeiSeries, OneRecordOrNone) {
    writeFile("timei", "I 0 2.0 2.0 -1 -1\n");
    ASSERT_EQ(ReadTimes(), 0);
    double q = 0.0;
    for (double t : {0.0, 5.0, 1e6}) {
        EXPECT_TRUE(seriesInflow(t, q));
        EXPECT_EQ(q, 2.0);
    }
    EXPECT_EQ(FlagTimeiLevels, 0);  // no level given
    TimeInNo = 0;
    EXPECT_FALSE(seriesInflow(5.0, q));
}

}  // namespace

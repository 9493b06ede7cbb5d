// The one reading of the `timei` series that the flow roads share: linear
// between the records around a time, the first record's values before its
// time, the last's from its time on, the later of two records of one time
// from that time on; a column that gives no value (a discharge of 0 or
// less, a negative level) at a record interpolated from gives none.
#include <algorithm>
#include <string>
#include <vector>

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

// M records give no discharge and no level: M records alone leave the flow
// to `control`, and M records between, at the times of or after the I and J
// records leave their hydrograph as it is. The step of an I record is that
// of the J or M record before it, F 33's (TimeStep 1.0 here) before any.
TEST_F(TimeiSeries, MRecordsLeaveTheFlowOfTheHydrograph) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<double> steps;
    };
    const Case cases[] = {
        {"M alone", "M 0 5\nM 100 5\n", {5, 5}},
        {"I then M", "I 0 1.0 0 0.5 -1\nI 100 3.0 0 0.7 -1\nM 150 5\nM 300 5\n", {1, 1, 5, 5}},
        {"I and M at the same times", "I 0 1.0 0 0.5 -1\nM 0 5\nM 100 7\nI 100 3.0 0 0.7 -1\n", {1, 5, 7, 7}},
        {"M between", "I 0 1.0 0 0.5 -1\nM 50 5\nI 100 3.0 0 0.7 -1\n", {1, 5, 5}},
        {"J then I", "J 0 1.0 0 0.5 -1 4\nI 100 3.0 0 0.7 -1\n", {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("timei", c.text);
        ASSERT_EQ(ReadTimes(), 0) << readFile("boogie");
        ASSERT_EQ(TimeInNo, static_cast<int>(c.steps.size()));
        for (int n = 0; n < TimeInNo; ++n) EXPECT_EQ(TimeInTimStep[n], c.steps[n]) << n;
        const bool flow = std::string(c.name) != "M alone";
        for (double t : {0.0, 25.0, 50.0, 100.0, 400.0}) {
            SCOPED_TRACE(t);
            double q = 0.0, h = -1.0;
            EXPECT_EQ(seriesInflow(t, q), flow);
            if (flow) {
                EXPECT_NEAR(q, 1.0 + 2.0 * std::min(t, 100.0) / 100.0, 1e-12);
            }
            const bool level = seriesGivenValue(
                seriesPoint(t), [](int n) { return TimeInHinn[n]; }, [](double v) { return v >= 0.0; }, h);
            EXPECT_EQ(level, flow);
            if (flow) {
                EXPECT_NEAR(h, 0.5 + 0.2 * std::min(t, 100.0) / 100.0, 1e-12);
            }
            EXPECT_FALSE(seriesOutflow(t, q));
        }
    }
}

}  // namespace

// The flow a steady run ends on must carry its discharge through every
// cross-section that all of it passes: which sections those are (openings
// on the sides take theirs away), and what the end of a converged run and
// of one at its pass limit do with a section that carries too little or
// too much.
#include <cmath>
#include <string>
#include <vector>

#include "control/state.h"
#include "flow3d/passes.h"
#include "flow3d/state.h"
#include "grid/sections.h"
#include "grid/state.h"
#include "support/grids.h"
#include "support/testing.h"

using namespace quird_test;

namespace {

class EndSections : public EngineTest {
protected:
    // 10 x 4 x 3 grid lines, 0.3 m3/s of W 1 (300 kg/s), every face of
    // section i carrying sections[i] (kg/s), spread over its cells.
    void SetUp() override {
        EngineTest::SetUp();
        boxGrid(10, 4, 3, 1.0, 0.5, 0.5);
        discharge = 0.3;
        TimeStep = 0.0;
    }
    void carry(const std::vector<double>& perSection) {
        const int cells = (ynumber - 1) * (znumber - 1);
        for (int i = 1; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                for (int k = 2; k <= znumber; ++k) flow1[i][j][k] = perSection[i] / cells;
    }
    static std::vector<double> all(double q) { return std::vector<double>(11, q); }
};

std::vector<int> faces(const std::vector<PassedSection>& s) {
    std::vector<int> f;
    for (const PassedSection& p : s) f.push_back(p.face);
    return f;
}

TEST_F(EndSections, AreThoseTheWholeDischargePasses) {
    EXPECT_EQ(wholeDischarge(), 300.0);
    EXPECT_EQ(faces(passedSections()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Openings: 0.3 in at the upstream face, 0.1 out through side -2 at
    // cells i 4..5, 0.2 out at the downstream face: the faces from 4 on carry
    // less, and face 4 lies within the side opening.
    IONo = 3;
    IO[1] = IORecord{0, 1, 2, 4, 2, 3, 0, 0, 0.3, {1, 0, 0}};
    IO[2] = IORecord{1, -2, 4, 5, 2, 3, 0, 0, 0.1, {0, 1, 0}};
    IO[3] = IORecord{1, -1, 2, 4, 2, 3, 0, 0, 0.2, {1, 0, 0}};
    EXPECT_EQ(faces(passedSections()), (std::vector<int>{1, 2, 3}));
    for (const PassedSection& s : passedSections()) EXPECT_EQ(s.expected, 300.0);
}

TEST_F(EndSections, NoFlowEndsTheRunAsAFailure) {
    struct Case {
        const char* name;
        double section5;  // kg/s through section 5, the others 300
        bool converged;
        bool carries;
    };
    const Case cases[] = {
        {"sound", 300.0, true, true},
        {"within 3 % when converged", 292.0, true, true},
        {"short when converged", 118.2, true, false},
        {"too much when converged", 330.0, true, false},
        {"forming at the pass limit", 118.2, false, true},
        {"three times over at the pass limit", 900.0, false, true},
        {"five times over at the pass limit", 1500.0, false, true},
        {"twenty times over at the pass limit", 6000.0, false, false},
        {"none at the pass limit", 12.0, false, false},
        {"backwards at the pass limit", -50.0, false, false},
        {"not a number", std::nan(""), true, false},
    };
    iterGlobalMax = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlagErrorBreak = 0;
        FailureMessage[0] = '\0';
        std::vector<double> q = all(300.0);
        q[5] = c.section5;
        carry(q);
        EXPECT_EQ(flowpass::endFlowCarriesDischarge(flowpass::FlowModel::ThreeD, c.converged), c.carries);
        EXPECT_EQ(FlagErrorBreak, c.carries ? 0 : 1);
        if (c.carries) continue;
        char line[120];
        std::snprintf(line, sizeof line, "Error, the flow through cross-section i = 5 carries %.1f of 300.0 kg/s",
                      c.section5);
        EXPECT_EQ(std::string(FailureMessage), line);
        // At the pass limit the line goes on: the flow was still forming, and K 1 names the passes it had.
        const std::string logged =
            std::string(line) + (c.converged ? "\n"
                                             : ": the flow was still forming at the pass limit, 12 passes (K 1's "
                                               "first value); give it more passes\n");
        EXPECT_NE(readFile("boogie").find(logged), std::string::npos) << readFile("boogie");
    }
}

// The plane k = 0 of the depth-averaged flow is what its run ends on; a
// transient run has no such test.
TEST_F(EndSections, PlaneOfTheDepthAveragedFlowAndTransientRuns) {
    carry(all(0.0));
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) flow1[i][j][0] = 100.0;
    EXPECT_TRUE(flowpass::endFlowCarriesDischarge(flowpass::FlowModel::Plane, true));
    EXPECT_FALSE(flowpass::endFlowCarriesDischarge(flowpass::FlowModel::ThreeD, false));
    FlagErrorBreak = 0;
    TimeStep = 1.0;
    EXPECT_TRUE(flowpass::endFlowCarriesDischarge(flowpass::FlowModel::ThreeD, false));
}

}  // namespace

// Physics case of the transient morphology driver: the sediment continuity
// account over a frozen flow balances, for a bed that takes sediment and for
// one that gives it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/state.h"
#include "morphology/state.h"
#include "morphology/tsc_fixture.h"
#include "sediment/state.h"
#include "support/testing.h"

using quird_test::kNoExit;
using namespace tsctest;

namespace {

// ---------------------------------------------------------------------------
// The continuity account in the log over a frozen flow: from the second step
// on, what came in is what went out, stayed suspended or went into the bed.
// ---------------------------------------------------------------------------
struct AccountRows {
    std::vector<std::vector<double>> dt;    // the 7 numbers of each "Dt:" row
    std::vector<std::vector<double>> size;  // In, Out, Act, Inact, Susp, Defect of fraction 1, per report
};

AccountRows accountRows(const std::string& text) {
    AccountRows rows;
    std::size_t at = 0;
    while ((at = text.find("\nDt:   ", at)) != std::string::npos) {
        std::vector<double> v(7);
        EXPECT_EQ(std::sscanf(text.c_str() + at, "\nDt:   %le %le %le %le %le %le %le", &v[0], &v[1], &v[2], &v[3],
                              &v[4], &v[5], &v[6]),
                  7);
        rows.dt.push_back(v);
        const std::size_t s = text.find("\n1  ", at);
        std::vector<double> f(6);
        EXPECT_EQ(std::sscanf(text.c_str() + s, "\n1  %le %le %le %le %le %le", &f[0], &f[1], &f[2], &f[3], &f[4],
                              &f[5]),
                  6);
        rows.size.push_back(f);
        at += 1;
    }
    return rows;
}

TEST_F(TscDriver, AccountBalancesOverAFrozenFlow) {
    struct Case {
        const char* name;
        double inflowConc, c0;
    } cases[] = {
        {"inflow_above_capacity_deposits", 0.004, 0.001},
        {"inflow_below_capacity_erodes", 0.001, 0.003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("boogie");
        channel();
        Hydrostatic = 2;
        iterGlobalMax = 8;
        iter_morph = 150;
        FlagMaxgrainRead = 1;  // an active layer of 5 cm that does not run out
        maxgrainRead = 0.05;
        referenceConcentration(c.c0);
        inflow(c.inflowConc);
        EXPECT_EQ(run(), kNoExit);
        const AccountRows rows = accountRows(log());
        ASSERT_EQ(rows.dt.size(), 8u) << log();
        double worstCont = 0.0, worstDefect = 0.0;
        for (std::size_t n = 1; n < rows.dt.size(); ++n) {
            const std::vector<double>& d = rows.dt[n];
            ASSERT_GT(d[0], 0.0);
            EXPECT_NE(d[3], 0.0);  // the bed takes or gives sediment
            worstCont = std::max(worstCont, std::fabs(d[5]) / d[0]);
            worstDefect = std::max(worstDefect, std::fabs(rows.size[n][5]) / rows.size[n][0]);
        }
        EXPECT_LT(worstCont, 1e-6);
        EXPECT_LT(worstDefect, 1e-6);
        std::printf("[ measured ] %s: ContDef/In %.3e, Defect/In %.3e\n", c.name, worstCont, worstDefect);
    }
}

}  // namespace

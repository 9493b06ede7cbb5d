// The bed-cell balance on a two-block grid whose side block joins the main
// block's north wall, against the same grid mirrored with the side block on
// the south wall: the supply and removal of every bed cell, and the trap
// efficiency that sums them, are the mirror images.
#include <cmath>
#include <vector>

#include "control/log.h"
#include "control/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "sediment/bed_balance.h"
#include "sediment/sediment.h"
#include "sediment/sediment_fixture.h"
#include "sediment/state.h"
#include "sediment/suspsed.h"

using namespace sedtest;

namespace {

struct Snapshot {
    std::vector<double> S, R;  // per bed cell (i, j) of the south numbering
    double trapped = 0.0, outflow = 0.0;
};

// The two-block grid with its side block on the south (start 3) or north
// (start -3) wall, with flow, turbulence and concentrations that are one
// field seen from either side: cell (i, j) of the south grid is cell
// (i, ynumber + 2 - j) of the north one, and a flux along j changes sign.
// Water leaves the main block into the side block over the joint (the
// partners draw on the joined bed cells) or enters it from there (the
// partners' concentrations supply them).
Snapshot balances(bool north, bool leaving) {
    SedimentTest::twoBlocks(north ? -3 : 3);
    const int X = xnumber, Y = ynumber, Z = znumber;
    fallvelo[1] = 0.002;
    inflow[1] = 1.0;
    auto mirror = [&](int j) { return north ? Y + 2 - j : j; };
    for (int i = 1; i <= X + 1; ++i)
        for (int j = 1; j <= Y + 1; ++j)
            for (int k = 1; k <= Z + 1; ++k) {
                const int m = mirror(j);
                conc[1][i][m][k] = 0.001 * (1.0 + 0.1 * i + 0.37 * j + 0.05 * k);
                kinen[i][m][k] = 0.001 * (1.0 + 0.2 * j + 0.1 * k);
                epsilon[i][m][k] = 0.001 * (1.0 + 0.03 * i);
                flow1[i][m][k] = 20.0 + 0.3 * i + 4.0 * j + 0.1 * k;
                flow3[i][m][k] = k == Z ? 0.0 : 0.5 + 0.01 * i - 0.2 * j;
            }
    for (int i = 1; i <= X + 1; ++i)
        for (int j = 1; j <= Y; ++j)  // j-face j lies between cells j and j + 1
            for (int k = 1; k <= Z + 1; ++k)
                flow2[i][north ? Y + 1 - j : j][k] =
                    (north ? -1.0 : 1.0) * (leaving ? -3.0 + 0.2 * i + 1.0 * j + 0.1 * k : 3.0 + 0.2 * i - 1.5 * j + 0.1 * k);
    coeffe_setup();
    coeffe_setup2();
    Snapshot s;
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) {
            const bedcell::Balance b = bedcell::of(1, i, mirror(j));
            s.S.push_back(b.S);
            s.R.push_back(b.R);
        }
    {
        Log log;
        quasi::sedimentBalance(log, {0, false, false});
    }
    s.trapped = trapped[1];
    s.outflow = outflow[1];
    return s;
}

TEST_F(SedimentTest, NorthJointBalanceMirrorsTheSouthJoint) {
    for (const bool leaving : {true, false}) {
        SCOPED_TRACE(leaving ? "leaving over the joint" : "entering over the joint");
        SetUp();
        const Snapshot south = balances(false, leaving);
        SetUp();
        const Snapshot north = balances(true, leaving);
        ASSERT_EQ(south.S.size(), north.S.size());
        for (std::size_t n = 0; n < south.S.size(); ++n) {
            const int i = 2 + int(n) / (ynumber - 1), j = 2 + int(n) % (ynumber - 1);
            EXPECT_NEAR(north.S[n], south.S[n], 1e-12 * std::fabs(south.S[n])) << i << " " << j;
            EXPECT_NEAR(north.R[n], south.R[n], 1e-12 * std::fabs(south.R[n])) << i << " " << j;
        }
        EXPECT_GT(south.outflow, 0.0);
        EXPECT_NEAR(north.outflow, south.outflow, 1e-12 * south.outflow);
        EXPECT_NEAR(north.trapped, south.trapped, 1e-9 * std::fabs(south.trapped));
    }
}

}  // namespace

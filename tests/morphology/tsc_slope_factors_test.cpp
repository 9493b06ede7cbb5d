// The slope factors of the critical shear in both transient drivers: with
// F 182 1 a transport formula reads the factors that the driver renews each
// step before the reference concentrations (the bed may have moved since
// run letter I filled them); van Rijn's method has slope forms of its own
// and leaves them alone. In process, over a held flow (F 68 2).
#include <gtest/gtest.h>

#include "control/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "morphology/state.h"
#include "morphology/tsc_fixture.h"
#include "sediment/state.h"

using quird_test::kNoExit;
using namespace tsctest;

namespace {

struct Outcome {
    double reference;  // conc(1, 4, 3, 0) after the step
    double factor;     // bedslope_correction(4, 3) after the step
};

// One step of a driver on the flat channel under a bed shear of 2 N/m2
// (the critical shear of the 1 mm grains is 0.76), the factors left at 0.5
// by an earlier bed.
class TscSlopeFactors : public TscDriver {
protected:
    Outcome step(int (*driver)(), char letter, int slopeCorrection) {
        fresh();
        channel();
        FlagBedDLL = 0;
        Hydrostatic = 2;
        iterGlobalMax = 1;
        SedimentFormula = letter;
        FlagBedslopeCorrection = slopeCorrection;
        for (int i = 0; i <= xnumber + 1; ++i)
            for (int j = 0; j <= ynumber + 1; ++j) {
                bedshear[i][j] = 2.0;
                bedslope_correction[i][j] = 0.5;
            }
        EXPECT_EQ(driver(), kNoExit);
        return {conc[1][4][3][0], bedslope_correction[4][3]};
    }
};

TEST_F(TscSlopeFactors, RenewedBeforeTheReferenceConcentration) {
    for (int (*driver)() : {&TscDriver::run, &TscDriver::run2}) {
        SCOPED_TRACE(driver == &TscDriver::run ? "morphology_tsc" : "morphology2_tsc");
        // The flat bed's factor is 1: the formula sees the flat-bed threshold.
        const Outcome flat = step(driver, 'M', 0);
        const Outcome renewed = step(driver, 'M', 1);
        ASSERT_GT(flat.reference, 0.0);
        EXPECT_EQ(renewed.factor, 1.0);
        EXPECT_DOUBLE_EQ(renewed.reference, flat.reference);
        // Without F 182 and for van Rijn's method the factors are not renewed.
        EXPECT_EQ(flat.factor, 0.5);
        const Outcome rijn = step(driver, 'R', 1);
        EXPECT_EQ(rijn.factor, 0.5);
        EXPECT_GT(rijn.reference, 0.0);
    }
}

}  // namespace

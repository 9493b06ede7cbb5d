// The rows of the morphology run modes (F 37), the bed-layer versions
// (F 303) and the dry-column rules (F 151): the properties that the routines
// reading the rows apart rely on, not a copy of the rows.
#include <string>

#include "control/reader_fixture.h"
#include "control/run_modes.h"
#include "run/reset.h"

using namespace quird_test;

namespace {

class RunModes : public ReaderTest {};

// Every code the reader accepts has its row, and the present code's row is
// the one the routines get.
TEST_F(RunModes, TheReaderAcceptsExactlyTheCodesWithARow) {
    for (int code = -1; code <= kRunModes; ++code) {
        SCOPED_TRACE(code);
        resetEngine();
        xnumber = 5, ynumber = 4, znumber = 4, lnumber = 2;
        const bool row = code >= 0 && code < kRunModes;
        EXPECT_EQ(read("F 37 " + std::to_string(code) + "\n"), row ? kNoExit : 1);
        if (!row) continue;
        EXPECT_EQ(&runMode(), &runMode(code));
        EXPECT_EQ(runMode().code, code);
        EXPECT_STRNE(runMode().name, "");
    }
    // The reader leaves F 37 out when it is not written: the default row.
    resetEngine();
    EXPECT_TRUE(runMode().isDefault);
}

TEST_F(RunModes, ModeTraitsAgreeWithTheirDriver) {
    int defaults = 0, drivers[kRunModes] = {};
    for (int code = 0; code < kRunModes; ++code) {
        const RunModeRow& m = runMode(code);
        const std::string what = "F 37 " + std::to_string(code) + " (" + m.name + ")";
        defaults += m.isDefault ? 1 : 0;
        ++drivers[static_cast<int>(m.driver)];
        const bool transient = m.driver != MorphologyDriver::QuasiSteady;
        // A transient driver runs the flow one pass per time step at its own
        // Iter and advances stime itself (T5): the flow must leave both
        // alone, or the step would start over or count twice.
        EXPECT_EQ(m.flow.ownPasses, !transient) << what;
        // Its steps keep the old concentrations (T6) and read the inflow
        // concentrations of `timei` (T2).
        EXPECT_EQ(m.sediment.oldConcentration, transient) << what;
        EXPECT_EQ(m.sediment.timeiConcentrations, transient) << what;
        // Its moving-bottom fractions (F 303 1, 3) change the bed.
        EXPECT_EQ(m.sediment.layerDeposition != LayerDeposition::None, transient) << what;
        // The dry-column and thin-water options act on the transient runs only.
        if (!transient) {
            EXPECT_FALSE(m.sediment.cutDryColumns) << what;
            EXPECT_FALSE(m.flow.thinWaterFriction) << what;
            EXPECT_FALSE(m.flow.deepColumnVelocities) << what;
        }
    }
    // Run letter S reaches each driver by one code; one code is the default.
    EXPECT_EQ(defaults, 1);
    for (int d : drivers) EXPECT_EQ(d, 1);
    // A code the reader refuses is no default: the writer keeps it.
    for (int code : {-1, kRunModes, 99}) EXPECT_FALSE(runMode(code).isDefault) << code;
}

TEST_F(RunModes, BedLayerVersionsFitTogether) {
    for (int code = 0; code < kBedLayerVersions; ++code) {
        const BedLayerVersionRow& v = bedLayerVersion(code);
        const std::string what = "F 303 " + std::to_string(code) + " (" + v.name + ")";
        EXPECT_EQ(v.code, code) << what;
        const bool withColumn = v.solve == BedSolve::WithWaterColumn;
        // Fractions that take what the bed source took need one; the first
        // driver fills none, so it refuses exactly these versions.
        if (v.depositionFromBedSource) {
            EXPECT_NE(v.bedSource, BedSourceForm::None) << what;
        }
        EXPECT_EQ(v.refusedByFirstDriver, v.depositionFromBedSource) << what;
        // The block correction and the drivers' own fractions belong to the
        // bed cell solved with its column.
        if (v.blockCorrection) {
            EXPECT_TRUE(withColumn) << what;
        }
        EXPECT_EQ(v.fractions == LayerFractions::ByDriver, withColumn) << what;
        // The bed cell passes on to the cell above exactly where the column
        // is solved with it, and the settling flux exactly where the layer
        // fractions take it (all but the deficit form, whose deposition is
        // what its source took); the layer equation has a centre of its own.
        EXPECT_EQ(v.centreUpward, withColumn) << what;
        EXPECT_EQ(v.centreSettling > 0.0, !v.depositionFromBedSource) << what;
        EXPECT_EQ(v.ownCentre, !withColumn) << what;
    }
    // The codes above the last row act as it; the reader refuses negative ones.
    for (int code : {kBedLayerVersions, 99}) EXPECT_EQ(&bedLayerVersion(code), &bedLayerVersion(kBedLayerVersions - 1));
    FlagFracVer = 1;
    EXPECT_EQ(&bedLayerVersion(), &bedLayerVersion(1));
}

TEST_F(RunModes, EveryDryColumnCodeIsARule) {
    for (int code = 0; code < kDryColumnRules; ++code) {
        const DryColumnRuleRow& r = dryColumnRule(code);
        EXPECT_EQ(r.code, code);
        const bool acts = r.thinWaterFriction || r.holdShallowColumns || r.cutDryColumns;
        EXPECT_EQ(acts, code != 0) << "F 151 " << code << " (" << r.name << ")";
    }
    for (int code : {-1, kDryColumnRules, 99}) {
        const DryColumnRuleRow& r = dryColumnRule(code);
        EXPECT_FALSE(r.thinWaterFriction || r.holdShallowColumns || r.cutDryColumns) << code;
    }
    FlagTSCMinDepth = 4;
    EXPECT_EQ(&dryColumnRule(), &dryColumnRule(4));
}

}  // namespace

// The transient morphology driver with the bed-layer equation in process on
// the sediment channel: its start-up, the bed cell's centre coefficient,
// the bed source, and the sediment mass and layer fractions over a held
// flow. The flow solver, the bed-level update and the result writers are
// the counting doubles of the fixture.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "morphology/state.h"
#include "morphology/tsc_driver.h"
#include "morphology/tsc_fixture.h"
#include "morphology/tsc_steps.h"

using quird_test::kNoExit;
using quird_test::readLines;
using namespace tsctest;

namespace {

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The movable thickness of every column is 1e-20 m times `factor`.
void thinBed(double factor) {
    for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) Surfaces[3][i][j] = zval[i][j][0] - factor * 1e-20;
}

const char* kThinWarning =
    "Warning for specifying the limit of the movable bed/the active layer. The thickness of the active layer has "
    "to have a physically reasonable positive value\nThe value for cell (2,2) is 0.000000\nThe thickness of the "
    "active layer should normally not be too much lower than the sediment size\nIf you are using a koomin file, "
    "you may consder lowering the vertical values slightly\n";

// ---------------------------------------------------------------------------
// Start-up: what the twin refuses and what it lets pass.
// ---------------------------------------------------------------------------
TEST_F(TscDriver, TwinStartUp) {
    struct Case {
        const char* name;
        int fractions;
        void (*arrange)();
        int exitCode;
        std::vector<const char*> lines;  // in the log, in order
        int thinWarnings;
    } cases[] = {
        {"fractions_48_run", 48, [] {}, kNoExit, {"\n ***** In morphology_tsc **********\n\n"}, 0},
        {"fractions_49_refused", 49, [] {}, 1, {"Error- Increase nsm in osimorp and recompile\n"}, 0},
        {"layer_form_2_accepted", 1, [] { FlagFracVer = 2; }, kNoExit, {"In morphology_tsc"}, 0},
        // Every bed on its lowest erodible level: one warning, for the first cell.
        {"thin_bed_warned_once", 1, [] { thinBed(0.0); }, kNoExit, {kThinWarning, "In morphology_tsc"}, 1},
        {"thin_bed_warned_whatever_F302", 1,
         [] {
             thinBed(0.0);
             FlagDisableKoomintest = 1;
         },
         kNoExit, {kThinWarning}, 1},
        {"bed_below_erodible_level", 1, [] { thinBed(-1e17); }, -44,
         {"Warning for specifying the limit", "Error, startup, negative bed layer at i,j=2 2\n"}, 1},
        {"negative_inactive_layer_from_fracres", 1,
         [] {
             FlagReadFracres = 1;
             BedGrainOriginal[0][3][4] = -0.1;
         },
         kNoExit, {"In morphology_tsc"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        channel(c.fractions);
        FlagTSC = 2;
        iterGlobalMax = 0;
        otime[0] = -5.0;
        c.arrange();
        EXPECT_EQ(run2(), c.exitCode);
        const std::string text = log();
        expectLinesInOrder(text, c.lines);
        EXPECT_EQ(count(text, "Warning for specifying the limit"), static_cast<std::size_t>(c.thinWarnings));
        EXPECT_EQ(count(text, "Error in specifying"), 0u);
        EXPECT_EQ(otime[0], -5.0);  // no wall-clock stamp
        if (c.thinWarnings > 0 && c.exitCode == kNoExit) {
            EXPECT_EQ(bedgrain[0][5][3], 0.0);
        }
    }
}

// The bed shear limit of F 173 belongs to the first driver only.
TEST_F(TscDriver, TwinLeavesTheBedTurbulenceAlone) {
    for (bool twin : {false, true}) {
        SCOPED_TRACE(twin);
        fresh();
        channel();
        iterGlobalMax = 1;
        FlagBedshearGrad = 1;
        kinen[2][2][2] = 0.5;  // above its inner neighbour's 0.01
        EXPECT_EQ(twin ? run2() : run(), kNoExit);
        EXPECT_EQ(kinen[2][2][2], twin ? 0.5 : 0.01);
    }
}

// ---------------------------------------------------------------------------
// Probe lines (T4): the twin times them by the flow's pass counter as it
// stands before the step's pass, the first driver by its step counter. The
// lines are told apart by their time, (step - 1) * 10 s.
// ---------------------------------------------------------------------------
TEST_F(TscDriver, ProbeLinesByDriverAndCadence) {
    struct Case {
        const char* name;
        bool twin;
        int printIterTime, hydrostatic;
        std::vector<int> steps;  // counted from 1
    } cases[] = {
        {"first_every_step", false, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {"first_by_step_counter_from_0", false, 10, 0, {1, 11, 21}},
        {"first_held_flow_same_cadence", false, 10, 2, {1, 11, 21}},
        {"twin_every_step", true, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {"twin_by_pass_counter_from_1", true, 10, 0, {10, 20}},
        // No flow pass: the pass counter stays 1.
        {"twin_held_flow_every_step", true, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {"twin_held_flow_never", true, 10, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        channel();
        FlagTSC = c.twin ? 2 : 1;
        Hydrostatic = c.hydrostatic;
        iterGlobalMax = 21;
        iter_morph = 1;
        PrintIterTime = c.printIterTime;
        TimePrintNo = 1;
        TimePrint[0].time = 0.0;
        TimePrint[0].endTime = 1e20;
        TimePrint[0].count = 0;
        EXPECT_EQ(c.twin ? run2() : run(), kNoExit);
        EXPECT_EQ(calls.waterSolve, c.hydrostatic == 2 ? 0 : 21);
        std::vector<int> steps;
        for (const std::string& line : readLines("timeo")) steps.push_back(static_cast<int>(std::stod(line) / 10.0 + 1.5));
        EXPECT_EQ(steps, c.steps);
    }
}

// ---------------------------------------------------------------------------
// The bed cell's centre coefficient by F 303 and BedLoadVectorFlag, after
// the time term: what the cell passes on to its neighbours, plus what the
// cell above draws from it where the column is solved with it (F 303 0) and
// A w where the bed takes the settling (F 303 0, 1 and 3); a blocked bed
// cell keeps the solid value.
// ---------------------------------------------------------------------------
TEST_F(TscDriver, BedCellCentreCoefficient) {
    constexpr int I = 3, J = 3;                 // open, next to the box
    constexpr int BI = 4, BJ = 3;               // blocked bed cell of the box
    for (int bedLoad : {0, 1})
        for (int version = 0; version <= 3; ++version) {
            SCOPED_TRACE(bedLoad * 10 + version);
            fresh();
            BedLoadVectorFlag = bedLoad;  // the bed-load couplings are allocated
            channel(1, 0, true);
            FlagFracVer = version;
            ASSERT_TRUE(tsc::T10Coefficients());
            const double setup = ap[1][I][J][2], setupBlocked = ap[1][BI][BJ][2];
            ASSERT_EQ(OBlok[BI][BJ][2], 0);
            ASSERT_GT(setupBlocked, 1e20);
            // What the neighbours draw from the bed cell: its outflow couplings.
            const double sum = ae[I + 1][J][2] + aw[I - 1][J][2] + as[I][J + 1][2] + an[I][J - 1][2];
            // The channel's bed cells exchange water with the column above,
            // so what they take in differs from what they pass on.
            ASSERT_GT(std::fabs(sum - (ae[I][J][2] + aw[I][J][2] + as[I][J][2] + an[I][J][2])), 1e-6 * sum);
            tsc::T10BedCentre();
            if (bedLoad > 0) tsc::T11BedLoadCouplings(tsc::kBedLayerDriver.bedCellPassesOn);
            // What the neighbours draw from the bed cell through their bed-load couplings.
            const double sumB =
                bedLoad > 0 ? aeb[1][I + 1][J] + awb[1][I - 1][J] + asb[1][I][J + 1] + anb[1][I][J - 1] : 0.0;
            if (bedLoad > 0) {
                ASSERT_GT(sumB, 0.0);
            }
            tsc::T12TimeTerm();
            const double T = V(I, J, 2) / TimeStep;
            const double Aw = m_armap[I][J] * fallvelo[1];
            const double up = ab[1][I][J][3];
            ASSERT_GT(up, 0.0);
            const double outlets = version == 0 ? up + Aw : version == 2 ? 0.0 : Aw;
            double expected;
            if (bedLoad > 0)
                expected = sumB + outlets;
            else
                expected = version == 0 ? setup : sum + outlets;
            EXPECT_NEAR(ap[1][I][J][2], expected + T, 1e-12 * (expected + T));
            EXPECT_EQ(ap[1][BI][BJ][2], setupBlocked + V(BI, BJ, 2) / TimeStep);
        }
}

// A blocked bed cell between two open ones keeps nothing of the sediment
// that passes along the bed layer (F 303 1 and 2).
TEST_F(TscDriver, BlockedBedCellPassesNothingOn) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        fresh();
        channel(1, 0, true);
        FlagFracVer = version;
        NoLoops = 50;
        ASSERT_TRUE(tsc::T10Coefficients());
        tsc::T10BedCentre();
        tsc::T12TimeTerm();
        inflow(1e-3);
        tsc::T6KeepOld();
        tsc::S1Prepare();
        tsc::S2TimeSource(1);
        tsc::S3SolveWithBed(1);
        EXPECT_LT(std::fabs(conc[1][4][3][2]), 1e-20);
        EXPECT_LT(std::fabs(conc[1][5][3][2]), 1e-20);
        EXPECT_GT(conc[1][3][3][2], 0.0);  // sediment reaches the open cells
    }
}

// ---------------------------------------------------------------------------
// The bed source of one bed cell by F 303 (and F 304 for form 0): A 0.5 m2,
// w 0.01 m/s, b 0.5, t 1 mm, C 0.5, dt 10 s; the layer supplies
// A b t C / dt = 1.25e-5 m3/s. Form 2 moves from the last sweep's source
// by the share (s + T) / (2 s + T) of the way to the new deficit.
// ---------------------------------------------------------------------------
TEST(TscBedSource, FormsByVersion) {
    struct Case {
        const char* name;
        int version, bedVer;
        double w, t, c0, c2, s;
        bool adds;
        double B;
        double T = 0.0, last = 0.0;
    } cases[] = {
        {"form0_pick_up", 0, 0, 0.01, 1e-3, 0.002, 0.001, 0, true, 5e-6},
        {"form0_F304_1_bed_cell_above", 0, 1, 0.01, 1e-3, 0.002, 0.003, 0, true, 1.5e-5},
        {"form0_F304_2_capped_at_c0", 0, 2, 0.01, 1e-3, 0.002, 0.003, 0, true, 1e-5},
        {"form0_F304_0_bed_cell_above", 0, 0, 0.01, 1e-3, 0.002, 0.003, 0, true, 5e-6},
        {"form0_supply_binds", 0, 0, 0.01, 1e-3, 0.2, 0.001, 0, true, 5e-6 + 1.25e-5},
        {"form0_no_layer_no_settling", 0, 0, 0.01, 0.0, 0.2, 0.0, 0, true, 0.0},
        {"form0_below_1e-30_is_0", 0, 0, 0.01, 1e-3, 4e-29, 0.0, 0, true, 0.0},
        {"form0_just_above_1e-30_kept", 0, 0, 0.01, 1e-3, 4.0000004e-28, 0.0, 0, true, 1.0000001e-30},
        {"form1_supply_binds", 1, 0, 0.01, 1e-3, 0.2, 0.001, 0, true, 5e-6 + 1.25e-5},
        {"form1_no_floor", 1, 0, 0.01, 1e-3, 4e-29, 0.0, 0, true, 1e-31},
        {"form1_no_fall_velocity", 1, 0, 0.0, 0.0, 0.2, 0.0, 0, true, 0.0},
        {"form1_F304_ignored", 1, 2, 0.01, 1e-3, 0.002, 0.003, 0, true, 5e-6},
        // At its last value the source stays: the sweeps' fixed point.
        {"form2_deficit", 2, 0, 0.01, 1e-3, 0.0022, 0.001, 0.01, true, 1e-6, 0.01, 1e-6},
        {"form2_deficit_from_none", 2, 0, 0.01, 1e-3, 0.0022, 0.001, 0.01, true, 2.0 / 3 * 1e-6, 0.01, 0.0},
        {"form2_swing_damped", 2, 0, 0.01, 1e-3, 0.0022, 0.001, 0.01, true, 1e-5 - 2.0 / 3 * 9e-6, 0.01, 1e-5},
        // No more than the layer holds per step, whatever the coefficient.
        {"form2_layer_content_binds", 2, 0, 0.01, 1e-3, 0.2, 0.0, 0.3, true, 1.25e-5, 0.3, 1.25e-5},
        {"form2_layer_emptied_since_last", 2, 0, 0.01, 1e-3, 0.2, 0.0, 0.3, true, 1.25e-5, 0.3, 5e-5},
        {"form2_surplus_is_a_sink", 2, 0, 0.01, 1e-3, 0.002, 0.003, 0.3, true, -0.3 * 0.002, 0.0, -0.3 * 0.002},
        {"form2_no_time_term_half_way", 2, 0, 0.01, 1e-3, 0.002, 0.003, 0.3, true, -0.5 * 0.3 * 0.002},
        {"form3_none", 3, 0, 0.01, 1e-3, 0.2, 0.0, 0.3, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tsc::BedCellState x{0.5, c.w, 0.5, c.t, c.c0, c.c2, 10.0, 0.5, c.s, c.bedVer, c.T, c.last};
        double B = -7.0;
        EXPECT_EQ(tsc::bedSourceRate(c.version, x, B), c.adds);
        if (c.adds) {
            EXPECT_NEAR(B, c.B, 1e-9 * std::fabs(c.B));
        } else {
            EXPECT_EQ(B, -7.0);
        }
    }
}

// In the driver's step: stored and added in the open bed cells only; F 303
// 3 stores and adds nothing; a tiny pick-up is stored as 0.
TEST_F(TscDriver, BedSourceStoredAndAddedInOpenCells) {
    for (int version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        fresh();
        channel(1, 0, true);
        FlagFracVer = version;
        ASSERT_TRUE(tsc::T10Coefficients());
        tsc::T10BedCentre();
        tsc::T12TimeTerm();
        referenceConcentration(0.01);
        conc[1][6][2][0] = 1e-29;  // a pick-up of 2.5e-32 m3/s
        for (int i = 0; i <= xnumber + 1; ++i)
            for (int j = 0; j <= ynumber + 1; ++j) {
                BedSource[1][i][j] = 7.0;
                conc[1][i][j][2] = 1e-4;
                bedgrain[0][i][j] = 1e-3;
                for (int k = 0; k <= znumber + 1; ++k) source[i][j][k] = 1.0;
            }
        conc[1][6][2][2] = 0.0;
        tsc::S2BedSource(1);
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j) {
                SCOPED_TRACE(i * 10 + j);
                const bool open = OBlok[i][j][2] != 0;
                if (version == 3 || !open) {
                    EXPECT_EQ(BedSource[1][i][j], 7.0);
                    EXPECT_EQ(source[i][j][2], 1.0);
                    continue;
                }
                const tsc::BedCellState x{m_armap[i][j], fallvelo[1], bedgrain[1][i][j], bedgrain[0][i][j],
                                          conc[1][i][j][0], conc[1][i][j][2], TimeStep, ConvCoef,
                                          ap[1][i][j][2] - V(i, j, 2) / TimeStep, FlagBedVer,
                                          V(i, j, 2) / TimeStep, 7.0};
                double B = 0.0;
                ASSERT_TRUE(tsc::bedSourceRate(version, x, B));
                EXPECT_EQ(BedSource[1][i][j], B);
                EXPECT_EQ(source[i][j][2], 1.0 + B);
                EXPECT_EQ(source[i][j][3], 1.0);
                if (i == 6 && j == 2 && version == 0) {
                    EXPECT_EQ(B, 0.0);
                }
            }
    }
}

// The continuity reports of the twin in the log `text` of a run with
// `sizes` sizes: from the second step on, ContDef of the "Dt:" row within
// 1e-6 of the step's inflow and each size's Defect within 1e-6 of its In
// (of what the bed gave, for clear water).
void reportedDefects(const std::string& text, int sizes) {
    const std::string header = " Sedim. continuity: In, Out, SuspCh, BedCh., BedMove, ContDef., MoveDef: (m3, incl. water)\n";
    EXPECT_EQ(text.find("Bedch."), std::string::npos);
    int reports = 0;
    for (std::size_t at = text.find(header); at != std::string::npos; at = text.find(header, at + 1)) {
        const std::size_t lineStart = text.rfind('\n', at) + 1;
        const long long step = std::stoll(text.substr(lineStart, at - lineStart));
        ++reports;
        if (step == 0) continue;
        SCOPED_TRACE(step);
        double dt[7];
        const std::size_t row = text.find("Dt:", at);
        ASSERT_EQ(std::sscanf(text.c_str() + row, "Dt: %le %le %le %le %le %le %le", &dt[0], &dt[1], &dt[2], &dt[3],
                              &dt[4], &dt[5], &dt[6]),
                  7);
        // Clear water carries nothing in: measure against what the bed gave.
        const double scale = std::max(dt[0], std::fabs(dt[3]));
        ASSERT_GT(scale, 0.0);
        EXPECT_LT(std::fabs(dt[5]), 1e-6 * scale);
        std::size_t size = text.find("Size: Inflow  Outflow  LayerActive  LayerInac. Suspended  Defect\n", at);
        ASSERT_NE(size, std::string::npos);
        size = text.find('\n', size) + 1;
        for (int l = 1; l <= sizes; ++l) {
            int n = 0;
            double in, out, act, inact, susp, defect;
            ASSERT_EQ(std::sscanf(text.c_str() + size, "%d %le %le %le %le %le %le", &n, &in, &out, &act, &inact, &susp,
                                  &defect),
                      7);
            EXPECT_EQ(n, l);
            const double sizeScale = std::max({in, std::fabs(act), std::fabs(inact)});
            ASSERT_GT(sizeScale, 0.0);
            EXPECT_LT(std::fabs(defect), 1e-6 * sizeScale) << l;
            size = text.find('\n', size) + 1;
        }
    }
    EXPECT_GT(reports, 2);
}

// ---------------------------------------------------------------------------
// Over a held flow (Hydrostatic 2) with the bed cell solved with the water
// column (F 303 0): what enters less what leaves is what the water and the
// bed keep, step by step; the layer fractions stay a partition.
// ---------------------------------------------------------------------------
TEST_F(TscDriver, TwinMassAndFractionsOverAFrozenFlow) {
    struct Case {
        const char* name;
        double inflowConc, c0;
        bool deposits;
        int version;  // F 303; the sum of the fluxes holds with the water column solved (0)
    } cases[] = {
        {"inflow_above_capacity_deposits", 0.004, 0.001, true, 0},
        {"clear_water_erodes", 0.0, 0.003, false, 0},
        {"layer_equation_1_fractions", 0.004, 0.001, true, 1},
        {"layer_equation_2_fractions", 0.004, 0.001, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        channel(2);
        FlagTSC = 2;
        FlagFracVer = c.version;
        Hydrostatic = 2;
        PrintRes = 1;
        iterGlobalMax = 20;
        iter_morph = 60;
        NoLoops = 2;
        fallvelo[2] = 0.003;
        FlagMaxgrainRead = 1;  // an active layer of 5 cm that does not run out
        maxgrainRead = 0.05;
        referenceConcentration(c.c0);
        inflow(c.inflowConc);
        for (int i = 0; i <= xnumber + 1; ++i)
            for (int j = 0; j <= ynumber + 1; ++j) BedGrainOriginal[1][i][j] = BedGrainOriginal[2][i][j] = 0.5;
        StepBalance b1, b2;
        recordBalance(b1, 1);
        const std::function<void()> first = onResult;
        recordBalance(b2, 2);
        const std::function<void()> second = onResult;
        onResult = [&] {
            first();
            second();
        };
        EXPECT_EQ(run2(), kNoExit);
        EXPECT_EQ(calls.sprintflow, 20 + 1);
        if (c.version == 0) {
            EXPECT_LT(b1.worst, 1e-6);
            EXPECT_LT(b2.worst, 1e-6);
        }
        if (c.version == 0) {
            SCOPED_TRACE("the continuity report");
            reportedDefects(log(), 2);
        }
        EXPECT_EQ(b1.deposited > 0.0, c.deposits);
        double worstSum = 0.0;
        for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
                worstSum = std::max(worstSum, std::fabs(bedgrain[1][i][j] + bedgrain[2][i][j] - 1.0));
        EXPECT_LT(worstSum, 1e-9);
        // The sizes settle apart; with form 2 the bed takes what the bed
        // source gives, which holds no fall velocity: both sizes alike.
        if (c.version != 2) {
            EXPECT_NE(bedgrain[1][3][3], 0.5);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The twin with the bed-load couplings of F 78 in the bed layer, over a held
// flow, the bed cell solved with the water column: what enters less what
// leaves is what the water and the bed keep, and the continuity report has
// no defect, also where the bed load is turned down a cross slope into the
// side wall. On the flat bed the deposit is the same on both sides of the
// channel; on the slope (falling towards j = ynumber) the low side gets more.
// ---------------------------------------------------------------------------
TEST_F(TscDriver, TwinBedLoadLayerKeepsContinuity) {
    struct Case {
        const char* name;
        int flag;            // F 78
        double tiltDegrees;  // bed normal tilted towards +y: the turn
    } cases[] = {
        {"flat_floor", 1, 0.0},
        {"quadratic_law", 2, 0.0},
        {"cross_slope", 1, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        BedLoadVectorFlag = c.flag;
        channel(1);
        FlagTSC = 2;
        FlagFracVer = 0;
        Hydrostatic = 2;
        PrintRes = 1;
        iterGlobalMax = 6;
        iter_morph = 60;
        NoLoops = 2;
        FlagMaxgrainRead = 1;
        maxgrainRead = 0.05;
        referenceConcentration(0.001);
        inflow(0.004);
        const double t = c.tiltDegrees * 0.017453292519943295;
        for (int i = 0; i <= xnumber + 1; ++i)
            for (int j = 0; j <= ynumber + 1; ++j) {
                BedGrainOriginal[1][i][j] = 1.0;
                bedshear[i][j] = 0.5;
                m_vec_z[i][j][1][0] = 0.0;
                m_vec_z[i][j][1][1] = std::sin(t);
                m_vec_z[i][j][1][2] = std::cos(t);
            }
        StepBalance b;
        recordBalance(b, 1);
        EXPECT_EQ(run2(), kNoExit);
        EXPECT_LT(b.worst, 1e-6);
        EXPECT_GT(b.deposited, 0.0);
        reportedDefects(log(), 1);
        double low = 0.0, high = 0.0;
        for (int i = 2; i <= xnumber; ++i) {
            low += bedlevchange[1][i][2];
            high += bedlevchange[1][i][ynumber];
        }
        if (c.tiltDegrees > 0.0)
            EXPECT_GT(high, 1.1 * low);
        else
            EXPECT_NEAR(high, low, 1e-9 * std::fabs(low));
        RecordProperty(std::string(c.name) + "_worst", std::to_string(b.worst));
    }
}

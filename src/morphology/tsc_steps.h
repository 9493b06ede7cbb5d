// Steps of the transient morphology drivers that the time series, the probes,
// the bed-load couplings and the sediment continuity account fill in. The
// driver calls them at its step labels, with its row's choice where the
// drivers differ; they read the driver's step count (global_iter, tscSteps in
// morphology/state.h) and FlagPrint.
#pragma once

class Log;

// The cells the account sums the end fluxes and the suspension over: the
// levels 2..top of every column (the whole water column, or the bed cells
// alone where the road solves only them), and the header of its report, the
// line's text after the step number.
struct AccountScope {
    int top;
    const char* header;
};

// Start of a call: reset the account (A1), after the layers are set up take
// its start volumes over the scope's cells (A10).
void tscAccountReset();
void tscAccountStart(const AccountScope& scope);

// Each step, with stime still at the start of the step: time step and inflow
// concentrations from `timei` (T2), cyclic feed-back of the outflow (T3),
// probe line to `timeo` (T4) every PrintIterTime by the driver's clock.
void tscTimeSeries();
void tscCyclicFeedback();
enum class ProbeClock {
    Step,      // the driver's step counter, from 0
    FlowPass,  // the flow's pass counter as it stands before the step's pass, from 1
};
void tscProbeLine(ProbeClock clock);

// The inflow load through the inflow openings of the sides and of the
// downstream face, without concentrations from `timei` or the feed-back of
// F 174: at the start of a call, the volume fraction of each size that the
// water entering there carries in; after the flow of each step, their cells
// scaled, size by size, so that the water entering carries that fraction
// again. The water of a step enters in other shares than at the start (the
// bed moves the grid), which moved the load of a side opening by 3 % over
// a run. The upstream face keeps its cells' values.
void tscInflowStart();
void tscHoldInflowLoad();

// What a bed cell passes on besides its four plan neighbours: `upward` times
// what the cell above draws from it (1 where the column is solved with the
// bed cell) and `settling` times A w, the settling flux that the bed takes
// (1 where the layer fractions take it).
struct BedCellOutlets {
    double upward, settling;
    double of(int l, int i, int j) const;  // m3/s per unit of concentration
};

// Bed-load couplings and the bed cells' centre coefficient (T11), called
// when BedLoadVectorFlag is above 0: what the four neighbours draw from the
// bed cell through their bed-load couplings plus its `outlets`.
void tscBedLoadCouplings(BedCellOutlets outlets);

// After the sweeps: the sediment of the step through the upstream and the
// downstream face of the scope's cells, with the fluxes and the
// concentrations the sweeps solved with (the bed-level update then moves
// the grid and the flux renewal rebuilds the fluxes on it).
void tscAccountFluxes(const AccountScope& scope);

// After the sweeps: false, with a line in `boogie` and the run's numerical
// failure noted, when a cell holds a volume fraction of a size above 1 (or
// one that is not a number), which no sound step makes.
bool tscSuspensionWithinOne();

// After the flux renewal: continuity bookkeeping over the scope's cells,
// section fluxes and, when FlagPrint is 0 or this is the last step, the
// report (T22) under the scope's header.
void tscAccountStep(const AccountScope& scope);

// End of a call, into the open log: the bed movements and the time (E2), the
// total change in bed levels (E4). Then the bed-fraction file (E6).
void tscEndBedMoves(Log& log);
void tscEndTotalChange(Log& log);
void tscBedFracFile();

// The inflow series of `timei` at a time: the one reading of its discharges
// and levels that the flow, its boundary values and the surface updates
// share. Linear in time between the entries around the time; before the
// first entry's time the first entry, from the last entry's time on the
// last.
#pragma once

#include "control/state.h"

// Whether entry n gives discharges and levels (I and J records) and
// water-quality concentrations (M records). Each quantity is looked up among
// the entries that give it, so that M records beside a hydrograph change
// nothing of its flow. An entry whose letter is not recorded gives both.
bool entryGivesFlow(int n);
bool entryGivesComponents(int n);
// Whether an entry of the series gives discharges and levels: a series of
// M records alone leaves the flow to `control`, as no series does.
bool seriesGivesFlow();

// Where a time stands among the entries that give discharges and levels:
// between entries `lo` and `hi` (hi the next such entry after lo, or lo
// itself before the first and from the last one's time on), `w` the weight
// of `hi`; entry 0 where no entry gives them (its level and discharges give
// none). Needs TimeInNo >= 1.
struct SeriesPoint {
    int lo = 0, hi = 0;
    double w = 0.0;
};
SeriesPoint seriesPoint(double t);

// A column of the series at a point: entry(n) is its value at entry n.
template <class Entry>
double seriesValue(const SeriesPoint& p, Entry entry) {
    return (1.0 - p.w) * entry(p.lo) + p.w * entry(p.hi);
}

// A column whose entries may give no value (a negative level, a discharge
// of 0 or less): it gives one at the point where the entries it is
// interpolated from do (the interpolated value); false otherwise.
template <class Entry, class Gives>
bool seriesGivenValue(const SeriesPoint& p, Entry entry, Gives gives, double& value) {
    if (!gives(entry(p.lo)) || (p.w > 0.0 && !gives(entry(p.hi)))) return false;
    value = seriesValue(p, entry);
    return true;
}

// The inflow (column 0) and outflow discharge (column 1) of the I and J
// records at time t, m3/s; false where the series gives none (no series, or
// a value of 0 or less at an entry around t).
bool seriesInflow(double t, double& q);
bool seriesOutflow(double t, double& q);

// The net discharge (m3/s) that the G 7 openings give end face `side` along
// the flow: what enters through the upstream face (1), what leaves through
// the downstream face (-1); without openings the discharge of W 1.
double endFaceOfOpenings(int side);

// Whether the inflow of the I and J records drives the inflow openings of
// the sides (j = 1 and j = ynumber) instead of the upstream face: G 7 gives
// openings, none of them brings water through the upstream face, and
// inflow openings lie on the sides. Their G 7 discharges are then scaled
// together to the records' inflow, as one D column would scale them. Never
// with the D records, which give every opening its own discharge.
bool seriesDrivesSideInflows();
// Whether an inflow opening of G 7 lies where the records' inflow can
// drive it: on the upstream face, or on a side. True without openings (the
// inflow plane carries it).
bool inflowOpeningForSeries();
// The discharge (m3/s) of G 7 (W 1 without openings) that the records'
// inflow takes the place of: what the openings of the upstream face bring,
// or, where the records drive the side inflows, what those bring.
double drivenInflowOfOpenings();

// The outflow (m3/s) through the downstream end where the I and J records
// give the inflow `qin` alone: it changes by what the inflow changes against
// the openings it drives (drivenInflowOfOpenings) and the downstream end, so
// that the faces balance as the openings do. Linear in the inflow; below 0
// where the inflow falls below what the other openings of the sides, the
// bed and the surface take.
double followingOutflow(double qin);

// The inflow series of `timei` at a time: the one reading of its discharges
// and levels that the flow, its boundary values and the surface updates
// share. Linear in time between the entries around the time; before the
// first entry's time the first entry, from the last entry's time on the
// last.
#pragma once

#include "control/state.h"

// Where a time stands in the series: between entries `lo` and `hi` (hi = lo
// + 1, or lo itself before the first and from the last entry's time on),
// `w` the weight of `hi`. Needs TimeInNo >= 1.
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

/*
 * Looks up the discharges and levels of the time series at a time, and relates the records' inflow
 * to the discharges of the openings. seriesPoint skips entries that give no flow, and the QDinn
 * column lookups interpolate at the point it finds. The opening functions sum IO, indexed 1 to
 * IONo, face by face, and followingOutflow shifts the downstream outflow by what the inflow adds
 * over the openings it replaces.
 */
#include "control/timei_series.h"

#include <cmath>
#include <cstdlib>

bool entryGivesFlow(int n) {
    return static_cast<std::size_t>(n) >= TimeInLetter.size() || TimeInLetter[n] != 'M';
}

bool entryGivesComponents(int n) {
    return static_cast<std::size_t>(n) >= TimeInLetter.size() || TimeInLetter[n] == 'M';
}

bool seriesGivesFlow() {
    for (int n = 0; n < TimeInNo; ++n)
        if (entryGivesFlow(n)) return true;
    return false;
}

SeriesPoint seriesPoint(double t) {
    const int N = TimeInNo;
    // The entries that give discharges and levels; a series without any
    // (M records alone) gives none at any point.
    int first = 0;
    while (first < N && !entryGivesFlow(first)) ++first;
    if (first == N) return {0, 0, 0.0};
    int last = N - 1;
    while (!entryGivesFlow(last)) --last;
    // At or before the first flow entry's time, and from the last one's time on, that entry's own
    // values hold with w = 0.
    if (!(t > TimeInTime[first])) return {first, first, 0.0};
    if (t >= TimeInTime[last]) return {last, last, 0.0};
    auto next = [](int n) {
        do ++n;
        while (!entryGivesFlow(n));
        return n;
    };
    // Equal times of two entries: the later one holds from that time on.
    int lo = first;
    // Stepping stops short of last, so next(lo) always finds a flow entry. Flow times 0, 10, 20
    // with t = 15 give lo = 1, hi = 2, w = 0.5. Times 0, 10, 10, 20 with t = 10 give lo = 2, w =
    // 0.
    for (int n = next(first); n != last && TimeInTime[n] <= t; n = next(n)) lo = n;
    const int hi = next(lo);
    const double span = TimeInTime[hi] - TimeInTime[lo];
    // A zero span takes hi's value whole.
    return {lo, hi, span > 0.0 ? (t - TimeInTime[lo]) / span : 1.0};
}

namespace {

bool seriesDischarge(double t, int column, double& q) {
    if (TimeInNo <= 0) return false;
    return seriesGivenValue(
        seriesPoint(t), [column](int n) { return QDinn[n][column]; }, [](double v) { return v > 0.0; }, q);
}

}  // namespace

bool seriesInflow(double t, double& q) { return seriesDischarge(t, 0, q); }
bool seriesOutflow(double t, double& q) { return seriesDischarge(t, 1, q); }

double endFaceOfOpenings(int side) {
    if (IONo <= 0) return std::fabs(discharge);
    double q = 0.0;
    for (int r = 1; r <= IONo; ++r)
        if (IO[r].side == side) q += (IO[r].type == (side > 0 ? 0 : 1) ? 1.0 : -1.0) * IO[r].flux;
    return q;
}

namespace {

bool inflowOpeningOn(bool (*onFace)(int side)) {
    for (int r = 1; r <= IONo; ++r)
        if (IO[r].type == 0 && onFace(IO[r].side)) return true;
    return false;
}

bool upstreamFace(int side) { return side == 1; }
bool sideFace(int side) { return std::abs(side) == 2; }

}  // namespace

bool seriesDrivesSideInflows() {
    return FlagDischargeTime == 0 && IONo > 0 && !inflowOpeningOn(upstreamFace) && inflowOpeningOn(sideFace);
}

bool inflowOpeningForSeries() {
    return IONo <= 0 || inflowOpeningOn(upstreamFace) || inflowOpeningOn(sideFace);
}

double drivenInflowOfOpenings() {
    if (!seriesDrivesSideInflows()) return endFaceOfOpenings(1);
    double q = 0.0;
    for (int r = 1; r <= IONo; ++r)
        if (IO[r].type == 0 && sideFace(IO[r].side)) q += IO[r].flux;
    return q;
}

// A downstream net of 5, a driven inflow of 4 and qin of 6 give an outflow of 7.
double followingOutflow(double qin) { return endFaceOfOpenings(-1) + (qin - drivenInflowOfOpenings()); }

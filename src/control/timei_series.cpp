#include "control/timei_series.h"

#include <cmath>

SeriesPoint seriesPoint(double t) {
    const int N = TimeInNo;
    if (!(t > TimeInTime[0])) return {0, 0, 0.0};
    if (t >= TimeInTime[N - 1]) return {N - 1, N - 1, 0.0};
    int lo = 0;
    while (lo + 1 < N - 1 && TimeInTime[lo + 1] <= t) ++lo;
    // Equal times of two entries: the later one holds from that time on.
    const double span = TimeInTime[lo + 1] - TimeInTime[lo];
    return {lo, lo + 1, span > 0.0 ? (t - TimeInTime[lo]) / span : 1.0};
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

double followingOutflow(double qin) { return endFaceOfOpenings(-1) + (qin - endFaceOfOpenings(1)); }

// The face mass fluxes of a `result` file, read back for the end-to-end
// tests that sum them over cross-sections.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "support/outputs.h"

namespace quird_test {

// The face mass fluxes (kg/s) of a `result` file, by cell: f1, f2, f3 of
// cell (i, j, k) pass the faces i, j, k on its high side.
struct Fluxes {
    std::map<std::tuple<int, int, int>, std::array<double, 3>> cell;
    int X = 0, Y = 0, Z = 0;  // grid lines

    double f(int d, int i, int j, int k) const {
        const auto it = cell.find({i, j, k});
        return it == cell.end() ? 0.0 : it->second[d];
    }
    // Water through the domain's faces beside and above the cells of
    // plane i (out of the domain positive): sides, bed and surface.
    double leavingAt(int i) const {
        double q = 0.0;
        for (int k = 2; k <= Z; ++k) q += f(1, i, Y, k) - f(1, i, 1, k);
        for (int j = 2; j <= Y; ++j) q += f(2, i, j, Z) - f(2, i, j, 1);
        return q;
    }
    double section(int i) const {
        double q = 0.0;
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= Z; ++k) q += f(0, i, j, k);
        return q;
    }
    // The same through the depth-averaged plane (k = 0) of F 44 1.
    double planeSection(int i) const {
        double q = 0.0;
        for (int j = 2; j <= Y; ++j) q += f(0, i, j, 0);
        return q;
    }
};

// The largest difference over the i- and j-faces between the levels' fluxes
// summed (k >= 2) and the depth-averaged plane's flux (k = 0) through it.
inline double worstLevelGap(const Fluxes& r) {
    double worst = 0.0;
    for (int i = 1; i <= r.X + 1; ++i)
        for (int j = 1; j <= r.Y + 1; ++j)
            for (int d = 0; d < 2; ++d) {
                double levels = 0.0;
                for (int k = 2; k <= r.Z; ++k) levels += r.f(d, i, j, k);
                worst = std::max(worst, std::fabs(levels - r.f(d, i, j, 0)));
            }
    return worst;
}

inline Fluxes fluxesOf(const std::string& result) {
    Fluxes r;
    for (const ResultCell& c : resultCells(result)) {
        r.cell[{c.i, c.j, c.k}] = {c.v[6], c.v[7], c.v[8]};
        r.X = std::max(r.X, c.i - 1);
        r.Y = std::max(r.Y, c.j - 1);
        r.Z = std::max(r.Z, c.k - 1);
    }
    return r;
}

}  // namespace quird_test

// Reading the grid files that a run writes, for the end-to-end tests of the
// bed change and the sediment runs.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace morphtest {

// Calls `read` with every line of `text`.
inline void forEachLine(const std::string& text, const std::function<void(const char*)>& read) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) read(line.c_str());
}

// Bed level per node (i, j) of a file of records "i j x y z ...".
using Bed = std::map<std::pair<int, int>, double>;
inline Bed bedOf(const std::string& text) {
    Bed bed;
    forEachLine(text, [&](const char* line) {
        int i, j;
        double x, y, z;
        if (std::sscanf(line, "%d %d %lf %lf %lf", &i, &j, &x, &y, &z) == 5) bed[{i, j}] = z;
    });
    return bed;
}

// The nodes of a `koosurf` ("i j x y bed surface" per node).
struct SurfaceNode {
    double x, y, bed, top;
};
using Surface = std::map<std::pair<int, int>, SurfaceNode>;
inline Surface surfaceOf(const std::string& koosurf) {
    Surface s;
    forEachLine(koosurf, [&](const char* line) {
        int i, j;
        SurfaceNode n;
        if (std::sscanf(line, "%d %d %lf %lf %lf %lf", &i, &j, &n.x, &n.y, &n.bed, &n.top) == 6) s[{i, j}] = n;
    });
    return s;
}

// The water of a surface on a grid of rectangular cells along x and y (m3):
// each cell's plan area times the mean depth of its four corners; cell (i, j)
// (its corners i - 1 .. i, j - 1 .. j) counts where open(i, j) holds.
template <class Open>
double waterOf(const Surface& s, Open open) {
    double v = 0.0;
    for (const auto& [at, a] : s) {
        if (!open(at.first, at.second)) continue;
        const auto c = s.find({at.first - 1, at.second}), b = s.find({at.first, at.second - 1}),
                   d = s.find({at.first - 1, at.second - 1});
        if (c == s.end() || b == s.end() || d == s.end()) continue;
        const double depth = (a.top - a.bed) + (b->second.top - b->second.bed) + (c->second.top - c->second.bed) +
                             (d->second.top - d->second.bed);
        v += (a.x - c->second.x) * (a.y - b->second.y) * 0.25 * depth;
    }
    return v;
}
inline double waterOf(const Surface& s) {
    return waterOf(s, [](int, int) { return true; });
}

}  // namespace morphtest

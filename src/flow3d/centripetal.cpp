// The centripetal flux of F 158 in the j-face fluxes, which the sediment
// couplings ask for before they form their j-couplings from flow2.
#include <cstddef>
#include <vector>

#include "control/constants.h"
#include "control/state.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "grid/state.h"

namespace {

// The count of faces i 2..xnumber, j 2..ynumber-1, k 2..znumber, multiplied in size_t; 0 when a
// range is empty, as with ynumber 2.
std::size_t centripetalSize() {
    if (xnumber < 2 || ynumber < 3 || znumber < 2) return 0;
    return static_cast<std::size_t>(xnumber - 1) * static_cast<std::size_t>(ynumber - 2) *
           static_cast<std::size_t>(znumber - 1);
}

template <typename Visit>
void forCentripetalFaces(Visit visit) {
    // n numbers the faces in loop order, k fastest, so both passes index the copy alike.
    std::size_t n = 0;
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber - 1; ++j)
            for (int k = 2; k <= znumber; ++k) visit(i, j, k, n++);
}

}  // namespace

void addCentripetalFlux() {
    const std::size_t size = centripetalSize();
    if (size == 0) return;
    std::vector<double>& kept = centripetalFlow2;
    // A copy of this size that matches flow2 on every face means this flux field already holds the
    // addition; adding again would double it.
    if (kept.size() == size) {
        bool held = true;
        forCentripetalFaces([&](int i, int j, int k, std::size_t n) { held = held && flow2[i][j][k] == kept[n]; });
        if (held) return;
    }
    kept.resize(size);
    // Mass flux per unit area, times the face area m_ar_y, gives kg/s.
    const double v = SentripentalVelo * kWaterDensity;
    forCentripetalFaces([&](int i, int j, int k, std::size_t n) {
        flow2[i][j][k] += m_ar_y[i][j][k] * v;
        // The copy keeps flow2 after the addition, for the next call's comparison.
        kept[n] = flow2[i][j][k];
    });
}

// The cells' volumes kept before a move of the grid.
#include "grid/cell_volumes.h"

#include "control/state.h"
#include "grid/geometry.h"
#include "grid/state.h"

// Row-major index with k fastest, sized by the Y and Z of the last keep; for Y = 3, Z = 4, cell
// (1, 2, 3) gives (1 * 5 + 2) * 6 + 3 = 45.
std::size_t CellVolumes::at(int i, int j, int k) const {
    return (static_cast<std::size_t>(i) * static_cast<std::size_t>(Y + 2) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(Z + 2) +
           static_cast<std::size_t>(k);
}

void CellVolumes::keep() {
    Y = ynumber;
    Z = znumber;
    v.assign(static_cast<std::size_t>(xnumber + 2) * static_cast<std::size_t>(Y + 2) * static_cast<std::size_t>(Z + 2),
             0.0);
    // Only interior cells get a volume; the others keep the 0 from assign.
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= Y; ++j)
            for (int k = 2; k <= Z; ++k) v[at(i, j, k)] = geometry::cellVolume(i, j, k);
}

double CellVolumes::contentRatio(int i, int j, int k) const {
    if (v.empty() || i < 2 || i > xnumber || j < 2 || j > Y || k < 2 || k > Z || OBlok[i][j][k] != 1) return 1.0;
    const double before = v[at(i, j, k)], now = geometry::cellVolume(i, j, k);
    // The negated test also returns 1 for a NaN volume, so the division never meets zero or NaN.
    if (before == now || !(now > 0.0)) return 1.0;
    return before / now;
}

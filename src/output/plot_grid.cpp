/*
 * Gives plan and level positions of cell columns to the plot writers. columnX, columnY and
 * cornerLevel average the four corner nodes (i-1..i, j-1..j) of column (i, j). The catalogue
 * points pair a cell index with such a corner-averaged level, and the scan helpers pass
 * coordinates and flow fields to a PrintScan by name.
 */
#include "output/plot_grid.h"

#include <algorithm>

#include "control/state.h"
#include "flow3d/state.h"
#include "grid/state.h"

namespace {

template <typename Node>
double cornerSum(int i, int j, Node node) {
    return node(i - 1, j - 1) + node(i, j - 1) + node(i - 1, j) + node(i, j);
}

}  // namespace

double columnX(int i, int j) {
    return cornerSum(i, j, [](int a, int b) { return xval[a][b]; }) / 4.0;
}

double columnY(int i, int j) {
    return cornerSum(i, j, [](int a, int b) { return yval[a][b]; }) / 4.0;
}

double cornerLevel(int i, int j, int k) {
    return cornerSum(i, j, [k](int a, int b) { return zval[a][b][k]; }) / 4.0;
}

// Planes at or below 1 give the corner-averaged bed, planes above znumber give the surface, and
// the rest give cellCentreLevel.
double layerPointLevel(int i, int j, int k) {
    if (k <= 1) return cornerLevel(i, j, 1);
    if (k > znumber) return cornerLevel(i, j, znumber);
    return cellCentreLevel(i, j, k);
}

CataloguePoint volumePoint(int i, int j, int k) {
    // A plane above znumber is clamped to the surface plane znumber.
    const int cell = std::min(k, znumber);
    return {i, j, cell, cornerLevel(i, j, cell)};
}

CataloguePoint bedPoint(int i, int j) { return {i, j, 1, cornerLevel(i, j, 1)}; }

CataloguePoint surfacePoint(int i, int j) { return {i, j, znumber, cornerLevel(i, j, znumber)}; }

void scanColumns(PrintScan& scan, Span I, Span J) { scan.over("x", I, J, columnX).over("y", I, J, columnY); }

void scanFlow(PrintScan& scan, Span I, Span J, Span K, bool scalars) {
    scan.field("xvel", xvel, I, J, K).field("yvel", yvel, I, J, K).field("zvel", zvel, I, J, K);
    // The scalars Pres, kinen and epsilon are added only on request.
    if (scalars) scan.field("Pres", Pres, I, J, K).field("kinen", kinen, I, J, K).field("epsilon", epsilon, I, J, K);
}

// Corner nodes of the bed cells across block joints.
#include "grid/joint_corners.h"

#include "grid/state.h"

namespace jointcorners {

using geometry::NodeColumn;

namespace {

// The corners of joint-row cell (i, j) on its host wall, from the W 3 data
// themselves (the start-up replays a bed log before the joint tables are
// built); false for a cell of no joint row or a host column outside the grid.
bool jointCellCorners(int i, int j, geometry::CellCorners& c) {
    int start = 0;
    bool joint = false;
    for (int b = 1; b <= geometry::attachedBlocks(); ++b)
        if (MBSkjot[b] == i - 1) {
            start = MBStart[b];  // a later block overwrites an earlier one, as in the tables
            joint = true;
        }
    if (!joint) return false;
    const bool right = start >= 0;
    const int m = right ? start + j - 2 : ynumber - start - j;
    if (m < 2 || m > xnumber) return false;
    c = geometry::jointCorners(right ? geometry::JointSide::Right : geometry::JointSide::Left, m, i, j);
    return true;
}

}  // namespace

NodeColumn cornerNode(int i, int j, int di, int dj) {
    geometry::CellCorners c;
    if (di == 0 || MBNo <= 0 || !jointCellCorners(i, j, c)) return {i + di, j + dj};
    return dj == 0 ? c.c01 : c.c00;
}

double bedArea(int i, int j) {
    geometry::CellCorners c;
    if (MBNo <= 0 || !jointCellCorners(i, j, c)) return m_armap[i][j];
    return 0.5 * geometry::kFaceNormalTwiceArea(c, 2).z;
}

NodeAreas openAreaAroundNodes(bool openOnly) {
    NodeAreas n;
    n.Y = ynumber;
    n.openOnly = openOnly;
    n.area.assign(static_cast<std::size_t>(xnumber + 2) * (ynumber + 2), 0.0);
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) {
            if (openOnly && OBlok[i][j][2] != 1) continue;
            const double A = bedArea(i, j);
            for (int di = -1; di <= 0; ++di)
                for (int dj = -1; dj <= 0; ++dj) n.at(cornerNode(i, j, di, dj)) += A;
        }
    return n;
}

double cornerWeight(const NodeAreas& areas, int i, int j, int di, int dj) {
    const double A = bedArea(i, j);
    double sum = areas.at(cornerNode(i, j, di, dj));
    if (areas.openOnly && OBlok[i][j][2] != 1) sum += A;
    return sum > 0.0 ? A / sum : 0.0;
}

}  // namespace jointcorners

// The section fluxes in all six directions on one box of known fields, the
// table the quasi-steady report and the transient account share: cell
// (i, j, k) holds c = 0.001 (i + 10 j + 100 k), the faces carry flow1 = 10 i,
// flow2 = 20 j and flow3 = 30 k (kg/s, face numbering), so that every face
// and every cell of a section is told apart by its value.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "control/state.h"
#include "flow3d/state.h"
#include "grid/state.h"
#include "sediment/state.h"

namespace sedtest {

struct SectionCase {
    PrintConcRecord record;
    double flux;  // sum of c F over the section, kg/s of water times volume fraction
};

// Two cells per section, in the plane 3, the first range one index, the
// second two: i-sections j 2, k 3..4; j-sections i 2, k 3..4; k-sections
// i 2, j 3..4. The positive directions take the high face (index 3), the
// negative ones the low face (index 2).
inline constexpr SectionCase kSectionCases[] = {
    {{1, 3, 2, 2, 3, 4, 0.0}, 30.0 * (0.323 + 0.423)},
    {{-1, 3, 2, 2, 3, 4, 0.0}, 20.0 * (0.323 + 0.423)},
    {{2, 3, 2, 2, 3, 4, 0.0}, 60.0 * (0.332 + 0.432)},
    {{-2, 3, 2, 2, 3, 4, 0.0}, 40.0 * (0.332 + 0.432)},
    {{3, 3, 2, 2, 3, 4, 0.0}, 90.0 * (0.332 + 0.342)},
    {{-3, 3, 2, 2, 3, 4, 0.0}, 60.0 * (0.332 + 0.342)},
};

// The fields above on every cell and face of the grid set up before, for
// fraction 1, and the table in PrintConc.
inline void sectionFields() {
    for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j)
            for (int k = 0; k <= znumber + 1; ++k) {
                conc[1][i][j][k] = 0.001 * (i + 10 * j + 100 * k);
                flow1[i][j][k] = 10.0 * i;
                flow2[i][j][k] = 20.0 * j;
                flow3[i][j][k] = 30.0 * k;
            }
    PrintConcNo = 0;
    for (const SectionCase& c : kSectionCases) PrintConc[PrintConcNo++] = c.record;
}

// The "Flux n = " lines of the log text: each record's sum times density.
inline void expectSectionLines(const std::string& text) {
    int n = 0;
    for (const SectionCase& c : kSectionCases) {
        const std::string head = "Flux " + std::to_string(++n) + " = ";
        const std::size_t at = text.rfind(head);
        ASSERT_NE(at, std::string::npos) << head << "\n" << text;
        EXPECT_NEAR(std::atof(text.c_str() + at + head.size()), c.flux * density, 1e-6) << "direction "
                                                                                        << c.record.direction;
    }
}

}  // namespace sedtest

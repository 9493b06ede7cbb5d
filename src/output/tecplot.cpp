// The Tecplot files of the result writer: `tecplot` (the interior cell
// centres), the 3-D zone over all cells with the G 24 variables, and the
// plan-view zone of the bed and the surface.
#include <cstdio>
#include <string>
#include <vector>

#include "control/exact_text.h"
#include "control/state.h"
#include "grid/state.h"
#include "turbulence/state.h"
#include "flow3d/state.h"
#include "sediment/state.h"
#include "output/catalogue.h"
#include "output/output.h"
#include "output/plot_grid.h"
#include "output/series.h"

namespace {

constexpr char kQuote = '"';

// An algebraic stress model fills the stress tensor that F 48 12 adds.
bool stressColumns() {
    return FlagInterpolVal == 12 && (FlagStress1DLL != 0 || FlagReynoldsStress > 0) && Rstress;
}

// The data type of every variable of a zone, after its format: Tecplot
// reads ASCII values in single precision unless told otherwise, which would
// fold a grid in projected coordinates (x about 5e5 m, y about 6e6 m) flat.
void zoneDataTypes(FILE* fp, int variables) {
    std::fputs(" DT=(", fp);
    for (int n = 0; n < variables; ++n) std::fputs(n == 0 ? "DOUBLE" : " DOUBLE", fp);
    std::fputs(")\n", fp);
}

}  // namespace

bool writeTecplotCells() {
    std::string name;
    FILE* fp = openFixedOutputFile(kTecplotCellsFile, name);
    {
        const Span I{2, xnumber}, J{2, ynumber}, K{2, znumber};
        PrintScan scan(name.c_str());
        scanColumns(scan, I, J);
        scan.over("level", I, J, K, cellCentreLevel);
        scanFlow(scan, I, J, K, true);
    }
    // The coordinates in full: with seven significant digits the cells of a
    // grid in projected coordinates (x about 5e5 m, y about 6e6 m) fell onto
    // a few shared points. The table has no header, so no zone to declare.
    for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k)
                std::fprintf(fp, "%s %s %s %le %le %le %le %le %le\n", ExactText(columnX(i, j)).c_str(),
                             ExactText(columnY(i, j)).c_str(), ExactText(cellCentreLevel(i, j, k)).c_str(),
                             xvel[i][j][k], yvel[i][j][k], zvel[i][j][k], Pres[i][j][k], kinen[i][j][k],
                             epsilon[i][j][k]);
    closeOutputFile(fp, name, kTecplotCellsFile);
    return true;
}

bool writeTecplot3D() {
    std::string name;
    FILE* fp = openOutputFile(kTecplot3Series, name);
    const bool stress = stressColumns();
    PrintScan scan(name.c_str());
    {
        const Span I{1, xnumber + 1}, J{1, ynumber + 1}, K{1, znumber + 1};
        scanColumns(scan, I, J);
        scan.over("level", I, J, K, layerPointLevel);
        scanFlow(scan, I, J, K, false);
        if (stress) scan.field("Rstress", Rstress, {0, 8}, I, J, K);
    }
    const std::vector<std::string> names = vtkNames();
    std::fprintf(fp, "TITLE = %c%s%c\n", kQuote, Title + 1, kQuote);
    std::fprintf(fp, "VARIABLES=%cX1%c,%cX2%c,%cX3%c,%cU1%c,%cU2%c,%cU3%c", kQuote, kQuote, kQuote, kQuote, kQuote,
                 kQuote, kQuote, kQuote, kQuote, kQuote, kQuote, kQuote);
    if (stress)
        for (const char* t : {"T11", "T12", "T13", "T21", "T22", "T23", "T31", "T32", "T33"})
            std::fprintf(fp, ",%c%s%c", kQuote, t, kQuote);
    for (int n = 0; n < TecStrucNo; ++n) std::fputs(tecplotTitle(TecStruc[n]).c_str(), fp);
    std::fprintf(fp, "\nZONE I=%d,J=%d,K=%d F=POINT", xnumber + 1, ynumber + 1, znumber + 1);
    zoneDataTypes(fp, 6 + (stress ? 9 : 0) + TecStrucNo);
    for (int k = 1; k <= znumber + 1; ++k)
        for (int j = 1; j <= ynumber + 1; ++j)
            for (int i = 1; i <= xnumber + 1; ++i) {
                std::fprintf(fp, "%lf %lf %lf %lf %lf %lf", columnX(i, j), columnY(i, j), layerPointLevel(i, j, k),
                             xvel[i][j][k], yvel[i][j][k], zvel[i][j][k]);
                if (stress)
                    for (int s = 0; s < 9; ++s) std::fprintf(fp, " %le", Rstress[s][i][j][k]);
                const CataloguePoint point = volumePoint(i, j, k);
                for (int n = 0; n < TecStrucNo; ++n) {
                    lnode = TecStruc[n].fraction;
                    writeCatalogueValue(fp, catalogueValue(TecStruc[n], point), scan, names[n].c_str(), point);
                }
                std::fputc('\n', fp);
            }
    closeOutputFile(fp, name, kTecplot3Series);
    return true;
}

bool writeTecplot2D() {
    std::string name;
    FILE* fp = openOutputFile(kTecplot2Series, name);
    const bool bedLoad = BedLoadVectorFlag > 0;
    const bool grainSize = lnumber > 1;
    {
        const Span I{1, xnumber + 1}, J{1, ynumber + 1}, bedCell{2, 2};
        PrintScan scan(name.c_str());
        scanColumns(scan, I, J);
        scan.over("level", I, J, {0, 0}, cornerLevel).over("level", I, J, {znumber, znumber}, cornerLevel);
        scanFlow(scan, I, J, bedCell, true);
        scan.field("conc", conc, {0, 0}, I, J, bedCell)
            .field("Surfaces", Surfaces, {0, 0}, {0, xnumber + 1}, {0, ynumber + 1})
            .field("Xks", Xks, I, J);
        if (bedLoad) scan.field("xvel", xvel, I, J, {1, 1}).field("yvel", yvel, I, J, {1, 1});
        if (grainSize) scan.over("D50", I, J, [](int i, int j) { return d50(bedgrain, i, j); });
    }
    std::fprintf(fp, "TITLE = %cPLAN-3_%s%c\n", kQuote, Title + 1, kQuote);
    std::fputs("VARIABLES=", fp);
    const char* columns[] = {"X1", "X2", "BED", "U_bed", "V_bed", "W_bed", "P_bed",
                             "K_bed", "EPS_bed", "CONC_bed", "WL", "Depth", "BECH", "ROUGH"};
    for (const char* c : columns) std::fprintf(fp, "%s%c%s%c", c == columns[0] ? "" : ",", kQuote, c, kQuote);
    if (bedLoad) std::fprintf(fp, ",%cUS_bed%c,%cVS_bed%c", kQuote, kQuote, kQuote, kQuote);
    if (grainSize) std::fprintf(fp, ",%cD50%c", kQuote, kQuote);
    std::fputc('\n', fp);
    std::fprintf(fp, "ZONE I=%d,J=%d,F=POINT", xnumber + 1, ynumber + 1);
    zoneDataTypes(fp, 14 + (bedLoad ? 2 : 0) + (grainSize ? 1 : 0));
    for (int j = 1; j <= ynumber + 1; ++j)
        for (int i = 1; i <= xnumber + 1; ++i) {
            const double bed = cornerLevel(i, j, 0);
            const double surface = cornerLevel(i, j, znumber);
            const double depth = surface - cornerLevel(i, j, 1);  // the grid's water column, as `y`
            const double readBed =
                (Surfaces[0][i - 1][j - 1] + Surfaces[0][i][j - 1] + Surfaces[0][i - 1][j] + Surfaces[0][i][j]) / 4.0;
            std::fprintf(fp, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf ", columnX(i, j),
                         columnY(i, j), bed, xvel[i][j][2], yvel[i][j][2], zvel[i][j][2], Pres[i][j][2],
                         kinen[i][j][2], epsilon[i][j][2], conc[0][i][j][2], surface, depth, bed - readBed,
                         Xks[i][j]);
            if (bedLoad) std::fprintf(fp, "%lf %lf ", xvel[i][j][1], yvel[i][j][1]);
            // The catalogue's D50: two empty classes around the median give no 0/0.
            if (grainSize) std::fprintf(fp, "%lf ", d50(bedgrain, i, j));
            std::fputc('\n', fp);
        }
    closeOutputFile(fp, name, kTecplot2Series);
    return true;
}

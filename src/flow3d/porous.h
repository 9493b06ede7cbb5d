// Porous bed zones and vegetation: the resistance they add to the equation
// being built, the readers of their files `porosity` and `vegdata`, the
// pressure solve inside strongly vegetated cells, the writer of a `porosity`
// file from scattered bed points, and the empty user hooks.
//
// A column (i, j) carries four levels L0..L3 (`LevPorosBed`) and four values
// (`PorosityBed`: porosities of the bed zone, or the vegetation values). A
// cell lies inside the zone when the level of its top face is below L3.
#pragma once

#include <vector>

#include "control/input_text.h"
#include "control/log.h"

// A record of `porosity`: column (i, j), its levels L0..L3 and porosities P0..P3.
struct PorousZoneRecord {
    int i, j;
    double L[4], P[4];
};
// The records of `porosity`, checked whole (see porous_bed.cpp); a file that
// cannot be taken ends the run (-3) with its line. With `log`, what the
// reading passes over or raises is written there.
std::vector<PorousZoneRecord> porosityRecords(InputText& text, Log* log = nullptr);

// A record of `vegdata`: its letter (V, A or B), column (i, j) and numbers
// (V, A: L0..L3, V0..V3; B: the 24 of its profiles).
struct VegetationRecord {
    char letter;
    int i, j;
    double v[24];
};
// The records of `vegdata`, checked whole (see vegetation.cpp); a file that
// cannot be taken ends the run (-4) with its line.
std::vector<VegetationRecord> vegetationRecords(InputText& text);

// Refuses the current record of `r` (its line, "levels that fall: L1 = 0.2
// is below L0 = 0.3, ...") when its four levels L0..L3 of a zone fall
// upward anywhere: exit code -3, for `porosity` and `vegdata` alike.
void refuseFallingLevels(RecordReader& r, const double L[4]);

// Top-face level of cell (i, j, k): the mean of its four upper corner nodes.
double topFaceLevel(int i, int j, int k);

// Porous-bed resistance of the current `Equation` (1..3 velocities, 5 k,
// 6 epsilon; other values only set up the zones). Reads `porosity` at the
// first call. Main thread, outside any parallel region.
void extra_source();

// Vegetation drag of the current `Equation`: reads `vegdata` at the first
// call (whatever the equation), then adds the drag of F 115 to u, v and w.
// Main thread, outside any parallel region.
void extra_sourceDLL();

// The porous-bed terms (F 7 letter P) and the vegetation drag (F 115 above
// 0) of the current `Equation`, as the momentum and turbulence steps add them
// before their under-relaxation.
void porousAndVegetationTerms();

// Pressure of the cells whose `Porosity` exceeds `Plimit`, solved from the
// surrounding pressures (F 133); whole domain, one thread.
void PorositySolver();

// Writes `porosity` from the scattered bed points of `geodata` (log
// `boogie.por`); 0 on success, -1 on every failure. A `geodata` that cannot
// be read, or holds a point that does not convert or is short, ends the run
// (-1, "Error in file 'geodata'") before `porosity` is written. Nothing
// calls it; main thread, outside any parallel region.
int porbed();

// User hooks: empty, and nothing calls them.
void concRijnDLL();
void surface_tfsDLL();
void turbulenceDLL();
void GammaCalcDLL();
void wall_lawsDLL();

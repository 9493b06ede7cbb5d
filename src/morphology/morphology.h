// Morphology and bed change: the routines that the run driver and the start-up call.
#pragma once

void morphology();
void morphology_tsc();
void morphology2_tsc();
// The bed-layer fractions after a transient step (bed_fractions.cpp).
void morphology_fractions();
void morphology2_fractions();
void morphology2_fractions1();
void bedchange();
// Volume (m3) between the current bed and the bed before any change, over
// the open columns (sediment_account.cpp).
double bedVolume();
// Bed levels of the nodes from the scattered points of `geodata` (bed_interpolation.cpp):
// readGeodata returns the bytes held for the points, -1.0 when `boogie.bed`
// cannot be created or memory runs out, -2.0 when there is no `geodata`; a
// `geodata` that cannot be read, or holds a point that does not convert or is
// short, ends the run (-1, "Error in file 'geodata'") before a point is
// taken. Both run on the main thread, outside any parallel region (nothing in
// the engine calls BedInterThread).
double readGeodata();
void BedInterThread();

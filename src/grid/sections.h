// The cross-sections that the whole discharge of a run must pass: every
// i-face of a single block between the openings (or the ends of the default
// inflow and outflow), and on a multi-block grid those that no branch
// bypasses, the joint of a branch included. The start-up refuses a grid
// whose blocked cells or inner walls close one of them; the end of a steady
// run checks that its flow carries the discharge through each.
#pragma once

#include <vector>

// One such section: the i-faces flow1[face] between the cell rows face and
// face + 1, or the joint of attached block `block`, the faces of its first
// cell row (face + 1) against the side wall of its host columns.
struct PassedSection {
    int face;
    double expected;  // kg/s along +i: +-wholeDischarge()
    int block;        // 1..MBNo for a joint, else 0
};

// The whole discharge (kg/s): that of the inflow openings, or of W 1 without
// openings. 0 when nothing enters.
double wholeDischarge();

// The sections in the order of their blocks and faces.
std::vector<PassedSection> passedSections();

// The water (kg/s along +i) that passes section `s`, summed over the levels
// k1..k2 (k1 = k2 = 0 for the depth-averaged plane).
double sectionDischarge(const PassedSection& s, int k1, int k2);

// The G 13 box (by number, the first that holds it) that blocks cell
// (i, j, k) for the flow model, 0 for none: the 3-D flow the cells of the
// box, the depth-averaged plane its whole columns; and whether there is one.
int boxHolding(int i, int j, int k);
bool blockedForFlow(int i, int j, int k);

// Start-up: a grid whose blocked cells (G 13) or inner walls (W 4) close one
// of the sections leaves the water no path from the inflow to the outflow.
// Refused with exit status 1, the line naming the data sets and the
// cross-section ("Error, G 13 box 1 closes every cell of cross-section
// i = 20: ...").
void refuseClosedSections();

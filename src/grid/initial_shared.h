// Pieces shared by the two initial-state routines, `initial` (open channel)
// and `initial_tunnel` (closed conduit).
#pragma once

#include "control/state.h"

namespace initial_state {

// kblok: 1 for every column, 0 in the G 2 rectangle.
void setBlockedColumns();

// When `loggfil.pre` of an earlier morphology run exists: moves the bed to
// its stored levels and recomputes the geometry; true when it did. Only the
// first call of a process (or since resetEngine) replays the file (bedChangesReplayed).
bool replayEarlierBedChanges();

// Ghost node planes i = 0 and xnumber+1 of zval (k 1..znumber).
void copyGhostNodePlanes();

// Turns the per-cross-section radius and mean velocity into cell values:
// cell i takes the means of node lines i-1 and i (ends copied first).
void sectionValuesToCells();

// Inflow cells i = 1 along the first segment of their grid line (F 7 I not given).
void turnInflowAlongGrid();

// The log lines of a negative friction slope or hydraulic radius of row i.
void warnNegativeRow(Log& log, int i);

// zvel everywhere, yvel downstream of the inflow cells, and xvel of the G 2
// rectangle cleared.
void clearStartVelocities();

// The depth-averaged flow (F 44 1): the start velocity of every interior
// cell along its grid line i (the mean of the normals of its two i-faces,
// the first row of an attached block its high face's),
// so that on a curved grid the start flow reaches the outlet across its
// face. Left as they were, along x, the cells of an outlet that faces
// another way carried nothing out, and the outflow, which closes a cell
// whose flow does not leave, found none (zero flux out).
void turnStartAlongGrid();

}  // namespace initial_state

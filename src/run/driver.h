// The process entry point and the run driver: the start-up sequence, then the
// cycles over the run string (its task table is run/state.h).
#pragma once

#include <string>

// The body of the process entry point: prepares the working directory, runs
// the start-up and the run string. Returns 0 when the run ended normally (its
// cycles done), 1 when the driver returned early; a run that ends normally
// after a numerical failure ends the process with 3 instead.
int quirdMain();

// Run driver: start-up sequence, then the cycles over the run string. False
// when it returned early: a faulty `timei`, or the ends after letter S.
bool Initial();
// An empty routine that nothing calls.
void show();

// The pieces of Initial, for callers that need one of them alone.
// startupSequence returns false when the run must end before the run string
// (a faulty `timei`); runStringLoop false when it returned after letter S.
bool startupSequence();
bool runStringLoop();

// The text of the default `koordina` for a working directory that has none:
// the 10 m by 5 m box, or the extent of the E points of `geodata`, which is
// read whole and refused (-1) when a point does not convert, when it holds
// no point or when its points span no area or no finite one.
std::string defaultGrid();
// Writes it. (The entry point writes it so too and, until the run has taken
// the grid, a failure of the run removes it again.)
void writeDefaultGrid();

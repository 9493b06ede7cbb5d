// The process entry point and the run driver: the start-up sequence, then the
// cycles over the run string (its task table is run/state.h).
#pragma once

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

// Writes `koordina` for a working directory that has none (main).
void writeDefaultGrid();

// Run control: the reader of `control`, the check of the run string, the time
// series and the writers of `control` files. The run driver that calls them
// is run/driver.h.
#pragma once

// The characters of the run string (F 2) that the driver runs.
constexpr int kRunLetters = 10;

// Character n (0 to kRunLetters - 1) of the ones the driver runs: they begin
// at the blank before the first character of the run string that is no blank
// (the blank behind the number counts, as in "F 2 WM"), however many blanks or
// tabs stand between the number and the letters (a blank where the string has
// no more characters).
char runLetter(int n);
// True when `letter` is among the first ten characters of the run string.
bool runStringHas(char letter);
// True when a letter of the run string solves the flow: W, D, or S with a
// transient driver (F 37), whose time steps take a flow pass each. The other
// letters only take the flow of the start-up (or of `result`).
bool runStringSolvesFlow();

// Refuses a run string whose letters lack what they need (letter S without
// an I before it, with more size classes than its driver takes or, with a
// transient driver, without a time step, a sweep or an inner flow iteration
// in it; letter Q without components, or with time-windowed boxes but no time
// step): the message in `boogie` and exit code 1, as a rejected data set.
void checkRunString();

// The grid generator's letter of F 1 (Q) in a run: its message in `boogie`
// and exit code -5, whatever the run string.
void endIfGridGeneratorLetter();

// The files of the porous bed (`porosity`, F 7 P) and of the vegetation
// (`vegdata`, F 115) that the run's road does not read, and those switches
// where the road has no such term (the depth-averaged flow, F 44 1): one
// line in `boogie` each, naming them; the run goes on without them.
void noteUnusedZoneFiles();
// One warning for each setting that does nothing on the run's road.
void noteSettingsWithoutEffect();

// A closed conduit (K 2's second value 0) under the transient free surface
// (F 36 1), which would move the roof with the top cells' continuity: one
// warning line, and the run goes on under F 36 0, the roof a rigid lid.
void keepConduitRoof();

// A time-dependent run under the transient free surface (F 36 1) whose run
// string reads a flow by R with no X before its first flow letter (W, D,
// S): the surface starts from the start-up, not from the one that flow
// stands on. One warning line says so (and SurfaceFromStartup is set, so
// that a step that no longer keeps its water names X R).
void noteSurfaceOfReadFlow();

// True when one of the characters of the run string that the driver looks
// at (the first ten) is a run letter; the others do nothing (a comment may
// stand behind the letters).
bool runStringRunsALetter();
// The last line of a run whose run string holds no run letter, naming it.
void noteIdleRunString();

// The run computes the depth-averaged flow (F 44 1, or letter D in the run
// string): its fields stand in the plane k = 0 of the field arrays.
bool depthAveragedRoad();

// Pre-read of G 1 from an open `control` (main).
void preReadG1(const char* path);

// Reader of `control` (creates `boogie`, reads both passes, allocates, reads the grid).
void kread();
// Time series of `timei`: 0 when read or absent, an error code otherwise.
int ReadTimes();
// Refuses a `timei` series that the flow of the run would not follow: water
// levels (I and J records) where the surface never moves (F 36 4 to 6, 3 on
// the depth-averaged flow, 0 without surface updates in K 1, a closed
// conduit), and the D records of the openings on the
// depth-averaged flow, whose boundary values take the I and J discharges
// only: the message in `boogie` and exit code 1.
void checkTimeSeries();
// Writes a minimal `control` from the grid sizes and the W 1 values.
void writeControlMin();
// Writes the current parameters to `control.new` in the `control` format,
// most data sets only where they lie away from their defaults; 0 when written.
// Nothing in a run calls it.
int writeControl();

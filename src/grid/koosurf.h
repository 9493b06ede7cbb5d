// The `koosurf` file: the plan grid with the target bed level and the surface
// (or roof) level of every node column. Every writer of the file goes through
// here, so that the reader finds one record layout.
#pragma once

#include "control/whole_file.h"

// Writes `koosurf` anew, whole or not at all (WholeFile): one record per
// node, "i j x y bed surface" with the target bed level zval[i][j][0] and the
// surface node zval[i][j][znumber], every level and coordinate exact
// (ExactText), so that letter X rebuilds the grid bit for bit; i 1..xnumber
// outer, j 1..ynumber inner. The caller ends the run on a file it could not
// write.
FileOutcome writeKoosurf();

// Scans the nodes that the grid files of a run hold (`koosurf`, `xcyc`,
// `koordina.new`, and the positions of `bedfrac.new`) and the solver
// settings at the head of `xcyc`, before the first of them is replaced. The
// first value that is not finite is the run's numerical failure ("Error,
// zval(3,2,0) = nan: file 'xcyc' not written"), so that every one of them is
// kept. Nothing is scanned before the grid exists or after a failure.
void checkGridEndFiles();

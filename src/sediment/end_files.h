// The end files of a run, checked together before the first is replaced.
#pragma once

// The groups of end files a caller is about to write.
enum EndFiles : unsigned {
    kFlowEndFiles = 1,      // `result` (and its numbered copies)
    kSedimentEndFiles = 2,  // `conres.new`, `fracres.new`, `compres.new`
    kGridEndFiles = 4,      // `koosurf`, `xcyc`, `bedfrac.new`, `koordina.new`
    kAllEndFiles = 7,
};

// Scans every value the end files of `files` would hold. The first that is
// not finite is the run's numerical failure ("Error, epsilon(2,2,2) = inf:
// file 'result' not written"), so that every one of them is then kept as it
// was ("... not written after a numerical failure"): a run never leaves a
// restart state of which some files are new and some old. Returns false
// after a failure (found here or before).
bool checkEndFiles(unsigned files);

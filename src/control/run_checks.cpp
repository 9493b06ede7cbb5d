// The run string against the data sets its letters need: a run that could
// only compute nothing, or nonsense, is refused before its first letter.
#include "control/constants.h"
#include "control/control.h"
#include "control/log.h"
#include "control/run_modes.h"
#include "control/state.h"

namespace {

// A G 18 box that acts only inside a time window (G 17 boxes and G 18 boxes
// without times act over the whole run); switched-off boxes do not count.
bool timeWindowedBox() {
    for (int n = 0; n < BorderSourceNo; ++n) {
        const BorderSourceRecord& b = BorderSource[n];
        if (b.component >= 0 && (b.startTime > 0.0 || b.endTime < 1e20)) return true;
    }
    return false;
}

// What letter S needs: the sediment state set up by an I before it (its
// restart files are read there too), and a time step for a transient driver.
void checkMorphology(bool initialised) {
    if (!initialised) failf(1, "Error for F 2 in control: letter S needs letter I before it in the run string\n");
    if (runMode().driver != MorphologyDriver::QuasiSteady && !transientRun())
        failf(1, "Error for F 33 in control: the transient morphology needs a time step above 1e-8 s\n");
}

// What the sediment letters need: the size classes of G 1 with their grain
// sizes and fall velocities (the S data sets). Without any S data set every
// size would be 0 and every fall velocity too.
void checkSizeClasses() {
    if (lnumber >= 1 && !sizesGiven) failf(-5, "Error for S data set no. 1\n");
}

// What letter Q needs: a component, and a time step for boxes with a time window.
void checkWaterQuality() {
    if (NoComponents < 1) failf(1, "Error for F 50 in control: letter Q needs at least one component\n");
    if (!transientRun() && timeWindowedBox())
        failf(1, "Error for F 33 in control: the time window of a G 18 box needs a time step above 1e-8 s\n");
}

}  // namespace

void checkRunString() {
    bool initialised = false;
    // The letters the driver runs: the first ten characters, up to an A.
    for (int n = 0; n < kRunLetters && run[n] != 'A'; ++n) {
        switch (run[n]) {
        case 'I':
            checkSizeClasses();
            initialised = true;
            break;
        case 'S':
            checkMorphology(initialised);
            checkSizeClasses();
            break;
        case 'Q': checkWaterQuality(); break;
        default: break;
        }
    }
}

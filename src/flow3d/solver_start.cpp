// The constants of the flow solvers that each call derives at its start.

#include "control/state.h"
#include "control/constants.h"
#include "flow3d/flow3d.h"
#include "flow3d/state.h"
#include "grid/startup.h"

// A steady 3-D flow on a grid of blocks with G 13 boxes, where K 3 gives no
// factors, relaxes its velocities by 0.5: with the default 0.8 a T of two
// blocks with a box in its side block (at either wall, by the entry or
// halfway along) met a zero centre coefficient or diverged in the dead water
// of the main block's blind end (pass 900 to 7200), or cycled without
// converging; at 0.5 each converged. Runs through time keep K 3's factor.
bool relaxesBlocksWithBoxes() {
    return FlagK3Given == 0 && MBNo > 0 && OutBlockNo > 0 && steadyRun() && Flag2Dim != 1;
}

void deriveSolverConstants() {
    Xkappa = 0.4;
    const RelaxationFactors r = relaxationFactorsOfK3();
    relaxVelocity = relaxesBlocksWithBoxes() ? kRelaxBlocksWithBoxes : r.velocity;
    relaxPressure = r.pressure;
    relaxK = r.k;
    relaxEpsilon = r.epsilon;
}

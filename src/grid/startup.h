// State that the solver start-up leaves for the flow solvers and the residual:
// the residual normalisers NormResidual[1..7] (grid/state.h); the relaxation
// factors of K 3 that the flow solver derives at each call.
#pragma once

#include "control/state.h"
#include "flow3d/state.h"

// The under-relaxation factors of K 3 as the flow solvers use them: u, v, w
// (entry 1), p' (4), k (5) and epsilon (6), each kept within (floor, 2.0),
// else the floor (0.001 for u and p', 0.01 for k and epsilon).
struct RelaxationFactors {
    double velocity, pressure, k, epsilon;
};
RelaxationFactors relaxationFactorsOfK3();

// The mass flux (kg/s) of opening `r` along the normal of its face (+i, +j
// or +k): an inflow enters along it through a low face (sides 1, 2, 3) and
// against it through a high one (-1, -2, -3), an outflow the other way.
double openingFluxAlongNormal(const IORecord& r);

// The velocity of unit speed along the face normal that the start-up gives
// the boundary cell (a, b) of opening `r` (a and b as its ranges name
// them): the direction of its rule (0 the face normal, 1 the grid line that
// meets the face, 2 the direction of G 7), into the domain for an inflow,
// out of it for an outflow; zero where the direction runs along the face.
void openingStartVelocity(const IORecord& r, int a, int b, double d[3]);

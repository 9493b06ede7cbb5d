// Named constants of water, gravity and angles, and the small predicates of
// the run mode and the cadences that every subsystem shares.
#pragma once

#include <cmath>

#include "control/state.h"

// Density of water (kg/m3): the mass fluxes, the time terms, rho k and rho c_mu^1/2.
inline constexpr double kWaterDensity = 1000.0;
// Acceleration of gravity (m/s2).
inline constexpr double kGravity = 9.81;
// Weight of a cubic metre of water, rho g (N/m3): the hydrostatic pressure
// and the shear of a depth. The product is exactly 9810: writing it as one
// factor or as rho times g gives the same bits.
inline constexpr double kWaterWeight = kWaterDensity * kGravity;
static_assert(kWaterWeight == 9810.0);
// One degree in radians, as the angles of `control` are converted (pi taken
// as 3.1415926).
inline constexpr double kDegree = 0.017453292222222222;
// Molecular (dynamic) viscosity of water (kg/(m s)): the floor of the eddy viscosity.
inline constexpr double kMolecularViscosity = 0.001;

// The least water (m) over the bed of an open channel's node column at the
// grid stage, whose surface stands at the downstream level of W 1.
inline constexpr double kStageFilm = 0.01;

// The smallest residual normaliser (NormResidual) a residual may be divided
// by: the start-up refuses discharges that give a smaller one.
inline constexpr double kNormResidualFloor = 1e-10;

// A time-dependent run: F 17 / F 33 give a time step above 1e-8 s.
inline bool transientRun() { return TimeStep > 1e-8; }
// A steady run: a time step below 1e-8 s (a step of exactly 1e-8 s is neither).
inline bool steadyRun() { return TimeStep < 1e-8; }
// The transient free surface of a time-dependent run (F 36 1 with a time
// step): its water columns store what the faces of the domain do not
// balance. In a run without a time step nothing moves that surface, and the
// faces must balance as in every other surface mode.
inline bool columnsStoreWater() { return FlagTFS == 1 && transientRun(); }

// Whether the discharges of the G 7 openings must balance (what enters
// leaves): in every run but where the columns store the difference. A cyclic
// run (F 174) too: its copy of the outflow plane acts on the default ends
// only, never on openings.
inline bool openingsMustBalance() { return !columnsStoreWater(); }
// The discharges that enter (fin) and leave (fout) through the openings,
// kg/s, balance: they differ by at most a millionth of their sum.
inline bool openingsBalance(double fin, double fout) { return std::fabs(fin - fout) / (fout + fin + 1e-6) <= 1e-6; }

// x is a multiple of n to within 0.001 (the cadences of logs, outputs and
// updates); an interval of 0 gives a remainder that is not a number, so the
// test never fires.
inline bool isMultiple(double x, double n) { return std::fabs(std::fmod(x, n)) < 0.001; }

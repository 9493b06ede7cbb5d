#include "control/constants.h"
// Face values of the depth-averaged plane: interpolation to a face, the
// pressure differences across a cell and the Rhie-Chow face flux.
//
// A face lies between a low cell L and a high cell H with half widths dL and
// dH normal to it. Along its line the cells are m-1, m = L, m+1 = H, m+2.
#pragma once

#include <algorithm>

namespace faces2d {

// Linear interpolation to the face: each cell weighted by the other's distance.
inline double interpolate(double vL, double vH, double dL, double dH) { return (vL * dH + vH * dL) / (dL + dH); }

// Interpolation weight of the low cell.
inline double lowWeight(double dL, double dH) { return dH / (dL + dH); }

// Pressure difference across a cell (two cell widths, halved), central.
inline double central(double before, double after) { return (after - before) / 2.0; }
// One-sided at the low cell m from m, m+1, m+2.
inline double forwardAtLow(double pm, double pm1, double pm2) { return (4.0 * pm1 - 3.0 * pm - pm2) / 2.0; }
// One-sided at the high cell m+1 from m-1, m, m+1.
inline double backwardAtHigh(double pmm1, double pm, double pm1) { return (3.0 * pm1 - 4.0 * pm + pmm1) / 2.0; }

// Everything the flux through one face needs.
struct Face {
    double dL, dH;    // half widths of the two cells normal to the face
    double area;      // whole column side
    double nx, ny;    // unit normal towards H
    double WL, WH;    // Rhie-Chow weights of the cells
    double uL, vL, uH, vH;
    double pL, pH;    // pressures of the two cells
    double gL, gH;    // pressure differences across each cell
    double tL, tH;    // the time terms of the two cells (kg/s per m/s), where the face keeps its Rhie-Chow part
    double part;      // the Rhie-Chow part of the face's flux as the time step began (kg/s)
};

// The interpolated velocity through the face times its area (m3/s).
inline double velocityDischarge(const Face& f) {
    const double wL = lowWeight(f.dL, f.dH), wH = 1.0 - wL;
    return f.area * ((wL * f.uL + wH * f.uH) * f.nx + (wL * f.vL + wH * f.vH) * f.ny);
}

// The interpolated velocity flux alone (kg/s).
inline double velocityFlux(const Face& f) { return kWaterDensity * velocityDischarge(f); }

// The share of a face's Rhie-Chow part that a time step keeps, at most: a
// time step's own part is the steady one times a_P / (a_P + its time term)
// only, and the share its cells' time terms keep of the part it began with
// makes up the rest, so that a flow at rest in time passes the face fluxes of
// the steady flow it continues (up to a gain of 1 / (1 - the share)). A
// change kept in full lags the pressure behind the flow: at 0.9 a dead reach
// sloshed by 18 cm half an hour after its discharge had been raised.
constexpr double kKeptRhieChowShare = 0.75;

// Mass flux (kg/s) through the face: the interpolated velocity flux plus the
// Rhie-Chow term, the difference between the interpolated cell pressure
// gradients and the face gradient, scaled by |scale| and divided by the
// momentum relaxation; plus the share of the part it began with that the
// time step keeps.
inline double rhieChowFlux(const Face& f, double scale, double relaxVelocity) {
    const double wL = lowWeight(f.dL, f.dH), wH = 1.0 - wL;
    const double R = scale * f.area * f.area * (wL * f.WL + wH * f.WH) / relaxVelocity *
                     ((wL * f.gL + wH * f.gH) - (f.pH - f.pL));
    const double Q = velocityDischarge(f);
    const double flux = kWaterDensity * (R + Q);
    if (f.part == 0.0) return flux;
    return flux + std::min(kKeptRhieChowShare, (wL * f.WL * f.tL + wH * f.WH * f.tH) / relaxVelocity) * f.part;
}

}  // namespace faces2d

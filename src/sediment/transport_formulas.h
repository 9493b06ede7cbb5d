// The figures of the total-load and bed-load transport formulas (the rows of
// F 10 in control/sediment_formulas.h name them), and the depth integral of velocity times the relative
// concentration profile that turns a transport rate into a bed reference
// concentration.
#pragma once

#include "control/sediment_formulas.h"

namespace transport {

// What a formula reads of a column.
struct Column {
    double s;      // relative density of the sediment
    double d;      // grain diameter (m)
    double w;      // fall velocity (m/s)
    double tb;     // bed shear stress (N/m2), > 0
    double ustar;  // shear velocity sqrt(tb / 1000)
    double h;      // water depth (m), > 0
    double Ubar;   // depth-mean speed (m/s)
    double S;      // energy slope tb / (rho g h)
    double theta;  // Shields number
    double tc;     // critical shear stress (N/m2)
};

// A formula's figure Q as it gives it, and the transport rate per unit width
// (kg/(m s)) that the profile must carry.
struct Figure {
    double Q;
    double rate;
    bool outsideRange;  // the formula was used outside its range (logged)
};

// The routine of a figure (TransportFigure of the F 10 rows).
using FigureRoutine = Figure (*)(const Column&);

// The routine of a figure; nullptr for TransportFigure::None.
FigureRoutine figure(TransportFigure id);

// Ackers and White's dimensionless grain diameter.
double ackersWhiteDgr(double s, double d);

// Depth integral (m2/s) of speed times the relative concentration of a
// Rouse profile anchored at the bed cell: the bed cell contributes
// |U| 2 dz[2]; cell k = 3..top a log-law speed (0 where 30 z < ks) times the
// Rouse ratio at its centre. dz[k] the half cell heights, speedBed the bed
// cell's speed, a the reference level, Z the Rouse number.
double depthIntegral(const double* dz, int top, double speedBed, double ustar, double ks, double a, double Z);

}  // namespace transport

/*
 * Implements the bed reference-concentration formulas as pure functions of their arguments and of
 * the constants in control/constants.h, with no state of their own. The five slope formulas and
 * the van Rijn forms each sit in a constant table of code, name and function, and slopeFormula and
 * rijnForm look rows up by code, so a new form is one more row. slopeFormula first turns the bed
 * normal and velocity into streamwise, transverse and repose angles through slopeAngles and
 * flowDirection, then passes the chosen row a shared fallback g1. Grain sizes come from a walk up
 * the cumulative fractions starting at the finest class.
 */
#include "sediment/bed_formulas.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace bedconc {

namespace {

// acos of a normal component that rounding may have pushed past 1.
double angleOf(double nz) { return std::acos(std::clamp(nz, -1.0, 1.0)); }

}  // namespace

// Example: shields 0.05, s 2.65 and d 0.001 m give 0.05 * 1.65 * kWaterWeight * 0.001.
double criticalShearConstant(double shields, double s, double d) { return shields * (s - 1.0) * kWaterWeight * d; }

// Outside 0.2..500 the number is held constant; between them log10 of the Shields number is a
// cubic in log10(reStar).
double shieldsCurve(double reStar) {
    if (reStar > 500.0) return 0.0624927;
    if (reStar < 0.2) return 0.6;
    const double x = std::log10(reStar);
    return std::pow(10.0, -0.99863612 - 0.92539586 * x + 0.54283631 * x * x - 0.084544063 * x * x * x);
}

// The grain Reynolds number uses u* = sqrt(0.3 k) and nu = 1e-6; a k of 0 gives reStar 0 and so
// the 0.6 branch of the curve.
double criticalShearCurve(double s, double d, double kBed) {
    const double ustar = std::sqrt(0.3 * kBed);
    return (s - 1.0) * shieldsCurve(ustar * d / 1e-6) * kWaterWeight * d;
}

// beta and size are read at indices 1..n only. Example: one class with d equal to its size gives
// exposed = hidden = beta/2, a ratio of 1 and a factor of 1.
double hidingFactor(const double* beta, const double* size, int n, double d, double exponent) {
    double exposed = 0.0, hidden = 0.0;
    for (int m = 1; m <= n; ++m) {
        exposed += beta[m] * d / (size[m] + d);
        hidden += beta[m] * size[m] / (size[m] + d);
    }
    if (!(hidden > 0.0)) return 1.0;  // no bed fractions: nothing hides
    return std::pow(exposed / hidden, exponent);
}

// nz is clamped before acos so a slightly overlong normal gives no NaN. The scaled tangent is
// capped at 0.9, so the root stays at least sqrt(0.19). A flat bed (nz 1) gives 1.
double flatSlopeFactor(double nz) {
    const double theta = angleOf(nz);
    const double t = std::min(std::tan(theta) * 0.7272727890099256, 0.9);
    return std::cos(theta) * std::sqrt(1.0 - t * t);
}

// w runs from 0 for flow straight up the slope to 1 for flow straight down it, blending tanUp into
// tanDown. The 1e-20 keeps a still flow or flat bed from dividing by zero: cosA is then 0 and w
// 0.5.
double slopeFactorForm(int form, const SlopeFlow& f, double tanUp, double tanDown, double minDamp) {
    // alpha: the angle between the flow and the downslope direction.
    const double cosA = (f.u * f.nx + f.v * f.ny) /
                        (std::sqrt((f.nx * f.nx + f.ny * f.ny) * (f.u * f.u + f.v * f.v)) + 1e-20);
    const double w = (cosA + 1.0) / 2.0;
    const double tanPhi = (1.0 - w) * tanUp + w * tanDown;
    const double theta = angleOf(f.nz);
    // beta is the slope angle scaled by |sin alpha|, the part across the flow. When form 3 takes
    // it below zero, sine, cosine and tangent stay 0, 1, 0 and the factor becomes 1 unless minDamp
    // is larger.
    double beta = theta * std::sqrt(std::max(0.0, 1.0 - cosA * cosA));
    if (form == 3) beta -= 0.1745;
    double sinB = 0.0, cosB = 1.0, tanB = 0.0;
    if (beta >= 0.0) {
        sinB = std::sin(beta);
        cosB = std::cos(beta);
        tanB = std::tan(beta);
    }
    const double p = sinB * cosA * tanPhi;
    // Flooring the root argument at 0.01 keeps the factor defined on slopes steeper than the
    // repose angle; minDamp then bounds the result from below.
    const double factor = -p + std::sqrt(std::max(0.01, p * p + cosB * cosB * (1.0 - tanPhi * tanPhi * tanB * tanB)));
    return std::max(factor, minDamp);
}

// Each branch starts from the angle of the axis or quadrant the velocity lies in and adds the atan
// of a component ratio, taken only where both components lie outside the dead band.
Direction flowDirection(double u, double v, DeadBand band) {
    constexpr double kZero = 1e-6;
    const bool vPos = v > kZero, vNeg = v < -kZero;
    // With SignOfU, a u in (-1e-6, 0) counts as negative only when v > 1e-6; otherwise it falls in
    // the dead band.
    const bool uPos = u > kZero, uNeg = u < -kZero || (band == DeadBand::SignOfU && u < 0.0 && vPos);
    double alpha = 0.0;
    if (uPos)
        alpha = vNeg ? std::atan(std::fabs(v / u)) : vPos ? 4.7123889 + std::atan(std::fabs(u / v)) : 0.0;
    else if (uNeg)
        alpha = vNeg ? 1.5707963 + std::atan(std::fabs(u / v)) : vPos ? 3.1415926 + std::atan(std::fabs(v / u)) : 3.1415926;
    else
        alpha = vNeg ? 1.5707963 : vPos ? 4.7123889 : 0.0;
    return {std::cos(alpha), std::sin(alpha)};
}

// The bed tilts along x and y are rotated into the flow direction: bs along the flow, bt across
// it. The 1e-20 guards a zero nz.
SlopeAngles slopeAngles(const SlopeFlow& f, double midphi, double delta, DeadBand band) {
    const double ax = std::atan(f.nx / (f.nz + 1e-20));
    const double ay = std::atan(f.ny / (f.nz + 1e-20));
    const Direction a = flowDirection(f.u, f.v, band);
    const double bs = ax * a.cos - ay * a.sin;
    const double bt = ax * a.sin + ay * a.cos;
    const double m = midphi * kDegree;
    // phi rises linearly from midphi - delta to midphi + delta degrees as bs crosses -m..m and is
    // held at these ends outside. Example: bs 0 gives phi = midphi * kDegree.
    double phi = 0.0;
    if (-m < bs && bs < m) phi = (delta / midphi) * bs + m;
    if (bs >= m) phi = (midphi + delta) * kDegree;
    if (bs <= -m) phi = (midphi - delta) * kDegree;
    return {bs, std::fabs(bt), phi};
}

namespace {

// The fallback of formulas 3, 4 and 5.
double steepFallback(double eta, double angle) { return eta / (std::fabs(angle) + 1e-7) + 0.1; }

// A zero tan phi, or a transverse slope beyond the repose angle (r < 0), falls back to g1.
double slopeCross(const SlopeAngles& g, const SlopeParameters&, double g1) {
    const double tanPhi = std::tan(g.phi);
    if (tanPhi == 0.0) return g1;
    const double t = std::tan(g.b) / tanPhi;
    const double r = 1.0 - t * t;
    return r < 0.0 ? g1 : std::cos(g.b) * std::sqrt(r);
}

// Returns g1 when the root argument is negative or when tan phi or 1 - n tan phi is zero.
double slopeLift(const SlopeAngles& g, const SlopeParameters& p, double g1) {
    const double n = p.n, t = std::tan(g.phi);
    const double sb = std::sin(g.b), cb = std::cos(g.b);
    const double r = n * n * t * t * sb * sb + t * t * cb * cb - sb * sb;
    const double div = (1.0 - n * t) * t;
    if (r < 0.0 || div == 0.0) return g1;
    return (std::sqrt(r) - n * t * t * cb) / div;
}

// The third argument is unused. A zero 1 - K, or a negative or NaN discriminant D, gives the steep
// fallback.
double slopeBoth(const SlopeAngles& g, const SlopeParameters& p, double) {
    const double A = std::atan(1.0 / g.phi);
    const double K = A * 1.3333333333333333 * 0.85 * 0.74;
    const double tb2 = std::tan(g.b) * std::tan(g.b), ts2 = std::tan(g.beta_s) * std::tan(g.beta_s);
    const double W = 1.0 + tb2 + ts2;
    const double B = (2.0 / (1.0 - K)) * (1.0 / std::sqrt(W) + std::sin(g.beta_s) / A);
    const double D = B * B / 4.0 - ((1.0 + K) / (1.0 - K)) * (1.0 / W) * ((ts2 + tb2) / A - 1.0);
    if (1.0 - K == 0.0 || !(D >= 0.0)) return steepFallback(p.eta, g.beta_s);
    return -B / 2.0 + std::sqrt(D);
}

// Example: beta_s 0 and b 0 give along = across = 1 and a factor of 0.954. Either angle beyond phi
// makes its term negative and takes the fallback.
double slopePower(const SlopeAngles& g, const SlopeParameters& p, double) {
    if (g.phi == 0.0) return steepFallback(p.eta, g.beta_s);
    const double along = 1.0 - g.beta_s / g.phi, across = 1.0 - g.b / g.phi;
    if (along < 0.0 || across < 0.0) return steepFallback(p.eta, g.beta_s);
    return 0.954 * std::pow(along, 0.745) * std::pow(across, 0.372);
}

// Formula 2 with the streamwise angle added. A negative P or R, or a zero divisor, takes the steep
// fallback.
double slopeLiftBoth(const SlopeAngles& g, const SlopeParameters& p, double) {
    const double n = p.n, t = std::tan(g.phi);
    const double ss = std::sin(g.beta_s), cs = std::cos(g.beta_s), sb = std::sin(g.b);
    const double P = cs * cs - sb * sb;
    const double div = (1.0 - n * t) * t;
    if (P < 0.0 || div == 0.0) return steepFallback(p.eta, g.beta_s);
    const double q = std::sqrt(P);
    const double R = (ss + n * t * t * q) * (ss + n * t * t * q) +
                     (1.0 - n * n * t * t) * (t * t * cs * cs - t * t * sb * sb - ss * ss - sb * sb);
    if (R < 0.0) return steepFallback(p.eta, g.beta_s);
    return (std::sqrt(R) - ss - n * t * t * q) / div;
}

struct SlopeRow {
    int code;
    const char* name;
    double (*factor)(const SlopeAngles&, const SlopeParameters&, double g1);
};

// slopeFormula keeps the last row whose code matches, so codes should stay unique.
constexpr SlopeRow kSlopeRows[] = {
    {1, "transverse slope", slopeCross},
    {2, "transverse slope with lift", slopeLift},
    {3, "streamwise and transverse slope", slopeBoth},
    {4, "power law of both slopes", slopePower},
    {5, "both slopes with lift", slopeLiftBoth},
};

}  // namespace

// A code outside the table returns 1 before any angle is formed. g1 is passed to every row, but
// only formulas 1 and 2 use it.
double slopeFormula(const SlopeFlow& f, const SlopeParameters& p) {
    const SlopeRow* row = nullptr;
    for (const SlopeRow& r : kSlopeRows)
        if (r.code == p.formula) row = &r;
    if (!row) return 1.0;
    const SlopeAngles g = slopeAngles(f, p.midphi, p.delta);
    const double psi = g.phi + 0.17453292222222222;
    const double g1 = (p.eta - g.b / psi) * (1.0 - g.b / psi);
    const double factor = row->factor(g, p, g1);
    return factor >= 0.0 ? factor : 0.01;  // negative (or undefined): 0.01
}

// min caps each ratio at 1, so a ks near zero cannot raise the factor above what a ratio of 1
// gives.
double grainShearFactor(int flagRoughness, double d90, double d50, double ks) {
    switch (flagRoughness) {
    case 4:
    case 5: return std::pow(std::min(3.0 * d90 / (ks + 1e-20), 1.0), 0.25);
    case 6: {
        const double r = std::min(26.0 * std::pow(d50, 0.16667) / (20.0 * std::pow(ks, 0.16667) + 1e-20), 1.0);
        return std::pow(r, 1.5);
    }
    default: return 1.0;
    }
}

// Returns D* divided by d; the caller multiplies by the grain diameter.
double dstarFactor(double s) { return std::pow((s - 1.0) * 9810000000000.0, 0.3333); }

namespace {

// All forms share RijnInput but each reads only its own fields. The bed-load forms divide by 2 a U
// and so assume a nonzero reference level and near-bed speed.
double rijnSuspended(const RijnInput& in) {
    return in.coeff * in.d * std::pow(in.T, in.tstar) / (in.a * std::pow(in.Dstar, in.dstar));
}

double rijnBedLoad(const RijnInput& in) {
    const double sg = std::sqrt((in.s - 1.0) * kGravity);
    return in.bCoeff * std::pow(in.d, in.bD50) * std::pow(in.T, in.bTstar) * sg /
           (2.0 * in.a * std::pow(in.Dstar, in.bDstar) * in.U);
}

// Form 2 is the plain sum of forms 0 and 1.
double rijnBoth(const RijnInput& in) { return rijnSuspended(in) + rijnBedLoad(in); }

double rijnStage(const RijnInput& in) {
    return 0.0053 * std::pow(in.T, 2.2) * std::sqrt(in.d * in.d * in.d * (in.s - 1.0) * kGravity) / (2.0 * in.a * in.U);
}

double rijnExcessShear(const RijnInput& in) {
    return std::pow(in.excess, 1.5) / (2.5 * kGravity * std::pow((in.s - 1.0) / in.s, 0.666667)) / (kWaterDensity * in.s) /
           (2.0 * in.a * in.U);
}

// Code 4 has no row, so rijnForm returns nullptr for it as for any unlisted code.
constexpr RijnForm kRijnForms[] = {
    {0, "suspended load at the reference level", rijnSuspended},
    {1, "bed load over the bed layer", rijnBedLoad},
    {2, "suspended and bed load", rijnBoth},
    {3, "bed load by the transport stage", rijnStage},
    {5, "bed load by the excess shear", rijnExcessShear},
};

}  // namespace

const RijnForm* rijnForm(int code) {
    for (const RijnForm& f : kRijnForms)
        if (f.code == code) return &f;
    return nullptr;
}

// The reference level a is at least 1 % of the depth. A z of at most 1e-5 leaves Z and r at 0 and
// the factor at 1. Otherwise r is clamped into 0.0001..1. Example: Z 1, D 2, a 0.1 and z 0.9 give
// r = (1.1/0.9)(0.1/1.9) ≈ 0.064.
Rouse rouseFactor(double D, double ks, double halfBed, double w, double kBed) {
    const double a = std::max(ks, 0.01 * D);
    Rouse r{halfBed - a, 0.0, 0.0, 1.0};
    if (r.z > 1e-5) {
        r.Z = 2.5 * w / std::sqrt(0.3 * kBed + 1e-20);
        r.r = std::pow(((D - r.z) / r.z) * a / (D - a), r.Z);
        r.factor = r.r >= 1.0 ? 1.0 : r.r > 0.0001 ? r.r : 0.0001;
    }
    return r;
}

namespace {

// Size where the cumulative fraction, counted from the finest class at the
// class centres, passes P: the class n where the walk stops and S_n there.
struct Walk {
    int n;
    double S;
};
// Stops at the first class, from the finest, where all finer fractions plus half its own exceed P;
// class 1 always stops. Example: beta[3] 0.5, beta[2] 0.3, beta[1] 0.2 with P 0.5 give S 0.25 at m
// 3, then 0.65 at m 2, so {2, 0.65}.
Walk walkTo(const double* beta, int n, double P) {
    double below = 0.0;  // the fractions finer than class m
    for (int m = n; m >= 1; --m) {
        const double S = below + beta[m] / 2.0;
        if (S > P || m == 1) return {m, S};
        below += beta[m];
    }
    return {1, 0.0};
}

}  // namespace

// dm is the fraction-weighted sum of sizes, a mean only when the fractions sum to 1. A single
// class gives d50 = d90 = size[1].
GrainSizes columnGrainSizes(const double* beta, const double* size, int n) {
    GrainSizes g{0.0, size[1], size[1]};
    for (int m = 1; m <= n; ++m) g.dm += size[m] * beta[m];
    if (n == 1) return g;

    const Walk w90 = walkTo(beta, n, 0.9);
    // A walk ending at the coarsest class below 0.9 takes size[1]; one ending at the finest class
    // has no finer neighbour and takes size[n].
    if (w90.n == 1 && w90.S <= 0.9)
        g.d90 = size[1];
    else if (w90.n == n)
        g.d90 = size[n];
    else {
        // The weight toward the next finer class n+1 is the overshoot S - P over the half-sum of
        // the two fractions.
        const double w = 2.0 * (w90.S - 0.9) / (beta[w90.n] + beta[w90.n + 1]);
        g.d90 = (1.0 - w) * size[w90.n] + w * size[w90.n + 1];
    }

    const Walk w50 = walkTo(beta, n, 0.5);
    if (w50.n == n)
        g.d50 = size[n];
    else {
        // Continuing the walk example: w = 2 * 0.15 / (0.3 + 0.5) = 0.375, so d50 = 0.625 size[2]
        // + 0.375 size[3].
        const double w = 2.0 * (w50.S - 0.5) / (beta[w50.n] + beta[w50.n + 1] + 1e-15);
        g.d50 = (1.0 - w) * size[w50.n] + w * size[w50.n + 1];
    }
    return g;
}

// A depth that is 0, negative or NaN, or a Tmean above 25, gives 0; at exactly 25 the last factor
// is 0 too. The result is the least of the formula, half of L and three depths.
double bedFormHeight(double D, double dm, double Tmean, double L) {
    if (!(D > 0.0) || Tmean > 25.0) return 0.0;
    const double delta = 0.11 * D * std::pow(dm / D, 0.3) * (1.0 - std::exp(-0.5 * Tmean)) * (25.0 - Tmean);
    return std::min({delta, 0.5 * L, 3.0 * D});
}

// Without bed forms (delta 0, negative or NaN) only the grain roughness 3 d90 remains. The
// bed-form term approaches 1.1 delta when delta is large against the depth.
double bedFormRoughness(double d90, double delta, double D) {
    if (!(delta > 0.0)) return 3.0 * d90;
    return 3.0 * d90 + 1.1 * delta * (1.0 - std::exp(-25.0 * delta / (7.3 * D)));
}

}  // namespace bedconc

// The sediment formulas of F 10: one row per letter with what the reader and
// the writer of `control`, the sediment initialisation, the transient
// morphology drivers and the bed reference concentration decide by. No
// routine compares the letter itself; each asks the row of the present
// formula.
//
// The table is data only: the routine that computes a transport formula (its
// figure) lives in sediment/ and is found by the row's TransportFigure, so
// that the reader of `control` reads the same rows as the sediment code.
#pragma once

#include <limits>
#include <span>

// The routine that gives the bed reference concentration conc(l, i, j, 0).
enum class BedReference {
    // van Rijn's method, with the bed forms, the d90 and the roughness of
    // every column; its critical shear has its own slope forms (concRijn).
    VanRijn,
    // The transport rate of a figure, carried by a Rouse profile anchored at
    // the bed cell (concEngelund).
    TransportRate,
};

// The figure of a transport formula: its rate from the column's flow and
// grain (sediment/transport_formulas.cpp).
enum class TransportFigure { None, EngelundHansen, AckersWhite, ShenHung, Yang, MeyerPeterMueller, EinsteinBrown };

struct SedimentFormulaRow {
    char letter = '\0';  // the F 10 letter
    const char* name = "";
    // The line of the sediment initialisation; with `lineWithParameters` it
    // goes on with the three parameters of F 6.
    const char* line = "";
    bool lineWithParameters = false;
    bool standard = false;  // the formula of a `control` without F 10
    BedReference reference = BedReference::TransportRate;
    TransportFigure figure = TransportFigure::None;
    // The critical shear takes the flat-bed slope factors that bedslope_corr
    // stores before the reference concentration (F 7 N).
    bool slopeFactorsBefore = false;
    bool needsExcessShear = false;  // carries nothing at and below the critical shear
    bool perBedCellFlux = false;    // the rate over the bed cell's flux instead of the depth integral
    // Reference concentrations above this are logged (and kept).
    double reportAbove = std::numeric_limits<double>::infinity();
    const char* outsideText = nullptr;  // logged where the figure is used outside its range
};

// The row of an F 10 letter; nullptr for a letter without one.
const SedimentFormulaRow* sedimentFormula(char letter);
// The row of the present SedimentFormula; nullptr when the letter has none
// (never after the reader of `control`, which accepts only these letters).
const SedimentFormulaRow* sedimentFormula();
// The letters of the rows, as one string: what the reader of F 10 accepts.
const char* sedimentFormulaLetters();
// Every row.
std::span<const SedimentFormulaRow> sedimentFormulas();

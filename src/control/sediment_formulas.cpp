/*
 * Holds the fixed table of F 10 sediment formulas and the lookups over it. Each transport
 * formula's row passes through transportFormula, which sets its bed reference to the transport
 * rate and marks the flat-bed slope factors; van Rijn's row keeps its own reference. A lookup by
 * letter scans the rows in order and returns the first match or nullptr, and the no-argument form
 * looks up the present SedimentFormula. The letters string is built at compile time from the same
 * rows, so the accepted letters and the table cannot drift apart.
 */
#include "control/sediment_formulas.h"

#include <array>
#include <iterator>

#include "control/state.h"

namespace {

using Figure = TransportFigure;

// The transport formulas read the slope factors of the flat bed (F 7 N);
// van Rijn's method has slope forms of its own.
constexpr SedimentFormulaRow transportFormula(SedimentFormulaRow row) {
    // These two fields override whatever the wrapped literal set, so no transport row needs to
    // name them.
    row.reference = BedReference::TransportRate;
    row.slopeFactorsBefore = true;
    return row;
}

constexpr SedimentFormulaRow kRows[] = {
    {
        .letter = 'R',
        .name = "van Rijn",
        .line = "Using van Rijn's method ",
        .lineWithParameters = true,
        .standard = true,
        .reference = BedReference::VanRijn,
    },
    transportFormula({
        .letter = 'E',
        .name = "Engelund-Hansen",
        .line = "Using Engelund-Hansen's total load formula\n",
        .figure = Figure::EngelundHansen,
        // a total load: sediment moves at any shear
        .reportAbove = 2.65,
    }),
    transportFormula({
        .letter = 'I',
        .name = "Einstein-Brown",
        .line = "Using Einstein's beload formula\n",
        .figure = Figure::EinsteinBrown,
        .needsExcessShear = true,
        .perBedCellFlux = true,
    }),
    transportFormula({
        .letter = 'S',
        .name = "Shen and Hung",
        .line = "Using Shen and Hung's formula\n",
        .figure = Figure::ShenHung,
        .needsExcessShear = true,
    }),
    transportFormula({
        .letter = 'A',
        .name = "Ackers and White",
        .line = "Using Ackers and White's formula\n",
        .figure = Figure::AckersWhite,
        .needsExcessShear = true,
        .outsideText = "Ackers/White formula not valid for this situation\n",
    }),
    transportFormula({
        .letter = 'Y',
        .name = "Yang",
        .line = "Using Yang's streampower formula\n",
        .figure = Figure::Yang,
        .needsExcessShear = true,
    }),
    transportFormula({
        .letter = 'M',
        .name = "Meyer-Peter-Mueller",
        .line = "Using Mayer-Peter-Mueller's bedload formula\n",
        .figure = Figure::MeyerPeterMueller,
        .needsExcessShear = true,
    }),
};

constexpr std::size_t kCount = std::size(kRows);

constexpr std::array<char, kCount + 1> kLetters = [] {
    // The value-initialised array leaves the extra last element '\0'; with the seven rows, s[7]
    // ends the string "REISAYM".
    std::array<char, kCount + 1> s{};
    for (std::size_t n = 0; n < kCount; ++n) s[n] = kRows[n].letter;
    return s;
}();

}  // namespace

const SedimentFormulaRow* sedimentFormula(char letter) {
    // The letters are distinct, so the first match is the only one.
    for (const SedimentFormulaRow& row : kRows)
        if (row.letter == letter) return &row;
    return nullptr;
}

// Gives nullptr only while SedimentFormula holds a letter that no row has.
const SedimentFormulaRow* sedimentFormula() { return sedimentFormula(SedimentFormula); }

const char* sedimentFormulaLetters() { return kLetters.data(); }

std::span<const SedimentFormulaRow> sedimentFormulas() { return kRows; }

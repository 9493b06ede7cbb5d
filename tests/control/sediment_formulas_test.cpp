// The sediment formula table of F 10: properties that every row must have
// for the reader and the writer of `control` and the sediment code, which
// read its traits apart, to agree on a formula.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "control/reader_fixture.h"
#include "control/sediment_formulas.h"

using namespace quird_test;

namespace {

std::string what(const SedimentFormulaRow& f) { return std::string("F 10 ") + f.letter + " (" + f.name + ")"; }

class SedimentFormulas : public ReaderTest {};

// The reader takes a character exactly when it has a row and stores it;
// every other one is a rejected F 10.
TEST_F(SedimentFormulas, TheReaderAcceptsExactlyTheLettersOfTheRows) {
    for (char c = '!'; c <= '~'; ++c) {
        SedimentFormula = '\0';
        const int code = read(std::string("F 10 ") + c + "\n");
        if (sedimentFormula(c)) {
            EXPECT_EQ(code, kNoExit) << c << "\n" << boogie();
            EXPECT_EQ(SedimentFormula, c);
        } else {
            EXPECT_EQ(code, 1) << c;
            EXPECT_TRUE(boogieEndsWith(std::string("Error for F 10 in control\nF 10: '") + c +
                                       "' is no sediment formula: one of R, E, I, S, A, Y, M\n"))
                << c << "\n"
                << boogie();
        }
        std::filesystem::remove("boogie");
    }
}

// Written to control.new and read back, every formula is itself again; the
// standard one, the formula of a `control` without F 10, is not written.
TEST_F(SedimentFormulas, EveryFormulaSurvivesTheWriterAndTheStandardOneIsTheDefault) {
    ASSERT_EQ(read(""), kNoExit);
    const SedimentFormulaRow* standard = sedimentFormula();
    ASSERT_NE(standard, nullptr);
    EXPECT_TRUE(standard->standard);
    for (const SedimentFormulaRow& f : sedimentFormulas()) {
        EXPECT_EQ(f.standard, &f == standard) << what(f) << ": the one standard formula";
        ASSERT_EQ(read(std::string("F 10 ") + f.letter + "\n"), kNoExit) << what(f);
        ASSERT_EQ(exitCodeOf([] { writeControl(); }), kNoExit);
        const std::string written = readFile("control.new");
        EXPECT_EQ(written.find("F 10 ") != std::string::npos, !f.standard) << what(f) << "\n" << written;
        std::memset(Title, 0, sizeof Title);
        std::memset(options, 0, sizeof options);
        SedimentFormula = '\0';
        ASSERT_EQ(readExactly(written), kNoExit) << what(f) << "\n" << boogie();
        EXPECT_EQ(SedimentFormula, f.letter) << what(f);
    }
}

// One row per letter, each with a name and the line the sediment
// initialisation logs; the traits that the reference concentration reads in
// one branch only are set only where that branch is taken.
TEST_F(SedimentFormulas, TraitsOfOneRowAgree) {
    for (const SedimentFormulaRow& f : sedimentFormulas()) {
        const std::string row = what(f);
        EXPECT_EQ(sedimentFormula(f.letter), &f) << row << ": a second row with its letter";
        EXPECT_TRUE(f.letter > ' ' && f.letter <= '~') << row << ": a letter the reader can scan";
        EXPECT_STRNE(f.name, "") << row;
        ASSERT_NE(f.line, nullptr) << row;
        const std::string line = f.line;
        EXPECT_FALSE(line.empty()) << row;
        // A line without the parameters behind it ends itself.
        EXPECT_EQ(!line.empty() && line.back() == '\n', !f.lineWithParameters) << row;
        // van Rijn's method has the parameters of F 6, its own slope forms and
        // no figure; a transport rate is a figure's.
        const bool rijn = f.reference == BedReference::VanRijn;
        EXPECT_EQ(f.lineWithParameters, rijn) << row;
        EXPECT_EQ(f.figure == TransportFigure::None, rijn) << row;
        EXPECT_EQ(f.slopeFactorsBefore, !rijn) << row;
        for (const SedimentFormulaRow& g : sedimentFormulas()) {
            if (&g != &f && f.figure != TransportFigure::None) {
                EXPECT_NE(g.figure, f.figure) << row << " and " << what(g);
            }
        }
        // A formula that needs excess shear is never reported above a
        // concentration; only such a formula divides by the bed cell's flux
        // or logs that it is used outside its range.
        if (f.needsExcessShear) {
            EXPECT_TRUE(std::isinf(f.reportAbove)) << row;
        } else {
            EXPECT_FALSE(f.perBedCellFlux) << row;
            EXPECT_EQ(f.outsideText, nullptr) << row;
        }
        if (rijn) {
            EXPECT_FALSE(f.needsExcessShear || f.perBedCellFlux || f.outsideText) << row;
            EXPECT_TRUE(std::isinf(f.reportAbove)) << row;
        }
    }
    EXPECT_EQ(sedimentFormula('\0'), nullptr);
    EXPECT_EQ(std::strlen(sedimentFormulaLetters()), sedimentFormulas().size());
}

}  // namespace

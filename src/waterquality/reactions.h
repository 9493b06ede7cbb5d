// Reaction and exchange terms of the water-quality components: one row per
// term type of the Q data sets, each with the cells it acts on and the
// amount it adds to the right-hand side of the receiving component.
#pragma once

#include "control/state.h"

// The cells a term acts on.
enum class TermCells { Interior, Top, Bed };

// What a term sees in the cell that receives it.
struct TermInput {
    double V1, V2;  // the record's values
    double M;       // water mass of the cell (kg)
    double A;       // plan area of the column (m2)
    double C;       // the receiving component
    double a, b;    // components compA and compB
    double aAbove;  // compA in the cell above (k + 1; above the surface in the top cell)
};

struct ReactionTerm {
    int type;
    TermCells cells;
    double (*amount)(const TermInput& t);  // added to source
};

// The row of a term type, or nullptr for a type without a term.
const ReactionTerm* reactionTerm(int type);

// Adds the terms of every Q record of component c to `source`: the top-cell
// records, then the bed-cell records, then the interior records, each scan
// in record order, from the concentrations as they stand. A record naming a
// component outside 0..NoComponents-1 adds nothing.
void addReactionTerms(int c);

// The rates (1/s) at which the first-order terms of component c on itself
// with a negative value take it out of the cells they act on: the sums of
// their -V1, by the cells of their rows; 0 where there are none.
struct SelfDecay {
    double interior = 0.0, top = 0.0, bed = 0.0;
    bool any() const { return interior > 0.0 || top > 0.0 || bed > 0.0; }
    // The rate of interior cell layer k (kg/s per kg of water in the cell).
    double at(int k) const { return interior + (k == znumber ? top : 0.0) + (k == 2 ? bed : 0.0); }
};
SelfDecay selfDecay(int c);

// Whether a term of component c reads the concentrations (every term but a
// constant production): such terms lag by one inner iteration of a steady run.
bool termsLag(int c);

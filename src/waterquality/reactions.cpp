/*
 * Turns the Q records into reaction and exchange terms on `source`. A fixed table maps each term
 * type to the cells it acts on and to a function that computes its amount from a TermInput filled
 * per cell. addReactionTerms, selfDecay and termsLag all scan records through forRecords, so a
 * record is skipped in all three when its type has no row or a component index is out of range.
 */
#include "waterquality/reactions.h"

#include <algorithm>

#include "control/constants.h"
#include "equations/state.h"
#include "grid/geometry.h"
#include "grid/state.h"
#include "waterquality/state.h"

namespace {

double constant(const TermInput& t) { return t.V1 * t.M; }
double firstOrder(const TermInput& t) { return t.V1 * t.M * t.a; }
double secondOrder(const TermInput& t) { return t.V1 * t.M * t.a * t.b; }
// The larger of V1*a*b and b, times the mass; e.g. V1=2, a=0.1, b=3 gives max(0.6, 3)=3, so 3M.
double boundedProduct(const TermInput& t) { return std::max(t.V1 * t.a * t.b, t.b) * t.M; }
// Scales by plan area and density rather than by cell mass; positive when compA above exceeds
// compA here.
double verticalGradient(const TermInput& t) { return t.V1 * kWaterDensity * t.A * (t.aAbove - t.a); }
// Pulls the receiving component towards V2: positive while C is below V2 for V1 > 0.
double relaxation(const TermInput& t) { return t.V1 * t.M * (t.V2 - t.C); }

// V2 of types 4, 1004 and 2004 enters no term; type 1002 relaxes towards V2,
// which its Q line never gives (0); type 5 takes the gradient of compA, which
// its Q line never gives (component 0).
constexpr ReactionTerm kTerms[] = {
    {1, TermCells::Interior, constant},
    {2, TermCells::Interior, firstOrder},
    {3, TermCells::Interior, secondOrder},
    {4, TermCells::Interior, boundedProduct},
    {5, TermCells::Interior, verticalGradient},
    {1001, TermCells::Top, constant},
    {1002, TermCells::Top, relaxation},
    {1003, TermCells::Top, secondOrder},
    {1004, TermCells::Top, boundedProduct},
    {1012, TermCells::Top, firstOrder},
    {2001, TermCells::Bed, constant},
    {2002, TermCells::Bed, firstOrder},
    {2003, TermCells::Bed, secondOrder},
    {2004, TermCells::Bed, boundedProduct},
};

bool componentExists(int c) { return c >= 0 && c < NoComponents; }

// Adds the term of record q to cell (i, j, k).
void addAt(const ReactionTerm& row, const QTerm& q, int c, int i, int j, int k) {
    const double M = geometry::cellVolume(i, j, k) * kWaterDensity;
    // aAbove reads layer k+1, which for a top cell (k = Z) lies above the surface layer.
    const TermInput t{q.value1, q.value2, M, m_armap[i][j], comp[c][i][j][k], comp[q.compA][i][j][k],
                      comp[q.compB][i][j][k], comp[q.compA][i][j][k + 1]};
    source[i][j][k] += row.amount(t);
}

// The records of component c whose terms act on `cells`, in record order.
template <class Fn>
void forRecords(int c, TermCells cells, Fn&& fn) {
    for (int n = 0; n < NoTerms; ++n) {
        const QTerm& q = QTerms[n];
        // The compA and compB checks apply even to types whose function ignores them.
        if (q.component != c || !componentExists(q.compA) || !componentExists(q.compB)) continue;
        const ReactionTerm* row = reactionTerm(q.type);
        // A type without a row in kTerms adds nothing.
        if (row && row->cells == cells) fn(*row, q);
    }
}

}  // namespace

const ReactionTerm* reactionTerm(int type) {
    for (const ReactionTerm& row : kTerms)
        if (row.type == type) return &row;
    return nullptr;
}

void addReactionTerms(int c) {
    if (!componentExists(c)) return;
    const int X = xnumber, Y = ynumber, Z = znumber;
    // Top terms go to layer Z only and bed terms to layer 2 only; interior terms below cover every
    // layer 2..Z, those two included.
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) forRecords(c, TermCells::Top, [&](const ReactionTerm& row, const QTerm& q) {
                addAt(row, q, c, i, j, Z);
            });
    for (int i = 2; i <= X; ++i)
        for (int j = 2; j <= Y; ++j) forRecords(c, TermCells::Bed, [&](const ReactionTerm& row, const QTerm& q) {
                addAt(row, q, c, i, j, 2);
            });
    forRecords(c, TermCells::Interior, [&](const ReactionTerm& row, const QTerm& q) {
        for (int i = 2; i <= X; ++i)
            for (int j = 2; j <= Y; ++j)
                for (int k = 2; k <= Z; ++k) addAt(row, q, c, i, j, k);
    });
}

SelfDecay selfDecay(int c) {
    SelfDecay rates;
    if (!componentExists(c)) return rates;
    const auto adder = [c](double& rate) {
        return [c, &rate](const ReactionTerm& row, const QTerm& q) {
            // Only first-order terms on c itself with negative V1 count; e.g. V1 = -0.01 and -0.02
            // give a rate of 0.03.
            if (row.amount == firstOrder && q.compA == c && q.value1 < 0.0) rate -= q.value1;
        };
    };
    forRecords(c, TermCells::Interior, adder(rates.interior));
    forRecords(c, TermCells::Top, adder(rates.top));
    forRecords(c, TermCells::Bed, adder(rates.bed));
    return rates;
}

bool termsLag(int c) {
    if (!componentExists(c)) return false;
    bool lag = false;
    for (const TermCells cells : {TermCells::Interior, TermCells::Top, TermCells::Bed})
        forRecords(c, cells, [&lag](const ReactionTerm& row, const QTerm&) { lag = lag || row.amount != constant; });
    return lag;
}

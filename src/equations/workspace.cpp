/*
 * Provides the shared pieces of the equation solvers: a diffusion factor per equation, the split
 * of interior i-planes into thread blocks, and consistency checks on the global workspace arrays.
 * Each check that fails raises a -8 fault through `inconsistency` and returns false.
 * `checkWorkspace` chains the equation number, the field `f` and the coefficient arrays.
 * `enterLineSolver` adds the line vectors and, under multi-block, the joint tables. `stencilView`
 * gathers raw pointers and extents, marking unequal shapes with ni = -1 for `checkStencil`.
 * `KeptCouplings` copies the horizontal couplings when it is built and writes them back when it
 * ends.
 */
#include "equations/workspace.h"

#include "equations/kernels.h"
#include "control/turbulence_models.h"
#include "equations/solve.h"
#include "grid/state.h"

#include <omp.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Equation 5 is tested before the general `> 3` case, so it takes `model.first`. For example,
// equation 4 gives `others`, equation 2 with FlagStress1DLL 7 gives 0.0, and equation 2 with
// FlagStress1DLL 0 gives 1.0.
double diffusionMultiplier(int equation) {
    const TurbulenceModelRow::Diffusion& model = turbulenceModel().diffusion;
    if (equation == 5) return model.first;
    if (equation > 3) return model.others;
    if (FlagStress1DLL >= 1 && FlagStress1DLL <= 20) return 0.0;
    return 1.0;
}

// Example with xnumber 11 and blocks 3: s = 10/3 = 3, so p0 covers 2..4, p1 covers 5..7 and p2
// covers 8..11. The last block absorbs the remainder of the integer division.
void solverBlock(int p, int blocks, int& i_first, int& i_last) {
    const int s = (xnumber - 1) / blocks;
    i_first = p * s + 2;
    i_last = p == blocks - 1 ? xnumber : (p + 1) * s + 1;
}

namespace eqk {

namespace {
// An inconsistency of the caller: -8 and the line in `boogie`, at once
// outside a parallel region, from the main thread after the region inside
// one (where every thread of the team may find the same fault: the first
// one is kept). Returns false.
__attribute__((format(printf, 1, 2))) bool inconsistency(const char* fmt, ...) {
    // `vsnprintf` truncates a longer message to 299 characters plus the terminator.
    char line[300];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    faultf(-8, "%s", line);
    return false;
}
}  // namespace

bool checkEquation(int equation, const char* who) {
    if (equation < 0 || equation >= kEquationTable)
        return inconsistency("Error - unexpected equation number %d in %s\n", equation, who);
    return true;
}

bool checkEquation(const char* who) { return checkEquation(Equation, who); }

namespace {
bool hasExtents(const FieldArrayBase& a, std::int64_t e0, std::int64_t e1, std::int64_t e2) {
    // A null array always fails, and extents larger than the minimum pass.
    return !a.isNull() && a.extent(0) >= e0 && a.extent(1) >= e1 && a.extent(2) >= e2;
}
bool sameShape(const FieldArrayBase& a, const FieldArrayBase& b) {
    // Only `a` is tested for null; `b` is compared by its extents alone.
    return !a.isNull() && a.extent(0) == b.extent(0) && a.extent(1) == b.extent(1) &&
           a.extent(2) == b.extent(2);
}
}  // namespace

bool checkField(const FieldArray<double, 3>& field, const char* name, const char* who) {
    if (!hasExtents(field, xnumber + 3, ynumber + 3, znumber + 3))
        return inconsistency("Error - field %s does not cover the grid in %s\n", name, who);
    return true;
}

bool checkCoefficients(const char* who, bool secondNeighbours) {
    // Only `ae` is tested for coverage. Every other array must then match `ae` exactly, so
    // coverage of all of them follows from that one test.
    if (!hasExtents(ae, xnumber + 2, ynumber + 2, znumber + 2))
        return inconsistency("Error - equation workspace does not cover the grid in %s\n", who);
    const FieldArrayBase* first[] = {&aw, &an, &as, &wat, &wab, &wap, &source, &iAp};
    for (const FieldArrayBase* a : first)
        if (!sameShape(*a, ae)) return inconsistency("Error - equation workspace incomplete in %s\n", who);
    if (secondNeighbours) {
        const FieldArrayBase* second[] = {&aee, &aww, &ass, &ann, &abb, &att};
        for (const FieldArrayBase* a : second)
            if (!sameShape(*a, ae))
                return inconsistency("Error - second-neighbour coefficients missing in %s\n", who);
    }
    return true;
}

bool checkWorkspace(int equation, const char* who, bool secondNeighbours) {
    return checkEquation(equation, who) && checkField(f, "f", who) && checkCoefficients(who, secondNeighbours);
}

bool checkWorkspace(const char* who, bool secondNeighbours) { return checkWorkspace(Equation, who, secondNeighbours); }

bool checkLineVectors(const char* who) {
    // One length serves lines along every axis. For example, with 50, 20 and 10 cells, need = 52.
    const std::int64_t need = std::max({xnumber, ynumber, znumber}) + 2;
    if (pt.isNull() || qt.isNull() || pt.extent(0) < need || qt.extent(0) < need)
        return inconsistency("Error - line vectors pt, qt too short in %s\n", who);
    return true;
}

bool checkJointTables(const char* who) {
    if (Pi1MultiBlock.isNull() || Pj1MultiBlock.isNull() || Pj2MultiBlock.isNull() ||
        Pi1MultiBlock.extent(0) < xnumber + 2 || Pi1MultiBlock.extent(1) < ynumber + 2 ||
        Pj1MultiBlock.extent(0) < xnumber + 2 || Pj2MultiBlock.extent(0) < xnumber + 2)
        return inconsistency("Error - multi-block tables missing in %s\n", who);
    return true;
}

bool enterLineSolver(const char* who) {
    { Log log; }
    const bool p13 = stencilOf(Equation) == Stencil::Thirteen;
    // The boolean results are discarded here: a failure shows only through the -8 fault raised
    // inside the checks. The caller receives just the stencil kind.
    checkWorkspace(who, p13);
    checkLineVectors(who);
    if (MBNo != 0) checkJointTables(who);
    return p13;
}

bool requireTeam(const char* who) {
    // Outside a parallel region `omp_get_num_threads` returns 1, so such a call fails unless
    // NoProcessesSolver is 1.
    const int got = omp_get_num_threads();
    if (got == NoProcessesSolver) return true;
    return inconsistency("Error - %s needs a team of %d threads, has %d\n", who, NoProcessesSolver, got);
}

}  // namespace eqk

StencilView stencilView(const StencilArrays& a) {
    StencilView v;
    v.ae = a.ae.data();
    v.aw = a.aw.data();
    v.as = a.as.data();
    v.an = a.an.data();
    v.bottom = a.bottom.data();
    v.top = a.top.data();
    v.centre = a.centre.data();
    v.source = a.source.data();
    v.inverseCentre = a.inverseCentre.data();
    v.aee = a.aee.data();
    v.aww = a.aww.data();
    v.ass = a.ass.data();
    v.ann = a.ann.data();
    v.bottom2 = a.bottom2.data();
    v.top2 = a.top2.data();
    v.ni = a.ae.extent(0);
    v.nj = a.ae.extent(1);
    v.nk = a.ae.extent(2);
    // A view whose arrays differ in shape serves no solver (checkStencil).
    const FieldArray<double, 3>* all[] = {&a.aw,            &a.as,  &a.an,  &a.bottom, &a.top,   &a.centre,
                                          &a.source,        &a.aee, &a.aww, &a.ass,    &a.ann,   &a.bottom2,
                                          &a.top2,          &a.inverseCentre};
    for (const FieldArray<double, 3>* b : all)
        if (!b->isNull() && (b->extent(0) != v.ni || b->extent(1) != v.nj || b->extent(2) != v.nk)) v.ni = -1;
    return v;
}

StencilView workspaceStencil(bool thirteenPoint) {
    StencilArrays a;
    a.ae = ae, a.aw = aw, a.as = as, a.an = an;
    a.bottom = wab, a.top = wat, a.centre = wap, a.source = source, a.inverseCentre = iAp;
    // Without `thirteenPoint` the second-neighbour members stay unassigned, and `checkStencil`
    // demands them only for the 13-point stencil.
    if (thirteenPoint) {
        a.aee = aee;
        a.aww = aww;
        a.ass = ass;
        a.ann = ann;
        a.bottom2 = abb;
        a.top2 = att;
    }
    return stencilView(a);
}

bool checkStencil(const StencilView& v, bool inverse, bool thirteenPoint, const char* who) {
    // This test must come first: with ni = -1 the coverage test below would otherwise report a
    // mismatch as missing coverage.
    if (v.ni < 0) return eqk::inconsistency("Error - equation coefficients of unequal shapes in %s\n", who);
    if (!v.ae || v.ni < xnumber + 2 || v.nj < ynumber + 2 || v.nk < znumber + 2)
        return eqk::inconsistency("Error - equation workspace does not cover the grid in %s\n", who);
    if (!v.aw || !v.as || !v.an || !v.bottom || !v.top || !v.centre || !v.source || (inverse && !v.inverseCentre))
        return eqk::inconsistency("Error - equation workspace incomplete in %s\n", who);
    if (thirteenPoint && (!v.aee || !v.aww || !v.ass || !v.ann || !v.bottom2 || !v.top2))
        return eqk::inconsistency("Error - second-neighbour coefficients missing in %s\n", who);
    return true;
}

namespace {
// The arrays that KeptCouplings keeps, in a fixed order.
FieldArray<double, 3>* const kHorizontalCouplings[] = {&ae, &aw, &an, &as, &aee, &aww, &ass, &ann};
}  // namespace

KeptCouplings::KeptCouplings() {
    for (const FieldArray<double, 3>* a : kHorizontalCouplings)
        kept_.emplace_back(a->data(), a->data() + a->size());  // empty for a null array
}

KeptCouplings::~KeptCouplings() {
    std::size_t n = 0;
    for (FieldArray<double, 3>* a : kHorizontalCouplings) {
        const std::vector<double>& v = kept_[n++];
        // An array that became null or changed size in the meantime is left as it is, because a
        // copy into it could overrun or restore the wrong layout.
        if (!a->isNull() && static_cast<std::size_t>(a->size()) == v.size()) std::copy(v.begin(), v.end(), a->data());
    }
}

// The flow result file `result`: its writer (a step of sprintflow) and the
// restart reader of run letter R.
#include "turbulence/state.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/input_text.h"
#include "control/record_scan.h"
#include "control/state.h"
#include "grid/state.h"
#include "equations/state.h"
#include "flow3d/state.h"
#include "control/log.h"
#include "control/whole_file.h"
#include "equations/workspace.h"
#include "flow3d/flow3d.h"
#include "output/output.h"
#include "output/series.h"
#include "surface2d/surface2d.h"

namespace {

const char kTitleLine[] = "Results from QUIRD - flow, iter = %ld\n";
const char kResidualLine[] = "Residuals: %lf %lf %lf %lf %lf %lf\n";
const char kRoughnessLine[] = "Roughness : %lf\n";
const char kSizeLine[] = "C %d %d %d\n";
const char kColumnHeader[] =
    "   i  j  k        u              v              w              k           epsilon        eddy-visc "
    "        f1             f2             f3              p\n";

// k and epsilon below 1e-30 (negative values too) are written as 0.
double turbulenceOut(double value) { return value < 1e-30 ? 0.0 : value; }

// The fields of a cell line, in its order.
const char* const kFieldNames[10] = {"xvel", "yvel", "zvel", "kinen", "epsilon", "gama", "flow1", "flow2", "flow3", "Pres"};

// The file's text; false at the first non-finite value (nothing more written).
bool writeText(WholeFile& out) {
    FILE* fp = out.file();
    for (int e = 1; e <= 6; ++e)
        if (!out.finite(MaxResidual[e], "residual", e)) return false;
    if (!out.finite(XksWall, "XksWall")) return false;
    std::fprintf(fp, kTitleLine, Iter);
    std::fprintf(fp, kResidualLine, MaxResidual[1], MaxResidual[2], MaxResidual[3], MaxResidual[4], MaxResidual[5],
                 MaxResidual[6]);
    std::fprintf(fp, kRoughnessLine, XksWall);
    std::fprintf(fp, kSizeLine, xnumber, ynumber, znumber);
    std::fputs(kColumnHeader, fp);
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j)
            for (int k = 0; k <= znumber + 1; ++k) {
                const double values[10] = {xvel[i][j][k],    yvel[i][j][k],  zvel[i][j][k],  kinen[i][j][k],
                                           epsilon[i][j][k], gama[i][j][k],  writtenFlow1(i, j, k), flow2[i][j][k],
                                           flow3[i][j][k],   Pres[i][j][k]};
                for (int v = 0; v < 10; ++v)
                    if (!out.finite(values[v], kFieldNames[v], i, j, k)) return false;
                std::fprintf(fp,
                             "G %2d %2d %2d %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e "
                             "%14.8e\n",
                             i, j, k, values[0], values[1], values[2], turbulenceOut(values[3]),
                             turbulenceOut(values[4]), values[5], values[6], values[7], values[8], values[9]);
            }
    return true;
}

}  // namespace

bool writeResultFile() {
    const std::string name = outputFileName(kResultSeries);
    WholeFile out(name);
    if (out.file()) writeText(out);
    const FileOutcome outcome = out.commit();
    if (!fileDone(outcome))
        failFile(name.c_str(), outcome, outcome == FileOutcome::Unopened ? kResultSeries.openFailText : nullptr);
    if (outcome == FileOutcome::Written) setMessage(kResultSeries.doneText);
    return true;
}

// ---------------------------------------------------------------------------
// Restart reader.
// ---------------------------------------------------------------------------

namespace {

struct CellRecord {
    int i = 0, j = 0, k = 0;
    double u = 0, v = 0, w = 0, kin = 0, eps = 0, visc = 0, f1 = 0, f2 = 0, f3 = 0, p = 0;
};

void storeVelocities(const CellRecord& r) {
    xvel[r.i][r.j][r.k] = r.u;
    yvel[r.i][r.j][r.k] = r.v;
    zvel[r.i][r.j][r.k] = r.w;
    kinen[r.i][r.j][r.k] = r.kin;
    epsilon[r.i][r.j][r.k] = r.eps;
}

void storeFluxes(const CellRecord& r) {
    flow1[r.i][r.j][r.k] = r.f1;
    flow2[r.i][r.j][r.k] = r.f2;
    flow3[r.i][r.j][r.k] = r.f3;
}

void diffusivityFromTurbulence(const CellRecord& r) {
    diff[r.i][r.j][r.k] = cmy * r.kin * r.kin / (r.eps * Schmidt + 1e-20);
}

// Stores the values `v` of a checked cell record of letter `type` (in the
// order of its line) into the cell of `r`.
void storeCell(int type, CellRecord& r, const double* v) {
    switch (type) {
    case 'A':
        r.u = v[0], r.v = v[1], r.w = v[2], r.p = v[3], r.kin = v[4], r.eps = v[5];
        storeVelocities(r);
        Pres[r.i][r.j][r.k] = r.p;
        diffusivityFromTurbulence(r);
        return;
    case 'B':
        r.u = v[0], r.v = v[1], r.w = v[2], r.kin = v[3], r.eps = v[4], r.f1 = v[5], r.f2 = v[6], r.f3 = v[7];
        storeVelocities(r);
        storeFluxes(r);
        diffusivityFromTurbulence(r);
        return;
    case 'D':
    case 'E':
    case 'F':
        r.u = v[0], r.v = v[1], r.w = v[2], r.kin = v[3], r.eps = v[4], r.f1 = v[5], r.f2 = v[6], r.f3 = v[7],
        r.p = v[8];
        if (type == 'D') {
            if (r.kin < 1e-20) r.kin = 0.0;
            if (r.eps < 1e-20) r.eps = 0.0;
        }
        storeVelocities(r);
        storeFluxes(r);
        Pres[r.i][r.j][r.k] = r.p;
        diffusivityFromTurbulence(r);
        return;
    case 'G':
        r.u = v[0], r.v = v[1], r.w = v[2], r.kin = v[3], r.eps = v[4], r.visc = v[5], r.f1 = v[6], r.f2 = v[7],
        r.f3 = v[8], r.p = v[9];
        storeVelocities(r);
        storeFluxes(r);
        Pres[r.i][r.j][r.k] = r.p;
        gama[r.i][r.j][r.k] = r.visc;
        gamaV[r.i][r.j][r.k] = r.visc;
        diff[r.i][r.j][r.k] = 0.001 * r.visc / Schmidt;
        return;
    default:
        return;
    }
}

constexpr char kResultHeadline[] = "restart file 'result' does not match the grid";

// The values a cell record of each letter holds after its indices.
int valuesOf(int letter) {
    switch (letter) {
    case 'A': return 6;
    case 'B': return 8;
    case 'D':
    case 'E':
    case 'F': return 9;
    case 'G': return 10;
    default: return 0;
    }
}

// Reads `result` line by line. The lines before the first cell record are
// the file's head (title, residuals, roughness, sizes, column titles); after
// it every line is a record: "C X Y Z" (the grid's sizes), a cell "<letter> i j k
// values" (letters A, B, D, E from level 1, F and G from level 0) or "S i j
// shear". Every line is checked; with `store` the values are taken. Returns
// the number of cell records.
class ResultLines {
public:
    explicit ResultLines(InputText& t) : t_(t) {}

    std::int64_t read(bool store) {
        t_.pos = 0;
        t_.posLine = 1;
        std::int64_t count = 0;
        bool records = false;
        TextLine line;
        while (nextTextLine(t_, line)) {
            const char* p = line.text.c_str();
            while (std::isspace(static_cast<unsigned char>(*p))) ++p;
            const int letter = *p;
            const bool record = std::strchr("ABCDEFGS", letter) && letter != '\0' &&
                                (p[1] == '\0' || std::isspace(static_cast<unsigned char>(p[1])));
            if (!record) {
                if (records) refuse(line, "not a record of the file");
                continue;
            }
            ++p;
            if (letter == 'C') {
                sizes(line, p);
                continue;
            }
            records = true;
            if (letter == 'S')
                shear(line, p, store);
            else if (cell(line, p, letter, store))
                ++count;
        }
        return count;
    }

    // Every cell of the grid on some line: levels 1..znumber+1, and level 0
    // too in a file of F or G records.
    void requireEveryCell() const {
        const std::int64_t X = xnumber + 1, Y = ynumber + 1, Z = znumber + 2;
        std::int64_t held = 0;
        const std::int64_t needed = X * Y * (levelZero_ ? Z : Z - 1);
        for (std::int64_t n = 0; n < static_cast<std::int64_t>(seen_.size()); ++n)
            if (seen_[static_cast<std::size_t>(n)] && (levelZero_ || n % Z != 0)) ++held;
        if (held < needed)
            refuseInput(-7, t_, kResultHeadline, std::string::npos, "It holds %lld of the %lld cells of the grid",
                        static_cast<long long>(held), static_cast<long long>(needed));
    }

private:
    [[noreturn]] void refuse(const TextLine& line, const char* reason) const {
        refuseInput(-7, t_, kResultHeadline, line.start, "%s", reason);
    }

    void sizes(const TextLine& line, const char* p) const {
        long long X, Y, Z;
        if (!readLineIndex(p, X) || !readLineIndex(p, Y) || !readLineIndex(p, Z) || !blankText(p))
            refuse(line, "not the grid's sizes");
        if (X != xnumber || Y != ynumber || Z != znumber) {
            char reason[120];
            std::snprintf(reason, sizeof reason, "a grid of %lld x %lld x %lld nodes, the run's is %d x %d x %d", X, Y,
                          Z, xnumber, ynumber, znumber);
            refuse(line, reason);
        }
    }

    void shear(const TextLine& line, const char* p, bool store) const {
        long long i, j;
        double value;
        if (!readLineIndex(p, i) || !readLineIndex(p, j)) refuse(line, "no column indices");
        if (i < 1 || i > xnumber + 1 || j < 1 || j > ynumber + 1) refuse(line, "a column outside the grid");
        const NonFiniteRefusal refusal(-7, "Error in reading result file, column %lld %lld: ", i, j);
        if (!readDouble(p, value) || !blankText(p)) refuse(line, "not the bed shear of a column");
        if (store && i >= 2 && i <= xnumber && j <= ynumber) bedshear[i][j] = value;
    }

    bool cell(const TextLine& line, const char* p, int letter, bool store) {
        long long i, j, k;
        if (!readLineIndex(p, i) || !readLineIndex(p, j) || !readLineIndex(p, k)) refuse(line, "no cell indices");
        const int kFirst = letter == 'F' || letter == 'G' ? 0 : 1;
        if (i < 1 || i > xnumber + 1 || j < 1 || j > ynumber + 1 || k < kFirst || k > znumber + 1)
            refuse(line, "a cell outside the grid");
        CellRecord r;
        r.i = static_cast<int>(i);
        r.j = static_cast<int>(j);
        r.k = static_cast<int>(k);
        double v[10];
        const int values = valuesOf(letter);
        {
            const NonFiniteRefusal refusal(-7, "Error in reading result file, cell %d %d %d: ", r.i, r.j, r.k);
            for (int n = 0; n < values; ++n)
                if (!readDouble(p, v[n])) refuse(line, "not the values of a cell record");
        }
        if (!blankText(p)) refuse(line, "more values than a cell record holds");
        // k and epsilon are never below 0 (the writer puts 0 for what is
        // below 1e-30); a D record sets what is below 1e-20 to 0 itself.
        const int kin = letter == 'A' ? 4 : 3;
        if (letter != 'D' && v[kin] < 0.0) refuse(line, "k below 0");
        if (letter != 'D' && v[kin + 1] < 0.0) refuse(line, "epsilon below 0");
        if (kFirst == 0) levelZero_ = true;
        if (store) {
            storeCell(letter, r, v);
            return true;
        }
        if (seen_.empty()) seen_.assign(static_cast<std::size_t>((xnumber + 1LL) * (ynumber + 1LL) * (znumber + 2LL)), 0);
        seen_[static_cast<std::size_t>(((i - 1) * (ynumber + 1LL) + (j - 1)) * (znumber + 2LL) + k)] = 1;
        return true;
    }

    InputText& t_;
    std::vector<char> seen_;
    bool levelZero_ = false;
};

// The largest residual the flow was written with, and its equation, from the
// Residuals line among the head lines of the file (-1 without one): a
// continued run that fails in its first steps names a flow written far from
// convergence as the cause.
void noteReadResidual(InputText& text) {
    constexpr int kHeadLines = 4;
    ReadFlowResidual = -1.0;
    ReadFlowResidualEquation = 0;
    text.pos = 0;
    text.posLine = 1;
    TextLine line;
    for (int n = 0; n < kHeadLines && nextTextLine(text, line); ++n) {
        double r[7];
        if (std::sscanf(line.text.c_str(), " Residuals: %lf %lf %lf %lf %lf %lf", &r[1], &r[2], &r[3], &r[4], &r[5],
                        &r[6]) != 6)
            continue;
        for (int e = 1; e <= 6; ++e)
            if (r[e] > ReadFlowResidual) {
                ReadFlowResidual = r[e];
                ReadFlowResidualEquation = e;
            }
        break;
    }
}

}  // namespace

// Reads the restart flow field of letter R. The file is checked to its end
// before a value is taken: one of another grid, one that leaves a cell out,
// is cut or holds a line that is no record is refused (-7) with its line or
// its count of cells.
void readres() {
    Log log;
    InputText text;
    if (!readInputText("result", text, -7, kResultHeadline)) {
        log.close();
        failOpen("result", "cannot open file 'result' ");
    }
    setProgram(" Readres-reading results ");
    log.write(" In readres \n\n");
    requireWholeLastLine(-7, text, kResultHeadline);
    ResultLines lines(text);
    lines.read(false);
    lines.requireEveryCell();
    const std::int64_t count = lines.read(true);
    noteReadResidual(text);

    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 2; j <= ynumber; ++j) bedshear[i][j] = sqcmyrho * kinen[i][j][2];

    setMessage(" Have finished reading 'result'");
    FlagInitialized = 1;
    // The field may have been computed on another grid (a surface the update
    // moved) and with other discharges: the next flow call fits its boundary
    // cells to the present grid and its openings to their discharges.
    FlagFieldRefit = 2;
    gFlagRead = 0;
    log.printf("Have read %lld cells from result file\n", static_cast<long long>(count));
}

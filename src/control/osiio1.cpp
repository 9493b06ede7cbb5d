// Reader of `control`: the character scanner, its two passes, and the steps
// between and after them.
//
// `control` is a stream of characters: a data set begins wherever one of
// its capitals stands, and its reader takes the values with formatted input
// from there. Every log line goes through logf/failf, which open, append
// and close `boogie`, so that the lines of the readers stay in order.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "control/cfile.h"
#include "control/control.h"
#include "control/engine.h"
#include "control/state.h"
#include "control/kread.h"
#include "control/readers.h"
#include "control/record_scan.h"
#include "control/turbulence_models.h"
#include "grid/state.h"
#include "flow3d/state.h"

DataSetReaders defaultDataSetReaders() {
    return DataSetReaders{readDataSetF,  readDataSetG, readDataSetH, readDataSetK, readDataSetP,
                          readDataSetW,  readDataSetI, readDataSetL, readDataSetN, readDataSetQ,
                          readDataSetS,  readDataSetT, readDataSetW5, readDataSetB};
}


namespace {

// The characters that the first pass took as the text of F 2, F 7 and T,
// by the position where each text begins. The second pass steps over exactly
// these: letters inside them are not data sets, and a data set right behind
// a short text is still read.
using TextSpans = std::map<long, long>;

template <typename Read>
void readText(FILE* fp, TextSpans& spans, Read read) {
    const long start = std::ftell(fp);
    read();
    spans[start] = std::ftell(fp) - start;
}

void stepOver(FILE* fp, const TextSpans& spans) {
    const auto text = spans.find(std::ftell(fp));
    if (text == spans.end()) return;  // the first pass read no text here
    for (long n = 0; n < text->second && std::fgetc(fp) != EOF; ++n) {
    }
}

// The letters of the first pass. A numbered letter reads its number with its
// own format; a number that does not convert, or lies outside the numbers
// that are looked up, or has no reader, leaves the letter ignored (a capital
// in a comment stays harmless), and the scan goes on behind what the format
// consumed. The reader of `control` names each such letter in `boogie`.
// J, M, O, R, U and V are passed over.
struct FirstPassLetter {
    char letter;
    const char* numberFormat;  // nullptr: the letter has no number
    int first, last;           // the numbers looked up
    bool (*DataSetReaders::*numbered)(int, FILE*);
    void (*DataSetReaders::*plain)(FILE*);
};

constexpr FirstPassLetter kFirstPassLetters[] = {
    {'F', " %d", 1, 307, &DataSetReaders::F, nullptr},
    {'G', "%d", 1, 50, &DataSetReaders::G, nullptr},
    {'H', "%d ", 0, 14, &DataSetReaders::H, nullptr},
    {'I', nullptr, 0, 0, nullptr, &DataSetReaders::I},
    {'K', " %d", 1, 10, &DataSetReaders::K, nullptr},  // K 8 to K 10 look for their letter on the line
    {'L', nullptr, 0, 0, nullptr, &DataSetReaders::L},
    {'N', nullptr, 0, 0, nullptr, &DataSetReaders::N},
    {'P', " %d", 2, 10, &DataSetReaders::P, nullptr},  // P 4 and P 7 look for their letter on the line
    {'Q', nullptr, 0, 0, nullptr, &DataSetReaders::Q},
    {'S', nullptr, 0, 0, nullptr, &DataSetReaders::S},
    {'T', nullptr, 0, 0, nullptr, &DataSetReaders::T},
    {'W', " %d ", 1, 7, &DataSetReaders::W, nullptr},
};

const FirstPassLetter* firstPassLetter(int c) {
    for (const FirstPassLetter& l : kFirstPassLetters)
        if (l.letter == c) return &l;
    return nullptr;
}

// The F 2 and F 7 data sets and the title are text (see TextSpans).
bool isText(char letter, int number) { return letter == 'T' || (letter == 'F' && (number == 2 || number == 7)); }

// A numbered letter that the first pass leaves unused.
void noteUnread(char letter, const int* number) {
    if (number)
        logf("Data set %c %d in control has no reader: not used\n", letter, *number);
    else
        logf("%c without a number in control: not used\n", letter);
}

// `refusal`: the exit code of a data set that holds a number that is not
// finite (0: such a number counts as one that does not convert). The pass
// with refusals names the letters it leaves unused.
TextSpans firstPass(FILE* fp, const DataSetReaders& read, long limit, int refusal) {
    TextSpans spans;
    int number = 0;
    const bool nameUnread = refusal != 0;
    for (long n = 0; limit == kWholeFile || n < limit; ++n) {
        const int c = std::fgetc(fp);
        if (c == EOF) break;  // a byte 0xFF is a character of a comment like any other
        const FirstPassLetter* letter = firstPassLetter(c);
        if (!letter) continue;
        if (letter->numberFormat) {
            if (std::fscanf(fp, letter->numberFormat, &number) != 1) {
                if (nameUnread) noteUnread(letter->letter, nullptr);
                continue;
            }
            if (number < letter->first || number > letter->last) {
                if (nameUnread) noteUnread(letter->letter, &number);
                continue;
            }
            if (letter->letter == 'W' && number == 5) continue;  // needs the arrays: second pass
        }
        auto readDataSet = [&] {
            char name[16];
            if (letter->numberFormat)
                std::snprintf(name, sizeof name, "%c %d", letter->letter, number);
            else
                std::snprintf(name, sizeof name, "%c", letter->letter);
            NonFiniteRefusal rule(refusal, "Input error for %s in control: ", name);
            if (refusal != 0) rule.passUnitsOver(name);
            if (letter->numbered) {
                if (!(read.*(letter->numbered))(number, fp) && nameUnread) noteUnread(letter->letter, &number);
            } else {
                (read.*(letter->plain))(fp);
            }
        };
        if (isText(letter->letter, number))
            readText(fp, spans, readDataSet);
        else
            readDataSet();
    }
    return spans;
}

void secondPass(FILE* fp, const TextSpans& spans) {
    int number = 0;
    for (;;) {
        const int c = std::fgetc(fp);
        if (c == EOF) break;
        switch (c) {
        case 'F':
            if (std::fscanf(fp, "%d", &number) == 1 && (number == 2 || number == 7)) stepOver(fp, spans);
            break;
        case 'T': stepOver(fp, spans); break;
        case 'B': {
            NonFiniteRefusal refusal(1, "Input error for B in control: ");
            refusal.passUnitsOver("B");
            dataSetReaders.B(fp);
            break;
        }
        case 'W':
            if (std::fscanf(fp, "%d", &number) == 1 && number == 5) {
                NonFiniteRefusal refusal(1, "Input error for W 5 in control: ");
                refusal.passUnitsOver("W 5");
                dataSetReaders.W5(fp);
            }
            break;
        default: break;
        }
    }
}

void setDefaults() {
    setParameterDefaults();
    // W 1, W 2 and G 3 have no defaults of their own; a control without them
    // must not leave a later computation with undefined values.
    discharge = 0.0;
    level = 0.0;
    initnumber = 0;
    std::fill(std::begin(zdistrib), std::end(zdistrib), 0.0);
    setRecordDefaults();
}

void betweenPasses() {
    logf("In osiio1: IONo = %d\n", IONo);
    logf("TurbulenceModel = %d\n", TurbulenceModel);
    if (Flag2Dim == 1) znode = 0;
    if (NoProcessesSolver == 0) {
        omp_set_num_threads(1);
        omp_set_dynamic(0);
    }
    logf("Number of threads: %d (F 206)\n", NoProcessesSolver);
    if (!flowGiven)
        logf("Warning, no W 1 data set in control: the start takes a discharge of 0 and a downstream level of 0 m\n");
    const OpeningFaults openingFaults = IONo > 0 ? checkIO() : OpeningFaults{};
    // The one-equation model needs two cell layers for its vertical gradient.
    const int minLayers = turbulenceModel().transport.minLayers;
    if (minLayers > 0 && znumber - 1 < minLayers)
        failf(1, "Error for F 24 in control\nF 24: model %d needs at least %d cell layers, G 1 gives %d\n",
              TurbulenceModel, minLayers, znumber - 1);
    if (sialloc() != 0) failf(-3, "Could not allocate enough memory");
    { Log reopened; }  // ends the run with -3 when the log cannot be opened again
    setLowerFixedLevel();
    for (int i = 0; i <= xnumber + 1; ++i) ManArray[i] = ManningInit;
    if (openingFaults.count > 0)
        failf(-1, "Input error for G 7 in control: opening %d: %s (%d fault%s in the openings, listed above)\n",
              openingFaults.opening, openingFaults.reason, openingFaults.count, openingFaults.count > 1 ? "s" : "");
    if (std::fabs(ArtDiff) > 1e-20) logf("Warning: using artificial viscosity of %e\n", ArtDiff);
    if (FillPart > 1e-10) logf("Using accellertated deposition routine\n");
    checkGrainData();
    setBlockSeams();
}

void afterPasses() {
    for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j) {
            bedshear[i][j] = -2.0;  // not yet computed
            MutBlock[i][j] = 1;
        }
    checkBorderSources();
    checkTermComponents();
}

File openControl() { return File(std::fopen("control", "r")); }

// A `control` that holds no character at all (one that cannot be read is
// not empty: its reader reports that).
bool emptyFile(FILE* fp) {
    const int c = std::fgetc(fp);
    if (c != EOF) {
        std::ungetc(c, fp);
        return false;
    }
    const bool empty = !std::ferror(fp);
    std::clearerr(fp);
    return empty;
}

// What the first pass must have found before anything is sized from it.
void checkSizesFound() {
    if (!gridSizesGiven && lnumber < 1)
        failf(1, "Error, no G 1 data set in control: the grid sizes are missing\n");
}

// The data sets are checked against the sizes of G 1 wherever it stands: a
// control without G 1, or with one whose sizes the pre-read could not take,
// is refused for that before a data set is checked against sizes of 0.
void refuseSizesFirst(FILE* fp) {
    if (preReadG1Found == 2) failf(1, "Error, no G 1 data set in control: the grid sizes are missing\n");
    if (preReadG1Found != 3 || std::fseek(fp, preReadG1At, SEEK_SET) != 0) return;
    {
        const NonFiniteRefusal rule(1, "Input error for G 1 in control: ");
        readDataSetG(1, fp);
    }
    gridSizesGiven = false;  // the first pass reads it again
    std::fseek(fp, 0, SEEK_SET);
}

}  // namespace

void scanDataSets(FILE* fp, const DataSetReaders& readers, long limit) { firstPass(fp, readers, limit, 0); }

void kread() {
    { Log created(Log::Create); }
    File control = openControl();
    if (!control) {
        setMessage("cannot open file 'control' ");
        failf(-4, "Error, cannot open file 'control'\n");
    }
    setMessage(" Reading data file    ");
    setProgram(" In kread         ");
    logf(" Multi-block version of QUIRD \n");
    logf(" In kread \n\n");
    setDefaults();
    if (emptyFile(control.get())) failf(1, "Error, file 'control' is empty\n");
    refuseSizesFirst(control.get());

    const TextSpans spans = firstPass(control.get(), dataSetReaders, kWholeFile, 1);
    control.reset();
    checkSizesFound();
    betweenPasses();

    control = openControl();
    if (!control) failOpen("control", "cannot open file 'control' ");
    secondPass(control.get(), spans);
    control.reset();
    afterPasses();
    readGridInput();
}

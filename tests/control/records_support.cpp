/*
 * Helpers for the control record tests. dataSet turns a data set letter and number into a callable
 * reader. readRepeated writes a text to the file input and runs that reader over it, catching each
 * exit code. boogieText returns the log file boogie. RecordsTest resets the record defaults and
 * sets a 10 x 8 x 6 grid with 2 size fractions and 3 components, which the box limits of the
 * records are checked against. Readers change global counters, so records read within one test add
 * up.
 */
#include "control/records_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "control/engine.h"
#include "control/state.h"
#include "control/readers.h"
#include "control/record_scan.h"
#include "grid/state.h"

namespace quird_test {

namespace {

// The reader returns false when it has no data set of that number; this shows up as a test
// failure, not as an exit.
DataSetReader numbered(bool (*read)(int, FILE*), char letter, int number) {
    return [=](FILE* fp) { EXPECT_TRUE(read(number, fp)) << letter << ' ' << number << " has no reader"; };
}

DataSetReader plainDataSet(char letter, int number);

}  // namespace

// The reader under the rule that the scanner of `control` sets for it.
DataSetReader dataSet(char letter, int number) {
    const DataSetReader read = plainDataSet(letter, number);
    // Messages for G, H, K, P and W carry the data set number; the other letters give only the
    // letter.
    const bool hasNumber = std::strchr("GHKPW", letter) != nullptr;
    return [=](FILE* fp) {
        // rule is a local built before read(fp) and destroyed after it, so its lifetime covers
        // exactly this one read.
        const NonFiniteRefusal rule = hasNumber ? NonFiniteRefusal(1, "Input error for %c %d in control: ", letter, number)
                                                : NonFiniteRefusal(1, "Input error for %c in control: ", letter);
        read(fp);
    };
}

namespace {

DataSetReader plainDataSet(char letter, int number) {
    switch (letter) {
    case 'G': return numbered(readDataSetG, letter, number);
    case 'H': return numbered(readDataSetH, letter, number);
    case 'K': return numbered(readDataSetK, letter, number);
    case 'P': return numbered(readDataSetP, letter, number);
    // W 5 has a reader of its own without a number; every other W number goes through
    // readDataSetW.
    case 'W': return number == 5 ? DataSetReader(readDataSetW5) : numbered(readDataSetW, letter, number);
    case 'I': return readDataSetI;
    case 'L': return readDataSetL;
    case 'N': return readDataSetN;
    case 'Q': return readDataSetQ;
    case 'S': return readDataSetS;
    case 'T': return readDataSetT;
    case 'B': return readDataSetB;
    }
    // An unknown letter fails the test and returns a reader that does nothing, so the test can run
    // on.
    ADD_FAILURE() << "no data set " << letter;
    return [](FILE*) {};
}

}  // namespace

int readRepeated(const std::string& text, int times, const DataSetReader& reader) {
    std::string all;
    for (int n = 0; n < times; ++n) all += text;
    writeFile("input", all);
    // The file is opened once, so each reader call goes on from where the previous call stopped.
    FILE* fp = std::fopen("input", "r");
    int code = kNoExit;
    // Stops at the first exit, leaving the remaining copies unread; the result is that exit code,
    // or kNoExit.
    for (int n = 0; n < times && code == kNoExit; ++n) code = exitCodeOf([&] { reader(fp); });
    std::fclose(fp);
    return code;
}

int readText(const std::string& text, const DataSetReader& reader) { return readRepeated(text, 1, reader); }

// A missing log file means nothing was logged.
std::string boogieText() { return std::filesystem::exists("boogie") ? readFile("boogie") : std::string(); }

void RecordsTest::SetUp() {
    EngineTest::SetUp();
    setRecordDefaults();
    xnumber = 10;
    ynumber = 8;
    znumber = 6;
    lnumber = 2;
    NoComponents = 3;
}

void allocateArrays() {
    // boogie is removed after allocation, so the log checked afterwards holds only what the read
    // wrote; ManArray is filled for indices 0 to xnumber + 1, 12 entries for 10 lines.
    ASSERT_EQ(sialloc(), 0);
    std::remove("boogie");
    for (int i = 0; i <= xnumber + 1; ++i) ManArray[i] = ManningInit;
}

void PrintTo(const Refused& r, std::ostream* os) { *os << r.letter << ' ' << r.number << ' ' << r.text; }

TEST_P(RefusedDataSet, EndsTheRunWithItsMessage) {
    const Refused& r = GetParam();
    if (r.arrays) allocateArrays();
    EXPECT_EQ(readText(r.text, dataSet(r.letter, r.number)), r.code);
    EXPECT_EQ(boogieText(), r.log);
}

}  // namespace quird_test

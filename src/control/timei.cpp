// Reader of the time-series file `timei`: inflow series (I, J, M records),
// discharges of the openings (D) and the output probes (O, P).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "control/cfile.h"
#include "control/control.h"
#include "control/input_text.h"
#include "control/state.h"
#include "control/constants.h"
#include "control/log.h"
#include "control/record_scan.h"
#include "control/run_modes.h"


namespace {

// The fault of each error code, behind "Error in timei file: " on its line.
const char* faultLine(int code) {
    switch (code) {
    case 1: return "Too few numbers on O data set, or over 25 variables\n";
    case 2: return "Negative time on O data set\n";
    case 3: return "Time on O data set lower than the time on the previous data set\n";
    case 4: return "Invalid cell index\n";
    case 5: return "Invalid index letter\n";
    case 6: return "Invalid sediment size index\n";
    case 7: return "Number of O data sets exceeds 20\n";
    case 8: return "Too few numbers on I data set, negative time\n";
    case 9: return "Time on I data set lower than the time on the previous data set\n";
    case 10: return "Could not read sufficient inflow concentrations on I data set\n";
    case 12: return "Negative time step on J or M data set\n";
    case 13: return "Could not read the irradiation on I or M data set\n";
    case 14: return "Could not read the temperature, or it lies outside -1 to 90 degrees\n";
    case 15: return "Sediment concentration outside 0 to 1 on I or J data set\n";
    case 16: return "Could not read the wind on I or M data set\n";
    case 17: return "Error in reading water quality data O/q data set\n";
    case 19: return "Time on D data set missing, or not the time of the I data set of its number\n";
    case 20: return "Fewer than 10 discharges on D data set: it holds one for each of the openings 1 to 10\n";
    case 21: return "Negative discharge on D data set\n";
    case 22: return "Could not read the discharges on D data set\n";
    case 23: return "Fewer points than the count of the O data set\n";
    case 25: return "A number without the letter of a record (D, I, J, M, O or P; a comment holds no number)\n";
    default: return "";
    }
}

constexpr int kUnusableFile = 18;  // a `timei` that is there but empty or not readable
constexpr int kFaultyDischarges = 19;  // a D record without the inflow entry of its time
constexpr int kDischarges = 10;  // openings 1..10 of a D record
constexpr int kShortDischarges = 20;  // a D record with fewer than kDischarges discharges
constexpr int kNegativeDischarge = 21;  // a D discharge below 0
constexpr int kTooManyEntries = 11;   // the series of F 81 is full
constexpr int kUnreadDischarges = 22;  // a word where a discharge of a D record stands
constexpr int kFewerPoints = 23;       // a probe record that ends before its count of points
constexpr int kNumbersWithoutLetter = 25;  // numbers outside every record: a record without its letter
constexpr const char* kRecordLetters = "DIJMOP";

// A capital that begins a record.
bool recordLetter(int c) { return c > 0 && c < 256 && std::isupper(c) && std::strchr(kRecordLetters, c); }

// The fields of a series of n values named `name`: " c1", " c1 c2", " c1 ... c5".
std::string seriesShape(const char* name, int n) {
    if (n <= 0) return "";
    std::string s = std::string(" ") + name + "1";
    if (n == 2) s += std::string(" ") + name + "2";
    if (n > 2) s += std::string(" ... ") + name + std::to_string(n);
    return s;
}

bool anyTermOf(std::initializer_list<int> types) {
    for (int t = 0; t < NoTerms; ++t)
        if (std::find(types.begin(), types.end(), QTerms[t].type) != types.end()) return true;
    return false;
}

class TimeiReader {
public:
    explicit TimeiReader(FILE* fp)
        : fp_(fp),
          irradiation_(anyTermOf({42, 132, 151, 152, 161, 162, 272, 281, 282, 6100})),
          airTemperature_(anyTermOf({1060})) {}

    // Reads the record of `letter`; returns its error code, 0 when it is sound.
    int record(int letter) {
        detail_.clear();
        shape_.clear();
        recordStart_ = std::ftell(fp_) - 1;  // the letter is read
        switch (letter) {
        case 'I':
        case 'J':
        case 'M': return inflowRecord(static_cast<char>(letter));
        case 'D': return dischargeRecord();
        case 'O':
        case 'P': return printRecord(static_cast<char>(letter));
        default: return 0;
        }
    }

    // The D records read.
    int dischargeRecords() const { return discharges_; }
    // Where inflow entry n (an I, J or M record read whole) begins in the file.
    long entryStart(int n) const { return entryStarts_[static_cast<std::size_t>(n)]; }
    // What the fault of the last record was, behind its code's line ("" none).
    const std::string& detail() const { return detail_; }
    // The fields of the last record that was read whole ("t Qin Qout Hin Hout c1 c2").
    const std::string& shape() const { return shape_; }

private:
    // After a field that did not convert: true, with the reason in detail_,
    // when a word stands where field n of `count` (named `what`) is read;
    // false when the record ends there (the end of the file or the letter of
    // the next record: a short record).
    bool noteWord(const char* what, int n, int count) {
        const int c = peekAfterSpace(fp_);
        if (endOfScan(c) || recordLetter(c)) return false;
        std::string word;
        for (int w = std::fgetc(fp_); !endsNumber(w) && word.size() < 40; w = std::fgetc(fp_))
            word += std::isprint(w) ? static_cast<char>(w) : '?';
        char where[80];
        if (count == 1)
            std::snprintf(where, sizeof where, " where the %s stands", what);
        else
            std::snprintf(where, sizeof where, " where %s %d of %d stands", what, n, count);
        detail_ = word + where;
        return true;
    }

    // Numbers in a row, each `what` n of `count` from `first`; false at the
    // first that does not convert (a word there noted).
    bool readRow(std::initializer_list<double*> values, const char* what, int first, int count) {
        const int read = readDoubles(fp_, values);
        if (read == static_cast<int>(values.size())) return true;
        noteWord(what, first + read, count);
        return false;
    }

    // The fixed fields of an inflow record, named in `shape`. A record that
    // ends before them (the end of the file, the next record, or text such as
    // a comment) says how many it holds and what stands behind them.
    bool fixedFields(std::initializer_list<double*> values, const std::string& shape) {
        const int read = readDoubles(fp_, values);
        const int count = static_cast<int>(values.size());
        if (read == count) return true;
        detail_ = "the record holds " + std::to_string(read) + " of its " + std::to_string(count) + " numbers " + shape;
        const int c = peekAfterSpace(fp_);
        if (endOfScan(c) || recordLetter(c)) return false;
        std::string word;
        for (int w = std::fgetc(fp_); !endsNumber(w) && word.size() < 40; w = std::fgetc(fp_))
            word += std::isprint(w) ? static_cast<char>(w) : '?';
        detail_ += ", then the text " + word;
        return false;
    }

    // One entry of the inflow series. A fault ends the record and leaves
    // TimeInNo as it was, except a gap in the size classes (10) and a negative
    // time step (12), which keep the entry. The size-class values are volume
    // concentrations, 0 to 1 (15); the components of M keep any finite value.
    int inflowRecord(char letter) {
        const int n = TimeInNo;
        bool read;
        std::string shape;
        if (letter == 'I') {
            shape = "t Qin Qout Hin Hout";
            read = fixedFields({&TimeInTime[n], &QDinn[n][0], &QDinn[n][1], &TimeInHinn[n], &TimeInHout[n]}, shape);
        } else if (letter == 'J') {
            shape = "t Qin Qout Hin Hout dt";
            read = fixedFields({&TimeInTime[n], &QDinn[n][0], &QDinn[n][1], &TimeInHinn[n], &TimeInHout[n],
                                &TimeInTimStep[n]},
                               shape);
        } else {
            shape = "t dt";
            read = fixedFields({&TimeInTime[n], &TimeInTimStep[n]}, shape);
        }
        int code = !read || TimeInTime[n] < 0.0 ? 8 : 0;
        if (read && code == 8) {
            char text[80];
            std::snprintf(text, sizeof text, "the time %g is negative", TimeInTime[n]);
            detail_ = text;
        }
        if (n > 0 && TimeInTime[n - 1] > TimeInTime[n]) code = 9;
        if (code) return code;

        if (!conditionalFields(letter, n, code, shape)) return code;

        TimeInNo = n + 1;
        entryStarts_.resize(static_cast<std::size_t>(TimeInNo));
        entryStarts_[static_cast<std::size_t>(n)] = recordStart_;
        FlagJTime = letter == 'I' ? 0 : 1;
        givesOwnValues(letter, n);
        if (letter != 'M' && (TimeInHinn[n] >= 0.0 || TimeInHout[n] >= 0.0)) FlagTimeiLevels = 1;
        if (code == 0 && TimeInNo >= ArrayTimeSteps) code = kTooManyEntries;
        shape_ = shape;
        return code;
    }

    // What an entry gives besides the values read into it. An M record
    // gives no level and no discharge (a negative level, a discharge of 0:
    // none given), so that it leaves the flow to `control` or to the I and J
    // records around it. An I record gives no time step: it takes that of
    // the J or M record before it, F 33's where none comes before, so that
    // no step taken from the series is 0 s.
    void givesOwnValues(char letter, int n) {
        if (TimeInLetter.size() <= static_cast<std::size_t>(n)) TimeInLetter.resize(n + 1);
        TimeInLetter[n] = letter;
        if (letter == 'M') {
            TimeInHinn[n] = TimeInHout[n] = -1.0;
            QDinn[n][0] = QDinn[n][1] = 0.0;
        }
        if (letter == 'I')
            TimeInTimStep[n] = lastStep_;
        else
            lastStep_ = TimeInTimStep[n];
    }

    // The first fault of a record gives its code.
    static bool endRecord(int& code, int fault) {
        if (code == 0) code = fault;
        return false;
    }

    // The fields behind the fixed ones of an inflow record, named in `shape`
    // as they are read. False when a fault ends the record; a fault that
    // keeps the entry (10 for the size classes, 12 for a negative time step)
    // sets `code` and returns true.
    bool conditionalFields(char letter, int n, int& code, std::string& shape) {
        if (letter != 'M' && FlagTemp == 1) {
            if (!readDouble(fp_, Tempinn[n])) {
                noteWord("temperature", 1, 1);
                return endRecord(code, 14);
            }
            if (Tempinn[n] < -1.0 || Tempinn[n] > 90.0) return endRecord(code, 14);
            shape += " T";
        }
        if (letter != 'M' && runMode().sediment.timeiConcentrations) {
            for (int l = 1; l <= lnumber; ++l) {
                if (!readDouble(fp_, Cinn[n][l])) {
                    noteWord("concentration", l, lnumber);
                    code = 10;  // nothing behind the gap is read
                    return true;
                }
                if (Cinn[n][l] < 0.0 || Cinn[n][l] > 1.0) return endRecord(code, 15);
            }
            shape += seriesShape("c", lnumber);
        }
        if (letter != 'J' && Wind[0] > 1e-10 && transientRun()) {
            if (!readRow({&Winn[n][0], &Winn[n][1], &Winn[n][2]}, "wind value", 1, 3)) return endRecord(code, 16);
            shape += " w1 w2 w3";
        }
        if (letter == 'M') {
            const int components = std::min(NoComponents, 20);
            for (int c = 0; c < components; ++c) {
                if (!readDouble(fp_, Cinn[n][c])) {
                    noteWord("component value", c + 1, components);
                    return endRecord(code, 10);
                }
                ++FlagTimeiConc;
            }
            shape += seriesShape("v", components);
        }
        if (letter != 'I' && TimeInTimStep[n] < 0.0) code = 12;
        if (letter != 'J' && irradiation_) {
            if (!readDouble(fp_, Irradi[n])) {
                noteWord("irradiation", 1, 1);
                return endRecord(code, 13);
            }
            shape += " irradiation";
        }
        if (letter == 'M' && airTemperature_) {
            if (!readDouble(fp_, AirTemp[n])) {
                noteWord("air temperature", 1, 1);
                return endRecord(code, 14);
            }
            shape += " Tair";
        }
        return true;
    }

    // Discharges of the openings 1..10 for the inflow entry of the same number.
    // A D record without its inflow entry is refused like a time that does not
    // match: its first discharge would be overwritten by that entry's outflow.
    int dischargeRecord() {
        const int d = discharges_;
        double time;
        if (!readDouble(fp_, time) || d >= TimeInNo || std::abs(time - TimeInTime[d]) > 1e-4) return kFaultyDischarges;
        int code = 0;
        for (int m = 1; m <= kDischarges; ++m)
            if (!readDouble(fp_, QDinn[d][m])) {
                code = noteWord("discharge", m, kDischarges) ? kUnreadDischarges : kShortDischarges;
                break;
            }
        // A discharge is a magnitude, as in G 7: the opening's type gives its sense.
        for (int m = 1; m <= kDischarges && code == 0; ++m)
            if (QDinn[d][m] < 0.0) code = kNegativeDischarge;
        discharges_ = d + 1;
        if (code == 0 && discharges_ >= ArrayTimeSteps) code = kTooManyEntries;
        // The depth-averaged flow does not give its openings these
        // discharges: they keep those of G 7, the first discharge is the
        // outflow of its entry, and the flow follows the I and J records as
        // without D records.
        if (!depthAveragedRoad()) FlagDischargeTime = 1;
        shape_ = "t q1 ... q10";  // kDischarges of them
        return code;
    }

    // One probe record; the 50th ends the reading with code 7 whatever else it holds.
    int printRecord(char letter) {
        const int r = TimePrintNo;
        bool pointsFollow = false;
        int code = letter == 'O' ? oHeader(r, pointsFollow) : pHeader(r, pointsFollow);
        if (pointsFollow) {
            const int pointCode = points(TimePrint[r]);
            if (code == 0) code = pointCode;
        }
        TimePrintNo = r + 1;
        if (TimePrintNo >= static_cast<int>(std::size(TimePrint))) code = 7;
        shape_ = letter == 'O' ? "t n, then n points" : "t tEnd n, then n points";
        return code;
    }

    // A count outside 0..3000 would overrun the point table (or name none): code 1.
    static bool countFits(int count) { return count >= 0 && count <= kTimePrintPoints; }

    // O: time and count, open end. Of codes 1 to 3 the last that applies is
    // reported; the points are read unless the fields or the count failed.
    int oHeader(int r, bool& pointsFollow) {
        TimePrintRecord& t = TimePrint[r];
        bool read = readDouble(fp_, t.time);
        if (!read) noteWord("number", 1, 2);
        read = read && readInt(fp_, t.count);
        if (!read && detail_.empty()) noteWord("number", 2, 2);
        t.endTime = 1e20;
        pointsFollow = read && countFits(t.count);
        int code = pointsFollow ? 0 : 1;
        if (t.time < 0.0) code = 2;
        if (r > 0 && TimePrint[r - 1].time > t.time) code = 3;
        return code;
    }

    // P: time, end time and count; each code ends the record.
    int pHeader(int r, bool& pointsFollow) {
        TimePrintRecord& t = TimePrint[r];
        const int numbers = readDoubles(fp_, {&t.time, &t.endTime});
        const bool read = numbers == 2 && readInt(fp_, t.count);
        if (!read) noteWord("number", numbers + 1, 3);
        int code = 0;
        if (!read || !countFits(t.count) || t.time > t.endTime) code = 1;
        else if (r > 0 && TimePrint[r - 1].time > t.time) code = 3;
        else if (t.time < 0.0) code = 2;
        pointsFollow = code == 0;
        return code;
    }

    // The points of a probe record; the first faulty point ends the record
    // unstored and gives its code. A point names a cell (i, j, k from 1: the
    // boundary cells 1 included) or, for z, a node (from 1); index 0 names
    // the slot before them: the plane of the depth-averaged flow (k 0), the
    // target bed of a node column (z i j 0), the bed reference concentration
    // (c i j 0 l), a section (Q i 0 0: j and k are not used).
    int points(TimePrintRecord& t) {
        static constexpr char kLetters[] = "uwfkedztqQLcvp";
        for (int p = 0; p < t.count; ++p) {
            const int next = peekAfterSpace(fp_);
            if (endOfScan(next) || recordLetter(next)) {
                detail_ = std::to_string(p) + " of its " + std::to_string(t.count);
                return kFewerPoints;
            }
            char letter = 0;
            int i = 0, j = 0, k = 0, index = 0;
            bool read = readChar(fp_, letter);
            const int indices = read ? readInts(fp_, {&i, &j, &k}) : 0;
            if (read && indices < 3) {
                static const char* const kIndex[] = {"index i", "index j", "index k"};
                noteWord(kIndex[indices], 1, 1);
            }
            read = read && indices == 3;
            int code = 0;
            if (!read || i < 0 || j < 0 || k < 0 || i > xnumber || j > ynumber || k > znumber) {
                code = 4;
                if (read)
                    detail_ = std::string(1, letter) + " " + std::to_string(i) + " " + std::to_string(j) + " " +
                              std::to_string(k) + " names no " + (letter == 'z' ? "node" : "cell") + ": i 0 to " +
                              std::to_string(xnumber) + ", j 0 to " + std::to_string(ynumber) + ", k 0 to " +
                              std::to_string(znumber);
            } else if (letter == 0 || !std::strchr(kLetters, letter))
                code = 5;
            if (letter == 'c' && (!readInt(fp_, index) || index < 0 || index > lnumber)) code = 6;
            if (code) return code;
            if (letter == 'Q' || letter == 'q' || letter == 'L') {
                if (!readInt(fp_, index) || index < 0 || index >= NoComponents) return 17;
            }
            t.letter[p] = letter;
            t.iCell[p] = i;
            t.jCell[p] = j;
            t.kCell[p] = k;
            t.index[p] = index;
        }
        return 0;
    }

    FILE* fp_;
    const bool irradiation_;     // a water-quality term needs the irradiation series
    const bool airTemperature_;  // a water-quality term needs the air temperature
    int discharges_ = 0;         // D records read
    long recordStart_ = 0;       // of the record being read
    std::vector<long> entryStarts_;  // of the inflow entries read whole
    std::string detail_;         // the reason of the last record's fault
    std::string shape_;          // the fields of the last record read whole
    double lastStep_ = TimeStep; // the step of the last J or M record, F 33's before one
};

// The first fault of `timei`: its code (0: none), its line behind "Error in
// timei file: ", the data set (its letter, or the line that holds numbers
// without one) and the line where it begins.
struct TimeiFault {
    int code = 0;
    std::string text;
    std::string dataSet;
    long line = 0;
    std::string after;  // a line behind the data set's, naming the record it stands against ("" none)
};

// The number of the line that holds byte `offset` of a file and, when
// `text` is given, the line as a message shows it: at most 60 characters,
// what is not printable as a blank, no blanks at its end.
long lineOf(FILE* fp, long offset, std::string* text = nullptr) {
    const long line = lineOfFile(fp, offset, text);
    if (text) {
        if (text->size() > 60) text->resize(60);
        for (char& c : *text)
            if (!std::isprint(static_cast<unsigned char>(c))) c = ' ';
        while (!text->empty() && text->back() == ' ') text->pop_back();
    }
    return line;
}

// Inflow entry n as a message names it: "M on line 2 of timei at 5 s".
std::string entryName(FILE* fp, const TimeiReader& reader, int n) {
    char text[120];
    std::snprintf(text, sizeof text, "%c on line %ld of timei at %g s", TimeInLetter[static_cast<std::size_t>(n)],
                  lineOf(fp, reader.entryStart(n)), TimeInTime[n]);
    return text;
}

// The line behind a fault that lies between two records: the inflow
// records stand in one time order (9), and a D record pairs with the
// inflow entry of its number, M records counted (19).
std::string relatedRecord(FILE* fp, const TimeiReader& reader, int code, int letter) {
    if (code == 9 && letter != 'D' && TimeInNo > 0)
        return "The I, J and M records of timei stand in one time order: the record before it, " +
               entryName(fp, reader, TimeInNo - 1) + ", is later\n";
    if (code != kFaultyDischarges) return "";
    const int d = reader.dischargeRecords();
    std::string text = "D records pair one for one with the I, J and M records in order: this one, D record " +
                       std::to_string(d + 1);
    if (d < TimeInNo) return text + ", pairs with " + entryName(fp, reader, d) + "\n";
    return text + ", has no I, J or M record of its number before it (" + std::to_string(TimeInNo) + " stand before it)\n";
}

// The line of a code: its fault, and behind it what was found ("abc where
// concentration 1 of 2 stands").
std::string faultText(int code, const std::string& detail) {
    if (code == kTooManyEntries) {
        char text[120];
        std::snprintf(text, sizeof text, "More than %d I, J or M data sets (F 81 %d allows %d)\n", ArrayTimeSteps - 1,
                      ArrayTimeSteps, ArrayTimeSteps - 1);
        return text;
    }
    std::string text = faultLine(code);
    if (text.empty()) return "\n";
    if (!detail.empty()) text.insert(text.size() - 1, ": " + detail);
    return text;
}

// Numbers of the text between the records that no record takes: how many,
// and the first with its line.
struct PassedNumbers {
    int count = 0;
    std::string first;  // "'7,' on line 1: # gauge 7, survey of 2003"

    void note(const std::string& word, long line, const std::string& text) {
        if (count++ == 0) first = word + " on line " + std::to_string(line) + ": " + text;
    }
    std::string counted() const { return std::to_string(count) + (count == 1 ? " number" : " numbers"); }
};

// The result of reading `timei`: its first fault, and the numbers passed over.
struct TimeiText {
    TimeiFault fault;
    PassedNumbers behind;    // behind a record on its line: more than the record takes in this run
    PassedNumbers comments;  // in the text of a comment
    int dischargeRecords = 0;
};

// True when the line of `text` holds numbers alone, two or more: a record
// without its letter (each word begins as a number does).
bool numbersAlone(const std::string& text) {
    int numbers = 0;
    for (std::size_t at = text.find_first_not_of(" \t\r"); at != std::string::npos;
         at = text.find_first_not_of(" \t\r", at)) {
        const std::size_t end = std::min(text.find_first_of(" \t\r", at), text.size());
        if (!numberBegins(text.data() + at, std::min<std::size_t>(3, end - at))) return false;
        ++numbers;
        at = end;
    }
    return numbers >= 2;
}

// The line of a file that holds byte `offset`, whole (the position is kept).
std::string wholeLine(FILE* fp, long offset) {
    const long kept = std::ftell(fp);
    long start = offset;
    while (start > 0 && std::fseek(fp, start - 1, SEEK_SET) == 0 && std::fgetc(fp) != '\n') --start;
    std::string text;
    if (std::fseek(fp, start, SEEK_SET) == 0)
        for (int c = std::fgetc(fp); c != EOF && c != '\n'; c = std::fgetc(fp)) text += static_cast<char>(c);
    std::fseek(fp, kept, SEEK_SET);
    return text;
}

// Reads `timei` to its end, however long its comments. Text between the
// records is passed over: a number there too, counted, where it stands
// behind a record on its line (more than the record takes in this run) or
// in a comment. A line of numbers alone, two or more, is refused as a
// record without its letter.
TimeiText readSeries(FILE* fp) {
    TimeiText result;
    TimeiReader reader(fp);
    bool wordStart = true;      // the character begins a word (after a blank, a record, the start)
    bool sameLine = false;      // no line end since the last record
    char lastLetter = 0;
    for (;;) {
        const long start = std::ftell(fp);
        const int c = std::fgetc(fp);
        if (endOfScan(c)) {
            result.dischargeRecords = reader.dischargeRecords();
            return result;
        }
        if (recordLetter(c)) {
            if (const int code = reader.record(c)) {
                result.fault = {code, faultText(code, reader.detail()), std::string(1, static_cast<char>(c)),
                                lineOf(fp, start), relatedRecord(fp, reader, code, c)};
                return result;
            }
            wordStart = true;
            sameLine = true;
            lastLetter = static_cast<char>(c);
            continue;
        }
        if (std::isspace(c)) {
            wordStart = true;
            if (c == '\n') sameLine = false;
            continue;
        }
        if (!wordStart) continue;
        wordStart = false;
        // The first characters of the word: a number there stands outside every record.
        char head[3] = {static_cast<char>(c)};
        std::size_t n = 1;
        for (int h; n < sizeof head && (h = std::fgetc(fp)) != EOF; ++n) head[n] = static_cast<char>(h);
        std::fseek(fp, start + 1, SEEK_SET);
        if (!numberBegins(head, n)) continue;
        // The word as written.
        std::string word(1, static_cast<char>(c));
        for (int w = std::fgetc(fp); !endsNumber(w) && word.size() < 40; w = std::fgetc(fp))
            word += std::isprint(w) ? static_cast<char>(w) : '?';
        std::fseek(fp, -1, SEEK_CUR);  // the character that ended the word is scanned again
        std::string line;
        const long number = lineOf(fp, start, &line);
        if (sameLine && lastLetter != 0) {
            result.behind.note("'" + word + "' behind " + std::string(1, lastLetter) + " " + reader.shape(), number, line);
            continue;
        }
        if (numbersAlone(wholeLine(fp, start))) {
            result.fault = {kNumbersWithoutLetter, faultText(kNumbersWithoutLetter, word), line, number, ""};
            return result;
        }
        result.comments.note("'" + word + "'", number, line);
    }
}

}  // namespace

int ReadTimes() {
    TimeInNo = 0;
    TimePrintNo = 0;
    TimeInLetter.clear();
    FlagTimeiLevels = 0;
    // An absent `timei` is not used; one that is there must be read.
    const InputState state = inputState("timei");
    if (state == InputState::Absent) {
        setMessage("have not used 'timei' file ");
        return 0;
    }
    File fp(state == InputState::Readable ? std::fopen("timei", "r") : nullptr);
    const char* fault = nullptr;
    int first = EOF;
    if (state != InputState::Readable)
        fault = inputStateText(state);
    else if (!fp || (first = std::fgetc(fp.get())) == EOF)
        fault = !fp || std::ferror(fp.get()) ? "cannot be read" : "is empty";
    if (fault) {
        setMessage("Error in 'timei' file");
        logf("Error in timei file: 'timei' %s\n", fault);
        return kUnusableFile;
    }
    std::ungetc(first, fp.get());
    TimeiText text;
    {
        NonFiniteRefusal refusal(1, "Error in timei file: ");
        refusal.recordsBeginAt(kRecordLetters);
        refusal.showLinesOfFile();
        text = readSeries(fp.get());
    }
    fp.reset();
    const TimeiFault& series = text.fault;
    if (series.code == 0) {
        if (text.behind.count > 0)
            logf("Warning, timei: %s behind records passed over (more than the records take in this run), the first: "
                 "%s\n",
                 text.behind.counted().c_str(), text.behind.first.c_str());
        if (text.comments.count > 0)
            logf("Warning, timei: %s in comments passed over, the first: %s\n", text.comments.counted().c_str(),
                 text.comments.first.c_str());
        if (text.dischargeRecords > 0 && depthAveragedRoad())
            logf("Warning, timei: the depth-averaged flow does not give its openings the discharges of the %d D "
                 "records: the openings keep their G 7 discharges, the first discharge of each D record gives the "
                 "outflow of the I or J record of its number, the others are passed over\n",
                 text.dischargeRecords);
        return 0;
    }

    Log log;
    char message[40];
    std::snprintf(message, sizeof message, "Error in 'timei' file %d", series.code);
    setMessage(message);
    // The fault on the line of the error itself.
    log.write("Error in timei file: ");
    log.write(series.text.c_str());
    log.printf("The faulty data set: %s on line %ld of timei\n", series.dataSet.c_str(), series.line);
    log.write(series.after.c_str());
    return series.code;
}

// What a reader of an input passes over (a record outside the grid, a
// comment that holds a number, a node given again, ...): counted while the
// input is read and written to `boogie` as one warning line per input and
// kind, with the count and the first instance and its line:
// "Warning, koordina: 3 records outside the node lines of G 1 passed over,
// the first on line 106: 0 1 0.0 0.0 0.02". One instance reads "..., on line
// 106: ...".
#pragma once

#include <string>
#include <string_view>

class Log;

// What a record file passes over outside its records: the lines that hold numbers there.
inline constexpr const char* kNumbersOutside[2] = {"a line with numbers outside the records passed over",
                                                   "lines with numbers outside the records passed over"};

class PassedOver {
public:
    // `source`: the file or data set ("koordina", "F 7"); `one` and `many`:
    // what is passed over, for one instance and for a count ("a record outside
    // the node lines of G 1 passed over", "records outside ... passed over").
    PassedOver(const char* source, const char* one, const char* many);

    // One instance more; the line (from 1, 0: none) and text of the first are kept.
    void note(long line, std::string_view text);
    long count() const { return count_; }

    // The warning line with its line end; empty when nothing was noted.
    std::string warning() const;
    // Appends the warning line to `boogie` (through `log` when it is open).
    void report() const;
    void report(Log& log) const;

private:
    std::string source_, one_, many_;
    long count_ = 0;
    long firstLine_ = 0;
    std::string firstText_;
};

// A double written so that it reads back as the same double: the grid files
// of a run (`xcyc`, `koosurf`, `koordina.new`, `koordina.in`), from which the
// next run rebuilds the grid bit for bit.
#pragma once

// The shortest text that reads back as `value`: plain decimals for 0 and
// magnitudes from 1e-4 below 1e15 ("0.75", "600", "5900000.123456789"), an
// exponent beyond them ("1e-05", "1e+20"); "inf" and "nan" as they are.
class ExactText {
public:
    explicit ExactText(double value);
    const char* c_str() const { return text_; }

private:
    char text_[48];
};

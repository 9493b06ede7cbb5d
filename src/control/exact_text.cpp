/*
 * Picks fixed or scientific notation by magnitude; to_chars then writes the shortest text that
 * reads back exactly.
 */
#include "control/exact_text.h"

#include <charconv>
#include <cmath>

ExactText::ExactText(double value) {
    const double a = std::fabs(value);
    const std::chars_format form =
        value == 0.0 || (a >= 1e-4 && a < 1e15) ? std::chars_format::fixed : std::chars_format::scientific;
    const std::to_chars_result r = std::to_chars(text_, text_ + sizeof text_ - 1, value, form);
    *(r.ec == std::errc() ? r.ptr : text_) = '\0';
}

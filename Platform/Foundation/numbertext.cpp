/*
 * Formats numbers as text with std::to_string and std::to_chars, choosing fixed or scientific form
 * for doubles by magnitude.
 */
#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <system_error>

std::string numberText(std::int64_t value) {
    return std::to_string(value);
}

std::string numberText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Zero falls below the plain range, so it is handled here; this keeps the sign of -0.0 and
    // gives both zeros the ".0" form.
    if (value == 0.0)
        return std::signbit(value) ? "-0.0" : "0.0";

    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool plain = magnitude >= 0.0001 && magnitude < 18014398509481984.0; // 2^54
    const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
    // Without a precision, to_chars writes the shortest round-tripping digits.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    if (ec != std::errc())
        return {};
    std::string text(buffer, end);
    // Fixed output of a whole value has no point: 1.0 comes out as "1", and the suffix makes it
    // "1.0". Scientific output is left as written.
    if (plain && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

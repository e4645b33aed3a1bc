#pragma once

#include <cstdint>
#include <string>

// Numbers as the SQL readers splice them into query text. Independent of the
// user's locale: the decimal separator is always a point.
//
// Doubles use the shortest digits that read back as the same value; magnitudes
// from 0.0001 below 2^54 are plain ("0.75", "1.0"), everything else is exponent
// notation with a signed exponent of at least two digits ("7.5e+17", "1e-05").
std::string numberText(double value);
std::string numberText(std::int64_t value);
inline std::string numberText(int value) { return numberText(static_cast<std::int64_t>(value)); }

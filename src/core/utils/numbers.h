// Lenient number reading and hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace core {

// Any value as a number. A number stays as it is; a text gives the number
// at its start, whatever follows ("12abc" is 12, "1,5" is 1, letters only
// 0); every other value gives 0. Never fails.
double scr_real(const rt::Value& value);
double scr_real(std::string_view text);
inline double scr_real(const char* text) { return scr_real(std::string_view(text)); }
inline double scr_real(const std::string& text) { return scr_real(std::string_view(text)); }

// A text of hexadecimal digits as a number ("ff" and "FF" are 255). A
// character that is no digit counts as a zero digit; places past the 16th
// from the right fall outside 64 bits and add nothing.
double scr_hex_to_num(std::string_view text);

// A byte as two lowercase hexadecimal digits (10 gives "0a"). Fractions are
// cut off and values outside 0..255 are held to that range.
std::string scr_dig_to_hex(double byte);

}  // namespace core

#include "core/utils/numbers.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/text/text.h"

namespace core {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";
}

double scr_real(const rt::Value& value) {
  if (value.is_string()) return scr_real(std::string_view(value.string()));
  // Booleans take part in arithmetic elsewhere, but are not numbers here.
  if (value.is_real() || value.is_int64()) return value.real();
  return 0.0;
}

double scr_real(std::string_view text) {
  double accumulated = 0.0;
  double sign = 1.0;
  std::size_t point = 0;  // bytes read up to and including the point; 0 for none
  std::size_t k = 0;      // digits after the point
  bool ended = false;
  for (std::size_t i = 0; i < text.size() && !ended; ++i) {
    const std::size_t p = i + 1;
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == ' ') {
      if (accumulated >= 1) ended = true;
    } else if (byte >= '0' && byte <= '9') {
      accumulated = accumulated * 10 + (byte - '0');
    } else if (byte == '.') {
      if (point != 0) ended = true;
      else point = p;
    } else if (byte == '-') {
      if (sign == 1.0 && accumulated == 0) sign = -1.0;
      else ended = true;
    } else {
      ended = true;
    }
    if (ended) k = p - 1 - point;
  }
  if (point == 0) return accumulated * sign;
  if (!ended) k = text.size() - point;
  // Multiplied by the negative power, not divided by the positive one: stored
  // values were read this way (0.3 reads as 0.30000000000000004).
  return accumulated * std::pow(10.0, -static_cast<double>(k)) * sign;
}

double scr_hex_to_num(std::string_view text) {
  // Places count characters, so a character outside ASCII takes one place.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); at += rt::text::char_size(text, at)) starts.push_back(at);
  double result = 0.0;
  unsigned shift = 0;
  for (auto it = starts.rbegin(); it != starts.rend() && shift < 64; ++it, shift += 4) {
    const std::size_t at = *it;
    const char c = text[at];
    // A whole character only: the lead byte of a longer one is no digit.
    if (rt::text::char_size(text, at) != 1) continue;
    std::uint64_t digit = 0;
    if (c >= '1' && c <= '9') digit = static_cast<std::uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint64_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint64_t>(c - 'A' + 10);
    result += static_cast<double>(digit << shift);
  }
  return result;
}

std::string scr_dig_to_hex(double byte) {
  int value = 0;
  if (byte >= 255) value = 255;
  else if (byte > 0) value = static_cast<int>(byte);  // NaN and negatives stay 0
  return std::string{kHexDigits[value / 16], kHexDigits[value % 16]};
}

}  // namespace core

/*
 * Turns UTF-8 into one element per character and back, and searches and slices that form.
 * Positions are 1-based, and one past the end gives 0 or an empty view instead of an error.
 */
#include "core/dates/date_chars.h"

#include <cstdint>

#include "runtime/text/text.h"

namespace core::date_chars {

namespace {
// Ill-formed bytes are parked above the last code point.
constexpr char32_t kRawByte = 0x110000;
}  // namespace

Chars decode(std::string_view text) {
  Chars out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t size = 1;
    const std::uint32_t cp = rt::text::decode_char(text, i, &size);
    const auto byte = static_cast<unsigned char>(text[i]);
    // A well-formed one-byte character is below 0x80, so size 1 with a higher byte marks an
    // ill-formed one: 0xFF becomes 0x1100FF, which encode turns back into 0xFF.
    out.push_back(size == 1 && byte >= 0x80 ? kRawByte + byte : static_cast<char32_t>(cp));
    i += size;
  }
  return out;
}

std::string encode(CharsView chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) {
    if (c >= kRawByte) {
      out += static_cast<char>(c - kRawByte);
    } else {
      rt::text::append_char(out, c);
    }
  }
  return out;
}

std::size_t find_after(CharsView chars, char32_t c, std::size_t after) {
  if (after >= chars.size()) return 0;
  // Used as a 0-based index, `after` is already the character following that 1-based position.
  const std::size_t at = chars.find(c, after);
  return at == CharsView::npos ? 0 : at + 1;
}

CharsView char_at(CharsView chars, std::size_t pos) {
  if (pos < 1 || pos > chars.size()) return {};
  return chars.substr(pos - 1, 1);
}

CharsView take(CharsView chars, std::size_t width) { return chars.substr(0, width); }

}  // namespace core::date_chars

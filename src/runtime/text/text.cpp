/*
 * Measures, cuts, searches, converts and formats UTF-8 texts by character position. char_size
 * decides where a character ends, and the walks, the decoder and the index step by it, so they
 * agree on ill-formed bytes. skip_chars turns a count of characters into a byte offset and
 * walk_chars turns bytes back into a count; searches run on bytes in between. Words of eight ASCII
 * bytes are taken at once where possible. Utf8Index and Utf8Walk keep the results of a walk, so
 * that many questions about one text do not each start again at byte 0.
 */
#include "runtime/text/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "runtime/text/text_search.h"
#include "runtime/value.h"

namespace rt::text {

namespace {

// Covers the code points first, first + step, and so on up to last, each mapped by adding
// distance. A run {0x100, 0x12E, 2, 1} would map 0x102 to 0x103 and leave 0x101 alone, since its
// offset of 1 is no multiple of 2.
struct CaseRun {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t step;
  std::int32_t distance;
};

#include "runtime/text/case_mapping.inc"

// The binary search needs the runs sorted by first, and they must not overlap: only the last run
// that begins at or before cp is tried. A code point outside that run, or between its steps, comes
// back unchanged.
template <std::size_t N>
std::uint32_t map_case(const CaseRun (&runs)[N], std::uint32_t cp) {
  const CaseRun* end = runs + N;
  const CaseRun* it =
      std::upper_bound(runs, end, cp, [](std::uint32_t c, const CaseRun& run) { return c < run.first; });
  if (it == runs) return cp;
  --it;
  if (cp > it->last || (cp - it->first) % it->step != 0) return cp;
  // Signed 64-bit arithmetic lets a negative distance subtract without wrapping.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(cp) + it->distance);
}

// Times a byte value, this repeats the value in all eight bytes: 0x1F becomes 0x1F1F1F1F1F1F1F1F.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
// The high bit of each of eight bytes: a word of ASCII bytes has none.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

bool is_continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The range from tab to carriage return is 9 to 13, which takes in line feed, vertical tab and
// form feed. Fixed values keep trim and read_number independent of the locale.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Counts the characters from `at`, a character's start, up to `to`, and
// leaves `at` at the first character's start at or after `to`.
std::size_t walk_chars(std::string_view text, std::size_t& at, std::size_t to) {
  std::size_t n = 0;
  std::size_t& i = at;
  while (i < to) {
    // Eight ASCII bytes at a time: the common case for the program's texts.
    if (to - i >= 8) {
      std::uint64_t word;
      // memcpy because the bytes at i may have any alignment. The read ends at or before `to`,
      // which must itself not pass the text's end.
      std::memcpy(&word, text.data() + i, 8);
      if ((word & kHighBits) == 0) {
        // Each ASCII byte is a whole character, so i is still on a character's start after the
        // jump.
        i += 8;
        n += 8;
        continue;
      }
    }
    // A character that straddles `to` is counted whole and carries i past it;
    // Utf8Walk::position_at relies on this to tell an offset inside a character.
    i += char_size(text, i);
    ++n;
  }
  return n;
}

// Counts characters in [from, to) of a text; both ends on character starts.
std::size_t count_chars(std::string_view text, std::size_t from, std::size_t to) { return walk_chars(text, from, to); }

// Byte offset reached from `from` after `n` characters (clamped at the end).
std::size_t skip_chars(std::string_view text, std::size_t from, std::size_t n) {
  std::size_t i = from;
  while (n > 0 && i < text.size()) {
    // Both conditions matter: n keeps the jump from passing the wanted character, the size keeps
    // the read inside the text. For n = 9 in ten ASCII letters, one word and one single step give
    // offset 9.
    if (n >= 8 && text.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & kHighBits) == 0) {
        i += 8;
        n -= 8;
        continue;
      }
    }
    i += char_size(text, i);
    --n;
  }
  return i;
}

// Byte range [begin, end) of `count` characters from 1-based `pos`.
std::pair<std::size_t, std::size_t> char_range(std::string_view text, std::int64_t pos, std::int64_t count) {
  // Raising the position does not shorten the count: position -2 with count 3 still takes the
  // first three characters. A position past the end gives an empty range at the text's size, which
  // substr accepts.
  if (pos < 1) pos = 1;
  if (count < 0) count = 0;
  std::size_t begin = skip_chars(text, 0, static_cast<std::size_t>(pos - 1));
  std::size_t end = skip_chars(text, begin, static_cast<std::size_t>(count));
  return {begin, end};
}

// Works byte by byte, which is enough for filters that keep ASCII alone: bytes of longer
// characters are all 0x80 or above, so such characters drop out whole.
template <class Keep>
std::string filter_bytes(std::string_view text, Keep keep) {
  std::string out;
  for (char c : text)
    if (keep(static_cast<unsigned char>(c))) out += c;
  return out;
}

// In a word of eight ASCII bytes, 0x20 at each byte from `first` to `last`
// and 0 elsewhere: for the Latin letters, the bit their two cases differ in.
// Each byte plus less than 0x80 stays below 0x100, so no sum carries into
// the next byte.
constexpr std::uint64_t case_bits(std::uint64_t word, unsigned char first, unsigned char last) {
  // The first sum sets a byte's high bit when the byte is at least `first`, the second when it is
  // past `last`. For 'a' to 'z', 'k' (0x6B) gives 0x8A and 0x70, so its high bit survives and
  // moves down to 0x20; '{' (0x7B) gives 0x80 in the second sum and is left out.
  const std::uint64_t from_first = word + kEveryByte * (0x80u - first);
  const std::uint64_t past_last = word + kEveryByte * (0x80u - last - 1u);
  return (from_first & ~past_last & kHighBits) >> 2;
}

// `map` for every character; ASCII letters from `first` to `last` (the ones
// `map` changes among ASCII) change case eight bytes at a time.
template <class Map>
std::string map_chars(std::string_view text, Map map, unsigned char first, unsigned char last) {
  std::string out;
  // Only a first estimate: a mapped character may take more or fewer bytes than its source, and
  // the string grows when needed.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & kHighBits) == 0) {
        word ^= case_bits(word, first, last);
        // The change is made within each byte, so writing the word back keeps the text's order on
        // any byte order.
        out.append(reinterpret_cast<const char*>(&word), 8);
        i += 8;
        continue;
      }
    }
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(map(b));
      ++i;
      continue;
    }
    std::size_t size = 0;
    // The byte is 0x80 or above here, so a size of 1 can only mean ill-formed. Its decoded value
    // is U+FFFD, which would be written as three bytes and change the text.
    std::uint32_t cp = decode_char(text, i, &size);
    if (size == 1) {
      out += text[i];  // an ill-formed byte goes through as it is
    } else {
      append_char(out, map(cp));
    }
    i += size;
  }
  return out;
}

}  // namespace

// The result is at least 1 even for a stray or cut-off sequence, so loops that add it are sure to
// advance. The bytes left are checked before any byte after the first is read.
std::size_t char_size(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  unsigned char b = byte(0);
  if (b < 0x80) return 1;
  std::size_t left = text.size() - at;
  // C0 and C1 are not accepted as first bytes, since they could only spell code points below 0x80
  // in overlong form. They end at the final return, as do stray continuation bytes and F5 to FF.
  if (b >= 0xC2 && b <= 0xDF) return left >= 2 && is_continuation(byte(1)) ? 2 : 1;
  if (b >= 0xE0 && b <= 0xEF) {
    if (left < 3) return 1;
    // E0 and ED narrow the second byte: no overlong forms, no surrogates.
    unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
    unsigned char high = b == 0xED ? 0x9F : 0xBF;
    return byte(1) >= low && byte(1) <= high && is_continuation(byte(2)) ? 3 : 1;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 4) return 1;
    // After F0 a second byte below 0x90 would spell a code point under U+10000; after F4 one above
    // 0x8F would pass U+10FFFF.
    unsigned char low = b == 0xF0 ? 0x90 : 0x80;
    unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
    return byte(1) >= low && byte(1) <= high && is_continuation(byte(2)) && is_continuation(byte(3)) ? 4 : 1;
  }
  return 1;
}

bool well_formed(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (n - i >= 8) {
      // A word at a time: the ASCII bytes of a word are passed together,
      // up to the first that is not ASCII, which begins a character of
      // more bytes or is ill-formed.
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      const std::uint64_t high = word & kHighBits;
      if (high == 0) {
        i += 8;
        continue;
      }
      // Turns the first marked bit into a byte index in memory order. On a little-endian machine,
      // a word whose third byte is the first non-ASCII one has its lowest mark at bit 23, and 23 /
      // 8 = 2.
      if constexpr (std::endian::native == std::endian::little)
        i += static_cast<std::size_t>(std::countr_zero(high)) / 8;
      else
        i += static_cast<std::size_t>(std::countl_zero(high)) / 8;
    } else if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    // The byte at i is not ASCII on either path here, so a size of 1 means ill-formed. char_size
    // gets the whole text, so a character may run past the end of the word just read.
    const std::size_t size = char_size(text, i);
    if (size == 1) return false;
    i += size;
  }
  return true;
}

std::uint32_t decode_char(std::string_view text, std::size_t at, std::size_t* size) {
  std::size_t n = char_size(text, at);
  *size = n;
  auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + k])); };
  // char_size has already checked ranges and continuation bytes, so the payload bits need only be
  // joined: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
  switch (n) {
    case 1:
      return byte(0) < 0x80 ? byte(0) : 0xFFFD;
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

void append_char(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Surrogates have no UTF-8 form; writing one would produce bytes that char_size then reads as
    // three ill-formed characters.
    if (cp >= 0xD800 && cp <= 0xDFFF) return;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t byte_offset(std::string_view text, std::int64_t pos) {
  // Besides clamping, this keeps pos - 1 from going negative and turning into a huge unsigned
  // count.
  if (pos <= 1) return 0;
  return skip_chars(text, 0, static_cast<std::size_t>(pos - 1));
}

std::size_t length(std::string_view text) { return count_chars(text, 0, text.size()); }

int byte_at(std::string_view text, std::int64_t byte_pos) {
  // The lower bound is tested first, so the conversion to unsigned cannot turn a negative position
  // into a large one. A result of 0 may also be a zero byte inside the text.
  if (byte_pos < 1 || static_cast<std::uint64_t>(byte_pos) > text.size()) return 0;
  return static_cast<unsigned char>(text[static_cast<std::size_t>(byte_pos - 1)]);
}

std::string char_at(std::string_view text, std::int64_t pos) {
  if (pos < 1) return {};
  std::size_t at = skip_chars(text, 0, static_cast<std::size_t>(pos - 1));
  if (at >= text.size()) return {};
  return std::string(text.substr(at, char_size(text, at)));
}

std::uint32_t ord(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t size = 0;
  return decode_char(text, 0, &size);
}

std::string chr(std::int64_t code_point) {
  std::string out;
  // The range is tested on all 64 bits before narrowing; otherwise 0x100000041 would become 'A'.
  // Zero is refused here because append_char would write it, while surrogates are left to
  // append_char.
  if (code_point > 0 && code_point <= 0x10FFFF) append_char(out, static_cast<std::uint32_t>(code_point));
  return out;
}

std::string copy(std::string_view text, std::int64_t pos, std::int64_t count) {
  auto [begin, end] = char_range(text, pos, count);
  return std::string(text.substr(begin, end - begin));
}

std::string erase(std::string_view text, std::int64_t pos, std::int64_t count) {
  auto [begin, end] = char_range(text, pos, count);
  std::string out;
  out.reserve(text.size() - (end - begin));
  out.append(text.substr(0, begin));
  out.append(text.substr(end));
  return out;
}

std::string insert(std::string_view piece, std::string_view text, std::int64_t pos) {
  std::size_t at = byte_offset(text, pos);
  std::string out;
  out.reserve(text.size() + piece.size());
  out.append(text.substr(0, at));
  out.append(piece);
  out.append(text.substr(at));
  return out;
}

std::size_t pos(std::string_view sub, std::string_view text) { return pos_from(sub, text, 0); }

std::size_t pos_from(std::string_view sub, std::string_view text, std::int64_t start) {
  if (sub.empty()) return 0;
  if (start < 0) start = 0;
  std::size_t from = skip_chars(text, 0, static_cast<std::size_t>(start));
  std::size_t found = first_occurrence(text, sub, from);
  if (found == std::string_view::npos) return 0;
  // The search answers in bytes, so only the stretch from `from` to the match is counted. Seeking
  // "b" in "éb b" with start 2 gives from = 3 and found = 4, hence 2 + 1 + 1 = 4.
  return static_cast<std::size_t>(start) + count_chars(text, from, found) + 1;
}

std::size_t last_pos(std::string_view sub, std::string_view text) {
  if (sub.empty()) return 0;
  std::size_t found = text.rfind(sub);
  if (found == std::string_view::npos) return 0;
  return count_chars(text, 0, found) + 1;
}

std::size_t count(std::string_view sub, std::string_view text) {
  if (sub.empty()) return 0;
  std::size_t n = 0;
  Occurrences occurrences(text, sub);
  std::size_t found = occurrences.next(0);
  while (found != std::string_view::npos) {
    ++n;
    // Overlapping occurrences count: go on from the next character.
    found = occurrences.next(found + char_size(text, found));
  }
  return n;
}

std::string replace(std::string_view text, std::string_view sub, std::string_view with) {
  std::size_t found = first_occurrence(text, sub);
  if (found == std::string_view::npos) return std::string(text);
  std::string out;
  // Cannot wrap below zero, because `sub` was found within the text.
  out.reserve(text.size() - sub.size() + with.size());
  out.append(text.substr(0, found));
  out.append(with);
  out.append(text.substr(found + sub.size()));
  return out;
}

std::string replace_all(std::string_view text, std::string_view sub, std::string_view with) {
  // An empty `sub` would not move `done` past its own match, so the loop could not make progress.
  if (sub.empty()) return std::string(text);
  std::string out;
  std::size_t done = 0;
  Occurrences occurrences(text, sub);
  std::size_t found = occurrences.next(0);
  while (found != std::string_view::npos) {
    out.append(text.substr(done, found - done));
    out.append(with);
    // `done` is the end of the source text already dealt with, and the next search starts there.
    // Replacing "aa" by "b" in "aaa" writes "b", sets done to 2, finds no more and appends the
    // last "a", giving "ba".
    done = found + sub.size();
    found = occurrences.next(done);
  }
  out.append(text.substr(done));
  return out;
}

std::uint32_t upper_char(std::uint32_t cp) {
  if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
  return map_case(kToUpper, cp);
}

std::uint32_t lower_char(std::uint32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  return map_case(kToLower, cp);
}

// The range passed must hold exactly the ASCII letters the mapping function changes; otherwise a
// letter's result would depend on whether it fell in a full word or in the byte-wise steps.
std::string upper(std::string_view text) { return map_chars(text, upper_char, 'a', 'z'); }

std::string lower(std::string_view text) { return map_chars(text, lower_char, 'A', 'Z'); }

std::string digits(std::string_view text) {
  return filter_bytes(text, [](unsigned char c) { return c >= '0' && c <= '9'; });
}

std::string letters(std::string_view text) {
  return filter_bytes(text, [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

std::string letters_digits(std::string_view text) {
  return filter_bytes(text, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

std::string repeat(std::string_view text, std::int64_t count) {
  if (count <= 0 || text.empty()) return {};
  // Dividing the limit avoids the overflow that size times count could suffer, and the empty text,
  // a division by zero, has already returned. A three-byte text may be repeated 357913941 times at
  // most.
  if (static_cast<std::uint64_t>(count) > kMaxRepeatBytes / text.size())
    throw RuntimeError("repeating a text " + std::to_string(count) + " times would make it longer than 1 GiB");
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) out.append(text);
  return out;
}

// The result is a view into the caller's bytes, valid only as long as they are.
std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_space(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && is_space(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

NumberPrefix read_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(static_cast<unsigned char>(text[i]))) ++i;
  // The sign is taken off here because from_chars accepts no '+', and put back on the final value,
  // so "-0" yields negative zero.
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  // from_chars takes a sign of its own; after ours a second one ends the number.
  if (first == last || *first == '+' || *first == '-') return {};

  double value = 0.0;
  std::from_chars_result result{first, std::errc::invalid_argument};
  // from_chars in hex format does not take the "0x" prefix, so it must be recognised and stepped
  // over here.
  bool hex = last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X');
  if (hex) {
    // strtod wants a hexadecimal digit after "0x" (before or after the point);
    // without one it reads the 0 alone.
    const char* digits_first = first + 2;
    auto is_hex_digit = [&](const char* p) { return p < last && std::isxdigit(static_cast<unsigned char>(*p)); };
    if (is_hex_digit(digits_first) || (digits_first < last && *digits_first == '.' && is_hex_digit(digits_first + 1))) {
      result = std::from_chars(digits_first, last, value, std::chars_format::hex);
    } else {
      // For "0xg" the number is the 0 alone: value stays 0.0 and reading stops before the 'x'.
      result = {first + 1, std::errc{}};
    }
  } else {
    result = std::from_chars(first, last, value, std::chars_format::general);
  }
  if (result.ec == std::errc::invalid_argument) return {};
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: let strtod say which, in the "C" locale.
    std::string span(first, result.ptr);
    // from_chars leaves value unset when out of range, so strtod_l supplies infinity for 1e999 and
    // zero or a tiny value for an underflow. The span is copied to end in a null byte, and starts
    // at `first` so that a hexadecimal number keeps its "0x". If no locale can be made, the value
    // is 0.
    locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    value = c_locale ? strtod_l(span.c_str(), nullptr, c_locale) : 0.0;
    if (c_locale) freelocale(c_locale);
  }
  // Counted from the text's beginning, so white space and sign are included: "  -12x" gives -12
  // and length 5.
  return {negative ? -value : value, static_cast<std::size_t>(result.ptr - text.data())};
}

std::string format(double value, std::int64_t total, std::int64_t decimals) {
  total = std::clamp<std::int64_t>(total, 0, 4096);
  // This limit also bounds the buffer below: 309 + 1 + 1 + 340 = 651 characters fit in 700, so
  // to_chars cannot run out of room and its error code is not examined.
  decimals = std::clamp<std::int64_t>(decimals, 0, 340);
  std::string digits_text;
  if (std::isnan(value)) {
    digits_text = "nan";
  } else if (std::isinf(value)) {
    digits_text = value < 0 ? "-inf" : "inf";
  } else {
    // 309 integer digits, a sign, a point and the decimals at most.
    std::array<char, 700> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                static_cast<int>(decimals));
    digits_text.assign(buffer.data(), result.ptr);
  }
  // The width is a minimum: a longer number is kept whole. The digits are ASCII, so bytes and
  // characters count the same.
  if (digits_text.size() < static_cast<std::size_t>(total))
    digits_text.insert(0, static_cast<std::size_t>(total) - digits_text.size(), ' ');
  return digits_text;
}

Utf8Index::Utf8Index(std::string_view text) : text_(text) {
  std::size_t ascii_prefix = 0;
  for (std::uint64_t word; text.size() - ascii_prefix >= 8; ascii_prefix += 8) {
    std::memcpy(&word, text.data() + ascii_prefix, 8);
    if ((word & kHighBits) != 0) break;
  }
  while (ascii_prefix < text.size() && static_cast<unsigned char>(text[ascii_prefix]) < 0x80) ++ascii_prefix;
  // In a pure ASCII text position and offset differ by one, so no checkpoints are stored and the
  // lookups take a direct path.
  if (ascii_prefix == text.size()) {
    length_ = text.size();
    return;
  }
  ascii_ = false;
  // A text has no more characters than bytes, so this room is enough for every checkpoint without
  // growing.
  checkpoints_.reserve(text.size() / kStride + 1);
  for (std::size_t at = 0; at < text.size(); at += char_size(text, at)) {
    if (length_ % kStride == 0) checkpoints_.push_back(at);
    ++length_;
  }
}

std::size_t Utf8Index::offset(std::int64_t pos) const {
  if (pos <= 1) return 0;
  std::size_t index = static_cast<std::size_t>(pos - 1);
  // Also covers the empty text, and guarantees that the checkpoint looked up below exists.
  if (index >= length_) return text_.size();
  if (ascii_) return index;
  std::size_t checkpoint = index / kStride;
  // At most 15 characters are walked. Position 40 has index 39, so the walk starts at checkpoint
  // 2, character 33, and skips 39 - 32 = 7.
  return skip_chars(text_, checkpoints_[checkpoint], index - checkpoint * kStride);
}

std::size_t Utf8Index::position_of(std::size_t offset) const {
  if (offset >= text_.size()) return length_ + 1;
  if (ascii_) return offset + 1;
  // The last checkpoint at or before the offset, then a short walk.
  auto it = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset);
  // The first checkpoint is offset 0, so upper_bound never returns the beginning and the
  // subtraction cannot wrap.
  std::size_t checkpoint = static_cast<std::size_t>(it - checkpoints_.begin()) - 1;
  std::size_t i = checkpoints_[checkpoint];
  std::size_t pos = checkpoint * kStride + 1;
  while (true) {
    std::size_t next = i + char_size(text_, i);
    // The character that ends past the offset holds it, even when the offset falls in its middle.
    // The offset is below the text's size here, so the loop finds one.
    if (next > offset) return pos;
    i = next;
    ++pos;
  }
}

std::string_view Utf8Index::char_at(std::int64_t pos) const {
  // Tested before offset(), which would read a position below 1 as the first character.
  if (pos < 1 || static_cast<std::uint64_t>(pos) > length_) return {};
  std::size_t at = offset(pos);
  return text_.substr(at, ascii_ ? 1 : char_size(text_, at));
}

std::string_view Utf8Index::copy(std::int64_t pos, std::int64_t count) const {
  if (pos < 1) pos = 1;
  if (count < 0) count = 0;
  if (static_cast<std::uint64_t>(pos) > length_) return {};
  std::size_t begin = offset(pos);
  // Comparing the count first keeps pos + count from overflowing for a huge count. Since pos is at
  // least 1, a count of the full length reaches the end from anywhere.
  std::size_t end = count >= static_cast<std::int64_t>(length_) ? text_.size() : offset(pos + count);
  return text_.substr(begin, end - begin);
}

std::size_t Utf8Walk::position_at(std::size_t offset) {
  const std::size_t to = std::min(offset, text_.size());
  position_ += walk_chars(text_, at_, to);
  // When the offset lies inside a character, at_ has moved past it to the next start, and
  // position_ has moved with it, so later questions still work. In "éa", offset 1 gives 0 and
  // offset 2 then gives 2.
  return at_ == to ? position_ : 0;
}

}  // namespace rt::text

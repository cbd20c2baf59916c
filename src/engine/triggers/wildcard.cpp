#include "engine/triggers/wildcard.h"

#include <algorithm>
#include <string>

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace engine {

namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
// Ill-formed bytes become characters past Unicode, so that two different
// ones never compare equal and none equals a real character.
constexpr std::uint32_t kIllFormedBase = 0x110000;

// Appends the characters of the text and, when asked, their byte offsets.
void decode(std::string_view text, std::vector<std::uint32_t>& chars, std::vector<std::size_t>* offsets) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (offsets) offsets->push_back(at);
    if (byte < 0x80) {
      chars.push_back(byte);
      ++at;
      continue;
    }
    std::size_t size = 0;
    const std::uint32_t code_point = rt::text::decode_char(text, at, &size);
    chars.push_back(size == 1 ? kIllFormedBase + byte : code_point);
    at += size;
  }
  if (offsets) offsets->push_back(text.size());
}

std::uint32_t lower(std::uint32_t c) { return c >= kIllFormedBase ? c : rt::text::lower_char(c); }

}  // namespace

// ---- WildcardText ----

WildcardText::WildcardText(std::string_view text) : text_(text) {
  chars_.reserve(text.size());
  offsets_.reserve(text.size() + 1);
  decode(text, chars_, &offsets_);
}

const std::vector<std::uint32_t>& WildcardText::chars(bool case_sensitive) const {
  if (case_sensitive) return chars_;
  if (!lowered_made_) {
    lowered_.reserve(chars_.size());
    for (std::uint32_t c : chars_) lowered_.push_back(lower(c));
    lowered_made_ = true;
  }
  return lowered_;
}

std::string_view WildcardText::slice(std::size_t first, std::size_t last) const {
  return text_.substr(offsets_[first], offsets_[last] - offsets_[first]);
}

// ---- WildcardComparer ----

std::size_t WildcardComparer::find(const std::vector<std::uint32_t>& text, std::size_t from, std::size_t first,
                                   std::size_t last) {
  // Knuth-Morris-Pratt: a pattern from a user never makes the search quadratic.
  const std::size_t size = last - first;
  const std::uint32_t* piece = pattern_.data() + first;
  failure_.assign(size, 0);
  for (std::size_t i = 1, k = 0; i < size; ++i) {
    while (k > 0 && piece[i] != piece[k]) k = failure_[k - 1];
    if (piece[i] == piece[k]) ++k;
    failure_[i] = k;
  }
  std::size_t matched = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (matched == 0) {
      // Most characters do not even start the piece.
      i = static_cast<std::size_t>(std::find(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), piece[0]) -
                                   text.begin());
      if (i == text.size()) break;
    }
    while (matched > 0 && text[i] != piece[matched]) matched = failure_[matched - 1];
    if (text[i] == piece[matched]) ++matched;
    if (matched == size) return i + 1 - size;
  }
  return kNotFound;
}

void WildcardComparer::compare(const WildcardText& text, std::string_view pattern, bool case_sensitive,
                               bool allow_empty_wildcard, WildcardFit& fit) {
  fit.success = false;
  fit.captures.clear();

  // Escapes and stars: the character after a backslash is taken as it is,
  // so an escaped star is a literal one and is not counted.
  std::vector<std::uint32_t>& decoded = pattern_;
  decoded.clear();
  stars_.clear();
  std::vector<std::uint32_t>& raw = raw_;
  raw.clear();
  decode(pattern, raw, nullptr);
  for (std::size_t r = 0; r < raw.size(); ++r) {
    if (raw[r] == '\\') {
      if (++r < raw.size()) decoded.push_back(raw[r]);
      continue;
    }
    if (raw[r] == '*') stars_.push_back(decoded.size());
    decoded.push_back(raw[r]);
  }
  if (!case_sensitive)
    for (std::uint32_t& c : decoded) c = lower(c);
  const std::vector<std::uint32_t>& chars = text.chars(case_sensitive);
  const std::size_t length = chars.size();

  if (stars_.empty()) {
    fit.success = decoded == chars;
    return;
  }

  // Pieces: [0, stars_[0]), then between each star and the next (or the end).
  stars_.push_back(decoded.size());
  // Nothing is found in an empty text, not even an empty first piece.
  if (length == 0) return;
  const std::size_t first_piece = stars_[0];
  for (std::size_t i = 0; i < first_piece; ++i)
    if (i >= length || chars[i] != decoded[i]) return;
  std::size_t end = first_piece;  // characters taken so far

  const std::size_t star_count = stars_.size() - 1;
  fit.captures.reserve(star_count);
  for (std::size_t k = 1; k <= star_count; ++k) {
    const std::size_t first = stars_[k - 1] + 1;
    const std::size_t last = stars_[k];
    std::size_t found = length;  // an empty piece stands past the end
    if (first < last) {
      found = find(chars, end, first, last);
      if (found == kNotFound) {
        fit.captures.clear();
        return;
      }
    }
    if (found == end && !allow_empty_wildcard) {
      fit.captures.clear();
      return;
    }
    fit.captures.push_back(text.slice(end, found));
    end = found + (last - first);
  }
  // A literal last piece, at its first occurrence, must end the text.
  if (stars_[star_count - 1] + 1 < stars_[star_count] && end != length) {
    fit.captures.clear();
    return;
  }
  fit.success = true;
}

// ---- The wildcard map ----

rt::Handle make_wildcard_map(rt::Runtime& runtime, std::string_view text, const WildcardFit& fit) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle map = maps.create();
  if (!fit.success) {
    maps.set(map, "success", false);
    return map;
  }
  for (std::size_t j = 0; j < fit.captures.size(); ++j) maps.set(map, static_cast<double>(j), fit.captures[j]);
  maps.set(map, "success", true);
  maps.set(map, "message", text);
  maps.set(map, "wildcardcount", static_cast<double>(fit.captures.size()));
  return map;
}

rt::Handle scr_message_compare(rt::Runtime& runtime, std::string_view text, std::string_view pattern,
                               bool case_sensitive, bool allow_empty_wildcard) {
  const WildcardText prepared(text);
  WildcardComparer comparer;
  WildcardFit fit;
  comparer.compare(prepared, pattern, case_sensitive, allow_empty_wildcard, fit);
  return make_wildcard_map(runtime, text, fit);
}

}  // namespace engine

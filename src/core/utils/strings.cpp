#include "core/utils/strings.h"

#include <algorithm>
#include <vector>

#include "runtime/text/text.h"

namespace core {

namespace {

// Byte offsets of every character start, plus the end: entry i is where
// character i + 1 begins, so positions and offsets map both ways in O(1)
// or O(log n).
std::vector<std::size_t> char_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  starts.reserve(text.size() + 1);
  for (std::size_t at = 0; at < text.size(); at += rt::text::char_size(text, at)) starts.push_back(at);
  starts.push_back(text.size());
  return starts;
}

bool is_start(const std::vector<std::size_t>& starts, std::size_t offset, std::size_t* index) {
  auto it = std::lower_bound(starts.begin(), starts.end(), offset);
  if (it == starts.end() || *it != offset) return false;
  *index = static_cast<std::size_t>(it - starts.begin());
  return true;
}

// Character-aligned occurrences of `sought` in `text`: each match starts and
// ends on a character boundary, so an ill-formed byte never matches half of a
// character. Calls found(first_char_index, end_char_index) for each match,
// searching again from the character after the match's first character
// (overlapping) or after the match (not overlapping); stops when found
// returns false.
template <class Found>
void each_occurrence(std::string_view text, const std::vector<std::size_t>& starts, std::string_view sought,
                     std::size_t from_char, bool overlapping, Found&& found) {
  if (sought.empty()) return;
  std::size_t from = from_char < starts.size() ? starts[from_char] : text.size();
  while (from < text.size()) {
    std::size_t at = text.find(sought, from);
    if (at == std::string_view::npos) return;
    std::size_t first = 0;
    std::size_t end = 0;
    if (!is_start(starts, at, &first) || !is_start(starts, at + sought.size(), &end)) {
      from = at + 1;
      continue;
    }
    if (!found(first, end)) return;
    from = overlapping ? starts[first + 1] : starts[end];
  }
}

}  // namespace

std::int64_t scr_position_insensitive(std::string_view sought, std::string_view text, std::int64_t start) {
  if (start < 0) return 0;
  const std::string folded = rt::text::upper(text);
  const std::vector<std::size_t> starts = char_starts(folded);
  const std::size_t length = starts.size() - 1;
  if (sought.empty()) return static_cast<std::uint64_t>(start) < length ? start + 1 : 0;
  if (static_cast<std::uint64_t>(start) >= length) return 0;
  std::int64_t result = 0;
  each_occurrence(folded, starts, rt::text::upper(sought), static_cast<std::size_t>(start), false,
                  [&](std::size_t first, std::size_t) {
                    result = static_cast<std::int64_t>(first) + 1;
                    return false;
                  });
  return result;
}

std::int64_t scr_count_insensitive(std::string_view sought, std::string_view text) {
  const std::string folded = rt::text::upper(text);
  if (sought.empty()) return static_cast<std::int64_t>(folded.size());
  const std::vector<std::size_t> starts = char_starts(folded);
  std::int64_t count = 0;
  each_occurrence(folded, starts, rt::text::upper(sought), 0, true, [&](std::size_t, std::size_t) {
    ++count;
    return true;
  });
  return count;
}

namespace {

// Replaces the first or every occurrence found in the folded text, copying
// the original text's characters (whose byte lengths may differ from the
// folded ones) around them.
std::string replace_folded(std::string_view text, std::string_view sought, std::string_view with, bool all) {
  if (sought.empty()) return std::string(text);
  const std::string folded = rt::text::upper(text);
  const std::vector<std::size_t> folded_starts = char_starts(folded);
  const std::vector<std::size_t> starts = char_starts(text);
  std::string out;
  std::size_t copied = 0;  // characters of the original copied or replaced so far
  bool replaced = false;
  each_occurrence(folded, folded_starts, rt::text::upper(sought), 0, false,
                  [&](std::size_t first, std::size_t end) {
                    out.append(text.substr(starts[copied], starts[first] - starts[copied]));
                    out.append(with);
                    copied = end;
                    replaced = true;
                    return all;
                  });
  if (!replaced) return std::string(text);
  out.append(text.substr(starts[copied]));
  return out;
}

}  // namespace

std::string scr_replace_insensitive(std::string_view text, std::string_view sought, std::string_view with) {
  return replace_folded(text, sought, with, false);
}

std::string scr_replace_all_insensitive(std::string_view text, std::string_view sought,
                                        std::string_view with) {
  return replace_folded(text, sought, with, true);
}

rt::Value SplitString(std::string_view text, std::string_view delimiter) {
  const bool one_char = !delimiter.empty() && rt::text::char_size(delimiter, 0) == delimiter.size();
  rt::Array pieces;
  std::string piece;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = rt::text::char_size(text, at);
    const std::string_view c = text.substr(at, size);
    if (one_char && c == delimiter) {
      if (!piece.empty()) pieces.emplace_back(std::move(piece));
      piece.clear();
    } else {
      piece.append(c);
    }
    at += size;
  }
  if (!piece.empty()) pieces.emplace_back(std::move(piece));
  if (pieces.empty()) return rt::Value();
  return rt::Value::array(std::move(pieces));
}

std::int64_t string_pos_count(std::string_view text, std::string_view substring, std::int64_t n) {
  if (n <= 0) return 0;
  const std::vector<std::size_t> starts = char_starts(text);
  std::int64_t seen = 0;
  std::int64_t result = 0;
  each_occurrence(text, starts, substring, 0, true, [&](std::size_t first, std::size_t) {
    if (++seen < n) return true;
    result = static_cast<std::int64_t>(first) + 1;
    return false;
  });
  return result;
}

std::int64_t string_pos_count(std::string_view text, std::string_view substring, const rt::Value& n) {
  if (!n.is_number()) return 0;
  const double count = n.real();
  if (!(count >= 1)) return 0;  // NaN too
  if (count > 9.0e18) return 0;
  return string_pos_count(text, substring, static_cast<std::int64_t>(count));
}

rt::Value string_all_pos(std::string_view text, std::string_view substring) {
  rt::Array positions;
  const std::vector<std::size_t> starts = char_starts(text);
  each_occurrence(text, starts, substring, 0, true, [&](std::size_t first, std::size_t) {
    positions.emplace_back(static_cast<double>(first + 1));
    return true;
  });
  if (positions.empty()) positions.emplace_back(0);
  return rt::Value::array(std::move(positions));
}

}  // namespace core

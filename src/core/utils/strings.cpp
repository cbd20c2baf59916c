#include "core/utils/strings.h"


#include "runtime/text/text.h"
#include "runtime/text/text_search.h"

namespace core {

namespace {

using rt::text::Utf8Index;

// Character-aligned occurrences of `sought` in the indexed text: each match
// starts and ends on a character boundary, so an ill-formed byte never
// matches half of a character. Calls found(first, end) with the positions of
// the match's first character and of the character after it, searching
// again from the character after the match's first character (overlapping)
// or after the match (not overlapping); stops when found returns false.
// Linear in the text's length whatever the two texts hold: a viewer's text
// may be either.
template <class Found>
void each_occurrence(const Utf8Index& index, std::string_view sought, std::size_t from_position, bool overlapping,
                     Found&& found) {
  if (sought.empty()) return;
  const std::string_view text = index.text();
  rt::text::Occurrences occurrences(text, sought);
  // Starts and ends of matches both come in ascending order.
  rt::text::Utf8Walk starts(text);
  rt::text::Utf8Walk ends(text);
  std::size_t from = index.offset(static_cast<std::int64_t>(from_position));
  while (from < text.size()) {
    const std::size_t at = occurrences.next(from);
    if (at == std::string_view::npos) return;
    const std::size_t first = starts.position_at(at);
    const std::size_t end = first ? ends.position_at(at + sought.size()) : 0;
    if (!end) {
      from = at + 1;
      continue;
    }
    if (!found(first, end)) return;
    from = overlapping ? at + rt::text::char_size(text, at) : at + sought.size();
  }
}

}  // namespace

std::int64_t scr_position_insensitive(std::string_view sought, std::string_view text, std::int64_t start) {
  if (start < 0) return 0;
  const std::string folded = rt::text::upper(text);
  const Utf8Index index(folded);
  const std::size_t length = index.length();
  if (sought.empty()) return static_cast<std::uint64_t>(start) < length ? start + 1 : 0;
  if (static_cast<std::uint64_t>(start) >= length) return 0;
  std::int64_t result = 0;
  each_occurrence(index, rt::text::upper(sought), static_cast<std::size_t>(start) + 1, false,
                  [&](std::size_t first, std::size_t) {
                    result = static_cast<std::int64_t>(first);
                    return false;
                  });
  return result;
}

std::int64_t scr_count_insensitive(std::string_view sought, std::string_view text) {
  const std::string folded = rt::text::upper(text);
  if (sought.empty()) return static_cast<std::int64_t>(folded.size());
  const Utf8Index index(folded);
  std::int64_t count = 0;
  each_occurrence(index, rt::text::upper(sought), 1, true, [&](std::size_t, std::size_t) {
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
  const Utf8Index folded_index(folded);
  const Utf8Index index(text);
  std::string out;
  std::size_t copied = 0;  // byte offset in the original up to which it is copied or replaced
  bool replaced = false;
  each_occurrence(folded_index, rt::text::upper(sought), 1, false, [&](std::size_t first, std::size_t end) {
    const std::size_t begin = index.offset(static_cast<std::int64_t>(first));
    out.append(text.substr(copied, begin - copied));
    out.append(with);
    copied = index.offset(static_cast<std::int64_t>(end));
    replaced = true;
    return all;
  });
  if (!replaced) return std::string(text);
  out.append(text.substr(copied));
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
  const Utf8Index index(text);
  std::int64_t seen = 0;
  std::int64_t result = 0;
  each_occurrence(index, substring, 1, true, [&](std::size_t first, std::size_t) {
    if (++seen < n) return true;
    result = static_cast<std::int64_t>(first);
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
  const Utf8Index index(text);
  each_occurrence(index, substring, 1, true, [&](std::size_t first, std::size_t) {
    positions.emplace_back(static_cast<double>(first));
    return true;
  });
  if (positions.empty()) positions.emplace_back(0);
  return rt::Value::array(std::move(positions));
}

}  // namespace core

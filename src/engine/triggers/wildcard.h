// Wildcard message comparison: does a text (a chat message, a whisper, a
// reward name, an extension trigger name) fit a pattern a user wrote into a
// trigger, and what did its stars capture?
//
// A star stands for any run of characters, a backslash makes the next
// character literal (a trailing one is dropped). The comparison is one pass
// from left to right without backtracking: every literal piece is taken at
// its first occurrence after the previous one, the first piece must start
// the text and a literal last piece must end it. Letter case is ignored
// unless asked otherwise; a star may capture an empty text only when
// allowed. Time and memory are linear in the text and the pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace engine {

// A text prepared once for comparison with many patterns: its characters
// (code points; a byte that begins no well-formed UTF-8 sequence is a
// character of its own) and where each begins.
class WildcardText {
 public:
  // The text must outlive this.
  explicit WildcardText(std::string_view text);

  std::string_view text() const { return text_; }
  std::size_t length() const { return chars_.size(); }
  const std::vector<std::uint32_t>& chars(bool case_sensitive) const;
  // The bytes of characters [first, last).
  std::string_view slice(std::size_t first, std::size_t last) const;

 private:
  std::string_view text_;
  std::vector<std::uint32_t> chars_;
  mutable std::vector<std::uint32_t> lowered_;  // made on first use
  mutable bool lowered_made_ = false;
  std::vector<std::size_t> offsets_;  // byte offset of each character, then the size
};

// What a comparison found: on success the captures, one per star in
// pattern order, as views into the text.
struct WildcardFit {
  bool success = false;
  std::vector<std::string_view> captures;
};

// Compares texts with patterns, keeping its working space between calls.
class WildcardComparer {
 public:
  // Fills `fit` (its captures are cleared first).
  void compare(const WildcardText& text, std::string_view pattern, bool case_sensitive, bool allow_empty_wildcard,
               WildcardFit& fit);

 private:
  // The first occurrence of pattern_[first, last) in `text` at or after
  // character `from`, or npos.
  std::size_t find(const std::vector<std::uint32_t>& text, std::size_t from, std::size_t first, std::size_t last);

  std::vector<std::uint32_t> raw_;      // the pattern's characters as written
  std::vector<std::uint32_t> pattern_;  // without escapes, lower-cased when asked
  std::vector<std::size_t> stars_;
  std::vector<std::size_t> failure_;
};

// The wildcard map of a comparison: "success", and on success also
// "message" (the text as given), "wildcardcount" and the captures under the
// numbers 0, 1, ... (number keys, not digit texts). The caller owns it.
rt::Handle make_wildcard_map(rt::Runtime& runtime, std::string_view text, const WildcardFit& fit);

// `scr_message_compare`: compares and returns the new wildcard map.
rt::Handle scr_message_compare(rt::Runtime& runtime, std::string_view text, std::string_view pattern,
                               bool case_sensitive = false, bool allow_empty_wildcard = false);

}  // namespace engine

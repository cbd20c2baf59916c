// Where one text occurs in another, in time linear in the two lengths
// whatever they hold.
//
// A search that compares the sought text afresh at each place of the text
// (std::string_view::find, Horspool's, memmem's for short needles) costs the
// product of the lengths for a text such as "aaaa…" and a sought text such
// as "aa…ab", and one that is linear for a single search is quadratic again
// when restarted after each occurrence to count overlapping ones. This is
// the two-way search (Crochemore and Perrin): over a whole series of
// occurrences it compares at most about twice as many bytes as the text
// holds, it keeps no table, and memchr skips the windows that lack the
// sought text's rarest byte.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt::text {

class Occurrences {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  // An empty `sought` occurs nowhere. Both texts must outlive the object
  // and stay unchanged.
  Occurrences(std::string_view text, std::string_view sought);

  // The byte offset of the first occurrence that begins at or after `from`;
  // npos when none. A series of calls whose `from` goes forward (past the
  // occurrence found last, by one byte or by its whole length) reads the
  // text once; a call that goes back searches again from there.
  std::size_t next(std::size_t from);

 private:
  // The first occurrence at window_ or later, as the search goes.
  std::size_t search();

  std::string_view text_;
  std::string_view sought_;
  // The sought text is split before `split_`: the right part is matched
  // left to right first, then the left part right to left.
  std::size_t split_ = 0;
  // A shift that keeps every occurrence: the sought text's period when the
  // left part repeats within it, else one past the longer part.
  std::size_t shift_ = 1;
  bool periodic_ = false;
  // The byte of the sought text least likely to be common in a text, and
  // where it stands: windows without it there are skipped with memchr.
  std::size_t rare_at_ = 0;
  // The window (where an occurrence would begin) looked at next, and how
  // many of the sought text's first bytes are known to match there.
  std::size_t window_ = 0;
  std::size_t known_ = 0;
  // Calls with a `from` below this must search again.
  std::size_t valid_from_ = 0;
};

// The first occurrence at or after byte `from`; npos when none or when
// `sought` is empty.
std::size_t first_occurrence(std::string_view text, std::string_view sought, std::size_t from = 0);

}  // namespace rt::text

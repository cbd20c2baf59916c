// How the desktop's opener reads an address it is handed, and what of that
// reading a part given by someone else's text (an insert) decides.
//
// xdg-open on a desktop of no environment of its own (its generic path)
// reads a file address ("file:///…") into a path in this order: it cuts it
// at the first '#', lets echo decode it, cuts each line at its first '?',
// lets echo decode it again, makes each %XX the escape \xXX and hands the
// result to printf as its format, and lets echo decode the path once more.
// A plain path only goes through that last echo; any other address goes to
// the handler of its scheme as it is. echo stops at \c; printf stops at \c,
// at an escape it cannot read and at a directive it does not know. The
// openers of the other desktops (gio, kde-open) read a URL: its path ends
// at the first '?' or '#', its query at the first '#'.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace rt {

// The bytes of an address that came from someone else's text (an insert):
// [begin, end) of the address.
struct InsertedSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Whether an insert gives any of a ".." path segment, or the end before or
// after one, in any form the opener may decode (and once more, for a
// handler that decodes what it is given).
bool insert_brings_dot_dot(std::string_view url, std::span<const InsertedSpan> inserted);

// Whether the opener stops reading the address at something an insert
// gave, so that text written after it is not read as the path: a '#' or
// '?' (or a '#' in the query), a \c, an escape printf cannot read, a
// directive it does not know.
bool insert_ends_address(std::string_view url, std::span<const InsertedSpan> inserted);

}  // namespace rt

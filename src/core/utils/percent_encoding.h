// Percent-encoding of texts that go into URLs.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~")
// as %XX: for a query value or any text that must stay one piece.
std::string percent_encode(std::string_view text);

// Only the bytes that may never stand in a URL (controls, blanks, non-ASCII,
// quotes, angle brackets and the like) as %XX; the URL's own delimiters and
// existing escapes stay.
std::string percent_encode_unsafe(std::string_view text);

}  // namespace core

// Texts from outside (a client's name, a button id, a chat line) inside the
// lines of a log.
#pragma once

#include <string>
#include <string_view>

namespace core {

// The text as it may stand inside one line of a log: C0 controls, DEL, the
// line and paragraph separators (U+2028, U+2029) and the bidi controls
// (U+202A to U+202E, U+2066 to U+2069) become '?', so the text can neither
// begin a line of its own nor turn the rest of one around. Everything else,
// any other UTF-8 and any byte that is not UTF-8, stays as it is.
std::string log_safe(std::string_view text);

}  // namespace core

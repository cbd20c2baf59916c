// Texts from outside (a client's name, a button id, a chat line) inside the
// lines of a log.
#pragma once

#include <string>
#include <string_view>

namespace core {

// The text as it may stand inside one line of a log: each character the
// text's folding (core/utils/text_folding.h) breaks a line at or drops (C0
// and C1 controls, DEL, the line and paragraph separators, the bidi
// controls and the other invisible formatting characters) becomes '?', so
// the text can neither begin a line of its own nor turn the rest of one
// around, and the log shows that something stood there. Each byte that
// begins no well-formed UTF-8 character becomes U+FFFD; everything else
// stays as it is.
std::string log_safe(std::string_view text);

}  // namespace core

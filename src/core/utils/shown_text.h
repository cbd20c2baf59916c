// Texts someone else wrote (a shared button's triggers, an extension's deck
// or name) as a question shows them among the program's own words. Dialogs
// break lines at more than "\n" and the Unicode bidirectional algorithm
// lets a few invisible characters turn words around, so such a text could
// push the true lines out of sight or change what the question says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The characters that break a line or that are never drawn themselves:
// Break for the Unicode categories Cc (controls), Zl and Zp (the line and
// paragraph separators), Format for Cf (bidi embeddings, overrides,
// isolates and marks, zero-width characters, the soft hyphen and the
// rest). None for any other code point.
enum class LineControl : std::uint8_t { Break, Format };
std::optional<LineControl> line_control(std::uint32_t code_point);

// The text as one line: each run of breaks one space (none at its ends),
// format characters left out, each byte that begins no well-formed UTF-8
// character U+FFFD. Cut after `most_characters` of what is left, "..."
// marking the cut. Wrapped in a first-strong isolate (U+2068 ... U+2069),
// so a right-to-left name reads in its own direction and cannot move the
// words around it; the empty text when nothing is left to show.
std::string isolated_line(std::string_view text, std::size_t most_characters);

// A name or a short text someone else chose (a deck's or an extension's
// name, a line of an extension) as questions and messages show it: the
// isolated line of at most 64 characters.
std::string shown_name(std::string_view name);

}  // namespace core

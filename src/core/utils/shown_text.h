// Texts someone else wrote (a shared button's triggers, an extension's deck
// or name) as a question shows them among the program's own words: one line
// of the text's folding (core/utils/text_folding.h), set apart from the
// words around it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/utils/text_folding.h"

namespace core {

// The text as one line (folded_line: each run of breaks one space, none at
// its ends, dropped characters left out, each byte that begins no
// well-formed UTF-8 character U+FFFD), cut after `most_characters` of what
// is left, "..." marking the cut; a variation selector and a flag's tags
// count with the character before them. Wrapped in a first-strong isolate
// (U+2068 ... U+2069), so a right-to-left name reads in its own direction
// and cannot move the words around it; the empty text when nothing is left
// to show.
std::string isolated_line(std::string_view text, std::size_t most_characters);

// A name or a short text someone else chose (a deck's or an extension's
// name, a line of an extension) as questions and messages show it: the
// isolated line of at most 64 characters.
std::string shown_name(std::string_view name);

}  // namespace core

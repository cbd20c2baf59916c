// Working form of templates and date texts: one element per character, so
// positions count characters as the token language does. A byte that begins
// no well-formed UTF-8 sequence is kept as a character of its own and comes
// back unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/dates/date_reading.h"

namespace core::date_chars {

using Chars = std::u32string;
using CharsView = std::u32string_view;

Chars decode(std::string_view text);
std::string encode(CharsView chars);

// The 1-based position of the first `c` after position `after` (0: from
// the start); 0 when there is none.
std::size_t find_after(CharsView chars, char32_t c, std::size_t after);

// The character at a 1-based position; empty past the end.
CharsView char_at(CharsView chars, std::size_t pos);

// The first `width` characters, or all of them when there are fewer.
CharsView take(CharsView chars, std::size_t width);

// src_date_reverse_token on texts already in this form.
std::optional<DateParseState> reverse_token_chars(const rt::DateTime& clock, std::string_view token, CharsView text,
                                                  CharsView next, std::optional<DateParseState> state);

}  // namespace core::date_chars

// Searching, replacing and splitting texts. Positions count characters
// (UTF-8 code points) from 1; 0 means "not found".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace core {

// --- Case-insensitive search and replace -----------------------------------
// Both texts are upper-cased before comparing; the replace functions give
// back the text in its own case with the new text inserted as it is.

// The first occurrence that begins after the first `start` characters; a
// negative start finds nothing. An empty text sought is found at start + 1
// when that lies within the text.
std::int64_t scr_position_insensitive(std::string_view sought, std::string_view text, std::int64_t start);
// Occurrences, overlapping ones included ("aa" occurs three times in
// "AAAA"). An empty text sought counts once per byte of the folded text.
std::int64_t scr_count_insensitive(std::string_view sought, std::string_view text);
std::string scr_replace_insensitive(std::string_view text, std::string_view sought, std::string_view with);
// Left to right without overlap; the inserted text is not searched again.
std::string scr_replace_all_insensitive(std::string_view text, std::string_view sought,
                                        std::string_view with);

// The non-empty pieces between delimiters, as an array of texts; undefined
// when there is none. A delimiter of more than one character never matches.
rt::Value SplitString(std::string_view text, std::string_view delimiter);

// --- String positions (exact comparison) ------------------------------------

// The position of the n-th occurrence (overlapping ones counted), 0 when
// there are fewer or n is below 1.
std::int64_t string_pos_count(std::string_view text, std::string_view substring, std::int64_t n);
std::int64_t string_pos_count(std::string_view text, std::string_view substring, const rt::Value& n);
// Every occurrence's position in ascending order, or the single element 0.
rt::Value string_all_pos(std::string_view text, std::string_view substring);

}  // namespace core

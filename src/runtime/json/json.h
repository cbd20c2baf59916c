// JSON text to and from the runtime's map trees and the program's values.
//
// Text is written in the spaced form: "{ " and " }", "[ " and " ]", ": "
// between a key and its value, ", " between members ("{ }" and "[ ]" when
// empty). Reals are written with 32 significant digits, a whole number with
// ".0" ("2.0"); infinities as the texts "infinity" and "-infinity", NaN as
// "nan"; a 64-bit integer a real cannot hold exactly as the text
// "@i64@<hex digits>$i64$"; booleans as true and false; undefined and null as
// null. Text escapes are those of json-c (also "/" as "\/").
//
// Reading takes standard JSON and json-c's lenient forms (comments, single
// quotes, trailing commas, NaN and Infinity, ...); true and false read as the
// reals 1 and 0, null as the null value, numbers as reals, the 64-bit text
// form as a 64-bit integer. A byte-order mark and surrounding white space are
// ignored, and text after a complete top-level value is ignored as json-c
// does. Nesting deeper than kMaxDepth levels is refused, and so is a text
// holding more values (objects, arrays and scalars, the top level included)
// than the reader's caller allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace rt::json {

constexpr int kMaxDepth = 512;
constexpr std::size_t kAnyNumberOfValues = SIZE_MAX;

// --- Map trees ------------------------------------------------------------------

// A new map owned by the caller, or kNoHandle when the text cannot be read
// (nothing is left behind then). Objects become maps, arrays lists; every map
// or list inside another is marked as nested, so destroying the root frees
// the tree. Members keep the text's order.
//
// A text that is not a JSON object becomes a map with the single member
// "default": a text whose first and last characters are "[" and "]" is read
// as `{"default": <text>}` (so the array becomes a nested list), any other
// as `{"default": "<text>"}` (so a plain word becomes that text, while broken
// JSON with double quotes in it stays unreadable). kNoHandle comes only when
// that fails too. Nesting deeper than kMaxDepth, or more than `max_values`
// values, is refused outright.
Handle decode(Runtime& runtime, std::string_view text, std::size_t max_values = kAnyNumberOfValues);
// The same for a reader that takes only an object: any other text is
// kNoHandle, never wrapped (which would cost a copy of a large text).
Handle decode_object(Runtime& runtime, std::string_view text, std::size_t max_values = kAnyNumberOfValues);
// Whether the beginning of a text already shows that decode_object refuses
// the whole of it, whatever follows: a reader can tell a large damaged file
// from its first bytes. false when the beginning tells nothing yet.
bool object_refused_by_start(std::string_view start);

// The text of a map tree or list tree. A value marked as a nested map or list
// is written as an object or array (null when that container no longer
// exists); an unmarked handle is just a number. Members in the map's own
// order; keys that are not texts in their text form. An unknown root handle,
// or nesting deeper than kMaxDepth (a container that holds itself), is a
// RuntimeError.
std::string encode_map(Runtime& runtime, Handle map);
std::string encode_list(Runtime& runtime, Handle list);
// The same texts appended to `out`, for writers that build one large text.
// An unknown root appends nothing; an error further in leaves the text
// written up to it.
void encode_map_into(Runtime& runtime, Handle map, std::string& out);
void encode_list_into(Runtime& runtime, Handle list, std::string& out);

// --- Values ----------------------------------------------------------------------------

// The text of any value: structs as objects (members in order), arrays as
// arrays, numbers, texts, booleans, undefined and null as above. Nesting
// deeper than kMaxDepth (a struct that holds itself) is a RuntimeError.
std::string encode_value(const Value& value);
void encode_value_into(const Value& value, std::string& out);
// A text quoted and escaped as encode_value writes it, appended to `out`.
void encode_text_into(std::string_view text, std::string& out);

// The value of a JSON text: objects become structs and arrays arrays, of
// whatever kind the top level is. Empty when the text cannot be read or
// holds more than `max_values` values.
std::optional<Value> decode_value(std::string_view text, std::size_t max_values = kAnyNumberOfValues);

}  // namespace rt::json

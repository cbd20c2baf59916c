// The texts of the variable viewer's rows: a value as a row shows it, the
// contents of an expanded array, the clean-up of an array's text before it
// is drawn, and what the copy icons and Copy JSON put on the clipboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace rt {
class ListStore;
class Runtime;
}  // namespace rt

namespace ui::variable_viewer {

// Row colours (0xBBGGRR); the layout tells string and array rows by them.
namespace colour {
inline constexpr std::uint32_t kMap = 11154329;
inline constexpr std::uint32_t kArray = 2276283;
inline constexpr std::uint32_t kNumber = 3390259;
inline constexpr std::uint32_t kString = 13399893;
inline constexpr std::uint32_t kBoolean = 11184674;
inline constexpr std::uint32_t kOther = 2245802;
}  // namespace colour

// A string longer than this is cut to it until expanded; expanding one
// longer than kAskAbove asks first.
inline constexpr std::size_t kLongString = 400;
inline constexpr std::size_t kAskAbove = 50000;

// A number as a row shows it: within 0.00001 of a whole number, the text
// form (digits, or two decimals when not exactly whole); otherwise six
// decimals. 64-bit integers with all their digits.
std::string number_text(const rt::Value& number);

// A value that is neither a nested map nor a nested list.
struct ScalarRow {
  std::string text;  // "key : value"
  std::uint32_t colour = colour::kOther;
  bool long_string = false;  // gets the expand / collapse icon
};
ScalarRow scalar_row(std::string_view key, const rt::Value& value, bool expanded);

// An array row: the text before the layout's clean-up, and for an expanded
// array the text line (from the row's first, 0) on which each element
// starts, and which elements are maps (they get an enter icon).
struct ArrayRow {
  std::string text;
  std::vector<std::size_t> element_lines;
  std::vector<bool> element_is_map;
};
// hidden_note is "Content is hidden" in the chosen language. A list that is
// gone reads as empty.
ArrayRow array_row(const rt::ListStore& lists, rt::Handle list, std::string_view key, bool expanded,
                   std::string_view hidden_note);

// An array's text as drawn: no comma after the last element, the element
// lines indented by three spaces, the first "\n   ]" back at the left.
std::string clean_array_text(std::string text);

// The number of text lines of a row that does not wrap.
std::size_t line_count(std::string_view text);

// What the copy-value icon copies: a text as stored and never cut, a whole
// number as digits, another number with two decimals, a boolean as 1 or 0,
// a container's handle as its number, anything else in its text form.
std::string copy_value_text(const rt::Value& value);

// Copy JSON: the map's JSON with a line break before every member name but
// the first of the outer object, and before every text that follows a comma
// in an array; texts themselves are never broken. Empty when the map is gone
// or holds itself.
std::string copy_json_text(rt::Runtime& runtime, rt::Handle map);

}  // namespace ui::variable_viewer

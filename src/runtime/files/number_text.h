// Numbers in file texts, the same way for INI values and text files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// The decimal number the text begins with (spaces and tabs skipped, an
// optional sign, digits with one optional point); 0 when there is none.
// consumed, when given, receives how many characters the number took
// (0 when there was none).
double leading_number(std::string_view text, std::size_t* consumed = nullptr);

// Fixed notation with exactly six decimals (3 becomes "3.000000"),
// independent of the system locale.
std::string fixed_six(double value);

}  // namespace rt

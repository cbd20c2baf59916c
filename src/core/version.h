// The program's own version text.
#pragma once

#include <string_view>

namespace core {

inline constexpr std::string_view kProgramVersion = "2022.4.0.alpha";

}  // namespace core

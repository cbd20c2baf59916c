#include "engine/commands/obs_item_id.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

namespace {
// The characters of an item id text that hold the id.
constexpr std::size_t kItemIdDigits = 6;
}  // namespace

std::optional<double> obs_item_id_of(const rt::Value& source_name) {
  if (!source_name.is_string()) return std::nullopt;
  const std::string& text = source_name.string();
  if (text.size() < 2 || text[0] != '#' || text[1] != ' ') return std::nullopt;
  const std::string_view digits = std::string_view(text).substr(2, kItemIdDigits);
  std::size_t at = digits.find_first_not_of(' ');
  if (at == std::string_view::npos || digits[at] < '0' || digits[at] > '9') return std::nullopt;
  double id = 0;
  for (; at < digits.size() && digits[at] >= '0' && digits[at] <= '9'; ++at) id = id * 10 + (digits[at] - '0');
  return id;
}

}  // namespace engine

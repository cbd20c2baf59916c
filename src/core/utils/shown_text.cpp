/*
 * Folds foreign text to one line with folded_line, marks a cut with "...", and wraps the result in
 * a directional isolate.
 */
#include "core/utils/shown_text.h"

namespace core {

namespace {

// The isolate that holds the text, and its end.
constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopIsolate = "\u2069";

}  // namespace

std::string isolated_line(std::string_view text, std::size_t most_characters) {
  bool cut = false;
  std::string line = folded_line(text, most_characters, &cut);
  // With a limit of 0, a text that has something to show gives an empty line but sets cut, so
  // "..." still appears.
  if (line.empty() && !cut) return {};
  if (cut) line += "...";
  return std::string(kFirstStrongIsolate) + line + std::string(kPopIsolate);
}

std::string shown_name(std::string_view name) {
  constexpr std::size_t kLongest = 64;
  return isolated_line(name, kLongest);
}

}  // namespace core

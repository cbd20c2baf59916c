#include "core/utils/shown_text.h"

#include <algorithm>
#include <iterator>

#include "runtime/text/text.h"

namespace core {

namespace {

struct ControlRun {
  std::uint32_t first, last;
  LineControl kind;
};

#include "core/utils/line_controls.inc"

constexpr bool runs_in_order() {
  for (std::size_t i = 0; i < std::size(kLineControls); ++i) {
    if (kLineControls[i].first > kLineControls[i].last) return false;
    if (i > 0 && kLineControls[i - 1].last >= kLineControls[i].first) return false;
  }
  return true;
}
static_assert(runs_in_order());

// The isolate that holds the text, and its end.
constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopIsolate = "\u2069";

}  // namespace

std::optional<LineControl> line_control(std::uint32_t code_point) {
  if (code_point < 0x80) {
    if (code_point < 0x20 || code_point == 0x7F) return LineControl::Break;
    return std::nullopt;
  }
  const auto after = std::upper_bound(std::begin(kLineControls), std::end(kLineControls), code_point,
                                      [](std::uint32_t c, const ControlRun& run) { return c < run.first; });
  if (after == std::begin(kLineControls)) return std::nullopt;
  const ControlRun& run = *std::prev(after);
  if (code_point > run.last) return std::nullopt;
  return run.kind;
}

std::string isolated_line(std::string_view text, std::size_t most_characters) {
  std::string line;
  std::size_t shown = 0;
  bool space_due = false;
  bool cut = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t size = 1;
    const std::uint32_t c = rt::text::decode_char(text, at, &size);
    at += size;
    const std::optional<LineControl> control = line_control(c);
    if (control == LineControl::Format) continue;
    if (control == LineControl::Break) {
      space_due = shown > 0;
      continue;
    }
    if (shown + (space_due ? 2 : 1) > most_characters) {
      cut = true;
      break;
    }
    if (space_due) {
      line += ' ';
      ++shown;
      space_due = false;
    }
    rt::text::append_char(line, c);
    ++shown;
  }
  if (shown == 0 && !cut) return {};
  if (cut) line += "...";
  return std::string(kFirstStrongIsolate) + line + std::string(kPopIsolate);
}

std::string shown_name(std::string_view name) {
  constexpr std::size_t kLongest = 64;
  return isolated_line(name, kLongest);
}

}  // namespace core

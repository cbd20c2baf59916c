// Names, chat text and pasted text of any bytes are put in the order they
// are seen before they are drawn: no crash, the runs of a line cover each of
// its bytes once, on character boundaries, and the places of its characters
// as drawn lie within its measured width, one for each character.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/graphics/fonts.h"
#include "runtime/text/bidi.h"
#include "runtime/text/text.h"

namespace {

namespace bidi = rt::text::bidi;

void check(bool ok) {
  if (!ok) std::abort();
}

void check_runs(std::string_view line, bidi::Direction paragraph) {
  const std::vector<bidi::Run> runs = bidi::visual_runs(line, paragraph);
  std::vector<bool> covered(line.size(), false);
  for (const bidi::Run& run : runs) {
    check(run.begin < run.end && run.end <= line.size());
    // Runs start where characters start.
    std::size_t at = 0;
    while (at < run.begin) at += rt::text::char_size(line, at);
    check(at == run.begin);
    for (std::size_t b = run.begin; b < run.end; ++b) {
      check(!covered[b]);
      covered[b] = true;
    }
  }
  for (const bool byte : covered) check(byte);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Lines of a tile or a box: a few kilobytes; longer ones go the same way.
  if (size > 8192) return 0;
  const std::string text(fuzz::text_of(data, size));
  const bool reordered = bidi::needs_reordering(text);
  const bidi::Direction direction = bidi::paragraph_direction(text);
  check(reordered || direction == bidi::Direction::LeftToRight);
  check_runs(text, bidi::Direction::LeftToRight);
  check_runs(text, bidi::Direction::RightToLeft);

  static rt::fonts::FontLibrary fonts("/usr/share/fonts/truetype/dejavu");
  static const int font = fonts.add("DejaVuSans.ttf", 14, false, nullptr);
  if (font < 1) return 0;
  // Wrapped as a tile wraps its name, and every line drawn.
  const auto layout = fonts.layout(font, text, 100, true);
  for (const rt::fonts::TextLine& line : layout->lines) {
    const auto texture = fonts.render(font, line.text, line.width, line.order);
    if (texture) check(texture->width == line.width);
  }
  // The places of one line's characters.
  const std::string_view first(text.data(), std::min(text.find_first_of("\r\n"), text.size()));
  const std::vector<rt::fonts::CharPlace> places = fonts.char_places(font, first);
  if (!places.empty()) {
    check(places.size() == rt::text::length(first));
    const int width = fonts.layout(font, first, -1)->width;
    for (const rt::fonts::CharPlace& place : places) check(0 <= place.left && place.left <= place.right && place.right <= width);
  }
  return 0;
}

// A question's field edited over a default and pastes of any bytes (a chat
// message can be either): the caret and the anchor stay inside the text and
// between its characters, the text keeps no control character the edits
// brought in, and a paste never takes it past the field's bound.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "runtime/dialogs/dialog_field.h"
#include "runtime/text/text.h"

namespace {

// Whether `at` falls between two characters of the text as a walk from its
// start reads them: no well-formed character begun in the three bytes
// before it runs past it.
bool between_characters(std::string_view text, std::size_t at) {
  if (at > text.size()) return false;
  for (std::size_t back = 1; back <= 3 && back <= at; ++back)
    if (rt::text::char_size(text, at - back) > back) return false;
  return true;
}

std::size_t controls(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += static_cast<unsigned char>(c) < 32 || c == 127;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 65536) return 0;
  // The first byte: masked and selected; the second, how many edits follow
  // it; then the edits, a byte each; the rest, up to a NUL, the default, and
  // after it what is pasted.
  const bool masked = data[0] & 1, selected = data[0] & 2;
  const std::size_t edits = std::min<std::size_t>(data[1], size - 2);
  const std::string_view rest = fuzz::text_of(data + 2 + edits, size - 2 - edits);
  const std::size_t split = rest.find('\0');
  const std::string_view shown_with = rest.substr(0, split);
  const std::string_view pasted = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

  rt::DialogField field{std::string(shown_with), masked, selected};
  const std::size_t bound = std::max(shown_with.size(), rt::DialogField::kMostBytes);
  const std::size_t controls_shown = controls(shown_with);
  for (std::size_t i = 0; i < edits; ++i) {
    switch (data[2 + i] % 10) {
      case 0: field.type(pasted); break;
      case 1: field.type(pasted.substr(0, data[2 + i] / 10)); break;
      case 2: field.backspace(); break;
      case 3: field.erase_forward(); break;
      case 4: field.left(data[2 + i] & 0x10); break;
      case 5: field.right(data[2 + i] & 0x10); break;
      case 6: field.home(); break;
      case 7: field.end(); break;
      case 8: field.select_all(); break;
      case 9: field.type(std::string(64 * 1024, 'x')); break;
    }
    const std::string& text = field.text();
    fuzz::check(between_characters(text, field.caret()) && between_characters(text, field.anchor()));
    fuzz::check(text.size() <= bound);
  }
  // The walk reads the same characters as the check above.
  std::size_t walked = 0;
  while (walked < field.text().size()) {
    fuzz::check(between_characters(field.text(), walked));
    walked += rt::text::char_size(field.text(), walked);
  }
  fuzz::check(controls(field.text()) <= controls_shown);
  const std::string shown = field.shown();
  fuzz::check(field.shown_offset(field.caret()) <= shown.size());
  if (masked) fuzz::check(shown.find_first_not_of('*') == std::string::npos);
  return 0;
}

// The text box: an immediate-mode widget that a window calls once per frame
// from its draw handler. In that call the box takes part in Tab moves,
// takes focus on a click, carries out the frame's keys when it has focus,
// draws itself and writes its text back. Its text lives with the caller;
// focus, caret, scroll and undo live in the Context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/containers/ordered_map.h"
#include "runtime/value.h"

namespace ui {
class Context;
}

namespace ui::text_box {

// What a window keeps for its boxes.
struct BoxOwner {
  std::int64_t window_id = 0;  // small, per window
  bool allow_click = true;     // the window takes mouse input now
  std::vector<std::string> text_box;
  std::vector<double> text_box_number;
};

// The box's place and behaviour.
struct BoxLayout {
  int box_index = 0;  // in the owner's arrays, the Tab order and the box key
  double x = 0, y = 0, width = 0, height = 0;
  bool editable = true;
  int style = 0;                    // 0..10; 6 and 10 mask the text
  std::string_view allowed_chars;   // "" allows any
  std::string_view forbidden_chars;
  int scroll_bars = 0;
  int max_chars = 0;                // 0: no limit
  bool number_box = false;          // array boxes: keep the text's number
};

// A paste brings at most this much into a box, which a paste never takes
// past it: a clipboard of any size costs a box no more.
inline constexpr std::size_t kMaxPasteBytes = std::size_t{1} << 20;

// How a map-backed box stores an edited text.
enum class MapForm { Text, Number };

// The box key: box number from bit 24, the window's id in the low 20 bits.
std::int64_t box_key(std::int64_t window_id, int box_index);
bool masked_style(int style);

// Over the owner's text_box[box_index].
void scr_text_box(Context& context, BoxOwner& owner, const BoxLayout& layout);
// Over the value under `key` (a text or a number) in `map`. The entry
// changes only when the focused box edits it, then as a string or, for
// MapForm::Number, a number.
void scr_text_box_from_map(Context& context, BoxOwner& owner, rt::Handle map, const rt::KeyView& key,
                           const BoxLayout& layout, MapForm form = MapForm::Text);

// Whether the focused box shows its caret in this frame: it blinks, and
// stays lit for a second after each key.
bool caret_shown(Context& context);

// A number as a box shows it: the shortest text that reads back as the same number.
std::string number_text(double number);
// The longest leading part of "0" + text that forms a number.
double read_number(std::string_view text);

}  // namespace ui::text_box

// Boxes' insides as last composed, each in a surface of its own, so that a
// box showing the same text (a focused one: the same text, selection and
// scroll) is copied rather than drawn afresh.
// Bounded by the bytes the looks hold: past the bound, the least recently
// drawn go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "runtime/value.h"

namespace rt {
class Display;
}

namespace ui::text_box {

// A box's inside as last composed, and what it showed.
struct KeptLook {
  rt::Handle surface = rt::kNoHandle;
  rt::Value text;  // shared with the box, never copied
  int style = 0, font = -1;
  double width = 0, height = 0;
  // A focused box's look holds its caret pair, selection, scroll and caret
  // place too (as the drawing shows them, a frame behind the keys), and
  // whether it shows the caret.
  bool focused = false;
  double cursor_start = 0, cursor_end = 0, text_x = 0, text_y = 0, caret_x = 0, caret_y = 0;
  // The text the keys found and its bytes before and in the selection.
  rt::Value shown;
  std::size_t before = 0, selected = 0;
  bool caret = false;
};

// Room for every box a 4K screen shows at once, or a full-HD one four
// times over: looks that cycle through a smaller room are all composed
// afresh each frame.
inline constexpr std::size_t kMaxKeptLookBytes = std::size_t{32} << 20;

class KeptLooks {
 public:
  explicit KeptLooks(std::size_t max_bytes = kMaxKeptLookBytes) : max_bytes_(max_bytes) {}

  // The box's look, made empty when the box has none; it becomes the most
  // recently drawn.
  KeptLook& use(std::int64_t box);
  // Counts what the box's look holds now (its surface's pixels and its
  // text), then lets the least recently drawn looks go, their surfaces
  // freed, while the total passes the bound. The box's own look stays
  // whatever its size.
  void settle(std::int64_t box, rt::Display& display);

  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return order_.size(); }

 private:
  struct Entry {
    std::int64_t box = 0;
    KeptLook look;
    std::size_t bytes = 0;
  };
  std::list<Entry> order_;  // the most recently drawn first
  std::unordered_map<std::int64_t, std::list<Entry>::iterator> index_;
  std::size_t max_bytes_;
  std::size_t bytes_ = 0;
};

}  // namespace ui::text_box

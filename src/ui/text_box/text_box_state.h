// What the text boxes share between frames. Only one box has focus at a
// time, so one caret, one scroll position and one undo history serve all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/value.h"
#include "ui/text_box/kept_looks.h"
#include "ui/text_box/text_lines.h"
#include "ui/text_box/undo_history.h"

namespace ui {
class Context;
}

namespace ui::text_box {

// Bits of Context::text_action: the focused box's requests of one frame.
namespace action {
inline constexpr std::int64_t kRight = 1;
inline constexpr std::int64_t kLeft = 2;
inline constexpr std::int64_t kUp = 4;
inline constexpr std::int64_t kDown = 8;
inline constexpr std::int64_t kCopy = 16;
inline constexpr std::int64_t kCut = 64;
inline constexpr std::int64_t kSelectAll = 128;
inline constexpr std::int64_t kUndoRecord = 256;
inline constexpr std::int64_t kUndo = 512;
inline constexpr std::int64_t kHome = 1024;
inline constexpr std::int64_t kEnd = 2048;
inline constexpr std::int64_t kPageUp = 4096;
inline constexpr std::int64_t kPageDown = 8192;
}  // namespace action

// Where the focused box's text starts inside it when not scrolled.
inline constexpr double kTextOrigin = 4;

struct SharedState {
  // The column Up and Down aim at, in pixels; -1 takes it afresh from the caret.
  double text_cursor_memory = -1;
  // The focused box's text origin inside the box.
  double text_x = kTextOrigin, text_y = kTextOrigin;
  // 1 while Ctrl is held (set on its press, cleared on its release).
  int modifier = 0;
  // Frames since the last key press: the key repeat and the caret's blink.
  long long timer = 0;
  UndoHistory text_undo_list;
  // text_add_char of this frame came from the clipboard; paste_cut: and was cut.
  bool pasted = false, paste_cut = false;
  // settings.ini "autoWrap": typing "$" after "/" completes the insert.
  bool auto_wrap = true;
  // Shows the warning of an insert typed into a value box; the program
  // hands in its localized text. Unset, the warning goes to a message dialog.
  std::function<void()> warn_insert_not_allowed;
  // Made on first use over the display.
  std::unique_ptr<TextMeasure> measure;
  WidestLines widest_lines;
  // By box key.
  KeptLooks kept_looks;
  // Where the focused box's caret and selection fall in its text, kept
  // while the text and the caret stay: finding a place by characters walks
  // the text from its start, and a pasted text may be a megabyte long.
  struct CaretPlace {
    std::int64_t box = -1;
    rt::Value text;
    long long caret = -1, anchor = -1;
    std::uint64_t generation = 0;
    std::size_t before = 0, selected = 0;  // bytes
    std::size_t line = 0;                  // of the caret
    double head_width = 0;                 // of the caret's line up to it
  } caret_place;
  // The line feeds of the few long texts shown lately, by their shared copy.
  static constexpr std::size_t kCountedTextBytes = 4096;
  struct CountedText {
    rt::Value text;
    std::size_t feeds = 0;
  };
  std::array<CountedText, 8> counted_texts;
  std::size_t next_counted_text = 0;
};

// The text boxes' state in the Context, made on first use.
SharedState& shared_state(Context& context);

}  // namespace ui::text_box

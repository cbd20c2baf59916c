// One call of a text box, shared by the files of its stages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/value.h"
#include "ui/text_box/text_box.h"
#include "ui/text_box/text_box_state.h"

namespace ui::text_box {

struct BoxCall {
  BoxCall(Context& context, BoxOwner& owner, const BoxLayout& layout) : context(context), owner(owner), layout(layout) {}
  Context& context;
  BoxOwner& owner;
  const BoxLayout& layout;
  bool map_backed = false;
  std::int64_t key = 0;
  rt::Handle caller_target = -1;
  double caller_alpha = 1;
  std::size_t line_count = 1;
  // Worked out before the keys of the frame, as the drawing shows them:
  // parts of `shown`, the text as the keys found it.
  rt::Value shown;
  std::string_view before, selected, after;
  double caret_x = 0, caret_y = 0;
  bool edited = false;  // the focused box changed the text in this call

  bool focused() const;
  // The text as it stands.
  const std::string& text() const { return text_.string(); }
  // The same as a shared copy: a map-backed box holds the very copy its map
  // keeps, so a frame that changes nothing copies none of it, and what a
  // box keeps of its text knows it again without reading it.
  const rt::Value& shared_text() const { return text_; }
  void set_text(std::string text) { text_ = rt::Value(std::move(text)); }
  void share_text(const rt::Value& text) { text_ = text.is_string() ? text : rt::Value(std::string()); }
  // The text as the keys find it, with the parts around the caret.
  void show(const rt::Value& text, std::size_t before_bytes, std::size_t selected_bytes) {
    shown = text;
    const std::string_view all(shown.string());
    before = all.substr(0, before_bytes);
    selected = all.substr(before.size(), selected_bytes);
    after = all.substr(before.size() + selected.size());
  }

 private:
  rt::Value text_{std::string()};
};

TextMeasure& measure_of(Context& context);
// The width of the call's text as it stands (its widest line).
double text_width_of(BoxCall& call);

// Stages, in the order of the call.
void mouse_stage(BoxCall& call);
void editing_stages(BoxCall& call);
void draw_stage(BoxCall& call);
void scroll_stage(BoxCall& call);

}  // namespace ui::text_box

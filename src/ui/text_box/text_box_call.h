// One call of a text box, shared by the files of its stages.
#pragma once

#include <cstdint>
#include <string>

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
  std::string text;
  rt::Handle caller_target = -1;
  double caller_alpha = 1;
  std::size_t line_count = 1;
  // Worked out before the keys of the frame, as the drawing shows them.
  std::string before, selected, after;
  double caret_x = 0, caret_y = 0;
  bool edited = false;  // the focused box changed the text in this call

  bool focused() const;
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

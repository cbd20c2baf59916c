// The plain kinds: text boxes, the text area with its height grip, the
// checkbox, the volume slider and the label alone.
#include <cmath>

#include "model/catalogue/command_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/palette.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/slider.h"
#include "ui/windows/command_editor/parameters/field_kinds.h"

namespace ui::command_editor::parameters {

namespace {

constexpr int kLightStyle = 0;
// Box style of the fields that hold a value, where the text fields use kLightStyle.
constexpr int kNumberStyle = 5;
constexpr double kGripIcon = 18;
constexpr double kResizeCursor = -7;
constexpr Colour kGripLight = Colour::bgr(0x888888);

// Half the field's width, both cut to whole numbers: where the grip and
// the checkbox sit.
double half_width(const FieldBox& box) { return std::floor(std::floor(box.w) / 2); }

// Without loaded assets no grip is drawn, but the hover and drag handling in text_area_field does
// not depend on it and goes on working.
void draw_grip(Context& ui, double x, double y) {
  if (const Assets* assets = ui.assets()) ui.display().draw_sprite(assets->sprite(SpriteId::icon), kGripIcon, x, y);
}

}  // namespace

void one_line_fallback_field(FieldCall& call) {
  draw_label(call);
  draw_line_box(call, call.box.y + 20, kLightStyle, true);
}

// Places the box from the bottom edge, so it follows the field's height: at height 44 it sits 20
// down, as in text_line_field, and at height 80 it sits 56 down.
void bottom_text_line_field(FieldCall& call) {
  draw_label(call);
  draw_line_box(call, call.box.y + call.box.h - 24, kLightStyle, true);
}

void bottom_value_line_field(FieldCall& call) {
  draw_label(call);
  draw_line_box(call, call.box.y + call.box.h - 24, kNumberStyle, true);
}

void text_line_field(FieldCall& call) {
  draw_label(call);
  draw_line_box(call, call.box.y + 20, kLightStyle, true);
}

void value_line_field(FieldCall& call) {
  draw_label(call);
  draw_line_box(call, call.box.y + 20, kNumberStyle, true);
}

// Draws no box and stores nothing; the label is the whole field.
void note_field(FieldCall& call) { draw_label(call); }

// Draws the multi-line box, then a separator with a grip below it. Pressing there only records the
// start of a drag in the editor's state; the height is not changed here.
void text_area_field(FieldCall& call) {
  Context& ui = call.ui();
  rt::Display& d = ui.display();
  const FieldBox& b = call.box;
  draw_label(call);
  text_box::BoxLayout layout;
  layout.x = b.x + 2;
  layout.y = b.y + 20;
  layout.width = b.w - 20;
  // The box starts 20 down and ends 21 above the bottom, which keeps the separator clear: at
  // height 120 it covers 20 to 99, and the two lines lie at 109 and 110.
  layout.height = b.h - 41;
  layout.style = kLightStyle;
  layout.scroll_bars = 1;
  draw_edit_box(call, layout);

  d.set_colour(kBlack.runtime());
  d.draw_line(b.x + 2, b.y + b.h - 10, b.x + b.w - 18, b.y + b.h - 10);
  d.set_colour(kGripLight.runtime());
  d.draw_line(b.x + 2, b.y + b.h - 11, b.x + b.w - 18, b.y + b.h - 11);
  // The halving cuts twice: a width of 301.5 becomes 301, then 150, so the sprite stays at a whole
  // offset from b.x.
  const double grip_x = b.x + half_width(b), grip_y = b.y + b.h - 11;
  draw_grip(ui, grip_x, grip_y);
  // The grab area is the strip along the whole separator, not just the sprite. At height 120 it
  // takes in offsets from 110 up to but not including 116.
  const HitBox grip{{b.x + 2, b.x + b.w - 18, Edge::Exclusive, Edge::Exclusive},
                    {b.y + b.h - 10, b.y + b.h - 4, Edge::Inclusive, Edge::Exclusive}};
  if (!hovers(ui, call.caller(), grip)) return;
  // A second, additive pass over the same sprite brightens it while hovered. The mode belongs to
  // the display, so it must go back to Normal before the return below, or later drawing would be
  // additive too.
  d.set_blend_mode(rt::BlendMode::Additive);
  draw_grip(ui, grip_x, grip_y);
  d.set_blend_mode(rt::BlendMode::Normal);
  ui.current_cursor = kResizeCursor;
  if (!left_pressed(ui)) return;
  FieldEditorState& state = call.frame.state;
  // Keeps the distance between mouse and stored height, so the box need not jump when the drag
  // starts: with the mouse at 500 and xpan at 120 it is 380, and at mouse 530 the difference is
  // 150.
  state.drag_y = ui.m_y - ui.runtime().maps().find(call.record, model::command_keys::xpan).real();
  state.modify_command = call.count;
  state.expanding_box = true;
}

void toggle_field(FieldCall& call) {
  Context& ui = call.ui();
  rt::Display& d = ui.display();
  const FieldBox& b = call.box;
  const double m = half_width(b);
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::label));
  // Alignment and font are display state that outlasts this call, hence the return to Left after
  // the label and to the normal font at the end.
  d.set_halign(rt::HAlign::Center);
  d.set_colour(kBlack.runtime());
  d.draw_text(b.x + m + 1, b.y + 4, call.label);
  d.set_colour(palette::kBrightText.runtime());
  d.draw_text(b.x + m, b.y + 3, call.label);
  d.set_halign(rt::HAlign::Left);
  // The raw value is kept beside its truth, because the test below needs its type: a stored number
  // 1 shows as ticked, and is then rewritten as true though nobody clicked.
  const rt::Value before = stored_value(call);
  const bool shown = before.truthy();
  const bool kept = draw_checkbox(ui, call.caller(), b.x - 5 + m, b.y + 24, shown ? 1 : 0, "");
  // A missing or non-boolean flag is stored as one from the first frame;
  // only a toggle counts as an edit.
  if (kept != shown) {
    store_value(call, rt::Value(kept));
  } else if (!call.parameter.value_key.empty() && !before.is_bool()) {
    ui.runtime().maps().set(call.record, call.parameter.value_key, kept);
  }
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::normal));
}

void volume_slider_field(FieldCall& call) {
  Context& ui = call.ui();
  rt::Display& d = ui.display();
  const FieldBox& b = call.box;
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::label));
  d.set_colour(kBlack.runtime());
  d.draw_text(b.x + 25, b.y + 4, call.label);
  d.set_colour(palette::kBrightText.runtime());
  d.draw_text(b.x + 24, b.y + 3, call.label);
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::normal));
  const rt::Value before = stored_value(call);
  // The slider reports its level on every frame, moved or not, so the lines below must tell a
  // change from a mere redraw.
  const double level = draw_slider(ui, call.caller(), call.field_id(), b.x + 10, b.y + 32, b.w - 20, before.real(), 0);
  // Without a key there is nowhere to keep the level, so the slider is only drawn.
  if (call.parameter.value_key.empty()) return;
  // An unchanged number is not written. A missing or non-numeric value goes straight into the
  // record, without store_value, so that filling it in does not count as an edit.
  if (before.is_number() && before.real() != level)
    store_value(call, rt::Value(level));
  else if (!before.is_number())
    ui.runtime().maps().set(call.record, call.parameter.value_key, level);
}

}  // namespace ui::command_editor::parameters

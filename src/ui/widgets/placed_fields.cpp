/*
 * Turns table entries into text box layouts, filling what a field leaves out from its rule or the
 * table's look, and draws the boxes in table order. Boxes and labels are offset from the same
 * window corner, so they move together.
 */
#include "ui/widgets/placed_fields.h"

#include "ui/paint/shadow_text.h"

namespace ui {

std::string_view allowed_chars(TextRule rule) {
  switch (rule) {
    case TextRule::Digits: return "0123456789";
    case TextRule::Hex: return "0123456789ABCDEFabcdef";
    case TextRule::Any: break;
  }
  return "";
}

text_box::BoxLayout placed_box(const PlacedField& field, int box_index, double x, double y, const FieldLook& look) {
  text_box::BoxLayout layout;
  layout.box_index = box_index;
  layout.x = x + field.x;
  layout.y = y + field.y;
  layout.width = field.width;
  layout.height = field.height > 0 ? field.height : look.height;
  layout.editable = look.editable;
  layout.style = look.style;
  // The field's own list replaces the rule's rather than adding to it.
  layout.allowed_chars = field.allowed_chars.empty() ? allowed_chars(field.rule) : field.allowed_chars;
  // An optional, so a field can replace the look's set with an empty one, which differs from
  // giving none.
  layout.forbidden_chars = field.forbidden_chars.value_or(look.forbidden_chars);
  layout.scroll_bars = field.scroll_bars;
  layout.max_chars = field.max_chars;
  // Another rule never makes a number box, even though keeps_number defaults to true.
  layout.number_box = field.rule == TextRule::Digits && field.keeps_number;
  return layout;
}

void draw_placed_fields(Context& ui, text_box::BoxOwner& owner, std::span<const PlacedField> fields, double x,
                        double y, const FieldLook& look) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    text_box::scr_text_box(ui, owner, placed_box(fields[i], static_cast<int>(i), x, y, look));
}

void draw_field_label(Context& ui, const PlacedField& field, double x, double y, Colour colour, const std::string& text) {
  paint::drop_shadow_text(ui, x + field.label_x, y + field.label_y, text, colour);
}

}  // namespace ui

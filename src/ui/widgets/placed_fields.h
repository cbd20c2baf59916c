// Placed fields: a window's text boxes as one table of places, labels and
// text rules, instead of a hand-written box per field. A field's box index
// is its place in the table, which is also its Tab order and its key in
// the window's BoxOwner.
//
//   constexpr ui::PlacedField kFields[] = {
//       {.x = 15, .y = 221, .width = 44, .label_key = "hue", .label_x = 63, .label_y = 223,
//        .rule = ui::TextRule::Digits, .max_chars = 3},
//       {.x = 86, .y = 314, .width = 83, .label_key = "hex", .label_x = 173, .label_y = 316,
//        .rule = ui::TextRule::Hex, .max_chars = 6},
//   };
//   ui::draw_field_labels(ui, kFields, x, y, kLabel, [&](std::string_view key) { return text("section", key); });
//   ui::draw_placed_fields(ui, boxes, kFields, x, y, {.height = 21});
//
// A field that differs from its table's look says so itself (a taller box
// with a scroll bar, other forbidden characters); what changes from frame
// to frame (editable, style) goes in the look of that call:
//
//   text_box::scr_text_box(ui, boxes, ui::placed_box(kFields[i], i, x, y, {.style = on ? 0 : 4, .editable = on}));
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/paint/colour.h"
#include "ui/text_box/text_box.h"

namespace ui {

// What a field lets the user type.
enum class TextRule {
  Any,
  Digits,  // 0-9; the box keeps the number its text reads as (text_box_number)
  Hex,     // 0-9, A-F, a-f
};
// The characters a rule allows; "" allows any.
std::string_view allowed_chars(TextRule rule);

struct PlacedField {
  double x = 0, y = 0, width = 0;  // from the window's corner
  std::string_view label_key = {}; // "" for none
  double label_x = 0, label_y = 0; // from the window's corner
  TextRule rule = TextRule::Any;
  int max_chars = 0;  // 0: no limit
  double height = 0;  // 0: the look's
  // The look's where not given; "" forbids nothing.
  std::optional<std::string_view> forbidden_chars = std::nullopt;
  std::string_view allowed_chars = {};  // the rule's where not given
  int scroll_bars = 0;
  // Digits: the box keeps the number its text reads as beside the text.
  bool keeps_number = true;
};

// What the fields of one table share.
struct FieldLook {
  double height = 21;
  int style = 0;
  std::string_view forbidden_chars = "\n";  // a line feed among them ends editing on Enter
  bool editable = true;
};

// The box of the field at `box_index`, placed from the window's corner (x, y).
text_box::BoxLayout placed_box(const PlacedField& field, int box_index, double x, double y, const FieldLook& look);

// Every field's box, in table order.
void draw_placed_fields(Context& ui, text_box::BoxOwner& owner, std::span<const PlacedField> fields, double x,
                        double y, const FieldLook& look);

// Every label that has a key, with the program's drop shadow; `text` gives
// the shown text of a key.
void draw_field_label(Context& ui, const PlacedField& field, double x, double y, Colour colour, const std::string& text);
template <class LabelText>
void draw_field_labels(Context& ui, std::span<const PlacedField> fields, double x, double y, Colour colour,
                       LabelText&& text) {
  for (const PlacedField& field : fields)
    if (!field.label_key.empty()) draw_field_label(ui, field, x, y, colour, text(field.label_key));
}

}  // namespace ui

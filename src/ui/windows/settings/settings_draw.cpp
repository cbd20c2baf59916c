/*
 * Draws the settings window and handles its input in the same pass: each checkbox, slider or
 * button call draws its control and returns the new value or the press. draw_content runs the
 * sections from top to bottom and stops as soon as one returns false. Edits go into the working
 * copy and the boxes' texts, and reach the settings in force through Save, apart from the
 * interface size and developer mode, which change at once. The info tips come last because one is
 * placed by the caption width that draw_size_and_reset measured.
 */
#include <algorithm>
#include <span>
#include <string>

#include "integrations/settings.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/info_tip.h"
#include "ui/widgets/placed_fields.h"
#include "ui/widgets/slider.h"
#include "ui/windows/settings/settings.h"

namespace ui::settings {

namespace {

constexpr Colour kNote = Colour::bgr(0x99CCEE);
// Runs from ! to ~ and so leaves out the space.
constexpr std::string_view kPrintableAscii =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// The boxes read back as text when the window saves, so they keep no number.
constexpr PlacedField kPortField{.x = 140, .y = 65, .width = 119, .label_key = "port", .label_x = 48, .label_y = 67,
                                 .rule = TextRule::Digits, .max_chars = 5, .keeps_number = false};
// Keeps no digits rule or length limit; only the character set restricts what is entered.
constexpr PlacedField kPasswordField{.x = 140, .y = 96, .width = 220, .label_key = "password", .label_x = 48,
                                     .label_y = 100, .allowed_chars = kPrintableAscii};
// Three digits allow at most 999; low entries such as 5 are raised when the window saves, not
// while typing.
constexpr PlacedField kFrameRateField{.x = 94, .y = 310, .width = 50, .label_key = "fps", .label_x = 48, .label_y = 312,
                                      .rule = TextRule::Digits, .max_chars = 3, .keeps_number = false};
constexpr double kBoxHeight = 25;

// A checkbox line: its offset from the window's top, its text key and the member it edits. Drawing
// and picture_inputs both walk kOptions, so a row added there is drawn and also counted among the
// picture's inputs.
struct OptionRow {
  double row;
  std::string_view key;
  double ObjSettings::*value;
};
constexpr OptionRow kOptions[] = {
    {144, "minimizeTray", &ObjSettings::minimize_totray},
    {174, "restartAfterCrash", &ObjSettings::autoRestart},
    {204, "checkNewUpdates", &ObjSettings::autoCheckUpdates},
    {234, "checkWrap", &ObjSettings::autoWrap},
    {264, "protectionMode", &ObjSettings::enhancedProtection},
};

// The number identifies the tip to draw_info and is not its place in the array.
struct Tip {
  double number;
  double icon_x, icon_y;
  std::string_view key;
};

// Draws a light line and then a black one shifted by 1 both ways, which makes the groove. It
// leaves the colour black, so the caller sets its own afterwards.
void engraved_line(rt::Display& d, double x, double y, double left, double right, double at) {
  d.set_colour(palette::kLightText.runtime());
  d.draw_line(x + left, y + at, x + right, y + at);
  d.set_colour(kBlack.runtime());
  d.draw_line(x + left + 1, y + at + 1, x + right + 1, y + at + 1);
}

// Under the password box, in the room it leaves above the separator and
// short of the separator's end: made smaller until it fits, in any face.
void draw_password_note(Context& ui, double x, double y, const std::string& note) {
  rt::Display& d = ui.display();
  constexpr double kLeft = 140, kTop = 121, kRight = 420, kSeparator = 130;
  const int font = d.font();
  // Set before measuring, because the widths and heights below depend on the current font.
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::normal));
  const double width = d.string_width(note), height = d.string_height(note);
  double scale = 0.6;
  // The room is 280 wide and 9 high. A note measuring 560 by 30 goes from 0.6 to 0.5 for the
  // width, then to 0.3 for the height. The tests for 0 avoid a division by zero on an empty note.
  if (width > 0) scale = std::min(scale, (kRight - kLeft) / width);
  if (height > 0) scale = std::min(scale, (kSeparator - kTop) / height);
  // Shrunk smoothly, so a small note stays legible.
  const bool filtered = d.texture_filter();
  d.set_texture_filter(true);
  paint::drop_shadow_text_transformed(ui, x + kLeft, y + kTop, note, kNote, std::nullopt, std::nullopt, std::nullopt,
                                      scale);
  d.set_texture_filter(filtered);
  d.set_font(font);
}

}  // namespace

// Everything the pass reads besides the interface state every window
// shares and the frame's place, size and name: the working copy, the boxes'
// texts and developer mode. A focused box's caret blinks by itself.
bool ObjSettings::picture_inputs(frame::PictureInputs& in) const {
  in.add(open_tuvimpanel, services_.settings.dev_mode, zoom);
  for (const OptionRow& option : kOptions) in.add(this->*option.value);
  in.add(currentEnhancedProtection).add(shown_language);
  in.add(boxes.text_box.size());
  in.add(std::span<const std::string>(boxes.text_box)).add(std::span<const double>(boxes.text_box_number));
  return true;
}

void ObjSettings::draw_content() {
  rt::Display& d = context().display();
  engraved_line(d, x, y, 20, 420, 130);
  engraved_line(d, x, y, 20, 420, 294);
  d.set_colour(palette::kText.runtime());
  if (!draw_server_and_options()) return;
  if (!draw_size_and_reset()) return;
  if (!draw_bottom_buttons()) return;
  draw_info_tips();
}

bool ObjSettings::draw_server_and_options() {
  Context& ui = context();
  rt::Display& d = ui.display();
  // Read before the checkbox is drawn, so a press on it changes the port and password boxes from
  // the next pass on.
  const bool switch_on = open_tuvimpanel > 0.5;
  const bool port_editable = switch_on && services_.settings.dev_mode > 0.5;
  boxes.window_id = box_window_id();
  boxes.allow_click = allow_click;

  open_tuvimpanel = draw_checkbox(ui, caller(), x + 26, y + 38, open_tuvimpanel, text("allowDDBridge"));
  draw_field_label(ui, kPortField, x, y, palette::kLightText, text(kPortField.label_key));
  text_box::scr_text_box(ui, boxes,
                         placed_box(kPortField, kPortBox, x, y,
                                    {.height = kBoxHeight, .style = port_editable ? 0 : 3, .editable = port_editable}));
  draw_field_label(ui, kPasswordField, x, y, palette::kLightText, text(kPasswordField.label_key));
  // Both styles show stars: the password is never drawn in the clear.
  text_box::scr_text_box(ui, boxes,
                         placed_box(kPasswordField, kPasswordBox, x, y,
                                    {.height = kBoxHeight, .style = switch_on ? 6 : 10, .editable = switch_on}));
  if (boxes.text_box[kPasswordBox].empty()) draw_password_note(ui, x, y, text("passwordLocalOnly"));

  for (const OptionRow& option : kOptions)
    this->*option.value = draw_checkbox(ui, caller(), x + 26, y + option.row, this->*option.value, text(option.key));
  // Comes after the checkbox loop, so an untick made in this pass is questioned in this pass.
  ask_protection();

  // The language selector: the chosen language's name, a menu of them on a press.
  d.set_colour(palette::kLightText.runtime());
  const DropDownField language{kLanguageField, x + 280, y + 310, 119, 25, shown_language};
  // The menu carries each entry's code; the answer comes back through on_user_event under
  // kLanguageField and ends in choose_language.
  draw_drop_down(ui, caller(), *this, asks_, language, [this] {
    menus::MenuList list;
    for (const Language& entry : lan_dropDown) list.add(entry.name, entry.code);
    return list;
  });
  return true;
}

// Turning protection off needs a yes; turning it on does not. With current at 1 and the tick just
// removed, yes sets both to 0 and no puts the tick back to 1. Either way the two values agree
// again, so the question is not repeated on the next pass.
void ObjSettings::ask_protection() {
  if (enhancedProtection != currentEnhancedProtection && !(enhancedProtection > 0.5)) {
    if (context().dialogs().show_question(text("protectionModeAlert"), rt::QuestionDefault::No)) {
      enhancedProtection = 0;
      currentEnhancedProtection = 0;
    } else {
      enhancedProtection = 1;
    }
  }
  if (enhancedProtection > 0.5) currentEnhancedProtection = 1;
}

bool ObjSettings::draw_size_and_reset() {
  Context& ui = context();
  rt::Display& d = ui.display();
  draw_field_label(ui, kFrameRateField, x, y, palette::kLightText, text(kFrameRateField.label_key));
  text_box::scr_text_box(ui, boxes, placed_box(kFrameRateField, kFrameRateBox, x, y, {.height = kBoxHeight}));
  paint::drop_shadow_text(ui, x + 30, y + 345, text("interfaceSize"), palette::kLightText);
  // The slider counts 0 to 15 and zoom 5 to 20, hence the shift by 5. The percentages below are
  // the inverse of the scale: zoom 5 is 0.5 and marked 200%, zoom 10 is 1.0 and 100%, zoom 20 is
  // 2.0 and 50%.
  zoom = draw_slider(ui, caller(), kZoomSlider, x + 40, y + 385, 360, zoom - 5, kZoomSteps) + 5;
  // The new size comes in once the button is up, not while dragging.
  if (zoom != zoom_of(ui.interface_zoom) && ui.text_left_click == 0) {
    // The scale this pass began with no longer holds, so the rest of the pass is given up.
    ui.interface_zoom = zoom / 10;
    return false;
  }
  paint::drop_shadow_text(ui, x + 19, y + 400, "200%", palette::kLightText);
  paint::drop_shadow_text(ui, x + 140, y + 400, "100%", palette::kLightText);
  paint::drop_shadow_text(ui, x + 386, y + 400, "50%", palette::kLightText);

  const std::string caption = text("reset");
  // Kept for draw_info_tips. With a caption 50 wide the button spans 20 to 110, and the tip's icon
  // stands at 118.
  reset_caption_width_ = d.string_width(caption);
  if (draw_basic_button(ui, caller(), x + 20, y + w_height - 105, reset_caption_width_ + 40, 27, caption)) {
    // The tenth press switches developer mode and still resets like the others. The mode changes
    // in the settings in force at once, but reaches settings.ini only with Save.
    if (resets.press()) {
      double& dev_mode = services_.settings.dev_mode;
      dev_mode = (dev_mode > 0.5) ? 0 : 1;
      ui.alert(text(dev_mode > 0.5 ? "developerEnabled" : "developerDisabled"));
    }
    if (services_.reset) services_.reset();
  }
  return true;
}

bool ObjSettings::draw_bottom_buttons() {
  Context& ui = context();
  // Closing without a save lets on_destroy put the old interface size back.
  if (draw_basic_button(ui, caller(), x + 20, y + w_height - 57, 100, 27, ui.text("Menu", "cancel"))) close();
  // The button call stands first in the condition, so the button is drawn even when no
  // check_updates callback is set.
  if (draw_basic_button(ui, caller(), x + 266, y + w_height - 105, 154, 27, text("updates")) &&
      services_.check_updates)
    services_.check_updates();
  if (draw_basic_button(ui, caller(), x + w_width - 120, y + w_height - 57, 100, 27, ui.text("Menu", "save"))) {
    // A refused port leaves the window open with nothing written, so the entry can be corrected.
    if (!ports_pass()) return false;
    save_and_close();
  }
  return true;
}

// Checks the numbers as they stand in the boxes, not tu_port and s_port, which still hold the
// values loaded when the window opened.
bool ObjSettings::ports_pass() {
  Context& ui = context();
  const PortCheck check = check_ports(number_from_digits(boxes.text_box[kPortBox]),
                                      number_from_digits(boxes.text_box[kRawPortBox]), open_server > 0.5);
  std::string message;
  switch (check.problem) {
    case PortProblem::None:
      return true;
    case PortProblem::TooHigh:
      message = text("invalidPort");
      break;
    case PortProblem::Same:
      message = text("samePort");
      break;
    case PortProblem::TwitchPages:
      message = ui.text("DRUVOSettings", "cantUsePort", check.port);
      break;
  }
  ui.dialogs().show_message_async(message, rt::Side::Program);
  return false;
}

void ObjSettings::draw_info_tips() {
  Context& ui = context();
  const double reset_right = reset_caption_width_;
  const Tip tips[] = {
      {2, 402, 64, "portChangeOnlyDevMode"}, {1, 402, 35, "openPort"}, {3, 400, 260, "protectionModeExplainer"},
      {4, reset_right + 68, w_height - 104, "resetPopup"}, {5, 159, 309, "fpsNumber"},
  };
  if (const Assets* assets = ui.assets()) {
    rt::Display& d = ui.display();
    // These are array indexes, not tip numbers; a new row in tips needs its index here to get an
    // icon. The icons go down before the loop below, so none is painted over a tip. Without assets
    // the icons are left out but the tips still work.
    for (const int i : {0, 1, 2, 4, 3})
      d.draw_sprite(assets->sprite(SpriteId::icon), 4, x + tips[i].icon_x, y + tips[i].icon_y);
  }
  for (const Tip& tip : tips) draw_info(ui, caller(), tip.number, x + tip.icon_x + 2, y + tip.icon_y + 2, text(tip.key));
}

}  // namespace ui::settings

/*
 * Keeps the window's copy of the settings and handles its events. Opening fills the values and the
 * three boxes from the button. A press in the deck field opens a menu, whose answer arrives later
 * as a user event and replaces the chosen deck. On saving, the ID boxes are read back into the
 * values, which are compared with the button and written through the target.
 */
#include "ui/windows/button_settings/button_settings.h"

#include <utility>

#include "model/decks/deck_keys.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/menus/menu_list.h"
#include "ui/menus/popup_menu.h"
#include "ui/widgets/click.h"

namespace ui::button_settings {

namespace {

constexpr const char* kSettingsSection = "buttonSettingsMenu";

// The fixed entries, then every deck by name in main_json order.
menus::MenuList switch_menu(Context& ui, rt::Handle main_json, const std::string& deck_list) {
  menus::MenuList list;
  // The code doubles as the index into kSwitchKeywords, so the order of that array decides what
  // each entry means.
  for (int code = 0; code <= 4; ++code) list.add(std::string(kSwitchKeywords[code]), static_cast<double>(code));
  menus::MenuList decks;
  rt::Runtime& runtime = ui.runtime();
  if (runtime.lists().exists(main_json)) {
    for (std::size_t i = 0; i < runtime.lists().size(main_json); ++i) {
      const auto at = static_cast<std::ptrdiff_t>(i);
      // An entry that is not a map still gets a row, with an empty name. The codes count list
      // positions, so the entry at index 3 is kFirstDeckCode + 3 whatever stands before it.
      const rt::Handle deck = runtime.lists().is_map(main_json, at) ? runtime.lists().get(main_json, at).handle()
                                                                    : rt::kNoHandle;
      const std::string name = deck == rt::kNoHandle ? "" : runtime.maps().find(deck, model::deck_keys::deck_name).to_text();
      decks.add(name, static_cast<double>(kFirstDeckCode + static_cast<int>(i)));
    }
  }
  list.sub_menu(deck_list, std::move(decks));
  return list;
}

}  // namespace

ObjButtonSettings::ObjButtonSettings(Context& context, Services services)
    : ToolWindow(context), s_(std::move(services)) {
  text_section = kSettingsSection;
  w_width = kWidth;
  w_height = kHeight;
  // The boxes must exist before on_create() stores texts at indices 0 to 2.
  boxes.text_box.assign(3, "");
  boxes.text_box_number.assign(3, 0);
}

void ObjButtonSettings::on_create() {
  ToolWindow::on_create();
  boxes.window_id = box_window_id();
  window_name = text("name");
  const rt::Handle button = s_.target.read(s_.button);
  if (button != rt::kNoHandle) values = values_of_button(runtime(), s_.decks.main_json, button);
  // This box only shows the label; what gets saved is values.switch_deck.
  boxes.text_box[kSwitchBox] = values.switch_deck.label;
  boxes.text_box[kButtonIdBox] = values.button_id;
  boxes.text_box[kGroupIdBox] = values.group_id;
}

void ObjButtonSettings::on_draw() {
  // A frame without a visual update is neither drawn nor counted, so the press-type pictures pause
  // with it.
  if (!context().update_visual) return;
  timer += 1;
  ToolWindow::on_draw();
}

void ObjButtonSettings::on_global_mouse_pressed(rt::MouseButton button) {
  ToolWindow::on_global_mouse_pressed(button);
  if (button != rt::MouseButton::Left || !allow_click) return;
  const Context& ui = context();
  const HitBox zone = HitBox::open(x + kSwitchZoneLeft, y + kSwitchZoneTop, x + kSwitchZoneRight, y + kSwitchZoneBottom);
  if (!zone.contains(ui.m_x, ui.m_y)) return;
  // The menu is built anew on each press, so it lists the decks as they are at that moment.
  asks_.open(context(), *this, kSwitchBox, switch_menu(context(), s_.decks.main_json, text("deckList")));
}

void ObjButtonSettings::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index != menus::kMenuAnswerEvent) return;
  const std::optional<DropDownAnswer> answer = asks_.take(context());
  // The answer may be absent or belong to another field; either way the current choice stays.
  if (!answer || answer->field != kSwitchBox) return;
  const double* code = std::get_if<double>(&answer->code);
  if (!code) return;
  // A pick that yields no choice changes nothing. Otherwise the value and the shown label are
  // replaced together.
  if (auto choice = choice_of_pick(runtime(), s_.decks.main_json, *code, answer->text)) {
    values.switch_deck = std::move(*choice);
    boxes.text_box[kSwitchBox] = values.switch_deck.label;
  }
}

bool ObjButtonSettings::may_save() {
  // Overlap and a group ID exclude each other. The checks read the boxes, since the IDs in
  // `values` are only brought up to date in write_back().
  if (values.overlappable && !boxes.text_box[kGroupIdBox].empty()) {
    context().alert(text("noGroupID"));
    return false;
  }
  if (boxes.text_box[kButtonIdBox].empty()) {
    context().alert(text("noEmptyID"));
    return false;
  }
  return true;
}

void ObjButtonSettings::write_back() {
  // Typed IDs live only in the boxes until here. Without this copy before the comparison, a
  // changed ID would go unnoticed.
  values.button_id = boxes.text_box[kButtonIdBox];
  values.group_id = boxes.text_box[kGroupIdBox];
  const rt::Handle button = s_.target.read(s_.button);
  if (button == rt::kNoHandle) return;
  // Equal values end in the notice alone, with nothing written.
  if (unchanged(runtime(), button, values)) {
    context().alert(context().text("generalAlerts", "noChangesDetected"));
    return;
  }
  rt::Runtime& rt = runtime();
  (void)s_.target.write(
      s_.button, [&](rt::Handle written) { write_values(rt, written, values); },
      deck_editor::ButtonTarget::Flags::EditKeeps);
}

// Type 0 swaps frames 0 and 1 every 16 ticks: 15 gives 0, 16 gives 1, 32 gives 0 again. The other
// types rest on their first frame for half a cycle, then advance one frame per 8 ticks. Type 1
// runs through frames 2 to 8, the rest through 3 to 12.
int press_frame(int type, double timer) {
  const auto whole = static_cast<long long>(timer);
  if (type == 0) return static_cast<int>((whole >> 4) & 1);
  const long long cycle = type == 1 ? 112 : 160;
  const long long rest = cycle / 2;
  const int first = type == 1 ? 2 : 3;
  // Drops the completed cycles: for type 1 a timer of 200 leaves 200 - 112 = 88, which is past the
  // rest of 56, so the frame is 2 + (88 - 56) / 8 = 6.
  const double t = timer - static_cast<double>(whole / cycle * cycle);
  if (t <= rest) return first;
  return first + static_cast<int>((static_cast<long long>(t) - rest) / 8);
}

ObjButtonSettings* open(const frame::Opener& opener, Context& context, Services services) {
  return frame::open_window<ObjButtonSettings>(opener, -200, context, std::move(services));
}

}  // namespace ui::button_settings

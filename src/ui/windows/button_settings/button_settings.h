// The button settings window (`obj_button_settings`): Allow Queue, Allow
// Button Overlap, Local Variable Persist, the press type, the button and
// group IDs and the deck a press switches to, for one button of the deck
// open in the deck editor. It edits its own values and, on Save, writes
// them into the deck editor's working copy as one undo step, to the button
// it was opened for (by the deck's unique_id and the button's id then).
#pragma once

#include <string>

#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/drop_down.h"
#include "ui/windows/button_settings/settings_values.h"
#include "ui/windows/deck_editor/button_target.h"

namespace model {
struct Decks;
}

namespace ui::button_settings {

inline constexpr double kWidth = 300, kHeight = 493;
// Text boxes: the switch-deck field (shown, never typed into), the IDs.
inline constexpr int kSwitchBox = 0, kButtonIdBox = 1, kGroupIdBox = 2;
// Where a press opens the switch-deck menu (strictly inside), from the corner.
inline constexpr double kSwitchZoneLeft = 13, kSwitchZoneTop = 215, kSwitchZoneRight = 285, kSwitchZoneBottom = 255;

struct Services {
  const model::Decks& decks;
  deck_editor::ButtonTarget& target;
  deck_editor::ButtonAddress button;
};

class ObjButtonSettings final : public frame::ToolWindow {
 public:
  ObjButtonSettings(Context& context, Services services);
  std::string object_name() const override { return "obj_button_settings"; }

  SettingsValues values;
  // Which of Allow Queue and Allow Button Overlap was switched on last.
  int status_check = 0;
  // Drawn frames since opening; paces the press-type pictures.
  double timer = 0;
  text_box::BoxOwner boxes;

 protected:
  void on_create() override;
  void on_global_mouse_pressed(rt::MouseButton button) override;
  void on_user_event(int index) override;
  void on_draw() override;
  void draw_content() override;
  void write_back() override;

 private:
  void draw_press_types();
  void draw_info_tips();
  // The Save control's checks; true when the window may save.
  bool may_save();

  Services s_;
  MenuAsks asks_;
};

// The press-type picture's frame for a type at a timer value.
int press_frame(int type, double timer);

ObjButtonSettings* open(const frame::Opener& opener, Context& context, Services services);

}  // namespace ui::button_settings

/*
 * Sets up a tool window of fixed size and draws its two bottom buttons, placed from the window's
 * corner and size.
 */
#include "ui/windows/obs/obs_group.h"

#include "ui/context.h"
#include "ui/widgets/buttons.h"

namespace ui::obs_group {

namespace {

// At 460 by 590 Save spans 320 to 420, leaving the same margin of 40 as Cancel, and both stand at
// 530.
constexpr double kButtonsUp = 60, kButtonWidth = 100, kButtonHeight = 28;
constexpr double kCancelLeft = 40, kSaveFromRight = 140;

}  // namespace

ObjObsGroup::ObjObsGroup(Context& context) : ToolWindow(context) {
  w_width = kWidth;
  w_height = kHeight;
  // The group window's title is not translated.
  window_name = "OBS Group";
}

void ObjObsGroup::draw_content() {
  Context& ui = context();
  const double top = y + w_height - kButtonsUp;
  if (draw_basic_button(ui, caller(), x + kCancelLeft, top, kButtonWidth, kButtonHeight,
                        ui.text("Menu", "cancel"))) {
    // Returns at once, so nothing more is drawn after the close.
    close();
    return;
  }
  (void)draw_basic_button(ui, caller(), x + w_width - kSaveFromRight, top, kButtonWidth, kButtonHeight,
                          ui.text("Menu", "save"));
}

}  // namespace ui::obs_group

// The About window: the application window less a 50-px margin, with a
// picture, the product banner, one of 30 short lines picked at random when
// it opens, and Done. It cannot be dragged, edits nothing and only gives the
// input back when it closes. While open it holds the keyboard focus with a
// text box it never draws, so no other box takes keys.
#pragma once

#include <array>
#include <string_view>

#include "ui/frame/tool_window.h"

namespace ui::about {

inline constexpr std::size_t kLineCount = 30;
// The lines in their fixed order; the first is shown in the featured style.
const std::array<std::string_view, kLineCount>& random_tags();

class ObjAboutWindow final : public frame::ToolWindow {
 public:
  // The developer log is told which line was picked.
  explicit ObjAboutWindow(Context& context);
  std::string object_name() const override { return "obj_about_window"; }

  // The line shown, 0..29; picked once, when the window is made.
  int randomTagsNumber = 0;

 protected:
  void on_create() override;
  void refit() override;
  void draw_content() override;

 private:
  void draw_banner_and_line();
};

// Opens the window in front of the main window (depth -100).
inline ObjAboutWindow* open(const frame::Opener& opener, Context& context) {
  return frame::open_window<ObjAboutWindow>(opener, -100, context);
}

}  // namespace ui::about

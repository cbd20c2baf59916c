// The OBS group window: a tool window with nothing but its frame, Cancel
// and Save. Nothing in the program opens it yet, and its Save keeps nothing:
// what an OBS group holds is still to be settled.
#pragma once

#include "ui/frame/tool_window.h"

namespace ui::obs_group {

class ObjObsGroup final : public frame::ToolWindow {
 public:
  explicit ObjObsGroup(Context& context);
  std::string object_name() const override { return "obj_obsgroup"; }

  static constexpr double kWidth = 460, kHeight = 590;

 protected:
  void draw_content() override;
};

}  // namespace ui::obs_group

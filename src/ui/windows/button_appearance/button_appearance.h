// The button appearance window (`obj_appearance`): the display text, the
// colour (the colour picker's editor), the picture imported from disk, the
// border size and Stretch to Size of one button of the deck open in the deck
// editor, with a live preview of the button. It edits its own values and,
// on Save (or Enter while no box has the focus), writes them into the deck
// editor's working copy as one undo step, to the button it was opened for
// (by the deck's unique_id and the button's id then). A picture import
// stores its file and updates the picture tables at once; the button takes
// the new name only on Save.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/windows/button_appearance/appearance_values.h"
#include "ui/windows/colour_picker/colour_editor.h"
#include "ui/windows/deck_editor/button_target.h"

namespace model {
struct Decks;
}

namespace ui::button_appearance {

inline constexpr double kWidth = 660, kHeight = 380;
// The window's own boxes, after the colour editor's seven.
inline constexpr int kTextBox = 7, kImageBox = 8;
inline constexpr std::int64_t kBorderSlider = 1;
// Where a press imports a picture (strictly inside), from the corner: the
// "Image" caption and its icon.
inline constexpr double kImportLeft = 444, kImportTop = 6, kImportRight = 544, kImportBottom = 37;
// The two previews' places and sizes.
inline constexpr double kPictureX = 489, kPictureY = 102, kPictureSide = 112;
inline constexpr double kButtonX = 261, kButtonY = 206, kButtonSide = 160;

struct Services {
  model::Decks& decks;  // the picture tables an import updates
  deck_editor::ButtonTarget& target;
  deck_editor::ButtonAddress button;
  double sprite_resize_length = 256;
};

class ObjAppearance final : public frame::ToolWindow, public colour_picker::ColourEditor {
 public:
  ObjAppearance(Context& context, Services services);
  std::string object_name() const override { return "obj_appearance"; }

  // The loaded picture both previews show; -1 for none.
  rt::Handle sprite = -1;
  double border = 2;
  bool stretch = false;

  colour_picker::Corner corner() const { return {x, y}; }
  // What Save would write.
  AppearanceValues values() const;

 protected:
  void on_create() override;
  void on_alarm(int index) override;
  void on_user_event(int index) override;
  void on_key_pressed(int code) override;
  void on_global_mouse_pressed(rt::MouseButton button) override;
  void on_global_mouse_released(rt::MouseButton button) override;
  void draw_content() override;
  void write_back() override;

 private:
  void import_picture();
  void draw_previews();

  Services s_;
};

ObjAppearance* open(const frame::Opener& opener, Context& context, Services services);

}  // namespace ui::button_appearance

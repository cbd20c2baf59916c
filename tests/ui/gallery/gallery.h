// A gallery window for end-to-end input tests: a push button that counts its
// clicks, a checkbox and a one-line text box, drawn with the program's own
// widgets and driven through the program's text input manager. The same
// edit runs twice: on the headless bench with injected events (which keeps
// the golden) and on a real X server with real key and mouse events (which
// must present the same picture).
#pragma once

#include <string>

#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"
#include "ui/text_box/text_input.h"
#include "ui/ui_world.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"

namespace ui_test {

class GalleryWindow final : public rt::Instance {
 public:
  explicit GalleryWindow(ui::Context& ui) : ui_(ui) {
    owner.window_id = 1;
    owner.text_box.assign(1, "");
    box.box_index = 0;
    box.x = kBoxX;
    box.y = kBoxY;
    box.width = 300;
    box.height = 24;
    box.forbidden_chars = "\n";
  }

  static constexpr int kWidth = 320, kHeight = 124;
  static constexpr int kButtonX = 50, kButtonY = 23;
  static constexpr int kCheckboxX = 20, kCheckboxY = 58;
  static constexpr int kBoxX = 10, kBoxY = 88;
  static constexpr int kEmptyX = 300, kEmptyY = 40;  // no widget there

  int clicks = 0;
  bool checked = false;
  ui::text_box::BoxOwner owner;
  ui::text_box::BoxLayout box;
  const std::string& text() const { return owner.text_box[0]; }
  bool box_focused() const { return ui_.text_box_id == ui::text_box::box_key(owner.window_id, box.box_index); }

 protected:
  void on_create() override { caller_.window = id(); }
  void on_draw() override {
    if (ui::draw_basic_button(ui_, caller_, 10, 10, 90, 27, "Count")) ++clicks;
    rt::Display& display = ui_.display();
    display.set_colour(rt::kColourWhite);
    display.set_alpha(1);
    display.set_halign(rt::HAlign::Left);
    display.set_valign(rt::VAlign::Top);
    display.draw_text(112, 16, "clicks " + std::to_string(clicks));
    checked = ui::draw_checkbox(ui_, caller_, 14, 52, checked ? 1 : 0, "Snap to grid");
    ui::text_box::scr_text_box(ui_, owner, box);
  }

 private:
  ui::Context& ui_;
  ui::Caller caller_;
};

// The bench with the program's text input manager and the gallery.
struct GalleryWorld {
  GalleryWorld() : world(GalleryWindow::kWidth, GalleryWindow::kHeight) {
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    window = &world.instances().create<GalleryWindow>(world.context());
  }
  UiWorld world;
  GalleryWindow* window = nullptr;
};

// A way of delivering the edit's input: injected, or through a real display.
class GalleryInput {
 public:
  virtual ~GalleryInput() = default;
  // Pointer there, then the left button pressed and let go.
  virtual void click(int x, int y) = 0;
  // Lower-case letters, digits, space and '.' as keys of a US layout; '@' is
  // AltGr+Q, as on a German one. A doubled character is one key held until
  // it repeats.
  virtual void type(const std::string& text) = 0;
  virtual void ctrl(char letter) = 0;  // Ctrl + an upper-case letter
  virtual void key(int code) = 0;      // a key without text (End)
  // Another program puts text on the clipboard.
  virtual void another_program_copies(const std::string& text) = 0;
};

// The edit, in two halves: the first ends with the box's text copied.
inline void gallery_edit_until_copy(GalleryInput& in) {
  in.click(GalleryWindow::kButtonX, GalleryWindow::kButtonY);
  in.click(GalleryWindow::kCheckboxX, GalleryWindow::kCheckboxY);
  in.click(GalleryWindow::kBoxX + 100, GalleryWindow::kBoxY + 12);
  in.type("mail x@y.zz");
  in.ctrl('A');
  in.ctrl('C');
}

inline constexpr const char* kGalleryCopied = "mail x@y.zz";
inline constexpr char kGalleryRepeatedKey = 'z';  // the only doubled character
inline constexpr const char* kOtherProgramsText = " grüße";
inline constexpr const char* kGalleryFinalText = "mail x@y.zz mail x@y.zz grüße";

// The second pastes the copy and then another program's text, and leaves the box.
inline void gallery_edit_after_copy(GalleryInput& in) {
  in.key(rt::vk::kEnd);
  in.type(" ");
  in.ctrl('V');
  in.another_program_copies(kOtherProgramsText);
  in.ctrl('V');
  in.click(GalleryWindow::kEmptyX, GalleryWindow::kEmptyY);
}

inline constexpr const char* kGalleryGolden = "gallery_after_edit";

}  // namespace ui_test

/*
 * Holds the window's working values and the events that change them. Opening copies the button's
 * stored look into the fields and boxes, mouse events feed the inherited colour editor and the
 * picture import, and write_back() hands the result to the target. The button is looked up by its
 * address both on opening and on saving, and no handle to it is kept in between.
 */
#include "ui/windows/button_appearance/button_appearance.h"

#include <utility>

#include "model/decks/decks.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/image_import/image_import.h"
#include "ui/widgets/click.h"

namespace ui::button_appearance {

namespace {

constexpr const char* kAppearanceSection = "buttonAppearance";

}  // namespace

ObjAppearance::ObjAppearance(Context& context, Services services) : ToolWindow(context), s_(std::move(services)) {
  text_section = kAppearanceSection;
  w_width = kWidth;
  w_height = kHeight;
  color = 0xC0C0C0;
}

void ObjAppearance::on_create() {
  ToolWindow::on_create();
  window_name = text("name");
  // Adds this window's two boxes, 7 and 8, and must come before the texts are stored in them
  // below.
  make_boxes(box_window_id(), 2);
  const rt::Handle button = s_.target.read(s_.button);
  // If the button cannot be found, the window keeps its defaults: grey, border 2, no picture.
  if (button != rt::kNoHandle) {
    const AppearanceValues stored = values_of_button(runtime(), button);
    color = stored.color;
    border = stored.border;
    stretch = stored.stretch;
    boxes.text_box[kTextBox] = stored.text;
    boxes.text_box[kImageBox] = stored.image;
    // A name without a loaded picture shows in its box, but no preview.
    rt::MapStore& maps = runtime().maps();
    // The stored text goes through file_name() first, because that result is the key looked up in
    // the loaded pictures.
    const std::string name = image_import::Imported::file_name(stored.image);
    if (!name.empty() && maps.exists(s_.decks.loaded_sprites)) {
      const rt::Value loaded = maps.find(s_.decks.loaded_sprites, name);
      if (loaded.is_number() && loaded.real() >= 0) sprite = loaded.handle();
    }
  }
  // Runs last and for a missing button too, so the colour boxes start from whichever colour was
  // settled on above.
  fill_boxes_from_colour();
}

AppearanceValues ObjAppearance::values() const {
  // Filled by position, in the order of the struct's fields. Text and image are both strings, so
  // swapping them would still compile.
  return {color, border, boxes.text_box[kTextBox], boxes.text_box[kImageBox], stretch};
}

void ObjAppearance::on_alarm(int index) {
  ToolWindow::on_alarm(index);
  if (index == kRefreshAlarm) release_and_refresh();
}

void ObjAppearance::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index == kFillEvent) fill_boxes_from_colour();
}

// The base handler may end the window, so Enter is acted on only while it is still alive.
void ObjAppearance::on_key_pressed(int code) {
  ToolWindow::on_key_pressed(code);  // Escape, while the window hears
  // Enter belongs to the box that has the focus, if any.
  if (code == rt::vk::kEnter && alive() && context().text_box_id == kNoWidget) save_and_close();
}

void ObjAppearance::on_global_mouse_pressed(rt::MouseButton button) {
  ToolWindow::on_global_mouse_pressed(button);
  if (button != rt::MouseButton::Left || !allow_click) return;
  const Context& ui = context();
  // The pick is offered each accepted left press, wherever it lands; the import area is then
  // tested on its own.
  start_pick(corner(), ui.m_x, ui.m_y);
  if (HitBox::open(x + kImportLeft, y + kImportTop, x + kImportRight, y + kImportBottom).contains(ui.m_x, ui.m_y))
    import_picture();
}

void ObjAppearance::import_picture() {
  Context& ui = context();
  const std::optional<image_import::Imported> imported =
      image_import::choose_and_import(ui, s_.decks, s_.sprite_resize_length);
  // Without a result the earlier name and picture both stay.
  if (!imported) return;
  // Name and sprite change together, so the previews show the picture that the box names. Save
  // writes only the name.
  boxes.text_box[kImageBox] = imported->name;
  sprite = imported->sprite;
  // No widget drawn later in this frame sees the press.
  ui.text_left_click = 0;
}

void ObjAppearance::on_global_mouse_released(rt::MouseButton button) {
  ToolWindow::on_global_mouse_released(button);
  // Neither the mouse position nor allow_click is asked, so a drag let go outside the window still
  // ends.
  if (button == rt::MouseButton::Left) end_pick();
}

void ObjAppearance::write_back() {
  const rt::Handle button = s_.target.read(s_.button);
  if (button == rt::kNoHandle) return;
  const AppearanceValues edited = values();
  // With equal values only the notice appears; the target is not asked to write, so no undo step
  // is made.
  if (unchanged(runtime(), button, edited)) {
    context().alert(context().text("generalAlerts", "noChangesDetected"));
    return;
  }
  // The callback writes to the handle it is given; the one read above served only the comparison.
  rt::Runtime& rt = runtime();
  // The look changes no flag of `functions`.
  (void)s_.target.write(
      s_.button, [&](rt::Handle written) { write_values(rt, written, edited); },
      deck_editor::ButtonTarget::Flags::EditKeeps);
}

ObjAppearance* open(const frame::Opener& opener, Context& context, Services services) {
  return frame::open_window<ObjAppearance>(opener, -200, context, std::move(services));
}

}  // namespace ui::button_appearance

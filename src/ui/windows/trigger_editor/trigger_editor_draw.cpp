// The trigger editor's drawn frame after the common frame: the list's
// frame, Cancel and Save, then the rows (each row's header here, its
// fields in trigger_fields.cpp), the add row and the bar. Only the band of
// the list shows; rows wholly outside it are neither drawn nor hit, and the
// parts of the others outside it take no press.
#include <string>

#include "model/decks/trigger_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/drop_down.h"
#include "ui/windows/trigger_editor/trigger_editor.h"
#include "ui/windows/trigger_editor/trigger_menus.h"
#include "ui/windows/trigger_editor/trigger_rows.h"

namespace ui::trigger_editor {

namespace {

constexpr Colour kPanel = Colour::rgb(0x2F2F2F);
constexpr Colour kAddLit = Colour::rgb(0x555555);
constexpr double kAddIcon = 9;

// Moves the element at `from` to `to` (neighbours), its ownership with it.
void move_element(rt::ListStore& lists, rt::Handle list, std::ptrdiff_t from, std::ptrdiff_t to) {
  if (lists.is_map(list, from)) {
    const rt::Handle record = lists.take(list, from);
    lists.insert(list, to, static_cast<double>(record));
    lists.mark_map(list, to);
    return;
  }
  const rt::Value value = lists.get(list, from);
  lists.remove(list, from);
  lists.insert(list, to, value);
}

}  // namespace

// Everything the pass reads besides the interface state every window shares
// and the frame's place, size and name: the scroll, each row's record by its
// revision, and the key names a hotkey row shows.
bool ObjTriggers::picture_inputs(frame::PictureInputs& in) const {
  rt::Runtime& runtime = context().runtime();
  const rt::ListStore& lists = runtime.lists();
  const rt::MapStore& maps = runtime.maps();
  in.add(position_y, triggers, s_.keyboard_buttons, maps.revision(s_.keyboard_buttons));
  if (!lists.exists(triggers)) return true;
  const rt::ListData& rows = lists.elements(triggers);
  in.add(rows.size());
  for (const rt::ListElement& row : rows) {
    const rt::Handle record = row.mark == rt::Mark::Map ? row.value.handle() : rt::kNoHandle;
    in.add(record, maps.revision(record));
  }
  return true;
}

void ObjTriggers::draw_content() {
  Context& ui = context();
  rt::Display& d = ui.display();
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(x + 17, y + 17, x + 684, y + 530, true);
  d.set_colour(palette::kText.runtime());
  d.draw_rectangle(x + 16, y + 16, x + 683, y + 529, true);
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::normal));
  if (draw_basic_button(ui, caller(), x + 40, y + w_height - 45, 100, 28, ui.text("Menu", "cancel"))) {
    close();
    return;
  }
  if (draw_basic_button(ui, caller(), x + 582, y + w_height - 45, 100, 28, ui.text("Menu", "save"))) {
    save_and_close();
    return;
  }
  draw_list();
}

void ObjTriggers::draw_list() {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  const RowsView view = rows_view();
  double content = 0;
  {
    RowWalk rows(ui, caller(), view, y + kFirstRowTop - position_y);
    boxes_.allow_click = rows.row_caller().allow_click;
    for (std::size_t i = 0; i < lists.size(triggers); ++i) {
      const auto at = static_cast<std::ptrdiff_t>(i);
      const rt::Handle record = lists.is_map(triggers, at) ? lists.get(triggers, at).handle() : rt::kNoHandle;
      const model::TriggerRecordType* type =
          record == rt::kNoHandle ? nullptr : model::trigger_record_type(maps.find(record, model::trigger_keys::trg));
      const double height = type ? type->band_height : kUnknownBandHeight;
      const RowPlace row = rows.next(height);
      // A record of a type this program does not know keeps its band and
      // its place and shows nothing in it: no header, no field.
      if (!row.shows || !type) continue;
      RowPass pass(*this, rows.row_caller(), row.top, i, record, type, height);
      // A deletion moved the rows below: the next frame draws them.
      if (!pass.header()) return;
      pass.fields();
    }
    const RowPlace add = rows.next(kAddRowHeight);
    if (add.shows) draw_add_row(add.top, rows.row_caller());
    content = rows.end();
  }
  position_y = scroll_rows(ui, caller(), view, content - kListPage, position_y);
}

void ObjTriggers::draw_add_row(double top, const Caller& row_caller) {
  Context& ui = context();
  rt::Display& d = ui.display();
  const double bottom = top + kAddRowHeight;
  d.set_colour(palette::kPanel.runtime());
  d.draw_rectangle(x + 20, top, x + 682, bottom - 5, false);
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(x + 20, top, x + 682, bottom - 5, true);
  d.set_colour(palette::kText.runtime());
  d.draw_rectangle(x + 19, top, x + 681, bottom - 4, true);
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::normal));
  // The last 22 pixels of the row take no press.
  const DropDownZone zone{HitBox::open(x + 20, top, x + 660, bottom - 5), x + 20, top, x + 681, bottom - 4, kAddLit,
                          1};
  if (drop_down_zone(ui, row_caller, zone)) ask(MenuKind::AddTrigger, rt::kNoHandle, add_trigger_menu());
  (void)draw_icon(ui, row_caller, x + 330, top + 2, kAddIcon, kWhite, "");
}

RowPass::RowPass(ObjTriggers& window, const Caller& caller, double top, std::size_t index, rt::Handle record,
                 const model::TriggerRecordType* type, double height)
    : w_(window), caller_(caller), x_(window.x), yy_(top), index_(index), map_(record), type_(type), height_(height) {}

bool RowPass::header() {
  Context& ui = w_.context();
  rt::Display& d = ui.display();
  rt::ListStore& lists = ui.runtime().lists();
  const double x = x_, yy = yy_, height = height_;
  const std::size_t size = lists.size(w_.triggers);
  d.set_colour(kPanel.runtime());
  d.draw_rectangle(x + 20, yy, x + 682, yy + height - 6, false);
  d.draw_rectangle(x + 20, yy, x + 682, yy + height - 6, true);
  d.set_colour(palette::kText.runtime());
  d.draw_rectangle(x + 19, yy - 1, x + 681, yy + height - 7, true);
  const auto at = static_cast<std::ptrdiff_t>(index_);
  if (index_ > 0) {
    const bool up = draw_basic_button(ui, caller_, x + 661, yy + 1, 20, 16, "");
    d.set_colour(palette::kLightLine.runtime());
    d.draw_triangle(x + 663, yy + 11, x + 670, yy + 3, x + 677, yy + 11, false);
    if (up) move_element(lists, w_.triggers, at, at - 1);
  }
  if (index_ + 1 < size) {
    const bool down = draw_basic_button(ui, caller_, x + 661, yy + height - 23, 20, 16, "");
    d.set_colour(palette::kText.runtime());
    d.draw_triangle(x + 663, yy + height - 19, x + 670, yy + height - 11, x + 677, yy + height - 19, false);
    if (down) move_element(lists, w_.triggers, at, at + 1);
  }
  paint::drop_shadow_text(ui, x + 23, yy, std::string(type_->name), palette::kLightText);
  if (draw_basic_button(ui, caller_, x + 583, yy + height - 34, 75, 27, ui.text("Menu", "delete"))) {
    // The record goes with its place; the button keeps it unless Save.
    if (static_cast<std::size_t>(at) < lists.size(w_.triggers)) lists.remove(w_.triggers, at);
    return false;
  }
  select_font(FontId::label);
  return true;
}

}  // namespace ui::trigger_editor

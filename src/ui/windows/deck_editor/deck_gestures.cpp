/*
 * Turns mouse and key events on the canvas into changes of one Gesture and, on release, of the
 * working copy. A left press selects a button and starts a move or a resize, the release writes
 * where it landed, and the end of a frame finds the edge zone under the mouse. The next left press
 * reads that zone, so the handlers pass state to one another through the Gesture. It also holds
 * the selected button's pixel rectangle, which has to be taken again after each write.
 */
#include "ui/windows/deck_editor/deck_gestures.h"

#include "model/decks/button_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/widgets/click.h"
#include "ui/windows/deck_editor/working_copy.h"

namespace ui::deck_editor {

namespace {

// The index must name an existing button: it is cast to an unsigned size, so -1 would become a
// huge index. The resize zone is left as it was; left_press and refresh_selection clear it
// themselves.
void select(Gesture& g, const Canvas& canvas, const WorkingCopy& copy, int index) {
  g.selected_button = index;
  g.selected = canvas.rect_of(place_of(copy.runtime(), copy.button(static_cast<std::size_t>(index))));
}

}  // namespace

bool on_swatch(double px, double py) { return HitBox::open(388, 57, 432, 101).contains(px, py); }

PressResult left_press(Gesture& g, const Canvas& canvas, const WorkingCopy& copy, double mx, double my,
                       bool double_tap) {
  // Kept before the loop below changes the selection: end_step compares the two to tell a double
  // click on one button from one whose second press selected another.
  g.previous_selected = g.selected_button;
  g.click_x = canvas.fraction_x(mx);
  g.click_y = canvas.fraction_y(my);

  // Every button under the press is taken in turn, so where buttons overlap
  // the last one ends selected, and a selection that changed on the way
  // starts a move, never a resize.
  const std::vector<Place> places = copy.places();
  bool hit = false;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (!hits(canvas.rect_of(places[i]), mx, my)) continue;
    hit = true;
    // With buttons 0 and 1 overlapping and 1 already selected, the loop selects 0 and then 1
    // again. The selection ends where it began, but the zone was cleared on the way, so a press on
    // the edge of 1 moves it.
    if (g.selected_button != static_cast<int>(i)) {
      select(g, canvas, copy, static_cast<int>(i));
      g.stretch_allow = -1;
    }
    g.area_selected = false;
  }
  if (!hit) {
    g.selected_button = -1;
    // Only a press on a cell shifts area into previous_area, so two such presses in a row on one
    // cell leave the two equal. That is how a double click on an empty place is recognised.
    if (const std::optional<PixelRect> cell = cell_at(canvas, copy.grid(), mx, my)) {
      g.area_selected = true;
      g.previous_area = g.area;
      g.area = cell;
    } else {
      g.area_selected = false;
    }
  }

  // A press off the grid leaves the areas of earlier presses in place, so equal areas alone do not
  // show that this press was on the cell; its position is tested too.
  if (double_tap && g.selected_button == -1 && g.area && g.previous_area && *g.area == *g.previous_area &&
      canvas.strictly_inside(mx, my)) {
    return PressResult::CreateButton;
  }
  if (g.selected_button != -1 && !double_tap && hits(g.selected, mx, my)) {
    if (g.stretch_allow > 0) {
      g.stretch = g.stretch_allow;
    } else {
      // The hit test above ensures mx >= left, so the offset is at least 0 and cannot be mistaken
      // for the -1 that means no move.
      g.drag_x = mx - g.selected.left;
      g.drag_y = my - g.selected.top;
      // A move lands where the button stands until the preview finds better:
      // never where the previous move left off.
      g.last_landing_x = g.selected.left;
      g.last_landing_y = g.selected.top;
    }
  }
  return on_swatch(mx, my) ? PressResult::OpenColourPicker : PressResult::Nothing;
}

std::vector<std::string> left_release(Gesture& g, const Canvas& canvas, WorkingCopy& copy, double mx, double my) {
  std::vector<std::string> toasts;
  const int selected = g.selected_button;
  // With no valid selection nothing is written, but the gesture fields below are still cleared.
  if (selected >= 0 && static_cast<std::size_t>(selected) < copy.button_count()) {
    const std::vector<Place> places = copy.places();
    if (g.dragging()) {
      // The mouse stands where it grabbed the button: with left at 100 and a press at 112, drag_x
      // is 12 and a release at 112 gives 100 + 12 again. A mouse that wandered off and came back
      // to that point counts as a click too.
      if (number_equal(mx, g.selected.left + g.drag_x) && number_equal(my, g.selected.top + g.drag_y)) {
        g.drag_x = -1;  // a click, not a move
        return toasts;
      }
      // The drop takes the landing kept in the gesture, not the release position, so the button
      // goes where the preview last put it. An unchanged landing gives no toast and no write.
      const Landing landing = drop(canvas, copy.grid(), places, selected, g.last_landing_x, g.last_landing_y);
      if (landing.overlapping) toasts.emplace_back("buttonOverlapping");
      if (landing.out_of_bounds) toasts.emplace_back("buttonOOB");
      if (landing.accepted()) {
        // push runs while the working copy still holds the old place; the button is fetched for
        // writing only afterwards. A refused landing never gets here, so it pushes nothing.
        copy.push();
        rt::MapStore& maps = copy.runtime().maps();
        const rt::Handle button = copy.writable_button(static_cast<std::size_t>(selected));
        maps.set(button, model::button_keys::x, landing.place.x);
        maps.set(button, model::button_keys::y, landing.place.y);
        select(g, canvas, copy, selected);
      }
    } else if (g.resizing()) {
      const Landing landing = resize(canvas, copy.grid(), places, selected, g.stretch, mx, my);
      if (landing.overlapping) toasts.emplace_back("collision");
      if (landing.accepted()) {
        copy.push();
        // A resize can move the left or top edge as well as change the size, so the whole place is
        // written, where a drop writes only x and y.
        set_place(copy.runtime(), copy.writable_button(static_cast<std::size_t>(selected)), landing.place);
        select(g, canvas, copy, selected);
      }
    }
  }
  g.drag_x = -1;
  g.stretch = -1;
  return toasts;
}

RightResult right_press(Gesture& g, const Canvas& canvas, const WorkingCopy& copy, double mx, double my,
                        bool focus_here) {
  // Cleared before anything else, so a right press during a move abandons it: the button keeps its
  // stored place, and the left release that follows finds nothing selected to drop.
  g.selected_button = -1;
  if (g.dragging()) {
    g.drag_x = -1;
    return RightResult::Nothing;
  }
  if (focus_here) return RightResult::DropFocus;
  // One menu, for the button on top where buttons overlap.
  const int hit = hit_test(canvas, copy.places(), mx, my);
  if (hit >= 0) {
    select(g, canvas, copy, hit);
    return RightResult::ButtonMenu;
  }
  if (!canvas.strictly_inside(mx, my)) return RightResult::Nothing;
  g.click_x = canvas.fraction_x(mx);
  g.click_y = canvas.fraction_y(my);
  return RightResult::EmptyMenu;
}

std::vector<MenuRow> button_menu_rows(rt::Runtime& runtime, rt::Handle button, bool dev_mode, bool protected_deck) {
  const rt::MapStore& maps = runtime.maps();
  std::vector<MenuRow> rows = {
      {"editAppearance", "", static_cast<int>(Action::EditAppearance)},
      {"editSettings", "", static_cast<int>(Action::EditSettings)},
      {"editTriggers", "", static_cast<int>(Action::EditTriggers)},
      {"", "", -1},
      {"editCommands", "", static_cast<int>(Action::EditCommands)},
      {"editReleaseCommands", "", static_cast<int>(Action::EditReleaseCommands)},
      {"editInit", "", static_cast<int>(Action::EditInitVariables)},
      {"", "", -1},
      {"copyButton", "", static_cast<int>(Action::CopyButton)},
      {"deleteButton", "", static_cast<int>(Action::DeleteButton)},
      {"exportJson", "", static_cast<int>(Action::ExportJson)},
      {"", "", -1},
      {"groupID", maps.find(button, model::button_keys::group_id).to_text(), static_cast<int>(Action::CopyGroupId)},
      {"buttonID", maps.find(button, model::button_keys::button_id).to_text(), static_cast<int>(Action::CopyButtonId)},
  };
  const rt::Value done = maps.find(button, model::button_keys::protected_button);
  // Only a number or a bool equal to 1 counts as protected. A missing value or a text, even "1",
  // still gets the Protect row.
  if (dev_mode && protected_deck && !(done.is_number() || done.is_bool() ? number_equal(done.real(), 1) : false)) {
    rows.push_back({"", "", -1});
    rows.push_back({"protectedButton", "", static_cast<int>(Action::ProtectButton)});
  }
  return rows;
}

std::vector<MenuRow> empty_place_menu_rows() {
  return {{"createButton", "", static_cast<int>(Action::CreateButton)},
          {"pasteButton", "", static_cast<int>(Action::PasteButton)},
          {"importJson", "", static_cast<int>(Action::ImportJson)}};
}

EndStepResult end_step(Gesture& g, double mx, double my, bool double_tap, Modifiers held, bool delete_pressed) {
  EndStepResult result;
  if (g.selected_button == -1) return result;
  // A double click that opens a window ends the frame's work here: the
  // Delete key of the same frame must not take the button away under it.
  if (double_tap) {
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. A modifier opens its
    // window even if the double click has just changed the selection; without one, both presses
    // must have found the same button.
    if (held.alt) result.open = Action::EditSettings;
    else if (held.ctrl) result.open = Action::EditTriggers;
    else if (held.shift) result.open = Action::EditAppearance;
    else if (g.previous_selected == g.selected_button) result.open = Action::EditCommands;
    else return result;  // the double click selected another button
    return result;
  }
  if (delete_pressed) {
    result.delete_button = true;
    return result;
  }
  // Off the button the zone stays 0, the same as in its middle: a press there resizes nothing. The
  // value lasts until the next left press reads it.
  g.stretch_allow = 0;
  if (const std::optional<Hover> hover = hover_at(g.selected, mx, my)) {
    g.stretch_allow = hover->mask;
    result.cursor = hover->cursor;
  }
  return result;
}

Shortcut shortcut(const Gesture& g, Keys keys, bool box_focused) {
  if (!g.idle()) return Shortcut::None;
  // Y is redo with or without Shift, Z only with it. When a text box has the focus the test fails
  // and the keys below are still looked at, so a Copy in the same frame can act.
  if ((keys.z || keys.y) && !box_focused) return keys.shift || keys.y ? Shortcut::Redo : Shortcut::Undo;
  if (keys.c && g.selected_button != -1) return Shortcut::Copy;
  if (keys.v && g.selected_button == -1) return Shortcut::Paste;
  if (keys.s) return Shortcut::Save;
  return Shortcut::None;
}

void refresh_selection(Gesture& g, const Canvas& canvas, const WorkingCopy& copy) {
  // The old zone was measured against the old rectangle, so a press before the next end_step must
  // not start a resize from it. An index past the last button, as after a removal, ends the
  // selection.
  g.stretch_allow = -1;
  if (g.selected_button < 0) return;
  if (static_cast<std::size_t>(g.selected_button) >= copy.button_count()) {
    g.selected_button = -1;
    return;
  }
  select(g, canvas, copy, g.selected_button);
}

}  // namespace ui::deck_editor

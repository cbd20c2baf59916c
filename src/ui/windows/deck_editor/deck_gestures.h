// The deck editor's mouse and key gestures on the canvas, apart from any
// drawing: what a left press selects and starts, what the release drops or
// resizes, what a right press opens, what the end of a frame does with a
// double click, the Delete key and the cursor, and which Ctrl shortcut
// acts. Each handler changes the gesture state and the working copy and
// says what the window must do besides (open a menu or a window, toast).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/windows/deck_editor/deck_actions.h"
#include "ui/windows/deck_editor/deck_geometry.h"

namespace ui::deck_editor {

class WorkingCopy;

// What the editor keeps between the events of a gesture.
struct Gesture {
  int selected_button = -1;
  int previous_selected = -1;  // before the latest left press
  PixelRect selected;          // the selected button's stored rectangle
  int stretch_allow = 0;       // the resize zone under the mouse, -1 cleared
  int stretch = 0;             // the edges of a resize under way (> 0)
  double drag_x = -1, drag_y = 0;  // grab offset of a move; drag_x -1: none
  bool area_selected = false;      // an empty cell is selected
  std::optional<PixelRect> area, previous_area;
  double last_landing_x = 0, last_landing_y = 0;  // where a move lands
  double click_x = 0, click_y = 0;                // the last press, as fractions

  bool dragging() const { return drag_x != -1; }
  bool resizing() const { return stretch > 0; }
  bool idle() const { return !dragging() && !resizing(); }
};

// ---- Left press ----
enum class PressResult { Nothing, CreateButton, OpenColourPicker };
// The background-colour swatch of the toolbar, edges out.
bool on_swatch(double px, double py);
PressResult left_press(Gesture& g, const Canvas& canvas, const WorkingCopy& copy, double mx, double my,
                       bool double_tap);

// ---- Left release ----
// Drops or resizes the selected button; the toasts' keys (DeckEditor) in
// order. Ends the gesture whatever happened.
std::vector<std::string> left_release(Gesture& g, const Canvas& canvas, WorkingCopy& copy, double mx, double my);

// ---- Right press ----
enum class RightResult { Nothing, DropFocus, ButtonMenu, EmptyMenu };
// focus_here: one of the editor's own boxes has the keyboard focus.
RightResult right_press(Gesture& g, const Canvas& canvas, const WorkingCopy& copy, double mx, double my,
                        bool focus_here);

// One entry of a menu: its text (a key of DeckEditor and the value of its
// placeholder, or "" for a separator) and its action.
struct MenuRow {
  std::string key;  // "" for a separator
  std::string value;
  int code = -1;
};
// The button menu: fourteen rows with three separators, and Protect after
// a fourth in developer mode on a protected deck for a button not yet
// protected.
std::vector<MenuRow> button_menu_rows(rt::Runtime& runtime, rt::Handle button, bool dev_mode, bool protected_deck);
std::vector<MenuRow> empty_place_menu_rows();

// ---- End of the frame ----
struct Modifiers {
  bool alt = false, ctrl = false, shift = false;
};
struct EndStepResult {
  std::optional<Action> open;  // a window to open for the selected button
  bool delete_button = false;
  std::optional<double> cursor;  // the cursor wanted, when the mouse is on the button
};
EndStepResult end_step(Gesture& g, double mx, double my, bool double_tap, Modifiers held, bool delete_pressed);

// ---- Ctrl shortcuts ----
enum class Shortcut { None, Undo, Redo, Copy, Paste, Save };
struct Keys {
  bool z = false, y = false, c = false, v = false, s = false;  // went down this frame
  bool shift = false;                                          // held
};
// box_focused: any text box has the focus. Only undo and redo give way to
// the box's own; copy and paste act on the buttons as well.
Shortcut shortcut(const Gesture& g, Keys keys, bool box_focused);

// After the selection or the canvas changed: the selected button's
// rectangle again, the zone cleared.
void refresh_selection(Gesture& g, const Canvas& canvas, const WorkingCopy& copy);

}  // namespace ui::deck_editor

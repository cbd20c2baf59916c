#include <gtest/gtest.h>

#include "ui/windows/deck_editor/deck_gestures.h"
#include "ui/windows/deck_editor/deck_world.h"

namespace {

using namespace deck_test;
using namespace ui::deck_editor;

// The fixture's canvas: 1220 x 580 from (30, 110); cells 305 x 193.33.
const Canvas kEditorCanvas{1280, 720};
double at_x(double fraction) { return 30 + 1220 * fraction; }
double at_y(double fraction) { return 110 + 580 * fraction; }

struct GestureWorld : DeckWorld {
  GestureWorld() { EXPECT_TRUE(copy.open(decks, kFixtureId)); }
  PressResult press(double x, double y, bool double_tap = false) {
    return left_press(g, kEditorCanvas, copy, x, y, double_tap);
  }
  Gesture g;
};

TEST(DeckGestures, LeftPressSelectsAndStartsOneGesture) {
  GestureWorld w;
  // Button 1 spans x 335..640, y 110..303.33.
  EXPECT_EQ(w.press(400, 200), PressResult::Nothing);
  EXPECT_EQ(w.g.selected_button, 1);
  EXPECT_TRUE(w.g.dragging());  // a first press drags, even on an edge
  EXPECT_DOUBLE_EQ(w.g.drag_x, 65);
  EXPECT_EQ(w.g.stretch_allow, -1);
  left_release(w.g, kEditorCanvas, w.copy, 400, 200);

  // On the selected button's bottom-left corner, where the end step keeps 12.
  end_step(w.g, 337, 300, false, {}, false);
  EXPECT_EQ(w.g.stretch_allow, edge::kBottom | edge::kLeft);
  w.press(337, 300);
  EXPECT_EQ(w.g.stretch, 12);
  EXPECT_FALSE(w.g.dragging());
  left_release(w.g, kEditorCanvas, w.copy, 337, 300);

  // The second press of a double click starts nothing.
  w.press(400, 200, true);
  EXPECT_EQ(w.g.selected_button, 1);
  EXPECT_TRUE(w.g.idle());

  // An empty cell: selected as an area; the toolbar clears both.
  w.press(at_x(0.6), at_y(0.5));
  EXPECT_EQ(w.g.selected_button, -1);
  EXPECT_TRUE(w.g.area_selected);
  EXPECT_DOUBLE_EQ(w.g.area->left, 30 + 610);
  w.press(200, 50);
  EXPECT_FALSE(w.g.area_selected);
  EXPECT_LT(w.g.click_y, 0);  // still taken, off the grid
}

TEST(DeckGestures, DoubleClickOnTheSameEmptyCellAsksForAButton) {
  GestureWorld w;
  EXPECT_EQ(w.press(at_x(0.6), at_y(0.5)), PressResult::Nothing);
  EXPECT_EQ(w.press(at_x(0.55), at_y(0.45), true), PressResult::CreateButton);
  // Two presses in different cells: the second only selects its cell.
  w.press(at_x(0.6), at_y(0.5));
  EXPECT_EQ(w.press(at_x(0.3), at_y(0.9), true), PressResult::Nothing);
  // The grid's left edge selects a cell but never creates.
  w.press(30, at_y(0.9));
  EXPECT_EQ(w.press(30, at_y(0.9), true), PressResult::Nothing);
}

TEST(DeckGestures, TheSwatchOpensThePickerAndClearsTheSelection) {
  GestureWorld w;
  w.press(400, 200);
  left_release(w.g, kEditorCanvas, w.copy, 400, 200);
  EXPECT_EQ(w.press(410, 80), PressResult::OpenColourPicker);
  EXPECT_EQ(w.g.selected_button, -1);
  EXPECT_EQ(w.press(388, 80), PressResult::Nothing);  // its edge is out
}

TEST(DeckGestures, AMoveLandsFromItsOwnPlaceNotTheLastMovesSpot) {
  GestureWorld w;
  // A first move leaves a landing place behind.
  w.press(400, 200);
  w.g.last_landing_x = 999;
  w.g.last_landing_y = 555;
  left_release(w.g, kEditorCanvas, w.copy, 400, 200);  // unmoved: nothing stored
  // The next press starts from the button's own place.
  w.press(400, 200);
  EXPECT_DOUBLE_EQ(w.g.last_landing_x, 335);
  EXPECT_DOUBLE_EQ(w.g.last_landing_y, 110);
  // Released a pixel away while the preview kept the landing: snapped back
  // to the same cell, nothing changes and no step is taken.
  EXPECT_TRUE(left_release(w.g, kEditorCanvas, w.copy, 401, 200).empty());
  EXPECT_EQ(w.copy.undo_steps(), 0u);
}

TEST(DeckGestures, ReleaseDropsResizesOrRefusesWithOneStep) {
  GestureWorld w;
  // Move button 1 to the free cell in column 2, row 1 (the preview's landing).
  w.press(400, 200);
  w.g.last_landing_x = at_x(0.5);
  w.g.last_landing_y = at_y(1.0 / 3);
  EXPECT_TRUE(left_release(w.g, kEditorCanvas, w.copy, at_x(0.55), at_y(0.45)).empty());
  EXPECT_EQ(place_of(w.runtime(), w.copy.button(1)), (Place{0.5, 1.0 / 3, 0.25, 1.0 / 3}));
  EXPECT_EQ(w.copy.undo_steps(), 1u);
  EXPECT_TRUE(w.g.idle());
  EXPECT_DOUBLE_EQ(w.g.selected.left, at_x(0.5));

  // Onto button 0: refused with its toast.
  w.press(at_x(0.6), at_y(0.5));
  w.g.last_landing_x = at_x(0);
  w.g.last_landing_y = at_y(0);
  EXPECT_EQ(left_release(w.g, kEditorCanvas, w.copy, at_x(0.1), at_y(0.1)), std::vector<std::string>{"buttonOverlapping"});
  EXPECT_EQ(w.copy.undo_steps(), 1u);

  // Resize its right edge to the grid's end: one more step.
  end_step(w.g, at_x(0.75) - 2, at_y(0.5), false, {}, false);
  w.press(at_x(0.75) - 2, at_y(0.5));
  ASSERT_EQ(w.g.stretch, edge::kRight);
  EXPECT_TRUE(left_release(w.g, kEditorCanvas, w.copy, at_x(1.2), at_y(0.5)).empty());
  EXPECT_NEAR(place_of(w.runtime(), w.copy.button(1)).width, 0.5, 1e-9);
  EXPECT_EQ(w.copy.undo_steps(), 2u);
  w.copy.undo();
  w.copy.undo();
  EXPECT_EQ(place_of(w.runtime(), w.copy.button(1)), (Place{0.25, 0, 0.25, 1.0 / 3}));
}

TEST(DeckGestures, RightPressOpensOneMenuOrCancels) {
  GestureWorld w;
  // Button 5 overlaps button 0's lower half.
  w.copy.push();
  const rt::Handle over = model::scr_generate_button(w.runtime(), w.decks, w.copy.deck());
  set_place(w.runtime(), over, {0, 0.2, 0.1, 0.1});
  w.copy.append_button(over);

  EXPECT_EQ(right_press(w.g, kEditorCanvas, w.copy, at_x(0.05), at_y(0.25), false), RightResult::ButtonMenu);
  EXPECT_EQ(w.g.selected_button, 5);  // the later one, once
  EXPECT_EQ(right_press(w.g, kEditorCanvas, w.copy, at_x(0.6), at_y(0.5), false), RightResult::EmptyMenu);
  EXPECT_DOUBLE_EQ(w.g.click_x, 0.6);
  EXPECT_EQ(right_press(w.g, kEditorCanvas, w.copy, at_x(0.6), at_y(0.5), true), RightResult::DropFocus);
  EXPECT_EQ(right_press(w.g, kEditorCanvas, w.copy, 30, at_y(0.9), false), RightResult::Nothing);  // on the grid's edge
  // During a move: the move ends, nothing opens, nothing is selected.
  w.press(400, 200);
  EXPECT_EQ(right_press(w.g, kEditorCanvas, w.copy, 400, 200, false), RightResult::Nothing);
  EXPECT_FALSE(w.g.dragging());
  EXPECT_EQ(w.g.selected_button, -1);
  EXPECT_TRUE(left_release(w.g, kEditorCanvas, w.copy, 500, 200).empty());
}

TEST(DeckGestures, ButtonMenuRows) {
  GestureWorld w;
  auto shape = [](const std::vector<MenuRow>& rows) {
    std::string s;
    for (const MenuRow& row : rows) s += row.key.empty() ? std::string("-") : std::to_string(row.code) + " ";
    return s;
  };
  const rt::Handle button = w.copy.button(2);
  EXPECT_EQ(shape(button_menu_rows(w.runtime(), button, false, true)), "0 3 2 -1 4 5 -100 102 101 -300 301 ");
  EXPECT_EQ(shape(button_menu_rows(w.runtime(), button, true, false)), "0 3 2 -1 4 5 -100 102 101 -300 301 ");
  EXPECT_EQ(shape(button_menu_rows(w.runtime(), button, true, true)), "0 3 2 -1 4 5 -100 102 101 -300 301 -302 ");
  EXPECT_EQ(button_menu_rows(w.runtime(), button, true, true)[13].value, "B2");
  w.maps().set(button, keys::protected_button, true);
  EXPECT_EQ(button_menu_rows(w.runtime(), button, true, true).size(), 14u);
  EXPECT_EQ(empty_place_menu_rows().size(), 3u);
}

TEST(DeckGestures, DoubleClickOpensByModifiersAndEndsTheFrame) {
  struct Case {
    Modifiers held;
    bool same_button;
    std::optional<Action> opens;
  };
  const Case cases[] = {
      {{true, true, false}, true, Action::EditSettings},   // Alt first
      {{false, true, true}, true, Action::EditTriggers},
      {{false, false, true}, false, Action::EditAppearance},  // no same-button test
      {{}, true, Action::EditCommands},
      {{}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    Gesture g;
    g.selected_button = 1;
    g.previous_selected = c.same_button ? 1 : 0;
    g.selected = {335, 110, 640, 303};
    // Delete in the same frame is not handled.
    const EndStepResult result = end_step(g, 400, 200, true, c.held, true);
    EXPECT_EQ(result.open, c.opens);
    EXPECT_FALSE(result.delete_button);
    EXPECT_FALSE(result.cursor);
  }
  Gesture g;
  g.selected_button = 1;
  g.selected = {335, 110, 640, 303};
  EXPECT_TRUE(end_step(g, 400, 200, false, {}, true).delete_button);
  EXPECT_EQ(end_step(g, 400, 200, false, {}, false).cursor, cursor::kMove);
  EXPECT_FALSE(end_step(g, 640, 200, false, {}, false).cursor);
  g.selected_button = -1;
  EXPECT_FALSE(end_step(g, 400, 200, false, {}, true).delete_button);
}

TEST(DeckGestures, CtrlShortcuts) {
  struct Case {
    Keys keys;
    bool selected, focused, dragging;
    Shortcut result;
  };
  const Case cases[] = {
      {{.z = true}, false, false, false, Shortcut::Undo},
      {{.z = true, .shift = true}, false, false, false, Shortcut::Redo},
      {{.y = true}, false, false, false, Shortcut::Redo},
      {{.z = true}, false, true, false, Shortcut::None},   // a box's own undo
      {{.c = true}, true, false, false, Shortcut::Copy},
      {{.c = true}, true, true, false, Shortcut::Copy},    // with a box focused as well
      {{.c = true}, false, false, false, Shortcut::None},
      {{.v = true}, false, false, false, Shortcut::Paste},
      {{.v = true}, false, true, false, Shortcut::Paste},  // with a box focused as well
      {{.v = true}, true, false, false, Shortcut::None},
      {{.s = true}, true, true, false, Shortcut::Save},
      {{.z = true, .c = true}, true, false, false, Shortcut::Undo},
      {{.z = true, .c = true}, true, true, false, Shortcut::Copy},  // the box's undo falls through
      {{.s = true}, false, false, true, Shortcut::None},   // not during a move
  };
  for (const Case& c : cases) {
    Gesture g;
    g.selected_button = c.selected ? 0 : -1;
    if (c.dragging) g.drag_x = 3;
    EXPECT_EQ(shortcut(g, c.keys, c.focused), c.result);
  }
}

}  // namespace

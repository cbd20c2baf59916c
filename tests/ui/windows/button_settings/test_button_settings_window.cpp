/*
 * Opens the settings window on a button of the fixture deck and checks its switches, id boxes,
 * deck menu and press pictures, and what Save, Cancel or a refused save does. The world's hook
 * opens the window when the editor dispatches EditSettings. Tests then click at offsets within the
 * window or write its boxes and values directly, and read the result from the editor's working
 * copy, its undo steps and the toasts. Nothing reaches the button before a successful Save, which
 * stores the whole edit as one undo step.
 */
#include <gtest/gtest.h>

#include "../../menus/menu_world.h"
#include "model/decks/deck_edit.h"
#include "runtime/graphics/input.h"
#include "ui/frame/window.h"
#include "ui/golden.h"
#include "ui/window_world.h"
#include "ui/menus/popup_menu.h"
#include "ui/text_box/text_input.h"
#include "ui/windows/button_settings/button_settings.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/deck_editor/button_window_world.h"

namespace {

using namespace deck_test;
using namespace ui::deck_editor;
using ui::button_settings::ObjButtonSettings;

// The deck editor on the fixture deck, its settings hook opening the
// window as the program does, button 1 selected.
struct SettingsWorld : ButtonWindowWorld {
  SettingsWorld()
      : ButtonWindowWorld([this](ObjDeckEditor& ed, Action window, const ButtonAddress& button) {
          // The hook is called with the editor's other window actions too; those open nothing
          // here.
          if (window != Action::EditSettings) return;
          settings = ui::button_settings::open(ui::frame::Opener(ed, ed.allow_click), world.context(),
                                               {decks, ed.target(), button});
        }) {}
  rt::Handle button() { return editor->copy().button(1); }
  void open_settings() { open_on_button(1, Action::EditSettings); }
  bool settings_open() { return world.instances().count<ObjButtonSettings>() == 1; }
  void click_at(double dx, double dy) { click_in(*settings, dx, dy); }
  void save() { click_at(222, 465); }
  void cancel() { click_at(82, 465); }

  ObjButtonSettings* settings = nullptr;
};

TEST(ButtonSettingsWindow, OpensOnTheSelectedButtonAndSavesOneUndoStep) {
  SettingsWorld w;
  // Bits 1 and 16 are set beforehand, so the save can show which old flags it keeps and which it
  // works out again from the settings.
  w.maps().set(w.editor->copy().writable_button(1), keys::functions, static_cast<double>(1 | 16));
  w.open_settings();
  ASSERT_TRUE(w.settings_open());
  EXPECT_FALSE(w.editor->allow_click);
  EXPECT_EQ(w.settings->boxes.text_box[ui::button_settings::kButtonIdBox], "B1");
  EXPECT_EQ(w.settings->boxes.text_box[ui::button_settings::kSwitchBox], "No Change");
  w.click_at(25, 125);  // Allow Queue
  EXPECT_TRUE(w.settings->values.queueable);
  w.save();
  EXPECT_FALSE(w.settings_open());
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  EXPECT_TRUE(w.maps().find(w.button(), keys::queueable).truthy());
  // Commands kept; the triggers list is empty, so 16 is gone; queue and
  // (the new button's default) persistence set.
  EXPECT_EQ(w.maps().find(w.button(), keys::functions).real(), 1 | 64 | 128);
  EXPECT_TRUE(w.toasts.texts.empty());
  w.world.step(2);
  EXPECT_TRUE(w.editor->allow_click);
  // The step holds the button as it was.
  w.editor->undo();
  EXPECT_FALSE(w.maps().find(w.button(), keys::queueable).truthy());
}

TEST(ButtonSettingsWindow, SaveWithoutAChangeOnlyToasts) {
  SettingsWorld w;
  w.maps().set(w.editor->copy().writable_button(1), keys::switch_deck, "");
  w.open_settings();
  w.save();
  EXPECT_FALSE(w.settings_open());
  EXPECT_EQ(w.editor->copy().undo_steps(), 0u);
  EXPECT_EQ(w.toasts.texts, std::vector<std::string>{"No changes detected."});
}

TEST(ButtonSettingsWindow, CancelWritesNothing) {
  SettingsWorld w;
  w.open_settings();
  // Switched on in the window only: the button's own value is read after Cancel and must still be
  // off.
  w.click_at(25, 155);  // Allow Button Overlap
  w.cancel();
  EXPECT_FALSE(w.settings_open());
  EXPECT_EQ(w.editor->copy().undo_steps(), 0u);
  EXPECT_FALSE(w.maps().find(w.button(), keys::overlappable).truthy());
  w.world.step(2);
  EXPECT_TRUE(w.editor->allow_click);
}

TEST(ButtonSettingsWindow, QueueAndOverlapNeverTogether) {
  SettingsWorld w;
  rt::Handle b = w.editor->copy().writable_button(1);
  // A stored button may hold both switches, although the window never shows both on. On opening,
  // Overlap wins and a toast tells of the conflict.
  w.maps().set(b, keys::queueable, true);
  w.maps().set(b, keys::overlappable, true);
  w.open_settings();
  EXPECT_FALSE(w.settings->values.queueable);
  EXPECT_TRUE(w.settings->values.overlappable);
  const std::string conflict =
      "Allow Queue and Allow Button Overlap cannot be enabled together (Actions are conflicting.)";
  EXPECT_EQ(w.toasts.texts, std::vector<std::string>{conflict});
  // Here the switch just turned on wins, the reverse of the opening rule, and the conflict is told
  // a second time.
  w.click_at(25, 125);  // Allow Queue on: Overlap goes off
  EXPECT_TRUE(w.settings->values.queueable);
  EXPECT_FALSE(w.settings->values.overlappable);
  EXPECT_EQ(w.toasts.texts.size(), 2u);
  w.click_at(25, 125);  // off again: quiet
  EXPECT_EQ(w.toasts.texts.size(), 2u);
}

TEST(ButtonSettingsWindow, SaveRefusesAGroupWithOverlapAndAnEmptyId) {
  SettingsWorld w;
  w.open_settings();
  // A reference into the window, good only while it is open; the loop therefore stops the test if
  // a save that should be refused closes it.
  auto& boxes = w.settings->boxes.text_box;
  const struct {
    bool overlap;
    std::string button_id, group_id, toast;
  } cases[] = {
      {true, "", "G", "You cannot assign a group ID when Allow Button Overlap option is enabled."},
      {false, "", "G", "Button ID can't be empty."},
  };
  // The first case breaks both rules, an empty id and a group with overlap, yet expects one toast:
  // the group is checked first and a refused save stops there.
  for (const auto& c : cases) {
    w.toasts.texts.clear();
    w.settings->values.overlappable = c.overlap;
    boxes[ui::button_settings::kButtonIdBox] = c.button_id;
    boxes[ui::button_settings::kGroupIdBox] = c.group_id;
    w.save();
    ASSERT_TRUE(w.settings_open()) << c.toast;
    EXPECT_EQ(w.toasts.texts, std::vector<std::string>{c.toast});
  }
  // The last case left overlap off and the group "G", so a valid id is all that Save still lacks.
  boxes[ui::button_settings::kButtonIdBox] = "NEW_id-7";
  w.save();
  EXPECT_FALSE(w.settings_open());
  EXPECT_EQ(w.maps().find(w.button(), keys::button_id).to_text(), "NEW_id-7");
}

// No check that an id is free: an id another button of the deck already has
// is stored as typed (storing the deck gives one of the two a new id), and
// each of the two still opens and saves its own settings.
TEST(ButtonSettingsWindow, AnIdAnotherButtonHasIsStoredAsTyped) {
  SettingsWorld w;
  w.open_settings();
  w.settings->boxes.text_box[ui::button_settings::kButtonIdBox] = "B3";
  w.save();
  EXPECT_FALSE(w.settings_open());
  EXPECT_TRUE(w.toasts.texts.empty());
  // The duplicate id is saved like any other change, with no toast.
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  const rt::Handle other = w.editor->copy().button(3);
  EXPECT_EQ(w.maps().find(w.button(), keys::button_id).to_text(), "B3");
  EXPECT_EQ(w.maps().find(other, keys::button_id).to_text(), "B3");

  // The second of the two, the one that had the id first, opens on itself.
  w.world.step(2);
  w.open_on_button(3, Action::EditSettings);
  ASSERT_TRUE(w.settings_open());
  w.click_at(25, 125);  // Allow Queue
  w.save();
  // Both buttons have the id "B3" now. Only button 3 gets the switch, so the window finds its
  // button by place in the deck and not by id.
  EXPECT_TRUE(w.maps().find(w.editor->copy().button(3), keys::queueable).truthy());
  EXPECT_FALSE(w.maps().find(w.button(), keys::queueable).truthy());
}

TEST(ButtonSettingsWindow, IdBoxesTakeOnlyIdCharacters) {
  SettingsWorld w;
  w.open_settings();
  w.click_at(200, 67);  // the group ID box
  // The spaces, the dot and the exclamation mark are dropped one by one as they are typed; letters
  // of both cases, digits, "_" and "-" stay.
  w.type("a b.c_D-9!");
  EXPECT_EQ(w.settings->boxes.text_box[ui::button_settings::kGroupIdBox], "abc_D-9");
}

TEST(ButtonSettingsWindow, SwitchDeckMenuPickIsStored) {
  SettingsWorld w;
  w.open_settings();
  // Strictly inside the zone only: its edge opens nothing.
  w.click_at(13, 240);
  EXPECT_FALSE(w.world.instances().exists<ui::menus::ObjShowMenu>());
  w.click_at(14, 240);
  ui::menus::ObjShowMenu* menu = w.world.instances().first<ui::menus::ObjShowMenu>();
  ASSERT_NE(menu, nullptr);
  // The menu needs these frames before it hears a click.
  w.world.step(2);
  const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, 4);  // History Forward
  // The pointer is put on the row first, so the row is already under it when the press comes.
  w.world.move(mx, my);
  w.world.click(mx, my);
  w.world.step(2);
  EXPECT_EQ(w.settings->boxes.text_box[ui::button_settings::kSwitchBox], "History Forward");
  w.save();
  EXPECT_EQ(w.maps().find(w.button(), keys::switch_deck).to_text(), "History Forward");
  // A chosen switch target also sets bit 512 in the button's functions; the mask leaves the other
  // bits out of the check.
  EXPECT_EQ(static_cast<int>(w.maps().find(w.button(), keys::functions).real()) & 512, 512);
}

TEST(ButtonSettingsWindow, PressPicturesFollowTheTimer) {
  using ui::button_settings::press_frame;
  // The cases fit loops of fixed length. Type 0 shows pictures 0 and 1 for 16 each, starting over
  // at 32. Type 1 shows 2 to 8 for 8 each, a loop of 56: 111 is 55 into its loop, 55 / 8 = 6, so 2
  // + 6 = 8, and 112 starts again at 2. Type 2 shows 3 to 12 for 8 each, a loop of 80: 159 gives 3
  // + 9 = 12.
  const struct {
    int type;
    double timer;
    int frame;
  } cases[] = {
      {0, 0, 0},    {0, 15, 0},   {0, 16, 1},   {0, 32, 0},  {1, 56, 2},   {1, 57, 2},   {1, 64, 3},
      {1, 111, 8},  {1, 112, 2},  {2, 80, 3},   {2, 88, 4},  {2, 159, 12}, {2, 160, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(press_frame(c.type, c.timer), c.frame) << c.type << " " << c.timer;
}

TEST(ButtonSettingsWindow, Golden) {
  SettingsWorld w;
  rt::Handle b = w.editor->copy().writable_button(1);
  w.maps().set(b, keys::persistent, true);
  w.maps().set(b, keys::press_type, 1.0);
  w.maps().set(b, keys::group_id, "group_a");
  // A button switched to the empty deck id reads "Empty", unlike the "No Change" that the
  // fixture's button shows in the first test.
  w.maps().set(b, keys::switch_deck, kEmptyId);
  w.open_settings();
  EXPECT_EQ(w.settings->boxes.text_box[ui::button_settings::kSwitchBox], "Empty");
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "button_settings", ui_test::Tolerance::GlyphEdges));
}

}  // namespace

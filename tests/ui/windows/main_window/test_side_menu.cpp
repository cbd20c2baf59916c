/*
 * Puts the main window's side bar into a small world where a host draws it in each frame and notes
 * what its icons ask for. A press goes from the pointer through draw_side_menu, which checks the
 * input flag and the selection, to an action that leaves a word in done or to a popup menu. A menu
 * reports its pick to the host as user event 15, with the text in show_menu_text. The golden
 * images at the end fix the look of the narrow and the wide bar.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "runtime/graphics/image.h"
#include "ui/frame/window.h"
#include "ui/golden.h"
#include "ui/paint/colour.h"
#include "ui/menus/menu_state.h"
#include "ui/menus/popup_menu.h"
#include "ui/text_box/text_input.h"
#include "ui/window_world.h"
#include "ui/widgets/alert.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/main_window/side_menu.h"

namespace {

using ui::main_window::MainWindowState;
using ui::main_window::side_menu_icons;

// Stands for obj_main: draws the bar and records what the icons ask for.
class SideMenuHost final : public ui_test::OpenerDouble {
 public:
  SideMenuHost(ui::Context& ui, MainWindowState& state)
      : OpenerDouble(state.allow_click), ui_(ui), state_(state) {
    // Each action leaves its word in done, so the list shows which ran, how often and in what
    // order; dispatch leaves its code as digits. The lambdas hold this, so the host must stay at
    // its address.
    auto note = [this](std::string what) { return [this, what] { done.push_back(what); }; };
    actions.add_deck = note("add");
    actions.edit_deck = note("edit");
    actions.delete_deck = note("delete");
    actions.move_left = note("left");
    actions.move_right = note("right");
    actions.paste_deck = note("paste");
    actions.dispatch = [this](int code) { done.push_back(std::to_string(code)); };
  }
  std::vector<std::string> done;
  ui::main_window::SideMenuActions actions;
  std::size_t decks = 3;
  std::vector<std::string> picked;

 protected:
  void on_user_event(int index) override {
    // The text is copied at once, as the context has a single field for it that a later pick could
    // overwrite.
    if (index == 15) picked.push_back(ui_.show_menu_text);
  }
  void on_draw() override {
    ui_.update_visual = true;
    // The main window's pass clears the screen before the bar.
    ui_.display().clear(ui::Colour::rgb(0x1A1A1A).runtime());
    // The host does nothing else for the bar, so presses are taken during drawing too. Deck count,
    // state and actions are passed anew in each frame, and a test may change them between frames.
    ui::main_window::draw_side_menu(ui_, state_, *this, decks, actions);
  }

 private:
  ui::Context& ui_;
  MainWindowState& state_;
};

// A world with just the bar. Texts and alerts are handed to the context before the first step,
// because that step already draws the host.
struct SideWorld {
  ui_test::UiWorld world;
  core::CoreState core;
  ui::AlertState alerts;
  MainWindowState state;
  SideMenuHost* host;
  explicit SideWorld(int width = 400, int height = 420) : world(width, height) {
    // No main window runs here to set the flag, so it follows the width by hand: 820 is still
    // narrow, 821 is wide.
    state.bigger = width > 820 ? 1 : 0;
    world.context().window_width = width;
    world.context().window_height = height;
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    ui_test::hand_texts(world.context(), core);
    world.context().set_alerts(alerts);
    host = &world.instances().create<SideMenuHost>(world.context(), state);
    world.step();
  }
  void press_icon(double y, double x = 10) {
    world.press(static_cast<int>(x), static_cast<int>(y) + 5);
    world.release();
  }
};

// Finds an icon by its label key, so the tests do not depend on the layout; -1 when no icon has
// that key.
double icon_y(const char* key) {
  for (const auto& icon : side_menu_icons())
    if (std::string(icon.label_key) == key) return icon.y;
  return -1;
}

// No deck is selected. Presses on the icons that need one leave no trace, while add, paste and
// code 107 act and three others open a menu.
TEST(SideMenu, WithoutASelectionSixIconsIgnorePresses) {
  SideWorld s;
  int menus = 0;
  for (const auto& icon : side_menu_icons()) {
    s.press_icon(icon.y);
    // An open menu holds the input, so it is closed before the next icon is pressed; the steps
    // below give the input time to come back.
    if (s.world.instances().exists<ui::menus::ObjShowMenu>()) {
      ++menus;
      s.world.press(390, 5);  // outside: closes the menu without a pick
      s.world.release();
    }
    s.world.step(2);
  }
  EXPECT_EQ(s.host->done, (std::vector<std::string>{"add", "paste", "107"}));
  EXPECT_EQ(menus, 3);
}

// Selections count from 0, so with 3 decks the last is 2 and a selection of 3 is the first out of
// range. Moving stops at both ends: 0 cannot go left, 2 cannot go right, and a single deck can do
// neither. Copying at 7 is stopped in the bar, whereas duplicating at 7 still dispatches code 5,
// so its range is not checked here.
TEST(SideMenu, ASelectedDeckGetsEachOperationWithItsRangeCheck) {
  struct Case {
    double selected;
    std::size_t decks;
    const char* key;
    std::vector<std::string> done;
  };
  const std::vector<Case> cases{
      {1, 3, "editDeck", {"edit"}},         {5, 3, "editDeck", {}},
      {1, 3, "deleteDeck", {"delete"}},     {3, 3, "deleteDeck", {}},
      {0, 3, "moveLeft", {}},               {2, 3, "moveLeft", {"left"}},
      {2, 3, "moveRight", {}},              {0, 3, "moveRight", {"right"}},
      {0, 1, "moveRight", {}},              {0, 1, "moveLeft", {}},
      {1, 3, "copyDeck", {"4"}},            {7, 3, "copyDeck", {}},
      {7, 3, "duplicate", {"5"}},           {1, 3, "addNewDeck", {"add"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.selected));
    SideWorld s;
    s.state.selected_deck = c.selected;
    s.host->decks = c.decks;
    s.press_icon(icon_y(c.key));
    EXPECT_EQ(s.host->done, c.done);
  }
}

// Both icons work without a selected deck, so only the missing input can be what stops them.
TEST(SideMenu, WithoutInputNoIconActs) {
  SideWorld s;
  s.state.allow_click = 0;
  s.press_icon(icon_y("addNewDeck"));
  s.press_icon(icon_y("about"));
  EXPECT_TRUE(s.host->done.empty());
}

// The two widths lie on either side of the limit. At 820 a press at x 80 hits nothing and no label
// is drawn; at 821 the same press adds a deck.
TEST(SideMenu, LabelsShowAndTakePressesOnlyInTheWideBar) {
  for (int width : {820, 821}) {
    SCOPED_TRACE(width);
    SideWorld s(width, 420);
    s.press_icon(icon_y("addNewDeck"), 80);  // on the label's place, right of the icon
    EXPECT_EQ(s.host->done.size(), width > 820 ? 1u : 0u);
    bool label_drawn = false;
    for (const auto& line : s.world.draw_lines()) label_drawn |= line.find("Add New Deck") != std::string::npos;
    EXPECT_EQ(label_drawn, width > 820);
  }
}

TEST(SideMenu, TheMenusHoldTheirCodesAndThePickReachesTheOpener) {
  SideWorld s;
  s.press_icon(icon_y("backup"));
  EXPECT_EQ(s.state.allow_click, 0);
  auto* menu = s.world.instances().first<ui::menus::ObjShowMenu>();
  ASSERT_NE(menu, nullptr);
  const auto& list = menu->state().main_list;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.entries[0].text, "Save DRUVO Backup");
  // The code is a variant, and std::get throws if it holds a text, so the kind is checked along
  // with the number.
  EXPECT_EQ(std::get<double>(list.entries[1].code), 401.0);

  const auto bridge = ui::main_window::bridge_menu(s.world.context());
  std::vector<double> codes;
  for (const auto& entry : bridge.entries) codes.push_back(std::get<double>(entry.code));
  // The order is that of the rows on screen. Code 999 occurs twice and is one that dispatch
  // refuses.
  EXPECT_EQ(codes, (std::vector<double>{200, 203, 207, 206, 999, 201, 202, 211, 205, 999, 208, 209, 210}));
  const auto deck = ui::main_window::druvo_deck_menu(s.world.context());
  ASSERT_EQ(deck.size(), 3u);
  EXPECT_EQ(deck.entries[1].text, "Get LAN IP (for other devices)");
  EXPECT_EQ(std::get<double>(deck.entries[1].code), 301.0);
}

TEST(SideMenu, ClicksAsQuickAsATapReachAnIconAndAMenuEntry) {
  SideWorld s;
  s.world.tap(10, static_cast<int>(icon_y("addNewDeck")) + 5);
  EXPECT_EQ(s.host->done, std::vector<std::string>{"add"});

  s.world.tap(10, static_cast<int>(icon_y("backup")) + 5);
  auto* menu = s.world.instances().first<ui::menus::ObjShowMenu>();
  ASSERT_NE(menu, nullptr);
  // The menu needs some frames before its layer has the place and size that are read next.
  s.world.step(3);
  const ui::menus::Layer& layer = menu->state().layers.front();
  const int x = static_cast<int>(layer.xx + layer.width / 2);
  // Below the top space this skips one whole row and the hit offset, then adds half a row: the
  // middle of the second entry.
  const int second_row = static_cast<int>(layer.yy + ui::menus::kTopSpace + ui::menus::kItemRow +
                                          ui::menus::kRowHitDrop + ui::menus::kItemRow / 2);
  s.world.move(x, second_row);  // the menu marks the row under the pointer as it draws
  s.world.tap(x, second_row);
  EXPECT_EQ(s.host->picked, std::vector<std::string>{"Load DRUVO Backup"});
}

TEST(SideMenu, EveryEntryOfTheThreeMenusHasItsText) {
  SideWorld s;
  const ui::Context& ui = s.world.context();
  for (const ui::menus::MenuList& menu : {ui::main_window::druvo_deck_menu(ui), ui::main_window::bridge_menu(ui),
                                          ui::main_window::backup_menu(ui)})
    for (const ui::menus::MenuEntry& entry : menu.entries) {
      EXPECT_FALSE(entry.text.empty()) << std::get<double>(entry.code);
      // An entry whose key has no text would show the placeholder, which is not empty, so both are
      // checked.
      EXPECT_NE(entry.text, core::kMissingText) << std::get<double>(entry.code);
    }
  // Entry 11 counts from 0 and is the one with code 209.
  EXPECT_EQ(ui::main_window::bridge_menu(ui).entries[11].text, "Jordan Vale's Extensions");
}

// The screen as the window shows it: the bar's shadow is drawn subtracted,
// which takes the alpha of the pixels it darkens too, and a window has none.
rt::Image as_shown(rt::Image image) {
  // Only the alpha is replaced; the darkened colours stay, so the golden image still covers the
  // shadow.
  for (std::uint32_t& pixel : image.pixels) {
    const rt::Rgba c = rt::unpack_rgba(pixel);
    pixel = rt::pack_rgba(c.r, c.g, c.b, 255);
  }
  return image;
}

TEST(SideMenu, GreyedGolden) {
  SideWorld s(200, 420);
  s.world.step();
  EXPECT_TRUE(ui_test::matches_golden(as_shown(s.world.screen()), "main_window_side_menu_greyed"));
  SideWorld wide(900, 420);
  wide.state.selected_deck = 0;
  // The constructor has already drawn a frame without a selection; this one draws the icons with
  // deck 0 selected.
  wide.world.step();
  // The wide bar draws labels, so small differences at the edges of letters are allowed there; the
  // narrow one has no labels and gets no such allowance.
  EXPECT_TRUE(ui_test::matches_golden(as_shown(wide.world.screen()), "main_window_side_menu_wide", ui_test::Tolerance::GlyphEdges));
}

}  // namespace

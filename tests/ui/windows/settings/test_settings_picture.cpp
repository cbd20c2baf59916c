// The settings window keeps its picture: a frame in which nothing it shows
// changed runs no drawing pass, a focused box only blinks its caret, and
// every kind of change it shows draws it anew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/text_box/text_box.h"
#include "ui/windows/settings/settings_world.h"
#include "ui/picture_checks.h"

namespace {

using settings_test::SettingsWorld;

struct SettingsPictureWorld : SettingsWorld {
  SettingsPictureWorld() { open(); }
  long long passes() const { return window->picture_passes(); }
  std::vector<std::uint32_t> pixels() { return world.screen().pixels; }
};

TEST(SettingsPicture, AnUnchangedWindowRunsNoPassAndLooksTheSame) {
  SettingsPictureWorld s;
  ui_test::expect_unchanged_window_runs_no_pass(s);
}

// The frame-rate box focused: its caret blinks on the screen while the
// window runs no pass.
TEST(SettingsPicture, WhileABoxHasTheFocusOnlyItsCaretBlinks) {
  SettingsPictureWorld s;
  s.click_at(110, 322);  // the frame-rate box
  s.world.step(2);
  ASSERT_NE(s.world.context().text_box_id, ui::kNoWidget);
  const long long passes = s.passes();
  ASSERT_GT(passes, 0) << "the window keeps no picture";
  bool shown = ui::text_box::caret_shown(s.world.context());
  std::vector<std::uint32_t> pixels = s.pixels();
  int blinks = 0;
  for (int frame = 0; frame < 90; ++frame) {
    s.world.step();
    const bool now = ui::text_box::caret_shown(s.world.context());
    const std::vector<std::uint32_t> after = s.pixels();
    EXPECT_EQ(after != pixels, now != shown) << frame;
    blinks += now != shown;
    shown = now;
    pixels = after;
  }
  EXPECT_GT(blinks, 0);
  EXPECT_EQ(s.passes(), passes);
}

TEST(SettingsPicture, EachKindOfChangeDrawsItAnewAndShowsIt) {
  using Case = ui_test::PictureChange<SettingsPictureWorld>;
  const auto none = [](SettingsPictureWorld&) {};
  const auto switch_on = [](SettingsPictureWorld& s) { s.window->open_tuvimpanel = 1; };
  const std::vector<Case> cases = {
      {"the pointer over Save", none, [](SettingsPictureWorld& s) { s.world.move(s.at_x(370), s.at_y(506)); }},
      {"an option ticked by a click", none, [](SettingsPictureWorld& s) { s.click_at(30, 148); }},
      {"the app server's switch", none, switch_on},
      {"an option in the working copy", none, [](SettingsPictureWorld& s) { s.window->autoWrap = 1 - s.window->autoWrap; }},
      {"developer mode", switch_on, [](SettingsPictureWorld& s) { s.settings.dev_mode = 1; }},
      {"a key typed into a box",
       [](SettingsPictureWorld& s) { s.click_at(110, 322); },
       [](SettingsPictureWorld& s) { s.type_keys("5"); }},
      {"a box's text set by the program", none,
       [](SettingsPictureWorld& s) { s.window->boxes.text_box[ui::settings::kFrameRateBox] = "144"; }},
      {"the password emptied",
       [](SettingsPictureWorld& s) {
         s.window->open_tuvimpanel = 1;
         s.window->boxes.text_box[ui::settings::kPasswordBox] = "secret";
       },
       [](SettingsPictureWorld& s) { s.window->boxes.text_box[ui::settings::kPasswordBox] = ""; }},
      {"the language chosen", none, [](SettingsPictureWorld& s) { s.window->shown_language = "Deutsch"; }},
      {"the interface size", none, [](SettingsPictureWorld& s) { s.window->zoom = 15; }},
      {"the window's place", none, [](SettingsPictureWorld& s) { s.window->x += 7; }},
      {"the window's size", none, [](SettingsPictureWorld& s) { s.world.display().set_window_size(900, 650); }},
  };
  ui_test::expect_each_change_draws_anew(cases);
}

}  // namespace

namespace {

// Dragged at an interface size other than 100 %, the window may stand off
// the pixel grid, where a focused box is composed with its caret in each
// pass: its caret still blinks.
TEST(SettingsPicture, OffThePixelGridAFocusedBoxStillBlinks) {
  SettingsPictureWorld s;
  // The screen shows what a kept picture shows, not a pass built to check it.
  s.world.count_every_pass();
  s.window->x += 0.5;
  s.world.step();
  s.click_at(110, 322);  // the frame-rate box
  s.world.step(2);
  ASSERT_NE(s.world.context().text_box_id, ui::kNoWidget);
  bool shown = ui::text_box::caret_shown(s.world.context());
  std::vector<std::uint32_t> pixels = s.pixels();
  int blinks = 0;
  for (int frame = 0; frame < 150; ++frame) {
    s.world.step();
    const bool now = ui::text_box::caret_shown(s.world.context());
    const std::vector<std::uint32_t> after = s.pixels();
    if (now != shown) {
      ++blinks;
      EXPECT_NE(after, pixels) << frame;
    }
    shown = now;
    pixels = after;
  }
  EXPECT_GT(blinks, 1);
}

}  // namespace

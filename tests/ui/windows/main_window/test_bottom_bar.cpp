/*
 * Steps the main window at chosen sizes, reads the draw log to learn where things landed, and
 * presses at those places. What the window then asks of the program is read from the recording
 * services' log. This covers the bottom options and their overflow menu, the version and pending
 * line, the connection markers and the two banners. A frame must be stepped before the log is
 * searched, as positions come from what was drawn; the last test compares the screen with a stored
 * picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window_world.h"
#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/golden.h"
#include "ui/paint/colour.h"

namespace {

using mw_test::MainWindowWorld;

// The bottom options drawn in the last frame, by label, left to right.
std::vector<std::string> options_shown(MainWindowWorld& w) {
  std::vector<std::string> shown;
  // The options are told from other texts by colour and height: in a window 500 high their texts
  // are drawn at y 500 - 29 + 1 = 472.
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "text" && call.colour == 0xFFFFFF && call.y == w.world.context().window_height - 29 + 1)
      shown.push_back(call.text);
  return shown;
}

// The colour is part of the match, so the same words drawn in another colour are not found; null
// means no such text was drawn.
const rt::DrawCall* text_call(MainWindowWorld& w, const std::string& text, rt::Colour colour) {
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "text" && call.text == text && call.colour == colour) return &call;
  return nullptr;
}

TEST(BottomBar, OptionsThatDoNotFitGoIntoMore) {
  MainWindowWorld wide(1400, 500);
  wide.world.step();
  // The world sets seven labels, but "Quest Tutorial" is not among those drawn, so six is the full
  // set the narrower windows are measured against.
  EXPECT_EQ(options_shown(wide), (std::vector<std::string>{"Settings", "OBS Connections", "Twitch Connections",
                                                            "YouTube Connection", "Variable Viewer", "Active Buttons"}));

  for (const int width : {900, 700, 500, 200}) {
    MainWindowWorld w(width, 500);
    w.world.step();
    const std::vector<std::string> shown = options_shown(w);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "More") << width;
    // Its menu lists exactly the options not shown, in slot order.
    const rt::DrawCall* more = text_call(w, "More", 0xFFFFFF);
    w.world.press(static_cast<int>(more->x), static_cast<int>(more->y) + 2);
    ASSERT_EQ(w.services.log.size(), 1u);
    std::vector<std::string> all = shown;
    // "More" is no option itself. Without it, the drawn options followed by the menu's entries
    // must give the wide window's list, with nothing lost, doubled or reordered.
    all.pop_back();
    all.insert(all.end(), w.services.menu_texts.begin(), w.services.menu_texts.end());
    EXPECT_EQ(all, options_shown(wide)) << width;
    const std::size_t missing = w.services.menu_texts.size();
    std::string codes = "menu";
    // Here i counts the six options, and the undrawn second label leaves a gap in the codes: the
    // first is 100 and the others 101 + i. With two missing, i runs over 4 and 5 and the line is
    // "menu 105 106".
    for (std::size_t i = 6 - missing; i < 6; ++i) codes += " " + std::to_string(i == 0 ? 100 : 101 + i);
    EXPECT_EQ(w.services.log.front(), codes) << width;
  }
}

TEST(BottomBar, AnOptionRunsItsCodeOnThePress) {
  MainWindowWorld w(1400, 500);
  w.world.step();
  const rt::DrawCall* option = text_call(w, "Variable Viewer", 0xFFFFFF);
  ASSERT_NE(option, nullptr);
  w.state.allow_click = 0;
  w.world.press(static_cast<int>(option->x), static_cast<int>(option->y) + 2);
  EXPECT_TRUE(w.services.log.empty());
  // The button has to come up before the flag is given back, so that the next press is a new one
  // and not the ignored one still held.
  w.world.release();
  w.state.allow_click = 1;
  w.world.press(static_cast<int>(option->x), static_cast<int>(option->y) + 2);
  EXPECT_EQ(w.services.log, std::vector<std::string>{"dispatch 105"});
  // The code is also left in the context, besides being handed to the services.
  EXPECT_EQ(std::get<double>(w.world.context().show_menu_option), 105);
}

TEST(BottomBar, VersionAndPendingRequestsStandLeftOfTheScrollBar) {
  MainWindowWorld w(1000, 500);
  w.world.step();
  const rt::DrawCall* version = text_call(w, "Version 2022.4.0.alpha", 0xDDDDDD);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->x, 1000 - 6);  // right-aligned there

  w.services.pending = 3;
  w.add_decks({"A", "B", "C", "D", "E", "F", "G", "H"});  // three rows in 500 units: the bar shows
  w.world.step();
  w.world.step();
  const rt::DrawCall* pending = text_call(w, "3 HTTP request(s) pending\nVersion 2022.4.0.alpha", 0xDDDDDD);
  ASSERT_NE(pending, nullptr);
  // The scroll bar moves the text 15 units further left, from 994 to 979.
  EXPECT_EQ(pending->x, 1000 - 6 - 15);
}

TEST(ConnectionStatus, MarkersAlwaysLabelsInTheWideLayout) {
  // The two widths lie on either side of the layout switch: the world turns the wide layout on
  // above 820, so only 821 shows labels.
  for (const int width : {820, 821}) {
    MainWindowWorld w(width, 500);
    w.services.connected[1] = true;  // Twitch chat
    w.world.step();
    std::vector<rt::Colour> markers;
    for (const rt::DrawCall& call : w.world.draw_log())
      if (call.call == "sprite" && call.image == w.world.assets().sprite(ui::SpriteId::status_marker))
        markers.push_back(call.colour);
    const rt::Colour red = ui::Colour::rgb(0xDD3300).runtime(), green = ui::Colour::rgb(0x00DD00).runtime();
    // Only the second connection is up, so only the second marker is green; the order is the same
    // in both layouts.
    EXPECT_EQ(markers, (std::vector<rt::Colour>{red, green, red, red})) << width;
    EXPECT_EQ(text_call(w, "Twitch Chat", 0xDDDDDD) != nullptr, width == 821);
  }
}

TEST(ConnectionStatus, BannersOpenTheirPages) {
  struct Case {
    int x, y;
    std::string page;  // "" for none
  };
  const int h = 500;
  // With a height of 500 the hits are at y 440 and 380. The misses are the gap between the banners
  // at 408, a point to each side at x 13 and 147, and one below at 456.
  const std::vector<Case> cases = {
      {60, h - 60, "page donation"}, {60, h - 120, "page community"}, {60, h - 92, ""},
      {13, h - 60, ""},              {147, h - 60, ""},               {60, h - 44, ""},
  };
  for (const Case& c : cases) {
    // A new window for each press, so neither the log nor the input flag carries over from the
    // case before.
    MainWindowWorld w(900, h);
    w.world.step();
    w.world.press(c.x, c.y);
    EXPECT_EQ(w.services.log, c.page.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.page})
        << c.x << "," << c.y;
  }
}

TEST(ConnectionStatus, APressAnywhereOnABannersPictureOpensItsPage) {
  const int h = 500;
  struct Banner {
    ui::SpriteId sprite;
    std::string page;
  };
  for (const Banner& banner : {Banner{ui::SpriteId::community_banner, "page community"},
                               Banner{ui::SpriteId::donation_banner, "page donation"}}) {
    // This window is only used to find where the picture is drawn; the presses go to fresh ones of
    // the same size.
    MainWindowWorld probe(900, h);
    probe.world.step();
    const rt::DrawCall* drawn = nullptr;
    for (const rt::DrawCall& call : probe.world.draw_log())
      if (call.call == "sprite" && call.image == probe.world.assets().sprite(banner.sprite)) drawn = &call;
    ASSERT_NE(drawn, nullptr);
    // A unit in from each corner, and the middle.
    const int left = static_cast<int>(drawn->x) + 1, right = static_cast<int>(drawn->x + drawn->width) - 2;
    // Position plus size is the first unit outside the picture, hence the 2. One drawn at 10 and
    // 100 high covers 10 to 109, and the points tried are 11 and 108.
    const int top = static_cast<int>(drawn->y) + 1, bottom = static_cast<int>(drawn->y + drawn->height) - 2;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {left, top}, {right, top}, {left, bottom}, {right, bottom}, {(left + right) / 2, (top + bottom) / 2}}) {
      MainWindowWorld w(900, h);
      w.world.step();
      w.world.press(x, y);
      EXPECT_EQ(w.services.log, std::vector<std::string>{banner.page}) << x << "," << y;
    }
  }
}

TEST(BottomBar, GoldenWithTheOverflowMenuOpen) {
  MainWindowWorld w(560, 400);
  // Must be set before the press: otherwise the services only note the entries and no menu is
  // there to be drawn.
  w.services.real_menus = true;
  w.world.step();
  const rt::DrawCall* more = text_call(w, "More", 0xFFFFFF);
  ASSERT_NE(more, nullptr);
  w.world.press(static_cast<int>(more->x), static_cast<int>(more->y) + 2);
  w.world.release();
  w.world.step(2);
  EXPECT_TRUE(ui_test::matches_golden(mw_test::as_shown(w.world.screen()), "main_window_bottom_bar_more",
                                      ui_test::Tolerance::GlyphEdges));
}

}  // namespace

// The built program itself, started as a process on a private X server with
// a program folder of five decks, driven by real mouse events (XTest): a
// deck is dragged to a new place, one switched off by its box, one
// duplicated from the side menu and one deleted from its menu after the
// question, every click but the drag as quick as a tap (down and up at
// once). The deck store and the thumbnails are checked after each step,
// the frame the window shows at the end against a golden, and the program
// must end cleanly when its window is closed. The deck editor, opened by a
// double click on a tile, is driven the same way up to its Save, and so are
// the button windows it opens from its button menu.
//
// Where to click comes from the geometry the program draws with. The
// program runs at its own pace, so every wait polls what can be seen from
// outside (files, the window) up to a generous time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/hashing/scramble.h"
#include "core/texts/english_texts.h"
#include "core/texts/texts.h"
#include "model/decks/deck_share.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/window_dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "peers/real_obs.h"
#include "support/paths.h"
#include "ui/assets.h"
#include "ui/golden.h"
#include "ui/menus/menu_state.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/frame/tool_window.h"
#include "ui/windows/button_appearance/button_appearance.h"
#include "ui/windows/button_settings/button_settings.h"
#include "ui/windows/deck_editor/deck_geometry.h"
#include "ui/windows/initial_variables/initial_variables.h"
#include "ui/windows/main_window/deck_list.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/side_menu.h"
#include "ui/ui_world.h"
#include "druvo_process.h"
#include "main_window_layout.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
namespace mw = ui::main_window;
using namespace std::chrono_literals;
using namespace ui_test::x11;

constexpr const char* kAlpha = "20240101120000100000001";
constexpr const char* kBravo = "20240101120000100000002";
constexpr const char* kCharlie = "20240101120000100000003";
constexpr const char* kDelta = "20240101120000100000004";
constexpr const char* kEcho = "20240101120000100000005";


struct StoredDeck {
  std::string name, unique_id;
  bool on = true;
  std::vector<std::string> button_ids;
};

// The decks of the store as written now; empty while it does not read.
std::vector<StoredDeck> stored_decks(const std::string& home) {
  rt::Runtime runtime;
  std::vector<StoredDeck> decks;
  const rt::Handle file = rt::json::decode(runtime, file_text(home + "json/decks_data.json"));
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(file)) return decks;
  const rt::Handle list = maps.find(file, "default").handle();
  if (!lists.exists(list)) return decks;
  for (std::size_t i = 0; i < lists.size(list); ++i) {
    if (!lists.is_map(list, static_cast<std::ptrdiff_t>(i))) return {};
    const rt::Handle deck = lists.get(list, static_cast<std::ptrdiff_t>(i)).handle();
    StoredDeck stored;
    stored.name = maps.find(deck, "deck_name").to_text();
    stored.unique_id = maps.find(deck, "unique_id").to_text();
    const rt::Value on = maps.find(deck, "on");
    stored.on = on.is_undefined() || on.truthy();
    const rt::Handle buttons = maps.find(deck, "button_list").handle();
    for (std::size_t b = 0; lists.exists(buttons) && b < lists.size(buttons); ++b)
      stored.button_ids.push_back(
          maps.find(lists.get(buttons, static_cast<std::ptrdiff_t>(b)).handle(), "button_id").to_text());
    decks.push_back(std::move(stored));
  }
  return decks;
}

std::vector<std::string> names_of(const std::vector<StoredDeck>& decks) {
  std::vector<std::string> names;
  for (const StoredDeck& deck : decks) names.push_back(deck.name);
  return names;
}

// The question the deck menu's delete asks, laid out as the program lays it
// out in a window of the same size.
rt::WindowDialogLayout delete_question_layout(const std::string& deck_name, int width, int height) {
  std::string text;
  for (const core::EnglishText& entry : core::english_texts())
    if (std::string_view(entry.section) == "generalAlerts" && std::string_view(entry.key) == "deleteConfirm")
      text = entry.text;
  const rt::Value name(deck_name);
  rt::DialogRequest request;
  request.kind = rt::DialogKind::Question;
  request.text = core::fill_placeholders(text, std::span<const rt::Value>(&name, 1));
  rt::Runtime runtime;
  runtime.display().open_window(width, height, "layout");
  return rt::WindowDialogBackend(runtime).layout(request);
}

class XvfbMainWindow : public ProgramOnX {
 protected:
  XvfbMainWindow() : ProgramOnX("xvfb_main_window") {}
  void SetUp() override {
    start_x();
    if (IsSkipped()) return;
    fs::copy(fs::path(test_support::fixture_dir()) / "app" / "main_window_xvfb", home.path(),
             fs::copy_options::recursive);
  }

  mw::TileAnchor tile(std::size_t index) const { return mw::tile_anchor(width, bigger, 0, index); }
  // A point well inside the tile's slot, on its picture.
  void tap_tile(std::size_t index, int button = 1) { tap(tile(index).x + 80, tile(index).y + 100, button); }

  bool store_shows(const std::vector<std::string>& names) {
    return wait_until([&] { return names_of(stored_decks(home.path())) == names; });
  }
  void wait_for_window(DruvoProcess& druvo);
  // The window shows this colour at (x, y) now.
  bool pixel_is(double window_x, double window_y, std::uint32_t colour) const {
    const rt::Image image = x->read_window(window, width, height);
    const std::size_t at = static_cast<std::size_t>(window_y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(window_x);
    return image.pixels[at] == colour;
  }
  // A menu opened by a right tap at y: the middle of its row `row`, below
  // `separators` dividers.
  static double menu_row(double menu_y, int row, int separators) {
    return menu_y - ui::menus::kAbovePointer + ui::menus::kTopSpace + row * ui::menus::kItemRow +
           separators * ui::menus::kSeparatorRow + ui::menus::kRowHitDrop + ui::menus::kItemRow / 2;
  }
  // The deck editor on Alpha, opened from its tile's menu.
  void open_deck_editor(DruvoProcess& druvo) {
    const double menu_x = tile(0).x + 80, menu_y = tile(0).y + 100;
    tap(menu_x, menu_y, 3);
    tap(menu_x, menu_row(menu_y, 0, 0));  // edit
    ASSERT_TRUE(wait_until([&] { return pixel_is(5, height / 2.0, rt::pack_rgba(0x88, 0x88, 0x88, 255)); }))
        << druvo.output() << shot("editor");
  }
  // The menu of the deck editor's button under (x, y), opened by a right
  // tap repeated until it shows: the editor takes clicks only from a frame
  // or two after it opened, or after a window it opened closed, which a
  // busy machine may run after the tap.
  void open_button_menu(double button_x, double button_y) {
    move(button_x, button_y);
    ASSERT_TRUE(settled()) << shot("before the menu");
    const rt::Image before = x->read_window(window, width, height);
    // Its first rows, right of the pointer, where the button was.
    const auto shown = [&] {
      const rt::Image now = x->read_window(window, width, height);
      for (int row = 0; row < 3; ++row) {
        const int y_at = static_cast<int>(menu_row(button_y, row, 0));
        for (int x_at = static_cast<int>(button_x) + 10; x_at < static_cast<int>(button_x) + 60; ++x_at) {
          const std::size_t at = static_cast<std::size_t>(y_at) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x_at);
          if (now.pixels[at] != before.pixels[at]) return true;
        }
      }
      return false;
    };
    ASSERT_TRUE(tap_until(button_x, button_y, shown, 3s, 3)) << shot("menu");
  }
  // Ctrl+Tab, which toggles the variable viewer.
  void press_ctrl_tab() {
    const int control = x->keycode(ui_test::x11::Key::Control), tab = x->keycode(ui_test::x11::Key::Tab);
    x->key(control, true);
    x->key(tab, true);
    x->key(tab, false);
    x->key(control, false);
    x->sync();
  }
  // The variable viewer holds still, but for its search box, where the caret blinks.
  bool viewer_settled() { return settled(width - 50 - 320, height - 100, 200, 25); }
  // Ctrl+Tab, then the wait until the variable viewer is on the screen and
  // holds still: a steady picture alone may still be the window under it,
  // when a busy machine has not yet run the frame that opens the viewer.
  bool open_viewer() {
    // Its body's light frame, 30 px in from the viewer's left edge and 46
    // down from its top, the viewer lying 50 px in from the window's edges.
    const std::uint32_t frame = rt::pack_rgba(0xCC, 0xCC, 0xCC, 255);
    const auto shown = [&] {
      const rt::Image image = x->read_window(window, width, height);
      const auto at = [&](int x_at, int y_at) {
        return image.pixels[static_cast<std::size_t>(y_at) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x_at)];
      };
      return at(80, height / 2) == frame && at(80, height / 2 + 100) == frame && at(width / 2, 96) == frame;
    };
    // What the window shows before must not pass for the viewer.
    if (shown()) return false;
    press_ctrl_tab();
    return wait_until(shown) && viewer_settled();
  }
  // Asks for the clipboard until it holds `expected` or `limit` passed;
  // what it held last.
  std::optional<std::string> clipboard_becomes(const std::string& expected, std::chrono::milliseconds limit = kPatience) {
    std::optional<std::string> copied;
    wait_until(
        [&] {
          x->request_clipboard();
          std::this_thread::sleep_for(100ms);
          copied = x->clipboard_answer();
          return copied && *copied == expected;
        },
        limit);
    return copied;
  }
  // Taps until `done` holds, each tap given `each` to show: a window that
  // has just opened takes clicks only from its next frames, which a busy
  // machine may run after the tap. Only for a tap that a second one after
  // it took changes nothing more, or one whose result shows within `each`.
  bool tap_until(double window_x, double window_y, const std::function<bool()>& done,
                 std::chrono::milliseconds each = 5s, int button = 1) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    do {
      tap(window_x, window_y, button);
      if (wait_until(done, each)) return true;
    } while (std::chrono::steady_clock::now() < give_up);
    return false;
  }
  // Taps a copy icon until the clipboard holds `expected` (another copy of
  // the same value changes nothing); what it held last.
  std::optional<std::string> tap_until_copied(double window_x, double window_y, const std::string& expected) {
    std::optional<std::string> copied;
    tap_until(window_x, window_y, [&] {
      copied = clipboard_becomes(expected, 3s);
      return copied && *copied == expected;
    }, 1ms);
    return copied;
  }

  // The layout the window shows: the wide one only once the size check saw
  // the window change size, so not at the size it opens with.
  double bigger = 0;
};

// Waits for the program's window, gives it the focus and waits until it
// shows the decks and holds a steady picture.
void XvfbMainWindow::wait_for_window(DruvoProcess& druvo) {
  find_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_until([&] {
    const rt::Image first = x->read_window(window, width, height);
    std::this_thread::sleep_for(300ms);
    const rt::Image second = x->read_window(window, width, height);
    bigger = main_window_layout(second);
    return bigger != -1 && first.pixels == second.pixels;
  })) << "the window never settled; " << shot("start");
}

TEST_F(XvfbMainWindow, RealMouseDragsDisablesDuplicatesAndDeletesDecksAndTheWindowClosesCleanly) {
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  wait_for_window(druvo);
  if (HasFatalFailure()) return;

  {
    SCOPED_TRACE("Alpha dragged onto Delta's place");
    move(tile(0).x + 80, tile(0).y + 100);
    press(1, true);
    // On to Delta's slot in two steps, as a hand would.
    move(tile(2).x + 60, tile(3).y + 100);
    move(tile(3).x + 80, tile(3).y + 100);
    press(1, false);
    ASSERT_TRUE(store_shows({"Bravo", "Charlie", "Alpha", "Delta", "Echo"})) << druvo.output() << shot("drag");
  }
  {
    SCOPED_TRACE("Bravo switched off by its box");
    const ui::HitBox box = ui::checkbox_hit_box(tile(0).x + mw::kEnableBoxX, tile(0).y + mw::kEnableBoxY);
    tap((box.x.low + box.x.high) / 2, (box.y.low + box.y.high) / 2);
    ASSERT_TRUE(wait_until([&] {
      const std::vector<StoredDeck> decks = stored_decks(home.path());
      return decks.size() == 5 && !decks[0].on;
    })) << druvo.output() << shot("switch_off");
    const std::vector<StoredDeck> decks = stored_decks(home.path());
    EXPECT_EQ(names_of(decks), (std::vector<std::string>{"Bravo", "Charlie", "Alpha", "Delta", "Echo"}));
    for (std::size_t i = 1; i < decks.size(); ++i) EXPECT_TRUE(decks[i].on) << decks[i].name;
  }
  {
    SCOPED_TRACE("Charlie selected and duplicated from the side menu");
    tap_tile(1);
    const auto& icons = mw::side_menu_icons();
    const auto duplicate = std::find_if(icons.begin(), icons.end(), [](const mw::SideMenuIcon& icon) {
      return std::string_view(icon.label_key) == "duplicate";
    });
    ASSERT_NE(duplicate, icons.end());
    tap(mw::kSideIconX + ui::kIconSize / 2, duplicate->y + ui::kIconSize / 2);
    ASSERT_TRUE(store_shows({"Bravo", "Charlie", "Alpha", "Delta", "Echo", "Charlie"}))
        << druvo.output() << shot("duplicate");
    const std::vector<StoredDeck> decks = stored_decks(home.path());
    const StoredDeck& copy = decks.back();
    EXPECT_EQ(decks[1].unique_id, kCharlie);
    EXPECT_EQ(copy.unique_id.size(), 23u);
    EXPECT_TRUE(std::all_of(copy.unique_id.begin(), copy.unique_id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        << copy.unique_id;
    for (const StoredDeck& deck : decks) {
      if (&deck != &copy) {
        EXPECT_NE(deck.unique_id, copy.unique_id);
      }
    }
    // New button ids, none of them taken by another deck.
    std::set<std::string> others;
    for (const StoredDeck& deck : decks) {
      if (&deck != &copy) others.insert(deck.button_ids.begin(), deck.button_ids.end());
    }
    ASSERT_EQ(copy.button_ids.size(), 2u);
    for (const std::string& id : copy.button_ids) {
      EXPECT_TRUE(id.starts_with("ID")) << id;
      EXPECT_FALSE(others.contains(id)) << id;
    }
    EXPECT_NE(copy.button_ids[0], copy.button_ids[1]);
  }
  {
    SCOPED_TRACE("Echo deleted from its menu after the question");
    ASSERT_TRUE(fs::exists(home.path() + "thumbnail/" + kEcho + ".png"));
    const mw::TileAnchor echo = tile(4);
    const double menu_x = echo.x + 80, menu_y = echo.y + 100;
    tap(menu_x, menu_y, 3);
    // The tile menu: edit, delete, copy, duplicate.
    const double delete_row = menu_y - ui::menus::kAbovePointer + ui::menus::kTopSpace + 1 * ui::menus::kItemRow;
    tap(menu_x, delete_row + ui::menus::kRowHitDrop + ui::menus::kItemRow / 2);
    const rt::WindowDialogLayout question = delete_question_layout("Echo", width, height);
    ASSERT_EQ(question.buttons.size(), 2u);
    ASSERT_EQ(question.buttons.front().role, rt::DialogButton::Yes);
    tap(question.buttons.front().rect.centre_x(), question.buttons.front().rect.centre_y());
    ASSERT_TRUE(store_shows({"Bravo", "Charlie", "Alpha", "Delta", "Charlie"})) << druvo.output() << shot("delete");
    EXPECT_FALSE(fs::exists(home.path() + "thumbnail/" + kEcho + ".png"));
    for (const char* kept : {kAlpha, kCharlie}) EXPECT_TRUE(fs::exists(home.path() + "thumbnail/" + kept + ".png"));
    const std::vector<StoredDeck> decks = stored_decks(home.path());
    EXPECT_EQ(decks[0].unique_id, kBravo);
    EXPECT_EQ(decks[3].unique_id, kDelta);
    EXPECT_FALSE(decks[0].on);
  }
  {
    SCOPED_TRACE("the frame shown at the end");
    // Away from every tile and button, below the grid; nothing is selected
    // after a delete, so nothing moves once the toasts have gone.
    move(tile(0).x + 80, height - 120);
    // The frame rate stands in the top right corner. What it reads depends
    // on the machine (and changes on a busy one), so the window counts as
    // settled, and the golden is compared, with that corner blank.
    const rt::Rgba background{0x34, 0x28, 0x34, 255};
    int rate_pixels = 0;
    const auto blank_rate_corner = [&](rt::Image& image) {
      rate_pixels = 0;
      for (int y = 0; y < 18; ++y)
        for (int x_at = width - 40; x_at < width; ++x_at) {
          std::uint32_t& pixel = image.pixels[static_cast<std::size_t>(y * width + x_at)];
          if (rt::unpack_rgba(pixel).r > 0xC0) ++rate_pixels;
          pixel = rt::pack_rgba(background.r, background.g, background.b, background.a);
        }
    };
    rt::Image shown;
    int same = 0;
    ASSERT_TRUE(wait_until(
        [&] {
          rt::Image now = x->read_window(window, width, height);
          blank_rate_corner(now);
          same = now.pixels == shown.pixels ? same + 1 : 0;
          shown = std::move(now);
          std::this_thread::sleep_for(200ms);
          return same >= 8;
        },
        60s))
        << "the window never settled";
    EXPECT_GT(rate_pixels, 10) << "no frame rate in the corner";
    EXPECT_TRUE(ui_test::matches_golden(shown, "main_window_xvfb_end", ui_test::Tolerance::GlyphEdges));
  }
  {
    SCOPED_TRACE("closing the window ends the program");
    x->close(window);
    EXPECT_EQ(druvo.wait_for_exit(kPatience), 0) << druvo.output();
    EXPECT_EQ(names_of(stored_decks(home.path())),
              (std::vector<std::string>{"Bravo", "Charlie", "Alpha", "Delta", "Charlie"}));
  }
}

// Ctrl+Tab by real keys opens the variable viewer; a press enters the
// global variables, typed letters search them, a press enters the map found
// and its copy icon puts a value on the desktop's clipboard.
TEST_F(XvfbMainWindow, CtrlTabOpensTheVariableViewerAndAValueReachesTheClipboard) {
  {
    std::ofstream(home.path() + "json/global_variable.json") << R"({"inventory": {"gold": 12}})";
  }
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  wait_for_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(open_viewer()) << shot("viewer");
  // The body lies 50 px in from the window's edges; its first row's icon
  // (x + 5, y + 46) is "Global Variable", then the first variable.
  // Entered once "Global Variable" (red, 0x3355DD as the runtime keeps it)
  // has gone from the first row; the global map itself never settles, its
  // clock and mouse keys change every frame.
  ASSERT_TRUE(tap_until(50 + 16, 50 + 57, [&] {
    const rt::Image image = x->read_window(window, width, height);
    for (int y_at = 96; y_at < 120; ++y_at)
      for (int x_at = 85; x_at < 220; ++x_at) {
        const rt::Rgba pixel = rt::unpack_rgba(image.pixels[static_cast<std::size_t>(y_at * width + x_at)]);
        if (pixel.r == 0xDD && pixel.g == 0x55 && pixel.b == 0x33) return false;
      }
    return true;
  })) << shot("global");
  type("inventory");
  ASSERT_TRUE(viewer_settled());
  tap(50 + 16, 50 + 57);
  ASSERT_TRUE(viewer_settled());
  // The copy-value icon of gold: 106 px in from the body's right edge.
  const std::optional<std::string> copied = tap_until_copied(50 + (width - 100) - 95, 50 + 57, "12");
  ASSERT_EQ(copied, std::optional<std::string>("12")) << shot("copied") << druvo.output();
  x->close(window);
  EXPECT_EQ(druvo.wait_for_exit(kPatience), 0) << druvo.output();
}

}  // namespace

namespace {

// Runs `visit` on each button of the stored deck, as written now, in the
// runtime that read it.
void each_stored_button_read(const std::string& home, const std::string& unique_id,
                             const std::function<void(rt::Runtime& runtime, rt::Handle button)>& visit) {
  rt::Runtime runtime;
  const rt::Handle file = rt::json::decode(runtime, file_text(home + "json/decks_data.json"));
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(file)) return;
  const rt::Handle list = maps.find(file, "default").handle();
  for (std::size_t i = 0; lists.exists(list) && i < lists.size(list); ++i) {
    const rt::Handle deck = lists.get(list, static_cast<std::ptrdiff_t>(i)).handle();
    if (!maps.exists(deck) || maps.find(deck, "unique_id").to_text() != unique_id) continue;
    const rt::Handle buttons = maps.find(deck, "button_list").handle();
    for (std::size_t b = 0; lists.exists(buttons) && b < lists.size(buttons); ++b)
      visit(runtime, lists.get(buttons, static_cast<std::ptrdiff_t>(b)).handle());
  }
}
void each_stored_button(const std::string& home, const std::string& unique_id,
                        const std::function<void(rt::MapStore& maps, rt::Handle button)>& visit) {
  each_stored_button_read(home, unique_id, [&](rt::Runtime& runtime, rt::Handle button) { visit(runtime.maps(), button); });
}

}  // namespace

// The stored places of one deck's buttons by id, as written now.
std::map<std::string, ui::deck_editor::Place> stored_places(const std::string& home, const std::string& unique_id) {
  std::map<std::string, ui::deck_editor::Place> places;
  each_stored_button(home, unique_id, [&](rt::MapStore& maps, rt::Handle button) {
    places[maps.find(button, "button_id").to_text()] = {maps.find(button, "x").real(), maps.find(button, "y").real(),
                                                        maps.find(button, "width").real(),
                                                        maps.find(button, "height").real()};
  });
  return places;
}

// A double click on Alpha's tile opens the deck editor over the main window;
// a button is dragged to another cell, another widened and then made taller
// by its edges, Ctrl+Z takes back the last resize, and Save stores the deck
// and its thumbnail, which the main window then shows.
TEST_F(XvfbMainWindow, DeckEditorOpenedByDoubleClickMovesAndResizesButtonsUndoesAndSaves) {
  namespace de = ui::deck_editor;
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  wait_for_window(druvo);
  if (HasFatalFailure()) return;
  const de::Canvas canvas{static_cast<double>(width), static_cast<double>(height)};
  const auto pixel = [&](const rt::Image& image, double window_x, double window_y) {
    const std::size_t at = static_cast<std::size_t>(std::floor(window_y)) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(std::floor(window_x));
    return image.pixels[at];
  };
  const std::uint32_t deck_background = rt::pack_rgba(0x40, 0x40, 0x40, 255);
  // Whether the canvas shows its bare background at a grid fraction (points
  // are chosen away from the grid lines and from the buttons' texts).
  const auto bare = [&](double fraction_x, double fraction_y) {
    const rt::Image image = x->read_window(window, width, height);
    return pixel(image, de::kGridBorder + canvas.width() * fraction_x, de::kGridTop + canvas.height() * fraction_y) ==
           deck_background;
  };
  const auto editor_shown = [&] {
    const rt::Image image = x->read_window(window, width, height);
    return pixel(image, 5, height / 2.0) == rt::pack_rgba(0x88, 0x88, 0x88, 255) &&
           pixel(image, de::kGridBorder + canvas.width() * 0.73, de::kGridTop + canvas.height() * 0.77) ==
               deck_background;
  };
  const auto centre = [&](const de::Place& place) {
    const de::PixelRect rect = canvas.rect_of(place);
    return std::pair{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  };

  {
    SCOPED_TRACE("a double click on Alpha's tile opens the editor");
    // Two taps a few frames apart, well within the program's 30 double-tap
    // frames, with nothing between them: a look at the window there takes
    // longer than those frames in a sanitized build, and the second tap
    // would come too late. The first selects the tile, the second opens the
    // editor; on a machine so busy that the pair fell apart it is sent again.
    move(tile(0).x + 80, tile(0).y + 100);
    for (int attempt = 0; attempt < 3; ++attempt) {
      for (int tap_number = 0; tap_number < 2; ++tap_number) {
        x->button(1, true);
        x->button(1, false);
        x->sync();
        std::this_thread::sleep_for(100ms);
      }
      if (wait_until(editor_shown, 10s)) break;
    }
    ASSERT_TRUE(editor_shown()) << druvo.output() << shot("editor_open");
  }
  {
    SCOPED_TRACE("ID1 dragged from the first cell to the sixth of the sixth row");
    const auto [from_x, from_y] = centre({0, 0, 0.1, 0.1});
    const auto [to_x, to_y] = centre({0.5, 0.5, 0.1, 0.1});
    move(from_x, from_y);
    press(1, true);
    move((from_x + to_x) / 2, (from_y + to_y) / 2);
    move(to_x, to_y);
    press(1, false);
    ASSERT_TRUE(wait_until([&] { return !bare(0.53, 0.57) && bare(0.03, 0.07); })) << shot("drag");
  }
  {
    SCOPED_TRACE("ID2 widened by its right edge");
    const de::PixelRect id2 = canvas.rect_of({0.2, 0, 0.1, 0.1});
    tap((id2.left + id2.right) / 2, (id2.top + id2.bottom) / 2);
    // Over the right edge strip, where the press resizes.
    move(id2.right - 3, (id2.top + id2.bottom) / 2);
    press(1, true);
    move(canvas.rect_of({0.4, 0, 0, 0}).left - 1, (id2.top + id2.bottom) / 2);
    press(1, false);
    ASSERT_TRUE(wait_until([&] { return !bare(0.33, 0.07); })) << shot("widen");
  }
  {
    SCOPED_TRACE("ID2 made taller by its bottom edge");
    const de::PixelRect id2 = canvas.rect_of({0.2, 0, 0.2, 0.1});
    move((id2.left + id2.right) / 2 + 20, id2.bottom - 3);
    press(1, true);
    move((id2.left + id2.right) / 2 + 20, canvas.rect_of({0, 0.3, 0, 0}).top + 1);
    press(1, false);
    ASSERT_TRUE(wait_until([&] { return !bare(0.23, 0.17) && !bare(0.33, 0.27); })) << shot("taller");
  }
  {
    SCOPED_TRACE("Ctrl+Z takes back the last resize only");
    const int control = x->keycode(ui_test::x11::Key::Control), z = x->keycode('z');
    x->key(control, true);
    x->key(z, true);
    x->key(z, false);
    x->key(control, false);
    x->sync();
    ASSERT_TRUE(wait_until([&] { return bare(0.23, 0.17) && bare(0.33, 0.27); })) << shot("undo");
    EXPECT_FALSE(bare(0.33, 0.07));
    EXPECT_FALSE(bare(0.53, 0.57));
  }
  {
    SCOPED_TRACE("Save stores the deck and its thumbnail");
    const std::string thumbnail = home.path() + "thumbnail/" + kAlpha + ".png";
    const auto thumbnail_before = fs::last_write_time(thumbnail);
    tap(width - 130 + 50, 30 + 15);
    const std::map<std::string, de::Place> expected = {{"ID1", {0.5, 0.5, 0.1, 0.1}}, {"ID2", {0.2, 0, 0.2, 0.1}}};
    const auto near = [](const de::Place& a, const de::Place& b) {
      return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.width - b.width) < 1e-9 &&
             std::abs(a.height - b.height) < 1e-9;
    };
    std::map<std::string, de::Place> stored;
    ASSERT_TRUE(wait_until([&] {
      stored = stored_places(home.path(), kAlpha);
      return stored.size() == 2 && near(stored["ID1"], expected.at("ID1")) && near(stored["ID2"], expected.at("ID2"));
    })) << druvo.output() << shot("save");
    // The other decks are as they were.
    EXPECT_EQ(names_of(stored_decks(home.path())),
              (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
    ASSERT_TRUE(wait_until([&] { return fs::last_write_time(thumbnail) != thumbnail_before; }));
    // The thumbnail draws the buttons on a clear background: opaque where a
    // button stands now, clear where none does.
    rt::Image image;
    ASSERT_TRUE(wait_until([&] { return rt::load_image_file(thumbnail, image, nullptr); }));
    const auto opaque = [&](double fraction_x, double fraction_y) {
      const int at_x = static_cast<int>(fraction_x * image.width), at_y = static_cast<int>(fraction_y * image.height);
      return rt::unpack_rgba(image.pixels[static_cast<std::size_t>(at_y * image.width + at_x)]).a > 0;
    };
    EXPECT_TRUE(opaque(0.53, 0.57));   // ID1's new place
    EXPECT_FALSE(opaque(0.03, 0.07));  // ID1's old place
    EXPECT_TRUE(opaque(0.33, 0.07));   // ID2 widened
    EXPECT_FALSE(opaque(0.23, 0.17));  // ID2's undone height
  }
  {
    SCOPED_TRACE("the main window is back and shows the new thumbnail");
    ASSERT_TRUE(wait_until([&] { return !editor_shown(); })) << shot("closed");
    // The tile's picture (142 x 106 inside the 160 x 120 box under the
    // tile's 40-px head) is the thumbnail: black buttons stand where the deck has them now, and none
    // where ID1 stood and where ID2's undone height reached.
    const mw::TileAnchor alpha = tile(0);
    const auto black_on_tile = [&](const rt::Image& image, const de::Place& cell) {
      int count = 0;
      // The middle of the cell, away from the rounded corners and borders.
      for (double fy = cell.y + cell.height * 0.2; fy < cell.y + cell.height * 0.8; fy += 1.0 / 120)
        for (double fx = cell.x + cell.width * 0.2; fx < cell.x + cell.width * 0.8; fx += 1.0 / 160) {
          const rt::Rgba at = rt::unpack_rgba(pixel(image, alpha.x + 9 + 142 * fx, alpha.y + 47 + 106 * fy));
          if (std::max({at.r, at.g, at.b}) < 0x10) ++count;
        }
      return count;
    };
    std::string counts;
    ASSERT_TRUE(wait_until([&] {
      const rt::Image shown = x->read_window(window, width, height);
      const int id1_old = black_on_tile(shown, {0, 0, 0.1, 0.1}), id1_new = black_on_tile(shown, {0.5, 0.5, 0.1, 0.1}),
                id2_wider = black_on_tile(shown, {0.3, 0, 0.1, 0.1}), id2_taller = black_on_tile(shown, {0.2, 0.1, 0.2, 0.2});
      counts = std::to_string(id1_old) + " " + std::to_string(id1_new) + " " + std::to_string(id2_wider) + " " +
               std::to_string(id2_taller);
      return id1_old == 0 && id1_new > 10 && id2_wider > 10 && id2_taller == 0;
    })) << counts << "; " << shot("thumbnail");
  }
  x->close(window);
  EXPECT_EQ(druvo.wait_for_exit(kPatience), 0) << druvo.output();
}

namespace {

// The value under `key` of a button in the stored deck, as text; "" while
// the store does not read or has no such button.
std::string stored_button_key(const std::string& home, const std::string& unique_id, const std::string& button_id,
                              const char* key) {
  std::string value;
  each_stored_button(home, unique_id, [&](rt::MapStore& maps, rt::Handle button) {
    if (maps.find(button, "button_id").to_text() == button_id) value = maps.find(button, key).to_text();
  });
  return value;
}

}  // namespace

// The deck editor opened from Alpha's tile menu; each of the button windows
// opened on ID1 from the editor's button menu, one edit in each by a real
// click (and a picture imported through the appearance window's file
// dialog, and a member typed into the initial variables), Save; the
// editor's Save then stores all of it in the deck file.
TEST_F(XvfbMainWindow, EachButtonWindowOfTheDeckEditorSavesAnEditByRealInput) {
  namespace de = ui::deck_editor;
  namespace menus = ui::menus;
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  wait_for_window(druvo);
  if (HasFatalFailure()) return;
  const de::Canvas canvas{static_cast<double>(width), static_cast<double>(height)};
  const std::uint32_t box_white = rt::pack_rgba(0xEE, 0xEE, 0xEE, 255);
  // The variables box while the button keeps no variables: not to be typed in.
  const std::uint32_t box_grey = rt::pack_rgba(0x55, 0x55, 0x55, 255);
  {
    SCOPED_TRACE("the editor opens from the tile's menu");
    open_deck_editor(druvo);
    if (HasFatalFailure()) return;
  }
  const de::PixelRect id1 = canvas.rect_of({0, 0, 0.1, 0.1});
  const double button_x = (id1.left + id1.right) / 2, button_y = (id1.top + id1.bottom) / 2;
  struct Window {
    const char* name;
    int row, separators;     // in the button menu
    double width, height;    // the window's body
    double box_x, box_y;     // a point of its first text box, from the corner
    std::uint32_t box;       // the box's colour there
    double edit_x, edit_y;   // the one edit, from the corner
    double save_x, save_y;
  };
  const Window windows[] = {
      {"appearance", 0, 0, ui::button_appearance::kWidth, ui::button_appearance::kHeight, 300, 100, box_white, 617, 266,
       554, 348},
      {"settings", 1, 0, ui::button_settings::kWidth, ui::button_settings::kHeight, 200, 32, box_white, 25, 125, 222,
       465},
      {"initial variables", 5, 1, ui::initial_variables::kWidth, ui::initial_variables::kHeight, 450, 200, box_grey,
       250, 313, 450, 536},
  };
  // A picture in the program folder, where the file dialog starts: its name
  // is all there is to type.
  {
    rt::Image picture;
    picture.width = 50;
    picture.height = 30;
    picture.pixels.assign(50 * 30, rt::pack_rgba(0, 0xFF, 0, 0xFF));
    ASSERT_TRUE(rt::save_png_file(home.path() + "pic.png", picture, nullptr));
  }
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    const double corner_x = ui::frame::centred(width, w.width), corner_y = ui::frame::centred(height, w.height);
    const auto shown = [&] { return pixel_is(corner_x + w.box_x, corner_y + w.box_y, w.box); };
    open_button_menu(button_x, button_y);
    if (HasFatalFailure()) return;
    tap(button_x, menu_row(button_y, w.row, w.separators));
    ASSERT_TRUE(wait_until(shown)) << druvo.output() << shot(std::string("open ") + w.name);
    if (w.row == 0) {
      SCOPED_TRACE("a picture imported by the Image caption and the file dialog");
      tap(corner_x + 470, corner_y + 20);
      for (const char c : std::string("pic.png")) {
        x->key(x->keycode(c), true);
        x->key(x->keycode(c), false);
        std::this_thread::sleep_for(100ms);
      }
      x->key(x->keycode(Key::Return), true);
      x->key(x->keycode(Key::Return), false);
      x->sync();
      // The preview shows it, 112 px on its longer side.
      ASSERT_TRUE(wait_until([&] {
        return pixel_is(corner_x + 489 + 100, corner_y + 102 + 60, rt::pack_rgba(0, 0xFF, 0, 0xFF));
      })) << druvo.output() << shot("imported");
    }
    tap(corner_x + w.edit_x, corner_y + w.edit_y);
    if (w.row == 5) {
      SCOPED_TRACE("a member typed: persistence is saved with a changed text only");
      ASSERT_TRUE(wait_until([&] { return pixel_is(corner_x + w.box_x, corner_y + w.box_y, box_white); }))
          << shot("enabled");
      // Below the text: the caret goes to the end of "{\n\n}", which becomes "{\n\n\"a\":1}".
      tap(corner_x + 450, corner_y + 450);
      x->key(x->keycode(Key::Backspace), true);
      x->key(x->keycode(Key::Backspace), false);
      x->sync();
      std::this_thread::sleep_for(100ms);
      const std::pair<char, bool> keys[] = {{'\'', true}, {'a', false}, {'\'', true},
                                            {';', true},  {'1', false}, {']', true}};
      for (const auto& [c, shifted] : keys) {
        if (shifted) x->key(x->keycode(Key::Shift), true);
        x->key(x->keycode(c), true);
        x->key(x->keycode(c), false);
        if (shifted) x->key(x->keycode(Key::Shift), false);
        x->sync();
        std::this_thread::sleep_for(100ms);
      }
    }
    tap(corner_x + w.save_x, corner_y + w.save_y);
    // Gone: neither the box as it opened nor an editable one.
    ASSERT_TRUE(wait_until([&] { return !shown() && !pixel_is(corner_x + w.box_x, corner_y + w.box_y, box_white); }))
        << shot(std::string("saved ") + w.name);
  }
  tap(width - 130 + 50, 30 + 15);  // the editor's Save
  ASSERT_TRUE(wait_until([&] {
    return stored_button_key(home.path(), kAlpha, "ID1", "border") == "8" &&
           stored_button_key(home.path(), kAlpha, "ID1", "queueable") == "1" &&
           stored_button_key(home.path(), kAlpha, "ID1", "persistent") == "1";
  })) << druvo.output() << shot("stored");
  EXPECT_EQ(stored_button_key(home.path(), kAlpha, "ID1", "init_variable"), "{\n\n\"a\":1}");
  EXPECT_EQ(stored_button_key(home.path(), kAlpha, "ID1", "image"), "pic.png");
  rt::Image stored;
  ASSERT_TRUE(rt::load_image_file(home.path() + "image/pic.png", stored, nullptr));
  EXPECT_EQ(stored.width, 256);
  EXPECT_EQ(stored.height, 153);
  EXPECT_EQ(stored_button_key(home.path(), kAlpha, "ID2", "border"), "2");
  x->close(window);
  EXPECT_EQ(druvo.wait_for_exit(kPatience), 0) << druvo.output();
}

namespace {

// The text of `key` in command `at` of a stored button; "" when there is none.
std::string stored_command_key(const std::string& home, const std::string& unique_id, const std::string& button_id,
                               std::ptrdiff_t at, const char* key) {
  std::string value;
  each_stored_button_read(home, unique_id, [&](rt::Runtime& runtime, rt::Handle button) {
    rt::MapStore& maps = runtime.maps();
    if (maps.find(button, "button_id").to_text() != button_id || !maps.is_list(button, "command_list")) return;
    const rt::Handle commands = maps.find(button, "command_list").handle();
    if (runtime.lists().is_map(commands, at)) value = maps.find(runtime.lists().get(commands, at).handle(), key).to_text();
  });
  return value;
}

// The inside of a box of this fill as a window shows it, the first found
// from (`from_x`, `from_y`) on, left of `to_x` (the window's edge unless
// given): rows holding a long run of the fill (a glyph's edge
// may hold a pixel of it), across the box's border rows; nothing while
// there is none.
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Area&) const = default;
};
std::uint32_t pixel_at(const rt::Image& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
}
std::optional<Area> filled_box(const rt::Image& image, std::uint32_t fill, int from_x = 0, int from_y = 0,
                               int to_x = -1) {
  constexpr int kLeastRun = 20, kBorderRows = 3;
  if (to_x < 0) to_x = image.width;
  std::optional<Area> area;
  for (int y = from_y; y < image.height && !(area && y > area->bottom + kBorderRows); ++y) {
    for (int x = from_x; x < to_x;) {
      int end = x;
      while (end < to_x && pixel_at(image, end, y) == fill) ++end;
      if (end - x >= kLeastRun) {
        if (!area) area = Area{x, y, end - 1, y};
        area->left = std::min(area->left, x);
        area->right = std::max(area->right, end - 1);
        area->bottom = y;
      }
      x = std::max(end, x + 1);
    }
  }
  return area;
}
// A scene picker's box (light blue), and an image field's (near black)
// below it and right of its left edge, where no other such box stands; a
// key field's, near black too, is the next one down between the rows'
// first field column (`fields_left`, right of the command's name) and the
// image field's box (whose long path splits its fill in two).
std::optional<Area> scene_box(const rt::Image& image) { return filled_box(image, rt::pack_rgba(0xAF, 0xBA, 0xF5, 255)); }
std::optional<Area> image_box(const rt::Image& image, const Area& scene) {
  return filled_box(image, rt::pack_rgba(0x07, 0x07, 0x07, 255), scene.left, scene.bottom + 1);
}
std::optional<Area> key_box(const rt::Image& image, int fields_left, const Area& picture) {
  return filled_box(image, rt::pack_rgba(0x07, 0x07, 0x07, 255), fields_left, picture.bottom + 1, picture.left);
}
// The top of the end of the command list (its 30-px slot, 0x222222), the
// first found down column x from `from_y`: a run no row shows there.
std::optional<int> end_slot_top(const rt::Image& image, int x, int from_y) {
  constexpr int kLeastRun = 20;
  int run = 0;
  for (int y = std::max(0, from_y); y < image.height; ++y) {
    run = pixel_at(image, x, y) == rt::pack_rgba(0x22, 0x22, 0x22, 255) ? run + 1 : 0;
    if (run == kLeastRun) return y - kLeastRun + 1;
  }
  return std::nullopt;
}
std::vector<std::uint32_t> pixels_in(const rt::Image& image, const Area& area) {
  std::vector<std::uint32_t> pixels;
  for (int y = area.top; y <= area.bottom; ++y)
    for (int x = area.left; x <= area.right; ++x) pixels.push_back(pixel_at(image, x, y));
  return pixels;
}
// How wide the text in the box stands, from its first column of pixels far
// from the box's fill to its last, inside the border; 0 while it shows none.
int shown_text_width(const rt::Image& image, const Area& area) {
  const rt::Rgba fill = rt::unpack_rgba(pixel_at(image, area.left, area.bottom));
  int first = -1, last = -1;
  for (int y = area.top + 2; y <= area.bottom - 2; ++y)
    for (int x = area.left + 2; x <= area.right - 2; ++x) {
      const rt::Rgba rgba = rt::unpack_rgba(pixel_at(image, x, y));
      if (std::abs(rgba.r - fill.r) + std::abs(rgba.g - fill.g) + std::abs(rgba.b - fill.b) <= 0x180) continue;
      first = first == -1 ? x : std::min(first, x);
      last = std::max(last, x);
    }
  return first == -1 ? 0 : last - first + 1;
}
bool shows_text(const rt::Image& image, const Area& area) { return shown_text_width(image, area) > 0; }

// The widest of these texts in the program's font.
double widest_text(std::initializer_list<std::string> texts) {
  rt::Runtime runtime;
  runtime.display().open_window(64, 64, "layout");
  ui::Assets assets;
  assets.load(runtime.display(), ui::program_asset_dir());
  runtime.display().set_font(assets.font(ui::FontId::normal));
  double widest = 0;
  for (const std::string& text : texts) widest = std::max(widest, runtime.display().string_width(text));
  return widest;
}

// The widest of the command editor's footer captions.
double footer_caption_width() {
  return widest_text({english_text("ButtonEdit", "saveWithoutExit"), english_text("ButtonEdit", "executeButton"),
                      english_text("ButtonEdit", "saveAndClose"), english_text("Menu", "cancel")});
}

}  // namespace

// ID1 of Alpha holds a Scene Switch on "Main", which connects by itself to
// a real OBS Studio and fetches its scenes, and a Modify Button/Group with
// its image field. In the command editor, opened from the deck editor's
// button menu, the scene field's icon offers OBS's own scenes and one is
// picked by a real click; the image field's icon opens the program's file
// dialog, where a picture's name is typed and taken with Return; a
// Keyboard Simulate Press is added through the add menu's search, and a
// click on its key field opens the key list, where the next key pressed, Q,
// is the answer. The editor's Save and Close and the deck editor's Save
// store all three, and after a restart of the program the editor shows
// them again in their boxes, the key by its name.
TEST_F(XvfbMainWindow, AScenePickedFromARealObsAnImageImportedAndAKeyCapturedInTheCommandEditorAreStoredAndShownAfterARestart) {
  namespace de = ui::deck_editor;
  if (!test_peers::obs_installed()) GTEST_SKIP() << test_peers::kNoObs;
  const test_peers::RealObs obs("stagepw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";
  {
    std::string decks = file_text(home.path() + "json/decks_data.json");
    const std::string no_commands = "\"command_list\": []";
    decks.replace(decks.find(no_commands), no_commands.size(),
                  R"("command_list": [{"pos": 0, "cmd": 43, "ms": 0, "obsid": "Main", "b0": ""},)"
                  R"({"pos": 1, "cmd": 28, "ms": 0, "b0": "ID2", "b1": "-default-", "b2": "", "v0": -1, "v1": false,)"
                  R"( "v2": 211}])");
    std::ofstream(home.path() + "json/decks_data.json") << decks;
    rt::Runtime scrambling;
    std::ofstream(home.path() + "json/obsinfo.json")
        << R"({"default": [{"name": "Main", "ip": "127.0.0.1", "port": )" << obs.port() << R"(, "password": ")"
        << core::scr_hide_password(scrambling.buffers(), "stagepw", true)
        << R"(", "protocol_type": "OBSws5", "auto_connect": true, "nonblocking": true, )"
        << R"("get_source_data": true}]})";
    // In the program folder, where the file dialog starts.
    rt::Image picture;
    picture.width = 40;
    picture.height = 20;
    picture.pixels.assign(40 * 20, rt::pack_rgba(0xFF, 0, 0, 0xFF));
    ASSERT_TRUE(rt::save_png_file(home.path() + "wide.png", picture, nullptr));
  }
  struct Boxes {
    Area scene, image;
    std::optional<Area> key;  // once the Keyboard Simulate Press is there
  };
  // Where the fields stand in the picture; a key field is looked for below
  // the image field's and must show as `with_key` says.
  const auto boxes_in = [&](const rt::Image& image, bool with_key) -> std::optional<Boxes> {
    // The editor stands 20 px in from the window's edges, its rows 40 px
    // further in, and their fields 154 px into a row.
    const int fields_left = static_cast<int>(ui::frame::centred(width, width - 40)) + 40 + 154;
    const std::optional<Area> scene = scene_box(image);
    const std::optional<Area> picture = scene ? image_box(image, *scene) : std::nullopt;
    const std::optional<Area> key = picture ? key_box(image, fields_left, *picture) : std::nullopt;
    if (!picture || key.has_value() != with_key) return std::nullopt;
    return Boxes{*scene, *picture, key};
  };
  // Where they stand now, the pointer moved away from every field first (a
  // pointer resting between rows opens a gap there).
  const auto find_boxes = [&](DruvoProcess& druvo, bool with_key) -> std::optional<Boxes> {
    move(width / 2.0, height - 100);
    std::optional<Boxes> boxes;
    if (!wait_until([&] {
          boxes = boxes_in(x->read_window(window, width, height), with_key);
          return boxes.has_value() && settled();
        }))
      ADD_FAILURE() << druvo.output() << shot("command editor");
    return boxes;
  };
  const auto open_commands = [&](DruvoProcess& druvo, bool with_key) -> std::optional<Boxes> {
    open_deck_editor(druvo);
    if (HasFatalFailure()) return std::nullopt;
    const de::Canvas canvas{static_cast<double>(width), static_cast<double>(height)};
    const de::PixelRect id1 = canvas.rect_of({0, 0, 0.1, 0.1});
    const double button_x = (id1.left + id1.right) / 2, button_y = (id1.top + id1.bottom) / 2;
    open_button_menu(button_x, button_y);
    if (HasFatalFailure()) return std::nullopt;
    tap(button_x, menu_row(button_y, 3, 1));  // the commands
    return find_boxes(druvo, with_key);
  };
  // A box's icon: at its right end, the border and the gap passed.
  const auto icon_x = [](const Area& box) { return box.right + 2 + ui::kIconSize / 2; };
  const auto icon_y = [](const Area& box) { return box.top + ui::kIconSize / 2; };
  // A click a person makes where the pointer rests, once the window has
  // drawn it there: a menu opens under the pointer on the press, and the
  // release that follows frames later chooses nothing. True once the window
  // shows something new and holds still again, but for the rows from
  // `blank_y` on `blank_height` down (where a caret blinks).
  const auto click_and_settle = [&](int blank_y = 0, int blank_height = 0) {
    if (!settled()) return false;
    const rt::Image before = x->read_window(window, width, height);
    press(1, true);
    press(1, false);
    return wait_until([&] { return x->read_window(window, width, height).pixels != before.pixels; }) &&
           settled(0, blank_y, width, blank_height);
  };
  // The name a captured Q is shown under, as wide as the program draws it.
  const double q_width = widest_text({"Q"});

  std::vector<std::uint32_t> scene_shown, key_shown;
  {
    SCOPED_TRACE("picked, imported, captured and stored");
    DruvoProcess druvo(home.path(), server.display(), scratch.path());
    wait_for_window(druvo);
    if (HasFatalFailure()) return;
    std::optional<Boxes> boxes = open_commands(druvo, false);
    ASSERT_TRUE(boxes);
    // The editor fills the window but for 20 px all round.
    const double w = width - 40, h = height - 40;
    const double corner_x = ui::frame::centred(width, w), corner_y = ui::frame::centred(height, h);
    ASSERT_FALSE(shows_text(x->read_window(window, width, height), boxes->scene)) << shot("opened");
    // Until the connection has reported its scenes the menu holds only
    // "Empty", and a click on its second row closes it without a pick.
    const double scene_x = icon_x(boxes->scene), scene_y = icon_y(boxes->scene);
    const bool picked = wait_until([&] {
      tap(scene_x, scene_y);
      tap(scene_x + 10, menu_row(scene_y, 1, 0));  // "Scene A", "Scene B": the second
      move(width / 2.0, height - 100);
      return shows_text(x->read_window(window, width, height), boxes->scene);
    });
    ASSERT_TRUE(picked) << druvo.output() << shot("picked");
    boxes = find_boxes(druvo, false);
    ASSERT_TRUE(boxes);
    ASSERT_FALSE(shows_text(x->read_window(window, width, height), boxes->image)) << shot("before the import");
    const double image_x = icon_x(boxes->image), image_y = icon_y(boxes->image);
    tap(image_x, image_y);
    type("wide.png");
    x->key(x->keycode(Key::Return), true);
    x->key(x->keycode(Key::Return), false);
    x->sync();
    move(width / 2.0, height - 100);
    ASSERT_TRUE(wait_until([&] { return shows_text(x->read_window(window, width, height), boxes->image); }))
        << druvo.output() << "the icon at " << image_x << ", " << image_y << "; " << shot("imported");
    {
      SCOPED_TRACE("a Keyboard Simulate Press added by the add menu's search");
      // The end of the list, below the rows; its add icon right of the middle.
      const std::optional<int> end = end_slot_top(x->read_window(window, width, height),
                                                  static_cast<int>(corner_x) + 45, boxes->image.bottom);
      ASSERT_TRUE(end) << shot("the end of the list");
      const double add_x = corner_x + std::floor(w / 2) + 8 + 11, add_y = *end + 4 + 11;
      // The menu's search box stands above the pointer.
      const int search_y = static_cast<int>(add_y) - 52, search_height = 30;
      move(add_x, add_y);
      ASSERT_TRUE(click_and_settle(search_y, search_height)) << shot("add menu");
      type("keyboard sim");
      ASSERT_TRUE(settled(0, search_y, width, search_height)) << shot("search");
      // The first result's band runs from 15 px above the pointer to 6 below.
      tap(add_x, add_y - 5);
      boxes = find_boxes(druvo, true);
      ASSERT_TRUE(boxes);
      ASSERT_FALSE(shows_text(x->read_window(window, width, height), *boxes->key)) << shot("added");
    }
    {
      SCOPED_TRACE("its key captured: a click on the key field, then Q");
      const Area key = *boxes->key;
      move((key.left + key.right) / 2.0, (key.top + key.bottom) / 2.0);
      ASSERT_TRUE(click_and_settle()) << shot("key list");
      // The key list is open; the next key pressed is its answer.
      x->key(x->keycode('q'), true);
      x->key(x->keycode('q'), false);
      x->sync();
      move(width / 2.0, height - 100);
      // The list closes on the answer, and the whole box shows again, the
      // key's name in it.
      ASSERT_TRUE(wait_until([&] {
        const rt::Image image = x->read_window(window, width, height);
        const std::optional<Boxes> now = boxes_in(image, true);
        return now && *now->key == key && shows_text(image, key);
      })) << druvo.output() << shot("captured");
    }
    ASSERT_TRUE(settled()) << shot("after the edits");
    const rt::Image edited = x->read_window(window, width, height);
    scene_shown = pixels_in(edited, boxes->scene);
    key_shown = pixels_in(edited, *boxes->key);
    // The editor's Save and Close (its footer's right column, top row),
    // then the deck editor's Save.
    const double fw = footer_caption_width();
    tap(corner_x + w - (fw + 20) - 50 + (fw + 20) / 2, corner_y + h - 70 + 15);
    ASSERT_TRUE(wait_until([&] { return !scene_box(x->read_window(window, width, height)); })) << shot("closed");
    tap(width - 130 + 50, 30 + 15);  // the deck editor's Save
    ASSERT_TRUE(wait_until([&] { return stored_command_key(home.path(), kAlpha, "ID1", 0, "b0") == "Scene B"; }))
        << druvo.output() << shot("stored");
    EXPECT_EQ(stored_command_key(home.path(), kAlpha, "ID1", 0, "obsid"), "Main");
    // The image parameter keeps the picked path; image/ holds the picture
    // redrawn to 256 px on its longer side.
    const std::string path = stored_command_key(home.path(), kAlpha, "ID1", 1, "b2");
    EXPECT_TRUE(path.ends_with("/wide.png")) << path;
    rt::Image stored;
    ASSERT_TRUE(rt::load_image_file(home.path() + "image/wide.png", stored, nullptr));
    EXPECT_EQ(stored.width, 256);
    EXPECT_EQ(stored.height, 128);
    // The key is kept as its key code.
    EXPECT_EQ(stored_command_key(home.path(), kAlpha, "ID1", 2, "cmd"), "3");
    EXPECT_EQ(stored_command_key(home.path(), kAlpha, "ID1", 2, "v0"), "81");
    x->close(window);
    ASSERT_EQ(druvo.wait_for_exit(kPatience), 0) << druvo.output();
  }
  {
    SCOPED_TRACE("shown again after a restart");
    DruvoProcess druvo(home.path(), server.display(), scratch.path());
    wait_for_window(druvo);
    if (HasFatalFailure()) return;
    const std::optional<Boxes> boxes = open_commands(druvo, true);
    ASSERT_TRUE(boxes);
    ASSERT_TRUE(settled()) << shot("reopened");
    const rt::Image reopened = x->read_window(window, width, height);
    EXPECT_TRUE(pixels_in(reopened, boxes->scene) == scene_shown) << shot("reopened");
    // The path is longer than its box, which shows a part of it.
    EXPECT_TRUE(shows_text(reopened, boxes->image)) << shot("reopened");
    EXPECT_TRUE(pixels_in(reopened, *boxes->key) == key_shown) << shot("reopened");
    // A name one letter wide, not the code's two digits.
    const int key_width = shown_text_width(reopened, *boxes->key);
    EXPECT_TRUE(key_width >= q_width / 2 && key_width <= q_width + 1) << key_width << " against " << q_width;
    // The editors are open: closing the window asks first, No keeps the
    // program and its editors, Yes ends it.
    rt::DialogRequest request;
    request.kind = rt::DialogKind::Question;
    request.text = ui_test::x11::english_text("generalAlerts", "quitWithoutSaving");
    const rt::WindowDialogLayout question = ui_test::x11::window_dialog_layout(request, width, height);
    const auto answer = [&](rt::DialogButton role) {
      for (const auto& button : question.buttons)
        if (button.role == role) tap(button.rect.centre_x(), button.rect.centre_y());
    };
    x->close(window);
    ASSERT_TRUE(wait_until([&] { return x->read_window(window, width, height).pixels != reopened.pixels; }))
        << shot("asked");
    ASSERT_TRUE(settled()) << shot("asked");
    const rt::Image asked = x->read_window(window, width, height);
    answer(rt::DialogButton::No);
    ASSERT_TRUE(wait_until([&] { return x->read_window(window, width, height).pixels != asked.pixels; }))
        << druvo.output() << shot("kept");
    ASSERT_TRUE(settled()) << shot("kept");
    EXPECT_TRUE(druvo.running()) << druvo.output();
    const rt::Image kept = x->read_window(window, width, height);
    EXPECT_TRUE(pixels_in(kept, boxes->scene) == scene_shown) << shot("kept");
    x->close(window);
    ASSERT_TRUE(wait_until([&] { return x->read_window(window, width, height).pixels != kept.pixels; }))
        << shot("asked again");
    ASSERT_TRUE(settled()) << shot("asked again");
    answer(rt::DialogButton::Yes);
    EXPECT_EQ(druvo.wait_for_exit(kPatience), 0) << druvo.output();
  }
}

// The command editor opened on ID1, a button that keeps its variables,
// from the deck editor's button menu; a Set Local Variable found through
// the add-command menu's search, its name and value typed into its fields,
// Save and Run: the run sets the variable, which the variable viewer then
// copies, and the deck file keeps the list it had, since the deck itself
// was not saved.
TEST_F(XvfbMainWindow, TheCommandEditorAddsASetVariableCommandByRealInputAndItsRunSetsIt) {
  namespace de = ui::deck_editor;
  {
    // ID1 keeps its variables between runs, where the viewer finds them.
    const std::string path = home.path() + "json/decks_data.json";
    std::string text = file_text(path);
    const std::string off = "\"persistent\": false";
    const std::size_t at = text.find(off, text.find("\"button_id\": \"ID1\""));
    ASSERT_NE(at, std::string::npos);
    text.replace(at, off.size(), "\"persistent\": true");
    std::ofstream(path) << text;
  }
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  wait_for_window(druvo);
  if (HasFatalFailure()) return;
  open_deck_editor(druvo);
  if (HasFatalFailure()) return;
  const std::string stored = file_text(home.path() + "json/decks_data.json");
  const de::Canvas canvas{static_cast<double>(width), static_cast<double>(height)};
  const de::PixelRect id1 = canvas.rect_of({0, 0, 0.1, 0.1});
  const double button_x = (id1.left + id1.right) / 2, button_y = (id1.top + id1.bottom) / 2;
  // The editor fills the window but for 20 px all round; its rows start
  // 40 px in and 100 px down, the end of the list below them.
  const double w_width = width - 40, w_height = height - 40;
  const double ex = ui::frame::centred(width, w_width), ey = ui::frame::centred(height, w_height);
  const double slot_top = ey + 100;
  const std::uint32_t slot = rt::pack_rgba(0x22, 0x22, 0x22, 255);
  {
    SCOPED_TRACE("the command editor opens from the button's menu");
    open_button_menu(button_x, button_y);
    if (HasFatalFailure()) return;
    tap(button_x, menu_row(button_y, 3, 1));
    ASSERT_TRUE(wait_until([&] { return pixel_is(ex + 45, slot_top + 15, slot); })) << druvo.output()
                                                                                      << shot("command editor");
  }
  const double row_top = slot_top;
  {
    SCOPED_TRACE("Set Local Variable found by the add menu's search");
    const double add_x = ex + std::floor(w_width / 2) + 8 + 11, add_y = slot_top + 4 + 11;
    // A click a person makes: the menu opens under the pointer on the
    // press, and the release that follows frames later chooses nothing.
    // The editor has just opened and takes clicks only from its next
    // frames: the click is made again until the menu shows.
    move(add_x, add_y);
    ASSERT_TRUE(settled()) << shot("editor settled");
    const rt::Image before = x->read_window(window, width, height);
    const auto changed = [&] {
      rt::Image now = x->read_window(window, width, height);
      // But for the frame rate in the top right corner.
      for (int y_at = 0; y_at < 18; ++y_at)
        for (int x_at = width - 40; x_at < width; ++x_at) {
          const std::size_t at = static_cast<std::size_t>(y_at * width + x_at);
          now.pixels[at] = before.pixels[at];
        }
      return now.pixels != before.pixels;
    };
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    do {
      press(1, true);
      press(1, false);
    } while (!wait_until(changed, 3s) && std::chrono::steady_clock::now() < give_up);
    ASSERT_TRUE(settled()) << shot("add menu");
    type("set local");
    ASSERT_TRUE(settled()) << shot("search");
    // The first result's band runs from 15 px above the pointer to 6 below.
    tap(add_x, add_y - 5);
    // The new row pushes the end of the list down.
    ASSERT_TRUE(wait_until([&] { return !pixel_is(ex + 45, slot_top + 15, slot); })) << shot("added");
  }
  {
    SCOPED_TRACE("its name and value typed into its fields");
    const double row_width = w_width - 69;
    const double cell = std::trunc((row_width - 154 - 109) / 3);
    const double name_x = ex + 40 + 154, value_x = name_x + std::floor(cell * 1.35) + std::floor(cell * 0.3);
    const double box_y = row_top + 52 - 24 + 11;
    tap(name_x + 12, box_y);
    type("score");
    tap(value_x + 12, box_y);
    type("42");
    ASSERT_TRUE(settled(static_cast<int>(value_x), static_cast<int>(box_y - 12), 200, 25)) << shot("typed");
  }
  {
    SCOPED_TRACE("Save, then Run");
    const double fw = footer_caption_width();
    const double left = ex + w_width - 2 * (fw + 20) - 90;
    tap(left + 10, ey + w_height - 70 + 15);
    tap(left + 10, ey + w_height - 35 + 15);
  }
  {
    SCOPED_TRACE("the variable viewer copies the value the run set");
    // Opened from the editor, it starts at the button's own variables: the
    // first row is the one the run set, its copy-value icon 106 px in from
    // the body's right edge.
    ASSERT_TRUE(open_viewer()) << shot("viewer");
    const std::optional<std::string> copied = tap_until_copied(50 + (width - 100) - 95, 50 + 57, "42");
    ASSERT_EQ(copied, std::optional<std::string>("42")) << shot("copied") << druvo.output();
  }
  // Save stored the deck at once: the file holds the command as typed.
  const std::string saved = file_text(home.path() + "json/decks_data.json");
  EXPECT_NE(saved, stored);
  EXPECT_NE(saved.find("\"b0\": \"score\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"b2\": \"42\""), std::string::npos) << saved;
}

// A deck's share string as Copy Deck makes it.
std::string share_string(const std::string& name, const std::string& unique_id, const std::string& notes) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  const std::string deck_data =
      R"({"deck_name": ")" + name + R"(", "unique_id": ")" + unique_id + R"(", "background_color": 0, "on": true,)"
      R"( "grid_x": 10, "grid_y": 10, "snap_grid": true, "adaptive_resizing": true, "background_image": "",)"
      R"( "kv_version": "2022.4.0.alpha", "button_list": [], "notes": ")" + notes + R"("})";
  const rt::Handle share = maps.create();
  maps.set(share, "unique_id", unique_id);
  maps.set(share, "deck_data", deck_data);
  maps.set(share, "deck_verification_code", model::deck_verification_code(runtime.buffers(), deck_data));
  maps.set_map(share, "include_image", maps.create());
  std::string text = rt::json::encode_map(runtime, share);
  maps.destroy(share);
  return text;
}

// The side menu's paste icon.
std::pair<double, double> paste_icon() {
  const auto& icons = mw::side_menu_icons();
  const auto paste = std::find_if(icons.begin(), icons.end(), [](const mw::SideMenuIcon& icon) {
    return std::string_view(icon.label_key) == "pasteDeck";
  });
  if (paste == icons.end()) return {-1, -1};
  return {mw::kSideIconX + ui::kIconSize / 2, paste->y + ui::kIconSize / 2};
}

// A deck shared with its pictures is a share string of a few megabytes;
// the program that holds it hands it over in pieces (INCR): the test's own,
// which names the size, xclip, which names none, and xsel. The paste icon
// brings each deck in whole, and the desktop's programs still hold the
// string afterwards.
TEST_F(XvfbMainWindow, AShareStringOfMegabytesFromAnotherProgramIsPastedAsADeck) {
  for (const char* tool : {"xclip", "xsel"})
    ASSERT_FALSE(DesktopTool::find(tool).empty()) << tool << " is not installed: scripts/debian-packages.txt lists it";
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  wait_for_window(druvo);
  if (HasFatalFailure()) return;
  const auto [paste_x, paste_y] = paste_icon();
  ASSERT_GE(paste_x, 0);
  struct Case {
    const char* holder;  // "" for the test's own
    std::vector<std::string> holds;
    std::size_t notes;
  };
  const Case cases[] = {
      {"", {}, 4'300'000},
      {"xclip", {"xclip", "-in", "-quiet", "-selection", "clipboard"}, 2'100'000},
      {"xsel", {"xsel", "--input", "--clipboard", "--nodetach"}, 2'100'000},
  };
  std::vector<std::string> decks = names_of(stored_decks(home.path()));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string name = std::string("Large ") + (*c.holder ? c.holder : "own");
    SCOPED_TRACE(name);
    const std::string notes(c.notes, static_cast<char>('a' + i));
    const std::string shared = share_string(name, "3000000000000000000000" + std::to_string(i + 1), notes);
    std::unique_ptr<ClipboardOwner> own;
    std::unique_ptr<DesktopTool> tool;
    const std::uint64_t owner_before = x->clipboard_owner();
    if (*c.holder)
      tool = std::make_unique<DesktopTool>(server.display(), c.holds, scratch.path(), shared);
    else
      own = std::make_unique<ClipboardOwner>(server.display(), shared, Handing{64 * 1024});
    ASSERT_TRUE(wait_until([&] { return x->clipboard_owner() != 0 && x->clipboard_owner() != owner_before; }));
    // From elsewhere, so that the icon lights under the pointer.
    move(width / 2.0, height / 2.0);
    ASSERT_TRUE(tap_lit(paste_x, paste_y)) << shot("paste unlit");
    decks.push_back(name);
    ASSERT_TRUE(store_shows(decks)) << druvo.output() << shot("pasted");
    EXPECT_NE(file_text(home.path() + "json/decks_data.json").find(notes), std::string::npos);
    if (own) {
      EXPECT_GE(own->requests_answered(), 1);
      continue;
    }
    ASSERT_TRUE(tool->running()) << c.holder << " ended: " << tool->errors();
    DesktopTool reader(server.display(), {"xclip", "-out", "-selection", "clipboard"}, scratch.path());
    EXPECT_EQ(reader.wait_for_exit(kPatience), 0) << reader.errors();
    EXPECT_TRUE(reader.output() == shared) << reader.output().size() << " bytes of " << shared.size();
  }
}

// A paste of a deck that the clipboard's owner never hands over is told
// once, by the toast that says so: nothing is said of a share string that
// never came.
TEST_F(XvfbMainWindow, APasteThatTheClipboardsOwnerNeverHandsOverIsToldOnce) {
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  wait_for_window(druvo);
  if (HasFatalFailure()) return;
  const auto [paste_x, paste_y] = paste_icon();
  ASSERT_GE(paste_x, 0);
  const std::vector<std::string> decks = names_of(stored_decks(home.path()));
  // It announces a text in pieces and sends none.
  ClipboardOwner stalling(server.display(), share_string("Never", "30000000000000000000009", "n"),
                          Handing{64 * 1024, 0, true});
  move(width / 2.0, height / 2.0);
  ASSERT_TRUE(settled()) << shot("before");
  const rt::Image before = x->read_window(window, width, height);
  ASSERT_TRUE(tap_lit(paste_x, paste_y)) << shot("paste unlit");
  // Toasts stand at the bottom left, one on another, each a box 24 px high
  // from the window's left edge: the rows of that edge they cover.
  const auto covered = [&] {
    const rt::Image now = x->read_window(window, width, height);
    std::vector<int> rows;
    for (int y_at = height / 2; y_at < height; ++y_at) {
      const std::size_t at = static_cast<std::size_t>(y_at) * static_cast<std::size_t>(width) + 2;
      if (now.pixels[at] != before.pixels[at]) rows.push_back(y_at);
    }
    return rows;
  };
  // Each rises into place: the rows hold still for a second once all are there.
  std::vector<int> rows, last;
  int steady = 0;
  ASSERT_TRUE(wait_until([&] {
    rows = covered();
    steady = !rows.empty() && rows == last ? steady + 1 : 0;
    last = rows;
    return steady >= 20;
  })) << shot("no toast");
  EXPECT_LE(rows.size(), 30u) << "more than one toast: " << rows.size() << " rows from " << rows.front() << "; "
                              << shot("toasts");
  EXPECT_EQ(names_of(stored_decks(home.path())), decks);
  EXPECT_GE(stalling.requests_answered(), 1);
}

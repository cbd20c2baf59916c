// The built program itself, started as a process on a private X server with
// a program folder of five decks, driven by real mouse events (XTest): a
// deck is dragged to a new place, one switched off by its box, one
// duplicated from the side menu and one deleted from its menu after the
// question, every click but the drag as quick as a tap (down and up at
// once). The deck store and the thumbnails are checked after each step,
// the frame the window shows at the end against a golden, and the program
// must end cleanly when its window is closed.
//
// Where to click comes from the geometry the program draws with. The
// program runs at its own pace, so every wait polls what can be seen from
// outside (files, the window) up to a generous time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/texts/english_texts.h"
#include "core/texts/texts.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/window_dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/paths.h"
#include "ui/golden.h"
#include "ui/menus/menu_state.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/windows/main_window/deck_list.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/side_menu.h"
#include "druvo_process.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
namespace mw = ui::main_window;
using namespace std::chrono_literals;
using ui_test::druvo_executable;
using ui_test::DruvoProcess;
using ui_test::file_text;
using ui_test::kPatience;
using ui_test::TempFolder;
using ui_test::wait_until;

constexpr const char* kAlpha = "20240101120000100000001";
constexpr const char* kBravo = "20240101120000100000002";
constexpr const char* kCharlie = "20240101120000100000003";
constexpr const char* kDelta = "20240101120000100000004";
constexpr const char* kEcho = "20240101120000100000005";

// Long enough for the program to have drawn a few frames since the last
// event even on a busy machine: a press must not share a frame with the
// move that brought the pointer there.
constexpr auto kBetweenEvents = 400ms;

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

class XvfbMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (druvo_executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
    if (!server.running()) GTEST_SKIP() << "no X server for the test: " << server.failure();
    // This process lays out the question off the screen; only the program
    // draws on the server.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    fs::copy(fs::path(test_support::fixture_dir()) / "app" / "main_window_xvfb", home.path(),
             fs::copy_options::recursive);
    x = std::make_unique<ui_test::x11::XClient>(server.display());
  }

  // Window coordinates to the screen, a short wait after each event.
  void move(double window_x, double window_y) {
    x->move_pointer(left + static_cast<int>(std::floor(window_x)), top + static_cast<int>(std::floor(window_y)));
    std::this_thread::sleep_for(kBetweenEvents);
  }
  void press(int button, bool down) {
    x->button(button, down);
    std::this_thread::sleep_for(kBetweenEvents);
  }
  // The button goes down and up at once, as a touchpad tap or a script
  // clicks: both reach the program between two of its frames.
  void tap(double window_x, double window_y, int button = 1) {
    move(window_x, window_y);
    x->button(button, true);
    x->button(button, false);
    std::this_thread::sleep_for(kBetweenEvents);
  }
  mw::TileAnchor tile(std::size_t index) const { return mw::tile_anchor(width, bigger, 0, index); }
  // A point well inside the tile's slot, on its picture.
  void tap_tile(std::size_t index, int button = 1) { tap(tile(index).x + 80, tile(index).y + 100, button); }

  bool store_shows(const std::vector<std::string>& names) {
    return wait_until([&] { return names_of(stored_decks(home.path())) == names; });
  }
  // What the window shows now, kept beside the golden failures; says where.
  std::string shot(const std::string& name) {
    const fs::path folder = fs::current_path() / "golden-failures";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::string path = (folder / ("xvfb_main_window_" + name + ".png")).string();
    return rt::save_png_file(path, x->read_window(window, width, height), nullptr) ? "the window: " + path : "";
  }

  void wait_for_window(DruvoProcess& druvo);
  // The window holds a steady picture, but for the blanked rectangle (where
  // a caret blinks).
  bool settled(int blank_x = 0, int blank_y = 0, int blank_width = 0, int blank_height = 0);

  ui_test::x11::XvfbServer server{1280, 1024};
  TempFolder home, scratch;
  std::unique_ptr<ui_test::x11::XClient> x;
  std::uint64_t window = 0;
  int left = 0, top = 0, width = 0, height = 0;
  // The layout the window shows: the wide one only once the size check saw
  // the window change size, so not at the size it opens with.
  double bigger = 0;
};

// The side bar's light edge line in the middle of its height: where it
// stands tells the layout.
double layout_shown(const rt::Image& image) {
  double found = -1;
  for (const double wide : {0.0, 1.0}) {
    mw::MainWindowState state;
    state.bigger = wide;
    const int x = static_cast<int>(mw::side_menu_edge(state));
    const std::size_t at = static_cast<std::size_t>(image.height / 2) * static_cast<std::size_t>(image.width) +
                           static_cast<std::size_t>(x);
    if (x < image.width && image.pixels[at] == rt::pack_rgba(0xAA, 0xAA, 0xAA, 255)) found = wide;
  }
  return found;
}

// Waits for the program's window, gives it the focus and waits until it
// shows the decks and holds a steady picture.
void XvfbMainWindow::wait_for_window(DruvoProcess& druvo) {
  ASSERT_GT(druvo.pid(), 0);
  ASSERT_TRUE(wait_until([&] { return (window = x->window_of(druvo.pid())) != 0 || !druvo.running(); }))
      << "no window from the program\n"
      << druvo.output();
  ASSERT_NE(window, 0u) << druvo.output();
  // No window manager gives it the focus, and a window without it draws
  // (and takes clicks) only twice a second.
  x->focus(window);
  x->origin(window, left, top);
  x->size(window, width, height);
  ASSERT_TRUE(wait_until([&] {
    const rt::Image first = x->read_window(window, width, height);
    std::this_thread::sleep_for(300ms);
    const rt::Image second = x->read_window(window, width, height);
    bigger = layout_shown(second);
    return bigger != -1 && first.pixels == second.pixels;
  })) << "the window never settled; " << shot("start");
}

bool XvfbMainWindow::settled(int blank_x, int blank_y, int blank_width, int blank_height) {
  const auto picture = [&] {
    rt::Image image = x->read_window(window, width, height);
    for (int y_at = std::max(0, blank_y); y_at < std::min(height, blank_y + blank_height); ++y_at)
      for (int x_at = std::max(0, blank_x); x_at < std::min(width, blank_x + blank_width); ++x_at)
        image.pixels[static_cast<std::size_t>(y_at * width + x_at)] = 0;
    return image;
  };
  return wait_until([&] {
    const rt::Image first = picture();
    std::this_thread::sleep_for(300ms);
    return first.pixels == picture().pixels;
  });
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
  const int control = x->keycode(ui_test::x11::Key::Control), tab = x->keycode(ui_test::x11::Key::Tab);
  x->key(control, true);
  x->key(tab, true);
  x->key(tab, false);
  x->key(control, false);
  // The search box, whose caret blinks: the body's bottom right.
  const auto viewer_settled = [&] { return settled(width - 50 - 320, height - 100, 200, 25); };
  ASSERT_TRUE(viewer_settled()) << shot("viewer");
  // The body lies 50 px in from the window's edges; its first row's icon
  // (x + 5, y + 46) is "Global Variable", then the first variable.
  tap(50 + 16, 50 + 57);
  // Entered once "Global Variable" (red, 0x3355DD as the runtime keeps it)
  // has gone from the first row; the global map itself never settles, its
  // clock and mouse keys change every frame.
  ASSERT_TRUE(wait_until([&] {
    const rt::Image image = x->read_window(window, width, height);
    for (int y_at = 96; y_at < 120; ++y_at)
      for (int x_at = 85; x_at < 220; ++x_at) {
        const rt::Rgba pixel = rt::unpack_rgba(image.pixels[static_cast<std::size_t>(y_at * width + x_at)]);
        if (pixel.r == 0xDD && pixel.g == 0x55 && pixel.b == 0x33) return false;
      }
    return true;
  })) << shot("global");
  for (const char c : std::string("inventory")) {
    x->key(x->keycode(c), true);
    x->key(x->keycode(c), false);
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(viewer_settled());
  tap(50 + 16, 50 + 57);
  ASSERT_TRUE(viewer_settled());
  // The copy-value icon of gold: 106 px in from the body's right edge.
  tap(50 + (width - 100) - 95, 50 + 57);
  std::optional<std::string> copied;
  ASSERT_TRUE(wait_until([&] {
    x->request_clipboard();
    std::this_thread::sleep_for(100ms);
    copied = x->clipboard_answer();
    return copied && *copied == "12";
  })) << (copied ? *copied : std::string("no answer")) << "; " << shot("copied") << druvo.output();
  x->close(window);
  EXPECT_EQ(druvo.wait_for_exit(kPatience), 0) << druvo.output();
}

}  // namespace

// Hands on the program's window on an X server, for bench/idle_cpu.sh: the
// focus, as a window manager gives it on a click (without it the window
// draws twice a second); the deck editor opened on the first deck by a
// double click on its tile, as a streamer opens it; the variable viewer
// opened by Ctrl+Tab on the global variables, by a click on their entry;
// the settings window opened from the bottom bar, its frame-rate box
// clicked so that its caret blinks; the OBS connections window opened from
// the bottom bar; the trigger editor and the command editor opened on the
// deck's first button from its menu in the deck editor. Real events
// through XTest, as the Xvfb tests send them.
//
//   druvo_x_hand DISPLAY PID focus|editor|viewer|settings|obs|triggers|commands
//
// Exits 0 once the window has the focus (and shows what was opened), 1
// when it did not come to that in time; then the window as it was is kept
// in druvo_x_hand-MODE.png in the temporary folder.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/texts/english_texts.h"
#include "main_window_layout.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/frame/tool_window.h"
#include "ui/menus/menu_state.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/deck_editor/deck_geometry.h"
#include "ui/windows/main_window/bottom_bar.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/obs/obs_window.h"
#include "ui/windows/trigger_editor/trigger_editor.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 30s;
// Long enough for the program to have drawn a few frames since the last
// event: a press must not share a frame with the move that brought the
// pointer there, and a window takes input from its third frame.
constexpr auto kBetweenEvents = 400ms;

template <class F>
bool within(std::chrono::milliseconds limit, F&& done) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

std::uint32_t opaque(std::uint32_t rgb) {
  return rt::pack_rgba(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb), 255);
}

// Where a menu opened at menu_y puts the middle of its entry: `row` entries
// and `separators` separators above it.
double menu_row(double menu_y, int row, int separators) {
  namespace menus = ui::menus;
  return menu_y - menus::kAbovePointer + menus::kTopSpace + row * menus::kItemRow + separators * menus::kSeparatorRow +
         menus::kRowHitDrop + menus::kItemRow / 2;
}

// The x of the bottom bar's icon for option `slot`, as the program lays
// the bar out with its own font and English labels in a window this wide;
// -1 when it went into "More".
double bottom_option_x(int window_width, int slot) {
  rt::Runtime runtime;
  if (!runtime.display().open_window(64, 64, "layout")) return -1;
  ui::Assets assets;
  assets.load(runtime.display(), ui::program_asset_dir());
  ui::Context context(runtime, &assets);
  context.texts = [](std::string_view section, std::string_view key) {
    for (const core::EnglishText& entry : core::english_texts())
      if (std::string_view(entry.section) == section && std::string_view(entry.key) == key)
        return std::string(entry.text);
    return std::string(key);
  };
  context.window_width = window_width;
  ui::main_window::MainWindowState state;
  state.open(context);
  return ui::main_window::bottom_bar_places(context, state).option_x[static_cast<std::size_t>(slot)];
}

class Hand {
 public:
  Hand(ui_test::x11::XClient& x, std::uint64_t window) : x_(x), window_(window) {}

  // The decks are shown and the picture holds still.
  bool main_window_settled() {
    return within(kPatience, [&] {
      x_.origin(window_, left_, top_);
      x_.size(window_, width_, height_);
      const rt::Image first = picture();
      std::this_thread::sleep_for(300ms);
      const rt::Image second = picture();
      bigger_ = ui_test::x11::main_window_layout(second);
      return bigger_ != -1 && first.pixels == second.pixels;
    });
  }

  bool open_deck_editor();
  bool open_global_variables();
  bool open_settings();
  bool open_obs_window();
  bool open_button_window(bool commands);

  void keep_picture(std::string_view mode) {
    const std::string path = (std::filesystem::temp_directory_path() / ("druvo_x_hand-" + std::string(mode) + ".png")).string();
    if (rt::save_png_file(path, picture(), nullptr)) std::fprintf(stderr, "druvo_x_hand: the window: %s\n", path.c_str());
  }

 private:
  rt::Image picture() const { return x_.read_window(window_, width_, height_); }
  bool pixel_is(double px, double py, std::uint32_t rgb) const {
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return false;
    const rt::Image image = picture();
    return image.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(px)] ==
           opaque(rgb);
  }
  // A tool window's frame around the body at (bx, by), bh high: its outline
  // 10 px left of the body, and the body's plain edge.
  bool tool_window_at(double bx, double by, double bh) const {
    return pixel_is(bx - 10, by + std::floor(bh / 2), 0x888888) && pixel_is(bx + 1, by + std::floor(bh / 2), 0x333333);
  }
  void move(double wx, double wy) {
    x_.move_pointer(left_ + static_cast<int>(std::floor(wx)), top_ + static_cast<int>(std::floor(wy)));
    x_.sync();
    std::this_thread::sleep_for(kBetweenEvents);
  }
  // The button goes down and up at once, as a script clicks.
  void tap(double wx, double wy, int button = 1) {
    move(wx, wy);
    x_.button(button, true);
    x_.button(button, false);
    x_.sync();
    std::this_thread::sleep_for(kBetweenEvents);
  }

  ui_test::x11::XClient& x_;
  std::uint64_t window_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  double bigger_ = -1;
};

bool Hand::open_deck_editor() {
  // The deck editor's frame: its grey border down the window's left edge.
  const auto frame_shown = [&] { return pixel_is(5, height_ / 2, 0x888888); };
  const ui::main_window::TileAnchor tile = ui::main_window::tile_anchor(width_, bigger_, 0, 0);
  move(tile.x + 80, tile.y + 100);
  // The first press selects the tile, the second, a few frames later, opens
  // the editor; on a slow machine the pair is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (int press = 0; press < 2; ++press) {
      x_.button(1, true);
      x_.button(1, false);
      x_.sync();
      std::this_thread::sleep_for(150ms);
    }
    if (within(5s, frame_shown)) {
      // It takes input from its third frame.
      std::this_thread::sleep_for(kBetweenEvents);
      return true;
    }
  }
  std::fprintf(stderr, "druvo_x_hand: the deck editor did not open\n");
  return false;
}

// The viewer's body fills the window but for 50 px on each side: the frame
// of its list is drawn at x 80, the first row's stripe from there, and the
// enter icon of "Global Variable" stands at (55, 96), 22 px square.
bool Hand::open_global_variables() {
  const auto viewer_shown = [&] { return pixel_is(80, 150, 0xCCCCCC); };
  const auto globals_shown = [&] { return pixel_is(width_ - 200, 100, 0x333333); };
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!viewer_shown()) {
      x_.key(x_.keycode(ui_test::x11::Key::Control), true);
      x_.key(x_.keycode(ui_test::x11::Key::Tab), true);
      x_.key(x_.keycode(ui_test::x11::Key::Tab), false);
      x_.key(x_.keycode(ui_test::x11::Key::Control), false);
      x_.sync();
      if (!within(5s, viewer_shown)) continue;
      // It takes input from its third frame.
      std::this_thread::sleep_for(300ms);
    }
    x_.move_pointer(left_ + 66, top_ + 107);
    x_.sync();
    std::this_thread::sleep_for(150ms);
    x_.button(1, true);
    x_.button(1, false);
    x_.sync();
    if (within(5s, globals_shown)) return true;
  }
  std::fprintf(stderr, "druvo_x_hand: the variable viewer did not show the global variables\n");
  return false;
}

// Settings is the bottom bar's first option; the window's body, 440 x 550,
// is centred, and its frame-rate box stands at (94, 310), 50 x 25. Once the
// box has the focus its caret blinks: the box's pixels change by
// themselves.
bool Hand::open_settings() {
  const double sx = ui::frame::centred(width_, 440), sy = ui::frame::centred(height_, 550);
  const double icon_x = bottom_option_x(width_, 0);
  if (icon_x < 0) {
    std::fprintf(stderr, "druvo_x_hand: no Settings in the bottom bar\n");
    return false;
  }
  const auto box_pixels = [&] {
    const rt::Image image = picture();
    std::vector<std::uint32_t> pixels;
    for (int py = static_cast<int>(sy) + 310; py < static_cast<int>(sy) + 335; ++py)
      for (int px = static_cast<int>(sx) + 94; px < static_cast<int>(sx) + 144; ++px)
        pixels.push_back(image.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width_) +
                                      static_cast<std::size_t>(px)]);
    return pixels;
  };
  const auto caret_blinks = [&] {
    const std::vector<std::uint32_t> first = box_pixels();
    return within(3s, [&] { return box_pixels() != first; });
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!tool_window_at(sx, sy, 550)) {
      tap(icon_x + ui::kIconSize / 2, height_ - ui::main_window::kBottomIconRise + ui::kIconSize / 2);
      if (!within(5s, [&] { return tool_window_at(sx, sy, 550); })) continue;
      std::this_thread::sleep_for(kBetweenEvents);
    }
    tap(sx + 94 + 25, sy + 310 + 12);
    if (caret_blinks()) return true;
  }
  std::fprintf(stderr, "druvo_x_hand: the settings window did not open with its caret blinking\n");
  return false;
}

// The bottom bar's third slot (the second is never shown); the window's
// body is centred, then moved 2 px left and 10 up.
bool Hand::open_obs_window() {
  namespace ow = ui::obs_window;
  const double ox = ui::frame::centred(width_, ow::kWidth) - 2, oy = ui::frame::centred(height_, ow::kHeight) - 10;
  const double icon_x = bottom_option_x(width_, 2);
  if (icon_x < 0) {
    std::fprintf(stderr, "druvo_x_hand: the OBS connections went into More\n");
    return false;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    tap(icon_x + ui::kIconSize / 2, height_ - ui::main_window::kBottomIconRise + ui::kIconSize / 2);
    if (within(5s, [&] { return tool_window_at(ox, oy, ow::kHeight); })) return true;
  }
  std::fprintf(stderr, "druvo_x_hand: the OBS connections window did not open\n");
  return false;
}

// The deck editor's first button (at the grid's corner, 0.09 x 0.04 of
// it), its menu by the right button: "editTriggers" is its third entry,
// "editCommands" its fourth below a separator.
bool Hand::open_button_window(bool commands) {
  const ui::deck_editor::Canvas canvas{static_cast<double>(width_), static_cast<double>(height_)};
  const ui::deck_editor::PixelRect first = canvas.rect_of({0, 0, 0.09, 0.04});
  const double bx = (first.left + first.right) / 2, by = (first.top + first.bottom) / 2;
  namespace te = ui::trigger_editor;
  const double tx = ui::frame::centred(width_, te::kWidth), ty = ui::frame::centred(height_, te::kHeight);
  // The command editor fills the window but for 20 px on each side.
  const double cx = ui::frame::centred(width_, width_ - 40), cy = ui::frame::centred(height_, height_ - 40);
  const auto shown = [&] {
    return commands ? tool_window_at(cx, cy, height_ - 40) : tool_window_at(tx, ty, te::kHeight);
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    tap(bx, by, 3);
    tap(bx, commands ? menu_row(by, 3, 1) : menu_row(by, 2, 0));
    if (within(5s, shown)) return true;
  }
  std::fprintf(stderr, "druvo_x_hand: the %s did not open\n", commands ? "command editor" : "trigger editor");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view hand = argc == 4 ? std::string_view(argv[3]) : std::string_view();
  if (hand != "focus" && hand != "editor" && hand != "viewer" && hand != "settings" && hand != "obs" &&
      hand != "triggers" && hand != "commands") {
    std::fprintf(stderr, "usage: druvo_x_hand DISPLAY PID focus|editor|viewer|settings|obs|triggers|commands\n");
    return 2;
  }
  // This process lays the bottom bar out off the screen; only the program
  // draws on the server.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const std::string display = argv[1];
  const pid_t pid = static_cast<pid_t>(std::atoi(argv[2]));
  ui_test::x11::XClient x(display);
  std::uint64_t window = 0;
  if (!within(kPatience, [&] { return (window = x.window_of(pid)) != 0; })) {
    std::fprintf(stderr, "druvo_x_hand: no window from process %d\n", static_cast<int>(pid));
    return 1;
  }
  x.focus(window);
  if (hand == "focus") return 0;

  Hand hands(x, window);
  if (!hands.main_window_settled()) {
    std::fprintf(stderr, "druvo_x_hand: the main window never settled\n");
    hands.keep_picture(hand);
    return 1;
  }
  bool done = false;
  if (hand == "viewer") done = hands.open_global_variables();
  else if (hand == "settings") done = hands.open_settings();
  else if (hand == "obs") done = hands.open_obs_window();
  else done = hands.open_deck_editor() && (hand == "editor" || hands.open_button_window(hand == "commands"));
  if (!done) hands.keep_picture(hand);
  return done ? 0 : 1;
}

// Hands on the program's window on an X server, for bench/idle_cpu.sh: the
// focus, as a window manager gives it on a click (without it the window
// draws twice a second); the deck editor opened on the first deck by a
// double click on its tile, as a streamer opens it; the variable viewer
// opened by Ctrl+Tab on the global variables, by a click on their entry.
// Real events through XTest, as the Xvfb tests send them.
//
//   druvo_x_hand DISPLAY PID focus|editor|viewer
//
// Exits 0 once the window has the focus (and shows the editor or the
// global variables), 1 when it did not come to that in time.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "main_window_layout.h"
#include "runtime/graphics/image.h"
#include "ui/windows/main_window/main_window.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 30s;

template <class F>
bool within(std::chrono::milliseconds limit, F&& done) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

bool pixel_is(ui_test::x11::XClient& x, std::uint64_t window, int width, int height, int px, int py,
              std::uint32_t rgb) {
  const rt::Image image = x.read_window(window, width, height);
  return image.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)] ==
         rt::pack_rgba(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                        static_cast<std::uint8_t>(rgb), 255);
}

// The viewer's body fills the window but for 50 px on each side: the frame
// of its list is drawn at x 80, the first row's stripe from there, and the
// enter icon of "Global Variable" stands at (55, 96), 22 px square.
bool open_global_variables(ui_test::x11::XClient& x, std::uint64_t window, int left, int top, int width, int height) {
  const auto viewer_shown = [&] { return pixel_is(x, window, width, height, 80, 150, 0xCCCCCC); };
  const auto globals_shown = [&] { return pixel_is(x, window, width, height, width - 200, 100, 0x333333); };
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!viewer_shown()) {
      x.key(x.keycode(ui_test::x11::Key::Control), true);
      x.key(x.keycode(ui_test::x11::Key::Tab), true);
      x.key(x.keycode(ui_test::x11::Key::Tab), false);
      x.key(x.keycode(ui_test::x11::Key::Control), false);
      x.sync();
      if (!within(5s, viewer_shown)) continue;
      // It takes input from its third frame.
      std::this_thread::sleep_for(300ms);
    }
    x.move_pointer(left + 66, top + 107);
    x.sync();
    std::this_thread::sleep_for(150ms);
    x.button(1, true);
    x.button(1, false);
    x.sync();
    if (within(5s, globals_shown)) return true;
  }
  std::fprintf(stderr, "druvo_x_hand: the variable viewer did not show the global variables\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view hand = argc == 4 ? std::string_view(argv[3]) : std::string_view();
  if (hand != "focus" && hand != "editor" && hand != "viewer") {
    std::fprintf(stderr, "usage: druvo_x_hand DISPLAY PID focus|editor|viewer\n");
    return 2;
  }
  const std::string display = argv[1];
  const pid_t pid = static_cast<pid_t>(std::atoi(argv[2]));
  const bool editor = hand == "editor";
  ui_test::x11::XClient x(display);
  std::uint64_t window = 0;
  if (!within(kPatience, [&] { return (window = x.window_of(pid)) != 0; })) {
    std::fprintf(stderr, "druvo_x_hand: no window from process %d\n", static_cast<int>(pid));
    return 1;
  }
  x.focus(window);
  if (hand == "focus") return 0;

  int left = 0, top = 0, width = 0, height = 0;
  double bigger = -1;
  // The decks are shown and the picture holds still.
  if (!within(kPatience, [&] {
        x.origin(window, left, top);
        x.size(window, width, height);
        const rt::Image first = x.read_window(window, width, height);
        std::this_thread::sleep_for(300ms);
        const rt::Image second = x.read_window(window, width, height);
        bigger = ui_test::x11::main_window_layout(second);
        return bigger != -1 && first.pixels == second.pixels;
      })) {
    std::fprintf(stderr, "druvo_x_hand: the main window never settled\n");
    return 1;
  }
  if (!editor) return open_global_variables(x, window, left, top, width, height) ? 0 : 1;
  const auto frame_shown = [&] {
    const rt::Image image = x.read_window(window, width, height);
    return image.pixels[static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) + 5] ==
           rt::pack_rgba(0x88, 0x88, 0x88, 255);
  };
  const ui::main_window::TileAnchor tile = ui::main_window::tile_anchor(width, bigger, 0, 0);
  x.move_pointer(left + static_cast<int>(tile.x) + 80, top + static_cast<int>(tile.y) + 100);
  x.sync();
  std::this_thread::sleep_for(400ms);
  // The first press selects the tile, the second, a few frames later, opens
  // the editor; on a slow machine the pair is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (int press = 0; press < 2; ++press) {
      x.button(1, true);
      x.button(1, false);
      x.sync();
      std::this_thread::sleep_for(150ms);
    }
    if (within(5s, frame_shown)) return 0;
  }
  std::fprintf(stderr, "druvo_x_hand: the deck editor did not open\n");
  return 1;
}

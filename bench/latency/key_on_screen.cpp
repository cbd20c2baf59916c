// Key to pixels: how long a key typed into a text box takes to show in the
// program's window on an X server. Real key events through XTest, the time
// taken from just before the event leaves until the server's own pixels of
// the box differ (read back with XGetImage, as often as the server answers).
// The box is the frame rate box of the settings window, opened from the
// bottom bar as a streamer opens it, or a box of the row nearest the middle
// of an open command editor (opened before, by druvo_x_hand); each round
// types a 0 into it or takes the 0 off again with Backspace, at a moment
// of the frame, the moments spread evenly over it.
//
//   druvo_key_latency DISPLAY PID ROUNDS [commands]
//                                            the program's window
//   druvo_key_latency DISPLAY floor ROUNDS   a bare Xlib window of its own
//                                            that repaints on each key
//
// Prints one line of milliseconds, p50, p90, p99 and the largest, and
// exits 0; 1 when the window could not be brought to the box.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <memory>
#include <thread>
#include <vector>

#include "ui/frame/tool_window.h"
#include "ui/widgets/buttons.h"
#include "x_session.h"

// After the program's headers: the X headers define None, Bool, Status ...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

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

// A rectangle of a window as the server holds it, one pixel value each.
struct BoxArea {
  int x = 0, y = 0, width = 0, height = 0;
};

std::vector<unsigned long> read_region(Display* d, Window window, const BoxArea& r) {
  std::vector<unsigned long> pixels;
  XImage* shot = XGetImage(d, window, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                           AllPlanes, ZPixmap);
  if (!shot) return pixels;
  pixels.reserve(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
  // The measurer shares its core with the server: a look at the box costs
  // it little, so that the server is not kept from the program's pixels.
  if (shot->bits_per_pixel == 32) {
    for (int y = 0; y < r.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(shot->data + static_cast<std::ptrdiff_t>(y) * shot->bytes_per_line);
      pixels.insert(pixels.end(), row, row + r.width);
    }
  } else {
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) pixels.push_back(XGetPixel(shot, x, y));
  }
  XDestroyImage(shot);
  return pixels;
}

// Columns of the region in which two readings differ: a caret that blinks
// changes one or two, a character typed or taken off more.
int columns_changed(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, const BoxArea& r) {
  if (a.size() != b.size()) return r.width;
  int columns = 0;
  for (int x = 0; x < r.width; ++x)
    for (int y = 0; y < r.height; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x);
      if (a[at] != b[at]) {
        ++columns;
        break;
      }
    }
  return columns;
}

// The command editor's parameter boxes are light grey (0xEEEEEE) inside a
// dark border. Of the boxes at least 40 px wide and 14 high, the one whose
// middle lies nearest the window's: a row in the middle of the list. The
// box measured is all of its inside.
bool find_row_box(const rt::Image& image, BoxArea& found) {
  const auto light = [&](int px, int py) {
    return image.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(px)] == rt::pack_rgba(0xEE, 0xEE, 0xEE, 255);
  };
  double best = -1;
  const int middle_y = image.height / 2;
  for (int py = image.height / 4; py < image.height * 3 / 4; ++py)
    for (int px = 0; px + 40 < image.width; ++px) {
      if (!light(px, py) || (px > 0 && light(px - 1, py)) || (py > 0 && light(px, py - 1))) continue;
      int w = 0, h = 0;
      while (px + w < image.width && light(px + w, py)) ++w;
      while (py + h < image.height && light(px, py + h)) ++h;
      if (w < 40 || h < 14) continue;
      const double distance = std::abs(py + h / 2.0 - middle_y);
      if (best < 0 || distance < best) {
        best = distance;
        found = {px, py, w, h};
      }
      px += w;
    }
  return best >= 0;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::min<double>(values.size() - 1, p * static_cast<double>(values.size())));
  return values[at];
}

// The floor: a window of its own connection, as large as the program's,
// whose corner takes the other colour on every key press, at once.
class BareWindow {
 public:
  explicit BareWindow(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1166, 924, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | ExposureMask);
    XMapRaised(display_, window_);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    XSync(display_, False);
    thread_ = std::thread([this] { run(); });
  }
  ~BareWindow() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (display_) XCloseDisplay(display_);
  }
  Window window() const { return window_; }
  bool open() const { return display_ != nullptr; }

 private:
  void run() {
    bool light = false;
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
      // Woken by the key itself, as a program blocked on its connection is.
      poll(&connection, 1, 100);
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress) light = !light;
        XSetForeground(display_, gc_, light ? 0xFFFFFF : 0x000000);
        XFillRectangle(display_, window_, gc_, 0, 0, 200, 100);
        XFlush(display_);
      }
    }
  }
  Display* display_ = nullptr;
  Window window_ = 0;
  GC gc_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  bool whole = false, commands = false, known = argc >= 4;
  for (int i = 4; i < argc; ++i) {
    const std::string_view option = argv[i];
    whole = whole || option == "whole";
    commands = commands || option == "commands";
    known = known && (option == "whole" || option == "commands");
  }
  if (!known) {
    std::fprintf(stderr, "usage: druvo_key_latency DISPLAY PID|floor ROUNDS [commands] [whole]\n");
    return 2;
  }
  const std::string display = argv[1];
  const bool floor = std::string_view(argv[2]) == "floor";
  const pid_t pid = floor ? 0 : static_cast<pid_t>(std::atoi(argv[2]));
  const int rounds = std::max(1, std::atoi(argv[3]));
  ui_test::x11::XClient x(display);
  Display* d = XOpenDisplay(display.c_str());
  if (!d) {
    std::fprintf(stderr, "druvo_key_latency: no X server at %s\n", display.c_str());
    return 1;
  }
  std::unique_ptr<BareWindow> bare;
  Window window = 0;
  BoxArea box;
  KeyCode type_key = XKeysymToKeycode(d, XK_0), take_key = XKeysymToKeycode(d, XK_BackSpace);
  if (floor) {
    bare = std::make_unique<BareWindow>(display);
    if (!bare->open()) return 1;
    window = bare->window();
    if (!within(kPatience, [&] { return x.viewable(window); })) return 1;
    x.focus(window);
    box = {0, 0, 200, 100};
    take_key = type_key;
  } else {
    if (!within(kPatience, [&] { return (window = x.window_of(pid)) != 0; })) {
      std::fprintf(stderr, "druvo_key_latency: no window from process %d\n", static_cast<int>(pid));
      return 1;
    }
    x.focus(window);
    int left = 0, top = 0, width = 0, height = 0;
    x.origin(window, left, top);
    x.size(window, width, height);
    // The bottom bar is drawn: a click on it finds its options (the command
    // editor, opened before, covers it).
    if (!commands && !within(kPatience, [&] {
          const rt::Image image = x.read_window(window, width, height);
          return image.pixels[static_cast<std::size_t>((height - 35) * width + width / 2)] ==
                 rt::pack_rgba(0xAA, 0xAA, 0xAA, 255);
        })) {
      std::fprintf(stderr, "druvo_key_latency: the main window never showed its bottom bar\n");
      return 1;
    }
    std::this_thread::sleep_for(1s);
    const auto tap = [&](double wx, double wy) {
      x.move_pointer(left + static_cast<int>(wx), top + static_cast<int>(wy));
      std::this_thread::sleep_for(400ms);
      x.button(1, true);
      x.button(1, false);
      std::this_thread::sleep_for(400ms);
    };
    if (commands) {
      const rt::Image image = x.read_window(window, width, height);
      if (!find_row_box(image, box)) {
        std::fprintf(stderr, "druvo_key_latency: no text box in the command editor's middle rows\n");
        return 1;
      }
      tap(box.x + 8, box.y + box.height / 2.0);
    } else {
    // The bottom bar's first option, the settings, stands 5 px in.
    const double option_x = 5 + ui::kIconSize / 2;
    const double option_y = height - 29 + ui::kIconSize / 2;
    const double sx = ui::frame::centred(width, 440), sy = ui::frame::centred(height, 550);
    // The frame rate box: (94, 310) in the settings window, 50 x 25.
    box = {static_cast<int>(sx) + 96, static_cast<int>(sy) + 312, 46, 21};
    const std::vector<unsigned long> closed = read_region(d, window, box);
    tap(option_x, option_y);
    if (!within(kPatience, [&] { return columns_changed(closed, read_region(d, window, box), box) > 10; })) {
      std::fprintf(stderr, "druvo_key_latency: the settings window did not open\n");
      return 1;
    }
    std::this_thread::sleep_for(1s);
    tap(sx + 94 + 25, sy + 310 + 12);
    }
    x.key(x.keycode(ui_test::x11::Key::End), true);
    x.key(x.keycode(ui_test::x11::Key::End), false);
    std::this_thread::sleep_for(400ms);
  }

  // The moments of the frame the keys come at: spread evenly over a frame
  // and taken in a shuffled order, so that each run's keys meet the frame
  // alike and its percentiles do not wander with where random moments fell
  // (at random, a p50 of 200 keys moves by half a millisecond from run to
  // run by the wait for the frame alone).
  std::vector<int> phases(static_cast<std::size_t>(rounds));
  for (int i = 0; i < rounds; ++i) phases[static_cast<std::size_t>(i)] = static_cast<int>(16'667LL * i / rounds);
  std::shuffle(phases.begin(), phases.end(), std::mt19937(12345));
  std::vector<double> ms;
  int lost = 0;
  for (int round = 0; round < rounds; ++round) {
    // Well after the last round's frame, at any moment of the next one.
    std::this_thread::sleep_for(std::chrono::microseconds(120'000 + phases[static_cast<std::size_t>(round)]));
    const std::vector<unsigned long> before = read_region(d, window, box);
    const KeyCode key = round % 2 == 0 ? type_key : take_key;
    const auto sent = Clock::now();
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XFlush(d);
    bool seen = false;
    while (Clock::now() - sent < 2s) {
      if (whole) {
        // As a reader of the whole window sees it, each look a picture of all of it.
        int width = 0, height = 0;
        x.size(window, width, height);
        const rt::Image image = x.read_window(window, width, height);
        if (image.pixels.empty()) continue;
      }
      if (columns_changed(before, read_region(d, window, box), box) >= 3) {
        seen = true;
        break;
      }
    }
    const auto shown = Clock::now();
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    XSync(d, False);
    if (!seen) {
      ++lost;
      continue;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(shown - sent).count());
  }
  if (ms.empty()) {
    std::fprintf(stderr, "druvo_key_latency: no key showed in the box\n");
    return 1;
  }
  std::printf("%zu keys: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, largest %.2f ms", ms.size(), percentile(ms, 0.5),
              percentile(ms, 0.9), percentile(ms, 0.99), percentile(ms, 1.0));
  if (lost > 0) std::printf(" (%d never showed)", lost);
  std::printf("\n");
  XCloseDisplay(d);
  return 0;
}

// The floor under a window whose pixels change in every frame (a live
// number such as the variable viewer's clock): a bare X window that wakes
// 60 times a second on the frame loop's clock, reads the events that came,
// and puts a changed rectangle of 20 x 16 pixels (about what a clock's
// changed digits are) with the program's own put and flush. What
// bench/idle_cpu.sh reports for it, over the plain floor, is what telling
// the X server of a change costs at all, whatever draws it.
//
//   DISPLAY=:N druvo_x_floor
#include <time.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/x_window_pixels.h"

// After our headers: Xlib defines macros such as None.
#include <X11/Xlib.h>

namespace {

constexpr int kWidth = 20, kHeight = 16;

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "druvo_x_floor: no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 400, 200, 0, 0, 0);
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  XMapWindow(display, window);
  XSync(display, False);
  auto pixels = platform::XWindowPixels::open(display, window);
  if (!pixels) {
    std::fprintf(stderr, "druvo_x_floor: the window's visual takes no 32-bit pixels\n");
    return 1;
  }
  std::array<std::uint32_t, kWidth * kHeight> rectangle{};
  constexpr std::int64_t kPeriodNs = 1'000'000'000 / 60;
  timespec wake{};
  clock_gettime(CLOCK_MONOTONIC, &wake);
  for (std::uint32_t frame = 0;; ++frame) {
    const std::int64_t ns = wake.tv_nsec + kPeriodNs;
    wake.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    wake.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    // Another grey in each frame, so that every put is a change.
    const std::uint32_t grey = (frame & 0xFFu) * 0x010101u | 0xFF000000u;
    rectangle.fill(grey);
    pixels->put(rectangle.data(), kWidth, 10, 10, kWidth, kHeight);
    pixels->flush();
  }
}

#include "platform/x_errors.h"

#include <atomic>
#include <cstdio>
#include <mutex>

// After our headers: Xlib defines macros such as None.
#include <X11/Xlib.h>

namespace platform {

namespace {

// A peer that keeps making the same mistake must not fill the log.
constexpr int kErrorsLogged = 50;

std::atomic<int> errors_seen{0};

int log_x_error(Display* display, XErrorEvent* error) {
  const int seen = errors_seen.fetch_add(1) + 1;
  if (seen > kErrorsLogged) return 0;
  // XGetErrorText reads Xlib's own tables: no request, safe in a handler.
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "druvo: X error ignored: %s (request %d.%d, resource 0x%lx)%s\n", text,
               static_cast<int>(error->request_code), static_cast<int>(error->minor_code),
               static_cast<unsigned long>(error->resourceid),
               seen == kErrorsLogged ? "; later X errors go unlogged" : "");
  return 0;
}

}  // namespace

void keep_going_on_x_errors() {
  static std::once_flag installed;
  std::call_once(installed, [] { XSetErrorHandler(&log_x_error); });
}

int x_errors_seen() { return errors_seen.load(); }

}  // namespace platform

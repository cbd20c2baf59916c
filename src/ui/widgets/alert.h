// Toast alerts: short notices in yellow on a dark box at the bottom left of
// the main window. A new toast starts at the bottom edge and rises 2 px a
// frame into place, pushing the earlier ones up by its own height; each
// stays 7 s, fades for 2 s and goes. One that is pushed more than 140 px
// above the edge slides out to the left. None is made while the window is
// hidden to the tray; those alive then go on moving and ageing unseen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/alerts.h"
#include "runtime/frame/instances.h"

namespace ui {

class Context;

class AlertState final : public core::Alerts {
 public:
  // A toast stays 7 s and fades for 2 s.
  static constexpr std::int64_t kShownMs = 7000;
  static constexpr std::int64_t kFadeMs = 2000;
  static constexpr std::int64_t kLifetimeMs = kShownMs + kFadeMs;
  // More toasts than this cannot stand on the screen at once; the oldest go
  // first. A text longer than a window could show is cut.
  static constexpr std::size_t kMaxAlerts = 64;
  static constexpr std::size_t kMaxTextBytes = 16384;

  struct Toast {
    std::string text;
    double x = 0;           // left edge of the box; moves only when sliding out
    double y = 0;           // top of the first line; rises toward yy
    double original_y = 0;  // the window's height when it came, re-based on resizes
    double yy = 0;          // where it comes to rest
    bool off = false;       // sliding out to the left
    int line_count = 1;
    std::int64_t timer = 0;  // clock time at which the fade begins
    double alpha = 1;
    double width = -1;  // of the box; measured when first drawn
  };

  // Shows a toast with the text while the window is visible; does nothing
  // while it is hidden. Each "\n" starts a line; each line is folded to one
  // (core::folded_line: other breaks a space, bidi and other invisible
  // controls left out, ill-formed UTF-8 U+FFFD).
  void scr_alert(std::string_view text) override;
  // Every toast goes at once.
  void close_all_alerts() override;
  // Each frame: rises, slides out, fades and drops the toasts.
  void step();
  // The main window's height changed: every toast keeps its distance from
  // the bottom edge.
  void window_resized(double new_height);

  // The program's millisecond clock. Without one toasts leave only when
  // newer ones push them out.
  std::function<std::int64_t()> now_ms;
  // False while the main window is hidden to the tray; alerts are then dropped.
  bool window_visible = true;
  // The main window's height in interface units: where new toasts start.
  double window_height = 924;
  // The texts of the toasts still shown, oldest first.
  std::vector<std::string> alerts;

  const std::vector<Toast>& toasts() const { return toasts_; }

 private:
  friend void draw_alerts(Context& ui, AlertState& state);
  void drop(std::size_t index);
  // Starts the toasts again from the texts when a reader changed the list.
  void follow_texts();
  std::vector<Toast> toasts_;
};

// Draws the toasts over everything else, in the current font (font 1 between
// drawing steps); nothing while the frame is not drawn or the window is in
// the tray.
void draw_alerts(Context& ui, AlertState& state);

// The toasts under the frame loop: each frame it reads whether the window is
// shown (not hidden to the tray), steps the toasts and draws them over the
// main window and every window behind it. The program makes one.
class AlertLayer final : public rt::Instance {
 public:
  static constexpr double kDepth = -1000;

  AlertLayer(Context& context, AlertState& state) : context_(context), state_(state) {}
  std::string object_name() const override { return "obj_alert"; }

 protected:
  void on_create() override;
  void on_begin_step() override;
  void on_step() override;
  void on_draw() override;

 private:
  Context& context_;
  AlertState& state_;
};

}  // namespace ui

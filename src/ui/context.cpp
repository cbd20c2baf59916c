/*
 * Carries interface state from one frame to the next and forwards to the runtime's services.
 * begin_frame turns what the last drawing pass left (a Tab target, a requested cursor, fresh
 * clicks) into the next pass's starting state and clears the frame's typed text. Alerts and the
 * launcher have defaults from construction on.
 */
#include "ui/context.h"

#include <cmath>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "platform/launcher.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/paint/deck_button.h"

namespace ui {

namespace {

constexpr double kTabNoNext = 999999;
constexpr double kTabNoPrevious = -1;
constexpr std::int64_t kWindowPart = 0xFFFFF;
constexpr int kBoxShift = 24;

// Toasts before the program hands its own in go nowhere.
class NoAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

// Ageing 2 to 1 keeps a press from counting as new in a second frame; 0 and 1 pass through.
void settle_click(int& click) {
  if (click == 2) click = 1;
}

}  // namespace

// no_alerts_ must stay declared before alerts_: members are built in declaration order, and
// alerts_ takes its pointer from it.
Context::Context(rt::Runtime& runtime, Assets* assets)
    : runtime_(runtime),
      assets_(assets),
      no_alerts_(std::make_unique<NoAlerts>()),
      alerts_(no_alerts_.get()),
      launcher_(std::make_unique<platform::Launcher>()) {}

void Context::set_launcher(std::unique_ptr<platform::Launcher> launcher) { launcher_ = std::move(launcher); }

Context::~Context() = default;

rt::Display& Context::display() const { return runtime_.display(); }
rt::Input& Context::input() const { return runtime_.input(); }
rt::DialogService& Context::dialogs() const { return runtime_.dialogs(); }
rt::Clipboard& Context::clipboard() const { return runtime_.clipboard(); }

std::string Context::text(std::string_view section, std::string_view key) const {
  return texts ? texts(section, key) : std::string(key);
}

std::string Context::filled(std::string text, std::span<const rt::Value> values) {
  return core::fill_placeholders(std::move(text), values);
}

void Context::alert(std::string_view text) const { alerts_->scr_alert(text); }

void Context::log(std::string_view line) const {
  if (dev_log) dev_log(line);
}

void Context::begin_frame() {
  if (deck_button_tiles) deck_button_tiles->end_frame();
  for (const auto& begin : on_frame_begin) begin();
  apply_tab_move(*this);
  settle_click(text_left_click);
  settle_click(text_right_click);
  // Drawing and hit tests share one zoom: the screen is drawn in the units of m_x and m_y.
  rt::Display& screen = display();
  if (screen.gui_zoom() != interface_zoom) screen.set_gui_zoom(interface_zoom);
  read_pointer();
  text_add_char.clear();
  text_action = 0;
  // The window is told only of changes.
  if (last_cursor != current_cursor) {
    last_cursor = current_cursor;
    screen.set_cursor(cursor_for_number(current_cursor));
  }
  // Reset once shown, so a frame in which no widget asks falls back to the arrow.
  current_cursor = 0;
  LMBDoubleTap = false;
}

void Context::read_pointer() {
  // Halves go to the even neighbour in the default rounding mode: mouse 5 at zoom 0.5 gives 2.5,
  // so 2.
  m_x = std::nearbyint(input().mouse_x() * interface_zoom);
  m_y = std::nearbyint(input().mouse_y() * interface_zoom);
}

void apply_tab_move(ui::Context& context) {
  if (context.text_box_tab == -1) return;
  const double found = context.text_box_tab_min;
  if (found != kTabNoNext && found != kTabNoPrevious) {
    // A backward target is stored as -2 - n to stay clear of -1: found = -5 gives |-5 + 2| = box
    // 3. The id becomes 3 << 24 plus the old id's low 20 bits, which keep the focus in its window.
    const std::int64_t box = found >= 0 ? static_cast<std::int64_t>(found) : static_cast<std::int64_t>(std::abs(found + 2));
    context.text_box_id = (box << kBoxShift) | (context.text_box_id & kWindowPart);
    context.text_cursor[0] = context.text_box_tab_max;
    context.text_cursor[1] = context.text_box_tab_max;
  }
  // Cleared even when no box was found; the focus then stays put.
  context.text_box_tab = -1;
}

rt::Cursor cursor_for_number(double number) {
  switch (static_cast<int>(number)) {
    case -4: return rt::Cursor::IBeam;
    case -6: return rt::Cursor::ResizeDiagonalUp;
    case -7: return rt::Cursor::ResizeVertical;
    case -8: return rt::Cursor::ResizeDiagonalDown;
    case -9: return rt::Cursor::ResizeHorizontal;
    case -21: return rt::Cursor::Hand;
    case -22: return rt::Cursor::Move;
    default: return rt::Cursor::Arrow;
  }
}

}  // namespace ui

#include "ui/widgets/alert.h"

#include <algorithm>

#include "core/utils/text_folding.h"
#include "platform/desktop.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/paint/colour.h"

namespace ui {

namespace {

constexpr double kLineHeight = 21;
constexpr double kBoxExtra = 3;        // a box is 21 px a line and 3 more
constexpr double kRestAboveEdge = 34;  // the newest box rests this far above its height
constexpr double kSlideOutAbove = 140;
constexpr double kSlideStep = 10;
constexpr double kGoneLeftOf = -2000;
constexpr Colour kToastBack = Colour::bgr(0x999999);
constexpr Colour kToastText = Colour::bgr(0x22FFFF);

// A toast's lines are its own, at "\n"; what stands in one (a client's
// name, an extension's text) is folded to that line, so it can neither add
// lines the box was not measured for nor turn the program's words around.
std::string toast_text(std::string_view text) {
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    out += core::folded_line(text.substr(start, end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

}  // namespace

void AlertState::scr_alert(std::string_view text) {
  if (!window_visible) return;
  follow_texts();
  // Those whose time is up would go at the next step anyway; the new one
  // must not be counted against them.
  if (now_ms) {
    const std::int64_t now = now_ms();
    for (std::size_t i = toasts_.size(); i-- > 0;)
      if (toasts_[i].timer + kFadeMs < now) drop(i);
  }
  if (toasts_.size() >= kMaxAlerts) {
    const auto oldest = static_cast<std::ptrdiff_t>(toasts_.size() - kMaxAlerts + 1);
    toasts_.erase(toasts_.begin(), toasts_.begin() + oldest);
    alerts.erase(alerts.begin(), alerts.begin() + oldest);
  }
  Toast toast;
  // Cut before and after the folding, which writes an ill-formed byte as
  // three.
  toast.text = std::string(core::cut_text(toast_text(core::cut_text(text, kMaxTextBytes)), kMaxTextBytes));
  toast.original_y = toast.y = toast.yy = window_height;
  toast.line_count = static_cast<int>(std::count(toast.text.begin(), toast.text.end(), '\n')) + 1;
  const double height = kLineHeight * toast.line_count + kBoxExtra;
  for (Toast& older : toasts_) older.yy -= height;
  toast.yy -= height + kRestAboveEdge;
  toast.timer = (now_ms ? now_ms() : 0) + kShownMs;
  alerts.push_back(toast.text);
  toasts_.push_back(std::move(toast));
}

void AlertState::close_all_alerts() {
  toasts_.clear();
  alerts.clear();
}

void AlertState::drop(std::size_t index) {
  toasts_.erase(toasts_.begin() + static_cast<std::ptrdiff_t>(index));
  alerts.erase(alerts.begin() + static_cast<std::ptrdiff_t>(index));
}

// Readers only read the list of texts; should one have changed it, the
// toasts start again from it.
void AlertState::follow_texts() {
  if (alerts.size() == toasts_.size()) return;
  std::vector<std::string> texts;
  texts.swap(alerts);
  toasts_.clear();
  for (const std::string& text : texts) scr_alert(text);
}

void AlertState::step() {
  follow_texts();
  // No toast, nothing to move: not even the clock is read.
  if (toasts_.empty()) return;
  const bool timed = static_cast<bool>(now_ms);
  const std::int64_t now = timed ? now_ms() : 0;
  for (std::size_t i = 0; i < toasts_.size();) {
    Toast& toast = toasts_[i];
    // At most 2 px a frame, and never down.
    for (int pass = 0; pass < 2; ++pass)
      if (toast.y > toast.yy) toast.y -= 1;
    if (toast.off) {
      toast.x -= kSlideStep;
      if (toast.x < kGoneLeftOf) {
        drop(i);
        continue;
      }
    }
    if (timed && toast.timer < now) {
      toast.alpha = 1 - static_cast<double>(now - toast.timer) / kFadeMs;
      if (toast.timer + kFadeMs < now) {
        drop(i);
        continue;
      }
    } else {
      toast.alpha = 1;
    }
    if (toast.y < toast.original_y - kSlideOutAbove) toast.off = true;
    ++i;
  }
}

void AlertState::window_resized(double new_height) {
  for (Toast& toast : toasts_) {
    const double by = new_height - toast.original_y;
    toast.y += by;
    toast.yy += by;
    toast.original_y = new_height;
  }
  window_height = new_height;
}

void draw_alerts(Context& ui, AlertState& state) {
  if (!ui.update_visual || !state.window_visible) return;
  rt::Display& d = ui.display();
  for (AlertState::Toast& toast : state.toasts_) {
    if (toast.width < 0) toast.width = d.string_width(toast.text) + 10;
    const double right = toast.x + toast.width;
    const double bottom = toast.y + 1 + kLineHeight * toast.line_count;
    d.set_alpha(std::max(0.0, toast.alpha * 0.65 - 0.1));
    d.set_colour(kToastBack.runtime());
    d.draw_rectangle(toast.x, toast.y - 2, right, bottom, false);
    d.set_alpha(toast.alpha * 0.65);
    d.set_colour(kBlack.runtime());
    d.draw_rectangle(toast.x, toast.y - 2, right, bottom, false);
    d.set_alpha(toast.alpha);
    d.draw_text(toast.x + 5, toast.y + 1, toast.text);
    d.set_colour(kToastText.runtime());
    d.draw_text(toast.x + 4, toast.y, toast.text);
    d.set_alpha(1);
  }
}

void AlertLayer::on_create() { set_depth(kDepth); }

void AlertLayer::on_begin_step() {
  // Hidden to the tray, or a window hidden some other way: either way no
  // one would see a new toast.
  const rt::Display& display = runtime().display();
  state_.window_visible =
      runtime().desktop().window_visible() && (!display.window_open() || display.window_visible());
}

void AlertLayer::on_step() { state_.step(); }

void AlertLayer::on_draw() { draw_alerts(context_, state_); }

}  // namespace ui

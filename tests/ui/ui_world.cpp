/*
 * Runs a real runtime, display and input without a desktop, one frame at a time, so that tests can
 * act as a user and look at the result. The constructor hooks into each frame: input is taken in
 * and the pointer read, ContextStep begins the shared context, and the drawing calls are logged
 * and kept once the frame is shown. The input helpers inject events first and then step, because
 * an injected event takes effect only when a frame runs.
 */
#include "ui_world.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/paths.h"

namespace ui_test {

// Nested in UiWorld so that it can reach the private context_.
class UiWorld::ContextStep final : public rt::Instance {
 public:
  explicit ContextStep(UiWorld& world) : world_(world) {}
  void on_begin_step() override {
    ui::Context& context = world_.context_;
    // Worked out anew each frame, so a changed zoom or window size counts from the next one: 200
    // px at zoom 2 gives 400. The size is set before begin_frame, which thus finds the current
    // values.
    context.window_width = world_.display().window_width() * context.interface_zoom;
    context.window_height = world_.display().window_height() * context.interface_zoom;
    context.begin_frame();
  }

 private:
  UiWorld& world_;
};

std::string test_asset_dir() { return std::string(test_support::fixture_dir()) + "/../ui/assets/"; }

UiWorld::UiWorld(int width, int height) {
  // The last argument, 0, keeps a driver already set in the environment, so a run can be shown on
  // a real display.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto manual = std::make_unique<rt::ManualClock>();
  // The instances own the clock after the move; this pointer only borrows it and must be taken
  // before.
  clock_ = manual.get();
  instances().set_clock(std::move(manual));
  std::string error;
  if (!display().open_window(width, height, "ui test", &error)) throw std::runtime_error(error);
  assets_.load(display(), test_asset_dir());
  // The program's frame wiring; SDL's event queue only when asked for.
  instances().add_hook(rt::FramePoint::Input, [this] {
    // Desktop events have to be queued before begin_frame to belong to this frame, and the pointer
    // is read after it.
    if (desktop_events_) input().pump_sdl_events();
    input().begin_frame();
    context_.read_pointer();
  });
  // Made first, so its begin step runs before any window's, as the program's does.
  instances().create<ContextStep>(*this);
  instances().add_hook(rt::FramePoint::DrawStart, [this] {
    log_.clear();
    display().begin_frame();
    display().set_font(assets_.font(ui::FontId::normal));
  });
  instances().add_hook(rt::FramePoint::DrawShow, [this] {
    display().present();
    // The copy keeps the finished frame's calls readable when the next DrawStart empties log_.
    last_log_ = log_;
  });
  display().set_draw_log(&log_);
  // A window whose kept picture misses something its pass reads fails its
  // tests wherever they show that thing changing.
  context_.check_kept_pictures = true;
}

UiWorld::~UiWorld() {
  // An EXPECT marks the test as failed without throwing, which a destructor must not do.
  EXPECT_EQ(context_.stale_pictures, 0) << "a window's picture was kept while what it draws changed: its "
                                           "picture inputs miss something its pass reads";
}

void UiWorld::step(int frames) {
  for (int i = 0; i < frames; ++i) instances().run_frame();
}

void UiWorld::move(int x, int y) {
  input().inject_mouse_move(x, y);
  step();
}

void UiWorld::press(int x, int y, rt::MouseButton button) {
  input().inject_mouse_move(x, y);
  input().inject_mouse_button(button, true);
  step();
}

void UiWorld::release(rt::MouseButton button) {
  input().inject_mouse_button(button, false);
  step();
}

// Each half steps once, so the button is down for one whole frame and up in the next.
void UiWorld::click(int x, int y) {
  press(x, y);
  release();
}

void UiWorld::tap(int x, int y, rt::MouseButton button) {
  input().inject_mouse_move(x, y);
  input().inject_mouse_button(button, true);
  input().inject_mouse_button(button, false);
  step(2);
}

// Sends text alone, with no key going down; code that waits for a key needs key() or an injected
// key as well.
void UiWorld::type(const std::string& text) {
  input().inject_text(text);
  step();
}

void UiWorld::key(int code) {
  input().inject_key_down(code);
  step();
  input().inject_key_up(code);
  step();
}

rt::Image UiWorld::screen() { return display().read_screen(); }

// Image handles are replaced by sprite names, so expected lines need not know the handles. A call
// with no image, or one whose image is not in the sprite table, keeps its line as described.
std::vector<std::string> UiWorld::draw_lines() const {
  std::vector<std::string> lines;
  for (const rt::DrawCall& call : last_log_) {
    std::string line = call.describe();
    // Sprites by name rather than handle.
    if (call.image >= 0 && assets_.loaded())
      for (const ui::SpriteSpec& entry : ui::sprite_table())
        if (assets_.sprite(entry.id) == call.image) {
          // The space at the end keeps "image 1 " from matching inside "image 12 ".
          const std::string handle = "image " + std::to_string(call.image) + " ";
          if (const auto at = line.find(handle); at != std::string::npos)
            line.replace(at, handle.size(), std::string(entry.name) + " ");
        }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace ui_test

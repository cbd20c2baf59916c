/*
 * Builds the world the widget tests run in from two instances. One turns global mouse presses and
 * releases into the click and drag state of the ui context; the other calls the test's draw
 * function with that context and the caller.
 */
#include "widget_world.h"

namespace ui_test {

namespace {

class MouseRules final : public rt::Instance {
 public:
  explicit MouseRules(ui::Context& ui) : ui_(ui) {}

 protected:
  void on_global_mouse_pressed(rt::MouseButton button) override {
    if (button == rt::MouseButton::Left) ui_.text_left_click = 2;
    if (button == rt::MouseButton::Right) ui_.text_right_click = 2;
    // A middle press leaves the open info tip alone.
    if (button != rt::MouseButton::Middle) ui_.info_id = ui::kNoWidget;
  }
  void on_global_mouse_released(rt::MouseButton button) override {
    if (button == rt::MouseButton::Left) {
      ui_.text_left_click = 0;
      // Ends drags here, since the widgets go on following the mouse while their id stands.
      ui_.scroller_point = -1;
      ui_.scroller_id = ui::kNoWidget;
      ui_.slider_id = ui::kNoWidget;
    }
    if (button == rt::MouseButton::Right) {
      ui_.text_right_click = 0;
      ui_.scroller_point = -1;
    }
  }

 private:
  ui::Context& ui_;
};

class WidgetWindow final : public rt::Instance {
 public:
  explicit WidgetWindow(WidgetWorld& world) : world_(world) {}

 protected:
  // Tests change caller.allow_click but need not know this id.
  void on_create() override { world_.caller.window = id(); }
  void on_draw() override {
    // draw may be empty, as in a test that brings its own window.
    if (world_.draw) world_.draw(world_.ui(), world_.caller);
  }

 private:
  WidgetWorld& world_;
};

}  // namespace

WidgetWorld::WidgetWorld(int width, int height) : UiWorld(width, height) {
  instances().create<MouseRules>(context());
  instances().create<WidgetWindow>(*this);
}

}  // namespace ui_test

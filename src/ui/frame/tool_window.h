// The tool window: a Window (window.h) with the frame every tool window
// shares. It centres itself when made and after every resize (user event
// 14), is dragged by the 20-px band above its body and kept inside the
// application window, draws its shadow, body, title tab, title and close
// icon, and closes by that icon or the Escape key.
//
// A later window derives from ToolWindow, sets its size and title in its
// constructor, draws its content in draw_content() (called after the frame
// in every drawn frame, never in the frame in which it closed), and writes
// its result back in write_back(), which runs only after save_and_close():
//
//   class ObjSettings final : public frame::ToolWindow {
//    public:
//     explicit ObjSettings(Context& ui) : ToolWindow(ui) { w_width = 440; w_height = 550; window_name = ...; }
//    protected:
//     void draw_content() override { if (draw_basic_button(context(), caller(), ...)) save_and_close(); }
//     void write_back() override { ... }
//   };
//   frame::open_window<ObjSettings>(frame::Opener(opener, opener.allow_click), -100, ui);
//
// A window that adds to an event (user event 14, a press, Escape) overrides
// it and calls ToolWindow's first.
#pragma once

#include <string>

#include "ui/frame/window.h"

namespace ui::frame {

// Where a press starts a drag.
enum class DragStrip {
  BodyWidth,  // the whole band above the body (tool windows)
  TitleTab,   // the title tab: the title's width + 20 px
  None,       // the window stays where it was centred
};

// What the Escape key does while the window takes input.
enum class EscapeRule {
  Close,  // destroys the window
  Own,    // runs on_escape(), which asks before discarding changes
};

class ToolWindow : public Window {
 public:
  explicit ToolWindow(Context& context, DragStrip drag = DragStrip::BodyWidth, EscapeRule escape = EscapeRule::Close)
      : Window(context), drag_(drag), escape_(escape) {}
  std::string object_name() const override { return "default_window"; }

  // The body's top-left corner; the title band lies above it, y - 20 .. y.
  double x = 0, y = 0;
  double w_width = 560, w_height = 580;
  std::string window_name = "default";
  // The offsets x - m_x and y - m_y of the press that began the drag; -1
  // while not dragged.
  double move_x = -1, move_y = 0;
  // Kept apart from move_x: a press one pixel right of x takes the offset -1.
  bool dragging() const { return dragging_; }

  // Starts a drag when the pointer lies strictly inside the band above the
  // body and strictly between x and x + drag_width. Tests nothing else.
  void move_windows(double drag_width);
  // The title tab's width: the title at scale 0.8, to the nearest pixel.
  double tab_width() const;

 protected:
  void on_create() override;
  void on_user_event(int index) override;
  void on_global_mouse_pressed(rt::MouseButton button) override;
  void on_global_mouse_released(rt::MouseButton button) override;
  void on_key_pressed(int code) override;
  void on_draw() override;

  // User event 14: centre in the application window. A window whose size
  // follows the application's sets it first, then calls this.
  virtual void refit();
  virtual void draw_content() {}
  virtual void on_escape() {}
  // While dragged: the body follows the pointer, kept on screen. A window
  // that draws its own pass calls it first.
  void follow_pointer();

 private:

  DragStrip drag_;
  EscapeRule escape_;
  bool dragging_ = false;
};

// The frame of a window with its body at (x, y), w x h, drawn as every tool
// window draws it; true when its close icon was pressed in this frame (the
// frame then stops drawing). Leaves alpha 1, normal blending and the draw
// colour 0xBBBBBB.
bool draw_window_frame(Context& context, const Caller& caller, double x, double y, double w, double h,
                       const std::string& title, double tab_width);
// The same frame without its close icon, for a window that draws the icon
// later in its pass (or not at all for a while). Leaves the same state.
void draw_window_body(Context& context, double x, double y, double w, double h, const std::string& title,
                      double tab_width);
// The close icon of a body at (x, y), w wide: true when it was pressed.
bool draw_close_icon(Context& context, const Caller& caller, double x, double y, double w);

// Where user event 14 puts a body of this size: each half taken down to a
// whole number before the subtraction.
double centred(double window_size, double body_size);

}  // namespace ui::frame

// The tool window: a Window (window.h) with the frame every tool window
// shares. It centres itself when made and after every resize (user event
// 14), is dragged by the 20-px band above its body and kept inside the
// application window, draws its shadow, body, title tab, title and close
// icon, and closes by that icon or the Escape key. A window that adds to an
// event (user event 14, a press, Escape) overrides it and calls
// ToolWindow's first.
//
// Adding a window:
//
// 1. Files. src/ui/windows/<w>/: <w>.h (the object, its state, its open
//    function), <w>.cpp (create, step, write_back), <w>_draw.cpp (the
//    pass: draw_content(), called after the frame in every drawn frame and
//    never in the frame it closed in), <w>_actions.cpp when it acts on much.
//    Everything in namespace ui::<w>; names local to a file differ from the
//    folder's other files (they compile together).
//
//      class ObjSettings final : public frame::ToolWindow {
//       public:
//        ObjSettings(Context& ui, Services services) : ToolWindow(ui), services_(std::move(services)) {
//          w_width = 440; w_height = 550; window_name = ui.text("settings", "name");
//        }
//       protected:
//        void draw_content() override { if (draw_basic_button(context(), caller(), ...)) save_and_close(); }
//        void write_back() override { ... }  // only after save_and_close()
//      };
//
// 2. Opener. One open function over frame::open_window(), which takes the
//    opener's input (also when a menu took it) and gives it back when the
//    window closes:
//
//      ObjSettings* open(const frame::Opener& opener, Context& ui, Services services) {
//        return frame::open_window<ObjSettings>(opener, -100, ui, std::move(services));
//      }
//
//    The main window's menu codes reach it through one row of the table in
//    app/window_openers.cpp; a window opens another with
//    frame::Opener(*this, allow_click).
// 3. Services. Texts, toasts, the developer log, dialogs, the clipboard and
//    the launcher are the Context's, the texts through the window's
//    text(section, key) or text(key) in its text_section
//    (context().alert(...), context().dialogs(); close_asking() for a
//    close that may lose work). The window's own Services
//    struct holds only its targets, looked up when used, since what it
//    edits may change or go while it is open. Editors edit a working copy
//    and write it back in write_back(). A picker knows no other window: it
//    hands its value back through the callback its opener gave it.
// 4. Fields. Widgets of ui/widgets/, each given caller() so it hears only
//    while the window does: buttons, checkboxes, sliders, drop-downs (a
//    MenuAsks per window routes a menu's answer to its field), and text
//    boxes as one table of placed fields with their text rules. Widget ids
//    are the window's own, named once.
// 5. Rows. A list goes through the rows view (band clip, culling, bar,
//    wheel, row hit test); a row binds to its data by unique id, never by
//    its position in a list that may change while the window is open.
// 6. Tests. tests/ui/windows/<w>/ over tests/ui/window_world.h: a
//    WindowWorld whose OpenerDouble opens the window as its opener would
//    (hears from the window's third frame; the opener hears the frame
//    after the close); tables of cases over the draw log; write-back only
//    on save; a golden image (ui/golden.h) of what a person sees.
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

  // The band above the body hides what lies beneath it, which else shows
  // through darkened beside the title tab: for a small window opened over
  // another window's text, whose words would run on from the title.
  bool opaque_band = false;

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
// colour palette::kText.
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

// The input hand-over every window shares with the instance that opened it.
//
// Only the newest window of a chain takes input. An opener opens a window
// with open_window(): it goes deaf (allow_click false, alarm 11 disarmed,
// also when a menu it picked from took its input already) and the new
// window names it in master_id. The new window hears nothing in
// the frame it was made in nor the next; its alarm 11, armed with 2, gives it
// input at the alarm phase of its third frame. When a window is destroyed it
// arms its opener's alarm 11 (1 frame; a window may ask for more), so the
// opener hears again from the frame after, never the press or key that
// closed the child.
//
//   frame  N    opener clicks: opener deaf, window made (alarm 11 = 2)
//   frame  N+1  window deaf
//   frame  N+2  alarm phase: window hears
//   frame  M    window destroyed: opener's alarm 11 = 1
//   frame  M+1  alarm phase: opener hears
//
// Windows that open windows are Windows themselves; an opener that is not
// (the main controller) only needs an alarm 11 that gives it input back.
// Which window follows which part of the protocol:
//
//   tool windows (settings, variables, Twitch, ...)   ToolWindow: drag by the whole band, Escape closes
//   the command editor                                ToolWindow with EscapeRule::Own (asks first)
//   About                                              ToolWindow with DragStrip::None
//   the deck editor                                    Window only: no frame, its own layout and Escape
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/frame/instances.h"
#include "ui/frame/picture.h"
#include "ui/widgets/click.h"

namespace ui {
class Context;
}

namespace ui::frame {

// The alarm that gives a window (or an opener: the main controller, a popup
// menu's opener) its input; its one name.
inline constexpr int kInputAlarm = 11;
// The user event that fits and centres every window after a resize.
inline constexpr int kRefitEvent = 14;

class Window : public rt::Instance {
 public:
  explicit Window(Context& context) : context_(context) {}

  Context& context() const { return context_; }

  // The window takes input: widgets, the drag start, Escape.
  bool allow_click = false;
  // The instance that opened the window; it takes input again when this
  // window is destroyed. 0 names none.
  rt::InstanceId master_id = 0;
  // 1 once the window's save action ran: the destroy writes back.
  int save = 0;

  // What the window's widgets read of it.
  Caller caller() const { return Caller{id(), allow_click}; }
  // A small number for the window's text-box keys, unique among open
  // windows and unlike the instance id never past 20 bits (0 is left to the
  // main window).
  std::int64_t box_window_id() const { return box_window_id_; }

  // The save action: write back when destroyed. A window that checks its
  // work first overrides it.
  virtual void save_and_close();
  // Arms the opener's alarm 11, if it lives: the destroy does it, and
  // open_window() for a window that closed before it knew its opener.
  void hand_input_back();
  void close() { destroy(); }
  // Closes the window unless the user, asked the language text
  // `section`/`key`, says no; true when it closed. What closing loses
  // decides whether it asks and what Return answers.
  enum class CloseQuestion : unsigned char {
    None,       // nothing to lose or to tell: closes at once
    LosesWork,  // Yes loses work for good: Return answers No
    Reminder,   // Yes loses nothing, the question only reminds: Return answers Yes
  };
  bool close_asking(std::string_view section, std::string_view key, CloseQuestion question);

  // The window's language texts: by section and key, or by key alone in its
  // own section, text_section.
  std::string text(std::string_view section, std::string_view key) const;
  std::string text(std::string_view key) const { return text(text_section, key); }

  // Drawing passes run so far (see picture.h).
  long long picture_passes() const { return picture_.passes(); }

 protected:
  // Windows that override these call the base first.
  void on_create() override;
  void on_destroy() override;
  void on_alarm(int index) override;

  // The section of text(key); a window that names its texts by key alone
  // sets it when made.
  std::string_view text_section;

  // Frames the opener waits for its input when this window closes.
  virtual int hand_back_frames() const { return 1; }
  // Runs in the destroy, after the hand-back, only when save is 1. The
  // opener may be gone: reach it through master().
  virtual void write_back() {}
  // The opener while it lives, else null.
  rt::Instance* master() const;

  // What the window's drawing pass reads besides the interface state every
  // window shares and the inputs its base adds (see picture.h). False, as
  // here, runs the pass in every drawn frame.
  virtual bool picture_inputs(PictureInputs& /*inputs*/) const { return false; }
  // Runs the pass, or shows its last draws again while nothing it reads
  // changed; `inputs` holds what the base window's own part reads.
  void draw_picture(PictureInputs inputs, const std::function<void()>& pass);
  // Empty inputs in the room the last frame's left over.
  PictureInputs new_picture_inputs() { return PictureInputs(picture_); }
  // In the pass: a draw that only the clock moves (see Picture::live).
  void live_draw(Picture::LiveDraw draw) { picture_.live(context_, std::move(draw)); }

 private:
  Context& context_;
  Picture picture_;
  std::int64_t box_window_id_ = 0;
};

// The instance that opens a window, and its input flag: a window's
// allow_click, or the main window's number. Every window opens through one
// of these and open_window(), whatever opened it: a click, a menu's pick, a
// reply.
class Opener {
 public:
  Opener(rt::Instance& instance, bool& allow_click)
      : instances_(&instance.instances()), instance_(&instance), window_flag_(&allow_click) {}
  Opener(rt::Instance& instance, double& allow_click)
      : instances_(&instance.instances()), instance_(&instance), main_flag_(&allow_click) {}
  // An opener that keeps its input while its window is open (a window that
  // shows itself later, if at all); it hears again anyway when it closes.
  static Opener keeping_input(rt::Instance& instance) { return Opener(instance.instances(), &instance); }
  // No one: nothing took input when the window opened, and it gives none back.
  static Opener nobody(rt::InstanceSystem& instances) { return Opener(instances, nullptr); }

  rt::InstanceSystem& instances() const { return *instances_; }
  // 0 for nobody.
  rt::InstanceId id() const { return instance_ ? instance_->id() : 0; }
  bool hears() const;
  // Deaf until the window it opens gives the input back. A hand-back still
  // pending is cancelled: the menu that was picked from has armed one.
  void take_input() const;

 private:
  Opener(rt::InstanceSystem& instances, rt::Instance* instance) : instances_(&instances), instance_(instance) {}
  rt::InstanceSystem* instances_;
  rt::Instance* instance_;
  bool* window_flag_ = nullptr;
  double* main_flag_ = nullptr;
};

// Opens a window at `depth` (below the opener's) with the opener as
// master_id, the opener deaf until the window is gone. Called from an event
// handler, as every opener is. Null when the window closed in its own
// create; the opener then hears again as after any close.
template <class W, class... Args>
W* open_window(const Opener& opener, double depth, Args&&... args) {
  opener.take_input();
  W& window = opener.instances().template create<W>(std::forward<Args>(args)...);
  window.master_id = opener.id();
  if (!window.alive()) {
    window.hand_input_back();
    return nullptr;
  }
  window.set_depth(depth);
  return &window;
}

}  // namespace ui::frame

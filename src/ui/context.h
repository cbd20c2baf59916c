// The interface state every window shares: what the widgets read of this
// frame's input, the cursor they ask for, which widget holds the drag or the
// focus, the zoom and the window's size, whether this frame is drawn; and
// the services every window reaches besides its own targets (texts, alerts,
// the developer log, dialogs, the launcher, the clipboard). The program
// builds one Context over its runtime and hands it to the windows; tests
// build their own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/utils/value_args.h"
#include "runtime/value.h"

namespace core {
class Alerts;
}
namespace platform {
class Launcher;
}
namespace rt {
enum class Cursor;
class Clipboard;
class DialogService;
class Display;
class Input;
class Runtime;
}  // namespace rt

namespace ui {

class Assets;
namespace paint {
class DeckButtonTiles;
}
namespace frame {
class Picture;
}
namespace text_box {
struct SharedState;
}

// The code of a popup menu's entry as its opener gave it: a number or a text.
using MenuCode = std::variant<double, std::string>;

// The one "none" of every drag and focus id.
inline constexpr std::int64_t kNoWidget = -1;

class Context {
 public:
  // The assets come once they are loaded; until then the Context has none.
  explicit Context(rt::Runtime& runtime, Assets* assets = nullptr);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  rt::Runtime& runtime() const { return runtime_; }
  rt::Display& display() const;
  rt::Input& input() const;
  // Null until the program hands them in.
  Assets* assets() const { return assets_; }
  void set_assets(Assets* assets) { assets_ = assets; }

  // The start of every frame, before any window reads the Context: runs
  // on_frame_begin, moves a pending Tab, ages the clicks, reads the pointer in interface units,
  // clears the frame's typed text and shows the cursor the last drawing pass
  // asked for (widgets must ask again each frame).
  void begin_frame();
  // Reads the pointer again once the frame's input is in: the input of a
  // frame arrives after its begin step, and a press must hit where the
  // pointer is now, not where the last frame left it.
  void read_pointer();

  // ---- Common services ----
  // The program hands them in once their owners exist; a test sets those it
  // uses. Unset, a text reads as its key, alerts and log lines go nowhere,
  // and the launcher is the desktop's.
  std::function<std::string(std::string_view section, std::string_view key)> texts;
  // Goes up whenever the texts behind `texts` are replaced, where the
  // program hands it in: a kept picture compares it instead of its texts.
  const std::uint64_t* texts_changes = nullptr;
  void set_alerts(core::Alerts& alerts) { alerts_ = &alerts; }
  std::function<void(std::string_view line)> dev_log;
  // Tests put a recording launcher in the desktop's place.
  void set_launcher(std::unique_ptr<platform::Launcher> launcher);

  // The text the user sees for section / key, in the chosen language.
  std::string text(std::string_view section, std::string_view key) const;
  // The same with its placeholders filled in order.
  template <core::ValueArgument... V>
  std::string text(std::string_view section, std::string_view key, const V&... values) const {
    const rt::Value args[] = {core::as_value(values)...};
    return filled(text(section, key), std::span<const rt::Value>(args));
  }
  // Toasts.
  core::Alerts& alerts() const { return *alerts_; }
  void alert(std::string_view text) const;
  // A line of the developer log.
  void log(std::string_view line) const;
  rt::DialogService& dialogs() const;
  rt::Clipboard& clipboard() const;
  // Opens addresses and folders and starts programs.
  platform::Launcher& launcher() const { return *launcher_; }

  // ---- Drawing ----
  bool update_visual = true;  // this frame is drawn
  double shadows = 1;         // settings.ini: text and boxes cast shadows
  // The surface text boxes draw their text on, or kNoHandle.
  rt::Handle text_surface = rt::kNoHandle;
  // The picture whose pass is drawing now, null outside one: a widget's
  // draw that only the clock moves goes through it (Picture::live).
  frame::Picture* picture_in_pass = nullptr;
  // For tests: a frame that would show a window's kept picture builds it
  // again, and counts in stale_pictures each time the draws (as the draw
  // log records them) differ from the kept ones: the pass read something
  // its inputs leave out.
  bool check_kept_pictures = false;
  long long stale_pictures = 0;

  // ---- The window ----
  double interface_zoom = 1;  // settings.ini
  // The window's size in interface units (client pixels times the zoom).
  double window_width = 1166;
  double window_height = 924;

  // ---- This frame's input, in interface units ----
  double m_x = 0, m_y = 0;
  // 2 pressed in this frame, 1 held since an earlier one, 0 up.
  int text_left_click = 0;
  int text_right_click = 0;
  bool LMBDoubleTap = false;
  // Modifiers held in this frame: 1 Ctrl + 2 Alt + 4 Shift.
  std::int64_t hold_extra_button = 0;
  std::string text_add_char;
  double text_action = 0;
  std::string real_keyboard_lastchar;

  // ---- The cursor ----
  // The cursor the last drawing pass asked for (0 arrow, -21 hand), and the
  // one the window shows.
  double current_cursor = 0;
  double last_cursor = 0;

  // ---- Drag and focus ----
  std::int64_t slider_id = kNoWidget;
  std::int64_t scroller_id = kNoWidget;
  // The dragged scroll bar's grab: from the handle's leading edge to the
  // mouse (-1 once a text box follows its caret again), and the handle's
  // offset on the track at the press (-2 for a press on a text box's
  // scroll-bar strip); -1 none.
  double scroller_offset = -1;
  double scroller_point = -1;
  // The open info tip: its number, and the window that draws it.
  std::int64_t info_id = kNoWidget;
  std::int64_t info_window = 0;
  // The focused text box: window id in bits 0-19, box number from bit 24.
  std::int64_t text_box_id = kNoWidget;
  // A pending Tab move: the window part of text_box_id, or -1.
  std::int64_t text_box_tab = -1;
  // The box to move to: n, -2 - n backwards, or 999999 / -1 for none found.
  double text_box_tab_min = 0;
  double text_box_tab_max = 0;  // the target box's text length
  std::array<double, 2> text_cursor{};

  // ---- Popup menus ----
  // The answer of the menu that closed last, which its opener's user event
  // 15 reads: the entry's text and code, or "" and a captured key's code.
  std::string show_menu_text;
  MenuCode show_menu_option = -1.0;
  // The instance id of the menu that gave that answer.
  std::int64_t show_menu_from = 0;

  // ---- What the text boxes and the deck buttons keep between frames ----
  // Their own types, which their own code makes on first use and reads
  // (text_box::shared_state(), paint::draw_deck_button()); the Context only
  // holds them. Text boxes: caret memory, scroll position, undo, key repeat.
  std::shared_ptr<text_box::SharedState> text_boxes;
  // Deck buttons composed in earlier frames, kept while they are drawn unchanged.
  std::shared_ptr<paint::DeckButtonTiles> deck_button_tiles;
  // Runs at every frame's begin, after the deck buttons let go of what the
  // last frame did not draw, before anything else.
  std::vector<std::function<void()>> on_frame_begin;

 private:
  static std::string filled(std::string text, std::span<const rt::Value> values);

  rt::Runtime& runtime_;
  Assets* assets_ = nullptr;
  std::unique_ptr<core::Alerts> no_alerts_;
  core::Alerts* alerts_;
  std::unique_ptr<platform::Launcher> launcher_;
};

// Moves the focus to the box that the last frame's Tab found.
void apply_tab_move(Context& context);
// The window cursor of a cursor number (0 arrow, -21 hand ...).
rt::Cursor cursor_for_number(double number);

}  // namespace ui

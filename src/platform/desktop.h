// The desktop extension layer: tray icon and balloons, the window's
// visibility, starting programs, and synthesized mouse and key input, under
// the names the program calls them by.
//
// The tray is state first: whether the icon is shown, the last balloons, and
// the tray choices, which reach the program as asynchronous System events
// with a map holding "Type". A desktop with a StatusNotifier tray shows the
// icon and its menu (tray_icon.h); a bare one shows none, and the state and
// the window's close button work the same. The display wires the window
// hooks and shows balloons when it can.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/input_synthesis.h"
#include "platform/shell.h"
#include "platform/tray_icon.h"

namespace platform {

struct Balloon {
  std::string title;
  std::string text;
};

// What the window does for the desktop layer; unset hooks do nothing.
struct WindowHooks {
  std::function<void(bool visible)> set_visible;
  std::function<void()> bring_to_front;
  std::function<void(const Balloon&)> show_balloon;
};

// The result of ExecuteShell and CommandLine: callers ignore it, a window
// may tell the user.
struct ShellOutcome {
  bool ok = false;
  std::string message;  // why it failed
};

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // --- tray ---
  void set_HWND(std::int64_t window_handle);
  void ShowIcon();
  void DeleteIcon();
  void ShowBubbleInfo(const std::string& title, const std::string& text);
  // The user chose something at the tray (or the window's close button):
  // tells the listener (the runtime queues a System event with
  // {"Type": choice}). Frame thread only.
  void tray_choice(TrayChoice choice);
  void set_tray_listener(std::function<void(TrayChoice)> listener);

  // The icon's form on the desktop. By default the StatusNotifier icon on
  // the session bus, made at the first ShowIcon with the picture set here.
  void set_tray_icon(std::unique_ptr<TrayIcon> icon);
  void set_tray_picture(TrayPicture picture) { tray_picture_ = std::move(picture); }
  // The menu's entries in the program's language.
  void set_tray_labels(TrayLabels labels);
  const TrayLabels& tray_labels() const { return tray_labels_; }
  // Frame thread, once a frame: what the tray sent; its choices reach the
  // listener.
  void poll_tray();
  // Told at once, and again whenever it changes, whether poll_tray has a
  // desktop to read from (an icon connected to the session bus): the frame
  // polls only then.
  void set_tray_poll_listener(std::function<void(bool polls)> listener);

  std::int64_t window_handle() const { return window_handle_; }
  bool icon_shown() const { return icon_shown_; }
  // Whether a desktop's tray holds the icon now.
  bool icon_on_desktop() const { return tray_icon_ && tray_icon_->on_desktop(); }
  // The last balloons, oldest first (at most kBalloonsKept).
  const std::deque<Balloon>& balloons() const { return balloons_; }
  static constexpr std::size_t kBalloonsKept = 16;

  // --- window ---
  void set_window_hooks(WindowHooks hooks);
  // 1 shows the window, 0 hides it.
  void window_hide(double visible);
  void window_top(std::int64_t window_handle);
  bool window_visible() const { return window_visible_; }

  // --- programs ---
  // Verb "open" (or empty) starts the program in the folder with the
  // parameters split as words, or opens a document, folder or address with
  // xdg-open; "cmd.exe" with "/C command" runs the command through /bin/sh.
  // "runas" has no Linux form and fails with a message saying so.
  ShellOutcome ExecuteShell(const std::string& file, const std::string& working_dir, const std::string& verb,
                            const std::string& parameters);
  // Runs one command line through /bin/sh, not waited for.
  ShellOutcome CommandLine(const std::string& command_line);
  // Runs the script through /bin/sh in the folder, its values as words the
  // shell never reads as code; not waited for.
  ShellOutcome CommandLine(const ShellScript& script, const std::string& working_dir);

  // The command line the program was started with (main captures it).
  ProgramArguments& arguments() { return arguments_; }

  // --- synthesized input ---
  void Mouse_Moveto(double x, double y);
  // Buttons: 1 left, 2 right, 3 middle, 4 back, 5 forward; 0 is none.
  void Mouse_Press(double button);
  void Mouse_Release(double button);
  // Windows virtual-key codes; a code with no key does nothing.
  void key_press(double virtual_key);
  void key_release(double virtual_key);

  // Lets go of every key and mouse button pressed here and not yet released.
  // The desktop does it when it closes too: a key the X server was told is
  // down stays down after we are gone.
  void release_held();

  // The backend of synthesized input. By default the X Test extension when
  // an X display opens (tried once, on first use), else a recorder.
  void set_synthesizer(std::unique_ptr<InputSynthesizer> synthesizer);
  InputSynthesizer& synthesizer();

 private:
  void send_button(double button, bool down);
  void send_key(double virtual_key, bool down);

  void tell_tray_polls();

  std::function<void(TrayChoice)> tray_listener_;
  std::function<void(bool)> tray_poll_listener_;
  bool tray_polls_ = false;
  std::unique_ptr<TrayIcon> tray_icon_;
  TrayPicture tray_picture_;
  TrayLabels tray_labels_;
  std::int64_t window_handle_ = 0;
  bool icon_shown_ = false;
  bool window_visible_ = true;
  std::deque<Balloon> balloons_;
  WindowHooks hooks_;
  ProgramArguments arguments_;
  std::unique_ptr<InputSynthesizer> synthesizer_;
  // Held down by us: X keysyms and X buttons, in the order pressed.
  std::vector<unsigned long> held_keys_;
  std::vector<int> held_buttons_;
};

}  // namespace platform

// A private X server for end-to-end tests, and the clients a test needs
// beside the program's own connection: its hands on keyboard and mouse
// (XTest), a reader of the screen and of the clipboard, and another program
// that owns the clipboard. The X headers stay in x_session.cpp: their macros
// (None, True, Status ...) would clash with the program's names.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/graphics/image.h"

namespace ui_test::x11 {

// Xvfb on a display number of its own, found free by the server itself;
// killed when this goes.
class XvfbServer {
 public:
  explicit XvfbServer(int width = 1024, int height = 768);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& failure() const { return failure_; }

 private:
  pid_t pid_ = -1;
  std::string display_, failure_;
};

// SDL windows opened from now on go to the server. A press that comes within
// a few milliseconds of the window taking focus would be dropped by SDL as
// the click that focused it; XTest presses come that soon, so every press
// is let through.
void open_sdl_windows_on(const XvfbServer& server);

// Keys the tests press besides characters.
enum class Key { Control, Shift, AltGr, Backspace, End, Escape, Return, Tab };

class XClient {
 public:
  explicit XClient(const std::string& display);  // throws when it cannot connect
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // The keyboard as the tests type on it: US, with right Alt as AltGr
  // (Mode_switch) and AltGr+Q typing '@', as on a German layout. Only the
  // key of `repeating` repeats, once, a few milliseconds after it goes down
  // (the next repeat would wait a minute), so that no other key repeats
  // however slowly the frames come.
  void use_test_layout(char repeating);
  // The key of a character typed without Shift, or 0 for none.
  int keycode(char c) const;
  int keycode(Key key) const;

  void key(int keycode, bool down);
  void move_pointer(int root_x, int root_y);
  void button(int number, bool down);
  // Waits until the server has taken everything sent.
  void sync();

  bool viewable(std::uint64_t window) const;
  // A viewable window that the process `pid` opened (by its _NET_WM_PID),
  // or 0 for none yet.
  std::uint64_t window_of(pid_t pid) const;
  void size(std::uint64_t window, int& width, int& height) const;
  // Asks the window to close, as a desktop's close button does.
  void close(std::uint64_t window);
  void focus(std::uint64_t window);
  // The window's top-left corner on the screen.
  void origin(std::uint64_t window, int& x, int& y) const;
  // As a desktop resizes a window whose edge its user drags.
  void resize(std::uint64_t window, int width, int height);
  // A window of this client's own laid over all of `window`, so that what
  // it showed is lost, until uncover() takes it away again.
  void cover(std::uint64_t window);
  void uncover();
  // What the window shows, as RGBA.
  rt::Image read_window(std::uint64_t window, int width, int height) const;

  // Asks the clipboard's owner for its text; clipboard_answer() gives it
  // once the owner has answered ("" when it refused).
  void request_clipboard();
  std::optional<std::string> clipboard_answer();
  // Asks for the clipboard from a window of its own and destroys that
  // window at once, as a program that gave up waiting does: the owner's
  // answer then names a window that is gone.
  void request_clipboard_and_leave();
  // Whether some window holds the clipboard now.
  bool clipboard_held() const;
  // The window that holds it, 0 for none.
  std::uint64_t clipboard_owner() const;
  // The windows at the top of the screen's tree, every client's, as the
  // server has them now (another client's requests it has not yet taken
  // may still change them).
  std::vector<std::uint64_t> top_level_windows() const;
  // The window's title (WM_NAME); "" for none.
  std::string title(std::uint64_t window) const;

 private:
  void* display_ = nullptr;  // Display*
  unsigned long window_ = 0;
  unsigned long cover_ = 0;
};

// How a ClipboardOwner hands its text out: whole in one property, or in
// pieces of `piece` bytes by INCR, announcing `announced` bytes (the text's
// size for 0); `stalls` announces and then sends nothing; `held` sends each
// piece only once the test lets it go, however long after it was asked for.
struct Handing {
  std::size_t piece = 0;
  std::uint64_t announced = 0;
  bool stalls = false;
  bool held = false;
};

// Another program that takes the clipboard with a text and hands it out, from
// a thread and a connection of its own, until destroyed.
class ClipboardOwner {
 public:
  ClipboardOwner(const std::string& display, std::string text, Handing handing = {});  // throws when it cannot
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // Each request is counted before its answer leaves, so whatever the
  // answer ended already shows it.
  int requests_answered() const { return answered_.load(); }

  // Of the INCR transfer under way: the window it writes to (0 before the
  // first), the deletions of its property by the reader (of the INCR
  // property first, each asking for the next piece, and of the empty last
  // piece) and the pieces written, each on the server when counted, the
  // empty one among them.
  std::uint64_t receiver() const { return receiver_.load(); }
  int deletions() const { return deleted_.load(); }
  int pieces_written() const { return written_.load(); }
  // With `held` handing: the next piece may go once asked for.
  void release_piece() { ++released_; }

 private:
  void serve();

  void* display_ = nullptr;
  unsigned long window_ = 0;
  std::string text_;
  Handing handing_;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::atomic<std::uint64_t> receiver_{0};
  std::atomic<int> deleted_{0}, written_{0}, released_{0};
  std::thread thread_;
};

// The clipboard's text as another program reads it, on a connection of its
// own, taking an INCR transfer as ICCCM has it; nullopt when its owner did
// not hand it all over within `limit`, "" when it refused.
std::optional<std::string> read_clipboard(const std::string& display, std::chrono::milliseconds limit);

// A program of the desktop's own, run on the server as a user runs it from
// a terminal (xclip, xsel). Its standard input is read from a file, so that
// megabytes never wait on a pipe; its standard output and error go to files
// beside it in `folder`. Killed when this goes, and with the test.
class DesktopTool {
 public:
  // The program's path on PATH, "" when it is not installed.
  static std::string find(const std::string& name);

  DesktopTool(const std::string& display, const std::vector<std::string>& argv, const std::string& folder,
              const std::string& input = {});
  ~DesktopTool();
  DesktopTool(const DesktopTool&) = delete;
  DesktopTool& operator=(const DesktopTool&) = delete;

  bool running();
  // The exit code once it ended by itself within the time, else -1.
  int wait_for_exit(std::chrono::milliseconds limit);
  // As SIGSTOP and SIGCONT do it: a program the system stopped a while.
  void stop();
  void resume();
  std::string output() const;
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool finished_ = false;
  std::string input_, output_, errors_;
};

}  // namespace ui_test::x11

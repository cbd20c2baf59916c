// The built program as a process of its own on a private X server, for
// the tests that drive it by real input: its folder, the process, and the
// wait on what can be seen of it from outside.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "runtime/dialogs/window_dialogs.h"
#include "x_session.h"

namespace ui_test::x11 {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// However busy the machine, what a test waits for comes within this.
inline constexpr std::chrono::seconds kPatience{30};
// Long enough for the program to have drawn a few frames since the last
// event even on a busy machine: a press must not share a frame with the
// move that brought the pointer there.
inline constexpr std::chrono::milliseconds kBetweenEvents{400};

std::string file_text(const std::string& path);

// The program beside the test executables' folder, where the build puts
// it; empty when it is not built.
std::string druvo_executable();

// Polls until `done` holds, false when `limit` passed first.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience);

// A fresh folder under the temporary folder, its path ending in '/';
// removed with everything in it when this goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The program with `home` as its folder, its windows on `display`, its
// output in scratch's druvo.log; killed if the test ends before it does.
// It finds only the programs in `programs` (none without it).
class DruvoProcess {
 public:
  DruvoProcess(const std::string& home, const std::string& display, const std::string& scratch,
               const std::string& programs = {});
  ~DruvoProcess();
  DruvoProcess(const DruvoProcess&) = delete;
  DruvoProcess& operator=(const DruvoProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit code once it ended by itself within the time, else -1.
  int wait_for_exit(std::chrono::seconds limit);
  std::string output() const { return file_text(log_); }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool finished_ = false;
  std::string log_;
};

// A text of the English table, "" for none.
std::string english_text(std::string_view section, std::string_view key);

// A dialog of the program's own window laid out as the program lays it out
// in a window of this size, off the screen.
rt::WindowDialogLayout window_dialog_layout(const rt::DialogRequest& request, int width, int height);

// A test of the program on its own X server: the server, the program's
// folder, the test's hands, and the program's window once it shows.
class ProgramOnX : public ::testing::Test {
 protected:
  // name: the start of the pictures shot() keeps.
  explicit ProgramOnX(std::string name) : name_(std::move(name)) {}

  // Skips without the program or a server; the caller then returns.
  void start_x();
  // Waits for the program's window and gives it the focus: no window
  // manager does, and a window without it draws (and takes clicks) only
  // twice a second.
  void find_window(DruvoProcess& druvo);

  // Window coordinates to the screen, a short wait after each event.
  void move(double window_x, double window_y);
  void press(int button, bool down);
  // The button goes down and up at once, as a touchpad tap or a script
  // clicks: both reach the program between two of its frames.
  void tap(double window_x, double window_y, int button = 1);
  // Typed key by key, as a person types.
  void type(std::string_view text);
  // A window takes no clicks for its first frames, nor for a frame after a
  // menu or window of its own closes, and a busy machine draws those frames
  // long after the picture shows. What a widget hears lights under the
  // pointer: hover() moves the pointer there and waits until what lies
  // within `reach` pixels of it changed; tap_lit() then taps. Both are
  // false when nothing lit. The pointer must come from elsewhere.
  bool hover(double window_x, double window_y, int reach = 4);
  bool tap_lit(double window_x, double window_y, int button = 1, int reach = 4);
  // What the window shows now, kept beside the golden failures; says where.
  std::string shot(const std::string& name);
  // The window holds a steady picture for a while, but for the frame rate
  // in its top right corner and the blanked rectangle (where a caret blinks).
  bool settled(int blank_x = 0, int blank_y = 0, int blank_width = 0, int blank_height = 0);

  XvfbServer server{1280, 1024};
  TempFolder home, scratch;
  std::unique_ptr<XClient> x;
  std::uint64_t window = 0;
  int left = 0, top = 0, width = 0, height = 0;

 private:
  std::string name_;
};

}  // namespace ui_test::x11

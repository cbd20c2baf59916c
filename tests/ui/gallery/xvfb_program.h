// The built program as a child process on a private X server, with its own
// program folder, for the tests that drive it by real events.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/texts/english_texts.h"
#include "runtime/dialogs/window_dialogs.h"
#include "runtime/files/temp_folder.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"
#include "x_session.h"

extern char** environ;

namespace ui_test::xvfb {

inline std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program beside the test executables' folder, where the build puts it.
inline std::string druvo_executable() {
  namespace fs = std::filesystem;
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "druvo";
  return fs::exists(path) ? path.string() : std::string();
}

// Polls until done, up to the limit; false when it never was.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

using files_test::TempFolder;

// The pointer to a point of the window at (left, top), and a short wait: a
// press must not share a frame with the move that brought the pointer there.
inline void move_pointer(x11::XClient& x, int left, int top, double window_x, double window_y,
                         std::chrono::milliseconds gap) {
  x.move_pointer(left + static_cast<int>(std::floor(window_x)), top + static_cast<int>(std::floor(window_y)));
  std::this_thread::sleep_for(gap);
}

// The button goes down and up at once, as a touchpad tap or a script
// clicks: both reach the program between two of its frames.
inline void tap_pointer(x11::XClient& x, int left, int top, double window_x, double window_y,
                        std::chrono::milliseconds gap, int button = 1) {
  move_pointer(x, left, top, window_x, window_y, gap);
  x.button(button, true);
  x.button(button, false);
  std::this_thread::sleep_for(gap);
}

// The program as a child process on the X server; killed if the test ends
// before it does.
class DruvoProcess {
 public:
  DruvoProcess(const std::string& home, const std::string& display, const std::string& scratch) {
    log_ = scratch + "druvo.log";
    // An empty PATH folder: no zenity, so the program asks its questions in
    // its own window, where the test can answer them.
    const std::string programs = scratch + "no-programs";
    std::filesystem::create_directories(programs);
    std::vector<std::string> words = {druvo_executable(), "--home", home};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
      const std::string_view text = *variable;
      if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") && !text.starts_with("PATH=") &&
          !text.starts_with("SDL_") && !text.starts_with("DRUVO_DEV="))
        variables.emplace_back(text);
    }
    for (const std::string& own : {"DISPLAY=" + display, std::string("SDL_VIDEODRIVER=x11"),
                                   std::string("SDL_AUDIODRIVER=dummy"),
                                   // Presses come within milliseconds of the window taking focus.
                                   std::string("SDL_MOUSE_FOCUS_CLICKTHROUGH=1"), "PATH=" + programs})
      variables.push_back(own);
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~DruvoProcess() {
    if (pid_ <= 0 || finished_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  DruvoProcess(const DruvoProcess&) = delete;
  DruvoProcess& operator=(const DruvoProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0 || finished_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) finished_ = true;
    return !finished_;
  }
  // The exit code once it ended by itself within the time, else -1.
  int wait_for_exit(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!finished_ || !WIFEXITED(status_)) return -1;
    return WEXITSTATUS(status_);
  }
  std::string output() const { return file_text(log_); }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool finished_ = false;
  std::string log_;
};

// The window holds a steady picture for a while, but for the blanked
// rectangle (where a caret blinks).
inline bool window_settled(const x11::XClient& x, std::uint64_t window, int width, int height, int blank_x = 0,
                           int blank_y = 0, int blank_width = 0, int blank_height = 0) {
  const auto picture = [&] {
    rt::Image image = x.read_window(window, width, height);
    for (int y_at = std::max(0, blank_y); y_at < std::min(height, blank_y + blank_height); ++y_at)
      for (int x_at = std::max(0, blank_x); x_at < std::min(width, blank_x + blank_width); ++x_at)
        image.pixels[static_cast<std::size_t>(y_at * width + x_at)] = 0;
    return image;
  };
  return wait_until([&] {
    const rt::Image first = picture();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return first.pixels == picture().pixels;
  });
}

// What the window shows now, kept beside the golden failures; says where.
inline std::string window_shot(const x11::XClient& x, std::uint64_t window, int width, int height,
                               const std::string& name) {
  const std::filesystem::path folder = std::filesystem::current_path() / "golden-failures";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string path = (folder / (name + ".png")).string();
  return rt::save_png_file(path, x.read_window(window, width, height), nullptr) ? "the window: " + path : "";
}

// A text of the English table, "" for none.
inline std::string english_text(std::string_view section, std::string_view key) {
  for (const core::EnglishText& entry : core::english_texts())
    if (std::string_view(entry.section) == section && std::string_view(entry.key) == key) return entry.text;
  return {};
}

// A dialog of the program's own window laid out as the program lays it out
// in a window of this size, off the screen.
inline rt::WindowDialogLayout window_dialog_layout(const rt::DialogRequest& request, int width, int height) {
  rt::Runtime runtime;
  runtime.display().open_window(width, height, "layout");
  return rt::WindowDialogBackend(runtime).layout(request);
}

}  // namespace ui_test::xvfb

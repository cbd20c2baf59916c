// The built program as a process of its own on a private X server, for
// the tests that drive it by real input: its folder, the process, and the
// wait on what can be seen of it from outside.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/graphics/image.h"
#include "x_session.h"

extern char** environ;

namespace ui_test::x11 {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a step of the program may take on a busy machine.
inline constexpr auto kPatience = 30s;
// Long enough for the program to have drawn a few frames since the last
// event even on a busy machine: a press must not share a frame with the
// move that brought the pointer there.
inline constexpr auto kBetweenEvents = 400ms;

inline std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program beside the test executables' folder, where the build puts it.
inline std::string druvo_executable() {
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "druvo";
  return fs::exists(path) ? path.string() : std::string();
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "druvo-xvfb-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The program as a child process on the X server; killed if the test ends
// before it does.
class DruvoProcess {
 public:
  DruvoProcess(const std::string& home, const std::string& display, const std::string& scratch) {
    log_ = scratch + "druvo.log";
    // An empty PATH folder: no zenity, so the program asks its questions in
    // its own window, where the test can answer them.
    const std::string programs = scratch + "no-programs";
    fs::create_directories(programs);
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
    while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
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


inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}


// A test of the program on its own X server: the server, the program's
// folder, the test's hands, and the program's window once it shows.
class ProgramOnX : public ::testing::Test {
 protected:
  // name: the start of the pictures shot() keeps.
  explicit ProgramOnX(std::string name) : name_(std::move(name)) {}

  // Skips without the program or a server; the caller then returns.
  void start_x() {
    if (druvo_executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
    if (!server.running()) GTEST_SKIP() << "no X server for the test: " << server.failure();
    // This process lays out what it needs off the screen; only the program
    // draws on the server.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    x = std::make_unique<XClient>(server.display());
  }
  // Waits for the program's window and gives it the focus: no window
  // manager does, and a window without it draws (and takes clicks) only
  // twice a second.
  void find_window(DruvoProcess& druvo) {
    ASSERT_GT(druvo.pid(), 0);
    ASSERT_TRUE(wait_until([&] { return (window = x->window_of(druvo.pid())) != 0 || !druvo.running(); }))
        << "no window from the program\n"
        << druvo.output();
    ASSERT_NE(window, 0u) << druvo.output();
    x->focus(window);
    x->origin(window, left, top);
    x->size(window, width, height);
  }

  // Window coordinates to the screen, a short wait after each event.
  void move(double window_x, double window_y) {
    x->move_pointer(left + static_cast<int>(std::floor(window_x)), top + static_cast<int>(std::floor(window_y)));
    std::this_thread::sleep_for(kBetweenEvents);
  }
  void press(int button, bool down) {
    x->button(button, down);
    std::this_thread::sleep_for(kBetweenEvents);
  }
  // The button goes down and up at once, as a touchpad tap or a script
  // clicks: both reach the program between two of its frames.
  void tap(double window_x, double window_y, int button = 1) {
    move(window_x, window_y);
    x->button(button, true);
    x->button(button, false);
    std::this_thread::sleep_for(kBetweenEvents);
  }
  // What the window shows now, kept beside the golden failures; says where.
  std::string shot(const std::string& name) {
    const fs::path folder = fs::current_path() / "golden-failures";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::string path = (folder / (name_ + "_" + name + ".png")).string();
    return rt::save_png_file(path, x->read_window(window, width, height), nullptr) ? "the window: " + path : "";
  }

  XvfbServer server{1280, 1024};
  TempFolder home, scratch;
  std::unique_ptr<XClient> x;
  std::uint64_t window = 0;
  int left = 0, top = 0, width = 0, height = 0;

 private:
  std::string name_;
};

}  // namespace ui_test::x11

/*
 * Starts the built program as a child process on a given X display and observes it from outside.
 * The DruvoProcess constructor fixes its arguments, environment and log file, and running() is
 * where its end is noticed and recorded; wait_for_exit and the destructor go by that record. A
 * start that failed leaves the pid at -1, which the methods and focused_window_of treat as a
 * program that is not there.
 */
#include "youtube_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/graphics/image.h"
#include "x_session.h"

extern char** environ;

namespace ui_test::x11 {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string, so a caller can poll for text before the
// file exists.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string druvo_executable() {
  // For a test at /b/tests/some_test this gives /b/druvo: the first parent_path drops the file
  // name, the second the folder.
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "druvo";
  return fs::exists(path) ? path.string() : std::string();
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The time is looked at only after the condition failed, so it is tried at least once, and one
    // that comes true during the last sleep still counts.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "druvo-xvfb-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in this very string, so the slash can only be
  // added afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

DruvoProcess::DruvoProcess(const std::string& home, const std::string& display, const std::string& scratch) {
  log_ = scratch + "druvo.log";
  // An empty PATH folder: no zenity, so the program asks its questions in
  // its own window, where the test can answer them.
  const std::string programs = scratch + "no-programs";
  fs::create_directories(programs);
  std::vector<std::string> words = {druvo_executable(), "--home", home};
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, which must not grow or change from here until
  // the spawn.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view text = *variable;
    // Inherited values of the names set below are left out, so the child does not find two entries
    // for one name.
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
  // Standard error joins the log only because descriptor 1 was opened on it first; the actions run
  // in the order they were added.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

DruvoProcess::~DruvoProcess() {
  // Once running() has reaped the child, its pid may belong to another process and must not be
  // signalled.
  if (pid_ <= 0 || finished_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool DruvoProcess::running() {
  if (pid_ <= 0 || finished_) return false;
  // With WNOHANG the call returns 0 while the child still runs, and its pid just once, when it is
  // reaped.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) finished_ = true;
  return !finished_;
}

int DruvoProcess::wait_for_exit(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  // A program ended by a signal gives -1 too, as does one that never started.
  if (!finished_ || !WIFEXITED(status_)) return -1;
  return WEXITSTATUS(status_);
}

ProgramWindow focused_window_of(XClient& x, DruvoProcess& druvo) {
  ProgramWindow window;
  if (druvo.pid() <= 0) return window;
  // The second condition ends the wait early when the program dies before showing a window.
  wait_until([&] { return (window.id = x.window_of(druvo.pid())) != 0 || !druvo.running(); });
  if (window.id == 0) return window;
  // No window manager gives it the focus, and a window without it draws
  // (and takes clicks) only twice a second.
  x.focus(window.id);
  x.origin(window.id, window.left, window.top);
  x.size(window.id, window.width, window.height);
  return window;
}

std::string save_window_shot(const XClient& x, const ProgramWindow& window, const std::string& name) {
  const fs::path folder = fs::current_path() / "golden-failures";
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const std::string path = (folder / (name + ".png")).string();
  return rt::save_png_file(path, x.read_window(window.id, window.width, window.height), nullptr) ? "the window: " + path
                                                                                                 : "";
}

}  // namespace ui_test::x11

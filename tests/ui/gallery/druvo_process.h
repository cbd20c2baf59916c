// The built program as a child process on a test's X server, with a
// throw-away program folder, and the wait every step of such a test uses:
// the program runs at its own pace, so a test polls what can be seen from
// outside (files, the window, a peer) up to a generous time.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace ui_test {

namespace fs = std::filesystem;

inline constexpr std::chrono::seconds kPatience{30};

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
    while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace ui_test

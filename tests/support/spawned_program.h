// Starts a program of the build as a process of its own, without a display
// (so that a dialog it shows waits for nobody), its stdout and stderr
// appended to one file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

extern char** environ;

namespace test_support {

// The process id; 0 when it could not be started. Each of `changes` is
// "NAME=value", set for the program, or a bare "NAME", taken away.
inline pid_t spawn_without_display(std::vector<std::string> words, const std::string& output_path,
                                   std::vector<std::string> changes = {}) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> names = {"DISPLAY", "WAYLAND_DISPLAY"};
  for (const std::string& change : changes) names.push_back(change.substr(0, change.find('=')));
  std::vector<char*> environment;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view text = *variable;
    bool changed = false;
    for (const std::string& name : names) changed = changed || (text.starts_with(name) && text.substr(name.size()).starts_with("="));
    if (!changed) environment.push_back(*variable);
  }
  for (std::string& change : changes)
    if (change.find('=') != std::string::npos) environment.push_back(change.data());
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, output_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : 0;
}

// Waits for the child's end, `most` at the most: its wait status, or
// nothing when it had to be killed.
inline std::optional<int> wait_or_kill(pid_t pid, std::chrono::seconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

}  // namespace test_support

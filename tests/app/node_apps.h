// Node's ws, the WebSocket library of real companion apps, running the apps
// of bench/ws_peer/apps.js against the program: Debian's node-ws, or a copy
// npm put in bench/ws_peer/node_modules.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/paths.h"

namespace app_test {

// Spawns the Node script with the given arguments, its standard output and error joined in one
// non-blocking pipe, and collects what it prints and its exit code. Nothing is read in the
// background: the test must call ended() repeatedly, and output() and exit_code() are only as
// fresh as the last such call. A child still running at destruction is killed.
class NodeApps {
 public:
  static std::filesystem::path folder() { return std::filesystem::path(test_support::source_dir()) / "bench/ws_peer"; }
  // Why they cannot run here; empty when they can.
  static std::string missing() {
    if (std::system("node --version >/dev/null 2>&1") != 0) return "node is not installed";
    const std::string which = "node '" + (folder() / "apps.js").string() + "' --which >/dev/null 2>&1";
    if (std::system(which.c_str()) != 0) return "Node's ws is not installed (Debian's node-ws)";
    return {};
  }

  explicit NodeApps(std::vector<std::string> arguments) {
    int out[2];
    if (::pipe(out) != 0) return;
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(out[0], F_SETFD, FD_CLOEXEC);
    arguments.insert(arguments.begin(), {"node", (folder() / "apps.js").string()});
    std::vector<char*> argv;
    // These pointers lead into the strings themselves, so arguments must not change from here
    // until the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // With the parent's write end closed, read() can give 0, the end of the output, once the
    // child's copies are gone too.
    output_fd_ = out[0];
  }
  ~NodeApps() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_fd_ >= 0) ::close(output_fd_);
  }
  NodeApps(const NodeApps&) = delete;
  NodeApps& operator=(const NodeApps&) = delete;

  // Takes what it printed; true once it has ended.
  bool ended() {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(output_fd_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<std::size_t>(n));
    // Nothing was started, so a test's wait ends at once, with the exit code still -1.
    if (pid_ <= 0) return true;
    int status = 0;
    // A child can be reaped only once; exited_ prevents a second wait here and, in the destructor,
    // a kill of a number that may since belong to another process.
    if (!exited_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The exit alone is not enough. If the child prints and ends just after the read above gave -1
    // for an empty pipe, this returns false, and the next call takes the last output and meets the
    // end, n == 0.
    return exited_ && n == 0;
  }
  int exit_code() const { return exit_code_; }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int output_fd_ = -1;
  bool exited_ = false;
  // Stays -1 while it runs, and also when a signal ended it.
  int exit_code_ = -1;
  std::string output_;
};

}  // namespace app_test

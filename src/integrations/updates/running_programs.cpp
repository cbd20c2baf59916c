#include "integrations/updates/running_programs.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <set>
#include <system_error>

namespace integrations::updates {

namespace fs = std::filesystem;

namespace {

// The file a process runs; empty when it cannot be read (the process is
// gone or another user's) or the file has been replaced since it started.
std::string executable_of(pid_t pid) {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  return error ? std::string() : exe.string();
}

// A handle that stays with one process: once that process has ended it
// reaches no other one that takes its number.
int open_process(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool ask_to_close(int process) { return ::syscall(SYS_pidfd_send_signal, process, SIGTERM, nullptr, 0) == 0; }

}  // namespace

int close_programs_running(const std::vector<std::string>& files, std::chrono::milliseconds wait) {
  std::set<std::string> targets;
  for (const std::string& file : files) {
    std::error_code error;
    const fs::path real = fs::canonical(file, error);
    if (!error) targets.insert(real.string());
  }
  if (targets.empty()) return 0;

  const pid_t self = ::getpid();
  std::vector<pollfd> asked;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    pid_t pid = 0;
    const auto [rest, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (failed != std::errc() || rest != name.data() + name.size() || pid <= 0 || pid == self) continue;
    // The handle comes first: should the process end and its number be
    // taken before the check below, the signal reaches nobody.
    const int process = open_process(pid);
    if (process < 0) continue;
    if (targets.contains(executable_of(pid)) && ask_to_close(process))
      asked.push_back({process, POLLIN, 0});
    else
      ::close(process);
  }
  const int count = static_cast<int>(asked.size());

  // A process handle becomes readable when its process has ended.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!asked.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    if (::poll(asked.data(), asked.size(), static_cast<int>(left)) < 0 && errno != EINTR) break;
    std::erase_if(asked, [](const pollfd& process) {
      if (process.revents == 0) return false;
      ::close(process.fd);
      return true;
    });
  }
  for (const pollfd& process : asked) ::close(process.fd);
  return count;
}

}  // namespace integrations::updates

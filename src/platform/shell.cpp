#include "platform/shell.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/environment.h"

extern char** environ;

namespace platform {

namespace {

constexpr const char* kShell = "/bin/sh";

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string errno_text(int error) { return std::strerror(error); }

// The argument vector as execve wants it; the strings stay owned by `words`.
std::vector<char*> c_argv(std::vector<std::string>& words) {
  std::vector<char*> out;
  out.reserve(words.size() + 1);
  for (auto& word : words) out.push_back(word.data());
  out.push_back(nullptr);
  return out;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What a started program gets, made before the fork: after it only
// async-signal-safe calls are allowed, as other threads may hold locks.
struct ChildPlan {
  const char* path;
  char* const* argv;
  const char* working_dir;  // null: this process's
  int output = -1;          // its stdout and stderr; -1 keeps ours
  int errors = -1;
};

// What the child reports through the error pipe when it cannot exec.
struct ChildFailure {
  int stage;  // 0 fork, 1 chdir, 2 exec
  int error;
};

void report_failure(int report, int stage, int error) {
  ChildFailure failure{stage, error};
  [[maybe_unused]] auto n = ::write(report, &failure, sizeof failure);
}

// The child's side: a clean start for the program, then exec.
[[noreturn]] void become_program(const ChildPlan& plan, int report) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
  int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd >= 0 && null_fd != 0) {
    ::dup2(null_fd, 0);
    ::close(null_fd);
  }
  if (plan.output >= 0) ::dup2(plan.output, 1);
  if (plan.errors >= 0) ::dup2(plan.errors, 2);
  if (plan.working_dir && ::chdir(plan.working_dir) != 0) {
    report_failure(report, 1, errno);
    ::_exit(127);
  }
  give_back_descriptor_limit();
  // Descriptors other libraries opened without close-on-exec stay ours.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execve(plan.path, plan.argv, environ);
  report_failure(report, 2, errno);
  ::_exit(127);
}

struct ChildStart {
  pid_t pid = -1;  // the program's; -1 when detached
  ChildFailure failure{};
  std::string error;  // empty once it runs
};

// Starts the plan's program and returns once it runs or has failed to.
// Detached, a double fork: the middle child exits at once, so the program
// is adopted by init, in a session of its own, and never becomes our
// zombie. Otherwise it is our child, in a process group of its own, so
// that a kill of the group ends whatever it started too.
ChildStart fork_child(const ChildPlan& plan, bool detached) {
  ChildStart start;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    start.error = errno_text(errno);
    return start;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    start.error = errno_text(errno);
    ::close(report[0]);
    ::close(report[1]);
    return start;
  }
  if (child == 0) {
    ::close(report[0]);
    if (!detached) {
      ::setpgid(0, 0);
      become_program(plan, report[1]);
    }
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) become_program(plan, report[1]);
    if (grandchild < 0) report_failure(report[1], 0, errno);
    ::_exit(0);
  }
  ::close(report[1]);
  // The pipe ends at the exec, or brings the reason it failed.
  ssize_t got;
  while ((got = ::read(report[0], &start.failure, sizeof start.failure)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  const bool failed = got == static_cast<ssize_t>(sizeof start.failure);
  if (detached || failed) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (failed) start.error = errno_text(start.failure.error);
  else if (!detached) start.pid = child;
  return start;
}

// For the user: what kept the program from starting.
std::string failure_text(const ChildStart& start, const std::string& program, const std::string& working_dir) {
  if (start.failure.stage == 1) return "cannot enter folder " + working_dir + ": " + start.error;
  return "cannot start " + program + ": " + start.error;
}

// Checks common to both ways of starting a program; fills `path` on success.
std::string check_start(const std::vector<std::string>& argv, const std::string& working_dir, std::string& path) {
  if (argv.empty() || argv[0].empty()) return "no program was given";
  auto found = find_program(argv[0]);
  if (!found) return "program not found: " + argv[0];
  if (!working_dir.empty() && !is_directory(working_dir)) return "folder not found: " + working_dir;
  path = *found;
  return {};
}

}  // namespace

std::optional<std::string> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string wanted(name);
  if (wanted.find('/') != std::string::npos) {
    if (is_executable_file(wanted)) return wanted;
    return std::nullopt;
  }
  const char* env_path = std::getenv("PATH");
  std::string_view search = env_path ? env_path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    auto colon = search.find(':');
    std::string dir(search.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + wanted;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    search.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

StartResult start_program(const std::vector<std::string>& argv, const std::string& working_dir) {
  StartResult result;
  std::string path;
  result.error = check_start(argv, working_dir, path);
  if (!result.error.empty()) return result;

  std::vector<std::string> words = argv;
  std::vector<char*> args = c_argv(words);
  ChildPlan plan{path.c_str(), args.data(), working_dir.empty() ? nullptr : working_dir.c_str()};
  ChildStart child = fork_child(plan, /*detached=*/true);
  if (!child.error.empty()) {
    result.error = failure_text(child, argv[0], working_dir);
    return result;
  }
  result.started = true;
  return result;
}

StartResult start_shell(const std::string& command_line, const std::string& working_dir) {
  return start_program({kShell, "-c", command_line}, working_dir);
}

ShellScript shell_script(std::span<const ShellPiece> pieces) {
  // Which of the user's quotes is open where a value comes: inside quotes a
  // value needs other quoting than outside them.
  enum class Quote { Outside, Single, Double };
  Quote quote = Quote::Outside;
  bool escaped = false;  // the user's text ended on a backslash
  ShellScript out;
  for (const ShellPiece& piece : pieces) {
    if (!piece.value) {
      for (char c : piece.text) {
        if (escaped) {
          escaped = false;
        } else if (quote == Quote::Single) {
          if (c == '\'') quote = Quote::Outside;
        } else if (c == '\\') {
          escaped = true;
        } else if (c == '"') {
          quote = quote == Quote::Double ? Quote::Outside : Quote::Double;
        } else if (c == '\'' && quote == Quote::Outside) {
          quote = Quote::Single;
        }
      }
      out.script += piece.text;
      continue;
    }
    out.values.push_back(piece.text);
    const std::string reference = "${" + std::to_string(out.values.size()) + "}";
    // A stray backslash would escape the reference's first character.
    if (escaped) out.script += '\\';
    escaped = false;
    switch (quote) {
      case Quote::Outside: out.script += '"' + reference + '"'; break;
      case Quote::Double: out.script += reference; break;
      case Quote::Single: out.script += "'\"" + reference + "\"'"; break;
    }
  }
  return out;
}

StartResult start_shell(const ShellScript& script, const std::string& working_dir) {
  std::vector<std::string> argv{kShell, "-c", script.script, "druvo"};
  argv.insert(argv.end(), script.values.begin(), script.values.end());
  return start_program(argv, working_dir);
}

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  std::string path;
  result.error = check_start(argv, options.working_dir, path);
  if (!result.error.empty()) return result;

  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    result.error = "cannot start " + argv[0] + ": " + errno_text(errno);
    for (int* fd : {&out[0], &out[1], &err[0], &err[1]}) close_fd(*fd);
    return result;
  }

  std::vector<std::string> words = argv;
  std::vector<char*> args = c_argv(words);
  ChildPlan plan{path.c_str(), args.data(), options.working_dir.empty() ? nullptr : options.working_dir.c_str()};
  plan.output = out[1];
  plan.errors = err[1];
  ChildStart started = fork_child(plan, /*detached=*/false);
  close_fd(out[1]);
  close_fd(err[1]);
  if (!started.error.empty()) {
    close_fd(out[0]);
    close_fd(err[0]);
    result.error = failure_text(started, argv[0], options.working_dir);
    return result;
  }
  const pid_t child = started.pid;
  result.started = true;

  using Clock = std::chrono::steady_clock;
  const bool has_deadline = options.timeout.count() > 0;
  const auto deadline = Clock::now() + options.timeout;
  int fds[2] = {out[0], err[0]};
  std::string* sinks[2] = {&result.output, &result.errors};
  int status = 0;
  bool exited = false;

  // Reads what is ready; `wait_ms` 0 only drains.
  auto pump = [&](int wait_ms) {
    pollfd polled[2];
    int count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0) continue;
      polled[count] = {fds[i], POLLIN, 0};
      which[count++] = i;
    }
    if (count == 0) {
      if (wait_ms > 0) ::poll(nullptr, 0, wait_ms);
      return false;
    }
    int ready = ::poll(polled, count, wait_ms);
    if (ready <= 0) return false;
    bool read_any = false;
    for (int k = 0; k < count; ++k) {
      if (!(polled[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[4096];
      ssize_t n = ::read(polled[k].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[which[k]]->append(chunk, static_cast<std::size_t>(n));
        read_any = true;
      } else if (n == 0 || errno != EINTR) {
        close_fd(fds[which[k]]);
      }
    }
    return read_any;
  };

  bool status_known = true;
  while (true) {
    pump(20);
    pid_t waited = ::waitpid(child, &status, WNOHANG);
    if (waited == child) {
      exited = true;
      break;
    }
    if (waited < 0 && errno == ECHILD) {
      // SIGCHLD is ignored somewhere: the child was reaped for us.
      exited = true;
      status_known = false;
      break;
    }
    bool expired = has_deadline && Clock::now() >= deadline;
    if (expired || options.stop.stop_requested()) {
      ::kill(-child, SIGKILL);
      result.timed_out = true;
      break;
    }
  }
  if (!exited) {
    int waited;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited < 0) status_known = false;
  }
  // Whatever is still in the pipes; a left-over background child that keeps
  // them open (or keeps writing) must not keep us here.
  for (int chunk = 0; chunk < 1024 && pump(0); ++chunk) {
  }
  close_fd(fds[0]);
  close_fd(fds[1]);
  if (!status_known) return result;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

RunResult run_shell(const std::string& command_line, const RunOptions& options) {
  return run_program({kShell, "-c", command_line}, options);
}

std::optional<std::vector<std::string>> split_command_line(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // a quoted empty text is a word too
  std::size_t i = 0;
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < text.size()) {
    char c = text[i];
    if (is_blank(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      ++i;
    } else if (c == '\\') {
      in_word = true;
      if (i + 1 < text.size()) {
        if (text[i + 1] != '\n') word += text[i + 1];
        i += 2;
      } else {
        word += c;
        ++i;
      }
    } else if (c == '\'') {
      auto end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word.append(text.substr(i + 1, end - i - 1));
      in_word = true;
      i = end + 1;
    } else if (c == '"') {
      in_word = true;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char d = text[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        // Inside double quotes a backslash escapes only these.
        if (d == '\\' && i + 1 < text.size() && std::strchr("$`\"\\\n", text[i + 1])) {
          if (text[i + 1] != '\n') word += text[i + 1];
          i += 2;
          continue;
        }
        word += d;
        ++i;
      }
      if (!closed) return std::nullopt;
    } else {
      word += c;
      in_word = true;
      ++i;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::string quote_word(std::string_view word) {
  if (word.empty()) return "''";
  bool plain = true;
  for (char c : word) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::strchr("_@%+=:,./-", c) != nullptr;
    if (!safe || c == '\0') plain = false;
  }
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += "'";
  return quoted;
}

}  // namespace platform

#include "platform/environment.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/shell.h"

namespace platform {

std::string env_get(std::string_view name) {
  std::string key(name);
  if (key.empty() || key.find('\0') != std::string::npos) return {};
  const char* value = ::getenv(key.c_str());
  return value ? value : "";
}

bool env_set(std::string_view name, std::string_view value) {
  if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
      value.find('\0') != std::string_view::npos)
    return false;
  return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

std::string executable_path() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer)) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string executable_dir() {
  std::string path = executable_path();
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

double os_version() {
  struct utsname names = {};
  if (uname(&names) != 0) return 0;
  char* end = nullptr;
  const long major = std::strtol(names.release, &end, 10);
  const long minor = end && *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
  return static_cast<double>(major) * 65536 + static_cast<double>(minor);
}

namespace {

// The limit is the process's, as the kernel keeps it; so is what it was
// before we raised it. Written once at the start, before any thread; read
// by children between fork and exec, which may take no lock.
rlimit g_given_descriptor_limit{};
bool g_descriptor_limit_raised = false;

}  // namespace

std::uint64_t raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      // Raised twice, it was given the first one.
      if (!g_descriptor_limit_raised) g_given_descriptor_limit = limit;
      g_descriptor_limit_raised = true;
      limit = raised;
    }
  }
  return limit.rlim_cur;
}

void give_back_descriptor_limit() {
  if (!g_descriptor_limit_raised) return;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = g_given_descriptor_limit.rlim_cur < limit.rlim_max ? g_given_descriptor_limit.rlim_cur : limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void ProgramArguments::capture(int argc, const char* const* argv) {
  arguments_.clear();
  for (int i = 1; i < argc && argv && argv[i]; ++i) arguments_.emplace_back(argv[i]);
}

std::size_t ProgramArguments::parameter_count() const { return arguments_.size(); }

std::string ProgramArguments::parameter(std::size_t i) const {
  if (i == 0) return executable_path();
  if (i - 1 < arguments_.size()) return arguments_[i - 1];
  return {};
}

std::string ProgramArguments::command_line() const {
  std::string line = quote_word(executable_path());
  for (const auto& argument : arguments_) line += " " + quote_word(argument);
  return line;
}

}  // namespace platform

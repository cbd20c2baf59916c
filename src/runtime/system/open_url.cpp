#include "runtime/system/open_url.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace rt {

namespace {

void set_error(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

}  // namespace

std::size_t url_kind_end(std::string_view url) {
  const std::size_t delimiter = url.find_first_of(":/");
  return delimiter == std::string_view::npos ? url.size() : delimiter + 1;
}

bool is_web_address(std::string_view url) {
  const std::size_t colon = url.find_first_of(":/");
  if (colon == std::string_view::npos || url[colon] != ':') return false;
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https";
}

UrlRefusal url_refusal_of(const std::string& url, bool kind_inserted) {
  if (url.empty()) return UrlRefusal::Empty;
  // xdg-open takes "--help" and its like as its own options.
  if (url.front() == '-') return UrlRefusal::ReadAsOption;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return UrlRefusal::ControlCharacter;
  if (kind_inserted && !is_web_address(url)) return UrlRefusal::NotWebAddress;
  return UrlRefusal::None;
}

std::string url_refusal(const std::string& url, bool kind_inserted) {
  switch (url_refusal_of(url, kind_inserted)) {
    case UrlRefusal::None: return "";
    case UrlRefusal::Empty: return "the address is empty";
    case UrlRefusal::ReadAsOption: return "the address begins with '-' and would be read as an option";
    case UrlRefusal::ControlCharacter: return "the address holds a control character";
    case UrlRefusal::NotWebAddress:
      return "its start came from an inserted text, which may give only a web address (http or https)";
  }
  return "";
}

namespace {

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

bool spawn_detached(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    set_error(error, "no program to start");
    return false;
  }
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Our sockets and files are none of the browser's business, and a listening
  // socket it inherited would keep our port taken after we end.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  // Signals we ignore (a broken pipe) or block are not the child's.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  const int code = posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ);
  if (code != 0) {
    if (code == ENOENT)
      set_error(error, "'" + argv[0] + "' is not installed");
    else
      set_error(error, "cannot start '" + argv[0] + "': " + std::strerror(code));
    return false;
  }
  // Not waited for, but reaped when it ends, so it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool open_url(const std::string& url, std::string* error, const UrlLauncher& launcher) {
  const std::string why = url_refusal(url);
  if (!why.empty()) {
    set_error(error, "cannot open '" + url + "': " + why);
    return false;
  }
  const std::vector<std::string> argv = {"xdg-open", url};
  std::string message;
  const bool started = launcher(argv, &message);
  if (!started) {
    set_error(error, "cannot open '" + url + "': " + message);
    return false;
  }
  return true;
}

}  // namespace rt

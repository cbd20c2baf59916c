// Opening a web page in the user's browser.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt {

// Starts a program with these arguments (argv[0] names the program) without
// waiting for it. False and a message when it could not be started.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv, std::string* error)>;

// Why an address may not be opened, in a few words; empty when it may. Only
// http://, https:// (with a host) and mailto: addresses may, and none that
// holds a control character.
std::string url_refusal(const std::string& url);

// Opens an address url_refusal allows with the desktop's opener (xdg-open).
// The address is handed over as one argument, never through a shell.
bool open_url(const std::string& url, std::string* error);

// The launcher open_url uses; tests put a recording one in place so no
// browser opens. An empty launcher brings back the real one. Returns the
// previous launcher.
UrlLauncher set_url_launcher(UrlLauncher launcher);

// Puts a launcher in place for a scope and restores the previous one.
class ScopedUrlLauncher {
 public:
  explicit ScopedUrlLauncher(UrlLauncher launcher) : previous_(set_url_launcher(std::move(launcher))) {}
  ~ScopedUrlLauncher() { set_url_launcher(std::move(previous_)); }
  ScopedUrlLauncher(const ScopedUrlLauncher&) = delete;
  ScopedUrlLauncher& operator=(const ScopedUrlLauncher&) = delete;

 private:
  UrlLauncher previous_;
};

// The real launcher: posix_spawnp with the argument vector as given, stdin
// from /dev/null, none of our other files inherited, in a session of its
// own; the child is reaped in the background.
bool spawn_detached(const std::vector<std::string>& argv, std::string* error);

}  // namespace rt

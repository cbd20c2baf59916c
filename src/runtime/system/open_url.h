// Opening a web page in the user's browser.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt {

// Starts a program with these arguments (argv[0] names the program) without
// waiting for it. False and a message when it could not be started.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv, std::string* error)>;

// Why an address may not be opened. Only http://, https:// (with a host)
// and mailto: addresses may, and none that holds a control character.
enum class UrlRefusal { None, ControlCharacter, NoRecipient, NotWebOrMail, NoHost };
UrlRefusal url_refusal_of(const std::string& url);
// The same in a few English words, for the developer's log; empty when it may.
std::string url_refusal(const std::string& url);

// The real launcher: posix_spawnp with the argument vector as given, stdin
// from /dev/null, none of our other files inherited, in a session of its
// own; the child is reaped in the background.
bool spawn_detached(const std::vector<std::string>& argv, std::string* error);

// Opens an address url_refusal allows with the desktop's opener (xdg-open),
// started by `launcher`. The address is handed over as one argument, never
// through a shell.
bool open_url(const std::string& url, std::string* error, const UrlLauncher& launcher = spawn_detached);

}  // namespace rt

// Opening an address (a web page, a mail address, a program's own link
// such as steam:// or discord://, a local file) with the desktop's handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt {

// Starts a program with these arguments (argv[0] names the program) without
// waiting for it. False and a message when it could not be started.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv, std::string* error)>;

// Why an address may not be opened: every address may, whatever it names,
// but an empty one, one the opener would read as an option of its own (a
// leading '-') and one that holds a control character.
enum class UrlRefusal { None, Empty, ReadAsOption, ControlCharacter };
UrlRefusal url_refusal_of(const std::string& url);
// The same in a few English words, for the developer's log; empty when it may.
std::string url_refusal(const std::string& url);

// The real launcher: posix_spawnp with the argument vector as given, stdin
// from /dev/null, none of our other files inherited, in a session of its
// own; the child is reaped in the background.
bool spawn_detached(const std::vector<std::string>& argv, std::string* error);

// Opens an address url_refusal allows with the desktop's default handler
// (xdg-open), started by `launcher`. The address is handed over as one
// argument, never through a shell.
bool open_url(const std::string& url, std::string* error, const UrlLauncher& launcher = spawn_detached);

}  // namespace rt

// Opening an address (a web page, a mail address, a program's own link
// such as steam:// or discord://, a local file) with the desktop's handler.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/system/opener_address.h"

namespace rt {

// Starts a program with these arguments (argv[0] names the program) without
// waiting for it. False and a message when it could not be started.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv, std::string* error)>;

// Where the start of an address that says what it names ends: just past its
// first ':' or '/' (a scheme, or the root of a path), or at its end when it
// has neither.
std::size_t url_kind_end(std::string_view url);
// Whether the address is a web page's: its scheme http or https, in any case.
bool is_web_address(std::string_view url);

// Why an address may not be opened: every address may, whatever it names,
// but an empty one, one the opener would read as an option of its own (a
// leading '-') and one that holds a control character. When some of its
// start up to url_kind_end came from someone else's text, only a web
// address may: that text would choose between a page, a file, a program's
// own link and a share on another host. In any other address such text may
// bring no ".." path segment, in none of the forms the desktop's opener
// decodes: it would name a file outside the folder written before it. Nor
// may it end the address for the opener ('#', '?', \c and the like) before
// what is written after it: "clips//$w$/.mp4" would open any file of the
// folder, or the folder itself.
enum class UrlRefusal { None, Empty, ReadAsOption, ControlCharacter, NotWebAddress, LeavesFolder, EndedByInsert };
UrlRefusal url_refusal_of(const std::string& url, const std::vector<InsertedSpan>& inserted = {});
// The same in a few English words, for the developer's log; empty when it may.
std::string url_refusal(const std::string& url, const std::vector<InsertedSpan>& inserted = {});

// The real launcher: platform::start_program, the argument vector as given.
bool start_detached(const std::vector<std::string>& argv, std::string* error);

// Opens an address url_refusal allows with the desktop's default handler
// (xdg-open), started by `launcher`. The address is handed over as one
// argument, never through a shell.
bool open_url(const std::string& url, std::string* error, const UrlLauncher& launcher = start_detached);

}  // namespace rt

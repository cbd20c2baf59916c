// Where a command may write or delete a file for the user. With enhanced
// protection on, it stays inside the program folder and away from the
// program's own data folders and system files; with it off, any file may be
// reached.
//
// A path is resolved once to the one form the tests and the file operation
// share: '\' and '/' alike, trailing dots and spaces of a name dropped (the
// form the program's paths had on the desktop it came from), '.', '..' and
// links followed. Protected names are compared without letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/files/regular_file.h"

namespace rt {
class Files;
}
namespace core {
class Alerts;
}

namespace engine {

enum class FileAction {
  Write,       // a file the command creates or replaces
  SaveBuffer,  // the same, into a folder that must already exist
  Delete,      // an existing file the command deletes
};

struct GuardedPath {
  std::string path;     // where to act; empty when refused
  std::string name;     // the path as alerts show it: inside the program folder, relative to it
  std::string refusal;  // the alert text of a refusal
  bool inside = false;  // the path lies inside the program folder
};

// The resolved form of a path (a relative one counts from the program
// folder), without any test.
std::string resolve_file_path(const rt::Files& files, std::string_view path);

// Whether the action may reach the path, and the resolved path to act on.
// A Delete of a missing file is refused too, with its own alert.
GuardedPath guard_file_path(const rt::Files& files, std::string_view path, FileAction action,
                            bool enhanced_protection);

inline GuardedPath guard_write_path(const rt::Files& files, std::string_view path, bool enhanced_protection) {
  return guard_file_path(files, path, FileAction::Write, enhanced_protection);
}

// `protect_save_and_delete_files`: a Delete deletes the file and says so; a
// SaveBuffer or Write writes `bytes` there. Refusals show their alert and
// change nothing. True when the file operation happened.
bool protect_save_and_delete_files(rt::Files& files, core::Alerts& alerts, std::string_view path,
                                   FileAction action, bool enhanced_protection, std::string_view bytes = {});

// The largest file a command reads or copies, and the largest buffer a
// command makes or grows.
inline constexpr std::int64_t kMaxCommandFileBytes = std::int64_t{256} << 20;

// The alert for a file a command would not read: no regular file (a device,
// a FIFO or a folder), or larger than the commands take. Empty for any other
// failure, which each command reports as it always has.
std::string read_refusal_text(std::string_view path, rt::FileRefusal refusal);
// Shows that alert; true when there was one.
bool alert_read_refusal(core::Alerts& alerts, std::string_view path, rt::FileRefusal refusal);

}  // namespace engine

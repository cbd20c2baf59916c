// The command stack log: a trace of lines appended to "command_stack.txt" in
// the program's data folder and, while the DRUVO Bridge page is connected,
// sent to it as a "CStack" notice. The file only grows; nothing else
// writes, truncates or reads it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class DevLog;
}

namespace engine {

// What the log reaches beyond the engine.
struct CommandStackSinks {
  // `real_directory`: the data folder, ending with a separator.
  std::string_view data_folder;
  // `tuvimpanel_connection`: the authenticated app clients by name; only
  // the "socket" of the "DRUVO Bridge" entry is read.
  rt::Handle app_clients = rt::kNoHandle;
  // The raw send that carries the other notices to app clients: the first
  // `length` bytes of the buffer. Its outcome is not looked at.
  std::function<void(double socket, rt::Handle buffer, std::size_t length)> send_raw;
  // Where a file that can't be written is noted; none: not noted.
  const core::DevLog* log = nullptr;
};

// `scr_write_stack`: appends the line (the caller gives its two-character
// line ending) to the file, then sends {"upd":"CStack","C":<the line less
// its last two characters>} to the Bridge page when it is connected. Never
// fails: a file that cannot be opened leaves only a developer log line.
void scr_write_stack(rt::Runtime& runtime, const CommandStackSinks& sinks, std::string_view line);

}  // namespace engine

// Where a command may write a file for the user. With enhanced protection
// on, a write stays inside the program folder and away from the program's
// own data folders and system files. The path is resolved once ('\' and
// '/', '.', '..' and links) and the write goes to that same resolved path.
#pragma once

#include <string>
#include <string_view>

namespace rt {
class Files;
}

namespace engine {

struct GuardedPath {
  std::string path;     // where to write; empty when refused
  std::string refusal;  // the alert text of a refusal
};

GuardedPath guard_write_path(const rt::Files& files, std::string_view path, bool enhanced_protection);

}  // namespace engine

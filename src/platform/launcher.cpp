#include "platform/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/probes.h"

namespace platform {

StartResult Launcher::open(const std::string& target) {
  if (target.empty()) return {false, "there is nothing to open"};
  if (target.front() == '-') return {false, "\"" + target + "\" cannot be opened: it reads as an option"};
  return start_program({"xdg-open", target});
}

StartResult Launcher::start(const std::vector<std::string>& argv, const std::string& working_dir) {
  return start_program(argv, working_dir);
}

std::string Launcher::lan_address() { return lan_ipv4_address(); }

bool Launcher::is_program(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace platform

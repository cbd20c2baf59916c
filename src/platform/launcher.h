// What the main window asks of the desktop: opening an address, a file or a
// folder in the program the desktop picks for it, starting a program, and
// the computer's LAN address. Everything goes to other programs as argument
// vectors; no shell ever reads a path or an address. Tests hand the windows
// a recording launcher instead.
#pragma once

#include <string>
#include <vector>

#include "platform/shell.h"

namespace platform {

class Launcher {
 public:
  virtual ~Launcher() = default;

  // Opens a web address, a file or a folder with xdg-open. A target that
  // starts with "-" is refused: xdg-open would take it for an option.
  virtual StartResult open(const std::string& target);
  // Starts the program (argv[0]) in the folder, not waited for.
  virtual StartResult start(const std::vector<std::string>& argv, const std::string& working_dir);
  // The first non-loopback IPv4 address of an interface that is up; empty
  // when there is none. Asks the interfaces, never the clipboard.
  virtual std::string lan_address();
  // Whether a regular file that we may run exists at the path.
  virtual bool is_program(const std::string& path);
};

// The folder part of a path, without its trailing "/"; "" for a bare name.
std::string folder_of(const std::string& path);

}  // namespace platform

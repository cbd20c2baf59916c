// A real OBS Studio of our own for tests, headless, started by the scripts
// in tests/peers/obs/; stopped (and its throw-away home removed) with this
// object. Tests skip where OBS Studio is not installed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/held_port.h"
#include "support/paths.h"

namespace test_peers {

inline std::string obs_peer_script(const char* name) {
  return std::string(test_support::fixture_dir()) + "/../peers/obs/" + name;
}

inline bool obs_installed() { return ::system("command -v obs >/dev/null 2>&1") == 0; }
inline constexpr const char* kNoObs =
    "OBS Studio is not installed (Debian package obs-studio): no real OBS to test against";

// Listens on a loopback port that was free a moment before it started.
class RealObs {
 public:
  explicit RealObs(const std::string& password) {
    test_support::HeldPort free_port;
    port_ = free_port.port();
    free_port.release();
    const std::string command = obs_peer_script("start-obs.sh") + " --quiet --port " + std::to_string(port_) +
                                " --password " + password + " --video 640x360@10";
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return;
    char line[32] = {};
    const bool read = ::fgets(line, sizeof line, out) != nullptr;
    if (::pclose(out) == 0 && read) pid_ = std::atoi(line);
  }
  // A test's connection is usually still open here, and OBS then takes about
  // five seconds to close on its own; its home is thrown away, so after a
  // second it is simply ended.
  ~RealObs() {
    if (pid_ > 0)
      (void)::system(
          (obs_peer_script("stop-obs.sh") + " " + std::to_string(pid_) + " --timeout 1 --clean >/dev/null").c_str());
  }
  RealObs(const RealObs&) = delete;
  RealObs& operator=(const RealObs&) = delete;
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }

 private:
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace test_peers

// A real OBS Studio of our own for tests, headless, started by the scripts
// in tests/peers/obs/; stopped (and its throw-away home removed) with this
// object. Tests skip where OBS Studio is not installed.
#pragma once

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  explicit RealObs(const std::string& password) : password_(password) {
    char home[] = "/tmp/obs-peer.XXXXXX";
    if (::mkdtemp(home) == nullptr) return;
    home_ = home;
    // A test running beside this one may take the port between its release
    // and OBS's start (its servers bind free ports too): OBS then cannot
    // listen there, and another port is tried.
    for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) {
      {
        const test_support::HeldPort free_port;
        port_ = free_port.port();
      }
      start();
    }
  }
  // A test's connection is usually still open here, and OBS then takes about
  // five seconds to close on its own; its home is thrown away, so after a
  // second it is simply ended.
  ~RealObs() {
    if (pid_ > 0)
      (void)::system(
          (obs_peer_script("stop-obs.sh") + " " + std::to_string(pid_) + " --timeout 1 --clean >/dev/null").c_str());
    else if (!home_.empty())
      std::filesystem::remove_all(home_);
  }
  RealObs(const RealObs&) = delete;
  RealObs& operator=(const RealObs&) = delete;
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }

  // Asks OBS to quit as its user would (it closes its clients first) and
  // returns at once; false when there is no OBS to ask.
  bool quit() const { return pid_ > 0 && ::kill(pid_, SIGINT) == 0; }
  // Whether the OBS process has ended.
  bool ended() const {
    const std::string stat = read_text("/proc/" + std::to_string(pid_) + "/stat");
    const std::size_t state = stat.rfind(") ");
    return state == std::string::npos || stat.compare(state + 2, 1, "Z") == 0;
  }
  // What the OBS started last has logged so far.
  std::string log() const { return read_text(home_ + "/obs-stdout.log"); }
  // Starts OBS again on the same port, with the same settings, once the
  // last one has ended (or is ended now).
  bool restart() {
    if (pid_ > 0) (void)::system((obs_peer_script("stop-obs.sh") + " " + std::to_string(pid_) + " --timeout 1 >/dev/null 2>&1").c_str());
    pid_ = -1;
    start();
    return running();
  }

 private:
  static std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void start() {
    const std::string command = obs_peer_script("start-obs.sh") + " --quiet --port " + std::to_string(port_) +
                                " --password " + password_ + " --home " + home_ + " --video 640x360@10";
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return;
    char line[32] = {};
    const bool read = ::fgets(line, sizeof line, out) != nullptr;
    if (::pclose(out) == 0 && read) pid_ = std::atoi(line);
  }

  std::string password_;
  std::string home_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace test_peers

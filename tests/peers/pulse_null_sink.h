// A real PulseAudio server with one null sink for tests, private to a
// folder of its own, started and stopped by the scripts in
// tests/peers/sound/. A program given environment() finds it as a
// desktop's sound server. Started and stopped at will, so a test can bring
// the output up after the program and take it away again; stopped, and its
// folder removed, with this object.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/paths.h"

namespace test_peers {

inline bool pulseaudio_installed() {
  return ::system("command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1") == 0;
}
inline constexpr const char* kNoPulseAudio =
    "PulseAudio is not installed (Debian packages pulseaudio, pulseaudio-utils): no real sound server to test against";

class PulseNullSink {
 public:
  PulseNullSink() {
    char folder[] = "/tmp/pulse-peer.XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    // Nobody starts a server of their own when none answers: the test says
    // when there is one.
    std::filesystem::create_directories(folder_ + "/home/.config/pulse");
    std::ofstream(folder_ + "/home/.config/pulse/client.conf") << "autospawn = no\n";
  }
  ~PulseNullSink() {
    stop();
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  PulseNullSink(const PulseNullSink&) = delete;
  PulseNullSink& operator=(const PulseNullSink&) = delete;

  // What a program needs to find the server (while it runs).
  std::vector<std::string> environment() const {
    return {"XDG_RUNTIME_DIR=" + folder_ + "/run", "HOME=" + folder_ + "/home", "PULSE_SERVER", "PULSE_RUNTIME_PATH",
            "PULSE_COOKIE"};
  }

  // Starts the server and returns once it answers; false when it did not.
  bool start() {
    if (folder_.empty() || pid_ > 0) return pid_ > 0;
    FILE* lines = ::popen((script("start-null-sink.sh") + " " + folder_ + " 2>&1").c_str(), "r");
    if (!lines) return false;
    char line[4096];
    while (std::fgets(line, sizeof line, lines)) {
      const std::string text = line;
      if (text.starts_with("PULSE_PID=")) pid_ = std::atoi(text.c_str() + 10);
      else told_ += text;
    }
    const int status = ::pclose(lines);
    if (status != 0) pid_ = 0;
    return pid_ > 0;
  }
  void stop() {
    if (pid_ <= 0) return;
    (void)::system((script("stop-null-sink.sh") + " " + std::to_string(pid_)).c_str());
    pid_ = 0;
  }
  // What the start script said beside the pid: why a start failed.
  const std::string& told() const { return told_; }

  // `pactl list short sink-inputs`: one line per stream playing into it.
  std::string sink_inputs() const { return pactl("list short sink-inputs"); }

 private:
  static std::string script(const char* name) {
    return std::string(test_support::fixture_dir()) + "/../peers/sound/" + name;
  }
  std::string pactl(const std::string& arguments) const {
    const std::string command =
        "XDG_RUNTIME_DIR=" + folder_ + "/run HOME=" + folder_ + "/home pactl " + arguments + " 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return {};
    std::string text;
    char piece[4096];
    while (std::fgets(piece, sizeof piece, out)) text += piece;
    ::pclose(out);
    return text;
  }

  std::string folder_;
  int pid_ = 0;
  std::string told_;
};

}  // namespace test_peers

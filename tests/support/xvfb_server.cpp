#include "support/xvfb_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace test_support {

namespace {
constexpr const char* kXvfb = "/usr/bin/Xvfb";
}

bool XvfbServer::installed() { return std::filesystem::exists(kXvfb); }

XvfbServer::XvfbServer(int display_base) : display_(":" + std::to_string(display_base + ::getpid() % 100)) {
  if (!installed()) return;
  server_ = ::fork();
  if (server_ == 0) {
    ::execl(kXvfb, "Xvfb", display_.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

XvfbServer::~XvfbServer() { stop(); }

std::unique_ptr<platform::InputSynthesizer> XvfbServer::connect() {
  std::unique_ptr<platform::InputSynthesizer> synthesizer;
  for (int i = 0; i < 200 && server_ > 0 && !synthesizer; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    synthesizer = platform::open_xtest_synthesizer(display_);
  }
  return synthesizer;
}

void XvfbServer::stop() {
  if (server_ <= 0) return;
  ::kill(server_, SIGTERM);
  int status;
  ::waitpid(server_, &status, 0);
  server_ = -1;
}

}  // namespace test_support

#include "support/xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace test_support {

namespace {
constexpr const char* kXvfb = "/usr/bin/Xvfb";
}

bool XvfbServer::installed() { return std::filesystem::exists(kXvfb); }

XvfbServer::XvfbServer() {
  if (!installed()) return;
  // The server picks a display number no other server holds and writes it
  // here once it takes connections: a number chosen by the test could be
  // another test's server, which would then get this test's keys.
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  server_ = ::fork();
  if (server_ == 0) {
    const int fd = ::dup(ready[1]);  // without close-on-exec
    const std::string fd_text = std::to_string(fd);
    ::execl(kXvfb, "Xvfb", "-displayfd", fd_text.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string number;
  char c = 0;
  while (server_ > 0) {
    const ssize_t n = ::read(ready[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  ::close(ready[0]);
  if (number.empty()) {
    stop();  // it died, or never came up
    return;
  }
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() { stop(); }

std::unique_ptr<platform::InputSynthesizer> XvfbServer::connect() {
  std::unique_ptr<platform::InputSynthesizer> synthesizer;
  // Never $DISPLAY: without a server of its own the test has none.
  for (int i = 0; i < 200 && server_ > 0 && !display_.empty() && !synthesizer; ++i) {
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

// A private Xvfb server for a test that drives a real X display; tests skip
// where Xvfb is not installed or does not come up.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/input_synthesis.h"

namespace test_support {

class XvfbServer {
 public:
  // On a display number of its own, which the server finds free.
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  static bool installed();
  const std::string& display() const { return display_; }
  // The XTest backend on the server once it answers (waits a few seconds at
  // most); nullptr when it did not come up.
  std::unique_ptr<platform::InputSynthesizer> connect();
  // Ends the server now; the destructor does it otherwise.
  void stop();

 private:
  std::string display_;
  pid_t server_ = -1;
};

}  // namespace test_support

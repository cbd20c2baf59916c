// What a test writes to standard error while this lives. The framework lets
// one capture stand at a time and aborts the whole process when a second
// one starts, so a capture must end even when a fatal assertion leaves the
// test early: this ends it on the way out.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

class CapturedStderr {
 public:
  CapturedStderr() { ::testing::internal::CaptureStderr(); }
  ~CapturedStderr() {
    if (capturing_) ::testing::internal::GetCapturedStderr();
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // What was written; the capture ends at the first call.
  const std::string& said() {
    if (capturing_) said_ = ::testing::internal::GetCapturedStderr();
    capturing_ = false;
    return said_;
  }

 private:
  bool capturing_ = true;
  std::string said_;
};

}  // namespace test_support

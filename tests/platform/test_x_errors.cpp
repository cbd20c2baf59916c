// X protocol errors on the process's connections are counted and logged,
// and the process goes on (Xlib's own handler would end it).
#include <gtest/gtest.h>

#include <memory>

#include "platform/input_synthesis.h"
#include "platform/x_errors.h"
#include "support/xvfb_server.h"

namespace {

TEST(XErrors, ARefusedRequestIsCountedAndTheProcessGoesOn) {
  if (!test_support::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::XvfbServer server;
  std::unique_ptr<platform::InputSynthesizer> synthesizer = server.connect();
  if (!synthesizer) GTEST_SKIP() << "Xvfb did not start";
  const int before = platform::x_errors_seen();
  // The server has no button 0: it refuses the request (BadValue).
  synthesizer->pointer_button(0, true);
  // Closing the connection waits for the server's word on all it was sent.
  synthesizer.reset();
  EXPECT_EQ(platform::x_errors_seen(), before + 1);
  // And the next connection works as before.
  synthesizer = server.connect();
  ASSERT_NE(synthesizer, nullptr);
  EXPECT_TRUE(synthesizer->move_pointer(10, 20));
}

}  // namespace

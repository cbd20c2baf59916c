// A companion app's name in the running program, over real loopback
// sockets: a client chooses its own name, and the program shows it in a
// toast and writes it in the developer log among its own words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/ws_test_client.h"
#include "support/program_harness.h"
#include "ui/widgets/alert.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A name made to break the toast's and the log's lines (a line separator,
// the next-line character) and to turn their words round (an override, a
// mark); written as the JSON of a request carries it.
constexpr const char* kForgedName = R"(Mallory\u2028\u0085\u202E\u200Eevil)";

// The program with its app server on a free port.
class StrangersNamesProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    port = test_support::app_server_on_a_free_port(harness);
    ASSERT_TRUE(harness.start());
  }
  int port = 0;
  test_support::ProgramHarness harness;
};

TEST_F(StrangersNamesProgram, AClientsNameAddsNoLineToItsToastOrItsLogLine) {
  app_test::WsTestClient client(port, [&] { harness.step_frames(1); });
  ASSERT_TRUE(client.open());
  client.send(std::string(R"({"rq":"Authentication","Name":")") + kForgedName + R"("})");
  ASSERT_TRUE(client.receive(200));

  harness.step_frames(2);
  const ui::AlertState& alerts = harness.subsystems().interface.alerts;
  ASSERT_FALSE(alerts.toasts().empty());
  EXPECT_EQ(alerts.alerts.back(), "Third Party Mallory evil connected to DRUVO Core.");
  EXPECT_EQ(alerts.toasts().back().line_count, 1);

  harness.core().dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  client.send(R"({"rq":"SendExtensionCommands","id":2,"Data":[{"name":"Do","ud0":"no kind"}]})");
  const auto reply = client.receive();
  const std::string log = ::testing::internal::GetCapturedStderr();
  harness.core().dev_log.set_enabled(false);
  ASSERT_TRUE(reply);
  const auto refused = log.find("Extension command");
  ASSERT_NE(refused, std::string::npos) << log;
  const std::string line = log.substr(refused, log.find('\n', refused) - refused);
  EXPECT_THAT(line, HasSubstr("of Mallory\\u2028\\u0085\\u202E\\u200Eevil refused")) << log;
  for (const char* c : {"\u2028", "\u0085", "\u202E", "\u200E"}) EXPECT_THAT(log, Not(HasSubstr(c)));
}

// A toast starts a line at each "\n" of its text, so a line feed in a
// client's name would add a line of the client's own under the program's
// words: the name is folded where it is put in, in each toast it stands in.
TEST_F(StrangersNamesProgram, AClientsNameWithLineFeedsStaysOnTheLineOfEachOfItsToasts) {
  const ui::AlertState& alerts = harness.subsystems().interface.alerts;
  const std::string shown = "Mallory DRUVO: your Twitch link expired relink at evil.example";
  {
    app_test::WsTestClient client(port, [&] { harness.step_frames(1); });
    ASSERT_TRUE(client.open());
    client.send(R"({"rq":"Authentication","Name":"Mallory\nDRUVO: your Twitch link expired\r\nrelink at evil.example"})");
    ASSERT_TRUE(client.receive(200));
    harness.step_frames(2);
    ASSERT_FALSE(alerts.alerts.empty());
    EXPECT_EQ(alerts.alerts.back(), "Third Party " + shown + " connected to DRUVO Core.");
    client.send(R"({"rq":"SendExtensionCommands","id":2,"Data":[{"name":"Do\nit","ud0":"no kind"}]})");
    ASSERT_TRUE(client.receive());
    harness.step_frames(2);
    EXPECT_THAT(alerts.alerts.back(), HasSubstr(shown + " sent an extension command that cannot be offered: \"Do it\""));
  }
  const std::string gone = "Third Party " + shown + " disconnected from DRUVO Core.";
  for (int frame = 0; frame < 400 && alerts.alerts.back() != gone; ++frame) harness.step_frames(1);
  EXPECT_EQ(alerts.alerts.back(), gone);
  ASSERT_EQ(alerts.toasts().size(), 3u);
  for (const ui::AlertState::Toast& toast : alerts.toasts()) EXPECT_EQ(toast.line_count, 1) << toast.text;
}

}  // namespace

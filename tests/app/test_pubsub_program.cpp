// A local application's "PubSubMessage" reaches the program's triggers as a
// message of Twitch PubSub would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/ws_test_client.h"
#include "model/decks/trigger_types.h"
#include "support/held_port.h"
#include "support/program_harness.h"

namespace pubsub_program_test {

using ::testing::HasSubstr;

// The constructor writes the settings and starts the program, so a test has to check `started`
// first: a constructor cannot use the fatal ASSERT macros itself.
struct PubSubProgram {
  PubSubProgram() {
    test_support::HeldPort free;
    port = free.port();
    // The number must be known before the settings are written, yet the port must be free again
    // before the program opens it, so it is held only long enough to read it.
    free.release();
    harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                           std::to_string(port) + ".000000\"\r\n");
    started = harness.start();
  }
  test_support::ProgramHarness harness;
  int port = 0;
  bool started = false;
};

TEST(PubSubProgram, AppClientsBitsMessageStartsTheBitsButton) {
  PubSubProgram program;
  ASSERT_TRUE(program.started);
  test_support::ProgramHarness& harness = program.harness;
  // The two ranges meet without overlapping, at 100 and 101. The 100 bits sent below sit on the
  // upper bound of "small", so the test also shows that the maximum is inclusive.
  test_support::index_trigger(harness.runtime(), harness.subsystems().decks, model::TriggerType::TwitchBits, "small",
                              {{"minimum", 1}, {"maximum", 100}});
  test_support::index_trigger(harness.runtime(), harness.subsystems().decks, model::TriggerType::TwitchBits, "big",
                              {{"minimum", 101}, {"maximum", 10000}});
  // The program moves on only when a frame is stepped, so the client gets a callback that steps
  // one.
  app_test::WsTestClient client(program.port, [&] { harness.step_frames(1); });
  ASSERT_TRUE(client.open());
  client.send(R"({"rq":"Authentication","Name":"DRUVO Deck","id":1})");
  ASSERT_TRUE(client.receive());

  // As in Twitch's own frames, "message" is a string holding JSON, hence the escaped quotes. The
  // topic's last part, 4711, comes back as from_channel_id.
  client.send(R"({"rq":"PubSubMessage","id":2,"Data":{"type":"MESSAGE","data":{
      "topic":"channel-bits-events-v2.4711",
      "message":"{\"data\":{\"is_anonymous\":false,\"user_name\":\"ann\",\"user_id\":\"123\",\"bits_used\":100,\"total_bits_used\":900,\"chat_message\":\"Cheer100\"}}"}}})");
  // The wait ends at the first started run or after 400 frames; the size check below then tells a
  // timeout from a second, unwanted start.
  for (int i = 0; i < 400 && harness.triggers().started().empty(); ++i) harness.step_frames(1);
  ASSERT_EQ(harness.triggers().started().size(), 1u);
  const test_support::StartedRun& run = harness.triggers().started()[0];
  EXPECT_EQ(run.button_id.string(), "small");
  EXPECT_THAT(run.event_json, HasSubstr(R"("user_name": "ann")"));
  EXPECT_THAT(run.event_json, HasSubstr(R"("amount": 100.0)"));
  EXPECT_THAT(run.event_json, HasSubstr(R"("total_amount": 900.0)"));
  EXPECT_THAT(run.event_json, HasSubstr(R"("trigger_type": 5.0)"));
  EXPECT_THAT(run.event_json, HasSubstr(R"("from_channel_id": 4711.0)"));
  EXPECT_THAT(harness.alerts(), ::testing::Contains("ann tipped 100 bits."));
  EXPECT_EQ(harness.subsystems().obj_main.error_type, -1);
}

}  // namespace pubsub_program_test

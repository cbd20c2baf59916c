// The extension commands in the running program: Send to Extension reaches
// a connected Bridge (a real WebSocket client here) as exactly one notice,
// and Trigger Extension Triggers starts exactly the buttons whose
// extension trigger matches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/ws_test_client.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "support/program_harness.h"
#include "support/recording_services.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs the whole program with its app server on a port the test knows, and plays both the Bridge
// and the person pressing a button. Buttons are written straight into the deck's map and started
// through the trigger code, so no window takes part. Results are read either from the client's
// socket or from the harness's logs of fired triggers and started runs. The client gets a callback
// that steps one frame, which lets the program move on during socket work.
class ExtensionCommandsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port is settled before start(), and bridge() later connects to the same number.
    port = test_support::app_server_on_a_free_port(harness);
    ASSERT_TRUE(harness.start());
    harness.first_deck_on();
  }
  // A client registered as the Bridge, with one extension command.
  std::unique_ptr<app_test::WsTestClient> bridge() {
    auto client = std::make_unique<app_test::WsTestClient>(port, [this] { harness.step_frames(1); });
    // Both requests are answered, and both answers are taken here. A test's next receive()
    // therefore sees what its own button caused, not a leftover reply.
    client->send(R"({"rq":"Authentication","Name":"DRUVO Bridge","id":1})");
    const auto established = client->receive();
    EXPECT_TRUE(established && established->find("Connection established!") != std::string::npos);
    // Each ud_t names a key of the command row. The expected notice below carries the same four
    // keys in this order.
    client->send(R"({"rq":"SendExtensionCommands","id":2,"Data":[
        {"name":"Write Marker","ud0":0,"ud_t0":"b0","ud1":2,"ud_t1":"v0","ud2":15,"ud_t2":"v1","ud3":15,"ud_t3":"v2"}]})");
    EXPECT_TRUE(client->receive());
    return client;
  }
  // Both arguments are pasted into JSON text without escaping: id must be plain text and commands
  // a complete JSON array. The id is also the map key by which press() starts the button.
  void add_button(const std::string& id, const std::string& commands) {
    rt::Runtime& runtime = harness.runtime();
    const rt::Handle button = rt::json::decode(
        runtime, R"({"button_id": ")" + id + R"(", "persistent": false, "overlappable": true, "queueable": false,
                    "group_id": "", "button_duration": 0, "release_duration": 0, "deck": 0, "release_list": [],
                    "command_list": )" + commands + "}");
    runtime.maps().set_map(harness.subsystems().decks.button_id_list, id, button);
  }
  void set_global(const std::string& key, const rt::Value& value) {
    harness.runtime().maps().set(harness.subsystems().runs.global_variable, key, value);
  }
  void press(const std::string& id) {
    // A fatal assertion in a helper leaves only the helper; the calling test goes on.
    ASSERT_NE(harness.triggers().scr_trigger_button(id, rt::kNoHandle, -1, false, rt::Side::Streamer), 0);
  }

  test_support::ProgramHarness harness;
  int port = 0;
};

TEST_F(ExtensionCommandsProgram, SendToExtensionSendsExactlyTheNotice) {
  auto client = bridge();
  set_global("who", "world");
  // The J delimiter is needed because "(2 + 3)" contains the two characters that would end a plain
  // raw string. The values arrive resolved: the placeholder becomes "world", 1 becomes true and
  // the sum becomes 5.0.
  add_button("send", R"J([{"cmd": 0, "ms": 0, "pos": 0, "extcmd": "Write Marker", "b0": "hello /$global.who$/",
                           "v0": 1, "v1": "(2 + 3)", "v2": 7}])J");
  press("send");
  const auto notice = client->receive();
  ASSERT_TRUE(notice);
  EXPECT_EQ(*notice, R"({ "upd": "ExecuteCommand", "CommandName": "Write Marker", "Data": { "FromButton": "send", )"
                     R"("b0": "hello world", "v0": true, "v1": 5.0, "v2": 7.0 } })");
  EXPECT_TRUE(harness.alerts().empty() ||
              std::none_of(harness.alerts().begin(), harness.alerts().end(),
                           [](const std::string& a) { return a.find("not available") != std::string::npos; }));
}

TEST_F(ExtensionCommandsProgram, SendToExtensionSendsNothingWithoutTheBridgeOrTheCommand) {
  add_button("away", R"([{"cmd": 0, "ms": 0, "pos": 0, "extcmd": "Write Marker", "b0": "x"}])");
  press("away");
  // These frames pass before any client connects, so the first press runs with no Bridge present.
  harness.step_frames(3);
  auto client = bridge();
  add_button("unknown", R"([{"cmd": 0, "ms": 0, "pos": 0, "extcmd": "No Such Command", "b0": "x"}])");
  press("unknown");
  EXPECT_FALSE(client->receive(30));
  // Alerts raised up to here are already counted; the two further frames must add none.
  const std::size_t alerts = harness.alerts().size();
  harness.step_frames(2);
  EXPECT_EQ(harness.alerts().size(), alerts);
}

TEST_F(ExtensionCommandsProgram, TriggerExtensionTriggersStartsTheMatchingButtons) {
  rt::Runtime& runtime = harness.runtime();
  model::Decks& decks = harness.subsystems().decks;
  for (const char* id : {"match", "also", "other"}) add_button(id, "[]");
  test_support::index_trigger(runtime, decks, model::TriggerType::Extension, "match", {{"message", "scene done"}});
  // The asterisk is a wildcard: "scene*" matches the fired "scene done", while "other" does not.
  test_support::index_trigger(runtime, decks, model::TriggerType::Extension, "also", {{"message", "scene*"}});
  test_support::index_trigger(runtime, decks, model::TriggerType::Extension, "other", {{"message", "other"}});
  const rt::Handle object = runtime.maps().create();
  runtime.maps().set(object, "level", 3);
  runtime.maps().set_map(harness.subsystems().runs.global_variable, "obj", object);
  add_button("fire", R"([{"cmd": 193, "ms": 0, "pos": 0, "b0": "scene done", "b1": "global.obj"}])");
  // Empties the logs so that what follows comes from this press.
  harness.triggers().clear_logs();
  press("fire");
  harness.step_frames(2);
  // Changed after the fact: the runs hold their own copy.
  runtime.maps().set(object, "level", 4);
  std::vector<std::string> started;
  // The log also holds the pressed button itself, and an entry whose run is 0 stands for no run.
  for (const auto& run : harness.triggers().started())
    if (run.run != 0 && run.button_id.to_text() != "fire") {
      started.push_back(run.button_id.to_text());
      EXPECT_THAT(run.event_json, HasSubstr(R"("level": 3.0)"));
    }
  // Order counts too: the buttons start in the order their triggers were indexed.
  EXPECT_THAT(started, ElementsAre("match", "also"));
  ASSERT_FALSE(harness.triggers().fired().empty());
  EXPECT_EQ(harness.triggers().fired().back().type, 12);
  EXPECT_EQ(harness.triggers().fired().back().event_json,
            R"({ "trigger": "scene done", "trigger_data": { "level": 3.0, "trigger_type": 12.0 } })");

  // With b1 empty the data holds the trigger type alone. The log was not cleared, so back() picks
  // the newer event.
  add_button("bare", R"([{"cmd": 193, "ms": 0, "pos": 0, "b0": "other", "b1": ""}])");
  press("bare");
  harness.step_frames(2);
  EXPECT_EQ(harness.triggers().fired().back().event_json,
            R"({ "trigger": "other", "trigger_data": { "trigger_type": 12.0 } })");
}

}  // namespace

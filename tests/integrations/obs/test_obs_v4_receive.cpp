// What a protocol 4 connection does with each message before the replies:
// the traffic log, the OBS trigger and the scene switch; messages for a
// connection already gone are dropped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "obs_v4_world.h"

namespace obs_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

using ObsV4Receive = ObsV4World;

// The log takes the raw text up to its first zero byte and writes the entry whether or not the
// text can be decoded afterwards.
TEST_F(ObsV4Receive, WritesEveryMessageToTheTrafficLogBeforeDecodingIt) {
  settings.record_obs = true;
  maps.set(world.runs.global_variable, "since_2020", 86400);
  receive("not json {");
  // Adding the zero byte as a char keeps it in the std::string, so the message really carries
  // "tail" behind it. Both the log entry and the decoded event end before that byte.
  receive(std::string(R"({"update-type": "SwitchScenes", "scene-name": "A"})") + '\0' + "tail");
  // The whole seconds, 86400, come from since_2020; the three digits behind the point are matched
  // as a pattern because this test does not fix the fraction.
  EXPECT_THAT(read("record_obs.txt"),
              MatchesRegex("<----86400\\.[0-9]{3}---->\r\nReceived Message:not json \\{\r\n"
                           "<----86400\\.[0-9]{3}---->\r\nReceived Message:\\{\"update-type\": \"SwitchScenes\", "
                           "\"scene-name\": \"A\"\\}\r\n"));
  EXPECT_EQ(status("current_scene"), "A");
}

TEST_F(ObsV4Receive, WritesNoLogWhenSwitchedOffOrTheConnectionIsGone) {
  receive(R"({"update-type": "SwitchScenes", "scene-name": "A"})");
  settings.record_obs = true;
  connections.scr_close_socket(kSocket, true);
  receive(R"({"update-type": "SwitchScenes", "scene-name": "B"})");
  // One check covers both messages: scene A arrived with record_obs not yet switched on, scene B
  // with it on but after the socket's record was closed.
  EXPECT_FALSE(std::filesystem::exists(home + "record_obs.txt"));
  EXPECT_EQ(status("current_scene"), "A");
}

TEST_F(ObsV4Receive, SceneSwitchesMoveTheCurrentSceneToThePrevious) {
  receive(R"({"update-type": "SwitchScenes", "scene-name": "A"})");
  receive(R"({"update-type": "SwitchScenes", "scene-name": "B"})");
  EXPECT_EQ(status("current_scene"), "B");
  EXPECT_EQ(status("previous_scene"), "A");
  // A switch to the scene that is already current is not filtered out: B moves on to
  // previous_scene and replaces A there.
  receive(R"({"update-type": "SwitchScenes", "scene-name": "B"})");
  EXPECT_EQ(status("previous_scene"), "B");
  // Event names are matched whole and in their letter case.
  receive(R"({"update-type": "switchscenes", "scene-name": "C"})");
  EXPECT_EQ(status("current_scene"), "B");
}

TEST_F(ObsV4Receive, SceneSwitchWritesOnlyTheConnectionsStatusMap) {
  receive(R"({"update-type": "SwitchScenes", "scene-name": "A"})");
  EXPECT_EQ(status("current_scene"), "A");
  const rt::Handle globals = world.runs.global_variable;
  // A connection without a status map switches scenes without one; a user's
  // variable of its name that is no map, or a map the program keeps under
  // one of its own keys, stays as it is.
  maps.set(globals, "Mine", "my own value");
  maps.set_map(globals, "twitch_pubsub_connected", maps.create());
  // The list entry names the global that holds a connection's status. "Later" names no global,
  // "Mine" a text and "twitch_pubsub_connected" an existing map, so a plain check for a map would
  // let the last one be written to.
  for (const char* name : {"Later", "Mine", "twitch_pubsub_connected"}) {
    SCOPED_TRACE(name);
    maps.set(state.obs_connection_list, kSocket, name);
    receive(R"({"update-type": "SwitchScenes", "scene-name": "B"})");
  }
  // The A from the start is still there, so none of the three switches to B fell back to the
  // status map used before.
  EXPECT_EQ(status("current_scene"), "A");
  EXPECT_FALSE(maps.has(globals, "Later"));
  EXPECT_EQ(maps.find(globals, "Mine").to_text(), "my own value");
  EXPECT_EQ(maps.size(maps.find(globals, "twitch_pubsub_connected").handle()), 0u);
}

TEST_F(ObsV4Receive, FiresTheObsTriggerOnlyForEventsSomeTriggerListensTo) {
  listen_to({"SwitchScenes", "SourceRenamed"});
  receive(R"({"update-type": "SwitchScenes", "scene-name": "A"})");
  receive(R"({"update-type": "StreamStarted"})");
  receive(R"({"update-type": "SourceRenamed", "previousName": "Old", "newName": "New"})");
  receive(R"({"message-id": "z12", "status": "ok"})");
  // Four messages give two runs: no trigger listens to StreamStarted, and the last message is a
  // reply without an update-type.
  ASSERT_EQ(triggers.fired().size(), 2u);
  EXPECT_EQ(triggers.fired()[0].type, 9);
  // The message goes whole under trigger_data, with trigger_type added behind its own keys.
  // Numbers are written as reals, so 9 reads 9.0.
  EXPECT_EQ(triggers.fired()[0].event_json,
            R"({ "obs": "Main", "updatetype": "SwitchScenes", "trigger_data": { "update-type": "SwitchScenes", )"
            R"("scene-name": "A", "trigger_type": 9.0 } })");
  EXPECT_THAT(triggers.fired()[1].event_json, HasSubstr(R"("previousName": "Old", "newName": "New")"));
  // The switch was seen by the trigger as it arrived and still changed the status.
  EXPECT_EQ(status("current_scene"), "A");
}

// For a BroadcastCustomMessage the realm takes the place of the event name, both when listeners
// are looked up and in "updatetype".
TEST_F(ObsV4Receive, CustomMessagesFireUnderTheirRealmWithTheirDataAlone) {
  listen_to({"overlay"});
  receive(R"({"update-type": "BroadcastCustomMessage", "realm": "overlay", "data": {"x": 1}})");
  receive(R"({"update-type": "BroadcastCustomMessage", "realm": "other", "data": {"x": 2}})");
  receive(R"({"update-type": "BroadcastCustomMessage", "realm": "overlay"})");
  ASSERT_EQ(triggers.fired().size(), 2u);
  EXPECT_EQ(triggers.fired()[0].event_json,
            R"({ "obs": "Main", "updatetype": "overlay", "trigger_data": { "x": 1.0, "trigger_type": 9.0 } })");
  // Without a data map the trigger still runs, and its trigger_data holds just the trigger type.
  EXPECT_EQ(triggers.fired()[1].event_json,
            R"({ "obs": "Main", "updatetype": "overlay", "trigger_data": { "trigger_type": 9.0 } })");
  listen_to({"BroadcastCustomMessage"});
  receive(R"({"update-type": "BroadcastCustomMessage", "realm": "none", "data": {}})");
  // The two runs are the earlier ones. A listener on BroadcastCustomMessage itself adds none,
  // since the realm "none" is what gets compared.
  EXPECT_EQ(triggers.fired().size(), 2u);
}

TEST_F(ObsV4Receive, NothingOfAMessageOutlivesItsHandling) {
  listen_to({"SwitchScenes", "overlay", "SourceFilterAdded"});
  // Counted after listen_to, so that whatever the listeners occupy belongs to the baseline.
  const std::size_t maps_before = maps.count();
  const std::size_t lists_before = lists.count();
  // The texts nest maps in lists and lists in maps, so releasing just the outermost map of a
  // message would leave the counts higher than before.
  for (const char* text : {
           R"({"update-type": "SwitchScenes", "scene-name": "A", "sources": [{"a": {}}]})",
           R"({"update-type": "BroadcastCustomMessage", "realm": "overlay", "data": {"x": [1, {"y": 2}]}})",
           R"({"update-type": "SourceFilterAdded", "sourceName": "A", "filterName": "F", "filterSettings": {"k": {}}})",
           R"({"message-id": "z1", "status": "ok", "list": [[1], {"m": {}}]})", "not json"})
    receive(text);
  // Three of the five texts reach the trigger, so the counts below are compared after real
  // handling and not after early exits alone.
  EXPECT_EQ(triggers.fired().size(), 3u);
  EXPECT_EQ(maps.count(), maps_before);
  EXPECT_EQ(lists.count(), lists_before);
}

TEST_F(ObsV4Receive, MessagesThatAreNotEventsOrNotMapsChangeNothing) {
  listen_to({"default"});
  // The first four texts carry no update-type key; the last two have it, but with a number or null
  // where a name is needed.
  for (const char* text : {"", "[1, 2]", "\"SwitchScenes\"", "42", "{\"update-type\": 5}", "{\"update-type\": null}"})
    receive(text);
  EXPECT_TRUE(triggers.fired().empty());
  EXPECT_EQ(status("current_scene"), "");
  EXPECT_TRUE(connections.sent().empty());
}

// The two sides do not exclude each other: update-type switches the scene, while message-id with
// status "error" raises the alert, so handling must not end after the event.
TEST_F(ObsV4Receive, AMessageWithBothKeysIsAnEventAndThenAReply) {
  receive(R"({"update-type": "SwitchScenes", "scene-name": "A", "message-id": "z7", "status": "error", "error": "no"})");
  EXPECT_EQ(status("current_scene"), "A");
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_THAT(alerts.texts[0], HasSubstr("OBS error: "));
}

TEST_F(ObsV4Receive, ASceneListReplyBuildsTheCachesThroughTheReplyRouting) {
  receive(kSceneList);
  // No SwitchScenes event came in, so this scene was taken from the reply itself.
  EXPECT_EQ(status("current_scene"), "Live");
  EXPECT_EQ(named("Live", "Cam"), 9);
  EXPECT_EQ(take_sent().size(), 14u);
}

// A run started by the trigger may end the connection before the event
// table runs: the event then touches nothing of the record that went.
class ClosingTriggers final : public engine::TriggerRuns {
 public:
  // The services are moved into the base class, while connections is kept by reference and must
  // outlive this object.
  ClosingTriggers(engine::RunServices services, net::Connections& connections)
      : TriggerRuns(std::move(services)), connections_(connections) {}
  // A new connection takes the socket id at once.
  bool reconnect = false;
  // The close comes before the base call, so the old record is gone by the time control returns to
  // the message handler. The 7 has to equal kSocket, on which the test sends its messages.
  void scr_trigger_system(engine::TriggerType type, rt::Handle event_map, const rt::Value& channel_id) override {
    connections_.scr_close_socket(7, true);
    if (reconnect) connections_.add_record(7, net::ConnectionKind::Obs4);
    TriggerRuns::scr_trigger_system(type, event_map, channel_id);
  }

 private:
  net::Connections& connections_;
};

TEST_F(ObsV4Receive, AnEventWhoseTriggerEndsTheConnectionStopsThere) {
  scene_list(kSceneList);
  // Empties the log of what building the caches sent, so the checks below see only requests caused
  // by the event.
  take_sent();
  ClosingTriggers closing{world.services(), connections};
  // These services share the fixture's stores and recorders and differ in the trigger runner, so
  // whatever the handler does still shows in the fixture's alerts and sent messages.
  integrations::obs::ObsServices closing_services{runtime, core, alerts, timers, connections, ws_client, closing,
                                                   world.decks, world.runs.global_variable, waiting_connection,
                                                   state, settings};
  // Without a listener for SceneItemAdded the trigger would not run and the connection would stay
  // open.
  listen_to({"SceneItemAdded"});
  integrations::obs::obs_v4_receive(closing_services, kSocket,
                                    R"({"update-type": "SceneItemAdded", "scene-name": "Intro", "item-name": "New",
                                        "item-id": 40})");
  EXPECT_EQ(record(), rt::kNoHandle);
  EXPECT_TRUE(take_sent().empty());
  // Nor does its reply side run for the record that went.
  connections.add_record(kSocket, net::ConnectionKind::Obs4);
  // The error status would raise an alert if the reply side ran, so an empty alert list shows that
  // it was skipped.
  integrations::obs::obs_v4_receive(closing_services, kSocket,
                                    R"({"update-type": "SceneItemAdded", "message-id": "z1", "status": "error"})");
  EXPECT_TRUE(alerts.texts.empty());

  // Nor does a new connection on the same socket id take them for its own.
  closing.reconnect = true;
  // The call before closed the record again, so a fresh one is needed for the handler to start at
  // all.
  connections.add_record(kSocket, net::ConnectionKind::Obs4);
  integrations::obs::obs_v4_receive(closing_services, kSocket,
                                    R"({"update-type": "SceneItemAdded", "scene-name": "Intro", "item-name": "New",
                                        "item-id": 40, "message-id": "z1", "status": "error"})");
  // A record does exist under the socket id here, so looking the id up again is not enough: the
  // handler has to notice that it is another record than the one it started with.
  EXPECT_NE(record(), rt::kNoHandle);
  EXPECT_TRUE(take_sent().empty());
  EXPECT_TRUE(alerts.texts.empty());
}

}  // namespace
}  // namespace obs_test

// What a protocol 5 connection does with each message: the traffic log,
// OBS's hello, the identification that makes the connection ready, events,
// and the messages it drops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runs/obj_active_button.h"
#include "integrations/obs/obs_fetch.h"
#include "obs_v5_event_world.h"
#include "obs_v5_world.h"

namespace obs_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Hands raw message texts to obs_v5_receive and checks what the connection does in return:
// requests sent, triggers fired, alerts shown and the stage field. The connection starts at stage
// 1, where it waits to be identified; the first "op" 2 with data moves it to stage 2 and sets off
// the version request, the trigger and the alert. The settings in state.obs_connection_data are
// matched to the connection by name and decide whether the scene list is requested too.
class ObsV5Receive : public ObsV5EventWorld {
 protected:
  ObsV5Receive() {
    state.obs_connection_data = lists.create();
    lists.add(state.obs_connection_data,
              static_cast<double>(rt::json::decode(runtime, R"({"name": "Main", "get_source_data": false})")));
    // The list holds the settings map as a number; the mark tells it that element 0 is a map
    // handle.
    lists.mark_map(state.obs_connection_data, 0);
    // Stage 1 is the state before identification. The tests of dropped messages check that it is
    // still 1, and an accepted identification raises it to 2.
    connections.set_field(kSocket, net::slot::kStage, 1);
  }
  ~ObsV5Receive() override { lists.destroy(state.obs_connection_data); }

  void receive(const std::string& text) { integrations::obs::obs_v5_receive(s, kSocket, text); }

  void get_source_data(bool on) {
    maps.set(lists.get(state.obs_connection_data, 0).handle(), "get_source_data", on);
  }
  // The requests sent, each as "<requestType> <requestId.id>".
  std::vector<std::string> requests() {
    // Reading the requests also clears the log, so each call returns what was sent since the one
    // before. That is how a second identification can be shown to send nothing.
    std::vector<std::string> sent;
    for (const test_support::SentMessage& message : connections.sent()) {
      const rt::Handle decoded = rt::json::decode(runtime, message.bytes);
      const rt::Handle d = maps.find(decoded, "d").handle();
      const rt::Handle id = maps.find(d, "requestId").handle();
      sent.push_back(maps.find(d, "requestType").to_text() + " " + maps.find(id, "id").to_text());
      // d and id are handles inside the decoded message, so their texts are taken before it is
      // freed. Freeing it keeps this helper out of the map counts some tests compare.
      maps.destroy(decoded);
    }
    connections.clear_logs();
    return sent;
  }
};

TEST_F(ObsV5Receive, WritesEveryMessageToTheTrafficLogBeforeDecodingIt) {
  settings.record_obs = true;
  // The value of since_2020 becomes the whole part of the time in the log's header; the three
  // decimals vary, hence the pattern.
  maps.set(world.runs.global_variable, "since_2020", 86400);
  receive("not json {");
  // The log takes the text only up to the zero byte, so "tail" does not show. The message before
  // it is no JSON at all and is logged all the same.
  receive(std::string(R"({"op": 8, "d": {}})") + '\0' + "tail");
  EXPECT_THAT(read("record_obs.txt"), MatchesRegex("<----86400\\.[0-9]{3}---->\r\nReceived Message:not json \\{\r\n"
                                                   "<----86400\\.[0-9]{3}---->\r\nReceived Message:\\{\"op\": 8, "
                                                   "\"d\": \\{\\}\\}\r\n"));
}

TEST_F(ObsV5Receive, AnswersTheHelloWithTheIdentificationAndNothingElse) {
  receive(R"({"op": 0, "d": {"obsWebSocketVersion": "5.1.0", "rpcVersion": 1}})");
  ASSERT_EQ(connections.sent().size(), 1u);
  EXPECT_THAT(connections.sent()[0].bytes, HasSubstr(R"("op":1)"));
  EXPECT_TRUE(triggers.fired().empty());
  // The hello is answered with "op" 1 but does not count as identified: the stage stays 1 until
  // OBS confirms with "op" 2.
  EXPECT_EQ(connections.field(kSocket, net::slot::kStage), rt::Value(1));
}

TEST_F(ObsV5Receive, TheFirstIdentifiedAsksTheVersionFiresOBSConnectedAndAlerts) {
  receive(R"({"op": 2, "d": {"negotiatedRpcVersion": 1}})");
  EXPECT_THAT(requests(), ElementsAre("GetVersion V"));
  EXPECT_EQ(connections.field(kSocket, net::slot::kStage), rt::Value(2));
  ASSERT_EQ(triggers.fired().size(), 1u);
  EXPECT_EQ(triggers.fired()[0].type, 10);
  EXPECT_THAT(triggers.fired()[0].event_json, HasSubstr(R"("type": "OBS Connected", "trigger_data": { "name": "Main")"));
  EXPECT_THAT(alerts.texts, ElementsAre("OBS Main Connected."));

  // A second one changes nothing.
  receive(R"({"op": 2, "d": {"negotiatedRpcVersion": 1}})");
  // The stage is already 2, so a repeated confirmation must not ask, fire or alert again.
  EXPECT_THAT(requests(), IsEmpty());
  EXPECT_EQ(triggers.fired().size(), 1u);
  EXPECT_EQ(alerts.texts.size(), 1u);
}

TEST_F(ObsV5Receive, AConnectionThatGetsSourceDataAlsoAsksTheSceneList) {
  get_source_data(true);
  receive(R"({"op": 2, "d": {"negotiatedRpcVersion": 1}})");
  EXPECT_THAT(requests(), ElementsAre("GetVersion V", "GetSceneList s"));
}

TEST_F(ObsV5Receive, AConnectionWithoutSettingsAsksOnlyTheVersion) {
  get_source_data(true);
  // The settings are looked up by the name "Main", which no longer matches, so the get_source_data
  // switched on above has no effect. The alert still says "Main" because that name comes from the
  // connection list.
  maps.set(lists.get(state.obs_connection_data, 0).handle(), "name", "Renamed meanwhile");
  receive(R"({"op": 2, "d": {"negotiatedRpcVersion": 1}})");
  EXPECT_THAT(requests(), ElementsAre("GetVersion V"));
  EXPECT_THAT(alerts.texts, ElementsAre("OBS Main Connected."));
}

TEST_F(ObsV5Receive, AnIdentifiedOnASocketWithoutAConnectionNameTellsNobody) {
  // The connection list is keyed by socket number as well, and that entry supplies the name.
  // Without it not even the version request goes out.
  maps.remove(state.obs_connection_list, kSocket);
  receive(R"({"op": 2, "d": {"negotiatedRpcVersion": 1}})");
  EXPECT_THAT(requests(), IsEmpty());
  EXPECT_TRUE(triggers.fired().empty());
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(ObsV5Receive, AMessageWithoutDataAlertsOnlyWhenItSaysFailed) {
  // The word is matched with its case: "failed" raises the alert, "Failed" and a message without
  // any error do not. None of the three counts as identified, although "op" is 2.
  receive(R"({"op": 2, "error": "Authentication failed"})");
  receive(R"({"op": 2, "error": "Authentication Failed"})");
  receive(R"({"op": 2})");
  EXPECT_THAT(alerts.texts,
              ElementsAre("Failed to connect to OBS, wrong password. Please check they match in DRUVO and OBS."));
  EXPECT_THAT(requests(), IsEmpty());
  EXPECT_EQ(connections.field(kSocket, net::slot::kStage), rt::Value(1));
}

TEST_F(ObsV5Receive, OtherOperationsAndBrokenTextChangeNothingAndLeakNothing) {
  const std::size_t maps_before = maps.count();
  // The "op" has to be a whole number: 2.5 is not cut down to 2, and the text "2" is not read as
  // one. A "d" or "results" of the wrong kind is dropped as well. Whatever was decoded on the way,
  // nested maps included, must be freed again, which the equal map count shows.
  for (const char* text : {R"({"op": 8, "d": {"requests": [{"a": 1}]}})", R"({"op": 1, "d": {"rpcVersion": 1}})",
                           R"({"op": 2.5, "d": {}})", R"({"op": "2", "d": {}})", R"({"op": true, "d": {}})",
                           R"({"op": 7, "d": 5})", R"({"op": 9, "d": {"results": 3}})", "not json", "[2]", ""}) {
    receive(text);
  }
  EXPECT_THAT(requests(), IsEmpty());
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_TRUE(triggers.fired().empty());
  EXPECT_EQ(connections.field(kSocket, net::slot::kStage), rt::Value(1));
  EXPECT_EQ(maps.count(), maps_before);
}

TEST_F(ObsV5Receive, AMessageForAConnectionGoneIsDroppedUnread) {
  settings.record_obs = true;
  // Recording is switched on, so the missing log file shows that the message is dropped before the
  // step that would write it.
  connections.scr_close_socket(kSocket, true);
  receive(R"({"op": 2, "d": {"negotiatedRpcVersion": 1}})");
  EXPECT_FALSE(std::filesystem::exists(home + "record_obs.txt"));
  EXPECT_TRUE(triggers.fired().empty());
}

TEST_F(ObsV5Receive, EventsReachTheEventHandler) {
  receive(R"({"op": 5, "d": {"eventType": "CurrentProgramSceneChanged", "eventData": {"sceneName": "Live"}}})");
  EXPECT_EQ(status("current_scene"), "Live");
}

TEST_F(ObsV5Receive, ACustomEventsDataOutlivesTheMessageInTheTrigger) {
  listen_to({"overlay"});
  // Counted after listen_to, so what the subscription itself keeps is not part of the comparison.
  // The event data is used in the trigger after the message was taken apart, and still no map is
  // left over at the end.
  const std::size_t maps_before = maps.count();
  receive(R"({"op": 5, "d": {"eventType": "CustomEvent", "eventData": {"realm": "overlay", "x": {"y": 1}}}})");
  ASSERT_EQ(triggers.fired().size(), 1u);
  EXPECT_EQ(triggers.fired()[0].event_json,
            R"({ "obs": "Main", "updatetype": "overlay", "trigger_data": { "realm": "overlay", "x": { "y": 1.0 }, )"
            R"("trigger_type": 9.0 } })");
  EXPECT_EQ(maps.count(), maps_before);
}

// A batch answer whose second result a waiting fetch keeps.
class ObsV5BatchReceive : public ObsV5World {
 protected:
  rt::InstanceId start_run() {
    world.add_button("b1", R"({"persistent": false})");
    const rt::InstanceId run = triggers.scr_trigger_button("b1", rt::kNoHandle, -1, false, rt::Side::Streamer);
    // The empty path asks for the whole answer, which makes the run's variable keep the result's
    // own map instead of a value taken out of it. This is the first fetch, so its id is "w0".
    integrations::obs::obs_send_fetch(
        s, {"Main", R"({"op":6,"d":{"requestType":"GetStats"}})", "", "result", static_cast<double>(run), "b1"});
    return run;
  }
  std::string result(rt::InstanceId run) {
    const rt::Handle variables = runtime.instances().find<engine::ObjActiveButton>(run)->state.local_variable;
    return maps.is_map(variables, "result") ? json_of(maps.find(variables, "result").handle()) : "<not a map>";
  }
};

TEST_F(ObsV5BatchReceive, AResultKeptByItsHandlerOutlivesTheMessageAndTheOthersGoWithIt) {
  const rt::InstanceId run = start_run();
  const std::size_t maps_before = maps.count();
  // Three results, of which just the middle one has a fetch waiting for its id. It must survive
  // when the message is freed, while "z1" and "z2" are freed with it. The four maps kept are the
  // result itself, its requestStatus, requestId and responseData; with the fetch's record gone the
  // count rises by 3.
  integrations::obs::obs_v5_receive(s, kSocket, R"({"op": 9, "d": {"requestId": "b", "results": [
    {"requestType": "GetVersion", "requestStatus": {"result": true, "code": 100}, "requestId": {"id": "z1"}},
    {"requestType": "GetStats", "requestStatus": {"result": true, "code": 100}, "requestId": {"id": "w0"},
     "responseData": {"cpuUsage": 1}},
    {"requestType": "GetVersion", "requestStatus": {"result": true, "code": 100}, "requestId": {"id": "z2"}}]}})");
  EXPECT_EQ(result(run), R"({ "requestType": "GetStats", "requestStatus": { "result": 1.0, "code": 100.0 }, )"
                         R"("requestId": { "id": "w0" }, "responseData": { "cpuUsage": 1.0 } })");
  // The kept answer's four maps stay, the fetch's record went, nothing else.
  EXPECT_EQ(maps.count(), maps_before + 4 - 1);
}

}  // namespace
}  // namespace obs_test

// The OBS commands of button runs through the program's connections: the
// requests the builders make of them on either protocol, commands with no
// request on a protocol, and a Send OBS Request whose answer reaches the
// run that waits for it.
#include <memory>
#include <string>
#include <vector>

#include "integrations/obs/obs_for_runs.h"
#include "obs_v5_world.h"

namespace obs_test {

class ObsRunCommands : public ObsV5World {
 protected:
  static constexpr double kV4Socket = 8;

  ObsRunCommands() {
    connections.add_record(kV4Socket, net::ConnectionKind::Obs4);
    maps.set(state.obs_connection_list, "Four", kV4Socket);
    maps.set(state.obs_connection_list, kV4Socket, "Four");
    state.obs_services = std::make_unique<integrations::obs::ObsServices>(s);
  }

  // Runs a button of these commands (each the inside of a command map) for
  // two frames, enough for its commands to have run.
  rt::InstanceId run(const std::string& button_id, const std::vector<std::string>& commands) {
    std::string list = "[";
    for (std::size_t i = 0; i < commands.size(); ++i)
      list += (i > 0 ? ", {\"pos\": " : "{\"pos\": ") + std::to_string(i) + ", \"ms\": 0, " + commands[i] + "}";
    world.add_button(button_id, R"({"persistent": false, "command_list": )" + list + "]}");
    const rt::InstanceId id = runs.scr_trigger_button(button_id, rt::kNoHandle, -1, false, rt::Side::Streamer);
    runtime.instances().run_frame();
    runtime.instances().run_frame();
    return id;
  }
  std::vector<std::string> sent_on(double socket) {
    std::vector<std::string> texts;
    for (const test_support::SentMessage& sent : connections.sent())
      if (sent.socket == socket) texts.push_back(sent.bytes);
    return texts;
  }

  integrations::obs::ObsForRuns obs{state};
  // Runs that reach the connections through `obs`.
  test_support::RecordingTriggers runs{[this] {
    world.obs = &obs;
    return world.services();
  }()};
};

TEST_F(ObsRunCommands, SceneSwitchGoesOutAsTheBuilderOfEachProtocolWritesIt) {
  run("b1", {R"("cmd": 43, "obsid": "Main", "b0": "Intro")", R"("cmd": 43, "obsid": "Four", "b0": "Intro")"});
  EXPECT_EQ(sent_on(kSocket),
            std::vector<std::string>{
                R"({ "op": 6, "d": { "requestType": "SetCurrentProgramScene", "requestId": { "id": "z43" }, )"
                R"("requestData": { "sceneName": "Intro" } } })"});
  EXPECT_EQ(sent_on(kV4Socket), std::vector<std::string>{
                                    R"({ "request-type": "SetCurrentScene", "message-id": "z43", "scene-name": "Intro" })"});
}

TEST_F(ObsRunCommands, ACommandWithNoRequestOnTheProtocolSendsNothing) {
  // White Card has none at all; the two Duplicate Source commands have one
  // protocol each.
  run("b1", {R"("cmd": 27, "obsid": "Main")", R"("cmd": 27, "obsid": "Four")",
             R"("cmd": 49, "obsid": "Main", "b0": "Cam", "b1": "Live", "v0": 1)",
             R"("cmd": 232, "obsid": "Four", "b0": "Live", "b1": "Cam", "b2": "Intro")"});
  EXPECT_TRUE(connections.sent().empty());
  run("b2", {R"("cmd": 49, "obsid": "Four", "b0": "Cam", "b1": "Live", "v0": 1)"});
  EXPECT_EQ(sent_requests(), std::vector<std::string>{"AddSceneItem z49"});
}

TEST_F(ObsRunCommands, AFetchIsAnsweredIntoTheVariableTheRunWaitsFor) {
  maps.set(world.runs.global_variable, "scene", R"(Cam "2")");
  const rt::InstanceId asking =
      run("b1", {R"("cmd": 65, "obsid": "Main", "b0": "{\"op\":6,\"d\":{\"requestType\":\"GetSceneItemId\",)"
                 R"(\"requestData\":{\"sourceName\":\"/$global.scene$/\"}}}", "b1": "responseData.sceneItemId", )"
                 R"("b2": "item")",
                 R"("cmd": 153, "b0": "item", "b1": "0")", R"("cmd": 15, "b0": "global.seen", "b1": "=", "b2": "item")"});
  ASSERT_EQ(sent_on(kSocket).size(), 1u);
  EXPECT_EQ(sent_on(kSocket)[0], R"({"op":6,"d":{"requestId":{"id":"w0"},"requestType":"GetSceneItemId",)"
                                 R"("requestData":{"sourceName":"Cam \"2\""}}})");
  EXPECT_EQ(state.obs_fetch_count, 1);
  ASSERT_TRUE(maps.is_map(state.fetch_obs_data, "w0"));
  EXPECT_EQ(maps.find(maps.find(state.fetch_obs_data, "w0").handle(), "id"), rt::Value(static_cast<double>(asking)));
  // The run waits for its variable, not for OBS.
  EXPECT_TRUE(maps.find(world.runs.global_variable, "seen").is_undefined());

  ok(id("w0"), R"({"sceneItemId": 12})");
  runtime.instances().run_frame();
  EXPECT_EQ(maps.find(world.runs.global_variable, "seen"), rt::Value(12.0));
  EXPECT_EQ(maps.size(state.fetch_obs_data), 0u);
}

}  // namespace obs_test

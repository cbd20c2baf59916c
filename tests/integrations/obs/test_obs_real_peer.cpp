// Against a real OBS Studio (obs-websocket 5) on loopback: the connection
// finds the protocol by itself and proves the password, and OBS carries out
// the protocol 5 requests built for it; its answers fill the source cache
// and reach a fetch's variable. Skipped where OBS Studio is not installed.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/transitions/obs_motions.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_fetch.h"
#include "integrations/obs/obs_for_runs.h"
#include "integrations/obs/obs_v5_cache.h"
#include "net/sockets/connections.h"
#include "obs_world.h"
#include "peers/real_obs.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "support/network_watcher.h"

namespace obs_real_peer_test {

using net::ConnectionKind;

using test_peers::obs_installed;
using test_peers::RealObs;
using test_peers::kNoObs;

class RealObsTest : public net_tests::NetworkTest {
 protected:
  RealObsTest() {
    // OBS answers in real time; so does the wait for its first message.
    runtime_.instances().set_clock(std::make_unique<rt::RealClock>());
    world_.dispatch.on_message = [this](double socket, std::string_view payload) { answer(socket, payload); };
  }

  // What the receive dispatcher does for a protocol 5 connection until it
  // is identified.
  void answer(double socket, std::string_view payload) {
    if (world_.connections.field(socket, net::slot::kKind).real() != static_cast<int>(ConnectionKind::Obs5)) return;
    const rt::Handle message = rt::json::decode(runtime_, payload);
    if (message == rt::kNoHandle) return;
    const double op = runtime_.maps().find(message, "op").real();
    if (op == 0) integrations::obs::scr_obs_authenticate(world_.services(), message, socket, 0);
    if (op == 2) {
      // As the receive branch marks it: from now on runs reach the connection.
      world_.connections.set_field(socket, net::slot::kStage, integrations::obs::kObsIdentifiedStage);
      identified_.push_back(socket);
    }
    runtime_.maps().destroy(message);
  }
  // Hands every chunk received on an OBS connection to the WebSocket client,
  // as the program's router does; but whatever came behind the handshake
  // reply is held back and handed over in two pieces in later frames, as
  // when OBS's hello misses the read of the reply.
  void route() {
    if (!held_.empty()) {
      parse(held_.front().first, held_.front().second);
      held_.erase(held_.begin());
    }
    for (; routed_ < watcher_->events.size(); ++routed_) {
      const net_tests::NetEvent& event = watcher_->events[routed_];
      const double socket = static_cast<double>(event.id);
      if (event.type != static_cast<int>(rt::NetworkEvent::Data)) continue;
      if (!replied_.insert(socket).second) {
        if (held_.empty())
          parse(socket, event.data);
        else
          held_.emplace_back(socket, event.data);
        continue;
      }
      const std::size_t head = event.data.find("\r\n\r\n");
      const std::size_t split = head == std::string::npos ? event.data.size() : head + 4;
      parse(socket, event.data.substr(0, split));
      const std::string rest = event.data.substr(split);
      if (rest.empty()) continue;
      held_.emplace_back(socket, rest.substr(0, rest.size() / 2));
      held_.emplace_back(socket, rest.substr(rest.size() / 2));
    }
  }
  void parse(double socket, const std::string& chunk) {
    if (world_.connections.record(socket) == rt::kNoHandle) return;
    world_.ws_client.scr_websocket_parse(socket,
                                         std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
  }
  // Protocol 5 messages go through the program's own receive branch.
  void receive_through_v5_branch() {
    world_.dispatch.on_message = [this](double socket, std::string_view payload) {
      if (world_.connections.field(socket, net::slot::kKind).real() == static_cast<int>(ConnectionKind::Obs5))
        integrations::obs::obs_v5_receive(world_.services(), socket, payload);
    };
  }
  double socket_of(const char* name) { return runtime_.maps().find(world_.state.obs_connection_list, name).real(); }
  // Connects "Studio" to the OBS with password "pw" and waits until OBS has
  // identified it; its socket, or -1.
  double identified_studio(const RealObs& obs) {
    world_.add_connection(R"({"name": "Studio", "ip": "127.0.0.1", "port": )" + std::to_string(obs.port()) +
                          R"(, "protocol_type": "Auto", "nonblocking": false, "password": "pw"})");
    connector_.scr_connect_obs("Studio");
    const bool identified = frames_until([&] {
      route();
      return !identified_.empty();
    });
    return identified ? socket_of("Studio") : -1;
  }
  std::vector<std::string> sent_on(double socket) {
    std::vector<std::string> sent;
    for (const test_support::SentMessage& m : world_.connections.sent())
      if (m.socket == socket && m.way == test_support::SentMessage::Way::WebSocketText) sent.push_back(m.bytes);
    return sent;
  }

  obs_test::ObsWorld world_{runtime_};
  integrations::obs::ObsConnections connector_{world_.services()};
  std::size_t routed_ = 0;
  std::set<double> replied_;
  std::vector<std::pair<double, std::string>> held_;
  std::vector<double> identified_;
};

TEST_F(RealObsTest, AnAutoDetectingConnectionIdentifiesWithThePassword) {
  if (!obs_installed()) GTEST_SKIP() << kNoObs;
  const RealObs obs("secret-pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";
  const int port = obs.port();

  const std::string fields = R"(", "ip": "127.0.0.1", "port": )" + std::to_string(port) +
                             R"(, "protocol_type": "Auto", "nonblocking": false, "password": ")";
  world_.add_connection(R"({"name": "Studio)" + fields + R"(secret-pw"})");
  world_.add_connection(R"({"name": "Wrong)" + fields + R"(not-the-password"})");

  connector_.scr_connect_obs("Studio");
  const double studio = socket_of("Studio");
  ASSERT_GE(studio, 0);
  ASSERT_TRUE(frames_until([&] {
    route();
    return !identified_.empty();
  })) << "OBS did not identify the connection";
  EXPECT_EQ(identified_, std::vector<double>{studio});
  EXPECT_EQ(world_.connections.field(studio, net::slot::kKind).real(), static_cast<int>(ConnectionKind::Obs5));
  // Only the Identify went out: no protocol 4 question.
  const std::vector<std::string> sent = sent_on(studio);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].rfind(R"({"op":1,"d":{"rpcVersion": 1,"authentication":")", 0), 0u) << sent[0];
  EXPECT_EQ(world_.alerts.texts, std::vector<std::string>{});

  // A wrong password: OBS closes the connection.
  connector_.scr_connect_obs("Wrong");
  const double wrong = socket_of("Wrong");
  ASSERT_GE(wrong, 0);
  EXPECT_TRUE(frames_until([&] {
    route();
    return world_.connections.record(wrong) == rt::kNoHandle;
  })) << "OBS kept a connection with a wrong password";
  EXPECT_EQ(identified_, std::vector<double>{studio});
}

// The answers OBS sent on the socket so far (op 7 and op 9), decoded.
std::vector<rt::Value> answers_on(const obs_test::ObsWorld& world, double socket) {
  std::vector<rt::Value> answers;
  for (const auto& [from, payload] : world.dispatch.received) {
    const std::optional<rt::Value> message = rt::json::decode_value(payload);
    if (from != socket || !message || !message->is_struct()) continue;
    const double op = message->struct_ref()->get("op").real();
    if (op == 7 || op == 9) answers.push_back(message->struct_ref()->get("d"));
  }
  return answers;
}

TEST_F(RealObsTest, ProtocolFiveRequestsAndItemBatchesAreCarriedOut) {
  if (!obs_installed()) GTEST_SKIP() << kNoObs;
  const RealObs obs("pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";
  const double studio = identified_studio(obs);
  ASSERT_GE(studio, 0) << "OBS did not identify the connection";
  const auto request = [&](std::vector<rt::Value> args) {
    integrations::obs::obs_send_text(world_.services(), studio,
                                     integrations::obs::OBSws5_protocol(world_.services(), args));
  };
  const auto answers_until = [&](std::size_t count) {
    EXPECT_TRUE(frames_until([&] {
      route();
      return answers_on(world_, studio).size() >= count;
    })) << "OBS did not answer every request";
    return answers_on(world_, studio);
  };
  const auto succeeded = [](const rt::Value& answer) {
    return answer.struct_ref()->get("requestStatus").struct_ref()->get("result").truthy();
  };

  // The hidden box is shown by name; the background, in the current scene
  // (no scene given), is scaled; its text gets settings from JSON text.
  const rt::Handle status = net::obs_connection_status(runtime_, world_.global_variable, "Studio");
  runtime_.maps().set(status, "current_scene", "Scene A");
  request({studio, "SetSceneItemEnabled", "z30", "Scene B", "Overlay Box", 1});
  request({studio, "scale", "z38", "", "Red Background", 2, 0.5});
  request({"", "SetInputSettings", "z1", "Title Text", R"({"text": "druvo", "outline": true})"});
  std::vector<rt::Value> answers = answers_until(3);
  for (const rt::Value& answer : answers) {
    const rt::Value results = answer.struct_ref()->get("results");
    for (const rt::Value& result : results.is_array() ? *results.array_ref() : std::vector<rt::Value>{answer})
      EXPECT_TRUE(succeeded(result)) << rt::json::encode_value(result);
  }

  // The item queries carry the item in their id, and OBS hands it back.
  request({"", "GetSceneItemEnabled", "e", "Scene B", 3, "Overlay Box"});
  request({"", "GetSceneItemTransform", "t", "Scene A", 1, "Red Background"});
  answers = answers_until(5);
  ASSERT_EQ(answers.size(), 5u);
  // OBS may answer the two in either order; each is found by its id.
  const auto answer_to = [&](const char* name) -> const rt::Struct* {
    for (std::size_t i = 3; i < answers.size(); ++i) {
      const rt::Value id = answers[i].struct_ref()->get("requestId");
      if (id.is_struct() && id.struct_ref()->get("id") == rt::Value(name)) return answers[i].struct_ref().get();
    }
    return nullptr;
  };
  const rt::Struct* enabled = answer_to("e");
  const rt::Struct* moved = answer_to("t");
  ASSERT_NE(enabled, nullptr);
  ASSERT_NE(moved, nullptr);
  const rt::Struct& id = *enabled->get("requestId").struct_ref();
  EXPECT_EQ(id.get("scene"), rt::Value("Scene B"));
  EXPECT_EQ(id.get("sourceid").real(), 3);
  EXPECT_EQ(id.get("source"), rt::Value("Overlay Box"));
  EXPECT_TRUE(enabled->get("responseData").struct_ref()->get("sceneItemEnabled").truthy());
  const rt::Value transform = moved->get("responseData").struct_ref()->get("sceneItemTransform");
  ASSERT_TRUE(transform.is_struct());
  EXPECT_DOUBLE_EQ(transform.struct_ref()->get("scaleX").real(), 2);
  EXPECT_DOUBLE_EQ(transform.struct_ref()->get("scaleY").real(), 0.5);
  EXPECT_EQ(world_.alerts.texts, std::vector<std::string>{});
}

// The motions' last requests, through the program's own RunObs: OBS takes
// them, and an axis or side whose start was left empty keeps its value.
TEST_F(RealObsTest, MotionRequestsAreCarriedOutAndUnsetValuesKept) {
  if (!obs_installed()) GTEST_SKIP() << kNoObs;
  const RealObs obs("pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";
  const double studio = identified_studio(obs);
  ASSERT_GE(studio, 0) << "OBS did not identify the connection";
  world_.state.obs_services = std::make_unique<integrations::obs::ObsServices>(world_.services());
  integrations::obs::ObsForRuns for_runs(world_.state);
  ASSERT_EQ(for_runs.socket("Studio"), studio);

  // Each lasts 0 ms, so its one pass sends the end values.
  std::vector<rt::Array> motions{
      {"Studio", 23, "Scene B", "Overlay Box", 111111, 500, 0, 140, 0, 0, 0, 111112.13, 501.13},
      {"Studio", 38, "Scene B", "Overlay Box", 1, 111111, 0.5, 0, 0, 0, 0},
      {"Studio", 41, "Scene B", "# 3", 0, 400, 0, 0, 0},
      {"Studio", 145, "Scene B", "Overlay Box", 100000, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0},
      {"Studio", 39, "Music", -120, 114, 0, 0, 0, 0, true},
  };
  // One at a time: OBS runs batches on worker threads, and two that change
  // one item at once may undo each other's change.
  std::vector<rt::Value> answers;
  const auto answered = [&](std::size_t count) {
    return frames_until([&] {
      route();
      answers = answers_on(world_, studio);
      return answers.size() >= count;
    });
  };
  for (rt::Array& motion : motions) {
    EXPECT_TRUE(engine::obs_motion::advance(for_runs, studio, motion, 1000)) << motion[1].real();
    ASSERT_TRUE(answered(answers.size() + 1)) << "OBS did not answer motion " << motion[1].real();
  }
  const auto request = [&](std::vector<rt::Value> args) {
    integrations::obs::obs_send_text(world_.services(), studio,
                                     integrations::obs::OBSws5_protocol(world_.services(), args));
  };
  request({"", "GetSceneItemTransform", "t", "Scene B", 3, "Overlay Box"});
  request({"", "GetInputVolume", "v", "Music"});
  ASSERT_TRUE(answered(motions.size() + 2)) << "OBS did not answer every request";
  // Answers come in any order; a batch answers with its results.
  const auto answer_to = [&](const char* type) {
    for (const rt::Value& answer : answers)
      if (answer.struct_ref()->get("requestType") == rt::Value(type)) return answer.struct_ref()->get("responseData");
    return rt::Value();
  };
  for (const rt::Value& answer : answers) {
    const rt::Value results = answer.struct_ref()->get("results");
    for (const rt::Value& result : results.is_array() ? *results.array_ref() : std::vector<rt::Value>{answer})
      EXPECT_TRUE(result.struct_ref()->get("requestStatus").struct_ref()->get("result").truthy())
          << rt::json::encode_value(result);
  }
  const rt::Value data = answer_to("GetSceneItemTransform");
  ASSERT_TRUE(data.is_struct()) << "no item transform";
  const rt::Struct& item = *data.struct_ref()->get("sceneItemTransform").struct_ref();
  EXPECT_DOUBLE_EQ(item.get("positionX").real(), 900);
  EXPECT_DOUBLE_EQ(item.get("positionY").real(), 640);
  EXPECT_DOUBLE_EQ(item.get("scaleX").real(), 1.5);
  EXPECT_DOUBLE_EQ(item.get("scaleY").real(), 1);
  EXPECT_DOUBLE_EQ(item.get("rotation").real(), 40);
  EXPECT_DOUBLE_EQ(item.get("cropLeft").real(), 0);
  EXPECT_DOUBLE_EQ(item.get("cropTop").real(), 12);
  const rt::Value volume = answer_to("GetInputVolume");
  ASSERT_TRUE(volume.is_struct()) << "no input volume";
  EXPECT_NEAR(volume.struct_ref()->get("inputVolumeDb").real(), -6, 0.01);
  EXPECT_EQ(world_.alerts.texts, std::vector<std::string>{});
}

TEST_F(RealObsTest, AProtocolFiveConnectionComesUpFillsItsCacheAndFollowsTheProgramScene) {
  if (!obs_installed()) GTEST_SKIP() << kNoObs;
  const RealObs obs("pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";
  const int port = obs.port();
  receive_through_v5_branch();
  rt::MapStore& maps = runtime_.maps();
  world_.run_world.decks.obs_trigger_list = maps.create();
  maps.set(world_.run_world.decks.obs_trigger_list, "CurrentProgramSceneChanged", true);
  const std::string fields = R"(", "ip": "127.0.0.1", "port": )" + std::to_string(port) +
                             R"(, "protocol_type": "Auto", "nonblocking": false, "get_source_data": true, "password": ")";
  world_.add_connection(R"({"name": "Studio)" + fields + R"(pw"})");
  world_.add_connection(R"({"name": "Wrong)" + fields + R"(not-the-password"})");

  connector_.scr_connect_obs("Studio");
  const double studio = socket_of("Studio");
  const auto scenes = [&] {
    return integrations::obs::obs_v5_cache(world_.services(), world_.connections.record(studio)).scenes;
  };
  ASSERT_TRUE(frames_until([&] {
    route();
    return scenes() != rt::kNoHandle && !world_.status_of("Studio", "obs_studio_version").is_undefined();
  })) << "the connection did not come up with its version and scene list";
  EXPECT_EQ(world_.connections.field(studio, net::slot::kStage), rt::Value(2));
  EXPECT_TRUE(maps.is_map(scenes(), "Scene A"));
  EXPECT_TRUE(maps.is_map(scenes(), "Scene B"));
  EXPECT_NE(std::find(world_.alerts.texts.begin(), world_.alerts.texts.end(), "OBS Studio Connected."),
            world_.alerts.texts.end());

  // OBS tells the program scene change as an event: the status map follows
  // and the OBS trigger fires.
  const rt::Value before = world_.status_of("Studio", "current_scene");
  const char* next = before == rt::Value("Scene B") ? "Scene A" : "Scene B";
  integrations::obs::obs_send_text(
      world_.services(), studio,
      integrations::obs::OBSws5_protocol(world_.services(), std::vector<rt::Value>{studio, "SetCurrentProgramScene",
                                                                                   "z1", next}));
  ASSERT_TRUE(frames_until([&] {
    route();
    return world_.status_of("Studio", "current_scene") == rt::Value(next);
  })) << "the program scene change did not arrive";
  EXPECT_EQ(world_.status_of("Studio", "previous_scene"), before);
  ASSERT_FALSE(world_.triggers.fired().empty());
  EXPECT_NE(world_.triggers.fired().back().event_json.find(R"("updatetype": "CurrentProgramSceneChanged")"),
            std::string::npos);

  // A wrong password: OBS closes with 4009, and the connection is not
  // tried again.
  connector_.scr_connect_obs("Wrong");
  const double wrong = socket_of("Wrong");
  ASSERT_TRUE(frames_until([&] {
    route();
    return world_.connections.record(wrong) == rt::kNoHandle;
  })) << "OBS kept a connection with a wrong password";
  ASSERT_FALSE(world_.connections.closed().empty());
  EXPECT_EQ(world_.connections.closed().back().socket, wrong);
  EXPECT_TRUE(world_.connections.closed().back().no_reconnect);
}

TEST_F(RealObsTest, ProtocolFiveDiscoveryFillsItemsAndAFetchFindsItsVariable) {
  if (!obs_installed()) GTEST_SKIP() << kNoObs;
  const RealObs obs("pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";
  const int port = obs.port();
  receive_through_v5_branch();
  rt::MapStore& maps = runtime_.maps();
  world_.state.fetch_obs_data = maps.create();
  integrations::obs::obs_expire_fetches_on_close(world_.services());
  world_.add_connection(R"({"name": "Studio", "ip": "127.0.0.1", "port": )" + std::to_string(port) +
                        R"(, "protocol_type": "OBSws5", "nonblocking": false, "get_source_data": true,)"
                        R"( "password": "pw"})");
  connector_.scr_connect_obs("Studio");
  const double studio = socket_of("Studio");
  const auto item = [&](const char* scene, double id, const char* key) {
    const integrations::obs::ObsV5Cache cache = integrations::obs::obs_v5_cache(world_.services(),
                                                                                world_.connections.record(studio));
    const rt::Handle record = integrations::obs::obs_v5_item(world_.services(), cache.scenes, scene, id);
    return record == rt::kNoHandle ? rt::Value("<no item>") : maps.find(record, key);
  };
  // The hidden box of Scene B and a shown item of Scene A: enabled state and
  // position come from their own answers, after the item lists made the
  // records; answers arrive in any order.
  ASSERT_TRUE(frames_until([&] {
    route();
    // Before its answer, "visible" is the number 0.
    return item("Scene B", 3, "y") == rt::Value(500) && item("Scene A", 2, "visible") == rt::Value(true);
  })) << "discovery did not fill the items";
  EXPECT_EQ(item("Scene B", 3, "visible"), rt::Value(false));
  EXPECT_EQ(item("Scene A", 2, "visible"), rt::Value(true));
  EXPECT_EQ(item("Scene B", 3, "x"), rt::Value(900));
  EXPECT_EQ(item("Scene B", 3, "name"), rt::Value("Overlay Box"));

  // A fetch that no run waits for lands in a global variable.
  integrations::obs::obs_send_fetch(world_.services(),
                                    {"Studio", R"({"op":6,"d":{"requestType":"GetVersion"}})",
                                     "responseData.rpcVersion", "global.rpc", -1, "nobody"});
  ASSERT_TRUE(frames_until([&] {
    route();
    return maps.has(world_.global_variable, "rpc");
  })) << "the fetch's answer did not arrive";
  EXPECT_EQ(maps.find(world_.global_variable, "rpc"), rt::Value(1));

  // One still waiting when the connection ends is forgotten.
  integrations::obs::obs_send_fetch(world_.services(),
                                    {"Studio", R"({"op":6,"d":{"requestType":"GetStats"}})", "", "global.stats", -1,
                                     "nobody"});
  EXPECT_EQ(maps.size(world_.state.fetch_obs_data), 1u);
  world_.connections.scr_close_socket(studio, true);
  EXPECT_EQ(maps.size(world_.state.fetch_obs_data), 0u);
  maps.destroy(world_.state.fetch_obs_data);
}

// OBS on Linux captures audio through PulseAudio inputs: discovery asks for
// their volume and mute state as it does for the Windows audio inputs. The
// input is made, turned down and muted before the discovering connection
// exists, so only discovery's own questions can bring these values.
TEST_F(RealObsTest, ProtocolFiveDiscoveryAsksALinuxAudioInputForItsVolumeAndMute) {
  if (!obs_installed()) GTEST_SKIP() << kNoObs;
  const RealObs obs("pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";
  const double setup = identified_studio(obs);
  ASSERT_GE(setup, 0) << "OBS did not identify the connection";
  for (const char* request :
       {R"({"op":6,"d":{"requestType":"CreateInput","requestId":"c","requestData":{"sceneName":"Scene A",)"
        R"("inputName":"Desk Mic","inputKind":"pulse_input_capture","inputSettings":{}}}})",
        R"({"op":6,"d":{"requestType":"SetInputVolume","requestId":"v","requestData":{"inputName":"Desk Mic",)"
        R"("inputVolumeMul":0.25}}})",
        R"({"op":6,"d":{"requestType":"SetInputMute","requestId":"m","requestData":{"inputName":"Desk Mic",)"
        R"("inputMuted":true}}})"}) {
    const std::size_t before = answers_on(world_, setup).size();
    integrations::obs::obs_send_text(world_.services(), setup, request);
    ASSERT_TRUE(frames_until([&] {
      route();
      return answers_on(world_, setup).size() > before;
    })) << "OBS did not answer " << request;
    const rt::Value answer = answers_on(world_, setup).back();
    ASSERT_TRUE(answer.struct_ref()->get("requestStatus").struct_ref()->get("result").truthy())
        << rt::json::encode_value(answer);
  }

  receive_through_v5_branch();
  world_.add_connection(R"({"name": "Mixer", "ip": "127.0.0.1", "port": )" + std::to_string(obs.port()) +
                        R"(, "protocol_type": "OBSws5", "nonblocking": false, "get_source_data": true,)"
                        R"( "password": "pw"})");
  connector_.scr_connect_obs("Mixer");
  const double mixer = socket_of("Mixer");
  rt::MapStore& maps = runtime_.maps();
  const auto mic = [&](std::string_view key) {
    const integrations::obs::ObsV5Cache cache =
        integrations::obs::obs_v5_cache(world_.services(), world_.connections.record(mixer));
    if (!cache.present()) return rt::Value();
    const rt::Handle source = integrations::obs::obs_v5_source(world_.services(), cache.sources, "Desk Mic");
    return source == rt::kNoHandle ? rt::Value() : maps.find(source, key);
  };
  ASSERT_TRUE(frames_until([&] {
    route();
    return mic(integrations::obs::obs_v5_keys::kVolume) == rt::Value(0.25) &&
           mic(integrations::obs::obs_v5_keys::kMuted) == rt::Value(true);
  })) << "discovery left the microphone at volume " << mic(integrations::obs::obs_v5_keys::kVolume).to_text()
      << ", muted " << mic(integrations::obs::obs_v5_keys::kMuted).to_text();
  EXPECT_EQ(world_.alerts.texts.end(), std::find_if(world_.alerts.texts.begin(), world_.alerts.texts.end(),
                                                    [](const std::string& alert) {
                                                      return alert.find("error") != std::string::npos;
                                                    }));
}

}  // namespace obs_real_peer_test

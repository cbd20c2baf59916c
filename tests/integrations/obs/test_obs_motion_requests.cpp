// OBS motions as they reach the connection: a run's end step, the program's
// own RunObs and the request builders, with the text each frame sends.
#include <memory>
#include <string>
#include <vector>

#include "engine/runs/obj_active_button.h"
#include "engine/transitions/transition_engine.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_for_runs.h"
#include "net/sockets/connections.h"
#include "obs_world.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"

namespace {

using rt::Value;

// Empty handlers, so the run does nothing in its own steps and a test decides when an end step
// happens by calling the engine itself.
struct NoHandlers final : engine::RunHandlers {
  void run_step(engine::ObjActiveButton&) override {}
  void run_end_step(engine::ObjActiveButton&) override {}
  void run_ended(engine::ObjActiveButton&) override {}
};

class ObsMotionRequests : public ::testing::Test {
 protected:
  // Serves as a key for the listed connection and its record; no connect is made for it here.
  static constexpr double kSocket = 5;

  ObsMotionRequests() {
    auto manual = std::make_unique<rt::ManualClock>();
    // The plain pointer is taken before the move below gives the clock away; the tests advance
    // time through it.
    clock_ = manual.get();
    runtime_.instances().set_clock(std::move(manual));
    clock_->advance_ms(1000);
    world_.add_connection(R"({"name": "OBS"})");
    // Listed both ways, name to socket and socket to name, as a finished connect leaves it.
    runtime_.maps().set(world_.state.obs_connection_list, "OBS", kSocket);
    runtime_.maps().set(world_.state.obs_connection_list, kSocket, "OBS");
    // for_runs_ was built from this state before the constructor body ran; the services are filled
    // in here, ahead of the first end step.
    world_.state.obs_services = std::make_unique<integrations::obs::ObsServices>(world_.services());
    run_ = &runtime_.instances().create<engine::ObjActiveButton>(handlers_);
    add({0, 137, 1e15});  // a long Overtime keeps the run between motions
  }
  // An open connection: OBS 5 has identified the program on it.
  void open(net::ConnectionKind kind) {
    // The record comes first, since the stage is a field on it. The constructor only lists the
    // connection, so each test calls this before its first end step.
    world_.connections.add_record(kSocket, kind);
    world_.connections.set_field(kSocket, net::slot::kStage, integrations::obs::kObsIdentifiedStage);
  }
  double now() { return static_cast<double>(runtime_.instances().current_time()); }
  // A motion is one array whose values are told apart by position, so their order matters.
  void add(rt::Array entry) { runtime_.lists().add(run_->state.transition_list, Value::array(std::move(entry))); }
  // The end step `ms` after the last one; the texts it sent.
  std::vector<std::string> end_step_after(std::int64_t ms) {
    // Time moves before the step so that the motion is computed at the new time, and the logs are
    // emptied so that the result holds this step's messages alone.
    clock_->advance_ms(ms);
    world_.connections.clear_logs();
    engine_.end_step(*run_);
    std::vector<std::string> texts;
    for (const test_support::SentMessage& m : world_.connections.sent())
      if (m.way == test_support::SentMessage::Way::WebSocketText) texts.push_back(m.bytes);
    return texts;
  }

  NoHandlers handlers_;  // outlives the runtime, whose end ends the run
  rt::Runtime runtime_;
  rt::ManualClock* clock_ = nullptr;
  obs_test::ObsWorld world_{runtime_};
  integrations::obs::ObsForRuns for_runs_{world_.state};
  // Built from runtime_, world_ and for_runs_, so it must stay declared below them.
  engine::TransitionEngine engine_{runtime_, world_.run_world.input, &for_runs_};
  engine::ObjActiveButton* run_ = nullptr;
};

TEST_F(ObsMotionRequests, AProtocol4VolumeInDecibelsSaysSoInEveryFrame) {
  open(net::ConnectionKind::Obs4);
  // Starts at -20 and changes by 15 over 1000 ms: the step at 0 ms sends -20, and the one at 1000
  // ms sends -20 + 15 = -5.
  add({"OBS", 39, "Mic", -20, 15, now(), 1000, 0, 0, true});
  EXPECT_EQ(
      end_step_after(0),
      std::vector<std::string>{
          R"({ "request-type": "SetVolume", "message-id": "z39", "source": "Mic", "volume": -20.0, "useDecibel": true })"});
  EXPECT_EQ(
      end_step_after(1000),
      std::vector<std::string>{
          R"({ "request-type": "SetVolume", "message-id": "z39", "source": "Mic", "volume": -5.0, "useDecibel": true })"});
  EXPECT_TRUE(world_.alerts.texts.empty());
}

// Source Position with its X start left empty, from y 10 to 20, on item 3.
TEST_F(ObsMotionRequests, AnUnsetAxisNeverReachesProtocol4) {
  open(net::ConnectionKind::Obs4);
  // Y starts at 10 and gains 10 over 100 ms, so the two steps send 10 and 20. The position object
  // must hold no x in either, and "# 3" goes out as the numeric id 3.
  add({"OBS", 23, "Main", "# 3", 111111, 10, 0, 10, now(), 100, 0, 111112.13, 11.13});
  EXPECT_EQ(
      end_step_after(0),
      std::vector<std::string>{
          R"({ "request-type": "SetSceneItemProperties", "message-id": "z23", "scene-name": "Main", "item": { "id": 3.0 }, "position": { "y": 10.0 } })"});
  EXPECT_EQ(
      end_step_after(100),
      std::vector<std::string>{
          R"({ "request-type": "SetSceneItemProperties", "message-id": "z23", "scene-name": "Main", "item": { "id": 3.0 }, "position": { "y": 20.0 } })"});
}

TEST_F(ObsMotionRequests, AnUnsetAxisNeverReachesProtocol5) {
  open(net::ConnectionKind::Obs5);
  // The same motion as for protocol 4, but the axis is now positionY inside sceneItemTransform.
  // Exactly one text is expected, so "# 3" must give sceneItemId directly, with no lookup request
  // sent first.
  add({"OBS", 23, "Main", "# 3", 111111, 10, 0, 10, now(), 100, 0, 111112.13, 11.13});
  EXPECT_EQ(
      end_step_after(0),
      std::vector<std::string>{
          R"({ "op": 6, "d": { "requestType": "SetSceneItemTransform", "requestId": { "id": "z23" }, "requestData": { "sceneName": "Main", "sceneItemTransform": { "positionY": 10.0 }, "sceneItemId": 3.0 } } })"});
}

}  // namespace

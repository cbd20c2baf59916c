// The whole program and OBS speaking protocol 5 on loopback: the fake OBS
// for how fast an outside event turns into a request, and the real OBS
// Studio for a session end to end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "app/subsystems.h"
#include "peers/obs_v5_peer.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;
using test_support::start_with_obs;
using test_support::step_until;

// Waits up to two seconds of real time, stepping no frame.
bool arrives_without_frames(const std::function<bool()>& done) {
  for (int i = 0; i < 400 && !done(); ++i) usleep(5000);
  return done();
}

TEST(ObsV5Program, AnOutsideEventBecomesAnObsRequestWithinOneFrame) {
  test_peers::ObsV5World world;
  world.password = "stream-pw";
  world.scenes = {{"Scene A", {}}, {"Scene B", {}}};
  world.current_scene = "Scene A";
  test_peers::ObsV5Peer peer(world);

  ProgramHarness harness("app/obs_latency");
  ASSERT_TRUE(start_with_obs(harness));
  test_support::connect_obs(harness, peer.port(), "stream-pw", "OBSws5");
  ASSERT_TRUE(step_until(harness, [&] { return peer.count_of("GetSpecialInputs") == 1; }))
      << ::testing::PrintToString(peer.messages());
  harness.step_frames(3);

  // Another client of OBS broadcasts the event the button listens to.
  peer.push_event("CustomEvent", R"({"realm":"go-live"})");
  ASSERT_TRUE(step_until(harness, [&] { return !harness.triggers().started().empty(); }));
  EXPECT_EQ(harness.triggers().started()[0].button_id, rt::Value("to-scene-b"));
  // The run steps in the next frame, and its request leaves in that frame.
  harness.step_frames(1);
  EXPECT_TRUE(arrives_without_frames([&] { return peer.count_of("SetCurrentProgramScene") == 1; }))
      << ::testing::PrintToString(peer.request_types());
  EXPECT_EQ(peer.current_scene(), "Scene B");
}

}  // namespace

// Which run's request an OBS event answers: the one that asked for what the
// event tells, by its type and the names and values it carries, the oldest
// first, each request's event once, and only for a while.
#include <gtest/gtest.h>

#include <string>

#include "integrations/obs/obs_caused_events.h"
#include "integrations/obs/obs_v5_requests.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using integrations::obs::ObsCausedEvents;
using integrations::obs::obs_v5_struct;
using rt::Side;

constexpr double kSocket = 3;

rt::Value request(const std::string& type, rt::Value data) {
  return obs_v5_struct({{"requestType", type}, {"requestData", std::move(data)}});
}
rt::Value single(rt::Value request) { return obs_v5_struct({{"op", rt::Value::int64(6)}, {"d", std::move(request)}}); }

class ObsCausedEventsTest : public ::testing::Test {
 protected:
  // An event of this type with these members in its data.
  Side told(const std::string& type, const std::string& key, rt::Value value, double now = 0,
            const std::string& other_key = {}, rt::Value other = {}) {
    rt::MapStore& maps = runtime.maps();
    const rt::Handle data = maps.create();
    maps.set(data, key, std::move(value));
    if (!other_key.empty()) maps.set(data, other_key, std::move(other));
    const Side side = caused.side_of(kSocket, type, maps, data, now);
    maps.destroy(data);
    return side;
  }
  void switched(const std::string& scene, Side side, double now = 0) {
    caused.sent(kSocket, single(request("SetCurrentProgramScene", obs_v5_struct({{"sceneName", scene}}))), side, now);
  }

  rt::Runtime runtime;
  ObsCausedEvents caused;
};

TEST_F(ObsCausedEventsTest, AnEventTakesTheSideOfTheOldestRequestItAnswersOnce) {
  switched("Scene B", Side::Stranger);
  switched("Scene C", Side::Streamer);
  switched("Scene B", Side::Streamer);
  EXPECT_EQ(told("CurrentProgramSceneChanged", "sceneName", "Scene C"), Side::Streamer);
  EXPECT_EQ(told("CurrentProgramSceneChanged", "sceneName", "Scene B"), Side::Stranger);
  EXPECT_EQ(told("CurrentProgramSceneChanged", "sceneName", "Scene B"), Side::Streamer);
  // Every wait taken: the next telling is nobody's request.
  EXPECT_EQ(told("CurrentProgramSceneChanged", "sceneName", "Scene B"), Side::Event);
  EXPECT_EQ(told("CurrentProgramSceneChanged", "sceneName", "Scene D"), Side::Event);
  // The transition the switch ran is the switch's too.
  EXPECT_EQ(told("SceneTransitionStarted", "transitionName", "Fade"), Side::Stranger);
}

TEST_F(ObsCausedEventsTest, AnItemShownInABatchIsMatchedByWhatTheBatchNames) {
  const rt::Value lookup = request("GetSceneItemId", obs_v5_struct({{"sceneName", "Scene B"}, {"sourceName", "Cam"}}));
  const rt::Value show =
      request("SetSceneItemEnabled", obs_v5_struct({{"sceneName", "Scene B"}, {"sceneItemEnabled", true}}));
  caused.sent(kSocket,
              obs_v5_struct({{"op", rt::Value::int64(8)},
                             {"d", obs_v5_struct({{"requests", rt::Value::array({lookup, show})}})}}),
              Side::Stranger, 0);
  EXPECT_EQ(told("SceneItemEnableStateChanged", "sceneName", "Scene A", 0, "sceneItemEnabled", true), Side::Event);
  EXPECT_EQ(told("SceneItemEnableStateChanged", "sceneName", "Scene B", 0, "sceneItemEnabled", false), Side::Event);
  // Any item of the scene: the batch learns the item's id only inside OBS.
  EXPECT_EQ(told("SceneItemEnableStateChanged", "sceneName", "Scene B", 0, "sceneItemEnabled", true), Side::Stranger);
}

TEST_F(ObsCausedEventsTest, AWaitLastsItsLifetimeAndTheOldestGoFirstPastTheBound) {
  switched("Scene B", Side::Stranger, 0);
  EXPECT_EQ(told("CurrentProgramSceneChanged", "sceneName", "Scene B", ObsCausedEvents::kLifetimeMs), Side::Event);
  EXPECT_EQ(caused.awaited(kSocket), 0u);
  // Each switch awaits four events.
  const std::size_t switches = ObsCausedEvents::kMostAwaited / 4;
  switched("Scene old", Side::Stranger);
  for (std::size_t i = 0; i < switches; ++i) switched("Scene B", Side::Streamer);
  EXPECT_EQ(caused.awaited(kSocket), ObsCausedEvents::kMostAwaited);
  EXPECT_EQ(told("CurrentProgramSceneChanged", "sceneName", "Scene old"), Side::Event);
  // What an event's run asks for awaits nothing: its events are events' anyway.
  ObsCausedEvents fresh;
  fresh.sent(kSocket, single(request("StartRecord", rt::Value::structure())), Side::Event, 0);
  EXPECT_EQ(fresh.awaited(kSocket), 0u);
}

}  // namespace

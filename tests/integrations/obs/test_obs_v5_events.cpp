// Protocol 5 events: the OBS trigger, the program scene in the status map,
// and the scenes and inputs of the caches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "obs_v5_event_world.h"

namespace obs_test {
namespace {

using ::testing::HasSubstr;

using ObsV5Events = ObsV5EventWorld;

// Sends protocol 5 events and checks their effects on the status map, the fired triggers and the
// cache tables. A trigger fires only for an event type, or a custom event's realm, that is
// listened to, and it fires before the caches are touched. The status map follows program scene
// changes even when no tables are installed, whereas the scene and input steps need them and never
// create them.
TEST_F(ObsV5Events, ProgramSceneChangesMoveTheCurrentSceneToThePrevious) {
  event("CurrentProgramSceneChanged", R"({"sceneName": "A"})");
  event("CurrentProgramSceneChanged", R"({"sceneName": "B"})");
  EXPECT_EQ(status("previous_scene"), "A");
  EXPECT_EQ(status("current_scene"), "B");
  // The names are not compared, so a repeated event still moves the current scene over and both
  // end up as B.
  event("CurrentProgramSceneChanged", R"({"sceneName": "B"})");
  EXPECT_EQ(status("previous_scene"), "B");
}

TEST_F(ObsV5Events, FiresTheObsTriggerWithACopyOnlyForEventsListenedTo) {
  // The volume event is left out of the list, so three events give two triggers.
  listen_to({"InputMuteStateChanged", "ExitStarted"});
  make_caches();
  add_source("Mic");
  event("InputVolumeChanged", R"({"inputName": "Mic", "inputVolumeMul": 1, "inputVolumeDb": 0})");
  event("InputMuteStateChanged", R"({"inputName": "Mic", "inputMuted": true})");
  event_d(R"({"eventType": "ExitStarted", "eventIntent": 1})");
  ASSERT_EQ(triggers.fired().size(), 2u);
  EXPECT_EQ(triggers.fired()[0].type, 9);
  // The type number is added inside trigger_data, which is why that map has to be a copy of the
  // event's data.
  EXPECT_EQ(triggers.fired()[0].event_json,
            R"({ "obs": "Main", "updatetype": "InputMuteStateChanged", "trigger_data": { "inputName": "Mic", )"
            R"("inputMuted": 1.0, "trigger_type": 9.0 } })");
  // An event without data fires with an empty map.
  EXPECT_EQ(triggers.fired()[1].event_json,
            R"({ "obs": "Main", "updatetype": "ExitStarted", "trigger_data": { "trigger_type": 9.0 } })");
  // The cache saw the event data unchanged by the trigger (the decoder
  // reads JSON booleans as numbers).
  EXPECT_THAT(source("Mic"), HasSubstr(R"("muted": 1.0)"));
}

TEST_F(ObsV5Events, CustomEventsFireUnderTheirRealmOnlyWithOne) {
  // CustomEvent itself is listened to, and still neither a missing realm nor the unlisted realm
  // overlay fires: only the realm's name counts.
  listen_to({"CustomEvent", "other"});
  event("CustomEvent", R"({"x": 1})");
  event("CustomEvent", R"({"realm": "overlay", "x": 1})");
  EXPECT_TRUE(triggers.fired().empty());
  event("CustomEvent", R"({"realm": "other", "x": 2})");
  ASSERT_EQ(triggers.fired().size(), 1u);
  EXPECT_THAT(triggers.fired()[0].event_json, HasSubstr(R"("updatetype": "other", "trigger_data": { "realm": "other")"));
}

TEST_F(ObsV5Events, VolumeAndMuteChangeOnlyCachedInputs) {
  // Sent before there are any tables, this one must simply be dropped.
  event("InputVolumeChanged", R"({"inputName": "Mic", "inputVolumeMul": 0.25, "inputVolumeDb": -12})");
  make_caches();
  add_source("Mic");
  event("InputVolumeChanged", R"({"inputName": "Mic", "inputVolumeMul": 0.25, "inputVolumeDb": -12})");
  event("InputMuteStateChanged", R"({"inputName": "Mic", "inputMuted": true})");
  event("InputMuteStateChanged", R"({"inputName": "Desk", "inputMuted": true})");
  EXPECT_THAT(source("Mic"), HasSubstr(R"("volume": 0.25, "db": -12.0, "muted": 1.0)"));
  // An empty text means there is no record, so an event about an unknown input does not create
  // one.
  EXPECT_EQ(source("Desk"), "");
}

TEST_F(ObsV5Events, CreatedScenesGroupsAndInputsGetFreshEntries) {
  make_caches();
  event("SceneCreated", R"({"sceneName": "Intro", "sceneUuid": "u", "isGroup": false})");
  event("SceneCreated", R"({"sceneName": "Box", "isGroup": true})");
  event("InputCreated", R"({"inputName": "Cam", "inputKind": "v4l2_input", "inputSettings": {}})");
  EXPECT_EQ(source("Intro"), R"({ "filters": [ ], "scene": true, "group": false, "name": "Intro", "volume": 1.0, )"
                             R"("db": 0.0, "muted": false, "specialsource": false })");
  EXPECT_THAT(source("Box"), HasSubstr(R"("scene": false, "group": true)"));
  EXPECT_EQ(keys("Box"), "");
  // A group is marked as not a scene in its source record but still gets an entry in the scene
  // table, because it holds items of its own. A plain input such as Cam gets a source record only.
  EXPECT_NE(scene("Box"), rt::kNoHandle);
  EXPECT_EQ(source("Cam"), R"({ "filters": [ ], "scene": false, "group": false, "name": "Cam", "volume": 1.0, )"
                           R"("db": 0.0, "muted": false, "specialsource": false })");
  EXPECT_EQ(scene("Cam"), rt::kNoHandle);
}

TEST_F(ObsV5Events, CreatingANameAlreadyCachedKeepsItsFiltersAndItems) {
  make_caches();
  add_scene("Intro");
  add_item("Intro", 4, "Cam");
  // The filters are planted beforehand, since a record made afresh would start with an empty list
  // and reveal the loss.
  add_source("Intro", R"([{"name": "Blur", "visible": true, "settings": {}}])");
  add_source("Cam", R"([{"name": "Key", "visible": false, "settings": {}}])");
  event("SceneCreated", R"({"sceneName": "Intro", "isGroup": false})");
  event("InputCreated", R"({"inputName": "Cam"})");
  // Item 4 is stored under its number and again under its source name as a reference; both keys
  // must survive.
  EXPECT_EQ(keys("Intro"), R"(4 "Cam")");
  EXPECT_THAT(source("Intro"), HasSubstr(R"("name": "Blur")"));
  EXPECT_THAT(source("Cam"), HasSubstr(R"("name": "Key")"));
  // Only the plain fields are set back to their starting values, while the filter list stays.
  EXPECT_THAT(source("Cam"), HasSubstr(R"("volume": 1.0, "db": 0.0)"));
}

TEST_F(ObsV5Events, WithoutCachesOnlyTheStatusMapAndTriggersChange) {
  listen_to({"InputCreated"});
  event("InputCreated", R"({"inputName": "Cam"})");
  event("SceneCreated", R"({"sceneName": "Intro"})");
  event("CurrentProgramSceneChanged", R"({"sceneName": "Intro"})");
  EXPECT_EQ(cache(net::slot::kSourceCache), rt::kNoHandle);
  EXPECT_EQ(cache(net::slot::kSceneCache), rt::kNoHandle);
  // Just InputCreated is listened to, so the two scene events add no trigger.
  EXPECT_EQ(triggers.fired().size(), 1u);
  EXPECT_EQ(status("current_scene"), "Intro");
}

TEST_F(ObsV5Events, EventsWithMissingOrStrangeDataChangeNothingUnsafe) {
  make_caches();
  add_scene("Intro");
  add_source("Cam");
  const std::size_t maps_before = maps.count();
  // The cases cover absent data, data that is a number, a name that is a map or a number, and an
  // event type that is a number, absent or unknown.
  for (const char* d : {R"({"eventType": "InputCreated"})", R"({"eventType": "SceneCreated", "eventData": 5})",
                        R"({"eventType": "InputCreated", "eventData": {"inputName": {"a": 1}}})",
                        R"({"eventType": "InputRemoved", "eventData": {"inputName": 7}})",
                        R"({"eventType": 12, "eventData": {}})", R"({"eventData": {}})", R"({"eventType": "Unknown"})"}) {
    event_d(d);
  }
  // An equal count rules out both half-made records and a removal caused by the bad names.
  EXPECT_EQ(maps.count(), maps_before);
  EXPECT_NE(source("Cam"), "");
}

TEST_F(ObsV5Events, AnEventForAConnectionATriggerEndedTouchesNoCache) {
  make_caches();
  add_source("Mic");
  listen_to({"InputRemoved"});
  // The trigger's run closes the connection before the cache step.
  triggers.on_fire = [this] { connections.scr_close_socket(kSocket, true); };
  event("InputRemoved", R"({"inputName": "Mic"})");
  EXPECT_EQ(triggers.fired().size(), 1u);
  EXPECT_EQ(record(), rt::kNoHandle);
}

}  // namespace
}  // namespace obs_test

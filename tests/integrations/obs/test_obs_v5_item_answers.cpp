// Protocol 5 item-list answers of scenes and groups: items, groups and new
// sources enter the cache, and their follow-up requests go out once each.
#include "obs_v5_world.h"

namespace obs_test {

// Feeds item-list answers into a connection whose cache already knows the scenes Live, Intro and
// Stage. The request id says where a list belongs, "S" and a scene's name or "G" and a group's
// name, and the items land in that scene's or group's map while their sources land in the source
// cache. Each answer sets off further requests, which sent_v5() returns and clears, so a test
// calls it once just to discard what an earlier step sent. Scenes must be known first: an item
// list for an unknown scene is dropped.
class ObsV5ItemAnswers : public ObsV5World {
 protected:
  ObsV5ItemAnswers() {
    ok(id("s"), R"({"currentProgramSceneName":"Live",
                    "scenes":[{"sceneName":"Live"},{"sceneName":"Intro"},{"sceneName":"Stage"}]})");
    sent_v5();
  }
  void items(const std::string& request_id, const std::string& listed) {
    ok(id(request_id), R"({"sceneItems":)" + listed + "}");
  }
};

// Live: a microphone twice, a group, a scene placed as an item.
constexpr const char* kLiveItems = R"([
  {"sceneItemId":1,"sourceName":"Mic","inputKind":"wasapi_input_capture","isGroup":null,"sceneItemIndex":0},
  {"sceneItemId":2,"sourceName":"Box","inputKind":null,"isGroup":true},
  {"sceneItemId":5,"sourceName":"Mic","inputKind":"wasapi_input_capture","isGroup":null},
  {"sceneItemId":3,"sourceName":"Intro","inputKind":null,"isGroup":false}])";

TEST_F(ObsV5ItemAnswers, ItemsGroupsAndNewSourcesEnterTheCacheAndAreAskedAbout) {
  items("SLive", kLiveItems);
  // Each item is asked for its transform and its visibility; the other requests depend on its
  // source being new. Mic as item 1 adds volume, mute and filters, Box adds its own item list and
  // filters. Item 5 is Mic again and Intro is already known as a scene, so both stop after the
  // first two.
  EXPECT_EQ(sent_v5(), (std::vector<std::string>{
                           "GetSceneItemTransform t", "GetSceneItemEnabled e", "GetInputVolume vMic",
                           "GetInputMute MMic", "GetSourceFilterList fMic",  //
                           "GetGroupSceneItemList GBox", "GetSceneItemTransform t", "GetSceneItemEnabled e",
                           "GetSourceFilterList fBox",                        //
                           "GetSceneItemTransform t", "GetSceneItemEnabled e",  //
                           "GetSceneItemTransform t", "GetSceneItemEnabled e"}));
  // A scene's map holds its items by id and also an entry by name. Item 5 repeats "Mic" and
  // therefore adds no second name entry, and the name keeps leading to item 1, the first one
  // listed.
  EXPECT_EQ(keys("Live"), R"(1 "Mic" 2 "Box" 5 3 "Intro")");
  EXPECT_EQ(named("Live", "Mic"), 1);
  // Position, size and visibility start at 0 and are filled in by the answers to the requests
  // above.
  EXPECT_EQ(item("Live", 5), R"({ "id": 5.0, "name": "Mic", "x": 0.0, "y": 0.0, "cx": 0.0, "cy": 0.0, )"
                             R"("visible": 0.0, "source_cx": 0.0, "source_cy": 0.0, "rotation": 0.0, "left": 0.0, )"
                             R"("top": 0.0, "right": 0.0, "bottom": 0.0 })");
  EXPECT_EQ(source("Mic"), R"({ "filters": [ ], "name": "Mic", "volume": 0.0, "db": 0.0, "muted": 0.0, )"
                           R"("scene": false, "specialsource": false, "group": false })");
  EXPECT_EQ(source("Box"), R"({ "filters": [ ], "name": "Box", "volume": 0.0, "db": 0.0, "muted": 0.0, )"
                           R"("scene": false, "specialsource": false, "group": true })");
  // The group gets a map of its own among the scenes, empty until the "GBox" answer arrives.
  EXPECT_EQ(json_of(scene("Box")), "{ }");
  // A scene placed as an item keeps its own record.
  EXPECT_NE(source("Intro").find(R"("scene": true)"), std::string::npos) << source("Intro");
}

// OBS may run on Windows or on Linux: the audio capture inputs of both are
// asked for their volume and mute state, no other kind.
TEST_F(ObsV5ItemAnswers, AudioCaptureInputsOfWindowsAndLinuxAreAskedForTheirVolumeAndMute) {
  const struct {
    const char* kind;
    bool audio;
  } cases[] = {
      {"wasapi_input_capture", true}, {"wasapi_output_capture", true}, {"pulse_input_capture", true},
      {"pulse_output_capture", true}, {"alsa_input_capture", true},    {"jack_output_capture", true},
      {"ffmpeg_source", false},       {"browser_source", false},       {"image_source", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The kind is part of the name so that every pass brings a source the cache has not seen. With
    // one shared name only the first pass would ask for volume, mute and filters.
    const std::string name = std::string("In ") + c.kind;
    items("SStage", R"([{"sceneItemId":1,"sourceName":")" + name + R"(","inputKind":")" + c.kind + R"("}])");
    std::vector<std::string> expected = {"GetSceneItemTransform t", "GetSceneItemEnabled e"};
    if (c.audio) {
      expected.push_back("GetInputVolume v" + name);
      expected.push_back("GetInputMute M" + name);
    }
    expected.push_back("GetSourceFilterList f" + name);
    EXPECT_EQ(sent_v5(), expected);
  }
}

TEST_F(ObsV5ItemAnswers, TheGroupAndSourcesAreAskedForOnceAcrossScenes) {
  items("SLive", kLiveItems);
  sent_v5();
  items("SIntro", R"([{"sceneItemId":7,"sourceName":"Box","isGroup":true},
                      {"sceneItemId":8,"sourceName":"Mic","inputKind":"wasapi_input_capture"}])");
  EXPECT_EQ(sent_v5(), (std::vector<std::string>{"GetSceneItemTransform t", "GetSceneItemEnabled e",
                                                 "GetSceneItemTransform t", "GetSceneItemEnabled e"}));
  EXPECT_EQ(keys("Intro"), R"(7 "Box" 8 "Mic")");

  // The group's own list: its items land in its map, a nested group too.
  items("GBox", R"([{"sceneItemId":1,"sourceName":"Logo","inputKind":"image_source"},
                    {"sceneItemId":2,"sourceName":"Inner","isGroup":true}])");
  EXPECT_EQ(sent_v5(), (std::vector<std::string>{"GetSceneItemTransform t", "GetSceneItemEnabled e",
                                                 "GetSourceFilterList fLogo", "GetGroupSceneItemList GInner",
                                                 "GetSceneItemTransform t", "GetSceneItemEnabled e",
                                                 "GetSourceFilterList fInner"}));
  EXPECT_EQ(keys("Box"), R"(1 "Logo" 2 "Inner")");
  EXPECT_NE(scene("Inner"), rt::kNoHandle);
}

TEST_F(ObsV5ItemAnswers, ASecondAnswerKeepsTheRecordsAndResetsThem) {
  items("SLive", kLiveItems);
  const rt::Handle first = maps.find(scene("Live"), 1).handle();
  // The 40 marks the record. After the second answer the handle is the same, so whoever holds it
  // still has a live record, but x is back at 0 until the new transform answer comes in. Mic is
  // known by now, so its volume, mute and filters are not asked for again.
  maps.set(first, "x", 40);
  sent_v5();
  items("SLive", R"([{"sceneItemId":1,"sourceName":"Mic","inputKind":"wasapi_input_capture"}])");
  EXPECT_EQ(maps.find(scene("Live"), 1).handle(), first);
  EXPECT_EQ(maps.find(first, "x"), rt::Value(0));
  EXPECT_EQ(sent_v5(), (std::vector<std::string>{"GetSceneItemTransform t", "GetSceneItemEnabled e"}));
}

TEST_F(ObsV5ItemAnswers, AnItemsQueriesNameItInTheirRequestId) {
  // The list of Live has to come first, because it is what creates Box's map; the "GBox" answer
  // would otherwise have no place to put Logo.
  items("SLive", kLiveItems);
  sent_v5();
  items("GBox", R"([{"sceneItemId":4,"sourceName":"Logo","inputKind":"image_source"}])");
  const std::vector<std::string> ids = sent_ids();
  ASSERT_EQ(ids.size(), 3u);
  // The group's name stands for the scene: its answers find the item there.
  EXPECT_EQ(ids[0], R"({ "id": "t", "scene": "Box", "sourceid": 4.0, "source": "Logo" })");
  EXPECT_EQ(ids[1], R"({ "id": "e", "scene": "Box", "sourceid": 4.0, "source": "Logo" })");
  EXPECT_EQ(ids[2], R"({ "id": "fLogo" })");
}

TEST_F(ObsV5ItemAnswers, OnlyTheTagIsTakenFromTheName) {
  // Just the first character is cut off: "SStage" gives "Stage", which starts with an S itself.
  // Removing more than one would look for a scene "tage" and drop the item.
  items("SStage", R"([{"sceneItemId":1,"sourceName":"Spot","inputKind":"color_source_v3"}])");
  EXPECT_EQ(keys("Stage"), R"(1 "Spot")");
}

TEST_F(ObsV5ItemAnswers, AnAnswerWithNothingToFillChangesNothing) {
  const std::string tables = json_of(cache(net::slot::kSceneCache)) + json_of(cache(net::slot::kSourceCache));
  // No items; a scene the tables no longer hold; items without an id or a
  // name; no list at all.
  items("SLive", "[]");
  items("SGone", R"([{"sceneItemId":1,"sourceName":"Cam"}])");
  // None of the four elements is usable: an id given as text does not count as an id, the next two
  // lack a name and an id, and the number 7 is no object at all.
  items("SLive", R"([{"sceneItemId":"1","sourceName":"Cam"},{"sceneItemId":2},{"sourceName":"Cam"},7])");
  ok(id("SLive"), R"({"sceneItems":{"sceneItemId":1}})");
  ok(id("SLive"));
  EXPECT_TRUE(sent_v5().empty());
  EXPECT_EQ(json_of(cache(net::slot::kSceneCache)) + json_of(cache(net::slot::kSourceCache)), tables);
}

TEST_F(ObsV5ItemAnswers, AnAnswerBeforeAnySceneListIsDropped) {
  // Adding the record again starts kSocket over without the tables the constructor filled. The
  // item list must not create them either, so the scene cache is still kNoHandle afterwards.
  connections.add_record(kSocket, net::ConnectionKind::Obs5);
  items("SLive", kLiveItems);
  EXPECT_TRUE(sent_v5().empty());
  EXPECT_EQ(cache(net::slot::kSceneCache), rt::kNoHandle);
}

}  // namespace obs_test

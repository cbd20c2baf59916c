// Protocol 5 answers that fill discovered records: mute, volume, filters,
// an item's enabled state and transform, and the special inputs. Answers
// about a source or item the cache no longer has are dropped.
#include "obs_v5_world.h"

namespace obs_test {

// Starts from a discovered cache and checks how follow-up answers fill it. The constructor sends a
// scene list and then an item list, so the scene Live holds items 1 and 2, both of the source Mic,
// and it drops the requests these caused. Mute, volume and filter answers carry the source name
// after the tag letter, while enabled state and transform answers name the scene and item in
// separate id fields. Answers whose target or data does not fit must leave both tables as they
// were.
class ObsV5DiscoveryAnswers : public ObsV5World {
 protected:
  ObsV5DiscoveryAnswers() {
    ok(id("s"), R"({"currentProgramSceneName":"Live","scenes":[{"sceneName":"Live"}]})");
    ok(id("SLive"), R"({"sceneItems":[
        {"sceneItemId":1,"sourceName":"Mic","inputKind":"wasapi_input_capture"},
        {"sceneItemId":2,"sourceName":"Mic","inputKind":"wasapi_input_capture"}]})");
    sent_v5();
  }
  // Scene and number are encoded as JSON values, so a test can pass a number, a text or a boolean
  // as the item id and try the wrong kinds too. The source is fixed to Mic, which both items
  // share, so only the number tells them apart.
  static std::string item_id(const char* tag, const rt::Value& scene, const rt::Value& number) {
    return std::string(R"({"id":")") + tag + R"(","scene":)" + rt::json::encode_value(scene) +
           R"(,"sourceid":)" + rt::json::encode_value(number) + R"(,"source":"Mic"})";
  }
  std::string filters_of(const std::string& name) {
    const rt::Handle record = maps.find(cache(net::slot::kSourceCache), name).handle();
    return rt::json::encode_list(runtime, maps.find(record, "filters").handle());
  }
};

TEST_F(ObsV5DiscoveryAnswers, MuteAndVolumeAreStoredAsOBSGivesThem) {
  ok(id("MMic"), R"({"inputMuted":true})");
  ok(id("vMic"), R"({"inputVolumeMul":0.25,"inputVolumeDb":-12.5})");
  // The two volume values are kept independently: a factor of 0.25 is about -12.04 dB, yet the
  // -12.5 that was sent is what must be stored.
  EXPECT_EQ(source("Mic"), R"({ "filters": [ ], "name": "Mic", "volume": 0.25, "db": -12.5, "muted": true, )"
                           R"("scene": false, "specialsource": false, "group": false })");
}

TEST_F(ObsV5DiscoveryAnswers, AFilterListReplacesTheOldOneWholeAndKeepsItsSettings) {
  const std::size_t maps_before = maps.count();
  ok(id("fMic"), R"({"filters":[
      {"filterName":"Gate","filterEnabled":true,"filterKind":"noise_gate_filter","filterSettings":{"open":-26}},
      {"filterName":"Gain","filterEnabled":false,"filterSettings":{}}]})");
  // The settings outlived the answer they came in.
  EXPECT_EQ(filters_of("Mic"), R"([ { "name": "Gate", "visible": true, "settings": { "open": -26.0 } }, )"
                               R"({ "name": "Gain", "visible": false, "settings": { } } ])");
  // Two filter records plus one settings map each make four new maps.
  EXPECT_EQ(maps.count(), maps_before + 4);

  ok(id("fMic"), R"({"filters":[{"filterName":"Gain","filterEnabled":true,"filterSettings":{"db":3}}]})");
  // Gate is gone and Gain has its new state, so nothing is merged by name with the former list.
  EXPECT_EQ(filters_of("Mic"), R"([ { "name": "Gain", "visible": true, "settings": { "db": 3.0 } } ])");
  ok(id("fMic"), R"({"filters":[]})");
  EXPECT_EQ(filters_of("Mic"), "[ ]");
  // Back to the starting count: emptying the list also freed the filter records and the settings
  // they owned.
  EXPECT_EQ(maps.count(), maps_before);
  // The list moved to the end when it was replaced.
  EXPECT_TRUE(source("Mic").ends_with(R"("group": false, "filters": [ ] })")) << source("Mic");
}

TEST_F(ObsV5DiscoveryAnswers, EnabledStateAndTransformFindTheItemByItsId) {
  ok(item_id("e", "Live", 2), R"({"sceneItemEnabled":true})");
  ok(item_id("t", "Live", 2), R"({"sceneItemTransform":{"alignment":5,"boundsType":"OBS_BOUNDS_NONE",
      "positionX":10.5,"positionY":20,"width":640,"height":360,"sourceWidth":1280,"sourceHeight":720,
      "rotation":90,"cropLeft":1,"cropTop":2,"cropRight":3,"cropBottom":4,"scaleX":0.5}})");
  // Width and height become cx and cy, the crop values become left to bottom, and fields such as
  // scaleX and alignment are left out of the record.
  EXPECT_EQ(item("Live", 2), R"({ "id": 2.0, "name": "Mic", "x": 10.5, "y": 20.0, "cx": 640.0, "cy": 360.0, )"
                             R"("visible": true, "source_cx": 1280.0, "source_cy": 720.0, "rotation": 90.0, )"
                             R"("left": 1.0, "top": 2.0, "right": 3.0, "bottom": 4.0 })");
  // The other item of the same source is untouched.
  EXPECT_EQ(maps.find(maps.find(scene("Live"), 1).handle(), "visible"), rt::Value(0));
}

TEST_F(ObsV5DiscoveryAnswers, AnswersAboutRecordsGoneAreDropped) {
  // Both tables are kept as text, so a change to any field of any record fails the comparison
  // below.
  const std::string tables = json_of(cache(net::slot::kSceneCache)) + json_of(cache(net::slot::kSourceCache));
  const std::size_t maps_before = maps.count();
  ok(id("MGone"), R"({"inputMuted":true})");
  ok(id("vGone"), R"({"inputVolumeMul":1,"inputVolumeDb":0})");
  ok(id("fGone"), R"({"filters":[{"filterName":"A","filterEnabled":true,"filterSettings":{}}]})");
  ok(item_id("e", "Live", 9), R"({"sceneItemEnabled":true})");
  ok(item_id("t", "Gone", 1), R"({"sceneItemTransform":{"positionX":1}})");
  // By name the item is a reference, not the record.
  ok(item_id("e", "Live", "Mic"), R"({"sceneItemEnabled":true})");
  // A boolean is not accepted as an item id, although true could pass for the number 1, which
  // exists.
  ok(item_id("e", "Live", true), R"({"sceneItemEnabled":true})");
  // Answers without their data.
  ok(id("MMic"), "7");
  // A map where the filter list belongs must not clear the list already stored.
  ok(id("fMic"), R"({"filters":{"a":1}})");
  ok(item_id("t", "Live", 1), R"({"sceneItemTransform":3})");
  EXPECT_EQ(json_of(cache(net::slot::kSceneCache)) + json_of(cache(net::slot::kSourceCache)), tables);
  EXPECT_EQ(maps.count(), maps_before);
  EXPECT_TRUE(sent_v5().empty());
}

TEST_F(ObsV5DiscoveryAnswers, SpecialInputsGetRecordsAndRequestsOnce) {
  ok(id("I"), R"({"desktop1":"Desktop Audio","desktop2":null,"mic1":"Mic","mic2":"Aux",
                  "mic3":"Aux","mic4":null})");
  // Four names arrive but only two get requests, three each: Mic is already known from its scene,
  // and the second Aux finds the record made by the first. Null entries are skipped.
  EXPECT_EQ(sent_v5(), (std::vector<std::string>{"GetInputVolume vDesktop Audio", "GetInputMute MDesktop Audio",
                                                 "GetSourceFilterList fDesktop Audio", "GetInputVolume vAux",
                                                 "GetInputMute MAux", "GetSourceFilterList fAux"}));
  // Volume, db and mute hold 0.0 as placeholders until the requested answers arrive.
  EXPECT_EQ(source("Aux"), R"({ "filters": [ ], "name": "Aux", "volume": 0.0, "db": 0.0, "muted": 0.0, )"
                           R"("scene": false, "group": false, "specialsource": true })");
  // Met first in a scene: its record stays as the scene made it.
  EXPECT_NE(source("Mic").find(R"("specialsource": false)"), std::string::npos);

  ok(id("I"), R"({"desktop1":null,"desktop2":null,"mic1":null,"mic2":null,"mic3":null,"mic4":null})");
  EXPECT_TRUE(sent_v5().empty());
}

}  // namespace obs_test

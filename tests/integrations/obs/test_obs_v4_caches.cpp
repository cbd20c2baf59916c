// Replies that fill the source and scene caches: special sources, filter
// lists, scene item properties and volumes.
#include <string>
#include <vector>

#include "obs_reply_world.h"

namespace obs_test {

// Feeds protocol 4 replies in one at a time and checks what they leave in the source and scene
// caches and which requests they set off. The first letter of a message-id tells the kind of reply
// and the rest carries the name: "S" lists the special sources, "fCam" brings the filters of
// "Cam", "yMic" the volume of "Mic", "tLive" the item properties of scene "Live". The source tests
// begin without a source cache, while the scene item tests build one scene by hand first. Records
// are compared as JSON text, so key order counts.
class ObsV4SourceReplies : public ObsReplyWorld {
 protected:
  // Gives kNoHandle both when the cache was not made and when it has no such source; a test that
  // cares about the difference asks for the cache itself.
  rt::Handle source_record(const std::string& name) {
    const rt::Handle sources = cache(net::slot::kSourceCache);
    if (sources == rt::kNoHandle || !runtime.maps().is_map(sources, name)) return rt::kNoHandle;
    return runtime.maps().find(sources, name).handle();
  }
  // A source record as the scene list would have made it.
  void add_source(const std::string& name) {
    const rt::Handle sources = made_cache(net::slot::kSourceCache);
    // Volume 0.25 and muted true differ from the 1.0 and false of a newly made special source, so
    // a record that was reset shows up. The name is pasted into the JSON unescaped and must hold
    // no quote or backslash.
    maps.set_map(sources, name, rt::json::decode(runtime, R"({"name": ")" + name +
                                                               R"(", "scene": false, "volume": 0.25, "muted": true,)"
                                                               R"( "specialsource": false, "filters": []})"));
  }
};

TEST_F(ObsV4SourceReplies, SpecialSourcesAreCachedAndAskedForVolumeThenFilters) {
  reply(R"({"message-id":"S","status":"ok","mic-1":"Mic/Aux","desktop-1":"Desktop Audio"})");
  // Volume 1.0, unmuted and no filters are starting values, which the two requests per source
  // below ask OBS to replace.
  EXPECT_EQ(json_of(source_record("Desktop Audio")),
            R"({ "filters": [ ], "scene": false, "name": "Desktop Audio", "volume": 1.0, "muted": false, )"
            R"("specialsource": true })");
  EXPECT_NE(source_record("Mic/Aux"), rt::kNoHandle);
  // The fixed key order decides, not the reply's.
  EXPECT_EQ(sent_requests(), (std::vector<std::string>{"GetVolume yDesktop Audio", "GetSourceFilters fDesktop Audio",
                                                      "GetVolume yMic/Aux", "GetSourceFilters fMic/Aux"}));
}

TEST_F(ObsV4SourceReplies, AKnownSourceIsLeftAsItIsButStillAskedFor) {
  add_source("Mic");
  const std::string before = json_of(source_record("Mic"));
  reply(R"({"message-id":"S","status":"ok","mic-1":"Mic"})");
  EXPECT_EQ(json_of(source_record("Mic")), before);
  EXPECT_EQ(sent_texts().size(), 2u);
}

TEST_F(ObsV4SourceReplies, NoSpecialSourcesMakesAnEmptyCacheAndSendsNothing) {
  // Neither entry yields a source: "mic-9" is not picked up as a special source, and the number 5
  // is no name.
  reply(R"({"message-id":"S","status":"ok","mic-9":"Mic","desktop-1":5})");
  // The cache now exists but is empty, which is not the same as kNoHandle.
  EXPECT_EQ(json_of(cache(net::slot::kSourceCache)), "{ }");
  EXPECT_TRUE(connections.sent().empty());
}

TEST_F(ObsV4SourceReplies, AFilterListReplacesTheSourcesFiltersAndKeepsTheirSettings) {
  add_source("Cam/1");
  reply(R"({"message-id":"fCam/1","status":"ok","filters":[)"
        R"({"enabled":true,"name":"Blur","type":"blur","settings":{"size":4,"mode":"box"}},)"
        R"({"enabled":false,"name":"Key","type":"chroma","settings":{"similarity":400}}]})");
  // The stored form differs from the reply: "enabled" becomes the number "visible" (true gives
  // 1.0, false 0.0), "type" is dropped and "settings" stays a nested map.
  const rt::Handle filters = runtime.maps().find(source_record("Cam/1"), "filters").handle();
  // The reply is gone by now; what the cache kept must still read.
  EXPECT_EQ(rt::json::encode_list(runtime, filters),
            R"([ { "name": "Blur", "visible": 1.0, "settings": { "size": 4.0, "mode": "box" } }, )"
            R"({ "name": "Key", "visible": 0.0, "settings": { "similarity": 400.0 } } ])");

  // An empty list is still a list, so it clears both filters; a reply without a list leaves them
  // alone.
  reply(R"({"message-id":"fCam/1","status":"ok","filters":[]})");
  EXPECT_EQ(json_of(source_record("Cam/1")).find(R"("filters": [ ])") != std::string::npos, true) << json_of(source_record("Cam/1"));
}

TEST_F(ObsV4SourceReplies, AFilterListForAnUnknownSourceOrWithoutAListChangesNothing) {
  reply(R"({"message-id":"fGhost","status":"ok","filters":[{"name":"A","enabled":true,"settings":{}}]})");
  EXPECT_EQ(cache(net::slot::kSourceCache), rt::kNoHandle);
  add_source("Cam");
  reply(R"({"message-id":"fGhost","status":"ok","filters":[{"name":"A","enabled":true,"settings":{}}]})");
  EXPECT_EQ(source_record("Ghost"), rt::kNoHandle);
  const rt::Handle old_filters = runtime.maps().find(source_record("Cam"), "filters").handle();
  // A map goes into a list as its handle in number form; the mark on element 0 then makes it count
  // as a nested map. Index 0 is right because add_source left the list empty.
  runtime.lists().add(old_filters, static_cast<double>(rt::json::decode(runtime, R"({"name": "Old"})")));
  runtime.lists().mark_map(old_filters, 0);
  const std::string before = json_of(source_record("Cam"));
  reply(R"({"message-id":"fCam","status":"ok"})");
  reply(R"({"message-id":"fCam","status":"ok","filters":{"name":"A"}})");
  EXPECT_EQ(json_of(source_record("Cam")), before);
}

TEST_F(ObsV4SourceReplies, FilterEntriesThatAreNoObjectsAreSkipped) {
  add_source("Cam");
  // The entry without "settings" is kept and gets an empty map for them.
  reply(R"({"message-id":"fCam","status":"ok","filters":[7,{"name":"A","enabled":true},"x"]})");
  const rt::Handle filters = runtime.maps().find(source_record("Cam"), "filters").handle();
  EXPECT_EQ(rt::json::encode_list(runtime, filters), R"([ { "name": "A", "visible": 1.0, "settings": { } } ])");
}

TEST_F(ObsV4SourceReplies, VolumeRepliesUpdateTheNamedSourceOnly) {
  add_source("yMic");
  add_source("Mic");
  // Just the first "y" is the kind, so "yyMic" means source "yMic". Stripping more would change
  // "Mic", which has to keep its 0.25.
  reply(R"({"message-id":"yyMic","status":"ok","name":"yMic","volume":0.75,"muted":false})");
  EXPECT_EQ(runtime.maps().find(source_record("yMic"), "volume").real(), 0.75);
  EXPECT_FALSE(runtime.maps().find(source_record("yMic"), "muted").truthy());
  EXPECT_EQ(runtime.maps().find(source_record("Mic"), "volume").real(), 0.25);
  // Unknown sources make nothing.
  reply(R"({"message-id":"yGhost","status":"ok","volume":0.5,"muted":true})");
  EXPECT_EQ(source_record("Ghost"), rt::kNoHandle);
}

// The scene's name begins with the same "t" that marks a properties reply, so "tt Scene" must
// split into "t" and "t Scene".
class ObsV4SceneItemReplies : public ObsReplyWorld {
 protected:
  ObsV4SceneItemReplies() {
    // One scene "t Scene" with item 3, under its id and its name.
    const rt::Handle scenes = made_cache(net::slot::kSceneCache);
    const rt::Handle scene = maps.create();
    maps.set_map(scenes, "t Scene", scene);
    item = rt::json::decode(runtime, R"({"name": "Cam", "id": 3, "x": 1, "y": 2, "cx": 3, "cy": 4, "visible": 1})");
    maps.set_map(scene, 3, item);
    // The name entry is a plain number holding the same handle. Just the id entry is marked as a
    // nested map, so the scene does not hold the item as its own twice.
    maps.set(scene, "Cam", static_cast<double>(item));
  }
  rt::Handle item = rt::kNoHandle;
};

TEST_F(ObsV4SceneItemReplies, PropertiesFillTheItemFromTheReply) {
  const std::string properties =
      R"({"message-id":"tt Scene","status":"ok","itemId":3,"name":"Cam","rotation":90,)"
      R"("crop":{"left":1,"top":2,"right":3,"bottom":4},"position":{"x":10,"y":20,"alignment":5},)"
      R"("width":640,"height":360,"visible":false,"sourceWidth":1920,"sourceHeight":1080,"scale":{"x":1,"y":1}})";
  reply(properties);
  // The second, identical reply must overwrite the same keys and leave the record unchanged.
  reply(properties);
  EXPECT_EQ(json_of(item),
            R"({ "name": "Cam", "id": 3.0, "x": 10.0, "y": 20.0, "cx": 640.0, "cy": 360.0, "visible": 0.0, )"
            R"("rotation": 90.0, "left": 1.0, "top": 2.0, "right": 3.0, "bottom": 4.0, "source_cx": 1920.0, )"
            R"("source_cy": 1080.0 })");
}

TEST_F(ObsV4SceneItemReplies, ItemsAndScenesTheCacheLacksAreLeftAlone) {
  const std::string before = json_of(item);
  // The id "Cam" would hit the scene's name entry if it were looked up as it comes; an item id has
  // to be a number. The last id has an empty scene name.
  for (const char* text : {R"({"message-id":"tt Scene","status":"ok","itemId":4,"rotation":5})",
                           R"({"message-id":"tt Scene","status":"ok","itemId":"Cam","rotation":5})",
                           R"({"message-id":"tOther","status":"ok","itemId":3,"rotation":5})",
                           R"({"message-id":"t","status":"ok","itemId":3,"rotation":5})"}) {
    reply(text);
  }
  EXPECT_EQ(json_of(item), before);
  EXPECT_EQ(runtime.maps().size(cache(net::slot::kSceneCache)), 1u);
}

TEST_F(ObsV4SceneItemReplies, NestedValuesWhereNumbersBelongAreNotKept) {
  reply(R"({"message-id":"tt Scene","status":"ok","itemId":3,"rotation":{"deg":5},"width":[1],"crop":7})");
  // A stored handle would point to an object that goes away with the reply, so the key must be
  // missing altogether, not merely unmarked.
  EXPECT_EQ(runtime.maps().mark(item, "rotation"), rt::Mark::None);
  EXPECT_TRUE(runtime.maps().find(item, "rotation").is_undefined());
  EXPECT_EQ(runtime.maps().find(item, "cx").real(), 3);
}

}  // namespace obs_test

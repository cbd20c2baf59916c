// The scene-list reply of a protocol 4 connection: the current scene, the
// scene and source caches made or refreshed in place, and the requests for
// filters and item properties in the order of the walk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "obs_v4_world.h"

namespace obs_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for feeding scene-list replies to the receive code and reading back what it asked for. A
// test hands over a reply with scene_list, looks at the caches through keys, named, item and
// source, then calls requests, which decodes the sent frames into short lines and empties the log.
// Each call to requests thus covers only what went out since the last one.
class ObsV4SceneList : public ObsV4World {
 protected:
  // Each request sent as "filters <source>" or "props <message-id> <scene-name> <item name>[#id]".
  std::vector<std::string> requests() {
    std::vector<std::string> lines;
    for (const test_support::SentMessage& sent : connections.sent()) {
      const rt::Handle request = rt::json::decode(runtime, sent.bytes);
      const std::string type = maps.find(request, "request-type").to_text();
      if (type == "GetSourceFilters") {
        // The id of a filters request must be "f" plus the source, for example "fIntro" for Intro.
        // It is checked here because the line built below leaves it out.
        EXPECT_EQ(maps.find(request, "message-id").to_text(), "f" + maps.find(request, "sourceName").to_text());
        lines.push_back("filters " + maps.find(request, "sourceName").to_text());
      } else {
        const rt::Handle item = maps.find(request, "item").handle();
        std::string line = type + " " + maps.find(request, "message-id").to_text() + " " +
                           maps.find(request, "scene-name").to_text() + " " + maps.find(item, "name").to_text();
        // Children of a group are asked for by name alone, so their lines end without "#id".
        if (maps.has(item, "id")) line += "#" + maps.find(item, "id").to_text();
        lines.push_back(line);
      }
      maps.destroy(request);
    }
    // Without this a second call would list the first reply's requests again; the refresh test
    // calls requests() once just to drop them.
    connections.clear_logs();
    return lines;
  }
};

TEST_F(ObsV4SceneList, BuildsBothCachesAndAsksInTheOrderOfTheWalk) {
  // "Old" is planted so that the empty previous_scene below proves the reply overwrote it.
  maps.set(net::obs_connection_status(runtime, world.runs.global_variable, "Main"), "previous_scene", "Old");
  scene_list(kSceneList);
  EXPECT_EQ(status("current_scene"), "Live");
  EXPECT_EQ(status("previous_scene"), "");
  // An item's properties are asked for first, then the filters of its source if that source is
  // new: Cam gets both at item 1, but only properties at item 9. Live, a scene shown inside Intro,
  // has its filters asked for when the walk reaches the scene itself. For the children of Overlay
  // the message-id names the group ("tOverlay") while scene-name stays Intro, the scene that holds
  // it.
  EXPECT_THAT(requests(), ElementsAre("filters Intro",                                //
                                      "GetSceneItemProperties tIntro Intro Cam#1",    //
                                      "filters Cam",                                  //
                                      "GetSceneItemProperties tIntro Intro Live#2",   //
                                      "GetSceneItemProperties tIntro Intro Overlay#3",  //
                                      "filters Overlay",                              //
                                      "GetSceneItemProperties tOverlay Intro Logo",   //
                                      "filters Logo",                                 //
                                      "GetSceneItemProperties tOverlay Intro Intro",  //
                                      "filters Live",                                 //
                                      "GetSceneItemProperties tLive Live Text#7",     //
                                      "filters Text",                                 //
                                      "GetSceneItemProperties tLive Live Text#8",     //
                                      "GetSceneItemProperties tLive Live Cam#9"));

  // A scene's map holds each item under its id, and under its name as well. A group gets such a
  // map of its own, here Overlay with 4 and 5. Live has two items called Text: the name entry
  // stays with the first, 7, and 8 is reachable by id only.
  EXPECT_EQ(keys("Intro"), R"(1 "Cam" 2 "Live" 3 "Overlay")");
  EXPECT_EQ(keys("Overlay"), R"(4 "Logo" 5 "Intro")");
  EXPECT_EQ(keys("Live"), R"(7 "Text" 8 9 "Cam")");
  EXPECT_EQ(named("Live", "Text"), 7);
  EXPECT_EQ(item("Intro", 1), R"({ "name": "Cam", "id": 1.0, "x": 10.0, "y": 20.0, "cx": 640.0, "cy": 360.0, )"
                              R"("visible": 1.0, "source_cx": 1280.0, "source_cy": 720.0, "rotation": 0.0, "left": 0.0, )"
                              R"("top": 0.0, "right": 0.0, "bottom": 0.0 })");
  // The comparison is on encoded text, so it also fixes key order and value kinds: a scene's muted
  // is the boolean false, an item's source has the number 0.0 or 1.0.
  EXPECT_EQ(source("Intro"), R"({ "filters": [ ], "scene": true, "name": "Intro", "volume": 1.0, "muted": false, )"
                             R"("specialsource": false })");
  EXPECT_EQ(source("Cam"), R"({ "filters": [ ], "name": "Cam", "volume": 0.5, "muted": 0.0, "scene": false, )"
                           R"("specialsource": false })");
  EXPECT_EQ(source("Overlay"), R"({ "filters": [ ], "name": "Overlay", "volume": 1.0, "muted": 0.0, "scene": false, )"
                               R"("specialsource": false })");
  EXPECT_EQ(source("Logo"), R"({ "filters": [ ], "name": "Logo", "volume": 1.0, "muted": 1.0, "scene": false, )"
                            R"("specialsource": false })");
  EXPECT_NE(source("Live"), "");
  EXPECT_EQ(source("Text"), R"({ "filters": [ ], "name": "Text", "volume": 1.0, "muted": 0.0, "scene": false, )"
                            R"("specialsource": false })");
}

TEST_F(ObsV4SceneList, ASecondListRefreshesInPlaceAndSkipsKnownGroups) {
  scene_list(kSceneList);
  requests();
  // The handle is kept to prove identity later. Rotation 45 and volume 0.9 are marks that no list
  // contains, showing which records the second list rewrites.
  const rt::Handle cam_item = maps.find(scene("Intro"), 1).handle();
  maps.set(cam_item, "rotation", 45);
  maps.set(maps.find(cache(net::slot::kSourceCache), "Cam").handle(), "volume", 0.9);
  receive(R"({"update-type": "SourceFilterAdded", "sourceName": "Intro", "filterName": "F", "filterSettings": {}})");

  std::string second = kSceneList;
  // Both texts are 7 characters long, so the rest of the JSON stays intact. The comma in the next
  // search keeps it from matching the 11 written here.
  second.replace(second.find("\"x\": 10"), 7, "\"x\": 11");
  second.replace(second.find("\"x\": 1,"), 7, "\"x\": 9,");  // the group's first child
  scene_list(second);
  // The same record now has x 11 and its rotation is back to 0. Child 4 of Overlay still has x 1
  // although the list says 9, because the children of a known group are not walked again; that is
  // also why no "tOverlay" request follows.
  EXPECT_EQ(maps.find(scene("Intro"), 1).handle(), cam_item);
  EXPECT_EQ(maps.find(cam_item, "x").real(), 11);
  EXPECT_EQ(maps.find(cam_item, "rotation").real(), 0);
  EXPECT_EQ(maps.find(maps.find(scene("Overlay"), 4).handle(), "x").real(), 1);
  // Known sources keep their records; scenes keep their filters.
  EXPECT_EQ(maps.find(maps.find(cache(net::slot::kSourceCache), "Cam").handle(), "volume").real(), 0.9);
  EXPECT_EQ(source("Intro"), R"({ "filters": [ { "name": "F", "visible": true, "settings": { } } ], "scene": true, )"
                             R"("name": "Intro", "volume": 1.0, "muted": false, "specialsource": false })");
  EXPECT_THAT(requests(), ElementsAre("filters Intro", "GetSceneItemProperties tIntro Intro Cam#1",
                                      "GetSceneItemProperties tIntro Intro Live#2",
                                      "GetSceneItemProperties tIntro Intro Overlay#3", "filters Live",
                                      "GetSceneItemProperties tLive Live Text#7",
                                      "GetSceneItemProperties tLive Live Text#8",
                                      "GetSceneItemProperties tLive Live Cam#9"));
}

TEST_F(ObsV4SceneList, AnItemRenamedBetweenListsTakesItsNameEntryAlong) {
  scene_list(kSceneList);
  std::string second = kSceneList;
  // The 24 characters replaced run up to the closing quote of "Text", leaving the item's other
  // fields in place.
  second.replace(second.find(R"({"id": 7, "name": "Text")"), 24, R"({"id": 7, "name": "Clock")");
  scene_list(second);
  // Item 7 gives up the "Text" entry when it becomes Clock, so item 8, still called Text, can take
  // it.
  EXPECT_EQ(named("Live", "Text"), 8);
  EXPECT_EQ(named("Live", "Clock"), 7);
}

TEST_F(ObsV4SceneList, AnEmptyListMakesEmptyCachesAndSendsNothing) {
  scene_list(R"({"message-id": "s", "status": "ok", "current-scene": "A", "scenes": []})");
  EXPECT_EQ(status("current_scene"), "A");
  EXPECT_EQ(maps.size(cache(net::slot::kSceneCache)), 0u);
  EXPECT_EQ(maps.size(cache(net::slot::kSourceCache)), 0u);
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(ObsV4SceneList, EntriesLackingWhatIsReadAreSkipped) {
  // The first three scenes are no map, have no name, or have a number as name, and leave no trace.
  // A and B have a usable name but no array of sources, so just their filters are asked for. In C
  // an item needs a numeric id and a name; G and H pass and count as groups with no children.
  scene_list(R"({"message-id": "s", "scenes": [5, {"sources": []}, {"name": 3},
      {"name": "A"},
      {"name": "B", "sources": {"id": 1}},
      {"name": "C", "sources": [7, {"id": "1", "name": "X"}, {"id": 2}, {"name": "Y"},
                                {"id": 3, "name": "G", "type": "group", "groupChildren": 5},
                                {"id": 4, "name": "H", "type": "group"}]}]})");
  EXPECT_EQ(status("current_scene"), "");
  EXPECT_EQ(keys("A"), "");
  EXPECT_EQ(keys("C"), R"(3 "G" 4 "H")");
  EXPECT_EQ(keys("G"), "");
  EXPECT_THAT(requests(), ElementsAre("filters A", "filters B", "filters C", "GetSceneItemProperties tC C G#3",
                                      "filters G", "GetSceneItemProperties tC C H#4", "filters H"));
}

TEST_F(ObsV4SceneList, AReplyForAConnectionAlreadyGoneIsDropped) {
  // Taken before the close, so the reply arrives with a handle to a record that socket no longer
  // has. The reply map stays the caller's to destroy.
  const rt::Handle gone = record();
  connections.scr_close_socket(kSocket, false);
  const rt::Handle reply = rt::json::decode(runtime, kSceneList);
  integrations::obs::obs_v4_scene_list_reply(s, kSocket, gone, reply);
  maps.destroy(reply);
  EXPECT_EQ(status("current_scene"), "");
  EXPECT_THAT(requests(), IsEmpty());
}

// Sends that end the connection after a number of them, as a failed write does.
class FailingConnections final : public net::ConnectionRecords {
 public:
  FailingConnections(rt::Runtime& runtime, int sends) : ConnectionRecords(runtime), sends_left_(sends) {}
  void scr_send_websocket(double socket, rt::Handle) override {
    ++sent;
    // Zero is hit once; later sends would push the counter below it and still raise sent.
    if (--sends_left_ == 0) scr_close_socket(socket, false);
  }
  int sent = 0;

 private:
  int sends_left_;
};

TEST_F(ObsV4SceneList, ASendThatEndsTheConnectionStopsTheWalk) {
  // The full walk makes 14 sends, in the order of the first test. The cuts fall on a scene's
  // filters (1), an item's properties (2), its filters (3), the two children of the group (7 and
  // 9) and the very last send (14).
  for (int sends : {1, 2, 3, 7, 9, 14}) {
    FailingConnections failing{runtime, sends};
    failing.add_record(kSocket, net::ConnectionKind::Obs4);
    integrations::obs::ObsServices services{runtime, core, alerts, timers, failing, ws_client, triggers, world.decks,
                                            world.runs.global_variable, waiting_connection, state, settings};
    const rt::Handle reply = rt::json::decode(runtime, kSceneList);
    integrations::obs::obs_v4_scene_list_reply(services, kSocket, failing.record(kSocket), reply);
    maps.destroy(reply);
    // obs_send_text also drops text once the record is gone, so a walk that went on would show in
    // its use of the closed record rather than in this count.
    EXPECT_EQ(failing.sent, sends);
    EXPECT_EQ(failing.record(kSocket), rt::kNoHandle);
  }
}

}  // namespace
}  // namespace obs_test

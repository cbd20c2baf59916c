// The scene and source caches of a protocol 4 connection follow OBS's
// events once a scene list made them; before that, events leave them unmade.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "obs_v4_world.h"

namespace obs_test {
namespace {

using ::testing::ElementsAre;

using ObsV4NoCaches = ObsV4World;

// Passes protocol 4 events to the receiver and compares the cached sources, scenes and items with
// the expected JSON text. This fixture takes in a scene list first, because events do not make the
// caches; the tests on ObsV4NoCaches leave that step out. The tests count on scene "Live" holding
// items 7 and 8, both named "Text", and 9, named "Cam", and on source "Cam" at volume 0.5. A scene
// has an entry for each item id and one for each name, which leads to a single item even when
// several share the name.
class ObsV4Events : public ObsV4World {
 protected:
  void SetUp() override {
    scene_list(kSceneList);
    // Throws away the requests the scene list set off, so that a later take_sent() returns just
    // what the events caused.
    take_sent();
  }
};

TEST_F(ObsV4NoCaches, EventsBeforeTheSceneListChangeNothingAndSendNothing) {
  for (const char* event : {
           R"({"update-type": "SourceCreated", "sourceName": "A", "sourceType": "input"})",
           R"({"update-type": "SceneItemAdded", "scene-name": "Intro", "item-name": "A", "item-id": 1})",
           R"({"update-type": "SourceMuteStateChanged", "sourceName": "A", "muted": true})",
           R"({"update-type": "SourceVolumeChanged", "sourceName": "A", "volume": 0.2})",
           R"({"update-type": "SourceFilterAdded", "sourceName": "A", "filterName": "F", "filterSettings": {}})",
           R"({"update-type": "SceneItemRemoved", "scene-name": "Intro", "item-name": "A", "item-id": 1})",
           R"({"update-type": "SourceRenamed", "previousName": "A", "newName": "B"})"})
    receive(event);
  // The caches must stay unmade, not become empty maps.
  EXPECT_EQ(cache(net::slot::kSceneCache), rt::kNoHandle);
  EXPECT_EQ(cache(net::slot::kSourceCache), rt::kNoHandle);
  EXPECT_TRUE(connections.sent().empty());
}

TEST_F(ObsV4Events, SourceCreatedMakesOrResetsARecordKeepingItsFilters) {
  receive(R"({"update-type": "SourceCreated", "sourceName": "Mic", "sourceType": "input"})");
  receive(R"({"update-type": "SourceCreated", "sourceName": "Menu", "sourceType": "scene"})");
  EXPECT_EQ(source("Mic"),
            R"({ "filters": [ ], "name": "Mic", "volume": 1.0, "muted": false, "scene": false, "specialsource": false })");
  EXPECT_EQ(source("Menu"),
            R"({ "filters": [ ], "name": "Menu", "volume": 1.0, "muted": false, "scene": true, "specialsource": false })");

  receive(R"({"update-type": "SourceFilterAdded", "sourceName": "Mic", "filterName": "Gain", "filterSettings": {"db": 3}})");
  receive(R"({"update-type": "SourceVolumeChanged", "sourceName": "Mic", "volume": 0.25})");
  // A second SourceCreated for a known source puts the volume back from 0.25 to 1.0 but leaves the
  // filter list in place.
  receive(R"({"update-type": "SourceCreated", "sourceName": "Mic", "sourceType": "input"})");
  EXPECT_EQ(source("Mic"), R"({ "filters": [ { "name": "Gain", "visible": true, "settings": { "db": 3.0 } } ], )"
                           R"("name": "Mic", "volume": 1.0, "muted": false, "scene": false, "specialsource": false })");
}

TEST_F(ObsV4Events, MuteAndVolumeOfAnUnknownSourceMakeASpecialSourceWithoutFilters) {
  // Unlike a filter event, a mute or volume event makes the record it lacks. It has no "filters"
  // key until a filter arrives.
  receive(R"({"update-type": "SourceMuteStateChanged", "sourceName": "Desktop Audio", "muted": true})");
  receive(R"({"update-type": "SourceVolumeChanged", "sourceName": "Aux", "volume": 0.5})");
  EXPECT_EQ(source("Desktop Audio"),
            R"({ "name": "Desktop Audio", "volume": 1.0, "muted": 1.0, "scene": false, "specialsource": true })");
  // The value the event did not bring gets a default: volume 1.0 above, muted 0.0 here.
  EXPECT_EQ(source("Aux"), R"({ "name": "Aux", "volume": 0.5, "muted": 0.0, "scene": false, "specialsource": true })");

  // A filter still finds a home; a later SourceCreated makes it an ordinary source.
  receive(R"({"update-type": "SourceFilterAdded", "sourceName": "Aux", "filterName": "N", "filterSettings": {}})");
  // The keys are overwritten where they stand, so "filters", added last by the filter event, stays
  // last in the text, and "specialsource" turns false.
  receive(R"({"update-type": "SourceCreated", "sourceName": "Aux", "sourceType": "input"})");
  EXPECT_EQ(source("Aux"), R"({ "name": "Aux", "volume": 1.0, "muted": false, "scene": false, "specialsource": false, )"
                           R"("filters": [ { "name": "N", "visible": true, "settings": { } } ] })");
  // "Cam" is known from the scene list, so just "muted" changes: it keeps its volume of 0.5 and
  // does not become a special source.
  receive(R"({"update-type": "SourceMuteStateChanged", "sourceName": "Cam", "muted": true})");
  EXPECT_EQ(source("Cam"), R"({ "filters": [ ], "name": "Cam", "volume": 0.5, "muted": 1.0, "scene": false, )"
                           R"("specialsource": false })");
}

TEST_F(ObsV4Events, FiltersAppendInArrivalOrderAndKeepTheEventsSettingsMap) {
  receive(R"({"update-type": "SourceFilterAdded", "sourceName": "Cam", "filterName": "Blur", "filterSettings": {"r": 1}})");
  // The same name again is not merged with the first: both entries stay, with r 1 and r 2.
  receive(R"({"update-type": "SourceFilterAdded", "sourceName": "Cam", "filterName": "Blur", "filterSettings": {"r": 2}})");
  receive(R"({"update-type": "SourceFilterAdded", "sourceName": "Nobody", "filterName": "X", "filterSettings": {}})");
  EXPECT_EQ(source("Cam"), R"({ "filters": [ { "name": "Blur", "visible": true, "settings": { "r": 1.0 } }, )"
                           R"({ "name": "Blur", "visible": true, "settings": { "r": 2.0 } } ], "name": "Cam", )"
                           R"("volume": 0.5, "muted": 0.0, "scene": false, "specialsource": false })");
  // An empty text means there is no record; a filter alone does not make a source.
  EXPECT_EQ(source("Nobody"), "");
}

TEST_F(ObsV4Events, SceneItemAddedMakesTheItemAndAsksForItsProperties) {
  receive(R"({"update-type": "SceneItemAdded", "scene-name": "Live", "item-name": "Cam", "item-id": 12})");
  // The zeros are placeholders until the reply to GetSceneItemProperties brings the real position
  // and size.
  EXPECT_EQ(item("Live", 12), R"({ "name": "Cam", "id": 12.0, "x": 0.0, "y": 0.0, "cx": 0.0, "cy": 0.0, )"
                              R"("visible": 1.0, "source_cx": 0.0, "source_cy": 0.0, "rotation": 0.0, "left": 0.0, )"
                              R"("top": 0.0, "right": 0.0, "bottom": 0.0 })");
  // The name entry keeps leading to the item that had the name first.
  EXPECT_EQ(named("Live", "Cam"), 9);
  // "Clock" is new to the scene, so this time a name entry is made, leading to 13.
  receive(R"({"update-type": "SceneItemAdded", "scene-name": "Live", "item-name": "Clock", "item-id": 13})");
  EXPECT_EQ(named("Live", "Clock"), 13);
  // The requests name the item by id, since "Cam" alone would fit both 9 and 12.
  EXPECT_THAT(take_sent(),
              ElementsAre(R"({ "request-type": "GetSceneItemProperties", "message-id": "tLive", "scene-name": "Live", )"
                          R"("item": { "id": 12.0 } })",
                          R"({ "request-type": "GetSceneItemProperties", "message-id": "tLive", "scene-name": "Live", )"
                          R"("item": { "id": 13.0 } })"));

  // An item does not bring its scene into being, and without a cached scene no properties are
  // asked for.
  receive(R"({"update-type": "SceneItemAdded", "scene-name": "Elsewhere", "item-name": "Cam", "item-id": 1})");
  EXPECT_EQ(scene("Elsewhere"), rt::kNoHandle);
  EXPECT_TRUE(take_sent().empty());
}

TEST_F(ObsV4Events, SceneItemAddedForAnIdTheSceneHoldsKeepsItsNameEntriesLive) {
  // Id 7 was the first "Text". Its item is replaced, so the "Text" entry has to move on to 8, or
  // it would lead to an item that is gone.
  receive(R"({"update-type": "SceneItemAdded", "scene-name": "Live", "item-name": "Clock", "item-id": 7})");
  EXPECT_EQ(named("Live", "Text"), 8);
  EXPECT_EQ(named("Live", "Clock"), 7);
  // Id 7 keeps its old place among the keys, while the new name goes to the end.
  EXPECT_EQ(keys("Live"), R"(7 "Text" 8 9 "Cam" "Clock")");
}

TEST_F(ObsV4Events, TransformFindsTheItemByIdAndVisibilityByName) {
  // Item 8 is the second "Text"; a lookup by name would change item 7 instead.
  receive(R"({"update-type": "SceneItemTransformChanged", "scene-name": "Live", "item-id": 8,
              "transform": {"rotation": 90, "crop": {"left": 1, "top": 2, "right": 3, "bottom": 4},
                            "position": {"x": 50, "y": 60}, "width": 200, "height": 100, "visible": false,
                            "sourceWidth": 400, "sourceHeight": 300}})");
  EXPECT_EQ(item("Live", 8), R"({ "name": "Text", "id": 8.0, "x": 50.0, "y": 60.0, "cx": 200.0, "cy": 100.0, )"
                             R"("visible": 0.0, "source_cx": 400.0, "source_cy": 300.0, "rotation": 90.0, )"
                             R"("left": 1.0, "top": 2.0, "right": 3.0, "bottom": 4.0 })");
  // The event carries no id, so the name entry decides: it leads to 7, the first "Text", and item
  // 9 stays visible.
  receive(R"({"update-type": "SceneItemVisibilityChanged", "scene-name": "Live", "item-name": "Text", "item-visible": false})");
  EXPECT_EQ(maps.find(maps.find(scene("Live"), 7).handle(), "visible").real(), 0);
  EXPECT_EQ(maps.find(maps.find(scene("Live"), 9).handle(), "visible").real(), 1);

  // Unknown items, and transforms that are not objects, change nothing.
  const std::string before = item("Live", 9);
  receive(R"({"update-type": "SceneItemTransformChanged", "scene-name": "Live", "item-id": 99, "transform": {"rotation": 1}})");
  receive(R"({"update-type": "SceneItemTransformChanged", "scene-name": "Live", "item-id": 9, "transform": 5})");
  // A nested object where a number belongs would leave a handle of the
  // destroyed event behind.
  receive(R"({"update-type": "SceneItemTransformChanged", "scene-name": "Live", "item-id": 9,
              "transform": {"rotation": {"deg": 1}, "position": [1, 2]}})");
  // The text "9" is not the id 9, and in the next event the number 9 is not a name. Used as a key
  // as it comes, that number would find the id entry and hide item 9.
  receive(R"({"update-type": "SceneItemTransformChanged", "scene-name": "Live", "item-id": "9", "transform": {"rotation": 1}})");
  receive(R"({"update-type": "SceneItemVisibilityChanged", "scene-name": "Live", "item-name": 9, "item-visible": false})");
  EXPECT_EQ(item("Live", 9), before);
}

TEST_F(ObsV4Events, RemovingAnItemRepointsItsNameEntryToTheNextOfThatName) {
  receive(R"({"update-type": "SceneItemRemoved", "scene-name": "Live", "item-name": "Text", "item-id": 7})");
  EXPECT_EQ(item("Live", 7), "");
  // The entry led to the removed item 7, so it moves to 8, the other item of that name.
  EXPECT_EQ(named("Live", "Text"), 8);
  receive(R"({"update-type": "SceneItemRemoved", "scene-name": "Live", "item-name": "Text", "item-id": 8})");
  // With the last "Text" gone the name entry goes too; -1 stands for no entry.
  EXPECT_EQ(named("Live", "Text"), -1);
  // The scene has no item 55, so the "Cam" entry must go on leading to 9 although the name
  // matches.
  receive(R"({"update-type": "SceneItemRemoved", "scene-name": "Live", "item-name": "Cam", "item-id": 55})");
  EXPECT_EQ(named("Live", "Cam"), 9);
  EXPECT_EQ(keys("Live"), R"(9 "Cam")");
  // A visibility event for the removed name finds nothing.
  receive(R"({"update-type": "SceneItemVisibilityChanged", "scene-name": "Live", "item-name": "Text", "item-visible": 0})");
}

}  // namespace
}  // namespace obs_test

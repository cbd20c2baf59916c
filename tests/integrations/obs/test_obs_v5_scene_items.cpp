// Protocol 5 scene-item events: items appear (and their transform is asked
// for), leave, change their enabled state and their transform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "obs_v5_event_world.h"

namespace obs_test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Feeds scene-item events to a connection whose scene "Intro" already holds "Cam" as item 1 and
// "Text" as item 2, then reads back the cached scene and the messages sent. A scene has two kinds
// of keys: a numeric id leads to the item's own map, and a source name leads to the id of one item
// of that source. Creating and removing items must keep both kinds in step. A new item starts with
// placeholder numbers and a request for its transform; a transform event overwrites such numbers.
class ObsV5SceneItems : public ObsV5EventWorld {
 protected:
  ObsV5SceneItems() {
    make_caches();
    add_scene("Intro");
    add_item("Intro", 1, "Cam");
    add_item("Intro", 2, "Text");
  }
  // The source is pasted into the JSON unescaped, so it must hold no quote or backslash. The id is
  // written without quotes, since an id sent as text creates no item.
  void created(double id, const std::string& source) {
    event("SceneItemCreated", R"({"sceneName": "Intro", "sourceName": ")" + source + R"(", "sceneItemId": )" +
                                  rt::Value(id).to_text() + R"(, "sceneItemIndex": 0})");
  }
  void removed(double id, const std::string& source) {
    event("SceneItemRemoved", R"({"sceneName": "Intro", "sourceName": ")" + source + R"(", "sceneItemId": )" +
                                  rt::Value(id).to_text() + "}");
  }
};

// The event tells nothing of position or size, so the item starts at zero with visible 1.0, and
// one request asks for the real values. The sceneItemIndex of the event is not stored.
TEST_F(ObsV5SceneItems, ACreatedItemIsCachedUnderItsIdAndFirstUnderItsSourceAndItsTransformAsked) {
  created(5, "Logo");
  EXPECT_EQ(keys("Intro"), R"(1 "Cam" 2 "Text" 5 "Logo")");
  EXPECT_EQ(item("Intro", 5), R"({ "id": 5.0, "name": "Logo", "x": 0.0, "y": 0.0, "cx": 0.0, "cy": 0.0, )"
                              R"("visible": 1.0, "source_cx": 0.0, "source_cy": 0.0, "rotation": 0.0, "left": 0.0, )"
                              R"("top": 0.0, "right": 0.0, "bottom": 0.0 })");
  EXPECT_EQ(named("Intro", "Logo"), 5);
  const std::vector<std::string> sent = take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0], HasSubstr(R"("requestType": "GetSceneItemTransform")"));
  // OBS returns a request's id with its answer, so the scene, item id and source packed into it
  // tell which item the answer is about.
  EXPECT_THAT(sent[0], HasSubstr(R"("id": "t", "scene": "Intro", "sourceid": 5.0, "source": "Logo")"));
  EXPECT_THAT(sent[0], HasSubstr(R"("sceneName": "Intro", "sceneItemId": 5.0)"));

  // A second item of the source leaves the name entry with the first.
  created(6, "Logo");
  EXPECT_EQ(named("Intro", "Logo"), 5);
  EXPECT_THAT(item("Intro", 6), HasSubstr(R"("name": "Logo")"));
}

TEST_F(ObsV5SceneItems, ACreatedItemWithAnIdAlreadyCachedKeepsTheOldItem) {
  // A marker: had the event replaced item 1 with a fresh one, x would be back at 0.
  maps.set(maps.find(scene("Intro"), 1).handle(), "x", 40);
  created(1, "Other");
  EXPECT_THAT(item("Intro", 1), HasSubstr(R"("name": "Cam", "x": 40.0)"));
  EXPECT_EQ(named("Intro", "Cam"), 1);
  // No name entry leads to an item that was never kept.
  EXPECT_EQ(named("Intro", "Other"), -1);
  // The transform is still asked for once, although the cached item was kept.
  EXPECT_EQ(take_sent().size(), 1u);
}

// Covers a scene that is not cached, an id that is not in the scene, and ids sent as text.
// Removing id 9 under the name "Cam" must leave the name entry of "Cam" alone, because that entry
// belongs to item 1.
TEST_F(ObsV5SceneItems, EventsForScenesOrItemsNotCachedChangeAndSendNothing) {
  const std::string before = item("Intro", 1);
  event("SceneItemCreated", R"({"sceneName": "Elsewhere", "sourceName": "Cam", "sceneItemId": 9})");
  event("SceneItemEnableStateChanged", R"({"sceneName": "Intro", "sceneItemId": 9, "sceneItemEnabled": false})");
  // "Cam" is a key of this scene, but it leads to an id and not to an item map, so a text id must
  // not be followed as a key.
  event("SceneItemEnableStateChanged", R"({"sceneName": "Intro", "sceneItemId": "Cam", "sceneItemEnabled": false})");
  event("SceneItemTransformChanged", R"({"sceneName": "Intro", "sceneItemId": 9, "sceneItemTransform": {}})");
  event("SceneItemRemoved", R"({"sceneName": "Elsewhere", "sourceName": "Cam", "sceneItemId": 1})");
  event("SceneItemRemoved", R"({"sceneName": "Intro", "sourceName": "Cam", "sceneItemId": 9})");
  event("SceneItemCreated", R"({"sceneName": "Intro", "sourceName": "Cam", "sceneItemId": "9"})");
  EXPECT_EQ(keys("Intro"), R"(1 "Cam" 2 "Text")");
  EXPECT_EQ(item("Intro", 1), before);
  EXPECT_THAT(take_sent(), IsEmpty());
}

// Nothing converts the value to a boolean: false reads back as 0.0, and the text "yes" stays text.
TEST_F(ObsV5SceneItems, TheEnabledStateIsStoredAsReceived) {
  event("SceneItemEnableStateChanged", R"({"sceneName": "Intro", "sceneItemId": 1, "sceneItemEnabled": false})");
  EXPECT_THAT(item("Intro", 1), HasSubstr(R"("visible": 0.0)"));
  event("SceneItemEnableStateChanged", R"({"sceneName": "Intro", "sceneItemId": 1, "sceneItemEnabled": "yes"})");
  EXPECT_THAT(item("Intro", 1), HasSubstr(R"("visible": "yes")"));
}

// Width and height land in cx and cy, the source's size in source_cx and source_cy, and the crop
// in left, top, right and bottom. The scaleX and alignment sent along are not kept, and id, name
// and visible stay as they were.
TEST_F(ObsV5SceneItems, ATransformFillsTheItemsPositionSizeRotationAndCrop) {
  event("SceneItemTransformChanged", R"({"sceneName": "Intro", "sceneItemId": 2, "sceneItemTransform": {
    "positionX": 10, "positionY": 20, "width": 640, "height": 360, "sourceWidth": 1280, "sourceHeight": 720,
    "rotation": 90, "cropLeft": 1, "cropTop": 2, "cropRight": 3, "cropBottom": 4, "scaleX": 0.5, "alignment": 5}})");
  EXPECT_EQ(item("Intro", 2), R"({ "id": 2.0, "name": "Text", "x": 10.0, "y": 20.0, "cx": 640.0, "cy": 360.0, )"
                              R"("visible": 1.0, "source_cx": 1280.0, "source_cy": 720.0, "rotation": 90.0, )"
                              R"("left": 1.0, "top": 2.0, "right": 3.0, "bottom": 4.0 })");
  // Fields a transform lacks become undefined, not last values.
  event("SceneItemTransformChanged",
        R"({"sceneName": "Intro", "sceneItemId": 2, "sceneItemTransform": {"positionX": 7}})");
  const rt::Handle text = maps.find(scene("Intro"), 2).handle();
  EXPECT_EQ(maps.find(text, "x"), rt::Value(7));
  // The key must remain with an undefined value. The check with has tells this apart from a
  // deleted key.
  EXPECT_TRUE(maps.has(text, "y"));
  EXPECT_TRUE(maps.find(text, "y").is_undefined());
}

// With item 5 added, "Cam" has items 1 and 5 and its name entry leads to 1. Removing 1 moves the
// entry on to 5; removing 5 leaves no item of the source, so the entry goes as well.
TEST_F(ObsV5SceneItems, RemovingItemsRepointsOrDropsTheirSourcesNameEntry) {
  created(5, "Cam");
  removed(1, "Cam");
  EXPECT_EQ(item("Intro", 1), "");
  EXPECT_EQ(named("Intro", "Cam"), 5);
  EXPECT_EQ(named("Intro", "Text"), 2);
  removed(5, "Cam");
  EXPECT_EQ(keys("Intro"), R"(2 "Text")");
}

}  // namespace
}  // namespace obs_test

// A source or scene renamed in OBS: the caches, the scene and source
// parameters of the stored commands addressed to that connection, and one
// save of the decks at the end of the frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "obs_deck_world.h"
#include "runtime/json/json.h"
#include "obs_v4_world.h"

namespace obs_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ObsV4Rename : public ObsDeckWorld<ObsV4World> {
 protected:
  // Sends the rename as a full message through receive, so the tests cover decoding and event
  // routing too. The names are pasted in unescaped and must hold no quotes or backslashes.
  void rename(const std::string& from, const std::string& to) {
    receive(R"({"update-type": "SourceRenamed", "previousName": ")" + from + R"(", "newName": ")" + to + R"("})");
  }
};

TEST_F(ObsV4Rename, RenamesTheSourceItsItemsAndNameEntries) {
  scene_list(kSceneList);
  rename("Cam", "Camera");
  EXPECT_EQ(source("Cam"), "");
  EXPECT_EQ(source("Camera"), R"({ "filters": [ ], "name": "Camera", "volume": 0.5, "muted": 0.0, "scene": false, )"
                              R"("specialsource": false })");
  // The source sits in two scenes, as item 1 of "Intro" and item 9 of "Live"; both copies of the
  // name have to follow.
  EXPECT_THAT(item("Intro", 1), HasSubstr(R"("name": "Camera")"));
  EXPECT_THAT(item("Live", 9), HasSubstr(R"("name": "Camera")"));
  EXPECT_EQ(named("Live", "Camera"), 9);
  EXPECT_EQ(named("Live", "Cam"), -1);
  // A scene's map holds its items under number keys and their names under text keys. The entry for
  // the new name is added behind the others instead of keeping the old one's place.
  EXPECT_EQ(keys("Intro"), R"(1 2 "Live" 3 "Overlay" "Camera")");
}

TEST_F(ObsV4Rename, RenamesAScenesCacheEntryAndTheItemsThatShowIt) {
  scene_list(kSceneList);
  rename("Live", "On Air");
  EXPECT_EQ(scene("Live"), rt::kNoHandle);
  // The scene's contents move unchanged to the new key. Items 7 and 8 are both called "Text", but
  // the one name entry belongs to 7.
  EXPECT_EQ(keys("On Air"), R"(7 "Text" 8 9 "Cam")");
  EXPECT_THAT(source("On Air"), HasSubstr(R"("scene": true, "name": "On Air")"));
  EXPECT_THAT(item("Intro", 2), HasSubstr(R"("name": "On Air")"));
  EXPECT_EQ(named("Intro", "On Air"), 2);
  // Two items of one name: the entry moves with the first.
  rename("Text", "Title");
  // Both items take the new name, while the entry still leads to 7 and does not jump to 8.
  EXPECT_EQ(named("On Air", "Title"), 7);
  EXPECT_THAT(item("On Air", 8), HasSubstr(R"("name": "Title")"));
}

TEST_F(ObsV4Rename, RenamesWholeSceneAndSourceValuesOfCommandsAddressedToThisConnection) {
  scene_list(kSceneList);
  // Command type 23 is told here that it addresses no OBS connection.
  maps.set(lists.get(world.decks.command_list, 23).handle(), "allow_obs_id", false);
  // Each entry checks one condition: type 22 renames b0 and b1, type 29 only b0; another obsid, a
  // longer name, other letter case, type 15, an unknown type and a type given as text stay as they
  // are. Release lists count too, and a button without lists or an element that is no map is
  // passed over.
  const rt::Handle deck = add_deck(R"([
    {"button_id": "A", "command_list": [
       {"cmd": 22, "obsid": "Main", "b0": "Cam", "b1": "Cam"},
       {"cmd": 29, "obsid": "Main", "b0": "Cam", "b1": "Cam"},
       {"cmd": 22, "obsid": "Other", "b0": "Cam", "b1": "Cam"},
       {"cmd": 22, "obsid": "Main", "b0": "Cam 2", "b1": "cam"},
       {"cmd": 23, "obsid": "Main", "b0": "Cam", "b1": "Cam"},
       {"cmd": 15, "obsid": "Main", "b0": "Cam"},
       {"cmd": 9999, "obsid": "Main", "b0": "Cam"},
       {"cmd": "22", "obsid": "Main", "b0": "Cam"}],
     "release_list": [{"cmd": 22, "obsid": "Main", "b1": "Cam"}]},
    {"button_id": "B"}, 5])");
  // The deck added with false must be renamed like the other one.
  const rt::Handle off = add_deck(R"([{"button_id": "C", "command_list": [{"cmd": 32, "obsid": "Main", "b1": "Cam"}]}])",
                                  false);
  rename("Cam", "Camera");
  EXPECT_EQ(buttons(deck),
            R"([ { "button_id": "A", "command_list": [ )"
            R"({ "cmd": 22.0, "obsid": "Main", "b0": "Camera", "b1": "Camera" }, )"
            R"({ "cmd": 29.0, "obsid": "Main", "b0": "Camera", "b1": "Cam" }, )"
            R"({ "cmd": 22.0, "obsid": "Other", "b0": "Cam", "b1": "Cam" }, )"
            R"({ "cmd": 22.0, "obsid": "Main", "b0": "Cam 2", "b1": "cam" }, )"
            R"({ "cmd": 23.0, "obsid": "Main", "b0": "Cam", "b1": "Cam" }, )"
            R"({ "cmd": 15.0, "obsid": "Main", "b0": "Cam" }, )"
            R"({ "cmd": 9999.0, "obsid": "Main", "b0": "Cam" }, )"
            R"({ "cmd": "22", "obsid": "Main", "b0": "Cam" } ], )"
            R"("release_list": [ { "cmd": 22.0, "obsid": "Main", "b1": "Camera" } ] }, { "button_id": "B" }, 5.0 ])");
  EXPECT_THAT(buttons(off), HasSubstr(R"("b1": "Camera")"));
}

TEST_F(ObsV4Rename, RenamesReachTheDeckEditorsCopyAndItsHistory) {
  scene_list(kSceneList);
  const rt::Handle editing = rt::json::decode(
      runtime, R"({"button_list": [{"button_id": "A", "command_list": [{"cmd": 22, "obsid": "Main", "b0": "Cam"}]}]})");
  // The editor's copy is not among the stored decks; the rename reaches it only through this
  // callback, which hands over its handle.
  world.decks.editor_decks = [editing](const std::function<void(rt::Handle)>& visit) { visit(editing); };
  rename("Cam", "Camera");
  EXPECT_THAT(buttons(editing), HasSubstr(R"("b0": "Camera")"));
  // The callback goes first, so that no later walk over the decks can visit the destroyed map.
  world.decks.editor_decks = nullptr;
  maps.destroy(editing);
}

TEST_F(ObsV4Rename, SavesOnceAtTheEndOfTheFrameHoweverManyRenamesItBrought) {
  scene_list(kSceneList);
  add_deck(R"([{"button_id": "A", "command_list": [{"cmd": 22, "obsid": "Main", "b0": "Intro"}]}])");
  rename("Nothing", "Holds this");
  // The command passes through two renames in one frame, Intro to Start to Begin, so the second
  // has to find what the first one wrote.
  rename("Intro", "Start");
  rename("Start", "Begin");
  EXPECT_EQ(notices.saves, 0);
  runtime.instances().run_frame();
  EXPECT_EQ(notices.saves, 1);
  EXPECT_THAT(read("json/decks_data.json"), HasSubstr(R"("b0": "Begin")"));
  // A frame without a rename must not save again: the request is used up by the save.
  runtime.instances().run_frame();
  EXPECT_EQ(notices.saves, 1);
  // Even a rename that changes no command writes the decks.
  rename("Nothing", "Holds this");
  runtime.instances().run_frame();
  EXPECT_EQ(notices.saves, 2);
}

TEST_F(ObsV4Rename, ARenameBeforeTheSourceCacheExistsChangesNoDeckAndSavesNothing) {
  const rt::Handle deck = add_deck(R"([{"button_id": "A", "command_list": [{"cmd": 22, "obsid": "Main", "b0": "Cam"}]}])");
  // No scene list was received, so there is no source cache yet. The command would match by type,
  // obsid and name, and still keeps "Cam".
  rename("Cam", "Camera");
  runtime.instances().run_frame();
  EXPECT_THAT(buttons(deck), HasSubstr(R"("b0": "Cam")"));
  EXPECT_EQ(notices.saves, 0);
}

TEST_F(ObsV4Rename, ASocketWithoutAConnectionNameRenamesOnlyTheCaches) {
  scene_list(kSceneList);
  // Neither command has an obsid. With the socket's name removed below, a missing obsid must not
  // count as equal to a missing connection name.
  const rt::Handle deck = add_deck(R"([{"button_id": "A", "command_list": [{"cmd": 22}, {"cmd": 22, "b0": "Cam"}]}])");
  maps.remove(state.obs_connection_list, kSocket);
  rename("Cam", "Camera");
  EXPECT_NE(source("Camera"), "");
  EXPECT_THAT(buttons(deck), Not(HasSubstr("Camera")));
}

}  // namespace
}  // namespace obs_test

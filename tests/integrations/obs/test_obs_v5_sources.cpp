// Protocol 5 removals, filter events and renames: the source cache, the
// stored commands addressed to the connection and one save of the decks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "obs_deck_world.h"
#include "runtime/json/json.h"
#include "obs_v5_event_world.h"

namespace obs_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Command type 29 changes a filter's visibility: "b0" names the source,
// "b1" the filter; type 22 names a scene in "b0" and a source in "b1".
class ObsV5Sources : public ObsDeckWorld<ObsV5EventWorld> {
 protected:
  // "Cam" is both an input shown in "Intro" and the name of a scene, so a rename has to reach the
  // source cache, the scene cache and the items. Its two "Blur" filters differ in their settings,
  // which lets a test tell which of them an event touched.
  ObsV5Sources() {
    make_caches();
    add_scene("Intro");
    add_item("Intro", 1, "Cam");
    add_item("Intro", 2, "Text");
    add_scene("Cam");
    add_source("Cam", R"([{"name": "Blur", "visible": true, "settings": {"size": 3}},
                          {"name": "Key", "visible": true, "settings": {}},
                          {"name": "Blur", "visible": true, "settings": {}}])");
    add_source("Text");
  }

  // The text in more is pasted right after the filter's name, so it must begin with a comma when
  // it is not empty.
  void filter_event(const std::string& type, const std::string& source, const std::string& filter,
                    const std::string& more = "") {
    event(type, R"({"sourceName": ")" + source + R"(", "filterName": ")" + filter + "\"" + more + "}");
  }
};

// The 7 maps freed are one for the source and two for each of its three filters: the filter and
// its settings. The count would reveal a nested map left behind. Items of the input stay in their
// scenes, as "Intro" shows.
TEST_F(ObsV5Sources, ARemovedInputLeavesTheSourceCacheWithItsFiltersOnly) {
  const std::size_t maps_before = maps.count();
  event("InputRemoved", R"({"inputName": "Cam"})");
  EXPECT_EQ(source("Cam"), "");
  EXPECT_EQ(maps.count(), maps_before - 7);
  EXPECT_EQ(keys("Intro"), R"(1 "Cam" 2 "Text")");
  // An unknown name must not take another source with it.
  event("InputRemoved", R"({"inputName": "Nothing"})");
  EXPECT_NE(source("Text"), "");
}

// The stored settings come from defaultFilterSettings: "radius" is kept, while the "a" of
// filterSettings is not. A filter without defaults gets an empty struct. "Plain" lands behind
// "Glow", and the event for a source that is not cached adds nothing.
TEST_F(ObsV5Sources, ACreatedFilterGoesLastVisibleWithTheEventsSettings) {
  filter_event("SourceFilterCreated", "Text", "Glow", R"(, "filterIndex": 0, "filterKind": "k",
               "filterSettings": {"a": 1}, "defaultFilterSettings": {"radius": 5}})");
  filter_event("SourceFilterCreated", "Text", "Plain");
  filter_event("SourceFilterCreated", "Nothing", "Glow", R"(, "defaultFilterSettings": {"radius": 5})");
  EXPECT_EQ(filters("Text"), R"([ { "name": "Glow", "visible": true, "settings": { "radius": 5.0 } }, )"
                             R"({ "name": "Plain", "visible": true, "settings": { } } ])");
}

TEST_F(ObsV5Sources, RemovalAndEnablingTouchOnlyTheFirstFilterOfTheName) {
  filter_event("SourceFilterEnableStateChanged", "Cam", "Blur", R"(, "filterEnabled": false)");
  EXPECT_EQ(filters("Cam"), R"([ { "name": "Blur", "visible": 0.0, "settings": { "size": 3.0 } }, )"
                            R"({ "name": "Key", "visible": 1.0, "settings": { } }, )"
                            R"({ "name": "Blur", "visible": 1.0, "settings": { } } ])");
  // The "Blur" that survives is the one with visible 1.0 and empty settings, so the first match
  // was taken and the later one left alone. The two events after this name an unknown filter and
  // an unknown source and must change nothing.
  filter_event("SourceFilterRemoved", "Cam", "Blur");
  filter_event("SourceFilterRemoved", "Cam", "Nothing");
  filter_event("SourceFilterRemoved", "Nothing", "Key");
  EXPECT_EQ(filters("Cam"), R"([ { "name": "Key", "visible": 1.0, "settings": { } }, )"
                            R"({ "name": "Blur", "visible": 1.0, "settings": { } } ])");
}

// A command changes only if its type, connection, source and filter all match. The stored commands
// differ from the first in one point each: the source, the connection, the letter case of the
// filter, and the type, since "b1" of type 22 names a source. The release_list is searched as well
// as the command_list. In the cache, both "Blur" filters take the new name, unlike removal and
// enabling, which stop at the first.
TEST_F(ObsV5Sources, AFilterRenameRenamesEveryFilterOfTheNameAndTheCommandsOfItsSource) {
  const rt::Handle deck = add_deck(R"([{"button_id": "A", "command_list": [
       {"cmd": 29, "obsid": "Main", "b0": "Cam", "b1": "Blur"},
       {"cmd": 29, "obsid": "Main", "b0": "Text", "b1": "Blur"},
       {"cmd": 29, "obsid": "Other", "b0": "Cam", "b1": "Blur"},
       {"cmd": 29, "obsid": "Main", "b0": "Cam", "b1": "blur"},
       {"cmd": 22, "obsid": "Main", "b0": "Cam", "b1": "Blur"}],
     "release_list": [{"cmd": 29, "obsid": "Main", "b0": "Cam", "b1": "Blur"}]}])");
  event("SourceFilterNameChanged", R"({"sourceName": "Cam", "oldFilterName": "Blur", "filterName": "Soft"})");
  EXPECT_EQ(filters("Cam"), R"([ { "name": "Soft", "visible": 1.0, "settings": { "size": 3.0 } }, )"
                            R"({ "name": "Key", "visible": 1.0, "settings": { } }, )"
                            R"({ "name": "Soft", "visible": 1.0, "settings": { } } ])");
  EXPECT_EQ(buttons(deck), R"([ { "button_id": "A", "command_list": [ )"
                           R"({ "cmd": 29.0, "obsid": "Main", "b0": "Cam", "b1": "Soft" }, )"
                           R"({ "cmd": 29.0, "obsid": "Main", "b0": "Text", "b1": "Blur" }, )"
                           R"({ "cmd": 29.0, "obsid": "Other", "b0": "Cam", "b1": "Blur" }, )"
                           R"({ "cmd": 29.0, "obsid": "Main", "b0": "Cam", "b1": "blur" }, )"
                           R"({ "cmd": 22.0, "obsid": "Main", "b0": "Cam", "b1": "Blur" } ], )"
                           R"("release_list": [ { "cmd": 29.0, "obsid": "Main", "b0": "Cam", "b1": "Soft" } ] } ])");
  // A frame has to run before the count is read, so that a save left for the frame is included.
  // Two commands changed, yet the decks are saved once.
  runtime.instances().run_frame();
  EXPECT_EQ(notices.saves, 1);
  EXPECT_THAT(read("json/decks_data.json"), HasSubstr(R"("b1": "Soft")"));
}

TEST_F(ObsV5Sources, AFilterRenameReachesTheDeckEditorsCopyAndItsHistory) {
  const rt::Handle editing = rt::json::decode(
      runtime, R"({"button_list": [{"button_id": "A", "command_list": [{"cmd": 29, "obsid": "Main", "b0": "Cam", "b1": "Blur"}]}]})");
  // The deck being edited is not among the stored decks and is reached only through this hook,
  // which passes each of its handles to the visitor.
  world.decks.editor_decks = [editing](const std::function<void(rt::Handle)>& visit) { visit(editing); };
  event("SourceFilterNameChanged", R"({"sourceName": "Cam", "oldFilterName": "Blur", "filterName": "Soft"})");
  EXPECT_NE(buttons(editing).find(R"("b1": "Soft")"), std::string::npos);
  // Clear the hook before destroying the map, or a later visit would be given a dead handle.
  world.decks.editor_decks = nullptr;
  maps.destroy(editing);
}

// The source cache decides here: "Mic" is not in it, so the event ends without touching the
// commands, even though one matches in every field.
TEST_F(ObsV5Sources, AFilterRenameOnASourceNotCachedChangesNoCommandAndSavesNothing) {
  const rt::Handle deck = add_deck(R"([{"button_id": "A", "command_list": [
       {"cmd": 29, "obsid": "Main", "b0": "Mic", "b1": "Gain"}]}])");
  event("SourceFilterNameChanged", R"({"sourceName": "Mic", "oldFilterName": "Gain", "filterName": "Boost"})");
  runtime.instances().run_frame();
  EXPECT_THAT(buttons(deck), HasSubstr(R"("b1": "Gain")"));
  EXPECT_EQ(notices.saves, 0);
}

// One event has to move the source entry with its filters, the scene of the same name, the item's
// name and the commands of this connection. The command for "Other" keeps the old name.
TEST_F(ObsV5Sources, AnInputRenameMovesItsEntriesItemsAndCommands) {
  const rt::Handle deck = add_deck(R"([{"button_id": "A", "command_list": [
       {"cmd": 22, "obsid": "Main", "b0": "Intro", "b1": "Cam"},
       {"cmd": 22, "obsid": "Other", "b0": "Intro", "b1": "Cam"}]}])");
  event("InputNameChanged", R"({"oldInputName": "Cam", "inputName": "Camera", "inputUuid": "u"})");
  EXPECT_EQ(source("Cam"), "");
  EXPECT_THAT(source("Camera"), HasSubstr(R"("name": "Blur")"));
  EXPECT_NE(scene("Camera"), rt::kNoHandle);
  // Item 1 keeps its id and place. The name key is deleted and added anew, so "Camera" comes after
  // "Text".
  EXPECT_EQ(keys("Intro"), R"(1 2 "Text" "Camera")");
  EXPECT_EQ(named("Intro", "Camera"), 1);
  EXPECT_THAT(item("Intro", 1), HasSubstr(R"("name": "Camera")"));
  EXPECT_THAT(buttons(deck), HasSubstr(R"({ "cmd": 22.0, "obsid": "Main", "b0": "Intro", "b1": "Camera" })"));
  EXPECT_THAT(buttons(deck), HasSubstr(R"({ "cmd": 22.0, "obsid": "Other", "b0": "Intro", "b1": "Cam" })"));
  runtime.instances().run_frame();
  EXPECT_EQ(notices.saves, 1);
}

// Unlike a filter rename, an input rename does not need its source in the cache. The command here
// has no "b0" either, so a match on "b1" is enough.
TEST_F(ObsV5Sources, AnInputRenameOfAnInputNotCachedStillRenamesTheCommands) {
  const rt::Handle deck = add_deck(R"([{"button_id": "A", "command_list": [{"cmd": 22, "obsid": "Main", "b1": "Mic"}]}])");
  event("InputNameChanged", R"({"oldInputName": "Mic", "inputName": "Voice"})");
  EXPECT_THAT(buttons(deck), HasSubstr(R"("b1": "Voice")"));
  runtime.instances().run_frame();
  EXPECT_EQ(notices.saves, 1);
}

TEST_F(ObsV5Sources, WithoutCachesNoneOfTheseEventsChangesAnything) {
  // A value of -1 in these slots stands for a connection without caches.
  lists.set(record(), net::slot::kSceneCache, -1);
  lists.set(record(), net::slot::kSourceCache, -1);
  const rt::Handle deck = add_deck(R"([{"button_id": "A", "command_list": [
       {"cmd": 22, "obsid": "Main", "b1": "Cam"}, {"cmd": 29, "obsid": "Main", "b0": "Cam", "b1": "Blur"}]}])");
  // With the caches gone, even the input rename, which can do without a cached input, leaves the
  // commands as they are.
  event("InputNameChanged", R"({"oldInputName": "Cam", "inputName": "Camera"})");
  event("SourceFilterNameChanged", R"({"sourceName": "Cam", "oldFilterName": "Blur", "filterName": "Soft"})");
  filter_event("SourceFilterCreated", "Cam", "Glow");
  event("InputRemoved", R"({"inputName": "Cam"})");
  runtime.instances().run_frame();
  EXPECT_THAT(buttons(deck), Not(HasSubstr("Camera")));
  EXPECT_THAT(buttons(deck), Not(HasSubstr("Soft")));
  // Nothing changed, so no save may follow, even after a frame has run.
  EXPECT_EQ(notices.saves, 0);
}

}  // namespace
}  // namespace obs_test

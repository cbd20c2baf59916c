// The lists the OBS scene, source and filter drop-downs offer, from small
// scene and source caches put into a connection's record by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "integrations/obs/obs_resource_menu.h"
#include "net/sockets/connections.h"
#include "obs_reply_world.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

namespace obs = integrations::obs;

class ObsResourceMenu : public ::testing::Test {
 protected:
  static constexpr double kSocket = 12;

  ObsResourceMenu() {
    maps.set(open, "Main", kSocket);
    maps.set(open, kSocket, "Main");
    connections.add_record(kSocket, net::ConnectionKind::Obs5);
  }
  ~ObsResourceMenu() override { maps.destroy(open); }

  // Installs empty caches as the protocol code does once it has fetched.
  void fetched() {
    for (const int slot : {net::slot::kSceneCache, net::slot::kSourceCache}) {
      const rt::Handle cache = maps.create();
      runtime.lists().set(connections.record(kSocket), slot, static_cast<double>(cache));
      runtime.lists().mark_map(connections.record(kSocket), slot);
    }
  }
  rt::Handle cache(int slot) { return runtime.lists().get(connections.record(kSocket), slot).handle(); }

  // A scene with its sources by name and its items by id, as both
  // protocols keep them: the item under its id, its source name leading there.
  void scene(const std::string& name, const std::vector<std::pair<int, std::string>>& items,
             const std::vector<std::string>& names_without_item = {}) {
    const rt::Handle map = maps.create();
    for (const auto& [id, source] : items) {
      const rt::Handle item = maps.create();
      maps.set(item, "name", source);
      maps.add_map(map, static_cast<double>(id), item);
      if (!maps.has(map, source)) maps.set(map, source, static_cast<double>(item));
    }
    for (const std::string& source : names_without_item) maps.set(map, source, 0);
    maps.add_map(cache(net::slot::kSceneCache), name, map);
  }
  void source(const std::string& name, bool special, const std::vector<std::string>& filters = {}) {
    const rt::Handle record = maps.create();
    const rt::Handle list = runtime.lists().create();
    for (const std::string& filter : filters) {
      const rt::Handle f = maps.create();
      maps.set(f, "name", filter);
      runtime.lists().add(list, static_cast<double>(f));
      runtime.lists().mark_map(list, static_cast<std::ptrdiff_t>(runtime.lists().size(list) - 1));
    }
    maps.add_list(record, "filters", list);
    maps.set(record, "specialsource", special);
    maps.add_map(cache(net::slot::kSourceCache), name, record);
  }

  // The list as "text:code" pairs, a heading's layer in brackets.
 public:
  static std::string shown(const obs::ObsResourceMenu& menu) {
    std::string text;
    for (const obs::ObsMenuEntry& entry : menu) {
      if (!text.empty()) text += " | ";
      if (entry.heading) {
        text += entry.text + " [" + shown(entry.layer) + "]";
      } else {
        text += entry.text + ":" + rt::number_to_text(entry.code);
      }
    }
    return text;
  }
 protected:
  std::string menu(double kind, const rt::Value& parent = "", const rt::Value& name = "Main") {
    const std::optional<obs::ObsResourceMenu> list =
        obs::scr_obs_resource_menu(runtime, connections, open, name, kind, parent);
    return list ? shown(*list) : "<none>";
  }

  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  net::ConnectionRecords connections{runtime};
  rt::Handle open = maps.create();
};

TEST_F(ObsResourceMenu, NothingKnownGivesEmptyForEveryKindAndAnUnknownKindGivesNoList) {
  // Open but not fetched yet.
  for (double kind : {0, 1, 2}) EXPECT_EQ(menu(kind, "Scene"), "Empty:-1") << kind;
  fetched();
  scene("Scene", {{1, "Cam"}});
  source("Cam", false, {"Blur"});
  // Configured but not open, no "obsid", a name listed whose record went.
  for (const rt::Value& name : {rt::Value("Other"), rt::Value(), rt::Value("")})
    for (double kind : {0, 1, 2}) EXPECT_EQ(menu(kind, "Scene", name), "Empty:-1") << name.to_text();
  maps.set(open, "Gone", 99);
  EXPECT_EQ(menu(0, "", "Gone"), "Empty:-1");
  EXPECT_EQ(menu(3, "Scene"), "<none>");
  EXPECT_EQ(menu(-1, "Scene"), "<none>");
  EXPECT_EQ(menu(0.5, "Scene"), "<none>");
}

TEST_F(ObsResourceMenu, ScenesComeInNaturalOrder) {
  fetched();
  EXPECT_EQ(menu(0), "Empty:-1");
  for (const char* name : {"Scene 10", "scene 2", "Intro", "Scene 9"}) scene(name, {});
  EXPECT_EQ(menu(0), "Intro:1 | scene 2:1 | Scene 9:1 | Scene 10:1");
}

TEST_F(ObsResourceMenu, TheSourcesOfAKnownSceneFollowItsItemIds) {
  fetched();
  scene("Live", {{12, "Mic"}, {3, "Camera"}, {0, "Backdrop"}, {10, "Camera"}});
  EXPECT_EQ(menu(1, "Live"),
            "Source IDs [00 (Backdrop):2 | 03 (Camera):2 | 10 (Camera):2 | 12 (Mic):2] | Backdrop:1 | Camera:1 | Mic:1");
  // A scene with names but no item still has the heading, its layer empty.
  scene("Names", {}, {"Text"});
  EXPECT_EQ(menu(1, "Names"), "Source IDs [] | Text:1");
  // Item ids but no source name: nothing to offer, not even the ids.
  const rt::Handle ids_only = maps.create();
  const rt::Handle item = maps.create();
  maps.set(item, "name", "Cam");
  maps.add_map(ids_only, 4.0, item);
  maps.add_map(cache(net::slot::kSceneCache), "Ids", ids_only);
  EXPECT_EQ(menu(1, "Ids"), "Empty:-1");
}

TEST_F(ObsResourceMenu, AnUnknownParentGroupsEverySceneThenTheSpecialInputs) {
  fetched();
  source("Desktop Audio", true);
  source("Mic/Aux", true);
  EXPECT_EQ(menu(1), "Empty:-1") << "special inputs alone are not offered";
  scene("B", {{1, "Mic"}, {2, "Cam"}});
  scene("A", {{5, "Desktop Audio"}});
  source("Cam", false);
  const std::string grouped = "A [A:1 | Desktop Audio:1] | B [B:1 | Cam:1 | Mic:1] | Desktop Audio:1 | Mic/Aux:1";
  // An empty parent, a misspelt one, one matching only when case is
  // ignored, an insert that was never expanded, and no text at all.
  for (const rt::Value& parent : {rt::Value(""), rt::Value("C"), rt::Value("a"), rt::Value("/$scene$/"), rt::Value(4)})
    EXPECT_EQ(menu(1, parent), grouped) << parent.to_text();
}

TEST_F(ObsResourceMenu, FiltersOfTheParentSourceInNaturalOrder) {
  fetched();
  source("Cam", false, {"Sharpen", "Color Correction", "LUT 10", "lut 2"});
  source("Mic", false);
  EXPECT_EQ(menu(2, "Cam"), "Color Correction:1 | lut 2:1 | LUT 10:1 | Sharpen:1");
  EXPECT_EQ(menu(2, "Mic"), "Empty:-1");
  EXPECT_EQ(menu(2, "Nothing"), "Empty:-1");
  EXPECT_EQ(menu(2, ""), "Empty:-1");
}

// The caches as the protocol 4 code fills them from OBS's replies.
class ObsResourceMenuV4 : public obs_test::ObsReplyWorld {
 protected:
  std::string menu(double kind, const rt::Value& parent) {
    const std::optional<obs::ObsResourceMenu> list =
        obs::scr_obs_resource_menu(runtime, connections, state.obs_connection_list, "Main", kind, parent);
    return list ? ObsResourceMenu::shown(*list) : "<none>";
  }
};

TEST_F(ObsResourceMenuV4, ReadsTheCachesTheSceneListAndFilterRepliesFill) {
  EXPECT_EQ(menu(0, ""), "Empty:-1");
  scene_list(obs_test::kSceneList);
  reply(R"({"message-id":"fCam","status":"ok","filters":[{"name":"Sharpen","enabled":true,"settings":{}},)"
        R"({"name":"Color Correction","enabled":false,"settings":{}}]})");
  // A group is kept with the scenes, and offered with them.
  EXPECT_EQ(menu(0, ""), "Intro:1 | Live:1 | Overlay:1");
  EXPECT_EQ(menu(1, "Live"), "Source IDs [09 (Cam):2 | 07 (Text):2 | 08 (Text):2] | Cam:1 | Text:1");
  EXPECT_EQ(menu(2, "Cam"), "Color Correction:1 | Sharpen:1");
}

}  // namespace

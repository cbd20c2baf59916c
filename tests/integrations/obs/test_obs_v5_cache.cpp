// The protocol 5 source cache: what its writers may rely on when they make
// records, and that the connection's record owns all of it.
#include "obs_v5_world.h"

namespace obs_test {

namespace obs5 = integrations::obs;
namespace keys = integrations::obs::obs_v5_keys;

class ObsV5Cache : public ObsV5World {
 protected:
  // Installs two empty tables as the scene list answer does.
  obs5::ObsV5Cache install() {
    made_cache(net::slot::kSceneCache);
    made_cache(net::slot::kSourceCache);
    return v5_cache();
  }
};

TEST_F(ObsV5Cache, NoTablesUntilBothAreInstalled) {
  EXPECT_FALSE(v5_cache().present());
  made_cache(net::slot::kSceneCache);
  EXPECT_FALSE(v5_cache().present());
  EXPECT_TRUE(install().present());
}

TEST_F(ObsV5Cache, AnItemIsMadeOnceAndItsNameLeadsToTheFirstOfThatSource) {
  const obs5::ObsV5Cache cache = install();
  const rt::Handle scene = maps.create();
  maps.add_map(cache.scenes, "Live", scene);
  const rt::Handle first = obs5::obs_v5_item_made(s, scene, 4, "Cam");
  obs5::obs_v5_reset_item(s, first, 4, "Cam");
  maps.set(first, keys::kX, 50);
  const rt::Handle second = obs5::obs_v5_item_made(s, scene, 9, "Cam");
  EXPECT_NE(second, first);
  EXPECT_EQ(obs5::obs_v5_item_made(s, scene, 4, "Cam"), first);
  EXPECT_EQ(maps.find(first, keys::kX).real(), 50) << "an existing record is kept";
  EXPECT_EQ(maps.find(scene, "Cam").handle(), first);
  EXPECT_EQ(obs5::obs_v5_item(s, cache.scenes, "Live", 9), second);
  // The name is a reference, never an item of its own.
  EXPECT_EQ(obs5::obs_v5_item(s, cache.scenes, "Live", "Cam"), rt::kNoHandle);
  for (const rt::Value& bad_id : {rt::Value(true), rt::Value("4"), rt::Value()})
    EXPECT_EQ(obs5::obs_v5_item_made(s, scene, bad_id, "Cam"), rt::kNoHandle) << bad_id.to_text();
  EXPECT_EQ(obs5::obs_v5_item_made(s, scene, 5, 12), rt::kNoHandle);

  // Met again under another name: the old name leads to the other item of
  // that source, and goes once there is none.
  obs5::obs_v5_reset_item(s, second, 9, "Cam");
  obs5::obs_v5_reset_item(s, obs5::obs_v5_item_made(s, scene, 4, "Screen"), 4, "Screen");
  EXPECT_EQ(maps.find(scene, "Cam").handle(), second);
  obs5::obs_v5_reset_item(s, obs5::obs_v5_item_made(s, scene, 9, "Screen"), 9, "Screen");
  EXPECT_FALSE(maps.has(scene, "Cam"));
  EXPECT_EQ(maps.find(scene, "Screen").handle(), first);

  obs5::obs_v5_reset_item(s, first, 4, "Cam");
  EXPECT_EQ(json_of(first), R"({ "id": 4.0, "name": "Cam", "x": 0.0, "y": 0.0, "cx": 0.0, "cy": 0.0, "visible": 0.0, )"
                            R"("source_cx": 0.0, "source_cy": 0.0, "rotation": 0.0, "left": 0.0, "top": 0.0, )"
                            R"("right": 0.0, "bottom": 0.0 })");
}

TEST_F(ObsV5Cache, TheFirstToMeetASourceMakesItsRecord) {
  const obs5::ObsV5Cache cache = install();
  const rt::Handle made = obs5::obs_v5_new_source(s, cache.sources, "Mic");
  ASSERT_NE(made, rt::kNoHandle);
  EXPECT_EQ(json_of(made), R"({ "filters": [ ] })");
  maps.set(made, keys::kSpecialSource, true);
  EXPECT_EQ(obs5::obs_v5_new_source(s, cache.sources, "Mic"), rt::kNoHandle);
  EXPECT_TRUE(maps.find(made, keys::kSpecialSource).truthy());
  EXPECT_EQ(obs5::obs_v5_new_source(s, cache.sources, 3), rt::kNoHandle);
  EXPECT_EQ(obs5::obs_v5_source(s, cache.sources, "Mic"), made);
}

TEST_F(ObsV5Cache, ClosingTheConnectionFreesEverythingTheCacheOwns) {
  const std::size_t maps_before = maps.count();
  const std::size_t lists_before = lists.count();
  const obs5::ObsV5Cache cache = install();
  const rt::Handle scene = maps.create();
  maps.add_map(cache.scenes, "Live", scene);
  obs5::obs_v5_reset_item(s, obs5::obs_v5_item_made(s, scene, 1, "Cam"), 1, "Cam");
  const rt::Handle source = obs5::obs_v5_new_source(s, cache.sources, "Cam");
  obs5::obs_v5_add_filter(s, maps.find(source, keys::kFilters).handle(), "Blur", true,
                          rt::json::decode(runtime, R"({"size": 3})"));
  EXPECT_EQ(json_of(source),
            R"({ "filters": [ { "name": "Blur", "visible": true, "settings": { "size": 3.0 } } ] })");
  connections.scr_close_socket(kSocket, false);
  // The record's send buffer list and the record went too.
  EXPECT_EQ(maps.count(), maps_before);
  EXPECT_EQ(lists.count(), lists_before - 1);
}

}  // namespace obs_test

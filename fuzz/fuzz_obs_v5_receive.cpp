// What OBS sends on a protocol 5 connection whose caches are made: hellos,
// identifications, events, responses and anything else, one message per
// line. Nothing may crash, and every name entry of a scene must still lead
// to a live item of that scene with that name, and the OBS drop-downs'
// lists built from the caches must stay well formed.
#include "fuzz_obs.h"

namespace {

constexpr double kSocket = fuzz::ObsFuzzWorld::kSocket;
constexpr int kObsCommand = 29;
constexpr const char* kObsCommandEntry =
    R"({"allow_obs_id": true, "amount": 3, "ud0": 5, "ud_t0": "b0", "ud1": 6, "ud_t1": "b1", "ud2": 4, "ud_t2": "b2"})";

// Scene "A" with two items of "Cam" and a group item, group "G" with "Logo",
// and the sources as the scene list answer leaves them.
void make_caches(rt::Runtime& runtime, rt::Handle record) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle scenes = maps.create();
  const rt::Handle sources = maps.create();
  const struct {
    const char* scene;
    double id;
    const char* source;
  } items[] = {{"A", 1, "Cam"}, {"A", 2, "Cam"}, {"A", 3, "G"}, {"G", 4, "Logo"}};
  for (const auto& item : items) {
    maps.add_map(scenes, item.scene, maps.create());
    const rt::Handle scene = maps.find(scenes, item.scene).handle();
    const rt::Handle entry = maps.create();
    maps.set(entry, "id", item.id);
    maps.set(entry, "name", item.source);
    maps.add_map(scene, item.id, entry);
    if (!maps.has(scene, item.source)) maps.set(scene, item.source, static_cast<double>(entry));
  }
  for (const char* name : {"A", "G", "Cam", "Logo"}) {
    const rt::Handle source = rt::json::decode(
        runtime, R"({"filters": [{"name": "Blur", "visible": true, "settings": {}}], "volume": 1, "db": 0})");
    maps.set(source, "name", name);
    maps.add_map(sources, name, source);
  }
  lists.set(record, net::slot::kSceneCache, static_cast<double>(scenes));
  lists.mark_map(record, net::slot::kSceneCache);
  lists.set(record, net::slot::kSourceCache, static_cast<double>(sources));
  lists.mark_map(record, net::slot::kSourceCache);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ObsFuzzWorld w(net::ConnectionKind::Obs5, kObsCommand, kObsCommandEntry,
                       {"CurrentProgramSceneChanged", "InputNameChanged", "realm", "SceneItemCreated"});
  rt::ListStore& lists = w.scope.runtime.lists();
  w.world.add_button("B1", R"({"command_list": [{"cmd": 29, "obsid": "Main", "b0": "Cam", "b1": "Blur", "b2": "A"}]})");
  w.state.obs_connection_data = lists.create();
  lists.add(w.state.obs_connection_data,
            static_cast<double>(rt::json::decode(w.scope.runtime, R"({"name": "Main", "get_source_data": true})")));
  lists.mark_map(w.state.obs_connection_data, 0);
  w.connections.set_field(kSocket, net::slot::kStage, 1);
  make_caches(w.scope.runtime, w.connections.record(kSocket));

  std::string_view text = fuzz::text_of(data, size);
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    integrations::obs::obs_v5_receive(w.s, kSocket, text.substr(0, end));
    fuzz::check(fuzz::obs_name_entries_hold(w.scope.runtime, w.connections.record(kSocket)));
    fuzz::check(fuzz::obs_resource_menus_hold(w, {"A", "", "Cam"}));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  lists.destroy(w.state.obs_connection_data);
  return 0;
}

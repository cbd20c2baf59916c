// What OBS sends on a protocol 4 connection whose caches are made: events,
// replies and anything else, one message per line, each also read as a
// scene list. Nothing may crash, and every name entry of a scene must
// still lead to a live item of that scene with that name, and the OBS
// drop-downs' lists built from the caches must stay well formed.
#include "fuzz_obs.h"
#include "integrations/obs/obs_v4_scene_list.h"

namespace {

constexpr double kSocket = fuzz::ObsFuzzWorld::kSocket;
constexpr int kObsCommand = 22;
constexpr const char* kObsCommandEntry =
    R"({"allow_obs_id": true, "amount": 3, "ud0": 4, "ud_t0": "b0", "ud1": 5, "ud_t1": "b1", "ud2": 6, "ud_t2": "b2"})";

constexpr const char* kScenes = R"({"message-id": "s", "current-scene": "A", "scenes": [
  {"name": "A", "sources": [{"id": 1, "name": "Cam", "type": "input", "render": true, "volume": 1, "muted": false},
                            {"id": 2, "name": "Cam", "type": "input", "render": true, "volume": 1, "muted": false},
                            {"id": 3, "name": "G", "type": "group", "groupChildren": [
                              {"id": 4, "name": "Logo", "type": "image", "render": true}]}]},
  {"name": "B", "sources": [{"id": 1, "name": "A", "type": "scene", "render": false}]}]})";

void scene_list(const integrations::obs::ObsServices& s, net::Connections& connections, std::string_view text) {
  const rt::Handle reply = rt::json::decode(s.runtime, text);
  if (reply == rt::kNoHandle) return;
  integrations::obs::obs_v4_scene_list_reply(s, kSocket, connections.record(kSocket), reply);
  if (s.runtime.maps().exists(reply)) s.runtime.maps().destroy(reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ObsFuzzWorld w(net::ConnectionKind::Obs4, kObsCommand, kObsCommandEntry,
                       {"SwitchScenes", "SourceRenamed", "realm", "SceneItemAdded"});
  w.world.add_button("B1", R"({"command_list": [{"cmd": 22, "obsid": "Main", "b0": "A", "b1": "Cam"}]})");
  scene_list(w.s, w.connections, kScenes);

  std::string_view text = fuzz::text_of(data, size);
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    integrations::obs::obs_v4_receive(w.s, kSocket, text.substr(0, end));
    fuzz::check(fuzz::obs_name_entries_hold(w.scope.runtime, w.connections.record(kSocket)));
    scene_list(w.s, w.connections, text.substr(0, end));
    fuzz::check(fuzz::obs_name_entries_hold(w.scope.runtime, w.connections.record(kSocket)));
    fuzz::check(fuzz::obs_resource_menus_hold(w, {"A", "", "Cam"}));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return 0;
}

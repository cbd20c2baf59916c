// A protocol 5 OBS connection "Main" on socket 7 without a network, built
// on the protocol 4 world: its record is of kind 0, messages go in through
// the event handler, and the caches are laid out by hand as the scene list
// answer leaves them.
#pragma once

#include <string>

#include "integrations/obs/obs_services.h"
#include "obs_v4_world.h"

namespace obs_test {

class ObsV5EventWorld : public ObsV4World {
 protected:
  ObsV5EventWorld() { connections.set_field(kSocket, net::slot::kKind, static_cast<int>(net::ConnectionKind::Obs5)); }

  // One event's `d` object through the handler, then destroyed as the
  // receive branch destroys its message.
  void event_d(const std::string& d_json) {
    const rt::Handle d = rt::json::decode(runtime, d_json);
    ASSERT_NE(d, rt::kNoHandle) << d_json;
    EXPECT_EQ(integrations::obs::scr_obsws5_event(s, d, kSocket), static_cast<double>(d));
    if (maps.exists(d)) maps.destroy(d);
  }
  void event(const std::string& type, const std::string& data_json) {
    event_d(R"({"eventType": ")" + type + R"(", "eventIntent": 1, "eventData": )" + data_json + "}");
  }

  // Both caches, empty.
  void make_caches() {
    for (const int slot : {net::slot::kSceneCache, net::slot::kSourceCache}) {
      lists.set(record(), slot, static_cast<double>(maps.create()));
      lists.mark_map(record(), slot);
    }
  }
  rt::Handle add_scene(const std::string& name) {
    const rt::Handle entry = maps.create();
    maps.add_map(cache(net::slot::kSceneCache), name, entry);
    return entry;
  }
  // An item of the scene under its id, and under its source's name when
  // the scene has no item of that source yet.
  void add_item(const std::string& scene_name, double id, const std::string& source_name) {
    const rt::Handle items = scene(scene_name);
    const rt::Handle item = rt::json::decode(
        runtime, R"({"id": )" + rt::Value(id).to_text() + R"(, "name": ")" + source_name +
                     R"(", "x": 0, "y": 0, "cx": 0, "cy": 0, "visible": 1, "source_cx": 0, "source_cy": 0,
                     "rotation": 0, "left": 0, "top": 0, "right": 0, "bottom": 0})");
    maps.add_map(items, id, item);
    if (!maps.has(items, source_name)) maps.set(items, source_name, static_cast<double>(item));
  }
  // A source entry with the named filters (each visible, empty settings).
  void add_source(const std::string& name, const std::string& filters_json = "[]") {
    const rt::Handle entry = rt::json::decode(
        runtime, R"({"filters": )" + filters_json + R"(, "name": ")" + name +
                     R"(", "scene": false, "group": false, "volume": 0.5, "db": -6, "muted": false,
                     "specialsource": false})");
    maps.add_map(cache(net::slot::kSourceCache), name, entry);
  }
  std::string filters(const std::string& source_name) {
    const rt::Handle sources = cache(net::slot::kSourceCache);
    if (sources == rt::kNoHandle || !maps.is_map(sources, source_name)) return "";
    return rt::json::encode_list(runtime, maps.find(maps.find(sources, source_name).handle(), "filters").handle());
  }
};

}  // namespace obs_test

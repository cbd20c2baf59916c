#include <string>
#include <string_view>

#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "net/sockets/connections.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

struct ItemField {
  std::string_view field;  // in the cached scene item
  std::string_view group;  // the reply's object holding it, or empty for the reply itself
  std::string_view key;    // in the reply
};

// Copied in this order; "width" and "height" are the size on the canvas,
// the source's own goes to source_cx and source_cy.
constexpr ItemField kItemFields[] = {
    {"rotation", "", "rotation"},     {"left", "crop", "left"},      {"top", "crop", "top"},
    {"right", "crop", "right"},       {"bottom", "crop", "bottom"},  {"x", "position", "x"},
    {"y", "position", "y"},           {"cx", "", "width"},           {"cy", "", "height"},
    {"visible", "", "visible"},       {"source_cx", "", "sourceWidth"}, {"source_cy", "", "sourceHeight"},
};

// A value the reply holds as a plain value; a missing or nested one leaves
// the cached field as it was.
void copy_field(const ObsServices& s, rt::Handle item, std::string_view field, rt::Handle from, std::string_view key) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(from) || !maps.has(from, key) || maps.mark(from, key) != rt::Mark::None) return;
  maps.set(item, field, maps.find(from, key));
}

}  // namespace

void obs_v4_scene_item_reply(const ObsV4Reply& r) {
  const ObsServices& s = r.s;
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle scenes = obs_cache(s, r.record, net::slot::kSceneCache);
  const std::string scene_name = obs_reply_parameter(s, r.message);
  if (scenes == rt::kNoHandle || !maps.is_map(scenes, scene_name)) return;
  const rt::Handle scene = maps.find(scenes, scene_name).handle();
  // Items are owned under their numeric ids; their names are second
  // references only.
  const rt::Value item_id = maps.find(r.message, "itemId");
  if (!item_id.is_real() || !maps.is_map(scene, item_id)) return;
  const rt::Handle item = maps.find(scene, item_id).handle();
  for (const ItemField& f : kItemFields) {
    const rt::Handle from = f.group.empty() ? r.message
                            : maps.is_map(r.message, f.group) ? maps.find(r.message, f.group).handle()
                                                              : rt::kNoHandle;
    copy_field(s, item, f.field, from, f.key);
  }
}

void obs_v4_volume_reply(const ObsV4Reply& r) {
  const ObsServices& s = r.s;
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle sources = obs_cache(s, r.record, net::slot::kSourceCache);
  const std::string name = obs_reply_parameter(s, r.message);
  if (sources == rt::kNoHandle || !maps.is_map(sources, name)) return;
  const rt::Handle source = maps.find(sources, name).handle();
  copy_field(s, source, "volume", r.message, "volume");
  copy_field(s, source, "muted", r.message, "muted");
}

}  // namespace integrations::obs

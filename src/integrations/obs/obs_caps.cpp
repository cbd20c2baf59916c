/*
 * Answers, before a scene, source or item is stored, whether there is still room for it. The two
 * checks insert nothing themselves, so the caller asks before each insertion. Both report a
 * refusal through one function, which remembers the told sockets in the integrations' state.
 */
#include "integrations/obs/obs_caps.h"

#include "core/utils/alerts.h"
#include "integrations/integrations.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

bool obs_name_too_long(const rt::Value& name) { return name.is_string() && name.string().size() > kObsMaxNameBytes; }

std::size_t obs_item_entries(const ObsServices& s, rt::Handle scenes) {
  const rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(scenes)) return 0;
  std::size_t entries = 0;
  for (const auto& item : maps.items(scenes))
    if (item.value.is_number() && maps.exists(item.value.handle())) entries += maps.size(item.value.handle());
  return entries;
}

bool obs_table_takes(const ObsServices& s, double socket, rt::Handle table, const rt::Value& name, std::size_t cap) {
  const rt::MapStore& maps = s.runtime.maps();
  // True without a toast also for a missing table or a name that is no string, so true alone
  // doesn't prove the name can be stored.
  if (!maps.exists(table) || !name.is_string() || maps.has(table, name)) return true;
  if (!obs_name_too_long(name) && maps.size(table) < cap) return true;
  obs_tell_cut(s, socket);
  return false;
}

bool obs_scene_takes(const ObsServices& s, double socket, rt::Handle scenes, rt::Handle item_map,
                     const rt::Value& source_name) {
  const rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(item_map)) return true;
  // A new item may add two entries, hence the doubled bound and the + 2: at 7,999 entries in all,
  // 7,999 + 2 passes 8,000 and the item is refused.
  if (!obs_name_too_long(source_name) && maps.size(item_map) < 2 * kObsMaxItemsPerScene &&
      obs_item_entries(s, scenes) + 2 <= kObsMaxItemEntries)
    return true;
  obs_tell_cut(s, socket);
  return false;
}

void obs_tell_cut(const ObsServices& s, double socket) {
  if (!s.state.obs_cut_told.insert(socket).second) return;
  s.alerts.scr_alert(kObsCutText);
}

}  // namespace integrations::obs

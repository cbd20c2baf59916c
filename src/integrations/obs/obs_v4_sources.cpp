#include <array>
#include <string>
#include <string_view>

#include "integrations/obs/obs_caps.h"
#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// OBS's special audio sources, in the order they are visited.
constexpr std::array<std::string_view, 6> kSpecialSourceKeys = {"desktop-1", "desktop-2", "mic-1",
                                                                 "mic-2",     "mic-3",     "mic-4"};

void add_special_source(const ObsServices& s, rt::Handle cache, const std::string& name) {
  rt::MapStore& maps = s.runtime.maps();
  if (maps.has(cache, name)) return;
  const rt::Handle source = maps.create();
  add_empty_list(s, source, "filters");
  maps.set(source, "scene", false);
  maps.set(source, "name", name);
  maps.set(source, "volume", 1);
  maps.set(source, "muted", false);
  maps.set(source, "specialsource", true);
  maps.set_map(cache, name, source);
}

}  // namespace

void obs_v4_special_sources_reply(const ObsV4Reply& r) {
  const ObsServices& s = r.s;
  const rt::Handle cache = obs_make_cache(s, r.record, net::slot::kSourceCache);
  if (cache == rt::kNoHandle) return;
  for (std::string_view key : kSpecialSourceKeys) {
    const rt::Value name = s.runtime.maps().find(r.message, key);
    // A name comes back inside message-ids as text, so only a text can be
    // found again by the replies.
    if (!name.is_string()) continue;
    add_special_source(s, cache, name.string());
    // A send that fails ends the connection, and the cache with it.
    if (!send_v4_request(s, r.socket, r.record, {"GetVolume", "y" + name.string(), name}) ||
        !send_v4_request(s, r.socket, r.record, {"GetSourceFilters", "f" + name.string(), name}))
      return;
  }
}

void obs_v4_filter_list_reply(const ObsV4Reply& r) {
  const ObsServices& s = r.s;
  rt::MapStore& maps = s.runtime.maps();
  rt::ListStore& lists = s.runtime.lists();
  const rt::Handle cache = obs_cache(s, r.record, net::slot::kSourceCache);
  const std::string name = obs_reply_parameter(s, r.message);
  // The source may have gone since the request was sent.
  if (cache == rt::kNoHandle || !maps.is_map(cache, name)) return;
  if (!maps.is_list(r.message, "filters")) return;
  const rt::Handle source = maps.find(cache, name).handle();
  const rt::Handle listed = maps.find(r.message, "filters").handle();

  const rt::Handle filters = lists.create();
  maps.set_list(source, "filters", filters);  // frees the old list and its filters
  for (std::size_t i = 0; i < lists.size(listed); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(listed, at)) continue;
    const rt::Handle given = lists.get(listed, at).handle();
    if (lists.size(filters) >= kObsMaxFiltersPerSource || obs_name_too_long(obs_plain_value(s, given, "name"))) {
      obs_tell_cut(s, r.socket);
      if (lists.size(filters) >= kObsMaxFiltersPerSource) break;
      continue;
    }
    const rt::Handle filter = maps.create();
    maps.set(filter, "name", obs_plain_value(s, given, "name"));
    maps.set(filter, "visible", obs_plain_value(s, given, "enabled"));
    // Moved, not copied: the reply is destroyed after this.
    const rt::Handle settings = maps.is_map(given, "settings") ? maps.take(given, "settings") : maps.create();
    maps.set_map(filter, "settings", settings);
    lists.add(filters, static_cast<double>(filter));
    lists.mark_map(filters, static_cast<std::ptrdiff_t>(lists.size(filters)) - 1);
  }
}

}  // namespace integrations::obs

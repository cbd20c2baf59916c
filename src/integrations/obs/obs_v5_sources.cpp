// Protocol 5 removals, filter events and renames: the source cache follows
// OBS, and renamed inputs and filters reach the stored commands.
#include <cstddef>

#include "integrations/integrations.h"
#include "integrations/obs/obs_caps.h"
#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_rename.h"
#include "integrations/obs/obs_v5_cache.h"
#include "integrations/obs/obs_v5_events.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// The filters list of the event's "sourceName" in the source cache, or
// kNoHandle.
rt::Handle event_filters(const ObsV5Event& e) {
  // kNoHandle covers two cases, an unknown source and a known one without a list. Only the handler
  // for new filters tells them apart, with a second lookup.
  const rt::MapStore& maps = e.s.runtime.maps();
  const rt::Handle source = obs_v5_source(e.s, e.sources, obs_v5_data(e, "sourceName"));
  if (source == rt::kNoHandle || !maps.is_list(source, "filters")) return rt::kNoHandle;
  return maps.find(source, "filters").handle();
}

// The index of the first filter of the list named `name`, or -1.
std::ptrdiff_t first_filter(const ObsServices& s, rt::Handle filters, const rt::Value& name) {
  // Elements that are not maps are passed over but still count, so the result is a true list
  // position: with a number at 0 and the wanted filter at 1, it is 1.
  const rt::ListStore& lists = s.runtime.lists();
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(lists.size(filters));
  for (std::ptrdiff_t i = 0; i < count; ++i)
    if (lists.is_map(filters, i) && s.runtime.maps().find(lists.get(filters, i).handle(), "name") == name) return i;
  return -1;
}

}  // namespace

void obs_v5_input_removed(const ObsV5Event& e) {
  const rt::Value name = obs_v5_data(e, "inputName");
  if (obs_v5_source(e.s, e.sources, name) != rt::kNoHandle) e.s.runtime.maps().remove(e.sources, name);
}

void obs_v5_filter_created(const ObsV5Event& e) {
  rt::MapStore& maps = e.s.runtime.maps();
  rt::Handle filters = event_filters(e);
  // An unknown source ends the handler here; a known one gets an empty list, which is then looked
  // up again for its handle.
  if (filters == rt::kNoHandle) {
    // A source cached without a list still keeps its new filter.
    const rt::Handle source = obs_v5_source(e.s, e.sources, obs_v5_data(e, "sourceName"));
    if (source == rt::kNoHandle) return;
    add_empty_list(e.s, source, "filters");
    filters = maps.find(source, "filters").handle();
  }
  // The check comes before the settings are taken: a refused filter leaves them in the message, to
  // be destroyed with it. A list already at the limit takes no more.
  if (e.s.runtime.lists().size(filters) >= kObsMaxFiltersPerSource || obs_name_too_long(obs_v5_data(e, "filterName")))
    return obs_tell_cut(e.s, e.socket);
  // The event's own settings map moves into the cache, out of the message
  // that is destroyed after it.
  const rt::Handle settings =
      maps.is_map(e.data, "defaultFilterSettings") ? maps.take(e.data, "defaultFilterSettings") : maps.create();
  // `settings` is a map in either case, an empty one if the event brought none.
  obs_v5_add_filter(e.s, filters, obs_v5_data(e, "filterName"), true, settings);
}

void obs_v5_filter_removed(const ObsV5Event& e) {
  const rt::Handle filters = event_filters(e);
  if (filters == rt::kNoHandle) return;
  // Of several filters with the same name, the first alone is removed.
  const std::ptrdiff_t at = first_filter(e.s, filters, obs_v5_data(e, "filterName"));
  if (at >= 0) e.s.runtime.lists().remove(filters, at);
}

void obs_v5_filter_enabled(const ObsV5Event& e) {
  const rt::Handle filters = event_filters(e);
  if (filters == rt::kNoHandle) return;
  const std::ptrdiff_t at = first_filter(e.s, filters, obs_v5_data(e, "filterName"));
  if (at >= 0)
    e.s.runtime.maps().set(e.s.runtime.lists().get(filters, at).handle(), "visible", obs_v5_data(e, "filterEnabled"));
}

// Works in two stages: the cached filter names first, then the stored commands in the main decks,
// the open editors' decks and their command lists. A known source without a filter list skips the
// first stage and still goes through the second.
void obs_v5_filter_renamed(const ObsV5Event& e) {
  rt::MapStore& maps = e.s.runtime.maps();
  const rt::ListStore& lists = e.s.runtime.lists();
  const rt::Value old_name = obs_v5_data(e, "oldFilterName");
  const rt::Value new_name = obs_v5_data(e, "filterName");
  const rt::Value source = obs_v5_data(e, "sourceName");
  // Only a source this connection knows renames anything.
  if (obs_v5_source(e.s, e.sources, source) == rt::kNoHandle || !old_name.is_string() || !new_name.is_string()) return;
  // Unlike removal, this renames every entry with the old name. It changes the filter maps and not
  // the list, so the loop over the list stays valid.
  if (const rt::Handle filters = event_filters(e); filters != rt::kNoHandle) {
    for (const rt::ListElement& filter : lists.elements(filters))
      if (filter.mark == rt::Mark::Map && maps.find(filter.value.handle(), "name") == old_name)
        maps.set(filter.value.handle(), "name", new_name);
  }

  // Commands are matched by connection name as well as source. Without that name the cache keeps
  // its change, but no deck is touched and no save is requested.
  const rt::Value connection = obs_connection_name(e.s, e.socket);
  if (connection.is_undefined()) return;
  // Built once from the command list and shared by the three passes below.
  const ObsNameParameters parameters(e.s.runtime, e.s.decks.command_list);
  if (lists.exists(e.s.decks.main_json)) {
    for (const rt::ListElement& deck : lists.elements(e.s.decks.main_json))
      if (deck.mark == rt::Mark::Map)
        scr_rename_filters(e.s.runtime, parameters, deck.value.handle(), old_name.string(), new_name.string(),
                           connection, source);
  }
  // The editor hooks are optional; an unset one is skipped.
  if (e.s.decks.editor_decks) {
    e.s.decks.editor_decks([&](rt::Handle deck) {
      scr_rename_filters(e.s.runtime, parameters, deck, old_name.string(), new_name.string(), connection, source);
    });
  }
  // These are bare command lists, not decks, hence the `DeckOrList::list` wrapper.
  if (e.s.decks.editor_command_lists) {
    e.s.decks.editor_command_lists([&](rt::Handle commands) {
      scr_rename_filters(e.s.runtime, parameters, DeckOrList::list(commands), old_name.string(), new_name.string(),
                         connection, source);
    });
  }
  // Requested once, after the three passes, so that the save covers them together. It doesn't
  // depend on whether a command matched.
  if (e.s.deck_save != nullptr) e.s.deck_save->request();
}

// Both names go on as the event gave them; nothing is tested here, and the record goes along for
// the cache.
void obs_v5_input_renamed(const ObsV5Event& e) {
  obs_rename_source(e.s, e.socket, e.record, obs_v5_data(e, "oldInputName"), obs_v5_data(e, "inputName"));
}

}  // namespace integrations::obs

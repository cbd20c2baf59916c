/*
 * Carries a new OBS source or filter name into a connection's caches and into the stored commands.
 * A source rename goes from the event to obs_rename_source, which updates the cache entries and
 * scene items first, then builds one ObsNameParameters table and uses it to walk the decks and
 * whatever the editor callbacks hand out. A walk goes from deck to button to command list to
 * command, and passes each command of the right connection to a lambda that rewrites its
 * parameters in place. The filter rename walks stored commands alone and touches no cache.
 * ObsDeckSave gathers save requests behind one flag and saves from a before-draw hook.
 */
#include "integrations/obs/obs_v4_rename.h"

#include <array>
#include <cmath>
#include <string>

#include "integrations/integrations.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_events.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/parameter_view.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/deck_store.h"
#include "model/decks/decks.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// Calls `rename(command, cmd)` for every command of the list that is
// addressed to `connection`.
template <typename Rename>
void walk_commands(rt::Runtime& runtime, rt::Handle commands, const rt::Value& connection, Rename& rename) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  // Callers pass on whatever handle their lookup gave, so a handle that names no list ends the
  // walk here.
  if (!lists.exists(commands)) return;
  // One lookup of both per command: the walk visits every command of every deck.
  const std::array<rt::Value, 2> lookup = {rt::Value(model::command_keys::cmd), rt::Value(model::command_keys::obsid)};
  // The slots follow `lookup` by position: found[0] is the command type, found[1] the connection
  // the command is addressed to.
  std::array<rt::Value, 2> found;
  for (const rt::ListElement& element : lists.elements(commands)) {
    // A handle is read only from an element marked as a map; a plain value in the list is passed
    // over.
    if (element.mark != rt::Mark::Map) continue;
    maps.find_each(element.value.handle(), lookup, found);
    if (found[1] == connection) rename(element.value.handle(), found[0]);
  }
}

// The same for every command of the deck's press and release lists.
template <typename Rename>
void walk_deck_commands(rt::Runtime& runtime, rt::Handle deck, const rt::Value& connection, Rename rename) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  // The list mark is tested along with the deck itself, so that the loop below gets the handle of
  // a real list.
  if (!maps.exists(deck) || !maps.is_list(deck, model::deck_keys::button_list)) return;
  for (const rt::ListElement& button : lists.elements(maps.find(deck, model::deck_keys::button_list).handle())) {
    if (button.mark != rt::Mark::Map) continue;
    for (const char* list : {model::button_keys::command_list, model::button_keys::release_list})
      walk_commands(runtime, maps.find(button.value.handle(), list).handle(), connection, rename);
  }
}

// The renames of one name: in a deck, or in a list of commands alone.
template <typename Rename>
void rename_in(rt::Runtime& runtime, const DeckOrList& where, const rt::Value& connection, Rename rename) {
  if (where.deck) {
    walk_deck_commands(runtime, where.handle, connection, rename);
  } else {
    walk_commands(runtime, where.handle, connection, rename);
  }
}

// The type is tested before the text is read, so an undefined or numeric parameter never matches.
// The comparison is exact: "Cam" matches neither "cam" nor "Cam 2".
bool holds_text(const rt::MapStore& maps, rt::Handle command, const rt::Value& key, std::string_view text) {
  const rt::Value value = maps.find(command, key);
  return value.is_string() && value.string() == text;
}

// Items of every scene named `old_name` take `new_name`, and so does the
// scene's name entry.
void rename_scene_items(const ObsServices& s, rt::Handle scenes, const rt::Value& old_name, const rt::Value& new_name) {
  rt::MapStore& maps = s.runtime.maps();
  // A scene map mixes two kinds of entries: number keys lead to item maps, while a name key holds
  // an item's handle as a plain number. Both have to follow the rename.
  for (const rt::MapStore::Item scene_entry : maps.items(scenes)) {
    if (scene_entry.mark != rt::Mark::Map) continue;
    const rt::Handle scene = scene_entry.value.handle();
    // Every item of that name is changed, since one source can appear in a scene several times.
    // The new name goes into the item's own map, so the scene map being walked keeps its entries.
    for (const rt::MapStore::Item item : maps.items(scene)) {
      if (item.mark == rt::Mark::Map && item.key.is_number() && maps.find(item.value.handle(), "name") == old_name)
        maps.set(item.value.handle(), "name", new_name);
    }
    // Looked up while the entry under the old name still exists; the removal below takes it away.
    const rt::Handle named = scene_item_by_name(s, scene, old_name);
    // Only a plain entry moves. A scene without the name, or one with a map under it, is left as
    // it is.
    if (!maps.has(scene, old_name) || maps.is_map(scene, old_name)) continue;
    maps.remove(scene, old_name);
    // The old entry is gone by now even if it led to no item, so no dead name stays behind.
    if (named == rt::kNoHandle) continue;
    maps.set(named, "name", new_name);
    // An item already named so keeps the entry: it came first.
    if (!maps.has(scene, new_name)) maps.set(scene, new_name, static_cast<double>(named));
  }
}

}  // namespace

// Both tables are indexed by command type, which is the position in the catalogue list. A type
// that is skipped or has no name parameter keeps an empty row, so the index stays direct. A type
// with a source in slot 0 and a filter in slot 1 gets the key of slot 0 in keys_ and the pair of
// both keys in filter_keys_.
ObsNameParameters::ObsNameParameters(rt::Runtime& runtime, rt::Handle command_list) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  if (!lists.exists(command_list)) return;
  const std::size_t count = lists.size(command_list);
  keys_.resize(count);
  filter_keys_.resize(count);
  for (std::size_t type = 0; type < count; ++type) {
    if (!lists.is_map(command_list, static_cast<std::ptrdiff_t>(type))) continue;
    const rt::Handle entry = lists.get(command_list, static_cast<std::ptrdiff_t>(type)).handle();
    if (!maps.find(entry, "allow_obs_id").truthy()) continue;
    const model::ParameterView parameters(maps, entry);
    // Inside this loop `count` is the number of parameters and hides the number of command types.
    const int count = parameters.count();
    for (int j = 0; j < count; ++j) {
      // A parameter without a kind gives an empty optional, which equals none of the kinds below
      // and is passed over.
      const std::optional<model::ParameterKind> kind = parameters.kind(j);
      const rt::Value key = parameters.slot(j);
      if (kind == model::ParameterKind::ObsScene || kind == model::ParameterKind::ObsSource) keys_[type].push_back(key);
      // The first parameter has none before it to name the filter's source.
      if (kind == model::ParameterKind::ObsFilter && j > 0) filter_keys_[type].push_back({parameters.slot(j - 1), key});
    }
  }
}

namespace {

// The entry of `table` for the command type `cmd`, or null when it is no
// command type or has no keys.
template <typename Keys>
const std::vector<Keys>* keys_of(const std::vector<std::vector<Keys>>& table, const rt::Value& cmd) {
  if (!cmd.is_number()) return nullptr;
  const double type = cmd.real();
  // The negated test also turns away NaN, which `type < 0` would let through. With 40 command
  // types, 39 passes while 40, -1 and 2.5 give null. The range must be checked before the cast
  // below, because converting a double that does not fit the index type is undefined.
  if (!(type >= 0) || type >= static_cast<double>(table.size()) || std::floor(type) != type) return nullptr;
  const std::vector<Keys>& keys = table[static_cast<std::size_t>(type)];
  // The pointer leads into the table, so it lasts no longer than the ObsNameParameters it came
  // from.
  return keys.empty() ? nullptr : &keys;
}

}  // namespace

const std::vector<rt::Value>* ObsNameParameters::of(const rt::Value& cmd) const { return keys_of(keys_, cmd); }

const std::vector<ObsNameParameters::FilterKeys>* ObsNameParameters::filters_of(const rt::Value& cmd) const {
  return keys_of(filter_keys_, cmd);
}

void scr_rename_sources(rt::Runtime& runtime, const ObsNameParameters& parameters, const DeckOrList& where,
                        std::string_view old_name, std::string_view new_name, const rt::Value& connection) {
  rt::MapStore& maps = runtime.maps();
  const rt::Value new_value(new_name);
  // The lambda writes into the command maps only. The lists being walked keep their elements, so
  // the walk can go on after a change.
  rename_in(runtime, where, connection, [&](rt::Handle command, const rt::Value& cmd) {
    const std::vector<rt::Value>* keys = parameters.of(cmd);
    if (keys == nullptr) return;
    for (const rt::Value& key : *keys)
      if (holds_text(maps, command, key, old_name)) maps.set(command, key, new_value);
  });
}

void scr_rename_filters(rt::Runtime& runtime, const ObsNameParameters& parameters, const DeckOrList& where,
                        std::string_view old_name, std::string_view new_name, const rt::Value& connection,
                        const rt::Value& source) {
  rt::MapStore& maps = runtime.maps();
  // The comparison below reads the source as text, so any other kind of value ends the rename
  // before the walk.
  if (!source.is_string()) return;
  const rt::Value new_value(new_name);
  rename_in(runtime, where, connection, [&](rt::Handle command, const rt::Value& cmd) {
    const std::vector<ObsNameParameters::FilterKeys>* keys = parameters.filters_of(cmd);
    if (keys == nullptr) return;
    // Filters of different sources may share a name, so source and filter must both match.
    // Renaming "Blur" on source "Cam" leaves a command alone that names "Blur" on "Mic".
    for (const ObsNameParameters::FilterKeys& key : *keys)
      if (holds_text(maps, command, key.filter, old_name) && holds_text(maps, command, key.source, source.string()))
        maps.set(command, key.filter, new_value);
  });
}

void obs_rename_source(const ObsServices& s, double socket, rt::Handle record, const rt::Value& old_name,
                       const rt::Value& new_name) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle sources = obs_cache(s, record, net::slot::kSourceCache);
  // Both names are read as text further down, so anything else must end here, before a cache is
  // touched.
  if (sources == rt::kNoHandle || !old_name.is_string() || !new_name.is_string()) return;

  // The cached map itself moves to the new key with all it holds; its own "name" member has to be
  // changed separately.
  if (maps.is_map(sources, old_name)) {
    const rt::Handle source = maps.take(sources, old_name);
    maps.set_map(sources, new_name, source);
    maps.set(source, "name", new_name);
  }
  // To OBS a scene is a source too, so the name may also be a key of the scene cache. The items
  // are searched in either case, since any scene may contain the renamed source.
  const rt::Handle scenes = obs_cache(s, record, net::slot::kSceneCache);
  if (scenes != rt::kNoHandle) {
    if (maps.is_map(scenes, old_name)) maps.set_map(scenes, new_name, maps.take(scenes, old_name));
    rename_scene_items(s, scenes, old_name, new_name);
  }

  // Commands address their connection by name: without one, none is ours.
  const rt::Value connection = obs_connection_name(s, socket);
  // The caches are already up to date when this return is taken; only the commands and the save
  // are skipped.
  if (connection.is_undefined()) return;
  const ObsNameParameters parameters(s.runtime, s.decks.command_list);
  const rt::ListStore& lists = s.runtime.lists();
  if (lists.exists(s.decks.main_json)) {
    for (const rt::ListElement& deck : lists.elements(s.decks.main_json)) {
      if (deck.mark == rt::Mark::Map)
        scr_rename_sources(s.runtime, parameters, deck.value.handle(), old_name.string(), new_name.string(), connection);
    }
  }
  // Both editor callbacks are optional, and the test keeps an unset one from being called.
  if (s.decks.editor_decks) {
    s.decks.editor_decks([&](rt::Handle deck) {
      scr_rename_sources(s.runtime, parameters, deck, old_name.string(), new_name.string(), connection);
    });
  }
  if (s.decks.editor_command_lists) {
    s.decks.editor_command_lists([&](rt::Handle commands) {
      // A bare handle would convert to a DeckOrList that means a deck, so a list of commands has
      // to be wrapped explicitly.
      scr_rename_sources(s.runtime, parameters, DeckOrList::list(commands), old_name.string(), new_name.string(),
                         connection);
    });
  }
  // Asked for whether or not a command held the old name, since the walks do not report what they
  // changed.
  if (s.deck_save != nullptr) s.deck_save->request();
}

void obs_v4_source_renamed(const ObsServices& s, double socket, rt::Handle record, rt::Handle event) {
  const rt::MapStore& maps = s.runtime.maps();
  // The two fields go on unchecked because obs_rename_source tests both for text.
  obs_rename_source(s, socket, record, maps.find(event, "previousName"), maps.find(event, "newName"));
}

// The hook's lambda keeps `this`, so the object must stay at its address while the hook exists;
// that is why it cannot be copied.
ObsDeckSave::ObsDeckSave(rt::Runtime& runtime, core::CoreState& core, model::Decks& decks, model::DeckNotices& notices)
    : runtime_(runtime), core_(core), decks_(decks), notices_(notices) {
  // Asleep while no save is asked for: a save is rare, and an idle frame
  // then does not call it. It keeps its place among the hooks.
  hook_ = runtime_.instances().add_hook(rt::FramePoint::BeforeDraw, [this] { save_pending(); });
  runtime_.instances().set_hook_asleep(hook_, true);
}

// Without the removal the frame would go on calling into a destroyed object.
ObsDeckSave::~ObsDeckSave() { runtime_.instances().remove_hook(hook_); }

// The first request wakes the hook and later ones return at once: five renames in one frame lead
// to one save.
void ObsDeckSave::request() {
  if (pending_) return;
  pending_ = true;
  runtime_.instances().set_hook_asleep(hook_, false);
}

void ObsDeckSave::save_pending() {
  if (!pending_) return;
  // The flag and the hook are reset before the save starts, so a request made while it runs counts
  // as a new one and wakes the hook again.
  pending_ = false;
  runtime_.instances().set_hook_asleep(hook_, true);
  // The save tells the user of its own failures.
  (void)model::scr_save_project(runtime_, core_, decks_, notices_);
}

}  // namespace integrations::obs

#include "model/decks/button_index.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "core/utils/dev_log.h"
#include "model/decks/deck_records.h"
#include "model/decks/persistent_variables.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/ordered_map.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace model {

namespace {

rt::Value handle_value(rt::Handle handle) { return rt::Value(static_cast<double>(handle)); }

bool is_key(const rt::Value& v) { return v.is_string() || v.is_number(); }

bool whole_number(const rt::Value& v) {
  if (!v.is_number()) return false;
  const double d = v.real();
  return std::isfinite(d) && d == std::floor(d);
}

constexpr int kHotkeyTrigger = id_of(TriggerType::Hotkey);
constexpr int kRepeatIntervalTrigger = id_of(TriggerType::RepeatInterval);
constexpr int kObsTrigger = id_of(TriggerType::Obs);

rt::Handle ensure_map(rt::MapStore& maps, rt::Handle& map) {
  if (!maps.exists(map)) map = maps.create();
  return map;
}

// Groups of triggers under a key, in the order the keys first appear.
class TriggerGroups {
 public:
  explicit TriggerGroups(rt::ListStore& lists) : lists_(lists) {}
  rt::Handle list_for(const rt::Value& key) {
    auto [it, added] = index_.try_emplace(id_key(key), groups_.size());
    if (added) groups_.push_back({key, lists_.create()});
    return groups_[it->second].list;
  }
  struct Group {
    rt::Value key;
    rt::Handle list;
  };
  const std::vector<Group>& groups() const { return groups_; }

 private:
  rt::ListStore& lists_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Group> groups_;
};

// Keys read or written for every button and trigger, made once per
// rebuild: a text key made per lookup costs an allocation.
struct Keys {
  rt::Value button_list{"button_list"};
  rt::Value button_id{"button_id"};
  rt::Value deck{"deck"};
  rt::Value persistent{"persistent"};
  rt::Value init_variable{"init_variable"};
  rt::Value triggers{"triggers"};
  rt::Value group_id{"group_id"};
  rt::Value trg{"trg"};
  rt::Value timer{"timer"};
  rt::Value key{"key"};
  rt::Value updatetype{"updatetype"};
  rt::Value on{"on"};
};

constexpr std::int32_t kAbsent = rt::OrderedMap::kNone;

// Finds a text key in records of one shape. Records made by the same code
// keep their keys in the same order, so the position the key had in the
// last record is tried first: one key read instead of a lookup. Positions
// stay valid while keys are only added or replaced.
std::int32_t find_hinted(const rt::OrderedMap& map, const rt::Value& key, std::int32_t& hint) {
  if (hint != kAbsent && map.tail() != rt::OrderedMap::kNone && hint <= map.tail()) {
    const rt::Value& there = map.at(hint).key;
    if (there.is_string() && there.string() == key.string()) return hint;
  }
  const std::int32_t at = map.find(key);
  if (at != kAbsent) hint = at;
  return at;
}

rt::Value value_at(const rt::OrderedMap& map, std::int32_t at) {
  return at == kAbsent ? rt::Value() : map.at(at).value;
}

// Whether storing the value at `at` would change the map: rebuilding an
// unchanged deck writes nothing.
bool differs(const rt::OrderedMap& map, std::int32_t at, const rt::Value& value) {
  return at == kAbsent || map.at(at).mark != rt::Mark::None || !(map.at(at).value == value);
}

// Hands out "ID<n>" in increasing n, skipping every id already taken. The
// taken set only grows during a rebuild, so n never needs to go back, and
// only ids of that very form can be in the way.
class FreeIds {
 public:
  // Reaching n means every number below it was taken or handed out, so n
  // never passes the ids there are plus the buttons that can be repaired:
  // taken numbers beyond `limit` cannot be in the way.
  explicit FreeIds(std::size_t limit) : bits_(limit / 64 + 1, 0) {}

  void take(const rt::Value& id) {
    if (!id.is_string()) return;
    const std::string& text = id.string();
    // "ID" and digits without a leading zero, as next() writes them.
    if (text.size() < 3 || text.size() > 20 || text[0] != 'I' || text[1] != 'D' || text[2] == '0') return;
    std::uint64_t n = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return;
      n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (n / 64 < bits_.size()) bits_[n / 64] |= std::uint64_t{1} << (n % 64);
  }
  std::string next() {
    while (n_ / 64 < bits_.size() && (bits_[n_ / 64] >> (n_ % 64) & 1) != 0) ++n_;
    return "ID" + std::to_string(n_++);
  }

 private:
  std::vector<std::uint64_t> bits_;
  std::size_t n_ = 1;
};

// button_id_list rewritten in place: a rebuild of decks whose ids have not
// changed finds each id where it was and allocates nothing. From the first
// id out of place on, the rest of the old index is dropped and ids are
// added at the end, so the index always ends up in button order.
class IdIndex {
 public:
  IdIndex(rt::MapStore& maps, rt::Handle map) : maps_(maps), map_(map), cursor_(maps.entries(map).head()) {}
  // Indexes the button under the id unless an earlier button has it.
  bool claim(const rt::Value& id, rt::Handle button) {
    if (cursor_ != rt::OrderedMap::kNone) {
      const rt::OrderedMap& entries = maps_.entries(map_);
      // Mostly the id is the one at the cursor: one compare, no lookup.
      const std::int32_t at = rt::OrderedMap::same_key(entries.at(cursor_).key, id) ? cursor_ : entries.find(id);
      // Entries before the cursor are the ids of earlier buttons.
      if (at != rt::OrderedMap::kNone && at < cursor_) return false;
      if (at == cursor_) {
        cursor_ = entries.next_of(at);
        ++kept_;
        if (differs(entries, at, handle_value(button))) maps_.set(map_, id, handle_value(button));
        return true;
      }
      drop_rest();
    }
    return maps_.add(map_, id, handle_value(button));
  }
  // Drops the ids no button has any more.
  void finish() {
    if (cursor_ != rt::OrderedMap::kNone) drop_rest();
  }

 private:
  void drop_rest() {
    cursor_ = rt::OrderedMap::kNone;
    if (kept_ == 0) {
      maps_.clear(map_);
      return;
    }
    while (maps_.size(map_) > kept_) {
      const rt::OrderedMap& entries = maps_.entries(map_);
      const rt::Value last = entries.at(entries.tail()).key;
      maps_.remove(map_, last);
    }
  }

  rt::MapStore& maps_;
  rt::Handle map_;
  std::int32_t cursor_;
  std::size_t kept_ = 0;
};

// One trigger record as the index reads it: where its keys are.
struct TriggerFields {
  enum { kTrg, kTimer, kKey, kUpdatetype, kButtonId, kGroupId, kOn, kCount };
  std::array<std::int32_t, kCount> at;
};

// Finds the keys a trigger of its type needs; `hints` carries positions
// from one trigger to the next.
TriggerFields trigger_fields(const rt::OrderedMap& trigger, const Keys& keys, TriggerFields& hints) {
  TriggerFields found;
  found.at.fill(kAbsent);
  auto find = [&](int which, const rt::Value& key) {
    found.at[which] = find_hinted(trigger, key, hints.at[which]);
  };
  find(TriggerFields::kTrg, keys.trg);
  const rt::Value type = value_at(trigger, found.at[TriggerFields::kTrg]);
  if (!type.is_number()) return found;
  const double trg = type.real();
  if (trg == kRepeatIntervalTrigger) find(TriggerFields::kTimer, keys.timer);
  if (trg == kHotkeyTrigger) {
    find(TriggerFields::kKey, keys.key);
    find(TriggerFields::kOn, keys.on);
  }
  if (trg == kObsTrigger) find(TriggerFields::kUpdatetype, keys.updatetype);
  find(TriggerFields::kButtonId, keys.button_id);
  find(TriggerFields::kGroupId, keys.group_id);
  return found;
}

// The trigger's type when it can be indexed, else -1 with the reason in
// *why (when asked for). grouped_by gets the value its type is grouped by.
int indexable_type(const rt::OrderedMap& trigger, const TriggerFields& fields, std::size_t type_count,
                   rt::Value& grouped_by, std::string* why) {
  const rt::Value type = value_at(trigger, fields.at[TriggerFields::kTrg]);
  if (!whole_number(type) || type.real() < 0 || type.real() >= static_cast<double>(type_count)) {
    if (why) *why = "trigger type " + type.to_text() + " is not one of 0.." + std::to_string(type_count - 1);
    return -1;
  }
  const int trg = static_cast<int>(type.real());
  if (trg == kRepeatIntervalTrigger) {
    grouped_by = value_at(trigger, fields.at[TriggerFields::kTimer]);
    if (!whole_number(grouped_by) || grouped_by.real() < 1) {
      if (why) *why = "timer interval " + grouped_by.to_text() + " is not a whole number of ms from 1";
      return -1;
    }
  } else if (trg == kHotkeyTrigger || trg == kObsTrigger) {
    grouped_by = value_at(trigger, fields.at[trg == kHotkeyTrigger ? TriggerFields::kKey : TriggerFields::kUpdatetype]);
    if (!is_key(grouped_by)) {
      if (why) *why = trg == kHotkeyTrigger ? "hotkey trigger without a key" : "OBS trigger without an event name";
      return -1;
    }
  }
  return trg;
}

// Stores the button's id and group in an indexable trigger (and, for a
// hotkey, clears its held state), writing only what changes.
void stamp_trigger(rt::MapStore& maps, rt::Handle trigger, const TriggerFields& fields, const Keys& keys, bool hotkey,
                   const rt::Value& id, const rt::Value& group) {
  const rt::OrderedMap& entries = maps.entries(trigger);
  const rt::Value off(0);
  const bool new_id = differs(entries, fields.at[TriggerFields::kButtonId], id);
  const bool new_group = differs(entries, fields.at[TriggerFields::kGroupId], group);
  const bool new_on = hotkey && differs(entries, fields.at[TriggerFields::kOn], off);
  // Room for every key about to be added, so the map grows once.
  const std::size_t added = (fields.at[TriggerFields::kButtonId] == kAbsent ? 1u : 0u) +
                            (fields.at[TriggerFields::kGroupId] == kAbsent ? 1u : 0u) +
                            (hotkey && fields.at[TriggerFields::kOn] == kAbsent ? 1u : 0u);
  if (added > 0) maps.reserve(trigger, entries.size() + added);
  if (new_id) maps.set(trigger, keys.button_id, id);
  if (new_group) maps.set(trigger, keys.group_id, group);
  if (new_on) maps.set(trigger, keys.on, off);
}

// The button_list of a deck, or kNoHandle.
rt::Handle button_list_of(rt::MapStore& maps, rt::Handle deck, const Keys& keys) {
  const rt::OrderedMap& entries = maps.entries(deck);
  const std::int32_t at = entries.find(keys.button_list);
  if (at == kAbsent || entries.at(at).mark != rt::Mark::List) return rt::kNoHandle;
  return entries.at(at).value.handle();
}

// Calls visit(deck index, button, next, after) for every button map of
// every deck, in deck and button order; next and after are the following
// two buttons of the same deck (kNoHandle past its end), to read ahead.
template <typename Visit>
void for_each_button(rt::Runtime& runtime, rt::Handle main_json, const Keys& keys, Visit&& visit) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(main_json)) return;
  const std::size_t decks = lists.size(main_json);
  for (std::size_t d = 0; d < decks; ++d) {
    if (!lists.is_map(main_json, static_cast<std::ptrdiff_t>(d))) continue;
    const rt::Handle deck = lists.get(main_json, static_cast<std::ptrdiff_t>(d)).handle();
    const rt::Handle buttons = button_list_of(maps, deck, keys);
    if (buttons == rt::kNoHandle) continue;
    const std::size_t count = lists.size(buttons);
    auto button_at = [&](std::size_t b) {
      return b < count && lists.is_map(buttons, static_cast<std::ptrdiff_t>(b))
                 ? lists.get(buttons, static_cast<std::ptrdiff_t>(b)).handle()
                 : rt::kNoHandle;
    };
    rt::Handle current = button_at(0), next = button_at(1);
    for (std::size_t b = 0; b < count; ++b) {
      const rt::Handle after = button_at(b + 2);
      if (current != rt::kNoHandle) visit(d, current, next, after);
      current = next;
      next = after;
    }
  }
}

// Memory is slow on the scale of thousands of records: the entries a
// record will be read at are asked for two records ahead, and their key
// texts one record ahead, so the reads of one record overlap the waits of
// the next.
template <std::size_t N>
void read_ahead(rt::MapStore& maps, rt::Handle next, rt::Handle after, const std::array<std::int32_t, N>& hints) {
  if (after != rt::kNoHandle && maps.exists(after)) {
    const rt::OrderedMap& entries = maps.entries(after);
    for (const std::int32_t at : hints)
      if (at != kAbsent && at <= entries.tail()) __builtin_prefetch(&entries.at(at));
  }
  if (next != rt::kNoHandle && maps.exists(next)) {
    const rt::OrderedMap& entries = maps.entries(next);
    for (const std::int32_t at : hints)
      if (at != kAbsent && at <= entries.tail()) __builtin_prefetch(&entries.at(at).key.string());
  }
}

// Buttons in the button lists of main_json: at least as many as there are
// button maps.
std::size_t button_slots(rt::Runtime& runtime, rt::Handle main_json, const Keys& keys) {
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(main_json)) return 0;
  std::size_t slots = 0;
  const std::size_t decks = lists.size(main_json);
  for (std::size_t d = 0; d < decks; ++d) {
    if (!lists.is_map(main_json, static_cast<std::ptrdiff_t>(d))) continue;
    const rt::Handle buttons =
        button_list_of(runtime.maps(), lists.get(main_json, static_cast<std::ptrdiff_t>(d)).handle(), keys);
    if (buttons != rt::kNoHandle) slots += lists.size(buttons);
  }
  return slots;
}

// The log line is built only when it will be written.
bool logging() { return core::has_state() && core::state().running_from_ide; }

}  // namespace

void scr_setbutton_list(rt::Runtime& runtime, Decks& decks, core::TimerQueue& timers, const IndexBuild& build) {
  const rt::Handle editor_deck = build.editor_deck;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const Keys keys;

  const rt::Handle button_id_list = ensure_map(maps, decks.button_id_list);
  const rt::Handle obs_trigger_list = ensure_map(maps, decks.obs_trigger_list);
  if (!lists.exists(decks.truckers)) {
    decks.truckers = lists.create();
    for (int k = 0; k < kTriggerTypeCount; ++k) {
      lists.add(decks.truckers, lists.create());
      lists.mark_list(decks.truckers, k);
    }
  }
  maps.clear(obs_trigger_list);
  const std::size_t type_count = lists.size(decks.truckers);
  std::vector<rt::Handle> trigger_lists(type_count, rt::kNoHandle);
  for (std::size_t k = 0; k < type_count; ++k) {
    if (!lists.is_list(decks.truckers, static_cast<std::ptrdiff_t>(k))) continue;
    trigger_lists[k] = lists.get(decks.truckers, static_cast<std::ptrdiff_t>(k)).handle();
    lists.clear(trigger_lists[k]);
  }
  const rt::Handle persistent_local = ensure_map(maps, decks.persistent_local);

  // Every id first, so that a repaired id is free in all decks, not only
  // among the buttons indexed so far.
  const bool editing = editor_deck != rt::kNoHandle && maps.exists(editor_deck);
  const rt::Handle editor_buttons = editing ? button_list_of(maps, editor_deck, keys) : rt::kNoHandle;
  const std::size_t editor_count = editor_buttons != rt::kNoHandle ? lists.size(editor_buttons) : 0;
  FreeIds free_ids(2 * button_slots(runtime, decks.main_json, keys) + editor_count + 1);
  std::int32_t id_hint = kAbsent;
  auto take_id = [&](rt::Handle button) {
    const rt::OrderedMap& fields = maps.entries(button);
    free_ids.take(value_at(fields, find_hinted(fields, keys.button_id, id_hint)));
  };
  for_each_button(runtime, decks.main_json, keys, [&](std::size_t, rt::Handle button, rt::Handle next, rt::Handle after) {
    read_ahead(maps, next, after, std::array<std::int32_t, 1>{id_hint});
    take_id(button);
  });
  for (std::size_t b = 0; b < editor_count; ++b)
    if (lists.is_map(editor_buttons, static_cast<std::ptrdiff_t>(b)))
      take_id(lists.get(editor_buttons, static_cast<std::ptrdiff_t>(b)).handle());
  IdIndex index(maps, button_id_list);
  TriggerGroups timer_groups(lists);
  TriggerGroups hotkeys(lists);

  enum { kButtonId, kDeck, kPersistent, kInitVariable, kTriggers, kGroupId, kButtonKeys };
  const std::array<const rt::Value*, kButtonKeys> button_keys{&keys.button_id,     &keys.deck,     &keys.persistent,
                                                              &keys.init_variable, &keys.triggers, &keys.group_id};
  std::array<std::int32_t, kButtonKeys> button_hints;
  button_hints.fill(kAbsent);
  TriggerFields trigger_hints;
  trigger_hints.at.fill(kAbsent);
  for_each_button(runtime, decks.main_json, keys, [&](std::size_t deck_index, rt::Handle button, rt::Handle next, rt::Handle after) {
    read_ahead(maps, next, after, button_hints);
    std::array<std::int32_t, kButtonKeys> at;
    at.fill(kAbsent);
    for (std::size_t k = 0; k < kButtonKeys; ++k)
      if (k != kInitVariable) at[k] = find_hinted(maps.entries(button), *button_keys[k], button_hints[k]);
    rt::Value id = value_at(maps.entries(button), at[kButtonId]);
    const rt::Value deck(static_cast<double>(deck_index));
    if (differs(maps.entries(button), at[kDeck], deck)) {
      if (at[kDeck] == kAbsent) maps.reserve(button, maps.entries(button).size() + 1);
      maps.set(button, keys.deck, deck);
    }
    if (!is_key(id) || !index.claim(id, button)) {
      const rt::Value old = id;
      id = free_ids.next();
      maps.set(button, keys.button_id, id);
      index.claim(id, button);
      if (logging())
        core::log("button id " + old.to_text() + " is used twice; the later button is now " + id.to_text());
    }
    // Persistent variables are kept under the final id.
    const bool persistent = value_at(maps.entries(button), at[kPersistent]).truthy();
    if (maps.has(persistent_local, id)) {
      if (!persistent) maps.remove(persistent_local, id);
    } else if (persistent) {
      const rt::OrderedMap& fields = maps.entries(button);
      const rt::Value init = value_at(fields, find_hinted(fields, keys.init_variable, button_hints[kInitVariable]));
      maps.set_map(persistent_local, id, new_persistent_variables(runtime, init, build.global_variable));
    }

    const rt::OrderedMap& fields = maps.entries(button);
    if (at[kTriggers] == kAbsent || fields.at(at[kTriggers]).mark != rt::Mark::List) return;
    const rt::Handle triggers = fields.at(at[kTriggers]).value.handle();
    const rt::Value group = value_at(fields, at[kGroupId]);
    const std::size_t count = lists.size(triggers);
    rt::Value grouped_by;
    for (std::size_t t = 0; t < count; ++t) {
      if (!lists.is_map(triggers, static_cast<std::ptrdiff_t>(t))) continue;
      const rt::Handle trigger = lists.get(triggers, static_cast<std::ptrdiff_t>(t)).handle();
      const TriggerFields trigger_at = trigger_fields(maps.entries(trigger), keys, trigger_hints);
      const int trg = indexable_type(maps.entries(trigger), trigger_at, type_count, grouped_by, nullptr);
      if (trg < 0) {
        if (logging()) {
          std::string fault;
          indexable_type(maps.entries(trigger), trigger_at, type_count, grouped_by, &fault);
          core::log("trigger " + std::to_string(t) + " of button " + id.to_text() + " skipped: " + fault);
        }
        continue;
      }
      stamp_trigger(maps, trigger, trigger_at, keys, trg == kHotkeyTrigger, id, group);
      if (trg == kRepeatIntervalTrigger) {
        lists.add(timer_groups.list_for(grouped_by), handle_value(trigger));
        continue;  // ticks run these, not the trigger lists
      }
      if (trg == kHotkeyTrigger) {
        lists.add(hotkeys.list_for(grouped_by), handle_value(trigger));
        continue;  // the hotkey check walks its groups instead
      }
      if (trg == kObsTrigger) maps.set(obs_trigger_list, grouped_by, true);
      if (trigger_lists[static_cast<std::size_t>(trg)] != rt::kNoHandle)
        lists.add(trigger_lists[static_cast<std::size_t>(trg)], handle_value(trigger));
    }
  });
  index.finish();

  if (lists.exists(decks.trigger_hotkey_list)) lists.destroy(decks.trigger_hotkey_list);
  decks.trigger_hotkey_list = lists.create();
  for (const auto& group : hotkeys.groups()) {
    lists.add(decks.trigger_hotkey_list, handle_value(group.list));
    lists.mark_list(decks.trigger_hotkey_list, static_cast<std::ptrdiff_t>(lists.size(decks.trigger_hotkey_list) - 1));
  }

  timers.raise_timer_generation();
  for (const auto& group : timer_groups.groups()) timers.start_timer_chain(group.list, group.key, build.timer_delay);
}

void scr_reinit_decks(DeckServices& services, Decks& decks, rt::Handle editor_deck) {
  rt::Runtime& runtime = services.runtime;
  rt::MapStore& maps = runtime.maps();
  if (maps.exists(services.sound_list)) {
    if (services.destroy_audio_stream)
      for (rt::Value key = maps.first(services.sound_list); !key.is_undefined(); key = maps.next(services.sound_list, key))
        services.destroy_audio_stream(maps.find(services.sound_list, key));
    maps.clear(services.sound_list);
  }
  IndexBuild build;
  build.global_variable = services.global_variable;
  build.editor_deck = editor_deck;
  scr_setbutton_list(runtime, decks, services.timers, build);
  if (services.reload_thumbnails) services.reload_thumbnails();
  fire_system_trigger(runtime, services.triggers, "Kaltozvirex Deck Reload");
}

}  // namespace model

#include "model/decks/button_index.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/utils/log_text.h"
#include "core/timers/timer_queue.h"
#include "core/utils/dev_log.h"
#include "core/utils/result.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/deck_records.h"
#include "model/decks/persistent_variables.h"
#include "model/decks/trigger_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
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
  rt::Value button_list{deck_keys::button_list};
  rt::Value button_id{button_keys::button_id};
  rt::Value deck{button_keys::deck};
  rt::Value persistent{button_keys::persistent};
  rt::Value init_variable{button_keys::init_variable};
  rt::Value triggers{button_keys::triggers};
  rt::Value group_id{button_keys::group_id};
  rt::Value trg{trigger_keys::trg};
  rt::Value timer{trigger_keys::timer};
  rt::Value key{trigger_keys::key};
  rt::Value updatetype{trigger_keys::updatetype};
  rt::Value on{deck_keys::on};
};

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

// The trigger's type when it can be indexed, or why not. grouped_by gets
// the value its type is grouped by.
core::Result<int> indexable_type(const rt::MapStore& maps, rt::Handle trigger, const Keys& keys,
                                 std::size_t type_count, rt::Value& grouped_by) {
  const rt::Value type = maps.find(trigger, keys.trg);
  if (!whole_number(type) || type.real() < 0 || type.real() >= static_cast<double>(type_count))
    return core::fail("trigger type " + type.to_text() + " is not one of 0.." + std::to_string(type_count - 1));
  const int trg = static_cast<int>(type.real());
  if (trg == kRepeatIntervalTrigger) {
    grouped_by = maps.find(trigger, keys.timer);
    if (!whole_number(grouped_by) || grouped_by.real() < 1)
      return core::fail("timer interval " + grouped_by.to_text() + " is not a whole number of ms from 1");
  } else if (trg == kHotkeyTrigger || trg == kObsTrigger) {
    grouped_by = maps.find(trigger, trg == kHotkeyTrigger ? keys.key : keys.updatetype);
    if (!is_key(grouped_by))
      return core::fail(trg == kHotkeyTrigger ? "hotkey trigger without a key" : "OBS trigger without an event name");
  }
  return trg;
}

// The button_list of a deck, or kNoHandle.
rt::Handle button_list_of(const rt::MapStore& maps, rt::Handle deck, const Keys& keys) {
  return maps.is_list(deck, keys.button_list) ? maps.find(deck, keys.button_list).handle() : rt::kNoHandle;
}

// Calls visit(deck index, button) for every button map of every deck, in
// deck and button order.
template <typename Visit>
void for_each_button(rt::Runtime& runtime, rt::Handle main_json, const Keys& keys, Visit&& visit) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(main_json)) return;
  const rt::ListData& decks = lists.elements(main_json);
  for (std::size_t d = 0; d < decks.size(); ++d) {
    if (decks[d].mark != rt::Mark::Map) continue;
    const rt::Handle buttons = button_list_of(maps, decks[d].value.handle(), keys);
    if (buttons == rt::kNoHandle) continue;
    for (const rt::ListElement& button : lists.elements(buttons))
      if (button.mark == rt::Mark::Map) visit(d, button.value.handle());
  }
}

}  // namespace

void scr_setbutton_list(rt::Runtime& runtime, Decks& decks, core::TimerQueue& timers, const core::DevLog& log,
                        const IndexBuild& build) {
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
  std::size_t buttons = 0;
  for_each_button(runtime, decks.main_json, keys, [&](std::size_t, rt::Handle) { ++buttons; });
  FreeIds free_ids(2 * buttons + editor_count + 1);
  for_each_button(runtime, decks.main_json, keys, [&](std::size_t, rt::Handle button) { free_ids.take(maps.find(button, keys.button_id)); });
  for (std::size_t b = 0; b < editor_count; ++b)
    if (lists.is_map(editor_buttons, static_cast<std::ptrdiff_t>(b)))
      free_ids.take(maps.find(lists.get(editor_buttons, static_cast<std::ptrdiff_t>(b)).handle(), keys.button_id));

  // The first button with an id claims it; the index ends up in button order.
  maps.clear(button_id_list);
  maps.reserve(button_id_list, buttons);
  TriggerGroups timer_groups(lists);
  TriggerGroups hotkeys(lists);
  const rt::Value off(0);
  rt::Value grouped_by;
  // The fields read from every button, found together.
  enum { kButtonId, kPersistent, kGroupId, kTriggers, kButtonFields };
  const std::array<rt::Value, kButtonFields> button_fields{keys.button_id, keys.persistent, keys.group_id,
                                                           keys.triggers};
  std::array<rt::Value, kButtonFields> field;
  for_each_button(runtime, decks.main_json, keys, [&](std::size_t deck_index, rt::Handle button) {
    maps.find_each(button, button_fields, field);
    maps.set_unless_equal(button, keys.deck, static_cast<double>(deck_index));
    rt::Value id = field[kButtonId];
    if (!is_key(id) || !maps.add(button_id_list, id, handle_value(button))) {
      const rt::Value old = id;
      id = free_ids.next();
      maps.set(button, keys.button_id, id);
      maps.add(button_id_list, id, handle_value(button));
      log.log("button id " + core::log_safe(old.to_text()) + " is used twice; the later button is now " + id.to_text());
    }
    // Persistent variables are kept under the final id.
    const bool persistent = field[kPersistent].truthy();
    if (maps.has(persistent_local, id)) {
      if (!persistent) maps.remove(persistent_local, id);
    } else if (persistent) {
      maps.set_map(persistent_local, id, new_persistent_variables(runtime, maps.find(button, keys.init_variable), build.global_variable));
    }

    if (!maps.is_list(button, keys.triggers)) return;
    const rt::Handle triggers = field[kTriggers].handle();
    const rt::Value& group = field[kGroupId];
    const std::size_t count = lists.size(triggers);
    for (std::size_t t = 0; t < count; ++t) {
      if (!lists.is_map(triggers, static_cast<std::ptrdiff_t>(t))) continue;
      const rt::Handle trigger = lists.get(triggers, static_cast<std::ptrdiff_t>(t)).handle();
      const core::Result<int> indexable = indexable_type(maps, trigger, keys, type_count, grouped_by);
      if (!indexable) {
        log.log("trigger " + std::to_string(t) + " of button " + id.to_text() + " skipped: " + indexable.reason());
        continue;
      }
      const int trg = indexable.value();
      // Written only where they change: a rebuild of unchanged decks leaves
      // them as they were.
      maps.set_unless_equal(trigger, keys.button_id, id);
      maps.set_unless_equal(trigger, keys.group_id, group);
      if (trg == kHotkeyTrigger) maps.set_unless_equal(trigger, keys.on, off);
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
  scr_setbutton_list(runtime, decks, services.timers, services.log, build);
  if (services.reload_thumbnails) services.reload_thumbnails();
  fire_system_trigger(runtime, services.triggers, "Kaltozvirex Deck Reload");
}

}  // namespace model

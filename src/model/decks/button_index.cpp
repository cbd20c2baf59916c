#include "model/decks/button_index.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/globals.h"
#include "app/scheduler.h"
#include "core/core_state.h"
#include "core/utils/dev_log.h"
#include "engine/triggers/trigger_runs.h"
#include "model/decks/deck_records.h"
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

// The trigger engine and reset may have replaced these; the services hold
// the live handles.
rt::Handle& persistent_local_of(app::Globals& g) {
  return g.triggers ? g.triggers->persistent_local : g.persistent_local;
}

rt::Handle ensure_map(rt::Handle& map) {
  rt::MapStore& maps = rt::current().maps();
  if (!maps.exists(map)) map = maps.create();
  return map;
}

// Groups of triggers under a key, in the order the keys first appear.
class TriggerGroups {
 public:
  rt::Handle list_for(const rt::Value& key) {
    auto [it, added] = index_.try_emplace(id_key(key), groups_.size());
    if (added) groups_.push_back({key, rt::current().lists().create()});
    return groups_[it->second].list;
  }
  struct Group {
    rt::Value key;
    rt::Handle list;
  };
  const std::vector<Group>& groups() const { return groups_; }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Group> groups_;
};

// Hands out "ID<n>" in increasing n, skipping every id already taken. The
// taken set only grows during a rebuild, so n never needs to go back.
class FreeIds {
 public:
  explicit FreeIds(std::unordered_set<std::string>& taken) : taken_(taken) {}
  std::string next() {
    for (;; ++n_) {
      std::string id = "ID" + std::to_string(n_);
      if (taken_.insert("s" + id).second) return id;
    }
  }

 private:
  std::unordered_set<std::string>& taken_;
  long long n_ = 1;
};

// Why a trigger cannot be indexed, or empty when it can.
std::string trigger_fault(rt::MapStore& maps, rt::Handle trigger, std::size_t type_count) {
  const rt::Value type = maps.find(trigger, "trg");
  if (!whole_number(type) || type.real() < 0 || type.real() >= static_cast<double>(type_count))
    return "trigger type " + type.to_text() + " is not one of 0.." + std::to_string(type_count - 1);
  const int trg = static_cast<int>(type.real());
  if (trg == kRepeatIntervalTrigger) {
    const rt::Value timer = maps.find(trigger, "timer");
    if (!whole_number(timer) || timer.real() < 1) return "timer interval " + timer.to_text() + " is not a whole number of ms from 1";
  }
  if (trg == kHotkeyTrigger && !is_key(maps.find(trigger, "key"))) return "hotkey trigger without a key";
  if (trg == kObsTrigger && !is_key(maps.find(trigger, "updatetype"))) return "OBS trigger without an event name";
  return {};
}

void keep_persistent_variables(app::Globals& g, rt::Handle persistent_local, rt::Handle button, const rt::Value& id) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  const bool persistent = maps.find(button, "persistent").truthy();
  if (maps.has(persistent_local, id)) {
    if (!persistent) maps.remove(persistent_local, id);
    return;
  }
  if (!persistent) return;
  rt::Handle variables = rt::kNoHandle;
  const rt::Value init = maps.find(button, "init_variable");
  if (init.is_string()) {
    const std::string& text = init.string();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Only an object gives variables; the reader would wrap anything else.
    if (first != std::string::npos && text[first] == '{') variables = rt::json::decode(runtime, text);
  }
  if (variables == rt::kNoHandle) variables = maps.create();
  maps.set_map(persistent_local, id, variables);
  // Plain handles, not nested marks: freeing the variables must not free these.
  maps.set(variables, "global", handle_value(g.global_variable));
  maps.set(variables, "local", handle_value(variables));
}

struct IndexedButton {
  std::size_t deck;
  rt::Handle button;
};

// Every button map of every deck, in deck and button order.
std::vector<IndexedButton> all_buttons(app::Globals& g) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  std::vector<IndexedButton> found;
  if (!lists.exists(g.main_json)) return found;
  const std::size_t decks = lists.size(g.main_json);
  for (std::size_t d = 0; d < decks; ++d) {
    if (!lists.is_map(g.main_json, static_cast<std::ptrdiff_t>(d))) continue;
    const rt::Handle deck = lists.get(g.main_json, static_cast<std::ptrdiff_t>(d)).handle();
    if (!maps.is_list(deck, "button_list")) continue;
    const rt::Handle buttons = maps.find(deck, "button_list").handle();
    const std::size_t count = lists.size(buttons);
    for (std::size_t b = 0; b < count; ++b)
      if (lists.is_map(buttons, static_cast<std::ptrdiff_t>(b)))
        found.push_back({d, lists.get(buttons, static_cast<std::ptrdiff_t>(b)).handle()});
  }
  return found;
}

// The log line is built only when it will be written.
bool logging() { return core::has_state() && core::state().running_from_ide; }

}  // namespace

void scr_setbutton_list(app::Globals& g, rt::Handle editor_deck) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();

  const rt::Handle button_id_list = ensure_map(g.button_id_list);
  const rt::Handle obs_trigger_list = ensure_map(g.obs_trigger_list);
  if (!lists.exists(g.truckers)) {
    g.truckers = lists.create();
    for (int k = 0; k < kTriggerTypeCount; ++k) {
      lists.add(g.truckers, lists.create());
      lists.mark_list(g.truckers, k);
    }
  }
  maps.clear(obs_trigger_list);
  const std::size_t type_count = lists.size(g.truckers);
  std::vector<rt::Handle> trigger_lists(type_count, rt::kNoHandle);
  for (std::size_t k = 0; k < type_count; ++k) {
    if (!lists.is_list(g.truckers, static_cast<std::ptrdiff_t>(k))) continue;
    trigger_lists[k] = lists.get(g.truckers, static_cast<std::ptrdiff_t>(k)).handle();
    lists.clear(trigger_lists[k]);
  }
  const rt::Handle persistent_local = ensure_map(persistent_local_of(g));
  maps.clear(button_id_list);

  // Every id first, so that a repaired id is free in all decks, not only
  // among the buttons indexed so far.
  const std::vector<IndexedButton> buttons = all_buttons(g);
  std::unordered_set<std::string> taken;
  taken.reserve(buttons.size() * 2);
  for (const IndexedButton& entry : buttons) taken.insert(id_key(maps.find(entry.button, "button_id")));
  if (editor_deck != rt::kNoHandle && maps.exists(editor_deck) && maps.is_list(editor_deck, "button_list")) {
    const rt::Handle buttons = maps.find(editor_deck, "button_list").handle();
    for (std::size_t b = 0; b < lists.size(buttons); ++b)
      if (lists.is_map(buttons, static_cast<std::ptrdiff_t>(b)))
        taken.insert(id_key(maps.find(lists.get(buttons, static_cast<std::ptrdiff_t>(b)).handle(), "button_id")));
  }
  FreeIds free_ids(taken);
  TriggerGroups timers;
  TriggerGroups hotkeys;

  for (const auto& [deck_index, button] : buttons) {
    rt::Value id = maps.find(button, "button_id");
    maps.set(button, "deck", static_cast<double>(deck_index));
    if (!is_key(id) || maps.has(button_id_list, id)) {
      const rt::Value old = id;
      id = free_ids.next();
      maps.set(button, "button_id", id);
      if (logging()) core::log("button id " + old.to_text() + " is used twice; the later button is now " + id.to_text());
    }
    keep_persistent_variables(g, persistent_local, button, id);

    if (maps.is_list(button, "triggers")) {
      const rt::Value group = maps.find(button, "group_id");
      const rt::Handle triggers = maps.find(button, "triggers").handle();
      const std::size_t count = lists.size(triggers);
      for (std::size_t t = 0; t < count; ++t) {
        if (!lists.is_map(triggers, static_cast<std::ptrdiff_t>(t))) continue;
        const rt::Handle trigger = lists.get(triggers, static_cast<std::ptrdiff_t>(t)).handle();
        if (const std::string fault = trigger_fault(maps, trigger, type_count); !fault.empty()) {
          if (logging()) core::log("trigger " + std::to_string(t) + " of button " + id.to_text() + " skipped: " + fault);
          continue;
        }
        maps.set(trigger, "button_id", id);
        maps.set(trigger, "group_id", group);
        const int trg = static_cast<int>(maps.find(trigger, "trg").real());
        if (trg == kRepeatIntervalTrigger) {
          lists.add(timers.list_for(maps.find(trigger, "timer")), handle_value(trigger));
          continue;  // ticks run these, not the trigger lists
        }
        if (trg == kHotkeyTrigger) {
          maps.set(trigger, "on", 0);
          lists.add(hotkeys.list_for(maps.find(trigger, "key")), handle_value(trigger));
          continue;  // the hotkey check walks its groups instead
        }
        if (trg == kObsTrigger) maps.set(obs_trigger_list, maps.find(trigger, "updatetype"), true);
        if (trigger_lists[trg] != rt::kNoHandle) lists.add(trigger_lists[trg], handle_value(trigger));
      }
    }
    maps.set(button_id_list, id, button);
  }

  if (lists.exists(g.trigger_hotkey_list)) lists.destroy(g.trigger_hotkey_list);
  g.trigger_hotkey_list = lists.create();
  for (const auto& group : hotkeys.groups()) {
    lists.add(g.trigger_hotkey_list, handle_value(group.list));
    lists.mark_list(g.trigger_hotkey_list, static_cast<std::ptrdiff_t>(lists.size(g.trigger_hotkey_list) - 1));
  }

  if (!g.scheduler) {
    for (const auto& group : timers.groups()) lists.destroy(group.list);
    return;
  }
  g.scheduler->raise_timer_generation();
  const double delay = g.obj_main.failed_start_up > 0.5 ? 30000 : 0;
  for (const auto& group : timers.groups()) g.scheduler->start_timer_chain(group.list, group.key, delay);
}

void scr_reinit_decks(app::Globals& g, const DeckReloadLinks& links) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  if (maps.exists(g.sound_list)) {
    if (links.destroy_audio_stream)
      for (rt::Value key = maps.first(g.sound_list); !key.is_undefined(); key = maps.next(g.sound_list, key))
        links.destroy_audio_stream(maps.find(g.sound_list, key));
    maps.clear(g.sound_list);
  }
  scr_setbutton_list(g, links.editor_deck);
  if (links.obj_main) links.obj_main->user_event(0);
  const rt::Handle event = maps.create();
  const rt::Handle data = maps.create();
  maps.add_map(event, "trigger_data", data);
  maps.set(event, "type", "Kaltozvirex Deck Reload");
  maps.set(data, "name", "");
  if (g.triggers) g.triggers->scr_trigger_system(kSystemTrigger, event, rt::Value());
  maps.destroy(event);
}

}  // namespace model

// The trigger editor's readers of trigger records from a deck file (any
// JSON a hand-edited or foreign deck holds): the type lookup, the rules a
// row applies, the names shown for event kinds and keys, the hotkey
// modifiers, and the reward menu from a reward list a reply brought. None
// may name a container, fail on a value of another kind, or leave one
// behind; after the rules a record holds what its row promises.
#include <string>

#include "engine/input/key_names.h"
#include "fuzz_support.h"
#include "model/decks/trigger_records.h"
#include "runtime/json/json.h"
#include "ui/windows/trigger_editor/trigger_menus.h"
#include "ui/windows/trigger_editor/trigger_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace te = ui::trigger_editor;
  fuzz::Scope scope;
  rt::Runtime& runtime = scope.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  engine::KeyNames keys;
  engine::scr_keyboard_list(runtime, keys);
  const rt::Handle root = rt::json::decode(runtime, fuzz::text_of(data, size));
  if (root == rt::kNoHandle) return 0;
  const std::size_t maps_before = maps.count(), lists_before = lists.count();

  // The records: the root's "default" list (a JSON array), else the root.
  std::vector<rt::Handle> records;
  if (maps.is_list(root, "default")) {
    const rt::Handle list = maps.find(root, "default").handle();
    for (std::size_t i = 0; i < lists.size(list); ++i)
      if (lists.is_map(list, static_cast<std::ptrdiff_t>(i))) records.push_back(lists.get(list, i).handle());
  } else {
    records.push_back(root);
  }
  for (const rt::Handle record : records) {
    te::apply_row_rules(runtime, record);
    const model::TriggerRecordType* type = model::trigger_record_type(maps.find(record, "trg"));
    const int extrakeys = model::hotkey_extrakeys(runtime, record);
    fuzz::check(extrakeys >= 0 && extrakeys <= 7);
    (void)te::key_name(runtime, keys.keyboard_buttons, maps.find(record, "key"));
    if (!type) continue;
    (void)te::event_kind_name(type->type, maps.find(record, "type"));
    if (type->type == model::TriggerType::RepeatInterval) {
      const rt::Value timer = maps.find(record, "timer");
      fuzz::check(timer.is_number() && timer.real() >= model::kShortestInterval);
    }
    if (type->type == model::TriggerType::TwitchSub) {
      const auto on = [&](const char* key) { return maps.find(record, key).truthy(); };
      fuzz::check(on("normalsub") || on("subgift") || on("anonsubgift"));
      fuzz::check(on("tier1") || on("tier2") || on("tier3") || on("prime"));
      fuzz::check(!on("prime") || on("normalsub"));
    }
  }
  // The same text as the linked accounts with their loaded rewards.
  (void)te::reward_menu(runtime, root);
  fuzz::check(maps.count() == maps_before && lists.count() == lists_before);
  maps.destroy(root);
  return 0;
}

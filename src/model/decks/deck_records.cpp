#include "model/decks/deck_records.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "core/version.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/record_lists.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/system/datetime.h"
#include "runtime/system/random.h"

namespace model {

namespace {

// The button_id of every button in a deck's button_list.
std::unordered_set<std::string> ids_of_deck(rt::Runtime& runtime, rt::Handle deck) {
  std::unordered_set<std::string> ids;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle buttons = deck == rt::kNoHandle ? rt::kNoHandle : deck_button_list(maps, deck);
  if (buttons == rt::kNoHandle) return ids;
  const std::size_t count = lists.size(buttons);
  for (std::size_t b = 0; b < count; ++b) {
    const auto index = static_cast<std::ptrdiff_t>(b);
    if (lists.is_map(buttons, index)) ids.insert(id_key(maps.find(lists.get(buttons, index).handle(), button_keys::button_id)));
  }
  return ids;
}

}  // namespace

std::string id_key(const rt::Value& id) {
  if (id.is_string()) return "s" + id.string();
  if (id.is_number()) return "n" + rt::number_to_text(id.real());
  return "u";
}

std::string default_deck_name(rt::Runtime& runtime, const Decks& decks) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  std::unordered_set<std::string> names;
  const std::size_t count = lists.exists(decks.main_json) ? lists.size(decks.main_json) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto index = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(decks.main_json, index)) continue;
    const rt::Value name = maps.find(lists.get(decks.main_json, index).handle(), deck_keys::deck_name);
    if (name.is_string()) names.insert(name.string());
  }
  // count + 1 candidates always hold one that is free.
  for (std::size_t n = 1; n <= count + 1; ++n) {
    std::string name = "Deck " + std::to_string(n);
    if (!names.count(name)) return name;
  }
  return "Deck " + std::to_string(count + 1);
}

std::string deck_unique_id(const rt::DateFields& moment, rt::Random& random) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04lld%02d%02d%02d%02d%02d", static_cast<long long>(moment.year), moment.month,
                moment.day, moment.hour, moment.minute, moment.second);
  const auto tail = static_cast<long long>(100000000 + std::floor(random.random_real(899999998)));
  return std::string(stamp) + std::to_string(tail);
}

rt::Handle scr_create_new_deck(rt::Runtime& runtime, const rt::DateTime& clock, const Decks& decks) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle deck = maps.create();
  maps.set(deck, deck_keys::deck_name, default_deck_name(runtime, decks));
  maps.set(deck, deck_keys::background_color, 4210752);
  maps.set(deck, deck_keys::on, true);
  maps.set(deck, deck_keys::grid_x, 10);
  maps.set(deck, deck_keys::grid_y, 10);
  maps.set(deck, deck_keys::snap_grid, true);
  maps.set(deck, deck_keys::adaptive_resizing, true);
  maps.set(deck, deck_keys::background_image, "");
  maps.set(deck, deck_keys::stretch, false);
  maps.set(deck, deck_keys::unique_id, deck_unique_id(clock.current_fields(), runtime.random()));
  maps.set(deck, deck_keys::kv_version, core::kProgramVersion);
  maps.set_list(deck, deck_keys::button_list, runtime.lists().create());
  return deck;
}

std::string scr_get_new_buttonid(rt::Runtime& runtime, const Decks& decks, rt::Handle editor_deck) {
  rt::MapStore& maps = runtime.maps();
  const std::unordered_set<std::string> editing = ids_of_deck(runtime, editor_deck);
  const bool indexed = maps.exists(decks.button_id_list);
  for (long long n = 1;; ++n) {
    std::string id = "ID" + std::to_string(n);
    if (indexed && maps.has(decks.button_id_list, id)) continue;
    if (editing.count("s" + id)) continue;
    return id;
  }
}

rt::Handle scr_generate_button(rt::Runtime& runtime, const Decks& decks, rt::Handle editor_deck) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle button = maps.create();
  maps.set(button, button_keys::text, "");
  maps.set(button, button_keys::color, 12632256);
  maps.set(button, button_keys::overlappable, false);
  maps.set(button, button_keys::persistent, true);
  maps.set(button, button_keys::queueable, false);
  maps.set(button, button_keys::x, 0);
  maps.set(button, button_keys::y, 0);
  maps.set(button, button_keys::width, 0.02);
  maps.set(button, button_keys::height, 0.02);
  maps.set(button, button_keys::image, "");
  maps.set(button, button_keys::stretch, false);
  maps.set(button, button_keys::border, 2);
  maps.set(button, button_keys::press_type, 0);
  maps.set(button, button_keys::switch_deck, "");
  maps.set(button, button_keys::functions, 64);  // the flag of persistent
  maps.set(button, button_keys::button_id, scr_get_new_buttonid(runtime, decks, editor_deck));
  maps.set(button, button_keys::group_id, "");
  maps.set(button, button_keys::init_variable, "");
  maps.set(button, button_keys::button_duration, 0);
  maps.set(button, button_keys::release_duration, 0);
  maps.set_list(button, button_keys::triggers, lists.create());
  maps.set_list(button, button_keys::command_list, lists.create());
  maps.set_list(button, button_keys::release_list, lists.create());
  return button;
}

}  // namespace model

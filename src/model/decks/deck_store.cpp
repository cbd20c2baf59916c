#include "model/decks/deck_store.h"

#include "app/globals.h"
#include "app/scheduler.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace model {

std::string deck_store_path(std::string_view deck_profile, std::string_view suffix) {
  return "json/" + std::string(deck_profile) + std::string(suffix) + ".json";
}

std::string scr_encrypt_deck(std::string_view text, bool /*mode*/) { return std::string(text); }

void scr_setbutton_list(app::Globals& g) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(g.button_id_list)) g.button_id_list = maps.create();
  maps.clear(g.button_id_list);
  if (lists.exists(g.main_json)) {
    const std::size_t decks = lists.size(g.main_json);
    for (std::size_t d = 0; d < decks; ++d) {
      const rt::Handle deck = lists.get(g.main_json, d).handle();
      if (!lists.is_map(g.main_json, d) || !maps.exists(deck)) continue;
      if (!maps.is_list(deck, "button_list")) continue;
      const rt::Handle buttons = maps.find(deck, "button_list").handle();
      for (std::size_t b = 0; b < lists.size(buttons); ++b) {
        if (!lists.is_map(buttons, b)) continue;
        const rt::Handle button = lists.get(buttons, b).handle();
        const rt::Value id = maps.find(button, "button_id");
        if (id.is_string() || id.is_number()) maps.set(g.button_id_list, id, button);
      }
    }
  }
  if (g.scheduler) g.scheduler->raise_timer_generation();
}

bool scr_save_project(app::Globals& g, std::string* error) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  rt::Files& files = runtime.files();

  const rt::Handle copy = lists.exists(g.main_json) ? lists.deep_copy(g.main_json) : lists.create();
  for (std::size_t i = 0; i < lists.size(copy); ++i) {
    if (!lists.is_map(copy, i)) continue;
    const rt::Handle deck = lists.get(copy, i).handle();
    if (maps.find(deck, "encrypted").truthy() && maps.find(deck, "current_encryption").is_string()) {
      const rt::Value stored = maps.find(deck, "current_encryption");
      lists.set(copy, i, stored);  // drops the copied deck
    }
  }
  const rt::Handle root = maps.create();
  maps.set_list(root, "default", copy);
  if (maps.exists(g.crc_list)) maps.set_map(root, "crc_list", maps.deep_copy(g.crc_list));
  const std::string text = rt::json::encode_map(runtime, root);
  maps.destroy(root);

  const std::string& profile = g.obj_main.deck_profile;
  const std::string main = deck_store_path(profile);
  const std::string old = deck_store_path(profile, "_old");
  const std::string very_old = deck_store_path(profile, "_veryold");
  const std::string temporary = deck_store_path(profile, "save");
  if (!files.write_file(temporary, text, error)) return false;
  const auto written = files.read_file(temporary);
  if (!written || written->empty()) {
    files.file_delete(temporary);
    if (error) *error = "the deck file could not be written";
    return false;
  }
  // After a fallback load the newest file is the damaged one: replace it
  // and leave the good generations where they are.
  if (g.deck_store_fallback.empty()) {
    if (files.file_exists(very_old)) files.file_delete(very_old);
    if (files.file_exists(old)) files.file_rename(old, very_old);
    if (files.file_exists(main)) files.file_rename(main, old);
  } else if (files.file_exists(main)) {
    files.file_delete(main);
  }
  if (!files.file_rename(temporary, main, error)) return false;
  g.deck_store_fallback.clear();
  return true;
}

}  // namespace model

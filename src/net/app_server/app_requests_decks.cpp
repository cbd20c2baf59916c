// Requests that read the user's decks: the list with its sums, the
// switched-off decks, one deck without its commands, button images and sums.
#include <optional>
#include <string>

#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/decks.h"
#include "net/app_server/app_requests.h"
#include "net/app_server/app_server.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace net {
namespace {

// A name that stays inside the image folder: no separator, no drive colon,
// not "." or "..".
bool plain_file_name(const rt::Value& name) {
  if (!name.is_string()) return false;
  const std::string_view text = name.string();
  return !text.empty() && text != "." && text != ".." && text.find_first_of("\\/:") == std::string_view::npos;
}

// The bytes of an image of the image folder, or nothing.
std::optional<std::string> image_bytes(rt::Runtime& runtime, const rt::Value& name) {
  if (!plain_file_name(name)) return std::nullopt;
  return runtime.files().read_file(runtime.files().program_directory() + "image/" + std::string(name.string()));
}

rt::Value sum_of(rt::Runtime& runtime, const model::Decks& decks, const rt::Value& unique_id) {
  const rt::MapStore& maps = runtime.maps();
  const rt::Value sum = maps.exists(decks.crc_list) ? maps.find(decks.crc_list, unique_id) : rt::Value();
  return sum.is_undefined() ? rt::Value::null() : sum;
}

void not_found(AppRequest& r, std::string_view error) {
  rt::MapStore& maps = r.server.services().runtime.maps();
  maps.set(r.reply, "status", 404);
  maps.set(r.reply, "error", error);
}

}  // namespace

void app_get_deck_list(AppRequest& r) {
  rt::Runtime& runtime = r.server.services().runtime;
  const model::Decks& decks = r.server.services().decks;
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  const rt::Handle list = lists.create();
  const std::size_t count = lists.exists(decks.main_json) ? lists.size(decks.main_json) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const rt::Handle deck = lists.get(decks.main_json, static_cast<std::ptrdiff_t>(i)).handle();
    if (!maps.exists(deck)) continue;
    const rt::Value unique_id = maps.find(deck, model::deck_keys::unique_id);
    lists.add(list, maps.find(deck, model::deck_keys::deck_name));
    lists.add(list, unique_id);
    lists.add(list, sum_of(runtime, decks, unique_id));
  }
  maps.set_list(r.reply, "DeckList", list);
}

void app_get_disabled_decks(AppRequest& r) {
  rt::MapStore& maps = r.server.services().runtime.maps();
  const rt::Handle disabled = r.server.services().decks.disabled_deck_list;
  maps.set_map(r.reply, "Data", maps.exists(disabled) ? maps.deep_copy(disabled) : maps.create());
}

void app_get_deck(AppRequest& r) {
  rt::Runtime& runtime = r.server.services().runtime;
  const model::Decks& decks = r.server.services().decks;
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  const bool by_id = maps.has(r.request, "UniqueId");
  const std::string_view key = by_id ? model::deck_keys::unique_id : model::deck_keys::deck_name;
  const rt::Value wanted = maps.find(r.request, by_id ? "UniqueId" : "DeckName");
  const std::size_t count = lists.exists(decks.main_json) ? lists.size(decks.main_json) : 0;
  rt::Handle found = rt::kNoHandle;
  for (std::size_t i = 0; i < count && found == rt::kNoHandle && !wanted.is_undefined(); ++i) {
    const rt::Handle deck = lists.get(decks.main_json, static_cast<std::ptrdiff_t>(i)).handle();
    const rt::Value value = maps.exists(deck) ? maps.find(deck, key) : rt::Value();
    if (value.is_string() == wanted.is_string() && value == wanted) found = deck;
  }
  if (found == rt::kNoHandle) return not_found(r, "Deck Not Found");
  const rt::Handle copy = maps.deep_copy(found);
  if (maps.is_list(copy, model::deck_keys::button_list)) {
    const rt::Handle buttons = maps.find(copy, model::deck_keys::button_list).handle();
    for (std::size_t i = 0; i < lists.size(buttons); ++i) {
      const rt::Handle button = lists.get(buttons, static_cast<std::ptrdiff_t>(i)).handle();
      if (lists.mark(buttons, static_cast<std::ptrdiff_t>(i)) != rt::Mark::Map) continue;
      maps.remove(button, model::button_keys::command_list);
      maps.remove(button, model::button_keys::release_list);
    }
  }
  const rt::Value unique_id = maps.find(found, model::deck_keys::unique_id);
  maps.set_map(r.reply, "Deck", copy);
  maps.set(r.reply, "DeckName", maps.find(found, model::deck_keys::deck_name));
  maps.set(r.reply, "UniqueId", unique_id);
  maps.set(r.reply, "Sum", sum_of(runtime, decks, unique_id));
}

void app_get_image(AppRequest& r) {
  rt::Runtime& runtime = r.server.services().runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Value name = maps.find(r.request, "FileName");
  maps.set(r.reply, "FileName", name.is_undefined() ? rt::Value::null() : name);
  const std::optional<std::string> bytes = image_bytes(runtime, name);
  if (!bytes) return not_found(r, "Image Not Found");
  maps.set(r.reply, "Image", rt::BufferStore::base64_bytes(*bytes));
}

void app_get_sum(AppRequest& r) {
  rt::Runtime& runtime = r.server.services().runtime;
  const model::Decks& decks = r.server.services().decks;
  rt::MapStore& maps = runtime.maps();
  const rt::Value name = maps.find(r.request, "Name");
  if (maps.exists(decks.crc_list) && maps.has(decks.crc_list, name)) {
    maps.set(r.reply, "Sum", maps.find(decks.crc_list, name));
    return;
  }
  const std::optional<std::string> bytes = image_bytes(runtime, name);
  if (!bytes || !maps.exists(decks.crc_list)) {
    not_found(r, "No such sum or image file");
    maps.set(r.reply, "Name", name.is_undefined() ? rt::Value::null() : name);
    return;
  }
  const double sum = rt::BufferStore::crc32_bytes(*bytes);
  maps.set(r.reply, "Sum", sum);
  maps.set(decks.crc_list, name, sum);
}

}  // namespace net

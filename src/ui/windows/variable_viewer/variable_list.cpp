/*
 * Reduces the entries of a live map to an ordered vector of keys and builds the path strings that
 * go with them. Both listing functions fill two parallel vectors, the keys and the texts they sort
 * by, and hand them to in_order. Nothing is kept between calls, so the caller has to notice when
 * its list is stale.
 */
#include "ui/windows/variable_viewer/variable_list.h"

#include "core/utils/natural_sort.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/text/text.h"

namespace ui::variable_viewer {

namespace {

// The program's own flag, kept out of every list.
constexpr std::string_view kHiddenFlag = "0zentrovaxil_connected";

// Text i is what key i sorts by. The order comes back as positions and each key is moved out at
// its position, so no position may come twice.
std::vector<rt::Value> in_order(std::vector<rt::Value> keys, const std::vector<std::string>& texts,
                                core::NaturalRule rule) {
  std::vector<rt::Value> sorted;
  sorted.reserve(keys.size());
  for (std::size_t at : core::natural_order(texts, rule)) sorted.push_back(std::move(keys[at]));
  return sorted;
}

}  // namespace

// The mark is looked at only for numbers, since a handle is held as one: 7 marked as a map gives
// 'c', an unmarked 7 gives 'a'.
char type_letter(const rt::Value& value, rt::Mark mark) {
  if (value.is_real() || value.is_int64()) {
    if (mark == rt::Mark::Map) return 'c';
    if (mark == rt::Mark::List) return 'd';
    return 'a';
  }
  if (value.is_string()) return 'b';
  if (value.is_bool()) return '0';
  return 'z';
}

std::string key_text(const rt::Value& key) { return key.is_string() ? key.string() : key.to_text(); }

KeyList build_key_list(const rt::MapStore& maps, rt::Handle map, bool by_type, bool root) {
  KeyList list;
  if (!maps.exists(map)) return list;
  std::vector<rt::Value> keys;
  std::vector<std::string> texts;
  for (const rt::MapStore::Item item : maps.items(map)) {
    // Counted before the skips below, because the viewer compares it with the map's full size: 5
    // keys with 2 left out give 3 keys and an amount of 5.
    ++list.amount;
    std::string text = key_text(item.key);
    if (root && item.key.is_string() && (text == "local" || text == "global")) continue;
    // A number under score becomes ascore, whichever order is asked for. The hidden flag is
    // compared in this form, so a text of the same name, with b in front, is still listed.
    text.insert(text.begin(), type_letter(item.value, item.mark));
    if (text == kHiddenFlag) continue;
    keys.push_back(item.key);
    texts.push_back(std::move(text));
  }
  list.keys = in_order(std::move(keys), texts,
                       by_type ? core::NaturalRule::TypeFirst : core::NaturalRule::LettersSkipFirst);
  return list;
}

std::vector<rt::Value> persistent_button_ids(const rt::MapStore& maps, rt::Handle persistent_local) {
  if (!maps.exists(persistent_local)) return {};
  std::vector<rt::Value> ids;
  std::vector<std::string> texts;
  for (const rt::MapStore::Item item : maps.items(persistent_local)) {
    ids.push_back(item.key);
    texts.push_back(key_text(item.key));
  }
  return in_order(std::move(ids), texts, core::NaturalRule::Letters);
}

// Follows the id to its button, the button to a deck position and that to the deck, testing each
// handle before reading through it.
bool button_listed(const rt::MapStore& maps, const rt::ListStore& lists, rt::Handle button_id_list,
                   rt::Handle main_json, const rt::Value& id) {
  if (!maps.exists(button_id_list) || !maps.has(button_id_list, id)) return false;
  const rt::Handle button = maps.find(button_id_list, id).handle();
  if (!maps.exists(button) || !lists.exists(main_json)) return false;
  const rt::Value deck_position = maps.find(button, "deck");
  if (!deck_position.is_number()) return false;
  const rt::Handle deck = lists.get(main_json, static_cast<std::ptrdiff_t>(deck_position.real())).handle();
  return maps.exists(deck) && maps.find(deck, "on").truthy();
}

bool search_matches(std::string_view key, std::string_view search) {
  if (search.empty()) return true;
  return rt::text::lower(key).find(rt::text::lower(search)) != std::string::npos;
}

// Only the last part goes: global.list[2].x gives global.list[2], and that gives global.
std::string climb_path(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(0, dot));
}

std::string child_path(std::string_view path, std::string_view key) {
  std::string out(path);
  out += '.';
  out += key;
  return out;
}

std::string element_path(std::string_view path, std::string_view key, std::size_t position) {
  return child_path(path, key) + "[" + std::to_string(position) + "]";
}

}  // namespace ui::variable_viewer

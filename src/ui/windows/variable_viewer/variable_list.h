// What the variable viewer lists, worked out from the live containers: the
// keys of the viewed map in display order, the persistent buttons of the
// top level, the search filter and the path shown above the list. Plain
// functions over the runtime's stores; the window calls them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/containers/ordered_map.h"
#include "runtime/value.h"

namespace rt {
class ListStore;
class MapStore;
}  // namespace rt

namespace ui::variable_viewer {

// The letter that sorts an entry by its type: "0" boolean, "a" number,
// "b" text, "c" nested map, "d" nested list, "z" anything else. The mark
// decides for containers: a plain number equal to a handle is a number.
char type_letter(const rt::Value& value, rt::Mark mark);

// A key as the viewer shows it and builds paths with.
std::string key_text(const rt::Value& key);

// The keys of a map in display order, kept as the keys themselves (a number
// key stays a number, so it finds its value again), and how many keys the
// map had: a different count later means the map changed.
struct KeyList {
  std::vector<rt::Value> keys;
  std::size_t amount = 0;
};

// At the root of the global map or of a button's map (a path with no "."),
// "local" and "global" are not listed. A boolean "zentrovaxil_connected" is
// never listed. Sorted by type letter first when by_type, then by letters
// and the number the digits make.
KeyList build_key_list(const rt::MapStore& maps, rt::Handle map, bool by_type, bool root);

// The keys of persistent_local in natural order: one top-level entry each.
std::vector<rt::Value> persistent_button_ids(const rt::MapStore& maps, rt::Handle persistent_local);

// Whether a persistent button gets its top-level entry: its button still
// exists in button_id_list and the deck it names in main_json is on.
bool button_listed(const rt::MapStore& maps, const rt::ListStore& lists, rt::Handle button_id_list,
                   rt::Handle main_json, const rt::Value& id);

// The search filter: the key holds the search text, case ignored; an empty
// search lists everything.
bool search_matches(std::string_view key, std::string_view search);

// ---- Paths ----
// The path one level up: the text before its last ".", "" when it has none.
std::string climb_path(std::string_view path);
// The path of a key of the viewed map ("global.score").
std::string child_path(std::string_view path, std::string_view key);
// The path of the map at a position of the array under key ("global.list[2]").
std::string element_path(std::string_view path, std::string_view key, std::size_t position);

}  // namespace ui::variable_viewer

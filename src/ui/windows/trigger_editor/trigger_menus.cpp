/*
 * Builds the trigger editor's popup menus as MenuList values and turns stored kinds and keys back
 * into names. A choice carries a text and a code; where the choices of a menu share one code, only
 * the text tells them apart. The add menu and program events come from tables here, the event
 * kinds and OBS events from the model, and keys, connections and rewards are read from runtime
 * lists and maps on each call. Nothing is kept between calls, and runtime entries of an unexpected
 * type are left out.
 */
#include "ui/windows/trigger_editor/trigger_menus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "model/connections/obs_connection_keys.h"
#include "model/connections/twitch_account_keys.h"
#include "model/decks/obs_trigger_events.h"
#include "model/decks/trigger_event_kinds.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace ui::trigger_editor {

namespace {

using model::TriggerType;

struct AddEntry {
  std::string_view text;
  int code;  // a type id; -1 a group title
};
// The menu texts are the menu's own: "YouTube Member" adds the type whose
// rows read "YouTube Members".
constexpr std::array<AddEntry, 26> kAddMenu = {{
    {"General Triggers", -1},     {"Hotkey", 7},
    {"Repeat Interval", 8},       {"DRUVO Trigger", 10},
    {"Extension Trigger", 12},    {"OBS Trigger", 9},
    {"YouTube Triggers", -1},     {"YouTube Chat", 18},
    {"YouTube Subscriber", 19},   {"YouTube Super Chat", 20},
    {"YouTube Super Sticker", 21}, {"YouTube Member", 22},
    {"Twitch Triggers", -1},      {"Twitch Chat", 0},
    {"Twitch Subscription", 1},   {"Twitch Community Gift Subs", 2},
    {"Twitch Channel Points", 3}, {"Twitch Raid", 4},
    {"Twitch Host", 14},          {"Twitch Bits", 5},
    {"Twitch New Follower", 6},   {"Twitch Moderation", 11},
    {"Twitch Whispers", 13},      {"Twitch Prediction", 15},
    {"Twitch Poll", 16},          {"Twitch Hype Train", 17},
}};

// Records store these names, so a changed spelling no longer matches triggers already saved. The
// array size has to follow the entries: too large a size would leave blank names at the end of the
// menu.
constexpr std::array<std::string_view, 15> kProgramEvents = {
    "DRUVO Startup",          "DRUVO Shutdown",       "DRUVO Deck Reload",         "DRUVO Reset",
    "DRUVO Crash",            "OBS Connected",        "OBS Disconnected",          "Twitch Connected",
    "Twitch Disconnected",    "DRUVO Bridge Connected", "DRUVO Deck Connected",    "Third Party Connected",
    "DRUVO Bridge Disconnected", "DRUVO Deck Disconnected", "Third Party Disconnected"};

// Reads a flat list of pairs: a text at each even position, then either its code or a nested list
// of the same shape. The list "A", 65, "B", 66 gives two choices with codes 65 and 66. A handle
// that names no list gives an empty menu.
menus::MenuList menu_of_list(rt::Runtime& runtime, rt::Handle list, int depth) {
  const rt::ListStore& lists = runtime.lists();
  menus::MenuList menu;
  if (!lists.exists(list)) return menu;
  // A last text without a partner is dropped: with 5 elements `i` takes 0 and 2, and position 4 is
  // not read. Writing the test as `i < size - 1` would wrap around on an empty list, as the size
  // is unsigned.
  for (std::size_t i = 0; i + 1 < lists.size(list); i += 2) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    const std::string text = lists.get(list, at).to_text();
    const rt::Value code = lists.get(list, at + 1);
    // Two levels are all the table has; deeper nesting is not followed.
    if (lists.is_list(list, at + 1) && depth < 2)
      menu.sub_menu(text, menu_of_list(runtime, code.handle(), depth + 1));
    else if (code.is_number())
      menu.add(text, code.real());
  }
  return menu;
}

}  // namespace

menus::MenuList add_trigger_menu() {
  menus::MenuList menu;
  for (const AddEntry& entry : kAddMenu) {
    // Zero is a real type id (Twitch Chat), so only a negative code may mark a title.
    if (entry.code < 0)
      menu.label(std::string(entry.text));
    else
      menu.add(std::string(entry.text), static_cast<double>(entry.code));
  }
  return menu;
}

// The span points into a table with static storage, so it stays valid after the call.
std::span<const std::string_view> program_events() { return kProgramEvents; }

menus::MenuList program_event_menu() {
  menus::MenuList menu;
  // Each choice has code 0, so whoever handles the choice must go by its text.
  for (std::string_view name : kProgramEvents) menu.add(std::string(name), 0.0);
  return menu;
}

// The one place that ties a type to its list of kinds. The empty span for other types gives
// event_kind_menu no choices and makes event_kind_name answer "unknown".
std::span<const std::string_view> event_kinds(TriggerType type) {
  switch (type) {
    case TriggerType::TwitchModeration: return model::kModerationKinds;
    case TriggerType::TwitchPrediction: return model::kPredictionKinds;
    case TriggerType::TwitchPoll: return model::kPollKinds;
    case TriggerType::TwitchHypeTrain: return model::kHypeTrainKinds;
    default: return {};
  }
}

menus::MenuList event_kind_menu(TriggerType type) {
  menus::MenuList menu;
  const std::span<const std::string_view> kinds = event_kinds(type);
  // The code is the position that event_kind_name later looks up, so reordering a list in the
  // model would change the meaning of kinds already stored.
  for (std::size_t i = 0; i < kinds.size(); ++i) menu.add(std::string(kinds[i]), static_cast<double>(i));
  return menu;
}

std::string event_kind_name(TriggerType type, const rt::Value& kind) {
  const std::span<const std::string_view> kinds = event_kinds(type);
  if (!kind.is_number()) return "unknown";
  // Numbers are stored as reals, so a tiny rounding error is forgiven: 2.000001 reads as position
  // 2, while 2.5 rounds to 3, lies 0.5 away and is "unknown".
  const double position = std::round(kind.real());
  // The range is tested on the double, before the cast to an unsigned index, where a negative
  // position would have no valid value.
  if (std::abs(kind.real() - position) >= 0.00001 || position < 0 || position >= static_cast<double>(kinds.size()))
    return "unknown";
  return std::string(kinds[static_cast<std::size_t>(position)]);
}

// Starts at depth 1, so the categories' own lists are read at depth 2 and a list inside those is
// not opened.
menus::MenuList key_menu(rt::Runtime& runtime, rt::Handle keypress_list) {
  return menu_of_list(runtime, keypress_list, 1);
}

std::string key_name(rt::Runtime& runtime, rt::Handle keyboard_buttons, const rt::Value& key) {
  const rt::MapStore& maps = runtime.maps();
  if (!key.is_number() || !maps.exists(keyboard_buttons)) return "";
  // The map is searched by the key's number; an entry found there that is not a string also gives
  // "".
  const rt::Value name = maps.find(keyboard_buttons, key.real());
  return name.is_string() ? name.string() : "";
}

menus::MenuList obs_event_menu() {
  menus::MenuList menu;
  for (const model::ObsEventCatalogue& catalogue : model::obs_event_catalogues()) {
    // Declared inside the loop because it is moved into the sub-menu below; each catalogue needs a
    // fresh menu.
    menus::MenuList events;
    for (const model::ObsEventEntry& entry : catalogue.entries) {
      if (entry.heading())
        events.label(std::string(entry.label));
      else
        events.add(std::string(entry.label), std::string(entry.name));
    }
    menu.sub_menu(std::string(catalogue.group), std::move(events));
  }
  return menu;
}

menus::MenuList obs_connection_menu(rt::Runtime& runtime, rt::Handle obs_connection_data) {
  const rt::ListStore& lists = runtime.lists();
  const rt::MapStore& maps = runtime.maps();
  menus::MenuList menu;
  // Added before the list is checked, so there is a choice even when no connection data exists.
  menu.add("Any", 0.0);
  if (!lists.exists(obs_connection_data)) return menu;
  for (std::size_t i = 0; i < lists.size(obs_connection_data); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(obs_connection_data, at)) continue;
    const rt::Value name = maps.find(lists.get(obs_connection_data, at).handle(), model::obs_connection_keys::name);
    if (name.is_string()) menu.add(name.string(), 0.0);
  }
  return menu;
}

// Works in two steps, first collecting the titles of each account and then choosing the menu's
// shape, because the shape depends on how many accounts turn out to have channel points data.
menus::MenuList reward_menu(rt::Runtime& runtime, rt::Handle twitch_connection) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  namespace account_keys = model::twitch_account_keys;
  struct Loaded {
    std::string login;
    std::vector<std::string> titles;
  };
  std::vector<Loaded> loaded;
  if (maps.exists(twitch_connection)) {
    for (const auto& item : maps.items(twitch_connection)) {
      // The type is checked before handle() is taken, here and at each level below, so that a
      // value of another type is not followed as a map or list.
      if (!maps.is_map(twitch_connection, item.key)) continue;
      const rt::Handle account = item.value.handle();
      // An account without a channel points map does not count at all: with two accounts linked
      // and one of them loaded, that one's titles are shown directly, without its login.
      if (!maps.is_map(account, account_keys::channel_points)) continue;
      const rt::Handle points = maps.find(account, account_keys::channel_points).handle();
      Loaded entry{maps.find(account, account_keys::login).to_text(), {}};
      // Without a "data" list the account is still kept, with no titles, and so still counts
      // towards the number of accounts.
      if (maps.is_list(points, "data")) {
        const rt::Handle rewards = maps.find(points, "data").handle();
        for (std::size_t i = 0; i < lists.size(rewards); ++i) {
          const auto at = static_cast<std::ptrdiff_t>(i);
          if (!lists.is_map(rewards, at)) continue;
          const rt::Value title = maps.find(lists.get(rewards, at).handle(), "title");
          if (title.is_string()) entry.titles.push_back(title.string());
        }
      }
      // Byte order: capitals before small letters.
      std::sort(entry.titles.begin(), entry.titles.end());
      loaded.push_back(std::move(entry));
    }
  }
  const auto titles_of = [](const Loaded& account) {
    menus::MenuList titles;
    for (const std::string& title : account.titles) titles.add(title, 1.0);
    return titles;
  };
  // One account with titles needs no login level. Two accounts give two sub-menus, even if one of
  // them has no titles; one account without titles falls through to the "Empty" label.
  if (loaded.size() == 1 && !loaded.front().titles.empty()) return titles_of(loaded.front());
  menus::MenuList menu;
  if (loaded.size() > 1)
    for (const Loaded& account : loaded) menu.sub_menu(account.login, titles_of(account));
  // Also for one account without rewards: a menu shows something.
  if (menu.empty()) menu.label("Empty");
  return menu;
}

}  // namespace ui::trigger_editor

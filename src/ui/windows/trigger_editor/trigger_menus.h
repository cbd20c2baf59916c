// The trigger editor's popup menus and the fixed lists behind them: the
// grouped add menu, the program's own events, the event kinds of the four
// Twitch event triggers, keys, OBS events and connections, and the rewards
// loaded from Twitch. Each menu is built when it opens; the menu owns it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/decks/trigger_types.h"
#include "runtime/value.h"
#include "ui/menus/menu_list.h"

namespace rt {
class Runtime;
}

namespace ui::trigger_editor {

// The add menu: group titles, and every type by its menu text with its id.
menus::MenuList add_trigger_menu();

// The fifteen program events a DRUVO Trigger waits for, stored by name.
std::span<const std::string_view> program_events();
menus::MenuList program_event_menu();

// The kinds of a Twitch event trigger (moderation, prediction, poll, hype
// train); a kind is stored as its position. Empty for other types.
std::span<const std::string_view> event_kinds(model::TriggerType type);
menus::MenuList event_kind_menu(model::TriggerType type);
// The name of a stored kind; "unknown" for a value that is no position of
// the list (a number past its end, a fraction, a text).
std::string event_kind_name(model::TriggerType type, const rt::Value& kind);

// The key menu from `keypress_list`: its categories as sub-menus of keys,
// each key with its code.
menus::MenuList key_menu(rt::Runtime& runtime, rt::Handle keypress_list);
// The name `keyboard_buttons` gives a stored key; "" for a code it lacks.
std::string key_name(rt::Runtime& runtime, rt::Handle keyboard_buttons, const rt::Value& key);

// Both protocols' events; a choice's code is the name to store.
menus::MenuList obs_event_menu();
// "Any", then every OBS connection by name.
menus::MenuList obs_connection_menu(rt::Runtime& runtime, rt::Handle obs_connection_data);
// The titles of the rewards loaded so far, sorted, each with code 1: one
// account's directly, several under their logins; "Empty" when none.
menus::MenuList reward_menu(rt::Runtime& runtime, rt::Handle twitch_connection);

}  // namespace ui::trigger_editor

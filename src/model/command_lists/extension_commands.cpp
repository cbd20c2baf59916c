/*
 * Gives every command of the connected extension clients a number and uses it to turn an existing
 * row into another command of the same client. The numbering is a flat list of pairs, client key
 * then command name, and a choice is kExtensionChoice plus the pair's index. The number means
 * something only together with the list it was made from, so a change of command renumbers first
 * and hands that same list on to the code that fills the row. The definition check stands apart
 * and touches no list.
 */
#include "model/command_lists/extension_commands.h"

#include <string>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/default_command.h"
#include "model/catalogue/parameter_kind.h"
#include "model/catalogue/parameter_view.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_history.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

namespace {

// Gives kNoHandle for a missing map as well as for a key that holds no map, so lookups can be
// nested and tested once at the end.
rt::Handle map_under(const rt::MapStore& maps, rt::Handle map, const rt::Value& key) {
  if (!maps.exists(map) || !maps.is_map(map, key)) return rt::kNoHandle;
  return maps.find(map, key).handle();
}

void add_pair(rt::ListStore& lists, rt::Handle list, rt::Value text, rt::Value code) {
  lists.add(list, std::move(text));
  lists.add(list, std::move(code));
}

}  // namespace

bool is_slot_key(std::string_view key) {
  // One letter and one to three digits: "b0" and "v12" pass, while "b", "b1000" and "cmd" do not.
  if (key.size() < 2 || key.size() > 4 || (key[0] != 'b' && key[0] != 'v')) return false;
  for (std::size_t i = 1; i < key.size(); ++i)
    if (key[i] < '0' || key[i] > '9') return false;
  return true;
}

core::Result<> check_extension_definition(const rt::MapStore& maps, rt::Handle definition) {
  if (!maps.exists(definition)) return core::fail("the definition is no object");
  // Parameters are numbered without gaps, and the first missing kind ends them. A definition with
  // exactly kMostExtensionParameters passes; one more fails before its kind is read.
  for (int i = 0; maps.has(definition, parameter_keys::kind(i)); ++i) {
    if (i >= kMostExtensionParameters)
      return core::fail("more than " + std::to_string(kMostExtensionParameters) + " parameters");
    const rt::Value kind = maps.find(definition, parameter_keys::kind(i));
    if (!kind.is_number() || !parameter_kind_of(kind.real()))
      return core::fail("parameter " + std::to_string(i) + " has no known kind");
    // A parameter without a value key stores nothing; one with a key may
    // write only a value slot, never "cmd" or the editor's own keys.
    if (!maps.has(definition, parameter_keys::slot(i))) continue;
    const rt::Value slot = maps.find(definition, parameter_keys::slot(i));
    if (!slot.is_string() || !is_slot_key(slot.string()))
      return core::fail("parameter " + std::to_string(i) + " names no value key like b0 or v1");
  }
  return {};
}

// Fills `extension_commands` afresh and, when `category` is a list, adds one submenu per client
// that has commands. Without that list only the numbering is made.
void number_extension_commands(rt::Runtime& runtime, rt::Handle tuvimpanel_connection, rt::Handle extension_commands,
                               rt::Handle category) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(extension_commands)) return;
  lists.clear(extension_commands);
  const bool menu = lists.exists(category);
  double n = 0;
  if (maps.exists(tuvimpanel_connection)) {
    for (const auto& client : maps.items(tuvimpanel_connection)) {
      const rt::Value key = client.key;
      if (!key.is_string()) continue;
      const rt::Handle record = map_under(maps, tuvimpanel_connection, key);
      const rt::Handle commands = map_under(maps, record, "commands");
      if (commands == rt::kNoHandle || maps.size(commands) == 0) continue;
      rt::Handle layer = rt::kNoHandle;
      if (menu) {
        layer = lists.create();
        add_pair(lists, category, maps.find(record, "name"), layer);
        // The mark goes on the entry added last, which is the submenu and not the client's name.
        lists.mark_list(category, static_cast<std::ptrdiff_t>(lists.size(category)) - 1);
      }
      for (const auto& command : maps.items(commands)) {
        const rt::Value name = command.key;
        const rt::Handle definition = map_under(maps, commands, name);
        const bool hidden = definition != rt::kNoHandle && maps.find(definition, "hidden").truthy();
        // A hidden command is left out of the menu but still takes a number, so that numbers and
        // pairs stay in step. If the second of three commands is hidden, the menu offers
        // kExtensionChoice + 0 and + 2.
        if (menu && !hidden) add_pair(lists, layer, name, kExtensionChoice + n);
        add_pair(lists, extension_commands, key, name);
        n += 1;
      }
    }
  }
  if (menu && lists.size(category) == 0) add_pair(lists, category, "Empty", -1);
}

constexpr const char* kBridgeClient = "DRUVO Bridge";

// Every condition that can refuse the change is tested before the snapshot, so a false return
// leaves the row as it was and adds no undo step. The pair list may have been rebuilt by then.
bool change_extension_command(rt::Runtime& runtime, CommandHistory& history, const CommandSources& sources,
                              rt::Handle extension_commands, std::ptrdiff_t index, const rt::Value& command) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle row = command_at(lists, history.commands(), index);
  if (row == rt::kNoHandle || !lists.exists(extension_commands)) return false;
  const rt::Value client = maps.find(row, command_keys::ext);
  if (!client.is_string()) return false;
  // The list's choices are made while the DRUVO Bridge is there to check
  // them: with no Bridge connected a choice changes nothing.
  if (map_under(maps, sources.tuvimpanel_connection, kBridgeClient) == rt::kNoHandle) return false;
  const rt::Handle commands = map_under(maps, map_under(maps, sources.tuvimpanel_connection, client), "commands");
  if (commands == rt::kNoHandle || !maps.has(commands, command)) return false;
  number_extension_commands(runtime, sources.tuvimpanel_connection, extension_commands, rt::kNoHandle);
  // Nothing chosen until the row's own client's command is found: a choice
  // of another client, or of none, changes nothing.
  long choice = -1;
  for (std::size_t pair = 0; pair + 1 < lists.size(extension_commands); pair += 2) {
    // Client and command must both match, since two clients may have commands of the same name. A
    // match at entry 6 is pair 3 and gives kExtensionChoice + 3.
    if (lists.get(extension_commands, static_cast<std::ptrdiff_t>(pair)) == client &&
        lists.get(extension_commands, static_cast<std::ptrdiff_t>(pair + 1)) == command) {
      choice = kExtensionChoice + static_cast<long>(pair / 2);
      break;
    }
  }
  if (choice < 0) return false;
  history.snapshot();
  const rt::Handle record = command_at(lists, history.commands(), index);
  // Read before the row is emptied, which would lose it.
  const rt::Value ms = maps.find(record, command_keys::ms);
  // Emptying the row drops the old command's parameters, which the new one might otherwise take
  // for its own. The map itself stays, so `record` remains valid for the last write.
  maps.clear(record);
  scr_set_default_command(runtime, sources, extension_commands, history.commands(), index, choice);
  // Written after the defaults so that the row's own "ms" has the last word; a row that had none
  // gets 0.
  maps.set(record, command_keys::ms, ms.is_undefined() ? rt::Value(0) : ms);
  return true;
}

}  // namespace model

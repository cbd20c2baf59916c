/*
 * Fills one record of a command list in three stages: append a record or pick an existing one,
 * write the keys common to all choices, then copy in the defaults of the chosen entry. The entry
 * comes from the catalogue list or, for choices from kExtensionChoice on, from the definition a
 * client offers. The helpers turn missing source data into kNoHandle or an undefined value, so a
 * gap there costs defaults but raises no error. A target element that holds no live map does
 * throw.
 */
#include "model/catalogue/default_command.h"

#include <limits>
#include <string>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "model/catalogue/parameter_view.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

namespace {

// The map held in `value`, or kNoHandle when it holds none.
rt::Handle map_in(rt::Runtime& runtime, const rt::Value& value) {
  if (!value.is_number()) return rt::kNoHandle;
  const rt::Handle handle = value.handle();
  // A handle is stored as a plain number, so the store is asked whether the map still exists
  // before the handle is used.
  return runtime.maps().exists(handle) ? handle : rt::kNoHandle;
}

rt::Value list_element(rt::Runtime& runtime, rt::Handle list, std::ptrdiff_t index) {
  if (list == rt::kNoHandle || !runtime.lists().exists(list)) return rt::Value();
  return runtime.lists().get(list, index);
}

// The definition a connected client offers for its extension command, or
// kNoHandle.
rt::Handle extension_definition(rt::Runtime& runtime, const CommandSources& sources, const rt::Value& client,
                                const rt::Value& command) {
  rt::MapStore& maps = runtime.maps();
  if (sources.tuvimpanel_connection == rt::kNoHandle || !maps.exists(sources.tuvimpanel_connection)) return rt::kNoHandle;
  // Both names come from the editor's list and may be undefined there; such a pair ends here,
  // before it is used as a key.
  if (!client.is_string() || !command.is_string()) return rt::kNoHandle;
  // The path is client name, then "commands", then command name, and a missing map at any step
  // ends the search.
  const rt::Handle connection = map_in(runtime, maps.find(sources.tuvimpanel_connection, client));
  if (connection == rt::kNoHandle) return rt::kNoHandle;
  const rt::Handle commands = map_in(runtime, maps.find(connection, "commands"));
  if (commands == rt::kNoHandle) return rt::kNoHandle;
  return map_in(runtime, maps.find(commands, command));
}

// Gives "" when the list is gone, its first element is no live map or that map has no name; a name
// that is not text is converted to text.
std::string first_obs_connection_name(rt::Runtime& runtime, const CommandSources& sources) {
  const rt::Handle first = map_in(runtime, list_element(runtime, sources.obs_connection_data, 0));
  if (first == rt::kNoHandle) return "";
  const rt::Value name = runtime.maps().find(first, "name");
  return name.is_undefined() ? "" : name.to_text();
}

}  // namespace

void scr_set_default_command(rt::Runtime& runtime, const CommandSources& sources, rt::Handle extension_commands,
                             rt::Handle list, std::ptrdiff_t position, long choice) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (position < 0) return;
  const auto size = static_cast<std::ptrdiff_t>(lists.size(list));
  // With 3 commands, position 7 becomes 2 and re-makes the last one, while position 3 stays and
  // appends below. In an empty list any position becomes 0, which equals the size and also
  // appends.
  if (position > size) position = size == 0 ? 0 : size - 1;

  if (position == size) {
    // Stays 0 for the first command of a list, and when the last record is no map or holds no
    // number under `ms`.
    rt::Value ms = 0;
    if (size > 0) {
      const rt::Handle last = map_in(runtime, lists.get(list, size - 1));
      if (last != rt::kNoHandle && maps.find(last, command_keys::ms).is_number()) ms = maps.find(last, command_keys::ms);
    }
    const rt::Handle created = maps.create();
    maps.set(created, command_keys::ms, ms);
    lists.add(list, created);
    // `size` was read before the add, so it is now the index of the new element.
    lists.mark_map(list, size);
  }

  const rt::Handle record = map_in(runtime, lists.get(list, position));
  if (record == rt::kNoHandle)
    throw rt::RuntimeError("scr_set_default_command: element " + std::to_string(position) + " of list " +
                           std::to_string(list) + " is not a command map");
  maps.set(record, command_keys::pos, static_cast<double>(position));
  maps.set(record, command_keys::cmd, static_cast<double>(choice));
  maps.set(record, command_keys::vis, true);
  maps.set(record, command_keys::sel, false);
  maps.set(record, command_keys::dis, false);
  maps.set(record, command_keys::xpan, 0);
  // Set only when absent, so re-making a command as another type keeps the connection it already
  // had.
  if (!maps.has(record, command_keys::obsid)) maps.set(record, command_keys::obsid, first_obs_connection_name(runtime, sources));

  rt::Handle entry = rt::kNoHandle;
  if (choice < kExtensionChoice) {
    // A negative choice gets no entry, but the record still receives the common keys above.
    if (choice >= 0) entry = map_in(runtime, list_element(runtime, sources.command_list, choice));
  } else {
    constexpr int kSendToExtension = command_type_id(CommandType::SendToExtension);
    entry = map_in(runtime, list_element(runtime, sources.command_list, kSendToExtension));
    // Replaces the raw menu code written above: the record must hold a real type id, and 100003 is
    // none.
    maps.set(record, command_keys::cmd, kSendToExtension);
    // The list is flat, two elements to a pair: choice 100003 gives k = 3, so the client is
    // element 6 and the command element 7.
    const long k = choice - kExtensionChoice;
    // A code far past any pair the editor offers names no pair.
    const std::ptrdiff_t pair = k < std::numeric_limits<std::ptrdiff_t>::max() / 2 ? 2 * k : -2;
    const rt::Value client = list_element(runtime, extension_commands, pair);
    const rt::Value command = list_element(runtime, extension_commands, pair + 1);
    maps.set(record, command_keys::ext, client);
    maps.set(record, command_keys::extcmd, command);
    const rt::Handle definition = extension_definition(runtime, sources, client, command);
    // Without a definition, the catalogue's own entry for SendToExtension stays in use.
    if (definition != rt::kNoHandle) entry = definition;
  }
  if (entry == rt::kNoHandle) return;

  const ParameterView parameters(maps, entry);
  const int count = parameters.count();
  for (int i = 0; i < count; ++i) {
    const rt::Value slot_value = parameters.slot(i);
    if (!slot_value.is_string() || slot_value.string().empty()) continue;
    const std::string& slot = slot_value.string();
    // A stored default wins whatever its value. Without one the slot's first letter decides: "v1"
    // gets 0 and "b0" gets an empty text. A slot with another first letter and no default is not
    // written, so an old value under that key remains.
    if (parameters.has_default(i))
      maps.set(record, slot, parameters.default_value(i));
    else if (slot[0] == 'v')
      maps.set(record, slot, 0);
    else if (slot[0] == 'b')
      maps.set(record, slot, "");
  }
}

}  // namespace model

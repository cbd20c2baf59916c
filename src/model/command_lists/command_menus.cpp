/*
 * Carries out what was picked in a menu of the command editor. Adding a command or changing its
 * type goes through apply_add_command, which checks the choice and the place, takes a snapshot,
 * grows the block sizes if a row is added and then has the default command written. Filling in a
 * field goes through apply_parameter_choice, which finds the row's key for the box and writes the
 * choice there, with or without an undo step depending on the menu. Both switches name the same
 * menus, and each refuses those that are the other's work.
 */
#include "model/command_lists/command_menus.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "model/catalogue/default_command.h"
#include "model/catalogue/parameter_view.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_history.h"
#include "model/command_lists/command_list_edits.h"
#include "model/command_lists/extension_commands.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

// The request type and data are left empty to be filled in. This text carries a requestId and the
// next one has none; apply_obs_template picks between them by command type.
const char* const kObsCustomPacketTemplate =
    "{\"op\":6,\"d\":{\n\n\"requestType\":\"\",\n\"requestId\":{\"id\":\"666\"},\n\"requestData\":{\n\n}\n\n}}";
const char* const kSendObsRequestTemplate = "{\"op\":6,\"d\":{\n\n\"requestType\":\"\",\n\n\"requestData\":{\n\n}\n\n}}";

namespace {

std::string menu_key(char letter, long long number) { return letter + std::to_string(number); }

bool choice_exists(rt::Runtime& runtime, const CommandSources& sources, rt::Handle extension_commands, double choice) {
  const rt::ListStore& lists = runtime.lists();
  // The negated comparison makes NaN fail too. Only a whole number that passes the checks here is
  // later cast to long and used as an index.
  if (!(choice >= 0) || choice != std::floor(choice)) return false;
  if (choice >= kExtensionChoice) {
    // Two list entries make one extension command, so 7 entries give 3 commands and the offsets 0
    // to 2 exist. An odd last entry does not count.
    const double pairs = lists.exists(extension_commands) ? std::floor(static_cast<double>(lists.size(extension_commands)) / 2) : 0;
    return choice - kExtensionChoice < pairs;
  }
  return lists.exists(sources.command_list) && choice < static_cast<double>(lists.size(sources.command_list));
}

// A new command at `at`: an empty map there first, unless it goes at the end.
void make_command_at(rt::Runtime& runtime, const CommandSources& sources, rt::Handle extension_commands, rt::Handle list,
                     std::ptrdiff_t at, double choice) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  // For a place at the end no map is inserted, and scr_set_default_command is called with an index
  // equal to the list's size.
  if (at < static_cast<std::ptrdiff_t>(lists.size(list))) {
    const rt::Handle record = maps.create();
    const rt::Handle above = command_at(lists, list, at - 1);
    const rt::Value ms = above == rt::kNoHandle ? rt::Value() : maps.find(above, command_keys::ms);
    // The new row takes over ms from the row above it. Without such a row, or with a value there
    // that is no number, it starts at 0.
    maps.set(record, command_keys::ms, ms.is_number() ? ms : rt::Value(0));
    lists.insert(list, at, record);
    lists.mark_map(list, at);
  }
  scr_set_default_command(runtime, sources, extension_commands, list, at, static_cast<long>(choice));
}

// OBS Custom Packet and Send OBS Request start with a protocol 5 request
// when their connection speaks protocol 5.
void apply_obs_template(rt::Runtime& runtime, const CommandSources& sources, rt::Handle record, double choice) {
  rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  const bool packet = choice == command_type_id(CommandType::ObsCustomPacket);
  if (!packet && choice != command_type_id(CommandType::SendObsRequest)) return;
  if (!lists.exists(sources.obs_connection_data)) return;
  const rt::Value obsid = maps.find(record, command_keys::obsid);
  for (std::size_t i = 0; i < lists.size(sources.obs_connection_data); ++i) {
    const rt::Handle connection = command_at(lists, sources.obs_connection_data, static_cast<std::ptrdiff_t>(i));
    // The first connection whose name equals the row's obsid decides. The search ends there even
    // when that connection has another protocol, and b0 then keeps its default.
    if (connection == rt::kNoHandle || !(maps.find(connection, "name") == obsid)) continue;
    if (maps.find(connection, "protocol_type") == rt::Value("OBSws5"))
      maps.set(record, command_keys::b0, packet ? kObsCustomPacketTemplate : kSendObsRequestTemplate);
    return;
  }
}

// The value key of parameter `number` of the row's type, or empty. A field
// whose parameter an extension definition declares hands the key itself:
// the catalogue's "Send to Extension" declares none.
std::string parameter_slot(rt::Runtime& runtime, rt::Handle catalogue, rt::Handle record, const rt::Value& number) {
  if (number.is_string()) return is_slot_key(number.string()) ? number.string() : std::string();
  const rt::MapStore& maps = runtime.maps();
  const rt::Value type = maps.find(record, command_keys::cmd);
  // The type is used as an index into the catalogue, so it has to be whole and in range. NaN fails
  // as well, because it differs from its own floor.
  if (!type.is_number() || !number.is_number() || type.real() < 0 || type.real() != std::floor(type.real())) return {};
  if (!runtime.lists().exists(catalogue) || type.real() >= static_cast<double>(runtime.lists().size(catalogue))) return {};
  const rt::Handle entry = command_at(runtime.lists(), catalogue, static_cast<std::ptrdiff_t>(type.real()));
  const double n = number.real();
  if (entry == rt::kNoHandle || n < 0 || n != std::floor(n) || n >= kMostExtensionParameters) return {};
  const rt::Value slot = ParameterView(maps, entry).slot(static_cast<int>(n));
  // The key from the catalogue passes the same test as one handed in directly, so a definition
  // cannot lead a write to a key that is no slot. The callers take an empty result as nothing to
  // write.
  return slot.is_string() && is_slot_key(slot.string()) ? slot.string() : std::string();
}

// Condition k (from 1) of a condition row: its operator and operand keys.
struct ConditionKeys {
  std::string left, op, right, conjunction;
};
ConditionKeys condition_keys(bool re_enable, long long k) {
  // Conditions start at b0, in a ReEnable row at b2. Condition 2 uses b3, b4, b5 and v4 in an If,
  // but b5, b6, b7 and v4 in a ReEnable row. remove_entry in command_list_edits.cpp moves the
  // unshifted keys, its entry being k - 1, so the two layouts must change together.
  const long long base = 3 * (k - 1) + (re_enable ? 2 : 0);
  return {menu_key('b', base), menu_key('b', base + 1), menu_key('b', base + 2), menu_key('v', k + 2)};
}

ParameterChoiceResult add_condition(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t index, double conjunction) {
  rt::MapStore& maps = runtime.maps();
  rt::Handle row = command_at(runtime.lists(), history.commands(), index);
  if (row == rt::kNoHandle) return ParameterChoiceResult::Unchanged;
  // Checked before the snapshot, so a full row gets no undo step. The negated form also stops a
  // NaN count.
  if (!(maps.find(row, command_keys::v2).real() < kMostConditions)) return ParameterChoiceResult::TooManyConditions;
  history.snapshot();
  // Fetched again so that the writes below reach the row the history holds after the snapshot.
  row = command_at(runtime.lists(), history.commands(), index);
  const rt::Value type = maps.find(row, command_keys::cmd);
  const auto is = [&](CommandType t) { return type.is_number() && type.real() == command_type_id(t); };
  const bool re_enable = is(CommandType::ReEnable);
  if (!re_enable && !is(CommandType::IfStatement) && !is(CommandType::Break) && !is(CommandType::Exit))
    return ParameterChoiceResult::ChangedWithUndo;
  maps.set(row, command_keys::xpan, maps.find(row, command_keys::xpan).real() + 25);
  // A fractional count is cut and a negative one raised to 0 before the new condition is added:
  // with v2 = 1.5 it becomes number 2, and in an If it takes b3 to b5 and v4.
  const double count = std::max(std::floor(maps.find(row, command_keys::v2).real()), 0.0) + 1;
  maps.set(row, command_keys::v2, count);
  const ConditionKeys keys = condition_keys(re_enable, static_cast<long long>(count));
  maps.set(row, keys.conjunction, conjunction);
  maps.set(row, keys.op, "==");
  maps.set(row, keys.left, "");
  maps.set(row, keys.right, "");
  return ParameterChoiceResult::ChangedWithUndo;
}

}  // namespace

std::optional<std::ptrdiff_t> apply_add_command(rt::Runtime& runtime, CommandHistory& history,
                                                const CommandSources& sources, rt::Handle extension_commands,
                                                CommandMenu menu, std::ptrdiff_t place, double choice) {
  rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  // Comes before any snapshot, so a choice that does not exist leaves neither a change nor an undo
  // step.
  if (!choice_exists(runtime, sources, extension_commands, choice)) return std::nullopt;
  const auto size = static_cast<std::ptrdiff_t>(lists.size(history.commands()));
  // At the end of the list there is no row and the type stays undefined. AtPosition allows that;
  // the menus that work on a row turn it down.
  const rt::Handle row = command_at(lists, history.commands(), place);
  const rt::Value type = row == rt::kNoHandle ? rt::Value() : maps.find(row, command_keys::cmd);
  switch (menu) {
    case CommandMenu::AtPosition: {
      if (place < 0 || place > size) return std::nullopt;
      history.snapshot();
      // The block sizes are adjusted for one more row while the place still means the same row;
      // the new row goes in afterwards.
      scr_expand_statement(runtime, history.commands(), place, 1);
      make_command_at(runtime, sources, extension_commands, history.commands(), place, choice);
      apply_obs_template(runtime, sources, command_at(lists, history.commands(), place), choice);
      return place;
    }
    case CommandMenu::EndOfBlock:
    case CommandMenu::EndOfElse: {
      const bool else_part = menu == CommandMenu::EndOfElse;
      if (!is_statement(type) || (else_part && !is_if_statement(type))) return std::nullopt;
      history.snapshot();
      const rt::Handle list = history.commands();
      // Read after the snapshot and kept through the rest of this case, as the new row goes in
      // only after the last use of this handle.
      const rt::Handle block = command_at(lists, list, place);
      scr_expand_statement(runtime, list, place, 1);
      const char* part = else_part ? command_keys::v1 : command_keys::v0;
      maps.set(block, part, block_size(maps.find(block, part)) + 1);
      const BlockParts parts = block_parts(maps, block);
      const std::size_t after = else_part ? parts.first + parts.second : parts.first;
      // The part already counts the new row, so no 1 is added for the command itself as in
      // insertion_index. A block at 2 with 3 rows now says 4, and 2 + 4 = 6 is the place right
      // behind its old last row.
      const std::ptrdiff_t at = std::min<std::ptrdiff_t>(place + static_cast<std::ptrdiff_t>(std::min<std::size_t>(after, size)), size);
      make_command_at(runtime, sources, extension_commands, list, at, choice);
      return at;
    }
    case CommandMenu::ChangeType: {
      if (row == rt::kNoHandle) return std::nullopt;
      history.snapshot();
      const rt::Handle record = command_at(lists, history.commands(), place);
      // The map is emptied and filled again instead of replaced, so the list entry stays the same.
      // ms has to be read before the clear and is written back last, so that it wins over any
      // default.
      const rt::Value ms = maps.find(record, command_keys::ms);
      maps.clear(record);
      scr_set_default_command(runtime, sources, extension_commands, history.commands(), place, static_cast<long>(choice));
      maps.set(record, command_keys::ms, ms.is_undefined() ? rt::Value(0) : ms);
      return place;
    }
    // Named one by one without a default, so that a compiler that warns about unhandled
    // enumerators points here when a menu is added.
    case CommandMenu::None:
    case CommandMenu::ParameterOption:
    case CommandMenu::ParameterText:
    case CommandMenu::AddCondition:
    case CommandMenu::ConditionConnector:
    case CommandMenu::ObsConnection:
    case CommandMenu::ObsScene:
    case CommandMenu::OptionNumber:
    case CommandMenu::OptionText:
    case CommandMenu::PullData:
    case CommandMenu::TwitchReward:
    case CommandMenu::ExtensionCommand:
    case CommandMenu::YouTubeCategory:
    case CommandMenu::ObsSource:
      return std::nullopt;
  }
  return std::nullopt;
}

ParameterChoiceResult apply_parameter_choice(rt::Runtime& runtime, CommandHistory& history, rt::Handle catalogue,
                                             const ParameterChoice& choice, rt::Handle twitch_connection) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle row = command_at(runtime.lists(), history.commands(), choice.row);
  if (row == rt::kNoHandle) return ParameterChoiceResult::Unchanged;
  // Shared ending of the menus that take no undo step: one key of the row is set and the list
  // counts as changed, even if the value is the same as before. An empty key means the box named
  // no slot, and nothing is written or marked.
  const auto write = [&](const std::string& key, rt::Value value) {
    if (key.empty()) return ParameterChoiceResult::Unchanged;
    maps.set(row, key, std::move(value));
    history.mark_changed();
    return ParameterChoiceResult::Changed;
  };
  // For the menus whose box must hold the key itself. parameter_slot serves those whose box may
  // also be a parameter number. A box that is no slot key gives an empty text, which write turns
  // into Unchanged.
  const std::string stored_key = choice.box.is_string() && is_slot_key(choice.box.string()) ? choice.box.string() : "";
  switch (choice.menu) {
    case CommandMenu::ParameterOption:
      return write(parameter_slot(runtime, catalogue, row, choice.box), choice.option);
    case CommandMenu::ParameterText:
      return write(parameter_slot(runtime, catalogue, row, choice.box), choice.text);
    case CommandMenu::AddCondition:
      return add_condition(runtime, history, choice.row, choice.option);
    case CommandMenu::ConditionConnector: {
      const std::string key = parameter_slot(runtime, catalogue, row, choice.box);
      // Picking the connector that is already set adds no undo step; ObsConnection below compares
      // first for the same reason.
      if (key.empty() || maps.find(row, key) == rt::Value(choice.option)) return ParameterChoiceResult::Unchanged;
      history.snapshot();
      // `row` dates from before the snapshot, so the row is asked for again.
      maps.set(command_at(runtime.lists(), history.commands(), choice.row), key, choice.option);
      return ParameterChoiceResult::ChangedWithUndo;
    }
    case CommandMenu::ObsConnection: {
      if (maps.find(row, command_keys::obsid) == rt::Value(choice.text)) return ParameterChoiceResult::Unchanged;
      history.snapshot();
      maps.set(command_at(runtime.lists(), history.commands(), choice.row), command_keys::obsid, choice.text);
      return ParameterChoiceResult::ChangedWithUndo;
    }
    case CommandMenu::ObsScene:
      if (choice.option == 0) return ParameterChoiceResult::Unchanged;
      return write(parameter_slot(runtime, catalogue, row, choice.box), choice.text);
    case CommandMenu::OptionNumber:
      return write(stored_key, choice.option);
    case CommandMenu::OptionText:
      return write(stored_key, choice.text);
    case CommandMenu::PullData: {
      std::string name = choice.text;
      std::replace(name.begin(), name.end(), ' ', '_');
      // "My Data" is stored as "my_data". The parameter is an unsigned char because tolower has
      // undefined behaviour for negative values other than EOF.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return write(stored_key, name);
    }
    case CommandMenu::TwitchReward: {
      // The reward of that title in the account whose key the code names.
      if (choice.option == 0 || !maps.exists(twitch_connection)) return ParameterChoiceResult::Unchanged;
      // The accounts are looked up by text, so the number is turned into text first. From here on
      // each level is tested to be a map or a list before its handle is used, so incomplete
      // account data ends in Unchanged.
      const rt::Value account_key(rt::Value(choice.option).to_text());
      if (!maps.is_map(twitch_connection, account_key)) return ParameterChoiceResult::Unchanged;
      const rt::Handle account = maps.find(twitch_connection, account_key).handle();
      if (!maps.is_map(account, "channel_points")) return ParameterChoiceResult::Unchanged;
      const rt::Handle points = maps.find(account, "channel_points").handle();
      if (!maps.is_list(points, "data")) return ParameterChoiceResult::Unchanged;
      const rt::Handle rewards = maps.find(points, "data").handle();
      for (std::size_t i = 0; i < runtime.lists().size(rewards); ++i) {
        const rt::Handle reward = command_at(runtime.lists(), rewards, static_cast<std::ptrdiff_t>(i));
        // The title is only used to find the reward and its id is what gets stored. If two rewards
        // share a title, the first one wins.
        if (reward != rt::kNoHandle && maps.find(reward, "title") == rt::Value(choice.text))
          return write(stored_key, maps.find(reward, "id"));
      }
      return ParameterChoiceResult::Unchanged;
    }
    case CommandMenu::YouTubeCategory:
      // Stored as text, unlike OptionNumber, which stores the number itself.
      return write(stored_key, rt::Value(choice.option).to_text());
    case CommandMenu::ObsSource: {
      if (choice.option == 0) return ParameterChoiceResult::Unchanged;
      const std::string key = parameter_slot(runtime, catalogue, row, choice.box);
      // Option 0 writes nothing, option 1 stores the text as picked, and any other option is read
      // as a source entry.
      if (choice.option == 1) return write(key, choice.text);
      // A source entry reads "<id> (<name>)": the id is what is stored.
      const std::size_t space = choice.text.find(' ');
      // "12 (Camera)" is stored as "# 12". A text without a space gives "# " with no id behind it.
      return write(key, "# " + (space == std::string::npos ? std::string() : choice.text.substr(0, space)));
    }
    case CommandMenu::None:
    case CommandMenu::AtPosition:
    case CommandMenu::EndOfBlock:
    case CommandMenu::EndOfElse:
    case CommandMenu::ChangeType:
    case CommandMenu::ExtensionCommand:
      return ParameterChoiceResult::Unchanged;
  }
  return ParameterChoiceResult::Unchanged;
}

}  // namespace model

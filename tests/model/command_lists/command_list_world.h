// Command lists written and read as a short line of tokens, so a test states
// a list and its expected result side by side:
//   "A"      a plain row tagged A (type 15, Set Local Variable)
//   "R2"     a Repeat whose block holds the next 2 rows
//   "I2/1"   an If with 2 then rows and 1 else row
//   "S2"     a Switch of 2 rows; "C1" a Case of 1 row; "N1" a note (type 6)
//   a "*" after a token marks the row selected, "!" disabled.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_list.h"
#include "model/catalogue/default_command.h"
#include "model/command_lists/command_history.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace command_list_test {

struct BlockLetter {
  char letter;
  int type;
};
inline constexpr BlockLetter kBlockLetters[] = {{'R', 9}, {'I', 7}, {'S', 24}, {'C', 26}, {'N', 6}, {'E', 8}};
inline constexpr int kPlainType = 15;

class World {
 public:
  World() { sources.command_list = model::scr_command_list(runtime, core); }
  ~World() {
    for (rt::Handle list : {sources.command_list, sources.obs_connection_data, extension_commands, clipboard})
      if (lists().exists(list)) lists().destroy(list);
    if (maps().exists(sources.tuvimpanel_connection)) maps().destroy(sources.tuvimpanel_connection);
  }

  rt::MapStore& maps() { return runtime.maps(); }
  rt::ListStore& lists() { return runtime.lists(); }

  // A new list of the rows the tokens name; the caller owns it.
  rt::Handle make(const std::string& tokens) {
    const rt::Handle list = lists().create();
    std::istringstream in(tokens);
    std::string token;
    while (in >> token) {
      const rt::Handle row = maps().create();
      std::string body = token;
      bool selected = false, disabled = false;
      while (!body.empty() && (body.back() == '*' || body.back() == '!')) {
        (body.back() == '*' ? selected : disabled) = true;
        body.pop_back();
      }
      int type = kPlainType;
      for (const BlockLetter& block : kBlockLetters)
        if (body.size() > 1 && body[0] == block.letter && (std::isdigit(static_cast<unsigned char>(body[1])) || body[1] == '-'))
          type = block.type;
      maps().set(row, model::command_keys::cmd, type);
      maps().set(row, model::command_keys::ms, 0);
      maps().set(row, model::command_keys::sel, selected ? 1 : 0);
      maps().set(row, model::command_keys::dis, disabled ? 1 : 0);
      if (type == kPlainType) {
        maps().set(row, "tag", body);
      } else {
        const std::size_t slash = body.find('/');
        maps().set(row, model::command_keys::v0, std::stod(body.substr(1, slash - 1)));
        if (type == 7) maps().set(row, model::command_keys::v1, slash == std::string::npos ? 0 : std::stod(body.substr(slash + 1)));
      }
      lists().add(list, row);
      lists().mark_map(list, static_cast<std::ptrdiff_t>(lists().size(list)) - 1);
    }
    return list;
  }

  // The tokens of a list as it stands now.
  std::string describe(rt::Handle list) {
    std::string line;
    for (std::size_t i = 0; i < lists().size(list); ++i) {
      const rt::Handle row = lists().get(list, static_cast<std::ptrdiff_t>(i)).handle();
      if (!line.empty()) line += ' ';
      if (!lists().is_map(list, static_cast<std::ptrdiff_t>(i))) {
        line += '?';
        continue;
      }
      const double type = maps().find(row, model::command_keys::cmd).real();
      std::string token;
      for (const BlockLetter& block : kBlockLetters)
        if (type == block.type) {
          token = block.letter + number(maps().find(row, model::command_keys::v0));
          if (type == 7) token += "/" + number(maps().find(row, model::command_keys::v1));
        }
      if (token.empty()) token = maps().find(row, "tag").to_text();
      if (maps().find(row, model::command_keys::sel).truthy()) token += '*';
      if (maps().find(row, model::command_keys::dis).truthy()) token += '!';
      line += token;
    }
    return line;
  }

  rt::Handle row(rt::Handle list, std::ptrdiff_t index) { return lists().get(list, index).handle(); }

  void add_obs_connection(const char* name, const char* protocol) {
    if (!lists().exists(sources.obs_connection_data)) sources.obs_connection_data = lists().create();
    const rt::Handle record = maps().create();
    maps().set(record, "name", name);
    maps().set(record, "protocol_type", protocol);
    lists().add(sources.obs_connection_data, record);
    lists().mark_map(sources.obs_connection_data, static_cast<std::ptrdiff_t>(lists().size(sources.obs_connection_data)) - 1);
  }

  // A connected client under its name and its socket id, offering commands
  // (a name ending in "~" is hidden).
  void add_client(const std::string& name, double socket, const std::vector<std::string>& commands) {
    if (!maps().exists(sources.tuvimpanel_connection)) sources.tuvimpanel_connection = maps().create();
    const rt::Handle record = maps().create();
    maps().set(record, "name", name);
    maps().set(record, "socket", socket);
    const rt::Handle offered = maps().create();
    for (std::string command : commands) {
      const bool hidden = !command.empty() && command.back() == '~';
      if (hidden) command.pop_back();
      const rt::Handle definition = maps().create();
      maps().set(definition, "name", command);
      maps().set(definition, "hidden", hidden);
      maps().set(definition, "ud0", 14);
      maps().set(definition, "ud_t0", "b0");
      maps().set(definition, "ud_d0", command + " default");
      maps().set(definition, "amount", 1);
      maps().set_map(offered, command, definition);
    }
    maps().set_map(record, "commands", offered);
    maps().set_map(sources.tuvimpanel_connection, name, record);
    maps().set(sources.tuvimpanel_connection, socket, static_cast<double>(record));
  }

  rt::Runtime runtime;
  core::CoreState core;
  model::CommandSources sources;
  rt::Handle extension_commands = runtime.lists().create();
  rt::Handle clipboard = runtime.lists().create();

 private:
  static std::string number(const rt::Value& value) {
    return value.is_number() ? value.to_text() : "(" + value.to_text() + ")";
  }
};

}  // namespace command_list_test

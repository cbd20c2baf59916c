/*
 * Builds the table that maps a command type id to its handler and family name. The constructor
 * passes the registry to one register function after another, which fill it through add; find and
 * family then read it by id. The types listed for the executor are refused by add, so looking one
 * up gives a null handler and an empty family. A clash ends the process while the table is being
 * filled.
 */
#include "engine/commands/command_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/commands/command_services.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// add aborts on every type in this list, so a type that gets a handler of its own must leave the
// list first.
constexpr CommandType kExecutorTypes[] = {
    CommandType::WarningImportant,  // comments are left out of the action list
    CommandType::Instruction,
    CommandType::Information,
    CommandType::IfStatement,
    CommandType::ReEnable,
    CommandType::Repeat,
    CommandType::RepeatInsertedCodeOnly,
    CommandType::Break,
    CommandType::Exit,
    CommandType::ReEnableStartCodeOnly,
    CommandType::ReEnableEndCodeOnly,
    CommandType::SwitchStatement,
    CommandType::SwitchInsertedCodeOnly,
    CommandType::CaseStatement,  // inserted by its Switch, never run itself
    CommandType::Overtime,
    CommandType::UnknownCommand,
};

}  // namespace

std::span<const CommandType> executor_command_types() { return kExecutorTypes; }

bool handled_by_executor(int type) {
  return std::any_of(std::begin(kExecutorTypes), std::end(kExecutorTypes),
                     [type](CommandType t) { return model::command_type_id(t) == type; });
}

std::int64_t CommandServices::clock() const { return runtime.instances().current_time(); }

// The CSV call brings in its editing and arithmetic families itself; registering those here too
// would abort on their first type.
CommandRegistry::CommandRegistry() {
  register_wait_commands(*this);
  register_variable_commands(*this);
  register_csv_commands(*this);
  register_string_commands(*this);
  register_object_commands(*this);
  register_array_commands(*this);
  register_date_commands(*this);
  register_button_commands(*this);
  register_buffer_commands(*this);
  register_system_commands(*this);
  register_sound_commands(*this);
  register_file_commands(*this);
  register_http_commands(*this);
  register_obs_commands(*this);
  register_twitch_chat_commands(*this);
  register_twitch_api_commands(*this);
  register_youtube_commands(*this);
  register_extension_commands(*this);
  register_obs_motion_commands(*this);
}

void CommandRegistry::add(CommandType type, CommandHandler handler, std::string_view family) {
  const int id = model::command_type_id(type);
  // The range tests come first because the id then indexes entries_.
  if (id < 0 || id >= model::kCommandTypeCount || entries_[id].handler != nullptr || handled_by_executor(id)) {
    std::fprintf(stderr, "command type %d registered twice or by the wrong family (%.*s)\n", id,
                 static_cast<int>(family.size()), family.data());
    std::abort();
  }
  // Only a view of the family name is kept, so its text must outlive the registry.
  entries_[id] = {handler, family};
}

CommandHandler CommandRegistry::find(int type) const {
  if (type < 0 || type >= model::kCommandTypeCount) return nullptr;
  return entries_[type].handler;
}

std::string_view CommandRegistry::family(int type) const {
  if (type < 0 || type >= model::kCommandTypeCount) return {};
  return entries_[type].family;
}

}  // namespace engine

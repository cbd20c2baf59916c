// The command table: command type id -> handler. Each family of commands
// has its own file with a register function that the table's constructor
// calls; flow control is the executor's and has no handler here.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "engine/commands/command_result.h"
#include "engine/expressions/eval_scope.h"
#include "model/catalogue/command_types.h"

namespace engine {

class Args;
struct CommandServices;
struct RunState;

// Everything a handler is handed: its run, its parameters and the services.
struct CommandCall {
  RunState& run;
  Args& args;
  CommandServices& services;
};

// How the call's command reads names: in its run's variables, with the
// persistent buttons as the fallback for the first name.
EvalScope call_scope(const CommandCall& call);

using CommandHandler = CommandResult (*)(CommandCall& call);

// Command types the executor runs itself (blocks, their markers, comments,
// Overtime, Unknown Command).
std::span<const model::CommandType> executor_command_types();
bool handled_by_executor(int type);

class CommandRegistry {
 public:
  // Fills the table from every family.
  CommandRegistry();
  // An empty table, for a run world that names its own handlers.
  struct Empty {};
  explicit CommandRegistry(Empty) {}

  // One handler per type; a second one for the same type is a programming
  // error and aborts.
  void add(model::CommandType type, CommandHandler handler, std::string_view family);
  // Null for an id without a handler (the executor's own, or out of range).
  CommandHandler find(int type) const;
  // The family a type's handler came from; empty when it has none.
  std::string_view family(int type) const;

 private:
  struct Entry {
    CommandHandler handler = nullptr;
    std::string_view family;
  };
  std::array<Entry, model::kCommandTypeCount> entries_{};
};

// ---- The families; each file registers its own handlers ----
// commands_waits.cpp: waits and prompts.
void register_wait_commands(CommandRegistry& registry);
// commands_variables.cpp: assignment, reading, inspection, transitions.
void register_variable_commands(CommandRegistry& registry);
// commands_csv.cpp: CSV tables; it registers the two families below.
void register_csv_commands(CommandRegistry& registry);
// commands_csv_editing.cpp: moving, sorting, searching, deleting, one cell read.
void register_csv_editing_commands(CommandRegistry& registry);
// commands_csv_arithmetic.cpp: writing a cell, sums and extremes.
void register_csv_arithmetic_commands(CommandRegistry& registry);
// commands_strings.cpp: texts and numbers, splitting and joining arrays.
void register_string_commands(CommandRegistry& registry);
// commands_objects.cpp: objects, their keys and JSON.
void register_object_commands(CommandRegistry& registry);
// commands_arrays.cpp: arrays.
void register_array_commands(CommandRegistry& registry);
// commands_dates.cpp: the current date and time, date math and spans.
void register_date_commands(CommandRegistry& registry);
// commands_buttons.cpp: starting, stopping, blocking and modifying buttons.
void register_button_commands(CommandRegistry& registry);
// commands_buffers.cpp: named byte buffers.
void register_buffer_commands(CommandRegistry& registry);
// commands_system.cpp: simulated keys and mouse, the clipboard, programs.
void register_system_commands(CommandRegistry& registry);
// commands_sound.cpp: sound effects.
void register_sound_commands(CommandRegistry& registry);
// commands_files.cpp: INI values and files, copying, hashing and deleting files.
void register_file_commands(CommandRegistry& registry);
// commands_http.cpp: HTTP requests and UDP datagrams.
void register_http_commands(CommandRegistry& registry);
// commands_obs.cpp: OBS requests, packets, the event subscription, the
// connection's caches and the trigger's data; it registers two families.
void register_obs_commands(CommandRegistry& registry);
// commands_obs_motions.cpp: the OBS motions, moved on by the run's end step.
void register_obs_motion_commands(CommandRegistry& registry);
// commands_twitch_chat.cpp: chat lines, channels and whispers.
void register_twitch_chat_commands(CommandRegistry& registry);
// commands_twitch_api.cpp: Twitch's web API: users, channel, polls and
// predictions, rewards and redemptions.
void register_twitch_api_commands(CommandRegistry& registry);
// commands_youtube.cpp: the linked YouTube channels: chat, status, bans,
// subscriptions and figures.
void register_youtube_commands(CommandRegistry& registry);
// commands_extensions.cpp: Send to Extension and Trigger Extension Triggers.
void register_extension_commands(CommandRegistry& registry);

}  // namespace engine

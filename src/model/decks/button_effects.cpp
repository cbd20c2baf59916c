#include "model/decks/button_effects.h"

#include <cmath>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "model/decks/button_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {
namespace {

enum class Effect { RunsPrograms, WritesFiles, SendsHttp };

struct CommandEffect {
  CommandType type;
  Effect effect;
};

// The commands the questions name: they reach outside the program.
constexpr CommandEffect kCommandEffects[] = {
    {CommandType::ExecuteProgram, Effect::RunsPrograms},  {CommandType::CommandLine, Effect::RunsPrograms},
    {CommandType::FileSaveNumber, Effect::WritesFiles},   {CommandType::FileSaveText, Effect::WritesFiles},
    {CommandType::FileDeleteSection, Effect::WritesFiles}, {CommandType::FileDeleteKey, Effect::WritesFiles},
    {CommandType::FileObjectToIni, Effect::WritesFiles},  {CommandType::FileCopy, Effect::WritesFiles},
    {CommandType::FileDelete, Effect::WritesFiles},       {CommandType::BufferSave, Effect::WritesFiles},
    {CommandType::CsvSave, Effect::WritesFiles},          {CommandType::HttpRequest, Effect::SendsHttp},
};

// A command's type as the executor takes it: the nearest whole number of
// `cmd`, when it lies that close; anything else runs nothing.
int effect_command_type(const rt::Value& cmd) {
  const double number = cmd.real();
  const double nearest = std::round(number);
  if (std::fabs(number - nearest) > 0.00001 || nearest < 0 || nearest >= kCommandTypeCount) return -1;
  return static_cast<int>(nearest);
}

void note_command(CommandEffects& effects, int type) {
  for (const CommandEffect& row : kCommandEffects) {
    if (command_type_id(row.type) != type) continue;
    switch (row.effect) {
      case Effect::RunsPrograms: effects.runs_programs = true; break;
      case Effect::WritesFiles: effects.writes_files = true; break;
      case Effect::SendsHttp: effects.sends_http = true; break;
    }
  }
}

}  // namespace

void note_command_effects(rt::Runtime& runtime, rt::Handle button, CommandEffects& effects) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(button)) return;
  for (const char* key : {button_keys::command_list, button_keys::release_list}) {
    if (!maps.is_list(button, key)) continue;
    const rt::Handle commands = maps.find(button, key).handle();
    for (std::size_t c = 0; c < lists.size(commands); ++c)
      if (lists.is_map(commands, c))
        note_command(effects, effect_command_type(maps.find(lists.get(commands, c).handle(), command_keys::cmd)));
  }
}

}  // namespace model

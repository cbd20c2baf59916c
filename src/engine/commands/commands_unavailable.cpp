// The command families a later release brings. Until then each of their
// command types shows an alert and the run goes on.
#include <string>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_table.h"

namespace engine {


// Every family is built today; a new one lists its types here until it lands.
std::span<const LaterFamily> later_command_families() { return {}; }

CommandResult command_not_available(CommandCall& call) {
  const double type = call.args.raw("cmd").real();
  const auto types = model::command_types();
  const bool known = type >= 0 && type < static_cast<double>(types.size());
  const rt::Value name = known ? rt::Value(types[static_cast<std::size_t>(type)].name) : rt::Value("?");
  const rt::Value arguments[] = {name, call.run.button_id, call.args.raw("pos")};
  call.services.alerts.scr_alert(core::fill_placeholders(
      "The command {commandName} is not available yet. Button {buttonID}, command #{commandPos}.", arguments));
  return CommandResult::go_on();
}

void register_unavailable_commands(CommandRegistry& registry) {
  for (const LaterFamily& family : later_command_families())
    for (int type : family.types)
      registry.add(static_cast<model::CommandType>(type), command_not_available, family.name);
}

}  // namespace engine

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

namespace {

constexpr int kYouTube[] = {221, 222, 223, 224, 225, 226};

constexpr LaterFamily kLaterFamilies[] = {
    {"YouTube", kYouTube},
};

}  // namespace

std::span<const LaterFamily> later_command_families() { return kLaterFamilies; }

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
  for (const LaterFamily& family : kLaterFamilies)
    for (int type : family.types)
      registry.add(static_cast<model::CommandType>(type), command_not_available, family.name);
}

}  // namespace engine

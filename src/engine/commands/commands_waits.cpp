// Waits and prompts.
#include "engine/commands/command_registry.h"

namespace engine {

void register_wait_commands(CommandRegistry& registry) {
  // Until their handlers land.
  for (int type : {141, 142, 152, 153, 156, 157, 158, 190, 213, 214})
    registry.add(static_cast<model::CommandType>(type), command_not_available, "waits and prompts");
}

}  // namespace engine

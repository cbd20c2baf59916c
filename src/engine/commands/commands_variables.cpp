// Variable assignment, reading, inspection and transitions.
#include "engine/commands/command_registry.h"

namespace engine {

void register_variable_commands(CommandRegistry& registry) {
  // Until their handlers land.
  for (int type : {15, 19, 20, 78, 81, 82, 160, 161, 162, 163})
    registry.add(static_cast<model::CommandType>(type), command_not_available, "variables");
}

}  // namespace engine

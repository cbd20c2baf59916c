// Every command type of the catalogue has exactly one way to run.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/commands/command_registry.h"
#include "model/catalogue/command_table.h"

namespace engine {
namespace {

TEST(CommandTable, EveryCatalogueTypeHasExactlyOneHandlerOrIsTheExecutors) {
  const CommandRegistry registry;  // a type registered twice aborts here
  std::map<int, std::string> later;
  for (const LaterFamily& family : later_command_families())
    for (int type : family.types) EXPECT_TRUE(later.emplace(type, std::string(family.name)).second) << type;

  for (const model::CommandTypeDef& def : model::command_types()) {
    const int type = model::command_type_id(def.type);
    const bool executor = handled_by_executor(type);
    const bool handler = registry.find(type) != nullptr;
    EXPECT_NE(executor, handler) << type << " " << def.name;
    // A "not available yet" handler stands only for a family still to come.
    if (handler && registry.find(type) == &command_not_available && !later.contains(type)) {
      const std::string family(registry.family(type));
      EXPECT_TRUE(family == "waits and prompts" || family == "variables") << type << " " << def.name;
    }
    if (later.contains(type)) {
      EXPECT_EQ(registry.family(type), later[type]) << type;
    }
  }
  EXPECT_EQ(registry.find(-1), nullptr);
  EXPECT_EQ(registry.find(model::kCommandTypeCount), nullptr);
}

}  // namespace
}  // namespace engine

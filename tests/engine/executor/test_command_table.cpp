// Every command type of the catalogue has exactly one way to run.
#include <gtest/gtest.h>

#include "engine/commands/command_registry.h"
#include "model/catalogue/command_table.h"

namespace engine {
namespace {

TEST(CommandTable, EveryCatalogueTypeHasExactlyOneHandlerOrIsTheExecutors) {
  const CommandRegistry registry;  // a type registered twice aborts here
  for (const model::CommandTypeDef& def : model::command_types()) {
    const int type = model::command_type_id(def.type);
    const bool executor = handled_by_executor(type);
    const bool handler = registry.find(type) != nullptr;
    EXPECT_NE(executor, handler) << type << " " << def.name;
  }
  EXPECT_EQ(registry.find(-1), nullptr);
  EXPECT_EQ(registry.find(model::kCommandTypeCount), nullptr);
}

}  // namespace
}  // namespace engine

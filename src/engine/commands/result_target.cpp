#include "engine/commands/result_target.h"

#include <cmath>
#include <optional>

#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/variable_paths.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

void add_result_target(CommandCall& call, rt::Handle demand, std::string_view key) {
  const VariableTarget target = resolve_variable(call_scope(call), call.args.text(key), IndexForm::Expression);
  double array = -1;
  if (target.element) {
    const std::optional<double> index = detail::index_number(target.index);
    array = index && std::isfinite(*index) && *index >= 0 && *index <= static_cast<double>(kMaxElementIndex)
                ? std::floor(*index)
                : -2;
  }
  rt::MapStore& maps = call.services.runtime.maps();
  maps.set(demand, "object", static_cast<double>(target.container));
  maps.set(demand, "key", target.key);
  maps.set(demand, "array", array);
}

}  // namespace engine

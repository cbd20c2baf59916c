#include "engine/expressions/variable_paths.h"

namespace engine {

VariableTarget scr_prepare_variable(const EvalScope& scope, std::string_view path) {
  return {scope.local_variable, std::string(path), false, {}};
}

VariableTarget element_target(const EvalScope&, VariableTarget target, IndexForm) { return target; }

VariableTarget resolve_variable(const EvalScope& scope, std::string_view path, IndexForm form) {
  return element_target(scope, scr_prepare_variable(scope, path), form);
}

rt::Value read_variable(rt::Runtime&, const VariableTarget&) { return {}; }

core::Result<> write_variable(rt::Runtime&, const VariableTarget&, rt::Value) { return {}; }

rt::Value scr_get_variable(const EvalScope& scope, std::string_view path) {
  return read_variable(scope.runtime, resolve_variable(scope, path, IndexForm::ValueBox));
}

core::Result<> scr_set_variable(const EvalScope& scope, std::string_view path, rt::Value value) {
  return write_variable(scope.runtime, resolve_variable(scope, path, IndexForm::ValueBox), std::move(value));
}

}  // namespace engine

/*
 * Reads a command's parameters from its record on every call, without caching. Each reader starts
 * from raw; box and value then evaluate the stored value in a scope built from the services and
 * the run's local variables, while option skips evaluation.
 */
#include "engine/commands/args.h"

#include <cstdlib>

#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/value_boxes.h"
#include "engine/runs/run_state.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

EvalScope scope_of(CommandServices& services, const RunState& run) {
  return EvalScope{services.runtime, services.alerts, services.core, run.local_variable, services.persistent_local};
}

}  // namespace

EvalScope call_scope(const CommandCall& call) { return scope_of(call.services, call.run); }

rt::Value Args::raw(std::string_view key) const {
  const rt::MapStore& maps = services_.runtime.maps();
  // A record that no longer exists reads as an undefined value, the same input the other readers
  // then work on.
  if (!maps.exists(record_)) return {};
  return maps.find(record_, key);
}

rt::Value Args::box(std::string_view key) const { return scr_parse_box(scope_of(services_, run_), raw(key)); }

std::string Args::text(std::string_view key) const { return box(key).to_text(); }

rt::Value Args::value(std::string_view key) const { return scr_parse_parameters(scope_of(services_, run_), raw(key)); }

double Args::number(std::string_view key) const {
  const rt::Value read = value(key);
  // strtod stops at the first character that fits no number: "12px" gives 12, "abc" gives 0.
  if (read.is_string()) return std::strtod(read.string().c_str(), nullptr);
  if (read.is_int64()) return static_cast<double>(read.int64_value());
  return read.real();
}

double Args::option(std::string_view key) const { return raw(key).real(); }

}  // namespace engine

// Variable names a chat message fills: whatever path comes in, and whatever
// number a variable on it holds, a run (and an app client) reads and writes
// only the user's containers, never one the program keeps for itself.
//
// Input: one byte picks the walk (a run's or an app client's) and the value
// written; the rest is the path. The run's variables hold, under "h<n>" and
// "l<n>", the number of every live map and list, so any path can try each.
#include <functional>
#include <string>

#include "core/utils/alerts.h"
#include "engine/expressions/value_boxes.h"
#include "engine/expressions/variable_paths.h"
#include "fuzz_support.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

namespace {

struct QuietAlerts : core::Alerts {
  void scr_alert(std::string_view) override {}
};

// The token the program keeps, made from the input's own hash: a path can
// quote or build any text it holds, but not this one, so finding it in what
// a path read means the path read the program's container.
std::string secret_for(std::string_view input) {
  return "token-" + std::to_string(std::hash<std::string_view>{}(input) ^ 0x5bd1e9955bd1e995ULL);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string secret = secret_for(fuzz::text_of(data, size));
  const auto is_secret = [&](const rt::Value& value) {
    return value.is_string() && value.string().find(secret) != std::string::npos;
  };
  fuzz::Scope scope;
  rt::MapStore& maps = scope.runtime.maps();
  rt::ListStore& lists = scope.runtime.lists();
  QuietAlerts alerts;

  // The program's own: an account with a token, a list holding one, each
  // with a nested map.
  const rt::Handle account = maps.create();
  maps.set(account, "token", secret);
  const rt::Handle account_inner = maps.create();
  maps.set(account_inner, "token", secret);
  maps.set_map(account, "inner", account_inner);
  const rt::Handle tokens = lists.create();
  lists.add(tokens, secret);
  const rt::Handle tokens_inner = maps.create();
  maps.set(tokens_inner, "token", secret);
  lists.add(tokens, static_cast<double>(tokens_inner));
  lists.mark_map(tokens, 1);
  const rt::Handle persistent_local = maps.create();

  // The user's: the global variables, a run's and a persistent button's,
  // with nested maps and lists.
  const rt::Handle global_variable = maps.create(rt::Owner::User);
  const rt::Handle local_variable = maps.create(rt::Owner::User);
  const rt::Handle button = maps.create(rt::Owner::User);
  maps.set_map(persistent_local, "btn", button);
  for (const rt::Handle variables : {local_variable, button}) {
    maps.set(variables, "global", static_cast<double>(global_variable));
    maps.set(variables, "local", static_cast<double>(variables));
  }
  const rt::Handle votes = maps.create();
  maps.set_map(global_variable, "votes", votes);
  const rt::Handle arr = lists.create();
  maps.set_list(local_variable, "arr", arr);
  const rt::Handle element = maps.create();
  lists.add(arr, static_cast<double>(element));
  lists.mark_map(arr, 0);
  lists.add(arr, 2.0);
  maps.set(local_variable, "i", 0.0);

  const rt::Handle last_map = maps.create();
  const rt::Handle last_list = lists.create();
  for (rt::Handle h = 1; h <= last_map; ++h) maps.set(local_variable, "h" + std::to_string(h), static_cast<double>(h));
  for (rt::Handle h = 1; h <= last_list; ++h) maps.set(votes, "l" + std::to_string(h), static_cast<double>(h));

  const auto program_state = [&] {
    return rt::json::encode_map(scope.runtime, account) + rt::json::encode_list(scope.runtime, tokens);
  };
  const std::string before = program_state();
  const auto programs = [&](rt::Handle map) {
    return map == account || map == account_inner || map == tokens_inner || map == persistent_local;
  };

  engine::EvalScope eval{scope.runtime, alerts, scope.core, local_variable, persistent_local};
  eval.global_variable = global_variable;
  if (data[0] & 1) eval.walk = engine::EvalScope::Walk::NestedOnly;
  const rt::Value written = (data[0] & 2) ? rt::Value(static_cast<double>(data[0] >> 2)) : rt::Value("w");
  const std::string_view path = fuzz::text_of(data + 1, size - 1);

  for (const engine::IndexForm form : {engine::IndexForm::ValueBox, engine::IndexForm::Expression}) {
    const engine::VariableTarget target = engine::resolve_variable(eval, path, form);
    fuzz::check(!programs(target.container));
    if (target.element) fuzz::check(engine::held_list(scope.runtime, target.container, target.key) != tokens);
    fuzz::check(!is_secret(engine::read_variable(scope.runtime, target)));
  }
  fuzz::check(!is_secret(engine::scr_get_variable(eval, path)));
  fuzz::check(!is_secret(engine::scr_parse_parameters(eval, path)));
  fuzz::check(!is_secret(engine::scr_parse_box(eval, rt::Value("/$" + std::string(path) + "$/"))));
  static_cast<void>(engine::scr_set_variable(eval, path, written));
  fuzz::check(program_state() == before);
  return 0;
}

// Parameter texts as users type them and chat messages fill them: one input
// read as a value box, as an expression, as a text box with inserts, and as a
// variable name written to and read back.
#include <optional>
#include <string>

#include "core/utils/alerts.h"
#include "engine/expressions/evaluator.h"
#include "engine/expressions/value_boxes.h"
#include "engine/expressions/variable_paths.h"
#include "fuzz_support.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

namespace {

struct CountedAlerts : core::Alerts {
  std::size_t count = 0;
  void scr_alert(std::string_view) override { ++count; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  rt::MapStore& maps = scope.runtime.maps();
  rt::ListStore& lists = scope.runtime.lists();
  CountedAlerts alerts;

  // A run's variables with something for paths to find.
  const rt::Handle global_variable = maps.create(rt::Owner::User);
  const rt::Handle local_variable = maps.create(rt::Owner::User);
  const rt::Handle persistent_local = maps.create();
  maps.set(local_variable, "global", static_cast<double>(global_variable));
  maps.set(local_variable, "local", static_cast<double>(local_variable));
  maps.set(local_variable, "a", 5.0);
  maps.set(local_variable, "i", 1.0);
  maps.set(local_variable, "s", "ab");
  maps.set(local_variable, "big", rt::Value::int64(-9223372036854775807LL - 1));
  const rt::Handle arr = lists.create();
  for (double n : {10.0, 20.0, 30.0}) lists.add(arr, n);
  maps.set_list(local_variable, "arr", arr);
  const rt::Handle obj = maps.create();
  maps.set_map(local_variable, "obj", obj);
  const rt::Handle button = maps.create(rt::Owner::User);
  maps.set_map(persistent_local, "btn", button);
  const engine::EvalScope eval{scope.runtime, alerts, scope.core, local_variable, persistent_local};

  const std::string_view text = fuzz::text_of(data, size);
  static_cast<void>(engine::scr_parse_parameters(eval, text));
  static_cast<void>(engine::scr_evaluate_string(eval, "(" + std::string(text) + ")"));

  const rt::Value box = engine::scr_parse_box(eval, rt::Value(text));
  fuzz::check(box.is_string());
  if (text.find("/$") == std::string_view::npos) fuzz::check(box.string() == text);

  // Inserted into written JSON, in a string or outside every string, the
  // text can neither break the JSON nor add members of its own.
  maps.set(local_variable, "v", std::string(text));
  const rt::Value json = engine::scr_parse_box_json(eval, rt::Value(R"({"a": /$v$/, "b": "/$v$/"})"));
  const std::optional<rt::Value> read = rt::json::decode_value(json.string());
  fuzz::check(read.has_value() && read->is_struct() && read->struct_ref()->members().size() == 2);

  const std::size_t maps_before = maps.count();
  const core::Result<> written = engine::scr_set_variable(eval, text, 1.0);
  static_cast<void>(engine::scr_get_variable(eval, text));
  static_cast<void>(engine::resolve_variable(eval, text, engine::IndexForm::Expression));
  // A write makes no container, and grows a list only up to the limit.
  fuzz::check(maps.count() <= maps_before);
  if (lists.exists(arr)) fuzz::check(lists.size(arr) <= engine::kMaxElementIndex + 1);
  static_cast<void>(written);
  return 0;
}

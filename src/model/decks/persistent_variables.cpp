#include "model/decks/persistent_variables.h"

#include <optional>
#include <string>

#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace model {

namespace {

rt::Value handle_as_value(rt::Handle handle) { return rt::Value(static_cast<double>(handle)); }

}  // namespace

rt::Handle new_persistent_variables(rt::Runtime& runtime, const rt::Value& init_variable, rt::Handle global_variable) {
  rt::MapStore& maps = runtime.maps();
  rt::Handle variables = rt::kNoHandle;
  if (init_variable.is_string() && !init_variable.string().empty()) {
    const std::string& text = init_variable.string();
    // Only the text of an object gives variables: the map reader would wrap
    // anything else, broken JSON included, under "default".
    const std::optional<rt::Value> value = rt::json::decode_value(text);
    if (value && value->is_struct()) variables = rt::json::decode(runtime, text);
  }
  if (variables == rt::kNoHandle) variables = maps.create();
  maps.hand_to_user(variables);
  // Plain handles, not nested marks: freeing the variables must not free these.
  maps.set(variables, "global", handle_as_value(global_variable));
  maps.set(variables, "local", handle_as_value(variables));
  return variables;
}

void rebuild_persistent_variables(rt::Runtime& runtime, rt::Handle persistent_local, rt::Handle main_json,
                                  rt::Handle global_variable) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(persistent_local) || !lists.exists(main_json)) return;
  const std::size_t decks = lists.size(main_json);
  for (std::size_t d = 0; d < decks; ++d) {
    const rt::Handle deck = lists.get(main_json, static_cast<std::ptrdiff_t>(d)).handle();
    if (!maps.exists(deck)) continue;
    const rt::Handle buttons = maps.find(deck, deck_keys::button_list).handle();
    if (!lists.exists(buttons)) continue;
    const std::size_t count = lists.size(buttons);
    for (std::size_t b = 0; b < count; ++b) {
      const rt::Handle button = lists.get(buttons, static_cast<std::ptrdiff_t>(b)).handle();
      if (!maps.exists(button) || !maps.find(button, button_keys::persistent).truthy()) continue;
      const rt::Value button_id = maps.find(button, button_keys::button_id);
      const rt::Handle variables =
          new_persistent_variables(runtime, maps.find(button, button_keys::init_variable), global_variable);
      // A second button with the same id finds the first one's variables.
      if (!maps.add_map(persistent_local, button_id, variables)) maps.destroy(variables);
    }
  }
}

}  // namespace model

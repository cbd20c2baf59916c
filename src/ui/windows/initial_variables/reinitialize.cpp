/*
 * Merges the variables written in a text into the map a persistent button keeps under its id. The
 * text is classified first, so a refused one changes nothing, and is then decoded into a fresh
 * map. With no map kept under the id, the decoded map itself becomes the button's; otherwise its
 * members are moved across one by one and what is left of it is destroyed. Before an old list or
 * map is dropped, holds_held searches it for containers that runs still use, which decides between
 * freeing it and just letting go.
 */
#include "ui/windows/initial_variables/reinitialize.h"

#include <algorithm>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/windows/initial_variables/init_text.h"

namespace ui::initial_variables {

namespace {

bool is_held(std::span<const rt::Handle> held, rt::Handle handle) {
  return std::find(held.begin(), held.end(), handle) != held.end();
}

// Whether the container, or one nested in it, is among the held.
bool holds_held(rt::Runtime& runtime, rt::Handle container, rt::Mark mark, std::span<const rt::Handle> held) {
  if (is_held(held, container)) return true;
  if (mark == rt::Mark::Map) {
    if (!runtime.maps().exists(container)) return false;
    for (const rt::MapStore::Item item : runtime.maps().items(container))
      if (item.mark != rt::Mark::None && holds_held(runtime, item.value.handle(), item.mark, held)) return true;
    return false;
  }
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(container)) return false;
  for (std::size_t i = 0; i < lists.size(container); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    const rt::Mark inner = lists.mark(container, at);
    if (inner != rt::Mark::None && holds_held(runtime, lists.get(container, at).handle(), inner, held)) return true;
  }
  return false;
}

}  // namespace

const char* reinitialize(rt::Runtime& runtime, const KeptVariables& kept, const std::string& id,
                         std::string_view text, std::span<const rt::Handle> held) {
  const InitClass kind = classify(runtime, text);
  if (const char* refused = refusal_message(kind)) return refused;
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(kept.persistent_local)) return nullptr;
  const rt::Handle decoded = rt::json::decode(runtime, text);
  if (decoded == rt::kNoHandle) return "invalidFormat";

  if (!maps.is_map(kept.persistent_local, id)) {
    // The button's variables from now on: the user's, as every variable map.
    maps.hand_to_user(decoded);
    maps.set_map(kept.persistent_local, id, decoded);
    // Written after decoding, so they win over members of the same names in the text. They are
    // plain numbers without a container mark, so holds_held does not follow local back into its
    // own map.
    maps.set(decoded, "global", rt::Value(static_cast<double>(kept.global_variable)));
    maps.set(decoded, "local", rt::Value(static_cast<double>(decoded)));
    return nullptr;
  }
  const rt::Handle variables = maps.find(kept.persistent_local, id).handle();
  // The keys are copied out first because the loop takes lists and maps out of decoded, which
  // would disturb a walk still under way.
  std::vector<rt::Value> keys;
  for (const rt::MapStore::Item item : maps.items(decoded)) keys.push_back(item.key);
  for (const rt::Value& key : keys) {
    const std::string name = key.to_text();
    const rt::Mark old_mark = maps.mark(variables, name);
    if (old_mark != rt::Mark::None && holds_held(runtime, maps.find(variables, name).handle(), old_mark, held))
      (void)maps.take(variables, name);  // a run still reads it: not ours to free
    else
      maps.remove(variables, name);
    const rt::Mark mark = maps.mark(decoded, name);
    if (mark == rt::Mark::List)
      maps.set_list(variables, name, maps.take(decoded, name));
    else if (mark == rt::Mark::Map)
      maps.set_map(variables, name, maps.take(decoded, name));
    else
      maps.set(variables, name, maps.find(decoded, name));
  }
  // Lists and maps have been taken out by now, so destroying decoded does not reach those that
  // variables holds.
  maps.destroy(decoded);
  return nullptr;
}

}  // namespace ui::initial_variables

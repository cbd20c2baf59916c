#include "ui/windows/command_editor/parameter_colour.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "model/catalogue/parameter_view.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/context.h"

namespace ui::command_editor {

namespace {

constexpr std::string_view kBridge = "DRUVO Bridge";

// A whole number at least 0 and below `size`, as a position.
std::optional<std::ptrdiff_t> position_below(double number, std::size_t size) {
  if (!std::isfinite(number) || number < 0 || number != std::floor(number) || number >= static_cast<double>(size))
    return std::nullopt;
  return static_cast<std::ptrdiff_t>(number);
}

// The map marked under `key`, or kNoHandle: a number that merely looks like
// a handle (a peer sent it) names no container.
rt::Handle nested_map(const rt::MapStore& maps, rt::Handle map, std::string_view key) {
  if (!maps.exists(map) || !maps.is_map(map, key)) return rt::kNoHandle;
  return maps.find(map, key).handle();
}

// The key under which the command stores the target's parameter, or
// nothing (with a toast where the user should know).
std::optional<std::string> parameter_key(Context& context, const ParameterColourTarget& target, rt::Handle command) {
  rt::ListStore& lists = context.runtime().lists();
  rt::MapStore& maps = context.runtime().maps();
  const double type_id = maps.find(command, "cmd").real();
  rt::Handle definition = rt::kNoHandle;
  if (type_id != 0) {
    const rt::Handle catalogue = target.command_list;
    const auto entry = lists.exists(catalogue) ? position_below(type_id, lists.size(catalogue)) : std::nullopt;
    if (entry && lists.is_map(catalogue, *entry)) definition = lists.get(catalogue, *entry).handle();
  } else {
    // Send to Extension: its parameters are the DRUVO Bridge's to define,
    // and without a Bridge there is nothing to write to.
    const rt::Handle clients = target.app_clients;
    if (!maps.exists(clients) || !maps.has(clients, kBridge)) return std::nullopt;
    const rt::Handle offered = nested_map(maps, nested_map(maps, clients, kBridge), "commands");
    const rt::Value name = maps.find(command, "extcmd");
    if (name.is_string()) definition = nested_map(maps, offered, name.string());
  }
  if (!maps.exists(definition)) {
    context.alert(context.text("programAlerts", "colourNotKeptDefinitionGone"));
    return std::nullopt;
  }
  // A box that is no parameter number names no parameter.
  const double box = target.parameter;
  const bool numbered = box >= 0 && box == std::floor(box) && box <= 1e9;
  const rt::Value key = numbered ? model::ParameterView(maps, definition).slot(static_cast<int>(box)) : rt::Value();
  if (!key.is_string() || key.string().empty()) {
    context.alert(context.text("programAlerts", "colourNotKeptNoParameter"));
    return std::nullopt;
  }
  return key.string();
}

}  // namespace

void apply_parameter_colour(Context& context, const ParameterColourTarget& target, double colour) {
  rt::ListStore& lists = context.runtime().lists();
  rt::MapStore& maps = context.runtime().maps();
  const rt::Handle commands = target.commands;
  if (!lists.exists(commands)) return context.alert(context.text("programAlerts", "colourNotKeptEditorClosed"));
  const auto row = position_below(target.row, lists.size(commands));
  const rt::Handle command = row ? lists.get(commands, *row).handle() : rt::kNoHandle;
  if (!row || !lists.is_map(commands, *row) || !maps.exists(command))
    return context.alert(context.text("programAlerts", "colourNotKeptCommandGone"));
  if (const std::optional<std::string> key = parameter_key(context, target, command)) maps.set(command, *key, colour);
}

}  // namespace ui::command_editor

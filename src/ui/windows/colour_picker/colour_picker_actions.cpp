// Save: the chosen colour goes into what the picker was opened for. Each
// target is looked up afresh, since the windows behind the picker hold
// lists and maps that may have changed while it was open.
#include <cmath>
#include <string>

#include "model/catalogue/parameter_view.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/windows/colour_picker/colour_picker.h"

namespace ui::colour_picker {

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

}  // namespace

void ObjColorPicker::write_back() {
  switch (type) {
    case ResultKind::deck_background:
      write_deck_background();
      return;
    case ResultKind::reward_colour:
      if (!services_.set_reward_colour || !services_.set_reward_colour(color))
        skip("The channel points window is closed; the colour was not kept.");
      return;
    case ResultKind::command_parameter:
      write_command_parameter();
      return;
  }
}

void ObjColorPicker::skip(std::string_view why) {
  if (services_.alert) services_.alert(why);
}

void ObjColorPicker::write_deck_background() {
  rt::MapStore& maps = runtime().maps();
  const rt::Handle deck = services_.deck_json ? services_.deck_json() : rt::kNoHandle;
  if (!maps.exists(deck)) return skip("The deck editor is closed; the colour was not kept.");
  const rt::Value current = maps.find(deck, "background_color");
  if (current.is_number() && current.real() == color) {
    if (services_.log) services_.log("Same color.");
    return;
  }
  if (services_.record_deck_undo) services_.record_deck_undo();
  maps.set(deck, "background_color", color);
}

void ObjColorPicker::write_command_parameter() {
  rt::ListStore& lists = runtime().lists();
  rt::MapStore& maps = runtime().maps();
  const rt::Handle commands = services_.edited_commands ? services_.edited_commands() : rt::kNoHandle;
  if (!lists.exists(commands)) return skip("The command editor is closed; the colour was not kept.");
  const auto row = position_below(modify_command, lists.size(commands));
  const rt::Handle command = row ? lists.get(commands, *row).handle() : rt::kNoHandle;
  if (!row || !lists.is_map(commands, *row) || !maps.exists(command))
    return skip("The command whose colour was picked is gone; the colour was not kept.");
  if (const std::optional<std::string> key = parameter_key(command)) maps.set(command, *key, color);
}

std::optional<std::string> ObjColorPicker::parameter_key(rt::Handle command) {
  rt::ListStore& lists = runtime().lists();
  rt::MapStore& maps = runtime().maps();
  const double type_id = maps.find(command, "cmd").real();
  rt::Handle definition = rt::kNoHandle;
  if (type_id != 0) {
    const rt::Handle catalogue = services_.command_list ? services_.command_list() : rt::kNoHandle;
    const auto entry = lists.exists(catalogue) ? position_below(type_id, lists.size(catalogue)) : std::nullopt;
    if (entry && lists.is_map(catalogue, *entry)) definition = lists.get(catalogue, *entry).handle();
  } else {
    // Send to Extension: its parameters are the DRUVO Bridge's to define,
    // and without a Bridge there is nothing to write to.
    const rt::Handle clients = services_.app_clients ? services_.app_clients() : rt::kNoHandle;
    if (!maps.exists(clients) || !maps.has(clients, kBridge)) return std::nullopt;
    const rt::Handle offered = nested_map(maps, nested_map(maps, clients, kBridge), "commands");
    const rt::Value name = maps.find(command, "extcmd");
    if (name.is_string()) definition = nested_map(maps, offered, name.string());
  }
  if (!maps.exists(definition)) {
    skip("The command's definition is gone; the colour was not kept.");
    return std::nullopt;
  }
  // A box that is no parameter number names no parameter.
  const bool numbered = modify_box >= 0 && modify_box == std::floor(modify_box) && modify_box <= 1e9;
  const rt::Value key = numbered ? model::ParameterView(maps, definition).slot(static_cast<int>(modify_box)) : rt::Value();
  if (!key.is_string() || key.string().empty()) {
    skip("The command has no such colour parameter; the colour was not kept.");
    return std::nullopt;
  }
  return key.string();
}

}  // namespace ui::colour_picker

// The OBS commands: requests built from a command's catalogue entry, the
// packets and requests the user writes, the event subscription, values read
// from a connection's caches, and the trigger's data copied into a variable.
// None waits: what OBS answers is the connection's to read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/container_commands.h"
#include "engine/commands/obs_item_id.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/value_boxes.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_table.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// The builders take at most six values after the id.
constexpr std::size_t kRequestValues = 6;

// The socket of the OBS connection the command names; none when that
// connection is not open, and then the command does nothing.
std::optional<double> obs_socket_of(const CommandCall& call, const rt::Value& connection) {
  if (call.services.obs == nullptr) return std::nullopt;
  return call.services.obs->socket(connection);
}

// A text the user writes as JSON: an inserted value stays inside the JSON
// string it was written into.
std::string json_text(const CommandCall& call, std::string_view key) {
  return scr_parse_box_json(call_scope(call), call.args.raw(key)).to_text();
}

std::span<const model::ParameterDef> parameters_of(int type) {
  const std::span<const model::ParameterDef> all = model::command_parameters();
  const auto first = std::lower_bound(all.begin(), all.end(), type,
                                      [](const model::ParameterDef& p, int t) { return p.command < t; });
  const auto last = std::find_if(first, all.end(), [type](const model::ParameterDef& p) { return p.command != type; });
  return {first, last};
}

// Whether the slot holds a settings text (JSON the user writes); some
// commands read it under two parameters, only one of them labelled.
bool settings_slot(std::span<const model::ParameterDef> parameters, std::string_view slot) {
  return std::any_of(parameters.begin(), parameters.end(), [slot](const model::ParameterDef& p) {
    return p.slot == slot && p.label.section == "CommandsLabels" && p.label.text == "settingsJson";
  });
}

rt::Value request_name(const model::RequestName& name) {
  return name.present ? rt::Value(std::string(name.name)) : rt::Value();
}

// Every OBS request without a body of its own: its catalogue entry gives
// the request names and which parameters become the values.
CommandResult obs_request(CommandCall& call) {
  const std::optional<double> socket = obs_socket_of(call, call.args.box(command_keys::obsid));
  if (!socket) return CommandResult::go_on();
  const std::optional<std::int64_t> type = detail::integer_of(call.args.raw("cmd"));
  const std::span<const model::CommandTypeDef> types = model::command_types();
  if (!type || *type < 0 || *type >= static_cast<std::int64_t>(types.size())) return CommandResult::go_on();
  const model::CommandTypeDef& entry = types[static_cast<std::size_t>(*type)];

  const std::span<const model::ParameterDef> parameters = parameters_of(static_cast<int>(*type));
  std::array<rt::Value, kRequestValues> values;
  const std::size_t count = std::min(parameters.size(), kRequestValues);
  for (std::size_t i = 0; i < count; ++i) {
    const model::ParameterDef& p = parameters[i];
    // A value line is read as one value rather than as a text.
    if (p.kind == model::ParameterKind::ValueLine)
      values[i] = call.args.value(p.slot);
    else if (settings_slot(parameters, p.slot))
      values[i] = rt::Value(json_text(call, p.slot));
    else
      values[i] = call.args.box(p.slot);
  }
  call.services.obs->request(*socket, request_name(entry.obs_ws4), request_name(entry.obs_ws5),
                             "z" + std::to_string(*type), std::span<const rt::Value>(values.data(), count),
                             call.run.side);
  return CommandResult::go_on();
}

CommandResult obs_custom_packet(CommandCall& call) {
  const std::optional<double> socket = obs_socket_of(call, call.args.box(command_keys::obsid));
  if (socket) call.services.obs->send_text(*socket, json_text(call, command_keys::b0));
  return CommandResult::go_on();
}

// The answer lands in the run's variable later; the run does not wait.
CommandResult send_obs_request(CommandCall& call) {
  const rt::Value connection = call.args.box(command_keys::obsid);
  if (!obs_socket_of(call, connection)) return CommandResult::go_on();
  const std::string request = json_text(call, command_keys::b0);
  call.services.obs->send_fetch(connection, request, call.args.text(command_keys::b1), call.args.text(command_keys::b2),
                                static_cast<double>(call.run.id), call.run.button_id);
  return CommandResult::go_on();
}

// The base mask with the four high-volume event groups (bits 16 to 19)
// switched on by their boxes; sent as a re-identify on either protocol.
CommandResult obs_event_subscription(CommandCall& call) {
  const std::optional<double> socket = obs_socket_of(call, call.args.box(command_keys::obsid));
  if (!socket) return CommandResult::go_on();
  std::int64_t mask = detail::integer_of(call.args.value(command_keys::b0)).value_or(0);
  constexpr std::string_view kGroups[] = {command_keys::v0, command_keys::v1, command_keys::v2, command_keys::v3};
  for (std::size_t bit = 0; bit < std::size(kGroups); ++bit)
    mask |= detail::integer_of(call.args.raw(kGroups[bit])).value_or(0) << (16 + bit);
  call.services.obs->send_text(*socket,
                               "{\"op\":3,\"d\":{\"eventSubscriptions\":" + std::to_string(mask) + "}}");
  return CommandResult::go_on();
}

// What OBS Pull Source Value reads from an item of the scene cache.
enum class ItemRead { Key, Boolean, Scale };
struct ItemValue {
  int choice;
  std::string_view key;
  ItemRead read = ItemRead::Key;
  std::string_view divisor = {};
};
constexpr ItemValue kItemValues[] = {
    {2, "visible", ItemRead::Boolean},
    {3, "x"},
    {4, "y"},
    {5, "cx", ItemRead::Scale, "source_cx"},
    {6, "cy", ItemRead::Scale, "source_cy"},
    {7, "source_cx"},
    {8, "source_cy"},
    {9, "cx"},
    {10, "cy"},
    {11, "rotation"},
    {12, "left"},
    {13, "top"},
    {14, "right"},
    {15, "bottom"},
};

// The audio values: 0 volume, 1 muted, 16 volume in dB.
rt::Value cached_audio_value(const CommandCall& call, double socket, int choice, const std::string& source) {
  const rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle audio = call.services.obs->audio_cache(socket);
  if (!maps.exists(audio) || !maps.is_map(audio, source)) return {};
  const rt::Handle sound = maps.find(audio, source).handle();
  if (choice == 1) return rt::Value(maps.find(sound, "muted").truthy());
  return maps.find(sound, choice == 0 ? "volume" : "db");
}

rt::Value cached_item_value(const CommandCall& call, rt::Handle scenes, int choice, const std::string& source) {
  const rt::MapStore& maps = call.services.runtime.maps();
  const auto wanted = std::find_if(std::begin(kItemValues), std::end(kItemValues),
                                   [choice](const ItemValue& v) { return v.choice == choice; });
  if (wanted == std::end(kItemValues)) return {};
  const std::string scene = call.args.text(command_keys::b0);
  if (!maps.is_map(scenes, scene)) return {};
  const rt::Handle items = maps.find(scenes, scene).handle();
  const std::optional<double> id = obs_item_id_of(rt::Value(source));
  const rt::Value key = id ? rt::Value(*id) : rt::Value(source);
  if (!maps.is_map(items, key)) return {};
  const rt::Handle item = maps.find(items, key).handle();
  const rt::Value value = maps.find(item, wanted->key);
  switch (wanted->read) {
    case ItemRead::Boolean:
      return rt::Value(value.truthy());
    case ItemRead::Scale: {
      // A source of no size has no scale; the variable keeps its 0.
      const double size = maps.find(item, wanted->divisor).real();
      return size == 0 ? rt::Value() : rt::Value(value.real() / size);
    }
    case ItemRead::Key:
      break;
  }
  return value;
}

// Reads the connection's caches only; without source data the variable
// holds 0.
CommandResult obs_pull_source_value(CommandCall& call) {
  const std::optional<double> socket = obs_socket_of(call, call.args.box(command_keys::obsid));
  if (!socket) return CommandResult::go_on();
  const ContainerCall c(call);
  const std::string target = call.args.text(command_keys::b2);
  const auto set = [&c, &target](rt::Value value) {
    const core::Result<> written = scr_set_variable(c.scope, target, std::move(value));
    if (!written) c.scope.alerts.scr_alert(written.reason());
  };
  set(0.0);
  const rt::Handle scenes = call.services.obs->scene_cache(*socket);
  if (!call.services.runtime.maps().exists(scenes)) return CommandResult::go_on();

  const std::string source = call.args.text(command_keys::b1);
  const std::optional<std::int64_t> choice = detail::integer_of(call.args.raw(command_keys::v0));
  if (!choice) return CommandResult::go_on();
  const int what = static_cast<int>(std::clamp<std::int64_t>(*choice, -1, 100));
  const rt::Value value = what == 0 || what == 1 || what == 16 ? cached_audio_value(call, *socket, what, source)
                                                              : cached_item_value(call, scenes, what, source);
  if (!value.is_undefined()) set(value);
  return CommandResult::go_on();
}

// A copy of the starting trigger's data, or of one member of it, into a
// variable or a list element; what the target held is freed first.
CommandResult trigger_pull_data(CommandCall& call) {
  rt::Runtime& runtime = call.services.runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle data = call.run.trigger_data;
  if (!maps.exists(data)) return CommandResult::go_on();

  const std::string key = call.args.text(command_keys::b1);
  rt::Value copied;
  rt::Mark mark = rt::Mark::Map;
  if (key.empty()) {
    copied = handle_value(maps.deep_copy(data));
  } else {
    mark = maps.mark(data, key);
    const rt::Value member = maps.find(data, key);
    if (mark == rt::Mark::Map) copied = handle_value(maps.deep_copy(member.handle()));
    else if (mark == rt::Mark::List) copied = handle_value(runtime.lists().deep_copy(member.handle()));
    else copied = member;
  }

  // An element's index is arithmetic: scores[i+1] names element i + 1.
  const VariableTarget target = resolve_variable(call_scope(call), call.args.text(command_keys::b0), IndexForm::Expression);
  call.run.object = target.container;
  call.run.vari = rt::Value(target.key);
  if (mark != rt::Mark::None) {
    store_owned(runtime, target, copied.handle(), mark);
    return CommandResult::go_on();
  }
  const core::Result<> written = write_variable(runtime, target, copied);
  if (!written) call.services.alerts.scr_alert(written.reason());
  return CommandResult::go_on();
}

}  // namespace

void register_obs_commands(CommandRegistry& registry) {
  constexpr std::string_view commands = "OBS commands";
  registry.add(CommandType::ObsCustomPacket, obs_custom_packet, commands);
  registry.add(CommandType::SendObsRequest, send_obs_request, commands);
  registry.add(CommandType::TriggerPullData, trigger_pull_data, commands);
  registry.add(CommandType::ObsPullSourceValue, obs_pull_source_value, commands);
  registry.add(CommandType::ObsEventSubscription, obs_event_subscription, commands);

  // The generic request serves every type whose catalogue entry is all it
  // needs; Case Statement is run by its Switch and never reaches it.
  constexpr int kObsRequests[] = {21, 22, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 43, 44, 45, 46, 47,
                                  48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,
                                  68, 69, 70, 71, 72, 73, 74, 75, 144, 232, 233};
  for (const int type : kObsRequests) registry.add(static_cast<CommandType>(type), obs_request, "OBS requests");
}

}  // namespace engine

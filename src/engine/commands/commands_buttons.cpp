// The button control family: Trigger Button, Stop Button/Group, Block
// Button/Group, Modify Button/Group (also from an object) and Button Get
// Own ID. They act on other runs and on how the remote-deck apps show a
// button; none waits, and none changes the decks.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/container_commands.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/obj_active_button.h"
#include "engine/runs/run_services.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "model/decks/button_keys.h"
#include "model/decks/trigger_types.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

constexpr std::string_view kAll = "all";
constexpr std::string_view kDefaultText = "-default-";
constexpr std::string_view kReleaseSuffix = " r";

// A parameter as stored, or the editor's default where the record has none
// (a hand-made or older deck).
rt::Value stored_or(const CommandCall& call, std::string_view key, rt::Value fallback) {
  rt::Value stored = call.args.raw(key);
  return stored.is_undefined() ? fallback : stored;
}

// A text box, or its default where the record has none.
std::string text_or(const CommandCall& call, std::string_view key, std::string_view fallback = {}) {
  return call.args.raw(key).is_undefined() ? std::string(fallback) : call.args.text(key);
}

// The button record of a button id, or kNoHandle. The index holds the
// records by handle; the decks own them.
rt::Handle button_record(const CommandCall& call, const rt::Value& id) {
  const rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle buttons = call.services.button_id_list;
  if (!maps.exists(buttons)) return rt::kNoHandle;
  const rt::Handle record = handle_in(maps.find(buttons, id));
  return maps.exists(record) ? record : rt::kNoHandle;
}

// The group id of a grouped button; empty for a button without a group
// and for an id that names no button.
std::string group_of(const CommandCall& call, const rt::Value& id) {
  const rt::Handle button = button_record(call, id);
  if (button == rt::kNoHandle) return {};
  const rt::Value group = call.services.runtime.maps().find(button, model::button_keys::group_id);
  return group.is_string() ? group.string() : std::string();
}

bool is_grouped(const rt::Value& group_id) { return group_id.is_string() && !group_id.string().empty(); }

// ---- Trigger Button ----

CommandResult trigger_button(CommandCall& call) {
  ButtonRunControl* runs = call.services.button_runs;
  if (runs == nullptr) return CommandResult::go_on();
  const rt::Value id(text_or(call, command_keys::b0));
  const double delay = call.args.number(command_keys::b1);
  const rt::Value queueable = call.args.raw(command_keys::v0);
  // Any other delay, a negative one too, waits for the timer queue.
  if (delay != 0) {
    if (call.services.timers != nullptr)
      call.services.timers->trigger_button_later(id, static_cast<double>(call.services.clock()) + delay, queueable,
                                                 call.run.side);
    return CommandResult::go_on();
  }
  if (!queueable.truthy() && runs->run_going(id)) return CommandResult::go_on();
  rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle event = maps.create();
  maps.set(event, "trigger_type", model::id_of(model::TriggerType::TriggerButton));
  // The run started works for whom this one works for.
  runs->scr_trigger_button(id, event, -1, false, call.run.side);
  maps.destroy(event);
  return CommandResult::go_on();
}

// ---- Stop Button/Group ----

// Ends the runs `chosen` picks, leaving the executing run unless
// `include_self`. Taken by id first: ending a run may start a queued one.
template <class Chooser>
void end_runs(CommandCall& call, bool include_self, Chooser chosen) {
  rt::InstanceSystem& instances = call.services.runtime.instances();
  std::vector<rt::InstanceId> ending;
  instances.each<ObjActiveButton>([&](ObjActiveButton& run) {
    if (run.id() == call.run.id && !include_self) return;
    if (chosen(run.state)) ending.push_back(run.id());
  });
  for (rt::InstanceId run : ending) instances.destroy(run);
}

// Drops the runs queued under the id, and a button's own runs waiting in
// its group's queue; the other buttons of the group keep theirs.
void drop_queued(CommandCall& call, ButtonRunControl& runs, const rt::Value& id) {
  rt::MapStore& maps = call.services.runtime.maps();
  rt::ListStore& lists = call.services.runtime.lists();
  const rt::Handle queues = runs.queued_runs();
  if (!maps.exists(queues)) return;
  maps.remove(queues, id);
  const rt::Value group(group_of(call, id));
  if (group.string().empty() || !maps.is_list(queues, group)) return;
  const rt::Handle queue = maps.find(queues, group).handle();
  for (std::size_t i = lists.size(queue); i-- > 0;) {
    const rt::Handle entry = lists.get(queue, static_cast<std::ptrdiff_t>(i)).handle();
    if (maps.exists(entry) && maps.find(entry, "button_id") == id) lists.remove(queue, static_cast<std::ptrdiff_t>(i));
  }
  if (lists.size(queue) == 0) maps.remove(queues, group);
}

CommandResult stop_button(CommandCall& call) {
  ButtonRunControl* runs = call.services.button_runs;
  if (runs == nullptr) return CommandResult::go_on();
  const bool ongoing = stored_or(call, command_keys::v0, true).truthy();
  const bool queued = call.args.raw(command_keys::v1).truthy();
  const bool include_self = call.args.raw(command_keys::v2).truthy();
  const rt::Value stored = stored_or(call, command_keys::b0, rt::Value(kAll));

  // A run that ends itself here runs nothing more: the executor sees it gone.
  if (stored.is_string() && stored.string() == kAll) {
    if (queued) runs->drop_queued_runs();
    if (ongoing) end_runs(call, include_self, [](const RunState&) { return true; });
    return CommandResult::go_on();
  }
  const rt::Value id(text_or(call, command_keys::b0));
  if (queued) drop_queued(call, *runs, id);
  if (ongoing)
    end_runs(call, include_self, [&id](const RunState& run) {
      // No group is not a group named "": an empty id stops no ungrouped run.
      return run.button_id == id || (is_grouped(run.group_id) && run.group_id == id);
    });
  return CommandResult::go_on();
}

// ---- Block Button/Group ----

CommandResult block_button(CommandCall& call) {
  ButtonRunControl* runs = call.services.button_runs;
  rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle blocked = call.services.blocked_button;
  const std::string id = text_or(call, command_keys::b0);
  if (runs == nullptr || id.empty() || !maps.exists(blocked)) return CommandResult::go_on();
  if (call.args.raw(command_keys::v0).truthy()) {
    // 1: the button's runs queue while blocked; 2: they are dropped.
    maps.set(blocked, id, call.args.raw(command_keys::v1).truthy() ? 1 : 2);
    return CommandResult::go_on();
  }
  maps.remove(blocked, id);
  // Unblocking starts one waiting press run and one waiting release run;
  // the rest follow as those end.
  rt::Value key(id);
  if (!runs->run_going(key)) {
    const std::string group = group_of(call, key);
    if (!group.empty()) key = rt::Value(group);
    if (maps.is_list(runs->queued_runs(), key)) runs->start_queued(key);
  }
  const rt::Value release_key(key.to_text() + std::string(kReleaseSuffix));
  if (!runs->run_going(release_key) && maps.is_list(runs->queued_runs(), release_key))
    runs->start_queued(release_key);
  return CommandResult::go_on();
}

// ---- Modify Button/Group ----

// Stores the modification (which it takes over) under the id and tells the
// stay-informed app clients when what they show changes. An empty one
// removes the id's modification.
void publish_modification(CommandCall& call, const rt::Value& id, rt::Handle modification) {
  rt::Runtime& runtime = call.services.runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle notice = maps.create();
  maps.set(notice, "upd", "SIModification");
  maps.set(notice, "ButtonId", id);
  maps.set_map(notice, "Data", maps.deep_copy(modification));

  const rt::Handle modified = call.services.modified_button_list;
  const bool listed = maps.exists(modified);
  bool tell = false;
  if (maps.size(modification) > 0) {
    tell = !(listed && maps.is_map(modified, id) &&
             rt::json::encode_map(runtime, maps.find(modified, id).handle()) ==
                 rt::json::encode_map(runtime, modification));
    if (listed) {
      // Taken out first, so the id moves to the end as a new entry.
      maps.remove(modified, id);
      maps.set_map(modified, id, modification);
    } else {
      maps.destroy(modification);
    }
  } else {
    tell = listed && maps.has(modified, id);
    if (tell) maps.remove(modified, id);
    maps.destroy(modification);
  }
  if (tell && call.services.notices != nullptr) call.services.notices->button_modified(notice);
  maps.destroy(notice);
}

CommandResult modify_button(CommandCall& call) {
  rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle modification = maps.create();
  const std::string text = text_or(call, command_keys::b1, kDefaultText);
  if (text != kDefaultText) maps.set(modification, "text", text);
  const std::string image = text_or(call, command_keys::b2);
  if (!image.empty()) maps.set(modification, "image", image);
  const rt::Value border = stored_or(call, command_keys::v0, -1);
  if (!(border.is_number() && border.real() == -1)) maps.set(modification, "border", border);
  if (call.args.raw(command_keys::v1).truthy()) maps.set(modification, "color", stored_or(call, command_keys::v2, 211));
  publish_modification(call, rt::Value(text_or(call, command_keys::b0)), modification);
  return CommandResult::go_on();
}

// The object's keys are taken as they stand: the apps read what they know.
CommandResult modify_button_from_object(CommandCall& command) {
  const ContainerCall call(command);
  const std::string name = call.text(command_keys::b1);
  const rt::Handle object = existing_map(call.runtime, scr_get_variable(call.scope, name));
  if (object == rt::kNoHandle) return CommandResult::fail("objectInvalid", {rt::Value(name)});
  publish_modification(command, rt::Value(text_or(command, model::command_keys::b0)), call.runtime.maps().deep_copy(object));
  return CommandResult::go_on();
}

// ---- Button Get Own ID ----

CommandResult button_get_own_id(CommandCall& command) {
  const ContainerCall call(command);
  const RunState& run = command.run;
  if (call.raw(command_keys::v0).truthy())
    call.set_variable(command_keys::b0, is_grouped(run.group_id) ? run.group_id : rt::Value(""));
  else
    call.set_variable(command_keys::b0, run.button_id);
  return CommandResult::go_on();
}

}  // namespace

void register_button_commands(CommandRegistry& registry) {
  constexpr std::string_view family = "button control";
  registry.add(CommandType::TriggerButton, trigger_button, family);
  registry.add(CommandType::StopButtonGroup, stop_button, family);
  registry.add(CommandType::BlockButtonGroup, block_button, family);
  registry.add(CommandType::ModifyButtonGroup, modify_button, family);
  registry.add(CommandType::ModifyButtonGroupFromObject, modify_button_from_object, family);
  registry.add(CommandType::ButtonGetOwnId, button_get_own_id, family);
}

}  // namespace engine

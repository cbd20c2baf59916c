/*
 * Starts, queues, refuses and ends the runs of buttons. scr_trigger_button checks a request, then
 * hands it to start_run, parks it in button_queue_list or drops it. When a run ends, run_ended
 * lets go of what it held and start_queued sends the oldest waiting request through
 * scr_trigger_button again. ongoing_button maps button and group keys to the id of the run holding
 * them, with a suffix for release runs, so a press and its release are tracked apart. A wildcard
 * map belongs to the request and is freed or passed on by each path, while the event map stays the
 * caller's and is copied.
 */
#include "engine/runs/button_runs.h"

#include "core/core_state.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/dev_log.h"
#include "engine/runs.h"
#include "model/catalogue/command_keys.h"
#include "model/command_lists/command_blocks.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/decks.h"
#include "model/decks/persistent_variables.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/side.h"

namespace engine {

namespace {

constexpr std::string_view kReleaseSuffix = " r";

// A press key comes back unchanged, with its own type; a release key becomes text, so button "b1"
// is tracked as "b1 r". Marks and queues must both be looked up through this, or press and release
// would block each other.
rt::Value with_suffix(const rt::Value& key, bool release) {
  if (!release) return key;
  return rt::Value(key.to_text() + std::string(kReleaseSuffix));
}

// Types that build_action_list leaves out of a saved list and that run_ended frees one by one,
// because full_list does not own them.
bool is_marker(double type) { return type == 10 || type == 13 || type == 25; }

}  // namespace

// The executor receives *this before the constructor body has run, when the two maps do not exist
// yet.
ButtonRuns::ButtonRuns(RunServices services, CommandRegistry registry)
    : services_(services),
      registry_(registry),
      executor_(services_, registry_, *this),
      transitions_(services.runtime, services.input, services.obs) {
  ongoing_button = services_.runtime.maps().create();
  button_queue_list = services_.runtime.maps().create();
}

// The runs have to end first, because run_ended still reads both maps. The queue map destroyed
// here is the fresh one that clear_queues made on the way.
ButtonRuns::~ButtonRuns() {
  end_all_runs();
  rt::MapStore& maps = services_.runtime.maps();
  for (rt::Handle map : {ongoing_button, button_queue_list})
    if (maps.exists(map)) maps.destroy(map);
}

// Ignores a negative handle and one whose map is already gone, so callers can pass an optional map
// without checking it.
void ButtonRuns::free_handle(rt::Handle map) {
  rt::MapStore& maps = services_.runtime.maps();
  if (map >= 0 && maps.exists(map)) maps.destroy(map);
}

// Expects the key with its suffix already added.
bool ButtonRuns::marked(const rt::Value& key) const {
  const rt::MapStore& maps = services_.runtime.maps();
  if (!maps.has(ongoing_button, key)) return false;
  // A mark is kept by id: a run that is gone no longer holds its button.
  return services_.runtime.instances().find<ObjActiveButton>(maps.find(ongoing_button, key).int64_value()) != nullptr;
}

// Returns the new run's id, or 0 when no run was started, which includes a request that was
// queued. The caller gives up the wildcard map whatever the outcome, and keeps event_map.
rt::InstanceId ButtonRuns::scr_trigger_button(const rt::Value& button_id, rt::Handle event_map,
                                              const rt::Value& wildcard_value, bool release, rt::Side side) {
  rt::MapStore& maps = services_.runtime.maps();
  const rt::ListStore& lists = services_.runtime.lists();
  const model::Decks& decks = services_.decks;
  // A value that is not a number counts as no wildcard.
  const rt::Handle wildcard = wildcard_value.is_number() ? wildcard_value.handle() : rt::kNoHandle;

  if (!maps.exists(decks.button_id_list) || !maps.has(decks.button_id_list, button_id)) {
    free_handle(wildcard);
    return 0;
  }
  const rt::Handle button = maps.find(decks.button_id_list, button_id).handle();
  if (!maps.exists(button)) {
    free_handle(wildcard);
    return 0;
  }
  // A button whose deck cannot be found passes this check; only a deck that exists and is not on
  // stops it.
  const rt::Value deck_index = maps.find(button, model::button_keys::deck);
  if (lists.exists(decks.main_json) && deck_index.is_number()) {
    const rt::Handle deck = lists.get(decks.main_json, static_cast<std::ptrdiff_t>(deck_index.real())).handle();
    if (maps.exists(deck) && !maps.find(deck, model::deck_keys::on).truthy()) {
      services_.core.dev_log.log("Attempting to trigger a button from a disabled deck.");
      free_handle(wildcard);
      return 0;
    }
  }
  // A button without release commands starts no release run, so it also sends no notice and takes
  // no mark.
  if (release) {
    const rt::Handle release_list = maps.find(button, model::button_keys::release_list).handle();
    if (!maps.is_list(button, model::button_keys::release_list) || !lists.exists(release_list) ||
        lists.size(release_list) == 0) {
      free_handle(wildcard);
      return 0;
    }
  }

  const rt::Value group_id = maps.find(button, model::button_keys::group_id);
  const bool grouped = group_id.is_string() && !group_id.string().empty();
  // Buttons of one group share a key, and so one lock and one queue. With "a" and "b" in group
  // "g", a run of "a" marks "a" and "g"; a trigger of "b" then finds "g" taken and, if queueable,
  // waits under "g".
  const rt::Value run_key = grouped ? group_id : button_id;
  double block = 0;
  const rt::Handle blocked = services_.runs.blocked_button;
  // The group's entry is used when there is one, even if it holds 0; the button's own entry counts
  // only without it. 0 means not blocked, 2 also forbids queueing, and other values still let a
  // queueable button wait.
  if (maps.exists(blocked)) {
    if (grouped && maps.has(blocked, group_id))
      block = maps.find(blocked, group_id).real();
    else if (maps.has(blocked, button_id))
      block = maps.find(blocked, button_id).real();
  }

  // Overlappable buttons use neither marks nor queues: they start at once however many runs are
  // going, and a blocked request is dropped even if the button is queueable.
  if (maps.find(button, model::button_keys::overlappable).truthy()) {
    if (block != 0) {
      services_.core.dev_log.log(run_key.to_text() + " is currently blocked");
      free_handle(wildcard);
      return 0;
    }
    return start_run(button_id, button, event_map, wildcard, release, side);
  }

  // The button's own mark is tested beside the group's because the group can be edited during a
  // run: a run begun under the old group still holds the button's key.
  if (!marked(with_suffix(run_key, release)) && !marked(with_suffix(button_id, release)) && block == 0)
    return start_run(button_id, button, event_map, wildcard, release, side);

  if (maps.find(button, model::button_keys::queueable).truthy() && block != 2) {
    queue_request(with_suffix(run_key, release), button_id, event_map, wildcard, release, side);
    return 0;
  }
  services_.core.dev_log.log((release ? "Release " : "Button ") + run_key.to_text() + " is already underway.");
  free_handle(wildcard);
  if (block == 2) maps.remove(button_queue_list, with_suffix(button_id, release));
  return 0;
}

// Takes over the wildcard map: it ends up inside the queue entry, or is freed when the queue is
// full.
void ButtonRuns::queue_request(const rt::Value& queue_key, const rt::Value& button_id, rt::Handle event_map,
                               rt::Handle wildcard, bool release, rt::Side side) {
  rt::MapStore& maps = services_.runtime.maps();
  rt::ListStore& lists = services_.runtime.lists();
  if (!maps.is_list(button_queue_list, queue_key)) maps.set_list(button_queue_list, queue_key, lists.create());
  const rt::Handle queue = maps.find(button_queue_list, queue_key).handle();
  const std::string key_text = queue_key.to_text();
  if (lists.size(queue) >= kMostQueuedRuns) {
    services_.core.dev_log.log("Dropping a run of button " + key_text + ": its queue is full.");
    // insert reports true only for a key not yet in the set, so three requests dropped in a row
    // give three log lines but one alert. The erase below, on the next request that fits, lets a
    // later overflow alert again.
    if (full_queues_told_.insert(key_text).second)
      services_.alerts.scr_alert(core::src_lan_message(services_.core, "programAlerts", "runQueueFull", button_id,
                                                       static_cast<double>(kMostQueuedRuns)));
    free_handle(wildcard);
    return;
  }
  full_queues_told_.erase(key_text);
  services_.core.dev_log.log("Queueing button " + key_text + ".");
  const rt::Handle entry = maps.create();
  maps.set(entry, "button_id", button_id);
  maps.set(entry, "release", release);
  maps.set(entry, rt::kQueuedSideKey, std::string(rt::queued_side(side)));
  // The event map is copied because the caller keeps its own and the request may wait long after
  // this call. The wildcard is moved in as it is. For either, -1 stands for none.
  if (event_map >= 0 && maps.exists(event_map))
    maps.set_map(entry, "data", maps.deep_copy(event_map));
  else
    maps.set(entry, "data", -1);
  if (wildcard >= 0 && maps.exists(wildcard))
    maps.set_map(entry, "wildcard", wildcard);
  else
    maps.set(entry, "wildcard", -1);
  // The entry is added before it is marked, since the mark goes by position: the last one, size -
  // 1. From then on the list owns the entry and the maps nested in it.
  lists.add(queue, static_cast<double>(entry));
  lists.mark_map(queue, static_cast<std::ptrdiff_t>(lists.size(queue)) - 1);
}

// Does no checks of its own on blocks, marks or decks; scr_trigger_button has made them. The run
// takes the wildcard map itself but a copy of the event map.
rt::InstanceId ButtonRuns::start_run(const rt::Value& button_id, rt::Handle button, rt::Handle event_map,
                                     rt::Handle wildcard, bool release, rt::Side side) {
  rt::Runtime& runtime = services_.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  ObjActiveButton& run = runtime.instances().create<ObjActiveButton>(*this);
  RunState& state = run.state;
  state.trigger_data = event_map >= 0 && maps.exists(event_map) ? maps.deep_copy(event_map) : rt::kNoHandle;
  state.wildcard = wildcard >= 0 && maps.exists(wildcard) ? wildcard : rt::kNoHandle;
  state.button_id = button_id;
  state.side = side;
  state.group_id = maps.find(button, model::button_keys::group_id);
  run.overlappable = maps.find(button, model::button_keys::overlappable).truthy();

  const rt::Handle global = services_.runs.global_variable;
  const rt::Handle persistent_local = services_.decks.persistent_local;
  // A persistent button has one variable map under its id, made on its first run and used again by
  // later ones. Overlapping runs of such a button therefore share their variables. Other runs get
  // a map of their own, which run_ended frees; persist records which case applies.
  if (maps.find(button, model::button_keys::persistent).truthy() && maps.exists(persistent_local)) {
    state.persist = true;
    if (!maps.exists(maps.find(persistent_local, button_id).handle())) {
      services_.core.dev_log.log("Created a button with variable persistency.");
      maps.set_map(persistent_local, button_id, model::new_persistent_variables(runtime, rt::Value(), global));
    }
    state.local_variable = maps.find(persistent_local, button_id).handle();
  } else {
    state.persist = false;
    state.local_variable = model::new_persistent_variables(runtime, rt::Value(), global);
    services_.core.dev_log.log("Created a button with no variable persistency.");
  }

  state.release = release;
  run.button_duration = maps.find(button, release ? model::button_keys::release_duration : model::button_keys::button_duration).real();
  const char* list_key = release ? model::button_keys::release_list : model::button_keys::command_list;
  // The run's own copy: editing, reloading or deleting the button while it
  // runs never reaches the records it uses.
  const rt::Handle own_list = maps.find(button, list_key).handle();
  // A missing list is replaced by an empty one, so the loops below and build_action_list can rely
  // on full_list existing.
  run.full_list = maps.is_list(button, list_key) && lists.exists(own_list) ? lists.deep_copy(own_list) : lists.create();
  // Blocks are found by "pos"; a stored position that disagrees with the
  // command's place (an edited or damaged file) could make a block contain
  // its own statement and insert it for ever. The copy takes the true places.
  for (std::size_t i = 0, size = lists.size(run.full_list); i < size; ++i) {
    const rt::Handle command = lists.get(run.full_list, static_cast<std::ptrdiff_t>(i)).handle();
    if (maps.exists(command)) maps.set_unless_equal(command, model::command_keys::pos, static_cast<double>(i));
  }

  // The marks are set before the notice goes out, so run_going already answers true for a press
  // run by then. An overlappable run leaves no mark, or it would stop the next one.
  if (!run.overlappable) {
    maps.set(ongoing_button, with_suffix(button_id, release), static_cast<double>(run.id()));
    if (state.group_id.is_string() && !state.group_id.string().empty())
      maps.set(ongoing_button, with_suffix(state.group_id, release), static_cast<double>(run.id()));
  }
  send_notice(run, true);
  build_action_list(run);
  return run.id();
}

// Collects the commands the run starts with, as handles into full_list, which must outlive them.
// Blocks of statements above type 6 are passed over here, since the statement itself stands for
// them.
void ButtonRuns::build_action_list(ObjActiveButton& run) {
  const rt::MapStore& maps = services_.runtime.maps();
  const rt::ListStore& lists = services_.runtime.lists();
  const std::size_t size = lists.size(run.full_list);
  for (std::size_t i = 0; i < size; ++i) {
    const rt::Handle command = lists.get(run.full_list, static_cast<std::ptrdiff_t>(i)).handle();
    if (!maps.exists(command)) continue;
    const double type = maps.find(command, model::command_keys::cmd).real();
    const bool disabled = maps.find(command, model::command_keys::dis).truthy();
    const bool statement = model::is_statement(maps.find(command, model::command_keys::cmd));
    const auto skip = [&](std::string_view key) {
      // Moves i to the last command of the block, and the loop's ++i then steps past it: at i = 3
      // a block of 4 gives 7, so 8 comes next. The cap at size - i keeps i from passing size, so
      // the subtraction cannot wrap when a second block is skipped.
      i += static_cast<std::size_t>(std::min(model::block_size(maps.find(command, key)), static_cast<double>(size - i)));
    };
    // These statements are not added themselves. When enabled, the loop simply goes on into the
    // block, whose commands are added like top-level ones; when disabled, the block is passed over
    // too.
    if (statement && type <= 6) {
      if (disabled) skip(model::command_keys::v0);
      continue;
    }
    if (statement) {
      // A disabled statement still has its blocks skipped; otherwise their commands would be taken
      // for top-level ones and run.
      const bool added = !disabled;
      if (added) run.action_list.push_back(command);
      skip(model::command_keys::v0);
      // Type 7 has a second block directly after the first. i already stands at the end of the
      // first, so this skip goes on from there.
      if (type == 7) skip(model::command_keys::v1);
      continue;
    }
    // Markers are the executor's own; a saved one is never run.
    if (!disabled && !is_marker(type) && type != 14) run.action_list.push_back(command);
  }
}

// The notice map is destroyed as soon as the call returns, so a receiver must copy whatever it
// wants to keep. A group id that is not a string is sent as empty text, so the field is always a
// string.
void ButtonRuns::send_notice(const ObjActiveButton& run, bool start) {
  rt::MapStore& maps = services_.runtime.maps();
  const rt::Handle notice = maps.create();
  maps.set(notice, "ButtonId", run.state.button_id);
  maps.set(notice, "GroupId", run.state.group_id.is_string() ? run.state.group_id : rt::Value(""));
  maps.set(notice, "Overlappable", run.overlappable);
  if (start) {
    maps.set(notice, "Duration", run.button_duration);
    maps.set(notice, "upd", run.state.release ? "SIReleaseTriggered" : "SIButtonTriggered");
  } else {
    maps.set(notice, "upd", run.state.release ? "SIReleaseOver" : "SIButtonOver");
  }
  services_.notices.button_run_notice(notice);
  maps.destroy(notice);
}

// With a plain button id this sees press runs only: release runs are marked under the suffixed
// key, and overlappable runs are not marked.
bool ButtonRuns::run_going(const rt::Value& button_id) const { return marked(button_id); }

void ButtonRuns::run_step(ObjActiveButton& run) { executor_.step(run); }

void ButtonRuns::run_end_step(ObjActiveButton& run) { transitions_.end_step(run); }

// The order matters. The end notice needs the ids still in state, the marks must go before a
// queued request is tried, and the handles are reset after freeing so that nothing uses them
// again.
void ButtonRuns::run_ended(ObjActiveButton& run) {
  rt::Runtime& runtime = services_.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  RunState& state = run.state;

  // What the run still holds down is let go: keys and mouse buttons alike.
  if (lists.exists(state.transition_list)) {
    const std::size_t size = lists.size(state.transition_list);
    for (std::size_t i = 0; i < size; ++i) {
      const rt::Value entry = lists.get(state.transition_list, static_cast<std::ptrdiff_t>(i));
      if (entry.is_array()) release_hold(*entry.array_ref(), services_.input);
    }
  }
  send_notice(run, false);
  // A persistent map stays in persistent_local for the next run; only the handle is dropped.
  if (!state.persist) free_handle(state.local_variable);
  state.local_variable = rt::kNoHandle;

  if (!run.overlappable) {
    const bool grouped = state.group_id.is_string() && !state.group_id.string().empty();
    const rt::Value queue_key = with_suffix(grouped ? state.group_id : state.button_id, state.release);
    for (const rt::Value& key : {with_suffix(state.button_id, state.release), with_suffix(state.group_id, state.release)}) {
      // The id is compared so that a mark another run has since taken under the same key stays in
      // place.
      if (maps.exists(ongoing_button) && maps.has(ongoing_button, key) &&
          maps.find(ongoing_button, key).int64_value() == run.id())
        maps.remove(ongoing_button, key);
    }
    // Starts at most one waiting request. The new run has its own copies of the commands and data,
    // so freeing this run's below does not touch it.
    start_queued(queue_key);
  }

  // The executor's markers belong to the run; the commands to its list.
  std::vector<rt::Handle> markers(run.repeat_stack.begin(), run.repeat_stack.end());
  for (rt::Handle entry : run.action_list)
    if (maps.exists(entry) && is_marker(maps.find(entry, "cmd").real())) markers.push_back(entry);
  for (rt::Handle marker : markers) free_handle(marker);
  run.action_list.clear();
  run.repeat_stack.clear();
  services_.core.dev_log.log("button ended");
  if (lists.exists(state.transition_list)) lists.destroy(state.transition_list);
  state.transition_list = rt::kNoHandle;
  free_handle(state.wildcard);
  free_handle(state.trigger_data);
  state.wildcard = state.trigger_data = rt::kNoHandle;
  if (lists.exists(run.full_list)) lists.destroy(run.full_list);
  run.full_list = rt::kNoHandle;
}

// Requests leave in the order they came. Each goes through all the checks again, so one whose
// button was deleted or whose deck was turned off while it waited is dropped.
void ButtonRuns::start_queued(const rt::Value& queue_key) {
  rt::MapStore& maps = services_.runtime.maps();
  rt::ListStore& lists = services_.runtime.lists();
  if (!maps.exists(button_queue_list) || !maps.is_list(button_queue_list, queue_key)) return;
  const rt::Handle queue = maps.find(button_queue_list, queue_key).handle();
  if (lists.size(queue) == 0) {
    maps.remove(button_queue_list, queue_key);
    return;
  }
  // Copied out before the list lets go of it: the list owns its entries.
  const rt::Handle entry = maps.deep_copy(lists.get(queue, 0).handle());
  lists.remove(queue, 0);
  // An emptied queue is removed before the trigger below, which may queue again under the same key
  // and then makes a new list.
  if (lists.size(queue) == 0) maps.remove(button_queue_list, queue_key);
  // Taken out of the entry, because scr_trigger_button becomes its owner. Left inside, it would be
  // freed with the entry while the new run still uses it.
  const rt::Handle wildcard = maps.take(entry, "wildcard");
  const rt::Handle data = maps.is_map(entry, "data") ? maps.find(entry, "data").handle() : rt::kNoHandle;
  // The request keeps the side of what made it, not of what lets it start.
  scr_trigger_button(maps.find(entry, "button_id"), data,
                     wildcard == rt::kNoHandle ? rt::Value(-1) : rt::Value(static_cast<double>(wildcard)),
                     maps.find(entry, "release").truthy(),
                     rt::side_of_queued(maps.find(entry, rt::kQueuedSideKey)));
  // Only now, since data still lies inside the entry until the trigger has copied it.
  maps.destroy(entry);
}

void ButtonRuns::end_all_runs() {
  rt::MapStore& maps = services_.runtime.maps();
  // Every queued run is dropped first, so that no ending run starts one.
  clear_queues();
  rt::InstanceSystem& instances = services_.runtime.instances();
  std::vector<rt::InstanceId> runs;
  // Ids are gathered first, so that no run is destroyed while the instances are being walked.
  instances.each<ObjActiveButton>([&runs](ObjActiveButton& run) { runs.push_back(run.id()); });
  // By id: the end of one run may end or start others.
  for (rt::InstanceId run : runs) instances.destroy(run);
  // Drops marks left over but keeps the map, so buttons can be triggered again afterwards.
  if (maps.exists(ongoing_button)) maps.clear(ongoing_button);
}

// Makes a new map in place of the old, so the handle changes: read button_queue_list afresh after
// this call. Forgetting the alerts already given lets the next overflow be told again.
void ButtonRuns::clear_queues() {
  rt::MapStore& maps = services_.runtime.maps();
  if (maps.exists(button_queue_list)) maps.destroy(button_queue_list);
  button_queue_list = maps.create();
  full_queues_told_.clear();
}

}  // namespace engine

/*
 * Links a dialog's answer back to the run that asked for it. add_dialog_request files a small map
 * under the dialog's id, naming the run and the target; deliver_dialog_answer later looks it up,
 * marks the run, stores the answer and drops the entry. Both work on the same dialog_requests map,
 * so an answer is delivered once: afterwards its id finds nothing.
 */
#include "engine/runs/dialog_answers.h"

#include <cmath>

#include "core/utils/alerts.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/obj_active_button.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

bool equal(double a, double b) { return std::fabs(a - b) <= 0.00001; }

// Stores the answer at the target; a reason for the user when it can't.
std::string store_answer(rt::Runtime& runtime, const DialogTarget& target, const rt::Value& answer) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(target.object))
    return "The variable " + target.key + " for the answer no longer exists; the answer is dropped.";
  // Tested before the list lookup, because a plain variable holds no list and would be refused
  // below.
  if (equal(target.array, -1)) {
    maps.set(target.object, target.key, answer);
    return {};
  }
  const rt::Handle list = held_list(runtime, target.object, target.key);
  if (list == rt::kNoHandle)
    return "The variable " + target.key + " holds no array for the answer; the answer is dropped.";
  if (!std::isfinite(target.array))
    return "The position for the answer in " + target.key + " is no number; the answer is dropped.";
  try {
    // The cast cuts the fraction: position 2.7 writes element 2. A RuntimeError thrown by the list
    // becomes the user's message instead of leaving the event.
    runtime.lists().set(list, static_cast<std::ptrdiff_t>(target.array), answer);
  } catch (const rt::RuntimeError& error) {
    return "The answer can't be stored in " + target.key + ": " + error.what();
  }
  return {};
}

}  // namespace

bool RunInstances::dialog_answered(rt::InstanceId run) {
  ObjActiveButton* waiting = instances_.find<ObjActiveButton>(run);
  if (waiting == nullptr) return false;
  // Whatever it waits for now: a late answer still lets the run go on.
  waiting->state.wait_until = WaitKind::DialogAnswered;
  return true;
}

void add_dialog_request(rt::Runtime& runtime, rt::Handle dialog_requests, std::int64_t dialog_id,
                        rt::InstanceId run, const DialogTarget& target, bool text_input) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(dialog_requests)) return;  // before start-up made it: the answer finds no run
  const rt::Handle request = maps.create();
  maps.set(request, "button_id", rt::Value(static_cast<double>(run)));
  maps.set(request, "object", rt::Value(static_cast<double>(target.object)));
  maps.set(request, "key", rt::Value(target.key));
  maps.set(request, "array", rt::Value(target.array));
  maps.set(request, "type", rt::Value(text_input ? 1 : 0));
  // Marked: removing the entry destroys the request with it.
  maps.set_map(dialog_requests, static_cast<double>(dialog_id), request);
}

void deliver_dialog_answer(rt::Runtime& runtime, rt::Handle dialog_requests, rt::Handle answer_event,
                           WaitingRuns& runs, core::Alerts& alerts) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(dialog_requests) || !maps.exists(answer_event)) return;
  const rt::Value id = maps.find(answer_event, "id");
  const rt::Value request_value = maps.find(dialog_requests, id);
  if (request_value.is_undefined()) return;
  const rt::Handle request = request_value.handle();
  // An entry whose request map is already gone is cleared out, so it can't stay behind under this
  // id.
  if (!maps.exists(request)) {
    maps.remove(dialog_requests, id);
    return;
  }

  const auto run = static_cast<rt::InstanceId>(maps.find(request, "button_id").real());
  // Marking the run comes first because it also tells whether the run exists: for an ended one
  // nothing is stored. If storing fails after this, the run is already marked, so it goes on
  // without the answer.
  if (runs.dialog_answered(run)) {
    const bool text_input = maps.find(request, "type").truthy();
    // Text comes from "result"; a choice comes from "value" and is stored as a bool, where 1 gives
    // true and 0 gives false.
    const rt::Value answer = text_input ? rt::Value(maps.find(answer_event, "result").string())
                                        : rt::Value(maps.find(answer_event, "value").real() > 0.5);
    DialogTarget target;
    target.object = maps.find(request, "object").handle();
    target.key = maps.find(request, "key").to_text();
    target.array = maps.find(request, "array").real();
    const std::string problem = store_answer(runtime, target, answer);
    if (!problem.empty()) alerts.scr_alert(problem);
  }
  // Comes last, since the fields above are read from the request that this destroys.
  maps.remove(dialog_requests, id);
}

}  // namespace engine

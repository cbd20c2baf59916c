// Answers of the user dialogs that runs wait for (Wait For User Choice, Wait
// For User Input). Opening such a dialog leaves a `dialog_request` in
// `dialog_requests` under the dialog's id; the program's asynchronous dialog
// event hands every answer here, which stores it in the variable the command
// named and lets the run go on.
//
// Runs and containers are found again by id and handle, never assumed: a run
// that ended meanwhile gets nothing, and since neither ids nor handles are
// handed out twice, an answer can't land in a newer run or container.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/frame/instances.h"
#include "runtime/value.h"

namespace core {
class Alerts;
}

namespace rt {
class Runtime;
}

namespace engine {

// Where an answer goes: the map holding the variable, the variable's key, and
// for an element target its position in the list under that key (-1: the
// whole variable).
struct DialogTarget {
  rt::Handle object = rt::kNoHandle;
  std::string key;
  double array = -1;
};

// What the answers need of the runs.
class WaitingRuns {
 public:
  virtual ~WaitingRuns() = default;
  // Marks the run's dialog as answered (wait kind 18); false when no run
  // with that id exists any more.
  virtual bool dialog_answered(rt::InstanceId run) = 0;
};

// The program's runs: the `obj_active_button` instances.
class RunInstances final : public WaitingRuns {
 public:
  explicit RunInstances(rt::InstanceSystem& instances) : instances_(instances) {}
  bool dialog_answered(rt::InstanceId run) override;

 private:
  rt::InstanceSystem& instances_;
};

// Stores a new request for the dialog; dialog_requests owns it from now on.
void add_dialog_request(rt::Runtime& runtime, rt::Handle dialog_requests, std::int64_t dialog_id,
                        rt::InstanceId run, const DialogTarget& target, bool text_input);

// The part of the asynchronous dialog event that concerns runs. The answer
// of a dialog no run asked for changes nothing. The request is freed in
// every case; a target that has gone or holds no list is told in an alert.
void deliver_dialog_answer(rt::Runtime& runtime, rt::Handle dialog_requests, rt::Handle answer_event,
                           WaitingRuns& runs, core::Alerts& alerts);

}  // namespace engine

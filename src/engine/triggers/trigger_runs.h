// Starting button runs and firing triggers, in the least form the scheduler,
// the begin step and reset need until the trigger engine lands: a run is an
// `obj_active_button` instance holding its own copy of the event data, and
// system triggers match the buttons registered for an event name.
//
// Runs are referred to by their instance id everywhere (`ongoing_button`
// holds ids, never pointers), so a destroyed run is simply not found.
#pragma once

#include <string>
#include <vector>

#include "runtime/frame/instances.h"
#include "runtime/value.h"

namespace engine {

// Trigger type ids: positions in the trigger type list.
namespace trigger_type {
constexpr int kHotkey = 7;
constexpr int kTimer = 8;
constexpr int kSystem = 10;
constexpr int kTwitchHost = 14;
constexpr int kTriggerButton = 24;
constexpr int kTriggerButtonDelay = 25;
}  // namespace trigger_type

// One running button run.
class ObjActiveButton : public rt::Instance {
 public:
  // trigger_data: a map the run owns from now on, or kNoHandle.
  ObjActiveButton(rt::Value button_id, rt::Handle trigger_data, bool release, rt::Handle ongoing_button);

  const rt::Value& button_id() const { return button_id_; }
  rt::Handle trigger_data() const { return trigger_data_; }
  bool release() const { return release_; }
  std::string object_name() const override { return "obj_active_button"; }

 protected:
  void on_destroy() override;

 private:
  rt::Value button_id_;
  rt::Handle trigger_data_;
  bool release_;
  rt::Handle ongoing_button_;
};

// A run as it was started, kept for whoever wants to see what fired.
struct StartedRun {
  rt::Value button_id;
  rt::InstanceId run = 0;
  bool release = false;
  std::string event_json;  // the event map as JSON text; empty for none
};

// An event handed to scr_trigger_system.
struct FiredTrigger {
  int type = 0;
  std::string event_json;
};

class Triggers {
 public:
  explicit Triggers(rt::Runtime& runtime);
  ~Triggers();
  Triggers(const Triggers&) = delete;
  Triggers& operator=(const Triggers&) = delete;

  // `ongoing_button`: button id to the instance id of its run that may not
  // overlap. `button_queue_list`, `persistent_local` (maps) and
  // `stayinformed_list` (list of sockets). Reset replaces some of them.
  rt::Handle ongoing_button = rt::kNoHandle;
  rt::Handle button_queue_list = rt::kNoHandle;
  rt::Handle persistent_local = rt::kNoHandle;
  rt::Handle stayinformed_list = rt::kNoHandle;

  // `scr_trigger_button`: starts one run of the button with a deep copy of
  // the event map (kNoHandle or -1 for none). Wildcard captures are unused
  // until the trigger engine lands.
  void scr_trigger_button(const rt::Value& button_id, rt::Handle event_map, const rt::Value& wildcard, bool release);
  // `scr_trigger_system`: writes "trigger_type" (and "from_channel_id") into
  // the event's "trigger_data" map, then starts every button registered for
  // the type; for type 10 only those whose event name equals the event's
  // "type" without regard to case, current names compared through the
  // former names they stand for. The caller keeps the event map.
  void scr_trigger_system(int type, rt::Handle event_map, const rt::Value& channel_id);

  // Registers a button for a trigger type (and, for type 10, an event name).
  void add_trigger(int type, rt::Value button_id, std::string event_name = {});

  // Whether the button has a live run that may not overlap.
  bool run_going(const rt::Value& button_id) const;
  // Starts the run as a non-overlapping one (its id goes to ongoing_button).
  void mark_ongoing(const rt::Value& button_id, rt::InstanceId run);

  const std::vector<StartedRun>& started() const { return started_; }
  const std::vector<FiredTrigger>& fired() const { return fired_; }
  void clear_logs();

 private:
  struct Registered {
    int type;
    rt::Value button_id;
    std::string event_name;
  };

  rt::Runtime& runtime_;
  std::vector<Registered> registered_;
  std::vector<StartedRun> started_;
  std::vector<FiredTrigger> fired_;
};

}  // namespace engine

#include "app/run_services.h"

#include "app/subsystems.h"
#include "platform/desktop.h"
#include "platform/key_state.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/window_keys.h"
#include "runtime/runtime.h"

namespace app {

namespace {

// The notices go to the app clients once the network layer is there.
class StayInformedNotices final : public engine::RunNotices {
 public:
  explicit StayInformedNotices(net::Network& network) : network_(network) {}
  void button_run_notice(rt::Handle notice) override {
    if (network_.stay_informed) network_.stay_informed->button_run_notice(notice);
  }
  void button_modified(rt::Handle notice) override {
    if (network_.stay_informed) network_.stay_informed->button_modified(notice);
  }

 private:
  net::Network& network_;
};

// The queue is looked up at each use: start-up makes it anew, also when
// the runs were made before (as the test harness makes them).
class ProgramRunTimers final : public engine::RunTimers {
 public:
  explicit ProgramRunTimers(Subsystems& s) : s_(s) {}
  void trigger_button_later(const rt::Value& button_id, double due, const rt::Value& queueable) override {
    if (s_.timers) s_.timers->scr_add_priority_queue(core::TimerAction::DelayedTriggerButton, due, button_id, queueable);
  }

 private:
  Subsystems& s_;
};

class MainErrorContext final : public engine::ErrorContext {
 public:
  MainErrorContext(rt::Runtime& runtime, ObjMainVars& vars) : runtime_(runtime), vars_(vars) {}
  void walking(rt::InstanceId run) override {
    vars_.error_type = 0;
    if (runtime_.maps().exists(vars_.error_data)) runtime_.maps().set(vars_.error_data, "id", static_cast<double>(run));
  }
  void walk_ended() override { vars_.error_type = -1; }

 private:
  rt::Runtime& runtime_;
  ObjMainVars& vars_;
};

}  // namespace

struct RunAdapters {
  RunAdapters(rt::Runtime& runtime, Subsystems& s)
      : input(runtime), notices(s.network), timers(s), errors(runtime, s.obj_main) {}
  DesktopRunInput input;
  StayInformedNotices notices;
  ProgramRunTimers timers;
  MainErrorContext errors;
};

void RunAdaptersDeleter::operator()(RunAdapters* adapters) const { delete adapters; }

DesktopRunInput::DesktopRunInput(rt::Runtime& runtime) : runtime_(runtime) {}
DesktopRunInput::~DesktopRunInput() = default;

bool DesktopRunInput::key_down(int virtual_key) const {
  if (!keys_) keys_ = rt::open_key_state(runtime_.input());
  keys_->refresh();
  return keys_->key_down(virtual_key);
}

void DesktopRunInput::key_release(int virtual_key) { runtime_.desktop().key_release(virtual_key); }

void DesktopRunInput::mouse_release(int button) { runtime_.desktop().Mouse_Release(button); }

engine::RunServices run_services(rt::Runtime& runtime, core::CoreState& core, Subsystems& s) {
  if (!s.run_adapters) s.run_adapters.reset(new RunAdapters(runtime, s));
  return engine::RunServices{runtime, s.interface.alerts, core, s.run_adapters->input, s.run_adapters->notices,
                             s.run_adapters->timers, s.run_adapters->errors, s.decks, s.runs,
                             &s.settings.enhancedProtection};
}

}  // namespace app

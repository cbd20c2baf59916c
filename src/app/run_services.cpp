/*
 * Connects button runs to the rest of the program: small adapters implement the engine's
 * interfaces and pass each call on to the desktop, the timer queue, the network or an integration.
 * run_services makes the adapters once, keeps them in Subsystems and hands out a RunServices that
 * points into them. The adapters hold references to the runtime and to Subsystems, so they must
 * not be used after either is gone. Several look up their target at each call, because it may be
 * made or replaced later.
 */
#include "app/run_services.h"

#include <cstdio>
#include <vector>

#include "app/subsystems.h"
#include "integrations/obs/obs_for_runs.h"
#include "integrations/twitch/helix_calls.h"
#include "integrations/youtube/youtube_for_runs.h"
#include "integrations/twitch/twitch_chat_for_runs.h"
#include "net/app_server/bridge_for_runs.h"
#include "net/http/run_network.h"
#include "platform/desktop.h"
#include "platform/key_state.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/window_keys.h"
#include "runtime/runtime.h"
#include "runtime/side.h"
#include "runtime/system/open_url.h"

namespace app {

namespace {

// The notices go to the app clients once the network layer is there.
class StayInformedNotices final : public engine::RunNotices {
 public:
  explicit StayInformedNotices(net::Network& network) : network_(network) {}
  void button_run_notice(rt::Handle notice) override {
    // Checked at each call, since stay_informed may still be unset; the notice is then dropped.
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
  void trigger_button_later(const rt::Value& button_id, double due, const rt::Value& queueable,
                            rt::Side side) override {
    // With no queue the delayed press is dropped. Otherwise the side travels with the entry as its
    // last value, so it is still known when the timer falls due.
    if (s_.timers)
      s_.timers->scr_add_priority_queue(core::TimerAction::DelayedTriggerButton, due, button_id, queueable,
                                        rt::Value(rt::timer_side(side)));
  }

 private:
  Subsystems& s_;
};

// Marks in obj_main's variables which run is being walked: error_type is 0 during a walk and -1
// after it. The id in error_data is not cleared when the walk ends, so it counts only while
// error_type is 0.
class MainErrorContext final : public engine::ErrorContext {
 public:
  MainErrorContext(rt::Runtime& runtime, ObjMainVars& vars) : runtime_(runtime), vars_(vars) {}
  void walking(rt::InstanceId run) override {
    vars_.error_type = 0;
    // Map values hold numbers as doubles, hence the cast; without an error_data map only
    // error_type is set.
    if (runtime_.maps().exists(vars_.error_data)) runtime_.maps().set(vars_.error_data, "id", static_cast<double>(run));
  }
  void walk_ended() override { vars_.error_type = -1; }

 private:
  rt::Runtime& runtime_;
  ObjMainVars& vars_;
};

}  // namespace

// One adapter of each kind, held together so that they share one lifetime. The input adapter gets
// the desktop_keys pointer itself, so a key state it opens is stored in Subsystems.
struct RunAdapters {
  RunAdapters(rt::Runtime& runtime, core::CoreState& core, Subsystems& s)
      : input(runtime, s.desktop_keys),
        programs(runtime),
        notices(s.network),
        timers(s),
        errors(runtime, s.obj_main),
        network(runtime, s.network, core),
        obs(s.integrations),
        twitch_chat(s.integrations.twitch_chat, s.integrations.twitch_allow_whisper),
        twitch_api(s.integrations.helix, runtime, core, s.interface.alerts, s.integrations.twitch_connection),
        youtube_api(s.integrations.youtube, s.integrations.youtube_connection, s.integrations.youtube_users),
        bridge(s.network) {}
  DesktopRunInput input;
  DesktopRunPrograms programs;
  StayInformedNotices notices;
  ProgramRunTimers timers;
  MainErrorContext errors;
  net::NetworkForRuns network;
  integrations::obs::ObsForRuns obs;
  integrations::twitch::TwitchChatForRuns twitch_chat;
  integrations::twitch::HelixCalls twitch_api;
  integrations::youtube::YouTubeForRuns youtube_api;
  net::BridgeForRuns bridge;
};

// Defined here because RunAdapters is a complete type only in this file, and deleting it needs its
// destructor.
void RunAdaptersDeleter::operator()(RunAdapters* adapters) const { delete adapters; }

// Keeps a reference to the caller's unique_ptr, not the key state, so the pointer may still be
// empty now and must outlive this object.
DesktopRunInput::DesktopRunInput(rt::Runtime& runtime, std::unique_ptr<platform::KeyState>& keys)
    : runtime_(runtime), keys_(keys) {}
DesktopRunInput::~DesktopRunInput() = default;

bool DesktopRunInput::key_down(int virtual_key) const {
  // Opened on first use, by whichever of key_down and key_press comes first. This const method can
  // fill the pointer because the member is a reference.
  if (!keys_) keys_ = rt::open_key_state(runtime_.input());
  // Refreshed before each query, so the answer is not left over from an earlier call.
  keys_->refresh();
  return keys_->key_down(virtual_key);
}

void DesktopRunInput::key_press(int virtual_key, rt::Side side) {
  // Told first, so the key state knows the press for the run's when the
  // server tells of it.
  if (!keys_) keys_ = rt::open_key_state(runtime_.input());
  // The mark carries the side that pressed, which lets the key state tell this press from one made
  // by a person.
  keys_->expect_synthesized_press(virtual_key, rt::key_press_mark(side));
  runtime_.desktop().key_press(virtual_key);
}

void DesktopRunInput::key_release(int virtual_key) { runtime_.desktop().key_release(virtual_key); }

void DesktopRunInput::mouse_move(double x, double y) { runtime_.desktop().Mouse_Moveto(x, y); }

void DesktopRunInput::mouse_press(int button) { runtime_.desktop().Mouse_Press(button); }

void DesktopRunInput::mouse_release(int button) { runtime_.desktop().Mouse_Release(button); }

// What fails to start is the desktop's to report (on stderr), not the run's.
void DesktopRunPrograms::execute_program(const std::string& path, const std::string& folder) {
  (void)runtime_.desktop().ExecuteShell(path, folder, "open", "");
}

void DesktopRunPrograms::command_line(std::span<const engine::BoxPiece> command, const std::string& folder) {
  std::vector<platform::ShellPiece> pieces;
  pieces.reserve(command.size());
  // The inserted flag stays with each piece up to shell_script; joining the texts here would lose
  // which parts were inserted.
  for (const engine::BoxPiece& piece : command) pieces.push_back({piece.text, piece.inserted});
  (void)runtime_.desktop().CommandLine(platform::shell_script(pieces), folder);
}

void DesktopRunPrograms::open_url(const std::string& url) {
  std::string error;
  // A failure is only printed; the run gets no result and carries on.
  if (!rt::open_url(url, &error)) std::fprintf(stderr, "druvo: %s\n", error.c_str());
}

// Later calls reuse the adapters of the first one, which stay bound to the runtime, core and
// Subsystems given then, so pass the same objects each time. The result borrows everything it
// names and must not outlive the adapters.
engine::RunServices run_services(rt::Runtime& runtime, core::CoreState& core, Subsystems& s) {
  if (!s.run_adapters) s.run_adapters.reset(new RunAdapters(runtime, core, s));
  // The braces fill the members by position, so the order here must match RunServices. The
  // protection setting goes in by address, so a later change to it is seen through the same
  // services.
  engine::RunServices services{runtime,
                             s.interface.alerts,
                             core,
                             s.run_adapters->input,
                             s.run_adapters->programs,
                             s.run_adapters->notices,
                             s.run_adapters->timers,
                             s.run_adapters->errors,
                             s.decks,
                             s.runs,
                             &s.settings.enhancedProtection,
                             &s.run_adapters->network,
                             &s.run_adapters->obs,
                             &s.run_adapters->twitch_chat};
  services.twitch_api = &s.run_adapters->twitch_api;
  services.youtube_api = &s.run_adapters->youtube_api;
  services.bridge = &s.run_adapters->bridge;
  return services;
}

}  // namespace app

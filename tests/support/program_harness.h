// Runs the whole program headless for a test: a fresh temporary program
// folder (optionally filled from a fixture folder), a manual clock, and
// frames stepped one by one. Inspect files, state and the runtime between
// frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/subsystems.h"
#include "app/program.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"
#include "support/recording_services.h"

namespace app {
class ObjMain;
}

namespace test_support {

// Puts the recording forms of the triggers and the connections in
// place (start-up keeps them; it always makes the real HTTP and OBS).
void install_recorders(rt::Runtime& runtime, core::CoreState& core, app::Subsystems& subsystems);
// The recording forms, an OBS connector that connects nowhere, and over
// them the real stay-informed notices: the services for a test that runs
// program code without start-up.
void install_services(rt::Runtime& runtime, core::CoreState& core, app::Subsystems& subsystems);
// Makes the timer queue and the scheduler over the services in place.
void make_scheduler(rt::Runtime& runtime, core::CoreState& core, app::Subsystems& subsystems);

class ProgramHarness;

// Writes the program folder's settings.ini with the app server on, at a
// port free now; returns the port.
int app_server_on_a_free_port(const ProgramHarness& harness);

class ProgramHarness {
 public:
  // fixture: a folder under tests/fixtures whose contents are copied into the
  // program folder; empty for an empty program folder.
  explicit ProgramHarness(std::string_view fixture = {});
  // A second copy of the program in the same folder as `first` (which keeps
  // the folder); make it after the first and let it go before.
  struct SameFolder {};
  ProgramHarness(SameFolder, const ProgramHarness& first);
  ~ProgramHarness();
  ProgramHarness(const ProgramHarness&) = delete;
  ProgramHarness& operator=(const ProgramHarness&) = delete;

  // The program folder, ending with '/'.
  const std::string& home() const { return home_; }
  std::string path(std::string_view relative) const { return home_ + std::string(relative); }
  // Files in the program folder by relative path (folders made as needed).
  void write_file(std::string_view relative, std::string_view content) const;
  std::string read_file(std::string_view relative) const;  // empty when missing
  bool file_exists(std::string_view relative) const;

  // Makes the program and runs obj_main's create handler; false when the
  // program ended during start-up.
  bool start();
  // The same, with the program's state prepared first (as the socket layer
  // would set its hooks). The triggers and connections are the
  // recording forms; HTTP, OBS and YouTube are real (speak to a loopback peer).
  bool start_with(const std::function<void(app::Subsystems&)>& prepare);
  // Ends the program as the process would on a crash or kill: no frame, no
  // end-of-program handling.
  void abandon();

  // The scripted dialogs: answers pushed before start() answer the
  // questions of start-up. Valid until the program is gone.
  rt::ScriptedDialogBackend& dialogs() { return *dialogs_; }
  // Runs up to n frames and stops early when the program ends; returns how
  // many ran. Each frame moves the clock on by one frame period.
  int step_frames(int n);
  // A left click at (x, y) of the window as a user's would come: the move,
  // the press and the release each in a frame of their own, and two frames
  // after for what the click opened.
  void click(double x, double y);
  // Moves the manual clock on between frames.
  void advance_ms(std::int64_t ms) { clock_->advance_ms(ms); }

  rt::ManualClock& clock() { return *clock_; }
  app::Program& program();
  rt::Runtime& runtime() { return program().runtime(); }
  app::ObjMain& main();
  app::Subsystems& subsystems() { return program().subsystems(); }
  core::CoreState& core() { return program().core_state(); }
  // The deck services over this program's subsystems and clock.
  // The first deck of the loaded decks, made when there is none, switched
  // on: where a test puts the buttons it runs.
  rt::Handle first_deck_on();
  model::DeckServices deck_services() {
    return app::deck_services(runtime(), program().core_state(), subsystems());
  }
  // The recording services the program runs with.
  RecordingTriggers& triggers();
  RecordingConnections& connections();
  integrations::twitch::TwitchChat& twitch_chat();
  // The toasts shown so far.
  const std::vector<std::string>& alerts() { return subsystems().interface.alerts.alerts; }
  bool running() { return program().running(); }
  int exit_code() { return program().exit_code(); }

 private:
  std::string home_;
  bool owns_home_ = true;
  rt::ScriptedDialogBackend* dialogs_ = nullptr;  // owned by the program once started
  std::unique_ptr<rt::ScriptedDialogBackend> pending_dialogs_;
  rt::ManualClock* clock_ = nullptr;  // owned by the program once started
  std::unique_ptr<rt::ManualClock> pending_clock_;
  std::unique_ptr<app::Program> program_;
};

}  // namespace test_support

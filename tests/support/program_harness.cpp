#include "support/program_harness.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/obj_main.h"
#include "app/run_services.h"
#include "app/scheduler.h"
#include "app/startup.h"
#include "integrations/youtube/youtube_polling.h"
#include "net/http/http_requests.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/input.h"
#include "support/held_port.h"
#include "support/paths.h"

namespace test_support {

namespace fs = std::filesystem;

// The port is held only to learn its number and released before it is written down, so that the
// program can bind it. Port 50123 is written as "50123.000000". A settings.ini copied from a
// fixture is replaced whole.
int app_server_on_a_free_port(const ProgramHarness& harness) {
  HeldPort free;
  const int port = free.port();
  free.release();
  harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                         std::to_string(port) + ".000000\"\r\n");
  return port;
}

ProgramHarness::ProgramHarness(std::string_view fixture)
    : pending_dialogs_(std::make_unique<rt::ScriptedDialogBackend>()),
      pending_clock_(std::make_unique<rt::ManualClock>()) {
  // The plain pointers are taken now because start_with() moves the owners into the program;
  // dialogs() and clock() thus work both before and after the start.
  dialogs_ = pending_dialogs_.get();
  clock_ = pending_clock_.get();
  // mkdtemp writes the folder's real name over the six X's, so it needs a string it can change.
  std::string pattern = (fs::temp_directory_path() / "druvo-program-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary program folder");
  home_ = pattern + "/";
  if (!fixture.empty()) {
    const fs::path source = fs::path(fixture_dir()) / fixture;
    if (!fs::is_directory(source)) throw std::runtime_error("no fixture folder " + source.string());
    fs::copy(source, home_, fs::copy_options::recursive);
  }
}

// Only the folder is shared: this copy has its own clock and dialogs, so advancing one program's
// clock leaves the other's alone.
ProgramHarness::ProgramHarness(SameFolder, const ProgramHarness& first)
    : home_(first.home_),
      owns_home_(false),
      pending_dialogs_(std::make_unique<rt::ScriptedDialogBackend>()),
      pending_clock_(std::make_unique<rt::ManualClock>()) {
  dialogs_ = pending_dialogs_.get();
  clock_ = pending_clock_.get();
}

ProgramHarness::~ProgramHarness() {
  // The program goes first, while its folder still exists. The removal below reports failure
  // through an error code, since a destructor must not throw.
  program_.reset();
  if (!owns_home_) return;
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

void ProgramHarness::abandon() { program_.reset(); }

// Binary mode keeps "\r\n" as given. A file that cannot be opened leaves the stream failed, which
// the check at the end turns into an exception.
void ProgramHarness::write_file(std::string_view relative, std::string_view content) const {
  const fs::path file = path(relative);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A missing file and an empty one both give an empty string; file_exists() tells them apart.
std::string ProgramHarness::read_file(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ProgramHarness::file_exists(std::string_view relative) const { return fs::exists(path(relative)); }

void install_recorders(rt::Runtime& runtime, core::CoreState& core, app::Subsystems& s) {
  s.runs.triggers = std::make_unique<RecordingTriggers>(app::run_services(runtime, core, s));
  s.network.connections = std::make_unique<RecordingConnections>(runtime);
}

namespace {

// Without start-up there is no WebSocket client for the program's own
// connector; these worlds connect to no OBS.
class NoObsConnector final : public integrations::obs::ObsConnector {
 public:
  void scr_connect_obs(const rt::Value&) override {}
};

}  // namespace

// The recorders come first because the stay-informed notices are built over the connections they
// install.
void install_services(rt::Runtime& runtime, core::CoreState& core, app::Subsystems& s) {
  install_recorders(runtime, core, s);
  s.integrations.obs = std::make_unique<NoObsConnector>();
  s.network.stay_informed = std::make_unique<net::StayInformed>(runtime, *s.network.connections);
}

// Needs triggers, connections and an OBS connector already set, as they are dereferenced here. The
// timer queue is made anew, before the YouTube and PubSub services that take it; chat, HTTP,
// YouTube and PubSub are made only where a test has not supplied its own.
void make_scheduler(rt::Runtime& runtime, core::CoreState& core, app::Subsystems& s) {
  s.timers = std::make_unique<core::TimerQueue>(runtime, core.dev_log);
  if (!s.integrations.twitch_chat) app::make_twitch_chat(runtime, core, s);
  integrations::Integrations& in = s.integrations;
  if (!s.network.http) s.network.http = std::make_unique<net::RuntimeHttpRequests>(runtime.http());
  if (!in.youtube)
    in.youtube = std::make_unique<integrations::youtube::YouTubePolling>(integrations::youtube::YouTubeServices{
        runtime, core, s.interface.alerts, *s.timers, *s.network.http, s.network.http_demands, in.youtube_connection,
        in.total_youtube_quota_used, s.runs.global_variable, in.youtube_settings});
  if (!in.pubsub)
    in.pubsub = std::make_unique<integrations::twitch::PubSubConnection>(integrations::twitch::PubSubServices{
        runtime, core, s.interface.alerts, *s.timers, *s.network.connections, in.twitch_connection,
        s.runs.global_variable, in.any_pubsub_listen, s.settings.record_pubsub, in.pubsub_settings, {}});
  s.scheduler = std::make_unique<app::Scheduler>(
      runtime, app::SchedulerServices{*s.timers, *s.runs.triggers, *s.network.connections, *s.integrations.twitch_chat,
                                      *s.integrations.obs, *s.integrations.youtube, s.interface.alerts, core,
                                      s.runs.global_variable, *s.integrations.pubsub});
}

bool ProgramHarness::start() { return start_with({}); }

// The dialogs and recorders must be in place before start(), so start-up already meets them.
// `prepare` runs after the recorders and can therefore adjust them. When start-up returns false
// the program is still kept for inspection, and a second start throws.
bool ProgramHarness::start_with(const std::function<void(app::Subsystems&)>& prepare) {
  if (program_) throw std::logic_error("the program has already started");
  program_ = std::make_unique<app::Program>(app::ProgramOptions{home_}, std::move(pending_clock_));
  program_->runtime().dialogs().set_backend(std::move(pending_dialogs_));
  install_recorders(program_->runtime(), program_->core_state(), program_->subsystems());
  if (prepare) prepare(program_->subsystems());
  const bool started = program_->start();
  // A crash in a test must never start the test executable again.
  program_->subsystems().settings.autoRestart = 0;
  return started;
}

rt::Handle ProgramHarness::first_deck_on() {
  rt::MapStore& maps = runtime().maps();
  rt::ListStore& lists = runtime().lists();
  const rt::Handle main_json = subsystems().decks.main_json;
  // An empty list gets a new map, stored by its handle as a number; mark_map records that entry 0
  // is a map and not a plain number.
  if (lists.size(main_json) == 0) {
    lists.add(main_json, static_cast<double>(maps.create()));
    lists.mark_map(main_json, 0);
  }
  const rt::Handle deck = lists.get(main_json, 0).handle();
  maps.set(deck, "on", true);
  return deck;
}

int ProgramHarness::step_frames(int n) {
  rt::InstanceSystem& instances = runtime().instances();
  const std::int64_t before = instances.frame_count();
  for (int i = 0; i < n && program().step(); ++i) {
  }
  // Counted from the runtime's own frame counter, not from the loop, so the step that ends the
  // program counts only if its frame did.
  return static_cast<int>(instances.frame_count() - before);
}

// Fractions are cut off: 10.9 becomes 10. Press and release are injected in separate frames so
// that the program can see the button down; four frames are asked for in all.
void ProgramHarness::click(double x, double y) {
  rt::Input& input = runtime().input();
  input.inject_mouse_move(static_cast<int>(x), static_cast<int>(y));
  step_frames(1);
  input.inject_mouse_button(rt::MouseButton::Left, true);
  step_frames(1);
  input.inject_mouse_button(rt::MouseButton::Left, false);
  step_frames(2);
}

app::Program& ProgramHarness::program() {
  if (!program_) throw std::logic_error("start() the program first");
  return *program_;
}

// The cast is unchecked and holds because start_with() installed this type; a `prepare` that puts
// in another kind of triggers must not be combined with this accessor.
RecordingTriggers& ProgramHarness::triggers() {
  return static_cast<RecordingTriggers&>(*subsystems().runs.triggers);
}
RecordingConnections& ProgramHarness::connections() {
  return static_cast<RecordingConnections&>(*subsystems().network.connections);
}
integrations::twitch::TwitchChat& ProgramHarness::twitch_chat() { return *subsystems().integrations.twitch_chat; }

// Looked up afresh on each call, since the object may be absent even while the program exists.
app::ObjMain& ProgramHarness::main() {
  app::ObjMain* controller = program().main();
  if (!controller) throw std::logic_error("obj_main does not exist");
  return *controller;
}

}  // namespace test_support

// The program's part in an update, run in a forked child for the kill
// tests: at start it puts right what an earlier killed run left (as
// start-up does), then checks for updates on the given host and updates
// DRUVO Deck. 0 when the update went through, 1 when it failed.
#include "integrations/updates/update_kill_child.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "integrations/updates/updater.h"
#include "net/http/http_router.h"
#include "integrations/updates/release_host.h"
#include "integrations/updates/update_replies.h"
#include "net/network.h"
#include "platform/launcher.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace {

class StderrAlerts final : public core::Alerts {
 public:
  // A string_view need not end in a zero, so its length is passed as the precision.
  void scr_alert(std::string_view text) override { std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data()); }
};

// Keeps the window the updater opens for the main loop to watch; patch notes are dropped.
class Windows final : public integrations::updates::UpdateWindowHost {
 public:
  void update_window_opened(integrations::updates::CheckVersion& window) override { opened = &window; }
  void show_patch_notes(const std::string&) override {}
  // Null until both manifests have arrived and the window is open.
  integrations::updates::CheckVersion* opened = nullptr;
};

class ReplyEvent : public rt::Instance {
 public:
  // Used without a null check, so it must be set before the first frame runs.
  net::HttpReplyRouter* router = nullptr;

 protected:
  void on_async_http(rt::Handle event_map) override { router->route(event_map); }
};

}  // namespace

namespace update_tests {

int run_update_child(const std::string& folder, const std::string& address) {
  rt::Runtime runtime;
  // Nothing advances this clock; the time limit below is measured on the steady clock instead.
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
  runtime.files().set_program_directory(folder + "/");
  // Needs the program directory set above, and runs before the updater exists so that the update
  // starts from a repaired folder.
  integrations::updates::recover_interrupted_install(runtime);

  core::CoreState core;
  core.kv_lan_default = core::src_lan_default();
  StderrAlerts alerts;
  net::Network network;
  network.http_demands = runtime.maps().create();
  const rt::Handle global_variable = runtime.maps().create();
  runtime.maps().set(global_variable, "Architecture", "x64");
  std::string bridge_path;
  double check_version_startup = 0;
  bool record_http = false;
  double error_type = -1;
  platform::Launcher launcher;
  Windows windows;
  const double file_limit_mb = integrations::updates::kDefaultFileLimitMb;
  // Declared after the objects it is built from, and so destroyed before them.
  integrations::updates::Updater updater({runtime, core, alerts, network.http_demands, address, file_limit_mb,
                                          global_variable, bridge_path, check_version_startup, launcher, {}, nullptr,
                                          {}},
                                         &windows);
  net::HttpReplyRouter router(
      {runtime, alerts, core, network.http_demands, record_http, global_variable, error_type});
  integrations::updates::route_update_replies(router, updater);
  runtime.instances().create<ReplyEvent>().router = &router;

  const std::int64_t id = integrations::updates::update_get(runtime, integrations::updates::update_base(address) + "latest/update.txt");
  // The demand is stored under the request's id, which is how the router finds what a reply is
  // for. It is in place before the first frame runs.
  const rt::Handle demand = runtime.maps().create();
  runtime.maps().set(demand, "type", "Get Version");
  runtime.maps().set_map(network.http_demands, static_cast<double>(id), demand);

  // Bounds the whole run, so that a host that stops answering cannot keep the child alive.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool started = false;
  while (std::chrono::steady_clock::now() < deadline) {
    runtime.instances().run_frame();
    if (!windows.opened) {
      // The demand was stored before the loop, so an empty map without a window means that the
      // replies were dealt with and led nowhere.
      if (runtime.maps().size(network.http_demands) == 0) return 1;  // the check failed
      continue;
    }
    if (!started) {
      // Started once only: the loop comes by here again on each later frame, while the update is
      // running.
      integrations::updates::start_update(*windows.opened, updater.services(), integrations::updates::kProductDeck);
      started = true;
    }
    // An idle window counts as finished, which holds only because the update was started above
    // first. The failure text then tells success from failure.
    if (windows.opened->update_on == -1) return windows.opened->failure.empty() ? 0 : 1;
  }
  // Reached only when the time ran out, which counts as a failed update.
  return 1;
}

}  // namespace update_tests

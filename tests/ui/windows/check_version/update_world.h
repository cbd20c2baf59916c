// The update window over the ui bench: a program folder of its own, the
// English texts, scripted dialogs, the updater with the interface's window
// host, an instance standing for obj_main, and the reply router behind an
// asynchronous HTTP event, so that a release host on loopback can serve a
// whole update.
//
//   UpdateWorld world;                        // 700 x 300: the body at (20, 40)
//   world.install_deck("1.23");               // druvo deck/data.win
//   world.open(stable_json, latest_json);     // as the router opens it
//   world.step(2);                            // it hears from now on
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "integrations/updates/update_state.h"
#include "integrations/updates/updater.h"
#include "net/http/http_requests.h"
#include "net/http/http_router.h"
#include "integrations/updates/update_replies.h"
#include "net/network.h"
#include "platform/launcher.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "ui/frame/window.h"
#include "ui/text_box/text_input.h"
#include "ui/window_world.h"
#include "ui/widgets/alert.h"
#include "ui/windows/check_version/check_version.h"
#include "ui/windows/patch_notes/patch_notes.h"

namespace update_window_test {

namespace updates = integrations::updates;

// obj_main as far as the update window goes: its input flag, given back by
// its alarm 11, and its asynchronous HTTP event, which hands replies to the
// router.
class MainStandIn final : public rt::Instance {
 public:
  double allow_click = 1;
  net::HttpReplyRouter* router = nullptr;

 protected:
  void on_alarm(int index) override {
    if (index == ui::frame::kInputAlarm) allow_click = 1;
  }
  void on_async_http(rt::Handle event_map) override {
    if (router) router->route(event_map);
  }
};

class UpdateWorld {
 public:
  static constexpr int kWidth = 700, kHeight = 300;
  // The body's corner at that size.
  static constexpr int kX = 20, kY = 40;

  // `fake_patch_notes`: "View Patch Notes" only counts its requests; else
  // the notes are asked of the release host as the program asks.
  explicit UpdateWorld(bool fake_patch_notes = true) : world(kWidth, kHeight) {
    folder = std::filesystem::temp_directory_path() /
             ("druvo-updwin-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    world.runtime().files().set_program_directory(folder.string() + "/");
    core.kv_lan_default = core::src_lan_default();
    core.real_directory = folder.string() + "/";
    ui_test::hand_texts(world.context(), core);
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = backend.get();
    world.runtime().dialogs().set_backend(std::move(backend));
    rt::MapStore& maps = world.runtime().maps();
    network.http = std::make_unique<net::RuntimeHttpRequests>(world.runtime().http());
    network.http_demands = maps.create();
    global_variable = maps.create();
    maps.set(global_variable, "Architecture", "x64");
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    main = &world.instances().create<MainStandIn>();

    ui::check_version::HostHooks hooks;
    hooks.updater = [this] { return updater.get(); };
    hooks.obj_main = [this]() -> rt::Instance* { return main; };
    hooks.main_allow_click = &main->allow_click;
    if (fake_patch_notes) {
      hooks.services.request_patch_notes = [this]() -> core::Result<std::int64_t> {
        ++patch_note_requests;
        return std::int64_t{91};
      };
      hooks.services.patch_notes_awaited = [](std::int64_t) { return true; };
    }
    host = ui::check_version::make_window_host(world.context(), std::move(hooks));
    updater = std::make_unique<updates::Updater>(
        updates::UpdateServices{world.runtime(), core, alerts, network.http_demands, update_address, file_limit_mb,
                                global_variable, bridge_path, checkVersionStartup, launcher, {}, nullptr, {}},
        host.get());
    router = std::make_unique<net::HttpReplyRouter>(net::HttpRouterServices{
        world.runtime(), alerts, core, network.http_demands, record_http, global_variable, error_type});
    integrations::updates::route_update_replies(*router, *updater);
    main->router = router.get();
    world.step();  // the application window's size reaches the Context
  }
  ~UpdateWorld() {
    world.instances().each<ui::check_version::ObjCheckVersion>([](auto& window) { window.destroy(); });
    world.step();
    std::filesystem::remove_all(folder);
  }

  void write(const std::string& relative, const std::string& content) {
    const std::filesystem::path file = folder / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  std::string read(const std::string& relative) {
    std::ifstream in(folder / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The two manifests as the router hands them over.
  void open(const std::string& stable_json, const std::string& latest_json) {
    const rt::Handle stable = rt::json::decode(world.runtime(), stable_json);
    const rt::Handle latest = rt::json::decode(world.runtime(), latest_json);
    updater->open_update_window(stable, latest);
  }
  ui::check_version::ObjCheckVersion* window() {
    return world.instances().first<ui::check_version::ObjCheckVersion>();
  }
  updates::CheckVersion& record() { return *updater->windows().front(); }
  bool open_now() { return window() != nullptr; }

  // Presses at a place of the body.
  void click_body(int dx, int dy) { world.click(kX + dx, kY + dy); }

  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const rt::DrawCall& call : world.draw_log())
      if (call.call == "text") out.push_back(call.text);
    return out;
  }
  bool drawn(const std::string& text) {
    for (const std::string& t : texts())
      if (t == text) return true;
    return false;
  }

  // Frames until the condition holds, the release host answering in real time.
  bool frames_until(const std::function<bool()>& done, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      world.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  ui_test::UiWorld world;
  std::filesystem::path folder;
  core::CoreState core;
  ui::AlertState alerts;
  rt::ScriptedDialogBackend* dialogs = nullptr;
  net::Network network;
  rt::Handle global_variable = rt::kNoHandle;
  std::string update_address = "http://127.0.0.1:9/";
  double file_limit_mb = updates::kDefaultFileLimitMb;
  std::string bridge_path;
  double checkVersionStartup = 0;
  platform::Launcher launcher;
  bool record_http = false;
  double error_type = -1;
  MainStandIn* main = nullptr;
  int patch_note_requests = 0;
  std::unique_ptr<updates::UpdateWindowHost> host;
  std::unique_ptr<updates::Updater> updater;
  std::unique_ptr<net::HttpReplyRouter> router;
};

}  // namespace update_window_test

// The updater in a temporary program folder, talking to the fake release
// host over loopback through the runtime's HTTP and the reply router. Frames
// run on a manual clock; the host answers in real time, so waits have a
// wall-clock limit.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "core/core_state.h"
#include "core/hashing/scramble.h"
#include "core/texts/texts.h"
#include "core/version.h"
#include "integrations/updates/update_manifest.h"
#include "integrations/updates/updater.h"
#include "net/http/http_router.h"
#include "integrations/updates/release_host.h"
#include "integrations/updates/update_replies.h"
#include "net/network.h"
#include "peers/update_host_peer.h"
#include "platform/launcher.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace update_tests {

namespace fs = std::filesystem;
using integrations::updates::CheckVersion;

inline std::string sha1_of(const std::string& bytes) { return rt::BufferStore::sha1_bytes(bytes); }

// A missing file gives an empty string, just like an empty one; callers that need to tell them
// apart must check for existence.
inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates the missing folders and replaces an existing file. The temporary stream closes at the
// end of its statement, so the bytes are written out when the function returns.
inline void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// One release: its versions and files (path as listed -> bytes).
struct Release {
  // The running program's own version, so that an unchanged release offers no new DRUVO Core.
  std::string core = std::string(core::kProgramVersion);
  std::string druvodeck = "1.20";
  std::string bridge = "2.10";
  bool beta = false;
  std::map<std::string, std::string> files;
  bool no_table = false;  // no file table for this machine

  // The file table is itself JSON but travels as a string inside the manifest, so its quotes are
  // escaped: {"a":"12"} goes out as "{\"a\":\"12\"}". Nothing else is escaped, so the listed paths
  // must not contain quotes, backslashes or control characters.
  std::string manifest() const {
    std::string table = "{";
    for (const auto& [path, bytes] : files) {
      // A size above 1 means that an entry already follows the opening brace.
      if (table.size() > 1) table += ",";
      table += "\"" + path + "\":\"" + sha1_of(bytes) + "\"";
    }
    table += "}";
    std::string escaped;
    for (const char c : table) {
      if (c == '"') escaped += '\\';
      escaped += c;
    }
    // The key "x64" is the architecture that UpdateWorld puts into global_variable. With no_table
    // the key is left out altogether rather than written with an empty table.
    return R"({"core":")" + core + R"(","druvodeck":")" + druvodeck + R"(","bridge":")" + bridge +
           R"(","beta":)" + (beta ? "true" : "false") + R"(,"stable":"s")" + (no_table ? std::string() : R"(,"x64":")" + escaped + "\"") + "}";
  }
};

// Keeps pointers to the windows, not copies, so a test sees what the updater changes in them
// later.
class RecordingHost final : public integrations::updates::UpdateWindowHost {
 public:
  void update_window_opened(CheckVersion& window) override { opened.push_back(&window); }
  void show_patch_notes(const std::string& text) override { notes.push_back(text); }
  void patch_notes_failed(const std::string& reason) override { failures.push_back(reason); }
  std::vector<CheckVersion*> opened;
  std::vector<std::string> notes;
  std::vector<std::string> failures;
};

// Starts no process: it notes the arguments and the working folder and reports success.
class RecordingLauncher final : public platform::Launcher {
 public:
  platform::StartResult start(const std::vector<std::string>& argv, const std::string& working_dir) override {
    started.push_back(argv);
    folders.push_back(working_dir);
    return {true, ""};
  }
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> folders;
};

// obj_main's asynchronous HTTP event. It also notes the most bytes any
// download had taken, as its progress reports told them.
class ReplyEvent : public rt::Instance {
 public:
  // Null until make_updater sets it; until then replies are counted but not routed.
  net::HttpReplyRouter* router = nullptr;
  double most_downloaded = 0;

 protected:
  void on_async_http(rt::Handle event_map) override {
    // A record need not carry a size, so only a number is taken into the maximum.
    const rt::Value taken = runtime().maps().find(event_map, rt::http_key::kSizeDownloaded);
    if (taken.is_number()) most_downloaded = std::max(most_downloaded, taken.real());
    if (router) router->route(event_map);
  }
};

// The constructor prepares the runtime, the folder and the updater, so a test can begin by
// publishing or installing releases. Replies travel from the host through the runtime to
// ReplyEvent, then to the router and on to the updater, and they move only while frames run.
class UpdateWorld : public ::testing::Test {
 protected:
  UpdateWorld() {
    auto manual = std::make_unique<rt::ManualClock>();
    // The runtime takes over the clock, so a plain pointer is kept for advancing it; the scripted
    // dialogs below are handled the same way.
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = scripted.get();
    runtime.dialogs().set_backend(std::move(scripted));
    core.kv_lan_default = core::src_lan_default();
    // The process id and the test's name keep tests that run side by side out of each other's
    // folders.
    folder = fs::temp_directory_path() / ("druvo-update-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    runtime.files().set_program_directory(folder.string() + "/");
    // These maps must exist before make_updater, which passes their handles on.
    network.http_demands = runtime.maps().create();
    global_variable = runtime.maps().create();
    runtime.maps().set(global_variable, "Architecture", "x64");
    reply_event = &runtime.instances().create<ReplyEvent>();
    update_address = host.url();
    make_updater();
  }
  ~UpdateWorld() override {
    updater.reset();
    std::error_code ignored;
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    fs::remove_all(folder, ignored);
  }

  // Can be called again after a test has changed the address or the limits. The router is rebuilt
  // as well, since its handlers are bound to the updater they were registered with.
  void make_updater() {
    integrations::updates::UpdateServices services{runtime, core, alerts, network.http_demands, update_address,
                                                   file_limit_mb, global_variable, bridge_path, checkVersionStartup,
                                                   launcher, restart_argv, nullptr, [this] { ++ended; }};
    updater = std::make_unique<integrations::updates::Updater>(std::move(services), &windows);
    router = std::make_unique<net::HttpReplyRouter>(
        net::HttpRouterServices{runtime, alerts, core, network.http_demands, record_http, global_variable, error_type});
    integrations::updates::route_update_replies(*router, *updater);
    reply_event->router = router.get();
  }

  void frame() {
    // Each frame is worth 16 ms to the runtime, however long it really takes.
    clock->advance_ms(16);
    runtime.instances().run_frame();
  }
  // The condition is tested before each frame, so one that already holds runs none.
  bool frames_until(const std::function<bool()>& done, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      frame();
      // Leaves the host, which answers in real time, a moment between the frames.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // The last frame may have met the condition just as the time ran out, so it is tested once
    // more.
    return done();
  }

  void publish(const std::string& folder_name, const Release& release) {
    host.set_manifest(folder_name, release.manifest());
    for (const auto& [path, bytes] : release.files) {
      std::string remote = path;
      if (const auto star = remote.find("*/"); star != std::string::npos) remote.replace(star, 2, "x64/");
      host.set_file(folder_name, remote, bytes);
    }
  }
  // Installs a release's files as if it were the installed version.
  void install_locally(const Release& release) {
    for (const auto& [path, bytes] : release.files) write_bytes(folder / integrations::updates::local_path(path), bytes);
  }

  // An update check as start-up starts it; the window it opens.
  CheckVersion* check_for_updates() {
    // Earlier windows stay in the list, so a new one shows only as growth over this count.
    const std::size_t before = windows.opened.size();
    const std::int64_t id = integrations::updates::update_get(runtime, integrations::updates::update_base(update_address) + "latest/update.txt");
    EXPECT_NE(id, 0);
    // Stored under the request's id before a frame runs, so the router can tell what the reply is
    // for.
    const rt::Handle demand = runtime.maps().create();
    runtime.maps().set(demand, "type", "Get Version");
    runtime.maps().set_map(network.http_demands, static_cast<double>(id), demand);
    // The caller gets null when no window opened in time, for instance after a broken manifest.
    if (!frames_until([&] { return windows.opened.size() > before; })) return nullptr;
    return windows.opened.back();
  }
  // An update must have been started before this is called; a window that is still idle would
  // return at once.
  bool until_idle(CheckVersion& window, int seconds = 10) {
    return frames_until([&] { return window.update_on == -1; }, seconds);
  }
  std::string file_text(const std::string& local) { return read_bytes(folder / local); }
  // Looks for part of the text in all the alerts recorded since a test last cleared them.
  bool alerted(const std::string& part) {
    for (const std::string& text : alerts.texts)
      if (text.find(part) != std::string::npos) return true;
    return false;
  }

  // Open to the cases' tables.
 public:
  // Declared first and so destroyed last, after the host, the router and the updater that work
  // with it.
  rt::Runtime runtime;
  rt::ManualClock* clock = nullptr;
  rt::ScriptedDialogBackend* dialogs = nullptr;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  fs::path folder;
  net::Network network;
  rt::Handle global_variable = rt::kNoHandle;
  bool record_http = false;
  double error_type = -1;
  std::string update_address;
  double file_limit_mb = integrations::updates::kDefaultFileLimitMb;
  std::string bridge_path;
  double checkVersionStartup = 0;
  RecordingLauncher launcher;
  std::vector<std::string> restart_argv = {"/opt/druvo/DRUVO Core.exe", "--home", "/somewhere"};
  // Counts how often the updater asked the program to end; here the request only raises this
  // number.
  int ended = 0;
  RecordingHost windows;
  test_peers::UpdateHostPeer host{[this](const std::string& text) {
    return core::scr_hide_update(runtime.buffers(), text, true);
  }};
  ReplyEvent* reply_event = nullptr;
  std::unique_ptr<net::HttpReplyRouter> router;
  // Declared last and so destroyed before the objects it was built from.
  std::unique_ptr<integrations::updates::Updater> updater;
};

}  // namespace update_tests

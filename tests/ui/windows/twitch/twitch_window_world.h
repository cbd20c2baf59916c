// A WindowWorld for the Twitch window: a program folder, the linking face over
// a real page server on a free loopback port, the account store, and the
// chat and PubSub hooks recorded; requests are recorded, never sent.
//
//   TwitchWindowWorld world;
//   world.add_account("1001", "Ann", "Partner", 20);  // 20 days left
//   auto& window = world.open();                     // listening from now on
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "integrations/twitch/helix.h"
#include "integrations/twitch/helix_calls.h"
#include "integrations/twitch/twitch_accounts.h"
#include "integrations/twitch/twitch_linking.h"
#include "net/http/http_requests.h"
#include "net/oauth/oauth_pages.h"
#include "net/sockets/connections.h"
#include "platform/launcher.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "ui/window_world.h"
#include "ui/windows/twitch/twitch_window.h"

namespace ui_test {

// The program folder of one test.
class TwitchFolder {
 public:
  // The path ends in a slash so that write and read can append a relative name directly. If the
  // folder can't be made, path_ stays empty, and the destructor then removes nothing.
  TwitchFolder() {
    // mkdtemp overwrites the six X characters in this buffer with the name it picked, so the
    // pattern has to be a writable string that belongs to this scope.
    std::string pattern = (std::filesystem::temp_directory_path() / "druvo-twitch-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor, which would
  // end the whole test run.
  ~TwitchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would hold the same path, and whichever object died first would delete the folder under
  // the other.
  TwitchFolder(const TwitchFolder&) = delete;
  TwitchFolder& operator=(const TwitchFolder&) = delete;
  const std::string& path() const { return path_; }
  // Replaces a file that is already there but makes no subfolders. The stream is a temporary, so
  // it is flushed and closed when the statement ends, and a read right after it sees the content.
  void write(const std::string& relative, const std::string& content) const {
    std::ofstream(path_ + relative, std::ios::binary) << content;
  }
  // A file that can't be opened reads as an empty string, so this alone can't tell a missing file
  // from an empty one.
  std::string read(const std::string& relative) const {
    std::ifstream in(path_ + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

class TwitchAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

class TwitchHttp final : public net::HttpRequests {
 public:
  // The headers are dropped. The returned id counts from 1, so the request with id 3 is found at
  // sent[2].
  std::int64_t request(const std::string& method, const std::string& url, net::HttpHeaders,
                       const std::string& body) override {
    // An entry is method, space, address, and the body follows after another space only when there
    // is one. A request without a body therefore has no trailing space to match.
    sent.push_back(method + " " + url + (body.empty() ? "" : " " + body));
    return static_cast<std::int64_t>(sent.size());
  }
  std::vector<std::string> sent;
};

class TwitchLauncher final : public platform::Launcher {
 public:
  // Reports success for every target, so the code under test goes on as if the page had opened.
  platform::StartResult open(const std::string& target) override {
    opened.push_back(target);
    return {true, ""};
  }
  std::vector<std::string> opened;
};

// A checkerboard under everything, so that what is transparent shows.
class Checkerboard final : public rt::Instance {
 protected:
  void on_draw() override {
    rt::Display& d = runtime().display();
    for (int y = 0; y < 720; y += 16)
      for (int x = 0; x < 800; x += 16) {
        // Neighbouring squares differ in the parity of their column and row: at (0, 0) the sum is
        // 0 and picks the second colour, at (16, 0) it is 16 / 16 = 1 and picks the first.
        d.set_colour(((x + y) / 16) % 2 ? 0x9999FF : 0x99FF99);
        d.draw_rectangle(x, y, x + 16, y + 16, false);
      }
  }
};

class TwitchWindowWorld : public WindowWorld {
 public:
  // The members are already built when this body runs, so the folder exists before the runtime is
  // pointed at it. The three maps must be made here, before accounts() can hand out their handles
  // for a window or an account.
  explicit TwitchWindowWorld(bool checkerboard = false) : WindowWorld(760, 700) {
    runtime().files().set_program_directory(folder.path());
    core.kv_lan_default = core::src_lan_default();
    // The expiry lines show dates: one day for every run.
    core.date_time.set_fixed_now(1767225600);
    auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
    // The raw pointer is taken before the move because the unique_ptr is empty afterwards; the
    // launcher below is handled the same way.
    dialogs = scripted.get();
    runtime().dialogs().set_backend(std::move(scripted));
    context().texts = [this](std::string_view section, std::string_view key) {
      return core::src_lan_message(core, section, key);
    };
    context().set_alerts(alerts);
    auto recording = std::make_unique<TwitchLauncher>();
    launcher = recording.get();
    context().set_launcher(std::move(recording));
    if (checkerboard) instances().create<Checkerboard>().set_depth(100);
    rt::MapStore& maps = runtime().maps();
    http_demands = maps.create();
    twitch_connection = maps.create();
    global_variable = maps.create();
    step();
  }
  // The base class is destroyed after this body, so the runtime's map store can still be used
  // here.
  ~TwitchWindowWorld() {
    rt::MapStore& maps = runtime().maps();
    maps.destroy(http_demands);
    maps.destroy(twitch_connection);
    maps.destroy(global_variable);
  }

  integrations::twitch::TwitchAccountServices accounts() {
    return {runtime(), core, alerts, twitch_connection, global_variable, any_pubsub_listen};
  }
  // A linked account whose token expires `days_left` days from now.
  rt::Handle add_account(const std::string& user_id, const std::string& name, const std::string& type,
                         double days_left, const std::string& picture = "") {
    // The call makes the account's map, and the fields below are then set on it directly, in place
    // of a real sign-in.
    const rt::Handle account = integrations::twitch::add_twitch_account(accounts(), user_id);
    rt::MapStore& maps = runtime().maps();
    maps.set(account, "display_name", name);
    maps.set(account, "login", name);
    maps.set(account, "broadcaster_type", type);
    maps.set(account, "token", "token-of-" + user_id);
    maps.set(account, "profile_image_url", picture);
    // The clock counts in days, so days_left is added as it is: 20 is twenty days ahead, 0.5 is
    // twelve hours, and a negative number gives a token that has already expired.
    maps.set(account, "expire", core.date_time.now() + days_left);
    return account;
  }
  // A picture of four coloured quarters, by the name "quarters".
  double picture(const std::string& address) {
    // -1 stands for no picture; the delete hook in services() skips negative handles for the same
    // reason.
    if (address != "quarters") return -1;
    rt::Image image;
    image.width = 40;
    image.height = 20;
    // Pixels are appended row by row, 800 in all. Red changes at x = 20 and green at y = 10, so
    // the top left quarter is (230, 200, 90) and the bottom right is (30, 60, 90).
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x)
        image.pixels.push_back(rt::pack_rgba(x < 20 ? 230 : 30, y < 10 ? 200 : 60, 90, 255));
    return static_cast<double>(display().sprite_create(image));
  }

  // The hooks capture this world and read its flags when they are called, so a test can change
  // chat_open or pubsub_open after the window is open. The world must outlive any use of them.
  ui::twitch::TwitchWindowServices services() {
    return {core,
            linking,
            accounts(),
            0,
            [this] { return chat_open; },
            [this] { hooks.push_back("connect"); },
            [this] { hooks.push_back("disconnect"); },
            [this] {
              // Without a connection this returns false and records nothing. Otherwise it lowers
              // the flag itself, so a second call in a row returns false.
              if (!pubsub_open) return false;
              // As closing the connection tells the user.
              alerts.scr_alert("Disconnected from Twitch Pubsub.");
              hooks.push_back("restart pubsub");
              pubsub_open = false;
              return true;
            },
            auto_connect,
            [this](const std::string& address) { return picture(address); },
            [this](double picture) {
              if (picture >= 0) display().sprite_delete(static_cast<rt::Handle>(picture));
            },
            {reward_windows, calls}};
  }
  // Has to come before click_at, which reads the window pointer set here.
  ui::twitch::ObjTwitch& open() {
    window = ui::twitch::open_twitch_window(opener->opener(), context(), services());
    step(2);
    return *window;
  }
  // The offsets are from the window's own position, so a test doesn't depend on where the window
  // opens. The sum is cut to a whole pixel.
  void click_at(double dx, double dy) { click(static_cast<int>(window->x + dx), static_cast<int>(window->y + dy)); }
  // Two lookups: the user id gives the handle of the account's map, and that map holds the flag.
  bool is_chat_account(const std::string& user_id) {
    rt::MapStore& maps = runtime().maps();
    return maps.find(maps.find(twitch_connection, user_id).handle(), "default_chat").truthy();
  }

  // Declared first, so it is destroyed after the other members and the folder stays on disk until
  // they are gone.
  TwitchFolder folder;
  core::CoreState core;
  TwitchAlerts alerts;
  TwitchLauncher* launcher = nullptr;  // owned by the Context
  rt::ScriptedDialogBackend* dialogs = nullptr;
  ui::twitch::ObjTwitch* window = nullptr;
  rt::Handle http_demands = rt::kNoHandle;
  rt::Handle twitch_connection = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  bool any_pubsub_listen = false;
  bool chat_open = false;
  bool pubsub_open = false;
  double auto_connect = 0;
  // What the window asked for, in call order: "connect", "disconnect" or "restart pubsub".
  std::vector<std::string> hooks;
  std::vector<std::string> tokens;
  core::TimerQueue timers{runtime(), core.dev_log};
  net::ConnectionRecords connections{runtime()};
  // The callback uses linking, which is declared further down because it needs pages itself. It
  // must therefore not run before the world is fully built.
  net::OauthPages pages{{runtime(), core, alerts, timers, connections},
                        [this](const std::string& token) { linking.receive_token(token); }};
  TwitchHttp http;
  std::string client_id = "qm4kd7rtz2pw9hnvc61jyfaub3es0g";
  integrations::twitch::HelixSettings settings;
  double page_port = 0;
  integrations::twitch::TwitchLinking linking{
      {accounts(), http, http_demands, client_id, settings, pages, page_port}};
  integrations::twitch::RewardWindows reward_windows;
  std::unique_ptr<integrations::twitch::Helix> helix;
  std::shared_ptr<integrations::twitch::HelixCalls> calls;
};

}  // namespace ui_test

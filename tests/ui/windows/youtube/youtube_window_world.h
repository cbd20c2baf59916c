// The YouTube window over the ui bench and the fake YouTube and token
// service: the accounts, the recent chat and the requests are the
// integration's own, speaking to the fake on loopback; the window opens
// over an opener double that stands for the main window.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "net/http/http_requests.h"
#include "peers/loopback_peers.h"
#include "peers/youtube_peer.h"
#include "platform/launcher.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/graphics/image.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/menus/popup_menu.h"
#include "ui/menus/menu_world.h"
#include "ui/window_world.h"
#include "ui/windows/youtube/youtube_window.h"

namespace youtube_window_test {

class Toasts final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

class Launches final : public platform::Launcher {
 public:
  platform::StartResult open(const std::string& target) override {
    opened.push_back(target);
    return {true, {}};
  }
  std::vector<std::string> opened;
};

// A picture of side x side pixels in one colour with a lighter corner, as PNG bytes.
inline std::string png_picture(int side, std::uint32_t rgba) {
  rt::Image image;
  image.width = image.height = side;
  image.pixels.assign(static_cast<std::size_t>(side * side), rgba);
  for (int y = 0; y < side / 3; ++y)
    for (int x = 0; x < side / 3; ++x) image.pixels[static_cast<std::size_t>(y * side + x)] = 0xFFFFFFFFu;
  std::vector<std::uint8_t> bytes;
  rt::encode_png(image, bytes, nullptr);
  return std::string(bytes.begin(), bytes.end());
}

// Serves the pictures the test names; 404 for any other path.
class PictureHost {
 public:
  PictureHost()
      : http_([](const test_peers::PeerRequest& request) {
          const std::string path = request.target.substr(0, request.target.find('?'));
          if (path.rfind("/face", 0) == 0) return test_peers::PeerReply{200, {{"Content-Type", "image/png"}}, face(path)};
          return test_peers::PeerReply{404, {}, "no such picture"};
        }) {}
  std::string url(const std::string& path) const { return http_.url(path); }
  std::size_t requests() const { return http_.requests().size(); }

 private:
  // The colour comes from the path's length, so each name has its own.
  static std::string face(const std::string& path) {
    static const std::uint32_t kColours[] = {0xFF3366CCu, 0xFF33AA33u, 0xFFCC6633u, 0xFF9933CCu};
    return png_picture(path.find("channel") != std::string::npos ? 96 : 20, kColours[path.size() % 4]);
  }
  test_peers::HttpPeer http_;
};

class YouTubeWindowWorld {
 public:
  static constexpr int kWidth = 1166, kHeight = 924;
  // The body of the window, centred.
  static constexpr int kX = 183, kY = 162;

  YouTubeWindowWorld() {
    rt::Runtime& runtime = world.runtime();
    std::string pattern = (std::filesystem::temp_directory_path() / "druvo-yt-XXXXXX").string();
    folder = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    std::filesystem::create_directories(folder + "json");
    runtime.files().set_program_directory(folder);
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = backend.get();
    runtime.dialogs().set_backend(std::move(backend));
    core.kv_lan_default = core::src_lan_default();
    world.context().texts = [this](std::string_view section, std::string_view key) {
      return core::src_lan_message(core, section, key);
    };
    world.context().set_alerts(toasts);
    auto made = std::make_unique<Launches>();
    launches = made.get();
    world.context().set_launcher(std::move(made));
    // The main controller keeps the shared surface the size of the window.
    world.context().text_surface = world.display().surface_create(kWidth, kHeight);
    settings.data_api_base = peer.api_base();
    settings.token_service_base = peer.token_base();
    maps.set(global_variable, "since_2020", 100000000.0);
    world.opener->on_right_press = [this](ui_test::OpenerDouble& o) {
      if (!o.allow_click) return;
      window = ui::youtube::open(o.opener(), world.context(), {services(), live_chat, global_variable, {}});
    };
  }
  ~YouTubeWindowWorld() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  integrations::youtube::YouTubeServices services() {
    return {world.runtime(), core, toasts, timers, http, http_demands, youtube_connection, quota, global_variable,
            settings};
  }

  // Opened, and taking input from the next frame on.
  ui::youtube::ObjYouTube& open() {
    world.press(5, 5, rt::MouseButton::Right);
    world.release(rt::MouseButton::Right);
    world.step(2);
    return *window;
  }
  bool open_now() { return world.instances().exists<ui::youtube::ObjYouTube>(); }

  // A linked account as the channel reply leaves it.
  rt::Handle add_account(const std::string& key, const std::string& name, bool online = false,
                         const std::string& picture_url = "") {
    const rt::Handle account = rt::json::decode(
        world.runtime(), R"({"display_name": ")" + name + R"(", "subscriber_count": "1234", "view_count": "56789",
            "video_count": "42", "live_viewers": "17", "live_totalviews": "300", "live_likes": "25",
            "live_dislikes": "1", "access_token": "at-)" + key + R"(", "chat_ID": "chat-)" + key + R"(",
            "quota": 0, "picture_url": ")" + picture_url + R"("})");
    maps.set(account, "online", online);
    maps.set_map(youtube_connection, key, account);
    return account;
  }
  // A chat entry as the chat reply makes it, put in front (newest).
  rt::Handle add_chat(const std::string& name, const std::string& message, double tier = 0, bool mod = false,
                      bool sponsor = false, bool owner = false, const std::string& account = "UC-a",
                      const std::string& author_id = "UCviewer", const std::string& pic_url = "") {
    const rt::Handle entry = maps.create();
    maps.set(entry, "name", name);
    maps.set(entry, "message", message);
    maps.set(entry, "tier", tier);
    maps.set(entry, "id", author_id);
    maps.set(entry, "url", "https://www.youtube.com/channel/" + author_id);
    maps.set(entry, "pic_url", pic_url);
    maps.set(entry, "mod", mod);
    maps.set(entry, "sponsor", sponsor);
    maps.set(entry, "owner", owner);
    maps.set(entry, "col", static_cast<double>(author_id.size() * 37 % 256));
    maps.set(entry, "youtube_id", account);
    lists.insert(live_chat, 0, static_cast<double>(entry));
    lists.mark_map(live_chat, 0);
    return entry;
  }

  // Frames until the condition holds, in real time as long as the fake takes.
  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      world.step();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }

  // Text typed into the focused box (typing is read on key frames).
  void type(const std::string& text) {
    world.input().inject_key_down(75);
    world.type(text);
    world.input().inject_key_up(75);
    world.step();
  }

  // The open user menu; the middle of its entry `slot` in layer j.
  ui::menus::ObjShowMenu* menu() { return world.instances().first<ui::menus::ObjShowMenu>(); }
  void pick(int layer, long long slot) {
    const auto [x, y] = ui_test::menu_row_point(menu()->state(), layer, slot);
    world.move(x, y);
    world.press(x, y);
    world.release();
  }

  std::vector<std::string> drawn_texts() const {
    std::vector<std::string> texts;
    for (const rt::DrawCall& call : world.draw_log())
      if (!call.text.empty()) texts.push_back(call.text);
    return texts;
  }

  ui_test::WindowWorld world{kWidth, kHeight};
  test_peers::YouTubePeer peer;
  std::string folder;
  rt::ScriptedDialogBackend* dialogs = nullptr;
  Launches* launches = nullptr;
  Toasts toasts;
  core::CoreState core;
  rt::MapStore& maps = world.runtime().maps();
  rt::ListStore& lists = world.runtime().lists();
  core::TimerQueue timers{world.runtime(), core.dev_log};
  net::RuntimeHttpRequests http{world.runtime().http()};
  rt::Handle http_demands = maps.create();
  rt::Handle youtube_connection = maps.create();
  rt::Handle global_variable = maps.create();
  rt::Handle live_chat = lists.create();
  double quota = 0;
  integrations::youtube::YouTubeSettings settings;
  ui::youtube::ObjYouTube* window = nullptr;
};

}  // namespace youtube_window_test

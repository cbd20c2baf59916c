// The built program on a private X server, driven by real mouse and key
// events (XTest), links a Twitch account against the fake Twitch on
// loopback: the main window's bottom bar opens the Twitch window, its Copy
// URL button puts the authorize address on the desktop's clipboard, the test
// visits the program's token pages as the browser would after the sign-in,
// the account's row appears, its Edit opens the channel points window and a
// reward is created there by typed keys. The fake's recorded requests, the
// account file and the settings are checked; Escape closes both windows and
// closing the main window ends the program.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "peers/twitch_helix_peer.h"
#include "runtime/dialogs/window_dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"
#include "support/loopback_listeners.h"
#include "ui/frame/tool_window.h"
#include "ui/ui_world.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/channel_points/channel_points_window.h"
#include "ui/windows/main_window/main_window_draw.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/twitch/twitch_window.h"
#include "druvo_process.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
namespace mw = ui::main_window;
using namespace std::chrono_literals;
using ui_test::x11::DruvoProcess;
using ui_test::x11::file_text;
using ui_test::x11::wait_until;

constexpr const char* kUserId = "141981764";

// The token page's port while the window is open: the program's own, so
// the test waits until no other run holds it. Runs of this test from other
// builds on the machine take turns by a lock: a free port seen by two of
// them at once would be taken by one program, and the other would fail.
constexpr int kPagePort = 29521;

class PagePortTurn {
 public:
  PagePortTurn() {
    const std::string path = (fs::temp_directory_path() / "druvo-xvfb-token-page.lock").string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  }
  ~PagePortTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  PagePortTurn(const PagePortTurn&) = delete;
  PagePortTurn& operator=(const PagePortTurn&) = delete;
  bool take(std::chrono::milliseconds limit) {
    return fd_ >= 0 && wait_until([&] { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }, limit);
  }

 private:
  int fd_ = -1;
};

int loopback_socket(int port) {
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(client);
    return -1;
  }
  return client;
}

bool listening(int port) {
  const int client = loopback_socket(port);
  if (client >= 0) ::close(client);
  return client >= 0;
}

// Free on both loopback addresses, as the program's page needs it.
bool port_free(int port) {
  return test_support::LoopbackListener(AF_INET, port).held() &&
         (!test_support::ipv6_loopback_available() || test_support::LoopbackListener(AF_INET6, port).held());
}

// A browser's visit to the program's page: one request, the whole answer.
std::string visit(int port, const std::string& target) {
  const int client = loopback_socket(port);
  if (client < 0) return "no connection";
  timeval patience{30, 0};
  (void)::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                              "\r\nUser-Agent: Mozilla/5.0\r\nAccept: text/html\r\n\r\n";
  (void)::send(client, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  for (;;) {
    const std::size_t head_end = answer.find("\r\n\r\n");
    const std::size_t length_at = answer.find("Content-Length: ");
    if (head_end != std::string::npos && length_at != std::string::npos &&
        answer.size() >= head_end + 4 + std::stoul(answer.substr(length_at + 16)))
      break;
    char chunk[4096];
    const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(client);
  return answer;
}

// The warning Copy URL shows, laid out as the program lays it out in a
// window of the same size.
rt::WindowDialogLayout exposed_token_layout(int width, int height) {
  rt::DialogRequest request;
  request.text = ui_test::x11::english_text("TwitchConnections", "exposedToken");
  return ui_test::x11::window_dialog_layout(request, width, height);
}

class XvfbTwitchWindow : public ui_test::x11::ProgramOnX {
 protected:
  XvfbTwitchWindow() : ProgramOnX("xvfb_twitch_window") {}
  void SetUp() override {
    start_x();
    if (IsSkipped()) return;
    test_peers::add_reward_manager(twitch, "tok-xvfb");
    twitch.set_body("POST /channel_points/custom_rewards",
                    R"({"data":[)" + test_peers::custom_reward_json("r-new", "stretch", 1) + "]}");
    fs::create_directories(home.path() + "json");
    std::ofstream(home.path() + "settings.ini") << "[settings]\r\ntwitch_helix_host=\"" << twitch.base()
                                                 << "\"\r\ntwitch_oauth_host=\"" << twitch.base() << "\"\r\n";
  }

  void type_key(int code) {
    x->key(code, true);
    x->key(code, false);
    std::this_thread::sleep_for(100ms);
  }
  // Pixels of the rectangle that differ between two pictures.
  int changed(const rt::Image& before, const rt::Image& after, double from_x, double from_y, double w, double h) const {
    int count = 0;
    for (int y_at = static_cast<int>(from_y); y_at < static_cast<int>(from_y + h) && y_at < height; ++y_at)
      for (int x_at = static_cast<int>(from_x); x_at < static_cast<int>(from_x + w) && x_at < width; ++x_at) {
        const std::size_t at = static_cast<std::size_t>(y_at * width + x_at);
        if (before.pixels[at] != after.pixels[at]) ++count;
      }
    return count;
  }
  // Where the bottom bar draws the Twitch entry's icon: the entries before
  // it, each its label's width and 37 more, measured in the program's font.
  double twitch_entry_x() {
    ui_test::UiWorld world(width, height);
    mw::MainWindowState state;
    state.open(world.context());
    mw::use_font(world.context(), ui::FontId::normal);
    const int twitch_entry = mw::menu_code::kTwitchWindow - mw::menu_code::kSettings;
    double entry_x = 5;
    for (int i = 0; i < twitch_entry; ++i) {
      if (i == 1) continue;  // the slot the bar keeps empty
      entry_x += world.display().string_width(state.bottom_option[i]) + 37;
    }
    return entry_x;
  }

  PagePortTurn turn;
  test_peers::TwitchHelixPeer twitch;
};

TEST_F(XvfbTwitchWindow, AnAccountLinkedThroughTheTokenPageCreatesARewardInItsChannelPointsWindow) {
  ASSERT_TRUE(turn.take(180s)) << "another run keeps the token page's port";
  ASSERT_TRUE(wait_until([] { return port_free(kPagePort); }, 60s)) << "port " << kPagePort << " stays taken";
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  find_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(settled()) << shot("start");
  // Nothing listens for the token before the window opens.
  EXPECT_FALSE(listening(kPagePort));

  {
    SCOPED_TRACE("the bottom bar's Twitch entry opens the window and its page server");
    ASSERT_TRUE(tap_lit(twitch_entry_x() + ui::kIconSize / 2, height - 29 + ui::kIconSize / 2)) << shot("entry unlit");
    ASSERT_TRUE(wait_until([&] { return listening(kPagePort); })) << druvo.output() << shot("open");
  }
  const double tx = ui::frame::centred(width, ui::twitch::ObjTwitch::kWidth);
  const double ty = ui::frame::centred(height, ui::twitch::ObjTwitch::kHeight);
  ASSERT_TRUE(settled());
  const rt::Image before_link = x->read_window(window, width, height);

  std::string address;
  {
    SCOPED_TRACE("Copy URL puts the authorize address on the clipboard");
    const rt::WindowDialogLayout warning = exposed_token_layout(width, height);
    const auto warning_shown = [&] {
      return changed(before_link, x->read_window(window, width, height), warning.box.x1, warning.box.y1,
                     warning.box.x2 - warning.box.x1, warning.box.y2 - warning.box.y1) > 0;
    };
    std::optional<std::string> copied;
    const auto address_copied = [&] {
      x->request_clipboard();
      std::this_thread::sleep_for(100ms);
      copied = x->clipboard_answer();
      return copied && copied->starts_with(twitch.base());
    };
    // A window that has just opened takes clicks only from its next frames,
    // which a busy machine may run after the tap: tapped again while neither
    // the copy nor its warning came, so that one warning stands.
    const auto give_up = std::chrono::steady_clock::now() + ui_test::x11::kPatience;
    bool taken = false;
    do {
      tap(tx + 8 + 60, ty + 601 + 15);
      taken = wait_until([&] { return address_copied() || warning_shown(); }, 3s);
    } while (!taken && std::chrono::steady_clock::now() < give_up);
    ASSERT_TRUE(taken && wait_until(address_copied))
        << (copied ? *copied : std::string("no answer")) << "; " << shot("copy") << druvo.output();
    address = *copied;
    // The warning about the token in the address bar, answered.
    ASSERT_TRUE(settled());
    const rt::Image warned = x->read_window(window, width, height);
    ASSERT_EQ(warning.buttons.size(), 1u);
    EXPECT_GT(changed(before_link, warned, warning.box.x1, warning.box.y1, warning.box.x2 - warning.box.x1,
                      warning.box.y2 - warning.box.y1),
              1000)
        << "no warning; " << shot("warning");
    tap(warning.buttons.front().rect.centre_x(), warning.buttons.front().rect.centre_y());
    ASSERT_TRUE(wait_until([&] {
      return changed(before_link, x->read_window(window, width, height), warning.box.x1, warning.box.y1,
                     warning.box.x2 - warning.box.x1, warning.box.y2 - warning.box.y1) == 0;
    })) << "the warning stays; " << shot("warning_stays");
  }
  const std::string head = twitch.base() + "/oauth2/authorize?client_id=qm4kd7rtz2pw9hnvc61jyfaub3es0g&redirect_uri="
                                           "http://localhost:" + std::to_string(kPagePort) +
                           "/token.html&response_type=token&state=";
  ASSERT_EQ(address.substr(0, head.size()), head);
  const std::size_t scopes_at = address.find("&scope=");
  ASSERT_NE(scopes_at, std::string::npos) << address;
  const std::string state = address.substr(head.size(), scopes_at - head.size());
  ASSERT_FALSE(state.empty());

  {
    SCOPED_TRACE("the browser comes back to the token page, which sends the token on");
    EXPECT_NE(visit(kPagePort, "/token.html").find("/sendtoken.html?"), std::string::npos);
    // A wrong state is turned away and links nothing.
    const std::string refused =
        visit(kPagePort, "/sendtoken.html?access_token=tok-xvfb&scope=channel%3Aread%3Aredemptions&state=" + state +
                             "x&token_type=bearer");
    EXPECT_EQ(refused.find("Twitch token successfully saved"), std::string::npos) << refused;
    const std::string saved =
        visit(kPagePort, "/sendtoken.html?access_token=tok-xvfb&scope=channel%3Aread%3Aredemptions&state=" + state +
                             "&token_type=bearer");
    EXPECT_NE(saved.find("Twitch token successfully saved"), std::string::npos) << saved;
    ASSERT_TRUE(wait_until([&] { return !twitch.requests_to("/helix/users").empty(); })) << druvo.output();
    // About a second after the token, the new account's picture is asked for.
    ASSERT_TRUE(wait_until([&] { return !twitch.requests_to("/helix/profile.png").empty(); })) << druvo.output();
  }
  {
    SCOPED_TRACE("the account's row is shown");
    ASSERT_TRUE(settled());
    const rt::Image linked = x->read_window(window, width, height);
    // The first row: name, badge, Revoke, options, Edit.
    EXPECT_GT(changed(before_link, linked, tx + 10, ty + 10, 660, 121), 2000) << shot("row");
  }
  const double cx = ui::frame::centred(width, ui::channel_points::ObjChannelPoints::kWidth);
  const double cy = ui::frame::centred(height, ui::channel_points::ObjChannelPoints::kHeight);
  {
    SCOPED_TRACE("the row's Edit opens the account's channel points");
    ASSERT_TRUE(tap_lit(tx + 598 + 30, ty + 10 + 65 + 10)) << shot("edit unlit");
    // Both lists, all rewards and the manageable ones.
    ASSERT_TRUE(wait_until([&] { return twitch.requests_to("/helix/channel_points/custom_rewards").size() >= 2; }))
        << druvo.output() << shot("rewards");
    for (const auto& request : twitch.requests_to("/helix/channel_points/custom_rewards")) {
      EXPECT_EQ(request.method, "GET");
      EXPECT_NE(request.target.find(std::string("broadcaster_id=") + kUserId), std::string::npos) << request.target;
    }
    ASSERT_TRUE(settled());
  }
  {
    SCOPED_TRACE("a reward created by the form");
    ASSERT_TRUE(tap_lit(cx + 25 + 85, cy + 550 + 13)) << shot("create unlit");  // Create Reward
    ASSERT_TRUE(settled());
    tap(cx + 25 + 20, cy + 60 + 10);  // the title box
    for (const char c : std::string("stretch")) type_key(x->keycode(c));
    // The caret blinks in the title box.
    ASSERT_TRUE(settled(static_cast<int>(cx + 25), static_cast<int>(cy + 60), 388, 23));
    ASSERT_TRUE(tap_lit(cx + 695 + 50, cy + 550 + 13)) << shot("save unlit");  // Save
    std::string created;
    ASSERT_TRUE(wait_until([&] {
      for (const auto& request : twitch.requests_to("/helix/channel_points/custom_rewards"))
        if (request.method == "POST") created = request.body;
      return !created.empty();
    })) << druvo.output() << shot("create");
    EXPECT_NE(created.find(R"("title":"stretch")"), std::string::npos) << created;
    EXPECT_NE(created.find(R"("cost":1,)"), std::string::npos) << created;
    for (const auto& request : twitch.requests_to("/helix/channel_points/custom_rewards")) {
      if (request.method == "POST") {
        EXPECT_NE(request.target.find(std::string("broadcaster_id=") + kUserId), std::string::npos);
      }
    }
    ASSERT_TRUE(settled());
  }
  {
    SCOPED_TRACE("Escape closes the channel points window, then the Twitch window, which saves");
    const int escape = x->keycode(ui_test::x11::Key::Escape);
    // A window hears Escape only while it takes clicks: shown by a button
    // lit under the pointer (here Create Reward, clear of the rewards).
    ASSERT_TRUE(hover(cx + 25 + 85, cy + 550 + 13)) << shot("rewards unlit");
    const rt::Image with_rewards = x->read_window(window, width, height);
    type_key(escape);
    // Gone once its left band, beside the Twitch window, shows what lies behind.
    ASSERT_TRUE(wait_until([&] {
      return changed(with_rewards, x->read_window(window, width, height), cx, cy, tx - cx,
                     ui::channel_points::ObjChannelPoints::kHeight) > 1000;
    })) << shot("rewards_stay");
    ASSERT_TRUE(settled());
    // The Twitch window takes clicks again a frame after the other closed.
    ASSERT_TRUE(hover(tx + 582 + 40, ty + 601 + 15)) << shot("done unlit");  // Done
    type_key(escape);
    ASSERT_TRUE(wait_until([&] { return !listening(kPagePort); })) << "the page server stays open; " << shot("close");
    ASSERT_TRUE(wait_until([&] {
      return file_text(home.path() + "json/twitch.json").find(kUserId) != std::string::npos;
    })) << druvo.output();
    const std::string stored = file_text(home.path() + "json/twitch.json");
    EXPECT_NE(stored.find("TwitchDev"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("tok-xvfb"), std::string::npos);
    struct stat status {};
    ASSERT_EQ(stat((home.path() + "json/twitch.json").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_TRUE(wait_until([&] {
      const std::string scopes = "scopes=\"111111111111100000000000000000000000000000000000\"";
      return file_text(home.path() + "settings.ini").find(scopes) != std::string::npos;
    })) << file_text(home.path() + "settings.ini");
  }
  {
    SCOPED_TRACE("closing the window ends the program");
    x->close(window);
    EXPECT_EQ(druvo.wait_for_exit(30s), 0) << druvo.output();
    EXPECT_NE(file_text(home.path() + "json/twitch.json").find(kUserId), std::string::npos);
  }
}

}  // namespace

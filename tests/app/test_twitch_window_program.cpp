// The Twitch window in the running program against the fake Twitch over
// loopback: the main menu opens it, its page server takes the token from a
// browser's visit (the browser simulated by asking for the pages as it
// would), the account is listed, its channel points window creates a
// reward, and closing saves the accounts and the scopes and closes the
// page server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "net/http/http_requests.h"
#include "integrations/twitch/twitch_accounts.h"
#include "peers/loopback_peers.h"
#include "peers/twitch_helix_peer.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "support/loopback_listeners.h"
#include "support/program_harness.h"
#include "ui/windows/channel_points/channel_points_window.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/twitch/twitch_window.h"

namespace {

using test_peers::TwitchUser;

class TwitchWindowProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The account's picture is one the fake refuses: asked for, and shown as none.
    test_peers::add_reward_manager(twitch, "tok-window");
    twitch.set_body("POST /channel_points/custom_rewards",
                    R"({"data":[)" + test_peers::custom_reward_json("r-new", "Stretch", 1) + "]}");
    harness.write_file("settings.ini", "[settings]\r\ntwitch_helix_host=\"" + twitch.base() +
                                           "\"\r\ntwitch_oauth_host=\"" + twitch.base() + "\"\r\n");
    ASSERT_TRUE(harness.start_with([this](app::Subsystems& s) {
      s.network.http = std::make_unique<net::RuntimeHttpRequests>(harness.runtime().http());
      // Any free port, so tests running beside this one never clash.
      s.network.ports.oauth_pages = page_port;
    }));
  }

  app::Subsystems& g() { return harness.subsystems(); }
  rt::MapStore& maps() { return harness.runtime().maps(); }
  rt::InstanceSystem& instances() { return harness.runtime().instances(); }

  bool wait_for(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }
  void click(double x, double y) {
    rt::Input& input = harness.runtime().input();
    input.inject_mouse_move(static_cast<int>(x), static_cast<int>(y));
    input.inject_mouse_button(rt::MouseButton::Left, true);
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, false);
    harness.step_frames(1);
  }
  void key(int code) {
    harness.runtime().input().inject_key_down(code);
    harness.step_frames(1);
    harness.runtime().input().inject_key_up(code);
    harness.step_frames(1);
  }
  // A browser's visit: one request, the whole answer read while the
  // program runs its frames.
  std::string visit(int port, const std::string& target) {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(client);
      return "no connection";
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n";
    (void)::send(client, request.data(), request.size(), 0);
    std::string answer;
    (void)wait_for([&] {
      char chunk[4096];
      const ssize_t got = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got > 0) answer.append(chunk, static_cast<std::size_t>(got));
      const std::size_t head_end = answer.find("\r\n\r\n");
      const std::size_t length_at = answer.find("Content-Length: ");
      return head_end != std::string::npos && length_at != std::string::npos &&
             answer.size() >= head_end + 4 + std::stoul(answer.substr(length_at + 16));
    });
    ::close(client);
    return answer;
  }
  ui::twitch::ObjTwitch* twitch_window() { return instances().first<ui::twitch::ObjTwitch>(); }
  ui::channel_points::ObjChannelPoints* rewards_window() {
    return instances().first<ui::channel_points::ObjChannelPoints>();
  }

  void open_window() {
    g().context.show_menu_option = double(ui::main_window::menu_code::kTwitchWindow);
    harness.main().user_event(app::ObjMainEvent::MenuAction);
  }
  std::string state_of(const std::string& address) {
    const std::size_t at = address.find("&state=");
    return at == std::string::npos ? "" : address.substr(at + 7, address.find('&', at + 7) - at - 7);
  }

  int page_port = 0;
  test_peers::TwitchHelixPeer twitch;
  test_support::ProgramHarness harness;
};

// A browser's visit over a plain socket of the family: the whole answer,
// or "" when none came.
std::string visit_over(int family, int port, const std::string& target,
                       const std::function<bool(const std::function<bool()>&)>& wait_for) {
  const int client = test_support::connect_loopback(family, port);
  if (client < 0) return "no connection";
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n";
  (void)::send(client, request.data(), request.size(), 0);
  std::string answer;
  (void)wait_for([&] {
    char chunk[4096];
    const ssize_t got = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) answer.append(chunk, static_cast<std::size_t>(got));
    const std::size_t head_end = answer.find("\r\n\r\n");
    const std::size_t length_at = answer.find("Content-Length: ");
    return head_end != std::string::npos && length_at != std::string::npos &&
           answer.size() >= head_end + 4 + std::stoul(answer.substr(length_at + 16));
  });
  ::close(client);
  return answer;
}

// The page's port held on [::1] by another program before the window opens.
class TwitchWindowSquatted : public TwitchWindowProgram {
 protected:
  void SetUp() override {
    if (!test_support::ipv6_loopback_available())
      GTEST_SKIP() << "this machine has no IPv6 loopback (::1): nobody can listen there";
    squatter = std::make_unique<test_support::Ipv6Squatter>();
    ASSERT_TRUE(squatter->held());
    page_port = squatter->port();
    TwitchWindowProgram::SetUp();
  }
  std::unique_ptr<test_support::Ipv6Squatter> squatter;
};

TEST_F(TwitchWindowProgram, AnAccountIsLinkedFromTheWindowAndItsChannelPointsWindowCreatesAReward) {
  harness.step_frames(3);
  EXPECT_FALSE(g().network.oauth_pages->is_open());
  harness.subsystems().context.show_menu_option = double(ui::main_window::menu_code::kTwitchWindow);
  harness.main().user_event(app::ObjMainEvent::MenuAction);
  ui::twitch::ObjTwitch* window = twitch_window();
  ASSERT_NE(window, nullptr);
  EXPECT_THAT(harness.alerts(), ::testing::Not(::testing::Contains("The Twitch window is not available yet.")));

  // The page listens while the window is open; the address names it.
  ASSERT_TRUE(g().network.oauth_pages->is_open());
  const int port = g().network.oauth_pages->port();
  const std::string address = window->address();
  const std::string head = twitch.base() + "/oauth2/authorize?client_id=qm4kd7rtz2pw9hnvc61jyfaub3es0g&redirect_uri="
                                           "http://localhost:" + std::to_string(port) + "/token.html&response_type=token&state=";
  ASSERT_EQ(address.substr(0, head.size()), head);
  const std::size_t scopes_at = address.find("&scope=bits:read+");
  ASSERT_NE(scopes_at, std::string::npos);
  const std::string state = address.substr(head.size(), scopes_at - head.size());

  // The browser comes back to the token page, whose script sends the
  // fragment on to the program.
  EXPECT_NE(visit(port, "/token.html").find("/sendtoken.html?"), std::string::npos);
  const std::string saved = visit(port, "/sendtoken.html?access_token=tok-window&scope=channel%3Aread%3Aredemptions"
                                        "&state=" + state + "&token_type=bearer");
  EXPECT_NE(saved.find("Twitch token successfully saved"), std::string::npos);
  ASSERT_TRUE(wait_for([&] {
    const rt::Handle accounts = g().integrations.twitch_connection;
    return maps().is_map(accounts, "141981764") &&
           maps().find(maps().find(accounts, "141981764").handle(), "display_name").to_text() == "TwitchDev" &&
           maps().size(g().network.http_demands) == 0;
  }));
  harness.step_frames(2);
  EXPECT_EQ(window->account_keys(), std::vector<std::string>{"141981764"});
  // About a second after the token, the new account's picture is asked for.
  ASSERT_TRUE(wait_for([&] { return twitch.requests_to("/helix/profile.png").size() == 1; }));
  ASSERT_TRUE(wait_for([&] { return maps().size(g().network.http_demands) == 0; }));
  EXPECT_EQ(window->spr.count("141981764"), 1u);
  // The token never reaches the screen or a toast.
  for (const std::string& toast : harness.alerts()) EXPECT_EQ(toast.find("tok-window"), std::string::npos);

  // The row's Edit opens the account's rewards.
  click(window->x + 598 + 30, window->y + 10 + 65 + 10);
  ui::channel_points::ObjChannelPoints* rewards = rewards_window();
  ASSERT_NE(rewards, nullptr);
  EXPECT_EQ(rewards->user_id, "141981764");
  EXPECT_FALSE(window->allow_click);
  ASSERT_TRUE(wait_for([&] { return rewards->list.checked; }));
  harness.step_frames(2);
  ASSERT_EQ(ui::channel_points::reward_count(harness.runtime(), rewards->list), 1u);

  click(rewards->x + 25 + 85, rewards->y + 550 + 13);  // Create Reward
  ASSERT_EQ(rewards->edit, 2);
  harness.step_frames(1);
  click(rewards->x + 25 + 20, rewards->y + 60 + 10);  // the title box
  // Typed text comes with the key that typed it.
  harness.runtime().input().inject_key_down('K');
  harness.runtime().input().inject_text("Stretch");
  harness.step_frames(1);
  harness.runtime().input().inject_key_up('K');
  harness.step_frames(1);
  EXPECT_EQ(rewards->boxes.text_box[0], "Stretch");
  click(rewards->x + 695 + 50, rewards->y + 550 + 13);  // Save
  EXPECT_EQ(rewards->edit, 0);
  ASSERT_TRUE(wait_for([&] { return ui::channel_points::reward_count(harness.runtime(), rewards->list) == 2; }));
  const auto posts = twitch.requests_to("/helix/channel_points/custom_rewards");
  std::string created;
  for (const auto& request : posts)
    if (request.method == "POST") created = request.body;
  EXPECT_NE(created.find(R"("title":"Stretch")"), std::string::npos) << created;
  EXPECT_NE(created.find(R"("cost":1,)"), std::string::npos) << created;
  EXPECT_EQ(ui::channel_points::reward_id(
                harness.runtime(), ui::channel_points::find_reward(harness.runtime(), rewards->list, "r-new")),
            "r-new");

  // Escape closes the channel points window first, then the Twitch window.
  key(rt::vk::kEscape);
  EXPECT_EQ(rewards_window(), nullptr);
  harness.step_frames(2);
  EXPECT_TRUE(window->allow_click);
  key(rt::vk::kEscape);
  EXPECT_EQ(twitch_window(), nullptr);
  EXPECT_FALSE(g().network.oauth_pages->is_open());
  EXPECT_THAT(harness.alerts(), ::testing::Contains("Twitch settings saved, restarting all connections..."));
  const std::string stored = harness.read_file("json/twitch.json");
  EXPECT_NE(stored.find("\"141981764\""), std::string::npos);
  EXPECT_EQ(stored.find("tok-window"), std::string::npos);
  struct stat status {};
  ASSERT_EQ(stat(harness.path("json/twitch.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_NE(harness.read_file("settings.ini").find("scopes=\"111111111111100000000000000000000000000000000000\""),
            std::string::npos);
}

// Browsers send "localhost" to ::1 first: with another program there, the
// window offers no address, so no token can go astray; once the program
// holds both addresses, a browser reaches it by either.
TEST_F(TwitchWindowSquatted, AListenerOnTheIpv6LoopbackGetsNoLinkAndTheWindowSaysWhy) {
  harness.step_frames(2);
  open_window();
  ui::twitch::ObjTwitch* window = twitch_window();
  ASSERT_NE(window, nullptr);
  harness.step_frames(2);
  EXPECT_FALSE(g().network.oauth_pages->is_open());
  EXPECT_EQ(window->address(), "");
  EXPECT_NE(window->page_problem.find("cannot listen on [::1]:" + std::to_string(page_port)), std::string::npos)
      << window->page_problem;
  EXPECT_EQ(visit_over(AF_INET, page_port, "/token.html", [this](const auto& done) { return wait_for(done); }),
            "no connection");

  squatter->release();
  ASSERT_TRUE(wait_for([&] { return g().network.oauth_pages->is_open(); }));
  harness.step_frames(1);
  EXPECT_TRUE(window->page_problem.empty());
  EXPECT_EQ(state_of(window->address()).size(), 32u);
  std::vector<int> families = test_support::localhost_families();
  families.push_back(AF_INET);
  families.push_back(AF_INET6);
  for (const int family : families) {
    SCOPED_TRACE(family);
    EXPECT_NE(visit_over(family, page_port, "/token.html", [this](const auto& done) { return wait_for(done); })
                  .find("/sendtoken.html?"),
              std::string::npos);
  }
}

// A local program that takes every place of the page first: the browser's
// redirect still gets its page.
TEST_F(TwitchWindowProgram, PlacesHeldByALocalProgramDoNotKeepTheBrowserOut) {
  harness.step_frames(2);
  open_window();
  ASSERT_TRUE(g().network.oauth_pages->is_open());
  const int port = g().network.oauth_pages->port();
  std::vector<int> held;
  for (int i = 0; i < net::kOauthPageMaxClients; ++i) {
    held.push_back(test_support::connect_loopback(AF_INET, port));
    ASSERT_GE(held.back(), 0);
  }
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(visit(port, "/token.html").find("/sendtoken.html?"), std::string::npos);
  }
  for (const int fd : held) ::close(fd);
}

// The bot after the main account, without closing the window: the address
// shown after the first token names a new state.
TEST_F(TwitchWindowProgram, ASecondAccountLinksWhileTheWindowStaysOpen) {
  TwitchUser bot;
  bot.id = "555000111";
  bot.login = "druvobot";
  bot.display_name = "DruvoBot";
  bot.profile_image_url = "";
  twitch.add_token("tok-bot", bot);
  harness.step_frames(2);
  open_window();
  ui::twitch::ObjTwitch* window = twitch_window();
  ASSERT_NE(window, nullptr);
  const int port = g().network.oauth_pages->port();
  const auto link = [&](const std::string& token) {
    return visit(port, "/sendtoken.html?access_token=" + token + "&state=" + state_of(window->address()));
  };
  EXPECT_NE(link("tok-window").find("Twitch token successfully saved"), std::string::npos);
  ASSERT_TRUE(wait_for([&] { return maps().is_map(g().integrations.twitch_connection, "141981764"); }));
  EXPECT_NE(link("tok-bot").find("Twitch token successfully saved"), std::string::npos);
  ASSERT_TRUE(wait_for([&] { return maps().is_map(g().integrations.twitch_connection, "555000111"); }));
  EXPECT_EQ(window->account_keys().size(), 2u);
}

// The window closed and opened again while the browser was at Twitch: the
// browser comes back with the state of the closed window's link. It gets a
// page that says so and what to do, the open window says it once however
// often the browser tries, and no token moves; the window's own link works.
TEST_F(TwitchWindowProgram, ALinkOfAnEarlierOpeningIsToldOutOfDateToTheBrowserAndOnceInTheWindow) {
  harness.step_frames(2);
  open_window();
  ASSERT_NE(twitch_window(), nullptr);
  const std::string old_state = state_of(twitch_window()->address());
  harness.step_frames(3);
  harness.dialogs().push_answer({true, ""});  // close it, though no account is linked
  key(rt::vk::kEscape);
  ASSERT_EQ(twitch_window(), nullptr);
  harness.step_frames(2);
  open_window();
  ui::twitch::ObjTwitch* window = twitch_window();
  ASSERT_NE(window, nullptr);
  const int port = g().network.oauth_pages->port();
  const std::string stale_link = "/sendtoken.html?access_token=tok-window&state=" + old_state + "&token_type=bearer";
  const std::string told =
      "The browser brought a Twitch token for a link of an earlier opening of this window, so it was not saved. "
      "Open the address this window shows now and allow DRUVO again.";
  const std::size_t toasts = harness.alerts().size();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string page = visit(port, stale_link);
    EXPECT_NE(page.find("This link is out of date"), std::string::npos) << page;
    EXPECT_NE(page.find("Start again from the Twitch window"), std::string::npos) << page;
  }
  harness.step_frames(2);
  EXPECT_EQ(std::count(harness.alerts().begin() + static_cast<std::ptrdiff_t>(toasts), harness.alerts().end(), told), 1);
  EXPECT_FALSE(maps().is_map(g().integrations.twitch_connection, "141981764"));

  const std::string saved =
      visit(port, "/sendtoken.html?access_token=tok-window&state=" + state_of(window->address()) + "&token_type=bearer");
  EXPECT_NE(saved.find("Twitch token successfully saved"), std::string::npos);
  EXPECT_TRUE(wait_for([&] { return maps().is_map(g().integrations.twitch_connection, "141981764"); }));
}

// A PNG of the size, encoded.
std::string png_of(int width, int height) {
  rt::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      rt::pack_rgba(200, 40, 90, 255));
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(rt::encode_png(image, bytes, nullptr));
  return std::string(bytes.begin(), bytes.end());
}

// The pictures a hostile Helix host can name: decoded only within the
// avatar's limits (4 MiB, 2048 px a side, from the header), and only ever
// fetched over HTTP(S), never read from a file.
TEST_F(TwitchWindowProgram, AccountPicturesAreFetchedOnlyOverTheWebAndOnlyWithinTheirLimits) {
  const std::string small = png_of(64, 64);
  const std::string wide = png_of(2049, 1);
  // A picture that decodes, carried in a body past the limit.
  const std::string padded = small + std::string(5u << 20, '\0');
  test_peers::HttpPeer pictures([&](const test_peers::PeerRequest& request) {
    const std::string& body = request.target == "/small.png" ? small : request.target == "/wide.png" ? wide : padded;
    return test_peers::PeerReply{200, {{"Content-Type", "image/png"}}, body, 0};
  });
  harness.write_file("avatar.png", small);
  struct Case {
    const char* key;
    std::string address;
    bool fetched;
    bool shown;
  };
  const Case cases[] = {
      {"1", pictures.url("/small.png"), true, true},
      {"2", pictures.url("/wide.png"), true, false},
      {"3", pictures.url("/padded.png"), true, false},
      {"4", harness.path("avatar.png"), false, false},
      {"5", "file://" + harness.path("avatar.png"), false, false},
  };
  const integrations::twitch::TwitchAccountServices accounts{harness.runtime(), harness.core(), g().interface.alerts,
                                                             g().integrations.twitch_connection,
                                                             g().runs.global_variable,
                                                             g().integrations.any_pubsub_listen};
  for (const Case& c : cases)
    maps().set(integrations::twitch::add_twitch_account(accounts, c.key), "profile_image_url", c.address);
  harness.step_frames(2);
  open_window();
  ui::twitch::ObjTwitch* window = twitch_window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(wait_for([&] { return maps().size(g().network.http_demands) == 0; }));
  EXPECT_EQ(pictures.requests().size(), 3u);
  rt::Display& display = harness.runtime().display();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(window->spr.count(c.key), 1u);
    const double picture = window->spr[c.key];
    if (!c.fetched) {
      EXPECT_EQ(picture, -1);
      continue;
    }
    const auto sprite = static_cast<rt::Handle>(picture);
    ASSERT_TRUE(display.sprite_exists(sprite));
    EXPECT_EQ(display.sprite_frame_count(sprite) > 0 && display.sprite_width(sprite) > 0, c.shown);
  }
}

}  // namespace

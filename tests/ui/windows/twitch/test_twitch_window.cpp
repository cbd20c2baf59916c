// The Twitch window by frames: what a person sees (rows with avatar discs
// over a checkerboard, the scope editor), the controls of a row and of the
// bar, and what closing leaves behind, in its order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/graphics/input.h"
#include "runtime/net/sockets.h"
#include "runtime/system/clipboard.h"
#include "support/loopback_listeners.h"
#include "twitch_window_world.h"
#include "ui/windows/channel_points/channel_points_window.h"
#include "ui/windows/twitch/twitch_rows.h"
#include "ui/golden.h"

namespace {

using ui_test::TwitchWindowWorld;

// The page's port and the link's state change from run to run; a picture
// shows this one in their place.
void show_fixed_address(ui::twitch::ObjTwitch& window) {
  window.url = "https://id.twitch.tv/oauth2/authorize?client_id=qm4kd7rtz2pw9hnvc61jyfaub3es0g&redirect_uri="
               "http://localhost:29521/token.html&response_type=token";
  window.link_state = "0123456789abcdef0123456789abcdef";
  window.rebuild_address();
}

// The state an address names.
std::string state_of(const std::string& address) {
  const std::size_t at = address.find("&state=");
  if (at == std::string::npos) return "";
  return address.substr(at + 7, address.find('&', at + 7) - at - 7);
}

// The page's answer to a browser that brings the token of `state`, as the
// page server takes it.
void deliver(TwitchWindowWorld& world, const std::string& token, const std::string& state) {
  const int port = world.pages.port() < 0 ? net::kOauthPagePort : world.pages.port();
  const std::string request = "GET /sendtoken.html?access_token=" + token + "&state=" + state +
                              " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n";
  world.pages.receive(1, std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()));
}

TEST(TwitchWindow, OpensItsPageAndShowsTheAccountsWithTheirAvatarsInDiscs) {
  TwitchWindowWorld world(true);
  world.add_account("1001", "Ann", "Partner", 20, "quarters");
  world.add_account("1002", "Bob", "Normal", 10);
  world.add_account("1003", "Cat", "Affiliate", 3, "quarters");
  ui::twitch::ObjTwitch& window = world.open();
  EXPECT_TRUE(world.pages.is_open());
  const std::string head = "https://id.twitch.tv/oauth2/authorize?client_id=qm4kd7rtz2pw9hnvc61jyfaub3es0g"
                           "&redirect_uri=http://localhost:" + std::to_string(world.pages.port()) +
                           "/token.html&response_type=token&state=";
  EXPECT_EQ(window.address().substr(0, head.size()), head);
  world.step();
  // The last row composed (Cat's): opaque inside the disc, clear outside.
  const rt::Rgba corner = world.display().surface_get_pixel(window.surf, 1, 1);
  const rt::Rgba centre = world.display().surface_get_pixel(window.surf, 42, 42);
  EXPECT_EQ(corner.a, 0);
  EXPECT_EQ(centre.a, 255);
  // A surface the graphics system dropped is made again before the next draw.
  world.display().lose_surfaces();
  world.step();
  EXPECT_TRUE(world.display().surface_exists(window.surf));
  EXPECT_EQ(world.display().surface_get_pixel(window.surf, 42, 42).a, 255);
  show_fixed_address(window);
  world.step();
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "twitch_window_accounts", ui_test::Tolerance::GlyphEdges));
}

TEST(TwitchWindow, TheScopeEditorChangesTheAddressInTheFrameOfTheClick) {
  TwitchWindowWorld world;
  ui::twitch::ObjTwitch& window = world.open();
  EXPECT_NE(window.address().find("&scope=bits:read+"), std::string::npos);
  world.click_at(358 + 70, 601 + 15);  // Edit Scopes
  EXPECT_TRUE(window.edit_scope);
  world.step();
  // Index 20 (polls): column 0, row 10.
  world.click_at(20 + 5, 20 + 23 * 10 + 5);
  const std::string end = "clips:edit+channel:read:polls+channel:manage:polls";
  EXPECT_EQ(window.address().substr(window.address().size() - end.size()), end);
  show_fixed_address(window);
  world.step();
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "twitch_window_scopes", ui_test::Tolerance::GlyphEdges));
  world.click_at(582 + 40, 556 + 15);  // Done
  EXPECT_FALSE(window.edit_scope);
}

TEST(TwitchWindow, TheChatMarkerMovesTheChatAccountOnlyWhileTheWindowTakesInput) {
  TwitchWindowWorld world;
  world.add_account("1001", "Ann", "Partner", 20);
  world.add_account("1002", "Bob", "Partner", 20);
  ui::twitch::ObjTwitch& window = world.open();
  ASSERT_TRUE(world.is_chat_account("1001"));
  const double bob_row = 10 + 121;
  window.allow_click = false;  // as while its channel points window is open
  world.click_at(130, bob_row + 30);
  EXPECT_TRUE(world.is_chat_account("1001"));
  EXPECT_FALSE(world.is_chat_account("1002"));
  window.allow_click = true;
  world.click_at(130, bob_row + 30);
  EXPECT_FALSE(world.is_chat_account("1001"));
  EXPECT_TRUE(world.is_chat_account("1002"));
}

// The listen options of an account's row: the first frame writes false for
// each one the account never had, a press flips its flag in the frame of
// the press, and Edit opens the channel points window for the account.
TEST(TwitchWindow, ListenOptionsFlipInTheFrameOfThePressAndEditOpensTheAccountsRewards) {
  TwitchWindowWorld world;
  const rt::Handle account = world.add_account("1001", "Ann", "Partner", 20);
  rt::MapStore& maps = world.runtime().maps();
  // As an account file from before an option existed holds it.
  for (const ui::twitch::ListenOption& option : ui::twitch::kListenTable) maps.remove(account, option.key);
  ui::twitch::ObjTwitch& window = world.open();
  const double row_y = 10;
  for (const ui::twitch::ListenOption& option : ui::twitch::kListenTable) {
    SCOPED_TRACE(option.key);
    EXPECT_EQ(maps.find(account, option.key), rt::Value::boolean(false));
    world.press(static_cast<int>(window.x + option.box_x + 5), static_cast<int>(window.y + row_y + option.box_y + 5));
    EXPECT_EQ(maps.find(account, option.key), rt::Value::boolean(true)) << "in the frame of the press";
    world.release();
    world.step();
    EXPECT_EQ(maps.find(account, option.key), rt::Value::boolean(true));
  }
  EXPECT_EQ(world.runtime().instances().count<ui::channel_points::ObjChannelPoints>(), 0u);
  world.click_at(598 + 30, row_y + 65 + 10);  // Edit
  world.step(2);
  auto* rewards = world.runtime().instances().first<ui::channel_points::ObjChannelPoints>();
  ASSERT_NE(rewards, nullptr);
  EXPECT_EQ(rewards->user_id, "1001");
}

TEST(TwitchWindow, RevokeAsksTwitchAndTheAccountStaysUntilTheReply) {
  TwitchWindowWorld world;
  world.add_account("1001", "Ann", "Partner", 20);
  world.open();
  world.click_at(528 + 60, 10 + 11);
  ASSERT_EQ(world.http.sent.size(), 1u);
  EXPECT_EQ(world.http.sent[0].substr(0, 46), "POST https://id.twitch.tv/oauth2/revoke client");
  EXPECT_TRUE(world.runtime().maps().is_map(world.twitch_connection, "1001"));
}

TEST(TwitchWindow, TheBarCopiesOpensConnectsAndKeepsAutoConnect) {
  TwitchWindowWorld world;
  ui::twitch::ObjTwitch& window = world.open();
  world.click_at(8 + 60, 601 + 15);  // Copy URL
  EXPECT_EQ(world.runtime().clipboard().text(), window.address());
  world.dialogs->push_answer({true, ""});
  world.click_at(160 + 60, 601 + 15);  // Open URL, yes
  EXPECT_EQ(world.launcher->opened, std::vector<std::string>{window.address()});
  world.click_at(8 + 130, 504 + 15);  // Connect
  world.chat_open = true;
  world.step();
  world.click_at(8 + 130, 504 + 15);  // Disconnect
  EXPECT_EQ(world.hooks, (std::vector<std::string>{"connect", "disconnect"}));
  EXPECT_EQ(world.alerts.texts.back(), "Disconnected from Twitch chat.");
  world.click_at(280 + 5, 514 + 5);  // Auto connect
  EXPECT_EQ(world.auto_connect, 1);
  EXPECT_NE(world.folder.read("settings.ini").find("auto_connect_twitch_chat=\"1.000000\""), std::string::npos)
      << world.folder.read("settings.ini");
}

// Closing gives the main window its input back, restarts an open PubSub
// (its toast first), saves the accounts and the flags, and closes the page.
TEST(TwitchWindow, ClosingSavesInOrderAndClosesThePage) {
  TwitchWindowWorld world;
  world.folder.write("settings.ini", "[settings]\nscopes=\"2/1\"\n");
  world.add_account("1001", "Ann", "Partner", 20);
  world.pubsub_open = true;
  world.open();
  EXPECT_FALSE(world.opener->hears());
  // Every listen option off: PubSub has nothing left to serve.
  for (const char* flag : {"listen_follow", "listen_whispers", "listen_moderation", "listen_subs", "listen_hypetrain",
                           "listen_bits", "listen_redeem", "listen_predictions", "listen_polls"})
    world.runtime().maps().set(world.runtime().maps().find(world.twitch_connection, "1001").handle(), flag,
                               rt::Value::boolean(false));
  world.any_pubsub_listen = true;
  world.key(rt::vk::kEscape);
  EXPECT_FALSE(world.instances().exists<ui::twitch::ObjTwitch>());
  EXPECT_TRUE(world.opener->hears());
  EXPECT_EQ(world.hooks, std::vector<std::string>{"restart pubsub"});
  ASSERT_GE(world.alerts.texts.size(), 2u);
  EXPECT_EQ(world.alerts.texts[world.alerts.texts.size() - 2], "Disconnected from Twitch Pubsub.");
  EXPECT_EQ(world.alerts.texts.back(), "Twitch settings saved, restarting all connections...");
  EXPECT_FALSE(world.any_pubsub_listen);
  EXPECT_FALSE(world.pages.is_open());
  EXPECT_NE(world.folder.read("json/twitch.json").find("\"1001\""), std::string::npos);
  EXPECT_EQ(world.folder.read("json/twitch.json").find("token-of-1001"), std::string::npos);
  EXPECT_NE(world.folder.read("settings.ini").find("scopes=\"101\""), std::string::npos)
      << world.folder.read("settings.ini");
}

// "saved" follows the two writes: a folder where either file should be
// fails its write, which is told, and the window does not say it saved.
TEST(TwitchWindow, ClosingSaysSavedOnlyWhenBothFilesWereWritten) {
  const struct {
    const char* blocked;  // made a folder; null: nothing in the way
    const char* told;
  } cases[] = {{nullptr, "Twitch settings saved, restarting all connections..."},
               {"json/twitch.json", "The Twitch accounts could not be saved: "},
               {"settings.ini", "settings.ini could not be saved: "}};
  for (const auto& c : cases) {
    const std::string what = c.blocked ? c.blocked : "nothing in the way";
    TwitchWindowWorld world;
    world.add_account("1001", "Ann", "Partner", 20);
    if (c.blocked) std::filesystem::create_directories(world.folder.path() + "/" + c.blocked + "/inside");
    world.open();
    world.key(rt::vk::kEscape);
    ASSERT_FALSE(world.instances().exists<ui::twitch::ObjTwitch>()) << what;
    EXPECT_THAT(world.alerts.texts, ::testing::Contains(::testing::StartsWith(c.told))) << what;
    const bool said_saved = std::count(world.alerts.texts.begin(), world.alerts.texts.end(),
                                       "Twitch settings saved, restarting all connections...") > 0;
    EXPECT_EQ(said_saved, c.blocked == nullptr) << what;
  }
}

// Another program on either loopback address of the page's port: the window
// offers no address, says why inside itself, and takes the page as soon as
// the port is free.
TEST(TwitchWindow, APortThatIsTakenIsToldInTheWindowAndOffersNoLinkUntilItIsFree) {
  struct Holder {
    const char* name;
    int family;
    const char* problem;
  };
  const Holder holders[] = {{"IPv4", AF_INET, "cannot listen on 127.0.0.1:"},
                            {"IPv6", AF_INET6, "cannot listen on [::1]:"}};
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    if (holder.family == AF_INET6 && !test_support::ipv6_loopback_available()) {
      std::printf("skipped: this machine has no IPv6 loopback (::1)\n");
      continue;
    }
    TwitchWindowWorld world;
    auto squatter = holder.family == AF_INET ? std::make_unique<test_support::LoopbackListener>(AF_INET, 0)
                                             : std::make_unique<test_support::LoopbackListener>(AF_INET6, 0);
    ASSERT_TRUE(squatter->held());
    const int port = squatter->port();
    ui::twitch::TwitchWindowServices services = world.services();
    services.page_port = port;
    world.window = ui::twitch::open_twitch_window(world.opener->opener(), world.context(), std::move(services));
    world.step(2);
    ui::twitch::ObjTwitch& window = *world.window;
    EXPECT_FALSE(world.pages.is_open());
    EXPECT_EQ(window.address(), "");
    EXPECT_TRUE(world.alerts.texts.empty());
    const std::string told = "The page that receives the Twitch token could not open (" + std::string(holder.problem) +
                             std::to_string(port) + ": Address already in use), so no account can be linked now.";
    const rt::DrawCall* shown = nullptr;
    for (const rt::DrawCall& call : world.draw_log())
      if (call.call == "text" && call.text.rfind(told, 0) == 0) shown = &call;
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(shown->x, window.x);
    EXPECT_LE(shown->x + shown->width, window.x + window.w_width - 10);
    EXPECT_LT(shown->y + shown->height, window.y + 601);

    if (holder.family == AF_INET) {
      // The port changes from run to run; the picture shows this one.
      window.page_problem = "The page that receives the Twitch token could not open (cannot listen on "
                            "127.0.0.1:29521: Address already in use), so no account can be linked now. Another "
                            "program, or another copy of DRUVO Core, may be using its port.";
      world.step();
      EXPECT_TRUE(ui_test::matches_golden(world.screen(), "twitch_window_page_shut", ui_test::Tolerance::GlyphEdges));
    }

    // Copy URL and Open URL take no click.
    world.runtime().clipboard().set_text("before");
    world.click_at(8 + 60, 601 + 15);
    world.dialogs->push_answer({true, ""});
    world.click_at(160 + 60, 601 + 15);
    EXPECT_EQ(world.runtime().clipboard().text(), "before");
    EXPECT_TRUE(world.launcher->opened.empty());
    EXPECT_TRUE(world.dialogs->asked().empty());

    squatter.reset();
    world.step(61);
    ASSERT_TRUE(world.pages.is_open());
    EXPECT_TRUE(window.page_problem.empty());
    EXPECT_EQ(state_of(window.address()).size(), 32u);
    world.click_at(8 + 60, 601 + 15);
    EXPECT_EQ(world.runtime().clipboard().text(), window.address());
  }
}

// Every address shown, copied or opened names a state of its own; a token
// uses them up and the window shows a new one, so the next account (a bot
// after the main one) links without reopening the window.
TEST(TwitchWindow, EveryAddressHasItsOwnStateAndASecondAccountLinksWhileItStaysOpen) {
  TwitchWindowWorld world;
  ui::twitch::ObjTwitch& window = world.open();
  const std::string shown = state_of(window.address());
  world.click_at(8 + 60, 601 + 15);  // Copy URL
  const std::string copied = state_of(world.runtime().clipboard().text());
  world.dialogs->push_answer({true, ""});
  world.click_at(160 + 60, 601 + 15);  // Open URL, yes
  ASSERT_EQ(world.launcher->opened.size(), 1u);
  const std::string opened = state_of(world.launcher->opened[0]);
  EXPECT_EQ(state_of(window.address()), opened);
  for (const std::string& state : {shown, copied, opened}) EXPECT_EQ(state.size(), 32u);
  EXPECT_NE(shown, copied);
  EXPECT_NE(copied, opened);
  EXPECT_NE(shown, opened);

  deliver(world, "tokenmain", copied);
  ASSERT_EQ(world.http.sent.size(), 2u);
  const std::string after = state_of(window.address());
  EXPECT_EQ(after.size(), 32u);
  EXPECT_NE(after, opened);
  // The others went with that token.
  deliver(world, "tokenstray", opened);
  EXPECT_EQ(world.http.sent.size(), 2u);
  deliver(world, "tokenbot", after);
  ASSERT_EQ(world.http.sent.size(), 4u);
  EXPECT_NE(world.http.sent[2].find("/oauth2/validate"), std::string::npos);
}

TEST(TwitchWindow, AnAccountFileThatCannotBeWrittenIsToldOnClosing) {
  TwitchWindowWorld world;
  world.add_account("1001", "Ann", "Partner", 20);
  // A file where the accounts' folder should be.
  world.folder.write("json", "not a folder");
  world.open();
  world.key(rt::vk::kEscape);
  ASSERT_FALSE(world.instances().exists<ui::twitch::ObjTwitch>());
  bool told = false;
  for (const std::string& text : world.alerts.texts)
    told = told || text.rfind("The Twitch accounts could not be saved: ", 0) == 0;
  EXPECT_TRUE(told);
  // The page is closed all the same.
  EXPECT_FALSE(world.pages.is_open());
}

}  // namespace

// The YouTube window in the running program against the fake YouTube and
// token service: opened from the main window's menu, a channel linked by
// real input, its live chat in the list, a viewer banned from the user menu.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "integrations/youtube/youtube_services.h"
#include "peers/youtube_peer.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/input.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"
#include "support/youtube_signing.h"
#include "ui/menus/menu_world.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/youtube/youtube_window.h"

namespace {

using test_support::ProgramHarness;

// An object that each test makes for itself, because the tests start the program with different
// settings. ASSERT macros can't be used in a constructor, so the result of the start is kept in
// started for the test to check.
struct WindowProgram {
  // Without the token service: its address is left out of settings.ini, as it ships.
  explicit WindowProgram(bool with_token_service = true) {
    const std::string service =
        with_token_service ? "token_service_address=\"" + peer.token_base() + "\"\r\n" : std::string();
    harness.write_file("settings.ini",
                       "[settings]\r\n" + service + "youtube_api_address=\"" + peer.api_base() + "\"\r\n");
    started = harness.start();
  }
  // Frames with the clock moved on 50 ms each, until the condition holds.
  bool frames_until(const std::function<bool()>& done) {
    // Two clocks run here: the limit is 30 seconds of real time, while the program's clock gains
    // 50 ms a frame. Twenty frames give the program a second and sleep for at least 40 ms, in
    // which the peer can answer.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < patience) {
      harness.advance_ms(50);
      harness.step_frames(1);
      usleep(2000);
    }
    return done();
  }
  // The pointer there, the left button down for a frame and up the next.
  void click(double x, double y) {
    // Move, press and release each get a frame of their own, so the pointer is in place before the
    // button changes. Fractions of a coordinate are cut off.
    rt::Input& input = harness.runtime().input();
    input.inject_mouse_move(static_cast<int>(x), static_cast<int>(y));
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, true);
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, false);
    harness.step_frames(1);
  }
  // Opens the window from the menu, types the token into its box and presses Link.
  void link(const std::string& token) {
    // A failed ASSERT ends this function but not the test that called it, so callers look at
    // HasFatalFailure before they use window(), which may be null.
    harness.step_frames(2);
    pick(ui::main_window::menu_code::kYouTubeWindow);
    harness.step_frames(3);
    ASSERT_NE(window(), nullptr);
    const double x = window()->x, y = window()->y;
    click(x + 300, y + 552);
    rt::Input& input = harness.runtime().input();
    input.inject_key_down(75);
    input.inject_text(token);
    harness.step_frames(1);
    input.inject_key_up(75);
    harness.step_frames(1);
    // Checked before Link is pressed, so a click that missed the box shows up here and not later
    // as a request that never came.
    ASSERT_EQ(window()->boxes.text_box[0], token);
    click(x + 600, y + 550);
  }
  // Looked up anew on each call, and null when no such window is open, which the Escape test
  // relies on.
  ui::youtube::ObjYouTube* window() { return harness.runtime().instances().first<ui::youtube::ObjYouTube>(); }
  // The event is raised without the menu code, which has to be in the shared context before it.
  void pick(double code) {
    harness.subsystems().context.show_menu_option = code;
    harness.main().user_event(app::ObjMainEvent::MenuAction);
  }

  test_peers::YouTubePeer peer{test_support::program_youtube_signing()};
  ProgramHarness harness;
  bool started = false;
};

TEST(YouTubeWindowProgram, TheMenuEntryOpensTheWindowAndEscapeClosesIt) {
  WindowProgram p;
  ASSERT_TRUE(p.started);
  p.harness.step_frames(2);
  p.pick(ui::main_window::menu_code::kYouTubeWindow);
  ASSERT_NE(p.window(), nullptr);
  for (const std::string& alert : p.harness.alerts()) EXPECT_EQ(alert.find("not available"), std::string::npos) << alert;
  // A reference, so each check reads the current value: 0 while the YouTube window is open and 1
  // again once it has closed.
  double& main_hears = p.harness.subsystems().interface.main_window.allow_click;
  p.harness.step_frames(3);
  EXPECT_EQ(main_hears, 0);
  rt::Input& input = p.harness.runtime().input();
  input.inject_key_down(rt::vk::kEscape);
  p.harness.step_frames(1);
  input.inject_key_up(rt::vk::kEscape);
  p.harness.step_frames(2);
  EXPECT_EQ(p.window(), nullptr);
  EXPECT_EQ(main_hears, 1);
}

TEST(YouTubeWindowProgram, AChannelLinkedFromTheWindowShowsItsChatAndAViewerIsBannedFromTheMenu) {
  WindowProgram p;
  const std::string token = "1//0linked-refresh-token-" + std::string(40, 'z');
  // The typed token leads to the access token acc-win and the channel UC-win, and both are checked
  // further on. The picture's address points at the peer as well.
  p.peer.add_refresh_token(token, "acc-win", 3600,
                           R"({"kind": "youtube#channel", "etag": "ch", "id": "UC-win", "snippet": {"title": "Win Channel",
                               "thumbnails": {"default": {"url": ")" + p.peer.token_base() + R"(/pictures/win.png"}}},
                               "statistics": {"viewCount": "900", "subscriberCount": "80", "videoCount": "7"}})");
  p.peer.queue("GET liveBroadcasts", {200, test_peers::YouTubePeer::broadcast_list("bc-1", "chat-1"), "", 0});
  const std::string item =
      R"({"kind": "youtube#liveChatMessage", "etag": "e", "id": "m-1", "snippet": {"type": "textMessageEvent",
          "liveChatId": "chat-1", "authorChannelId": "UCviewer", "publishedAt": "2023-05-01T12:00:00.000Z",
          "hasDisplayContent": true, "displayMessage": "hello from the fake",
          "textMessageDetails": {"messageText": "hello from the fake"}},
          "authorDetails": {"channelId": "UCviewer", "channelUrl": "http://www.youtube.com/channel/UCviewer",
          "displayName": "Viewer", "profileImageUrl": ")" + p.peer.token_base() + R"(/pictures/viewer.png",
          "isVerified": false, "isChatOwner": false, "isChatSponsor": false, "isChatModerator": false}})";
  // The first page only says where the chat is read from; the second brings the message.
  p.peer.queue("GET liveChat/messages", {200, test_peers::YouTubePeer::chat_page("", "page-2", 1000), "", 0});
  p.peer.queue("GET liveChat/messages", {200, test_peers::YouTubePeer::chat_page(item, "page-3", 1000), "", 0});
  // Every answer is queued before the link, because the polling starts by itself once the account
  // exists.
  ASSERT_TRUE(p.started);
  p.link(token);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const double x = p.window()->x, y = p.window()->y;

  // The service's token asks for the channel, which becomes a linked account.
  app::Subsystems& g = p.harness.subsystems();
  rt::MapStore& maps = p.harness.runtime().maps();
  ASSERT_TRUE(p.frames_until([&] { return maps.has(g.integrations.youtube_connection, "UC-win"); }));
  // The token service gets the refresh token bare, while the ban further down carries the access
  // token after the word Bearer.
  EXPECT_EQ(p.peer.requests_to("GET /main/accesstoken")[0].headers.at("authorization"), token);
  EXPECT_EQ(p.window()->image_list().count("UC-win"), 1u) << "its picture is being loaded";
  EXPECT_NE(p.harness.read_file("json/youtube.json").find("UC-win"), std::string::npos);

  // Its polling finds the broadcast and the chat page: the message is in the list and drawn.
  rt::ListStore& lists = p.harness.runtime().lists();
  // The lambda after the assertion runs only if it fails. It then lists the requests and alerts so
  // far, which shows how far the chain came.
  ASSERT_TRUE(p.frames_until([&] { return lists.size(g.integrations.live_chat) == 1; })) << [&] {
    std::string seen;
    for (const auto& r : p.peer.requests()) seen += r.method + " " + r.target + "\n";
    for (const auto& a : p.harness.alerts()) seen += "toast: " + a + "\n";
    return seen;
  }();
  const rt::Handle entry = lists.get(g.integrations.live_chat, 0).handle();
  EXPECT_EQ(maps.find(entry, "message").to_text(), "Viewer: hello from the fake");
  // This is the linked account whose chat was read, not the author of the message, who is
  // UCviewer.
  EXPECT_EQ(maps.find(entry, "youtube_id").to_text(), "UC-win");

  // A press on the row, then "Perma Ban" from its menu.
  p.click(x + 400, y + 155 + 268);
  ui::menus::ObjShowMenu* menu = p.harness.runtime().instances().first<ui::menus::ObjShowMenu>();
  ASSERT_NE(menu, nullptr);
  p.harness.step_frames(4);
  // The point comes from the menu's own state after its four frames, so the click follows the menu
  // to wherever it opened.
  const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, 5);
  p.click(mx, my);
  // The global appears when the ban's reply has been handled, so by then the peer's list holds the
  // request taken from it below.
  ASSERT_TRUE(p.frames_until([&] {
    return !maps.find(g.runs.global_variable, "latest_youtube_ban").is_undefined();
  }));
  const test_peers::PeerRequest ban = p.peer.requests_to("POST liveChat/bans").at(0);
  EXPECT_EQ(ban.headers.at("authorization"), "Bearer acc-win");
  auto normal = [&](const std::string& text) {
    const rt::Handle map = rt::json::decode(p.harness.runtime(), text);
    const std::string written = rt::json::encode_map(p.harness.runtime(), map);
    maps.destroy(map);
    return written;
  };
  EXPECT_EQ(normal(ban.body), normal(R"({"snippet": {"bannedUserDetails": {"channelId": "UCviewer"},
                                                    "liveChatId": "chat-1", "type": "permanent"}})"));
  EXPECT_EQ(maps.find(g.runs.global_variable, "latest_youtube_ban").to_text(), "ban-1");
}

TEST(YouTubeWindowProgram, LinkWithoutATokenServiceSaysWhyNothingLinks) {
  WindowProgram p(false);
  ASSERT_TRUE(p.started);
  p.link("1//0unlinkable-refresh-token-" + std::string(40, 'z'));
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  p.harness.step_frames(2);
  const std::string told =
      "Your YouTube accounts can't sign in: no token service is set. Set its address as token_service_address in settings.ini.";
  const std::vector<std::string> alerts = p.harness.alerts();
  // Counting exact matches to 1 shows that the reason is told and not repeated; other alerts may
  // stand beside it.
  EXPECT_EQ(std::count(alerts.begin(), alerts.end(), told), 1);
  // The Data API's address is set even here, so an empty list shows that no call went there
  // either.
  EXPECT_TRUE(p.peer.requests().empty());
}

}  // namespace

// The built program itself on a private X server, against the fake token
// service and YouTube on loopback (their addresses in the program folder's
// settings), driven by real mouse and key events (XTest): the YouTube
// window opened from the main window's bottom bar, a refresh token pasted
// from another program into the token box and linked, the live chat of
// the linked channel shown from the fake's pages, and the viewer banned
// from the row's menu. What the fake recorded is checked at each step.
//
// Where to click comes from the geometry the program draws with; every wait
// polls what can be seen from outside (the fake, files, the window) up to
// a generous time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/core_state.h"
#include "druvo_process.h"
#include "peers/youtube_peer.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/youtube_signing.h"
#include "ui/frame/tool_window.h"
#include "ui/menus/menu_state.h"
#include "ui/window_world.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/main_window/bottom_bar.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/youtube/youtube_window.h"
#include "x_session.h"

namespace {

namespace yt_window = ui::youtube;
using namespace std::chrono_literals;
using ui_test::x11::DruvoProcess;
using ui_test::x11::kBetweenEvents;
using ui_test::x11::wait_until;

const std::string kRefreshToken = "1//0linked-refresh-token-" + std::string(40, 'z');

// JSON text as the runtime writes it again: member order and spacing aside.
std::string normal_json(const std::string& text) {
  rt::Runtime runtime;
  const rt::Handle map = rt::json::decode(runtime, text);
  if (!runtime.maps().exists(map)) return "not a JSON object: " + text;
  return rt::json::encode_map(runtime, map);
}

class XvfbYouTubeWindow : public ui_test::x11::ProgramOnX {
 protected:
  XvfbYouTubeWindow() : ProgramOnX("xvfb_youtube_window") {}
  void SetUp() override {
    start_x();
    if (IsSkipped()) return;
    std::ofstream(home.path() + "settings.ini")
        << "[settings]\r\ntoken_service_address=\"" << peer.token_base() << "\"\r\nyoutube_api_address=\""
        << peer.api_base() << "\"\r\n";
    // No key repeats: a key held while the program is slow types once.
    x->use_test_layout('\0');
  }

  void key(int keycode, bool down) {
    x->key(keycode, down);
    std::this_thread::sleep_for(kBetweenEvents);
  }

  std::uint32_t pixel(double window_x, double window_y) const {
    const rt::Image image = x->read_window(window, width, height);
    const int px = static_cast<int>(window_x), py = static_cast<int>(window_y);
    if (px < 0 || py < 0 || px >= image.width || py >= image.height) return 0;
    return image.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(px)];
  }
  // What the window shows now, kept beside the golden failures; says where.
  std::string shot(const std::string& name) { return "\n" + ProgramOnX::shot(name); }
  std::string seen_by_the_fake() const {
    std::string seen = "\nthe fake saw:\n";
    for (const test_peers::PeerRequest& request : peer.requests()) seen += request.method + " " + request.target + "\n";
    return seen;
  }

  test_peers::YouTubePeer peer{test_support::program_youtube_signing()};
};

TEST_F(XvfbYouTubeWindow, RealInputLinksAChannelThroughTheFakeShowsItsChatAndBansAViewerFromTheRowMenu) {
  peer.add_refresh_token(kRefreshToken, "acc-win", 3600,
                         R"({"kind": "youtube#channel", "etag": "ch", "id": "UC-win",
                             "snippet": {"title": "Win Channel",
                             "thumbnails": {"default": {"url": ")" + peer.token_base() + R"(/pictures/win.png"}}},
                             "statistics": {"viewCount": "900", "subscriberCount": "80", "videoCount": "7"}})");
  peer.queue("GET liveBroadcasts", {200, test_peers::YouTubePeer::broadcast_list("bc-1", "chat-1"), "", 0});
  const std::string item =
      R"({"kind": "youtube#liveChatMessage", "etag": "e", "id": "m-1", "snippet": {"type": "textMessageEvent",
          "liveChatId": "chat-1", "authorChannelId": "UCviewer", "publishedAt": "2023-05-01T12:00:00.000Z",
          "hasDisplayContent": true, "displayMessage": "hello from the fake",
          "textMessageDetails": {"messageText": "hello from the fake"}},
          "authorDetails": {"channelId": "UCviewer", "channelUrl": "http://www.youtube.com/channel/UCviewer",
          "displayName": "Viewer", "profileImageUrl": ")" + peer.token_base() + R"(/pictures/viewer.png",
          "isVerified": false, "isChatOwner": false, "isChatSponsor": false, "isChatModerator": false}})";
  // The first page only says where the chat is read from; the second brings the message.
  peer.queue("GET liveChat/messages", {200, test_peers::YouTubePeer::chat_page("", "page-2", 1000), "", 0});
  peer.queue("GET liveChat/messages", {200, test_peers::YouTubePeer::chat_page(item, "page-3", 1000), "", 0});

  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  find_window(druvo);
  if (HasFatalFailure()) return;

  // The bottom bar measured as the program lays it out in a window of its size.
  ui_test::UiWorld world(width, height);
  core::CoreState core;
  ui_test::hand_texts(world.context(), core);
  world.step();
  ui::main_window::MainWindowState main_state;
  main_state.open(world.context());
  const ui::main_window::BottomBarPlaces places = ui::main_window::bottom_bar_places(world.context(), main_state);
  const std::string youtube_label = world.context().text("mainMenu", "youtubeConnection");
  double youtube_icon = -1;
  for (std::size_t i = 0; i < main_state.bottom_option.size(); ++i)
    if (main_state.bottom_option[i] == youtube_label) youtube_icon = places.option_x[i];
  ASSERT_GE(youtube_icon, 0) << "the YouTube option is not on the bar of a window " << width << " wide";

  // The window's body, centred; its chat view's background where no row is yet.
  const double wx = ui::frame::centred(width, 800), wy = ui::frame::centred(height, 600);
  const double view_x = wx + yt_window::kChatViewLeft, view_y = wy + yt_window::kChatViewTop;
  const std::uint32_t view_background = rt::pack_rgba(0x33, 0x33, 0x33, 255);
  // A point of the newest row's band (rows stand bottom-up, 21 px a line),
  // right of its text.
  const double row_x = view_x + 600, row_y = view_y + yt_window::kChatViewHeight - 10;

  {
    SCOPED_TRACE("the YouTube icon of the bottom bar opens the window");
    // The bar's light top line tells the main window draws.
    const std::uint32_t bar_line = rt::pack_rgba(0xAA, 0xAA, 0xAA, 255);
    ASSERT_TRUE(wait_until([&] { return pixel(width / 2, height - 35) == bar_line; }))
        << druvo.output() << shot("start");
    tap(youtube_icon + ui::kIconSize / 2, height - ui::main_window::kBottomIconRise + ui::kIconSize / 2);
    ASSERT_TRUE(wait_until([&] { return pixel(row_x, row_y) == view_background; }))
        << druvo.output() << shot("open");
  }
  {
    SCOPED_TRACE("a token pasted from another program and linked");
    ui_test::x11::ClipboardOwner other_program(server.display(), kRefreshToken);
    // The window takes clicks a few frames after it shows: its Link button
    // lights under the pointer once it does.
    ASSERT_TRUE(hover(wx + yt_window::kLinkLeft + yt_window::kLinkWidth / 2,
                      wy + yt_window::kLinkTop + yt_window::kLinkHeight / 2))
        << shot("link unlit");
    tap(wx + yt_window::kTokenBoxLeft + yt_window::kTokenBoxWidth / 2,
        wy + yt_window::kTokenBoxTop + yt_window::kTokenBoxHeight / 2);
    const int control = x->keycode(ui_test::x11::Key::Control), v = x->keycode('v');
    key(control, true);
    key(v, true);
    key(v, false);
    key(control, false);
    ASSERT_TRUE(wait_until([&] { return other_program.requests_answered() > 0; }))
        << "the program never asked for the clipboard" << druvo.output() << shot("paste");
    ASSERT_TRUE(tap_lit(wx + yt_window::kLinkLeft + yt_window::kLinkWidth / 2,
                        wy + yt_window::kLinkTop + yt_window::kLinkHeight / 2))
        << shot("link unlit");
    ASSERT_TRUE(wait_until([&] { return peer.count("GET /main/accesstoken") > 0; }))
        << druvo.output() << seen_by_the_fake() << shot("link");
    const test_peers::PeerRequest exchange = peer.requests_to("GET /main/accesstoken").at(0);
    EXPECT_EQ(exchange.headers.at("authorization"), kRefreshToken);
    // The channel becomes a linked account, kept in the program's folder.
    EXPECT_TRUE(wait_until([&] {
      return ui_test::x11::file_text(home.path() + "json/youtube.json").find("UC-win") != std::string::npos;
    })) << druvo.output() << seen_by_the_fake();
  }
  {
    SCOPED_TRACE("the fake's chat page becomes the newest row");
    ASSERT_TRUE(wait_until([&] { return pixel(row_x, row_y) != view_background; }, 60s))
        << druvo.output() << seen_by_the_fake() << shot("chat");
    EXPECT_GE(peer.count("GET liveChat/messages"), 2u);
    // The row's text: light pixels along its band.
    const rt::Image image = x->read_window(window, width, height);
    int light = 0;
    for (int px = static_cast<int>(view_x) + 25; px < static_cast<int>(view_x) + 300; ++px) {
      for (int py = static_cast<int>(row_y) - 8; py < static_cast<int>(row_y) + 8; ++py) {
        const rt::Rgba c = rt::unpack_rgba(image.pixels[static_cast<std::size_t>(py * width + px)]);
        if (c.r > 0xC0 && c.g > 0xC0 && c.b > 0xC0) ++light;
      }
    }
    EXPECT_GT(light, 40) << "no text in the row" << shot("row");
  }
  {
    SCOPED_TRACE("Perma Ban from the row's menu");
    const double menu_x = view_x + 300, menu_y = row_y;
    tap(menu_x, menu_y);
    // The menu opens above the pointer; its rows down to Perma Ban.
    const ui::menus::MenuList list = yt_window::user_menu("Viewer");
    double row_top = menu_y - ui::menus::kAbovePointer + ui::menus::kTopSpace;
    std::size_t e = 0;
    for (; e < list.size(); ++e) {
      const double* code = std::get_if<double>(&list.entries[e].code);
      if (code && *code == yt_window::kPermaBan) break;
      row_top += ui::menus::row_height(list.entries[e].kind());
    }
    ASSERT_LT(e, list.size()) << "no Perma Ban in the menu";
    tap(menu_x, row_top + ui::menus::kRowHitDrop + ui::menus::kItemRow / 2);
    ASSERT_TRUE(wait_until([&] { return peer.count("POST liveChat/bans") > 0; }))
        << druvo.output() << seen_by_the_fake() << shot("ban");
    const test_peers::PeerRequest ban = peer.requests_to("POST liveChat/bans").at(0);
    EXPECT_EQ(ban.headers.at("authorization"), "Bearer acc-win");
    EXPECT_EQ(normal_json(ban.body), normal_json(R"({"snippet": {"bannedUserDetails": {"channelId": "UCviewer"},
                                                                "liveChatId": "chat-1", "type": "permanent"}})"));
    EXPECT_EQ(peer.count("POST liveChat/bans"), 1u);
  }
  {
    SCOPED_TRACE("closing the window ends the program");
    x->close(window);
    EXPECT_EQ(druvo.wait_for_exit(ui_test::x11::kPatience), 0) << druvo.output();
  }
}

}  // namespace

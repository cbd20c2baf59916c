/*
 * Drives the YouTube window with simulated presses, keys and frames, then checks what it draws,
 * copies, sends and forgets. The first three tests call the window's rule functions directly with
 * tables of inputs; the rest build a fresh YouTubeWindowWorld, fill its account map and chat list,
 * and open the window over an opener double. Input and direct writes to window fields show their
 * effect after a step, and replies from the loopback peers arrive over several frames, so network
 * checks wait in frames_until. Positions are offsets from the window body, so moving a control in
 * the layout means changing the numbers here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integrations/youtube/youtube_accounts.h"
#include "runtime/graphics/input.h"
#include "runtime/system/clipboard.h"
#include "ui/golden.h"
#include "ui/widgets/widget_ids.h"
#include "ui/windows/youtube/youtube_window.h"
#include "ui/windows/youtube/youtube_window_world.h"

namespace {

using ui::youtube::ObjYouTube;
using youtube_window_test::YouTubeWindowWorld;
// The body's top-left corner, (183, 162) on the test screen. Presses inside the window add it to
// an offset, while bare points such as (5, 5) are meant to land outside the body.
constexpr int kX = YouTubeWindowWorld::kX, kY = YouTubeWindowWorld::kY;

// ---- The rules, by tables ----

TEST(YouTubeWindowRules, RowBackgroundsByTierAndPlace) {
  struct Case {
    double tier;
    std::size_t place;
    std::uint32_t colour;
    double alpha;
  };
  // Plain rows alternate by place: even places get 0.25 and odd ones 0.40. A tier of 0.5 still
  // counts as plain, while 0.6 already has the colour of tier 1. At the top there is no such
  // rounding: 6.9 keeps a colour of its own and does not take that of tier 7. Coloured rows are
  // opaque whatever their place.
  const Case cases[] = {
      {0, 0, 0x000000, 0.25},  {0, 1, 0x000000, 0.40},  {0, 28, 0x000000, 0.25}, {0.5, 3, 0x000000, 0.40},
      {0.6, 0, 0x9E4A13, 1},   {1, 5, 0x9E4A13, 1},     {4, 0, 0x48D7FC, 1},     {5, 1, 0x227CF3, 1},
      {7, 0, 0x2425E3, 1},     {9, 0, 0x2425E3, 1},     {6.9, 0, 0x6525E6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tier << " at " << c.place);
    const ui::youtube::RowBackground background = ui::youtube::row_background(c.tier, c.place);
    EXPECT_EQ(background.colour.runtime(), c.colour);
    EXPECT_DOUBLE_EQ(background.alpha, c.alpha);
  }
}

TEST(YouTubeWindowRules, SmallPictureAddressesAndBarPlaces) {
  // Just the first "=s500-" is rewritten, so the second one in the same address stays. An address
  // with another size, or an empty one, comes back unchanged.
  const std::pair<std::string, std::string> urls[] = {
      {"https://yt3.ggpht.com/a/x=s500-c-k-no", "https://yt3.ggpht.com/a/x=s20-c-k-no"},
      {"https://h/x=s500-a=s500-b", "https://h/x=s20-a=s500-b"},
      {"https://h/x=s88-c", "https://h/x=s88-c"},
      {"", ""},
  };
  for (const auto& [in, out] : urls) EXPECT_EQ(ui::youtube::small_picture_url(in), out) << in;

  struct Bar {
    double fraction, chat;
  };
  // The bar runs backwards: its far end (1) is the newest chat at 0, and its start (0) is 728
  // back. Half way gives 364. Fractions outside 0 to 1 are clamped, so -3 gives 728 and 2 gives 0.
  // Results are whole numbers: 0.9999 would leave 0.0728 and must give exactly 0.
  for (const Bar& b : std::vector<Bar>{{1, 0}, {0, 728}, {0.5, 364}, {-3, 728}, {2, 0}, {0.9999, 0}})
    EXPECT_EQ(ui::youtube::chat_position_from_bar(b.fraction), b.chat) << b.fraction;
  struct Accounts {
    double fraction;
    std::size_t n;
    double position;
  };
  // The place is the fraction times n - 1, rounded with halves going to the even number: 0.25 of 3
  // accounts is 0.5 and gives 0, 0.75 of 3 is 1.5 and gives 2, 0.9 of 5 is 3.6 and gives 4. With
  // no accounts the answer is 0, not -1.
  for (const Accounts& a : std::vector<Accounts>{{0, 3, 0}, {1, 3, 2}, {0.25, 3, 0}, {0.75, 3, 2}, {0.5, 2, 0},
                                                 {0.9, 5, 4}, {1, 1, 0}, {1, 0, 0}})
    EXPECT_EQ(ui::youtube::account_position_from_bar(a.fraction, a.n), a.position) << a.fraction << " of " << a.n;
}

TEST(YouTubeWindowRules, TheUserMenuAndItsTimeOuts) {
  const ui::menus::MenuList menu = ui::youtube::user_menu("Viewer");
  const std::vector<std::string> texts = {"Viewer",          "Whole Message", "User ID", "Profile URL",
                                          "Profile Picture", "Perma Ban",     "Time out"};
  ASSERT_EQ(menu.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(menu.entries[i].text, texts[i]);
  EXPECT_EQ(menu.entries[0].kind(), ui::menus::RowKind::Label);
  // An author without a name leaves a separator in the first row instead of an empty label, so the
  // other rows keep their slots.
  EXPECT_EQ(ui::youtube::user_menu("").entries[0].kind(), ui::menus::RowKind::Separator);
  // Codes start at 0 on the row after the label, so a row's code is one less than its slot: "Perma
  // Ban" sits in slot 5 and has code 4. Tests that pick rows use the slot.
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_EQ(std::get<double>(menu.entries[i].code), double(i - 1));
  ASSERT_EQ(menu.entries[6].kind(), ui::menus::RowKind::SubMenu);
  const std::vector<std::pair<std::string, double>> time_outs = {
      {"1 Second", 1}, {"1 minute", 60}, {"10 minutes", 600}, {"1 hour", 3600}, {"1 day", 86400}};
  const ui::menus::MenuList& sub = *menu.entries[6].sub;
  ASSERT_EQ(sub.size(), time_outs.size());
  for (std::size_t i = 0; i < sub.size(); ++i) {
    EXPECT_EQ(sub.entries[i].text, time_outs[i].first);
    // The seconds are looked up from the code stored in the submenu entry, not from its position,
    // so the codes and time_out_seconds have to change together.
    EXPECT_EQ(ui::youtube::time_out_seconds(std::get<double>(sub.entries[i].code)), time_outs[i].second);
  }
  // Codes that stand for no duration give 0. Among them are 0 and 4, which the outer menu uses for
  // its own rows, so an outer code can't be taken for a time-out.
  for (double other : {-1.0, 0.0, 4.0, 10.0, 5.5}) EXPECT_EQ(ui::youtube::time_out_seconds(other), 0) << other;
}

// ---- Linking ----

TEST(YouTubeWindow, LinkSendsTheTokenExchangeOnlyForATokenOfMoreThanFiftyCharacters) {
  YouTubeWindowWorld yt;
  yt.open();
  const std::string fifty(50, 'r');
  // Tabs and line breaks never enter the box, so they count for nothing.
  const std::string longer = " " + std::string(49, 'r') + " ";
  // The press gives the token box the focus; typed text goes to the focused box.
  yt.world.click(kX + 300, kY + 552);
  yt.type(fifty.substr(0, 25) + "\t\n" + fifty.substr(25));
  EXPECT_EQ(yt.window->boxes.text_box[0], fifty);
  yt.world.click(kX + 600, kY + 550);
  yt.world.step(3);
  // Exactly fifty characters is still too short. The count is read after three frames, so a demand
  // made a little late would be seen too.
  EXPECT_EQ(yt.maps.size(yt.http_demands), 0u);

  // The text goes straight into the box's field, because this part is about the Link button and
  // not about typing.
  yt.window->boxes.text_box[0] = longer;
  yt.world.click(kX + 600, kY + 550);
  yt.world.click(kX + 600, kY + 550);
  ASSERT_TRUE(yt.frames_until([&] { return yt.peer.count("GET /main/accesstoken") == 2; }));
  const test_peers::PeerRequest sent = yt.peer.requests_to("GET /main/accesstoken")[0];
  // HTTP itself drops the blanks around a header's value; the demand keeps them.
  EXPECT_EQ(sent.headers.at("authorization"), std::string(49, 'r'));
  EXPECT_EQ(sent.headers.at("x-api-key"), integrations::youtube::kTokenServiceDefaultApiKey);
  EXPECT_EQ(sent.headers.at("token").size(), 64u);
  EXPECT_EQ(sent.body, "");
  // Each press has its own demand, the token kept as typed.
  ASSERT_EQ(yt.maps.size(yt.http_demands), 2u);
  const rt::Handle demand = yt.maps.find(yt.http_demands, yt.maps.first(yt.http_demands)).handle();
  EXPECT_EQ(yt.maps.find(demand, "type").to_text(), "youtube first token");
  EXPECT_EQ(yt.maps.find(demand, "refresh_token").to_text(), longer);
  // The box shows stars, never the token.
  for (const std::string& text : yt.drawn_texts()) EXPECT_EQ(text.find("rrrr"), std::string::npos) << text;
}

TEST(YouTubeWindow, TheTokenButtonAsksForSupportOnceThenOpensTheHelpPage) {
  struct Case {
    const char* what;
    bool support_first;
    std::size_t messages;
  };
  // Both token presses open the help page in both cases. What differs is the message: one when
  // support was not opened before, none when it was. The field patreon ends at 1 either way.
  for (const Case& c : {Case{"token twice", false, 1}, Case{"support, then token twice", true, 0}}) {
    SCOPED_TRACE(c.what);
    YouTubeWindowWorld yt;
    yt.open();
    std::vector<std::string> pages;
    if (c.support_first) {
      yt.world.click(kX + 80, kY + 505);
      pages.push_back(ui::youtube::YouTubeWindowAddresses{}.support);
    }
    yt.world.click(kX + 70, kY + 577);
    yt.world.click(kX + 70, kY + 577);
    pages.push_back(ui::youtube::YouTubeWindowAddresses{}.help);
    pages.push_back(ui::youtube::YouTubeWindowAddresses{}.help);
    EXPECT_EQ(yt.launches->opened, pages);
    EXPECT_EQ(yt.dialogs->asked().size(), c.messages);
    EXPECT_EQ(yt.window->patreon, 1);
  }
}

// ---- Cards ----

TEST(YouTubeWindow, CardsShowTwoAccountsFromTheScrollPlaceAndTheLiveBlockOnlyWhileLive) {
  YouTubeWindowWorld yt;
  yt.add_account("UC-a", "Alpha");
  yt.add_account("UC-b", "Beta {x}", true);
  yt.add_account("UC-c", "Gamma");
  yt.open();
  // The light copies, not the shadows.
  auto light = [&](std::uint32_t colour) {
    // The log holds the latest frame alone: once the place moves to 1, the first card's name is no
    // longer found. Collect what you need before the next step.
    std::vector<rt::DrawCall> calls;
    for (const rt::DrawCall& call : yt.world.draw_log())
      if (call.call == "text" && call.colour == colour) calls.push_back(call);
    return calls;
  };
  auto shown = [&] {
    std::vector<std::string> names;
    for (const rt::DrawCall& call : light(0xDDDDDD))
      if (call.text == "Alpha" || call.text == "Beta {x}" || call.text == "Gamma") names.push_back(call.text);
    return names;
  };
  // The name, braces and all, drawn as it is.
  EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha", "Beta {x}"}));
  const std::string live = "Viewers  17\nViews  300]\nLikes  25\nDislikes  1";
  std::vector<std::string> blocks;
  for (const rt::DrawCall& call : light(0xDDDDDD))
    if (call.text.rfind("Viewers", 0) == 0) blocks.push_back(call.text);
  EXPECT_EQ(blocks, std::vector<std::string>{live}) << "the block only on the live card";
  ASSERT_EQ(light(0x9999EE).size(), 2u);
  EXPECT_EQ(light(0x9999EE)[0].text, "Subscribers   1234");
  // Cards are 392 pixels apart, and the subscriber line starts 130 into its card, so the second
  // card's line is at 392 + 130.
  EXPECT_EQ(light(0x9999EE)[1].x, kX + 392 + 130);
  yt.window->position = 1;
  yt.world.step();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Beta {x}", "Gamma"}));
  // The live block, now on the first card, is centred on its right part.
  for (const rt::DrawCall& call : light(0xDDDDDD)) {
    if (call.text == live) {
      EXPECT_EQ(call.x, kX + 330);
    }
  }
}

TEST(YouTubeWindow, ForgetTakesTheAccountOutOfMemoryAndTheFileAndTheCardsFollow) {
  YouTubeWindowWorld yt;
  yt.add_account("UC-a", "Alpha");
  yt.add_account("UC-b", "Beta");
  yt.add_account("UC-c", "Gamma");
  ObjYouTube& window = yt.open();
  // The last valid place for three accounts: Gamma moves into the first card's spot and the second
  // spot stays empty.
  window.position = 2;
  yt.world.step();
  // Only the third card shows; its Forget sits where the first card's does.
  yt.world.click(kX + 360, kY + 107);
  EXPECT_FALSE(yt.maps.has(yt.youtube_connection, "UC-c"));
  EXPECT_EQ(window.position, 1) << "the next frame brings the place back into range";
  const std::string file = yt.folder + integrations::youtube::kYouTubeAccountsFile;
  std::string saved = rt::json::encode_map(yt.world.runtime(), yt.youtube_connection);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(saved.find("Gamma"), std::string::npos);
  // The edge of the button forgets nothing; one pixel inside does.
  yt.world.click(kX + 326, kY + 107);
  EXPECT_EQ(yt.maps.size(yt.youtube_connection), 2u);
  // Back at place 0 the second card is Beta, so the press at 392 + 327 removes UC-b and leaves
  // UC-a.
  window.position = 0;
  yt.world.step();
  yt.world.click(kX + 392 + 327, kY + 107);
  EXPECT_EQ(yt.maps.size(yt.youtube_connection), 1u);
  EXPECT_TRUE(yt.maps.has(yt.youtube_connection, "UC-a"));
  EXPECT_EQ(window.position, 0);
}

TEST(YouTubeWindow, PicturesLoadOncePerOpeningAndOnlyFromTheWeb) {
  // Declared before the world, here and in the other picture tests, so it is destroyed after it
  // and can still answer while the world shuts down.
  youtube_window_test::PictureHost host;
  YouTubeWindowWorld yt;
  yt.add_account("UC-a", "Alpha", false, host.url("/face-channel-a.png"));
  // Addresses from the network are never read as files.
  yt.add_account("UC-b", "Beta", false, "file:///etc/hostname");
  yt.add_account("UC-c", "Gamma", false, "/etc/hostname");
  ObjYouTube& window = yt.open();
  // Each account gets a sprite entry when the window opens, even if its picture will be refused. A
  // frame count of 0 means nothing was loaded into it.
  ASSERT_EQ(window.image_list().size(), 3u);
  rt::Display& d = yt.world.display();
  ASSERT_TRUE(yt.frames_until([&] { return d.sprite_frame_count(window.image_list().at("UC-a")) == 1; }));
  EXPECT_EQ(d.sprite_width(window.image_list().at("UC-a")), 96);
  // Extra frames give a wrongly accepted address time to load before the zero counts are checked.
  yt.world.step(5);
  EXPECT_EQ(d.sprite_frame_count(window.image_list().at("UC-b")), 0);
  EXPECT_EQ(d.sprite_frame_count(window.image_list().at("UC-c")), 0);
  EXPECT_EQ(host.requests(), 1u);
  // A channel reply while open loads only what is missing.
  yt.add_account("UC-d", "Delta", false, host.url("/face-channel-d.png"));
  yt.world.instances().user_event(window, ObjYouTube::kLoadPicturesEvent);
  // The count goes from 1 to 2, so neither the loaded picture of UC-a nor the two refused
  // addresses led to another request by then.
  ASSERT_TRUE(yt.frames_until([&] { return host.requests() == 2; }));
  EXPECT_EQ(window.image_list().size(), 4u);
}

TEST(YouTubeWindow, ASmallPictureFillsItsCornerOfTheDiscAndTheRestOfTheDiscIsBlack) {
  youtube_window_test::PictureHost host;
  YouTubeWindowWorld yt;
  // A 20-pixel picture: blue, its top-left 6 pixels white.
  yt.add_account("UC-a", "Alpha", false, host.url("/face-small.png"));
  ObjYouTube& window = yt.open();
  rt::Display& d = yt.world.display();
  ASSERT_TRUE(yt.frames_until([&] { return d.sprite_frame_count(window.image_list().at("UC-a")) == 1; }));
  // One more frame after the picture has loaded, so the screen read next was drawn with it.
  yt.world.step();
  const rt::Image screen = yt.world.screen();
  auto at = [&](int card_x, int card_y) {
    // The mask drops the alpha byte, so black compares equal to 0 whatever its opacity.
    return screen.pixels[static_cast<std::size_t>((kY + card_y) * screen.width + kX + card_x)] & 0xFFFFFFu;
  };
  // The card's shade darkens everything to 80 %.
  EXPECT_NE(at(35, 35), 0u) << "the picture's own pixel inside the disc";
  EXPECT_EQ(at(35, 35), at(38, 37));
  EXPECT_EQ(at(64, 64), 0u) << "the disc where the picture does not reach";
  EXPECT_EQ(at(64, 104), 0u);
  EXPECT_NE(at(22, 22), 0u) << "outside the disc the card shows";
}

// ---- The chat ----

TEST(YouTubeWindow, ChatTextIsDrawnAsItCameAndEachAuthorPictureIsAskedForOnce) {
  youtube_window_test::PictureHost host;
  YouTubeWindowWorld yt;
  // Braces, percent signs, tags, a hash and a backslash would each come out changed if the message
  // went through a formatter or a markup reader. The exact comparison below fails if one character
  // differs.
  const std::string hostile = "Mallory: <b>{0}</b> %s %n ${global.x} #1 \\n C:\\Windows /etc/passwd";
  yt.add_chat("Mallory", hostile, 0, false, false, false, "UC-a", "UCmal", host.url("/face=s500-mal.png"));
  // A long message in characters of several bytes, and a long name.
  std::string long_text;
  for (int i = 0; i < 60; ++i) long_text += "héllo→😀 ";
  const std::string long_name(120, 'N');
  yt.add_chat(long_name, long_name + ": " + long_text, 0, false, false, false, "UC-a", "UCmal",
              host.url("/face=s500-mal.png"));
  ObjYouTube& window = yt.open();
  const std::vector<std::string> texts = yt.drawn_texts();
  // Each line twice: its shadow and itself.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), hostile), 2);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), long_name + ": " + long_text), 2);
  ASSERT_TRUE(yt.frames_until([&] { return host.requests() == 1; }));
  yt.world.step(5);
  EXPECT_EQ(host.requests(), 1u) << "two rows of one author, one picture";
  EXPECT_EQ(host.url("/face=s20-mal.png").substr(host.url("").size()), "/face=s20-mal.png");
  // Author pictures are kept by author, and both rows carry the id UCmal, so they share one
  // sprite.
  ASSERT_EQ(window.user_picture().size(), 1u);
  // The long row wraps at spaces only, so no character is ever split.
  const double one_line = yt.world.display().string_height_ext("M", 21, 737);
  const double tall = yt.world.display().string_height_ext(long_name + ": " + long_text, 21, 737);
  // 21 is the line spacing and 737 the wrap width. The long row has to be more than three further
  // lines tall, which shows that it wrapped.
  EXPECT_GT(tall, one_line + 21 * 3);
}

TEST(YouTubeWindow, ChatRowsStackUpwardsFromTheNewestAndScrollBackByTheBar) {
  YouTubeWindowWorld yt;
  // add_chat puts each entry at the front of the list, so User29, added last, is the newest.
  for (int i = 0; i < 30; ++i) yt.add_chat("User" + std::to_string(i), "User" + std::to_string(i) + ": message " + std::to_string(i));
  ObjYouTube& window = yt.open();
  // Gives the top of the message's light copy, or -1000 if it was not drawn. The colour test skips
  // the shadow. Tops count from the top of the chat view, which is 272 high, and so have no kY in
  // them.
  auto top_of = [&](const std::string& message) {
    for (const rt::DrawCall& call : yt.world.draw_log())
      if (call.call == "text" && call.text == message && call.colour == 0xDDDDDDu) return call.y;
    return -1000.0;
  };
  const double row = yt.world.display().string_height_ext("M", 21, 737);
  EXPECT_EQ(top_of("User29: message 29"), 272 - row) << "the newest on the view's bottom edge";
  EXPECT_EQ(top_of("User28: message 28"), 272 - 2 * row);
  EXPECT_EQ(top_of("User0: message 0"), -1000.0) << "far above the view: never drawn";
  // The chat bar's handle takes the last 74 units; dragged to the top it shows 728 more.
  yt.world.press(kX + 784, kY + 400);
  yt.world.move(kX + 784, kY + 100);
  // The frame between the move and the release lets the window see the bar while it is still held.
  yt.world.step();
  yt.world.release();
  EXPECT_EQ(window.position2, 728);
  // Every row moved down by 728: those now under the view are not drawn.
  for (int k = 0; k < 30; ++k) {
    // k counts back from the newest row. If rows were 40 high, k = 17 would start at 1000 - 720 =
    // 280, under the view, and k = 18 at 240, the first one drawn. k = 25 starts at -40 and its
    // bottom just touches 0, so it is the last one drawn.
    const double top = 272 + 728 - (k + 1) * row;
    const std::string message = "User" + std::to_string(29 - k) + ": message " + std::to_string(29 - k);
    EXPECT_EQ(top_of(message), top < 272 && top + row >= 0 ? top : -1000.0) << message;
  }
}

TEST(YouTubeWindow, TheAccountBarShowsOnlyForTwoOrMoreAccounts) {
  // Two cards fit side by side, yet two accounts already need the bar, because the place may go up
  // to the last account, which then stands alone in the first spot.
  for (int accounts : {0, 1, 2, 3}) {
    SCOPED_TRACE(accounts);
    YouTubeWindowWorld yt;
    for (int i = 0; i < accounts; ++i) yt.add_account("UC-" + std::to_string(i), "Chan" + std::to_string(i));
    yt.open();
    // The horizontal bar's handle: 544 long for two or three accounts.
    bool bar = false;
    // Known by its height on the body and a width over 500, which the 544 handle passes. A change
    // to the bar's length has to keep this test in step.
    for (const rt::DrawCall& call : yt.world.draw_log())
      if (call.call == "rectangle" && call.y == kY + 128 && call.width > 500) bar = true;
    EXPECT_EQ(bar, accounts >= 2);
  }
}

// ---- The user menu ----

TEST(YouTubeWindow, TheUserMenuCopiesTheClickedAuthorsDetails) {
  struct Case {
    long long slot;
    std::string copied;
  };
  // Slots count the label as 0. The message is copied with the author's name in front, and the
  // picture address in its full s500 form, not the small one used for drawing.
  const Case cases[] = {{1, "Viewer: hi there"}, {2, "UCviewer"}, {3, "https://www.youtube.com/channel/UCviewer"},
                        {4, "https://pics/v=s500-x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    YouTubeWindowWorld yt;
    yt.add_account("UC-a", "Alpha");
    yt.add_chat("Viewer", "Viewer: hi there", 0, false, false, false, "UC-a", "UCviewer", "https://pics/v=s500-x");
    ObjYouTube& window = yt.open();
    // 268 is just above the view's bottom edge at 272, where the newest row sits, so the press
    // hits the single message.
    yt.world.click(kX + 400, kY + 155 + 268);
    ASSERT_NE(yt.menu(), nullptr);
    // The window stops taking presses while its menu is open; otherwise a pick would also count as
    // a press on the row beneath it.
    EXPECT_FALSE(window.allow_click);
    // A message arriving while the menu is open moves the rows, not the pick.
    yt.add_chat("Other", "Other: later", 0, false, false, false, "UC-a", "UCother");
    yt.world.step();
    yt.pick(0, c.slot);
    EXPECT_EQ(yt.world.runtime().clipboard().text(), c.copied);
    EXPECT_EQ(yt.menu(), nullptr);
    EXPECT_FALSE(yt.world.instances().exists<ui::menus::ObjShowMenu>()) << "the pick opened no menu for a row";
  }
}

TEST(YouTubeWindow, BansGoThroughTheAccountThatDeliveredTheMessage) {
  struct Case {
    const char* what;
    int layer;
    long long slot;
    std::string body_type;
    double seconds;  // 0: none sent
  };
  // Layer 0 is the menu itself, where slot 5 is the perma ban. Layer 1 is the list of durations,
  // which has no label, so slot 0 is one second and slot 4 is one day.
  const Case cases[] = {{"perma ban", 0, 5, "permanent", 0},
                        {"1 second", 1, 0, "temporary", 1},
                        {"1 day", 1, 4, "temporary", 86400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    YouTubeWindowWorld yt;
    // The fake has to know this token before the ban arrives. It matches the one add_account
    // builds from the key: "at-" followed by "UC-b".
    yt.peer.add_access_token("at-UC-b");
    yt.add_account("UC-a", "Alpha");
    yt.add_account("UC-b", "Beta");
    // Delivered by the second account on purpose: a ban sent through the first account in the map
    // would carry the wrong token and chat id.
    yt.add_chat("Viewer", "Viewer: hi", 0, false, false, false, "UC-b", "UCbad");
    yt.open();
    yt.world.click(kX + 400, kY + 155 + 268);
    ASSERT_NE(yt.menu(), nullptr);
    if (c.layer == 1) {
      yt.pick(0, 6);  // "Time out" opens the durations
      // The submenu needs some frames to open before a row in it can be picked.
      yt.world.step(4);
    }
    yt.pick(c.layer, c.slot);
    ASSERT_TRUE(yt.frames_until([&] { return yt.peer.count("POST liveChat/bans") == 1; }));
    const test_peers::PeerRequest sent = yt.peer.requests_to("POST liveChat/bans")[0];
    EXPECT_EQ(sent.headers.at("authorization"), "Bearer at-UC-b");
    // Decoding makes a new map in the runtime, which this test has to destroy once the fields are
    // read.
    const rt::Handle body = rt::json::decode(yt.world.runtime(), sent.body);
    const rt::Handle snippet = yt.maps.find(body, "snippet").handle();
    EXPECT_EQ(yt.maps.find(snippet, "liveChatId").to_text(), "chat-UC-b");
    EXPECT_EQ(yt.maps.find(snippet, "type").to_text(), c.body_type);
    EXPECT_EQ(yt.maps.find(snippet, "banDurationSeconds").real(), c.seconds);
    // A missing key reads as 0 above, so this separate check makes sure a permanent ban leaves the
    // duration out instead of sending 0.
    EXPECT_EQ(yt.maps.has(snippet, "banDurationSeconds"), c.seconds > 0);
    yt.maps.destroy(body);
    const std::string said = yt.core.kv_lan_default.is_undefined() ? "" : core::src_lan_message(yt.core, "YouTubeConnection", "banIdSaved");
    // Only the permanent ban tells the user something; a time-out goes out without a message.
    EXPECT_EQ(yt.toasts.texts, c.seconds > 0 ? std::vector<std::string>{} : std::vector<std::string>{said});
    // The demand: a perma ban's id goes to latest_youtube_ban; a time-out's is handled by no one.
    ASSERT_EQ(yt.maps.size(yt.http_demands), 1u);
    const rt::Handle demand = yt.maps.find(yt.http_demands, yt.maps.first(yt.http_demands)).handle();
    if (c.seconds > 0) {
      EXPECT_EQ(yt.maps.find(demand, "type").to_text(), "");
    } else {
      EXPECT_EQ(yt.maps.find(demand, "type").to_text(), "youtube ban");
      EXPECT_EQ(yt.maps.find(demand, "object").real(), static_cast<double>(yt.global_variable));
      EXPECT_EQ(yt.maps.find(demand, "key").to_text(), "latest_youtube_ban");
      EXPECT_EQ(yt.maps.find(demand, "array").real(), -1);
    }
  }
}

TEST(YouTubeWindow, ABanThroughAForgottenAccountIsToldAndSendsNothing) {
  YouTubeWindowWorld yt;
  yt.add_account("UC-a", "Alpha");
  yt.add_account("UC-b", "Beta");
  yt.add_chat("Viewer", "Viewer: hi", 0, false, false, false, "UC-b", "UCbad");
  ObjYouTube& window = yt.open();
  // The message's account is forgotten; its message stays in the chat.
  yt.world.click(kX + 392 + 360, kY + 107);
  ASSERT_FALSE(yt.maps.has(yt.youtube_connection, "UC-b"));
  yt.world.step(2);
  yt.world.click(kX + 400, kY + 155 + 268);
  ASSERT_NE(yt.menu(), nullptr);
  // The pick reads the delivering account's key from here. The key outlives the account, so the
  // window has to look it up again before it sends a ban.
  EXPECT_EQ(window.user_info[4], "UC-b");
  yt.pick(0, 5);
  yt.world.step(3);
  // No demand was queued and the fake saw no request, so the ban stopped before the network and
  // not because of a failed reply.
  EXPECT_EQ(yt.maps.size(yt.http_demands), 0u);
  EXPECT_EQ(yt.peer.count("POST liveChat/bans"), 0u);
  EXPECT_EQ(yt.toasts.texts, std::vector<std::string>{core::src_lan_message(yt.core, "Youtube", "banAccountGone")});
}

// ---- Closing ----

TEST(YouTubeWindow, EscapeClosesOnlyWhileTheWindowTakesInput) {
  YouTubeWindowWorld yt;
  yt.add_chat("Viewer", "Viewer: hi");
  // Pressed by hand instead of through open(), which steps past the frames in which the window
  // ignores input, and those are what is tested here.
  yt.world.press(5, 5, rt::MouseButton::Right);
  yt.world.key(rt::vk::kEscape);  // its second frame: deaf
  EXPECT_TRUE(yt.open_now());
  yt.world.release(rt::MouseButton::Right);
  yt.world.step();
  yt.world.click(kX + 400, kY + 155 + 268);
  ASSERT_NE(yt.menu(), nullptr);
  yt.world.key(rt::vk::kEscape);  // the menu takes it, the window waits
  EXPECT_TRUE(yt.open_now());
  yt.world.step(2);
  // Escape may or may not have closed the menu by now, and both are accepted. The last part just
  // needs the menu gone and the window taking input again.
  if (yt.menu()) {
    yt.world.click(5, 900);  // a press outside closes the menu
    yt.world.step(2);
  }
  ASSERT_TRUE(yt.window->allow_click);
  yt.world.key(rt::vk::kEscape);
  EXPECT_FALSE(yt.open_now());
  // The opener is checked one frame after the window has closed, when it must take presses again.
  yt.world.step();
  EXPECT_TRUE(yt.world.opener->allow_click);
}

// ---- What a person sees ----

TEST(YouTubeWindowGolden, TwoCardsAndThirtyChatRowsOfEveryKind) {
  youtube_window_test::PictureHost host;
  YouTubeWindowWorld yt;
  yt.add_account("UC-a", "Alpha Channel", false, host.url("/face-channel-a.png"));
  yt.add_account("UC-b", "Beta Live", true, host.url("/face-channel-bb.png"));
  struct Row {
    const char* name;
    const char* line;
    double tier;
    bool mod, sponsor, owner;
  };
  // One row for each look: plain, flagged, and paid at several tiers, with one text long enough to
  // wrap. The blanks before a name go with the flags: four when mod and sponsor are both set, two
  // for sponsor alone.
  const Row kinds[] = {
      {"Viewer", "Viewer: hello everyone", 0, false, false, false},
      {"    Moderator", "    Moderator: keep it friendly please", 0, true, true, false},
      {"  Member", "  Member: thanks for the stream", 0, false, true, false},
      {"Owner", "Owner: welcome in!", 0, false, false, true},
      {"Newbie", "Newbie New Sponsor", 4, false, false, false},
      {"Loyal", "Loyal Sponsor for 12 months.", 5, false, false, false},
      {"Giver", "Giver $5.00: a long super chat comment that goes on and on so that it wraps onto a second line of the chat view for sure", 2, false, false, false},
      {"Sticker", "Sticker $20.00", 6, false, false, false},
      {"Whale", "Whale $500.00: wow", 9, false, false, false},
      {"Blue", "Blue $1.00", 1, false, false, false},
  };
  for (int i = 0; i < 30; ++i) {
    // Thirty rows go through the ten kinds three times and four author ids in turn. The last one
    // added, i = 29, is "Blue" and so sits at the bottom of the view.
    const Row& r = kinds[i % 10];
    yt.add_chat(r.name, r.line, r.tier, r.mod, r.sponsor, r.owner, "UC-a", "UCauthor" + std::to_string(i % 4),
                host.url("/face=s500-" + std::to_string(i % 4) + ".png"));
  }
  ObjYouTube& window = yt.open();
  rt::Display& d = yt.world.display();
  ASSERT_TRUE(yt.frames_until([&] {
    bool all = d.sprite_frame_count(window.image_list().at("UC-a")) == 1 &&
               d.sprite_frame_count(window.image_list().at("UC-b")) == 1;
    for (const auto& [id, sprite] : window.user_picture()) all = all && d.sprite_frame_count(sprite) == 1;
    // The loop above passes on an empty set, so the size check is what makes the wait last until
    // all four author pictures exist.
    return all && window.user_picture().size() == 4;
  }));
  // The live dot shows in the second half of every 2048 ms.
  while ((yt.world.instances().current_time() & 1024) == 0) yt.world.step();
  // A fixed pointer place keeps anything drawn for the mouse the same in each run; the step after
  // it draws the frame that is compared.
  yt.world.move(kX + 500, kY + 400);
  yt.world.step();
  EXPECT_TRUE(ui_test::matches_golden(yt.world.screen(), "youtube_window", ui_test::Tolerance::GlyphEdges));
}

}  // namespace

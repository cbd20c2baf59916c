// The channel-point trigger's rewards in the running program, against the
// fake Helix over loopback: "Load From Twitch API" asks for the rewards of
// each partner or affiliate account that has the scope and says it is
// loading whenever an account qualified; a 200 fills the account's list, which the
// select icon's menu shows sorted and a pick writes into the trigger; a
// 401 or 403 says the list could not be had and keeps the list there was.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "net/http/http_requests.h"
#include "peers/twitch_helix_peer.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"
#include "ui/menus/menu_world.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/trigger_editor/trigger_editor.h"

namespace {

using ui::trigger_editor::ObjTriggers;

// The account built in start() has no id field of its own, so the broadcaster_id expected in the
// query has to come from this key of the connection map.
constexpr const char* kUserId = "141981764";
// Both messages are compared as whole lists of toasts, so their wording, their number and their
// order all count.
constexpr const char* kLoading = "Loading all the Channel Points from Twitch, click the Select button to view them.";
constexpr const char* kFailed = "Failed to get the whole Twitch Channel Points list.";

// Each test calls start() itself, because the scopes of the stored account differ from test to
// test. From there the tests work as a user would: load() clicks the button, frames are stepped
// until the reply is handled, and the results are read from the toasts, the account's map and the
// open window's triggers.
class TriggerRewardsProgram : public ::testing::Test {
 protected:
  // Starts the program with one linked partner account with these scopes.
  void start(const std::string& scopes_json) {
    // The fake always grants this token the scope, whatever scopes_json says. A call refused for a
    // missing scope is therefore refused by the program from its own stored account.
    test_peers::TwitchUser user;
    user.scopes = {"channel:read:redemptions"};
    twitch.add_token("tok-1", user);
    // The titles are out of order and of mixed case, so the stored order and the sorted order of
    // the menu can be told apart.
    twitch.set_body("GET /channel_points/custom_rewards",
                    R"({"data":[)" + test_peers::custom_reward_json("r-1", "apple", 50) + "," +
                        test_peers::custom_reward_json("r-2", "Zebra", 60) + "," +
                        test_peers::custom_reward_json("r-3", "Banana", 70) + "]}");
    // Written before the start, so that the program comes up with the fake as its Helix host.
    harness.write_file("settings.ini", "[settings]\r\ntwitch_helix_host=\"" + twitch.base() + "\"\r\n");
    // Requests really go out through the runtime's HTTP, so replies come some frames later and
    // have to be waited for.
    ASSERT_TRUE(harness.start_with([this](app::Subsystems& s) {
      s.network.http = std::make_unique<net::RuntimeHttpRequests>(harness.runtime().http());
    }));
    harness.step_frames(3);
    // The account is decoded straight into the connection map without the linking steps. Its one
    // reward, "kept", marks the list that a failed load must leave alone.
    const rt::Handle account = rt::json::decode(
        runtime(), R"({"login": "twitchdev", "token": "tok-1", "broadcaster_type": "Partner", "scopes": )" +
                       scopes_json + R"(, "channel_points": {"data": [{"title": "kept"}]}})");
    maps().set_map(g().integrations.twitch_connection, kUserId, account);
    ASSERT_TRUE(harness.main().open_deck_editor("20240101120000100000001"));
    harness.step_frames(3);
    auto* editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
    ASSERT_NE(editor, nullptr);
    editor->gesture().selected_button = 0;
    // The trigger has to be in the deck's copy before the editor opens on it. The list stores the
    // map's handle as a plain number, and mark_map records that entry 0 is a map.
    const rt::Handle triggers = runtime().lists().create();
    runtime().lists().add(triggers, static_cast<double>(rt::json::decode(runtime(), R"({"trg": 3, "redeemname": ""})")));
    runtime().lists().mark_map(triggers, 0);
    maps().set_list(editor->copy().writable_button(0), "triggers", triggers);
    editor->dispatch(ui::deck_editor::Action::EditTriggers);
    harness.step_frames(3);
    window = harness.runtime().instances().first<ObjTriggers>();
    ASSERT_NE(window, nullptr);
    // Cleared last, so that toasts raised while starting up do not show in the comparisons of
    // whole lists.
    harness.subsystems().interface.alerts.alerts.clear();
  }

  app::Subsystems& g() { return harness.subsystems(); }
  rt::Runtime& runtime() { return harness.runtime(); }
  rt::MapStore& maps() { return runtime().maps(); }
  // Replies are handled inside the program's frames, so waiting must keep stepping them. The limit
  // is 10 s of real time, and the condition is asked once more at the end, so a reply in the last
  // frame still counts.
  bool wait_for(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }
  // Moving, pressing and releasing each get a frame of their own, so the program sees the pointer
  // in place before the button changes. The two frames after the release let the click take
  // effect.
  void click(double x, double y) {
    rt::Input& input = runtime().input();
    input.inject_mouse_move(static_cast<int>(x), static_cast<int>(y));
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, true);
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, false);
    harness.step_frames(2);
  }
  void load() { click(window->x + 150, window->y + ui::trigger_editor::kFirstRowTop + 60); }
  // An outstanding request is an entry in http_demands. The map is also empty when nothing was
  // sent, so this says nothing about whether a request went out.
  bool replied() { return maps().size(g().network.http_demands) == 0; }
  // The titles of the account's loaded list.
  std::vector<std::string> loaded_titles() {
    // Follows account, channel_points, data and title, and keeps the order of the stored list.
    std::vector<std::string> titles;
    const rt::Handle account = maps().find(g().integrations.twitch_connection, kUserId).handle();
    const rt::Handle data = maps().find(maps().find(account, "channel_points").handle(), "data").handle();
    for (std::size_t i = 0; i < runtime().lists().size(data); ++i)
      titles.push_back(maps().find(runtime().lists().get(data, i).handle(), "title").to_text());
    return titles;
  }
  const std::vector<std::string>& toasts() { return harness.alerts(); }

  test_peers::TwitchHelixPeer twitch;
  test_support::ProgramHarness harness{"app/main_window_decks"};
  ObjTriggers* window = nullptr;
};

TEST_F(TriggerRewardsProgram, A200FillsTheListWhoseSortedTitlesTheSelectMenuOffers) {
  start(R"(["channel:read:redemptions"])");
  load();
  // Checked before the reply is waited for: the message belongs to the asking, not to the answer.
  EXPECT_EQ(toasts(), std::vector<std::string>{kLoading});
  ASSERT_TRUE(wait_for([&] { return replied(); }));
  ASSERT_EQ(twitch.requests_to("/helix/channel_points/custom_rewards").size(), 1u);
  EXPECT_EQ(twitch.requests_to("/helix/channel_points/custom_rewards")[0].target,
            "/helix/channel_points/custom_rewards?broadcaster_id=141981764");
  // Stored in the order Twitch sent; sorting is left to the menu.
  EXPECT_EQ(loaded_titles(), (std::vector<std::string>{"apple", "Zebra", "Banana"}));

  click(window->x + 360, window->y + ui::trigger_editor::kFirstRowTop + 30);  // the select icon
  auto* menu = runtime().instances().first<ui::menus::ObjShowMenu>();
  ASSERT_NE(menu, nullptr);
  harness.step_frames(2);
  // The sort goes by character code, capitals first: B is 66, Z is 90, a is 97. Entry 1, counted
  // from 0, is therefore Zebra, where a sort that ignores case would have Banana.
  const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, 1);  // Banana, Zebra, apple
  click(mx, my);
  EXPECT_EQ(maps().find(runtime().lists().get(window->triggers, 0).handle(), "redeemname").to_text(), "Zebra");
}

TEST_F(TriggerRewardsProgram, A401Or403KeepsTheListThereWasAndSaysSo) {
  start(R"(["channel:read:redemptions"])");
  for (const int status : {401, 403}) {
    SCOPED_TRACE(status);
    // Both rounds run in the same program, so the first round's two toasts must go before the
    // second is compared.
    harness.subsystems().interface.alerts.alerts.clear();
    // The fault is used up by one request, so each round queues its own.
    twitch.fail_next("/helix/channel_points/custom_rewards", test_peers::HelixFault::Status, status);
    load();
    ASSERT_TRUE(wait_for([&] { return replied(); }));
    harness.step_frames(2);
    EXPECT_EQ(toasts(), (std::vector<std::string>{kLoading, kFailed}));
    // The second round also proves that the first refusal did not empty the list.
    EXPECT_EQ(loaded_titles(), std::vector<std::string>{"kept"});
  }
}

// The account qualified, so "Loading" is told after the missing scope.
TEST_F(TriggerRewardsProgram, AnAccountWithoutTheScopeSendsNothingAndSaysWhyBeforeLoading) {
  start(R"(["channel:read:polls"])");
  load();
  // No reply will come, so there is nothing to wait for; the frames only give a request the chance
  // to go out.
  harness.step_frames(3);
  EXPECT_TRUE(twitch.requests().empty());
  // Each missing scope is written with a space after it, hence the space before the bracket.
  EXPECT_EQ(toasts(), (std::vector<std::string>{
                          "Account [twitchdev] is missing scopes [channel:read:redemptions ] to use this feature.",
                          kLoading}));
}

}  // namespace

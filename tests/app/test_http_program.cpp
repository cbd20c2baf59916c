// The program's HTTP wiring: a button's HTTP Request goes out through the
// runtime and its reply comes back through obj_main's HTTP event.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/subsystems.h"
#include "peers/loopback_peers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

TEST(HttpProgramTest, AButtonsRequestIsAnsweredIntoItsVariables) {
  test_peers::HttpPeer peer([](const test_peers::PeerRequest&) { return test_peers::PeerReply{200, {}, "pong", 0}; });
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::Runtime& runtime = harness.runtime();
  rt::MapStore& maps = runtime.maps();
  harness.first_deck_on();
  const rt::Handle button = rt::json::decode(runtime, R"({"button_id": "ping", "persistent": true,
      "overlappable": false, "queueable": false, "group_id": "", "button_duration": 0, "release_duration": 0,
      "deck": 0, "release_list": [], "command_list": [
        {"cmd": 169, "ms": 0, "pos": 0, "b0": ")" + peer.url("/ping") + R"(", "b1": "GET", "b2": "", "b3": "",
         "b4": "reply"}]})");
  maps.set_map(g.decks.button_id_list, "ping", button);
  ASSERT_NE(harness.triggers().scr_trigger_button("ping", rt::kNoHandle, -1, false), 0);

  const auto stored = [&] {
    const rt::Handle variables = maps.find(g.decks.persistent_local, "ping").handle();
    return maps.exists(variables) && maps.is_map(variables, "reply")
               ? maps.find(maps.find(variables, "reply").handle(), "result").to_text()
               : std::string();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (stored().empty() && std::chrono::steady_clock::now() < deadline) {
    harness.step_frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  EXPECT_EQ(stored(), "pong");
  EXPECT_EQ(maps.size(g.network.http_demands), 0u);
}

// A chat value inserted into the path of a button's URL: the server sees the
// path and query the template meant, never a parameter, a cut or a climb of
// the value's own.
TEST(HttpProgramTest, AChatValueInTheUrlsPathStaysInItsSegment) {
  test_peers::HttpPeer peer([](const test_peers::PeerRequest&) { return test_peers::PeerReply{200, {}, "ok", 0}; });
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::Runtime& runtime = harness.runtime();
  rt::MapStore& maps = runtime.maps();
  harness.first_deck_on();
  const rt::Handle button = rt::json::decode(runtime, R"({"button_id": "lookup", "persistent": true,
      "overlappable": false, "queueable": false, "group_id": "", "button_duration": 0, "release_duration": 0,
      "deck": 0, "release_list": [], "command_list": [
        {"cmd": 169, "ms": 0, "pos": 0, "b0": ")" + peer.url("/api/users/") + R"(/$global.chat$/?key=good",
         "b1": "GET", "b2": "", "b3": "", "b4": "reply"}]})");
  maps.set_map(g.decks.button_id_list, "lookup", button);

  // Runs the button with this chat value: the target the server saw, or ""
  // when the request was refused with an alert instead.
  std::size_t seen = 0;
  const auto target_for = [&](const std::string& chat) {
    const std::size_t alerts = harness.alerts().size();
    maps.set(g.runs.global_variable, "chat", chat);
    EXPECT_NE(harness.triggers().scr_trigger_button("lookup", rt::kNoHandle, -1, false), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (peer.requests().size() == seen && harness.alerts().size() == alerts &&
           std::chrono::steady_clock::now() < deadline) {
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return seen < peer.requests().size() ? peer.requests()[seen++].target : std::string();
  };

  EXPECT_EQ(target_for("x?key=EVIL&"), "/api/users/x%3Fkey=EVIL&?key=good");
  EXPECT_EQ(target_for("x#"), "/api/users/x%23?key=good");
  EXPECT_EQ(target_for("../admin/delete"), "");
  EXPECT_EQ(target_for("Ann Lee"), "/api/users/Ann%20Lee?key=good");
  EXPECT_EQ(peer.requests().size(), 3u);  // the climbing one never went out
}

}  // namespace

// The program's HTTP wiring: a button's HTTP Request goes out through the
// runtime and its reply comes back through obj_main's HTTP event.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/subsystems.h"
#include "net/http/http_requests.h"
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
  ASSERT_TRUE(harness.start_with([&](app::Subsystems& s) {
    s.network.http = std::make_unique<net::RuntimeHttpRequests>(harness.runtime().http());
  }));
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

}  // namespace

// The YouTube integration over a fresh runtime on a manual clock, speaking
// to the fake YouTube and token service over loopback: the polling chains
// run as timer action 12, replies come back through the program's reply
// router, toasts are recorded. Each frame is 10 ms; `since_2020` follows the
// clock as obj_main's begin step sets it. A frame that starts requests waits
// (in real time, as long as they take) for their replies, so they are handled
// in that same frame and the timing is the same on every run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "integrations/youtube/youtube_accounts.h"
#include "integrations/youtube/youtube_polling.h"
#include "integrations/youtube/youtube_tokens.h"
#include "model/connections/youtube_account_keys.h"
#include "net/http/http_requests.h"
#include "net/http/http_router.h"
#include "peers/youtube_peer.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace youtube_test {

// The signature the program and the fake agree on in these tests.
inline test_peers::YouTubeSigning test_signing() {
  test_peers::YouTubeSigning signing;
  signing.key = "Hq7Vd2Lx9Tm4Pb8Wz1Nc6Rf3Ks0Jg5Ye2Ua7Io4S";
  signing.cut_at = 9;
  signing.cut_length = 4;
  signing.swaps = "-x_-.~x_";
  return signing;
}

// Runs the loop's steps as the program's scheduler does.
class LoopActions final : public core::TimerActions {
 public:
  explicit LoopActions(integrations::youtube::YouTubePolling& polling) : polling_(polling) {}
  void run_timer_action(core::TimerAction kind, core::TimerArguments& arguments) override {
    if (kind == core::TimerAction::YouTubePoll) polling_.youtubeapi_main_loop(arguments.a2, arguments.a3);
  }

 private:
  integrations::youtube::YouTubePolling& polling_;
};

class FrameDriver final : public rt::Instance {
 public:
  std::function<void()> begin;
  std::function<void(rt::Handle)> http;

 protected:
  void on_begin_step() override { begin(); }
  void on_async_http(rt::Handle map) override { http(map); }
};

class YouTubeWorld : public ::testing::Test {
 protected:
  static constexpr double kStart2020 = 100000000;

  YouTubeWorld() {
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    runtime.instances().set_frame_rate(100);
    runtime.instances().set_drawing(false);
    core.kv_lan_default = core::src_lan_default();
    settings.data_api_base = peer.api_base();
    settings.token_service_base = peer.token_base();
    settings.token_service_api_key = test_peers::YouTubeSigning{}.api_key;
    maps.set(global_variable, "since_2020", kStart2020);
    polling.route_replies(router);
    integrations::youtube::route_token_replies(router, polling);
    FrameDriver& driver = runtime.instances().create<FrameDriver>();
    driver.begin = [this] { begin_step(); };
    driver.http = [this](rt::Handle map) { router.route(map); };
  }

  integrations::youtube::YouTubeServices services() {
    return {runtime, core, alerts, timers, http, http_demands, youtube_connection, total, global_variable, settings};
  }

  void begin_step() {
    maps.set(global_variable, "since_2020", kStart2020 + std::floor(static_cast<double>(timers.current_time()) / 1000));
    timers.drain(actions);
    // Every request started gets its reply before the frame goes on, however
    // long a busy machine takes to give it: a reply handled a frame later
    // would move every time the test counts. Only a fake that never answers
    // ends the wait, as a failure.
    const auto hung = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (runtime.http().active() > 0) {
      if (std::chrono::steady_clock::now() > hung) {
        ADD_FAILURE() << "a request to the fake got no reply in two minutes";
        return;
      }
      runtime.http().poll();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // Runs 10 ms frames until the clock has moved on by `ms`.
  void run_ms(std::int64_t ms) {
    const std::int64_t until = timers.current_time() + ms;
    while (timers.current_time() < until) runtime.instances().run_frame();
  }
  double now_2020() { return maps.find(global_variable, "since_2020").real(); }

  // A linked account as a channel reply leaves it, its token good for an
  // hour, its chain started (first step 2000 ms later).
  rt::Handle link(const std::string& key = "UC-test", const std::string& access = "acc-1",
                  const std::string& refresh = "refresh-token-of-some-length-1") {
    peer.add_refresh_token(refresh, access, 3600);
    const rt::Handle item = rt::json::decode(runtime, R"({"id": ")" + key + R"(", "etag": "ch", "snippet": {"title": "Chan"}})");
    const rt::Handle account = integrations::youtube::refresh_youtube_account(services(), item, refresh, access, 3600);
    maps.destroy(item);
    polling.start_chain(key, 2000);
    return account;
  }
  rt::Handle account(const std::string& key = "UC-test") {
    return maps.is_map(youtube_connection, key) ? maps.find(youtube_connection, key).handle() : rt::kNoHandle;
  }
  rt::Value field(rt::Handle record, const char* key) { return maps.find(record, key); }
  rt::Value poll_entry(rt::Handle record, const char* map_key, const char* entry) {
    return maps.find(maps.find(record, map_key).handle(), entry);
  }
  void set_poll_entry(rt::Handle record, const char* map_key, const char* entry, rt::Value value) {
    maps.set(maps.find(record, map_key).handle(), entry, std::move(value));
  }
  std::string text(const char* key) { return core::src_lan_message(core, "Youtube", key); }

  test_peers::YouTubePeer peer{test_signing()};
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ManualClock* clock = nullptr;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  net::RuntimeHttpRequests http{runtime.http()};
  rt::Handle http_demands = maps.create();
  rt::Handle youtube_connection = maps.create();
  rt::Handle global_variable = maps.create();
  double total = 0;
  integrations::youtube::YouTubeSettings settings;
  bool record_http = false;
  double error_type = -1;
  net::HttpReplyRouter router{{runtime, alerts, core, http_demands, record_http, global_variable, error_type}};
  integrations::youtube::YouTubePolling polling{services()};
  LoopActions actions{polling};
};

}  // namespace youtube_test

// Button runs whose HTTP and UDP commands go out through the network layer
// on loopback, with the reply router behind the program's asynchronous
// HTTP event. Frames run on a manual clock until what a test waits for has
// arrived (the peer answers in real time, so the wait has a wall-clock
// limit).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "engine/triggers/trigger_runs.h"
#include "engine/runs/obj_active_button.h"
#include "net/http/http_command_reply.h"
#include "net/http/http_router.h"
#include "net/http/run_network.h"
#include "net/network.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace http_tests {

// obj_main's asynchronous HTTP event, as far as replies go.
class ReplyEvent : public rt::Instance {
 public:
  net::HttpReplyRouter* router = nullptr;

 protected:
  void on_async_http(rt::Handle event_map) override {
    if (router) router->route(event_map);
  }
};

class HttpWorld : public ::testing::Test {
 protected:
  HttpWorld() {
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    core.kv_lan_default = core::src_lan_default();
    folder = std::filesystem::temp_directory_path() /
             ("druvo-http-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    core.real_directory = folder.string() + "/";
    network.http = std::make_unique<net::RuntimeHttpRequests>(runtime.http());
    network.http_demands = runtime.maps().create();
    router = std::make_unique<net::HttpReplyRouter>(net::HttpRouterServices{
        runtime, alerts, core, network.http_demands, record_http, world.runs.global_variable, error_type});
    net::route_command_replies(*router, {runtime, alerts, core, world.decks.persistent_local});
    runtime.instances().create<ReplyEvent>().router = router.get();
    for_runs = std::make_unique<net::NetworkForRuns>(runtime, network, core);
    world.network = for_runs.get();
    world.runs.buffer_list = runtime.maps().create();
    auto triggers = std::make_unique<engine::TriggerRuns>(world.services());
    this->triggers = triggers.get();
    world.runs.triggers = std::move(triggers);
  }
  ~HttpWorld() override {
    world.runs.triggers.reset();
    std::filesystem::remove_all(folder);
  }

  // A button running `commands` (a JSON list of command records).
  void add_button(const std::string& id, const std::string& commands, bool persistent) {
    world.add_button(id, R"({"persistent": )" + std::string(persistent ? "true" : "false") +
                             R"(, "command_list": )" + commands + "}");
  }
  rt::InstanceId press(const std::string& id) {
    return triggers->scr_trigger_button(id, rt::kNoHandle, -1, false, rt::Side::Streamer);
  }
  void frame() {
    clock->advance_ms(16);
    runtime.instances().run_frame();
  }
  // Frames until `done` holds, for at most ten seconds.
  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      frame();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }
  bool demands_settled() { return runtime.maps().size(network.http_demands) == 0; }
  std::size_t run_count() { return runtime.instances().count<engine::ObjActiveButton>(); }
  rt::Handle persistent_variables(const std::string& id) {
    return runtime.maps().find(world.decks.persistent_local, id).handle();
  }
  std::string as_json(const rt::Value& map) {
    return runtime.maps().exists(map.handle()) ? rt::json::encode_map(runtime, map.handle()) : "(no map)";
  }

  rt::Runtime runtime;
  rt::ManualClock* clock = nullptr;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  test_support::RunWorld world{runtime, alerts, core};
  std::filesystem::path folder;
  net::Network network;
  bool record_http = false;
  double error_type = -1;
  std::unique_ptr<net::HttpReplyRouter> router;
  std::unique_ptr<net::NetworkForRuns> for_runs;
  engine::TriggerRuns* triggers = nullptr;
};

}  // namespace http_tests

// Building protocol 5 requests on a manual clock, with one OBS connection
// "Studio" on socket 7 whose current scene is "Live".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "obs_world.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"

namespace obs_v5_request_test {

using rt::Value;

const Value U;  // an argument left undefined

// Arguments: socket, request type, request id, values.
using obs_test::RequestCase;

class ObsV5RequestWorld : public ::testing::Test {
 protected:
  static constexpr double kSocket = 7;

  ObsV5RequestWorld() {
    auto manual = std::make_unique<rt::ManualClock>();
    clock_ = manual.get();
    runtime_.instances().set_clock(std::move(manual));
    world_.add_connection(R"({"name": "Studio"})");
    runtime_.maps().set(world_.state.obs_connection_list, kSocket, "Studio");
    runtime_.maps().set(world_.state.obs_connection_list, "Studio", kSocket);
    set_current_scene("Live");
  }
  void set_current_scene(const Value& scene) {
    const rt::Handle status = net::obs_connection_status(runtime_, world_.global_variable, "Studio");
    runtime_.maps().set(status, "current_scene", scene);
  }
  std::string build(const std::vector<Value>& args) {
    return integrations::obs::OBSws5_protocol(world_.services(), args);
  }
  void expect_all(const std::vector<RequestCase>& cases) {
    obs_test::expect_requests(cases, [this](const std::vector<Value>& args) { return build(args); });
  }

  rt::Runtime runtime_;
  rt::ManualClock* clock_ = nullptr;
  obs_test::ObsWorld world_{runtime_};
};

}  // namespace obs_v5_request_test

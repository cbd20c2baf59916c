// The PubSub keep-alive chain on a manual clock: PINGs 31 to 35 s apart,
// the traffic log, a silent connection given up and reconnected, and a
// chain that never touches a newer connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "integrations/twitch/pubsub_connection.h"
#include "net/sockets/connections.h"
#include "platform/desktop.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/files/files.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"
#include "ui/widgets/alert.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using core::TimerAction;
using net::ConnectionKind;
using test_support::SentMessage;

struct KeepAliveWorld final : core::TimerActions {
  rt::Runtime runtime;
  core::CoreState core;
  ui::AlertState alerts;
  rt::ManualClock* clock = nullptr;
  core::TimerQueue timers{runtime, core.dev_log};
  test_support::RecordingConnections connections{runtime};
  rt::Handle twitch_connection = runtime.maps().create();
  rt::Handle global_variable = runtime.maps().create();
  bool any_pubsub_listen = true;
  bool record_pubsub = false;
  integrations::twitch::PubSubSettings settings{"127.0.0.1", 9};
  integrations::twitch::PubSubConnection pubsub{{runtime, core, alerts, timers, connections, twitch_connection,
                                                 global_variable, any_pubsub_listen, record_pubsub, settings, {}}};
  int reconnects = 0;
  std::filesystem::path folder;

  KeepAliveWorld() {
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    folder = std::filesystem::temp_directory_path() / ("druvo_pubsub_keep_alive_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    runtime.files().set_program_directory(folder.string());
    open_pubsub(31);
  }
  ~KeepAliveWorld() override { std::filesystem::remove_all(folder); }

  void run_timer_action(TimerAction kind, core::TimerArguments& arguments) override {
    if (kind == TimerAction::PubSubKeepAlive) pubsub.keep_alive(arguments.a2);
    if (kind == TimerAction::ReconnectPubSub) ++reconnects;
  }

  // An open PubSub connection whose chain starts as the connect starts it.
  void open_pubsub(double socket) {
    connections.add_record(socket, ConnectionKind::TwitchPubSub);
    connections.twitch_pubsub_socket = socket;
    timers.scr_add_priority_queue(TimerAction::PubSubKeepAlive,
                                  static_cast<double>(now()) + integrations::twitch::kPubSubFirstKeepAliveMs,
                                  connections.serial(socket));
  }

  std::int64_t now() const { return timers.current_time(); }
  void drain_at(std::int64_t ms) {
    if (ms > now()) clock->advance_ms(ms - now());
    timers.drain(*this);
  }
  std::string log_text() const {
    std::ifstream in(folder / "record_pubsub.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> balloon_texts() {
    std::vector<std::string> texts;
    for (const platform::Balloon& balloon : runtime.desktop().balloons()) {
      EXPECT_EQ(balloon.title, "DRUVO Core");
      texts.push_back(balloon.text);
    }
    return texts;
  }
};

TEST(PubSubKeepAlive, PingsAre31To35SecondsApart) {
  KeepAliveWorld world;
  std::vector<std::int64_t> ping_times;
  for (std::int64_t t = 0; t <= 200000; t += 1) {
    const std::size_t before = world.connections.sent().size();
    world.drain_at(t);
    if (world.connections.sent().size() > before) {
      ping_times.push_back(t);
      world.connections.set_alive(31, true);
    }
  }
  ASSERT_GE(ping_times.size(), 5u);
  EXPECT_EQ(ping_times[0], 10000);
  for (std::size_t i = 1; i < ping_times.size(); ++i) {
    const std::int64_t gap = ping_times[i] - ping_times[i - 1];
    EXPECT_GE(gap, 31000);
    EXPECT_LE(gap, 35001);
  }
  const SentMessage& first = world.connections.sent()[0];
  EXPECT_EQ(first.bytes, R"({ "type": "PING" })");
  EXPECT_EQ(first.way, SentMessage::Way::RawText);
}

TEST(PubSubKeepAlive, TrafficLogGetsOneEntryPerPingOnlyWhileOn) {
  KeepAliveWorld world;
  world.runtime.maps().set(world.global_variable, "since_2020", 1000);
  world.drain_at(10000);
  EXPECT_FALSE(std::filesystem::exists(world.folder / "record_pubsub.txt"));
  world.connections.set_alive(31, true);
  world.record_pubsub = true;
  world.drain_at(50000);
  const std::string log = world.log_text();
  EXPECT_TRUE(std::regex_match(log, std::regex(R"(<----1000\.\d{3}---->\r\nPing sent!\r\n)"))) << log;
}

TEST(PubSubKeepAlive, DeadConnectionIsClosedAndReconnectedOnce10SecondsLater) {
  KeepAliveWorld world;
  world.runtime.maps().set(world.global_variable, "twitch_pubsub_connected", true);
  world.drain_at(10000);
  world.drain_at(50000);  // nothing arrived since the ping
  ASSERT_EQ(world.connections.closed().size(), 1u);
  EXPECT_EQ(world.connections.twitch_pubsub_socket, -1);
  EXPECT_EQ(world.runtime.maps().find(world.global_variable, "twitch_pubsub_connected"), rt::Value(false));
  EXPECT_THAT(world.balloon_texts(),
              ElementsAre("Failed to connect to Twitch Pubsub, will attempt to reconnect in 20 seconds."));
  // One reconnect, not a second one from the lost-connection retry.
  EXPECT_EQ(world.timers.pending(), 1u);
  EXPECT_EQ(world.runtime.priority_queues().min_priority(world.timers.timer_action_list()),
            rt::Value(static_cast<double>(world.now() + 10000)));
  world.drain_at(world.now() + 9999);
  EXPECT_EQ(world.reconnects, 0);
  world.drain_at(world.now() + 1);
  EXPECT_EQ(world.reconnects, 1);
}

TEST(PubSubKeepAlive, NoConnectionOrAnEarlierConnectionsChainDoesNothing) {
  KeepAliveWorld world;
  world.connections.scr_close_socket(31, false);
  world.drain_at(10000);
  EXPECT_THAT(world.connections.sent(), IsEmpty());

  // A chain started for connection A finds connection B open; an entry
  // without a serial is no chain at all.
  world.open_pubsub(32);
  const double serial_b = world.connections.serial(32);
  world.connections.scr_close_socket(32, false);
  world.open_pubsub(33);
  EXPECT_NE(world.connections.serial(33), serial_b);
  world.timers.scr_add_priority_queue(TimerAction::PubSubKeepAlive, static_cast<double>(world.now()));
  world.connections.clear_logs();
  world.drain_at(world.now() + 10000);
  EXPECT_EQ(world.connections.sent().size(), 1u);  // the new chain's ping alone
  EXPECT_THAT(world.connections.closed(), IsEmpty());
}

}  // namespace

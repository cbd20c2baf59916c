/*
 * Connects saved OBS connections by name over loopback sockets and checks what each attempt leaves
 * behind. A blocking connect settles inside the call, while a non-blocking one is parked in
 * waiting_connection until frames bring its ConnectResult, which the fixture hands to
 * net::connect_result. The attempt then ends up listed, retried or dropped. The checks read the
 * maps, alert texts and scheduled timers of one shared world_, so tests that repeat a case clear
 * or take these between rounds.
 */
#include "integrations/obs/obs_connections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/timers/timer_queue.h"
#include "net/sockets/connections.h"
#include "obs_world.h"
#include "support/held_port.h"
#include "support/network_watcher.h"

namespace obs_connections_test {

using net::ConnectionKind;
using rt::NetworkEvent;
using rt::Value;

constexpr int kConnectObs = static_cast<int>(core::TimerAction::ConnectObs);

// A port where nothing listens: connects to it are refused at once.
int refusing_port() {
  // The number is read while the port is held, and the port is let go before the return, so a
  // connect to it finds no listener.
  test_support::HeldPort port;
  const int number = port.port();
  port.release();
  return number;
}

class ObsConnectTest : public net_tests::NetworkTest {
 protected:
  ObsConnectTest() {
    // Port 0 lets the system pick a free port, so port_ can be read back only once the listener
    // exists.
    server_ = sockets().listen_tcp(0, 8, rt::ListenOn::Loopback);
    port_ = sockets().local_port(server_);
  }

  // An OBS connection on loopback: the listening port, or one that refuses.
  rt::Handle add(const std::string& name, const std::string& fields, bool reachable = true) {
    const int port = reachable ? port_ : refusing_port();
    return world_.add_connection(R"({"name": ")" + name + R"(", "ip": "127.0.0.1", "port": )" + std::to_string(port) +
                                 (fields.empty() ? "" : ", " + fields) + "}");
  }
  void connect(const Value& name) { connector_.scr_connect_obs(name); }
  Value field(rt::Handle connection, const char* key) { return runtime_.maps().find(connection, key); }
  // The list is keyed both ways: a name gives its socket and the socket gives the name, so one
  // live connection takes two entries.
  Value listed(const Value& key) { return runtime_.maps().find(world_.state.obs_connection_list, key); }
  // Keyed by name for the socket and by socket for the map of what is pending, so an attempt that
  // ends must leave neither key.
  Value waiting(const Value& key) { return runtime_.maps().find(world_.waiting_connection, key); }
  double now() { return static_cast<double>(world_.timers.current_time()); }
  int kind_of(double socket) { return static_cast<int>(world_.connections.field(socket, net::slot::kKind).real()); }
  // The runtime's result of a non-blocking connect, handed on as the
  // program's router does.
  bool connect_result(double socket) {
    // True once the watcher has logged a result for this socket, whether the connect succeeded or
    // failed.
    const auto result = [&] {
      for (const net_tests::NetEvent& event : watcher_->of_type(NetworkEvent::ConnectResult))
        if (event.id == static_cast<rt::SocketId>(socket)) return true;
      return false;
    };
    if (!frames_until(result)) return false;
    for (const net_tests::NetEvent& event : watcher_->of_type(NetworkEvent::ConnectResult))
      if (event.id == static_cast<rt::SocketId>(socket))
        net::connect_result(world_.connect_results(), socket, event.succeeded);
    // True means that a result came and was handed on, not that the connect succeeded: the tests
    // with refused ports expect true as well.
    return true;
  }

  // Must stay above connector_: members are built in the order they are declared, and connector_
  // is made from world_.services().
  obs_test::ObsWorld world_{runtime_};
  integrations::obs::ObsConnections connector_{world_.services()};
  rt::SocketId server_ = rt::kNoSocket;
  int port_ = 0;
};

TEST_F(ObsConnectTest, ConnectionsAreFoundByTheirExactName) {
  // Two records share this name, and the lookup is expected to give the one added first.
  const rt::Handle first = add("Studio", R"("port": 1)");
  add("Studio", R"("port": 2)");
  const rt::Handle other = add("Other", "");
  const integrations::obs::ObsServices s = world_.services();
  EXPECT_EQ(integrations::obs::scr_get_obs_connection_data(s, "Studio"), first);
  EXPECT_EQ(integrations::obs::scr_get_obs_connection_data(s, "Other"), other);
  EXPECT_EQ(integrations::obs::scr_get_obs_connection_data(s, "studio"), rt::kNoHandle);
  EXPECT_EQ(integrations::obs::scr_get_obs_connection_data(s, "Studio "), rt::kNoHandle);
  // A record without a name is found by no name, not even a missing one.
  add("", "");
  // Index 3 is the record just added, after the two Studio records and Other at 0 to 2. With its
  // name key gone, reading the name finds nothing, which must not count as a match for the empty
  // Value() asked for next.
  runtime_.maps().remove(runtime_.lists().get(world_.state.obs_connection_data, 3).handle(), "name");
  EXPECT_EQ(integrations::obs::scr_get_obs_connection_data(s, Value()), rt::kNoHandle);
  connect(Value());
  EXPECT_TRUE(world_.alerts.texts.empty());
  EXPECT_EQ(runtime_.maps().size(world_.waiting_connection), 0u);
}

TEST_F(ObsConnectTest, ABlockingConnectIsConnectedAtOnceWithTheKindOfItsProtocol) {
  struct Case {
    const char* name;
    const char* protocol;  // the "protocol_type" field, or none
    ConnectionKind kind;
  };
  // The protocol text is matched exactly: a missing type and a lower-case one both fall to
  // protocol 5, while "Auto" leaves the protocol to be detected.
  const std::vector<Case> cases{
      {"Four", R"("protocol_type": "OBSws4")", ConnectionKind::Obs4},
      {"Five", R"("protocol_type": "OBSws5")", ConnectionKind::Obs5},
      {"Detect", R"("protocol_type": "Auto")", ConnectionKind::ObsDetecting},
      {"Missing", "", ConnectionKind::Obs5},
      {"Misspelt", R"("protocol_type": "obsws4")", ConnectionKind::Obs5},
  };
  for (const Case& c : cases) {
    // The 16 is planted so that the reset to 2 after a success can be seen.
    const std::string fields = std::string(R"("nonblocking": false, "last_connect": 16)") +
                               (*c.protocol ? std::string(", ") + c.protocol : "");
    const rt::Handle connection = add(c.name, fields);
    connect(c.name);
    // No frame is run between the connect and this read, so the socket must be listed by the time
    // the call returns.
    const Value socket = listed(c.name);
    ASSERT_TRUE(socket.is_number()) << c.name;
    EXPECT_EQ(listed(socket), Value(c.name));
    EXPECT_EQ(kind_of(socket.real()), static_cast<int>(c.kind)) << c.name;
    EXPECT_EQ(world_.status_of(c.name, "connected"), Value(true)) << c.name;
    // Success puts the stored delay back to 2, from which one doubling gives 4, the first wait in
    // the back-off test.
    EXPECT_EQ(field(connection, "last_connect"), Value(2)) << c.name;
    EXPECT_EQ(runtime_.maps().size(world_.waiting_connection), 0u);
  }
  EXPECT_TRUE(world_.alerts.texts.empty());

  // Asked again while connected: told, nothing else.
  const std::size_t listed_before = runtime_.maps().size(world_.state.obs_connection_list);
  connect("Four");
  EXPECT_EQ(world_.alerts.texts, std::vector<std::string>{"OBS Four is already connected."});
  EXPECT_EQ(runtime_.maps().size(world_.state.obs_connection_list), listed_before);
}

TEST_F(ObsConnectTest, ANonBlockingConnectWaitsForItsResult) {
  const rt::Handle connection = add("Studio", R"("nonblocking": true, "protocol_type": "OBSws4", "last_connect": 16)");
  connect("Studio");
  const Value socket = waiting("Studio");
  ASSERT_TRUE(socket.is_number());
  ASSERT_TRUE(runtime_.maps().is_map(world_.waiting_connection, socket));
  const rt::Handle pending = waiting(socket).handle();
  // The encoder writes numbers as reals while to_text() leaves the fraction off, so a socket 7
  // would be "7" plus ".0" in the expected text.
  EXPECT_EQ(rt::json::encode_map(runtime_, pending),
            "{ \"socket\": " + socket.to_text() +
                R"(.0, "behavior": 1.0, "name": "Studio", "ip": "127.0.0.1", "port": )" + std::to_string(port_) +
                ".0 }");
  EXPECT_FALSE(runtime_.maps().has(world_.state.obs_connection_list, "Studio"));
  EXPECT_EQ(world_.status_of("Studio", "connected"), Value(false));

  // A second connect before the result only tells the user.
  connect("Studio");
  // The test has run no frame since the first connect, so its result has not been handed on and
  // the second call still finds the name waiting.
  EXPECT_EQ(world_.alerts.texts, std::vector<std::string>{"Already waiting for an OBS connection."});

  ASSERT_TRUE(connect_result(socket.real()));
  EXPECT_EQ(listed("Studio"), socket);
  EXPECT_EQ(listed(socket), Value("Studio"));
  EXPECT_EQ(world_.status_of("Studio", "connected"), Value(true));
  EXPECT_EQ(kind_of(socket.real()), static_cast<int>(ConnectionKind::Obs4));
  EXPECT_EQ(runtime_.maps().size(world_.waiting_connection), 0u);
  // Unlike a blocking success, this path leaves the stored delay alone: 16 stays 16.
  EXPECT_EQ(field(connection, "last_connect"), Value(16));
}

TEST_F(ObsConnectTest, AFailedNonBlockingConnectRetriesAfterTenSeconds) {
  // Both rounds share one world, so the alerts are cleared here, and the first round takes its
  // timer before the second expects none.
  for (const bool auto_connect : {true, false}) {
    world_.alerts.texts.clear();
    const std::string name = auto_connect ? "Auto" : "Manual";
    const rt::Handle connection = add(
        name,
        std::string(R"("nonblocking": true, "last_connect": 64, "auto_connect": )") + (auto_connect ? "true" : "false"),
        false);
    connect(name);
    const Value socket = waiting(name);
    ASSERT_TRUE(socket.is_number());
    ASSERT_TRUE(connect_result(socket.real()));
    EXPECT_EQ(runtime_.maps().size(world_.waiting_connection), 0u);
    EXPECT_FALSE(runtime_.maps().has(world_.state.obs_connection_list, name));
    // The stored 64 plays no part in this path: the wait is 10 seconds whatever it holds, and it
    // is not doubled.
    EXPECT_EQ(field(connection, "last_connect"), Value(64));
    if (auto_connect) {
      EXPECT_EQ(world_.alerts.texts,
                std::vector<std::string>{"Failed to connect to Auto OBS, will attempt to reconnect in 10 seconds."});
      EXPECT_EQ(world_.take_scheduled(), (std::vector<obs_test::Scheduled>{{now() + 10000, kConnectObs, "Auto"}}));
    } else {
      EXPECT_EQ(world_.alerts.texts, std::vector<std::string>{"Could not connect to Manual OBS."});
      EXPECT_TRUE(world_.take_scheduled().empty());
    }
  }
}

TEST_F(ObsConnectTest, FailedBlockingConnectsBackOffUpToFiveMinutes) {
  const rt::Handle connection = add("Studio", R"("nonblocking": false, "auto_connect": true)", false);
  // Each failure doubles the last delay up to a cap of 300 seconds: 128 gives 256, 256 would give
  // 512 and becomes 300, and 300 stays there.
  const std::vector<int> delays{4, 8, 16, 32, 64, 128, 256, 300, 300};
  for (const int seconds : delays) {
    world_.alerts.texts.clear();
    // Connects directly instead of letting the scheduled retry fire, so no round has to wait out
    // its delay.
    connect("Studio");
    EXPECT_EQ(world_.alerts.texts,
              (std::vector<std::string>{"Failed to connect to the websocket.",
                                        "Failed to connect to Studio OBS, will attempt to reconnect in " +
                                            std::to_string(seconds) + " seconds."}));
    EXPECT_EQ(world_.take_scheduled(),
              (std::vector<obs_test::Scheduled>{{now() + 1000.0 * seconds, kConnectObs, "Studio"}}));
    // The delay is kept on the record, where the next failure finds the value to double.
    EXPECT_EQ(field(connection, "last_connect"), Value(seconds));
  }
  EXPECT_EQ(runtime_.maps().size(world_.state.obs_connection_list), 0u);
  EXPECT_EQ(runtime_.maps().size(world_.waiting_connection), 0u);

  // Without auto connect: told twice, never retried.
  add("Once", R"("nonblocking": false, "last_connect": 8)", false);
  world_.alerts.texts.clear();
  connect("Once");
  EXPECT_EQ(world_.alerts.texts,
            (std::vector<std::string>{"Failed to connect to the websocket.", "Could not connect to Once OBS."}));
  EXPECT_TRUE(world_.take_scheduled().empty());
  // The function is found through the namespace of its ObsServices argument, so it needs no
  // qualifier. The 8 is unchanged because no retry was planned.
  EXPECT_EQ(field(scr_get_obs_connection_data(world_.services(), "Once"), "last_connect"), Value(8));
}

TEST_F(ObsConnectTest, ConnectionsThatAreGoneConnectNothing) {
  // A retry for a name no connection bears any more.
  connect("Nobody");
  EXPECT_TRUE(world_.alerts.texts.empty());
  EXPECT_EQ(runtime_.maps().size(world_.waiting_connection), 0u);

  // A connection deleted while its connect is on the way: the result is
  // dropped and the socket closed.
  for (const bool reachable : {true, false}) {
    add("Brief", R"("nonblocking": true, "auto_connect": true)", reachable);
    connect("Brief");
    const Value socket = waiting("Brief");
    ASSERT_TRUE(socket.is_number());
    // Removes the record but not the waiting entry, so the result still belongs to a pending
    // attempt whose connection is gone. It also lets the second round add "Brief" afresh.
    runtime_.lists().clear(world_.state.obs_connection_data);
    ASSERT_TRUE(connect_result(socket.real()));
    EXPECT_EQ(runtime_.maps().size(world_.waiting_connection), 0u);
    EXPECT_FALSE(runtime_.maps().has(world_.state.obs_connection_list, "Brief"));
    // The socket's own record must be gone even when the connect succeeded.
    EXPECT_EQ(world_.connections.record(socket.real()), rt::kNoHandle);
    EXPECT_TRUE(world_.alerts.texts.empty());
    // auto_connect is true here, yet a refusal plans no retry for a deleted connection.
    EXPECT_TRUE(world_.take_scheduled().empty());
  }
}

}  // namespace obs_connections_test

// How many connections one address may hold on the running program's app
// server and raw TCP server, and how long those that never log in (or, on
// the raw TCP server, stay silent) may stay, over real loopback sockets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/node_apps.h"
#include "app/program_process.h"
#include "app/ws_app_login.h"
#include "app/ws_pumped_client.h"
#include "app/ws_test_client.h"
#include "net/app_server/app_server.h"
#include "net/app_server/app_server_limits.h"
#include "net/oauth/oauth_pages.h"
#include "net/router/network_router.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client_frames.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/net/sockets.h"
#include "support/captured_stderr.h"
#include "support/held_port.h"
#include "support/paths.h"
#include "support/plain_socket.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;

constexpr const net::AppServerLimits& kServerLimits = net::kAppServerLimits;
// The app server's most clients, as start-up opens it.
constexpr int kServerSlots = kServerLimits.server_clients;
// Of them, those that only this machine's clients may take (the socket
// service keeps them).
constexpr int kLocalPlaces = 8;

struct LimitsProgram {
  explicit LimitsProgram(const std::string& extra_settings = "") {
    test_support::HeldPort free;
    port = free.port();
    free.release();
    harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                           std::to_string(port) + ".000000\"\r\n" + extra_settings);
    started = harness.start();
  }
  std::unique_ptr<app_test::WsTestClient> client() {
    return std::make_unique<app_test::WsTestClient>(port, [this] { harness.step_frames(1); });
  }
  // App-server clients of the program of the kind.
  int clients_of(net::ConnectionKind kind) {
    net::Connections& connections = *harness.subsystems().network.connections;
    int count = 0;
    for (const auto& item : harness.runtime().maps().items(connections.connection_list()))
      count += connections.field(item.key.real(), net::slot::kKind).real() == static_cast<int>(kind);
    return count;
  }
  // A client that logs in as `name` (no password is set) and is answered.
  bool logs_in(app_test::WsTestClient& app, const std::string& name) {
    if (!app.open()) return false;
    app.send(R"({"rq":"Authentication","Name":")" + name + R"(","id":1})");
    const auto reply = app.receive();
    return reply && reply->find("Connection established!") != std::string::npos;
  }
  // Steps frames, each app pumped after every one, until done() holds or a
  // minute has passed (a stop for a hung test, not a limit of it).
  bool frames_until(std::vector<std::unique_ptr<app_test::LoggingInApp>>& apps, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      harness.step_frames(1);
      ::usleep(500);
      for (auto& app : apps) app->pump();
    }
    return true;
  }
  // An app that connects behind whatever else waits, and logs in.
  bool app_gets_in(const std::string& name) {
    std::vector<std::unique_ptr<app_test::LoggingInApp>> apps;
    apps.push_back(std::make_unique<app_test::LoggingInApp>(port, "127.0.0.1", name));
    apps.back()->connect({});
    return frames_until(apps, [&] { return apps.back()->established() || apps.back()->closed(); }) &&
           apps.back()->established();
  }
  test_support::ProgramHarness harness;
  int port = 0;
  bool started = false;
};

using test_support::PlainSocket;
using app_test::LoggingInApp;

// How many of the apps are in, and how many were closed.
std::size_t apps_in(const std::vector<std::unique_ptr<LoggingInApp>>& apps) {
  return static_cast<std::size_t>(std::count_if(apps.begin(), apps.end(), [](const auto& app) { return app->established(); }));
}
std::size_t apps_closed(const std::vector<std::unique_ptr<LoggingInApp>>& apps) {
  return static_cast<std::size_t>(std::count_if(apps.begin(), apps.end(), [](const auto& app) { return app->closed(); }));
}

TEST(ConnectionLimitsProgram, IdleClientsOfOneAddressMakeWayForARealApp) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  std::vector<std::unique_ptr<app_test::WsTestClient>> idle;
  for (int i = 0; i < kServerSlots; ++i) {
    idle.push_back(program.client());
    ASSERT_TRUE(idle.back()->open()) << "idle client " << i;
  }
  auto deck = program.client();
  ASSERT_TRUE(program.logs_in(*deck, "DRUVO Deck"));
  EXPECT_THAT(program.harness.alerts(), ::testing::Contains("DRUVO Deck Connected."));

  // Only the newest few that have not logged in stay; the older ones went
  // as the newer came, the deck's arrival included.
  const std::size_t kept = static_cast<std::size_t>(kServerLimits.waiting_clients_per_address) - 1;
  for (std::size_t i = 0; i + kept < idle.size(); ++i) EXPECT_TRUE(idle[i]->closed_by_server()) << i;
  for (std::size_t i = idle.size() - kept; i < idle.size(); ++i) EXPECT_FALSE(idle[i]->closed_by_server(5)) << i;
  EXPECT_EQ(program.clients_of(net::ConnectionKind::AppClient), 1);
  EXPECT_EQ(program.clients_of(net::ConnectionKind::AppClientUnauthenticated),
            kServerLimits.waiting_clients_per_address - 1);
}

// Sockets that never send their handshake hold their places only for their
// first-byte time: an app that connects behind them all gets in once they
// are over, and every one of them is ended.
TEST(ConnectionLimitsProgram, SocketsThatNeverHandshakeMakeWayForARealApp) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  std::vector<std::unique_ptr<PlainSocket>> silent;
  for (int i = 0; i < kServerSlots; ++i) {
    silent.push_back(std::make_unique<PlainSocket>(program.port));
    ASSERT_TRUE(silent.back()->connected()) << i;
  }
  program.harness.step_frames(1);
  ASSERT_TRUE(program.app_gets_in("DRUVO Bridge"));
  EXPECT_THAT(program.harness.alerts(), ::testing::Contains("DRUVO Bridge Connected."));
  std::vector<std::unique_ptr<LoggingInApp>> none;
  EXPECT_TRUE(program.frames_until(none, [&] {
    return std::all_of(silent.begin(), silent.end(), [](const auto& socket) { return socket->closed_by_server(); });
  }));
}

// Eight sockets from each of 17 addresses that never send their handshake
// are more than the server's places, but they hold none: the user's apps
// log in while they are held (once the first of them are over), and again
// while they are opened anew.
TEST(ConnectionLimitsProgram, SilentSocketsFromManyAddressesHoldNoPlaces) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  std::vector<std::unique_ptr<PlainSocket>> silent;
  const auto open_silent = [&] {
    for (int address = 2; address <= 18; ++address)
      for (int i = 0; i < 8; ++i) {
        const std::string from = "127.0.0." + std::to_string(address);
        silent.push_back(std::make_unique<PlainSocket>(program.port, from.c_str()));
        ASSERT_TRUE(silent.back()->connected()) << from;
      }
    program.harness.step_frames(2);
  };
  open_silent();
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(program.app_gets_in("DRUVO Deck " + std::to_string(i))) << i;
    if (i == 1) open_silent();
  }
}

// The same with clients that finish the handshake and never log in: all
// addresses together keep the newest few, and the user's apps get in.
TEST(ConnectionLimitsProgram, IdleClientsFromManyAddressesMakeWayForARealApp) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  const std::string request =
      net::ws_handshake("127.0.0.1", program.port, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).request;
  std::vector<std::unique_ptr<PlainSocket>> idle;
  for (int address = 2; address <= 18; ++address)
    for (int i = 0; i < 8; ++i) {
      const std::string from = "127.0.0." + std::to_string(address);
      idle.push_back(std::make_unique<PlainSocket>(program.port, from.c_str()));
      ASSERT_TRUE(idle.back()->send(request)) << from;
    }
  // All in, and those over the limit gone five seconds after the last
  // came: far less than the time to log in (15 s of frames at most here,
  // however slowly a loaded machine takes the handshakes in).
  for (int i = 0;
       i < 900 &&
       (i < 50 || program.clients_of(net::ConnectionKind::AppClientUnauthenticated) > kServerLimits.waiting_clients);
       ++i) {
    program.harness.step_frames(1);
    ::usleep(500);
  }
  EXPECT_LE(program.clients_of(net::ConnectionKind::AppClientUnauthenticated), kServerLimits.waiting_clients);
  for (int i = 0; i < 4; ++i) {
    auto deck = program.client();
    EXPECT_TRUE(program.logs_in(*deck, "DRUVO Deck " + std::to_string(i))) << i;
  }
}

// Companion apps reconnecting at the same moment, as they do after the
// program or the network restarted: all are let in and log in, however many
// open at once from one address or from many.
TEST(ConnectionLimitsProgram, AppsThatOpenAtTheSameMomentAllGetIn) {
  const struct Case {
    const char* name;
    int addresses;
    int each;
  } cases[] = {{"20 from one address", 1, 20}, {"128 from 64 addresses", 64, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitsProgram program;
    ASSERT_TRUE(program.started);
    std::vector<std::unique_ptr<app_test::PumpedWsClient>> apps;
    for (int address = 0; address < c.addresses; ++address)
      for (int i = 0; i < c.each; ++i) {
        const std::string log_in[] = {R"({"rq":"Authentication","Name":"App )" + std::to_string(apps.size()) +
                                      R"(","id":1})"};
        apps.push_back(
            std::make_unique<app_test::PumpedWsClient>(program.port, "127.0.0." + std::to_string(address + 2), log_in));
      }
    // Every request is out before the program runs a frame: it meets them
    // all waiting at once.
    for (auto& app : apps) app->pump();
    const auto logged_in = [&] {
      std::size_t count = 0;
      for (auto& app : apps) {
        app->pump();
        count += app->heard("Connection established!");
      }
      return count;
    };
    for (int i = 0; i < 1000 && logged_in() < apps.size(); ++i) {
      program.harness.step_frames(1);
      ::usleep(1000);
    }
    EXPECT_EQ(logged_in(), apps.size());
    std::size_t closed = 0;
    for (auto& app : apps) closed += app->closed();
    EXPECT_EQ(closed, 0u);
    EXPECT_EQ(program.clients_of(net::ConnectionKind::AppClient), static_cast<int>(apps.size()));
  }
}

// Companion apps (re)connecting at the same moment as WebSocket libraries
// do: each connects, and writes its request a moment later, once it is told
// of the connect; the program meets many of them still silent. All are
// let in, however many from one address or from many, with or without a
// password (whose challenge each answers after a pause of its own).
TEST(ConnectionLimitsProgram, AppsThatConnectAndThenWriteAllGetIn) {
  const struct Case {
    const char* name;
    int addresses;
    int each;
    const char* password;
  } cases[] = {
      {"20 from one address", 1, 20, ""},
      {"128 from 64 addresses", 64, 2, ""},
      {"20 from one address, with a password", 1, 20, "Sesame-42"},
      {"128 from 64 addresses, with a password", 64, 2, "Sesame-42"},
  };
  std::mt19937 random(106);
  std::uniform_int_distribution<int> request_pause(0, 150);
  std::uniform_int_distribution<int> answer_pause(0, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitsProgram program;
    ASSERT_TRUE(program.started);
    program.harness.subsystems().network.app_settings.password = c.password;
    std::vector<std::unique_ptr<LoggingInApp>> apps;
    for (int address = 0; address < c.addresses; ++address)
      for (int i = 0; i < c.each; ++i)
        apps.push_back(std::make_unique<LoggingInApp>(program.port, "127.0.0." + std::to_string(address + 2),
                                                      "App " + std::to_string(apps.size()), c.password));
    for (auto& app : apps)
      app->connect({std::chrono::milliseconds(request_pause(random)), answer_pause(random)});
    EXPECT_TRUE(program.frames_until(apps, [&] { return apps_in(apps) + apps_closed(apps) == apps.size(); }));
    EXPECT_EQ(apps_in(apps), apps.size());
    EXPECT_EQ(apps_closed(apps), 0u);
    EXPECT_EQ(program.clients_of(net::ConnectionKind::AppClient), static_cast<int>(apps.size()));
  }
}

// Apps logged in from loopback addresses of their own (127.0.0.2 and on,
// two from each), filling `count` of the server's places.
std::vector<std::unique_ptr<app_test::PumpedWsClient>> apps_logged_in(LimitsProgram& program, int count) {
  std::vector<std::unique_ptr<app_test::PumpedWsClient>> apps;
  for (int i = 0; i < count; ++i) {
    const std::string log_in[] = {R"({"rq":"Authentication","Name":"App )" + std::to_string(i) + R"(","id":1})"};
    apps.push_back(
        std::make_unique<app_test::PumpedWsClient>(program.port, "127.0.0." + std::to_string(2 + i / 2), log_in));
  }
  const auto all_in = [&] {
    std::size_t in = 0;
    for (auto& app : apps) {
      app->pump();
      in += app->heard("Connection established!");
    }
    return in == apps.size();
  };
  for (int i = 0; i < 2000 && !all_in(); ++i) {
    program.harness.step_frames(1);
    ::usleep(1000);
  }
  return apps;
}

std::size_t alerts_saying(LimitsProgram& program, std::string_view part) {
  const auto& alerts = program.harness.alerts();
  return static_cast<std::size_t>(
      std::count_if(alerts.begin(), alerts.end(), [&](const std::string& alert) { return alert.find(part) != std::string::npos; }));
}

// Every place taken by apps that are in: the next ones wait in the queue,
// answered nothing and not closed, and the user is told once that apps
// wait; once an app leaves, the first that waited gets in.
TEST(ConnectionLimitsProgram, AppsThatFindEveryPlaceTakenWaitAndTheUserIsToldOnce) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  program.harness.core().dev_log.set_enabled(true);
  test_support::CapturedStderr log;
  auto apps = apps_logged_in(program, kServerSlots);
  ASSERT_EQ(program.clients_of(net::ConnectionKind::AppClient), kServerSlots);
  std::vector<std::unique_ptr<LoggingInApp>> waiting;
  for (int i = 0; i < 2; ++i) {
    waiting.push_back(std::make_unique<LoggingInApp>(program.port, "127.0.0.1", "Waiting App " + std::to_string(i)));
    waiting.back()->connect({});
  }
  for (int i = 0; i < 200; ++i) {
    program.harness.step_frames(1);
    ::usleep(1000);
    for (auto& app : waiting) app->pump();
  }
  for (auto& app : waiting) {
    EXPECT_FALSE(app->established());
    EXPECT_FALSE(app->closed());
  }
  EXPECT_EQ(alerts_saying(program, "All 128 places of DRUVO Core's app server are taken"), 1u);

  apps.front()->say_goodbye();
  apps.front()->pump();
  EXPECT_TRUE(program.frames_until(waiting, [&] { return waiting.front()->established(); }));
  EXPECT_FALSE(waiting.back()->closed());
  EXPECT_THAT(log.said(), HasSubstr("App clients wait to connect: all 128 places of the app server are taken"));
  EXPECT_EQ(alerts_saying(program, "All 128 places"), 1u);
}

// A non-loopback address of this machine, to connect from as a device on
// the network would; empty when it has none.
std::string address_on_the_network() {
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return {};
  std::string found;
  for (const ifaddrs* at = all; at && found.empty(); at = at->ifa_next) {
    if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET || (at->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr, text, sizeof text);
    found = text;
  }
  ::freeifaddrs(all);
  return found;
}

// The last 8 places are this machine's: a device on the network
// that comes while only those are free is closed, and the log says why.
TEST(ConnectionLimitsProgram, ADeviceThatFindsOnlyThisMachinesPlacesFreeIsClosedWithItsLogLine) {
  const std::string lan = address_on_the_network();
  if (lan.empty()) GTEST_SKIP() << "this machine has no address but loopback";
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  program.harness.core().dev_log.set_enabled(true);
  test_support::CapturedStderr log;
  auto apps = apps_logged_in(program, kServerSlots - kLocalPlaces);
  ASSERT_EQ(program.clients_of(net::ConnectionKind::AppClient), kServerSlots - kLocalPlaces);
  // With a password a device is let in while it has a place.
  program.harness.subsystems().network.app_settings.password = "Sesame-42";
  const int device = test_support::tcp_socket_from(lan.c_str());
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(program.port));
  ::inet_pton(AF_INET, lan.c_str(), &server.sin_addr);
  ASSERT_EQ(::connect(device, reinterpret_cast<sockaddr*>(&server), sizeof server), 0) << lan;
  const std::string request =
      net::ws_handshake(lan, program.port, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).request;
  ASSERT_EQ(::send(device, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  bool closed = false;
  for (int i = 0; i < 2000 && !closed; ++i) {
    program.harness.step_frames(1);
    ::usleep(1000);
    char byte;
    const ssize_t n = ::recv(device, &byte, 1, MSG_DONTWAIT);
    closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  ::close(device);
  EXPECT_TRUE(closed);
  EXPECT_THAT(log.said(), HasSubstr("App client refused: the app server has no place free for it (" + lan + ")"));
}

// Apps that all drop and log in again with the password at once, each
// answering its challenge after a pause of its own (a phone on Wi-Fi takes
// a while for the two round trips): however many newer clients come while
// one answers, none is closed to make room, round after round.
TEST(ConnectionLimitsProgram, AppsLoggingInAgainAtOnceAreNeverClosedWhileAnsweringTheirChallenge) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  constexpr const char* kPassword = "Sesame-42";
  program.harness.subsystems().network.app_settings.password = kPassword;
  std::vector<std::unique_ptr<LoggingInApp>> apps;
  for (int i = 0; i < 8; ++i)
    apps.push_back(
        std::make_unique<LoggingInApp>(program.port, "127.0.0.1", "Local App " + std::to_string(i), kPassword));
  for (int address = 2; address < 22; ++address)
    for (int i = 0; i < 2; ++i)
      apps.push_back(std::make_unique<LoggingInApp>(program.port, "127.0.0." + std::to_string(address),
                                                    "App " + std::to_string(apps.size()), kPassword));
  std::mt19937 random(48);
  std::uniform_int_distribution<int> request_pause(0, 50);
  // Up to a second and a half of the program's time.
  std::uniform_int_distribution<int> answer_pause(0, 90);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    for (auto& app : apps) app->drop();
    for (auto& app : apps) app->connect({std::chrono::milliseconds(request_pause(random)), answer_pause(random)});
    EXPECT_TRUE(program.frames_until(apps, [&] { return apps_in(apps) + apps_closed(apps) == apps.size(); }));
    EXPECT_EQ(apps_in(apps), apps.size());
    EXPECT_EQ(apps_closed(apps), 0u);
  }
}

// The same bursts with the real peer: Node's ws clients, each of which
// writes its request on its connect event and logs in on its open event.
// Frames run at the program's own pace, so its time passes as the apps'.
TEST(ConnectionLimitsProgram, NodeWsAppsThatOpenAtOnceAllGetIn) {
  if (const std::string missing = app_test::NodeApps::missing(); !missing.empty()) {
    // CI installs it: there a missing peer is a failure, not a skip.
    if (std::getenv("CI")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  const struct Case {
    const char* name;
    int count, addresses;
    const char* password;
    int rounds, answer_ms;
  } cases[] = {
      {"20 from one address", 20, 1, "", 3, 0},
      {"128 from 64 addresses", 128, 64, "", 2, 0},
      {"20 from one address, with a password", 20, 1, "Sesame-42", 3, 300},
      {"128 from 64 addresses, with a password", 128, 64, "Sesame-42", 2, 300},
      // Apps dropping and logging in again, each answering its challenge
      // as slowly as a phone on a poor Wi-Fi may.
      {"48 logging in again, round after round", 48, 24, "Sesame-42", 4, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitsProgram program;
    ASSERT_TRUE(program.started);
    program.harness.subsystems().network.app_settings.password = c.password;
    app_test::NodeApps apps({std::to_string(program.port), std::to_string(c.count), std::to_string(c.addresses), c.password,
                   std::to_string(c.rounds), std::to_string(c.answer_ms)});
    const auto frame_time = std::chrono::microseconds(16667);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    auto next_frame = std::chrono::steady_clock::now();
    while (!apps.ended() && std::chrono::steady_clock::now() < deadline) {
      program.harness.step_frames(1);
      next_frame += frame_time;
      std::this_thread::sleep_until(next_frame);
    }
    EXPECT_EQ(apps.exit_code(), 0) << apps.output();
    EXPECT_THAT(apps.output(), HasSubstr("done"));
    EXPECT_THAT(apps.output(), ::testing::Not(HasSubstr("closed after it was in")));
  }
}

// Apps that close politely (a close frame, then the program's awaited) and
// open again at the same moment, as apps that reconnect on purpose do: a
// client whose close has begun holds no place, so all get in, each round
// within 2 s (generous for a loaded machine: a round takes some 50 ms here).
// The built program runs at its own pace, on a desktop session's 1,024
// descriptors.
TEST(ConnectionLimitsProgram, NodeWsAppsThatClosePolitelyAndReopenAtOnceAllGetIn) {
  if (const std::string missing = app_test::NodeApps::missing(); !missing.empty()) {
    if (std::getenv("CI")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  if (app_test::ProgramProcess::executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  const struct Case {
    const char* name;
    int count, addresses;
  } cases[] = {{"128 from 64 addresses", 128, 64}, {"100 from 50 addresses", 100, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_test::ProgramProcess program(R"({"default": [], "crc_list": {}, "image_list": []})", {"DRUVO_DEV=1"},
                                     {"/usr/bin/prlimit", "--nofile=1024", "--"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.connect()) << program.output();
    app_test::NodeApps apps({std::to_string(program.port()), std::to_string(c.count), std::to_string(c.addresses), "", "4", "0",
                   "close"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!apps.ended() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(apps.exit_code(), 0) << apps.output();
    EXPECT_THAT(apps.output(), HasSubstr("done"));
    const std::regex round_line(R"(round (\d+) established \d+ closed \d+ in (\d+) ms)");
    int rounds = 0;
    for (auto line = std::sregex_iterator(apps.output().begin(), apps.output().end(), round_line);
         line != std::sregex_iterator(); ++line, ++rounds)
      EXPECT_LE(std::stoi((*line)[2]), 2000) << "round " << (*line)[1] << "\n" << apps.output();
    EXPECT_EQ(rounds, 4) << apps.output();
  }
}

TEST(ConnectionLimitsProgram, ClientsThatNeverLogInAreClosedAfterTheTimeOut) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  auto silent = program.client();
  ASSERT_TRUE(silent->open());
  // Asking for the version is no log-in.
  auto asking = program.client();
  ASSERT_TRUE(asking->open());
  asking->send(R"({"rq":"GetVersion","Name":"x"})");
  ASSERT_TRUE(asking->receive());

  program.harness.advance_ms(29000);
  EXPECT_FALSE(silent->closed_by_server(20));
  EXPECT_FALSE(asking->closed_by_server(5));
  program.harness.advance_ms(1000);
  EXPECT_TRUE(silent->closed_by_server());
  EXPECT_TRUE(asking->closed_by_server());
  EXPECT_EQ(program.clients_of(net::ConnectionKind::AppClientUnauthenticated), 0);
}

TEST(ConnectionLimitsProgram, LoggedInClientsOfOneAddressStopAtTheirShare) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  std::vector<std::unique_ptr<app_test::WsTestClient>> apps;
  for (int i = 0; i < kServerLimits.clients_per_address; ++i) {
    apps.push_back(program.client());
    ASSERT_TRUE(program.logs_in(*apps.back(), "App " + std::to_string(i))) << i;
  }
  auto one_more = program.client();
  // The handshake is the runtime's; the program ends the client at once.
  if (one_more->open()) {
    EXPECT_TRUE(one_more->closed_by_server());
  }
  EXPECT_EQ(program.clients_of(net::ConnectionKind::AppClient), kServerLimits.clients_per_address);
  EXPECT_EQ(program.clients_of(net::ConnectionKind::AppClientUnauthenticated), 0);

  // One leaves: the next one gets its place.
  apps.front()->send(R"({"rq":"Close"})");
  ASSERT_TRUE(apps.front()->closed_by_server());
  auto next = program.client();
  EXPECT_TRUE(program.logs_in(*next, "DRUVO Deck"));
}

TEST(ConnectionLimitsProgram, PageClientsAreClosedAfterTheIdleTimeOut) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  app::Subsystems& g = program.harness.subsystems();
  rt::MapStore& maps = program.harness.runtime().maps();
  // A client of the OAuth pages as the runtime reports it.
  constexpr double kPageClient = 9001;
  const rt::Handle event = maps.create();
  maps.set(event, rt::net_key::kType, static_cast<int>(rt::NetworkEvent::Accept));
  maps.set(event, rt::net_key::kSocket, kPageClient);
  maps.set(event, rt::net_key::kPort, g.network.ports.oauth_pages);
  maps.set(event, rt::net_key::kIp, "127.0.0.1");
  g.network.router->on_network_event(event);
  maps.destroy(event);
  ASSERT_EQ(g.network.connections->field(kPageClient, net::slot::kKind),
            rt::Value(static_cast<int>(net::ConnectionKind::OauthPage)));

  program.harness.step_frames(2);
  EXPECT_NE(g.network.connections->record(kPageClient), rt::kNoHandle);
  program.harness.advance_ms(net::kOauthPageIdleTimeoutMs);
  program.harness.step_frames(2);
  EXPECT_EQ(g.network.connections->record(kPageClient), rt::kNoHandle);
}

// Each client the program ends itself (one that never logs in, one that
// answers no ping, one that takes nothing of what is sent to it) is named in
// the developer log with the reason.
TEST(ConnectionLimitsProgram, TheLogNamesEachClientTheProgramClosesAndWhy) {
  LimitsProgram program;
  ASSERT_TRUE(program.started);
  test_support::ProgramHarness& harness = program.harness;
  rt::MapStore& maps = harness.runtime().maps();
  const auto socket_of = [&](const std::string& name) {
    const rt::Value entry = maps.find(harness.subsystems().network.app_server->clients(), name);
    return entry.is_undefined() ? -1.0 : maps.find(entry.handle(), "socket").real();
  };
  harness.core().dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();

  auto silent = program.client();
  ASSERT_TRUE(silent->open());
  auto deaf = program.client();
  ASSERT_TRUE(program.logs_in(*deaf, "Deaf App"));
  const double deaf_socket = socket_of("Deaf App");
  // Past the log-in time; then the first ping goes out, and none is answered.
  harness.advance_ms(30000);
  EXPECT_TRUE(silent->closed_by_server());
  harness.advance_ms(30000);
  EXPECT_TRUE(deaf->closed_by_server());

  // 32 MiB to an app that reads nothing: its socket's buffers fill, and then
  // nothing moves.
  harness.runtime().sockets().set_send_stall_ms(500);
  auto stuck = program.client();
  ASSERT_TRUE(program.logs_in(*stuck, "Stuck App"));
  const double stuck_socket = socket_of("Stuck App");
  rt::BufferStore& buffers = harness.runtime().buffers();
  const std::size_t kLarge = std::size_t{32} << 20;
  const rt::Handle buffer = buffers.create(static_cast<std::int64_t>(kLarge), rt::BufferKind::Grow);
  harness.subsystems().network.connections->send_raw(stuck_socket, buffer, kLarge);
  buffers.destroy(buffer);
  net::Connections& connections = *harness.subsystems().network.connections;
  for (int i = 0; i < 20000 && connections.record(stuck_socket) != rt::kNoHandle; ++i) {
    harness.step_frames(1);
    ::usleep(1000);
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(connections.record(stuck_socket), rt::kNoHandle);
  EXPECT_THAT(log, HasSubstr(") closed: it did not log in within 30 s."));
  EXPECT_THAT(log, HasSubstr("App client " + std::to_string(static_cast<int>(deaf_socket)) +
                             " (Deaf App, 127.0.0.1) closed: it answered no ping within 30 s."));
  EXPECT_THAT(log, HasSubstr("App client " + std::to_string(static_cast<int>(stuck_socket)) +
                             " (Stuck App, 127.0.0.1) closed: it took nothing of what was sent to it for 500 ms."));
}

// The program with its raw TCP server open beside the app server.
struct RawTcpProgram {
  RawTcpProgram() : program(settings()) {}
  static std::string settings() {
    test_support::HeldPort free;
    const int port = free.port();
    free.release();
    return "open_server=\"1.000000\"\r\nserver_port=\"" + std::to_string(port) + ".000000\"\r\n";
  }
  int port() { return static_cast<int>(program.harness.subsystems().network.ports.raw_tcp); }
  // The raw TCP clients of the program, oldest first (socket ids only grow).
  std::vector<double> clients() {
    net::Connections& connections = *program.harness.subsystems().network.connections;
    std::vector<double> sockets;
    for (const auto& item : program.harness.runtime().maps().items(connections.connection_list()))
      if (connections.field(item.key.real(), net::slot::kKind).real() == static_cast<int>(net::ConnectionKind::RawTcp))
        sockets.push_back(item.key.real());
    std::sort(sockets.begin(), sockets.end());
    return sockets;
  }
  // Steps frames (letting real time pass for the loopback) until done().
  bool frames_until(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      program.harness.step_frames(1);
      ::usleep(1000);
    }
    return done();
  }
  LimitsProgram program;
};

TEST(ConnectionLimitsProgram, RawTcpClientsOfOneAddressKeepTheNewestFew) {
  RawTcpProgram raw;
  ASSERT_TRUE(raw.program.started);
  std::vector<std::unique_ptr<PlainSocket>> sockets;
  for (int i = 0; i < 12; ++i) {
    sockets.push_back(std::make_unique<PlainSocket>(raw.port()));
    ASSERT_TRUE(sockets.back()->connected()) << i;
    // One at a time, so the program meets them in this order.
    ASSERT_TRUE(raw.frames_until([&] {
      return raw.clients().size() ==
             static_cast<std::size_t>(std::min(i + 1, kServerLimits.waiting_clients_per_address));
    })) << i;
  }
  const std::size_t kept = static_cast<std::size_t>(kServerLimits.waiting_clients_per_address);
  for (std::size_t i = 0; i + kept < sockets.size(); ++i)
    EXPECT_TRUE(raw.frames_until([&] { return sockets[i]->closed_by_server(); })) << i;
  for (std::size_t i = sockets.size() - kept; i < sockets.size(); ++i) EXPECT_FALSE(sockets[i]->closed_by_server()) << i;
  EXPECT_EQ(raw.clients().size(), kept);
}

TEST(ConnectionLimitsProgram, RawTcpClientsThatStaySilentAreClosedAfterTheIdleTimeOut) {
  RawTcpProgram raw;
  ASSERT_TRUE(raw.program.started);
  test_support::ProgramHarness& harness = raw.program.harness;
  net::Connections& connections = *harness.subsystems().network.connections;
  PlainSocket silent(raw.port());
  ASSERT_TRUE(raw.frames_until([&] { return raw.clients().size() == 1; }));
  PlainSocket talking(raw.port());
  ASSERT_TRUE(raw.frames_until([&] { return raw.clients().size() == 2; }));
  const double talker = raw.clients()[1];
  const auto says = [&](std::string_view text) {
    ASSERT_TRUE(talking.send(text));
    ASSERT_TRUE(raw.frames_until([&] { return connections.alive(talker); }));
  };

  // Each check comes a whole time-out after the last; the frames a test
  // steps in between move the clock on by far less than the margin.
  constexpr std::int64_t kMargin = 5000;
  harness.advance_ms(kServerLimits.raw_client_idle_ms - kMargin);
  says("still here");
  harness.step_frames(2);
  EXPECT_FALSE(silent.closed_by_server());
  harness.advance_ms(kMargin);
  EXPECT_TRUE(raw.frames_until([&] { return silent.closed_by_server(); }));
  EXPECT_FALSE(talking.closed_by_server());
  EXPECT_EQ(raw.clients(), std::vector<double>{talker});

  // Talking again before the next check keeps it; silence until the one
  // after ends it.
  harness.advance_ms(kServerLimits.raw_client_idle_ms - kMargin);
  says("and here");
  harness.advance_ms(kMargin);
  harness.step_frames(2);
  EXPECT_FALSE(talking.closed_by_server());
  harness.advance_ms(kServerLimits.raw_client_idle_ms);
  EXPECT_TRUE(raw.frames_until([&] { return talking.closed_by_server(); }));
  EXPECT_TRUE(raw.clients().empty());
}

}  // namespace

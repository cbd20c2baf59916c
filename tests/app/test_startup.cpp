// Start-up as a whole and its stages that reach outside: the local servers,
// the update check, the Twitch and YouTube accounts and the OBS connections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/subsystems.h"
#include "app/obj_main.h"
#include "app/scheduler.h"
#include "core/dates/unix_time.h"
#include "core/hashing/scramble.h"
#include "integrations/updates/release_host.h"
#include "engine/triggers/trigger_runs.h"
#include "net/router/connect_results.h"
#include "platform/desktop.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/frame/instances.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "peers/loopback_peers.h"
#include "support/held_port.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;
using test_support::ProgramHarness;

std::string scrambled(const std::string& clear) {
  rt::Runtime runtime;
  return core::scr_hide_password(runtime.buffers(), clear, true);
}

// The connect-to-OBS entries of the scheduler as (due, name), earliest first.
std::vector<std::pair<double, std::string>> scheduled_obs_connections(ProgramHarness& harness) {
  rt::PriorityQueueStore& queues = harness.runtime().priority_queues();
  const rt::Handle copy = queues.create();
  std::vector<std::pair<double, std::string>> found;
  const rt::Handle queue = harness.subsystems().timers->timer_action_list();
  while (!queues.empty(queue)) {
    const double due = queues.min_priority(queue).real();
    const rt::Value entry = queues.delete_min(queue);
    const auto& values = *entry.array_ref();
    if (values[0].real() == static_cast<int>(app::TimerAction::ConnectObs)) found.emplace_back(due, values[1].to_text());
    queues.add(copy, entry, due);
  }
  while (!queues.empty(copy)) {
    const double due = queues.min_priority(copy).real();
    queues.add(queue, queues.delete_min(copy), due);
  }
  queues.destroy(copy);
  return found;
}

TEST(StartupTest, AnEmptyFolderStartsWithTheTrayIconTheFilesAndNoConnections) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  rt::ListStore& lists = harness.runtime().lists();
  EXPECT_TRUE(harness.runtime().desktop().icon_shown());
  EXPECT_TRUE(harness.file_exists("settings.ini"));
  EXPECT_TRUE(harness.file_exists("json/global_variable.json"));
  EXPECT_EQ(maps.size(g.integrations.twitch_connection), 0u);
  EXPECT_EQ(maps.size(g.integrations.youtube_connection), 0u);
  EXPECT_FALSE(g.integrations.any_pubsub_listen);
  // A request made at start is in flight until a frame polls it.
  EXPECT_EQ(harness.runtime().http().active(), 0u);
  EXPECT_EQ(maps.size(g.network.http_demands), 0u);
  // Only the default OBS connection, which does not connect by itself.
  ASSERT_EQ(lists.size(g.integrations.obs_connection_data), 1u);
  const rt::Handle main = lists.get(g.integrations.obs_connection_data, 0).handle();
  EXPECT_EQ(maps.find(main, "name").string(), "Main");
  EXPECT_EQ(maps.find(main, "port").real(), 4444);
  EXPECT_EQ(maps.find(main, "protocol_type").string(), "OBSws4");
  EXPECT_TRUE(scheduled_obs_connections(harness).empty());
  // The bottom bar in the chosen language, the main window's first size.
  EXPECT_EQ(g.interface.main_window.bottom_option[0], "Settings");
  EXPECT_EQ(g.interface.main_window.bottom_option[1], "Quest Tutorial");
  EXPECT_EQ(g.interface.main_window.bottom_icon[6], 27);
  EXPECT_EQ(g.context.window_width, 1166);
  EXPECT_EQ(g.obj_main.failed_start_up, 0);
  EXPECT_EQ(harness.triggers().fired().size(), 1u);  // Startup
  EXPECT_TRUE(harness.alerts().empty());
  EXPECT_EQ(harness.step_frames(30), 30);
}

TEST(StartupTest, TheTrayMenuSpeaksTheChosenLanguage) {
  // A language file as an editor on Linux saves it (LF) reads as one made
  // on Windows (CR LF) does.
  for (const std::string end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
    ProgramHarness harness;
    harness.write_file("settings.ini", "[settings]\nlanguage=\"de\"\n");
    harness.write_file("languages/de.ini", "[language]" + end + "dropdown=\"Deutsch\"" + end + "[generalAlerts]" + end +
                                               "trayShow=\"Zeigen\"" + end + "trayQuit=\"Beenden\"" + end);
    ASSERT_TRUE(harness.start());
    const platform::TrayLabels& labels = harness.runtime().desktop().tray_labels();
    EXPECT_EQ(labels.show, "Zeigen");
    EXPECT_EQ(labels.quit, "Beenden");
    EXPECT_EQ(labels.check_updates, "Check for Updates");  // the file does not give it
    EXPECT_THAT(harness.read_file("settings.ini"), HasSubstr("language=\"de\""));
  }
}

TEST(StartupTest, AFixtureFolderIsTakenAsItIs) {
  ProgramHarness harness("app/program_folder");
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.runtime().instances().frame_rate(), 30);
  EXPECT_EQ(harness.read_file("json/global_variable.json"), "{ }");
  EXPECT_THAT(harness.read_file("settings.ini"), HasSubstr("fps_speed=\"30.000000\""));
  EXPECT_TRUE(harness.alerts().empty());
  harness.main().request_shutdown();
  EXPECT_EQ(harness.step_frames(10), 5);
  EXPECT_THAT(harness.read_file("settings.ini"), HasSubstr("already_running=\"0.000000\""));
}

TEST(StartupTest, TwitchAccountsGiveTheirLoginsDefaultFirstAndClearTokens) {
  ProgramHarness harness;
  harness.write_file("json/twitch.json", R"({"first": {"login": "alice", "token": ")" + scrambled("tok-a") +
                                             R"(", "default_chat": false},
      "second": {"login": "bob", "token": ")" + scrambled("tok-b") + R"(", "default_chat": true, "listen_bits": 1}})");
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle logins = maps.find(g.runs.global_variable, "twitch_accounts").handle();
  EXPECT_EQ(rt::json::encode_list(harness.runtime(), logins), R"([ "bob", "alice" ])");
  EXPECT_TRUE(g.integrations.any_pubsub_listen);
  EXPECT_EQ(maps.find(maps.find(g.integrations.twitch_connection, "first").handle(), "token").string(), "tok-a");
  EXPECT_EQ(maps.find(maps.find(g.integrations.twitch_connection, "second").handle(), "token").string(), "tok-b");
  // The file keeps the scrambled tokens.
  EXPECT_THAT(harness.read_file("json/twitch.json"), ::testing::Not(HasSubstr("tok-a")));
}

// Without a linked account the connect only says so; the connect itself is
// tested against the fake chat (tests/app/test_twitch_chat_program.cpp).
TEST(StartupTest, ChatConnectsAtStartOnlyWhenTheSettingAsks) {
  for (const bool wanted : {true, false}) {
    ProgramHarness harness;
    harness.write_file("settings.ini", std::string("[settings]\r\nauto_connect_twitch_chat=\"") +
                                           (wanted ? "1.000000" : "0.000000") + "\"\r\n");
    ASSERT_TRUE(harness.start());
    const bool told = std::count(harness.alerts().begin(), harness.alerts().end(),
                                 "Failed to locate a default account to join Twitch chat.") == 1;
    EXPECT_EQ(told, wanted) << wanted;
  }
}

TEST(StartupTest, YouTubeAccountsAskTheConfiguredTokenServiceOnly) {
  const std::string youtube = R"({"yt": {"refresh_token": ")" + scrambled("refresh-1") + R"(", "online": true, "quota": 77}})";
  {
    test_peers::HttpPeer service([](const test_peers::PeerRequest&) { return test_peers::PeerReply{404, {}, "", 0}; });
    ProgramHarness harness;
    harness.write_file("json/youtube.json", youtube);
    harness.write_file("settings.ini", "[settings]\r\ntoken_service_address=\"" + service.url("/") + "\"\r\n");
    ASSERT_TRUE(harness.start());
    app::Subsystems& g = harness.subsystems();
    rt::MapStore& maps = harness.runtime().maps();
    const rt::Handle account = maps.find(g.integrations.youtube_connection, "yt").handle();
    EXPECT_EQ(maps.find(account, "refresh_token").string(), "refresh-1");
    EXPECT_EQ(maps.find(account, "online"), rt::Value(false));
    EXPECT_EQ(maps.find(account, "quota").real(), 0);
    // The runtime numbers requests from 1: the token request is the first.
    ASSERT_EQ(maps.size(g.network.http_demands), 1u);
    const rt::Handle demand = maps.find(g.network.http_demands, 1.0).handle();
    EXPECT_EQ(maps.find(demand, "type").string(), "youtube first token");
    EXPECT_EQ(maps.find(demand, "refresh_token").string(), "refresh-1");
    ASSERT_TRUE(test_support::step_until(harness, [&] { return !service.requests().empty(); }));
    ASSERT_EQ(service.requests().size(), 1u);
    const test_peers::PeerRequest sent = service.requests()[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/main/accesstoken");
    EXPECT_EQ(sent.headers.count("authorization") ? sent.headers.at("authorization") : "", "refresh-1");
  }
  {  // no token service named: the token goes nowhere
    ProgramHarness harness;
    harness.write_file("json/youtube.json", youtube);
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(harness.runtime().http().active(), 0u);
    EXPECT_EQ(harness.runtime().maps().size(harness.subsystems().network.http_demands), 0u);
  }
}

TEST(StartupTest, OBSConnectionsWithAutoConnectAreScheduledByTheirPosition) {
  const std::string obs = R"({"default": [
      {"name": "A", "password": ")" + scrambled("pw") + R"(", "auto_connect": true},
      {"name": "B", "password": "", "auto_connect": false},
      {"name": "C", "password": "", "auto_connect": 1}]})";
  for (const bool crashed : {false, true}) {
    ProgramHarness harness;
    harness.write_file("json/obsinfo.json", obs);
    harness.write_file("json/global_variable.json", R"({"A": {"connected": true, "mine": 1}, "B": 5})");
    if (crashed) harness.write_file("settings.ini", "[settings]\r\nalready_running=\"3.000000\"\r\n");
    ASSERT_TRUE(harness.start());
    const double delay = crashed ? 30000 : 0;
    EXPECT_EQ(scheduled_obs_connections(harness),
              (std::vector<std::pair<double, std::string>>{{1000 + delay, "A"}, {2000 + delay, "C"}}));
    rt::MapStore& maps = harness.runtime().maps();
    const rt::Handle globals = harness.subsystems().runs.global_variable;
    // Each connection's status is the global variable of its name.
    ASSERT_TRUE(maps.is_map(globals, "A"));
    const rt::Handle a = maps.find(globals, "A").handle();
    EXPECT_EQ(net::obs_connection_status(harness.runtime(), globals, "A"), a);
    EXPECT_EQ(maps.find(a, "connected"), rt::Value(false));
    EXPECT_EQ(maps.find(a, "mine").real(), 1);  // the map stays, only its state keys are reset
    ASSERT_TRUE(maps.is_map(globals, "C"));
    EXPECT_EQ(maps.find(maps.find(globals, "C").handle(), "current_scene"), rt::Value(""));
    // A user's variable of a connection's name that is no map stays as it is.
    EXPECT_EQ(maps.find(globals, "B"), rt::Value(5));
    EXPECT_EQ(net::obs_connection_status(harness.runtime(), globals, "B"), rt::kNoHandle);
    const rt::Handle first = harness.runtime().lists().get(harness.subsystems().integrations.obs_connection_data, 0).handle();
    EXPECT_EQ(maps.find(first, "password").string(), "pw");
  }
}

TEST(StartupTest, AnOBSFileThatIsNotJsonGivesTheDefaultConnectionAndAMessage) {
  ProgramHarness harness;
  harness.write_file("json/obsinfo.json", "not json at all");
  ASSERT_TRUE(harness.start());
  ASSERT_EQ(harness.runtime().lists().size(harness.subsystems().integrations.obs_connection_data), 1u);
  EXPECT_THAT(harness.alerts(), ::testing::ElementsAre(HasSubstr("obsinfo.json")));
  EXPECT_EQ(harness.read_file("json/obsinfo.json"), "not json at all");
}

TEST(StartupTest, TheUpdateCheckRunsOnlyWhenDueAndAnUpdateHostIsNamed) {
  test_peers::HttpPeer host([](const test_peers::PeerRequest&) { return test_peers::PeerReply{404, {}, "", 0}; });
  const std::string address = "update_address=\"" + host.url("/releases") + "\"\r\n";
  const double now = core::unix_timestamp(rt::DateTime());
  const struct {
    std::string settings;
    bool checked;
  } cases[] = {
      {address, true},
      {address + "autoCheckUpdates=\"2.000000\"\r\n", false},
      {address + "autoCheckUpdatesLast=\"" + std::to_string(now + 3600) + "\"\r\n", false},
      {"", false},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    ProgramHarness harness;
    harness.write_file("settings.ini", "[settings]\r\n" + c.settings);
    ASSERT_TRUE(harness.start());
    app::Subsystems& g = harness.subsystems();
    EXPECT_EQ(g.obj_main.checkVersionStartup, c.checked ? 1 : 0) << c.settings;
    // A request made at start is in flight until a frame polls it.
    ASSERT_EQ(harness.runtime().http().active(), c.checked ? 1u : 0u) << c.settings;
    if (!c.checked) continue;
    const rt::Handle demand = harness.runtime().maps().find(g.network.http_demands, 1.0).handle();
    EXPECT_EQ(harness.runtime().maps().find(demand, "type").string(), "Get Version");
    ASSERT_TRUE(test_support::step_until(harness, [&] { return host.requests().size() > seen; })) << c.settings;
    EXPECT_EQ(host.requests().back().target, "/releases/latest/update.txt");
    seen = host.requests().size();
  }
  EXPECT_EQ(host.requests().size(), 1u);
}

TEST(StartupTest, TheStartUpCheckTakesNoManifestPastItsLimit) {
  // A manifest is a few kilobytes; one padded past the limit is cut off and
  // read as none, and the stable one is never asked for.
  for (const std::size_t padding : {std::size_t{1000}, std::size_t{integrations::updates::kMaxManifestBytes}}) {
    std::string served;
    {
      rt::Runtime scrambler;
      served = core::scr_hide_update(scrambler.buffers(),
                                     R"({"core": "0.1", "stable": "s", "notes": ")" + std::string(padding, 'p') + "\"}",
                                     true);
    }
    test_peers::HttpPeer host([&served](const test_peers::PeerRequest& request) {
      if (request.target == "/releases/latest/update.txt") return test_peers::PeerReply{200, {}, served, 0};
      return test_peers::PeerReply{404, {}, "", 0};
    });
    ProgramHarness harness;
    harness.write_file("settings.ini", "[settings]\r\nupdate_address=\"" + host.url("/releases") + "\"\r\n");
    ASSERT_TRUE(harness.start());
    app::Subsystems& g = harness.subsystems();
    const bool small = padding < integrations::updates::kMaxManifestBytes;
    ASSERT_TRUE(test_support::step_until(harness, [&] {
      return small ? host.requests().size() == 2 : harness.runtime().maps().size(g.network.http_demands) == 0;
    })) << padding;
    EXPECT_EQ(host.requests().size(), small ? 2u : 1u) << padding;
  }
}

TEST(StartupTest, ServersThatCannotBeOpenedAreNamedWithTheReason) {
  // Another program holds the port both servers are set to.
  const test_support::HeldPort held;
  const std::string port = std::to_string(held.port());
  ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\nopen_server=\"1.000000\"\r\n"
                                     "tuvimpanel_port=\"" + port + "\"\r\nserver_port=\"" + port + "\"\r\n");
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.subsystems().network.tuvimpanel_socket, -1);
  EXPECT_EQ(harness.subsystems().network.server_socket, -1);
  EXPECT_THAT(harness.alerts(), ::testing::ElementsAre(HasSubstr("app server could not be opened on port " + port + ": "),
                                                       HasSubstr("TCP server could not be opened on port " + port + ": ")));
}

TEST(StartupTest, TheSocketLayersAnswerDecidesTheServerHandles) {
  // The opener is the socket layer's; here it refuses port 80 as Linux does.
  ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\nopen_server=\"1.000000\"\r\n");
  std::vector<double> ports;
  const net::LocalServerOpener opener = [&](net::LocalServer kind, double port, int clients) -> core::Result<double> {
    ports.push_back(port);
    EXPECT_EQ(clients, 128);
    if (kind == net::LocalServer::AppServer) return 7.0;
    return core::fail("Permission denied");
  };
  // Set before obj_main's create handler runs: the subsystems exist with the program.
  harness.start_with([&](app::Subsystems& g) { g.network.open_local_server = opener; });
  EXPECT_EQ(ports, (std::vector<double>{9425, 80}));
  EXPECT_EQ(harness.subsystems().network.tuvimpanel_socket, 7);
  EXPECT_EQ(harness.subsystems().network.server_socket, -1);
  EXPECT_THAT(harness.alerts(), ::testing::ElementsAre(HasSubstr("port 80: Permission denied")));
}

}  // namespace

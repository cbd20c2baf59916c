// Who may connect to the running program's app server, what it gives them,
// and what hostile clients leave behind, over real loopback sockets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/ws_test_client.h"
#include "net/app_server/app_server.h"
#include "net/network.h"
#include "net/router/network_router.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/held_port.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;

// Starts a whole program with its app server listening on a loopback port, then checks from the
// client side who is let in and what each attempt leaves in alerts, triggers and the log.
// AuthProgram owns the program. The clients it makes step the program's frames, while
// register_open and log_in run the open and the password exchange and hand back the reply.
// Connections from the network are not made with real sockets: accept_from and receive_from give
// the router the events instead. A test sets the password before the step that depends on it, and
// the alert counts are of one program's run, since each test builds its own.
struct AuthProgram {
  AuthProgram() {
    // HeldPort finds a port that is free now. It has to be released before harness.start(), or the
    // server could not listen on it, and the settings file has to be written before the start that
    // reads it.
    test_support::HeldPort free;
    port = free.port();
    free.release();
    harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                           std::to_string(port) + ".000000\"\r\n");
    started = harness.start();
  }
  // The returned client keeps a callback that holds this object's address, so the AuthProgram must
  // outlive it; the tests declare the program first, which destroys it last. Each call of the
  // callback runs one frame, which lets the server make progress while the client waits. The from
  // argument picks the local address to connect from, and owner the uid that holds the socket.
  app_test::WsTestClient client(std::string_view origin = {}, const char* from = nullptr,
                                std::optional<uid_t> owner = std::nullopt) {
    return app_test::WsTestClient(port, [this] { harness.step_frames(1); }, origin, from, owner);
  }
  // Read at each use, as the settings window would change it.
  void set_password(std::string_view password) {
    harness.subsystems().network.app_settings.password = std::string(password);
  }
  // Counts alerts, not occurrences: an alert holding the text twice counts once. It sees only what
  // the harness lists at that moment, and alerts expire as the clock advances.
  int alerts_containing(std::string_view part) {
    const auto& alerts = harness.alerts();
    return static_cast<int>(std::count_if(alerts.begin(), alerts.end(), [&](const std::string& alert) {
      return alert.find(part) != std::string::npos;
    }));
  }
  // A client of another machine as the socket layer reports it, and a
  // message of it.
  void receive_from(double socket, std::string_view text) {
    rt::Runtime& runtime = harness.runtime();
    rt::MapStore& maps = runtime.maps();
    // The text travels as a buffer handle inside an event map, both stored as numbers. This
    // function owns the two and frees them after the router returns, so the handling has to be
    // finished by then.
    const rt::Handle buffer = runtime.buffers().create(static_cast<std::int64_t>(text.size()), rt::BufferKind::Grow);
    runtime.buffers().write(buffer, rt::BufferType::Text, text);
    const rt::Handle event = maps.create();
    maps.set(event, "type", static_cast<int>(rt::NetworkEvent::Data));
    maps.set(event, rt::net_key::kId, socket);
    maps.set(event, rt::net_key::kBuffer, static_cast<double>(buffer));
    maps.set(event, rt::net_key::kSize, static_cast<double>(text.size()));
    harness.subsystems().network.router->on_network_event(event);
    maps.destroy(event);
    runtime.buffers().destroy(buffer);
  }
  // No socket stands behind the number, so whether the connection was taken is read from the
  // connections' record of it and not from a reply.
  void accept_from(double socket, std::string_view ip) {
    rt::MapStore& maps = harness.runtime().maps();
    const rt::Handle event = maps.create();
    maps.set(event, "type", static_cast<int>(rt::NetworkEvent::Accept));
    maps.set(event, rt::net_key::kSocket, socket);
    maps.set(event, rt::net_key::kPort, port);
    maps.set(event, rt::net_key::kIp, ip);
    harness.subsystems().network.router->on_network_event(event);
    maps.destroy(event);
  }

  test_support::ProgramHarness harness;
  int port = 0;
  // The result of the start is kept because a gtest ASSERT cannot be used in a constructor; each
  // test asserts it before doing anything else.
  bool started = false;
};

// The text of a string field of a reply; empty when it has none.
std::string auth_reply_text(const std::string& json, std::string_view key) {
  // Matches the exact spacing of the replies, one space after the colon, and does not undo
  // escapes. For {"Challenge": "abc"} the 14-character marker is found at 1, the value starts at
  // 15 and the closing quote is at 18, so 3 characters are returned. Without a closing quote the
  // rest of the text is returned.
  const std::string marker = "\"" + std::string(key) + "\": \"";
  const auto at = json.find(marker);
  if (at == std::string::npos) return {};
  const auto from = at + marker.size();
  return json.substr(from, json.find('"', from) - from);
}

// Registers without a password; the reply, or nothing when refused.
std::optional<std::string> register_open(app_test::WsTestClient& client, std::string_view name = "Tool") {
  if (!client.open()) return std::nullopt;
  // The name is put into the JSON as it is. A caller can therefore pass JSON escapes in it, and
  // must not pass a bare quote.
  client.send(R"({"rq":"Authentication","Name":")" + std::string(name) + R"("})");
  // The bounded wait turns a refusal into an empty result instead of a hang.
  return client.receive(200);
}

// Runs the challenge with the password given; the answer's reply.
std::optional<std::string> log_in(app_test::WsTestClient& client, std::string_view password,
                                  std::string_view name = "Tool") {
  // Empty means that the connection, the challenge or the final reply never came. A wrong password
  // is still answered, so callers have to look at the text of the reply to tell success from
  // failure.
  if (!client.open()) return std::nullopt;
  client.send(R"({"rq":"Authentication","Name":")" + std::string(name) + R"("})");
  const auto challenge = client.receive(200);
  if (!challenge) return std::nullopt;
  // The answer depends on the challenge of this very connection, so it is worked out anew for each
  // client and cannot be carried over to another one.
  const std::string answer = net::app_expected_answer(password, "", auth_reply_text(*challenge, "Challenge"));
  client.send(R"({"rq":"Authenticate","Name":")" + std::string(name) + R"(","Enigma":")" + answer + R"("})");
  return client.receive(200);
}

TEST(AppAuthProgram, WithoutPasswordOnlyProgramsAndLocalPagesConnect) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  struct Case {
    const char* origin;
    bool connects;
  } cases[] = {
      {"", true},                                   // a program
      {"http://absolute", true},                    // a local-file browser source
      {"file:///home/me/bridge/index.html", true},  // a page opened from disk
      {"null", false},                              // a sandboxed frame or data: page of any site
      {"https://example.com", false},
      {"http://localhost:8080", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    auto client = program.client(c.origin);
    const auto reply = register_open(client);
    if (c.connects) {
      // ASSERT and not EXPECT, since the next line dereferences the reply; the same holds for the
      // other replies below.
      ASSERT_TRUE(reply);
      EXPECT_THAT(*reply, HasSubstr("Connection established!"));
      // The accepted client is closed and seen to be closed before the next case, so no case runs
      // beside a connection left from an earlier one.
      client.send(R"({"rq":"Close"})");
      EXPECT_TRUE(client.closed_by_server());
    } else {
      EXPECT_FALSE(reply);
    }
  }
  // Three of the six cases are refused, yet only one alert may be there.
  EXPECT_EQ(program.alerts_containing("A browser page tried to connect"), 1)
      << "told once per run, not per attempt";
  EXPECT_EQ(program.alerts_containing("let browser pages connect"), 1);
}

TEST(AppAuthProgram, WithPasswordAnyPageMayTryTheChallenge) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  program.set_password("secret");
  for (const char* origin : {"https://example.com", "null"}) {
    SCOPED_TRACE(origin);
    auto page = program.client(origin);
    // The origin doubles as the client's name here.
    const auto reply = log_in(page, "secret", origin);
    ASSERT_TRUE(reply);
    EXPECT_THAT(*reply, HasSubstr(R"("success": true)"));
  }
  EXPECT_EQ(program.alerts_containing("A browser page tried"), 0);
}

TEST(AppAuthProgram, OtherMachinesRefusedForWantOfAPasswordAreToldOncePerAddress) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  program.accept_from(901, "192.168.1.20");
  program.accept_from(902, "192.168.1.20");
  program.accept_from(903, "192.168.1.21");
  // A refused connection must leave no record behind, so looking up its socket gives no handle.
  // Three refusals from two addresses then make two alerts, one for each address.
  for (const double socket : {901.0, 902.0, 903.0})
    EXPECT_EQ(program.harness.subsystems().network.connections->record(socket), rt::kNoHandle) << "refused";
  EXPECT_EQ(program.alerts_containing("A device at 192.168.1.20 tried to connect"), 1);
  EXPECT_EQ(program.alerts_containing("A device at 192.168.1.21 tried to connect"), 1);
  EXPECT_EQ(program.alerts_containing("let devices on the network connect"), 2);

  program.set_password("secret");
  program.accept_from(904, "192.168.1.22");
  EXPECT_NE(program.harness.subsystems().network.connections->record(904), rt::kNoHandle)
      << "with a password the challenge decides";
  // Still the two from before: the accepted fourth device added none.
  EXPECT_EQ(program.alerts_containing("A device at"), 2);
}

TEST(AppAuthProgram, LocalClientsOfAnOpenServerGetTheTwitchTokens) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  rt::Runtime& runtime = program.harness.runtime();
  const rt::Handle accounts = program.harness.subsystems().integrations.twitch_connection;
  ASSERT_TRUE(runtime.maps().exists(accounts));
  // Puts an account straight into the running program's Twitch map, so a token is there to be
  // listed without any login to Twitch.
  runtime.maps().set_map(accounts, "42", rt::json::decode(runtime, R"({"login": "me", "token": "tok-123"})"));
  struct Case {
    const char* origin;
    const char* password;  // empty: an open server
  } cases[] = {{"http://absolute", ""}, {"", ""}, {"https://example.com", "secret"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + " / " + c.password);
    // Set before the client exists, because the password already matters when the connection is
    // accepted and not only at the log-in.
    program.set_password(c.password);
    auto client = program.client(c.origin);
    // The first character of the password picks the way in: an empty string starts with its
    // terminator, which is false, and so registers openly. The third case shows that a page of
    // another site gets the tokens too once it has passed the challenge.
    const auto registered = *c.password ? log_in(client, c.password, "Bridge") : register_open(client, "Bridge");
    ASSERT_TRUE(registered);
    client.send(R"({"rq":"GetTwitchList"})");
    const auto list = client.receive();
    ASSERT_TRUE(list);
    EXPECT_THAT(*list, HasSubstr(R"("token": "tok-123")"));
    client.send(R"({"rq":"Close"})");
    EXPECT_TRUE(client.closed_by_server());
  }
}

TEST(AppAuthProgram, AClientAcceptedUnderAPasswordCannotRegisterOnceItIsCleared) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  program.set_password("secret");
  auto page = program.client("https://example.com");
  ASSERT_TRUE(page.open());
  // The page was let in only because a password was set. With that gone after the accept, the rule
  // for open servers has to be applied again at registration, or the page would get in without any
  // challenge.
  program.set_password("");
  EXPECT_FALSE(register_open(page));
  EXPECT_EQ(program.alerts_containing("connected to DRUVO Core"), 0);
}

TEST(AppAuthProgram, HostileNamesLeaveShortToastsThatExpire) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  program.set_password("secret");
  // 1 << 20 is 1,048,576 characters, far beyond the limits of 300 and 1000 checked below, so a
  // name passed on whole would fail them.
  const std::string huge(1 << 20, 'N');
  for (int i = 0; i < 6; ++i) {
    auto hostile = program.client();
    ASSERT_TRUE(hostile.open());
    // Sends the answer without asking for a challenge first, so the failure reply is the first
    // message received.
    hostile.send(R"({"rq":"Authenticate","Name":")" + huge + R"(","Enigma":"guess"})");
    const auto reply = hostile.receive();
    ASSERT_TRUE(reply);
    EXPECT_THAT(*reply, HasSubstr("Authentication failed."));
  }
  // One alert for each of the six attempts. Finding NNN in it shows that the start of the name is
  // kept and only the rest is cut.
  ASSERT_EQ(program.alerts_containing("Authentication for NNN"), 6);
  for (const std::string& alert : program.harness.alerts()) EXPECT_LT(alert.size(), 300u);

  // Registered under a huge name: the trigger and the toast get it cut.
  program.set_password("");
  auto named = program.client();
  const auto registered = register_open(named, huge);
  ASSERT_TRUE(registered);
  EXPECT_THAT(*registered, HasSubstr("Connection established!"));
  ASSERT_FALSE(program.harness.triggers().fired().empty());
  // Refers into the harness's list, so it is used only before anything else can fire. The check
  // above is needed because back() on an empty list is undefined.
  const std::string& event = program.harness.triggers().fired().back().event_json;
  EXPECT_THAT(event, HasSubstr("Third Party Connected"));
  EXPECT_LT(event.size(), 1000u);
  ASSERT_EQ(program.alerts_containing("Third Party NNN"), 1);
  for (const std::string& alert : program.harness.alerts()) EXPECT_LT(alert.size(), 300u);

  // Nothing is drawn headless; the toasts still go when their time is up.
  program.harness.advance_ms(9001);
  program.harness.step_frames(1);
  EXPECT_THAT(program.harness.alerts(), ::testing::IsEmpty());
}

TEST(AppAuthProgram, AnotherClientsWrongAnswersDoNotLockOutTheUsersApp) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  program.set_password("secret");
  // Six wrong answers, one more than the five after which pages are locked out in the next test,
  // yet a local program with the right password still gets in.
  for (int i = 0; i < 6; ++i) {
    auto hostile = program.client();
    const auto reply = log_in(hostile, "guess", "Hostile");
    ASSERT_TRUE(reply);
    EXPECT_THAT(*reply, HasSubstr("Authentication failed."));
  }
  auto app = program.client();
  const auto connected = log_in(app, "secret", "DRUVO Deck");
  ASSERT_TRUE(connected);
  EXPECT_THAT(*connected, HasSubstr(R"("success": true)"));
}

TEST(AppAuthProgram, PagesGuessingThePasswordAreLockedOut) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  program.set_password("secret");
  for (int i = 0; i < 5; ++i) {
    auto page = program.client("https://evil.example");
    const auto reply = log_in(page, "guess" + std::to_string(i), "Page");
    ASSERT_TRUE(reply);
    EXPECT_THAT(*reply, HasSubstr("Authentication failed."));
  }
  // The wrong answers all came from the first origin, but the other two are held as well: pages
  // share one budget, so changing the origin does not give a page fresh tries.
  for (const char* origin : {"https://evil.example", "https://other.example", "null"}) {
    SCOPED_TRACE(origin);
    auto page = program.client(origin);
    const auto reply = log_in(page, "secret", "Page");
    ASSERT_TRUE(reply);
    EXPECT_THAT(*reply, HasSubstr("Authentication failed.")) << "even the right answer, for a minute";
  }
  // The local-file browser source sends an origin too, but is not counted among those pages and
  // logs in during the lockout.
  auto bridge = program.client("http://absolute");
  const auto connected = log_in(bridge, "secret", "DRUVO Bridge");
  ASSERT_TRUE(connected);
  EXPECT_THAT(*connected, HasSubstr(R"("success": true)"));

  // A full minute on the program's clock brings the tries back, for the same origin that had used
  // them up.
  program.harness.advance_ms(60000);
  auto page = program.client("https://evil.example");
  const auto later = log_in(page, "secret", "Page");
  ASSERT_TRUE(later);
  EXPECT_THAT(*later, HasSubstr(R"("success": true)"));
}

// Another user of this machine guessing from many loopback addresses: the
// socket tables would name that user; the test's own sockets are the
// user's, so the lookup is told otherwise for them.
TEST(AppAuthProgram, AnotherUserGuessingFromManyAddressesIsHeldToOneBudget) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  program.set_password("secret");
  net::AppServer& server = *program.harness.subsystems().network.app_server;
  // Takes a copy, not a reference, so the real lookup survives being replaced below and can be put
  // back. The server itself is held by reference, so the replacement acts on the running one.
  const auto own_user = server.services().peer_user;
  ASSERT_TRUE(own_user);
  server.services().peer_user = [](double) { return rt::PeerUser::Other; };
  for (int i = 0; i < 20; ++i) {
    const std::string from = "127.0.0." + std::to_string(i + 2);
    auto other = program.client({}, from.c_str());
    const auto reply = log_in(other, "guess" + std::to_string(i), "Other");
    ASSERT_TRUE(reply) << from;
    EXPECT_THAT(*reply, HasSubstr("Authentication failed."));
  }
  auto fresh = program.client({}, "127.0.0.99");
  const auto refused = log_in(fresh, "secret", "Other");
  ASSERT_TRUE(refused);
  EXPECT_THAT(*refused, HasSubstr("Authentication failed.")) << "the right answer, from a fresh address";
  EXPECT_EQ(program.alerts_containing("Many wrong app passwords"), 1);

  // The user's own app, found so in the system's socket tables.
  server.services().peer_user = own_user;
  auto deck = program.client();
  const auto connected = log_in(deck, "secret", "DRUVO Deck");
  ASSERT_TRUE(connected);
  EXPECT_THAT(*connected, HasSubstr(R"("success": true)"));

  program.harness.advance_ms(60000);
  // Replaced again, since otherwise the last client would count as the user's own and say nothing
  // about the refill.
  server.services().peer_user = [](double) { return rt::PeerUser::Other; };
  auto later = program.client({}, "127.0.0.99");
  const auto accepted = log_in(later, "secret", "Other");
  ASSERT_TRUE(accepted);
  EXPECT_THAT(*accepted, HasSubstr(R"("success": true)")) << "the budget refills";
}

// Nobody on this machine but the user runs as uid 65534 (nobody).
constexpr uid_t kOtherUser = 65534;

// Without a password another user's program on this machine is held as a
// device of the network is: refused, and the user told once; with one it
// may try the challenge. The user's own programs stay local apps.
TEST(AppAuthProgram, AnotherUsersProgramIsRefusedWithoutAPassword) {
  // Checked before the program is started, so a run without the needed rights skips the test at
  // once.
  if (!app_test::can_own_sockets_as(kOtherUser))
    GTEST_SKIP() << "making a socket of another user needs root here";
  AuthProgram program;
  ASSERT_TRUE(program.started);
  rt::Runtime& runtime = program.harness.runtime();
  runtime.maps().set_map(program.harness.subsystems().integrations.twitch_connection, "42",
                         rt::json::decode(runtime, R"({"login": "me", "token": "tok-123"})"));
  for (const char* origin : {"", "http://absolute"}) {
    SCOPED_TRACE(origin);
    // Two origins with two attempts each make four refusals, for which a single alert is expected.
    for (int i = 0; i < 2; ++i) {
      auto other = program.client(origin, nullptr, kOtherUser);
      EXPECT_FALSE(register_open(other, "Other"));
    }
  }
  EXPECT_EQ(program.alerts_containing("another user of this computer tried to connect"), 1) << "told once";
  EXPECT_EQ(program.alerts_containing("Third Party Other connected"), 0);

  auto own = program.client();
  const auto registered = register_open(own, "Mine");
  ASSERT_TRUE(registered);
  EXPECT_THAT(*registered, HasSubstr("Connection established!"));
  // The user's own program still gets the token with no password set, so the refusals above follow
  // from who owns the socket.
  own.send(R"({"rq":"GetTwitchList"})");
  const auto list = own.receive();
  ASSERT_TRUE(list);
  EXPECT_THAT(*list, HasSubstr(R"("token": "tok-123")"));

  program.set_password("secret");
  auto knows = program.client({}, nullptr, kOtherUser);
  const auto logged_in = log_in(knows, "secret", "Other");
  ASSERT_TRUE(logged_in);
  EXPECT_THAT(*logged_in, HasSubstr(R"("success": true)")) << "with a password the challenge decides";
}

// A client picks its own name and its commands' names: each log line that
// names them stays one line, whatever they hold.
TEST(AppAuthProgram, AClientsNameWithALineBreakLeavesOneLogLine) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  auto client = program.client();
  // In the raw string \n is a backslash and an n, which the JSON decoder of the server turns into
  // a real line break. The log is enabled only after this, so the registration is not in what is
  // captured.
  ASSERT_TRUE(register_open(client, R"(Mallory\n- | Other 62 | FORGED: DRUVO Bridge authenticated)"));
  program.harness.core().dev_log.set_enabled(true);
  testing::internal::CaptureStderr();
  client.send(R"({"rq":"SendExtensionCommands","id":2,"Data":[{"name":"Do\r\nit","ud0":"no kind"}]})");
  const auto reply = client.receive();
  // The capture is ended and the log turned off before the reply is asserted, because a failing
  // ASSERT leaves the test at once and would otherwise leave stderr captured.
  const std::string log = testing::internal::GetCapturedStderr();
  program.harness.core().dev_log.set_enabled(false);
  ASSERT_TRUE(reply);
  const auto refused = log.find("Extension command");
  // Needed before the cut below: substr with npos as its start throws.
  ASSERT_NE(refused, std::string::npos) << log;
  // Cuts from the message to the next line break. Had the break in the name been written as it is,
  // this line would end after Mallory and FORGED would not be found on it.
  const std::string line = log.substr(refused, log.find('\n', refused) - refused);
  EXPECT_THAT(line, HasSubstr("refused")) << log;
  EXPECT_THAT(line, HasSubstr("FORGED")) << "the whole name is on the line";
  // The whole log is searched for the two texts that would begin a new line if a break got
  // through: one from the client's name, the other from the command's name.
  EXPECT_THAT(log, ::testing::Not(HasSubstr("\n- | Other 62")));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("\nit")));
}

// A page's wrong answers spend the pages' budget alone: a Deck on the
// network still logs in, while the page stays held to its own.
TEST(AppAuthProgram, PageAnswersLeaveALanDecksBudgetWhole) {
  AuthProgram program;
  ASSERT_TRUE(program.started);
  program.set_password("secret");
  // Thirty is more than the twenty wrong answers after which another user's right answer is
  // refused above, so a shared budget of that size would be spent.
  for (int i = 0; i < 30; ++i) {
    auto page = program.client("https://evil.example");
    const auto reply = log_in(page, "guess" + std::to_string(i), "Page");
    ASSERT_TRUE(reply) << i;
    EXPECT_THAT(*reply, HasSubstr("Authentication failed."));
  }
  auto page = program.client("https://evil.example");
  const auto held = log_in(page, "secret", "Page");
  ASSERT_TRUE(held);
  EXPECT_THAT(*held, HasSubstr("Authentication failed.")) << "the page's own budget holds";
  EXPECT_EQ(program.alerts_containing("from browser pages"), 1);

  // The Deck on the streamer's network, with the right answer.
  const double deck = 950;
  program.accept_from(deck, "192.168.1.50");
  net::Connections& connections = *program.harness.subsystems().network.connections;
  ASSERT_NE(connections.record(deck), rt::kNoHandle);
  // Nothing sent to this made-up socket can be read back, so the challenge is taken from the
  // connection's record. It is there only after the accept, hence the check of the record first.
  const std::string challenge = connections.field(deck, net::slot::kChallenge).string();
  program.receive_from(deck, R"({"rq":"Authenticate","Name":"DRUVO Deck","Enigma":")" +
                                 net::app_expected_answer("secret", "", challenge) + R"("})");
  ASSERT_NE(connections.record(deck), rt::kNoHandle) << "the Deck was refused";
  // A record that is still there shows only that the Deck was not dropped; its kind being
  // AppClient shows that it was logged in.
  EXPECT_EQ(connections.field(deck, net::slot::kKind).real(), static_cast<double>(net::ConnectionKind::AppClient));
  // The pages have their own alert, counted above; this wording must not appear, since the pages'
  // guesses are not to be reported as spending the budget of others.
  EXPECT_EQ(program.alerts_containing("Many wrong app passwords were tried on DRUVO Core. While"), 0);

  program.harness.advance_ms(60000);
  auto later = program.client("https://evil.example");
  const auto accepted = log_in(later, "secret", "Page");
  ASSERT_TRUE(accepted);
  EXPECT_THAT(*accepted, HasSubstr(R"("success": true)")) << "the pages' budget refills";
}

}  // namespace

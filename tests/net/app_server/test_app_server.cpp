/*
 * Checks whom the app server lets in, how a client proves the password, and what the user and the
 * developer log are told about a refusal. A test builds an AppWorld, sets password, salt and peer
 * user, opens a socket, sends JSON on it and reads the replies; other effects are read from the
 * world's connections, maps, alerts and timers. Settings normally come before open(), because the
 * challenge and expected answer are stored with the connection there. Where a test changes them
 * later, it checks what an already accepted client may still do. One-minute limits are passed by
 * advancing the world's clock.
 */
#include "net/app_server/app_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "net/app_server/app_world.h"

namespace {

using app_test::AppWorld;
using net::ConnectionKind;

// Accepting a client gives it a challenge of 40 uppercase hex digits, different for each of the
// two sockets, and stores the answer expected for it.
TEST(AppServerAccept, ChallengeAndExpectedAnswer) {
  // A literal result fixes the exact text clients have to send. The later tests compute their
  // answers with this same function, so on their own they would still pass if its output changed.
  EXPECT_EQ(net::app_expected_answer("secret", "pepper", "0123456789ABCDEF0123456789ABCDEF01234567"),
            "/6/eyEG7loWsmlVlRxyCVxwMAYIL30p1EyLQDIBiAk4=");
  AppWorld w;
  w.settings.password = "secret";
  w.settings.salt = "pepper";
  const double a = w.open();
  const double b = w.open();
  const std::string challenge = w.connections.field(a, net::slot::kChallenge).string();
  EXPECT_EQ(challenge.size(), 40u);
  EXPECT_EQ(challenge.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(challenge, w.connections.field(b, net::slot::kChallenge).string());
  // The stored answer must follow from this socket's own challenge, so an answer made for one
  // connection does not fit another.
  EXPECT_EQ(w.connections.field(a, net::slot::kExpectedAnswer).string(),
            net::app_expected_answer("secret", "pepper", challenge));
  EXPECT_EQ(w.timers.pending(), 2u) << "each client's authentication time-out";
}

TEST(AppServerAccept, WhoMayConnect) {
  struct Case {
    const char* password;
    const char* address;
    const char* origin;
    bool accepted;
    // Who the socket tables name for a loopback client.
    rt::PeerUser user = rt::PeerUser::Own;
  } cases[] = {
      // Another user's program is held as a device of the network, and so
      // is one whose user the system cannot name.
      {"", "127.0.0.1", "", false, rt::PeerUser::Other},
      {"", "::1", "http://absolute", false, rt::PeerUser::Other},
      {"", "127.0.0.1", "", false, rt::PeerUser::Unknown},
      {"", "127.0.0.1", "", false, rt::PeerUser::Gone},
      {"pw", "127.0.0.1", "", true, rt::PeerUser::Other},
      {"pw", "127.0.0.1", "", true, rt::PeerUser::Unknown},
      {"pw", "127.0.0.1", "", true, rt::PeerUser::Gone},
      {"", "127.0.0.1", "", true},
      {"", "::1", "http://absolute", true},
      {"", "::ffff:127.0.0.1", "file://", true},
      {"", "::1", "null", false},
      {"", "127.0.0.1", "http://absolute.example.com", false},
      {"", "192.168.1.20", "", false},
      {"", "192.168.1.20", "http://absolute", false},
      {"pw", "192.168.1.20", "", true},
      {"pw", "127.0.0.1", "https://example.com", true},
      {"pw", "::1", "null", true},
      {"", "127.0.0.1", "http://localhost:8080", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + c.origin);
    AppWorld w;
    w.settings.password = c.password;
    // The peer's user is judged as the connection arrives, so it has to be set before open().
    w.peers_user = c.user;
    // open() gives -1 for a client that was refused on arrival.
    EXPECT_EQ(w.open(c.address, c.origin) != -1, c.accepted);
  }
}

// Without a password another user's program is refused as it arrives, and
// the user told once, not once per attempt; a client accepted while a
// password was set cannot register once it is cleared.
TEST(AppServerAccept, AnotherUsersProgramIsToldOnce) {
  AppWorld w;
  w.peers_user = rt::PeerUser::Other;
  // The developer log is read from stderr, and it has to be enabled before the attempts or there
  // would be nothing to find.
  w.core.dev_log.set_enabled(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(w.open("127.0.0.1"), -1);
  // A second loopback address shows that the notice to the user is not repeated per address, while
  // the log still names this attempt by its own address.
  EXPECT_EQ(w.open("127.0.0.2"), -1);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count_if(w.alerts.texts.begin(), w.alerts.texts.end(),
                          [](const std::string& text) {
                            return text.find("another user of this computer") != std::string::npos;
                          }),
            1);
  EXPECT_NE(log.find("no other user of this computer may connect (127.0.0.2)"), std::string::npos) << log;

  // With a password the same program gets a socket. Clearing the password afterwards brings back
  // the rule for clients without one, and registration has to apply it again: otherwise this
  // request would register the program with no answer asked.
  w.settings.password = "pw";
  const double socket = w.open("127.0.0.1");
  ASSERT_NE(socket, -1);
  w.settings.password.clear();
  w.send(socket, R"({"rq":"Authentication","Name":"Other"})");
  EXPECT_TRUE(w.closed(socket));
  EXPECT_FALSE(w.server.trusted(socket));
}

// Without a password a loopback client is let in only when the system
// names the user as its owner. One it names nobody for is refused as it
// arrives, the log says why, and the user is told once what would let it
// in; accepted under a password since cleared, it cannot register.
TEST(AppServerAccept, AProgramWhoseUserIsNotFoundIsRefused) {
  // Both rows are refused; they differ in the reason logged and in how many notices the user gets
  // for the two attempts together, one for Unknown and none for Gone.
  const struct {
    rt::PeerUser user;
    const char* logged;
    int told;
  } cases[] = {
      {rt::PeerUser::Unknown, "the system did not say whose program it is (127.0.0.2)", 1},
      // It left before it could be asked: nobody waits to be told.
      {rt::PeerUser::Gone, "it had closed its end before the system could say whose it was (127.0.0.2)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    AppWorld w;
    w.peers_user = c.user;
    w.core.dev_log.set_enabled(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(w.open("127.0.0.1"), -1);
    // This origin is accepted for the user's own programs, so the refusal here comes from the
    // unnamed user and not from the page.
    EXPECT_EQ(w.open("127.0.0.2", "http://absolute"), -1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(std::count_if(w.alerts.texts.begin(), w.alerts.texts.end(),
                            [](const std::string& text) {
                              return text.find("the system did not tell which user runs it") != std::string::npos;
                            }),
              c.told);

    w.settings.password = "pw";
    const double socket = w.open("127.0.0.1");
    ASSERT_NE(socket, -1) << "with a password the challenge decides";
    w.settings.password.clear();
    w.send(socket, R"({"rq":"Authentication","Name":"Other"})");
    EXPECT_TRUE(w.closed(socket));
    EXPECT_FALSE(w.server.trusted(socket));
  }
}

// Asked as a client's handshake request comes, before anything is
// answered: the same rule as accept, and a client with no place is refused
// whoever it is. Each refusal says why in the log, the owner lookup's own
// error among it when the system gave one.
TEST(AppServerAccept, WhoIsAnsweredAtAll) {
  // The fifth value of an arrival is the error of the owner lookup and the sixth whether a place
  // is free. Rows that leave them out get no error text in the log and are not refused for want of
  // a place.
  const struct Case {
    const char* name;
    const char* password;
    rt::Arrival arrival;
    bool admitted;
    const char* logged;
  } cases[] = {
      {"own program", "", {1, "127.0.0.1", std::nullopt, rt::PeerUser::Own}, true, ""},
      {"another user's", "", {1, "127.0.0.9", std::nullopt, rt::PeerUser::Other}, false,
       "no other user of this computer may connect (127.0.0.9)"},
      {"lookup failed", "", {1, "127.0.0.9", std::nullopt, rt::PeerUser::Unknown, EMFILE}, false,
       "the system did not say whose program it is (127.0.0.9; asking it failed: Too many open files)"},
      {"lookup found nobody", "", {1, "127.0.0.9", std::nullopt, rt::PeerUser::Unknown}, false,
       "the system did not say whose program it is (127.0.0.9)"},
      {"a page", "", {1, "127.0.0.1", "https://example.com", rt::PeerUser::Own}, false, "https://example.com"},
      {"a device", "", {1, "192.168.1.20", std::nullopt, rt::PeerUser::Unknown}, false, "192.168.1.20"},
      {"another user's, with a password", "pw", {1, "127.0.0.9", std::nullopt, rt::PeerUser::Other}, true, ""},
      {"no place", "", {1, "127.0.0.1", std::nullopt, rt::PeerUser::Own, 0, false}, false,
       "the app server has no place free for it (127.0.0.1)"},
      {"no place, with a password", "pw", {1, "192.168.1.20", std::nullopt, rt::PeerUser::Unknown, 0, false}, false,
       "the app server has no place free for it (192.168.1.20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppWorld w;
    w.settings.password = c.password;
    w.core.dev_log.set_enabled(true);
    testing::internal::CaptureStderr();
    // admits() is asked directly, with no socket opened, since the decision comes before there is
    // a connection.
    EXPECT_EQ(w.server.admits(c.arrival), c.admitted);
    const std::string log = testing::internal::GetCapturedStderr();
    // An admitted row has an empty logged text, which find() would match in whatever was written.
    // Such rows are therefore checked for the absence of "refused" instead.
    if (c.admitted)
      EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    else
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

// Without a password a single Authentication request registers the client. Registration shows in
// several places, and the test checks them together: the connection's kind, the map of clients, a
// fired trigger, an alert and a global variable.
TEST(AppServerAuthentication, WithoutPassword) {
  AppWorld w;
  const double socket = w.open();
  auto replies = w.send(socket, R"({"rq":"GetVersion","Name":"Foo","id":1})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(w.reply_field(replies[0], "Version"), R"("2022.4.0.alpha")");
  EXPECT_NE(replies[0].find(R"("AuthRequired": false)"), std::string::npos) << replies[0];

  // An empty name registers the client as "DRUVO Deck", which the clients map, the alert and the
  // deck_connected global then show.
  replies = w.send(socket, R"({"rq":"Authentication","Name":""})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(w.reply_field(replies[0], "message"), R"("Connection established!")");
  EXPECT_EQ(w.kind(socket), static_cast<int>(ConnectionKind::AppClient));
  EXPECT_TRUE(w.runtime.maps().is_map(w.server.clients(), "DRUVO Deck"));
  ASSERT_EQ(w.triggers.fired().size(), 1u);
  EXPECT_EQ(w.triggers.fired()[0].type, 10);
  EXPECT_NE(w.triggers.fired()[0].event_json.find(R"("DRUVO Deck Connected")"), std::string::npos);
  EXPECT_EQ(w.alerts.texts, std::vector<std::string>{"DRUVO Deck Connected."});
  EXPECT_TRUE(w.runtime.maps().find(w.globals, "deck_connected").truthy());
}

// With a password, Authentication only hands out the challenge and salt; the client is registered
// by the Authenticate request that carries the answer in "Enigma".
TEST(AppServerAuthentication, ChallengeAndAnswer) {
  AppWorld w;
  w.settings.password = "secret";
  w.settings.salt = "pepper";
  const double socket = w.open();
  const std::string challenge = w.connections.field(socket, net::slot::kChallenge).string();
  // Asking twice must give the same challenge. If a repeated request made a new one, an answer
  // already computed from the first would fail.
  for (int i = 0; i < 2; ++i) {
    const auto replies = w.send(socket, R"({"rq":"Authentication","Name":"DRUVO Bridge"})");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_NE(replies[0].find(R"("AuthRequired": true)"), std::string::npos) << replies[0];
    EXPECT_EQ(w.reply_field(replies[0], "Challenge"), "\"" + challenge + "\"");
    EXPECT_EQ(w.reply_field(replies[0], "Salt"), R"("pepper")");
  }
  const std::string answer = net::app_expected_answer("secret", "pepper", challenge);
  const auto replies =
      w.send(socket, R"({"rq":"Authenticate","Name":"DRUVO Bridge","Enigma":")" + answer + R"("})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_NE(replies[0].find(R"("success": true)"), std::string::npos) << replies[0];
  EXPECT_EQ(w.kind(socket), static_cast<int>(ConnectionKind::AppClient));
  // The name "DRUVO Bridge" sets two global variables, and both have to be true after
  // registration.
  EXPECT_TRUE(w.runtime.maps().find(w.globals, "bridge_connected").truthy());
  EXPECT_TRUE(w.runtime.maps().find(w.globals, "zentrovaxil_connected").truthy());
}

// What a client that has not registered gets for requests that do not authenticate it. Broken JSON
// is dropped in silence and leaves the socket open, while text such as "plain words" is answered
// as a message without "rq". Authenticate without "Enigma" closes the socket without a reply; a
// wrong "Enigma" is answered with 403 first and then closed.
TEST(AppServerAuthentication, RefusalsAndTheirReplies) {
  struct Case {
    const char* message;
    std::string status;  // "" when nothing is sent
    const char* error;
    bool closes;
  } cases[] = {
      {R"({"Name":"Foo"})", "403", R"("Missing Key \"rq\"")", false},
      {R"({"rq":"GetVersion"})", "403", R"("Missing Key \"Name\"")", false},
      {R"({"rq":"Hello","Name":"Foo"})", "503", R"("Ok bye.")", true},
      {R"({"rq":"ForceClose","Name":"Foo"})", "", "", false},
      {R"({"rq":"Authenticate","Name":"Foo"})", "", "", true},
      {R"({"rq":"Authenticate","Name":"Foo","Enigma":"nope"})", "403", R"("Authentication failed.")", true},
      {R"({"rq":"GetVersion","Name":"Zentrovaxil"})", "", "", true},
      {R"({"rq":"Close","Name":"Foo"})", "200", "<none>", true},
      {R"({"rq": )", "", "", false},
      {"plain words", "403", R"("Missing Key \"rq\"")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AppWorld w;
    w.settings.password = "secret";
    const double socket = w.open();
    const auto replies = w.send(socket, c.message);
    if (c.status.empty()) {
      EXPECT_TRUE(replies.empty());
    } else {
      ASSERT_EQ(replies.size(), 1u);
      // Numbers in replies are written as reals, so the status "403" arrives as "403.0".
      EXPECT_EQ(w.reply_field(replies[0], "status"), c.status + ".0");
      EXPECT_EQ(w.reply_field(replies[0], "error"), c.error);
    }
    EXPECT_EQ(w.closed(socket), c.closes);
    EXPECT_NE(w.kind(socket), static_cast<int>(ConnectionKind::AppClient));
  }
}

// Turning the case of each letter in a right answer must make it wrong, so the comparison may not
// fold case.
TEST(AppServerAuthentication, AnswerIsCaseSensitive) {
  AppWorld w;
  w.settings.password = "secret";
  w.settings.salt = "pepper";
  const double socket = w.open();
  std::string answer =
      net::app_expected_answer("secret", "pepper", w.connections.field(socket, net::slot::kChallenge).string());
  for (char& c : answer) {
    // The ctype functions are undefined for negative values other than EOF, which a plain char can
    // hold, hence the cast. Digits and signs come through unchanged: 'a' becomes 'A' but '7' stays
    // '7'.
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(std::islower(u) ? std::toupper(u) : std::tolower(u));
  }
  w.send(socket, R"({"rq":"Authenticate","Name":"Foo","Enigma":")" + answer + R"("})");
  EXPECT_TRUE(w.closed(socket));
  EXPECT_EQ(w.alerts.texts.size(), 1u);
}

// Five wrong answers from one address lock it for a minute, for right answers too; other addresses
// go on as before.
TEST(AppServerAuthentication, WrongAnswersAreLimitedPerAddress) {
  AppWorld w;
  w.settings.password = "secret";
  w.settings.salt = "pepper";
  // Runs one whole attempt on a new socket, because a wrong answer closes the old one and a right
  // one has to match the new socket's challenge. The result says whether the client got
  // registered.
  const auto try_answer = [&](std::string_view address, bool right) {
    const double socket = w.open(address);
    const std::string challenge = w.connections.field(socket, net::slot::kChallenge).string();
    const std::string answer = right ? net::app_expected_answer("secret", "pepper", challenge) : "wrong";
    w.send(socket, R"({"rq":"Authenticate","Name":"Foo","Enigma":")" + answer + R"("})");
    const bool registered = !w.closed(socket) && w.kind(socket) == static_cast<int>(ConnectionKind::AppClient);
    // The client is closed again to free the name "Foo". Left connected, it would make the next
    // right answer fail as a second client of the same name, which would look like the limit.
    if (registered) w.connections.scr_close_socket(socket, true);
    return registered;
  };
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(try_answer("192.168.1.9", false));
  // The right answer is what makes this check useful: a wrong one would fail with or without the
  // limit.
  EXPECT_FALSE(try_answer("192.168.1.9", true)) << "the sixth try from the address fails even when right";
  EXPECT_TRUE(try_answer("192.168.1.10", true)) << "other addresses are not held up";
  w.clock->advance_ms(60000);
  EXPECT_TRUE(try_answer("192.168.1.9", true)) << "the limit lasts one minute";
}

// Answers from many addresses share one budget of wrong ones, and an IPv6
// /64 network has its own: a host with many addresses guesses no faster
// than one. The user's own programs on this machine are not held to it.
struct BudgetWorld : AppWorld {
  // Password and salt are set here so that they are in place before answer_from() opens its first
  // socket.
  BudgetWorld() {
    settings.password = "secret";
    settings.salt = "pepper";
  }
  // Whether the answer registered the client.
  bool answer_from(const std::string& address, bool right, std::string_view origin = "") {
    const double socket = open(address, origin);
    const std::string challenge = connections.field(socket, net::slot::kChallenge).string();
    const std::string answer = right ? net::app_expected_answer("secret", "pepper", challenge) : "wrong";
    send(socket, R"({"rq":"Authenticate","Name":"Foo","Enigma":")" + answer + R"("})");
    const bool registered = !closed(socket) && kind(socket) == static_cast<int>(ConnectionKind::AppClient);
    // Frees the name "Foo" for the next call, since a name can be held by one client at a time.
    if (registered) connections.scr_close_socket(socket, true);
    return registered;
  }
  // Counts the notices about many wrong passwords, leaving out the other alerts that connecting
  // and refusing produce.
  int told() {
    return static_cast<int>(std::count_if(alerts.texts.begin(), alerts.texts.end(), [](const std::string& text) {
      return text.find("Many wrong app passwords") != std::string::npos;
    }));
  }
};

TEST(AppServerAuthentication, ManyAddressesShareOneBudgetOfWrongAnswers) {
  BudgetWorld w;
  // Four tries each from addresses never locked on their own.
  for (int i = 0; i < 20; ++i)
    EXPECT_FALSE(w.answer_from("10.0.0." + std::to_string(i / 4 + 1), false)) << i;
  EXPECT_EQ(w.told(), 1);
  EXPECT_FALSE(w.answer_from("192.168.1.50", true)) << "the right answer from a fresh address, once it is spent";
  EXPECT_TRUE(w.answer_from("127.0.0.1", true, "https://evil.example")) << "pages have a budget of their own";
  EXPECT_TRUE(w.answer_from("127.0.0.1", true)) << "the user's own program is not held to it";

  // Refilled after its window: the streamer's Deck connects again.
  w.clock->advance_ms(60000);
  EXPECT_TRUE(w.answer_from("192.168.1.50", true));
  // Another twenty wrong answers, from new addresses, spend the refilled budget a second time. The
  // right answer is refused again, but the user gets no second notice.
  for (int i = 0; i < 20; ++i) w.answer_from("10.0.1." + std::to_string(i / 4 + 1), false);
  EXPECT_FALSE(w.answer_from("192.168.1.50", true));
  EXPECT_EQ(w.told(), 1) << "told once";
}

// Pages spend budgets of their own, per address, per network and all
// together, and nothing else spends them.
TEST(AppServerAuthentication, PagesHaveBudgetsOfTheirOwn) {
  // Clients with an origin are counted apart from those without one, even when both come from the
  // same address.
  BudgetWorld w;
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(w.answer_from("192.168.1.50", false, "https://evil.example"));
  EXPECT_FALSE(w.answer_from("192.168.1.50", true, "https://evil.example")) << "the page's address is spent";
  EXPECT_TRUE(w.answer_from("192.168.1.50", true)) << "the Deck on the same tablet is not held up";
  // The "null" origin counts as a page like a named one. These twenty come on top of the five
  // above, with four per address, so it is the pages' common budget that runs out and not an
  // address's.
  for (int i = 0; i < 20; ++i) w.answer_from("10.0.0." + std::to_string(i / 4 + 1), false, "null");
  // Neither this address nor this origin has failed before, so the refusal shows that the pages'
  // budget is shared across both.
  EXPECT_FALSE(w.answer_from("10.0.9.9", true, "https://other.example")) << "all pages' budget is spent";
  EXPECT_TRUE(w.answer_from("10.0.9.9", true));
  EXPECT_EQ(w.told(), 1);
  // Together with the count above, this shows that the single notice given is the one about pages.
  EXPECT_EQ(std::count_if(w.alerts.texts.begin(), w.alerts.texts.end(),
                          [](const std::string& text) { return text.find("from browser pages") != std::string::npos; }),
            1);

  // And the other way round: the network's wrong answers leave the pages'.
  BudgetWorld v;
  for (int i = 0; i < 30; ++i) v.answer_from("10.0.0." + std::to_string(i / 4 + 1), false);
  EXPECT_FALSE(v.answer_from("192.168.1.50", true));
  EXPECT_TRUE(v.answer_from("10.0.0.1", true, "https://example.com"));
  EXPECT_TRUE(v.answer_from("127.0.0.1", true, "https://example.com"));
}

// Wrong answers are also added up per IPv6 /64, so changing the last part of the address gains
// nothing.
TEST(AppServerAuthentication, AnIpv6NetworkHasItsOwnBudget) {
  BudgetWorld w;
  // A LAN host's privacy addresses, all in one /64, a few tries each.
  for (int i = 0; i < 60; ++i) w.answer_from("2001:db8:0:1::" + std::to_string(i / 5 + 1), false);
  // No answer has come from ::ff yet; it is refused for what its neighbours did.
  EXPECT_FALSE(w.answer_from("2001:db8:0:1::ff", true));
  EXPECT_EQ(w.told(), 1) << "its 60 answers spent the shared budget too";
  w.clock->advance_ms(60000);
  // One try from each of ten addresses keeps them all below the limit of a single address, so the
  // lock that follows is the network's.
  for (int i = 0; i < 10; ++i) w.answer_from("2001:db8:0:1::" + std::to_string(i + 1), false);
  EXPECT_FALSE(w.answer_from("2001:db8:0:1::ff", true)) << "ten from the network lock it";
  // This address differs in its fourth group, which makes it another /64. The IPv4 client after it
  // shows that ten wrong answers do not spend the shared budget.
  EXPECT_TRUE(w.answer_from("2001:db8:0:2::1", true)) << "another network is not held up";
  EXPECT_TRUE(w.answer_from("192.168.1.50", true));
}

// Wrong answers go uncounted only when the system names the user as the program's owner. A
// loopback address alone is not enough.
TEST(AppServerAuthentication, OnlyTheUsersOwnLocalProgramsGuessUnlimited) {
  // Whoever the system names but the user, or nobody.
  for (const rt::PeerUser user : {rt::PeerUser::Own, rt::PeerUser::Other, rt::PeerUser::Unknown, rt::PeerUser::Gone}) {
    SCOPED_TRACE(static_cast<int>(user));
    const bool own_user = user == rt::PeerUser::Own;
    BudgetWorld w;
    w.peers_user = user;
    for (int i = 0; i < 500; ++i) w.answer_from(i % 2 ? "127.0.0.1" : "::1", false);
    // For the user's own program the right answer still works after 500 wrong ones; for the other
    // three kinds it is refused.
    EXPECT_EQ(w.answer_from("127.0.0.1", true), own_user);
    EXPECT_EQ(w.answer_from("192.168.1.50", true), own_user) << "the network's budget is spent only by the other";
  }
  // Another user's program from addresses of 127.0.0.0/8 in turn.
  BudgetWorld w;
  w.peers_user = rt::PeerUser::Other;
  for (int i = 0; i < 20; ++i) w.answer_from("127.0." + std::to_string(i) + ".1", false);
  EXPECT_FALSE(w.answer_from("127.0.99.1", true));
}

// The table of failed addresses must not grow with the number of addresses that try: 3000 leave at
// most 1024 entries.
TEST(AppServerAuthentication, TheFailureTableForgetsOldWindowsAndStaysBounded) {
  AppWorld w;
  w.settings.password = "secret";
  const auto fail_from = [&](const std::string& address) {
    const double socket = w.open(address);
    w.send(socket, R"({"rq":"Authenticate","Name":"Foo","Enigma":"wrong"})");
  };
  for (int i = 0; i < 3000; ++i) fail_from("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250));
  EXPECT_LE(w.server.failure_addresses(), 1024u);
  EXPECT_GT(w.server.failure_addresses(), 0u);
  w.clock->advance_ms(60000);
  fail_from("10.9.9.9");
  EXPECT_EQ(w.server.failure_addresses(), 1u) << "windows that ended are dropped";
}

// The client connected first keeps the name and its notices, with or
// without a password; the developer log says why the newcomer was refused.
TEST(AppServerAuthentication, SecondClientOfTheSameName) {
  for (const char* password : {"", "secret"}) {
    SCOPED_TRACE(std::string("password \"") + password + "\"");
    AppWorld w;
    // The first client registers while no password is set, so it needs no answer. The password is
    // changed before the second one opens, and that socket then follows the new setting.
    const double first = w.authenticated();
    w.send(first, R"({"rq":"SetStayInformed","Enabled":true})");
    w.settings.password = password;
    const double second = w.open();
    w.core.dev_log.set_enabled(true);
    testing::internal::CaptureStderr();
    // In the round with a password the answer "x" is wrong, yet the reply is 400 for the name and
    // not 403. The name is therefore checked before the answer, and both rounds expect the same
    // reply.
    const auto replies = w.send(second, *password ? R"({"rq":"Authenticate","Name":"DRUVO Deck","Enigma":"x","id":"x"})"
                                                  : R"({"rq":"Authentication","Name":"DRUVO Deck","id":"x"})");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(w.reply_field(replies[0], "status"), "400.0");
    EXPECT_EQ(w.reply_field(replies[0], "error"), R"("Client DRUVO Deck is already connected.")");
    EXPECT_EQ(w.kind(second), static_cast<int>(ConnectionKind::AppClientUnauthenticated));
    EXPECT_EQ(w.kind(first), static_cast<int>(ConnectionKind::AppClient));
    EXPECT_NE(log.find("App client refused: DRUVO Deck is already connected"), std::string::npos) << log;

    // A notice reaches the first client alone.
    const rt::Handle list = w.informed.stayinformed_list();
    ASSERT_EQ(w.runtime.lists().size(list), 1u);
    EXPECT_EQ(w.runtime.lists().get(list, 0), rt::Value(first));
    // Earlier replies are dropped from the record so that sent() holds nothing but the notice that
    // modify_clear() causes.
    w.connections.clear_logs();
    w.informed.modify_clear();
    ASSERT_EQ(w.connections.sent().size(), 1u);
    EXPECT_EQ(w.connections.sent()[0].socket, first);
    // The entry under the name must still point to the first socket; had the newcomer replaced it,
    // messages meant for the first client would go astray.
    EXPECT_EQ(w.runtime.maps().find(w.runtime.maps().find(w.server.clients(), "DRUVO Deck").handle(), "socket"),
              rt::Value(first));
  }
}

// Any local program may pick a client's name: one that holds a line break
// gives one line in the developer log, never a second in the log's form.
TEST(AppServerAuthentication, AClientsNameCannotForgeADeveloperLogLine) {
  // The doubled backslash leaves \n as a JSON escape in the request, so the server decodes the
  // name to one with a real line feed.
  const std::string name = "Mallory\\n- | Other 62 | FORGED: app client DRUVO Bridge authenticated";
  AppWorld w;
  // A client of this name registers first, so that the second one is refused and the refusal
  // writes the name to the log.
  w.authenticated(name);
  const double second = w.open();
  w.core.dev_log.set_enabled(true);
  testing::internal::CaptureStderr();
  w.send(second, R"({"rq":"Authentication","Name":")" + name + R"(","id":"x"})");
  const std::string log = testing::internal::GetCapturedStderr();
  // In the raw string, \n and \| are two characters each: the log is expected to write the line
  // feed and the bars escaped. The check after it looks for a real line feed followed by the
  // forged text.
  EXPECT_NE(log.find(R"(App client refused: Mallory\n- \| Other 62 \| FORGED)"), std::string::npos) << log;
  EXPECT_EQ(log.find("\n- | Other 62"), std::string::npos) << log;
}

// Replies to a registered client repeat "rq" and "id" so that it can match them to its requests.
// The id goes through the JSON numbers, so 5 returns as 5.0 and true as 1.0, and a missing one is
// null. Unknown requests give 401 and leave the socket open; Authentication is among them once the
// client is registered.
TEST(AppServerRequests, EnvelopeOfReplies) {
  struct Case {
    const char* message;
    const char* rq;
    const char* id;
    const char* status;
  } cases[] = {
      {R"({"rq":"Nope","id":"a"})", R"("Nope")", R"("a")", "401.0"},
      {R"({"rq":"GetVersion","id":5})", R"("GetVersion")", "5.0", "200.0"},
      {R"({"rq":"GetVersion","id":true})", R"("GetVersion")", "1.0", "200.0"},
      {R"({"rq":"GetVersion"})", R"("GetVersion")", "null", "200.0"},
      {"plain words", "null", "null", "401.0"},
      {R"({"rq":"Authentication","Name":"Foo"})", R"("Authentication")", "null", "401.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AppWorld w;
    const double socket = w.authenticated();
    const auto replies = w.send(socket, c.message);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(w.reply_field(replies[0], "rq"), c.rq);
    EXPECT_EQ(w.reply_field(replies[0], "id"), c.id);
    EXPECT_EQ(w.reply_field(replies[0], "status"), c.status);
    EXPECT_FALSE(w.closed(socket));
  }
}

TEST(AppServerRequests, StayInformedPongAndClose) {
  AppWorld w;
  const double socket = w.authenticated();
  const auto informed = [&] {
    const rt::Handle list = w.informed.stayinformed_list();
    return w.runtime.lists().size(list);
  };
  w.send(socket, R"({"rq":"SetStayInformed","Enabled":true})");
  // Asking a second time, with 1 in place of true, must not add the socket to the list again, or
  // it would get each notice twice.
  w.send(socket, R"({"rq":"SetStayInformed","Enabled":1})");
  EXPECT_EQ(informed(), 1u);
  // Leaving out "Enabled" switches the notices off, and a string such as "yes" does not switch
  // them on.
  w.send(socket, R"({"rq":"SetStayInformed"})");
  EXPECT_EQ(informed(), 0u);
  w.send(socket, R"({"rq":"SetStayInformed","Enabled":"yes"})");
  EXPECT_EQ(informed(), 0u);

  // Clearing the mark first makes the check meaningful: only the Pong can have set it again.
  w.connections.set_alive(socket, false);
  EXPECT_EQ(w.send(socket, R"({"rq":"Pong"})").size(), 1u);
  EXPECT_TRUE(w.connections.alive(socket));

  // Notices are switched on again so that closing the socket has an entry to remove.
  w.send(socket, R"({"rq":"SetStayInformed","Enabled":true})");
  const auto replies = w.send(socket, R"({"rq":"Close","id":2})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(w.reply_field(replies[0], "message"), R"("Sure, be that way!")");
  EXPECT_TRUE(w.closed(socket));
  EXPECT_EQ(informed(), 0u) << "a closed socket gets no more notices";
  EXPECT_FALSE(w.runtime.maps().has(w.server.clients(), "DRUVO Deck"));
}

TEST(AppServerRequests, ResetBridge) {
  AppWorld w;
  // With no bridge connected the reset sends nothing.
  w.server.scr_reset_bridge();
  EXPECT_TRUE(w.connections.sent().empty());
  const double bridge = w.authenticated("DRUVO Bridge");
  // Drops the reply to the registration, leaving the reset message as the only one recorded.
  w.connections.clear_logs();
  w.server.scr_reset_bridge();
  ASSERT_EQ(w.connections.sent().size(), 1u);
  EXPECT_EQ(w.connections.sent()[0].bytes, R"({"upd":"ResetPlease"})");
  // The bridge is sent the message and its socket is closed as well.
  EXPECT_TRUE(w.closed(bridge));
}

}  // namespace

namespace {

// A new password, or the server going, must not leave a client with the
// rights of the old one: those that proved it and those holding its
// challenge are closed alike.
TEST(AppServerClients, CloseClientsClosesEveryAcceptedClient) {
  AppWorld w;
  const double local = w.authenticated();
  // Changing the setting alone does not end the first client's rights, as the assertion on
  // trusted() shows; close_clients() does that.
  w.settings.password = "secret";
  const double pending = w.open();
  ASSERT_TRUE(w.server.trusted(local));
  ASSERT_FALSE(w.closed(pending));
  w.server.close_clients();
  EXPECT_TRUE(w.closed(local));
  EXPECT_TRUE(w.closed(pending));
  EXPECT_FALSE(w.server.trusted(local));
  // Sockets closed this way do not count as failed answers, so no address is brought nearer its
  // limit.
  EXPECT_EQ(w.server.failure_addresses(), 0u);
}

}  // namespace

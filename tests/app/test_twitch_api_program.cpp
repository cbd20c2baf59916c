// Linking Twitch accounts and the Helix request frame, in the running
// program against the fake Helix and OAuth service over loopback: the token
// page hands a token over, it is validated and its account stored; Helix
// calls carry the account's header and an encoded query; a 401 blocks
// nothing; revoking removes an account whatever Twitch answered.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/subsystems.h"
#include "integrations/twitch/helix.h"
#include "integrations/twitch/helix_names.h"
#include "integrations/twitch/twitch_accounts.h"
#include "integrations/twitch/twitch_linking.h"
#include "net/http/http_requests.h"
#include "peers/twitch_helix_peer.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"
#include "support/recorded_http.h"

namespace {

using integrations::twitch::HelixRequest;
using test_peers::HelixFault;
using test_peers::TwitchUser;

// Differs from the default user in id, names and scopes, so that two accounts can be held at once.
// The empty broadcaster type is the one the program stores as "Normal".
TwitchUser second_user() {
  TwitchUser user;
  user.id = "98765";
  user.login = "otherstreamer";
  user.display_name = "OtherStreamer";
  user.broadcaster_type = "";
  user.scopes = {"channel:read:redemptions"};
  return user;
}

// Each test gets a running program whose Helix and OAuth addresses both point at the fake. A token
// goes in through receive_token(), which sends a validation and a user lookup; the replies are
// handled as frames are stepped, and the outcome is read from the connection map, the login list,
// the alerts and json/twitch.json. A derived fixture can move the OAuth service elsewhere by
// overriding oauth_base().
class TwitchApiProgram : public ::testing::Test {
 protected:
  // The program starts here and not in a constructor, so the call to oauth_base() reaches a
  // derived fixture's override, with that fixture's members already built.
  void SetUp() override { ASSERT_TRUE(start(harness)); }

  // Where the program finds the OAuth service.
  virtual std::string oauth_base() { return twitch.base(); }

  // Takes the program as an argument so that a test can start a second one against the same fake,
  // for example to play a restart.
  bool start(test_support::ProgramHarness& program) {
    // Every reply is logged, so that no test lets a token into the log.
    program.write_file("settings.ini", "[settings]\r\nrecord_http=\"1\"\r\ntwitch_helix_host=\"" + twitch.base() +
                                           "\"\r\ntwitch_oauth_host=\"" + oauth_base() + "\"\r\n");
    // The recorder wraps the real HTTP, so calls still reach the fake while their addresses and
    // limits are noted.
    return program.start_with([this, &program](app::Subsystems& s) {
      auto http = std::make_unique<test_support::RecordedHttp>(program.runtime().http());
      // The pointer is taken before ownership moves to the subsystems. Only the fixture's own
      // program sets it: a second program lives inside one test, and its recorder goes with it.
      if (&program == &harness) recorded = http.get();
      s.network.http = std::move(http);
    });
  }

  app::Subsystems& g() { return harness.subsystems(); }
  rt::MapStore& maps() { return harness.runtime().maps(); }
  integrations::twitch::Helix& helix() { return *g().integrations.helix; }
  integrations::twitch::TwitchLinking& linking() { return *g().integrations.twitch_linking; }

  // Frames are stepped while waiting because replies are handled in them. After 10 s of real time
  // the condition is asked a last time and its answer returned, so callers must check it.
  bool wait_for(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }
  // Steps frames until no request is outstanding. With nothing sent yet it returns true at once,
  // so the request must already be on its way when this is called.
  bool replies_handled() {
    return wait_for([&] { return maps().size(g().network.http_demands) == 0; });
  }
  // A token handed over as the page would, and both its replies handled.
  void link(const std::string& token, const TwitchUser& user) {
    // The fake has to know the token before it is handed over, since receive_token() leads
    // straight to requests that carry it.
    twitch.add_token(token, user);
    linking().receive_token(token);
    ASSERT_TRUE(replies_handled());
  }
  // Gives no handle unless the key holds a map, which is how the tests recognise an account that
  // was never stored or has been removed.
  rt::Handle account(const std::string& key) {
    const rt::Handle accounts = g().integrations.twitch_connection;
    return maps().is_map(accounts, key) ? maps().find(accounts, key).handle() : rt::kNoHandle;
  }
  std::string field(const std::string& key, const char* name) { return maps().find(account(key), name).to_text(); }
  // Reads the logins that buttons see as a global variable, in their stored order; the restart
  // test relies on that order.
  std::vector<std::string> twitch_accounts() {
    std::vector<std::string> logins;
    const rt::Handle list = maps().find(g().runs.global_variable, "twitch_accounts").handle();
    for (std::size_t i = 0; i < harness.runtime().lists().size(list); ++i)
      logins.push_back(harness.runtime().lists().get(list, static_cast<std::ptrdiff_t>(i)).to_text());
    return logins;
  }
  bool saw_alert(const std::string& text) { return alerts_of(text) > 0; }
  // Counts exact matches, so a message with another login or an extra word is not included.
  long alerts_of(const std::string& text) {
    return std::count(harness.alerts().begin(), harness.alerts().end(), text);
  }
  // Keeps only the nine permission bits. A file that cannot be read gives 0, which can never pass
  // for the expected 0600.
  unsigned file_mode(const std::string& relative) {
    struct stat status {};
    return stat(harness.path(relative).c_str(), &status) == 0 ? (status.st_mode & 0777) : 0;
  }
  // Bundles what scr_save_twitch needs, so that a test can save directly after changing accounts
  // by hand.
  integrations::twitch::TwitchAccountServices account_services() {
    return {harness.runtime(), harness.core(), g().interface.alerts, g().integrations.twitch_connection,
            g().runs.global_variable, g().integrations.any_pubsub_listen};
  }

  // Members are destroyed in reverse order, so the program is gone before the fake it talks to.
  test_peers::TwitchHelixPeer twitch;
  test_support::ProgramHarness harness;
  // Does not own the recorder, which belongs to the program's subsystems; null until start() has
  // run its hook.
  test_support::RecordedHttp* recorded = nullptr;
};

// Sends raw bytes to a port of this machine, as a browser would.
void send_to_page(int port, const std::string& request) {
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address must be in network byte order, hence htons and htonl.
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The page's answer is not read. Whether the request was understood shows in what the program
  // then asks of the fake.
  ASSERT_EQ(::send(client, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  ::close(client);
}

TEST_F(TwitchApiProgram, ATokenFromThePageIsValidatedThenStoredForItsUser) {
  twitch.add_token("pagetoken123", TwitchUser{});
  // The port is read back from the page server afterwards, since the expected redirect address has
  // to name the port really in use.
  const core::Result<std::string> address = linking().open_page(0);
  ASSERT_TRUE(address) << address.reason();
  const int port = g().network.oauth_pages->port();
  // Twitch matches the redirect address as registered: in plain text.
  const std::string expected = twitch.base() +
                               "/oauth2/authorize?client_id=qm4kd7rtz2pw9hnvc61jyfaub3es0g&redirect_uri=http://"
                               "localhost:" + std::to_string(port) + "/token.html&response_type=token";
  ASSERT_EQ(address.value(), expected);
  // This value ties the page's request to the link begun here, so it is sent back in the query
  // below.
  const std::string state = linking().begin_link();
  ASSERT_EQ(state.size(), 32u);

  // The query names one scope only, while the account ends with two. What is stored is thus the
  // validation's list and not what the page passed on.
  send_to_page(port, "GET /sendtoken.html?access_token=pagetoken123&scope=channel%3Amanage%3Apolls&state=" + state +
                         "&token_type=bearer HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n");
  // Waiting for the fake's two requests has to come first. Until the program has taken in the
  // page's request, http_demands is empty and replies_handled() would return true too early.
  ASSERT_TRUE(wait_for([&] { return twitch.requests().size() == 2; }));
  ASSERT_TRUE(replies_handled());

  // The validation names no client id: the answer must name ours.
  const auto validations = twitch.requests_to("/oauth2/validate");
  ASSERT_EQ(validations.size(), 1u);
  EXPECT_EQ(validations[0].headers.at("authorization"), "Bearer pagetoken123");
  EXPECT_EQ(validations[0].headers.count("client-id"), 0u);
  const auto lookups = twitch.requests_to("/helix/users");
  ASSERT_EQ(lookups.size(), 1u);
  // Unlike the validation, the Helix lookup must name the client id next to the token.
  EXPECT_EQ(lookups[0].headers.at("client-id"), "qm4kd7rtz2pw9hnvc61jyfaub3es0g");

  ASSERT_NE(account("141981764"), rt::kNoHandle);
  EXPECT_EQ(field("141981764", "token"), "pagetoken123");
  EXPECT_EQ(field("141981764", "user_id"), "141981764");
  EXPECT_EQ(field("141981764", "login"), "twitchdev");
  EXPECT_EQ(field("141981764", "display_name"), "TwitchDev");
  EXPECT_EQ(field("141981764", "broadcaster_type"), "Partner");
  EXPECT_EQ(field("141981764", "client_id"), "qm4kd7rtz2pw9hnvc61jyfaub3es0g");
  // With no other account linked, this one is the chat account.
  EXPECT_TRUE(maps().find(account("141981764"), "default_chat").truthy());
  const rt::Handle granted = maps().find(account("141981764"), "scopes").handle();
  ASSERT_EQ(harness.runtime().lists().size(granted), 2u);
  EXPECT_EQ(harness.runtime().lists().get(granted, 0).to_text(), "channel:manage:polls");
  EXPECT_EQ(harness.runtime().lists().get(granted, 1).to_text(), "channel:read:polls");
  // Compared on the program's own clock, so the test asks only that the expiry lies ahead.
  EXPECT_GT(maps().find(account("141981764"), "expire").real(), harness.core().date_time.now());
  EXPECT_EQ(twitch_accounts(), std::vector<std::string>{"twitchdev"});
  EXPECT_TRUE(saw_alert("Obtained Twitch Token Info for account twitchdev"));

  // The account must be in the file, but its token must not be readable there. Finding the id
  // first proves that the search for the token looks at a file that was really filled.
  const std::string stored = harness.read_file("json/twitch.json");
  EXPECT_NE(stored.find("\"141981764\""), std::string::npos);
  EXPECT_EQ(stored.find("pagetoken123"), std::string::npos);
  // Mode 0600 lets only the file's owner read and write it.
  EXPECT_EQ(file_mode("json/twitch.json"), 0600u);
}

// Whichever reply comes first, the account ends the same; the lookup that
// comes before its validation is only kept until then.
TEST_F(TwitchApiProgram, BothReplyOrdersEndInTheSameAccount) {
  const std::string obtained = "Obtained Twitch Token Info for account otherstreamer";
  // The toasts are counted: on a busy machine the frames stepped while a
  // slow reply is awaited would otherwise age the first ones out.
  g().interface.alerts.now_ms = [] { return std::int64_t{0}; };
  for (const std::string slow : {"/oauth2/validate", "/helix/users"}) {
    SCOPED_TRACE(slow);
    // One reply is held back 300 ms and the other not at all, which fixes their order: with
    // "/oauth2/validate" slow the lookup is handled first, with "/helix/users" slow the validation
    // is.
    twitch.delay("/oauth2/validate", slow == "/oauth2/validate" ? 300 : 0);
    twitch.delay("/helix/users", slow == "/helix/users" ? 300 : 0);
    // Alerts of the first round stay listed, so the second counts from where it began.
    const long told = alerts_of(obtained);
    // The token differs from round to round, so the check of the stored token cannot pass on one
    // left from the round before.
    link("token-" + slow, second_user());
    // Each of the two replies says so.
    EXPECT_EQ(alerts_of(obtained), told + 2);
    ASSERT_NE(account("98765"), rt::kNoHandle);
    EXPECT_EQ(field("98765", "token"), "token-" + slow);
    EXPECT_EQ(field("98765", "display_name"), "OtherStreamer");
    // Twitch sends an empty type for this user; the program stores the word "Normal" for it.
    EXPECT_EQ(field("98765", "broadcaster_type"), "Normal");
    EXPECT_EQ(field("98765", "client_id"), "qm4kd7rtz2pw9hnvc61jyfaub3es0g");
    // Removed so that the second round also starts without the account.
    maps().remove(g().integrations.twitch_connection, "98765");
  }
}

// The user lookup answers for any token Twitch knows; only the validation
// says the token is ours. Without it nothing is stored.
TEST_F(TwitchApiProgram, AFailedValidationStoresNothingWhateverTheLookupSaid) {
  // One 500 only: the second link further down gets a proper validation.
  twitch.fail_next("/oauth2/validate", HelixFault::Status, 500);
  link("lookuponly", TwitchUser{});
  // The lookup went out all the same, as it does not wait for the validation's result.
  EXPECT_EQ(twitch.requests_to("/helix/users").size(), 1u);
  EXPECT_EQ(maps().size(g().integrations.twitch_connection), 0u);
  EXPECT_FALSE(harness.file_exists("json/twitch.json"));
  EXPECT_TRUE(saw_alert("Failed to get Twitch Token Info. Error: 500"));

  // A later good link of the same token is not given the stale lookup.
  twitch.delay("/helix/users", 300);
  // This time the lookup brings no user and comes 300 ms late, so any profile on the account could
  // only stem from the first attempt.
  twitch.fail_next("/helix/users", HelixFault::EmptyData);
  link("lookuponly", TwitchUser{});
  ASSERT_NE(account("141981764"), rt::kNoHandle);
  // Only the capitals differ: a lookup kept from the first link would have given "TwitchDev".
  EXPECT_EQ(field("141981764", "display_name"), "twitchdev");  // the login, no profile came
}

TEST_F(TwitchApiProgram, ATokenOfAnotherApplicationIsRefusedWithAMessage) {
  // The token itself is valid and the fake answers normally; only the client id in the answer is
  // not the program's.
  TwitchUser foreign;
  foreign.client_id = "someotherapplication0000000000";
  link("foreigntoken", foreign);
  EXPECT_EQ(maps().size(g().integrations.twitch_connection), 0u);
  EXPECT_FALSE(harness.file_exists("json/twitch.json"));
  // The refusal comes as a dialog and not as a toast. Comparing the whole list also proves that it
  // was shown once and that no other dialog came up.
  std::vector<std::string> boxes;
  for (const rt::DialogRequest& asked : harness.dialogs().asked()) boxes.push_back(asked.text);
  EXPECT_EQ(boxes, std::vector<std::string>{"Something went wrong retrieving Twitch Token Info."});
  EXPECT_FALSE(saw_alert("Obtained Twitch Token Info for account twitchdev"));
}

TEST_F(TwitchApiProgram, ABrokenValidationReplyStoresNothing) {
  // Covers a reply that is not JSON at all and one that breaks off. The lookup is answered
  // normally in both rounds, so the empty account map shows that it cannot stand in for the
  // validation.
  for (const HelixFault fault : {HelixFault::NotJson, HelixFault::CutOff}) {
    twitch.fail_next("/oauth2/validate", fault);
    link("brokentoken", TwitchUser{});
    EXPECT_EQ(maps().size(g().integrations.twitch_connection), 0u);
  }
}

// The account goes whatever Twitch answered: a token that died already
// could never be revoked. When Twitch did not confirm, the user hears that
// the token may still be good at Twitch.
TEST_F(TwitchApiProgram, RevokingRemovesTheAccountWhateverTwitchAnswered) {
  const std::string revoked =
      "Twitch account has been removed and token successfully revoked. Link it again to connect it to DRUVO";
  const std::string not_confirmed =
      "Twitch account twitchdev has been removed, but Twitch did not confirm that its token was revoked. The token "
      "may still be valid at Twitch until it expires.";
  // Two accounts, so that each way a revocation can end has its own, and so that removing one is
  // seen to leave the other.
  link("firsttoken", TwitchUser{});
  link("secondtoken", second_user());
  ASSERT_EQ(twitch_accounts(), (std::vector<std::string>{"twitchdev", "otherstreamer"}));

  // Applies to the next revocation only; the second account's goes through.
  twitch.fail_next("/oauth2/revoke", HelixFault::Status, 500);
  ASSERT_TRUE(linking().revoke("141981764"));
  ASSERT_TRUE(replies_handled());
  EXPECT_EQ(account("141981764"), rt::kNoHandle);
  // Twitch revoked nothing, yet the account is gone from the map, the login list and the file.
  EXPECT_TRUE(twitch.revoked().empty());
  EXPECT_EQ(twitch_accounts(), std::vector<std::string>{"otherstreamer"});
  EXPECT_EQ(harness.read_file("json/twitch.json").find("141981764"), std::string::npos);
  EXPECT_EQ(alerts_of(not_confirmed), 1);
  EXPECT_EQ(alerts_of(revoked), 0);
  // With the account gone there is nothing left to revoke, and the call says so by returning
  // false.
  EXPECT_FALSE(linking().revoke("141981764"));

  ASSERT_TRUE(linking().revoke("98765"));
  ASSERT_TRUE(replies_handled());
  EXPECT_EQ(account("98765"), rt::kNoHandle);
  EXPECT_EQ(twitch.revoked(), std::vector<std::string>{"secondtoken"});
  EXPECT_TRUE(twitch_accounts().empty());
  EXPECT_EQ(alerts_of(revoked), 1);
  // Still one, from the first account: a confirmed revocation does not add the warning.
  EXPECT_EQ(alerts_of(not_confirmed), 1);
  // The token went in the body, never in the address.
  for (const auto& request : twitch.requests_to("/oauth2/revoke")) {
    EXPECT_EQ(request.target, "/oauth2/revoke");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
  }
}

TEST_F(TwitchApiProgram, AHelixCallSendsItsAccountsHeaderAndAnEncodedQuery) {
  link("calltoken", TwitchUser{});
  HelixRequest request;
  request.method = "PATCH";
  request.path = "/polls";
  // An escape the value holds already stays; a "%" that starts none does not.
  request.query = {{"broadcaster_id", "141981764"}, {"title", "Yes&broadcaster_id=666#x y/+%20%zz%4%"}};
  request.body = R"({"status":"TERMINATED"})";
  request.scope = "channel:manage:polls";
  request.reply_type = "End Poll";
  // Nothing but the account's key is passed along with the request; token and client id are looked
  // up by the program.
  const rt::Handle demand = helix().send(rt::Value("141981764"), request);
  ASSERT_NE(demand, rt::kNoHandle);
  // Read before the replies are handled, because the entry leaves http_demands then. The type and
  // the user id let the reply be matched to its kind and its account.
  EXPECT_EQ(maps().find(demand, "type").to_text(), "End Poll");
  EXPECT_EQ(maps().find(demand, "user_id").to_text(), "141981764");
  ASSERT_TRUE(replies_handled());

  const auto sent = twitch.requests_to("/helix/polls");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "PATCH");
  // The "&", "=" and "#" of the title become %26, %3D and %23, so the title cannot add a second
  // broadcaster_id or cut the query short. "%20" is a whole escape and stays as it is. In "%zz"
  // and "%4%" no "%" is followed by two hex digits, so each becomes %25, giving "%25zz" and
  // "%254%25".
  EXPECT_EQ(sent[0].target,
            "/helix/polls?broadcaster_id=141981764&title=Yes%26broadcaster_id%3D666%23x%20y%2F%2B%20%25zz%254%25");
  EXPECT_EQ(sent[0].headers.at("authorization"), "Bearer calltoken");
  EXPECT_EQ(sent[0].headers.at("client-id"), "qm4kd7rtz2pw9hnvc61jyfaub3es0g");
  EXPECT_EQ(sent[0].headers.at("content-type"), "application/json");
  EXPECT_EQ(sent[0].body, R"({"status":"TERMINATED"})");
}

// Every call to Twitch ends within the services' time limit, and follows no
// redirect away with its token.
TEST_F(TwitchApiProgram, EveryCallGoesOutWithinTheServicesTimeLimit) {
  link("limittoken", TwitchUser{});
  // The link above accounts for the validation and the lookup; this call and the revocation after
  // it complete the four paths in the table.
  HelixRequest request;
  request.method = "PATCH";
  request.path = "/polls";
  request.query = {{"broadcaster_id", "141981764"}};
  request.scope = "channel:manage:polls";
  request.reply_type = "End Poll";
  ASSERT_NE(helix().send(rt::Value("141981764"), request), rt::kNoHandle);
  ASSERT_TRUE(replies_handled());
  ASSERT_TRUE(linking().revoke("141981764"));
  ASSERT_TRUE(replies_handled());

  struct Row {
    const char* path;
    // OAuth replies and Helix replies have different size limits, so the expected one is given for
    // each path.
    std::uint64_t most_bytes;
  };
  const Row rows[] = {{"/oauth2/validate", net::kMaxTokenReply},
                      {"/helix/users", net::kMaxHelixReply},
                      {"/helix/polls", net::kMaxHelixReply},
                      {"/oauth2/revoke", net::kMaxTokenReply}};
  ASSERT_NE(recorded, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // Takes the first recorded call whose address contains the path; the query that follows the
    // path does not matter.
    const auto call = std::find_if(recorded->calls.begin(), recorded->calls.end(),
                                   [&](const auto& c) { return c.url.find(row.path) != std::string::npos; });
    ASSERT_NE(call, recorded->calls.end());
    // Limits are optional in the record, so their presence is asserted before they are read.
    ASSERT_TRUE(call->limits.has_value());
    EXPECT_EQ(call->limits->timeout_ms, net::kServiceTimeoutMs);
    EXPECT_EQ(call->limits->max_body_bytes, row.most_bytes);
    // Every one of these four calls carries a token, in a header or in the body, and must be
    // marked as secret.
    EXPECT_TRUE(call->limits->secret);
  }
  // Goes over all recorded calls, so that one to a path outside the table cannot go out without
  // the time limit.
  for (const auto& call : recorded->calls) {
    SCOPED_TRACE(call.url);
    ASSERT_TRUE(call.limits.has_value());
    EXPECT_EQ(call.limits->timeout_ms, net::kServiceTimeoutMs);
  }
  // Fixes the value itself at 30 s; the comparisons above would hold for any value of the
  // constant.
  EXPECT_EQ(net::kServiceTimeoutMs, 30000);
}

TEST_F(TwitchApiProgram, AMissingScopeSendsNothingAndSaysWhich) {
  link("scopetoken", TwitchUser{});  // holds channel:manage:polls and channel:read:polls
  struct Case {
    const char* scopes;
    int missing;
    const char* alert;
  };
  // Scopes are split at "+" and compared with case. Two plus signs in a row leave an empty piece,
  // which counts as missing: "channel:read:polls++bits:read" gives "channel:read:polls", "" and
  // "bits:read", so two are missing. As each missing scope is written with a space after it, the
  // list reads " bits:read " with a space in front.
  const Case cases[] = {
      {"channel:read:polls", 0, nullptr},
      {"channel:manage:polls+channel:read:polls", 0, nullptr},
      {"channel:manage:redemptions", 1,
       "Account [twitchdev] is missing scopes [channel:manage:redemptions ] to use this feature."},
      {"channel:read:polls+bits:read", 1, "Account [twitchdev] is missing scopes [bits:read ] to use this feature."},
      {"channel:read:polls++bits:read", 2, "Account [twitchdev] is missing scopes [ bits:read ] to use this feature."},
      {"Channel:Read:Polls", 1, "Account [twitchdev] is missing scopes [Channel:Read:Polls ] to use this feature."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scopes);
    // Taken anew for each case, since the alerts of earlier cases stay listed.
    const std::size_t alerts = harness.alerts().size();
    EXPECT_EQ(helix().check_twitch_scopes(rt::Value("141981764"), c.scopes), c.missing);
    if (c.alert) {
      // One alert however many scopes are missing: the case with two still adds a single message.
      ASSERT_EQ(harness.alerts().size(), alerts + 1);
      EXPECT_EQ(harness.alerts().back(), c.alert);
    } else {
      EXPECT_EQ(harness.alerts().size(), alerts);
    }
  }

  // Counts from here because linking the account has already sent requests.
  const std::size_t before = twitch.requests().size();
  HelixRequest request;
  request.path = "/channel_points/custom_rewards";
  request.scope = "channel:read:redemptions";
  request.reply_type = "Channel Point List";
  EXPECT_EQ(helix().send(rt::Value("141981764"), request), rt::kNoHandle);
  EXPECT_EQ(helix().send(rt::Value("55555"), request), rt::kNoHandle);  // no such account
  EXPECT_EQ(maps().size(g().network.http_demands), 0u);
  // A request sent by mistake would need some frames to reach the fake, so they are stepped before
  // the count is compared.
  harness.step_frames(5);
  EXPECT_EQ(twitch.requests().size(), before);
}

// A hostile Helix host's names: a 100,000-character display name full of
// terminal escapes, an overlong login, reward titles past Twitch's 45
// characters. What is stored is what Twitch itself would allow.
TEST_F(TwitchApiProgram, NamesFromHelixAreKeptWithinTwitchsLimitsAndWithoutControlCharacters) {
  TwitchUser user;
  // The validation names this login too, so the limit of 25 has to hold for both replies.
  user.login = std::string(40, 'l');
  user.scopes = {"channel:read:redemptions"};
  const std::string flood(100000, 'x');
  // The text is a raw string, so the backslash escapes reach the program as JSON escapes and turn
  // into real control characters only when it decodes the reply.
  twitch.set_body("GET /users", R"({"data":[{"id":"141981764","login":")" + user.login +
                                    R"(","display_name":"\u0007Evil\u001b[2J)" + flood +
                                    R"(\u0085","broadcaster_type":"part\nner","profile_image_url":""}]})");
  // Six characters of JSON that decode to one accented letter, which takes two bytes in UTF-8.
  const std::string accented = R"(\u00e9)";
  std::string accents;
  for (int i = 0; i < 50; ++i) accents += accented;
  twitch.set_body("GET /channel_points/custom_rewards",
                  R"({"data":[)" + test_peers::custom_reward_json("r-1", R"(\u0000Hydrate\r\n)" + std::string(1000, 'y'), 5) +
                      "," + test_peers::custom_reward_json("r-2", accents, 5) + "," +
                      test_peers::custom_reward_json("r-3", "Stretch", 5) + "]}");
  link("tokname", user);

  EXPECT_EQ(field("141981764", "login"), std::string(25, 'l'));
  // Control characters are dropped before the cut, so they use up none of the limit. "Evil[2J" is
  // 7 characters, which leaves room for 18 of the x's: 25 in all.
  EXPECT_EQ(field("141981764", "display_name"), "Evil[2J" + std::string(18, 'x'));
  // With the line break dropped, "part\nner" reads "partner" and is recognised.
  EXPECT_EQ(field("141981764", "broadcaster_type"), "Partner");
  EXPECT_TRUE(saw_alert("Obtained Twitch Token Info for account " + std::string(25, 'l')));
  // Looks for a run of 100 x's, far more than the 18 that may remain, so the flood did not reach
  // the file by some other field.
  EXPECT_EQ(harness.read_file("json/twitch.json").find(flood.substr(0, 100)), std::string::npos);

  HelixRequest request;
  request.path = "/channel_points/custom_rewards";
  request.query = {{"broadcaster_id", "141981764"}};
  request.scope = "channel:read:redemptions";
  request.reply_type = "Channel Point List";
  const rt::Handle demand = helix().send(rt::Value("141981764"), request);
  ASSERT_NE(demand, rt::kNoHandle);
  maps().set(demand, "user_id", "141981764");
  ASSERT_TRUE(replies_handled());
  ASSERT_TRUE(maps().is_map(account("141981764"), "channel_points"));
  const rt::Handle data = maps().find(maps().find(account("141981764"), "channel_points").handle(), "data").handle();
  ASSERT_EQ(harness.runtime().lists().size(data), 3u);
  const auto title = [&](std::ptrdiff_t i) {
    return maps().find(harness.runtime().lists().get(data, i).handle(), "title").to_text();
  };
  // The null, the carriage return and the line feed are gone; 7 letters and 38 y's make the 45
  // allowed.
  EXPECT_EQ(title(0), "Hydrate" + std::string(38, 'y'));
  std::string kept;
  // 45 letters are 90 bytes: a limit counted in bytes would have kept only 22 whole letters.
  for (int i = 0; i < 45; ++i) kept += "\xc3\xa9";
  EXPECT_EQ(title(1), kept);
  EXPECT_EQ(title(2), "Stretch");
}

TEST(HelixNames, DropControlCharactersAndCutByCharacters) {
  using integrations::twitch::helix_name;
  // The limit `most` counts characters, while `in` and `out` are bytes of UTF-8.
  struct Case {
    const char* name;
    std::string in;
    std::size_t most;
    std::string out;
  };
  // The second case gives its length, 11, because the text holds a null that would otherwise end
  // it. Where a hex escape is followed by a letter such as "c" or "b", the literal is split, or
  // the letter would be read as part of the escape. The three characters cut at 2 take three bytes
  // each, so 6 bytes remain. In the flag case a, b and the flag with all its tags make 3, and the
  // "c" after them is cut.
  const Case cases[] = {
      {"plain", "TwitchDev", 25, "TwitchDev"},
      {"C0, DEL and C1 go", std::string("a\0b\x1b[0m\x7f\xc2\x85" "c", 11), 25, "ab[0mc"},
      {"cut at the limit", "abcdef", 3, "abc"},
      {"a character is never split", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 2, "\xe6\x97\xa5\xe6\x9c\xac"},
      {"a C2 that is no C1 stays", "\xc2\xa9 2026", 25, "\xc2\xa9 2026"},
      {"separators, NEL and bidi controls go", "Ev\u2028il\u0085\u202E\u2066Na\u200Fme\u2029", 25, "EvilName"},
      {"invisible characters go", "a\u200Bb\uFEFFc\u00ADd\u2060e", 25, "abcde"},
      {"tags after any emoji but the black flag go",
       "\U0001F600\U000E0064\U000E0065\U000E006C\U000E0065\U000E0074\U000E0065\U000E007F!", 25, "\U0001F600!"},
      {"a flag's tags count with it",
       "ab\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007Fc", 3,
       "ab\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"},
      {"joiners stay", "\U0001F468\u200D\U0001F469", 25, "\U0001F468\u200D\U0001F469"},
      {"an ill-formed byte is U+FFFD", "a\xff" "b", 25, "a\uFFFDb"},
      {"empty", "", 25, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(helix_name(c.in, c.most), c.out);
  }
}

// Twitch answers 401 for a missing scope or another broadcaster's token
// too: a 401 shows nothing and blocks no later call; the developer log
// names it once for the account.
TEST_F(TwitchApiProgram, A401BlocksNothingAndIsLoggedOnce) {
  link("stale", TwitchUser{});
  HelixRequest request;
  request.path = "/polls";
  request.query = {{"broadcaster_id", "141981764"}};
  request.scope = "channel:read:polls";
  request.reply_type = "End Poll";

  // The developer log is read from standard error below, so it has to be on before the calls are
  // made.
  harness.core().dev_log.set_enabled(true);
  const std::size_t alerts = harness.alerts().size();
  // Two faults for the first two calls; the third gets an ordinary answer.
  twitch.fail_next("/helix/polls", HelixFault::Status, 401);
  twitch.fail_next("/helix/polls", HelixFault::Status, 401);
  ::testing::internal::CaptureStderr();
  // Two calls already on their way when the first 401 comes, then a third.
  ASSERT_NE(helix().send(rt::Value("141981764"), request), rt::kNoHandle);
  ASSERT_NE(helix().send(rt::Value("141981764"), request), rt::kNoHandle);
  // Kept in variables and asserted only once the capture has ended: an assertion failing in
  // between would leave the test with standard error still captured.
  const bool refused = replies_handled();
  // Sent after both refusals have been handled, so a handle here proves that a 401 does not make
  // the program turn down later calls.
  const rt::Handle third = helix().send(rt::Value("141981764"), request);
  const bool answered = replies_handled();
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(refused && answered);
  ASSERT_NE(third, rt::kNoHandle);
  // All three reached the fake, so the third was sent and not merely accepted.
  EXPECT_EQ(twitch.requests_to("/helix/polls").size(), 3u);
  // The End Poll reply's own toast for each refusal, and nothing else.
  const std::vector<std::string> shown(harness.alerts().begin() + static_cast<std::ptrdiff_t>(alerts),
                                       harness.alerts().end());
  EXPECT_EQ(shown, std::vector<std::string>(2, "Failed to end Twitch Poll or Prediction."));
  const std::string logged = "Twitch refused a call of account | 141981764 | twitchdev";
  ASSERT_NE(log.find(logged), std::string::npos) << log;
  // The first and the last place found are the same, so two refusals left one line.
  EXPECT_EQ(log.find(logged), log.rfind(logged)) << log;
  // "stale" is the token of this account; the log names the account by id and login only.
  EXPECT_EQ(log.find("stale"), std::string::npos);
}

TEST_F(TwitchApiProgram, TheAccountsComeBackAfterARestartWithTheirTokensInClear) {
  link("tokenone", TwitchUser{});
  link("tokentwo", second_user());
  // The second becomes the chat account; its rewards are kept as listed.
  maps().set(account("141981764"), "default_chat", false);
  // The chat flag moves to the account linked second, which decides the order of the logins after
  // the save.
  maps().set(account("98765"), "default_chat", true);
  const rt::Handle rewards = rt::json::decode(harness.runtime(), R"({"data":[{"id":"r1","title":"Hydrate","cost":50}]})");
  maps().set_map(account("98765"), "channel_points", rewards);
  for (const char* flag : {"listen_follow", "listen_subs", "listen_bits", "listen_redeem", "listen_whispers",
                           "listen_moderation", "listen_predictions", "listen_polls", "listen_hypetrain"}) {
    maps().set(account("141981764"), flag, false);
    // With every flag off on both accounts, the single one switched on next is the only reason for
    // PubSub to be needed after the restart.
    maps().set(account("98765"), flag, false);
  }
  maps().set(account("98765"), "listen_polls", true);
  // A file that was readable by others before is no longer.
  ASSERT_EQ(chmod(harness.path("json/twitch.json").c_str(), 0644), 0);
  // The accounts were changed directly in their maps, so they are saved by hand here.
  ASSERT_TRUE(integrations::twitch::scr_save_twitch(account_services()));
  EXPECT_EQ(file_mode("json/twitch.json"), 0600u);
  // The chat account comes first, although it was linked second.
  EXPECT_EQ(twitch_accounts(), (std::vector<std::string>{"otherstreamer", "twitchdev"}));
  const std::string stored = harness.read_file("json/twitch.json");
  EXPECT_EQ(stored.find("tokenone"), std::string::npos);
  EXPECT_EQ(stored.find("tokentwo"), std::string::npos);

  // The restart is played by a second program that is given nothing but the saved file, so
  // whatever it knows about the accounts was read from there.
  test_support::ProgramHarness again;
  again.write_file("json/twitch.json", stored);
  ASSERT_TRUE(start(again));
  rt::MapStore& maps_again = again.runtime().maps();
  const rt::Handle accounts = again.subsystems().integrations.twitch_connection;
  ASSERT_EQ(maps_again.size(accounts), 2u);
  EXPECT_EQ(maps_again.find(maps_again.find(accounts, "141981764").handle(), "token").to_text(), "tokenone");
  const rt::Handle second = maps_again.find(accounts, "98765").handle();
  EXPECT_EQ(maps_again.find(second, "token").to_text(), "tokentwo");
  // The expected list is decoded and encoded by the same runtime as the loaded one, so the
  // comparison does not depend on how numbers are written.
  const rt::Handle listed = rt::json::decode(again.runtime(), R"({"data":[{"id":"r1","title":"Hydrate","cost":50}]})");
  EXPECT_EQ(rt::json::encode_map(again.runtime(), maps_again.find(second, "channel_points").handle()),
            rt::json::encode_map(again.runtime(), listed));
  // Worked out while loading: one account with one flag on is enough.
  EXPECT_TRUE(again.subsystems().integrations.any_pubsub_listen);
  const rt::Handle logins = maps_again.find(again.subsystems().runs.global_variable, "twitch_accounts").handle();
  ASSERT_EQ(again.runtime().lists().size(logins), 2u);
  EXPECT_EQ(again.runtime().lists().get(logins, 0).to_text(), "otherstreamer");
}

TEST_F(TwitchApiProgram, SavingNoAccountsWritesTheEmptyObject) {
  // A button put something else where the login list was.
  maps().set(g().runs.global_variable, "twitch_accounts", 7);
  // No account was ever linked in this test, so the save has an empty map to write.
  ASSERT_TRUE(integrations::twitch::scr_save_twitch(account_services()));
  // The file is decoded and not compared as text. A decoding that fails gives no handle, which the
  // next check tells apart from an object that is merely empty.
  const rt::Handle stored = rt::json::decode(harness.runtime(), harness.read_file("json/twitch.json"));
  ASSERT_NE(stored, rt::kNoHandle);
  EXPECT_EQ(maps().size(stored), 0u);
  EXPECT_TRUE(twitch_accounts().empty());
  // Saving put a list back in place of the number 7.
  EXPECT_TRUE(maps().is_list(g().runs.global_variable, "twitch_accounts"));
}

TEST_F(TwitchApiProgram, NoListenFlagLeavesPubSubUnneeded) {
  // A second program is used because the accounts file has to be there before the start, and the
  // fixture's own is already running.
  test_support::ProgramHarness quiet;
  // All nine flags are present and off, so nothing is left to a default.
  quiet.write_file("json/twitch.json",
                   R"({"5":{"user_id":"5","login":"quiet","token":"","default_chat":true,"listen_follow":false,)"
                   R"("listen_subs":false,"listen_bits":false,"listen_redeem":false,"listen_whispers":false,)"
                   R"("listen_moderation":false,"listen_predictions":false,"listen_polls":false,)"
                   R"("listen_hypetrain":false}})");
  ASSERT_TRUE(start(quiet));
  EXPECT_FALSE(quiet.subsystems().integrations.any_pubsub_listen);
}

TEST_F(TwitchApiProgram, TheEmailScopeIsTheTwentiethFlagOfTheScopesSetting) {
  // The position is counted from 1. In the third line nineteen zeros come before the single 1; the
  // fourth is its opposite, with 0 in the twentieth place and 1 everywhere else. With no setting,
  // or with only 19 flags, the scope counts as not chosen.
  const struct {
    const char* line;
    bool chosen;
  } cases[] = {
      {"", false},
      {"scopes=\"1111111111111111111\"\r\n", false},  // 19 flags
      {"scopes=\"00000000000000000001000\"\r\n", true},
      {"scopes=\"11111111111111111110111\"\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The file is replaced while the program runs, and the next check already follows it, so the
    // setting is read afresh on each call.
    harness.write_file("settings.ini", std::string("[settings]\r\n") + c.line);
    EXPECT_EQ(integrations::twitch::check_email_scope(harness.runtime()), c.chosen);
  }
}

// No token in a traffic record, an alert or a dialog.
TEST_F(TwitchApiProgram, TokensStayOutOfRecordsAndMessages) {
  // Makes the first of the two revocations fail, so that the messages for both outcomes are
  // searched for the token.
  twitch.fail_next("/oauth2/revoke", HelixFault::Status, 400);
  link("secrettoken", TwitchUser{});
  ASSERT_TRUE(linking().revoke("141981764"));
  ASSERT_TRUE(replies_handled());
  // The failed revocation removed the account all the same, so it is linked again before the
  // second.
  link("secrettoken", TwitchUser{});
  ASSERT_TRUE(linking().revoke("141981764"));
  ASSERT_TRUE(replies_handled());
  // Proves that traffic was recorded at all; in a file never written, no token could be found
  // either.
  ASSERT_TRUE(harness.file_exists("record_http.txt"));
  EXPECT_EQ(harness.read_file("record_http.txt").find("secrettoken"), std::string::npos);
  for (const std::string& alert : harness.alerts()) EXPECT_EQ(alert.find("secrettoken"), std::string::npos);
  for (const rt::DialogRequest& asked : harness.dialogs().asked())
    EXPECT_EQ(asked.text.find("secrettoken"), std::string::npos);
}

// An OAuth service whose validations wait until the test lets them go, so
// that the user lookup of the same token is handled first.
class TwitchLinkingHeldValidation : public TwitchApiProgram {
 protected:
  // Shared by the test and the service's thread; the mutex guards both `open` and `waiting`. Once
  // open, the gate stays open, so later validations pass without a stop.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;
    void let_go() {
      {
        // The flag changes under the lock, so a validation about to wait cannot miss it. The lock
        // is released before the wake-up, so the woken thread need not wait for it, and a second
        // call changes nothing.
        std::lock_guard lock(mutex);
        open = true;
      }
      changed.notify_all();
    }
  };
  // Lets a held validation go before the service's thread is stopped.
  struct LetGoAtEnd {
    // Holds a share of the gate, so the gate is still there when this destructor opens it.
    std::shared_ptr<Gate> gate;
    ~LetGoAtEnd() { gate->let_go(); }
  };

  // Only the OAuth address moves to the service below; Helix calls still go to `twitch`, which is
  // why the lookup can be answered while the validation waits.
  std::string oauth_base() override { return oauth.url(""); }
  int held() {
    // Called from the test's thread while the service's thread may be counting, hence the lock.
    // The count only grows, so it tells how many validations have arrived, not how many still
    // wait.
    std::lock_guard lock(gate->mutex);
    return gate->waiting;
  }

  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  // The handler runs on the service's thread and captures its own share of the gate. The wait is
  // given a condition, so a wake-up without cause does not let the reply out early.
  test_peers::HttpPeer oauth{[gate = gate](const test_peers::PeerRequest& request) {
    if (request.target != "/oauth2/validate") return test_peers::PeerReply{404, {}, "", 0};
    std::unique_lock lock(gate->mutex);
    ++gate->waiting;
    gate->changed.wait(lock, [&] { return gate->open; });
    return test_peers::PeerReply{200,
                                 {{"Content-Type", "application/json"}},
                                 R"({"client_id":"qm4kd7rtz2pw9hnvc61jyfaub3es0g","login":"twitchdev",)"
                                 R"("scopes":["channel:read:polls"],"user_id":"141981764","expires_in":5011271})",
                                 0};
  }};
  // Declared after the service and so destroyed before it: the gate opens first, and a handler
  // still waiting can finish when the service is stopped. This also covers a test that fails
  // before it calls let_go().
  LetGoAtEnd let_go_at_end{gate};
};

// The lookup came first and named another user than the token's: the
// validated account keeps its own name and gets nobody's profile.
TEST_F(TwitchLinkingHeldValidation, ALookupOfAnotherUserBeforeTheValidationIsNotApplied) {
  // The token belongs to user 141981764, while the lookup's answer below names 98765.
  twitch.add_token("mixedtoken", TwitchUser{});
  twitch.set_body("GET /users", R"({"data":[{"id":"98765","login":"otherstreamer","display_name":"OtherStreamer",)"
                                R"("broadcaster_type":"affiliate","profile_image_url":"https://example.com/o.png"}]})");
  linking().receive_token("mixedtoken");
  const rt::Handle demands = g().network.http_demands;
  // One validation has arrived and one request is still open, so the lookup's reply has already
  // been handled at this point.
  ASSERT_TRUE(wait_for([&] { return held() == 1 && maps().size(demands) == 1; }));
  // Makes sure that the open request is the validation; otherwise the order this test is about
  // would not have happened.
  ASSERT_EQ(maps().find(maps().find(demands, maps().first(demands)).handle(), "type").to_text(), "Token Info");
  gate->let_go();
  ASSERT_TRUE(replies_handled());

  ASSERT_NE(account("141981764"), rt::kNoHandle);
  EXPECT_EQ(account("98765"), rt::kNoHandle);
  EXPECT_EQ(field("141981764", "token"), "mixedtoken");
  EXPECT_EQ(field("141981764", "login"), "twitchdev");
  // The login from the validation serves as the display name, as it does when no profile came at
  // all.
  EXPECT_EQ(field("141981764", "display_name"), "twitchdev");
  EXPECT_EQ(field("141981764", "profile_image_url"), "");
  EXPECT_EQ(twitch_accounts(), std::vector<std::string>{"twitchdev"});
  // One message where a matching lookup would have made it two: the reply that was set aside
  // announces nothing, under either name.
  EXPECT_EQ(alerts_of("Obtained Twitch Token Info for account twitchdev"), 1);
  EXPECT_EQ(alerts_of("Obtained Twitch Token Info for account otherstreamer"), 0);
}

}  // namespace

// The reply router: the common status rules, the traffic log, dispatch by
// type and disposal of demands, with reply records as the runtime makes
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "net/http/http_router.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace {

// Each test registers demands, routes a hand-made reply record and then checks what is left
// behind: the captured handler calls, the alert texts, error_type and the log file. The fixture
// and the router work on the same demands, record_http and error_type, so a test can change a
// setting between replies and read the router's result directly. Handled copies what a handler
// sees during its call, because the demand and the record are gone once reply() returns.
struct Handled {
  std::string type;
  bool final = false;
  double error_type = 0;
  bool demand_registered = false;
};

class HttpRouterTest : public ::testing::Test {
 protected:
  HttpRouterTest() {
    auto manual = std::make_unique<rt::ManualClock>();
    // Taken before the move, because the runtime owns the clock from then on and the tests only
    // borrow it to advance time.
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    core.kv_lan_default = core::src_lan_default();
    // Process id and test name keep the folders apart when tests run side by side, so a log left
    // by one can't satisfy or spoil another's check.
    folder = std::filesystem::temp_directory_path() /
             ("druvo-router-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    core.real_directory = folder.string() + "/";
    // The router member was built before this body ran, while demands was still kNoHandle, so it
    // has to see the member's later value and not a copy from its construction.
    demands = runtime.maps().create();
    global_variable = runtime.maps().create();
    runtime.maps().set(global_variable, "since_2020", 1000);
    for (const char* type : {"Get Version", "Revoking", "Updating", "youtube first token", "youtube token followup",
                             "http request command"})
      router.set_handler(type, [this, type](const net::HttpReply& reply) {
        // Runs inside the handler call: error_type is the fixture's member at that moment, and the
        // lookup by the record's id shows whether the demand is still registered then.
        handled.push_back({type, reply.final, error_type,
                           runtime.maps().has(demands, runtime.maps().find(reply.reply, "id"))});
      });
  }
  ~HttpRouterTest() override { std::filesystem::remove_all(folder); }

  void demand(double id, const std::string& type) {
    const rt::Handle map = runtime.maps().create();
    runtime.maps().set(map, "type", type);
    runtime.maps().set_map(demands, id, map);
  }
  // A reply record; a progress report when status is 1.
  void reply(double id, double status, double http_status, const std::string& body = "") {
    rt::MapStore& maps = runtime.maps();
    const rt::Handle record = maps.create();
    maps.set(record, "id", id);
    maps.set(record, "status", status);
    maps.set(record, "url", "http://127.0.0.1/x");
    // Status 1 makes a progress report with sizes only, so the http_status and body arguments are
    // ignored. Statuses 0 and -1 make a final record with http_status, result and
    // response_headers.
    if (status > 0.5) {
      maps.set(record, "sizeDownloaded", 10);
      maps.set(record, "contentLength", 100);
    } else {
      maps.set(record, "http_status", http_status);
      maps.set(record, "result", body);
      maps.set(record, "response_headers", -1);
    }
    router.route(record);
    // The record stays the caller's after routing, so it is freed here and handlers must read what
    // they need during their call.
    maps.destroy(record);
  }
  // Gives an empty string when no log was written. Binary mode keeps the \r\n line ends for exact
  // comparison.
  std::string log_text() {
    std::ifstream file(folder / "record_http.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  bool registered(double id) { return runtime.maps().has(demands, id); }

  rt::Runtime runtime;
  rt::ManualClock* clock = nullptr;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  std::filesystem::path folder;
  rt::Handle demands = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  bool record_http = true;
  // Starts at a value that is neither the 1 a handler sees on failure nor the -1 left after a
  // handled reply, so a 5 found later means the router did not touch it.
  double error_type = 5;
  net::HttpReplyRouter router{{runtime, alerts, core, demands, record_http, global_variable, error_type}};
  std::vector<Handled> handled;
};

TEST_F(HttpRouterTest, AReplyNobodyWaitsForChangesNothing) {
  reply(9, 0, 200, "body");
  EXPECT_TRUE(handled.empty());
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_EQ(error_type, 5);
  EXPECT_FALSE(std::filesystem::exists(folder / "record_http.txt"));
}

TEST_F(HttpRouterTest, NoReplyAtAllIsToldOnceAndTheDemandGoesUnhandled) {
  demand(1, "Get Version");
  // Status -1 with http_status 200 and an empty body stands for no reply at all. The same type
  // with 204 does reach its handler in the next test.
  reply(1, -1, 200);
  EXPECT_TRUE(handled.empty());
  EXPECT_FALSE(registered(1));
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(alerts.texts[0], "HTTP request failed or you're not connected to the Internet.");
  EXPECT_EQ(error_type, 5);
  EXPECT_FALSE(std::filesystem::exists(folder / "record_http.txt"));
}

// Failed requests that still reach their handler: any status but an empty
// 200, and no reply at all where the handler must retry or reset.
TEST_F(HttpRouterTest, FailuresThatStillReachTheirHandler) {
  struct Case {
    const char* type;
    double http_status;
  } cases[] = {{"Revoking", 200},    {"youtube first token", 200}, {"youtube token followup", 200},
               {"Updating", 200},    {"Get Version", 204},         {"Updating", 500},
               {"http request command", 404}};
  double id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    handled.clear();
    demand(id, c.type);
    reply(id, -1, c.http_status);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].type, c.type);
    EXPECT_TRUE(handled[0].final);
    // The 1 lasts only for the handler's call; after routing it is back at -1, so a handler has to
    // read it before returning.
    EXPECT_EQ(handled[0].error_type, 1);
    EXPECT_TRUE(handled[0].demand_registered);
    EXPECT_EQ(error_type, -1);
    EXPECT_FALSE(registered(id));
    ++id;
  }
  EXPECT_TRUE(alerts.texts.empty());
  // An empty body still gets its own line end, hence two \r\n in a row after the status.
  EXPECT_NE(log_text().find("Status code:200\r\n\r\n"), std::string::npos);
}

TEST_F(HttpRouterTest, NoReplyToATypeWhoseHandlerIsNotSetYetIsTold) {
  // Clears the handler set by the fixture. With none to retry or reset, the type falls back to the
  // alert, although its demand is still removed.
  router.set_handler("youtube token followup", nullptr);
  demand(3, "youtube token followup");
  reply(3, -1, 200);
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(alerts.texts.size(), 1u);
  EXPECT_FALSE(registered(3));
}

TEST_F(HttpRouterTest, ProgressReportsReachTheHandlerAndKeepTheDemand) {
  demand(4, "Updating");
  for (int i = 0; i < 3; ++i) reply(4, 1, 0);
  EXPECT_TRUE(registered(4));
  reply(4, 0, 200, "/tmp/file");
  ASSERT_EQ(handled.size(), 4u);
  EXPECT_FALSE(handled[2].final);
  EXPECT_TRUE(handled[3].final);
  EXPECT_FALSE(registered(4));
  // Only the final reply is logged.
  const std::string log = log_text();
  // Equal first and last positions mean the entry marker does not occur twice, though four replies
  // were routed.
  EXPECT_EQ(log.find("<----"), log.rfind("<----"));
}

TEST_F(HttpRouterTest, ATypeWithoutHandlerIsLoggedAndDisposedOf) {
  demand(5, "test");
  demand(6, "Create Clip");  // a row whose handler a later service sets
  reply(5, 0, 200, "x");
  reply(6, 0, 200, "y");
  EXPECT_TRUE(handled.empty());
  EXPECT_FALSE(registered(5));
  EXPECT_FALSE(registered(6));
  // The reset to -1 happens even when no handler ran.
  EXPECT_EQ(error_type, -1);
  EXPECT_NE(log_text().find("\r\nx\r\n"), std::string::npos);
}

TEST_F(HttpRouterTest, TheLogEntryStampsMillisecondsSince2020) {
  // Brings the clock to exactly 123456 ms wherever it started. The stamp takes its whole seconds
  // from since_2020 (1000) and its fraction from the clock (123456 % 1000 = 456), giving 1000.456.
  clock->advance_ms(123456 - runtime.instances().current_time());
  ASSERT_EQ(runtime.instances().current_time() % 1000, 456);
  demand(7, "Get Version");
  reply(7, 0, 404, "abc");
  EXPECT_EQ(log_text(), "<----1000.456---->\r\nStatus code:404\r\nabc\r\n");
}

TEST_F(HttpRouterTest, NothingIsLoggedWhileTheSettingIsOff) {
  record_http = false;
  demand(8, "Get Version");
  reply(8, 0, 200, "abc");
  EXPECT_EQ(handled.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder / "record_http.txt"));
}

TEST_F(HttpRouterTest, TheTokenServicesAccessTokenIsNotLogged) {
  demand(9, "youtube first token");
  // The escaped quote must not end the value early, or the x behind it would stay in the log. The
  // second demand has the same key under another type and is logged unmasked, so the type decides.
  reply(9, 0, 200, R"({"access_token" : "secret\"x", "expires_in": 3599})");
  demand(10, "Get Version");
  reply(10, 0, 200, R"({"access_token": "shown"})");
  const std::string log = log_text();
  EXPECT_NE(log.find(R"({"access_token" : "***", "expires_in": 3599})"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
  EXPECT_NE(log.find("shown"), std::string::npos);
}

// Only a quoted string after the key and its colon is replaced, in every occurrence. A number or a
// bare key stays as it is, and an unclosed string is masked to the end of the text.
TEST(HideAccessToken, LeavesWhatIsNotATokenValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {R"({"access_token":"a","b":1})", R"({"access_token":"***","b":1})"},
      {R"({"access_token": 12})", R"({"access_token": 12})"},
      {R"("access_token")", R"("access_token")"},
      {R"({"access_token": "unclosed)", R"({"access_token": "***)"},
      {R"([{"access_token":"a"},{"access_token":"b"}])", R"([{"access_token":"***"},{"access_token":"***"}])"},
  };
  for (const auto& [body, shown] : cases) EXPECT_EQ(net::hide_access_token(body), shown) << body;
}

}  // namespace

// The replies to the YouTube commands' requests: the variable each writes,
// the toast each shows, and the message ids the chat then skips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "youtube_reply_world.h"

namespace youtube_replies_test {
namespace {

// One row: a reply to a command's request, and the variables and toasts expected after it.
struct CommandReplyCase {
  const char* name;
  const char* type;
  double http_status;
  std::string body;  // empty: no body (status -1)
  std::string variables;  // afterwards; it starts as {"out": "old", "list": [0, 1, 2]}
  // Language keys, not the shown words; text() looks them up before the comparison.
  std::vector<std::string> alerts;
  // The list element to write, or -1 for a plain variable. The default lets most rows leave it
  // out.
  double array = -1;
};

class YouTubeCommandReplies : public YouTubeReplyWorld {};

TEST_F(YouTubeCommandReplies, EachReplyWritesItsVariableOrShowsItsToast) {
  // The two queries treat failure differently. A refused ban or one without a usable id leaves
  // "old" in place, while a subscription query that fails or cannot be decoded writes false, so
  // the command always gets an answer.
  const CommandReplyCase cases[] = {
      {"a ban", "youtube ban", 200, R"({"kind": "youtube#liveChatBan", "id": "ban-77", "snippet": {}})",
       R"({"out": "ban-77", "list": [0, 1, 2]})", {}},
      {"a ban into a list element", "youtube ban", 200, R"({"id": "ban-77"})",
       R"({"out": "old", "list": [0, 1, "ban-77"]})", {}, 2},
      {"a refused ban", "youtube ban", 403, R"({"error": {"code": 403}})", R"({"out": "old", "list": [0, 1, 2]})",
       {"failedToBan"}},
      {"a ban without a body", "youtube ban", 500, "", R"({"out": "old", "list": [0, 1, 2]})", {"failedToBan"}},
      {"a ban without an id", "youtube ban", 200, R"({"kind": "x"})", R"({"out": "old", "list": [0, 1, 2]})", {}},
      {"a ban whose id is an object", "youtube ban", 200, R"({"id": {"a": 1}})", R"({"out": "old", "list": [0, 1, 2]})",
       {}},
      {"a subscriber", "youtube sub status", 200, R"({"pageInfo": {"totalResults": 1, "resultsPerPage": 50}})",
       R"({"out": true, "list": [0, 1, 2]})", {}},
      {"no subscription", "youtube sub status", 200, R"({"pageInfo": {"totalResults": 0}})",
       R"({"out": false, "list": [0, 1, 2]})", {}},
      {"a failed query", "youtube sub status", 404, R"({"error": {}})", R"({"out": false, "list": [0, 1, 2]})", {}},
      {"a failed query without a body", "youtube sub status", 500, "", R"({"out": false, "list": [0, 1, 2]})", {}},
      {"a query whose body is not YouTube's", "youtube sub status", 200, "{nope", R"({"out": false, "list": [0, 1, 2]})",
       {}},
      {"a status change", "youtube change status", 200, R"({"id": "vid1"})", R"({"out": "old", "list": [0, 1, 2]})",
       {"statusChanged"}},
      {"a refused status change", "youtube change status", 400, R"({"error": {}})",
       R"({"out": "old", "list": [0, 1, 2]})", {"statusNotChanged"}},
      {"a status change without a body", "youtube change status", 500, "", R"({"out": "old", "list": [0, 1, 2]})",
       {"statusNotChanged"}},
  };
  for (const CommandReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.texts.clear();
    // Taken before the variables are decoded; they are destroyed at the end of the row, so the
    // count must return to exactly this.
    const std::size_t maps_before = runtime.maps().count();
    const rt::Handle variables = rt::json::decode(runtime, R"({"out": "old", "list": [0, 1, 2]})");
    const rt::Handle target = demand(c.type, R"({"id": "UCchannel0000000000000A"})");
    // The demand says where the answer goes: the map that holds the variable, stored as a number,
    // then the key and the list index.
    runtime.maps().set(target, "object", static_cast<double>(variables));
    runtime.maps().set(target, "key", c.array < 0 ? "out" : "list");
    runtime.maps().set(target, "array", c.array);
    reply(c.http_status, c.body);
    // The whole map is compared, so a write to the wrong variable or list element shows up too.
    EXPECT_EQ(json(variables), normal(c.variables));
    std::vector<std::string> expected;
    for (const std::string& key : c.alerts) expected.push_back(text(key));
    EXPECT_EQ(alerts.texts, expected);
    runtime.maps().destroy(variables);
    EXPECT_EQ(runtime.maps().count(), maps_before);
  }
}

// The variables are destroyed while the request is still open, so the demand holds a handle to a
// map that no longer exists. The reply would otherwise write true; it must write nothing and still
// remove its demand.
TEST_F(YouTubeCommandReplies, AReplyWhoseRunEndedWritesNothing) {
  const rt::Handle variables = runtime.maps().create();
  const rt::Handle target = demand("youtube sub status");
  runtime.maps().set(target, "object", static_cast<double>(variables));
  runtime.maps().set(target, "key", "out");
  runtime.maps().set(target, "array", -1);
  runtime.maps().destroy(variables);
  reply(200, R"({"pageInfo": {"totalResults": 3}})");
  EXPECT_EQ(runtime.maps().size(http_demands), 0u);
}

// Of four replies only the first leaves an id. The 403 carries one but the message was not posted,
// the third has none, and the last is not JSON.
TEST_F(YouTubeCommandReplies, APostedMessagesIdIsRememberedOnlyOnSuccess) {
  answer("youtube send message", 200, R"({"kind": "youtube#liveChatMessage", "id": "LCC.own1", "snippet": {}})");
  answer("youtube send message", 403, R"({"id": "LCC.refused"})");
  answer("youtube send message", 200, R"({"snippet": {}})");
  answer("youtube send message", 200, "not json");
  // This is the table in which the chat page looks up its message ids, so a refused id here would
  // wait for a message that never comes.
  EXPECT_EQ(json(youtube_message_sent), normal(R"({"LCC.own1": 1})"));
  // Failed sends stay silent, unlike a refused ban or status change.
  EXPECT_TRUE(alerts.texts.empty());
}

}  // namespace
}  // namespace youtube_replies_test

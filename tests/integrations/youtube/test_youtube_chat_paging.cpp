// The pace and position of an account's chat: when the next page is due,
// which page token is kept, what the first page after going live does, the
// chat's error reasons, and replies for an account removed meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "youtube_reply_world.h"

namespace youtube_replies_test {
namespace {

// One chat item with its author, pasted into the items of a page. A page that is worked through
// fires one trigger for it, which makes the count of triggers a test of whether the page was used.
constexpr const char* kOneMessage =
    R"({"id": "m1", "snippet": {"type": "textMessageEvent", "liveChatId": "chat1", "displayMessage": "hi"},
        "authorDetails": {"displayName": "Ann", "channelId": "UCab01"}})";

class YouTubeChatPaging : public YouTubeReplyWorld {
 protected:
  // Both helpers look the record up on each call, so they give the state after the latest reply.
  double next_chat() { return field(account_record(), "next_poll.get_chat").real(); }
  std::string page_token() { return field(account_record(), "etags.get_chat").to_text(); }
};

// The texts are pasted into JSON, so they can stand for a number, a quoted text or something
// unusable: 7, "7" and "many" are three different cases.
struct PaceCase {
  const char* viewers;        // JSON value of "live_viewers"
  const char* polling;        // "" or the page's pollingIntervalMillis
  double seconds;
};

TEST_F(YouTubeChatPaging, TheNextPageIsDueByTheAudienceOrLaterWhenYouTubeAsks) {
  // The audience gives a wait, the page may ask for another, and the longer one holds: with no
  // viewers 10 seconds beat 5000 ms, with 8 viewers 5000 ms beat 2 seconds. The wait shrinks from
  // 10 to 2 as the audience grows; -1, not known, gives 4. A count that fits no step, such as 6.5
  // or "many", gives 2. A request of 2100 ms still leaves 2 seconds, while 2200 ms makes it 3. A
  // quoted "9000" is no number and is ignored.
  const PaceCase cases[] = {
      {"0", "", 10},     {"1", "", 8},       {"2", "", 8},      {"3", "", 6},      {"4", "", 6},
      {"5", "", 5},      {"6", "", 4},       {"7", "", 3},      {"8", "", 2},      {"1000", "", 2},
      {"-1", "", 4},     {"6.5", "", 2},     {"\"many\"", "", 2},
      // YouTube gives its counts as texts of digits.
      {"\"0\"", "", 10}, {"\"7\"", "", 3},   {"\"12\"", "", 2},
      {"0", "5000", 10}, {"8", "5000", 5},   {"8", "2100", 2},  {"8", "2200", 3},  {"-1", "100", 4},
      {"8", "\"9000\"", 2},
      // A wait beyond an hour would leave the chat unread for the stream.
      {"8", "1e12", 3600},
  };
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(std::string(c.viewers) + " viewers, " + c.polling);
    runtime.maps().clear(youtube_connection);
    account(kChannel, std::string(R"({"live_viewers": )") + c.viewers + "}");
    // An empty polling leaves the key out altogether, which is not the same as sending 0.
    const std::string extra = *c.polling ? std::string(R"(, "pollingIntervalMillis": )") + c.polling : "";
    answer("youtube get chat", 200, R"({"nextPageToken": "p2")" + extra + R"(, "items": []})");
    EXPECT_EQ(next_chat(), kNow + c.seconds);
  }
}

TEST_F(YouTubeChatPaging, TheFirstPageOnlyFixesThePositionInTheChat) {
  // The empty get_chat marks the first page. It may hold messages written before the account was
  // followed, so its token is kept and the messages are passed over: no trigger, no chat line and
  // no user.
  account(kChannel, R"({"etags": {"get_chat": "", "get_new_subscribers": ""}})");
  answer("youtube get chat", 200, R"({"nextPageToken": "p1", "items": [)" + std::string(kOneMessage) + "]}");
  EXPECT_EQ(page_token(), "p1");
  EXPECT_TRUE(triggers.fired.empty());
  EXPECT_EQ(runtime.lists().size(live_chat), 0u);
  EXPECT_EQ(runtime.maps().size(youtube_users), 0u);
  // Even the skipped page sets the next due time; otherwise the chat would be asked for again at
  // once.
  EXPECT_EQ(next_chat(), kNow + 4);

  // The very same message now counts, since a position is stored. It was the missing token that
  // held it back, not the message.
  answer("youtube get chat", 200, R"({"nextPageToken": "p2", "items": [)" + std::string(kOneMessage) + "]}");
  EXPECT_EQ(page_token(), "p2");
  EXPECT_EQ(triggers.fired.size(), 1u);
}

TEST_F(YouTubeChatPaging, APageWithoutATokenKeepsTheStoredOne) {
  account();
  answer("youtube get chat", 200, R"({"items": [)" + std::string(kOneMessage) + "]}");
  EXPECT_EQ(page_token(), "page0");
  // A missing token does not make this a first page: page0 is still stored, so the message is
  // handled as usual.
  EXPECT_EQ(triggers.fired.size(), 1u);
  // A token that is no text is no token.
  answer("youtube get chat", 200, R"({"nextPageToken": {"a": 1}, "items": []})");
  EXPECT_EQ(page_token(), "page0");
}

// One error reply and all it may cause. In account_after the name "etags.get_chat" is a path into
// a nested map, which the loop below takes apart; other names are keys of the record itself.
struct ErrorCase {
  const char* name;
  double http_status;
  std::string body;
  std::vector<std::string> alerts;
  std::string account_after;  // the keys that change, as JSON; empty: none
  std::vector<std::string> asked = {};
};

TEST_F(YouTubeChatPaging, TheChatsErrorReasons) {
  // The code inside the body stays 403 while the HTTP status differs by case, so the outcome has
  // to follow from the reason text.
  const auto error = [](const std::string& reason, const std::string& message = "msg") {
    return R"({"error": {"code": 403, "message": ")" + message + R"(", "errors": [{"reason": ")" + reason +
           R"(", "domain": "youtube.liveChat"}]}})";
  };
  // Each known reason changes one thing: authError puts expires_in at 1, long past,
  // pageTokenInvalid empties the page token, and liveChatEnded takes the account offline. The
  // quota is passed on without an alert. Reasons are compared with their case, so LiveChatEnded is
  // unknown. A reply that names no reason stays silent.
  const ErrorCase cases[] = {
      {"authError", 401, error("authError"), {text("tokenExpired")}, R"({"expires_in": 1})"},
      {"pageTokenInvalid", 400, error("pageTokenInvalid"), {text("invalidChatToken")}, R"({"etags.get_chat": ""})"},
      {"liveChatEnded", 403, error("liveChatEnded"), {text("streamEnded")}, R"({"online": false})"},
      {"backendError", 503, error("backendError", "Backend Error"),
       {"Failed to retrieve YouTube chat messages: Backend Error"}, ""},
      {"another reason", 403, error("rateLimitExceeded"), {"Unknown YouTube chat error: rateLimitExceeded"}, ""},
      {"the quota", 403, error("quotaExceeded"), {}, "", {"quota UCchannel0000000000000A"}},
      {"a reason in another case", 403, error("LiveChatEnded"), {"Unknown YouTube chat error: LiveChatEnded"}, ""},
      {"no errors", 500, R"({"error": {"code": 500, "message": "x"}})", {}, ""},
      {"an empty errors list", 500, R"({"error": {"code": 500, "errors": []}})", {}, ""},
      {"no error", 404, R"({"kind": "x"})", {}, ""},
      {"a body that is not JSON", 502, "<html>Bad Gateway</html>", {}, ""},
      {"no body", 500, "", {}, ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.texts.clear();
    asked.clear();
    runtime.maps().clear(youtube_connection);
    const rt::Handle record = account(kChannel, R"({"next_poll": {"get_chat": 200011}})");
    // Kept as text, so it is a true copy that the reply cannot change along with the record.
    const std::string before = json(record);
    answer("youtube get chat", c.http_status, c.body);
    EXPECT_EQ(alerts.texts, c.alerts);
    EXPECT_EQ(asked, c.asked);
    // Nothing else changes; above all not when the next page is due.
    const rt::Handle expected = rt::json::decode(runtime, before);
    const rt::Handle changes = rt::json::decode(runtime, c.account_after.empty() ? "{}" : c.account_after);
    // Lays the expected changes over the copy. Comparing the whole record afterwards also catches
    // a change that no case mentions.
    for (const rt::MapStore::Item item : runtime.maps().items(changes)) {
      const std::string key = item.key.string();
      if (key == "etags.get_chat") runtime.maps().set(runtime.maps().find(expected, "etags").handle(), "get_chat", item.value);
      else runtime.maps().set(expected, key, item.value);
    }
    EXPECT_EQ(json(record), json(expected));
    runtime.maps().destroy(expected);
    runtime.maps().destroy(changes);
    EXPECT_TRUE(triggers.fired.empty());
  }
}

TEST_F(YouTubeChatPaging, RepliesForARemovedAccountAreDropped) {
  // One body serves all five types: it has an ETag, a page token, an item and an error reason, so
  // each handler finds something it could act on if it missed that the account is gone.
  for (const char* type : {"youtube get chat", "youtube live stats", "youtube new subs", "youtube broadcast list",
                           "youtube category"}) {
    SCOPED_TRACE(type);
    // The count must be the same afterwards, so a handler that gives up early still has to free
    // the decoded reply.
    const std::size_t maps_before = runtime.maps().count();
    answer(type, 200,
           R"({"etag": "e1", "nextPageToken": "p", "items": [)" + std::string(kOneMessage) +
               R"(], "error": {"errors": [{"reason": "liveChatEnded"}]}})",
           "UCgone");
    EXPECT_EQ(runtime.maps().size(youtube_connection), 0u) << "nothing recreates the account";
    EXPECT_EQ(runtime.maps().count(), maps_before);
    EXPECT_TRUE(triggers.fired.empty());
    EXPECT_EQ(runtime.lists().size(live_chat), 0u);
    EXPECT_TRUE(alerts.texts.empty());
    EXPECT_TRUE(asked.empty());
  }
  // Nor does an error reply.
  answer("youtube get chat", 403, R"({"error": {"errors": [{"reason": "liveChatEnded"}]}})", "UCgone");
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(YouTubeChatPaging, AProgressReportIsIgnored) {
  account();
  // The request must be open, so that the record below is matched by its id and is turned away for
  // its status rather than as a stranger.
  demand("youtube get chat", R"({"id": "UCchannel0000000000000A"})");
  const rt::Handle record = runtime.maps().create();
  runtime.maps().set(record, "id", last_id);
  runtime.maps().set(record, "status", 1);
  runtime.maps().set(record, "http_status", 200);
  // Everything but the status looks like a finished reply, with HTTP status 200 and a usable page.
  // If the router took it, p9 would replace page0.
  runtime.maps().set(record, "result", R"({"nextPageToken": "p9", "items": []})");
  router->route(record);
  runtime.maps().destroy(record);
  EXPECT_EQ(page_token(), "page0");
}

}  // namespace
}  // namespace youtube_replies_test

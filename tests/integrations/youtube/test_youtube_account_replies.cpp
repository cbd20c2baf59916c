// The replies that make and keep an account: the channel behind a token, its
// video categories, the search for its live broadcast, the broadcast's
// statistics and the channel's new subscribers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "youtube_reply_world.h"

namespace youtube_replies_test {
namespace {

// Pastes a channel list reply together from text, so the arguments go in raw. snippet_extra lands
// right after the title and must bring its own leading comma, as in , "country": "FR"; total goes
// in without quotes and so reads as a number. It changes the stated total alone: the items list
// holds one channel whatever total says. The list and the item carry different ETags, so a test
// can tell which of the two was stored.
std::string channel_page(const std::string& id = "UCnew", const std::string& snippet_extra = "",
                         const std::string& total = "1") {
  return R"({"kind": "youtube#channelListResponse", "etag": "list-etag", "pageInfo": {"totalResults": )" + total +
         R"(, "resultsPerPage": 5}, "items": [{"kind": "youtube#channel", "etag": "item-etag", "id": ")" + id +
         R"(", "snippet": {"title": "My Channel")" + snippet_extra +
         R"(, "thumbnails": {"default": {"url": "https://yt3.ggpht.com/me.jpg", "width": 88}}},
             "statistics": {"viewCount": "1000", "subscriberCount": "50", "hiddenSubscriberCount": false,
                            "videoCount": "12"}}]})";
}

// The request carries these along, and they reach the account when the reply comes. There is no
// "id" among them: such a request may make a new account, while one that names an id is bound to
// an account that must still exist when the reply arrives.
constexpr const char* kTokens = R"({"refresh_token": "1//refresh", "access_token": "ya29.access", "expires_in": 3600})";

class YouTubeAccountReplies : public YouTubeReplyWorld {};

TEST_F(YouTubeAccountReplies, AChannelSeenForTheFirstTimeBecomesAnAccount) {
  demand("youtube channel info", kTokens);
  reply(200, channel_page());
  // The whole record is compared, so a key that is added, lost or given another default fails
  // here. The stored ETag is the item's and not the list's, and the counts stay texts as the reply
  // gives them. expires_in is 200000 + 3600 - 300 = 203300, five minutes before the token really
  // runs out. The snippet names no country, so the account starts with US.
  EXPECT_EQ(json(account_record("UCnew")), normal(R"({
      "etags": {"get_channel_info": "item-etag", "get_category": "", "get_active_broadcast": "",
                "get_broadcast_stats": "", "get_new_subscribers": "", "get_chat": ""},
      "next_poll": {"get_channel_info": 0, "get_category": 0, "get_active_broadcast": 0, "get_broadcast_stats": 0,
                    "get_new_subscribers": 0, "get_chat": 0},
      "seen_subscribers": {}, "categories": [], "country": "US", "quota": 0, "online": false, "live_waiting": 0,
      "display_name": "My Channel", "view_count": "1000", "subscriber_count": "50", "video_count": "12",
      "picture_url": "https://yt3.ggpht.com/me.jpg",
      "expires_in": 203300, "access_token": "ya29.access", "refresh_token": "1//refresh"})"));
  // The vector comparison checks the order too: the new account asks for its categories, is saved,
  // has its picture fetched and is then polled.
  EXPECT_EQ(asked, (std::vector<std::string>{"categories UCnew", "save", "pictures", "poll UCnew"}));
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(YouTubeAccountReplies, ALinkedChannelKeepsItsStateAndTakesTheRepliesFields) {
  // The stored values all differ from the defaults of a new account, so a reply that rebuilt the
  // record instead of merging into it would show in the checks below.
  account("UCnew", R"({"online": true, "live_waiting": 7, "quota": 40, "country": "DE",
                        "categories": ["Music", "10"], "etags": {"get_category": "cat-etag", "get_chat": "p5"},
                        "next_poll": {"get_chat": 12}})");
  demand("youtube channel info", kTokens);
  reply(200, channel_page("UCnew", R"(, "country": "FR")"));
  const rt::Handle record = account_record("UCnew");
  // The channel's ETag is added beside the two stored ones. Losing get_chat here would lose the
  // position in a running chat.
  EXPECT_EQ(json(runtime.maps().find(record, "etags").handle()),
            normal(R"({"get_category": "cat-etag", "get_chat": "p5", "get_channel_info": "item-etag"})"));
  EXPECT_EQ(field(record, "next_poll.get_chat").real(), 12);
  EXPECT_EQ(field(record, "online").real(), 1);
  EXPECT_EQ(field(record, "live_waiting").real(), 7);
  EXPECT_EQ(field(record, "quota").real(), 40);
  EXPECT_EQ(field(record, "country").string(), "FR");
  EXPECT_EQ(json_list(runtime.maps().find(record, "categories").handle()), R"([ "Music", "10" ])");
  EXPECT_EQ(field(record, "access_token").string(), "ya29.access");
  // The same id finds the existing entry, so linking a channel twice does not make a second
  // account.
  EXPECT_EQ(runtime.maps().size(youtube_connection), 1u);

  // Without a country in the snippet the stored one stays.
  demand("youtube channel info", kTokens);
  // This page comes without the extra snippet text, after FR was stored by the reply before it. A
  // fallback to the default US would therefore be noticed.
  reply(200, channel_page("UCnew"));
  EXPECT_EQ(field(account_record("UCnew"), "country").string(), "FR");
}

TEST_F(YouTubeAccountReplies, ChannelRepliesThatMakeNothing) {
  struct Case {
    const char* name;
    double http_status;
    std::string body;
    std::vector<std::string> alerts;
  };
  // The message is looked up by its key, so the cases hold whatever wording the text has.
  const std::string failed = text("channelInfoFailed");
  // The complaint about the number of results comes from pageInfo.totalResults and not from the
  // length of the list. A stated total of 0 gives two alerts, the count first and the failure
  // after it; an empty items list without pageInfo gives the failure alone.
  const Case cases[] = {
      {"a refused token", 401, R"({"error": {}})", {failed}},
      {"no body", 500, "", {failed}},
      // Text that is no JSON object reads as {"default": text}: no items.
      {"a body that is not JSON", 200, "<<<", {failed}},
      {"no items", 200, R"({"pageInfo": {"totalResults": 0}})",
       {"Why is there 0result in this YouTube reply?", failed}},
      {"an empty items list", 200, R"({"items": []})", {failed}},
      {"an item without an id", 200, R"({"items": [{"snippet": {"title": "x"}}]})", {failed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.texts.clear();
    // Counted before the request is made, so the maps made for the request and for the decoded
    // reply must both be gone once the reply is handled, on each of these failing paths.
    const std::size_t maps_before = runtime.maps().count();
    demand("youtube channel info", kTokens);
    reply(c.http_status, c.body);
    EXPECT_EQ(alerts.texts, c.alerts);
    EXPECT_EQ(runtime.maps().size(youtube_connection), 0u);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(runtime.maps().count(), maps_before);
  }
}

TEST_F(YouTubeAccountReplies, TwoResultsAreToldAndTheFirstIsTaken) {
  demand("youtube channel info", kTokens);
  // The total says 2 although the page holds one channel. The alert is a warning here: the first
  // item still becomes the account, unlike a total of 0 with no items.
  reply(200, channel_page("UCnew", "", "2"));
  EXPECT_EQ(alerts.texts, (std::vector<std::string>{"Why is there 2result in this YouTube reply?"}));
  EXPECT_EQ(field(account_record("UCnew"), "display_name").string(), "My Channel");
}

TEST_F(YouTubeAccountReplies, AStoredAccountRemovedWhileItReloadedStaysRemoved) {
  // The id in the request says that this is a reload of a stored account. No such account exists
  // when the reply arrives, so a perfectly good channel page must not create it again, nor ask for
  // a save or a poll.
  demand("youtube channel info",
         R"({"id": "UCnew", "refresh_token": "1//refresh", "access_token": "ya29", "expires_in": 3600})");
  reply(200, channel_page("UCnew"));
  EXPECT_EQ(runtime.maps().size(youtube_connection), 0u);
  EXPECT_TRUE(asked.empty());
}

TEST_F(YouTubeAccountReplies, CategoriesAreKeptAsTitleAndIdPairs) {
  account();
  // The list is flat, with a title at each even position and its id right after it. "Short Movies"
  // is not assignable and is left out, so three items give two pairs.
  answer("youtube category", 200, R"({"etag": "c1", "items": [
      {"id": "1", "snippet": {"title": "Film", "assignable": true}},
      {"id": "18", "snippet": {"title": "Short Movies", "assignable": false}},
      {"id": "20", "snippet": {"title": "Gaming", "assignable": true}}]})");
  const rt::Handle record = account_record();
  EXPECT_EQ(json_list(runtime.maps().find(record, "categories").handle()), R"([ "Film", "1", "Gaming", "20" ])");
  EXPECT_EQ(field(record, "etags.get_category").string(), "c1");
  // New categories are part of the stored account, so taking them asks for one save.
  EXPECT_EQ(asked, (std::vector<std::string>{"save"}));

  // A known id takes the new title in place; a title that looks like an id
  // is no id.
  answer("youtube category", 200, R"({"etag": "c2", "items": [
      {"id": "20", "snippet": {"title": "Games", "assignable": true}},
      {"id": "Film", "snippet": {"title": "Cinema", "assignable": true}}]})");
  // The search must compare ids with the odd positions alone. Were "Film" matched against the
  // title at position 0, no new pair would be added; instead "Cinema", "Film" goes to the end. The
  // pair "Film", "1" stays although the second reply does not name it: replies are merged in, they
  // do not replace the list.
  EXPECT_EQ(json_list(runtime.maps().find(record, "categories").handle()),
            R"([ "Film", "1", "Games", "20", "Cinema", "Film" ])");

  // 304 Not Modified and other statuses change nothing.
  answer("youtube category", 304, "");
  // The refused reply carries an ETag and an items list of its own, so the status has to be what
  // stops it. Storing c3 would change the check below.
  answer("youtube category", 403, R"({"etag": "c3", "items": []})");
  EXPECT_EQ(field(record, "etags.get_category").string(), "c2");
}

TEST_F(YouTubeAccountReplies, AnActiveBroadcastTakesTheAccountOnline) {
  // Each counter, ETag and poll time starts with a leftover of an earlier stream, so the checks
  // can tell a value that was reset from one that was left alone.
  account(kChannel, R"({"online": false, "live_waiting": 33, "live_viewers": 12, "live_totalviews": 9,
                        "etags": {"get_active_broadcast": "old", "get_broadcast_stats": "s", "get_new_subscribers": "n",
                                  "get_chat": "p", "get_category": "cat"},
                        "next_poll": {"get_active_broadcast": 200020, "get_broadcast_stats": 9, "get_new_subscribers": 9,
                                      "get_chat": 9}})");
  // No active broadcast: the ETag is taken, so the next search can be answered with 304, but the
  // account stays offline and nothing is saved.
  answer("youtube broadcast list", 200, R"({"etag": "b1", "items": []})");
  rt::Handle record = account_record();
  EXPECT_EQ(field(record, "online").real(), 0);
  EXPECT_EQ(field(record, "etags.get_active_broadcast").string(), "b1");
  EXPECT_TRUE(asked.empty());

  answer("youtube broadcast list", 304, "");
  EXPECT_EQ(field(record, "etags.get_active_broadcast").string(), "b1");

  // With two live broadcasts the first one in the list gives both the broadcast and the chat id.
  answer("youtube broadcast list", 200, R"({"etag": "b2", "items": [
      {"id": "live1", "snippet": {"liveChatId": "chatA", "title": "first"}},
      {"id": "live2", "snippet": {"liveChatId": "chatB"}}]})");
  record = account_record();
  EXPECT_EQ(field(record, "online").real(), 1);
  EXPECT_EQ(field(record, "broadcast_ID").string(), "live1");
  EXPECT_EQ(field(record, "chat_ID").string(), "chatA");
  EXPECT_EQ(field(record, "live_waiting").real(), 0);
  // -1 stands for an audience that is not known yet, as opposed to 0 viewers. The chat pace tells
  // the two apart: 4 seconds for -1, 10 for 0.
  EXPECT_EQ(field(record, "live_viewers").real(), -1);
  EXPECT_EQ(field(record, "live_totalviews").real(), 0);
  EXPECT_EQ(field(record, "live_likes").real(), 0);
  EXPECT_EQ(field(record, "live_dislikes").real(), 0);
  EXPECT_EQ(field(record, "live_duration").real(), 0);
  EXPECT_EQ(field(record, "live_category").string(), "");
  // The new stream must not inherit positions of the old one. An empty get_chat makes the next
  // chat page a starting point, and an empty get_new_subscribers does the same for the subscriber
  // list. The search's own ETag is emptied too, so b2 is not kept. The categories belong to the
  // channel and not to a stream, and their ETag stays.
  EXPECT_EQ(json(runtime.maps().find(record, "etags").handle()),
            normal(R"({"get_active_broadcast": "", "get_broadcast_stats": "", "get_new_subscribers": "",
                       "get_chat": "", "get_category": "cat"})"));
  // Zero makes statistics, subscribers and chat due at once. The next search for a broadcast keeps
  // its planned time.
  EXPECT_EQ(json(runtime.maps().find(record, "next_poll").handle()),
            normal(R"({"get_active_broadcast": 200020, "get_broadcast_stats": 0, "get_new_subscribers": 0,
                       "get_chat": 0})"));
  // One save for the three replies: the empty list and the 304 ask for none.
  EXPECT_EQ(asked, (std::vector<std::string>{"save"}));
}

// ---- Statistics ----

TEST_F(YouTubeAccountReplies, StatisticsAreCopiedAsTheReplyGivesThem) {
  struct Case {
    const char* name;
    double http_status;
    std::string body;
    std::string after;  // live_totalviews, live_viewers, live_likes, live_dislikes, live_category
  };
  // Numbers here and texts in the replies: a field that was wrongly written, or wrongly left,
  // differs in type as well as in value.
  const std::string before = R"({"live_totalviews": 1, "live_viewers": 2, "live_likes": 3, "live_dislikes": 4,
                                 "live_category": "5"})";
  // A missing liveStreamingDetails and one without concurrentViewers both give -1 rather than the
  // old count of 2, while the other fields are still copied. A reply without a video leaves all
  // five as they were, the old viewer count included.
  const Case cases[] = {
      {"a live video", 200, R"({"items": [{"id": "vid1", "snippet": {"categoryId": "20"},
           "statistics": {"viewCount": "900", "likeCount": "40", "dislikeCount": "2"},
           "liveStreamingDetails": {"concurrentViewers": "31"}}]})",
       R"({"live_totalviews": "900", "live_viewers": "31", "live_likes": "40", "live_dislikes": "2",
           "live_category": "20"})"},
      {"no live details", 200, R"({"items": [{"snippet": {"categoryId": "20"},
           "statistics": {"viewCount": "900", "likeCount": "40", "dislikeCount": "2"}}]})",
       R"({"live_totalviews": "900", "live_viewers": -1, "live_likes": "40", "live_dislikes": "2",
           "live_category": "20"})"},
      {"no viewer count", 200, R"({"items": [{"snippet": {"categoryId": "20"},
           "statistics": {"viewCount": "900", "likeCount": "40", "dislikeCount": "2"},
           "liveStreamingDetails": {"actualStartTime": "x"}}]})",
       R"({"live_totalviews": "900", "live_viewers": -1, "live_likes": "40", "live_dislikes": "2",
           "live_category": "20"})"},
      {"an empty list", 200, R"({"items": []})", before},
      {"an error", 403, R"({"error": {"errors": [{"reason": "quotaExceeded"}]}})", before},
      {"a body that is not JSON", 200, "<<", before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The account is built anew for each case, so the values one reply stored cannot make the next
    // case pass.
    runtime.maps().clear(youtube_connection);
    const rt::Handle record = account(kChannel, before);
    answer("youtube live stats", c.http_status, c.body);
    const rt::Handle expected = rt::json::decode(runtime, c.after);
    // Goes through the keys of the expected object, so other fields of the record are not looked
    // at. Comparing the encoded values keeps text and number apart: "900" does not equal 900.
    for (const rt::MapStore::Item item : runtime.maps().items(expected))
      EXPECT_EQ(rt::json::encode_value(runtime.maps().find(record, item.key)), rt::json::encode_value(item.value))
          << item.key.string();
    runtime.maps().destroy(expected);
    EXPECT_TRUE(alerts.texts.empty());
  }
}

// ---- New subscribers ----

std::string subscribers(const std::string& etag, const std::vector<std::string>& ids) {
  std::string page = R"({"kind": "youtube#subscriptionListResponse", "etag": ")" + etag + R"(", "items": [)";
  // The first entry gets no comma before it, and an empty ids gives a valid empty list.
  for (std::size_t i = 0; i < ids.size(); ++i)
    page += std::string(i ? ", " : "") + R"({"kind": "youtube#subscription", "subscriberSnippet": {"title": "Fan )" + ids[i] +
            R"(", "channelId": ")" + ids[i] + R"(", "thumbnails": {"default": {"url": "https://p/)" + ids[i] + R"("}}}})";
  return page + "]}";
}

// Returns the whole event text of each trigger, not just the user, in the order of firing. The
// type check does not stop the loop, so a wrong type is reported and the list is still complete.
std::vector<std::string> fired_users(const std::vector<FiredEvent>& fired) {
  std::vector<std::string> users;
  for (const FiredEvent& e : fired) {
    EXPECT_EQ(e.type, 19);
    users.push_back(e.event);
  }
  return users;
}

TEST_F(YouTubeAccountReplies, NewSubscribersFireOnceEach) {
  account();
  // The account has no subscriber ETag yet. The three channels are therefore noted as seen without
  // firing, or each newly linked channel would greet its old subscribers.
  answer("youtube new subs", 200, subscribers("e1", {"UC1", "UC2", "UC3"}));
  EXPECT_TRUE(triggers.fired.empty()) << "the first list is the starting point";
  EXPECT_EQ(field(account_record(), "etags.get_new_subscribers").string(), "e1");

  answer("youtube new subs", 304, "");
  // The error reply holds a valid list with an unknown subscriber, so its status alone must keep
  // it out. Neither UC9 nor e9 may be taken.
  answer("youtube new subs", 500, subscribers("e9", {"UC9"}));
  EXPECT_TRUE(triggers.fired.empty());
  EXPECT_EQ(field(account_record(), "etags.get_new_subscribers").string(), "e1");

  // UC1 to UC3 are known from the first list, which leaves UC5 and UC4. They fire in the order of
  // the page.
  answer("youtube new subs", 200, subscribers("e2", {"UC5", "UC4", "UC1", "UC2", "UC3"}));
  EXPECT_EQ(fired_users(triggers.fired),
            (std::vector<std::string>{
                normal(R"({"trigger_data": {"display_name": "Fan UC5", "user_id": "UC5", "picture_url": "https://p/UC5"}})"),
                normal(R"({"trigger_data": {"display_name": "Fan UC4", "user_id": "UC4", "picture_url": "https://p/UC4"}})")}));
  EXPECT_EQ(field(account_record(), "etags.get_new_subscribers").string(), "e2");

  // A changed list with nobody new fires nothing.
  triggers.fired.clear();
  // UC2 and UC3 have dropped off the page. Being absent changes nothing; what counts is whether a
  // listed channel has been seen.
  answer("youtube new subs", 200, subscribers("e3", {"UC5", "UC4", "UC1"}));
  EXPECT_TRUE(triggers.fired.empty());
  // A reply without items still moves the ETag on.
  answer("youtube new subs", 200, R"({"etag": "e4"})");
  EXPECT_EQ(field(account_record(), "etags.get_new_subscribers").string(), "e4");
}

TEST_F(YouTubeAccountReplies, SubscribersSeenBeforeGoingOnlineAgainDoNotFireAgain) {
  account();
  answer("youtube new subs", 200, subscribers("e1", {"UC1"}));
  answer("youtube new subs", 200, subscribers("e2", {"UC2", "UC1"}));
  ASSERT_EQ(triggers.fired.size(), 1u);

  // The stream ends and a new one starts: the ETag is emptied, so the next
  // list is a new starting point; then a new subscriber comes.
  answer("youtube broadcast list", 200, R"({"etag": "b", "items": [{"id": "live2", "snippet": {"liveChatId": "c2"}}]})");
  // UC3 is unknown, yet it stands on a starting page: it is noted as seen and fires nothing, so
  // the count stays at 1.
  answer("youtube new subs", 200, subscribers("e3", {"UC3", "UC2", "UC1"}));
  EXPECT_EQ(triggers.fired.size(), 1u);
  answer("youtube new subs", 200, subscribers("e4", {"UC4", "UC2", "UC1"}));
  // An assertion that stops the test, because the next line reads the second entry.
  ASSERT_EQ(triggers.fired.size(), 2u);
  EXPECT_NE(triggers.fired[1].event.find("UC4"), std::string::npos);
  // Who has been seen is kept with the account, so it is saved with it.
  EXPECT_EQ(json(runtime.maps().find(account_record(), "seen_subscribers").handle()),
            normal(R"({"UC1": 1, "UC2": 1, "UC3": 1, "UC4": 1})"));
}

TEST_F(YouTubeAccountReplies, SubscribersWithoutAChannelFireNothing) {
  // A stored ETag makes the next list an ordinary one. Without it the page would be a starting
  // point and fire nothing anyway, and the malformed items would go untested: a number, a snippet
  // without a channelId, an item without subscriberSnippet, and a channelId that is an object.
  account(kChannel, R"({"etags": {"get_new_subscribers": "e0"}})");
  answer("youtube new subs", 200, R"({"etag": "e1", "items": [7, {"subscriberSnippet": {"title": "x"}},
                                       {"snippet": {}}, {"subscriberSnippet": {"channelId": {"a": 1}}}]})");
  EXPECT_TRUE(triggers.fired.empty());
}

}  // namespace
}  // namespace youtube_replies_test

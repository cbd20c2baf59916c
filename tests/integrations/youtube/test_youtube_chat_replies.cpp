// A live chat page: each item kind in, its trigger type and event out, with
// its recent-chat entry; the pace of the next page; the page token; the
// chat's error reasons; the authors; and what a hostile page cannot do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integrations/youtube/youtube_chat_items.h"
#include "youtube_reply_world.h"

namespace youtube_replies_test {
namespace {

// Builds an authorDetails object. The roles argument is raw JSON members appended after a comma,
// so an empty one leaves the role keys out altogether rather than setting them to false. Nothing
// is escaped: a name or channel holding a quote would break the page.
std::string author_json(const std::string& name = "Ann", const std::string& channel = "UCab01",
                        const std::string& roles = "") {
  return R"({"displayName": ")" + name + R"(", "channelId": ")" + channel +
         R"(", "channelUrl": "http://www.youtube.com/channel/)" + channel +
         R"(", "profileImageUrl": "https://yt3.ggpht.com/)" + channel + R"(.jpg")" +
         (roles.empty() ? std::string() : ", " + roles) + "}";
}

// The snippet argument is a run of raw JSON members placed after the type and liveChatId. When it
// is empty its comma goes too, so the object stays valid. The type string is what selects the
// expected trigger in the tests below.
std::string item_json(const std::string& id, const std::string& type, const std::string& snippet,
                      const std::string& author = author_json()) {
  return R"({"kind": "youtube#liveChatMessage", "id": ")" + id + R"(", "snippet": {"type": ")" + type +
         R"(", "liveChatId": "chat1")" + (snippet.empty() ? std::string() : ", " + snippet) +
         R"(}, "authorDetails": )" + author + "}";
}

// The extra argument sits between two fixed commas, so it must hold at least one JSON member; an
// empty string would leave two commas in a row and the page would no longer decode. An empty items
// vector is fine and gives an empty array.
std::string page_json(const std::vector<std::string>& items, const std::string& extra = R"("nextPageToken": "page2")") {
  std::string page = R"({"kind": "youtube#liveChatMessageListResponse", )" + extra + R"(, "items": [)";
  // The separator goes before each item except the first, so no trailing comma is left before the
  // closing bracket.
  for (std::size_t i = 0; i < items.size(); ++i) page += (i ? ", " : "") + items[i];
  return page + "]}";
}

// The entry keys every kind sets for the author of author_json().
constexpr const char* kAnnEntry =
    R"("id": "UCab01", "url": "http://www.youtube.com/channel/UCab01",
       "pic_url": "https://yt3.ggpht.com/UCab01.jpg", "col": 225)";
// Members without their outer braces, to be spliced into an expected trigger_data object. The
// channel and picture addresses must match what author_json() derives from UCab01.
constexpr const char* kAnnData =
    R"("display_name": "Ann", "user_id": "UCab01", "channel_url": "http://www.youtube.com/channel/UCab01",
       "picture_url": "https://yt3.ggpht.com/UCab01.jpg")";

// One row of the table: a single page item and what must come out of it. The event and entry are
// JSON text that passes through normal() before the comparison, so their layout and spacing here
// are free.
struct KindCase {
  const char* name;
  std::string item;
  int trigger_type;  // 0: nothing fires
  std::string event;
  std::string entry;  // empty: no recent-chat entry
};

class YouTubeChatKinds : public YouTubeReplyWorld {};

// Sends each item alone on its own page, then checks three outcomes together: the trigger that
// fired, the recent-chat entry, and the maps and lists still alive afterwards. The last part
// catches a decoded page that is never released, which the first two would not show.
TEST_F(YouTubeChatKinds, EachItemKindReachesTheTriggerEngineWithItsData) {
  // Copied into std::string because the rows join it between two literals with +, which does not
  // compile for plain character pointers.
  const std::string ann = kAnnData;
  const std::string ann_entry = kAnnEntry;
  // The rows pin differences between kinds. A text message takes displayMessage, not messageText,
  // and its entry carries the real roles, with the name indented by four spaces for a moderating
  // member. The Super Chat author has all three roles, yet its entry says 0 for each and the name
  // is not indented. An amount keeps the type the page gave it: "5000000" stays text, 1000000
  // stays a number. A new member gets tier 4 and one month, a milestone tier 5; the milestone's
  // comment reaches the event but not the entry.
  const KindCase cases[] = {
      {"a plain viewer's chat message",
       item_json("m1", "textMessageEvent", R"("displayMessage": "hello <b>all</b> {x}", "textMessageDetails": {"messageText": "hello"})",
                 author_json("Ann", "UCab01", R"("isChatOwner": false, "isChatModerator": false, "isChatSponsor": false, "isVerified": false)")),
       18,
       R"({"trigger_data": {"message": "hello <b>all</b> {x}", "is_broadcaster": false, "is_moderator": false,
           "is_member": false, "is_verified": false, )" + ann + R"(, "chat_id": "chat1"},
           "message": "hello <b>all</b> {x}", "broadcaster": false, "moderator": false, "sponsor": false,
           "verified": false})",
       R"({"sponsor": false, "mod": false, "tier": 0, "youtube_id": "UCchannel0000000000000A", "name": "Ann",
           "message": "Ann: hello <b>all</b> {x}", "owner": false, )" + ann_entry + "}"},
      {"a member who moderates, verified",
       item_json("m2", "textMessageEvent", R"("displayMessage": "hi")",
                 author_json("Ann", "UCab01", R"("isChatOwner": false, "isChatModerator": true, "isChatSponsor": true, "isVerified": true)")),
       18,
       R"({"trigger_data": {"message": "hi", "is_broadcaster": false, "is_moderator": true, "is_member": true,
           "is_verified": true, )" + ann + R"(, "chat_id": "chat1"},
           "message": "hi", "broadcaster": false, "moderator": true, "sponsor": true, "verified": true})",
       R"({"sponsor": true, "mod": true, "tier": 0, "youtube_id": "UCchannel0000000000000A", "name": "    Ann",
           "message": "    Ann: hi", "owner": false, )" + ann_entry + "}"},
      {"the channel owner, with an empty message",
       item_json("m3", "textMessageEvent", R"("displayMessage": "")",
                 author_json("Ann", "UCab01", R"("isChatOwner": true, "isChatModerator": false, "isChatSponsor": false, "isVerified": false)")),
       18,
       R"({"trigger_data": {"message": "", "is_broadcaster": true, "is_moderator": false, "is_member": false,
           "is_verified": false, )" + ann + R"(, "chat_id": "chat1"},
           "message": "", "broadcaster": true, "moderator": false, "sponsor": false, "verified": false})",
       R"({"sponsor": false, "mod": false, "tier": 0, "youtube_id": "UCchannel0000000000000A", "name": "Ann",
           "message": "Ann: ", "owner": true, )" + ann_entry + "}"},
      {"a Super Chat with a comment",
       item_json("p1", "superChatEvent",
                 R"("superChatDetails": {"amountMicros": "5000000", "currency": "USD", "amountDisplayString": "$5.00",
                     "userComment": "gg", "tier": 2})",
                 author_json("Ann", "UCab01", R"("isChatOwner": true, "isChatModerator": true, "isChatSponsor": true)")),
       20,
       R"({"trigger_data": {"display_name": "Ann", "user_id": "UCab01", "chat_id": "chat1",
           "channel_url": "http://www.youtube.com/channel/UCab01", "picture_url": "https://yt3.ggpht.com/UCab01.jpg",
           "amount": "5000000", "amount_as_string": "$5.00", "currency": "USD", "tier": 2, "message": "gg"},
           "amount": "5000000"})",
       R"({"youtube_id": "UCchannel0000000000000A", "tier": 2, "name": "Ann", "message": "Ann $5.00: gg",
           "owner": 0, "sponsor": 0, "mod": 0, )" + ann_entry + "}"},
      {"a Super Chat without a comment",
       item_json("p2", "superChatEvent",
                 R"("superChatDetails": {"amountMicros": 1000000, "currency": "EUR", "amountDisplayString": "€1.00", "tier": 1})"),
       20,
       R"({"trigger_data": {"display_name": "Ann", "user_id": "UCab01", "chat_id": "chat1",
           "channel_url": "http://www.youtube.com/channel/UCab01", "picture_url": "https://yt3.ggpht.com/UCab01.jpg",
           "amount": 1000000, "amount_as_string": "€1.00", "currency": "EUR", "tier": 1, "message": ""},
           "amount": 1000000})",
       R"({"youtube_id": "UCchannel0000000000000A", "tier": 1, "name": "Ann", "message": "Ann €1.00",
           "owner": 0, "sponsor": 0, "mod": 0, )" + ann_entry + "}"},
      {"a Super Sticker",
       item_json("s1", "superStickerEvent",
                 R"("superStickerDetails": {"superStickerMetadata": {"stickerId": "st9", "altText": "A cat", "language": "en"},
                     "amountMicros": "2000000", "currency": "USD", "amountDisplayString": "$2.00", "tier": 1})"),
       21,
       R"({"trigger_data": {"display_name": "Ann", "user_id": "UCab01", "chat_id": "chat1",
           "channel_url": "http://www.youtube.com/channel/UCab01", "picture_url": "https://yt3.ggpht.com/UCab01.jpg",
           "amount": "2000000", "tier": 1, "amount_as_string": "$2.00", "currency": "USD", "sticker_id": "st9",
           "sticker_text": "A cat"},
           "amount": "2000000"})",
       R"({"youtube_id": "UCchannel0000000000000A", "tier": 1, "name": "Ann", "message": "Ann $2.00",
           "owner": 0, "sponsor": 0, "mod": 0, )" + ann_entry + "}"},
      {"a Super Sticker without alternative text",
       item_json("s2", "superStickerEvent",
                 R"("superStickerDetails": {"superStickerMetadata": {"stickerId": "st9"},
                     "amountMicros": "2000000", "currency": "USD", "amountDisplayString": "$2.00", "tier": 1})"),
       21,
       R"({"trigger_data": {"display_name": "Ann", "user_id": "UCab01", "chat_id": "chat1",
           "channel_url": "http://www.youtube.com/channel/UCab01", "picture_url": "https://yt3.ggpht.com/UCab01.jpg",
           "amount": "2000000", "tier": 1, "amount_as_string": "$2.00", "currency": "USD", "sticker_id": "st9",
           "sticker_text": ""},
           "amount": "2000000"})",
       R"({"youtube_id": "UCchannel0000000000000A", "tier": 1, "name": "Ann", "message": "Ann $2.00",
           "owner": 0, "sponsor": 0, "mod": 0, )" + ann_entry + "}"},
      {"a new member",
       item_json("n1", "newSponsorEvent", R"("newSponsorDetails": {"memberLevelName": "Gold", "isUpgrade": false})",
                 author_json("Ann", "UCab01", R"("isChatModerator": true, "isChatSponsor": true)")),
       22,
       R"({"trigger_data": {)" + ann + R"(, "chat_id": "chat1", "level_name": "Gold", "message": "", "months": 1},
           "amount": 1})",
       R"({"youtube_id": "UCchannel0000000000000A", "tier": 4, "name": "Ann", "message": "Ann New Sponsor",
           "owner": 0, "sponsor": 0, "mod": 0, )" + ann_entry + "}"},
      {"a 12-month milestone with a comment",
       item_json("n2", "memberMilestoneChatEvent",
                 R"("memberMilestoneChatDetails": {"memberLevelName": "Gold", "memberMonth": 12, "userComment": "a year!"})"),
       22,
       R"({"trigger_data": {)" + ann + R"(, "chat_id": "chat1", "level_name": "Gold", "months": 12, "message": "a year!"},
           "amount": 12})",
       R"({"youtube_id": "UCchannel0000000000000A", "tier": 5, "name": "Ann", "message": "Ann Sponsor for 12 months.",
           "owner": 0, "sponsor": 0, "mod": 0, )" + ann_entry + "}"},
      {"a milestone without a comment",
       item_json("n3", "memberMilestoneChatEvent",
                 R"("memberMilestoneChatDetails": {"memberLevelName": "Gold", "memberMonth": 3})"),
       22,
       R"({"trigger_data": {)" + ann + R"(, "chat_id": "chat1", "level_name": "Gold", "months": 3, "message": ""},
           "amount": 3})",
       R"({"youtube_id": "UCchannel0000000000000A", "tier": 5, "name": "Ann", "message": "Ann Sponsor for 3 months.",
           "owner": 0, "sponsor": 0, "mod": 0, )" + ann_entry + "}"},
      {"gifted memberships", item_json("g1", "membershipGiftingEvent",
                                       R"("membershipGiftingDetails": {"giftMembershipsCount": 5, "giftMembershipsLevelName": "Gold"})"),
       0, "", ""},
      {"a gifted membership received", item_json("g2", "giftMembershipReceivedEvent",
                                                 R"("giftMembershipReceivedDetails": {"memberLevelName": "Gold"})"),
       0, "", ""},
      {"a deleted message", item_json("d1", "messageDeletedEvent", R"("messageDeletedDetails": {"deletedMessageId": "m1"})"),
       0, "", ""},
      {"a ban", item_json("b1", "userBannedEvent",
                          R"("userBannedDetails": {"bannedUserDetails": {"channelId": "UCxx"}, "banType": "permanent"})"),
       0, "", ""},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything an earlier row left is cleared first, because the checks below index element 0
    // and expect exact sizes. Clearing youtube_users also matters for the map count: each row must
    // create the author's map anew.
    triggers.fired.clear();
    runtime.maps().clear(youtube_users);
    runtime.lists().clear(live_chat);
    runtime.maps().clear(youtube_connection);
    account();
    // Counted only after account() has run, so the maps and lists that belong to the account are
    // in the baseline and do not look like leftovers of the page.
    const std::size_t maps_before = runtime.maps().count();
    const std::size_t lists_before = runtime.lists().count();

    answer("youtube get chat", 200, page_json({c.item}));

    // The event as JSON text read back: truth values as 1 and 0.
    if (!triggers.fired.empty()) triggers.fired[0].event = normal(triggers.fired[0].event);
    // Type 0 marks the kinds that are read but fire nothing: gifted memberships, a received gift,
    // a deletion and a ban. They also have an empty entry, so the recent chat must stay empty for
    // them.
    if (c.trigger_type == 0) {
      EXPECT_TRUE(triggers.fired.empty());
    } else {
      // An ASSERT, since the lines after it read fired[0] and would go out of bounds if nothing
      // had fired.
      ASSERT_EQ(triggers.fired.size(), 1u);
      EXPECT_EQ(triggers.fired[0].type, c.trigger_type);
      EXPECT_EQ(triggers.fired[0].event, normal(c.event));
      // The event is handed over without a channel id of its own; the account's chat is named only
      // inside trigger_data.
      EXPECT_FALSE(triggers.fired[0].channel_id_given);
    }
    if (c.entry.empty()) {
      EXPECT_EQ(runtime.lists().size(live_chat), 0u);
    } else {
      ASSERT_EQ(runtime.lists().size(live_chat), 1u);
      EXPECT_EQ(json(chat_entry(0)), normal(c.entry));
      // The colour's stored type is checked apart from its value: it must be a 64-bit integer, not
      // a real number.
      EXPECT_TRUE(field(chat_entry(0), "col").is_int64());
    }
    // Every kind records its author, whatever it fires.
    EXPECT_EQ(field(youtube_users, "Ann.UCab01").is_number(), true);
    // The reply must use up the demand that it answers; one left here would stay in the table
    // after its request is over.
    EXPECT_EQ(runtime.maps().size(http_demands), 0u);
    // A plain message adds two maps, its entry and the map under "Ann" in youtube_users. A ban
    // adds one, because it has no entry but its author is still recorded. Any further map is a
    // piece of the decoded page.
    const std::size_t new_maps = (c.entry.empty() ? 0 : 1) + 1;  // the entry and the author's map
    EXPECT_EQ(runtime.maps().count(), maps_before + new_maps) << "the decoded page was left behind";
    // The page's items array decodes to a list, which must be gone again. The recent chat itself
    // adds none, as it was there before the baseline.
    EXPECT_EQ(runtime.lists().count(), lists_before);
    EXPECT_TRUE(alerts.texts.empty());
  }
}

// Triggers must fire in page order, 18, 22, 18, even with a different kind in the middle. The
// recent chat holds the same three the other way round, because each new entry goes to the front:
// "one" ends at index 2.
TEST_F(YouTubeChatKinds, ItemsFireInThePagesOrder) {
  account();
  answer("youtube get chat", 200,
         page_json({item_json("m1", "textMessageEvent", R"("displayMessage": "one")"),
                    item_json("n1", "newSponsorEvent", R"("newSponsorDetails": {"memberLevelName": "Gold"})"),
                    item_json("m2", "textMessageEvent", R"("displayMessage": "two")")}));
  ASSERT_EQ(triggers.fired.size(), 3u);
  EXPECT_EQ(triggers.fired[0].type, 18);
  EXPECT_EQ(triggers.fired[1].type, 22);
  EXPECT_EQ(triggers.fired[2].type, 18);
  // Newest first in the recent chat.
  EXPECT_EQ(field(chat_entry(0), "message").string(), "Ann: two");
  EXPECT_EQ(field(chat_entry(2), "message").string(), "Ann: one");
}

// The mark in youtube_message_sent is what a successful "youtube send message" reply leaves
// behind. When the chat page later brings that id back, the message is shown but fires no trigger,
// so a posted message cannot set off the program's own chat triggers.
TEST_F(YouTubeChatKinds, AMessageTheProgramPostedShowsButFiresNothingOnce) {
  account();
  runtime.maps().set(youtube_message_sent, "own1", 1);
  answer("youtube get chat", 200, page_json({item_json("own1", "textMessageEvent", R"("displayMessage": "from a button")")}));
  EXPECT_TRUE(triggers.fired.empty());
  // The mark is used up by the first match. This keeps the table from growing, and it is why the
  // second page below fires for the same id.
  EXPECT_FALSE(runtime.maps().has(youtube_message_sent, "own1"));
  ASSERT_EQ(runtime.lists().size(live_chat), 1u);
  EXPECT_EQ(field(chat_entry(0), "message").string(), "Ann: from a button");

  // The same id again is someone else's business: it fires.
  answer("youtube get chat", 200, page_json({item_json("own1", "textMessageEvent", R"("displayMessage": "again")")}));
  // The list was still empty after the first page, so this one event comes from the second.
  EXPECT_EQ(triggers.fired.size(), 1u);
}

// Values of the wrong type are turned into something harmless instead of being passed on. An
// object as the message becomes empty text, an object or array as a role becomes false, the number
// 42 becomes the name "42", and an object as liveChatId becomes null. The absent addresses become
// empty text, and the one real true, isChatSponsor, is kept.
TEST_F(YouTubeChatKinds, ViewersTextStaysTextWhateverThePageHoldsInItsPlace) {
  account();
  // An object where the text and the roles belong, and a number for a name.
  answer("youtube get chat", 200,
         page_json({R"({"id": "x1", "snippet": {"type": "textMessageEvent", "liveChatId": {"a": 1},
                        "displayMessage": {"path": "../../etc/passwd"}},
                       "authorDetails": {"displayName": 42, "channelId": "UCzz", "isChatOwner": {"x": 1},
                        "isChatModerator": [1], "isChatSponsor": true}})"}));
  ASSERT_EQ(triggers.fired.size(), 1u);
  EXPECT_EQ(normal(triggers.fired[0].event),
            normal(R"({"trigger_data": {"message": "", "is_broadcaster": false, "is_moderator": false,
                       "is_member": true, "is_verified": false, "display_name": "42", "user_id": "UCzz",
                       "channel_url": "", "picture_url": "", "chat_id": null},
                       "message": "", "broadcaster": false, "moderator": false, "sponsor": true, "verified": false})"));
  // The two leading spaces mark a member who is not a moderator; a member who is both gets four.
  // Nothing follows the colon because the message was not text.
  EXPECT_EQ(field(chat_entry(0), "message").string(), "  42: ");
}

// Five broken items on one page: a bare number, one without an author, one without a snippet, and
// a Super Chat and a Super Sticker without their details. Each must be passed over without
// stopping the items after it.
TEST_F(YouTubeChatKinds, ItemsWithoutTheirPartsAreSkipped) {
  account();
  answer("youtube get chat", 200,
         page_json({R"(7)", R"({"id": "x1", "snippet": {"type": "textMessageEvent", "displayMessage": "no author"}})",
                    R"({"id": "x2", "authorDetails": {"displayName": "Bo", "channelId": "UCbo"}})",
                    R"({"id": "x3", "snippet": {"type": "superChatEvent"}, "authorDetails": {"displayName": "Cy", "channelId": "UCcy"}})",
                    R"({"id": "x4", "snippet": {"type": "superStickerEvent"}, "authorDetails": {"displayName": "Cy", "channelId": "UCcy"}})"}));
  EXPECT_TRUE(triggers.fired.empty());
  EXPECT_EQ(runtime.lists().size(live_chat), 0u);
  // An author without a snippet is still recorded.
  EXPECT_TRUE(field(youtube_users, "Bo.UCbo").is_number());
  // Cy is recorded although both of Cy's items lack their details, so recording the author does
  // not depend on the item being usable.
  EXPECT_TRUE(field(youtube_users, "Cy.UCcy").is_number());
}

// ---- The recent chat and the authors ----

TEST_F(YouTubeChatKinds, TheThirtyFirstEventReusesTheOldestEntry) {
  account();
  std::vector<std::string> items;
  // Thirty messages, n0 to n29, fill the recent chat exactly. As the newest goes first, n29 is at
  // index 0 and n0 at index 29.
  for (int i = 0; i < 30; ++i)
    items.push_back(item_json("m" + std::to_string(i), "textMessageEvent", R"("displayMessage": "n)" + std::to_string(i) + "\""));
  answer("youtube get chat", 200, page_json(items));
  ASSERT_EQ(runtime.lists().size(live_chat), 30u);
  // The handle is kept so that the map can be recognised after it has moved.
  const rt::Handle oldest = chat_entry(29);
  EXPECT_EQ(field(oldest, "message").string(), "Ann: n0");
  const std::size_t maps_before = runtime.maps().count();

  // The thirty-first event is of another kind, so values left over from the old text message, such
  // as its tier 0 or its false roles, would differ from the expected entry.
  answer("youtube get chat", 200, page_json({item_json("m30", "newSponsorEvent", R"("newSponsorDetails": {"memberLevelName": "G"})")}));
  ASSERT_EQ(runtime.lists().size(live_chat), 30u);
  EXPECT_EQ(chat_entry(0), oldest) << "the oldest entry's map moves to the front";
  EXPECT_EQ(json(chat_entry(0)),
            normal(R"({"youtube_id": "UCchannel0000000000000A", "tier": 4, "name": "Ann", "message": "Ann New Sponsor",
                       "owner": 0, "sponsor": 0, "mod": 0, )" + std::string(kAnnEntry) + "}"))
      << "emptied before it is filled";
  // n0 has given up its place, so every remaining message has moved back by one and n1 is now the
  // oldest.
  EXPECT_EQ(field(chat_entry(29), "message").string(), "Ann: n1");
  // No map is added this time: the entry is reused and "Ann" already has a map in youtube_users.
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

// youtube_users has two levels, display name and then channel id, with the time last seen in
// milliseconds as the value. Display names are not unique, so a single level keyed by name would
// let the second Ann overwrite the first.
TEST_F(YouTubeChatKinds, OneNameUsedByTwoChannelsKeepsBoth) {
  account();
  clock->advance_ms(1500);
  answer("youtube get chat", 200, page_json({item_json("m1", "textMessageEvent", R"("displayMessage": "a")", author_json("Ann", "UCone")),
                                             item_json("m2", "textMessageEvent", R"("displayMessage": "b")", author_json("Ann", "UCtwo"))}));
  EXPECT_EQ(json(runtime.maps().find(youtube_users, "Ann").handle()), normal(R"({"UCone": 1500, "UCtwo": 1500})"));
  // Only UCone writes again, so it moves to 1500 + 500 = 2000 while UCtwo keeps 1500.
  clock->advance_ms(500);
  answer("youtube get chat", 200, page_json({item_json("m3", "textMessageEvent", R"("displayMessage": "c")", author_json("Ann", "UCone"))}));
  EXPECT_EQ(json(runtime.maps().find(youtube_users, "Ann").handle()), normal(R"({"UCone": 2000, "UCtwo": 1500})"));
}

// The colour is 2, 3, 4 and 5 times the first four bytes, added up, modulo 256. An id shorter than
// four bytes repeats its last byte for the missing ones.
TEST_F(YouTubeChatKinds, TheAuthorsColourComesFromTheFirstFourBytesOfTheChannelId) {
  // U, C, a, b are 85, 67, 97, 98: 170 + 201 + 388 + 490 = 1249, and 1249 - 4·256 = 225, the "col"
  // in kAnnEntry. The final "01" plays no part.
  EXPECT_EQ(integrations::youtube::author_colour("UCab01"), 225);
  EXPECT_EQ(integrations::youtube::author_colour("ab"), 90);  // 2·97 + 3·98 + 4·98 + 5·98
  // With one byte, all four weights fall on it: 14·97 = 1358, which leaves 78.
  EXPECT_EQ(integrations::youtube::author_colour("a"), (14 * 97) % 256);
  // An empty id has no last byte to repeat, so it has to be handled before any byte is read.
  EXPECT_EQ(integrations::youtube::author_colour(""), 0);
  // Bytes must count as 0 to 255. Here that gives 14·255 = 3570, which leaves 242; read as signed
  // characters they would be -1 each and the remainder would be negative.
  EXPECT_EQ(integrations::youtube::author_colour("\xff\xff\xff\xff"), (14 * 255) % 256);
}

}  // namespace
}  // namespace youtube_replies_test

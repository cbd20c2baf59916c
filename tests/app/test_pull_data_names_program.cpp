// The pull-data field's menu beside the event sources: each data name it
// offers under a source, spelled as a pick stores it, is a key that the
// source's events carry in their trigger data, as the sources themselves
// write it (the chat parser, the PubSub topics, YouTube's replies, the host
// check and the program's own events).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "integrations/twitch/chat_parser.h"
#include "integrations/twitch/twitch_world.h"
#include "integrations/youtube/youtube_reply_world.h"
#include "model/decks/deck_services.h"
#include "runtime/json/json.h"
#include "test_scheduler_world.h"
#include "ui/menus/menu_list.h"
#include "ui/windows/command_editor/parameters/field_kinds.h"

namespace pull_data_names_test {
namespace {

using Keys = std::set<std::string>;

// The keys of the event's trigger data, with the two the trigger engine
// writes into every event's (the type, and the channel when one is named).
Keys data_keys_of(rt::Runtime& runtime, const std::string& event_json, bool channel_named) {
  Keys keys{"trigger_type"};
  if (channel_named) keys.insert("from_channel_id");
  const rt::Handle event = rt::json::decode(runtime, event_json);
  // A non-fatal check, because ASSERT cannot be used in a function that returns a value. On
  // undecodable text the test fails but still gets the engine's keys back.
  EXPECT_NE(event, rt::kNoHandle) << event_json;
  if (event == rt::kNoHandle) return keys;
  const rt::Value data = runtime.maps().find(event, "trigger_data");
  // Data that is missing or no map adds nothing, and its handle is read only once it is known to
  // be a map.
  if (runtime.maps().is_map(event, "trigger_data"))
    for (const rt::MapStore::Item item : runtime.maps().items(data.handle())) keys.insert(item.key.to_text());
  // The keys were copied out as text above, so the result does not depend on the decoded event,
  // which this function has to destroy itself.
  runtime.maps().destroy(event);
  return keys;
}

// A menu pick as the field stores it.
std::string stored_key(const std::string& name) {
  std::string key = name;
  // "Trigger Type" becomes "trigger_type": spaces turn into underscores, then each letter is
  // lowered. The cast to unsigned char is needed because std::tolower is undefined for negative
  // char values.
  std::replace(key.begin(), key.end(), ' ', '_');
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// Each helper feeds raw input to the real parser or reply handler and adds the keys of the fired
// events to `written`. The sets are unions: a source fed with several kinds of event carries a key
// if at least one of them wrote it. The Twitch helpers build a new world per call, while YouTube
// events go through the fixture's own.
class PullDataNames : public youtube_replies_test::YouTubeReplyWorld {
 protected:
  // What each source's events wrote, by the menu's name of the source.
  std::map<std::string, Keys> written;

  void twitch_events(const std::string& source, twitch_test::TwitchWorld& w) {
    // A failed ASSERT leaves only this helper, and the test runs on. A source that never wrote
    // anything is caught again by the count check in the menu loop.
    ASSERT_FALSE(w.triggers.fired.empty()) << source;
    for (const twitch_test::FiredEvent& fired : w.triggers.fired) {
      // An event fired without a channel has an undefined channel_id, and from_channel_id is then
      // not credited to it.
      const Keys keys = data_keys_of(w.runtime, fired.event, !fired.channel_id.is_undefined());
      written[source].insert(keys.begin(), keys.end());
    }
    w.triggers.fired.clear();
  }
  void pubsub(const std::string& source, const std::string& topic, const std::vector<std::string>& messages) {
    twitch_test::TwitchWorld w;
    // All messages go through one world before the keys are gathered, so the check for fired
    // events covers them together: one message that fires nothing is not noticed if another does.
    for (const std::string& message : messages) w.feed(topic, message);
    twitch_events(source, w);
  }
  void chat(const std::string& source, const std::string& line) {
    twitch_test::TwitchWorld w;
    integrations::twitch::scr_parse_twitchchat(w.services(), line, "tmi.twitch.tv");
    twitch_events(source, w);
  }
  void youtube(const std::string& source, const std::string& type, const std::string& body) {
    // The recorder belongs to the fixture and outlives the call. Without this, events of the
    // source fed before would be credited to this one.
    triggers.fired.clear();
    answer(type, 200, body);
    ASSERT_FALSE(triggers.fired.empty()) << source;
    for (const youtube_replies_test::FiredEvent& fired : triggers.fired) {
      const Keys keys = data_keys_of(runtime, fired.event, fired.channel_id_given);
      written[source].insert(keys.begin(), keys.end());
    }
  }
};

// `snippet` is a bare JSON member, name and value without braces or outer commas, that is spliced
// in after liveChatId. The author is the same in every item, so the type and this member are all
// that differ between the YouTube chat events.
std::string youtube_item(const std::string& type, const std::string& snippet) {
  return R"({"kind": "youtube#liveChatMessage", "id": "m1", "snippet": {"type": ")" + type +
         R"(", "liveChatId": "chat1", )" + snippet +
         R"(}, "authorDetails": {"displayName": "Ann", "channelId": "UCab01",
             "channelUrl": "http://www.youtube.com/channel/UCab01", "profileImageUrl": "https://yt3.ggpht.com/a.jpg",
             "isChatOwner": false, "isChatModerator": true, "isChatSponsor": true, "isVerified": false}})";
}
std::string youtube_page(const std::string& item) {
  return R"({"kind": "youtube#liveChatMessageListResponse", "nextPageToken": "p2", "items": [)" + item + "]}";
}

// The first part fills `written` by feeding events under the menu's exact source names; the last
// part walks the menu and looks each name up there. The check goes one way: a key that events
// carry but the menu does not offer is not reported.
TEST_F(PullDataNames, EveryNameOfASourceIsAKeyThatSourcesEventsCarry) {
  // ---- Twitch chat: messages, raids, community gifts ----
  chat("Twitch Chat",
       "@badges=subscriber/12;color=#FF0000;display-name=Ann;emotes=25:0-4;first-msg=1;room-id=44;user-id=9"
       " :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :Kappa hello");
  chat("Twitch Raid",
       "@display-name=Raider;login=raider;msg-id=raid;msg-param-displayName=Raider;msg-param-viewerCount=12;"
       "room-id=44;user-id=5 :tmi.twitch.tv USERNOTICE #streamer");
  chat("Twitch Community Gift Sub",
       "@display-name=Gifter;login=gifter;msg-id=submysterygift;msg-param-mass-gift-count=5;msg-param-sub-plan=1000;"
       "room-id=44;user-id=88 :tmi.twitch.tv USERNOTICE #streamer");

  // ---- Twitch PubSub topics ----
  pubsub("Twitch Bits", "channel-bits-events-v2.44",
         {R"({"data": {"is_anonymous": false, "user_name": "ann", "user_id": "123", "bits_used": 250,
              "total_bits_used": 1000, "chat_message": "cheer250 go"}})"});
  // One payload serves both contexts and has the recipient fields in either case, so "resub" and
  // "subgift" differ only in the context the parser sees.
  const auto sub = [](const std::string& context) {
    return R"({"context": ")" + context + R"(", "user_name": "gifter", "display_name": "Gifter", "user_id": "9",
               "sub_plan": "1000", "recipient_user_name": "rec", "recipient_display_name": "Rec",
               "recipient_id": "77", "cumulative_months": 5, "sub_message": {"message": "hi"}})";
  };
  pubsub("Twitch Subscriber", "channel-subscribe-events-v1.44", {sub("resub"), sub("subgift")});
  pubsub("Twitch Channel Point", "channel-points-channel-v1.44",
         {R"({"type": "reward-redeemed", "data": {"redemption": {"id": "r1", "channel_id": "44",
              "user": {"id": "9", "login": "ann", "display_name": "Ann"}, "user_input": "hi",
              "reward": {"id": "w1", "title": "Hydrate", "cost": 100, "image": {"url_1x": "https://i/1.png"}}}}})"});
  pubsub("Twitch Follow", "following.44", {R"({"user_id": "123", "display_name": "Ann", "username": "ann"})"});
  pubsub("Twitch Moderation", "chat_moderator_actions.7.44",
         {R"({"type": "moderation_action", "data": {"moderation_action": "timeout", "created_by": "mod",
              "args": ["bob", "600", "spam"]}})"});
  pubsub("Twitch Whispers", "whispers.44",
         {R"({"type": "whisper_received", "data_object": {"body": "hello", "from_id": 555,
              "recipient": {"username": "me", "display_name": "Me", "id": 42, "color": "#FF0000"},
              "tags": {"login": "bob", "display_name": "Bob", "color": "#00FF00",
                       "emotes": [{"id": "25", "start": 0, "end": 4}], "badges": [{"id": "staff", "version": "1"}]}}})"});
  // Ten outcomes, o1 to o10, are joined with a comma before each but the first. The event is
  // resolved with o2 as winner, which has to be one of the ids built here for the winner to be
  // found among them.
  std::string outcomes = "[";
  for (int i = 1; i <= 10; ++i)
    outcomes += (i > 1 ? ", " : "") + std::string(R"({"id": "o)") + std::to_string(i) +
                R"(", "title": "T", "total_points": 10, "total_users": 1})";
  outcomes += "]";
  pubsub("Twitch Prediction", "predictions-channel-v1.44",
         {R"({"type": "event-updated", "data": {"event": {"status": "RESOLVED", "id": "p1", "title": "Win?",
              "prediction_window_seconds": 120, "winning_outcome_id": "o2", "outcomes": )" + outcomes + "}}}"});
  // Five choices, c1 to c5, built the same way, so that the keys come from a poll with that many.
  std::string choices = "[";
  for (int i = 1; i <= 5; ++i)
    choices += (i > 1 ? ", " : "") + std::string(R"({"choice_id": "c)") + std::to_string(i) +
               R"(", "votes": {"total": 1}})";
  choices += "]";
  pubsub("Twitch Poll", "polls.44",
         {R"({"type": "POLL_UPDATE", "data": {"poll": {"poll_id": "p1", "title": "Best?", "duration_seconds": 60,
              "votes": {"total": 5, "base": 1, "bits": 2, "channel_points": 3}, "choices": )" + choices + "}}}"});
  // The payload holds the progress, the user and the ending reason whatever the type, so the type
  // alone decides which of the three hype train sources an event stands for.
  const auto hype = [](const std::string& type) {
    return R"({"type": ")" + type + R"(", "data": {"progress": {"level": {"value": 2, "goal": 1600}, "goal": 1600,
               "value": 300, "total": 2100}, "user": {"id": "9", "login": "cond", "display_name": "Cond"},
               "ending_reason": "COMPLETED"}})";
  };
  // The menu has one entry for these three types, so their keys are pooled: a name passes if one
  // of the three events carries it.
  pubsub("Twitch Hypetrain Start/Progress/Level", "hype-train-events-v1.44",
         {hype("hype-train-start"), hype("hype-train-progression"), hype("hype-train-level-up")});
  pubsub("Twitch Hypetrain Conductor", "hype-train-events-v1.44", {hype("hype-train-conductor-update")});
  pubsub("Twitch Hypetrain End", "hype-train-events-v1.44", {hype("hype-train-end")});

  // ---- The host check, when no raid of the same name came first ----
  {
    scheduler_test::World host;
    // The name goes on the check list and a notice for it, with the count 12, is queued for time
    // 1000. Draining the timers at 1000 makes it due, and exactly one event must come out.
    host.runtime.maps().set(host.twitch.host_check_list(), "Ann", 1);
    host.timers.scr_add_priority_queue(app::TimerAction::HostNotice, 1000, "Ann", 12);
    host.drain_at(1000);
    ASSERT_EQ(host.triggers.fired().size(), 1u);
    // This recorder writes the engine's keys in itself.
    const Keys keys = data_keys_of(host.runtime, host.triggers.fired()[0].event_json, false);
    written["Twitch Host"].insert(keys.begin(), keys.end());
  }

  // ---- YouTube ----
  account();
  youtube("YouTube Chat", "youtube get chat",
          youtube_page(youtube_item("textMessageEvent", R"("displayMessage": "hi")")));
  // This source covers two message types, a new member and a milestone. Both calls add to the same
  // set, since the month and the comment are fed only with the milestone.
  youtube("YouTube Sponsor/Member", "youtube get chat",
          youtube_page(youtube_item("newSponsorEvent", R"("newSponsorDetails": {"memberLevelName": "Gold"})")));
  youtube("YouTube Sponsor/Member", "youtube get chat",
          youtube_page(youtube_item("memberMilestoneChatEvent",
                                    R"("memberMilestoneChatDetails": {"memberLevelName": "Gold", "memberMonth": 12,
                                        "userComment": "a year"})")));
  // The amounts are in millionths of the currency unit, sent as text: "5000000" is the $5.00 of
  // the display string.
  youtube("YouTube Super Chat", "youtube get chat",
          youtube_page(youtube_item("superChatEvent",
                                    R"("superChatDetails": {"amountMicros": "5000000", "currency": "USD",
                                        "amountDisplayString": "$5.00", "userComment": "gg", "tier": 2})")));
  youtube("YouTube Sticker", "youtube get chat",
          youtube_page(youtube_item("superStickerEvent",
                                    R"("superStickerDetails": {"superStickerMetadata": {"stickerId": "st9",
                                        "altText": "A cat"}, "amountMicros": "2000000", "currency": "USD",
                                        "amountDisplayString": "$2.00", "tier": 1})")));
  // The connection is emptied and set up again with a stored etag "e1". The reply carries "e2", so
  // it stands for a list that has changed since the last look.
  runtime.maps().clear(youtube_connection);
  account(kChannel, R"({"etags": {"get_new_subscribers": "e1"}})");
  youtube("YouTube Subscriber", "youtube new subs",
          R"({"etag": "e2", "items": [{"subscriberSnippet": {"title": "Fan", "channelId": "UC5",
              "thumbnails": {"default": {"url": "https://p/UC5"}}}}]})");

  // ---- The program's own events: the matcher writes the trigger's own
  // name under "type" for the run it starts ----
  {
    scheduler_test::World druvo;
    druvo.run_world.add_button("startup-button");
    druvo.add_trigger(model::TriggerType::System, "startup-button", {{"type", rt::Value("DRUVO Startup")}});
    model::fire_system_trigger(druvo.runtime, druvo.triggers, "Kaltozvirex Startup");
    ASSERT_EQ(druvo.triggers.started().size(), 1u);
    // The run is handed the trigger data itself.
    const Keys keys =
        data_keys_of(druvo.runtime, R"({"trigger_data": )" + druvo.triggers.started()[0].event_json + "}", false);
    written["DRUVO Trigger"].insert(keys.begin(), keys.end());
  }

  const ui::menus::MenuList menu = ui::command_editor::parameters::pull_data_menu();
  // One first-level entry, Trigger Type, and 21 sources. A source added to the menu has to be fed
  // above as well, and this number raised.
  ASSERT_EQ(menu.size(), 22u);
  std::size_t names = 0;
  // Entry 0 is a data name itself and has no source, so the walk starts at 1.
  for (std::size_t i = 1; i < menu.size(); ++i) {
    const std::string& source = menu.entries[i].text;
    SCOPED_TRACE(source);
    ASSERT_TRUE(menu.entries[i].sub);
    // The menu text must match the string given to the helpers letter for letter. The check is
    // fatal because `at` below would throw for a source that is absent.
    ASSERT_EQ(written.count(source), 1u) << "no event of this source was fed";
    const Keys& carried = written.at(source);
    for (const ui::menus::MenuEntry& entry : menu.entries[i].sub->entries) {
      ++names;
      const std::string key = stored_key(entry.text);
      // The host check names no channel (it keeps only the name and the
      // count for the second it waits), so its channel is offered in vain.
      if (source == "Twitch Host" && key == "from_channel_id") {
        // The absence is asserted, not just skipped: should host events begin to carry the
        // channel, this fails and shows that the exception can go.
        EXPECT_EQ(carried.count(key), 0u);
        continue;
      }
      EXPECT_EQ(carried.count(key), 1u) << "offered, never written: " << key;
    }
    // Trigger Type, on the first level, is every source's.
    EXPECT_EQ(carried.count(stored_key(menu.entries[0].text)), 1u);
  }
  // Counts the second-level entries of all sources, the host's channel included, as it is counted
  // before the `continue`. A fixed total keeps the test from passing on submenus that have lost
  // names.
  EXPECT_EQ(names, 163u);
}

}  // namespace
}  // namespace pull_data_names_test

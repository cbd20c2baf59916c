// Trigger matching: an event of a type against the indexed triggers of that
// type, each rule's filters, one run per button, and the event map's end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core_state.h"
#include "engine/triggers/trigger_matching.h"
#include "engine/triggers/trigger_runs.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "engine/run_world.h"
#include "engine/runs/obj_active_button.h"
#include "support/recording_services.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using model::TriggerType;
using Fields = std::vector<std::pair<std::string, rt::Value>>;

// An event map is matched against an index of triggers that each test fills itself, and the
// buttons that would start are recorded instead of run. trigger() adds to the index, event()
// builds the map, and fire() hands both to match_trigger_event, whose callback appends a Start to
// starts. The event is used up by firing, so every fire needs a new one, and starts holds only the
// latest fire. Buttons are expected in the order of their triggers in the index. One later test
// puts the real run engine in the recorder's place to check the same hand-over of maps.
struct Start {
  std::string button_id;
  std::string trigger_data;  // as JSON at the moment of the start
  std::vector<std::string> captures;
  bool wildcard = false;
};

struct Matching : ::testing::Test {
  rt::Runtime runtime;
  // Bound to the runtime declared above it, so the two must keep this order.
  rt::MapStore& maps = runtime.maps();
  model::Decks decks;
  std::vector<Start> starts;

  // The index does not exist in a test that indexed nothing or has just destroyed it, hence the
  // check before freeing it.
  ~Matching() override {
    if (runtime.lists().exists(decks.truckers)) runtime.lists().destroy(decks.truckers);
  }

  void trigger(TriggerType type, const std::string& button_id, const Fields& fields = {}) {
    test_support::index_trigger(runtime, decks, type, button_id, fields);
  }

  // An event map with its filter keys and a nested trigger data map.
  rt::Handle event(const Fields& filters, const Fields& data = {}) {
    const rt::Handle map = maps.create();
    const rt::Handle nested = maps.create();
    for (const auto& [key, value] : filters) maps.set(map, key, value);
    for (const auto& [key, value] : data) maps.set(nested, key, value);
    // add_map makes the event the owner of the nested map, so that freeing the event frees both. A
    // handle stored as a plain number would not do that.
    maps.add_map(map, "trigger_data", nested);
    return map;
  }

  // Fires the event and answers the buttons started, in order.
  std::vector<std::string> fire(TriggerType type, rt::Handle event_map, const rt::Value& channel_id = {}) {
    // Makes starts[0] in a test refer to the latest fire.
    starts.clear();
    engine::match_trigger_event(
        runtime, decks.truckers, type, event_map, channel_id,
        [this](const rt::Value& button_id, rt::Handle data, const rt::Value& wildcard, bool release) {
          EXPECT_FALSE(release);
          // The data is turned into text inside the callback because the event's maps no longer
          // exist once match_trigger_event has returned.
          Start start{button_id.to_text(), rt::json::encode_map(runtime, data), {}, false};
          // -1 stands for no captures. Any other value is the handle of a map that now belongs to
          // the callback, which must destroy it or the map counts in the tests below would not
          // come out even.
          if (wildcard.real() != -1) {
            const rt::Handle map = wildcard.handle();
            start.wildcard = true;
            // The captures lie under the number keys 0, 1 and so on, with their count under
            // "wildcardcount".
            for (int j = 0; j < maps.find(map, "wildcardcount").real(); ++j)
              start.captures.push_back(maps.find(map, static_cast<double>(j)).string());
            maps.destroy(map);  // taken over, as scr_trigger_button does
          }
          starts.push_back(start);
        });
    std::vector<std::string> ids;
    for (const Start& start : starts) ids.push_back(start.button_id);
    return ids;
  }
  // Builds a new event for each call, since firing frees the map and a second fire on the same
  // handle would start nothing.
  std::vector<std::string> fire(TriggerType type, const Fields& filters) { return fire(type, event(filters)); }
};

// ---- Chat roles ----

struct RoleCase {
  const char* name;
  // Every role set here must be held by the sender, except that the broadcaster passes in place of
  // the others. A trigger for the broadcaster alone is not opened by a moderator.
  Fields trigger_roles;
  Fields sender;
  bool fires;
};

TEST_F(Matching, TwitchChatRoleGate) {
  const std::vector<RoleCase> cases = {
      {"no role asked, nobody", {}, {}, true},
      {"broadcaster passes all roles", {{"moderator", true}, {"sub", true}, {"founder", true}, {"vip", true}},
       {{"broadcaster", true}}, true},
      {"broadcaster-only refuses a moderator", {{"broadcaster", true}}, {{"moderator", true}}, false},
      {"broadcaster-only takes the broadcaster", {{"broadcaster", true}}, {{"broadcaster", true}}, true},
      {"moderator and vip both needed", {{"moderator", true}, {"vip", true}}, {{"moderator", true}}, false},
      {"moderator and vip both present", {{"moderator", true}, {"vip", true}}, {{"moderator", true}, {"vip", 1}},
       true},
      {"a missing moderator is no moderator", {{"moderator", true}}, {{"sub", true}}, false},
      {"a false moderator is no moderator", {{"moderator", true}}, {{"moderator", false}}, false},
      {"role flags as numbers and numeric texts", {{"sub", 1}}, {{"sub", "1"}}, true},
      {"a role flag the trigger leaves off", {{"founder", false}}, {}, true},
  };
  for (const RoleCase& c : cases) {
    Fields fields = c.trigger_roles;
    // The star matches any text that is not empty, so with "hello" as the message only the roles
    // decide.
    fields.emplace_back("message", "*");
    trigger(TriggerType::TwitchChat, "b", fields);
    Fields filters = c.sender;
    filters.emplace_back("message", "hello");
    EXPECT_EQ(fire(TriggerType::TwitchChat, filters).size(), c.fires ? 1u : 0u) << c.name;
    runtime.lists().destroy(decks.truckers);
    // Dropping the index and its handle leaves the next case with its own trigger alone. Without
    // this, the first case's trigger, which asks for no role, would match in all the later ones.
    decks.truckers = rt::kNoHandle;
  }
}

TEST_F(Matching, YouTubeChatRoleGateUsesItsOwnRoles) {
  trigger(TriggerType::YouTubeChat, "members", {{"sponsor", true}, {"message", "!perk"}});
  trigger(TriggerType::YouTubeChat, "verified", {{"verified", true}, {"message", "!perk"}});
  // The sender holds neither role, so nothing starts, however the case of the text is compared.
  EXPECT_THAT(fire(TriggerType::YouTubeChat, {{"message", "!PERK"}}), IsEmpty());
  EXPECT_THAT(fire(TriggerType::YouTubeChat, {{"message", "!perk"}, {"sponsor", true}}), ElementsAre("members"));
  // The broadcaster has neither flag and passes both triggers, as in Twitch chat.
  EXPECT_THAT(fire(TriggerType::YouTubeChat, {{"message", "!perk"}, {"broadcaster", true}}),
              ElementsAre("members", "verified"));
}

// ---- One run per button, captures of the first matching trigger ----

TEST_F(Matching, EachButtonOnceWithTheFirstMatchingTriggersCaptures) {
  trigger(TriggerType::TwitchChat, "a", {{"message", "!so *"}});
  trigger(TriggerType::TwitchChat, "b", {{"message", "nothing"}});
  // Matches "!so Bob" too and would capture the whole line. Since a's first trigger has already
  // matched, this one neither starts a second run nor replaces the capture "Bob".
  trigger(TriggerType::TwitchChat, "a", {{"message", "*"}});
  // Because b's first trigger never matches here, the search goes on to this one. It refuses "!so
  // Bob" and accepts "!SO Bob" for its case, which puts b between a and c.
  trigger(TriggerType::TwitchChat, "b", {{"message", "!SO *"}, {"case_sensitive", true}});
  trigger(TriggerType::TwitchChat, "c", {{"message", "!so *"}});
  EXPECT_THAT(fire(TriggerType::TwitchChat, {{"message", "!so Bob"}}), ElementsAre("a", "c"));
  EXPECT_THAT(starts[0].captures, ElementsAre("Bob"));
  EXPECT_THAT(fire(TriggerType::TwitchChat, {{"message", "!SO Bob"}}), ElementsAre("a", "b", "c"));
}

// ---- Subscriptions, gifts and amounts ----

TEST_F(Matching, SubscriptionTiersKindsCommunityAndMonths) {
  // Tier and kind are separate conditions and both must hold. Tier 8 is the one that "prime"
  // accepts and "tier1" does not; subtype 1 goes with normalsub and 2 with subgift.
  trigger(TriggerType::TwitchSub, "prime", {{"prime", true}, {"normalsub", true}});
  trigger(TriggerType::TwitchSub, "tier1", {{"tier1", 1}, {"normalsub", 1}, {"subgift", 1}});
  // With both ends at 12 only month 12 passes; the checks with 11 and 13 below show that the range
  // is closed on both sides.
  trigger(TriggerType::TwitchSub, "year", {{"tier1", true}, {"normalsub", true}, {"monthrange", true},
                                           {"monthmin", 12}, {"monthmax", 12}});
  trigger(TriggerType::TwitchSub, "community", {{"tier1", true}, {"subgift", true}, {"allowcommunity", true}});
  EXPECT_THAT(fire(TriggerType::TwitchSub, {{"tier", 8}, {"subtype", 1}, {"month", 3}}), ElementsAre("prime"));
  EXPECT_THAT(fire(TriggerType::TwitchSub, {{"tier", 1}, {"subtype", 1}, {"month", 12}}), ElementsAre("tier1", "year"));
  EXPECT_THAT(fire(TriggerType::TwitchSub, {{"tier", 1}, {"subtype", 1}, {"month", 11}}), ElementsAre("tier1"));
  EXPECT_THAT(fire(TriggerType::TwitchSub, {{"tier", 1}, {"subtype", 1}, {"month", 13}}), ElementsAre("tier1"));
  // "tier1" accepts gifts, but a community gift also needs allowcommunity, so only "community"
  // starts. Without the flag on the event, both do.
  EXPECT_THAT(fire(TriggerType::TwitchSub, {{"tier", 1}, {"subtype", 2}, {"communitygift", true}}),
              ElementsAre("community"));
  EXPECT_THAT(fire(TriggerType::TwitchSub, {{"tier", 1}, {"subtype", 2}}), ElementsAre("tier1", "community"));
  // No trigger has a kind for subtype 4, so the matching tier alone is not enough.
  EXPECT_THAT(fire(TriggerType::TwitchSub, {{"tier", 1}, {"subtype", 4}}), IsEmpty());
  // Keys missing or not numbers count as no bits; nothing fails.
  EXPECT_THAT(fire(TriggerType::TwitchSub, {{"tier", "gold"}}), IsEmpty());
}

TEST_F(Matching, AmountRangesIncludeBothEndsAndMissingEndsAreOpen) {
  trigger(TriggerType::TwitchBits, "10-100", {{"minimum", 10}, {"maximum", 100}});
  trigger(TriggerType::TwitchBits, "50+", {{"minimum", 50}});
  // With neither end given, every amount passes, even the 9 that both other triggers refuse.
  trigger(TriggerType::TwitchBits, "any");
  EXPECT_THAT(fire(TriggerType::TwitchBits, {{"amount", 10}}), ElementsAre("10-100", "any"));
  EXPECT_THAT(fire(TriggerType::TwitchBits, {{"amount", 100}}), ElementsAre("10-100", "50+", "any"));
  EXPECT_THAT(fire(TriggerType::TwitchBits, {{"amount", 1e9}}), ElementsAre("50+", "any"));
  EXPECT_THAT(fire(TriggerType::TwitchBits, {{"amount", 9}}), ElementsAre("any"));
  // An amount that arrives as numeric text is compared as the number 99, inside 10 to 100 and
  // above 50.
  EXPECT_THAT(fire(TriggerType::TwitchBits, {{"amount", "99"}}), ElementsAre("10-100", "50+", "any"));
}

TEST_F(Matching, CommunityGiftTiersWithoutPrimeAndAmount) {
  // Both conditions count: tier 2 with an amount of 5 starts it, while 4 falls just below the
  // minimum.
  trigger(TriggerType::TwitchCommunityGift, "t2", {{"tier2", true}, {"minimum", 5}});
  trigger(TriggerType::TwitchCommunityGift, "prime", {{"prime", true}});
  EXPECT_THAT(fire(TriggerType::TwitchCommunityGift, {{"tier", 2}, {"amount", 5}}), ElementsAre("t2"));
  EXPECT_THAT(fire(TriggerType::TwitchCommunityGift, {{"tier", 2}, {"amount", 4}}), IsEmpty());
  // The amount would do and "prime" is set, but tier 8, which starts a prime trigger for a
  // subscription, matches nothing for a community gift.
  EXPECT_THAT(fire(TriggerType::TwitchCommunityGift, {{"tier", 8}, {"amount", 5}}), IsEmpty());
}

// ---- Rewards, OBS, whispers, extensions ----

TEST_F(Matching, RedemptionsMatchTheRewardAndOptionallyTheInput) {
  trigger(TriggerType::TwitchRedeem, "plain", {{"redeemname", "hydrate*"}});
  // Only with requireinput is the viewer's text compared as well; "plain" starts whatever the
  // message says.
  trigger(TriggerType::TwitchRedeem, "input", {{"redeemname", "Song Request"}, {"requireinput", true},
                                              {"message", "play *"}});
  EXPECT_THAT(fire(TriggerType::TwitchRedeem, {{"redeemname", "HYDRATE NOW"}, {"message", "x"}}),
              ElementsAre("plain"));
  // The star in "hydrate*" has matched " NOW", yet no captures are handed over: they come from the
  // input text, not from the reward's name.
  EXPECT_FALSE(starts[0].wildcard);
  EXPECT_THAT(fire(TriggerType::TwitchRedeem, {{"redeemname", "song request"}, {"message", "Play Toto"}}),
              ElementsAre("input"));
  EXPECT_THAT(starts[0].captures, ElementsAre("Toto"));
  // The reward fits but the input does not, and the trigger needs both.
  EXPECT_THAT(fire(TriggerType::TwitchRedeem, {{"redeemname", "Song Request"}, {"message", "stop"}}), IsEmpty());
  // A reward name with a star may not capture an empty text.
  EXPECT_THAT(fire(TriggerType::TwitchRedeem, {{"redeemname", "hydrate"}}), IsEmpty());
}

TEST_F(Matching, ObsConnectionNameOrAnyAndExactEventName) {
  // "Any" in exactly this spelling stands for every connection. "any" is an ordinary name, so
  // "lower-any" starts only for a connection called that.
  trigger(TriggerType::Obs, "any", {{"obs", "Any"}, {"updatetype", "SceneChanged"}});
  trigger(TriggerType::Obs, "studio", {{"obs", "Studio"}, {"updatetype", "SceneChanged"}});
  trigger(TriggerType::Obs, "lower-any", {{"obs", "any"}, {"updatetype", "SceneChanged"}});
  EXPECT_THAT(fire(TriggerType::Obs, {{"obs", "Studio"}, {"updatetype", "SceneChanged"}}), ElementsAre("any", "studio"));
  EXPECT_THAT(fire(TriggerType::Obs, {{"obs", "any"}, {"updatetype", "SceneChanged"}}), ElementsAre("any", "lower-any"));
  // The event name must agree in case too, unlike the message and reward patterns.
  EXPECT_THAT(fire(TriggerType::Obs, {{"obs", "Studio"}, {"updatetype", "scenechanged"}}), IsEmpty());
  // Without a connection name in the event, only "Any" can match.
  EXPECT_THAT(fire(TriggerType::Obs, {{"updatetype", "SceneChanged"}}), ElementsAre("any"));
}

TEST_F(Matching, WhispersBySentOrReceived) {
  trigger(TriggerType::TwitchWhispers, "sent", {{"sent_message", true}, {"message", "*"}});
  trigger(TriggerType::TwitchWhispers, "received", {{"sent_message", false}, {"message", "*"}});
  EXPECT_THAT(fire(TriggerType::TwitchWhispers, {{"sent", false}, {"message", "hi"}}), ElementsAre("received"));
  EXPECT_THAT(fire(TriggerType::TwitchWhispers, {{"sent", 1}, {"message", "hi"}}), ElementsAre("sent"));
  // A missing "sent" is not read as false: even "received", which asks for false, stays silent.
  EXPECT_THAT(fire(TriggerType::TwitchWhispers, {{"message", "hi"}}), IsEmpty());
}

TEST_F(Matching, ExtensionTriggerNameAgainstThePattern) {
  trigger(TriggerType::Extension, "ext", {{"message", "clip_*"}});
  // The pattern is kept under "message" in the trigger but compared with the event's "trigger"
  // key, ignoring case.
  EXPECT_THAT(fire(TriggerType::Extension, {{"trigger", "CLIP_saved"}}), ElementsAre("ext"));
  EXPECT_THAT(starts[0].captures, ElementsAre("saved"));
  // The star has to capture at least one character, so a name that ends where the star begins is
  // refused.
  EXPECT_THAT(fire(TriggerType::Extension, {{"trigger", "clip_"}}), IsEmpty());
  EXPECT_THAT(fire(TriggerType::Extension, Fields{}), IsEmpty());
}

// ---- Event names ----

TEST_F(Matching, SystemEventsThroughTheNameTableEachRunSeeingItsOwnName) {
  // The stored name is first looked up in the name table and the result is then compared with the
  // event's name. The lookup needs the exact spelling and the comparison ignores case. That is why
  // "shouting" matches without a table entry, while "wrong-case-key" is not translated and matches
  // nothing.
  trigger(TriggerType::System, "current", {{"type", "DRUVO Startup"}});
  trigger(TriggerType::System, "former", {{"type", "kaltozvirex Startup"}});
  trigger(TriggerType::System, "shouting", {{"type", "KALTOZVIREX STARTUP"}});
  trigger(TriggerType::System, "wrong-case-key", {{"type", "druvo startup"}});
  trigger(TriggerType::System, "reset", {{"type", "DRUVO Reset"}});
  EXPECT_THAT(fire(TriggerType::System, {{"type", "Kaltozvirex Startup"}}),
              ElementsAre("current", "former", "shouting"));
  // The event carried no type in its trigger data. Each run gets the name as its own trigger
  // spells it, so one event shows three different texts here.
  EXPECT_THAT(starts[0].trigger_data, ::testing::HasSubstr(R"("type": "DRUVO Startup")"));
  EXPECT_THAT(starts[1].trigger_data, ::testing::HasSubstr(R"("type": "kaltozvirex Startup")"));
  EXPECT_THAT(starts[2].trigger_data, ::testing::HasSubstr(R"("type": "KALTOZVIREX STARTUP")"));
}

TEST_F(Matching, OtherEventNamesIgnoreCase) {
  trigger(TriggerType::TwitchPoll, "poll", {{"type", "Poll Ended"}});
  // The table can lead to a name with quite different words, so comparing the stored name directly
  // would not find this event.
  trigger(TriggerType::System, "bridge", {{"type", "DRUVO Bridge Connected"}});
  EXPECT_THAT(fire(TriggerType::TwitchPoll, {{"type", "poll ended"}}), ElementsAre("poll"));
  EXPECT_THAT(fire(TriggerType::System, {{"type", "Tuvimpanel/Zentrovaxil Connected"}}), ElementsAre("bridge"));
  EXPECT_THAT(fire(TriggerType::TwitchPoll, Fields{}), IsEmpty());
}

// ---- The event map and its trigger data ----

TEST_F(Matching, StampsTypeAndChannelAndFreesTheEvent) {
  trigger(TriggerType::TwitchFollower, "f");
  const std::size_t before = maps.count();
  const rt::Handle e = event({}, {{"user_name", "ann"}});
  // Read before firing, because the event that leads to this handle is gone afterwards.
  const rt::Handle data = maps.find(e, "trigger_data").handle();
  EXPECT_THAT(fire(TriggerType::TwitchFollower, e, "12345"), ElementsAre("f"));
  // The type and the channel are added behind the data that came with the event, and the channel
  // text "12345" arrives as a number. When no channel is passed, as in the tests below, the key is
  // left out.
  EXPECT_EQ(starts[0].trigger_data, R"({ "user_name": "ann", "trigger_type": 6.0, "from_channel_id": 12345.0 })");
  EXPECT_FALSE(maps.exists(e));
  EXPECT_FALSE(maps.exists(data));
  // The count was taken before the event was made, so equality means that neither the event, its
  // nested map nor a map made during matching is left over.
  EXPECT_EQ(maps.count(), before);
}

TEST_F(Matching, TypesWithoutARuleStartNothingAndStillFreeTheEvent) {
  for (int type : {7, 8, 23, 24, 25, 29, 30, -1, 1000}) {
    // Gives the index an entry, so that nothing starting is due to the type and not to an empty
    // index. 7 is the place of "hotkey" in the type names: even a type with an indexed trigger
    // starts nothing when matching has no rule for it.
    trigger(TriggerType::Hotkey, "hotkey");
    const std::size_t before = maps.count();
    const rt::Handle e = event({});
    EXPECT_THAT(fire(static_cast<TriggerType>(type), e), IsEmpty()) << type;
    EXPECT_FALSE(maps.exists(e)) << type;
    EXPECT_EQ(maps.count(), before) << type;
  }
}

TEST_F(Matching, AnEventWithoutNestedTriggerDataGetsItsOwn) {
  trigger(TriggerType::TwitchFollower, "f");
  const rt::Handle foreign = maps.create();
  const rt::Handle e = maps.create();
  // Stored as a plain number, which makes it look like nested data without being owned. Writing
  // the type and channel into it would change a map that belongs to someone else.
  maps.set(e, "trigger_data", static_cast<double>(foreign));  // a map the event does not own
  EXPECT_THAT(fire(TriggerType::TwitchFollower, e), ElementsAre("f"));
  EXPECT_EQ(starts[0].trigger_data, R"({ "trigger_type": 6.0 })");
  // The foreign map still exists and is still empty, so the test has to free it itself.
  EXPECT_EQ(maps.size(foreign), 0u);
  maps.destroy(foreign);
  EXPECT_THAT(fire(TriggerType::TwitchFollower, maps.create()), ElementsAre("f"));
}

TEST_F(Matching, NoIndexOrAGoneEventStartsNothing) {
  EXPECT_THAT(fire(TriggerType::TwitchFollower, event({})), IsEmpty());
  // From here on the index exists, so the second check depends on the destroyed event alone.
  trigger(TriggerType::TwitchFollower, "f");
  const rt::Handle gone = maps.create();
  maps.destroy(gone);
  EXPECT_THAT(fire(TriggerType::TwitchFollower, gone), IsEmpty());
}

TEST_F(Matching, TheRunEngineStartsMatchesAndLeavesNoWildcardMapBehind) {
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  trigger(TriggerType::TwitchChat, "shout", {{"message", "!so *"}});
  engine_test::RecordingAlerts alerts;
  core::CoreState core;
  test_support::RunWorld world(runtime, alerts, core);
  world.decks.truckers = decks.truckers;  // the index stays the fixture's
  world.add_button("shout", R"({"persistent": false, "command_list": [{"pos": 0, "cmd": 137, "ms": 0, "b0": "1000"}]})");
  engine::TriggerRuns runs(world.services());
  // Taken after the world, its button and the index are set up, so the difference at the end
  // covers only what the event and its run created.
  const std::size_t before = maps.count();
  runs.scr_trigger_system(TriggerType::TwitchChat, event({{"message", "!so Ann"}}, {{"user_name", "bob"}}), "42");
  ASSERT_EQ(runtime.instances().count<engine::ObjActiveButton>(), 1u);
  runtime.instances().each<engine::ObjActiveButton>([&](engine::ObjActiveButton& run) {
    EXPECT_EQ(run.button_id(), rt::Value("shout"));
    EXPECT_EQ(rt::json::encode_map(runtime, run.trigger_data()),
              R"({ "user_name": "bob", "trigger_type": 0.0, "from_channel_id": 42.0 })");
    // The captures stay in a map held by the run, where the recorder above destroyed its map at
    // once. The first capture has the key 0.
    EXPECT_EQ(maps.find(run.state.wildcard, 0), rt::Value("Ann"));
  });
  // Its event data, captures and variables go with the run.
  runs.end_all_runs();
  EXPECT_EQ(maps.count(), before);
  // Takes the shared handle back while world still exists, which leaves freeing the index to the
  // fixture's destructor.
  world.decks.truckers = rt::kNoHandle;
}

TEST(SystemTriggerNames, StoredNamesMapExactlyToFiredNames) {
  EXPECT_EQ(engine::fired_event_name("DRUVO Deck Reload"), "kaltozvirex Deck Reload");
  EXPECT_EQ(engine::fired_event_name("DRUVO Bridge Disconnected"), "Tuvimpanel/Zentrovaxil Disconnected");
  // The name is looked up as a whole and not by its prefix, so a name without an entry comes back
  // unchanged.
  EXPECT_EQ(engine::fired_event_name("DRUVO crash"), "DRUVO crash");
  EXPECT_EQ(engine::fired_event_name("OBS Connected"), "OBS Connected");
}

}  // namespace

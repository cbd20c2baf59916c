// The rules a row keeps its record to, and the menus built from what the
// program holds: subscription kinds and tiers, gift tiers, the reward menu
// from the loaded reward lists, the key menu from the key table.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/key_names.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/windows/trigger_editor/trigger_menus.h"
#include "ui/windows/trigger_editor/trigger_rules.h"

namespace {

namespace te = ui::trigger_editor;

// The flags in the order tier1 tier2 tier3 prime normalsub subgift anonsubgift, as 0/1.
std::string flags_of(rt::Runtime& runtime, rt::Handle record) {
  // Each key gives '1' for a truthy value and '0' otherwise, so a number and a boolean look alike
  // here; the JSON texts of the next test check the stored form.
  std::string out;
  for (const char* key : {"tier1", "tier2", "tier3", "prime", "normalsub", "subgift", "anonsubgift"})
    out += runtime.maps().find(record, key).truthy() ? '1' : '0';
  return out;
}

// The rules build on one another, so their order shows in the results. In "0001000" Prime has no
// Normal Sub and is cleared first; that leaves no tier, so Tier 1 is set, and no kind, so Normal
// Sub is set, giving "1000100". Were the missing kind filled in first, Prime would find its Normal
// Sub and stay, giving "0001100".
TEST(TriggerRowRules, SubscriptionsKeepAKindATierAndPrimeOnlyWithNormalSub) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"1000100", "1000100"},  // the defaults
      {"0000100", "1000100"},  // no tier: Tier 1
      {"0001000", "1000100"},  // Prime without Normal Sub goes; then no tier, no kind
      {"0001100", "0001100"},  // Prime alone with Normal Sub is a tier
      {"0101010", "0100010"},  // Prime cleared for a gift-only trigger
      {"1110000", "1110100"},  // no kind: Normal Sub
      {"0000001", "1000001"},
  };
  rt::Runtime runtime;
  // Same order as in flags_of: before[i] is written under keys[i], and the result is compared with
  // the text flags_of makes, so a key moved in one list alone would shift the columns.
  const char* keys[] = {"tier1", "tier2", "tier3", "prime", "normalsub", "subgift", "anonsubgift"};
  for (const auto& c : cases) {
    const rt::Handle record = runtime.maps().create();
    runtime.maps().set(record, "trg", 1);
    for (int i = 0; i < 7; ++i) runtime.maps().set(record, keys[i], rt::Value::boolean(c.before[i] == '1'));
    te::apply_row_rules(runtime, record);
    EXPECT_EQ(flags_of(runtime, record), c.after) << c.before;
    runtime.maps().destroy(record);
  }
}

TEST(TriggerRowRules, AnOldRecordOfItsTypeAloneLeavesWithBooleansAndTheDefaultsOfTheRules) {
  rt::Runtime runtime;
  const rt::Handle sub = rt::json::decode(runtime, R"({"trg": 1})");
  te::apply_row_rules(runtime, sub);
  EXPECT_EQ(rt::json::encode_map(runtime, sub),
            R"({ "trg": 1.0, "tier1": true, "tier2": false, "tier3": false, "prime": false, "normalsub": true, )"
            R"("subgift": false, "anonsubgift": false, "allowcommunity": false, "monthrange": false })");
  // The tiers given as 0 come back as false, and since neither is on, Tier 1 is switched on. No
  // kind, Prime or community key is added for this type.
  const rt::Handle gift = rt::json::decode(runtime, R"({"trg": 2, "tier1": 0, "tier2": 0})");
  te::apply_row_rules(runtime, gift);
  EXPECT_EQ(rt::json::encode_map(runtime, gift),
            R"({ "trg": 2.0, "tier1": true, "tier2": false, "tier3": false })");
}

TEST(TriggerMenus, RewardsAreSortedByBytesDirectlyForOneAccountAndUnderLoginsForMore) {
  rt::Runtime runtime;
  // Makes one account's JSON from titles split at commas. An empty text skips the loop and leaves
  // an empty data list, which is not the same as an account with no channel_points at all.
  const auto account = [](const char* login, const char* titles) {
    std::string rewards;
    for (const char* t = titles; *t;) {
      const char* end = t;
      while (*end && *end != ',') ++end;
      if (!rewards.empty()) rewards += ",";
      rewards += R"({"title": ")" + std::string(t, end) + "\"}";
      t = *end ? end + 1 : end;
    }
    return std::string(R"({"login": ")") + login + R"(", "channel_points": {"data": [)" + rewards + "]}}";
  };
  // Writes each row as its text, then the row count of its submenu in brackets, then "-" if it is
  // neither an item nor a submenu. "Empty- " is therefore a lone row of that last sort.
  const auto texts = [](const ui::menus::MenuList& list) {
    std::string out;
    for (const auto& entry : list.entries) {
      out += entry.text;
      if (entry.sub) out += "[" + std::to_string(entry.sub->size()) + "]";
      out += entry.kind() == ui::menus::RowKind::Item ? "" : entry.kind() == ui::menus::RowKind::SubMenu ? "" : "-";
      out += " ";
    }
    return out;
  };
  const rt::Handle none = rt::json::decode(runtime, R"({"1": {"login": "quiet"}})");
  EXPECT_EQ(texts(te::reward_menu(runtime, none)), "Empty- ");
  const rt::Handle one = rt::json::decode(runtime, "{\"1\": " + account("ann", "apple,Zebra,Banana") + "}");
  const ui::menus::MenuList titles = te::reward_menu(runtime, one);
  // Byte order puts capitals before small letters: B is 66, Z is 90, a is 97.
  EXPECT_EQ(texts(titles), "Banana Zebra apple ");
  // Banana was loaded third but comes first here with code 1, so the code fits the place in the
  // sorted menu counted from one, not the loaded order.
  EXPECT_EQ(std::get<double>(titles.entries[0].code), 1);
  // Bob's empty reward list still gets a submenu, with no rows, while account 3 has no
  // channel_points and gets none.
  const rt::Handle two = rt::json::decode(
      runtime, "{\"1\": " + account("ann", "b,a") + ", \"2\": " + account("bob", "") + ", \"3\": {\"login\": \"x\"}}");
  EXPECT_EQ(texts(te::reward_menu(runtime, two)), "ann[2] bob[0] ");
}

// A kind is a position counted from zero: 16 is the last of the 17 moderation kinds, so 17 is
// already unknown. Fractions, text, negative and huge numbers are unknown too; 1.5 is not cut down
// to 1, and text that equals a name is not matched.
TEST(TriggerMenus, EventKindsAreNamedByPositionAndUnknownPastTheirList) {
  using model::TriggerType;
  const struct {
    TriggerType type;
    rt::Value kind;
    const char* name;
  } cases[] = {
      {TriggerType::TwitchModeration, rt::Value(0), "ban"},
      {TriggerType::TwitchModeration, rt::Value(2), "timeout"},
      {TriggerType::TwitchModeration, rt::Value(16), "slow mode off"},
      {TriggerType::TwitchModeration, rt::Value(17), "unknown"},
      {TriggerType::TwitchPrediction, rt::Value(0), "Created"},
      {TriggerType::TwitchPoll, rt::Value(2), "Ended"},
      {TriggerType::TwitchHypeTrain, rt::Value(4), "Ended"},
      {TriggerType::TwitchHypeTrain, rt::Value(0), "Approaching"},
      {TriggerType::TwitchHypeTrain, rt::Value(-1), "unknown"},
      {TriggerType::TwitchPoll, rt::Value(1.5), "unknown"},
      {TriggerType::TwitchPoll, rt::Value("Ended"), "unknown"},
      {TriggerType::TwitchPoll, rt::Value(1e300), "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(te::event_kind_name(c.type, c.kind), c.name) << c.kind.to_text();
  EXPECT_EQ(te::event_kind_menu(TriggerType::TwitchModeration).size(), 17u);
  EXPECT_EQ(te::event_kind_menu(TriggerType::TwitchPrediction).size(), 5u);
  EXPECT_EQ(te::event_kind_menu(TriggerType::TwitchPoll).size(), 4u);
  EXPECT_EQ(te::event_kind_menu(TriggerType::TwitchHypeTrain).size(), 7u);
}

TEST(TriggerMenus, TheObsEventMenuOffersBothProtocolsAndAnswersWithTheNameToStore) {
  const ui::menus::MenuList menu = te::obs_event_menu();
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu.entries[0].text, "OBSws5");
  EXPECT_EQ(menu.entries[1].text, "OBSws4.9");
  ASSERT_TRUE(menu.entries[0].sub && menu.entries[1].sub);
  EXPECT_EQ(menu.entries[0].sub->size(), 61u);  // 10 headings, 51 events
  EXPECT_EQ(menu.entries[1].sub->size(), 75u);  // 13 headings, 62 events
  // Tells a missing row ("none") from a row whose code is no string ("no name"), so a failed check
  // shows which it was.
  const auto code_of = [](const ui::menus::MenuList& list, const std::string& text) -> std::string {
    for (const auto& entry : list.entries)
      if (entry.text == text) {
        const std::string* name = std::get_if<std::string>(&entry.code);
        return name ? *name : "no name";
      }
    return "none";
  };
  EXPECT_EQ(code_of(*menu.entries[0].sub, "Current Program Scene Changed"), "CurrentProgramSceneChanged");
  // The stored name is not simply the label without its spaces: the label has "Cam", the name
  // "cam".
  EXPECT_EQ(code_of(*menu.entries[0].sub, "Virtual Cam State Changed"), "VirtualcamStateChanged");
  EXPECT_EQ(code_of(*menu.entries[1].sub, "Virtual Cam Started"), "VirtualCamStarted");
  EXPECT_EQ(code_of(*menu.entries[1].sub, "Broadcast Custom Message"), "none");
  EXPECT_EQ(menu.entries[0].sub->entries[0].kind(), ui::menus::RowKind::Label);
}

TEST(TriggerMenus, TheKeyMenuHasTheTablesCategoriesWithTheirKeys) {
  rt::Runtime runtime;
  engine::KeyNames tables;
  engine::scr_keyboard_list(runtime, tables);
  const ui::menus::MenuList menu = te::key_menu(runtime, tables.keypress_list);
  ASSERT_EQ(menu.size(), 14u);
  EXPECT_EQ(menu.entries[3].text, "Letter");
  ASSERT_TRUE(menu.entries[3].sub);
  EXPECT_EQ(menu.entries[3].sub->entries[0].text, "A");
  EXPECT_EQ(std::get<double>(menu.entries[3].sub->entries[0].code), 65);
  EXPECT_EQ(te::key_name(runtime, tables.keyboard_buttons, rt::Value(116)), "F5");
  // A code with no name and a value that is text both give an empty name; "A" is not looked up as
  // a letter.
  EXPECT_EQ(te::key_name(runtime, tables.keyboard_buttons, rt::Value(0)), "");
  EXPECT_EQ(te::key_name(runtime, tables.keyboard_buttons, rt::Value("A")), "");
}

}  // namespace

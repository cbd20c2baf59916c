// The trigger records the editor makes: every type's keys and first
// values, its row's band, the lookup of a stored `trg`, and the hotkey
// modifiers as the hotkey check compares them.
#include <gtest/gtest.h>

#include <string>

#include "model/decks/trigger_records.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace {

struct RecordCase {
  double trg;
  const char* name;
  double band;
  const char* record;  // the new record as JSON, keys in their order
};

// A fresh Repeat Interval starts at its shortest, one millisecond.
constexpr RecordCase kRecords[] = {
    {0, "Twitch Chat", 84,
     R"({ "trg": 0.0, "message": "*", "case_sensitive": false, "allow_empty_wildcard": false, "broadcaster": false, )"
     R"("vip": false, "sub": false, "founder": false, "moderator": false })"},
    {1, "Twitch Subscription", 88,
     R"({ "trg": 1.0, "tier1": true, "tier2": false, "tier3": false, "prime": false, "subgift": false, )"
     R"("anonsubgift": false, "allowcommunity": false, "normalsub": true, "monthrange": false, "monthmin": 1.0, )"
     R"("monthmax": 2.0 })"},
    {2, "Twitch Community Gift Subs", 78,
     R"({ "trg": 2.0, "tier1": true, "tier2": false, "tier3": false, "minimum": 1.0, "maximum": 5.0 })"},
    {3, "Twitch Channel Points", 85,
     R"({ "trg": 3.0, "redeemname": "", "requireinput": false, "message": "*", "allow_empty_wildcard": false, )"
     R"("case_sensitive": false })"},
    {4, "Twitch Raid", 45, R"({ "trg": 4.0, "minimum": 1.0, "maximum": 100.0 })"},
    {5, "Twitch Bits", 45, R"({ "trg": 5.0, "minimum": 1.0, "maximum": 100.0 })"},
    {6, "Twitch New Follower", 41, R"({ "trg": 6.0 })"},
    {7, "Hotkey", 41, R"({ "trg": 7.0, "key": 0.0, "ctrl": false, "alt": false, "shift": false })"},
    {8, "Repeat Interval", 41, R"({ "trg": 8.0, "timer": 1.0 })"},
    {9, "OBS Trigger", 71, R"({ "trg": 9.0, "updatetype": "", "turntorealm": false, "obs": "Any" })"},
    {10, "DRUVO Trigger", 41, R"({ "trg": 10.0, "type": "" })"},
    {11, "Twitch Moderation", 41, R"({ "trg": 11.0, "type": 0.0 })"},
    {12, "Extension Trigger", 63,
     R"({ "trg": 12.0, "message": "*", "allow_empty_wildcard": false, "case_sensitive": false })"},
    {13, "Twitch Whispers", 63,
     R"({ "trg": 13.0, "message": "*", "allow_empty_wildcard": false, "case_sensitive": false, )"
     R"("sent_message": false })"},
    {14, "Twitch Host", 45, R"({ "trg": 14.0, "minimum": 1.0, "maximum": 100.0 })"},
    {15, "Twitch Prediction", 41, R"({ "trg": 15.0, "type": 0.0 })"},
    {16, "Twitch Poll", 41, R"({ "trg": 16.0, "type": 0.0 })"},
    {17, "Twitch Hype Train", 41, R"({ "trg": 17.0, "type": 0.0 })"},
    {18, "YouTube Chat", 84,
     R"({ "trg": 18.0, "message": "*", "case_sensitive": false, "allow_empty_wildcard": false, "broadcaster": false, )"
     R"("sponsor": false, "verified": false, "moderator": false })"},
    {19, "YouTube Subscriber", 41, R"({ "trg": 19.0 })"},
    {20, "YouTube Super Chat", 65, R"({ "trg": 20.0, "minimum": 10000.0, "maximum": 1000000.0 })"},
    {21, "YouTube Super Sticker", 65, R"({ "trg": 21.0, "minimum": 10000.0, "maximum": 1000000.0 })"},
    {22, "YouTube Members", 65, R"({ "trg": 22.0, "minimum": 1.0, "maximum": 100.0 })"},
};

TEST(TriggerRecords, EveryTypeStartsWithItsKeysAndItsBand) {
  static_assert(std::size(kRecords) == model::kEditorTriggerTypes);
  rt::Runtime runtime;
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.name);
    const model::TriggerRecordType* type = model::trigger_record_type(rt::Value(c.trg));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(model::id_of(type->type), static_cast<int>(c.trg));
    EXPECT_EQ(type->name, c.name);
    EXPECT_EQ(type->band_height, c.band);
    const rt::Handle record = model::new_trigger_record(runtime, c.trg);
    EXPECT_EQ(rt::json::encode_map(runtime, record), c.record);
    runtime.maps().destroy(record);
  }
}

TEST(TriggerRecords, AStoredTypeIsFoundOnlyForTheEditorsIds) {
  const struct {
    rt::Value trg;
    int id;  // -1: no type
  } cases[] = {
      {rt::Value(0), 0},         {rt::Value(22.000001), 22}, {rt::Value(6.99999999), 7}, {rt::Value(23), -1},
      {rt::Value(-1), -1},       {rt::Value(7.5), -1},       {rt::Value("7"), -1},       {rt::Value(), -1},
      {rt::Value(1e300), -1},    {rt::Value::boolean(1), 1},
  };
  for (const auto& c : cases) {
    const model::TriggerRecordType* type = model::trigger_record_type(c.trg);
    EXPECT_EQ(type ? model::id_of(type->type) : -1, c.id) << c.trg.to_text();
  }
  // A number of no type makes a record of `trg` alone.
  rt::Runtime runtime;
  const rt::Handle record = model::new_trigger_record(runtime, 40);
  EXPECT_EQ(rt::json::encode_map(runtime, record), R"({ "trg": 40.0 })");
}

TEST(TriggerRecords, ExtrakeysAddCtrlOneAltTwoShiftFour) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  const struct {
    rt::Value ctrl, alt, shift;
    int extrakeys;
  } cases[] = {
      {rt::Value::boolean(0), rt::Value::boolean(0), rt::Value::boolean(0), 0},
      {rt::Value::boolean(1), rt::Value::boolean(0), rt::Value::boolean(1), 5},
      {rt::Value::boolean(1), rt::Value::boolean(1), rt::Value::boolean(1), 7},
      {rt::Value(0), rt::Value(1), rt::Value(0), 2},
      // A missing modifier is not held.
      {rt::Value(), rt::Value(), rt::Value(1), 4},
  };
  for (const auto& c : cases) {
    const rt::Handle record = maps.create();
    if (!c.ctrl.is_undefined()) maps.set(record, "ctrl", c.ctrl);
    if (!c.alt.is_undefined()) maps.set(record, "alt", c.alt);
    if (!c.shift.is_undefined()) maps.set(record, "shift", c.shift);
    EXPECT_EQ(model::hotkey_extrakeys(runtime, record), c.extrakeys);
    maps.destroy(record);
  }
}

}  // namespace

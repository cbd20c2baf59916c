#include "model/decks/trigger_records.h"

#include <cmath>

#include "model/decks/trigger_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

namespace {

namespace k = trigger_keys;
using Kind = TriggerDefault::Kind;

constexpr TriggerDefault flag(std::string_view key, bool on) { return {key, Kind::Flag, on ? 1.0 : 0.0, {}}; }
constexpr TriggerDefault number(std::string_view key, double value) { return {key, Kind::Number, value, {}}; }
constexpr TriggerDefault text(std::string_view key, std::string_view value) { return {key, Kind::Text, 0, value}; }

constexpr TriggerDefault kChat[] = {text(k::message, "*"),         flag(k::case_sensitive, false),
                                    flag(k::allow_empty_wildcard, false), flag(k::broadcaster, false),
                                    flag(k::vip, false),           flag(k::sub, false),
                                    flag(k::founder, false),       flag(k::moderator, false)};
constexpr TriggerDefault kSubscription[] = {
    flag(k::tier1, true),           flag(k::tier2, false),       flag(k::tier3, false),
    flag(k::prime, false),          flag(k::subgift, false),     flag(k::anonsubgift, false),
    flag(k::allowcommunity, false), flag(k::normalsub, true),    flag(k::monthrange, false),
    number(k::monthmin, 1),         number(k::monthmax, 2)};
constexpr TriggerDefault kCommunityGift[] = {flag(k::tier1, true), flag(k::tier2, false), flag(k::tier3, false),
                                             number(k::minimum, 1), number(k::maximum, 5)};
constexpr TriggerDefault kRedemption[] = {text(k::redeemname, ""), flag(k::requireinput, false), text(k::message, "*"),
                                          flag(k::allow_empty_wildcard, false), flag(k::case_sensitive, false)};
constexpr TriggerDefault kHundred[] = {number(k::minimum, 1), number(k::maximum, 100)};
constexpr TriggerDefault kHotkey[] = {number(k::key, 0), flag(k::ctrl, false), flag(k::alt, false),
                                      flag(k::shift, false)};
constexpr TriggerDefault kInterval[] = {number(k::timer, 1)};
constexpr TriggerDefault kObs[] = {text(k::updatetype, ""), flag(k::turntorealm, false), text(k::obs, "Any")};
constexpr TriggerDefault kSystem[] = {text(k::type, "")};
constexpr TriggerDefault kEventKind[] = {number(k::type, 0)};
constexpr TriggerDefault kPattern[] = {text(k::message, "*"), flag(k::allow_empty_wildcard, false),
                                       flag(k::case_sensitive, false)};
constexpr TriggerDefault kWhisper[] = {text(k::message, "*"), flag(k::allow_empty_wildcard, false),
                                       flag(k::case_sensitive, false), flag(k::sent_message, false)};
constexpr TriggerDefault kYouTubeChat[] = {text(k::message, "*"),          flag(k::case_sensitive, false),
                                           flag(k::allow_empty_wildcard, false), flag(k::broadcaster, false),
                                           flag(k::sponsor, false),        flag(k::verified, false),
                                           flag(k::moderator, false)};
// Micro units of the currency: 10,000 a cent.
constexpr TriggerDefault kPaid[] = {number(k::minimum, 10000), number(k::maximum, 1000000)};

using T = TriggerType;
const std::array<TriggerRecordType, kEditorTriggerTypes> kTypes = {{
    {T::TwitchChat, "Twitch Chat", 84, kChat},
    {T::TwitchSub, "Twitch Subscription", 88, kSubscription},
    {T::TwitchCommunityGift, "Twitch Community Gift Subs", 78, kCommunityGift},
    {T::TwitchRedeem, "Twitch Channel Points", 85, kRedemption},
    {T::TwitchRaid, "Twitch Raid", 45, kHundred},
    {T::TwitchBits, "Twitch Bits", 45, kHundred},
    {T::TwitchFollower, "Twitch New Follower", 41, {}},
    {T::Hotkey, "Hotkey", 41, kHotkey},
    {T::RepeatInterval, "Repeat Interval", 41, kInterval},
    {T::Obs, "OBS Trigger", 71, kObs},
    {T::System, "DRUVO Trigger", 41, kSystem},
    {T::TwitchModeration, "Twitch Moderation", 41, kEventKind},
    {T::Extension, "Extension Trigger", 63, kPattern},
    {T::TwitchWhispers, "Twitch Whispers", 63, kWhisper},
    {T::TwitchHost, "Twitch Host", 45, kHundred},
    {T::TwitchPrediction, "Twitch Prediction", 41, kEventKind},
    {T::TwitchPoll, "Twitch Poll", 41, kEventKind},
    {T::TwitchHypeTrain, "Twitch Hype Train", 41, kEventKind},
    {T::YouTubeChat, "YouTube Chat", 84, kYouTubeChat},
    {T::YouTubeSubscriber, "YouTube Subscriber", 41, {}},
    {T::YouTubeSuperChat, "YouTube Super Chat", 65, kPaid},
    {T::YouTubeSuperSticker, "YouTube Super Sticker", 65, kPaid},
    {T::YouTubeMember, "YouTube Members", 65, kHundred},
}};

constexpr double kTolerance = 0.00001;

bool flag_value(rt::Runtime& runtime, rt::Handle record, const char* key) {
  const rt::Value value = runtime.maps().find(record, key);
  return value.is_number() ? value.real() > 0.5 : value.truthy();
}

}  // namespace

const std::array<TriggerRecordType, kEditorTriggerTypes>& trigger_record_types() { return kTypes; }

const TriggerRecordType* trigger_record_type(const rt::Value& trg) {
  if (!trg.is_number()) return nullptr;
  const double id = std::round(trg.real());
  if (std::abs(trg.real() - id) >= kTolerance || id < 0 || id >= kEditorTriggerTypes) return nullptr;
  return &kTypes[static_cast<std::size_t>(id)];
}

rt::Handle new_trigger_record(rt::Runtime& runtime, double trg) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle record = maps.create();
  maps.set(record, trigger_keys::trg, trg);
  const TriggerRecordType* type = trigger_record_type(rt::Value(trg));
  if (!type) return record;
  for (const TriggerDefault& entry : type->defaults) {
    const std::string key(entry.key);
    switch (entry.kind) {
      case Kind::Flag: maps.set(record, key, rt::Value::boolean(entry.number > 0.5)); break;
      case Kind::Number: maps.set(record, key, entry.number); break;
      case Kind::Text: maps.set(record, key, std::string(entry.text)); break;
    }
  }
  return record;
}

int hotkey_extrakeys(rt::Runtime& runtime, rt::Handle record) {
  return (flag_value(runtime, record, trigger_keys::ctrl) ? 1 : 0) +
         (flag_value(runtime, record, trigger_keys::alt) ? 2 : 0) +
         (flag_value(runtime, record, trigger_keys::shift) ? 4 : 0);
}

}  // namespace model

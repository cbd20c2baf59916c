/*
 * Finds the triggers that an event fires and starts their buttons. match_trigger_event picks the
 * trigger list for the event's type, and one EventMatcher reads the event map once and is then
 * asked about the triggers in list order. The type decides the Rule, and the Rule decides both the
 * keys read from a trigger and the test applied, so keys_of_rule and EventMatcher::matches have to
 * change together. A button starts at most once per event, and the event map is destroyed at the
 * end.
 */
#include "engine/triggers/trigger_matching.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/numbers.h"
#include "engine/triggers/wildcard.h"
#include "model/decks/trigger_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace engine {

namespace {

using model::TriggerType;

// Numbers this close count as equal, as everywhere in the program.
constexpr double kEpsilon = 0.00001;

// ---- Reading values ----

// A number, a boolean (0 or 1) or a text that is wholly a number.
std::optional<double> number_of(const rt::Value& value) {
  if (value.is_number()) return value.real();
  if (!value.is_string()) return std::nullopt;
  // The trimmed text has to be used up to its last character: " 12 " gives 12, while "12abc" and a
  // blank text give nothing.
  const std::string_view text = rt::text::trim(value.string());
  if (text.empty()) return std::nullopt;
  const rt::text::NumberPrefix number = rt::text::read_number(text);
  if (number.length != text.size()) return std::nullopt;
  return number.value;
}

// Missing values are neither below nor above anything, so a range test with
// one never fails.
bool below(const rt::Value& a, const rt::Value& b) {
  const std::optional<double> x = number_of(a), y = number_of(b);
  // The gap must be larger than kEpsilon, so 5 is not below 5.000001. Both sides must be numbers
  // before they are compared.
  return x && y && *x < *y - kEpsilon;
}
bool above(const rt::Value& a, const rt::Value& b) { return below(b, a); }

bool flag(const rt::Value& value) { return value.truthy(); }

// A role flag as a number; a missing role is false, so that it can never
// open a trigger that asks for the role.
double role(const rt::Value& value) { return number_of(value).value_or(0.0); }

std::int64_t bits(double value) {
  // Converting NaN or a value outside the 64-bit range to an integer is undefined in C++, so these
  // become 0, a mask that shares no bit with any other. Fractions are cut off: 3.9 gives 3.
  if (!std::isfinite(value) || std::abs(value) >= 9.2e18) return 0;
  return static_cast<std::int64_t>(value);
}

// The text of a value: texts as they are, numbers in their text form;
// nothing for a missing key or a container.
std::optional<std::string> text_of(const rt::Value& value) {
  if (value.is_string()) return value.string();
  if (value.is_number()) return value.to_text();
  return std::nullopt;
}

// The same as a view: texts in place, numbers through `scratch`.
std::optional<std::string_view> text_view(const rt::Value& value, std::string& scratch) {
  if (value.is_string()) return std::string_view(value.string());
  if (!value.is_number()) return std::nullopt;
  // For a number the view points into scratch and holds only until scratch is written again. The
  // matcher has a single scratch_, so a view must be finished with before the next one is taken.
  scratch = value.to_text();
  return std::string_view(scratch);
}

// Equal by kind and content; numbers and booleans compared as numbers.
bool same_value(const rt::Value& a, const rt::Value& b) {
  if (a.is_number() && b.is_number()) return std::abs(a.real() - b.real()) <= kEpsilon;
  return a == b;
}

// Two missing values count as equal, a missing value never equals a text, and two numbers do not
// match here even when they are the same.
bool same_text(const rt::Value& a, const rt::Value& b) {
  if (a.is_string() && b.is_string()) return a.string() == b.string();
  return a.is_undefined() && b.is_undefined();
}

// ---- The keys ----

enum Key : std::size_t {
  // These values index both kTriggerKeys and the matcher's t_, so a new key goes at the same place
  // in the enum and in the name table, and kKeyCount stays last. A name left out of the table
  // would still compile: the names after it would shift and the last one would be empty.
  kBroadcaster,
  kModerator,
  kSub,
  kFounder,
  kVip,
  kSponsor,
  kVerified,
  kMessage,
  kCaseSensitive,
  kAllowEmptyWildcard,
  kAllowCommunity,
  kTier1,
  kTier2,
  kTier3,
  kPrime,
  kNormalSub,
  kSubGift,
  kAnonSubGift,
  kMonthRange,
  kMonthMin,
  kMonthMax,
  kMinimum,
  kMaximum,
  kRedeemName,
  kRequireInput,
  kObs,
  kUpdateType,
  kType,
  kSentMessage,
  kKeyCount
};

// The names of the keys above, in their order.
constexpr std::array<std::string_view, kKeyCount> kTriggerKeys = {
    model::trigger_keys::broadcaster,
    model::trigger_keys::moderator,
    model::trigger_keys::sub,
    model::trigger_keys::founder,
    model::trigger_keys::vip,
    model::trigger_keys::sponsor,
    model::trigger_keys::verified,
    model::trigger_keys::message,
    model::trigger_keys::case_sensitive,
    model::trigger_keys::allow_empty_wildcard,
    model::trigger_keys::allowcommunity,
    model::trigger_keys::tier1,
    model::trigger_keys::tier2,
    model::trigger_keys::tier3,
    model::trigger_keys::prime,
    model::trigger_keys::normalsub,
    model::trigger_keys::subgift,
    model::trigger_keys::anonsubgift,
    model::trigger_keys::monthrange,
    model::trigger_keys::monthmin,
    model::trigger_keys::monthmax,
    model::trigger_keys::minimum,
    model::trigger_keys::maximum,
    model::trigger_keys::redeemname,
    model::trigger_keys::requireinput,
    model::trigger_keys::obs,
    model::trigger_keys::updatetype,
    model::trigger_keys::type,
    model::trigger_keys::sent_message};

// The rule each trigger type is matched by.
enum class Rule { None, TwitchChat, YouTubeChat, Subscription, CommunityGift, Redemption, Amount, Every, Obs, EventName,
                  Extension, Whisper };

// Types whose triggers are tested alike share one rule; raids and bits, for example, both just
// compare an amount with a range. Any number without a case of its own ends in the default and
// gets no rule.
Rule rule_of(int type) {
  switch (static_cast<TriggerType>(type)) {
    case TriggerType::TwitchChat:
      return Rule::TwitchChat;
    case TriggerType::YouTubeChat:
      return Rule::YouTubeChat;
    case TriggerType::TwitchSub:
      return Rule::Subscription;
    case TriggerType::TwitchCommunityGift:
      return Rule::CommunityGift;
    case TriggerType::TwitchRedeem:
      return Rule::Redemption;
    case TriggerType::TwitchRaid:
    case TriggerType::TwitchBits:
    case TriggerType::TwitchHost:
    case TriggerType::YouTubeSuperChat:
    case TriggerType::YouTubeSuperSticker:
    case TriggerType::YouTubeMember:
      return Rule::Amount;
    case TriggerType::TwitchFollower:
    case TriggerType::YouTubeSubscriber:
      return Rule::Every;
    case TriggerType::Obs:
      return Rule::Obs;
    case TriggerType::System:
    case TriggerType::TwitchModeration:
    case TriggerType::TwitchPrediction:
    case TriggerType::TwitchPoll:
    case TriggerType::TwitchHypeTrain:
      return Rule::EventName;
    case TriggerType::Extension:
      return Rule::Extension;
    case TriggerType::TwitchWhispers:
      return Rule::Whisper;
    default:
      return Rule::None;  // started directly, never by matching
  }
}

// The trigger keys each rule reads.
std::vector<Key> keys_of_rule(Rule rule) {
  // A rule sees just the keys listed for it. If a test in the matcher reads a key that is not in
  // its rule's list, it finds the default value there, whatever the trigger holds.
  const std::vector<Key> pattern = {kMessage, kCaseSensitive, kAllowEmptyWildcard};
  auto with_pattern = [&](std::vector<Key> keys) {
    keys.insert(keys.end(), pattern.begin(), pattern.end());
    return keys;
  };
  switch (rule) {
    case Rule::TwitchChat:
      return with_pattern({kBroadcaster, kModerator, kSub, kFounder, kVip});
    case Rule::YouTubeChat:
      return with_pattern({kBroadcaster, kModerator, kSponsor, kVerified});
    case Rule::Subscription:
      return {kAllowCommunity, kTier1, kTier2, kTier3, kPrime, kNormalSub, kSubGift, kAnonSubGift, kMonthRange,
              kMonthMin, kMonthMax};
    case Rule::CommunityGift:
      return {kTier1, kTier2, kTier3, kMinimum, kMaximum};
    case Rule::Redemption:
      return with_pattern({kRedeemName, kRequireInput});
    case Rule::Amount:
      return {kMinimum, kMaximum};
    case Rule::Obs:
      return {kObs, kUpdateType};
    case Rule::EventName:
      return {kType};
    case Rule::Extension:
      return pattern;
    case Rule::Whisper:
      return with_pattern({kSentMessage});
    // Both read nothing from the trigger but mean opposite things: Every accepts each trigger,
    // None accepts none. An empty key list therefore does not tell whether a type can match;
    // has_rule does.
    case Rule::Every:
    case Rule::None:
      break;
  }
  return {};
}

// The event's filter values, read once per event.
struct Event {
  // The broadcaster is a plain flag because it decides the role test alone, while the other roles
  // are numbers compared with what the trigger asks.
  bool broadcaster = false;
  double moderator = 0, sub = 0, founder = 0, vip = 0, sponsor = 0, verified = 0;
  // Kept as raw values so that a missing one can still be told from 0 or an empty text when a rule
  // tests it.
  rt::Value communitygift, tier, subtype, month, amount;
  rt::Value obs, updatetype, sent;
  std::optional<std::string> message, redeemname, trigger;
  std::optional<std::string> type_lowered;
};

// One event matched against the triggers of its type.
class EventMatcher {
 public:
  EventMatcher(rt::Runtime& runtime, int type, rt::Handle event_map, rt::Handle trigger_data)
      : runtime_(runtime), maps_(runtime.maps()), rule_(rule_of(type)), trigger_data_(trigger_data) {
    // wanted_, wanted_keys_ and found_ run side by side: index k is the same key as enum value, as
    // name and as value found.
    wanted_ = keys_of_rule(rule_);
    for (Key key : wanted_) wanted_keys_.emplace_back(kTriggerKeys[key]);
    found_.resize(wanted_.size());
    const auto get = [&](std::string_view key) { return maps_.find(event_map, key); };
    event_.broadcaster = flag(get("broadcaster"));
    event_.moderator = role(get("moderator"));
    event_.sub = role(get("sub"));
    event_.founder = role(get("founder"));
    event_.vip = role(get("vip"));
    event_.sponsor = role(get("sponsor"));
    event_.verified = role(get("verified"));
    event_.communitygift = get("communitygift");
    event_.tier = get("tier");
    event_.subtype = get("subtype");
    event_.month = get("month");
    event_.amount = get("amount");
    event_.obs = get("obs");
    event_.updatetype = get("updatetype");
    event_.sent = get("sent");
    event_.message = text_of(get("message"));
    event_.redeemname = text_of(get("redeemname"));
    event_.trigger = text_of(get("trigger"));
    if (const std::optional<std::string> type_name = text_of(get("type")))
      event_.type_lowered = rt::text::lower(*type_name);
    // The texts are prepared once here and reused for each trigger of the event. One that the
    // event lacks stays empty, and the tests that need it then fail.
    if (event_.message) message_.emplace(*event_.message);
    if (event_.trigger) trigger_name_.emplace(*event_.trigger);
    if (event_.redeemname) redeem_name_.emplace(*event_.redeemname);
  }

  // Whether the trigger matches; on a match `wildcard` is the wildcard map
  // for the run (a handle) or -1.
  bool matches(rt::Handle trigger, rt::Value& wildcard) {
    // Only the keys this type's rule reads.
    maps_.find_each(trigger, wanted_keys_, found_);
    // Moves each value to the slot of its key, so the rules can read t_ by name. Slots of keys
    // outside the rule keep their default value.
    for (std::size_t k = 0; k < wanted_.size(); ++k) t_[wanted_[k]] = std::move(found_[k]);
    // Reset for each trigger, since only a fitting pattern in pattern_fits writes it; rules
    // without a pattern leave it at -1.
    wildcard = rt::Value(-1);
    switch (rule_) {
      case Rule::TwitchChat:
        // Roles come before the pattern, so no wildcard map is created for somebody who may not
        // use the trigger.
        return roles_pass({{kModerator, event_.moderator},
                           {kSub, event_.sub},
                           {kFounder, event_.founder},
                           {kVip, event_.vip}}) &&
               pattern_fits(message_, event_.message, wildcard);
      case Rule::YouTubeChat:
        return roles_pass({{kModerator, event_.moderator}, {kSponsor, event_.sponsor}, {kVerified, event_.verified}}) &&
               pattern_fits(message_, event_.message, wildcard);
      case Rule::Subscription:
        return subscription_fits();
      case Rule::CommunityGift:
        // The event's tier is itself a bit, 1, 2 or 4, and must be one of those the trigger has
        // switched on; the amount is tested after that.
        return (tier_mask(false) & bits(number_of(event_.tier).value_or(0))) != 0 && in_range(event_.amount);
      case Rule::Redemption:
        return redemption_fits(wildcard);
      case Rule::Amount:
        return in_range(event_.amount);
      case Rule::Every:
        return true;
      case Rule::Obs:
        // "Any" must be spelled exactly so, and it also accepts an event that names no connection.
        // The update type has to agree in either case.
        return (same_text(t_[kObs], event_.obs) || (t_[kObs].is_string() && t_[kObs].string() == "Any")) &&
               same_text(t_[kUpdateType], event_.updatetype);
      case Rule::EventName:
        return event_name_fits();
      case Rule::Extension:
        return pattern_fits(trigger_name_, event_.trigger, wildcard);
      case Rule::Whisper:
        return sent_fits() && pattern_fits(message_, event_.message, wildcard);
      case Rule::None:
        break;
    }
    return false;
  }

  bool has_rule() const { return rule_ != Rule::None; }

 private:
  // The broadcaster passes every role test; anybody else needs each role
  // the trigger asks for.
  bool roles_pass(std::initializer_list<std::pair<Key, double>> roles) const {
    // The order matters: the broadcaster passes even a trigger reserved for the broadcaster, and
    // the next line then turns everybody else away from it.
    if (event_.broadcaster) return true;
    if (flag(t_[kBroadcaster])) return false;
    // A trigger value of 1 against an event value of 0 fails, as 0 is less than 0.99999; a trigger
    // value of 0 lets everyone through. With moderator and VIP both asked for, having one of them
    // is not enough.
    for (const auto& [key, from_event] : roles)
      if (from_event < role(t_[key]) - kEpsilon) return false;
    return true;
  }

  // The trigger's pattern against the prepared event text; a missing text
  // or pattern fits nothing.
  bool pattern_fits(const std::optional<WildcardText>& text, const std::optional<std::string>& raw,
                    rt::Value& wildcard) {
    const std::optional<std::string_view> pattern = text_view(t_[kMessage], scratch_);
    // raw is dereferenced below without a test of its own, so callers must pass the very string
    // that text was prepared from: when text is there, so is raw.
    if (!text || !pattern) return false;
    comparer_.compare(*text, *pattern, flag(t_[kCaseSensitive]), flag(t_[kAllowEmptyWildcard]), fit_);
    if (!fit_.success) return false;
    // The map is created only after the fit succeeded, one for each fitting trigger, and its
    // handle is passed on as a number.
    wildcard = rt::Value(static_cast<double>(make_wildcard_map(runtime_, *raw, fit_)));
    return true;
  }

  std::int64_t tier_mask(bool with_prime) const {
    // Each tier has its own bit. Tiers 1 and 3 switched on give 1 + 4 = 5, so an event tier of 4
    // shares a bit with it (5 & 4 = 4) and an event tier of 2 does not (5 & 2 = 0).
    double mask = role(t_[kTier1]) + role(t_[kTier2]) * 2 + role(t_[kTier3]) * 4;
    if (with_prime) mask += role(t_[kPrime]) * 8;
    return bits(mask);
  }

  // Both ends belong to the range. A limit the trigger does not hold leaves that side open: with a
  // minimum of 5 and no maximum, 5 and 500 both pass.
  bool in_range(const rt::Value& amount) const { return !below(amount, t_[kMinimum]) && !above(amount, t_[kMaximum]); }

  bool subscription_fits() const {
    // Subscriptions that come out of a community gift are left out unless the trigger allows them.
    if (flag(event_.communitygift) && !flag(t_[kAllowCommunity])) return false;
    if ((tier_mask(true) & bits(number_of(event_.tier).value_or(0))) == 0) return false;
    // The kinds are bits too: normal 1, gift 2, anonymous gift 4. A trigger for normal and
    // anonymous gifts has 5, so an event subtype of 2 is turned away. A missing subtype counts as
    // 0 and fits none.
    const std::int64_t kinds = bits(role(t_[kNormalSub]) + role(t_[kSubGift]) * 2 + role(t_[kAnonSubGift]) * 4);
    if ((bits(number_of(event_.subtype).value_or(0)) & kinds) == 0) return false;
    // The month limits count only while the range is switched on; otherwise stored limits are
    // ignored.
    if (flag(t_[kMonthRange]) && (below(event_.month, t_[kMonthMin]) || above(event_.month, t_[kMonthMax])))
      return false;
    return true;
  }

  bool redemption_fits(rt::Value& wildcard) {
    const std::optional<std::string_view> reward = text_view(t_[kRedeemName], scratch_);
    if (!redeem_name_ || !reward) return false;
    // Reward names: case ignored, no empty captures, captures not kept.
    comparer_.compare(*redeem_name_, *reward, false, false, fit_);
    if (!fit_.success) return false;
    // Without required input the viewer's message is not looked at and the wildcard stays -1, even
    // when the reward name had captures.
    if (!flag(t_[kRequireInput])) return true;
    // Uses scratch_ and fit_ again, which is possible because the reward name and its fit are no
    // longer needed at this point.
    return pattern_fits(message_, event_.message, wildcard);
  }

  bool event_name_fits() {
    const std::optional<std::string_view> name = text_view(t_[kType], scratch_);
    if (!name || !event_.type_lowered) return false;
    // The trigger's stored name is turned into the name the event carries first, then lowered,
    // because the table in fired_event_name compares case exactly. The comparison itself ignores
    // case.
    if (rt::text::lower(fired_event_name(*name)) != *event_.type_lowered) return false;
    // Each run sees the name its own trigger holds.
    if (maps_.exists(trigger_data_)) maps_.set(trigger_data_, "type", t_[kType]);
    return true;
  }

  bool sent_fits() const {
    const rt::Value& wanted = t_[kSentMessage];
    // If either one is missing, the two fit only when both are.
    if (wanted.is_undefined() || event_.sent.is_undefined()) return wanted.is_undefined() && event_.sent.is_undefined();
    return same_value(wanted, event_.sent);
  }

  rt::Runtime& runtime_;
  rt::MapStore& maps_;
  Rule rule_;
  rt::Handle trigger_data_;
  // Set up in the constructor and fixed for the matcher's life; only the values in found_ and t_
  // change from trigger to trigger.
  std::vector<Key> wanted_;
  std::vector<rt::Value> wanted_keys_, found_;
  std::array<rt::Value, kKeyCount> t_;  // the current trigger's values, by key
  Event event_;
  std::optional<WildcardText> message_, trigger_name_, redeem_name_;
  WildcardComparer comparer_;
  // Result of the latest comparison, overwritten by the next one, so it has to be read before
  // another compare call.
  WildcardFit fit_;
  std::string scratch_;  // a number's text, when a pattern is a number
};

// The id becomes a key in the map of started buttons, so a trigger whose id is missing or of
// another kind is passed over.
bool usable_key(const rt::Value& id) { return id.is_string() || id.is_real() || id.is_int64(); }

}  // namespace

// A name that is not in the table comes back unchanged. In that case the view still points at the
// caller's text and must not outlive it.
std::string_view fired_event_name(std::string_view trigger_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kSystemTriggerNames = {{
      {"DRUVO Startup", "kaltozvirex Startup"},
      {"DRUVO Shutdown", "kaltozvirex Shutdown"},
      {"DRUVO Deck Reload", "kaltozvirex Deck Reload"},
      {"DRUVO Reset", "kaltozvirex Reset"},
      {"DRUVO Crash", "kaltozvirex Crash"},
      {"DRUVO Bridge Connected", "Tuvimpanel/Zentrovaxil Connected"},
      {"DRUVO Bridge Disconnected", "Tuvimpanel/Zentrovaxil Disconnected"},
  }};
  for (const auto& [stored, fired] : kSystemTriggerNames)
    if (stored == trigger_name) return fired;
  return trigger_name;
}

// Takes over event_map: it is destroyed here whether or not a trigger matched, so the caller must
// not use it afterwards. The one early return is for a map that does not exist.
void match_trigger_event(rt::Runtime& runtime, rt::Handle truckers, model::TriggerType type, rt::Handle event_map,
                         const rt::Value& channel_id, const StartButtonRun& start_run) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(event_map)) return;

  rt::Handle data = rt::kNoHandle;
  // An event may bring its own trigger_data; it is then extended in place, so what it already
  // holds reaches the runs as well.
  if (maps.is_map(event_map, "trigger_data")) {
    data = maps.find(event_map, "trigger_data").handle();
  } else {
    // A plain value there may name a map we do not own: never write into it.
    data = maps.create();
    maps.set_map(event_map, "trigger_data", data);
  }
  const int id = model::id_of(type);
  maps.set(data, "trigger_type", id);
  // Without a channel the key is left out rather than set to a number.
  if (!channel_id.is_undefined()) maps.set(data, "from_channel_id", core::scr_real(channel_id));

  rt::Handle triggers = rt::kNoHandle;
  // The outer list is indexed by type id. An id beyond its end, or an element that is no list,
  // leaves triggers at kNoHandle; nothing is started then, but the event map is still cleaned up
  // below.
  if (id >= 0 && lists.exists(truckers) && static_cast<std::size_t>(id) < lists.size(truckers) &&
      lists.is_list(truckers, id))
    triggers = lists.get(truckers, id).handle();

  EventMatcher matcher(runtime, id, event_map, data);
  if (triggers != rt::kNoHandle && matcher.has_rule()) {
    const rt::Handle started = maps.create();
    // Counted once, so triggers appended by a started run are not visited for this event.
    const std::size_t count = lists.size(triggers);
    rt::Value wildcard;
    for (std::size_t i = 0; i < count; ++i) {
      // A started run must not change the index, but nothing is assumed.
      if (!lists.exists(triggers) || i >= lists.size(triggers) || !maps.exists(data)) break;
      const rt::Handle trigger = lists.get(triggers, static_cast<std::ptrdiff_t>(i)).handle();
      if (!maps.exists(trigger)) continue;
      const rt::Value button_id = maps.find(trigger, "button_id");
      // When two triggers of one button both fit, the first in the list wins and its captures go
      // to the run. Testing this before the match also avoids creating a wildcard map that no run
      // would receive.
      if (!usable_key(button_id) || maps.has(started, button_id)) continue;
      if (!matcher.matches(trigger, wildcard)) continue;
      maps.set(started, button_id, 1);
      start_run(button_id, data, wildcard, false);
    }
    // Reached after the early break as well, so the helper map does not outlive the call.
    maps.destroy(started);
  }
  // Tested again because a started run may already have destroyed it.
  if (maps.exists(event_map)) maps.destroy(event_map);
}

}  // namespace engine

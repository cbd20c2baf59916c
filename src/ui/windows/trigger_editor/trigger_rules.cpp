/*
 * Brings a trigger record into a state its row can show, by rewriting the record's map in place.
 * apply_row_rules finds the record's type, stores that type's check box keys as booleans and then
 * runs the one rule function the type has, if any. The rule functions can also be called alone,
 * and running them again on a record they have settled changes nothing.
 */
#include "ui/windows/trigger_editor/trigger_rules.h"

#include <cmath>
#include <span>

#include "model/decks/trigger_keys.h"
#include "model/decks/trigger_records.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/text_box/text_box.h"

namespace ui::trigger_editor {

namespace {

namespace k = model::trigger_keys;
using model::TriggerType;

bool is_on(const rt::MapStore& maps, rt::Handle record, const char* key) { return maps.find(record, key).truthy(); }

// Stores a real boolean, whatever kind of value the key held before.
void set_flag(rt::MapStore& maps, rt::Handle record, const char* key, bool on) {
  maps.set(record, key, rt::Value::boolean(on ? 1 : 0));
}

// The keys each type's check boxes store, as the row would in its first frame.
constexpr const char* kChatBoxes[] = {k::case_sensitive, k::allow_empty_wildcard, k::broadcaster};
// These share the tier keys with community gifts, but Prime counts as a tier only here.
constexpr const char* kSubBoxes[] = {k::tier1,       k::tier2,   k::tier3,       k::prime,         k::normalsub,
                                     k::subgift,     k::anonsubgift, k::allowcommunity, k::monthrange};
constexpr const char* kGiftBoxes[] = {k::tier1, k::tier2, k::tier3};
constexpr const char* kRedeemBoxes[] = {k::requireinput, k::case_sensitive, k::allow_empty_wildcard};
constexpr const char* kHotkeyBoxes[] = {k::ctrl, k::alt, k::shift};
constexpr const char* kPatternBoxes[] = {k::case_sensitive, k::allow_empty_wildcard};
constexpr const char* kWhisperBoxes[] = {k::case_sensitive, k::allow_empty_wildcard, k::sent_message};
constexpr const char* kYouTubeBoxes[] = {k::case_sensitive, k::allow_empty_wildcard, k::broadcaster,
                                         k::moderator,      k::sponsor,              k::verified};

// A type without check boxes gets an empty span, so the caller's loop does nothing for it.
std::span<const char* const> check_box_keys(TriggerType type) {
  switch (type) {
    case TriggerType::TwitchChat: return kChatBoxes;
    case TriggerType::TwitchSub: return kSubBoxes;
    case TriggerType::TwitchCommunityGift: return kGiftBoxes;
    case TriggerType::TwitchRedeem: return kRedeemBoxes;
    case TriggerType::Hotkey: return kHotkeyBoxes;
    case TriggerType::Extension: return kPatternBoxes;
    case TriggerType::TwitchWhispers: return kWhisperBoxes;
    case TriggerType::YouTubeChat: return kYouTubeBoxes;
    default: return {};
  }
}

}  // namespace

// The three steps depend on their order, each reading what the one before stored. With only Prime
// on, Prime is cleared, Normal Sub is then switched on as the missing kind, and Tier 1 is switched
// on because no tier is left.
void subscription_rules(rt::Runtime& runtime, rt::Handle record) {
  rt::MapStore& maps = runtime.maps();
  if (!is_on(maps, record, k::normalsub) && is_on(maps, record, k::prime)) set_flag(maps, record, k::prime, false);
  if (!is_on(maps, record, k::normalsub) && !is_on(maps, record, k::subgift) && !is_on(maps, record, k::anonsubgift))
    set_flag(maps, record, k::normalsub, true);
  // Has to come after Prime may have been cleared; tested earlier, a Prime about to go would count
  // as the chosen tier and leave none.
  if (!is_on(maps, record, k::tier1) && !is_on(maps, record, k::tier2) && !is_on(maps, record, k::tier3) &&
      !is_on(maps, record, k::prime))
    set_flag(maps, record, k::tier1, true);
}

void gift_tier_rule(rt::Runtime& runtime, rt::Handle record) {
  rt::MapStore& maps = runtime.maps();
  if (!is_on(maps, record, k::tier1) && !is_on(maps, record, k::tier2) && !is_on(maps, record, k::tier3))
    set_flag(maps, record, k::tier1, true);
}

void interval_floor(rt::Runtime& runtime, rt::Handle record) {
  rt::MapStore& maps = runtime.maps();
  const rt::Value timer = maps.find(record, k::timer);
  // A value that is neither number nor string counts as 0 and so ends at the shortest interval.
  const double value = timer.is_number()   ? timer.real()
                       : timer.is_string() ? text_box::read_number(timer.string())
                                           : 0;
  // Written as `>=` with the floor as the other branch, so a value that is not a number (NaN)
  // fails the test and also becomes the floor.
  const double kept = value >= model::kShortestInterval ? value : model::kShortestInterval;
  // A text that reads as an interval is kept as its number, which the index groups by.
  if (!timer.is_number() || kept != timer.real()) maps.set(record, k::timer, kept);
}

// A record whose type is not recognised is left untouched.
void apply_row_rules(rt::Runtime& runtime, rt::Handle record) {
  rt::MapStore& maps = runtime.maps();
  const model::TriggerRecordType* type = model::trigger_record_type(maps.find(record, k::trg));
  if (!type) return;
  // Each flag is rewritten from its own current truth, so this changes how it is stored and not
  // whether it is on.
  for (const char* key : check_box_keys(type->type)) set_flag(maps, record, key, is_on(maps, record, key));
  if (type->type == TriggerType::TwitchSub) subscription_rules(runtime, record);
  if (type->type == TriggerType::TwitchCommunityGift) gift_tier_rule(runtime, record);
  if (type->type == TriggerType::RepeatInterval) interval_floor(runtime, record);
}

}  // namespace ui::trigger_editor

/*
 * Builds the text of the question asked about a button to import: which triggers it has and what
 * its commands reach. Each trigger becomes a type name with an optional detail, repeated
 * descriptions are dropped, and a limited number are joined into one line. The effects of the
 * commands follow on the lines after it. Texts read from the button's triggers are shortened to a
 * single line first, so they cannot add lines to the question.
 */
#include "ui/windows/deck_editor/import_question.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/utils/shown_text.h"
#include "model/decks/button_effects.h"
#include "model/decks/button_keys.h"
#include "model/decks/trigger_keys.h"
#include "model/decks/trigger_types.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/context.h"

namespace ui::deck_editor {

namespace {

using model::TriggerType;

// The names the trigger editor's menu gives the types, by id.
constexpr std::array<std::string_view, 26> kTriggerNames = {
    "Twitch Chat",          "Twitch Subscription", "Twitch Community Gift Subs", "Twitch Channel Points",
    "Twitch Raid",          "Twitch Bits",         "Twitch New Follower",        "Hotkey",
    "Repeat Interval",      "OBS Trigger",         "DRUVO Trigger",              "Twitch Moderation",
    "Extension Trigger",    "Twitch Whispers",     "Twitch Host",                "Twitch Prediction",
    "Twitch Poll",          "Twitch Hype Train",   "YouTube Chat",               "YouTube Subscriber",
    "YouTube Super Chat",   "YouTube Super Sticker", "YouTube Member",           "DRUVO Deck",
    "Trigger Button",       "Trigger Button Delay"};
// The table is indexed by type id, so a type added to the model without a name here stops the
// build. Only the lengths are compared; the order must be kept by hand.
static_assert(kTriggerNames.size() == model::kTriggerTypeNames.size());

// At most this many triggers are named; a button may hold thousands.
constexpr std::size_t kMostNamed = 8;

// A text from the button as one short line that leaves the question's own
// lines where they are.
std::string one_line(std::string_view text) {
  constexpr std::size_t kLongest = 48;
  return core::isolated_line(text, kLongest);
}

// A trigger type as the trigger runner takes it: the nearest whole number.
int trigger_type_of(const rt::Value& trg) {
  // A trg stored as text is not converted; it gives -1, which description_of shows as "trigger
  // type ?".
  if (!trg.is_number()) return -1;
  const double nearest = std::round(trg.real());
  // 6.000001 lies within the tolerance and gives 6, while 6.4 is 0.4 away from 6 and gives -1. The
  // range is tested before the cast, so an id past the last type never becomes an index.
  if (std::fabs(trg.real() - nearest) > 0.00001 || nearest < 0 || nearest >= model::kTriggerTypeCount) return -1;
  return static_cast<int>(nearest);
}

std::string description_of(rt::Runtime& runtime, rt::Handle trigger, int type) {
  const rt::MapStore& maps = runtime.maps();
  if (type < 0 || static_cast<std::size_t>(type) >= kTriggerNames.size())
    return "trigger type " + (type < 0 ? std::string("?") : std::to_string(type));
  std::string name(kTriggerNames[static_cast<std::size_t>(type)]);
  // A missing key gives an empty text, which leaves the brackets off below instead of showing an
  // undefined value.
  auto detail = [&](const char* key) -> std::string {
    const rt::Value value = maps.find(trigger, key);
    if (value.is_undefined()) return "";
    return one_line(value.to_text());
  };
  std::string shown;
  switch (static_cast<TriggerType>(type)) {
    case TriggerType::RepeatInterval:
      // The timer is shown only if it is a number: 5000 reads "Repeat Interval (every 5000 ms)",
      // anything else just "Repeat Interval".
      if (const rt::Value timer = maps.find(trigger, model::trigger_keys::timer); timer.is_number())
        shown = "every " + rt::number_to_text(timer.real()) + " ms";
      break;
    case TriggerType::System:
    case TriggerType::Extension: shown = detail(model::trigger_keys::type); break;
    case TriggerType::Obs: shown = detail(model::trigger_keys::updatetype); break;
    case TriggerType::TwitchChat:
    case TriggerType::YouTubeChat:
    case TriggerType::TwitchWhispers: shown = detail(model::trigger_keys::message); break;
    default: break;
  }
  return shown.empty() ? name : name + " (" + shown + ")";
}

}  // namespace

// Describes the button's triggers in list order. A button without a trigger list gives an empty
// result, which import_question words as having no triggers; list entries that are not maps are
// passed over.
std::vector<std::string> trigger_descriptions(rt::Runtime& runtime, rt::Handle button) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  std::vector<std::string> found;
  if (!maps.is_list(button, model::button_keys::triggers)) return found;
  const rt::Handle triggers = maps.find(button, model::button_keys::triggers).handle();
  for (std::size_t i = 0; i < lists.size(triggers); ++i) {
    if (!lists.is_map(triggers, i)) continue;
    const rt::Handle trigger = lists.get(triggers, i).handle();
    std::string text = description_of(runtime, trigger, trigger_type_of(maps.find(trigger, model::trigger_keys::trg)));
    // Compared by the finished text, so two chat triggers with the same message appear once, while
    // different messages stay apart. Texts that become equal when shortened merge as well.
    if (std::find(found.begin(), found.end(), text) == found.end()) found.push_back(std::move(text));
  }
  return found;
}

std::string import_question(const Context& context, rt::Handle button) {
  rt::Runtime& runtime = context.runtime();
  const auto text = [&context](std::string_view key) { return context.text("DeckEditor", key); };
  std::string question = text("importQuestion") + "\n\n";
  const std::vector<std::string> triggers = trigger_descriptions(runtime, button);
  if (triggers.empty()) {
    question += text("importNoTriggers");
  } else {
    std::string named;
    // With 11 distinct descriptions, the first 8 are joined by commas and the line below passes 3
    // as the number left over. That number counts descriptions, not triggers, since repeats are
    // already gone.
    for (std::size_t i = 0; i < triggers.size() && i < kMostNamed; ++i) named += (i ? ", " : "") + triggers[i];
    if (triggers.size() > kMostNamed)
      named += context.text("DeckEditor", "importMoreTriggers", static_cast<double>(triggers.size() - kMostNamed));
    question += context.text("DeckEditor", "importTriggers", named);
  }
  model::CommandEffects effects;
  model::note_command_effects(runtime, button, effects);
  // Asked before the lines are built, so a button whose commands reach nothing gets one plain
  // sentence in place of a heading with no entries under it.
  if (effects.reaches_nothing()) return question + "\n" + text("importReachesNothing");
  return question + "\n" + text("importReaches") + "\n" + model::effects_lines(effects, text);
}

}  // namespace ui::deck_editor

/*
 * Moves a button's settings between its map and the window's SettingsValues. values_of_button
 * reads the map on opening, unchanged compares the two, and write_values stores the values and
 * then recomputes the `functions` bits from them. The switch-deck choice goes in through
 * choice_of_stored or choice_of_pick and out through stored_form, which the comparison and the
 * write share so that they agree on the text. apply_queue_rule touches no map and keeps its memory
 * in the caller's status.
 */
#include "ui/windows/button_settings/settings_values.h"

#include <cmath>

#include "model/decks/button_keys.h"
#include "model/decks/deck_edit.h"
#include "model/decks/deck_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace ui::button_settings {

namespace {

namespace keys = model::button_keys;
namespace flag = model::button_flag;

constexpr double kSettingsTolerance = 0.00001;
// Bits that survive a settings save. A flag neither listed here nor set in settings_functions is
// cleared by each save, so a new flag owned by another editor has to be added.
constexpr int kKeptBits = flag::kHasCommands | flag::kPlaysSound | flag::kSimulatesKeys | flag::kStopsSound |
                          flag::kHasReleaseCommands | flag::kInitVariables;

// A list that no longer exists counts as empty, so the deck loop does not run and a deck pick is
// refused.
std::size_t deck_count(rt::Runtime& runtime, rt::Handle main_json) {
  return runtime.lists().exists(main_json) ? runtime.lists().size(main_json) : 0;
}

rt::Handle deck_at(rt::Runtime& runtime, rt::Handle main_json, std::size_t i) {
  return runtime.lists().is_map(main_json, static_cast<std::ptrdiff_t>(i))
             ? runtime.lists().get(main_json, static_cast<std::ptrdiff_t>(i)).handle()
             : rt::kNoHandle;
}

// Turns non-text values into text, so that an id kept as a number can still be compared with a
// stored text.
std::string text_of(const rt::Value& value) { return value.is_string() ? value.string() : value.to_text(); }

bool same_number(const rt::Value& kept, double value) {
  return kept.is_number() && std::abs(kept.real() - value) <= kSettingsTolerance;
}

// Stricter than the reading side: an id kept as a number opens as its text but does not equal it
// here, so unchanged reports a difference.
bool same_text(const rt::Value& kept, const std::string& value) { return kept.is_string() && kept.string() == value; }

}  // namespace

// Keywords are tried before decks, so a deck whose unique_id read "Next Deck" would open as code
// 1. For a deck at position 2 the result is code 102 with the deck's current name as label.
SwitchChoice choice_of_stored(rt::Runtime& runtime, rt::Handle main_json, const std::string& stored) {
  SwitchChoice choice;
  if (stored.empty()) return choice;
  for (int code = 1; code <= 4; ++code)
    if (stored == kSwitchKeywords[code]) return {code, stored, ""};
  for (std::size_t i = 0; i < deck_count(runtime, main_json); ++i) {
    const rt::Handle deck = deck_at(runtime, main_json, i);
    // Entries that are not maps are passed over but still counted, which keeps the code equal to
    // the real position in main_json.
    if (deck == rt::kNoHandle) continue;
    if (text_of(runtime.maps().find(deck, model::deck_keys::unique_id)) != stored) continue;
    return {kFirstDeckCode + static_cast<int>(i), text_of(runtime.maps().find(deck, model::deck_keys::deck_name)), stored};
  }
  return choice;
}

std::optional<SwitchChoice> choice_of_pick(rt::Runtime& runtime, rt::Handle main_json, double code,
                                           const std::string& shown) {
  // Codes arrive as doubles and must be whole: 2 is accepted, 2.5 falls through to the next test
  // and is refused there. The label comes from the table, not from the shown text.
  if (code >= 0 && code <= 4 && code == std::floor(code)) {
    const int at = static_cast<int>(code);
    return SwitchChoice{at, std::string(kSwitchKeywords[at]), ""};
  }
  // Written as a negation so that NaN is refused too, as are the codes between 4 and
  // kFirstDeckCode.
  if (!(code >= kFirstDeckCode)) return std::nullopt;
  const double position = code - kFirstDeckCode;
  // With two decks in the list, code 102 gives position 2 and is refused. These tests also make
  // the cast to an index below exact.
  if (position != std::floor(position) || position >= static_cast<double>(deck_count(runtime, main_json)))
    return std::nullopt;
  const rt::Handle deck = deck_at(runtime, main_json, static_cast<std::size_t>(position));
  if (deck == rt::kNoHandle) return std::nullopt;
  return SwitchChoice{static_cast<int>(code), shown, text_of(runtime.maps().find(deck, model::deck_keys::unique_id))};
}

std::string stored_form(const SwitchChoice& choice) {
  if (choice.code == kNoSwitch) return "";
  // Deck codes must leave before the table lookup, since kSwitchKeywords has no entry at 100 and
  // above.
  if (choice.code >= kFirstDeckCode) return choice.deck_unique_id;
  return std::string(kSwitchKeywords[choice.code]);
}

SettingsValues values_of_button(rt::Runtime& runtime, rt::Handle main_json, rt::Handle button) {
  rt::MapStore& maps = runtime.maps();
  SettingsValues values;
  values.press_type = maps.find(button, keys::press_type).real();
  const rt::Value stored = maps.find(button, keys::switch_deck);
  values.switch_deck = choice_of_stored(runtime, main_json, stored.is_string() ? stored.string() : "");
  values.persist = maps.find(button, keys::persistent).truthy();
  values.overlappable = maps.find(button, keys::overlappable).truthy();
  values.queueable = maps.find(button, keys::queueable).truthy();
  values.button_id = text_of(maps.find(button, keys::button_id));
  const rt::Value group = maps.find(button, keys::group_id);
  // A missing group opens as an empty box instead of the text form of an undefined value.
  values.group_id = group.is_undefined() ? "" : text_of(group);
  return values;
}

bool unchanged(rt::Runtime& runtime, rt::Handle button, const SettingsValues& values) {
  rt::MapStore& maps = runtime.maps();
  return same_number(maps.find(button, keys::queueable), values.queueable) &&
         same_number(maps.find(button, keys::press_type), values.press_type) &&
         same_text(maps.find(button, keys::switch_deck), stored_form(values.switch_deck)) &&
         same_number(maps.find(button, keys::persistent), values.persist) &&
         same_number(maps.find(button, keys::overlappable), values.overlappable) &&
         same_text(maps.find(button, keys::button_id), values.button_id) &&
         same_text(maps.find(button, keys::group_id), values.group_id);
}

void write_values(rt::Runtime& runtime, rt::Handle button, const SettingsValues& values) {
  rt::MapStore& maps = runtime.maps();
  maps.set(button, keys::queueable, values.queueable);
  maps.set(button, keys::press_type, values.press_type);
  const std::string switch_deck = stored_form(values.switch_deck);
  maps.set(button, keys::switch_deck, switch_deck);
  maps.set(button, keys::persistent, values.persist);
  maps.set(button, keys::overlappable, values.overlappable);
  maps.set(button, keys::button_id, values.button_id);
  maps.set(button, keys::group_id, values.group_id);

  FlagInputs inputs;
  const rt::Handle triggers =
      maps.is_list(button, keys::triggers) ? maps.find(button, keys::triggers).handle() : rt::kNoHandle;
  // Read from the button itself, as triggers are not among the window's values; an empty list
  // counts as having none.
  inputs.has_triggers = triggers != rt::kNoHandle && runtime.lists().size(triggers) > 0;
  inputs.overlappable = values.overlappable;
  inputs.persistent = values.persist;
  inputs.queueable = values.queueable;
  inputs.drag_press = values.press_type != 0;
  inputs.switches_deck = !switch_deck.empty();
  inputs.protected_button = same_number(maps.find(button, keys::protected_button), 1);
  const int old = static_cast<int>(maps.find(button, keys::functions).real());
  maps.set(button, keys::functions, static_cast<double>(settings_functions(old, inputs)));
}

int settings_functions(int old_functions, const FlagInputs& inputs) {
  // All other bits start cleared, so an input that is false switches its flag off: old kPlaysSound
  // with kQueueable and queueable false leaves only kPlaysSound.
  int flags = old_functions & kKeptBits;
  if (inputs.has_triggers) flags |= flag::kHasTriggers;
  if (inputs.overlappable) flags |= flag::kOverlappable;
  if (inputs.persistent) flags |= flag::kPersistent;
  if (inputs.queueable) flags |= flag::kQueueable;
  if (inputs.drag_press) flags |= flag::kDragPress;
  if (inputs.switches_deck) flags |= flag::kSwitchesDeck;
  if (inputs.protected_button) flags |= flag::kProtected;
  return flags;
}

// With both on and status 1, overlap is the newcomer: queue goes off and status becomes 2. With
// status 2 it is the reverse. If both arrive on with status 0, the first block sets 1 and the
// second then lets overlap win.
bool apply_queue_rule(bool& queueable, bool& overlappable, int& status) {
  bool switched_off = false;
  // Forgets the last one once both are off. Otherwise switching queue on after overlap had been
  // switched off by hand would meet status 2 and report a change that did not happen.
  if (!queueable && !overlappable) status = 0;
  if (queueable) {
    if (status == 2) {
      overlappable = false;
      switched_off = true;
    }
    status = 1;
  }
  if (overlappable) {
    if (status == 1) {
      queueable = false;
      switched_off = true;
    }
    status = 2;
  }
  return switched_off;
}

}  // namespace ui::button_settings

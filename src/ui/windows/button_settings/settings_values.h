// What the button settings window edits, apart from its drawing: the seven
// values, the rule that Allow Queue and Allow Button Overlap are never on
// together, the switch-deck choice in its three forms (code, label, stored
// text) and the write into the button.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui::button_settings {

// Switch-deck codes: 0 none, 1..4 the relative moves, kFirstDeckCode + i
// the deck at position i of main_json when the menu was built.
inline constexpr int kNoSwitch = 0;
inline constexpr int kFirstDeckCode = 100;
// The relative moves, by code 1..4; the same English texts in every
// language, which are also what the button stores.
inline constexpr std::string_view kSwitchKeywords[] = {"No Change", "Next Deck", "Previous Deck",
                                                       "History Backward", "History Forward"};

// The choice as the window holds it. A deck is kept by its unique_id from
// the moment it is picked, so a deck list that changes meanwhile cannot
// turn the pick into another deck.
struct SwitchChoice {
  int code = kNoSwitch;
  std::string label = std::string(kSwitchKeywords[0]);
  std::string deck_unique_id;  // codes from kFirstDeckCode on
  bool operator==(const SwitchChoice&) const = default;
};

// The choice a stored `switch_deck` opens as: "" and unknown texts give no
// switch; a unique_id gives the first deck of main_json that has it.
SwitchChoice choice_of_stored(rt::Runtime& runtime, rt::Handle main_json, const std::string& stored);
// The choice a menu pick makes (code and the text the menu showed); none
// for a code that names nothing (a deck gone from main_json).
std::optional<SwitchChoice> choice_of_pick(rt::Runtime& runtime, rt::Handle main_json, double code,
                                           const std::string& shown);
// What the button keeps for a choice.
std::string stored_form(const SwitchChoice& choice);

// The window's working values.
struct SettingsValues {
  bool queueable = false;
  bool overlappable = false;
  bool persist = false;
  double press_type = 0;
  SwitchChoice switch_deck;
  std::string button_id;
  std::string group_id;
};

SettingsValues values_of_button(rt::Runtime& runtime, rt::Handle main_json, rt::Handle button);
// True when every value equals what the button keeps (numbers within
// 0.00001, a boolean as 0 or 1, texts exactly).
bool unchanged(rt::Runtime& runtime, rt::Handle button, const SettingsValues& values);
// Writes the seven keys and brings `functions` up to date.
void write_values(rt::Runtime& runtime, rt::Handle button, const SettingsValues& values);

// `functions` after a settings save: the bits other editors keep (commands,
// sounds, keys, release commands, initial variables) stay as they were,
// the rest follow the button's keys.
struct FlagInputs {
  bool has_triggers = false;
  bool overlappable = false;
  bool persistent = false;
  bool queueable = false;
  bool drag_press = false;
  bool switches_deck = false;
  bool protected_button = false;
};
int settings_functions(int old_functions, const FlagInputs& inputs);

// The rule between Allow Queue and Allow Button Overlap, run on the values
// the checkboxes returned: the one switched on last stays on. `status` is
// which was on last (0 neither, 1 queue, 2 overlap). True when it switched
// one off, which the window tells in a toast.
bool apply_queue_rule(bool& queueable, bool& overlappable, int& status);

// The characters the ID boxes accept.
inline constexpr std::string_view kIdChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";

}  // namespace ui::button_settings

// The trigger records a button's triggers list holds, one table row per
// type the trigger editor offers (ids 0..22): the name its row is titled
// with, the height of its row, and the keys a new record of the type starts
// with. The editor makes records from it; the button index and the trigger
// engine read the keys it names (trigger_keys.h).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "model/decks/trigger_types.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

// One key of a new record and its first value.
struct TriggerDefault {
  enum class Kind { Flag, Number, Text };
  std::string_view key;
  Kind kind = Kind::Number;
  double number = 0;  // Flag: 0 or 1
  std::string_view text;
};

struct TriggerRecordType {
  TriggerType type;
  std::string_view name;  // the row's title
  double band_height;     // the row's band in the editor's list, its gap included
  std::span<const TriggerDefault> defaults;
};

// The types the editor offers, in id order: row i is the type of id i.
inline constexpr int kEditorTriggerTypes = 23;
const std::array<TriggerRecordType, kEditorTriggerTypes>& trigger_record_types();

// The row of a stored `trg`: a number within 0.00001 of an id 0..22; null
// for anything else (another number, a text, nothing), which a record read
// from a file may hold.
const TriggerRecordType* trigger_record_type(const rt::Value& trg);

// A new record: `trg`, then the type's keys in table order. A number that is
// no type of the table gets `trg` alone.
rt::Handle new_trigger_record(rt::Runtime& runtime, double trg);

// The shortest repeat interval, in ms; a shorter one (or none) is raised to it.
inline constexpr double kShortestInterval = 1;

// A hotkey's modifiers as the hotkey check compares them: Ctrl 1, Alt 2,
// Shift 4, each counting when its flag is true (a missing one does not).
int hotkey_extrakeys(rt::Runtime& runtime, rt::Handle record);

}  // namespace model

/*
 * Carries a button's look between its map and an AppearanceValues. Reading falls back to defaults
 * for an unusable colour or border, while comparing counts such a key as a change. A button
 * without a border key therefore opens with 2 and, when saved untouched, gets that 2 written.
 */
#include "ui/windows/button_appearance/appearance_values.h"

#include <cmath>

#include "model/decks/button_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/widgets/click.h"

namespace ui::button_appearance {

namespace {

namespace keys = model::button_keys;

// The type must match too: a kept text "2" differs from the number 2.
bool same_amount(const rt::Value& kept, double value) {
  return kept.is_number() && std::abs(kept.real() - value) <= kNumberTolerance;
}

bool same_words(const rt::Value& kept, const std::string& value) { return kept.is_string() && kept.string() == value; }

}  // namespace

AppearanceValues values_of_button(rt::Runtime& runtime, rt::Handle button) {
  rt::MapStore& maps = runtime.maps();
  AppearanceValues values;
  // A missing or non-numeric key leaves the struct's default in place.
  if (const rt::Value color = maps.find(button, keys::color); color.is_number()) values.color = color.real();
  if (const rt::Value border = maps.find(button, keys::border); border.is_number()) values.border = border.real();
  values.text = maps.find(button, keys::text).to_text();
  values.image = maps.find(button, keys::image).to_text();
  values.stretch = maps.find(button, keys::stretch).truthy();
  return values;
}

bool unchanged(rt::Runtime& runtime, rt::Handle button, const AppearanceValues& values) {
  rt::MapStore& maps = runtime.maps();
  // The flag must be kept as a number: a missing one counts as changed, even against false.
  const rt::Value stretch = maps.find(button, keys::stretch);
  return same_amount(maps.find(button, keys::color), values.color) &&
         same_amount(maps.find(button, keys::border), values.border) &&
         same_words(maps.find(button, keys::text), values.text) &&
         same_words(maps.find(button, keys::image), values.image) &&
         stretch.is_number() && stretch.truthy() == values.stretch;
}

// Overwrites without looking at the old values; write_back() has already compared them through
// unchanged().
void write_values(rt::Runtime& runtime, rt::Handle button, const AppearanceValues& values) {
  rt::MapStore& maps = runtime.maps();
  maps.set(button, keys::stretch, values.stretch);
  maps.set(button, keys::color, values.color);
  maps.set(button, keys::border, values.border);
  maps.set(button, keys::text, values.text);
  maps.set(button, keys::image, values.image);
}

}  // namespace ui::button_appearance

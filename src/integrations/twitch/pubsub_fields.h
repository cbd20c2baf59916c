// Reading a decoded PubSub topic message without trusting its shape: a key
// that holds the wrong kind reads as missing, numbers are bounded before
// they are used, and texts that reach a toast are cut.
#pragma once

#include <optional>
#include <string>

#include "runtime/containers/maps.h"
#include "runtime/value.h"

namespace rt {
class ListStore;
}

namespace integrations::twitch {

// The nested map or list under the key, kNoHandle when the key is missing,
// holds a plain value, or `map` is no map.
rt::Handle child_map(const rt::MapStore& maps, rt::Handle map, rt::KeyView key);
rt::Handle child_list(const rt::MapStore& maps, rt::Handle map, rt::KeyView key);
rt::Handle element_map(const rt::ListStore& lists, rt::Handle list, std::ptrdiff_t index);

// The plain value under the key (text, number, truth value, null); a nested
// map or list reads as undefined, so its handle never leaves as a number.
rt::Value plain_value(const rt::MapStore& maps, rt::Handle map, rt::KeyView key);
rt::Value plain_element(const rt::ListStore& lists, rt::Handle list, std::ptrdiff_t index);

// A count, month or amount from a peer: a finite number from 0 to `max`,
// nothing for anything else (text, negative, NaN, huge).
std::optional<double> checked_count(const rt::Value& value, double max);

// A text or number as a toast shows it, cut to a toast's length; other
// kinds show as nothing.
std::string toast_piece(const rt::Value& value);

}  // namespace integrations::twitch

// The lists a deck or button record holds, for readers to whom a missing or
// malformed list is simply no list.
#pragma once

#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "runtime/containers/maps.h"

namespace model {

// The list stored under key, or kNoHandle when the record is gone or holds
// something else there.
inline rt::Handle stored_list(const rt::MapStore& maps, rt::Handle record, const char* key) {
  return maps.exists(record) && maps.is_list(record, key) ? maps.find(record, key).handle() : rt::kNoHandle;
}

inline rt::Handle deck_button_list(const rt::MapStore& maps, rt::Handle deck) {
  return stored_list(maps, deck, deck_keys::button_list);
}

// The commands run on press, or on release.
inline rt::Handle button_command_list(const rt::MapStore& maps, rt::Handle button, bool release) {
  return stored_list(maps, button, release ? button_keys::release_list : button_keys::command_list);
}

}  // namespace model

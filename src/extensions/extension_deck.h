// What an extension's deck brings, read from its over_data before anything
// is installed, and the question that tells the user before they agree:
// the extension, the deck and its button count, and what its buttons reach
// outside the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/decks/button_effects.h"

namespace rt {
class Runtime;
}
namespace core {
struct CoreState;
}

namespace extensions {

struct ExtensionFile;

struct DeckSummary {
  bool present = false;  // a deck the importer could add
  std::string name;
  std::size_t buttons = 0;
  model::CommandEffects effects;  // of all its buttons
};

// The deck the over_data text carries (a deck share string, protected or
// not), read as the deck importer reads it; not present when it carries
// none or one the importer would refuse.
DeckSummary summarize_deck(rt::Runtime& runtime, std::string_view over_text);

// The question asked before an extension is installed; `deck` is what the
// install would import (not present when it imports no deck).
std::string install_question(core::CoreState& core, const ExtensionFile& file, const DeckSummary& deck);

}  // namespace extensions

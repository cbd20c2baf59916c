/*
 * Reads which deck an extension carries and words the question the user answers before an install.
 * summarize_deck decodes the outer share object, takes the deck text out of it, decodes that text
 * as a second object and counts its buttons and their effects. install_question turns the summary
 * into translated text. Both decoded objects live only inside summarize_deck, which destroys each
 * once its values are taken out.
 */
#include "extensions/extension_deck.h"

#include <string_view>

#include "core/texts/texts.h"
#include "core/utils/shown_text.h"
#include "extensions/extension_file.h"
#include "model/decks/button_effects.h"
#include "model/decks/deck_cipher.h"
#include "model/decks/deck_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace extensions {
namespace {

void note_buttons(rt::Runtime& runtime, rt::Handle buttons, DeckSummary& summary) {
  rt::ListStore& lists = runtime.lists();
  // Entries that are not maps are neither counted nor searched; the effects of the others are
  // noted in the same summary.
  for (std::size_t b = 0; b < lists.size(buttons); ++b) {
    if (!lists.is_map(buttons, b)) continue;
    ++summary.buttons;
    model::note_command_effects(runtime, lists.get(buttons, b).handle(), summary.effects);
  }
}

// A map of a JSON object text; kNoHandle for any other text.
rt::Handle object_of(rt::Runtime& runtime, std::string_view text) {
  // The text is decoded twice: the first pass only tells whether the top level is an object, so a
  // JSON array or number never becomes a handle the caller would have to destroy.
  const std::optional<rt::Value> value = rt::json::decode_value(text);
  if (!value || !value->is_struct()) return rt::kNoHandle;
  return rt::json::decode(runtime, text);
}

// Fills the text's placeholders in order, in one pass: a value that holds
// braces is shown as it is, never filled in turn.
std::string fill_in_order(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string filled;
  auto value = values.begin();
  std::size_t from = 0;
  // With "{0}: {1}" and the values "A{1}" and "3" this gives "A{1}: 3", as the search moves on in
  // text and never looks at filled. What stands between the braces is not read: order alone
  // decides.
  for (std::size_t open = text.find('{'); open != std::string_view::npos && value != values.end();
       open = text.find('{', from)) {
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    filled.append(text.substr(from, open - from));
    filled.append(*value++);
    from = close + 1;
  }
  filled.append(text.substr(from));
  return filled;
}

}  // namespace

DeckSummary summarize_deck(rt::Runtime& runtime, std::string_view over_text) {
  DeckSummary summary;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle share = object_of(runtime, over_text);
  if (share == rt::kNoHandle) return summary;
  const rt::Value data = maps.find(share, "deck_data");
  const bool scrambled = maps.find(share, "encrypted").truthy();
  maps.destroy(share);
  if (!data.is_string()) return summary;
  const std::string deck_text =
      scrambled ? model::cipher::scr_encrypt_deck(runtime.buffers(), data.string(), false) : data.string();
  const rt::Handle deck = object_of(runtime, deck_text);
  if (deck == rt::kNoHandle) return summary;
  // An empty button list still makes the deck present, with 0 buttons; a deck without a list
  // leaves the summary as it began.
  if (maps.is_list(deck, model::deck_keys::button_list)) {
    summary.present = true;
    summary.name = maps.find(deck, model::deck_keys::deck_name).to_text();
    note_buttons(runtime, maps.find(deck, model::deck_keys::button_list).handle(), summary);
  }
  maps.destroy(deck);
  return summary;
}

std::string install_question(core::CoreState& core, const ExtensionFile& file, const DeckSummary& deck) {
  const auto text = [&core](std::string_view key) { return core::src_lan_message(core, "Bridge", key); };
  std::string question = fill_in_order(text("installQuestion"), {core::shown_name(file.name)}) + "\n\n";
  if (!deck.present) return question + text("installAddsNoDeck");
  const std::string buttons = std::to_string(deck.buttons);
  question += fill_in_order(text(deck.buttons == 1 ? "installAddsDeckOneButton" : "installAddsDeck"),
                            {core::shown_name(deck.name), buttons});
  if (deck.effects.reaches_nothing()) return question + "\n" + text("installReachesNothing");
  const auto effect_text = [&core](std::string_view key) { return core::src_lan_message(core, "DeckEditor", key); };
  return question + "\n" + text("installReaches") + "\n" + model::effects_lines(deck.effects, effect_text);
}

}  // namespace extensions

// Deck share strings as they arrive from the clipboard. An input that is no
// share string is taken as the deck text of one, with its verification code
// made right and the input's bytes as its one image, so the fuzzer gets past
// the check to the deck and to the picture reader.
#include "app/subsystems.h"
#include "fuzz_program.h"
#include "fuzz_support.h"
#include "model/decks/deck_share.h"
#include "model/decks/deck_share_checks.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Program program("deckshare/two_decks", 100);
  test_support::ProgramHarness& harness = program.next();
  const std::string_view text = fuzz::text_of(data, size);
  std::string share(text);
  if (text.find("deck_verification_code") == std::string_view::npos) {
    rt::MapStore& maps = harness.runtime().maps();
    const rt::Handle made = maps.create();
    maps.set(made, "unique_id", "fuzzdeck");
    maps.set(made, "deck_verification_code", model::deck_verification_code(harness.runtime().buffers(), text));
    maps.set(made, "deck_data", std::string(text));
    const rt::Handle images = maps.create();
    maps.set(images, "fuzz.png", model::base64_of(harness.runtime().buffers(), text));
    maps.set_map(made, "include_image", images);
    share = rt::json::encode_map(harness.runtime(), made);
    maps.destroy(made);
  }
  model::DeckServices services = harness.deck_services();
  model::scr_install_deck(services, harness.subsystems().decks, share, true);
  return 0;
}

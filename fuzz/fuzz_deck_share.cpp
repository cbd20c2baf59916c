// Deck share strings as they arrive from the clipboard. An input that is no
// share string is taken as the deck text of one, with its verification code
// made right, so the fuzzer gets past the check to the deck; an input that
// starts like a picture (PNG, JPEG, GIF) is the one image of a fixed deck
// instead, so it reaches the size and picture checks of the images that
// come along. Odd-sized inputs come in switched off, even ones as carried.
#include "app/subsystems.h"
#include "fuzz_program.h"
#include "fuzz_support.h"
#include "model/decks/deck_share.h"
#include "model/decks/deck_share_checks.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

namespace {

constexpr std::string_view kFixedDeck =
    R"({"deck_name": "Fuzz", "unique_id": "fuzzdeck", "background_color": 0, "on": true, "grid_x": 10,)"
    R"( "grid_y": 10, "snap_grid": true, "adaptive_resizing": false, "background_image": "",)"
    R"( "kv_version": "2022.4.0.alpha", "button_list": []})";

bool looks_like_picture(std::string_view text) {
  return text.starts_with("\x89PNG") || text.starts_with("\xFF\xD8") || text.starts_with("GIF8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Program program("deckshare/two_decks", 100);
  test_support::ProgramHarness& harness = program.next();
  const std::string_view text = fuzz::text_of(data, size);
  std::string share(text);
  if (text.find("deck_verification_code") == std::string_view::npos) {
    const bool picture = looks_like_picture(text);
    const std::string_view deck = picture ? kFixedDeck : text;
    rt::MapStore& maps = harness.runtime().maps();
    const rt::Handle made = maps.create();
    maps.set(made, "unique_id", "fuzzdeck");
    maps.set(made, "deck_verification_code", model::deck_verification_code(harness.runtime().buffers(), deck));
    maps.set(made, "deck_data", std::string(deck));
    const rt::Handle images = maps.create();
    // Any bare name will do: the bytes decide whether it is a picture.
    if (picture) maps.set(images, "fuzz.bmp", model::base64_of(harness.runtime().buffers(), text));
    maps.set_map(made, "include_image", images);
    share = rt::json::encode_map(harness.runtime(), made);
    maps.destroy(made);
  }
  model::DeckServices services = harness.deck_services();
  const model::DeckArrival arrival = size % 2 ? model::DeckArrival::SwitchedOff : model::DeckArrival::AsCarried;
  model::scr_install_deck(services, harness.subsystems().decks, share, true, arrival);
  return 0;
}

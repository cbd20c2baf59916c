// The deck store file at start-up: reading it, falling back, and the
// repairs of whatever decks it held.
#include "app/deck_loading.h"
#include "app/subsystems.h"
#include "fuzz_program.h"
#include "fuzz_support.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Program program({}, 200);
  test_support::ProgramHarness& harness = program.next();
  harness.write_file("json/decks_data.json", fuzz::text_of(data, size));
  app::Subsystems& subsystems = harness.subsystems();
  model::Decks& decks = subsystems.decks;
  // What the last input loaded goes first, so memory use stays level (and
  // libFuzzer's leak check only runs when something really stays behind).
  rt::ListStore& lists = harness.runtime().lists();
  for (rt::Handle* list : {&decks.main_json, &subsystems.interface.main_window.deck_picture})
    if (lists.exists(*list)) lists.destroy(*list);
  if (harness.runtime().maps().exists(decks.crc_list)) harness.runtime().maps().destroy(decks.crc_list);
  subsystems.interface.alerts.alerts.clear();
  if (app::load_decks(harness.runtime(), harness.program().core_state(), decks, subsystems.interface) == app::DeckLoadOutcome::Continue)
    app::repair_decks(harness.runtime(), harness.program().core_state(), decks, subsystems.interface.alerts);
  return 0;
}

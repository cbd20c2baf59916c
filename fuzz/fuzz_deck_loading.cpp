// The deck store file at start-up: reading it, falling back, and the
// repairs of whatever decks it held.
#include "app/deck_loading.h"
#include "app/globals.h"
#include "fuzz_program.h"
#include "fuzz_support.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Program program({}, 200);
  test_support::ProgramHarness& harness = program.next();
  harness.write_file("json/decks_data.json", fuzz::text_of(data, size));
  app::Globals& globals = harness.globals();
  // What the last input loaded goes first, so memory use stays level (and
  // libFuzzer's leak check only runs when something really stays behind).
  rt::ListStore& lists = harness.runtime().lists();
  for (rt::Handle* list : {&globals.main_json, &globals.obj_main.deck_picture})
    if (lists.exists(*list)) lists.destroy(*list);
  if (harness.runtime().maps().exists(globals.crc_list)) harness.runtime().maps().destroy(globals.crc_list);
  globals.alerts.alerts.clear();
  if (app::load_decks(globals) == app::DeckLoadOutcome::Continue) app::repair_decks(globals);
  return 0;
}

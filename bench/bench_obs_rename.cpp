// OBS source renames in a large installation: 100 decks x 60 buttons x 30
// commands (a third of them name the renamed source on the renaming
// connection, a third are OBS commands of another connection, a third are
// not OBS commands), generated. Each round: 20 "SourceRenamed" events in a
// row, as OBS sends them when a user renames sources quickly, then the end
// of the frame.
//
// Goal: the decks are saved at most once per frame however many renames
// it brought (the round fails otherwise); the counter shows the saves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "engine/triggers/trigger_runs.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_rename.h"
#include "integrations/obs/obs_v4_scene_list.h"
#include "model/catalogue/command_list.h"
#include "model/decks/deck_services.h"
#include "model/decks/decks.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "obs_bench.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace {

// Times bursts of OBS version 4 rename messages against a generated deck tree, each burst closed
// by one frame. RenameWorld owns the runtime, the decks and the services, and its constructor
// brings the connection to the state where renames are handled. Each rename() call starts from the
// name the call before ended with, so the names form one unbroken chain from Cam0. CountedSaves
// counts the deck notices; the timed loop compares that count around each round, and once the loop
// is over the stored file is searched for the last name.
constexpr int kDecks = 100;
constexpr int kButtons = 60;
constexpr int kCommands = 30;
constexpr int kRenamesPerFrame = 20;
constexpr double kSocket = 3;

class NoAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

using bench_support::NoDispatch;
using bench_support::NoTriggers;

class CountedSaves final : public model::DeckNotices {
 public:
  // One call counts as one save, whichever deck handle is passed; the benchmark reads the total
  // before and after each round.
  void decks_updated(rt::Handle) override { ++saves; }
  int saves = 0;
};

// Members are initialised in the order they are declared and destroyed in reverse, so the order
// here matters: runtime comes first because most of the others are built from it, and services
// comes after all it is given. The handles that start as kNoHandle get their maps in the
// constructor body.
struct RenameWorld {
  rt::Runtime runtime;
  core::CoreState core;
  NoAlerts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  net::ConnectionRecords connections{runtime};
  NoDispatch dispatch;
  rt::Handle twitch_connection = rt::kNoHandle;
  net::WsClient ws_client{{runtime, core, alerts, timers, connections, dispatch}};
  NoTriggers triggers{runtime};
  model::Decks decks;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle waiting_connection = rt::kNoHandle;
  integrations::Integrations state;
  integrations::obs::ObsSettings settings;
  CountedSaves saves;
  // Must stay above services, which takes its address, and below saves, which it reports to.
  integrations::obs::ObsDeckSave deck_save{runtime, core, decks, saves};
  integrations::obs::ObsServices services{runtime,         core,  alerts, timers, connections, ws_client, triggers,
                                          decks,           global_variable, waiting_connection, state, settings,
                                          &deck_save};
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  std::string home;
  int generation = 0;

  RenameWorld() {
    std::string pattern = (std::filesystem::temp_directory_path() / "druvo-bench-obs-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable string. The slash
    // added at the end lets later code append names directly, as in home + "json".
    home = std::string(::mkdtemp(pattern.data())) + "/";
    std::filesystem::create_directories(home + "json");
    runtime.files().set_program_directory(home);
    core.real_directory = home;
    runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    core.kv_lan_default = core::src_lan_default();
    decks.command_list = model::scr_command_list(runtime, core);
    decks.crc_list = maps.create();
    decks.main_json = make_decks();
    global_variable = maps.create();
    state.obs_connection_list = maps.create();
    // The connection is entered both ways, 3 to "Main" and "Main" to 3, so that it can be looked
    // up from the socket or from the name that commands carry in "obsid".
    maps.set(state.obs_connection_list, kSocket, "Main");
    maps.set(state.obs_connection_list, "Main", kSocket);
    // The record has to exist before the scene list reply below, which is handed
    // connections.record(kSocket).
    connections.add_record(kSocket, net::ConnectionKind::Obs4);
    // An empty scene list makes the caches, so renames reach the decks.
    const rt::Handle reply = rt::json::decode(runtime, R"({"message-id": "s", "current-scene": "", "scenes": []})");
    integrations::obs::obs_v4_scene_list_reply(services, kSocket, connections.record(kSocket), reply);
    // The decoded reply belongs to this constructor and is released once the handler has returned.
    maps.destroy(reply);
  }
  ~RenameWorld() {
    // With an error code passed in, remove_all reports failure through it instead of throwing,
    // which matters inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  rt::Handle make_command(int c) {
    const rt::Handle command = maps.create();
    // With 30 commands to a button, each case is taken 10 times. Over 100 decks of 60 buttons that
    // makes 180,000 commands, 60,000 of them of the first kind.
    switch (c % 3) {
      case 0:  // Source Change Position: a scene and a source on this connection
        maps.set(command, "cmd", 22);
        maps.set(command, "obsid", "Main");
        maps.set(command, "b0", "Scene");
        // This must be the name the first rename() starts from: generation is 0 then, which gives
        // "Cam0". With another name here the chain of renames would never meet these commands.
        maps.set(command, "b1", "Cam0");
        break;
      case 1:  // a source and a filter, on another connection
        maps.set(command, "cmd", 29);
        maps.set(command, "obsid", "Other");
        // The same text as the renamed source but under "Other", so the name alone does not tell
        // whether a command is affected.
        maps.set(command, "b0", "Cam0");
        maps.set(command, "b1", "Filter");
        break;
      default:
        maps.set(command, "cmd", 15);
        maps.set(command, "b0", "Cam0");
        break;
    }
    maps.set(command, "ms", 0);
    return command;
  }

  rt::Handle make_decks() {
    const rt::Handle made = lists.create();
    for (int d = 0; d < kDecks; ++d) {
      const rt::Handle deck = maps.create();
      maps.set(deck, "deck_name", "Deck " + std::to_string(d + 1));
      maps.set(deck, "on", true);
      // Adding the index to 100000000 keeps the tail at nine digits, so all ids have the same
      // length: deck 0 ends in 100000000, deck 99 in 100000099.
      maps.set(deck, "unique_id", "20260101000000" + std::to_string(100000000 + d));
      const rt::Handle buttons = lists.create();
      maps.set_list(deck, "button_list", buttons);
      for (int b = 0; b < kButtons; ++b) {
        const rt::Handle button = maps.create();
        // Numbers run on across decks, so no id occurs twice: deck 0 has ID1 to ID60, deck 1
        // starts at ID61, and the last is ID6000.
        maps.set(button, "button_id", "ID" + std::to_string(d * kButtons + b + 1));
        const rt::Handle commands = lists.create();
        maps.set_list(button, "command_list", commands);
        for (int c = 0; c < kCommands; ++c) {
          lists.add(commands, static_cast<double>(make_command(c)));
          // A list element is added as a plain number holding the handle; the mark then says that
          // the element at this index is a map. It must follow the add, and c is the right index
          // because the list started empty and grows by one each turn.
          lists.mark_map(commands, c);
        }
        maps.set_list(button, "release_list", lists.create());
        lists.add(buttons, static_cast<double>(button));
        lists.mark_map(buttons, b);
      }
      lists.add(made, static_cast<double>(deck));
      lists.mark_map(made, d);
    }
    return made;
  }

  void rename() {
    const std::string from = "Cam" + std::to_string(generation);
    // The increment comes after the old name has been built. The first call sends Cam0 to Cam1,
    // the second Cam1 to Cam2; after a round of 20, generation is 20 and the next round starts
    // from Cam20.
    const std::string to = "Cam" + std::to_string(++generation);
    integrations::obs::obs_v4_receive(
        services, kSocket, R"({"update-type": "SourceRenamed", "previousName": ")" + from + R"(", "newName": ")" + to + R"("})");
  }
};

// The world is built before the loop, so generating the decks is not timed. Each time the library
// calls this function it gets a new world whose names start at Cam0 again.
void BM_obs_rename(benchmark::State& state) {
  RenameWorld world;
  int frames = 0;
  for (auto _ : state) {
    // Taken anew each round, so the limit applies to this round's frame alone and not to the
    // running total.
    const int saves_before = world.saves.saves;
    for (int i = 0; i < kRenamesPerFrame; ++i) world.rename();
    world.runtime.instances().run_frame();
    ++frames;
    if (world.saves.saves - saves_before > 1) state.SkipWithError("the decks were saved more than once in a frame");
  }
  // The renames reached the commands: the last name is in the store.
  if (world.runtime.files().read_file("json/decks_data.json")->find("\"Cam" + std::to_string(world.generation) + "\"") ==
      std::string::npos)
    state.SkipWithError("the store does not hold the last name");
  // The average over all rounds: 50 saves in 50 frames give 1. The test for zero frames avoids a
  // division by zero when the loop body never ran.
  state.counters["saves_per_frame"] = frames > 0 ? static_cast<double>(world.saves.saves) / frames : 0;
}
BENCHMARK(BM_obs_rename)->Unit(benchmark::kMillisecond);

}  // namespace

// The deck store and the button index at the size of a large installation:
// 200 decks x 50 buttons x 20 commands (a store of about 10 MB), generated.
//
// Goals: saving (text, temporary file flushed to disk, read back, rotation)
// and loading through start-up each under 150 ms; rebuilding the index of
// 10,000 buttons of which 2,000 repeat an id under 20 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/deck_loading.h"
#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "model/catalogue/command_list.h"
#include "model/decks/button_index.h"
#include "model/decks/deck_store.h"
#include "net/sockets/connections.h"
#include "net/sockets/stay_informed.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"
#include "runtime/system/memory.h"
#include "ui/interface_state.h"

namespace {

constexpr int kDecks = 200;
constexpr int kButtons = 50;
constexpr int kCommands = 20;

struct DeckWorld {
  rt::Runtime runtime;
  rt::RuntimeScope scope{runtime};
  core::CoreState core;
  core::CoreStateScope core_scope{core};
  model::Decks decks;
  ui::Interface interface;
  rt::Handle global_variable = rt::kNoHandle;
  net::ConnectionRecords connections{runtime};
  net::StayInformed stay_informed{runtime, connections};
  core::TimerQueue timers{runtime};
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  std::string home;

  explicit DeckWorld(bool with_decks = true) {
    rt::keep_freed_memory();  // as the program does when it starts
    std::string pattern = (std::filesystem::temp_directory_path() / "druvo-bench-decks-XXXXXX").string();
    home = std::string(::mkdtemp(pattern.data())) + "/";
    std::filesystem::create_directories(home + "json");
    runtime.files().set_program_directory(home);
    core.real_directory = home;
    runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    decks.crc_list = maps.create();
    decks.loaded_sprites = maps.create();
    global_variable = maps.create();
    decks.main_json = with_decks ? make_decks() : lists.create();
  }
  ~DeckWorld() {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  // Every fifth button repeats the id of the button before it: 2,000 of
  // 10,000. Each button has a chat trigger, every tenth a hotkey.
  rt::Handle make_decks() {
    const rt::Handle decks = lists.create();
    for (int d = 0; d < kDecks; ++d) {
      const rt::Handle deck = maps.create();
      maps.set(deck, "deck_name", "Deck " + std::to_string(d + 1));
      maps.set(deck, "background_color", 4210752);
      maps.set(deck, "on", true);
      maps.set(deck, "unique_id", "20260101000000" + std::to_string(100000000 + d));
      maps.set(deck, "kv_version", "2022.4.0.alpha");
      const rt::Handle buttons = lists.create();
      maps.set_list(deck, "button_list", buttons);
      for (int b = 0; b < kButtons; ++b) {
        const int n = d * kButtons + b;
        const rt::Handle button = maps.create();
        maps.set(button, "text", "Button " + std::to_string(n));
        maps.set(button, "color", 12632256);
        maps.set(button, "persistent", n % 2 == 0);
        maps.set(button, "x", 0.1 * (b % 10));
        maps.set(button, "y", 0.2 * (b / 10));
        maps.set(button, "width", 0.08);
        maps.set(button, "height", 0.15);
        maps.set(button, "button_id", std::string("ID").append(std::to_string(n % 5 == 4 ? n : n + 1)));
        maps.set(button, "group_id", "");
        maps.set(button, "init_variable", "");
        const rt::Handle triggers = lists.create();
        maps.set_list(button, "triggers", triggers);
        add_trigger(triggers, 2, "chat");
        if (n % 10 == 0) add_trigger(triggers, 7, std::string("F").append(std::to_string(n % 12 + 1)));
        const rt::Handle commands = lists.create();
        maps.set_list(button, "command_list", commands);
        for (int c = 0; c < kCommands; ++c) {
          const rt::Handle command = maps.create();
          maps.set(command, "cmd", (n + c) % 20);
          maps.set(command, "ms", c * 100);
          lists.add(commands, command);
          lists.mark_map(commands, c);
        }
        maps.set_list(button, "release_list", lists.create());
        lists.add(buttons, button);
        lists.mark_map(buttons, b);
      }
      lists.add(decks, deck);
      lists.mark_map(decks, d);
    }
    return decks;
  }
  void add_trigger(rt::Handle triggers, int type, const std::string& key) {
    const rt::Handle trigger = maps.create();
    maps.set(trigger, "trg", type);
    maps.set(trigger, type == 7 ? "key" : "message", key);
    lists.add(triggers, trigger);
    lists.mark_map(triggers, static_cast<std::ptrdiff_t>(lists.size(triggers) - 1));
  }
};

void BM_deck_store_save(benchmark::State& state) {
  DeckWorld world;
  for (auto _ : state) {
    if (!model::scr_save_project(world.runtime, world.decks, world.stay_informed)) state.SkipWithError("save failed");
  }
  state.counters["store_MB"] = static_cast<double>(world.runtime.files().file_size("json/decks_data.json")) / 1e6;
}
BENCHMARK(BM_deck_store_save)->Unit(benchmark::kMillisecond);

// A world with the store on disk and no decks in memory, as at start-up.
struct LoadWorld {
  LoadWorld() {
    {
      DeckWorld maker;
      (void)model::scr_save_project(maker.runtime, maker.decks, maker.stay_informed);
      store = *maker.runtime.files().read_file("json/decks_data.json");
    }
    world.runtime.files().write_file("json/decks_data.json", store);
    world.decks.command_list = model::scr_command_list(world.runtime);
  }
  void drop_decks() {
    world.lists.destroy(world.decks.main_json);
    world.maps.destroy(world.decks.crc_list);
    if (world.lists.exists(world.interface.state.deck_picture)) world.lists.destroy(world.interface.state.deck_picture);
  }
  bool load() { return app::load_decks(world.runtime, world.decks, world.interface) == app::DeckLoadOutcome::Continue; }

  std::string store;
  DeckWorld world{false};
};

// Loading in a process whose heap has held the decks before (the untimed
// first load). A process's very first load also pays for touching fresh
// memory for the first time (the decks take about 140 MB), which depends on
// the machine far more than on this code.
void BM_deck_store_load(benchmark::State& state) {
  LoadWorld load;
  if (!load.load()) state.SkipWithError("load failed");
  for (auto _ : state) {
    state.PauseTiming();
    load.drop_decks();
    state.ResumeTiming();
    if (!load.load()) state.SkipWithError("load failed");
  }
  if (load.world.lists.size(load.world.decks.main_json) != kDecks) state.SkipWithError("decks lost on the way");
  state.counters["store_MB"] = static_cast<double>(load.store.size()) / 1e6;
}
BENCHMARK(BM_deck_store_load)->Unit(benchmark::kMillisecond);


void BM_button_index_rebuild(benchmark::State& state) {
  DeckWorld world;
  // Every round starts with the 2,000 repeated ids again. Only the ids are
  // put back: freeing and copying the whole tree between rounds would leave
  // the allocator's deferred work on freed blocks to the timed rebuild.
  std::vector<std::pair<rt::Handle, rt::Value>> ids;
  for (std::size_t d = 0; d < world.lists.size(world.decks.main_json); ++d) {
    const rt::Handle buttons = world.maps.find(world.lists.get(world.decks.main_json, static_cast<std::ptrdiff_t>(d)).handle(),
                                               "button_list").handle();
    for (std::size_t b = 0; b < world.lists.size(buttons); ++b) {
      const rt::Handle button = world.lists.get(buttons, static_cast<std::ptrdiff_t>(b)).handle();
      ids.emplace_back(button, world.maps.find(button, "button_id"));
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& [button, id] : ids) world.maps.set(button, "button_id", id);
    state.ResumeTiming();
    model::IndexBuild build;
    build.global_variable = world.global_variable;
    model::scr_setbutton_list(world.runtime, world.decks, world.timers, build);
  }
  state.counters["buttons"] = static_cast<double>(world.maps.size(world.decks.button_id_list));
}
BENCHMARK(BM_button_index_rebuild)->Unit(benchmark::kMillisecond);

}  // namespace

// The decks of a large installation, generated: 200 decks x 50 buttons x
// 20 commands (a store of about 10 MB). Shared by the deck benchmarks and
// the memory driver.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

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
#include "ui/interface.h"

namespace bench_decks {

// Builds a complete set of decks in memory, saves it as store text and loads such text back, for
// timing and for measuring memory. A DeckWorld owns the runtime, the deck state and a temporary
// program directory that is deleted with it. The store text comes from a world that generates its
// decks and saves them; a LoadWorld starts empty, writes that text to its own directory and loads
// from there. Loading does not rebuild the button index, so callers do that as a separate step.
constexpr int kDecks = 200;
constexpr int kButtons = 50;
constexpr int kCommands = 20;

// The member order matters: connections, timers, maps and lists are initialised from runtime,
// stay_informed also from connections, and timers from core's log. Each must stay below what it
// uses.
struct DeckWorld {
  rt::Runtime runtime;
  core::CoreState core;
  model::Decks decks;
  ui::Interface interface;
  rt::Handle global_variable = rt::kNoHandle;
  net::ConnectionRecords connections{runtime};
  net::StayInformed stay_informed{runtime, connections};
  core::TimerQueue timers{runtime, core.dev_log};
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  std::string home;

  // mkdtemp writes the final name over the X's, so the pattern has to be a modifiable string. The
  // slash added to home lets file names be appended directly. Without decks, main_json is still a
  // valid, empty list.
  explicit DeckWorld(bool with_decks = true) {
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
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  // Every fifth button repeats the id of the button before it: 2,000 of
  // 10,000. Each button has a chat trigger, every tenth a hotkey.
  rt::Handle make_decks() {
    const rt::Handle made = lists.create();
    for (int d = 0; d < kDecks; ++d) {
      const rt::Handle deck = maps.create();
      maps.set(deck, "deck_name", "Deck " + std::to_string(d + 1));
      maps.set(deck, "background_color", 4210752);
      maps.set(deck, "on", true);
      // The suffix runs from 100000000 to 100000199, which keeps the ids distinct and equally
      // long.
      maps.set(deck, "unique_id", "20260101000000" + std::to_string(100000000 + d));
      maps.set(deck, "kv_version", "2022.4.0.alpha");
      const rt::Handle buttons = lists.create();
      maps.set_list(deck, "button_list", buttons);
      for (int b = 0; b < kButtons; ++b) {
        // Numbers the buttons across all decks, 0 to 9999; the ids, hotkeys and commands below
        // derive from it.
        const int n = d * kButtons + b;
        const rt::Handle button = maps.create();
        maps.set(button, "text", "Button " + std::to_string(n));
        maps.set(button, "color", 12632256);
        maps.set(button, "persistent", n % 2 == 0);
        // Ten columns and five rows: button 37 lands at x 0.7, y 0.6. The sizes are smaller than
        // the steps, so buttons do not overlap.
        maps.set(button, "x", 0.1 * (b % 10));
        maps.set(button, "y", 0.2 * (b / 10));
        maps.set(button, "width", 0.08);
        maps.set(button, "height", 0.15);
        // Button 3 gets ID4 and so does button 4, while button 5 goes on with ID6.
        maps.set(button, "button_id", std::string("ID").append(std::to_string(n % 5 == 4 ? n : n + 1)));
        maps.set(button, "group_id", "");
        maps.set(button, "init_variable", "");
        const rt::Handle triggers = lists.create();
        maps.set_list(button, "triggers", triggers);
        add_trigger(triggers, 2, "chat");
        // Buttons 0, 10, 20 and 30 get F1, F11, F9 and F7. After F5 and F3 the keys start over, so
        // many buttons share a hotkey.
        if (n % 10 == 0) add_trigger(triggers, 7, std::string("F").append(std::to_string(n % 12 + 1)));
        const rt::Handle commands = lists.create();
        maps.set_list(button, "command_list", commands);
        for (int c = 0; c < kCommands; ++c) {
          const rt::Handle command = maps.create();
          // Each button holds all of the numbers 0 to 19 once, starting at n % 20; button 3 has 3
          // to 19, then 0 to 2.
          maps.set(command, "cmd", (n + c) % 20);
          maps.set(command, "ms", c * 100);
          lists.add(commands, command);
          lists.mark_map(commands, c);
        }
        maps.set_list(button, "release_list", lists.create());
        lists.add(buttons, button);
        lists.mark_map(buttons, b);
      }
      lists.add(made, deck);
      lists.mark_map(made, d);
    }
    return made;
  }
  bool save() { return model::scr_save_project(runtime, core, decks, stay_informed).ok(); }
  void rebuild_index() {
    model::IndexBuild build;
    build.global_variable = global_variable;
    model::scr_setbutton_list(runtime, decks, timers, core.dev_log, build);
  }

  void add_trigger(rt::Handle triggers, int type, const std::string& key) {
    const rt::Handle trigger = maps.create();
    maps.set(trigger, "trg", type);
    maps.set(trigger, type == 7 ? "key" : "message", key);
    lists.add(triggers, trigger);
    // A button may have one trigger or two, so the position is taken from the list's size after
    // the add.
    lists.mark_map(triggers, static_cast<std::ptrdiff_t>(lists.size(triggers) - 1));
  }
};

// The store text the generated decks save to.
inline std::string generated_store() {
  DeckWorld maker;
  maker.save();
  // The text is read before maker goes out of scope, as its destructor deletes the directory
  // holding the file.
  return *maker.runtime.files().read_file("json/decks_data.json");
}

// Writes the generated store to `file` from a child process, so making it
// leaves nothing in this process's heap; false when it was not written.
inline bool write_generated_store(const std::string& file) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    std::ofstream out(file, std::ios::binary);
    out << generated_store();
    std::_Exit(out ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit code has a meaning only if the child ended by itself; one killed by a signal counts
  // as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// VmRSS of this process in MiB, from /proc.
inline double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The kernel gives the value in kB: for "VmRSS: 204800 kB" stod skips the blanks, stops at the
  // unit, and the result is 200.
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  // Reached when there is no such line or the file could not be opened.
  return -1;
}

// A world with the store on disk and no decks in memory, as at start-up.
struct LoadWorld {
  // world is already built when this body runs, so its directory exists and can take the store.
  explicit LoadWorld(const std::string& store) {
    world.runtime.files().write_file("json/decks_data.json", store);
    world.decks.command_list = model::scr_command_list(world.runtime, world.core);
  }
  // The fields keep the numbers of the destroyed containers, so load() has to come next, before
  // the index is rebuilt or the decks are saved.
  void drop_decks() {
    world.lists.destroy(world.decks.main_json);
    world.maps.destroy(world.decks.crc_list);
    // Nothing in this struct creates the picture list, hence the test before it is destroyed.
    if (world.lists.exists(world.interface.main_window.deck_picture)) world.lists.destroy(world.interface.main_window.deck_picture);
  }
  bool load() { return app::load_decks(world.runtime, world.core, world.decks, world.interface) == app::DeckLoadOutcome::Continue; }

  DeckWorld world{false};
};

}  // namespace bench_decks

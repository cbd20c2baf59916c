// The first handler of every frame (obj_main's begin step): the per-frame
// interface state, the time and mouse keys of the global variable map, the
// scheduler's due actions, and last the hotkeys.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "model/decks/decks.h"
#include "model/decks/trigger_types.h"
#include "runtime/value.h"
#include "ui/context.h"
#include "ui/windows/main_window/main_window_state.h"

namespace rt {
class Runtime;
}
namespace engine {
class Triggers;
}
namespace platform {
class KeyState;
}

namespace app {

class Scheduler;

// The deck grid's rows and the inputs they were worked out from.
struct DeckGridRows {
  bool known = false;
  double window_width = 0, bigger = 0;
  std::size_t deck_count = 0;
  double rows = 0;
};

// What the begin step last stored of the time and the mouse in the global
// variable map, and the map's revision after: while nothing else wrote the
// map since, the keys still hold those values, and only one that changes
// needs a store.
struct GlobalsStored {
  std::uint64_t revision = 0;  // 0: nothing kept
  double since_2020 = 0, mouse_x = 0, mouse_y = 0;
};

// How long the X connections the frame looks at have been quiet, in frames.
struct KeySocketsQuiet {
  int frames = 0;
};

// Whose each held hotkey key is: the side of the run whose synthesized
// press put it down, else the streamer's (typed on the keyboard). Its
// release runs on the same side.
struct HotkeyPressSides {
  std::array<unsigned char, 256> marks{};  // the key state's marks; 0 the streamer's
  std::bitset<256> down;
  // The side of a group's key as the hotkeys see it in this frame; `mark`
  // is the key state's mark of the press it shows.
  rt::Side of(int code, bool is_down, unsigned char mark);
};

// What the begin step works on and reaches.
struct BeginStep {
  ui::Context& context;
  // The deck grid's rows are the main window's.
  ui::main_window::MainWindowState& main_window;
  Scheduler& scheduler;
  engine::Triggers& triggers;
  // The decks, whose count sets the grid rows and whose hotkey groups the
  // hotkeys are read against (a rebuild may replace them mid-step); the
  // hotkey check keeps its index of the groups in them.
  model::Decks& decks;
  rt::Handle global_variable = rt::kNoHandle;
  // Seconds from 2020-01-01 00:00:00 local time to the program's start.
  double kv_start_time = 0;
  // The physical key state; without one no hotkey fires.
  platform::KeyState* keys = nullptr;
  // While the deck editor is open no hotkey is pressed or released.
  bool deck_editor_open = false;
  // Without the interface's pictures no window can draw: no frame is drawn.
  bool pictures_loaded = true;
  // The last frame's rows, taken again while their inputs stay; without it
  // they are worked out every frame.
  DeckGridRows* grid_rows = nullptr;
  // The last frame's stores of the time and mouse keys; without it every
  // key is looked up every frame.
  GlobalsStored* globals_stored = nullptr;
  // Counted from frame to frame; without it every frame polls the key
  // state's and the window's X connections.
  KeySocketsQuiet* sockets_quiet = nullptr;
  // Kept from frame to frame; without it every hotkey is the streamer's.
  HotkeyPressSides* hotkey_sides = nullptr;
};

// The whole handler, steps in their order.
void run_begin_step(rt::Runtime& runtime, const BeginStep& step);

// ---- The steps, on their own ----

// Whether a frame is drawn: always with the focus; without it only the
// frames in the first one and a half frame periods of every 500 ms.
bool drawing_throttle(bool focused, double current_time, double fps);
// Rows of the deck grid; a window too narrow for one column still shows
// one column rather than dividing by zero.
double deck_grid_rows(double window_width, double bigger, std::size_t deck_count);
// Turns the physical key state into hotkey presses and releases, looking
// only at the groups of trigger_hotkey_list whose key state changed since
// the last look (model::HotkeyIndex).
void fire_hotkeys(rt::Runtime& runtime, model::Decks& decks, const platform::KeyState& keys,
                  engine::Triggers& triggers, ui::Context& context, HotkeyPressSides* sides = nullptr);

}  // namespace app

// The runs and triggers and the state the commands of runs keep: the one
// owner of the engine's share of the program's state. The program owns one;
// tests build a fresh one.
#pragma once

#include <memory>

#include "engine/input/key_names.h"
#include "engine/triggers/trigger_runs.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace engine {

struct Runs {
  // Made by start-up; null before.
  std::unique_ptr<Triggers> triggers;

  // `global_variable`: the program's global variables.
  rt::Handle global_variable = rt::kNoHandle;
  // What commands made, by the names they gave: streamed sounds, CSV grids
  // and buffers. Reset frees them.
  rt::Handle sound_list = rt::kNoHandle;
  rt::Handle CSV_grid_list = rt::kNoHandle;
  rt::Handle buffer_list = rt::kNoHandle;
  rt::Handle small_math_buffer = rt::kNoHandle;
  rt::Handle dialog_requests = rt::kNoHandle;
  rt::Handle blocked_button = rt::kNoHandle;
  // The key name tables of the editors; made once at start-up.
  KeyNames key_names;

  // Makes its buffer and maps; the triggers and the global variables are
  // made by start-up.
  void open(rt::Runtime& runtime);
};

}  // namespace engine

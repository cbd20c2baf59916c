// Reset (user event 2 of obj_main) over the program's Globals.
#pragma once

#include <functional>

#include "runtime/value.h"

namespace app {

struct Globals;

// Sound playback as reset needs it, until the sound commands land.
struct ResetSounds {
  std::function<void()> stop_all;
  std::function<void(const rt::Value&)> destroy_stream;
};

// Runs the reset and points Globals at the containers it made anew.
void obj_main_reset(Globals& globals, const ResetSounds& sounds = {});

}  // namespace app

// The end step of a run: advances every transition entry it holds (key and
// mouse holds, variable transitions, Overtime, OBS motions) and ends the
// run once nothing is left to run, wait for or move.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace engine {

class ObjActiveButton;
class RunInput;
class RunObs;

// The keys Keyboard Simulate Press holds for its switches.
inline constexpr int kVirtualKeyShift = 16;
inline constexpr int kVirtualKeyControl = 17;
inline constexpr int kVirtualKeyAlt = 18;

// Lets go of what a key hold (type 3) or mouse hold (type 155) entry holds
// down: the key, then Ctrl, Alt and Shift; or the mouse button. Other
// entries hold nothing.
void release_hold(const rt::Array& entry, RunInput& input);

// `scr_transition`: the eased progress at `now` of a transition that began
// at `start` and lasts `duration`; smooth 1 out, 2 in, 3 in/out, else linear.
double scr_transition(double start, double duration, double now, double smooth);

class TransitionEngine {
 public:
  // Without `obs` the OBS motions have no connection to drive and leave.
  TransitionEngine(rt::Runtime& runtime, RunInput& input, RunObs* obs = nullptr)
      : runtime_(runtime), input_(input), obs_(obs) {}

  // `obj_active_button_Step_2`. Destroys the run when it is finished.
  void end_step(ObjActiveButton& run);

 private:
  // Each kind returns true when its entry is finished and leaves the list.
  using Kind = bool (TransitionEngine::*)(rt::Array& entry, double now);
  struct KindEntry {
    int type;
    Kind advance;
  };
  static const KindEntry kKinds[];

  bool key_hold(rt::Array& entry, double now);
  bool variable_transition(rt::Array& entry, double now);
  bool overtime(rt::Array& entry, double now);
  bool mouse_hold(rt::Array& entry, double now);
  // An OBS motion whose connection is not open (or no connections at all)
  // leaves without a word.
  bool motion(rt::Array& entry, double now);

  rt::Runtime& runtime_;
  RunInput& input_;
  RunObs* obs_;
};

}  // namespace engine

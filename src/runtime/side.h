// Whose act something is: a run, what it sets off, and the dialogs it asks.
// The one spelling of a side from the runtime's dialog lines up through the
// runs; each form a side is kept in is written and read back only here.
#pragma once

#include <string_view>

#include "runtime/value.h"

namespace rt {

// Ordered by whose dialogs come first where only one is shown at a time.
enum class Side : unsigned char {
  Program,   // the program's own: a question it must have answered, a warning
  Streamer,  // the streamer's direct act: a companion app's press, the program's
             // window, a hotkey typed on the keyboard, the command editor's run
  Event,     // an event nobody can tell the cause of: a timer, the program's own
             // events, OBS acting on what no run of ours asked; it may repeat
             // without end, so its dialogs are bounded as strangers' are
  Stranger,  // what people watching set off, as often as they like
};

// A queued button request keeps its side as a word under this key; a word
// it does not know reads as a stranger's, the side that stays bounded.
inline constexpr std::string_view kQueuedSideKey = "side";
std::string_view queued_side(Side side);
Side side_of_queued(const Value& stored);

// A delayed Trigger Button's timer keeps its side as a number (0 the
// streamer's, 1 a stranger's, 2 an event's, 3 the program's); anything else
// reads as a stranger's.
double timer_side(Side side);
Side side_of_timer(const Value& stored);

// A key press the program synthesizes keeps its run's side as a small mark
// in the platform's key state, which knows no sides: 0 means none.
unsigned char key_press_mark(Side side);
// The side of a mark; Streamer for 0 (a press the program did not make).
Side side_of_key_press_mark(unsigned char mark);

}  // namespace rt

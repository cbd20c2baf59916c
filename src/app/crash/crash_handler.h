// The handler of unhandled errors, in its least form until crash handling
// lands: it marks settings.ini with the crash marker (3), so that the next
// start delays its automatic connections and Startup trigger, says what
// happened on stderr and ends the program.
#pragma once

namespace rt {
class Runtime;
}

namespace app {

struct ObjMainVars;

// `scr_error_message`: registers the handler with the runtime; obj_main's
// variables learn of the crash.
void scr_error_message(rt::Runtime& runtime, ObjMainVars& obj_main);

}  // namespace app

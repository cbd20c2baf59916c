// The extension operations over the program's subsystems: the page at
// `bridge_path`, the deck importer, the Bridge's reload and the extension
// trigger.
#pragma once

#include <string>

#include "extensions/extension_operations.h"

namespace rt {
class Instance;
class Runtime;
}  // namespace rt
namespace core {
struct CoreState;
}

namespace app {

struct Subsystems;

extensions::ExtensionServices extension_services(rt::Runtime& runtime, core::CoreState& core, Subsystems& s);

// Menu codes 201, 202, 204, 205 and 211; text is the chosen entry's (the
// name for 204).
void extension_action(rt::Runtime& runtime, core::CoreState& core, Subsystems& s, rt::Instance& obj_main, int code,
                      const std::string& text);

}  // namespace app

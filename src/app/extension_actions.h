// The extension operations over the program's subsystems: the page at
// `bridge_path`, the deck importer, the Bridge's reload and the extension
// trigger.
#pragma once

#include <memory>
#include <string>

#include "extensions/extension_operations.h"
#include "integrations/updates/update_state.h"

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

// At start-up: the developer log names every extension the Bridge page
// lists whose kept copy is missing (an install killed half-way by an older
// version, a copy deleted by hand).
void report_extensions_without_copies(rt::Runtime& runtime, core::CoreState& core, Subsystems& s);

// The extensions a Bridge update must give the new page back, read from the
// page at `bridge_path` and reinstalled from their kept copies.
std::unique_ptr<integrations::updates::BridgeExtensions> make_bridge_extensions(rt::Runtime& runtime,
                                                                               core::CoreState& core, Subsystems& s);

}  // namespace app

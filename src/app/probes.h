// What the program finds out about the machine: the processor architecture
// and whether it runs as the superuser (keys of the global variable map),
// and the LAN address the user asks for from the main menu. All come from
// the operating system directly; nothing runs a shell.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Instance;
class Runtime;
}
namespace core {
struct CoreState;
}

namespace app {

struct Subsystems;

// "x64" for an x86_64 kernel, "x86" for anything else.
std::string architecture_name(std::string_view machine);

// Start-up: sets "Architecture" in the global variable map.
void set_architecture(rt::Runtime& runtime, rt::Handle global_variable);
// Start-up: "administrator_mode" false until alarm 4 of obj_main (in 10
// frames) has looked.
void start_administrator_probe(rt::Runtime& runtime, Subsystems& subsystems, rt::Instance& obj_main);
// The main menu's LAN IP entry: the address is looked up at alarm 4 (in 4
// frames), put on the clipboard and toasted.
void request_lan_ip(Subsystems& subsystems, rt::Instance& obj_main);
// Alarm 4 of obj_main: answers whichever probes wait.
void probe_alarm_tick(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems);

}  // namespace app

// The update and patch notes windows of the interface, as the updater's
// window host.
#pragma once

namespace rt {
class Runtime;
}

namespace app {

struct Subsystems;

// Gives the updater (made next, with the reply router) the interface's
// windows, unless a host was set already.
void make_update_window_host(rt::Runtime& runtime, Subsystems& subsystems);

}  // namespace app

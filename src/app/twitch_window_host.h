// The Twitch window's services over the program's subsystems: the linking
// face, the account store, chat and PubSub as the window may drive them,
// the pictures of the accounts, and what its channel points windows use.
#pragma once

#include "ui/windows/twitch/twitch_window.h"

namespace core {
struct CoreState;
}
namespace rt {
class Runtime;
}
namespace ui::frame {
class Opener;
}

namespace app {

struct Subsystems;

// Opens the Twitch window from obj_main (the main menu's Twitch entries).
// False when the Twitch services are not made yet.
bool open_twitch_window(rt::Runtime& runtime, core::CoreState& core, Subsystems& g, const ui::frame::Opener& opener);

}  // namespace app

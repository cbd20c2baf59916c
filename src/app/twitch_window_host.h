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

namespace net {
class HttpReplyRouter;
}

namespace app {

struct Subsystems;

// Opens the Twitch window from obj_main (the main menu's Twitch entries).
// False when the Twitch services are not made yet.
bool open_twitch_window(rt::Runtime& runtime, core::CoreState& core, Subsystems& g, const ui::frame::Opener& opener);

// Sets the router's handler of the account pictures the window asks for.
void route_profile_pictures(net::HttpReplyRouter& router, rt::Runtime& runtime);

}  // namespace app

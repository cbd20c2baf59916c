// Problems with the user's files that start-up tells about: a toast in the
// window and a line on stderr, where a user who started the program from a
// terminal (or without a window) sees it.
#pragma once

#include <string>

namespace core {
class Alerts;
}

namespace app {

void report_startup_problem(core::Alerts& alerts, const std::string& text);

}  // namespace app

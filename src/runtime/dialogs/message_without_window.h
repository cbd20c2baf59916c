// A message box where the program has no runtime to show one in: its start
// failed, and someone who started it from a menu reads no stderr. zenity
// where it is installed, else the program's own message dialog in a window
// of its own (SDL and the system's fonts, as every window of the program;
// no other program), so a bare desktop shows it too; else SDL's simple box.
#pragma once

#include <string>

namespace rt {

// Whether the environment names a display (X or Wayland) to show a dialog on.
bool display_named();

// Shows the error message and waits until the user closes it. False, with
// the reason, where no display is named or nothing could show it.
bool show_message_without_window(const std::string& title, const std::string& text, std::string* error);

}  // namespace rt

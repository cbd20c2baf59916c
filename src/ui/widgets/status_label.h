// The text and colour in which the main window shows a link's state.
#pragma once

#include <string>

#include "runtime/value.h"
#include "ui/paint/colour.h"

namespace ui {

struct ConnectInfo {
  Colour color;
  std::string text;
};

// Connected when the flag is true by the program's rule (a number above
// 0.5); an undefined flag, as of a missing key, is not connected.
ConnectInfo getConnectInfo(const rt::Value& connected);

}  // namespace ui

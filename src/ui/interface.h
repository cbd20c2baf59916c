// The interface's share of the program's state besides the Context: the
// toasts, the main window's state and the deck editor's clipboards. The
// program owns one; tests build a fresh one.
#pragma once

#include <memory>

#include "runtime/value.h"
#include "ui/widgets/alert.h"
#include "ui/windows/main_window/main_window_state.h"

namespace rt {
class Runtime;
}

namespace ui {

struct Interface {
  AlertState alerts;
  main_window::MainWindowState main_window;
  // The deck editor's clipboards.
  rt::Handle copy_button = rt::kNoHandle;
  rt::Handle copy_commands = rt::kNoHandle;

  // Makes the clipboards and sets the toasts on the runtime's clock.
  void open(rt::Runtime& runtime);
};

}  // namespace ui

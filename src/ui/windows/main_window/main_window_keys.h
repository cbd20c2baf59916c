// obj_main's small handlers: the pre-draw step that keeps text_surface
// alive, and the keys it hears whichever window is open: Ctrl+Tab for the
// variable viewer, F4 for the count of live containers, Ctrl+N for a new
// deck. Space does nothing.
#pragma once

#include <functional>
#include <string>

namespace ui {
class Context;
}

namespace ui::main_window {

inline constexpr int kKeyF4 = 115;
inline constexpr int kKeyN = 'N';

// Until the variable viewer lands, a flag stands for it: Ctrl+Tab toggles it.
struct VariableViewerStandIn {
  bool open = false;
};

struct MainWindowKeys {
  MainWindowKeys(Context& context_, const double& allow_click_, VariableViewerStandIn& viewer_)
      : context(context_), allow_click(allow_click_), viewer(viewer_) {}

  Context& context;
  // obj_main's allow_click: the viewer opens only while it takes input.
  const double& allow_click;
  VariableViewerStandIn& viewer;
  // Ctrl+N: the add operation, also while a text box, a menu or the deck
  // editor has the keys; unset: "not available yet".
  std::function<void()> add_deck;
};

// Pre-draw: a lost text_surface is made again at the window's size.
void keep_text_surface(Context& context);

// A key pressed this frame (obj_main's key-press events).
void main_window_key_pressed(MainWindowKeys& keys, int key);

// The text F4 shows: live lists, maps and byte buffers.
std::string container_count_text(const Context& context);

}  // namespace ui::main_window

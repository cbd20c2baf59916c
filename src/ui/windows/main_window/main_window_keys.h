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

struct MainWindowKeys {
  explicit MainWindowKeys(Context& context_) : context(context_) {}

  Context& context;
  // Ctrl+Tab: opens the variable viewer while the main window takes input,
  // or closes the one that is open.
  std::function<void()> toggle_variable_viewer;
  // Ctrl+N: the add operation, also while a text box, a menu or the deck
  // editor has the keys.
  std::function<void()> add_deck;
};

// Pre-draw: a lost text_surface is made again at the window's size.
void keep_text_surface(Context& context);

// A key pressed this frame (obj_main's key-press events).
void main_window_key_pressed(MainWindowKeys& keys, int key);

// The text F4 shows: live lists, maps and byte buffers.
std::string container_count_text(const Context& context);

}  // namespace ui::main_window

#include "ui/windows/main_window/main_window_keys.h"

#include <cmath>

#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/widgets/alert.h"

namespace ui::main_window {

namespace {

// The window's own keyboard: hold_extra_button is the hotkeys' view of the
// whole desktop and is kept only while hotkeys exist.
bool ctrl_held(const MainWindowKeys& keys) { return keys.context.input().key_down(rt::vk::kControl); }

}  // namespace

void keep_text_surface(Context& context) {
  rt::Display& display = context.display();
  if (display.surface_exists(context.text_surface)) return;
  const int width = static_cast<int>(std::max(1.0, context.window_width));
  const int height = static_cast<int>(std::max(1.0, context.window_height));
  context.text_surface = display.surface_create(width, height);
}

std::string container_count_text(const Context& context) {
  rt::Runtime& runtime = context.runtime();
  // The stores count their live containers; no handle is probed.
  return context.text("generalAlerts", "ArraysObjectsBuffer", std::to_string(runtime.lists().count()),
                      std::to_string(runtime.maps().count()), std::to_string(runtime.buffers().count()));
}

void main_window_key_pressed(MainWindowKeys& keys, int key) {
  switch (key) {
    case rt::vk::kTab:
      if (ctrl_held(keys) && keys.toggle_variable_viewer) keys.toggle_variable_viewer();
      return;
    case kKeyF4: keys.context.alert(container_count_text(keys.context)); return;
    case kKeyN:
      if (!ctrl_held(keys)) return;
      keys.add_deck();
      return;
    default: return;
  }
}

}  // namespace ui::main_window

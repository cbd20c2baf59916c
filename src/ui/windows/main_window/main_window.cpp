#include "ui/windows/main_window/main_window.h"

#include <cmath>
#include <string>

#include "model/decks/deck_share_checks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/widgets/alert.h"
#include "ui/windows/main_window/main_window_state.h"

namespace ui::main_window {

void size_alarm(Context& context, MainWindowState& state, AlertState& alerts) {
  rt::Display& display = context.display();
  const int width = display.window_width();
  const int height = display.window_height();
  if (width <= 0 || height <= 0) return;
  const double zoom = context.interface_zoom;
  const double logical_width = std::nearbyint(width * zoom);
  const double logical_height = std::nearbyint(height * zoom);
  if (logical_width == context.window_width && logical_height == context.window_height) return;
  context.window_width = logical_width;
  context.window_height = logical_height;
  state.bigger = logical_width > 820 ? 1 : 0;
  alerts.window_resized(logical_height);
}

void load_deck_thumbnails(rt::Runtime& runtime, MainWindowState& state, rt::Handle main_json) {
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  rt::Display& display = runtime.display();
  if (!lists.exists(state.deck_picture)) state.deck_picture = lists.create();
  const rt::Handle pictures = state.deck_picture;
  for (std::size_t i = 0; i < lists.size(pictures); ++i) {
    const rt::Handle sprite = lists.get(pictures, i).handle();
    if (sprite >= 0 && display.sprite_exists(sprite)) display.sprite_delete(sprite);
  }
  lists.clear(pictures);
  if (!lists.exists(main_json)) return;
  for (std::size_t i = 0; i < lists.size(main_json); ++i) {
    rt::Handle sprite = -1;
    if (lists.is_map(main_json, i)) {
      const rt::Handle deck = lists.get(main_json, i).handle();
      // An id from the file names a thumbnail only when it is a plain name.
      const std::string id = maps.find(deck, "unique_id").to_text();
      const std::string path = runtime.files().program_directory() + "thumbnail/" + id + ".png";
      if (model::is_safe_unique_id(id) && runtime.files().file_exists(path))
        sprite = display.sprite_add(path, 1, 0, 0);
    }
    lists.add(pictures, sprite < 0 ? -1 : sprite);
  }
}

}  // namespace ui::main_window

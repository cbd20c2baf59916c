// A UiWorld with the text input manager and one window that draws its
// text boxes every frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/input.h"
#include "ui/text_box/text_box.h"
#include "ui/text_box/text_box_state.h"
#include "ui/text_box/text_input.h"
#include "ui/ui_world.h"

namespace ui_test {

class BoxWindow final : public rt::Instance {
 public:
  struct MapBox {
    rt::Handle map = rt::kNoHandle;
    std::string key;
    ui::text_box::MapForm form = ui::text_box::MapForm::Text;
  };
  BoxWindow(ui::Context& context, std::int64_t window_id) : context_(context) { owner.window_id = window_id; }

  ui::text_box::BoxOwner owner;
  std::vector<ui::text_box::BoxLayout> boxes;
  std::vector<MapBox> maps;  // by box, where map != kNoHandle

 protected:
  void on_draw() override {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (i < maps.size() && maps[i].map != rt::kNoHandle)
        ui::text_box::scr_text_box_from_map(context_, owner, maps[i].map, maps[i].key, boxes[i], maps[i].form);
      else
        ui::text_box::scr_text_box(context_, owner, boxes[i]);
    }
  }

 private:
  ui::Context& context_;
};

struct TextBoxWorld {
  explicit TextBoxWorld(int width = 300, int height = 200) : world(width, height) {
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    window = &world.instances().create<BoxWindow>(world.context(), 7);
  }
  ui::Context& context() { return world.context(); }
  // A box of `layout` at index 0 holding `text`, focused with the caret pair.
  void focus_box(const ui::text_box::BoxLayout& layout, const std::string& text, double caret, double anchor) {
    window->boxes.assign(1, layout);
    window->owner.text_box.assign(1, text);
    context().text_box_id = ui::text_box::box_key(7, layout.box_index);
    context().text_cursor = {caret, anchor};
  }
  const std::string& text(int index = 0) { return window->owner.text_box[static_cast<std::size_t>(index)]; }
  double caret() { return context().text_cursor[0]; }
  double anchor() { return context().text_cursor[1]; }
  // Text typed as the system delivers it: with a key that goes down in the
  // same frame and up in the next.
  void type(const std::string& typed) {
    world.input().inject_key_down(kTypingKey);
    world.type(typed);
    world.input().inject_key_up(kTypingKey);
    world.step();
  }
  // The pointer reaches m_x and m_y at a frame's begin, so it moves first.
  void click(int x, int y) {
    world.move(x, y);
    world.click(x, y);
  }
  static constexpr int kTypingKey = 75;  // K
  // Keys held down together for one frame, then let go in the next.
  void chord(std::vector<int> codes) {
    for (int code : codes) world.input().inject_key_down(code);
    world.step();
    for (int code : codes) world.input().inject_key_up(code);
    world.step();
  }

  UiWorld world;
  BoxWindow* window = nullptr;
};

}  // namespace ui_test

// The bench of the windows the deck editor opens on a button (settings,
// appearance, initial variables): the deck editor on the fixture deck,
// opened by an opener double, with the text input manager, the program's
// texts and the toasts; its button-window hook runs what the test gives it,
// as the program's runs the window's opener.
//
//   struct MyWorld : ButtonWindowWorld {
//     MyWorld() : ButtonWindowWorld([this](ObjDeckEditor& ed, Action, const ButtonAddress& b) { mine = open(...); }) {}
//   };
//   world.open_on_button(1, Action::EditSettings);  // the window hears now
//   world.click_in(*world.mine, 25, 125);
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "model/decks/deck_edit.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_input.h"
#include "ui/window_world.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/deck_editor/deck_world.h"

namespace deck_test {

class EditorOpener final : public rt::Instance {
 public:
  bool allow_click = true;

 protected:
  void on_alarm(int index) override {
    if (index == ui::frame::kInputAlarm) allow_click = true;
  }
};

struct ButtonWindowWorld : DeckWorld {
  using OpenHook = std::function<void(ui::deck_editor::ObjDeckEditor& editor, ui::deck_editor::Action window,
                                      const ui::deck_editor::ButtonAddress& button)>;

  explicit ButtonWindowWorld(OpenHook open, bool dev_mode = false) {
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    ui_test::hand_texts(world.context(), core);
    world.context().set_alerts(toasts);
    opener = &world.instances().create<EditorOpener>();
    ui::deck_editor::DeckEditorServices services{decks, copy_button, dev_mode, {}, {}, {}};
    services.save_deck = [this](model::DeckEditorState& state) {
      if (maps().exists(state.deck_json)) maps().destroy(state.deck_json);
    };
    services.open_button_window = std::move(open);
    editor = ui::deck_editor::open_deck_editor(ui::frame::Opener(*opener, opener->allow_click), world.context(),
                                               std::move(services), kFixtureId);
    world.step(3);
    toasts.texts.clear();
  }

  // Selects the button and opens the window on it, as the editor's menu
  // does; steps on to the window's third frame, from which it hears.
  void open_on_button(int position, ui::deck_editor::Action window) {
    editor->gesture().selected_button = position;
    editor->dispatch(window);
    world.step(3);
  }
  // A click at (dx, dy) from the window's corner, one frame after.
  void click_in(const ui::frame::ToolWindow& window, double dx, double dy) {
    const int px = static_cast<int>(window.x + dx), py = static_cast<int>(window.y + dy);
    world.move(px, py);
    world.click(px, py);
    world.step();
  }
  // Typed as the system delivers it: a key goes down with the text.
  void type(const std::string& typed) {
    world.input().inject_key_down(75);
    world.type(typed);
    world.input().inject_key_up(75);
    world.step();
  }

  EditorOpener* opener = nullptr;
  ui::deck_editor::ObjDeckEditor* editor = nullptr;
};

}  // namespace deck_test

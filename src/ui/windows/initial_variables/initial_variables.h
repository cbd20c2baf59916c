// The initial variables window (`obj_init_variable`): edits the JSON text of
// the variables a persistent button starts with, checks it, and on Save
// writes it into the deck editor's working copy as one undo step, to the
// button it was opened for, when the text changed. "Enable Persistent
// Variables" makes the button persistent on that save.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/deck_editor/button_target.h"

namespace model {
struct Decks;
}

namespace ui::initial_variables {

inline constexpr double kWidth = 500, kHeight = 570;
inline constexpr int kJsonBox = 0;

struct Services {
  deck_editor::ButtonTarget& target;
  deck_editor::ButtonAddress button;
  // For Reinitialize: the decks with the kept variables, the global
  // variables, and the containers running buttons hold. Without decks a
  // press changes nothing.
  const model::Decks* decks = nullptr;
  rt::Handle global_variable = rt::kNoHandle;
  std::function<std::vector<rt::Handle>()> held_by_runs;
};

class ObjInitVariable final : public frame::ToolWindow {
 public:
  ObjInitVariable(Context& context, Services services);
  std::string object_name() const override { return "obj_init_variable"; }

  text_box::BoxOwner boxes;
  // The button's `persistent` when the window opened.
  bool persist = false;
  // The user asked to make the button persistent.
  bool force_on = false;

 protected:
  void on_create() override;
  void draw_content() override;
  void write_back() override;

 private:
  void message(const char* key) const;
  bool editable() const { return persist || force_on; }
  // False when the window closed.
  bool draw_bottom_row();
  // False when a refusal ends the frame's drawing.
  bool draw_reinitialize();

  Services s_;
};

// What a save writes, from the window's values and the button's: whether
// anything changes at all.
struct InitSave {
  std::string stored_text;  // the button's init_variable
  std::string text;         // what the window saves
};
bool init_save_changes(const InitSave& save);
// `functions` after the save.
int init_functions(int old_functions, const std::string& text, bool make_persistent);

ObjInitVariable* open(const frame::Opener& opener, Context& context, Services services);

}  // namespace ui::initial_variables

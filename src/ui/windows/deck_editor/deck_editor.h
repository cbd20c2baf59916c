// The deck editor window (`obj_deck_editor`): covers the application
// window, edits its own copy of one deck found by the deck's unique_id, and
// hands the copy to the deck store on Save. Its gestures and actions are
// plain functions (deck_gestures.h, deck_actions.h); this object ties them
// to the frame's events, and its draw pass (deck_editor_draw.cpp) draws the
// toolbar, the canvas, the buttons with their markers and the previews, and
// acts on the toolbar's controls in the same pass.
//
// The six button windows (appearance, commands, triggers, settings,
// release commands, initial variables) open through one hook in the
// services. A window that saves writes through target() (ButtonTarget).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/frame/window.h"
#include "ui/paint/colour.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/deck_editor/button_target.h"
#include "ui/windows/deck_editor/deck_actions.h"
#include "ui/windows/deck_editor/deck_gestures.h"
#include "ui/windows/deck_editor/working_copy.h"

namespace model {
struct DeckEditorState;
struct Decks;
}  // namespace model

namespace ui::deck_editor {

class ObjDeckEditor;

struct DeckEditorServices {
  model::Decks& decks;
  rt::Handle copy_button = rt::kNoHandle;  // the program-wide button clipboard
  bool dev_mode = false;
  // `save_deck`: stores the editor's deck (the editor's copy is handed over).
  std::function<void(model::DeckEditorState& editor)> save_deck;
  // Opens one of the six button windows on the button.
  std::function<void(ObjDeckEditor& editor, Action window, const ButtonAddress& button)> open_button_window;
  // Ctrl+Tab: opens the variable viewer in front of the editor, or closes it.
  std::function<void(ObjDeckEditor& editor)> toggle_variable_viewer;
};

// Box numbers of the toolbar.
inline constexpr int kColumnsBox = 0;
inline constexpr int kRowsBox = 1;
inline constexpr int kNameBox = 2;
inline constexpr int kImageNameBox = 3;
inline constexpr int kPasswordBox = 20;

class ObjDeckEditor final : public frame::Window {
 public:
  static constexpr double kDepth = -100;

  ObjDeckEditor(Context& context, DeckEditorServices services, std::string unique_id);
  std::string object_name() const override { return "obj_deck_editor"; }

  WorkingCopy& copy() { return copy_; }
  const WorkingCopy& copy() const { return copy_; }
  Gesture& gesture() { return gesture_; }
  ButtonTarget& target() { return target_; }
  Canvas canvas() const;
  const DeckEditorServices& services() const { return services_; }

  // The toolbar's boxes: grid columns and rows, the deck name, the password.
  text_box::BoxOwner boxes;
  bool lock_deck = false;
  int show_password = 0;

  // Carries out an action on the selected button or at the last press.
  void dispatch(Action action);
  // Undo and redo, which also put the grid size back into its boxes.
  void undo();
  void redo();
  // An edit of the deck's own keys that takes an undo step first (the
  // colour picker's background colour).
  void record_undo() { copy_.push(); }
  // Closes, asking first when there are unsaved changes; false when the
  // user keeps the editor open.
  bool cancel();
  // Save, then close.
  void save_deck_and_close();

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_step() override;
  void on_end_step() override;
  void on_key_pressed(int code) override;
  void on_global_mouse_pressed(rt::MouseButton button) override;
  void on_global_mouse_released(rt::MouseButton button) override;
  void on_user_event(int index) override;
  void on_draw() override;
  void write_back() override;
  bool picture_inputs(frame::PictureInputs& inputs) const override;

 private:
  // The draw pass and its stages (deck_editor_draw.cpp).
  void draw_editor();
  bool draw_toolbar();  // false when the window closed
  void apply_grid_size();
  void draw_canvas();
  void draw_buttons();
  void draw_button_markers(rt::Handle button, double x, double y, double w, double h);

  void toast(const char* key);
  bool focus_here() const;
  void open_button_window(Action window);
  // The colour picker on the deck's background colour; a new colour is one
  // undo step.
  void open_background_picker();
  void grid_boxes_from_deck();
  ActionServices action_services();

  DeckEditorServices services_;
  std::string unique_id_;
  WorkingCopy copy_;
  Gesture gesture_;
  // An action of the popup menu that asks a question, run at the first step
  // after the frame the menu closed in: the question then stands over the
  // editor, not over the menu it came from.
  std::optional<Action> asking_action_;
  std::int64_t asking_after_frame_ = 0;
  ButtonTarget target_;
  // The snapping shown at the start of the pass (the grid lines, the
  // preview's lattice and the grid boxes follow it until the next frame).
  bool snap_drawn_ = true;
  // What the picture's inputs read of the buttons themselves, taken again
  // only when the copy has changed: the names of the pictures they show
  // and their ids (for the modified marks).
  struct ButtonNames {
    bool taken = false;
    std::uint64_t edits = 0;
    std::vector<std::string> pictures;
    std::vector<rt::Value> ids;
  };
  mutable ButtonNames button_names_;
};

// Opens the editor on the deck with this unique_id; the opener goes deaf
// until it closes. Null, with the opener as it was, when no deck has the id.
ObjDeckEditor* open_deck_editor(const frame::Opener& opener, Context& context, DeckEditorServices services,
                                const std::string& unique_id);

// The frame of the selected button or of an area selection: three nested
// outlines along the inside of the rectangle, each bottom one pixel further
// in than its right side; the colour stays set for what is drawn next.
void draw_button_selected(rt::Display& d, double x1, double y1, double x2, double y2, Colour colour);

}  // namespace ui::deck_editor

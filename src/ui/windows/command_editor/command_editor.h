// The command editor window (`obj_edit_commands`): edits a copy of one
// button's command list (or its release list) for the deck editor that
// opened it. The copy lives in a CommandHistory (undo and redo of whole
// lists). Save writes the list into the button of the deck editor's working
// copy through its ButtonTarget, as one deck-editor undo step, and then
// stores that whole working copy as the deck (the deck file is written);
// Run does the same and then starts the stored button. Save and Close
// writes into the working copy alone. The window's pass is
// command_editor_draw.cpp; its rows are drawn by the RowPass of
// command_rows.h, their parameter fields by parameters/.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input/key_names.h"
#include "model/catalogue/default_command.h"
#include "model/command_lists/command_history.h"
#include "runtime/containers/lists.h"
#include "runtime/sound/sound_mixer.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/drop_down.h"
#include "ui/widgets/rows_view.h"
#include "ui/windows/command_editor/parameters/parameter_field.h"
#include "ui/windows/command_editor/parameters/picker_services.h"
#include "ui/windows/deck_editor/button_target.h"

namespace core {
struct CoreState;
}
namespace ui::deck_editor {
class ObjDeckEditor;
}

namespace ui::command_editor {

struct RowRequest;

struct CommandEditorServices {
  core::CoreState* core = nullptr;  // the texts of the add-command menu's categories
  model::CommandSources sources;
  // The global variables; "twitch_accounts" names the linked logins, the
  // default chat account first.
  rt::Handle global_variable = rt::kNoHandle;
  // The program-wide command clipboard (`copy_commands`).
  rt::Handle clipboard = rt::kNoHandle;
  bool dev_mode = false;
  // The key parameters' names of stored codes and their menu.
  engine::KeyNames key_names;
  // Opens the variable viewer for this button in front of the editor, or
  // closes the one that is open (the footer's button, Ctrl+Tab).
  std::function<void(frame::ToolWindow& editor, bool& allow_click, const rt::Value& button_id)> toggle_variable_viewer;
  // The commands documentation page the toolbar opens.
  std::string documentation = "https://druvo.app/docs/commands/introduction";
  // Puts `deck`, a copy of the deck editor's whole working deck (handed
  // over), in place of the stored deck of its unique_id, writes the deck
  // file and reloads the decks; false when the file could not be written.
  // Unset: the list stays in the working copy.
  std::function<bool(rt::Handle deck)> store_deck;
  // Starts a run of the stored button, a press from DRUVO Deck (trigger
  // type 23), its release list when `release`.
  std::function<void(const rt::Value& button_id, bool release)> run_button;
  // Whether the linked Twitch account may read its e-mail address, which
  // "Twitch: Get User Info" needs. Unset: it may.
  std::function<bool()> email_scope_granted;
  parameters::PickerServices pickers;
};

// Which list of which button the editor edits, and where the button lives:
// the opening deck editor's target (open_command_editor fills it in).
struct EditedList {
  deck_editor::ButtonAddress button;
  bool release = false;
  deck_editor::ButtonTarget* target = nullptr;
};

// Extra pixels of the list's band: the rows show between y + kListTop and
// the bottom less kListBottom.
inline constexpr double kListTop = 100;
inline constexpr double kListBottom = 80;
inline constexpr double kWheelStep = 30;

class ObjEditCommands final : public frame::ToolWindow {
 public:
  static constexpr double kDepth = -200;

  // `opened` is the editor's own deep copy of the list; it takes it over.
  ObjEditCommands(Context& context, CommandEditorServices services, EditedList edited, rt::Handle opened);
  std::string object_name() const override { return "obj_edit_commands"; }

  model::CommandHistory& history() { return *history_; }
  rt::Handle commands() const { return history_->commands(); }
  const EditedList& edited() const { return edited_; }
  bool changed() const { return history_->changed(); }

  // User event 13: verifies, writes the list into the button of the deck
  // editor's working copy, stores that copy as the deck and, for `run`,
  // starts the stored button. False when the list was refused or the
  // button is gone.
  bool store(bool run);
  // The caption over the toolbar: the button's text on one line and its id.
  std::string b_id;
  // Verifies and closes; the destroy writes the list back.
  void save_and_close() override;
  // Closes without storing, asking first when something changed; false
  // when the user keeps the window open.
  bool cancel();
  // An edit made in the current list itself (typing, check-all, ...).
  void mark_changed() { history_->mark_changed(); }
  // Every edit that files an undo step goes through here first.
  void snapshot() { history_->snapshot(); }
  void undo();
  void redo();
  // User event 3: the selection counts.
  void recount();
  int any_selected = 0;
  bool dis_selected = false;

  // The sound a parameter plays as a test; closing the window stops it alone.
  std::optional<rt::SoundId> test_audio;
  double scroll_y = 0;
  double content_height = 0;
  // How far the list scrolls, as the last drawn frame measured it; the
  // wheel stays within it.
  double scroll_range = 0;
  // A drag of rows: -1 in drag_x while none, else the grab's offset in the row.
  double drag_x = -1, drag_y = 0;
  bool dragging_rows() const { return drag_x != -1; }
  // The drop place the pointer holds: a row (the list's size for the end),
  // where at it (0 before it, 1 the end of its block, 2 the end of an If's
  // else part), when the hover began and the gap it opened.
  std::ptrdiff_t hovering_id = -1;
  int hovering_statement = 0;
  std::int64_t hovering_time = 0;
  double hovering_y = 0;

  // ---- What the rows ask for, carried out once they are drawn ----
  // The row a row's icon, field or menu works on, the field or entry of it
  // (a parameter number, a condition or case value), and the menu open.
  std::ptrdiff_t modify_command = -1;
  double modify_box = 0;
  model::CommandMenu show_menu_expect = model::CommandMenu::None;
  // A row moved by its arrows slides into place: its index, its drawing
  // place after the move, and the distance still to go (0: none slides).
  std::ptrdiff_t moving_command = -1;
  double moving_x = 0, moving_y = 0, moving_offset = 0;
  // The add-command menu (one of its four uses) for `place`.
  void open_add_menu(model::CommandMenu menu, std::ptrdiff_t place);
  // The key of a row's boxes (see command_rows.h). While no box of the
  // editor has the focus, the keys are the rows' places, so Tab goes down
  // the list; while one has, every row keeps its key wherever it moves (the
  // focused box goes with its row) and a new row takes a fresh one.
  int row_key(rt::Handle record);

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_key_pressed(int code) override;
  void on_user_event(int index) override;
  void on_global_mouse_released(rt::MouseButton button) override;
  void on_draw() override;
  bool picture_inputs(frame::PictureInputs& inputs) const override;
  void on_mouse_wheel_up() override;
  void on_mouse_wheel_down() override;
  void refit() override;
  void draw_content() override;
  void on_escape() override { cancel(); }
  void write_back() override;

 private:
  friend class RowPass;
  // A number for the rows' records and what they hold: the same while none
  // changed, new once one did. The records are walked again only when a
  // map of the program changed (other than by its clock) or a row's record
  // is another: 300 records are not looked up in each frame that shows the
  // kept picture.
  std::uint64_t rows_state(const rt::ListData& rows) const;
  struct SeenRows {
    std::uint64_t changes = 0;
    std::vector<rt::Handle> records;
    std::vector<std::uint64_t> revisions;
    std::uint64_t number = 0;
  };
  mutable SeenRows seen_rows_;
  // The height of the row at `index` of the list (list_row_height), kept by
  // the row's place while its record and the catalogue stay the same: each
  // frame places every row of the list, and only the rows that changed are
  // worked out again. An extension row follows what the DRUVO Bridge
  // announced and is worked out each time.
  double row_height_at(std::size_t index, rt::Handle record);
  struct KeptHeight {
    rt::Handle record = rt::kNoHandle;
    std::uint64_t revision = 0;
    double height = 0;
  };
  struct KeptHeights {
    rt::Handle catalogue = rt::kNoHandle;
    std::size_t catalogue_size = 0;
    std::vector<KeptHeight> rows;
  };
  KeptHeights kept_heights_;
  // The button's target while the deck editor that opened this one lives.
  deck_editor::ButtonTarget* target() const;
  bool verify();
  // Writes the list into the button of the working copy (`save_button`):
  // nullopt when the button is gone, else false exactly when the list asks
  // for the e-mail address the linked Twitch account may not read.
  std::optional<bool> write_list();
  bool store_deck();
  RowsView view() const;
  // The pass on_draw runs, or shows again while its inputs are unchanged.
  void draw_window();
  // Whether a text box of this window has the keyboard focus (its caret blinks).
  bool box_focused() const;
  void draw_toolbar();
  void copy_selected();
  void toggle_variable_viewer();
  void draw_rows();
  void draw_carried_rows();
  void draw_slide();
  void carry_out(const RowRequest& request);
  bool draw_footer();  // false when the window closed

  CommandEditorServices services_;
  EditedList edited_;
  std::unique_ptr<model::CommandHistory> history_;
  MenuAsks asks_;
  parameters::FieldEditorState fields_;
  std::ptrdiff_t drag_row_ = -1;
  bool hovering_set_ = false;
  double selection_button_width_ = 0;
  // The extension commands offered when the add-command menu last opened.
  rt::Handle extension_commands_ = rt::kNoHandle;
  // Starts the table of row keys afresh when `rows` more could pass the
  // keys a box takes.
  void make_room_for_row_keys(std::size_t rows);
  // A snapshot's copy of each row takes the row's key.
  void carry_row_keys(rt::Handle filed, rt::Handle copy);
  // Gives the rows their places as keys again, the playing test sound's
  // field going with its row.
  void key_rows_by_place();
  std::unordered_map<rt::Handle, int> row_keys_;
  int next_row_key_ = 0;
  // Whether the keys may no longer be the places of the list keyed last:
  // a key was given or carried since.
  bool keys_unsure_ = true;
  rt::Handle keyed_list_ = rt::kNoHandle;
};

// The command an extension row ("Send to Extension") names among those the
// DRUVO Bridge announced, or kNoHandle.
rt::Handle extension_entry(rt::Runtime& runtime, rt::Handle clients, rt::Handle record);
// The label of parameter k of a row. The chat message row names the
// default chat account in its channel field's label, worked out here for
// the row alone: the catalogue entry every other reader shares stays as it is.
std::string parameter_label(const Context& ui, rt::Handle entry, rt::Handle record, int k, rt::Handle global_variable);
// A row's height in the list: its type's height plus its "xpan", an
// extension row's announced height (52 to 500) in place of its type's.
double list_row_height(rt::Runtime& runtime, const model::CommandSources& sources, rt::Handle record);

// Opens the editor on a deep copy of the button's list, the deck editor
// deaf until it closes. Null when the deck editor holds no such button.
ObjEditCommands* open_command_editor(deck_editor::ObjDeckEditor& editor, CommandEditorServices services,
                                     const EditedList& edited);

}  // namespace ui::command_editor

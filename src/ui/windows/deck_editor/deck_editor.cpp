/*
 * Runs the deck editor window over a working copy of one deck, which on_create opens and
 * write_back hands to the save callback. Mouse presses, keys and menu answers are turned into
 * Action codes and meet in dispatch, which calls the button actions or opens another window. The
 * handlers share gesture_, which holds the selected button and the press position, so whatever
 * reorders or replaces the buttons must also reset the selection. While allow_click is false,
 * presses, shortcuts and the end step are ignored.
 */
#include "ui/windows/deck_editor/deck_editor.h"

#include <variant>

#include "core/texts/texts.h"
#include "model/decks/deck_edit.h"
#include "model/decks/deck_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/input.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/colour_picker/colour_picker.h"

namespace ui::deck_editor {

namespace deck_keys = model::deck_keys;

namespace {

// Selects the low 20 bits of a text box's focus id, the part compared with a window's id: 0x300005
// gives 5.
constexpr std::int64_t kWindowPart = 0xFFFFF;

}  // namespace

ObjDeckEditor* open_deck_editor(const frame::Opener& opener, Context& context, DeckEditorServices services,
                                const std::string& unique_id) {
  // A negative position means the deck is not stored, so no window is opened and the caller must
  // be ready for a null pointer.
  if (stored_deck_position(context.runtime(), services.decks, unique_id) < 0) return nullptr;
  return frame::open_window<ObjDeckEditor>(opener, ObjDeckEditor::kDepth, context, std::move(services), unique_id);
}

ObjDeckEditor::ObjDeckEditor(Context& context, DeckEditorServices services, std::string unique_id)
    : Window(context),
      services_(std::move(services)),
      unique_id_(std::move(unique_id)),
      copy_(context.runtime()),
      target_(context.runtime(), copy_) {}

Canvas ObjDeckEditor::canvas() const { return {context().window_width, context().window_height}; }

void ObjDeckEditor::toast(const char* key) { context().alert(text("DeckEditor", key)); }

bool ObjDeckEditor::focus_here() const {
  const std::int64_t focus = context().text_box_id;
  return focus != kNoWidget && (focus & kWindowPart) == box_window_id();
}

ActionServices ObjDeckEditor::action_services() {
  return {context().runtime(), context(), services_.decks, services_.copy_button};
}

// Sets both the number and the shown text of the boxes, which are separate arrays. Undo and redo
// call it too, since the restored deck may have another grid size.
void ObjDeckEditor::grid_boxes_from_deck() {
  const Grid grid = copy_.grid();
  boxes.text_box_number[kColumnsBox] = grid.columns;
  boxes.text_box_number[kRowsBox] = grid.rows;
  boxes.text_box[kColumnsBox] = text_box::number_text(grid.columns);
  boxes.text_box[kRowsBox] = text_box::number_text(grid.rows);
}

void ObjDeckEditor::on_create() {
  Window::on_create();
  // Without a working copy there is nothing to edit, so the window ends itself before the boxes or
  // the deck hook are set up.
  if (!copy_.open(services_.decks, unique_id_)) {
    destroy();
    return;
  }
  boxes.window_id = box_window_id();
  // The arrays must have their full size before grid_boxes_from_deck writes to them by index; the
  // password box has to stay the highest index for this size to be enough.
  boxes.text_box.assign(kPasswordBox + 1, "");
  boxes.text_box_number.assign(kPasswordBox + 1, 0);
  grid_boxes_from_deck();
  boxes.text_box[kNameBox] = context().runtime().maps().find(copy_.deck(), deck_keys::deck_name).to_text();
  snap_drawn_ = copy_.grid().snap;
  // Lets code that holds the Decks reach the decks this editor keeps. The function captures this
  // window, so it must not outlive it; on_destroy takes it back.
  services_.decks.editor_decks = [this](const std::function<void(rt::Handle deck)>& visit) {
    copy_.for_each_deck(visit);
  };
  toast("hotkeyDisabled");
}

void ObjDeckEditor::on_destroy() {
  Window::on_destroy();
  services_.decks.editor_decks = nullptr;
}

void ObjDeckEditor::undo() {
  if (!copy_.undo()) return;
  // The restored state may hold other buttons at other positions, so the old selection could point
  // at the wrong one. Nothing is reset when there was no step to undo.
  gesture_.selected_button = -1;
  grid_boxes_from_deck();
}

void ObjDeckEditor::redo() {
  if (!copy_.redo()) return;
  gesture_.selected_button = -1;
  grid_boxes_from_deck();
}

bool ObjDeckEditor::cancel() {
  // The question about losing work is asked only if the copy has changed; otherwise the window
  // closes without one.
  return close_asking("DeckEditor", "quitWithoutSaving",
                      copy_.changed() ? CloseQuestion::LosesWork : CloseQuestion::None);
}

void ObjDeckEditor::save_deck_and_close() {
  context().LMBDoubleTap = false;
  save_and_close();
}

void ObjDeckEditor::write_back() {
  // Needs both a save callback and an open copy. The copy is closed at the end, after the callback
  // has received the state.
  if (!services_.save_deck || !copy_.is_open()) return;
  rt::MapStore& maps = context().runtime().maps();
  model::DeckEditorState state;
  // The key removal below is made on this map prepared for saving, not on the deck being edited.
  state.deck_json = copy_.copy_for_save();
  // A password typed and then taken back by undo or the lock never reaches
  // the store in clear.
  if (!lock_deck && !maps.find(state.deck_json, deck_keys::encrypted).truthy())
    maps.remove(state.deck_json, deck_keys::encryption_key);
  // Every edit counts, those that took no undo step too.
  state.changes = copy_.changed() ? rt::kNoHandle : state.deck_json;
  state.lock_deck = lock_deck;
  // The name is taken from its text box, because typing there is not read from the deck's map at
  // this point.
  state.typed_name = boxes.text_box[kNameBox];
  state.selected_deck = copy_.opened_position();
  services_.save_deck(state);
  copy_.close();
}

void ObjDeckEditor::open_button_window(Action window) {
  const rt::Handle button = copy_.button(static_cast<std::size_t>(gesture_.selected_button));
  if (gesture_.selected_button < 0 || button == rt::kNoHandle || !services_.open_button_window) return;
  // The address carries the button's id as well as its position, so the button can be identified
  // even if its position in the list changes.
  const ButtonAddress address{unique_id_, context().runtime().maps().find(button, model::button_keys::button_id),
                              gesture_.selected_button};
  services_.open_button_window(*this, window, address);
}

void ObjDeckEditor::open_background_picker() {
  rt::MapStore& maps = context().runtime().maps();
  colour_picker::Opening opening;
  opening.colour = maps.find(copy_.deck(), deck_keys::background_color).real();
  const rt::InstanceId editor = id();
  rt::InstanceSystem& instances = this->instances();
  // The picker can answer after this editor is gone, so the editor's id is captured instead of
  // `this` and looked up again when the colour arrives. If the window or its copy is closed by
  // then, the colour is dropped.
  opening.on_save = [&instances, &maps, editor](double colour) {
    ObjDeckEditor* open = instances.find<ObjDeckEditor>(editor);
    if (!open || !open->copy_.is_open()) return;
    const rt::Value current = maps.find(open->copy_.deck(), deck_keys::background_color);
    if (current.is_number() && current.real() == colour) {
      open->context().log("Same color.");
      return;
    }
    // The push comes after the check for the same colour, so choosing the current one adds no undo
    // step.
    open->copy_.push();
    open->copy_.set_deck_key(deck_keys::background_color, colour);
  };
  colour_picker::open_colour_picker(frame::Opener(*this, allow_click), -200, context(), std::move(opening));
}

void ObjDeckEditor::dispatch(Action action) {
  ActionServices s = action_services();
  Gesture& g = gesture_;
  switch (action) {
    case Action::EditAppearance:
    case Action::EditCommands:
    case Action::EditTriggers:
    case Action::EditSettings:
    case Action::EditReleaseCommands:
    case Action::EditInitVariables: open_button_window(action); break;
    case Action::CopyButton: copy_button(s, copy_, g.selected_button); break;
    case Action::ExportJson: export_button(s, copy_, g.selected_button); break;
    case Action::DeleteButton: delete_button(copy_, g.selected_button); break;
    case Action::CreateButton: {
      const int made = create_button(s, copy_, g.click_x, g.click_y);
      // A refused creation returns -1 and leaves the selection alone. On success the new button is
      // selected and its rectangle is worked out in window pixels; pasting and importing do not
      // select what they add.
      if (made >= 0) {
        g.selected_button = made;
        g.selected = canvas().rect_of(place_of(context().runtime(), copy_.button(static_cast<std::size_t>(made))));
      }
      break;
    }
    case Action::PasteButton: paste_button(s, copy_, g.click_x, g.click_y); break;
    case Action::ImportJson: import_button(s, copy_, g.click_x, g.click_y); break;
    case Action::CopyGroupId: copy_group_id(s, copy_, g.selected_button); break;
    case Action::CopyButtonId: copy_button_id(s, copy_, g.selected_button); break;
    case Action::ProtectButton: protect_button(s, copy_, g.selected_button); break;
  }
}

void ObjDeckEditor::on_user_event(int index) {
  if (index == frame::kRefitEvent) {
    // The selection rectangle is kept in pixels of the canvas, which follows the window size, so
    // it must be worked out again after a refit.
    refresh_selection(gesture_, canvas(), copy_);
  } else if (index == menus::kMenuAnswerEvent) {
    const MenuCode& code = context().show_menu_option;
    // A menu code can hold something other than a number; such an answer, or an unknown number,
    // does nothing.
    const double* number = std::get_if<double>(&code);
    const std::optional<Action> action = number ? action_of(*number) : std::nullopt;
    // These two may open a question, so they are not run inside the menu's answer. An answer in
    // frame 120 is carried out by on_step in frame 121 or later.
    if (action == Action::ImportJson || action == Action::PasteButton) {
      asking_action_ = action;
      asking_after_frame_ = context().runtime().instances().frame_count();
    } else if (action) {
      dispatch(*action);
    }
  }
}

void ObjDeckEditor::on_global_mouse_pressed(rt::MouseButton button) {
  if (!allow_click) return;
  Context& ui = context();
  if (button == rt::MouseButton::Left) {
    switch (left_press(gesture_, canvas(), copy_, ui.m_x, ui.m_y, ui.LMBDoubleTap)) {
      case PressResult::CreateButton:
        // Blocks further presses and shortcuts right after the creation, so the same input is not
        // also taken as another action; the alarm is set for 5.
        allow_click = false;
        set_alarm(frame::kInputAlarm, 5);
        dispatch(Action::CreateButton);
        break;
      case PressResult::OpenColourPicker: open_background_picker(); break;
      case PressResult::Nothing: break;
    }
  } else if (button == rt::MouseButton::Right) {
    const RightResult result = right_press(gesture_, canvas(), copy_, ui.m_x, ui.m_y, focus_here());
    // With the focus in one of this window's text boxes, the right press only releases it; the
    // menu takes another press.
    if (result == RightResult::DropFocus) {
      ui.text_box_id = kNoWidget;
      return;
    }
    if (result == RightResult::Nothing) return;
    const std::vector<MenuRow> rows =
        result == RightResult::ButtonMenu
            ? button_menu_rows(ui.runtime(), copy_.button(static_cast<std::size_t>(gesture_.selected_button)),
                               services_.dev_mode, copy_.opened_encrypted())
            : empty_place_menu_rows();
    menus::MenuList list;
    for (const MenuRow& row : rows) {
      // An empty key stands for a separator. The two id rows pass the row's value into the text so
      // the menu can show it.
      if (row.key.empty()) {
        list.separator();
      } else if (row.key == "groupID" || row.key == "buttonID") {
        list.add(ui.text("DeckEditor", row.key, row.value), static_cast<double>(row.code));
      } else {
        list.add(text("DeckEditor", row.key.c_str()), static_cast<double>(row.code));
      }
    }
    // The choice comes back through on_user_event as a number, which action_of turns into an
    // Action again.
    menus::scr_show_menu(ui, std::move(list), *this);
  }
}

void ObjDeckEditor::on_global_mouse_released(rt::MouseButton button) {
  if (button != rt::MouseButton::Left) return;
  // Not held back by allow_click, so a gesture begun before input was blocked still receives its
  // release.
  for (const std::string& key : left_release(gesture_, canvas(), copy_, context().m_x, context().m_y)) toast(key.c_str());
}

void ObjDeckEditor::on_end_step() {
  // The window may have been destroyed earlier in the same frame, in which case its gesture must
  // not be evaluated any more.
  if (!allow_click || !alive()) return;
  Context& ui = context();
  const rt::Input& input = ui.runtime().input();
  const Modifiers held{input.key_down(rt::vk::kAlt), input.key_down(rt::vk::kControl), input.key_down(rt::vk::kShift)};
  const EndStepResult result =
      end_step(gesture_, ui.m_x, ui.m_y, ui.LMBDoubleTap, held, input.key_pressed(rt::vk::kDelete));
  // At most one result is acted on per frame: opening a window goes before deleting, and the
  // cursor changes only when neither happens.
  if (result.open) {
    dispatch(*result.open);
  } else if (result.delete_button) {
    dispatch(Action::DeleteButton);
  } else if (result.cursor) {
    ui.current_cursor = *result.cursor;
  }
}

void ObjDeckEditor::on_step() {
  Context& ui = context();
  if (asking_action_ && ui.runtime().instances().frame_count() > asking_after_frame_) {
    const Action action = *asking_action_;
    // Cleared before the dispatch, so that a step running while the question is open cannot start
    // the same action twice. This part stands before the allow_click test and is not blocked by
    // it.
    asking_action_.reset();
    dispatch(action);
  }
  // The Ctrl shortcuts.
  const rt::Input& input = ui.runtime().input();
  if (!allow_click || !input.key_down(rt::vk::kControl)) return;
  const Keys keys{input.key_pressed('Z'), input.key_pressed('Y'), input.key_pressed('C'), input.key_pressed('V'),
                  input.key_pressed('S'), input.key_down(rt::vk::kShift)};
  // The last argument is true for a focused text box of any window, not just this one as in
  // focus_here.
  switch (shortcut(gesture_, keys, ui.text_box_id != kNoWidget)) {
    case Shortcut::Undo: undo(); break;
    case Shortcut::Redo: redo(); break;
    case Shortcut::Copy: dispatch(Action::CopyButton); break;
    case Shortcut::Paste: dispatch(Action::PasteButton); break;
    case Shortcut::Save: save_deck_and_close(); break;
    case Shortcut::None: break;
  }
}

void ObjDeckEditor::on_key_pressed(int code) {
  if (code == rt::vk::kEscape && allow_click) cancel();
  // Ctrl+Tab works even while clicks are blocked, unlike Escape.
  if (code == rt::vk::kTab && context().runtime().input().key_down(rt::vk::kControl) &&
      services_.toggle_variable_viewer)
    services_.toggle_variable_viewer(*this);
}

}  // namespace ui::deck_editor

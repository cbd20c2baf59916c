/*
 * Runs the command editor from opening to closing, apart from its drawing. open_command_editor
 * deep-copies the button's list into a CommandHistory, and edits touch that copy alone until
 * write_list puts a tidied copy into the button through the deck editor's target. store and
 * save_and_close both call verify first, and a refused list is not written. A table of row keys
 * ties the text boxes of a row to its record: row_key hands keys out, carry_row_keys passes them
 * on to snapshot copies, and key_rows_by_place sets them back to the rows' places.
 */
#include "ui/windows/command_editor/command_editor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_list_check.h"
#include "model/command_lists/command_list_edits.h"
#include "model/command_lists/command_verify.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_edit.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"
#include "ui/context.h"
#include "ui/text_box/text_box_state.h"
#include "ui/widgets/widget_ids.h"
#include "ui/windows/command_editor/command_rows.h"
#include "ui/windows/deck_editor/deck_editor.h"

namespace ui::command_editor {

namespace {

// Fixed English, as the Twitch window's scope names are.
constexpr const char* kEmailScopeWarning =
    "You have a Twitch: Get User Info command but haven't got the email scope set.\n\nHead to Twitch Connections "
    "and Edit the Scopes to include View Email Address.";

// Shown whole, however long: the user sees which button this is.
std::string button_caption(rt::Runtime& runtime, rt::Handle button) {
  // A line break in the button's text becomes a space, so the caption keeps to two lines, name and
  // id.
  std::string text = runtime.maps().find(button, model::button_keys::text).to_text();
  std::replace(text.begin(), text.end(), '\n', ' ');
  return "Button Name: " + text + "\nButton ID: " + runtime.maps().find(button, model::button_keys::button_id).to_text();
}

const char* list_key(bool release) {
  return release ? model::button_keys::release_list : model::button_keys::command_list;
}

}  // namespace

ObjEditCommands::ObjEditCommands(Context& context, CommandEditorServices services, EditedList edited,
                                 rt::Handle opened)
    : ToolWindow(context, frame::DragStrip::TitleTab, frame::EscapeRule::Own),
      services_(std::move(services)),
      edited_(std::move(edited)),
      history_(std::make_unique<model::CommandHistory>(context.runtime().lists(), opened)) {
  // Reads the member edited_, as the parameter was moved from above.
  window_name = edited_.release ? context.text("ButtonEdit", "releaseName") : context.text("CommandsList", "name");
  // Set before any edit can file a snapshot: without it the copied records would be unknown to
  // row_keys_ and take fresh keys, and a focused box would lose its row.
  history_->on_snapshot([this](rt::Handle filed, rt::Handle copy) { carry_row_keys(filed, copy); });
  recount();
}

void ObjEditCommands::on_create() { ToolWindow::on_create(); }

void ObjEditCommands::refit() {
  // The size is set before the base class refits, so that it works with the new numbers: a 1920 by
  // 1080 window gives 1880 by 1040.
  w_width = context().window_width - 40;
  w_height = context().window_height - 40;
  ToolWindow::refit();
}

// The pointer in edited_ leads into the deck editor, so it is followed only while master() is
// still there. Callers must expect null.
deck_editor::ButtonTarget* ObjEditCommands::target() const { return master() ? edited_.target : nullptr; }

int ObjEditCommands::row_key(rt::Handle record) {
  // A known record keeps its key. A new one takes the next number, which need not be its place, so
  // key_rows_by_place has to look again.
  const auto [at, added] = row_keys_.try_emplace(record, next_row_key_);
  if (added) {
    ++next_row_key_;
    keys_unsure_ = true;
  }
  return at->second;
}

void ObjEditCommands::make_room_for_row_keys(std::size_t rows) {
  // Every version the history holds keeps its rows' keys; past that the
  // table holds freed records and starts afresh.
  const std::size_t most_kept = (model::CommandHistory::kMostUndoSteps * 2 + 2) * (rows + 1);
  // Clearing gives every row's boxes new keys, so it waits until `rows` more keys could reach
  // kRowKeyLimit or the table has outgrown the history. With 9 rows the table may hold ten records
  // for each version counted above.
  if (static_cast<std::size_t>(next_row_key_) + rows < static_cast<std::size_t>(kRowKeyLimit) &&
      row_keys_.size() <= most_kept)
    return;
  row_keys_.clear();
  next_row_key_ = 0;
  keys_unsure_ = true;
}

void ObjEditCommands::key_rows_by_place() {
  const rt::ListData& rows = context().runtime().lists().elements(commands());
  // The quick way out: no key given or carried since the last look, the same list, and as many
  // keys handed out as there are rows.
  if (!keys_unsure_ && keyed_list_ == commands() && static_cast<std::size_t>(next_row_key_) == rows.size()) return;
  keys_unsure_ = false;
  keyed_list_ = commands();
  const auto key_of = [&](const rt::ListElement& row) {
    // -1 matches no place, so a record without a key makes the whole list be numbered again.
    const auto found = row.mark == rt::Mark::Map ? row_keys_.find(row.value.handle()) : row_keys_.end();
    return found == row_keys_.end() ? -1 : found->second;
  };
  bool in_place = static_cast<std::size_t>(next_row_key_) == rows.size();
  for (std::size_t i = 0; in_place && i < rows.size(); ++i)
    in_place = rows[i].mark != rt::Mark::Map || key_of(rows[i]) == static_cast<int>(i);
  if (in_place) return;
  // A field id is the row's key x 100 + 10 + the parameter.
  const std::int64_t sounding_row = fields_.audio_from >= 10 ? (fields_.audio_from - 10) / 100 : -1;
  std::unordered_map<rt::Handle, int> by_place;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].mark != rt::Mark::Map) continue;
    // A sound in field 312 (key 3, parameter 2) whose row now lies at place 5 moves to field 512.
    // sounding_row was worked out from the old id, so the shift does not disturb the comparison
    // for later rows.
    if (sounding_row >= 0 && key_of(rows[i]) == sounding_row)
      fields_.audio_from += (static_cast<std::int64_t>(i) - sounding_row) * 100;
    by_place.emplace(rows[i].value.handle(), static_cast<int>(i));
  }
  // Only the current list's records stay known; a record that undo brings back from another
  // version takes a fresh key in row_key. Counting on from the number of rows keeps fresh keys
  // clear of the places.
  row_keys_ = std::move(by_place);
  next_row_key_ = static_cast<int>(rows.size());
}

void ObjEditCommands::carry_row_keys(rt::Handle filed, rt::Handle copy) {
  keys_unsure_ = true;
  const rt::ListStore& lists = context().runtime().lists();
  const rt::ListData& from = lists.elements(filed);
  const rt::ListData& to = lists.elements(copy);
  // Rows are paired by position, so the copy must have the order of the filed list. A record
  // without a key is passed over and gets one in row_key.
  for (std::size_t i = 0; i < std::min(from.size(), to.size()); ++i) {
    if (from[i].mark != rt::Mark::Map || to[i].mark != rt::Mark::Map) continue;
    const auto found = row_keys_.find(from[i].value.handle());
    if (found != row_keys_.end()) row_keys_[to[i].value.handle()] = found->second;
  }
}

void ObjEditCommands::recount() {
  const model::SelectionCounts counts = model::selection_counts(context().runtime(), commands());
  any_selected = static_cast<int>(counts.selected);
  dis_selected = counts.disabled;
}

void ObjEditCommands::undo() {
  // The selection lies in the rows themselves, so a step to another version makes the counts
  // stale; when there was no step to take they still hold.
  if (history_->undo()) recount();
}

void ObjEditCommands::redo() {
  if (history_->redo()) recount();
}

bool ObjEditCommands::verify() {
  // The messages below are asynchronous: false goes back to the caller at once, while the message
  // is still on screen.
  const model::CaseCheck check = model::verify_commands(context().runtime(), commands());
  switch (check.finding) {
    case model::CaseFinding::None: return true;
    case model::CaseFinding::OutsideCase:
      context().dialogs().show_message_async(context().text("ButtonEdit", "outsideCase"), rt::Side::Program);
      return false;
    case model::CaseFinding::DuplicateCase:
      context().dialogs().show_message_async(
          context().text("ButtonEdit", "duplicateCase", static_cast<double>(check.position)),
          rt::Side::Program);
      return false;
  }
  // A finding that matches no case counts as refused.
  return false;
}

std::optional<bool> ObjEditCommands::write_list() {
  deck_editor::ButtonTarget* target = this->target();
  if (!target) return std::nullopt;
  rt::Runtime& runtime = context().runtime();
  const int position = target->position(edited_.button);
  bool scope_kept = true;
  // The stored list is a copy of the editor's: its rows keep their
  // selection while the button gets none.
  const bool written = target->write(
      edited_.button,
      [&](rt::Handle) {
        // A second copy is tidied and saved, so normalising does not alter the list being edited.
        // It belongs to this function and is destroyed once save_button is done with it.
        const rt::Handle list = runtime.lists().deep_copy(commands());
        model::normalise_command_list(runtime, list);
        model::DeckEditorState state;
        state.deck_json = target->copy().deck();
        state.selected_button = position;
        // The result leaves the callback through scope_kept. An unset email_scope_granted counts
        // as granted.
        scope_kept = model::save_button(runtime, state, list, edited_.release, [this] {
          return !services_.email_scope_granted || services_.email_scope_granted();
        });
        runtime.lists().destroy(list);
      },
      deck_editor::ButtonTarget::Flags::EditKeeps);
  // Tested before scope_kept, which still holds its initial true when nothing was written.
  if (!written) return std::nullopt;
  return scope_kept;
}

bool ObjEditCommands::store_deck() {
  const deck_editor::ButtonTarget* target = this->target();
  // With no deck editor or no service there is nothing to store, and that counts as success, so
  // store() does not take it for a failed file.
  if (!target || !services_.store_deck) return true;
  return services_.store_deck(target->copy().copy_for_save());
}

bool ObjEditCommands::store(bool run) {
  // The order matters: the check before anything is written, the working copy before the deck
  // taken from it, and the run last, as it starts the button by its id.
  if (!verify()) return false;
  const std::optional<bool> scope_kept = write_list();
  if (!scope_kept) {
    context().alert(context().text("ButtonEdit", "buttonGone"));
    return false;
  }
  // A deck file that could not be written has told its own failure.
  const bool stored = store_deck();
  // Without the scope the list is stored but not run, and the user is told why.
  if (run && *scope_kept && services_.run_button)
    services_.run_button(edited_.button.button_id, edited_.release);
  else if (stored)
    context().alert(context().text("ButtonEdit", "buttonSaved"));
  if (!*scope_kept) context().dialogs().show_message_async(kEmailScopeWarning, rt::Side::Program);
  // True once the list is in the working copy, even if the deck file failed or no run was started.
  return true;
}

void ObjEditCommands::save_and_close() {
  // write_back makes no check of its own, so a refused list has to stop here, with the window
  // still open.
  if (!verify()) return;
  save = 1;
  close();
}

bool ObjEditCommands::cancel() {
  return close_asking("ButtonEdit", "quitSaving", changed() ? CloseQuestion::LosesWork : CloseQuestion::None);
}

// Save and Close reaches the working copy alone: the deck editor's own save
// stores the deck.
void ObjEditCommands::write_back() {
  // This tests whether there is an answer, not the answer itself: a list written without the
  // e-mail scope gives false inside the optional and still counts as saved.
  if (write_list())
    context().alert(context().text("generalAlerts", "deckSaved"));
  else
    context().alert(context().text("ButtonEdit", "buttonGone"));
}

void ObjEditCommands::on_destroy() {
  // Once a test sound was started, closing stops every sound of the
  // program, those of running buttons too.
  if (test_audio) context().runtime().sound().stop_all();
  test_audio.reset();
  // The next window may take this one's number and its boxes' keys: the
  // text undo must not carry this editor's texts into them.
  text_box::shared_state(context()).text_undo_list.release();
  if (fields_.test_stream) context().runtime().sound().destroy_stream(*fields_.test_stream);
  // The window owns this list. The handle is kNoHandle until the add-command menu has filled it,
  // hence the test.
  if (context().runtime().lists().exists(extension_commands_)) context().runtime().lists().destroy(extension_commands_);
  fields_.release(context().runtime());
  ToolWindow::on_destroy();
}

void ObjEditCommands::on_key_pressed(int code) {
  // The base class goes first and may close the window, since on_escape calls cancel(); alive() is
  // therefore asked before anything else is done.
  ToolWindow::on_key_pressed(code);
  if (!alive() || !allow_click) return;
  // Ctrl+Z and Ctrl+Y belong to the focused text box alone: a list undo in
  // the same frame would hand the box's text to whichever row took its place.
  if (code == rt::vk::kTab && context().runtime().input().key_down(rt::vk::kControl)) toggle_variable_viewer();
}

void ObjEditCommands::toggle_variable_viewer() {
  // allow_click goes by reference, so the service can make the editor deaf and let it hear again.
  if (services_.toggle_variable_viewer) services_.toggle_variable_viewer(*this, allow_click, edited_.button.button_id);
}

// The rows take the full width of the program window, but only the band between the toolbar and
// the footer. With w_height 680 they show from y + 100 to y + 600, a page of 500, beside a bar 498
// high.
RowsView ObjEditCommands::view() const {
  return RowsView{.left = 0,
                  .top = y + kListTop,
                  .right = context().window_width,
                  .bottom = y + w_height - kListBottom,
                  .bar = {widget_ids::kCommandEditorScrollBar, x + w_width - 25, y + 102, 15, w_height - 182},
                  .page = w_height - 180,
                  .wheel_step = kWheelStep};
}

// The limit is the scroll_range of the last drawn frame, so a list that has just grown or shrunk
// scrolls by its old length until it is drawn again.
void ObjEditCommands::on_mouse_wheel_up() { scroll_y = wheel_rows_within(view(), caller(), scroll_y, -1, scroll_range); }
void ObjEditCommands::on_mouse_wheel_down() {
  scroll_y = wheel_rows_within(view(), caller(), scroll_y, +1, scroll_range);
}

ObjEditCommands* open_command_editor(deck_editor::ObjDeckEditor& editor, CommandEditorServices services,
                                     const EditedList& edited) {
  rt::Runtime& runtime = editor.context().runtime();
  const rt::Handle button = editor.target().read(edited.button);
  // The button may have gone from the working copy since the caller took its address; nothing has
  // been created yet at this point.
  if (button == rt::kNoHandle) return nullptr;
  const char* key = list_key(edited.release);
  // A button without a list under this key, or with something else there, starts from an empty
  // one. The deep copy keeps edits away from the button until write_list.
  const rt::Handle opened = runtime.maps().is_list(button, key)
                                ? runtime.lists().deep_copy(runtime.maps().find(button, key).handle())
                                : runtime.lists().create();
  // Whatever the file held, the editor walks a sound list.
  model::normalise_command_list(runtime, opened);
  // The target always comes from the opening editor, whatever the caller left in `edited`.
  EditedList in_target = edited;
  in_target.target = &editor.target();
  ObjEditCommands* window = frame::open_window<ObjEditCommands>(frame::Opener(editor, editor.allow_click),
                                                                ObjEditCommands::kDepth, editor.context(),
                                                                std::move(services), std::move(in_target), opened);
  // open_window can give null too, so the caption is set only on a window that did open.
  if (window) window->b_id = button_caption(runtime, button);
  return window;
}

}  // namespace ui::command_editor

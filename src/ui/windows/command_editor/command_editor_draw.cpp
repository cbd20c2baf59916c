// The command editor's draw pass: the frame with its close icon, the
// toolbar, the footer and the rows, in that order.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/catalogue/command_keys.h"
#include "model/command_lists/command_blocks.h"
#include "model/decks/button_keys.h"
#include "model/command_lists/command_list_edits.h"
#include "model/command_lists/command_moves.h"
#include "model/command_lists/extension_commands.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/windows/command_editor/add_command_menu.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/command_rows.h"
#include "ui/windows/command_editor/menu_choices.h"
#include "ui/windows/command_editor/row_actions.h"
#include "ui/windows/deck_editor/working_copy.h"
#include "platform/launcher.h"

namespace ui::command_editor {

namespace {

namespace ck = model::command_keys;

constexpr double kIconPaste = 13, kIconAdd = 9, kIconUndo = 1, kIconRedo = 2;
// Height of the drop slot under the last row. draw_rows counts it in content_height but takes it
// off again when it works out scroll_range.
constexpr double kEndSlot = 30;
// The catalogue height of "Send to Extension", which an extension's own height replaces.
constexpr double kSendToExtensionHeight = 60;
// Key of the client map that extension_entry searches. picture_inputs looks up the same key by its
// literal text, so the two have to change together.
constexpr const char* kBridgeClient = "DRUVO Bridge";
constexpr Colour kSlotHeld = Colour::bgr(0x555555);
constexpr Colour kReleaseNote = Colour::bgr(0x44CCCC);

}  // namespace

// Finds what the connected client announced for an extension row by walking clients, client,
// commands and then the record's own extcmd name. Each level is tested before it is entered, and a
// failed test gives kNoHandle, which callers read as "use the catalogue's values". A record whose
// command type number is not 0 stops at the first test.
rt::Handle extension_entry(rt::Runtime& runtime, rt::Handle clients, rt::Handle record) {
  const rt::MapStore& maps = runtime.maps();
  if (model::command_type_number(maps.find(record, ck::cmd)) != 0 || !maps.exists(clients)) return rt::kNoHandle;
  if (!maps.is_map(clients, kBridgeClient)) return rt::kNoHandle;
  const rt::Handle client = maps.find(clients, kBridgeClient).handle();
  if (!maps.is_map(client, "commands")) return rt::kNoHandle;
  const rt::Handle commands = maps.find(client, "commands").handle();
  const rt::Value name = maps.find(record, ck::extcmd);
  // The name must be a string before it is turned into text, so a number stored in extcmd is not
  // looked up as a key.
  if (!name.is_string() || !maps.is_map(commands, name.to_text())) return rt::kNoHandle;
  return maps.find(commands, name.to_text()).handle();
}

// Caption for parameter k of a row. Normally it is the entry's own "ud_n" text, so k = 2 reads
// "ud_n2". Parameter 1 of a chat message instead names the first linked account, and falls back to
// the plain channel caption when the account list is absent or empty.
std::string parameter_label(const Context& ui, rt::Handle entry, rt::Handle record, int k, rt::Handle global_variable) {
  rt::Runtime& runtime = ui.runtime();
  const rt::MapStore& maps = runtime.maps();
  if (model::command_type_number(maps.find(record, ck::cmd)) != row_types::kSendChatMessage || k != 1)
    return maps.find(entry, "ud_n" + std::to_string(k)).to_text();
  if (maps.exists(global_variable) && maps.is_list(global_variable, "twitch_accounts")) {
    const rt::Handle accounts = maps.find(global_variable, "twitch_accounts").handle();
    if (runtime.lists().size(accounts) > 0)
      return ui.text("CommandsWindow", "channelDefault", runtime.lists().get(accounts, 0).to_text());
  }
  return ui.text("CommandsWindow", "channelName");
}

// Known before the walk culls the row, so scrolling never makes the list jump.
double list_row_height(rt::Runtime& runtime, const model::CommandSources& sources, rt::Handle record) {
  const double height = model::row_height(runtime, sources.command_list, record);
  const rt::Handle entry = extension_entry(runtime, sources.tuvimpanel_connection, record);
  if (entry == rt::kNoHandle) return height;
  const rt::Value wanted = runtime.maps().find(entry, "height");
  // Accepts heights from 52 up to but not including 501. The range is written as a negated test so
  // that a NaN, which fails both comparisons, also ends with the catalogue height.
  if (!wanted.is_number() || !(wanted.real() >= 52 && wanted.real() < 501)) return height;
  // Swaps the catalogue's share of the height for the extension's and keeps whatever else the row
  // adds. A row of 75 whose entry asks for 100 becomes 75 - 60 + 100 = 115.
  return height - kSendToExtensionHeight + wanted.real();
}

// Returns list_row_height through a cache indexed by the row's place. An entry counts only while
// the same record stands at that place with the same revision, so a moved or edited row is
// measured again without having to be reported here.
double ObjEditCommands::row_height_at(std::size_t index, rt::Handle record) {
  rt::Runtime& runtime = context().runtime();
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  KeptHeights& kept = kept_heights_;
  const rt::Handle catalogue = services_.sources.command_list;
  const std::size_t catalogue_size = lists.exists(catalogue) ? lists.size(catalogue) : 0;
  // Heights also depend on the catalogue, which no row's revision reflects. A different handle or
  // a different size drops every kept height; a catalogue that does not exist counts as size 0.
  if (kept.catalogue != catalogue || kept.catalogue_size != catalogue_size) {
    kept.rows.clear();
    kept.catalogue = catalogue;
    kept.catalogue_size = catalogue_size;
  }
  const std::uint64_t revision = maps.revision(record);
  if (index < kept.rows.size()) {
    const KeptHeight& row = kept.rows[index];
    if (row.record == record && row.revision == revision && revision != 0) return row.height;
  }
  const double height = list_row_height(runtime, services_.sources, record);
  // Two cases are measured on each call: a record with revision 0, which gives nothing to compare
  // later, and an extension row, whose height can change with the client's announced entry while
  // its own record stays the same.
  if (revision == 0 || model::command_type_number(maps.find(record, ck::cmd)) == row_types::kSendToExtension)
    return height;
  if (index >= kept.rows.size()) kept.rows.resize(index + 1);
  kept.rows[index] = {record, revision, height};
  return height;
}

void ObjEditCommands::on_draw() {
  if (!context().update_visual) return;
  // Runs before x and y go into the inputs, so a position it changes is the one the picture is
  // compared and drawn with.
  follow_pointer();
  frame::PictureInputs inputs = new_picture_inputs();
  inputs.add(x, y, w_width, w_height).add(window_name);
  draw_picture(std::move(inputs), [this] { draw_window(); });
}

bool ObjEditCommands::box_focused() const {
  const std::int64_t focused = context().text_box_id;
  // A box key's window part lies below the key of box 1 of window 0.
  const std::int64_t window_part = text_box::box_key(0, 1) - 1;
  // The mask keeps the window part of the focused key and drops the box part, so any box of this
  // window matches box 0 of it. Testing kNoWidget first keeps "nothing focused" from being masked
  // into a match.
  return focused != kNoWidget && (focused & window_part) == text_box::box_key(box_window_id(), 0);
}

// Besides the interface state every window shares: the editor's own state,
// each row by its record and that record's revision, and what rows show of
// the catalogue, the DRUVO Bridge's commands and the linked Twitch logins.
// What follows the clock (a drop place's wait, a gap opening, a slide, a
// test sound, a caret) or the held pointer (a drag of rows or of a row's
// height) builds the window in every frame.
std::uint64_t ObjEditCommands::rows_state(const rt::ListData& rows) const {
  const rt::MapStore& maps = context().runtime().maps();
  SeenRows& seen = seen_rows_;
  const auto record_of = [](const rt::ListElement& row) {
    return row.mark == rt::Mark::Map ? row.value.handle() : rt::kNoHandle;
  };
  // Quick way out: if the store's change counter stands still and the same records follow in the
  // same order, the last number still holds and no revision has to be read.
  const std::uint64_t changes = maps.changes_beside_reals();
  bool same = changes == seen.changes && rows.size() == seen.records.size();
  for (std::size_t i = 0; same && i < rows.size(); ++i) same = record_of(rows[i]) == seen.records[i];
  if (same) return seen.number;
  std::vector<rt::Handle> records;
  std::vector<std::uint64_t> revisions;
  records.reserve(rows.size());
  revisions.reserve(rows.size());
  for (const rt::ListElement& row : rows) {
    records.push_back(record_of(row));
    revisions.push_back(maps.revision(records.back()));
  }
  // Handles and revisions are compared in list order, so adding, removing, reordering or editing a
  // row each move the number on by one, for example from 7 to 8. The number itself means nothing
  // beyond being different from the last.
  if (records != seen.records || revisions != seen.revisions) {
    seen.records = std::move(records);
    seen.revisions = std::move(revisions);
    ++seen.number;
  }
  // Stored even when the rows turned out equal, so a change to some unrelated map costs one full
  // comparison and not one in every later frame.
  seen.changes = changes;
  return seen.number;
}

// Collects the values the window's look depends on, or returns false while something is in motion
// and no picture can stand for the next frame. State that the draw code newly reads has to be
// added here as well, or a change in it will not cause a redraw.
bool ObjEditCommands::picture_inputs(frame::PictureInputs& in) const {
  if (dragging_rows() || moving_offset != 0 || hovering_id != -1 || fields_.expanding_box || fields_.audio_from != -1 ||
      test_audio || fields_.test_stream || box_focused())
    return false;
  rt::Runtime& runtime = context().runtime();
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  in.add(scroll_y, hovering_y, hovering_statement, moving_command, moving_x, moving_y, show_menu_expect, modify_command,
         modify_box, any_selected, dis_selected, selection_button_width_, edited_.release, history_->undo_steps(),
         history_->redo_steps(), hovering_set_);
  in.add(b_id);
  const rt::Handle list = commands();
  const rt::ListData& rows = lists.elements(list);
  in.add(list, rows.size(), rows_state(rows));
  const rt::Handle catalogue = services_.sources.command_list;
  in.add(catalogue, lists.exists(catalogue) ? lists.size(catalogue) : std::size_t{0});
  // The DRUVO Bridge's commands, each its own map.
  const rt::Handle clients = services_.sources.tuvimpanel_connection;
  // A revision is taken at each level of the nesting, down to the single commands, because each
  // map carries its own. An item that is not a map adds 0, so every item still contributes one
  // value.
  in.add(maps.revision(clients));
  if (maps.exists(clients) && maps.is_map(clients, "DRUVO Bridge")) {
    const rt::Handle client = maps.find(clients, "DRUVO Bridge").handle();
    in.add(maps.revision(client));
    if (maps.is_map(client, "commands")) {
      const rt::Handle announced = maps.find(client, "commands").handle();
      in.add(maps.revision(announced));
      for (const rt::MapStore::Item& item : maps.items(announced))
        in.add(item.mark == rt::Mark::Map ? maps.revision(item.value.handle()) : std::uint64_t{0});
    }
  }
  // The default chat account a chat message row names.
  const rt::Handle globals = services_.global_variable;
  if (maps.exists(globals) && maps.is_list(globals, "twitch_accounts")) {
    const rt::Handle accounts = maps.find(globals, "twitch_accounts").handle();
    const std::size_t n = lists.size(accounts);
    in.add(n);
    // The first name is enough, since parameter_label shows no other account.
    if (n > 0) in.add(lists.get(accounts, 0).to_text());
  }
  return true;
}

void ObjEditCommands::draw_window() {
  Context& ui = context();
  frame::draw_window_body(ui, x, y, w_width, w_height, window_name, tab_width());
  // Before the list's band, which takes every press outside it from the
  // controls drawn after it.
  if (frame::draw_close_icon(ui, caller(), x, y, w_width) && cancel()) return;
  // Reached unless the close icon was pressed and cancel() agreed to close; after that the window
  // must not be drawn any further.
  draw_content();
}

void ObjEditCommands::draw_content() {
  // The toolbar goes first because it sets selection_button_width_, from which the footer places
  // its variable button.
  draw_toolbar();
  // False means a footer button has closed the window, so the rows are left undrawn.
  if (!draw_footer()) return;
  draw_rows();
}

void ObjEditCommands::draw_toolbar() {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  rt::Display& d = ui.display();
  const double w = w_width, h = w_height;
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::normal));
  if (edited_.release) {
    d.set_halign(rt::HAlign::Right);
    d.set_colour(kReleaseNote.runtime());
    d.draw_text(x + w - 220, y + 3, ui.text("ButtonEdit", "releaseCommands"));
    d.set_halign(rt::HAlign::Left);
  }
  // Select all and disable all.
  const bool all = any_selected > 0;
  // The checkbox returns the state it should have after this frame, so a result that differs from
  // the state passed in is a click. It shows as checked as soon as one row is selected; with 1 of
  // 5 selected, a click therefore clears the selection and does not complete it.
  if (draw_checkbox(ui, caller(), x + 43, y + 79, all, ui.text("ButtonEdit", all ? "uncheck" : "check")) != all) {
    model::select_all(runtime, *history_, !all);
    recount();
  }
  const std::string disable_caption = ui.text("ButtonEdit", dis_selected ? "uncheck" : "check");
  d.set_colour(palette::kLightText.runtime());
  // Placed by its measured width so that it ends at x + w - 47, two units left of the checkbox,
  // whatever the language. A caption 60 wide starts at x + w - 107.
  d.draw_text(x + w - 47 - d.string_width(disable_caption), y + 75, disable_caption);
  if (draw_checkbox(ui, caller(), x + w - 45, y + 79, dis_selected, "") != dis_selected) {
    model::disable_all(runtime, *history_, !dis_selected);
    recount();
  }
  // Undo and redo, grey while there is nothing to take back or forth.
  const std::string undo_text = ui.text("ButtonEdit", "undo");
  d.set_colour(palette::kLightText.runtime());
  d.draw_text(x + 135 - d.string_width(undo_text), y + 5, undo_text);
  d.draw_text(x + 187, y + 5, ui.text("ButtonEdit", "redo"));
  const bool can_undo = history_->undo_steps() > 0, can_redo = history_->redo_steps() > 0;
  // The icon is drawn in both states; the second test makes a press on the grey one do nothing.
  if (draw_icon(ui, caller(), x + 137, y + 4, kIconUndo, can_undo ? kWhite : kDisabledIcon, "") && can_undo) undo();
  if (draw_icon(ui, caller(), x + 163, y + 4, kIconRedo, can_redo ? kWhite : kDisabledIcon, "") && can_redo) redo();
  // Which button this is, and the list's border.
  paint::drop_shadow_text(ui, x + 10, y + 30, b_id, palette::kLightText);
  d.set_colour(palette::kDarkLine.runtime());
  d.draw_rectangle(x + 10, y + 102, x + w - 27, y + h - 80, true);
  d.set_colour(palette::kLightText.runtime());
  d.draw_rectangle(x + 9, y + 101, x + w - 28, y + h - 81, true);
  // Copy and delete the selection, with its count.
  std::string copy_caption = ui.text("ButtonEdit", "copySelected");
  std::string delete_caption = ui.text("ButtonEdit", "delete");
  // Measured before the counts are appended, with "(1)" standing in for one, so both buttons share
  // a width that stays put as rows are selected. Captions of 80 and 60 with a "(1)" of 15 give 95,
  // and buttons 95 + 20 = 115 wide.
  selection_button_width_ = std::max(d.string_width(copy_caption), d.string_width(delete_caption)) + d.string_width("(1)");
  if (any_selected > 0) {
    copy_caption += " (" + std::to_string(any_selected) + ")";
    delete_caption += " (" + std::to_string(any_selected) + ")";
  }
  if (draw_basic_button(ui, caller(), x + 39, y + h - 35, selection_button_width_ + 20, 30, copy_caption))
    copy_selected();
  if (draw_basic_button(ui, caller(), x + 39, y + h - 70, selection_button_width_ + 20, 30, delete_caption)) {
    // Taken before the deletion, so that it holds the rows as they were.
    snapshot();
    model::scr_delete_selected(runtime, commands());
    recount();
  }
  // The button is drawn even without a documentation address; a press then opens nothing.
  if (draw_basic_button(ui, caller(), x + w - 200, y + 6, 175, 60, ui.text("ButtonEdit", "documentation")) &&
      !services_.documentation.empty())
    ui.launcher().open(services_.documentation);
}

// Copies the selected rows to the clipboard list and tells the user so. A protected button in a
// copy that was opened encrypted is refused with an alert before the clipboard is touched. If the
// clipboard list does not exist, the method returns without a message.
void ObjEditCommands::copy_selected() {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  if (const deck_editor::ButtonTarget* target = this->target()) {
    const rt::Handle button = target->read(edited_.button);
    if (target->copy().opened_encrypted() && button != rt::kNoHandle &&
        runtime.maps().find(button, model::button_keys::protected_button).truthy()) {
      ui.alert(ui.text("ButtonEdit", "buttonProtected"));
      return;
    }
  }
  if (!runtime.lists().exists(services_.clipboard)) return;
  model::scr_copy_selected(runtime, commands(), services_.clipboard);
  model::renumber_positions(runtime, services_.clipboard);
  ui.alert(ui.text("ButtonEdit", "commandsCopied"));
}

// Draws the footer buttons and returns false once the window has been closed by one of them, so
// that draw_content stops there.
bool ObjEditCommands::draw_footer() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const std::string save_text = ui.text("ButtonEdit", "saveWithoutExit");
  const std::string run_text = ui.text("ButtonEdit", "executeButton");
  const std::string close_text = ui.text("ButtonEdit", "saveAndClose");
  const std::string cancel_text = ui.text("Menu", "cancel");
  // The widest of the four captions sets one width for all four buttons. It is measured before the
  // switch to the label font below, because these buttons are drawn in the normal font.
  const double fw = std::max({d.string_width(save_text), d.string_width(run_text), d.string_width(close_text),
                              d.string_width(cancel_text)});
  // Two columns counted back from the right edge. With fw = 100 and a window 800 wide, left is x +
  // 470 and right is x + 630; each button is 120 wide, which leaves 40 between the columns and 50
  // at the edge.
  const double left = x + w_width - 2 * (fw + 20) - 90, right = x + w_width - (fw + 20) - 50;
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::label));
  if (draw_basic_button(ui, caller(), x + selection_button_width_ + 90, y + w_height - 35, 150, 30,
                        ui.text("ButtonEdit", "variableWindow")))
    toggle_variable_viewer();
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::normal));
  if (draw_basic_button(ui, caller(), left, y + w_height - 70, fw + 20, 30, save_text)) store(false);
  if (draw_basic_button(ui, caller(), left, y + w_height - 35, fw + 20, 30, run_text)) store(true);
  if (draw_basic_button(ui, caller(), right, y + w_height - 70, fw + 20, 30, close_text)) {
    save_and_close();
    // Saving may or may not end the window, so its state is asked for afterwards; if it is still
    // alive, the cancel button and the rows are drawn as usual.
    if (!alive()) return false;
  }
  if (draw_basic_button(ui, caller(), right, y + w_height - 35, fw + 20, 30, cancel_text) && cancel()) return false;
  return true;
}

void ObjEditCommands::draw_rows() {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  rt::Display& d = ui.display();
  const RowsView band = view();
  const std::size_t size = runtime.lists().size(commands());
  make_room_for_row_keys(size);
  // While one of this editor's boxes has the focus, the keys are left alone here, so the box being
  // typed in is not renumbered under the caret.
  if (!box_focused()) key_rows_by_place();
  const double first_top = y + kListTop - scroll_y;
  const double width = w_width - 69;
  // Gathers what the icons ask for during the walk. It is carried out after the walk, so the list
  // keeps its size and order while its rows are being drawn.
  RowRequest request;
  {
    // The rows cull themselves (a block row draws its nested rows), and the
    // walk places each top-level row below the last.
    RowWalk rows(ui, caller(), band, first_top);
    // A press outside the band never reaches a row scrolled out of sight.
    if (left_pressed(ui) && allow_click && !rows.pointer_in_band()) ui.text_left_click = 0;
    // A taller row is kept with the list, so Cancel asks before losing it.
    if (fields_.follow_height_drag(runtime, commands(), ui.m_y)) mark_changed();
    fields_.boxes.window_id = box_window_id();
    RowPass pass(*this, request, rows);
    // Summed apart from the rows' places, so the scroll range stays whole.
    double yy = first_top, rows_height = 0;
    for (pass.count = 0; pass.count < size; ++pass.count) {
      const double h = pass.draw_command(pass.count, x + 40, yy, width, false);
      // The walk decides where the next row starts, while rows_height adds up the plain heights
      // for the scroll range.
      yy = rows.next(h).bottom;
      rows_height += h;
    }
    hovering_set_ = pass.hovering_set;
    // The end of the list: a drop place while the button is held over it.
    d.set_colour(kBlack.runtime());
    d.draw_rectangle(x + 40, yy, x + w_width - 29, yy + kEndSlot, true);
    d.set_colour(palette::kPanel.runtime());
    d.draw_rectangle(x + 40, yy, x + w_width - 29, yy + kEndSlot, false);
    if (hovers(ui, caller(), HitBox::open(x + 20, yy, x + w_width - 29, yy + kEndSlot)) && left_down(ui)) {
      d.set_colour(kSlotHeld.runtime());
      d.draw_rectangle(x + 40, yy, x + w_width - 29, yy + kEndSlot, false);
      // One past the last index, so a drop here lands behind the final row. The same index serves
      // the paste and add icons below.
      hovering_id = static_cast<std::ptrdiff_t>(size);
      hovering_set_ = true;
      hovering_statement = 0;
      // on_global_mouse_released ignores a drop while hovering_y is 6 or less. Setting 22 at once
      // lets the end slot take a drop from the first frame.
      hovering_y = 22;
    }
    const double middle = std::floor(w_width / 2);
    if (draw_icon(ui, rows.row_caller(), x + middle - 30, yy + 4, kIconPaste, kWhite, "")) {
      request.click_action = static_cast<int>(RowAction::PasteBefore);
      request.modify_command = static_cast<std::ptrdiff_t>(size);
    }
    if (draw_icon(ui, rows.row_caller(), x + middle + 8, yy + 4, kIconAdd, kWhite, ""))
      open_add_menu(model::CommandMenu::AtPosition, static_cast<std::ptrdiff_t>(size));
    content_height = rows_height + kEndSlot;
    if (!hovering_set_) {
      // No row and no end slot claimed the pointer in this frame, so the old drop place is
      // forgotten and a release now moves nothing.
      hovering_id = -1;
      hovering_y = 0;
    }
    // The end slot cancels out, leaving rows_height + kListTop - (w_height - 180). Rows of 900 in
    // a window 600 high give 480 + kListTop; a short list can give a negative value.
    scroll_range = content_height - kEndSlot + kListTop - (w_height - 180);
    // The rows are already drawn at this point, so the new scroll_y shows from the next frame on.
    scroll_y = scroll_rows(ui, caller(), band, scroll_range, scroll_y);
    // -1 stands for no request. Running it before the slide check below lets a moved row begin its
    // slide in the same frame.
    if (request.click_action != -1) carry_out(request);
    if (moving_offset != 0) draw_slide();
  }
  // Comes after the walk's scope has ended, since these rows follow the pointer and not the places
  // in the list.
  if (dragging_rows()) draw_carried_rows();
}

void ObjEditCommands::carry_out(const RowRequest& request) {
  Context& ui = context();
  const RowOutcome outcome =
      perform_row_action(ui.runtime(), *history_, services_.sources.command_list, services_.clipboard, request);
  if (!outcome.toast.empty()) ui.alert(ui.text("ButtonEdit", outcome.toast));
  // The moved row slides from where it was into its new place, input
  // waiting until it is there.
  if (outcome.move.moved) {
    moving_command = outcome.move.moving_command;
    moving_x += outcome.move.indent;
    // moving_y becomes the row's final place, and draw_slide adds the remaining offset back on.
    // From 300 with an offset of 80 the target is 220, and the drawn position starts near 300 and
    // closes in on 220.
    moving_y -= outcome.move.offset;
    moving_offset = outcome.move.offset;
    // Clicks stay blocked until draw_slide ends the movement; an offset of 0 has no slide and
    // leaves them allowed.
    allow_click = moving_offset == 0;
  }
  recount();
}

void ObjEditCommands::draw_slide() {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  rt::Display& d = ui.display();
  // The clamp keeps the factor between 0.14 and 0.84, so the offset shrinks in every frame, and
  // faster per frame when frames are slow. At 60 fps 80 becomes 67.2; without the upper limit, 120
  // fps would give 1.68 and the row would drift away.
  moving_offset *= std::clamp(instances().fps(), 10.0, 60.0) * 0.014;
  const rt::Handle record = model::command_at(runtime.lists(), commands(), moving_command);
  if (record != rt::kNoHandle) {
    // Takes the indent off the width so that the right edge stays at x + w_width - 40. With x = 0,
    // a width of 800 and moving_x = 60, this is 740 - 40 = 700.
    const double slide_width = (w_width - 60) - (moving_x - x - 20);
    d.set_colour(palette::kBody.runtime());
    d.draw_rectangle(moving_x, moving_y, moving_x + slide_width,
                     moving_y + list_row_height(runtime, services_.sources, record), false);
    // Requests collected here are thrown away, as the row is drawn for show.
    RowRequest none;
    RowPass pass(*this, none);
    pass.count = static_cast<std::size_t>(moving_command);
    pass.draw_command(pass.count, moving_x, moving_y + round_half_even(moving_offset), slide_width, false);
  }
  // Repeated multiplication does not reach 0 by itself, so the slide ends below 2; from 80 at 60
  // fps that takes 22 frames. This stands outside the record test so that clicks come back even if
  // the row has vanished.
  if (std::abs(moving_offset) < 2) {
    moving_offset = 0;
    allow_click = true;
  }
}

// The rows a drag carries, under the pointer and over everything: the whole
// selection stacked when the grabbed row is selected, else the row alone.
void ObjEditCommands::draw_carried_rows() {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  const rt::Handle record = model::command_at(runtime.lists(), commands(), drag_row_);
  if (record == rt::kNoHandle) return;
  // Subtracting the point where the row was grabbed keeps that point under the pointer.
  const double cx = ui.m_x - drag_x;
  const double width = (w_width - 60) - (cx - x - 20);
  RowRequest none;
  RowPass pass(*this, none);
  double yy = ui.m_y - drag_y;
  if (!runtime.maps().find(record, model::command_keys::sel).truthy()) {
    pass.count = static_cast<std::size_t>(drag_row_);
    pass.draw_command(pass.count, cx, yy, width, false);
    return;
  }
  const std::size_t size = runtime.lists().size(commands());
  // yy starts at m_y - drag_y, so drag_y + yy begins at the pointer and grows with each height
  // drawn; stacking stops once it passes the bottom of the window.
  for (pass.count = 0; pass.count < size && drag_y + yy <= ui.window_height; ++pass.count)
    yy += pass.draw_command(pass.count, cx, yy, width, true);
}

void ObjEditCommands::on_global_mouse_released(rt::MouseButton button) {
  ToolWindow::on_global_mouse_released(button);
  if (button != rt::MouseButton::Left) return;
  fields_.expanding_box = false;
  if (!dragging_rows()) return;
  // Ends the drag before the drop is judged, so a release over no valid place also lets go of the
  // rows.
  drag_x = -1;
  if (hovering_id == -1 || hovering_y <= 6) return;
  Context& ui = context();
  // Here drag_row_ is the grabbed row and hovering_id the target index, which equals the list's
  // size for the end slot. A refused block still falls through to the reset below.
  const model::DropResult result = model::drop_rows(ui.runtime(), *history_, drag_row_, hovering_id,
                                                    model::placement_of(hovering_statement));
  if (result == model::DropResult::BlockRefused) ui.alert(ui.text("ButtonEdit", "cantMove"));
  if (result == model::DropResult::BlockMoved) ui.alert(ui.text("ButtonEdit", "blockMove"));
  hovering_id = -1;
  hovering_y = 0;
  recount();
}

void ObjEditCommands::open_add_menu(model::CommandMenu menu, std::ptrdiff_t place) {
  rt::Runtime& runtime = context().runtime();
  rt::ListStore& lists = runtime.lists();
  // Kept as a member because the answer arrives later in on_user_event, which hands this same list
  // to apply_menu_pick.
  if (!lists.exists(extension_commands_)) extension_commands_ = lists.create();
  const rt::Handle category = lists.create();
  model::number_extension_commands(runtime, services_.sources.tuvimpanel_connection, extension_commands_, category);
  menus::MenuList list = add_command_menu(*services_.core, services_.dev_mode ? 1 : 0, extension_layer(runtime, category));
  // The category list serves to build the menu's extension layer and is destroyed once that is
  // done; each opening creates its own.
  lists.destroy(category);
  show_menu_expect = menu;
  // Remembers the target row until the answer comes, when on_user_event copies it into the pick.
  modify_command = place;
  asks_.open(context(), *this, static_cast<std::int64_t>(menu), std::move(list));
}

// Applies a menu answer to the rows. Answers that belong to a row's parameter are recognised first
// and carry their own pick; the rest are taken as answers to the menu from open_add_menu and
// completed from modify_command and modify_box.
void ObjEditCommands::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index != menus::kMenuAnswerEvent) return;
  Context& ui = context();
  const std::optional<DropDownAnswer> answer = asks_.take(ui);
  if (!answer) return;
  if (const std::optional<MenuPick> pick = parameters::parameter_pick(fields_, *answer)) {
    // An extension row's switch numbers the offered commands afresh.
    if (!ui.runtime().lists().exists(extension_commands_)) extension_commands_ = ui.runtime().lists().create();
    const MenuOutcome outcome = apply_menu_pick(ui.runtime(), *history_, services_.sources, extension_commands_,
                                                services_.pickers.twitch_connection, *pick);
    if (!outcome.toast.empty()) ui.alert(ui.text("ButtonEdit", outcome.toast));
    recount();
    return;
  }
  // A code that is not a number cannot be an option here and is dropped without changing anything.
  const double* code = std::get_if<double>(&answer->code);
  if (!code) return;
  MenuPick pick;
  // Reverses the cast in open_add_menu, which sent the menu kind along as the field. The kind thus
  // comes from the answer itself and not from the show_menu_expect member.
  pick.show_menu_expect = static_cast<model::CommandMenu>(answer->field);
  pick.modify_command = modify_command;
  pick.modify_box = modify_box;
  pick.option = *code;
  pick.text = answer->text;
  const MenuOutcome outcome = apply_menu_pick(ui.runtime(), *history_, services_.sources, extension_commands_,
                                              services_.pickers.twitch_connection, pick);
  if (!outcome.toast.empty()) ui.alert(ui.text("ButtonEdit", outcome.toast));
  recount();
}

}  // namespace ui::command_editor

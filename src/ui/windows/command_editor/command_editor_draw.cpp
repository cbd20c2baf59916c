// The command editor's draw pass: the frame, the toolbar, the footer and the
// rows, in that order; the close icon last, so that it acts as Cancel.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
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
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/windows/command_editor/add_command_menu.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/menu_choices.h"
#include "ui/windows/command_editor/row_actions.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "platform/launcher.h"

namespace ui::command_editor {

namespace {

namespace ck = model::command_keys;

constexpr double kIconPaste = 13, kIconAdd = 9, kIconDelete = 14, kIconDrag = 5, kIconUp = 1, kIconDown = 2;
constexpr std::int64_t kRowHoverMs = 700, kBlockHoverMs = 300;
constexpr double kBlockBar = 16;
constexpr Colour kBlockBarColour = Colour::bgr(0x555555);
// A row whose type the catalogue does not know still takes a line.
constexpr double kFallbackHeight = 40;
constexpr double kEndSlot = 30;
// The catalogue height of "Send to Extension", which an extension's own height replaces.
constexpr double kSendToExtensionHeight = 60;
constexpr const char* kBridgeClient = "DRUVO Bridge";
constexpr int kSendChatMessage = 148;
constexpr Colour kRowFill = Colour::bgr(0x333333);
constexpr Colour kSlotFill = Colour::bgr(0x222222);
constexpr Colour kDisabledFill = Colour::bgr(0x262626);
constexpr Colour kText = Colour::bgr(0xEEEEEE);
constexpr Colour kCaption = Colour::bgr(0xCCCCCC);
constexpr Colour kReleaseNote = Colour::bgr(0x44CCCC);
constexpr Colour kBorderDark = Colour::bgr(0x111111);
constexpr Colour kBorderLight = Colour::bgr(0xCCCCCC);

// The catalogue entry of a record's type, or kNoHandle.
rt::Handle type_entry(rt::Runtime& runtime, rt::Handle catalogue, rt::Handle record) {
  const rt::ListStore& lists = runtime.lists();
  if (!lists.exists(catalogue)) return rt::kNoHandle;
  const int type = model::command_type_number(runtime.maps().find(record, ck::cmd));
  if (type < 0 || static_cast<std::size_t>(type) >= lists.size(catalogue)) return rt::kNoHandle;
  if (!lists.is_map(catalogue, static_cast<std::size_t>(type))) return rt::kNoHandle;
  return lists.get(catalogue, static_cast<std::size_t>(type)).handle();
}

// The types whose rows place their fields in a layout of their own: the
// notes and the statements with conditions, cases or counts.
bool has_own_layout(int type) {
  using model::CommandType;
  for (CommandType own : {CommandType::WarningImportant, CommandType::Instruction, CommandType::Information,
                          CommandType::IfStatement, CommandType::ReEnable, CommandType::Repeat, CommandType::Break,
                          CommandType::Exit, CommandType::SwitchStatement, CommandType::CaseStatement})
    if (type == model::command_type_id(own)) return true;
  return false;
}

// The gap an insertion zone opened, where the dragged rows would land.
void draw_gap(rt::Display& d, const RowPlace& gap, double left, double right) {
  if (!gap.shows) return;
  d.set_colour(kSlotFill.runtime());
  d.draw_rectangle(left, gap.top, right, gap.bottom, false);
}

}  // namespace

rt::Handle extension_entry(rt::Runtime& runtime, rt::Handle clients, rt::Handle record) {
  const rt::MapStore& maps = runtime.maps();
  if (model::command_type_number(maps.find(record, ck::cmd)) != 0 || !maps.exists(clients)) return rt::kNoHandle;
  if (!maps.is_map(clients, kBridgeClient)) return rt::kNoHandle;
  const rt::Handle client = maps.find(clients, kBridgeClient).handle();
  if (!maps.is_map(client, "commands")) return rt::kNoHandle;
  const rt::Handle commands = maps.find(client, "commands").handle();
  const rt::Value name = maps.find(record, ck::extcmd);
  if (!name.is_string() || !maps.is_map(commands, name.to_text())) return rt::kNoHandle;
  return maps.find(commands, name.to_text()).handle();
}

std::string parameter_label(const Context& ui, rt::Handle entry, rt::Handle record, int k, rt::Handle global_variable) {
  rt::Runtime& runtime = ui.runtime();
  const rt::MapStore& maps = runtime.maps();
  if (model::command_type_number(maps.find(record, ck::cmd)) != kSendChatMessage || k != 1)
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
  if (!wanted.is_number() || !(wanted.real() >= 52 && wanted.real() < 501)) return height;
  return height - kSendToExtensionHeight + wanted.real();
}

void ObjEditCommands::on_draw() {
  Context& ui = context();
  if (!ui.update_visual) return;
  follow_pointer();
  frame::draw_window_body(ui, x, y, w_width, w_height, window_name, tab_width());
  draw_content();
  if (!alive()) return;
  if (frame::draw_close_icon(ui, caller(), x, y, w_width)) cancel();
}

void ObjEditCommands::draw_content() {
  draw_toolbar();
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
  if (draw_checkbox(ui, caller(), x + 43, y + 79, all, ui.text("ButtonEdit", all ? "uncheck" : "check")) != all) {
    model::select_all(runtime, *history_, !all);
    recount();
  }
  const std::string disable_caption = ui.text("ButtonEdit", dis_selected ? "uncheck" : "check");
  d.set_colour(kCaption.runtime());
  d.draw_text(x + w - 47 - d.string_width(disable_caption), y + 75, disable_caption);
  if (draw_checkbox(ui, caller(), x + w - 45, y + 79, dis_selected, "") != dis_selected) {
    model::disable_all(runtime, *history_, !dis_selected);
    recount();
  }
  // Undo and redo, grey while there is nothing to take back or forth.
  const std::string undo_text = ui.text("ButtonEdit", "undo");
  d.set_colour(kCaption.runtime());
  d.draw_text(x + 135 - d.string_width(undo_text), y + 5, undo_text);
  d.draw_text(x + 187, y + 5, ui.text("ButtonEdit", "redo"));
  const bool can_undo = history_->undo_steps() > 0, can_redo = history_->redo_steps() > 0;
  if (draw_icon(ui, caller(), x + 137, y + 4, kIconUp, can_undo ? kWhite : kDisabledIcon, "") && can_undo) undo();
  if (draw_icon(ui, caller(), x + 163, y + 4, kIconDown, can_redo ? kWhite : kDisabledIcon, "") && can_redo) redo();
  // The list's border.
  d.set_colour(kBorderDark.runtime());
  d.draw_rectangle(x + 10, y + 102, x + w - 27, y + h - 80, true);
  d.set_colour(kBorderLight.runtime());
  d.draw_rectangle(x + 9, y + 101, x + w - 28, y + h - 81, true);
  // Copy and delete the selection, with its count.
  std::string copy_caption = ui.text("ButtonEdit", "copySelected");
  std::string delete_caption = ui.text("ButtonEdit", "delete");
  selection_button_width_ = std::max(d.string_width(copy_caption), d.string_width(delete_caption)) + d.string_width("(1)");
  if (any_selected > 0) {
    copy_caption += " (" + std::to_string(any_selected) + ")";
    delete_caption += " (" + std::to_string(any_selected) + ")";
  }
  if (draw_basic_button(ui, caller(), x + 39, y + h - 35, selection_button_width_ + 20, 30, copy_caption))
    copy_selected();
  if (draw_basic_button(ui, caller(), x + 39, y + h - 70, selection_button_width_ + 20, 30, delete_caption)) {
    snapshot();
    model::scr_delete_selected(runtime, commands());
    recount();
  }
  if (draw_basic_button(ui, caller(), x + w - 200, y + 6, 175, 60, ui.text("ButtonEdit", "documentation")) &&
      !services_.documentation.empty())
    ui.launcher().open(services_.documentation);
}

void ObjEditCommands::copy_selected() {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  if (deck_editor::ObjDeckEditor* editor = deck_editor()) {
    const rt::Handle button = editor->target().read(edited_.button);
    if (editor->copy().opened_encrypted() && button != rt::kNoHandle &&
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

bool ObjEditCommands::draw_footer() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const std::string save_text = ui.text("ButtonEdit", "saveWithoutExit");
  const std::string run_text = ui.text("ButtonEdit", "executeButton");
  const std::string close_text = ui.text("ButtonEdit", "saveAndClose");
  const std::string cancel_text = ui.text("Menu", "cancel");
  const double fw = std::max({d.string_width(save_text), d.string_width(run_text), d.string_width(close_text),
                              d.string_width(cancel_text)});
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
    if (!alive()) return false;
  }
  if (draw_basic_button(ui, caller(), right, y + w_height - 35, fw + 20, 30, cancel_text) && cancel()) return false;
  return true;
}

// One row, and for a block command its block, nested rows indented and a
// bar closing it. Advances `index` past what it drew. Blocks are never
// culled as a whole: each of their rows is placed and culled on its own.
void ObjEditCommands::draw_command(RowWalk& rows, std::size_t& index, double left, RowRequest& request) {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  rt::Display& d = ui.display();
  const rt::ListStore& lists = runtime.lists();
  const rt::MapStore& maps = runtime.maps();
  const rt::Handle list = commands();
  const std::size_t size = lists.size(list);
  const std::size_t i = index;
  const double right = x + w_width - 29;
  const rt::Handle record = model::command_at(lists, list, static_cast<std::ptrdiff_t>(i));
  if (record == rt::kNoHandle) {
    ++index;
    return;
  }
  const std::int64_t now = instances().current_time();
  const double first_top = y + kListTop - scroll_y;
  // The insertion zone at the row's top, while rows are dragged.
  double top = first_top + rows.content_height();
  if (dragging_rows() && allow_click && drag_row_ != static_cast<std::ptrdiff_t>(i) && ui.m_x > left + 25 &&
      ui.m_x < right && ui.m_y >= top - std::clamp(hovering_y / 2, 0.0, 10.0) &&
      ui.m_y < top + 4 + std::clamp(hovering_y, 12.0, 22.0) + 25) {
    hover_zone(static_cast<std::ptrdiff_t>(i), 0, now, kRowHoverMs);
    if (hovering_y > 0) draw_gap(d, rows.next(hovering_y), left, right);
  }
  const double height = list_row_height(runtime, services_.sources, record);
  const RowPlace row = rows.next(height);
  if (row.shows) draw_row_box(rows, i, record, left, right, row, request);
  ++index;
  if (!model::is_statement(maps.find(record, ck::cmd))) return;

  // The block: its first part, an If's else part, each closed by a bar
  // whose top is the zone that drops at the end of that part.
  const model::BlockParts parts = model::block_parts(maps, record);
  const std::size_t span = model::block_span(maps, record, size - i);
  const bool is_if = model::is_if_statement(maps.find(record, ck::cmd));
  const std::size_t first_end = std::min(i + 1 + parts.first, i + span);
  for (int part = 1; part <= (is_if ? 2 : 1); ++part) {
    const std::size_t end = part == 1 ? first_end : i + span;
    while (index < end && index < size) draw_command(rows, index, left + 18, request);
    top = first_top + rows.content_height();
    if (dragging_rows() && ui.m_x > left + 15 && ui.m_x < right && ui.m_y > top + 1 && ui.m_y < top + 18) {
      hover_zone(static_cast<std::ptrdiff_t>(i), part, now, kBlockHoverMs);
      if (hovering_y > 0) draw_gap(d, rows.next(hovering_y), left + 15, right);
    }
    const RowPlace bar = rows.next(kBlockBar);
    if (bar.shows) {
      d.set_colour(kBlockBarColour.runtime());
      d.draw_rectangle(left + 15, bar.top + 2, right, bar.bottom, false);
    }
  }
  index = std::max(index, i + span);
}

void ObjEditCommands::hover_zone(std::ptrdiff_t row, int statement, std::int64_t now, std::int64_t wait_ms) {
  hovering_set_ = true;
  if (hovering_id != row || hovering_statement != statement) {
    // A drag opens the zone without the wait.
    hovering_id = row;
    hovering_statement = statement;
    hovering_time = now - (dragging_rows() ? wait_ms : 0);
    hovering_y = 0;
    return;
  }
  if (now <= hovering_time + wait_ms) return;
  hovering_y = std::nearbyint(std::clamp(static_cast<double>(now - hovering_time - wait_ms) / 10, 0.0, 22.0));
}

void ObjEditCommands::draw_row_box(RowWalk& rows, std::size_t i, rt::Handle record, double left, double right,
                                   const RowPlace& row, RowRequest& request) {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  rt::Display& d = ui.display();
  const rt::MapStore& maps = runtime.maps();
  const rt::Handle entry = type_entry(runtime, services_.sources.command_list, record);
  const bool disabled = maps.find(record, ck::dis).truthy();
  d.set_colour((disabled ? kDisabledFill : kRowFill).runtime());
  d.draw_rectangle(left, row.top, right, row.bottom - 2, false);
  if (entry != rt::kNoHandle) {
    d.set_colour(Colour::bgr(static_cast<std::uint32_t>(maps.find(entry, "color").real())).runtime());
    d.draw_rectangle(left, row.top, left + 5, row.bottom - 2, false);
  }
  // The handle that starts a drag of the row.
  if (draw_icon(ui, rows.row_caller(), left + 1, row.top + 1, kIconDrag, kWhite, "") && !dragging_rows()) {
    drag_x = ui.m_x - left;
    drag_y = ui.m_y - row.top;
    drag_row_ = static_cast<std::ptrdiff_t>(i);
  }
  d.set_colour(kText.runtime());
  d.draw_text(left + 10, row.top + 26, std::to_string(i));
  const bool selected = maps.find(record, ck::sel).truthy();
  if (draw_checkbox(ui, rows.row_caller(), left + 45, row.top + 10, selected, "") != selected) {
    model::set_row_selected(runtime, *history_, static_cast<std::ptrdiff_t>(i), !selected);
    recount();
  }
  d.set_colour(kText.runtime());
  d.draw_text(left + 75, row.top + 8, entry == rt::kNoHandle ? std::string() : maps.find(entry, "name").to_text());
  draw_parameters(rows, i, record, entry, left, right, row);
  const struct {
    double icon;
    RowAction action;
  } icons[] = {{kIconUp, RowAction::StepUp}, {kIconDown, RowAction::StepDown}, {kIconDelete, RowAction::Delete}};
  double ix = right - 3 * 26;
  for (const auto& icon : icons) {
    if (draw_icon(ui, rows.row_caller(), ix, row.top + 6, icon.icon, kWhite, "")) {
      request.click_action = static_cast<int>(icon.action);
      request.modify_command = static_cast<std::ptrdiff_t>(i);
    }
    ix += 26;
  }
}

// The row's parameter fields, side by side by their width shares.
void ObjEditCommands::draw_parameters(RowWalk& rows, std::size_t i, rt::Handle record, rt::Handle entry, double left,
                                      double right, const RowPlace& row) {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  rt::MapStore& maps = runtime.maps();
  const rt::Handle extension = extension_entry(runtime, services_.sources.tuvimpanel_connection, record);
  if (extension != rt::kNoHandle) entry = extension;
  if (entry == rt::kNoHandle) return;
  const int type = model::command_type_number(maps.find(record, ck::cmd));
  if (has_own_layout(type)) {
    // Until those layouts come, their parameters show as a line of text.
    rt::Display& d = ui.display();
    double px = left + 75;
    const auto& declared = fields_.descriptors.of(maps, entry).parameters;
    for (std::size_t k = 0; k < 8 && k < declared.size(); ++k) {
      const parameters::ParameterDescriptor& parameter = declared[k];
      if (parameter.value_key.empty()) continue;
      const rt::Value value = maps.find(record, parameter.value_key);
      std::string shown = parameter.label + ": ";
      if (value.is_string() || value.is_number()) shown += value.to_text();
      d.draw_text(px, row.top + 26, shown);
      px += std::max(120.0, d.string_width(shown) + 20);
    }
    return;
  }
  fields_.boxes.window_id = box_window_id();
  parameters::FieldFrame frame{ui, rows.row_caller(), *this, asks_, fields_, *history_, services_, test_audio};
  const auto& declared = fields_.descriptors.of(maps, entry).parameters;
  const double fixed = 154 + 98 * (maps.find(entry, "allow_obs_id").truthy() ? 1 : 0);
  const double unit = declared.empty() ? 0 : std::floor((right - left - fixed - 109) / static_cast<double>(declared.size()));
  double px = left + fixed;
  for (std::size_t k = 0; k < declared.size(); ++k) {
    const parameters::ParameterDescriptor& parameter = declared[k];
    // An extension row starts from its definition's defaults.
    if (extension != rt::kNoHandle && parameter.fallback && !parameter.value_key.empty() &&
        !maps.has(record, parameter.value_key))
      maps.set(record, parameter.value_key, *parameter.fallback);
    const double width = std::floor(unit * parameter.width);
    std::string chat_label;
    if (type == kSendChatMessage)
      chat_label = parameter_label(ui, entry, record, static_cast<int>(k), services_.global_variable);
    parameters::draw_parameter(frame, static_cast<std::ptrdiff_t>(i), record, static_cast<int>(k),
                               {px, row.top, width, row.bottom - row.top}, entry,
                               type == kSendChatMessage ? &chat_label : nullptr);
    px += width;
  }
}

void ObjEditCommands::draw_rows() {
  Context& ui = context();
  rt::Runtime& runtime = ui.runtime();
  rt::Display& d = ui.display();
  const rt::ListStore& lists = runtime.lists();
  // A press outside the band never reaches a row scrolled out of sight.
  if (ui.text_left_click == 2 && allow_click && (ui.m_y < y + kListTop || ui.m_y > y + w_height - kListBottom))
    ui.text_left_click = 0;
  fields_.follow_height_drag(runtime, commands(), ui.m_y);
  const RowsView band = view();
  const std::size_t size = lists.size(commands());
  RowRequest request;
  hovering_set_ = false;
  {
    RowWalk rows(ui, caller(), band, y + kListTop - scroll_y);
    std::size_t index = 0;
    while (index < size) draw_command(rows, index, x + 40, request);
    const double slot_top = y + kListTop - scroll_y + rows.content_height();
    const RowPlace slot = rows.next(kEndSlot);
    if (slot.shows) {
      d.set_colour(kSlotFill.runtime());
      d.draw_rectangle(x + 40, slot_top, x + w_width - 29, slot_top + kEndSlot, false);
      if (allow_click && ui.m_x > x + 20 && ui.m_x < x + w_width - 29 && ui.m_y > slot_top &&
          ui.m_y < slot_top + kEndSlot && ui.text_left_click >= 1) {
        hovering_id = static_cast<std::ptrdiff_t>(size);
        hovering_set_ = true;
        hovering_statement = 0;
        hovering_y = 22;
      }
      const double middle = std::floor(w_width / 2);
      if (draw_icon(ui, rows.row_caller(), x + middle - 30, slot_top + 4, kIconPaste, kWhite, "")) {
        request.click_action = static_cast<int>(RowAction::PasteBefore);
        request.modify_command = static_cast<std::ptrdiff_t>(size);
      }
      if (draw_icon(ui, rows.row_caller(), x + middle + 8, slot_top + 4, kIconAdd, kWhite, ""))
        open_add_menu(static_cast<std::ptrdiff_t>(size));
    }
    content_height = rows.end();
  }
  if (!hovering_set_) {
    hovering_id = -1;
    hovering_y = 0;
  }
  const double range = content_height - kEndSlot + kListTop - (w_height - 180);
  scroll_y = scroll_rows(ui, caller(), band, range, scroll_y);
  if (request.click_action != -1) {
    const RowOutcome outcome = perform_row_action(runtime, *history_, services_.sources.command_list,
                                                  services_.clipboard, request);
    if (!outcome.toast.empty()) ui.alert(ui.text("ButtonEdit", outcome.toast));
    recount();
  }
  // The rows carried by a drag, under the pointer.
  if (dragging_rows()) {
    const rt::Handle record = model::command_at(lists, commands(), drag_row_);
    if (record != rt::kNoHandle) {
      d.set_alpha(0.6);
      d.set_colour(kRowFill.runtime());
      const double cx = ui.m_x - drag_x, cy = ui.m_y - drag_y;
      d.draw_rectangle(cx, cy, cx + (w_width - 60) - (cx - x - 20), cy + list_row_height(runtime, services_.sources, record),
                       false);
      d.set_alpha(1);
    }
  }
}

void ObjEditCommands::on_global_mouse_released(rt::MouseButton button) {
  ToolWindow::on_global_mouse_released(button);
  if (button == rt::MouseButton::Left) fields_.expanding_box = false;
  if (button != rt::MouseButton::Left || !dragging_rows()) return;
  drag_x = -1;
  if (hovering_id == -1 || hovering_y <= 6) return;
  Context& ui = context();
  const model::DropResult result = model::drop_rows(ui.runtime(), *history_, drag_row_, hovering_id,
                                                    model::placement_of(hovering_statement));
  if (result == model::DropResult::BlockRefused) ui.alert(ui.text("ButtonEdit", "cantMove"));
  if (result == model::DropResult::BlockMoved) ui.alert(ui.text("ButtonEdit", "blockMove"));
  hovering_id = -1;
  hovering_y = 0;
  recount();
}

void ObjEditCommands::open_add_menu(std::ptrdiff_t place) {
  rt::Runtime& runtime = context().runtime();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(extension_commands_)) extension_commands_ = lists.create();
  const rt::Handle category = lists.create();
  model::number_extension_commands(runtime, services_.sources.tuvimpanel_connection, extension_commands_, category);
  menus::MenuList menu = add_command_menu(*services_.core, services_.dev_mode ? 1 : 0, extension_layer(runtime, category));
  lists.destroy(category);
  menu_place_ = place;
  asks_.open(context(), *this, kAddMenuField, std::move(menu));
}

void ObjEditCommands::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index != 15) return;
  Context& ui = context();
  const std::optional<DropDownAnswer> answer = asks_.take(ui);
  if (!answer) return;
  if (const std::optional<MenuPick> pick = parameters::parameter_pick(fields_, *answer)) {
    // An extension row's switch numbers the offered commands afresh.
    if (!ui.runtime().lists().exists(extension_commands_)) extension_commands_ = ui.runtime().lists().create();
    const MenuOutcome outcome = apply_menu_pick(ui.runtime(), *history_, services_.sources, extension_commands_,
                                                services_.twitch_connection, *pick);
    if (!outcome.toast.empty()) ui.alert(ui.text("ButtonEdit", outcome.toast));
    recount();
    return;
  }
  if (answer->field != kAddMenuField) return;
  const double* code = std::get_if<double>(&answer->code);
  if (!code) return;
  MenuPick pick;
  pick.show_menu_expect = 0;
  pick.modify_command = menu_place_;
  pick.option = *code;
  pick.text = answer->text;
  const MenuOutcome outcome = apply_menu_pick(ui.runtime(), *history_, services_.sources, extension_commands_,
                                              services_.twitch_connection, pick);
  if (!outcome.toast.empty()) ui.alert(ui.text("ButtonEdit", outcome.toast));
  recount();
}

}  // namespace ui::command_editor

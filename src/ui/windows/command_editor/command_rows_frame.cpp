// The frame every row shares (its height, culling, the insertion zone at its
// top and the dispatch to its family), the row box with the controls every
// row has, and the frame of a block under its block command's row.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "model/catalogue/command_keys.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_list_edits.h"
#include "model/command_lists/command_moves.h"
#include "model/decks/button_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/menu_list.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/drop_down.h"
#include "ui/widgets/placed_fields.h"
#include "ui/widgets/rows_view.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/command_rows.h"
#include "ui/windows/command_editor/row_actions.h"
#include "ui/windows/deck_editor/working_copy.h"

namespace ui::command_editor {

namespace {

namespace ck = model::command_keys;

// The image after kBoxIconShown is the one drawn for a hidden block, so these two must stay
// neighbours in the icon sprite.
constexpr double kBoxIconDrag = 5, kBoxIconUp = 6, kBoxIconDown = 7, kBoxIconAdd = 9, kBoxIconShown = 10, kBoxIconCopy = 12,
                 kBoxIconPaste = 13, kBoxIconDelete = 14;
constexpr Colour kProgress = Colour::bgr(0x60DDDD);
constexpr Colour kShadeTop = Colour::bgr(0x303030), kShadeBottom = Colour::bgr(0x161616);
// A block that is both disabled and hidden gets the disabled strip.
constexpr Colour kDisabledStrip = Colour::bgr(0x2266EE), kHiddenStrip = Colour::bgr(0xEE6622);
// Where a block's rows begin below its header and how far in.
constexpr double kBlockIndent = 18, kBlockBarTop = 50;
// The read-only name field, from the row's corner.
constexpr PlacedField kNameField{.x = 18, .y = 24, .width = kNameFieldWidth, .height = 22, .forbidden_chars = ""};

bool flag(const rt::MapStore& maps, rt::Handle record, const char* key) { return maps.find(record, key).truthy(); }

}  // namespace

// For a type colour of 0x808080 on row 3, selected and disabled, the sum goes 0x8B8B8B, 0x6B6B6B,
// 0x6B6B8B. The last step raises the lowest byte, which is red in BGR. A byte that overflows
// carries into the next one, and a colour that is not finite counts as 0.
Colour row_colour(double type_colour, std::size_t index, bool selected, bool disabled) {
  double c = std::isfinite(type_colour) ? std::trunc(type_colour) : 0;
  if (index % 2 == 1) c += 0x0B0B0B;
  if (selected) c -= 0x202020;
  if (disabled) c += 0x20;
  // The fmod brings huge values into the range of the integer cast, which would otherwise be
  // undefined. The mask then wraps negative sums: a selected row of colour 0 becomes 0xDFDFE0.
  return Colour::bgr(static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(c, 4294967296.0)) & 0xFFFFFF));
}

// Tries the possible cuts from the longest to the shortest and returns the first fitting one that
// ends a word. If "Play sound file" has room up to "Play sound f", that cut is only remembered,
// and the next one down gives "Play sound" with the ellipsis. The width is measured in the
// display's current font, so the caller must set the font first.
std::string fit_name(rt::Display& display, const std::string& name, double width) {
  if (display.string_width(name) <= width) return name;
  static constexpr const char* kEllipsis = "\u2026";
  // Cut only between characters, never inside one's UTF-8 bytes.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < name.size(); ++i)
    if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) cuts.push_back(i);
  // The bare ellipsis also means that no cut has fitted yet, and it is the result when none does.
  std::string letters = kEllipsis;
  for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
    std::string shown = name.substr(0, *cut);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (shown.empty() || display.string_width(shown + kEllipsis) > width) continue;
    // The cuts run from long to short, so the first one that fits is the longest, and later ones
    // must not replace it.
    if (letters == kEllipsis) letters = shown + kEllipsis;
    // The longest prefix that ends a word.
    if (name[*cut] == ' ' || name[*cut - 1] == ' ') return shown + kEllipsis;
  }
  return letters;
}

// Every pass is set up as a ghost first. Only this constructor, which has a walk to ask for the
// pointer's band, turns the input on.
RowPass::RowPass(ObjEditCommands& editor, RowRequest& request, const RowWalk& walk) : RowPass(editor, request) {
  ghost_ = false;
  band_ = walk.pointer_in_band();
}

// Members are initialised in the order the class declares them, and several need an earlier one:
// the runtime and display come from `ui_`, and the size from `lists_` and `list_`. The size and
// the time are read once, so the whole pass works with one list length and one clock value.
RowPass::RowPass(ObjEditCommands& editor, RowRequest& request)
    : editor_(editor),
      ui_(editor.context()),
      runtime_(ui_.runtime()),
      d_(ui_.display()),
      maps_(runtime_.maps()),
      lists_(runtime_.lists()),
      request_(request),
      list_(editor.commands()),
      size_(lists_.size(list_)),
      now_(editor.instances().current_time()),
      ghost_(true),
      band_(false),
      protected_(false) {
  // Without a target the pass counts as unprotected. Otherwise both must hold: the deck was opened
  // encrypted and the button carries the protected mark.
  if (const deck_editor::ButtonTarget* target = editor.target()) {
    const rt::Handle button = target->read(editor.edited().button);
    protected_ = target->copy().opened_encrypted() && button != rt::kNoHandle &&
                 maps_.find(button, model::button_keys::protected_button).real() == 1;
  }
  request_.copy_protected = protected_;
}

// The pass owns the map of fitted names, which is one reason it cannot be copied: two passes would
// destroy the same map.
RowPass::~RowPass() {
  if (maps_.exists(name_map_)) maps_.destroy(name_map_);
}

Caller RowPass::caller() const { return Caller{editor_.id(), editor_.allow_click && band_ && !ghost_}; }

bool RowPass::pointer_in_band() const { return band_ && !ghost_; }

void RowPass::set_font(int font) const {
  if (const Assets* assets = ui_.assets()) d_.set_font(assets->font(static_cast<FontId>(font)));
}

void RowPass::alert(const char* section, const char* key) const { ui_.alert(ui_.text(section, key)); }

bool RowPass::note_protected(int type) const {
  // The range test relies on the three note types having consecutive ids, 4 to 6.
  return protected_ && type >= row_types::kWarningImportant && type <= row_types::kInformation;
}

double RowPass::draw_command(std::size_t index, double x, double y, double width, bool selected_only) {
  // Nested rows lose 18 pixels a level until this minimum holds them: a block 510 wide would give
  // its rows 492, and they are drawn at 500.
  width = std::max(width, kRowMinWidth);
  const rt::Handle record = model::command_at(lists_, list_, static_cast<std::ptrdiff_t>(index));
  if (record == rt::kNoHandle) return 0;
  // `count` stays on this row, so the rows inside an unselected block are not skipped and can
  // still be drawn for themselves.
  if (selected_only && !flag(maps_, record, ck::sel)) return 0;
  const rt::Handle catalogue = editor_.services_.sources.command_list;
  const rt::Value command = maps_.find(record, ck::cmd);
  // A row out of sight costs its height alone. A block row goes on whatever
  // its place: its nested rows may show. (An extension row takes the path
  // below, whose height stands when even the catalogue's stand-in is missing.)
  const bool block = model::is_statement(command);
  std::optional<double> height_known;
  if (!block && model::command_type_number(command) != row_types::kSendToExtension) {
    height_known = editor_.row_height_at(index, record);
    // The height is returned even though nothing is drawn, because the caller places the next row
    // by it. The upper limit lies 80 below the editor's top.
    if (y + *height_known < editor_.y + 80 || y > ui_.window_height) return *height_known;
  }
  Row row;
  row.index = index;
  row.x = x;
  row.width = width;
  row.selected_only = selected_only;
  row.record = record;
  row.key = editor_.row_key(record);
  row.type = model::command_type_number(command);
  if (row.type < 0 || !lists_.exists(catalogue) || static_cast<std::size_t>(row.type) >= lists_.size(catalogue) ||
      !lists_.is_map(catalogue, static_cast<std::size_t>(row.type)))
    row.type = row_types::kUnknownCommand;
  if (lists_.exists(catalogue) && static_cast<std::size_t>(row.type) < lists_.size(catalogue) &&
      lists_.is_map(catalogue, static_cast<std::size_t>(row.type)))
    row.entry = lists_.get(catalogue, static_cast<std::size_t>(row.type)).handle();
  // Without even the catalogue's stand-in for unknown types there is nothing to draw.
  if (row.entry == rt::kNoHandle) return model::row_height(runtime_, catalogue, record);
  row.offset = kContentOffset + (maps_.find(row.entry, "allow_obs_id").truthy() ? kObsChoiceOffset : 0);
  // An extension row's announced height counts before culling, so the list
  // never jumps while it scrolls.
  row.height = height_known ? *height_known : editor_.row_height_at(index, record);
  if (!block && (y + row.height < editor_.y + 80 || y > ui_.window_height)) return row.height;

  double gap = 0;
  // Has to run before `row.y` is set. An open gap pushes `y` down, and the row's drawing and hit
  // tests must use the moved place.
  row_zone(row, y, gap);
  row.y = y;
  double height = row.height;
  // Families that return a height replace the row's own, since their block or content may add to
  // it. For Break, Exit, chat messages and ordinary rows the height worked out above stands.
  switch (row.type) {
    case row_types::kWarningImportant:
    case row_types::kInstruction:
    case row_types::kInformation: height = note_row(row); break;
    case row_types::kIf:
      condition_row(row);
      height = if_bodies(row, height);
      break;
    case row_types::kReEnable:
    case row_types::kRepeat:
    case row_types::kSwitch: height = header_row(row); break;
    case row_types::kCase: height = case_row(row); break;
    case row_types::kBreak:
    case row_types::kExit: condition_row(row); break;
    case row_types::kSendToExtension: height = extension_row(row); break;
    case row_types::kSendChatMessage: chat_row(row); break;
    default: ordinary_row(row); break;
  }
  // How long until the gap opens, over the row's content.
  if (editor_.hovering_id == static_cast<std::ptrdiff_t>(index) && editor_.hovering_statement == 0 &&
      now_ < editor_.hovering_time + kRowHoverMs) {
    // After 350 ms the bar is about 6 pixels high with an alpha of about 0.21. The gap is still
    // closed during this wait, so `y` is the row's unmoved top.
    const std::int64_t t = now_ - editor_.hovering_time;
    progress_bar(x + row.offset, y + 11, x + width, t, 0.1 + static_cast<double>(t) / 3200, 1.0 / 58);
  }
  // The gap counts as part of the row's height, which is what moves the rows below it down.
  return height + gap;
}

// The zone at the row's top: resting there opens a gap above the row with
// a paste and an add icon that insert before it; while rows are dragged it
// opens at once and reaches further down.
void RowPass::row_zone(const Row& row, double& y, double& gap) {
  // A ghost must not touch the editor's hovering state, which belongs to the rows beneath it.
  if (ghost_) return;
  const bool dragging = editor_.dragging_rows();
  const double hy = editor_.hovering_y;
  const double left = row.x + (dragging ? 25 : row.offset);
  // The zone grows with the gap as it stood last frame, so the pointer does not fall out while the
  // row slides away. Closed, it reaches from y to y + 16; fully open at 22, from y - 10 to y + 26.
  // Dragging adds 25 below.
  const HitBox zone{{left, row.x + row.width, Edge::Exclusive, Edge::Exclusive},
                    {y - std::clamp(hy / 2, 0.0, 10.0), y + 4 + std::clamp(hy, 12.0, kGapHeight) + (dragging ? 25 : 0),
                     Edge::Inclusive, Edge::Exclusive}};
  const auto index = static_cast<std::ptrdiff_t>(row.index);
  // While rows are dragged, the row the drag began on opens no gap above itself.
  if (!hovers(ui_, caller(), zone) || (dragging && editor_.drag_row_ == index)) return;
  hovering_set = true;
  // The row's index and statement 0 together name this zone; statements 1 and 2 are the ends of
  // block parts. On arrival only the wait is started. A drag backdates it by the full 700 ms, so
  // the gap begins to open as soon as the clock moves on.
  if (editor_.hovering_id != index || editor_.hovering_statement != 0) {
    editor_.hovering_id = index;
    editor_.hovering_time = now_ - (dragging ? kRowHoverMs : 0);
    editor_.hovering_y = 0;
    editor_.hovering_statement = 0;
    return;
  }
  if (now_ <= editor_.hovering_time + kRowHoverMs) return;
  d_.set_colour(palette::kPanel.runtime());
  d_.draw_rectangle(row.x, y, row.x + row.width, y + editor_.hovering_y, false);
  const double half = std::floor(std::trunc(row.width) / 2);
  if (draw_icon(ui_, caller(), row.x + half - 30, y, kBoxIconPaste, kWhite, "")) {
    request_.click_action = static_cast<int>(RowAction::PasteIntoGap);
    request_.hovering_id = index;
  }
  if (draw_icon(ui_, caller(), row.x + half + 8, y, kBoxIconAdd, kWhite, "")) editor_.open_add_menu(model::CommandMenu::AtPosition, index);
  // Worked out from the clock and not added up frame by frame, so the speed does not depend on the
  // frame rate. The gap grows one pixel per 10 ms: 10 pixels after 100 ms, the full 22 after 220.
  // The panel above was painted with the height of the frame before.
  editor_.hovering_y = round_half_even(
      std::clamp(static_cast<double>(now_ - editor_.hovering_time - kRowHoverMs) / 10, 0.0, kGapHeight));
  gap = editor_.hovering_y;
  y += gap;
}

// The bar grows upwards from `bottom`: at 1/17 pixel per ms it is 10 high after 170 ms. Blend mode
// and alpha are put back at the end, because the drawing that follows expects normal ones.
void RowPass::progress_bar(double left, double bottom, double right, std::int64_t t, double alpha,
                           double height_per_ms) {
  d_.set_alpha(alpha);
  d_.set_blend_mode(rt::BlendMode::Additive);
  d_.set_colour(kProgress.runtime());
  d_.draw_rectangle(left, bottom - static_cast<double>(t) * height_per_ms, right, bottom, false);
  d_.set_blend_mode(rt::BlendMode::Normal);
  d_.set_alpha(1);
}

// Draws the box and the controls the rows share, and applies or requests what they do.
// `type_entry` is passed separately because an extension row takes its colour and name from the
// entry announced for it, not from the catalogue's.
void RowPass::draw_para_box(const Row& row, double h, rt::Handle type_entry) {
  const double x = row.x, y = row.y, w = row.width, ex = editor_.x;
  const rt::Handle record = row.record;
  const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(row.index);
  const Colour c = row_colour(maps_.find(type_entry, "color").real(), row.index, flag(maps_, record, ck::sel),
                              flag(maps_, record, ck::dis));
  d_.set_colour(c.runtime());
  // The number stands at the editor's left and not at the row's, so the numbers of nested rows
  // line up in one column.
  d_.draw_rectangle(ex + 10, y + 1, ex + 38, y + h - 2, false);
  set_font(static_cast<int>(FontId::label));
  const std::string number = std::to_string(row.index);
  d_.set_colour(kBlack.runtime());
  d_.draw_text(ex + 13, y + 11, number);
  d_.set_colour(palette::kLightText.runtime());
  d_.draw_text(ex + 12, y + 10, number);
  d_.set_colour(c.runtime());
  d_.draw_rectangle(x, y, x + w, y + h, false);
  d_.set_colour(kBlack.runtime());
  d_.draw_rectangle(x, y, x + w, y + h, true);
  // The shading darkens what lies beneath; its alpha takes no part.
  d_.set_blend_mode(rt::BlendMode::Subtractive);
  d_.set_alpha(0);
  d_.draw_rectangle_colour(x, y, x + w, y + 10, kShadeTop.runtime(), kShadeTop.runtime(), kShadeBottom.runtime(),
                           kShadeBottom.runtime(), false);
  d_.set_alpha(1);
  d_.set_blend_mode(rt::BlendMode::Normal);

  const bool selected = flag(maps_, record, ck::sel);
  // The checkbox returns the state after any click, so a difference from the stored flag means it
  // was clicked. The disable box below works the same way.
  if (draw_checkbox(ui_, caller(), x + 3, y + 30, selected ? 1 : 0, "") != selected) {
    // A block command takes its whole block with it.
    model::set_row_selected(runtime_, editor_.history(), index, !selected);
    editor_.recount();
  }
  if (row.type != row_types::kCase) {
    const bool disabled = flag(maps_, record, ck::dis);
    if (draw_checkbox(ui_, caller(), x + w - kDisableBoxInset, y + 23, disabled ? 1 : 0, "") != disabled) {
      // Only this record is marked. For a block command, block_part reads the mark and shows the
      // strip in place of the rows.
      maps_.set(record, ck::dis, disabled ? 0 : 1);
      editor_.mark_changed();
      editor_.recount();
    }
  }
  set_font(static_cast<int>(FontId::label));
  name_box(row, kNameBox, maps_.find(type_entry, "name"));
  // The name opens the add-command menu; the type picked replaces the row's.
  const DropDownZone name_zone{HitBox::open(x + 18, y + 24, x + 148, y + 46), x + 18, y + 24, x + 148, y + 46, kWhite};
  if (drop_down_zone(ui_, caller(), name_zone)) editor_.open_add_menu(model::CommandMenu::ChangeType, index);
  // The icon is the first operand so that it is still drawn while a drag is running. The two
  // distances keep the grip: they say where within the row the pointer took hold.
  if (draw_icon(ui_, caller(), x + 1, y + 1, kBoxIconDrag, kWhite, "") && !editor_.dragging_rows()) {
    editor_.drag_x = ui_.m_x - x;
    editor_.drag_y = ui_.m_y - y;
    editor_.drag_row_ = index;
  }
  if (draw_icon(ui_, caller(), x + 29, y + 1, kBoxIconCopy, kWhite, "")) {
    request_.modify_command = index;
    request_.click_action = static_cast<int>(RowAction::CopyBlock);
  }
  if (draw_icon(ui_, caller(), x + 52, y + 1, kBoxIconPaste, kWhite, "")) {
    request_.modify_command = index;
    request_.click_action = static_cast<int>(RowAction::PasteBefore);
  }
  if (draw_icon(ui_, caller(), x + 79, y + 1, kBoxIconDelete, kWhite, "")) {
    if (note_protected(row.type)) {
      alert("DeckEditor", "deckProtected");
    } else {
      request_.modify_command = index;
      request_.click_action = static_cast<int>(RowAction::Delete);
    }
  }
  // Block commands get the show or hide icon in the place where other rows have the step up arrow,
  // and the return below leaves them without either arrow.
  if (model::is_statement(maps_.find(record, ck::cmd))) {
    const bool shown = flag(maps_, record, ck::vis);
    if (draw_icon(ui_, caller(), x + 106, y + 1, shown ? kBoxIconShown : kBoxIconShown + 1, kWhite, "")) {
      if (note_protected(row.type)) {
        alert("DeckEditor", "deckProtected");
        return;
      }
      // The block is drawn after this box and reads the flag again, so it opens or closes in the
      // same frame.
      maps_.set(record, ck::vis, shown ? 0 : 1);
      editor_.mark_changed();
    }
    return;
  }
  const struct {
    double icon, x;
    RowAction action;
  } moves[] = {{kBoxIconUp, 106, RowAction::StepUp}, {kBoxIconDown, 129, RowAction::StepDown}};
  for (const auto& move : moves) {
    // Moving on to the next entry, instead of leaving the loop, keeps both arrows drawn.
    if (!draw_icon(ui_, caller(), x + move.x, y + 1, move.icon, kWhite, "")) continue;
    // The row's place is noted now, because the step itself is carried out only after all rows are
    // drawn.
    editor_.moving_x = x;
    editor_.moving_y = y;
    request_.modify_command = index;
    request_.click_action = static_cast<int>(move.action);
  }
}

bool RowPass::on_screen(double top, double height) const {
  return top < ui_.window_height && top + height > 0.5;
}

void RowPass::top_piece(double x, double y) {
  const Assets* assets = ui_.assets();
  if (!assets) return;
  const rt::Handle corner = assets->sprite(SpriteId::block_corner);
  d_.set_blend_mode(rt::BlendMode::Subtractive);
  d_.draw_sprite(corner, 0, x - 1, y);
  d_.set_blend_mode(rt::BlendMode::Normal);
  d_.draw_sprite(corner, 2, x - 1, y);
}

// Covers the rows after `count` and leaves `count` on the last of them, whether they are drawn or
// hidden. `h` is the height below the header's top so far, and the result adds the rows or the
// strip, and an open gap.
double RowPass::block_part(const Row& row, double h, const BlockPart& part) {
  const double x = row.x, y = row.y, w = row.width;
  const rt::Handle record = row.record;
  const std::size_t start = count;
  // A size past the list's end stops at its last row.
  const std::size_t end = std::min(start + part.size, size_ - 1);
  const bool disabled = flag(maps_, record, ck::dis);
  if (!flag(maps_, record, ck::vis) || disabled) {
    // Without this the rows of the hidden part would be drawn again as rows of the outer list. The
    // size takes in nested rows as well, so one jump passes them all.
    count = end;
    if (!part.strip_only_on_screen || on_screen(y + h, 16)) {
      d_.set_colour((disabled ? kDisabledStrip : kHiddenStrip).runtime());
      d_.draw_rectangle(x + 19, y + h + 2, x + w, y + h + 16, false);
      set_font(static_cast<int>(FontId::label));
      paint::drop_shadow_text(ui_, x + 24, y + h + 2,
                              ui_.text("CommandsWindow", disabled ? part.disabled_key : "commandsHidden",
                                       static_cast<double>(part.size)),
                              palette::kBrightText);
      set_font(static_cast<int>(FontId::normal));
    }
    return h + 16;
  }
  // A nested block moves `count` itself. With the header at row 2 and a size of 4, a block at row
  // 3 that covers rows 4 and 5 leaves `count` on 5, and the loop goes on with row 6.
  while (count < end) {
    ++count;
    h += draw_command(count, x + kBlockIndent, y + h, w - kBlockIndent, row.selected_only);
  }
  // The zone at the part's end: resting on its bar opens a gap there.
  const auto index = static_cast<std::ptrdiff_t>(row.index);
  const bool zone_hears = !ghost_ && pointer_in_band() && (!part.zone_needs_hearing || editor_.allow_click);
  // The zone is placed before the gap is added to `h`, so it stays still under the pointer while
  // the gap opens beneath it.
  if (zone_hears && pointer_over(ui_, HitBox::open(x + 15, y + h + 1, x + w, y + h + 18))) {
    hovering_set = true;
    if (editor_.hovering_id != index || editor_.hovering_statement != part.statement) {
      editor_.hovering_statement = part.statement;
      editor_.hovering_id = index;
      // A drag backdates the wait by its full 300 ms, so the gap starts opening at once.
      editor_.hovering_time = now_ - (editor_.dragging_rows() ? kBlockHoverMs : 0);
      editor_.hovering_y = 0;
    } else if (now_ > editor_.hovering_time + kBlockHoverMs) {
      d_.set_colour(palette::kPanel.runtime());
      d_.draw_rectangle(x + 15, y + h + 2, x + w, y + h + 2 + editor_.hovering_y, false);
      const double half = std::floor(std::trunc(w) / 2);
      if (draw_icon(ui_, caller(), x + half - 30, y + h + 2, kBoxIconPaste, kWhite, "")) {
        request_.modify_command = index;
        // Tells the paste which part it belongs to: 1 for the block or then part, 2 for the else
        // part.
        request_.modify_box = part.statement;
        request_.click_action = static_cast<int>(RowAction::PasteIntoBlock);
      }
      if (draw_icon(ui_, caller(), x + half + 8, y + h + 2, kBoxIconAdd, kWhite, ""))
        editor_.open_add_menu(part.statement == 2 ? model::CommandMenu::EndOfElse : model::CommandMenu::EndOfBlock, index);
      editor_.hovering_y = round_half_even(
          std::clamp(static_cast<double>(now_ - editor_.hovering_time - kBlockHoverMs) / 10, 0.0, kGapHeight));
      // Pushes the bar below this part, and all that follows it, down by the gap.
      h += editor_.hovering_y;
    }
  }
  return h;
}

// Draws the rows first, since the foot and the left bar need their final height. A header 72 high
// over a collapsed block gives 72 + 16 + 18 = 106.
double RowPass::statement_block(const Row& row, double height) {
  const double x = row.x, y = row.y, w = row.width;
  const model::BlockParts parts = model::block_parts(maps_, row.record);
  const bool shown = flag(maps_, row.record, ck::vis) && !flag(maps_, row.record, ck::dis);
  double h = block_part(row, height, {.size = parts.first});
  const Colour c = row_colour(maps_.find(row.entry, "color").real(), row.index, flag(maps_, row.record, ck::sel),
                              flag(maps_, row.record, ck::dis));
  d_.set_colour(c.runtime());
  d_.draw_rectangle(x + 15, y + h + 2, x + w, y + h + 16, false);
  const auto index = static_cast<std::ptrdiff_t>(row.index);
  // A collapsed block has no insertion zone, so a wait left over from before it closed must not
  // show a bar.
  if (shown && editor_.hovering_id == index && editor_.hovering_statement == 1 &&
      now_ < editor_.hovering_time + kBlockHoverMs) {
    const std::int64_t t = now_ - editor_.hovering_time;
    progress_bar(x + 15, y + h + 16, x + w, t, static_cast<double>(t) / 1200, 1.0 / 17);
  }
  top_piece(x, y);
  d_.set_colour(c.runtime());
  d_.draw_rectangle(x, y + kBlockBarTop, x + 16, y + h + 1, false);
  if (const Assets* assets = ui_.assets())
    d_.draw_sprite_ext(assets->sprite(SpriteId::block_corner), 1, x - 1, y + h + 2, 1, 1, 0, c.runtime(), 1);
  d_.set_colour(kBlack.runtime());
  d_.draw_line(x - 1, y + kBlockBarTop, x - 1, y + h + 1);
  return h + 18;
}

void RowPass::record_box(rt::Handle map, const std::string& key, int id, double x, double y, const PlacedField& field,
                         const FieldLook& look) {
  text_box::BoxLayout layout = placed_box(field, id, x, y, look);
  layout.editable = layout.editable && !ghost_;
  // The boxes are shared by all fields, and a menu opened by an earlier row may have ended the
  // hearing, so this is set anew for each box.
  editor_.fields_.boxes.allow_click = hearing();
  const rt::Value before = maps_.find(map, key);
  // A stored number is edited as a number; everything else, a missing value included, as text.
  const text_box::MapForm form = before.is_number() ? text_box::MapForm::Number : text_box::MapForm::Text;
  text_box::scr_text_box_from_map(ui_, editor_.fields_.boxes, map, key, layout, form);
  if (layout.editable && !(maps_.find(map, key) == before)) editor_.mark_changed();
}

// All name fields share one map, filled anew just before each box is drawn. The box numbers keep
// them apart: a row with key 12 has 1201 for its name, 1202 for an extension command's name and
// 1299 for the delay. The font must be set before the call, because the name is fitted in it.
void RowPass::name_box(const Row& row, int id, const rt::Value& name) {
  if (!maps_.exists(name_map_)) name_map_ = maps_.create();
  // As a box over the value would show it: a missing one empty.
  const std::string text = name.is_string() ? name.string() : name.is_number() ? name.to_text() : "";
  maps_.set(name_map_, "name", fit_name(d_, text, kNameTextWidth));
  record_box(name_map_, "name", row.key * 100 + id, row.x, row.y, kNameField, {.style = 2, .editable = false});
}

void RowPass::open_menu(model::CommandMenu menu, std::size_t index, double box, menus::MenuList list) {
  // The menu is answered later, so the editor has to remember which menu it was and for which row
  // and box. There is one such set of values, and each menu opened here overwrites it.
  editor_.show_menu_expect = menu;
  editor_.modify_command = static_cast<std::ptrdiff_t>(index);
  editor_.modify_box = box;
  editor_.asks_.open(ui_, editor_, static_cast<std::int64_t>(menu), std::move(list));
}

}  // namespace ui::command_editor

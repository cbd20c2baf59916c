// The rows of block commands: notes with their three colour squares, the
// headers of Re-enable, Repeat, Switch and Case, and the then and else
// parts of an If under its condition row.
#include <algorithm>
#include <cmath>

#include "model/catalogue/command_keys.h"
#include "model/command_lists/command_blocks.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/command_rows.h"
#include "ui/windows/command_editor/row_actions.h"

namespace ui::command_editor {

namespace {

namespace ck = model::command_keys;

constexpr Colour kSquareOutline = Colour::bgr(0x000009);
constexpr double kIconAddValue = 9, kIconRemoveValue = 14;
// The width the header's fields share: the row less the box's controls and the delay column.
constexpr double kHeaderReserve = 139;
constexpr double kHeaderFieldHeight = 45;
// A stored count of values is not trusted to bound the frame's work.
constexpr double kMostCaseValuesDrawn = 1000;

// The three squares that turn a note into another note type.
struct NoteSquare {
  Colour fill;
  // Offsets from the row's top. The fill, the outline and the press test of a square all read
  // them, so a change here moves all three together.
  double top, bottom;
  int type;
};
// Each square is 21 high and the next starts one pixel below it (5 to 26, 27 to 48, 49 to 70). The
// press test goes by these edges, so the ranges must not overlap.
constexpr NoteSquare kNoteSquares[] = {
    {Colour::bgr(0x0000FF), 5, 26, row_types::kWarningImportant},
    {Colour::bgr(0x008000), 27, 48, row_types::kInstruction},
    {Colour::bgr(0xFF0000), 49, 70, row_types::kInformation},
};

}  // namespace

// Draws the note and then its block, and returns the height of both. The text field starts 30 past
// the content offset, which leaves room for the squares at 4 to 27, and ends where the "Off" label
// begins. With a width of 500 and an offset of 154 it is 298 wide and runs from x + 184 to x +
// 482.
double RowPass::note_row(const Row& row) {
  const double x = row.x, y = row.y, w = row.width, o = row.offset;
  draw_para_box(row, row.height, row.entry);
  d_.set_colour(palette::kBrightText.runtime());
  set_font(static_cast<int>(FontId::label));
  paint::drop_shadow_text(ui_, x + w - 18, y + 4, ui_.text("CommandsWindow", "off"), palette::kBrightText);
  set_font(static_cast<int>(FontId::normal));
  draw_field(row, 0, x + o + 30, y, w - o - 48, row.height, row.entry);
  for (const NoteSquare& square : kNoteSquares) {
    d_.set_colour(square.fill.runtime());
    d_.draw_rectangle(x + o + 4, y + square.top, x + o + 27, y + square.bottom, false);
  }
  d_.set_colour(kSquareOutline.runtime());
  for (const NoteSquare& square : kNoteSquares)
    d_.draw_rectangle(x + o + 4, y + square.top, x + o + 27, y + square.bottom, true);
  // The comment, the block and "xpan" stay: only the type changes, shown
  // from the next frame on.
  if (left_pressed(ui_)) {
    for (const NoteSquare& square : kNoteSquares) {
      if (!hovers(ui_, caller(), HitBox::open(x + o + 4, y + square.top, x + o + 27, y + square.bottom))) continue;
      // The old type has to be compared before the set below overwrites it. Pressing the square of
      // the type the note already has therefore does not mark the list changed.
      if (maps_.find(row.record, ck::cmd).real() != square.type) editor_.mark_changed();
      maps_.set(row.record, ck::cmd, square.type);
    }
  }
  return statement_block(row, row.height);
}

// Only the header itself is culled. The block under it is walked whether or not the header shows,
// because its rows may be in view and because block_part has to move `count` over them.
double RowPass::header_row(const Row& row) {
  const double x = row.x, y = row.y, w = row.width, o = row.offset;
  // Re-enable shows two fields of a third each, the other headers one field of a half. With a
  // width of 500 and an offset of 154 there are 207 pixels to share, so a field is 69 or 103 wide.
  const double parts = row.type == row_types::kReEnable ? 3 : 2;
  const double field = std::floor(std::trunc(w - o - kHeaderReserve) / parts);
  if (on_screen(y, row.height)) {
    draw_para_box(row, row.height, row.entry);
    d_.set_colour(kBlack.runtime());
    delay_label(row);
    d_.set_colour(palette::kBrightText.runtime());
    draw_field(row, 1, x + o + 30, y, field, kHeaderFieldHeight, row.entry);
    if (row.type == row_types::kReEnable) draw_field(row, 2, x + o + 30 + field, y, field, kHeaderFieldHeight, row.entry);
    set_font(static_cast<int>(FontId::normal));
    delay_box(row);
  }
  return statement_block(row, row.height);
}

double RowPass::case_row(const Row& row) {
  const double x = row.x, y = row.y, w = row.width, o = row.offset;
  const double field = w - o - kHeaderReserve;
  // The fraction is dropped before the cap, so 2.7 draws two values. A count that is zero,
  // negative or not a number fails the loop's test at once and draws none.
  const double values = std::min(std::trunc(maps_.find(row.record, "v2").real()), kMostCaseValuesDrawn);
  const auto index = static_cast<std::ptrdiff_t>(row.index);
  if (on_screen(y, row.height)) {
    draw_para_box(row, row.height, row.entry);
    d_.set_colour(kBlack.runtime());
    paint::drop_shadow_text(ui_, x + o + 35, y + 7, ui_.text("CommandsWindow", "insertsNotAllowed"),
                            palette::kBrightText);
    d_.set_colour(palette::kBrightText.runtime());
    set_font(static_cast<int>(FontId::normal));
    // Values past the catalogue's twenty have no field, only their icon.
    for (int i = 0; i < values; ++i) {
      d_.set_colour(kBlack.runtime());
      set_font(static_cast<int>(FontId::normal));
      // The area of each value keeps the row's top and grows by 25, so values 0, 1 and 2 get
      // heights of 47, 72 and 97. The remove icons step down by the same 25, and the two steps
      // must stay equal.
      draw_field(row, 2 + i, x + o + 30, y, field * 0.5, 47 + 25.0 * i, row.entry);
      // The first value has no remove icon, so these icons cannot take away the last value of a
      // Case.
      if (i >= 1 && draw_icon(ui_, caller(), x + o + 34 + field * 0.5, y + 24 + 25.0 * i, kIconRemoveValue, kWhite, "")) {
        request_.click_action = static_cast<int>(RowAction::RemoveEntry);
        request_.modify_command = index;
        request_.modify_box = i;
      }
    }
  }
  if (draw_icon(ui_, caller(), x + 152, y + 22, kIconAddValue, kWhite, "")) {
    request_.click_action = static_cast<int>(RowAction::AddCaseValue);
    request_.modify_command = index;
  }
  return statement_block(row, row.height);
}

// Takes the height of the condition row as `h` and returns the height of the whole If. It builds
// its own frame instead of using statement_block, because there are two parts with a bar between
// them and the left bar's start depends on the number of conditions.
double RowPass::if_bodies(const Row& row, double h) {
  const double x = row.x, y = row.y, w = row.width;
  const model::BlockParts parts = model::block_parts(maps_, row.record);
  const Colour c = row_colour(maps_.find(row.entry, "color").real(), row.index, maps_.find(row.record, ck::sel).truthy(),
                              maps_.find(row.record, ck::dis).truthy());
  const auto index = static_cast<std::ptrdiff_t>(row.index);
  // True while the pointer's rest on the given zone of this If is still shorter than
  // kBlockHoverMs. Zone 1 ends the then part and zone 2 the else part.
  const auto waiting = [&](int statement) {
    return editor_.hovering_id == index && editor_.hovering_statement == statement &&
           now_ < editor_.hovering_time + kBlockHoverMs;
  };
  // The then part must come first, since each part starts from where `count` stands. For an If at
  // row 4 with parts of 2 and 1, this call covers rows 5 and 6, the second covers row 7, and
  // `count` ends on 7.
  h = block_part(row, h, {.size = parts.first, .statement = 1, .disabled_key = "commandsDisabled",
                          .zone_needs_hearing = true});
  // The bar between the parts, named "Else".
  if (on_screen(y + h, 16)) {
    d_.set_colour(c.runtime());
    d_.draw_rectangle(x + 15, y + h + 2, x + w, y + h + 16, false);
    if (waiting(1)) {
      const std::int64_t t = now_ - editor_.hovering_time;
      progress_bar(x + 15, y + h + 16, x + w, t, static_cast<double>(t) / 1200, 1.0 / 17);
    }
    set_font(static_cast<int>(FontId::label));
    paint::drop_shadow_text(ui_, x + 22, y + h + 2, ui_.text("CommandsWindow", "else"), palette::kBrightText);
    set_font(static_cast<int>(FontId::normal));
  }
  // Added even when the bar was not drawn, so that the height of an If stays the same wherever it
  // is scrolled.
  h += 16;
  h = block_part(row, h, {.size = parts.second, .statement = 2, .disabled_key = "commandsDisabled",
                          .zone_needs_hearing = true, .strip_only_on_screen = true});
  d_.set_colour(c.runtime());
  if (on_screen(y + h, 16)) {
    d_.draw_rectangle(x + 15, y + h + 2, x + w, y + h + 16, false);
    if (waiting(2)) {
      const std::int64_t t = now_ - editor_.hovering_time;
      progress_bar(x + 15, y + h + 16, x + w, t, static_cast<double>(t) / 1200, 1.0 / 17);
    }
    top_piece(x, y);
  }
  // The left bar starts below the conditions.
  const double bar_top = y + 24 + 25 * maps_.find(row.record, "v2").real();
  // With three conditions the bar starts at y + 24 + 75 = y + 99. Each further condition moves it
  // down by one line.
  d_.set_colour(c.runtime());
  d_.draw_rectangle(x, bar_top, x + 16, y + h + 1, false);
  if (const Assets* assets = ui_.assets())
    d_.draw_sprite_ext(assets->sprite(SpriteId::block_corner), 1, x - 1, y + h + 2, 1, 1, 0, c.runtime(), 1);
  d_.set_colour(kBlack.runtime());
  d_.draw_line(x - 1, bar_top, x - 1, y + h + 1);
  // The foot bar ends 16 below `h`, and two more pixels set it apart from the next row.
  // statement_block ends its blocks with the same 18.
  return h + 18;
}

}  // namespace ui::command_editor

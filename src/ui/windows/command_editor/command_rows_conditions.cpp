// The condition rows of If, Break and Exit: one line per condition with its
// connector word, two value boxes and an operator box, brackets around the
// groups joined by "and", and the icons that add and remove conditions.
#include <algorithm>
#include <cmath>
#include <string>

#include "model/catalogue/command_keys.h"
#include "model/command_lists/command_list_edits.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/menu_list.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/command_rows.h"
#include "ui/windows/command_editor/row_actions.h"

namespace ui::command_editor {

namespace {

constexpr double kIconAddCondition = 9, kIconRemoveCondition = 14, kBracket = 19;
constexpr double kLinePitch = 25;

// The connector menu of a condition: its codes are what the row stores.
menus::MenuList connector_menu(const Context& ui) {
  menus::MenuList list;
  list.add(ui.text("CommandsWindow", "and"), 1.0);
  list.add(ui.text("CommandsWindow", "or"), 2.0);
  return list;
}

}  // namespace

void RowPass::condition_row(const Row& row) {
  const double x = row.x, y = row.y, w = row.width, o = row.offset;
  const bool is_if = row.type == row_types::kIf;
  const double u = std::trunc((w - o - 139) / 3);
  const double stored = maps_.find(row.record, "v2").real();
  // The catalogue names twenty conditions; a file cannot ask for more work.
  const int n = std::isfinite(stored) ? static_cast<int>(std::clamp(std::trunc(stored), 0.0, double{model::kMostConditions})) : 0;
  // Parameter numbers of condition i start after the count (and the If's sizes).
  const int first_parameter = is_if ? 3 : 1;
  const Assets* assets = ui_.assets();
  const auto bracket = [&](double top, bool closing) {
    if (!assets) return;
    d_.draw_sprite_ext(assets->sprite(SpriteId::icon), kBracket, x + o, top, 1, closing ? -1 : 1, 0, kWhite.runtime(), 1);
  };
  if (on_screen(y, row.height)) {
    draw_para_box(row, row.height, row.entry);
    delay_label(row);
    paint::drop_shadow_text(ui_, x + o + 35, y + 8, ui_.text("CommandsWindow", "value"), palette::kBrightText);
    paint::drop_shadow_text(ui_, x + o + 33 + round_half_even(1.1 * u), y + 8, ui_.text("CommandsWindow", "compare"),
                            palette::kBrightText);
    paint::drop_shadow_text(ui_, x + o + 45 + round_half_even(1.5 * u), y + 8, ui_.text("CommandsWindow", "value"),
                            palette::kBrightText);
    d_.set_colour(palette::kBrightText.runtime());
    set_font(static_cast<int>(FontId::normal));
    delay_box(row);
    if (is_if && stored > 1) bracket(y + 23, false);
    for (int i = 0; i < n; ++i) {
      const double line = y + kLinePitch * i;
      set_font(static_cast<int>(FontId::label));
      const rt::Value connector = maps_.find(row.record, "v" + std::to_string(3 + i));
      if (!connector.truthy()) {
        paint::drop_shadow_text(ui_, x + o + 20, line + 28, ui_.text("CommandsWindow", "if"), palette::kBrightText);
      } else if (connector.real() == 1) {
        paint::drop_shadow_text(ui_, x + o + 8, line + 28, ui_.text("CommandsWindow", "and"), palette::kBrightText);
      } else {
        // "Or" closes the group above and opens the next.
        bracket(line + 25, true);
        bracket(line + 23, false);
        paint::drop_shadow_text(ui_, x + o + 16, line + 28, ui_.text("CommandsWindow", "or"), palette::kBrightText);
      }
      if (i >= 1 && left_pressed(ui_) && hovers(ui_, caller(), HitBox::open(x + o + 6, line + 28, x + o + 32, line + 47)))
        open_menu(model::CommandMenu::ConditionConnector, row.index, first_parameter + 4 * i, connector_menu(ui_));
      set_font(static_cast<int>(FontId::normal));
      const double area = 50 + kLinePitch * i;
      draw_field(row, first_parameter + 1 + 4 * i, x + o + 30, y, 1.1 * u, area, row.entry);
      draw_field(row, first_parameter + 2 + 4 * i, x + o + 30 + 1.1 * u, y, 0.4 * u, area, row.entry);
      draw_field(row, first_parameter + 3 + 4 * i, x + o + 40 + 1.5 * u, y, 1.1 * u, area, row.entry);
      if (i >= 1 && draw_icon(ui_, caller(), x + o + 42 + 2.6 * u, line + 25, kIconRemoveCondition, kWhite, "")) {
        request_.click_action = static_cast<int>(RowAction::RemoveEntry);
        request_.modify_command = static_cast<std::ptrdiff_t>(row.index);
        request_.modify_box = i;
      }
    }
    if (stored > 1) bracket(y + 25 + kLinePitch * n, true);
  }
  const double add_x = is_if ? x + 136 : x + 152, add_y = is_if ? y + 1 : y + 22;
  if (draw_icon(ui_, caller(), add_x, add_y, kIconAddCondition, kWhite, ""))
    open_menu(model::CommandMenu::AddCondition, row.index, 0, connector_menu(ui_));
}

}  // namespace ui::command_editor

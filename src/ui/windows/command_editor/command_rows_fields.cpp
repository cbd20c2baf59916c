// The rows of parameter fields: ordinary commands with their delay box and
// OBS connection chooser, extension commands as the DRUVO Bridge announced
// them, and chat messages, whose channel field names the default account.
#include <cmath>
#include <string>

#include "core/utils/numbers.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/menu_list.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/placed_fields.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/command_rows.h"
#include "ui/windows/command_editor/parameters/parameter_field.h"

namespace ui::command_editor {

namespace {

namespace ck = model::command_keys;

constexpr double kIconObs = 15, kIconChoose = 20;
// The delay column at the row's right end.
constexpr double kDelayColumn = 109;
// The delay box, from the delay column's top; the OBS connection's, from the row's corner.
constexpr PlacedField kDelayField{.x = 0, .y = 19, .width = 86, .rule = TextRule::Digits, .height = 21};
constexpr PlacedField kObsField{.x = 152, .y = 24, .width = 72, .height = 23, .forbidden_chars = ""};

}  // namespace

double grid_cell_width(double width, double content_offset, double amount) {
  if (!(amount >= 1)) return 0;
  return std::trunc(std::trunc(width - content_offset - kDelayColumn) / std::trunc(amount));
}

void RowPass::delay_label(const Row& row) {
  paint::drop_shadow_text(ui_, row.x + row.width - kDelayColumn, row.y + 3, ui_.text("CommandsWindow", "delay"),
                          palette::kBrightText);
}

void RowPass::delay_box(const Row& row) {
  record_box(row.record, ck::ms, row.key * 100 + kDelayBox, row.x + row.width - kDelayColumn, row.y, kDelayField, {});
}

void RowPass::obs_chooser(const Row& row) {
  const double x = row.x, y = row.y;
  if (const Assets* assets = ui_.assets()) d_.draw_sprite(assets->sprite(SpriteId::icon), kIconObs, x + 163, y + 1);
  d_.set_colour(palette::kBrightText.runtime());
  paint::drop_shadow_text(ui_, x + 189, y + 3, "OBS", palette::kBrightText);
  set_font(static_cast<int>(FontId::normal));
  record_box(row.record, ck::obsid, row.key * 100, x, y, kObsField, {.style = 2});
  if (!draw_icon(ui_, caller(), x + 226, y + 25, kIconChoose, kWhite, "")) return;
  // Every entry has the same code: the pick is applied by its text.
  menus::MenuList list;
  const rt::Handle connections = editor_.services_.sources.obs_connection_data;
  if (lists_.exists(connections))
    for (std::size_t i = 0; i < lists_.size(connections); ++i)
      if (lists_.is_map(connections, i)) list.add(maps_.find(lists_.get(connections, i).handle(), "name").to_text(), 0.0);
  open_menu(model::CommandMenu::ObsConnection, row.index, 0, std::move(list));
}

void RowPass::parameter_grid(const Row& row, rt::Handle source, double height, bool fill_defaults) {
  // The declaration read once per entry: "amount" parameters, each with its weight.
  const auto& declared = editor_.fields_.descriptors.of(maps_, source).parameters;
  const double cell = grid_cell_width(row.width, row.offset, static_cast<double>(declared.size()));
  double running = 0;
  for (std::size_t i = 0; i < declared.size(); ++i) {
    const parameters::ParameterDescriptor& parameter = declared[i];
    // A parameter an extension added after the record was made gets its default.
    if (fill_defaults && parameter.fallback && !parameter.value_key.empty() && !maps_.has(row.record, parameter.value_key))
      maps_.set(row.record, parameter.value_key, *parameter.fallback);
    const double field = std::floor(cell * parameter.width);
    draw_field(row, static_cast<int>(i), row.x + row.offset + running, row.y, field, height, source);
    running += field;
  }
}

void RowPass::ordinary_row(const Row& row) {
  draw_para_box(row, row.height, row.entry);
  d_.set_colour(kBlack.runtime());
  delay_label(row);
  d_.set_colour(palette::kBrightText.runtime());
  if (maps_.find(row.entry, "allow_obs_id").truthy()) obs_chooser(row);
  set_font(static_cast<int>(FontId::normal));
  delay_box(row);
  parameter_grid(row, row.entry, row.height, false);
}

double RowPass::extension_row(const Row& row) {
  const rt::Handle found = extension_entry(runtime_, editor_.services_.sources.tuvimpanel_connection, row.record);
  const rt::Handle source = found != rt::kNoHandle ? found : row.entry;
  // Kept as a number once read, until the Bridge announces its commands again.
  if (found != rt::kNoHandle && maps_.find(found, "color").is_string())
    maps_.set(found, "color", core::scr_hex_to_num(maps_.find(found, "color").to_text()));
  draw_para_box(row, row.height, source);
  d_.set_colour(palette::kBrightText.runtime());
  if (found == rt::kNoHandle)
    paint::drop_shadow_text(ui_, row.x + row.offset + 4, row.y + 14,
                            ui_.text("CommandsWindow", "extensionFail", std::string("DRUVO Bridge")),
                            palette::kBrightText);
  // The command's own name over the row box's.
  name_box(row, kExtensionNameBox, maps_.find(row.record, ck::extcmd));
  d_.set_colour(kBlack.runtime());
  delay_label(row);
  d_.set_colour(palette::kBrightText.runtime());
  set_font(static_cast<int>(FontId::normal));
  delay_box(row);
  if (found != rt::kNoHandle) parameter_grid(row, source, row.height, true);
  return row.height;
}

void RowPass::chat_row(const Row& row) {
  draw_para_box(row, row.height, row.entry);
  d_.set_colour(kBlack.runtime());
  delay_label(row);
  d_.set_colour(palette::kBrightText.runtime());
  set_font(static_cast<int>(FontId::normal));
  delay_box(row);
  // The channel's label names the default account for this row alone.
  channel_label_ = parameter_label(ui_, row.entry, row.record, 1, editor_.services_.global_variable);
  parameter_grid(row, row.entry, row.height, false);
  channel_label_.reset();
}

void RowPass::draw_field(const Row& row, int n, double x, double y, double w, double h, rt::Handle source) {
  parameters::FieldFrame frame{ui_,          caller(),           editor_,           editor_.asks_,
                               editor_.fields_, editor_.history(), editor_.services_, editor_.test_audio};
  parameters::draw_parameter(frame, static_cast<std::ptrdiff_t>(row.index), row.record, n, {x, y, w, h}, source,
                             n == 1 && channel_label_ ? &*channel_label_ : nullptr, row.key);
}

}  // namespace ui::command_editor

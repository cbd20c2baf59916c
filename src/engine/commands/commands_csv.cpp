// CSV tables: make, fill, save, load, test, measure and delete whole tables.
#include <string>
#include <vector>

#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/csv_table.h"
#include "engine/commands/file_guard.h"
#include "engine/expressions/variable_paths.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/grids.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/csv.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// The table gets its first column at once: box b1 names column 0, which holds the row names. A
// name already in use is refused before a grid is made, so a refused command leaves nothing to
// clean up.
CommandResult csv_create(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  CsvTables tables = csv_tables(call);
  if (tables.exists(name)) return csv_alert("exists", {name});
  rt::Runtime& runtime = call.services.runtime;
  // One column wide and zero rows high: column 0 exists from the start, and csv_add_row later adds
  // the height.
  const CsvTable table = tables.add(name, runtime.grids().create(1, 0));
  csv_enter_name(runtime, table.column_names, 0, csv_text_box(call, command_keys::b1));
  runtime.lists().add(table.column_defaults, 0);  // the name column's, never read
  return CommandResult::go_on();
}

CommandResult csv_add_columns(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  CsvTables tables = csv_tables(call);
  // A working copy. The loop raises its column_count, and store_counts writes the total back at
  // the end; without that call later commands would still see the old width.
  std::optional<CsvTable> table = tables.find(name);
  if (!table) return csv_not_exists(name);
  rt::Runtime& runtime = call.services.runtime;
  rt::GridStore& grids = runtime.grids();
  // Each pair is the box of a column's name and the box of its default value.
  constexpr const char* kPairs[][2] = {{command_keys::b1, command_keys::b2}, {command_keys::b3, command_keys::b4}, {command_keys::b5, command_keys::b6}};
  for (const auto& pair : kPairs) {
    const std::string column = csv_text_box(call, pair[0]);
    // An unused name box skips its pair only, so the pairs after it still count.
    if (column.empty()) continue;
    // A duplicate is reported but does not end the command. Names entered by an earlier pair are
    // already in the map, so the same name given twice in one command is caught here too.
    if (runtime.maps().has(table->column_names, column)) {
      csv_show(call, "columExists", {column, name});
      continue;
    }
    const std::ptrdiff_t c = table->column_count;
    const rt::Value fallback = call.args.box(pair[1]);
    csv_enter_name(runtime, table->column_names, c, column);
    runtime.lists().add(table->column_defaults, fallback);
    // The grid must grow before the fill. With 2 columns and 3 rows, c is 2, the grid becomes 3 by
    // 3, and cells (2,0) to (2,2) take the fallback.
    grids.resize(table->cell_grid, c + 1, table->row_count);
    // The region's end is inclusive, so an empty table would ask for row -1; the test keeps that
    // out.
    if (table->row_count > 0) grids.set_region(table->cell_grid, c, 0, c, table->row_count - 1, fallback);
    ++table->column_count;
  }
  tables.store_counts(*table);
  return CommandResult::go_on();
}

// A new row goes below the last one. Its name enters both the row map and cell 0, and the other
// cells are filled from the column defaults.
CommandResult csv_add_row(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  CsvTables tables = csv_tables(call);
  std::optional<CsvTable> table = tables.find(name);
  if (!table) return csv_not_exists(name);
  rt::Runtime& runtime = call.services.runtime;
  const std::string row = csv_text_box(call, command_keys::b1);
  // Checked before anything changes, because a second row of the same name would take over the
  // first one's entry in the map.
  if (runtime.maps().has(table->row_names, row)) return csv_alert("rowExists", {row, name});
  const std::ptrdiff_t r = table->row_count;
  csv_enter_name(runtime, table->row_names, r, row);
  rt::GridStore& grids = runtime.grids();
  // The old row_count is the new row's index, so the height must be r + 1 before cells in row r
  // can be set.
  grids.resize(table->cell_grid, table->column_count, r + 1);
  // The name is kept in the grid as well as in the map: saving, sorting and row deletion read it
  // from column 0.
  grids.set(table->cell_grid, 0, r, row);
  for (std::ptrdiff_t k = 1; k < table->column_count; ++k)
    grids.set(table->cell_grid, k, r, runtime.lists().get(table->column_defaults, k));
  ++table->row_count;
  tables.store_counts(*table);
  return CommandResult::go_on();
}

// Writes the header, the data rows and last a line that starts with the defaults marker, by which
// csv_load knows it. A table of 3 rows gives 5 lines.
std::string csv_text(rt::Runtime& runtime, const CsvTable& table) {
  const rt::GridStore& grids = runtime.grids();
  std::string out;
  out.reserve(1024);
  // Offset in the text where the current line begins; csv_end_line needs it, so it is taken again
  // before each line.
  std::size_t line = out.size();
  // Position keys in the name maps are doubles, so the index is cast to find the name at that
  // position.
  for (std::ptrdiff_t c = 0; c < table.column_count; ++c)
    rt::csv_append_field(out, runtime.maps().find(table.column_names, static_cast<double>(c)).to_text());
  rt::csv_end_line(out, line);
  for (std::ptrdiff_t r = 0; r < table.row_count; ++r) {
    line = out.size();
    for (std::ptrdiff_t c = 0; c < table.column_count; ++c)
      rt::csv_append_field(out, grids.get(table.cell_grid, c, r).to_text());
    rt::csv_end_line(out, line);
  }
  line = out.size();
  rt::csv_append_field(out, kCsvDefaultsMarker);
  // Starts at 1 because the marker stands where the name column's default would be.
  for (std::ptrdiff_t c = 1; c < table.column_count; ++c)
    rt::csv_append_field(out, runtime.lists().get(table.column_defaults, c).to_text());
  rt::csv_end_line(out, line);
  return out;
}

CommandResult csv_save(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  const std::optional<CsvTable> table = csv_tables(call).find(name);
  if (!table) return csv_not_exists(name);
  rt::Runtime& runtime = call.services.runtime;
  // The guard's answer decides both whether to write and where: a refusal text ends the command,
  // and otherwise its path is used in place of the raw box text.
  const GuardedPath target =
      guard_write_path(runtime.files(), csv_text_box(call, command_keys::b1), call.services.enhanced_protection);
  if (!target.refusal.empty()) {
    call.services.alerts.scr_alert(target.refusal);
    return CommandResult::go_on();
  }
  // A path that cannot be written leaves no file and, as loading, no alert.
  (void)runtime.files().write_file(target.path, csv_text(runtime, *table));
  return CommandResult::go_on();
}

// The grid read from the file becomes the table's own grid. Names and defaults are taken from it
// first, and then the lines that are not data are cut away.
CommandResult csv_load(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  CsvTables tables = csv_tables(call);
  if (tables.exists(name)) return csv_alert("exists", {name});
  rt::Runtime& runtime = call.services.runtime;
  rt::GridStore& grids = runtime.grids();
  rt::MapStore& maps = runtime.maps();
  const std::string path = csv_text_box(call, command_keys::b1);
  rt::FileRefusal refusal = rt::FileRefusal::None;
  const rt::Handle grid = rt::csv_load_grid(runtime, path, kMaxCommandFileBytes, &refusal);
  if (grid == rt::kNoHandle) {
    // A refusal with its own message is shown by this call; other failures get the general alert
    // below.
    if (alert_read_refusal(call.services.alerts, path, refusal)) return CommandResult::go_on();
    return csv_alert("failedToLoad");
  }
  const auto width = static_cast<std::ptrdiff_t>(grids.width(grid));
  const auto height = static_cast<std::ptrdiff_t>(grids.height(grid));
  const bool has_defaults = grids.get(grid, 0, height - 1) == rt::Value(kCsvDefaultsMarker);
  // A lone defaults line would be header and defaults at once.
  if (width == 0 || height == 0 || (height == 1 && has_defaults)) {
    // No table owns the grid yet, so it is released here. Once tables.add has taken it, failures
    // go through tables.remove instead.
    grids.destroy(grid);
    return csv_alert("invalidFile");
  }
  CsvTable table = tables.add(name, grid);
  // Each name needs two entries, position to name and name to position.
  maps.reserve(table.column_names, 2 * static_cast<std::size_t>(width));
  for (std::ptrdiff_t i = 0; i < width; ++i) {
    if (!csv_add_name(runtime, table.column_names, i, grids.get(grid, i, 0))) {
      // Removing the table leaves no half-loaded one behind, and the name can be used again.
      tables.remove(table);
      return csv_alert("duplicateColumn");
    }
  }
  maps.reserve(table.row_names, 2 * static_cast<std::size_t>(height));
  for (std::ptrdiff_t line = 1; line < height; ++line) {
    if (!csv_add_name(runtime, table.row_names, line - 1, grids.get(grid, 0, line))) {
      tables.remove(table);
      return csv_alert("duplicateRow");
    }
  }
  // Both directions of the false row must go. In a file of 5 lines the data rows are 0 to 2, and
  // the marker was entered as row 3, which is height - 2.
  if (has_defaults) {
    maps.remove(table.row_names, kCsvDefaultsMarker);
    maps.remove(table.row_names, static_cast<double>(height - 2));
  }
  // Without a defaults line the last data line gives the defaults.
  runtime.lists().add(table.column_defaults, "");
  // Must run before the header is deleted, since height - 1 counts lines as they stood in the
  // file.
  for (std::ptrdiff_t c = 1; c < width; ++c) runtime.lists().add(table.column_defaults, grids.get(grid, c, height - 1));
  // Five lines give 3 data rows with a defaults line and 4 without.
  table.row_count = has_defaults ? height - 2 : height - 1;
  // The header line goes, and the defaults line below the data.
  grids.delete_rows(grid, 0, 1);
  // With the header gone, a defaults line sits at index row_count, just past the data, and this
  // resize drops it.
  grids.resize(grid, table.column_count, table.row_count);
  tables.store_counts(table);
  return CommandResult::go_on();
}

CommandResult csv_delete(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  CsvTables tables = csv_tables(call);
  const std::optional<CsvTable> table = tables.find(name);
  if (!table) return csv_not_exists(name);
  tables.remove(*table);
  csv_show(call, "deleted", {name});
  return CommandResult::go_on();
}

CommandResult csv_get_size(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  const std::optional<CsvTable> table = csv_tables(call).find(name);
  if (!table) return csv_not_exists(name);
  // Above 0.5 asks for columns, otherwise rows. The column count includes the name column.
  const bool columns = call.args.option(command_keys::v0) > 0.5;
  csv_set_variable(call, csv_text_box(call, command_keys::b1),
                   static_cast<double>(columns ? table->column_count : table->row_count));
  return CommandResult::go_on();
}

CommandResult csv_exists(CommandCall& call) {
  // A missing table is a valid answer here, so it stores false and shows no alert.
  csv_set_variable(call, csv_text_box(call, command_keys::b1), csv_tables(call).exists(csv_text_box(call, command_keys::b0)));
  return CommandResult::go_on();
}

CommandResult csv_column_exists(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  const std::optional<CsvTable> table = csv_tables(call).find(name);
  if (!table) return csv_not_exists(name);
  rt::MapStore& maps = call.services.runtime.maps();
  const VariableTarget target = scr_prepare_variable(csv_scope(call), csv_text_box(call, command_keys::b2));
  const rt::Value column = call.args.value(command_keys::b1);
  // Position keys are doubles, so a number of another kind is converted to match them.
  const rt::Value key = column.is_number() ? rt::Value(column.real()) : column;
  // The map answers both ways: with "score" at position 1, the text "score" gives 1 and the number
  // 1 gives "score". An unknown key gives -1.
  const rt::Value entry = maps.has(table->column_names, key) ? maps.find(table->column_names, key) : rt::Value(-1);
  if (maps.exists(target.container)) maps.set(target.container, target.key, entry);
  return CommandResult::go_on();
}

}  // namespace

// The editing and arithmetic commands are registered from here too, so one call adds the whole
// group. The numbers are cast to CommandType and tie each command to its handler, so the pairs
// must stay together.
void register_csv_commands(CommandRegistry& registry) {
  const auto add = [&registry](int type, CommandHandler handler) {
    registry.add(static_cast<CommandType>(type), handler, "CSV tables");
  };
  add(198, csv_create);
  add(199, csv_add_columns);
  add(200, csv_add_row);
  add(201, csv_save);
  add(202, csv_load);
  add(211, csv_delete);
  add(216, csv_get_size);
  add(235, csv_exists);
  add(245, csv_column_exists);
  register_csv_editing_commands(registry);
  register_csv_arithmetic_commands(registry);
}

}  // namespace engine

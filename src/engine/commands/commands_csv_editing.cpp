// CSV editing: exchange, sort, search and delete rows and columns, and read
// one cell. Every command keeps the grid's size equal to the counts and the
// name maps two-way.
#include <string>

#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/csv_table.h"
#include "engine/executor/conditions.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/grids.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// Picks the name map, the count and the alert texts, so that one function can serve rows and
// columns alike.
enum class Axis { Column, Row };

rt::Handle names_of(const CsvTable& table, Axis axis) {
  return axis == Axis::Column ? table.column_names : table.row_names;
}

// The alert repeats the position as it was given, since a missing name has no index to show.
CommandResult invalid(Axis axis, const CsvPosition& position, const CsvTable& table) {
  return csv_alert(axis == Axis::Column ? "invalidColumn" : "invalidRow", {position.given.to_text(), table.name});
}

CommandResult out_of_bounds(Axis axis, const CsvTable& table) {
  return csv_alert(axis == Axis::Column ? "OOBColumn" : "OOBRow", {table.name});
}

// The table of b0 and the position boxes of one command, read first and
// then resolved in order; `failed` holds the alert of the first that fails.
struct Positions {
  // Empty only when no table has the name, and then `failed` is set; callers therefore test
  // `failed` before they use the table.
  std::optional<CsvTable> table;
  // The second stays at its default when the command asks for one position.
  CsvPosition first, second;
  std::optional<CommandResult> failed;
};

// Finds names but does not check bounds: an index outside the table comes back without a failure.
// The callers test it themselves because their limits differ, such as column 0 being barred from
// moves and deletion, and because a search answers -1 instead of an alert.
Positions read_positions(CommandCall& call, Axis axis, bool two) {
  Positions read;
  const std::string name = csv_text_box(call, command_keys::b0);
  read.table = csv_tables(call).find(name);
  if (!read.table) {
    read.failed = csv_not_exists(name);
    return read;
  }
  const rt::Value first = call.args.value(command_keys::b1);
  const rt::Value second = two ? call.args.value(command_keys::b2) : rt::Value();
  rt::Runtime& runtime = call.services.runtime;
  read.first = csv_resolve(runtime, names_of(*read.table, axis), first);
  if (read.first.missing_name) {
    read.failed = invalid(axis, read.first, *read.table);
    return read;
  }
  if (!two) return read;
  read.second = csv_resolve(runtime, names_of(*read.table, axis), second);
  if (read.second.missing_name) read.failed = invalid(axis, read.second, *read.table);
  return read;
}

std::ptrdiff_t count_of(const CsvTable& table, Axis axis) {
  return axis == Axis::Column ? table.column_count : table.row_count;
}

// Exchanges two rows or columns with their names; the name column stays.
CommandResult move(CommandCall& call, Axis axis) {
  Positions read = read_positions(call, axis, true);
  // Returned before the table is used, since it may be empty on this path.
  if (read.failed) return std::move(*read.failed);
  const CsvTable& table = *read.table;
  const std::ptrdiff_t a = read.first.index, b = read.second.index;
  // Column 0 holds the row names and must stay first, so columns start at 1 while rows start at 0.
  const std::ptrdiff_t lowest = axis == Axis::Column ? 1 : 0;
  const std::ptrdiff_t count = count_of(table, axis);
  // Two equal positions get the same alert as one outside the table.
  if (a == b || a < lowest || b < lowest || a >= count || b >= count) return out_of_bounds(axis, table);
  rt::Runtime& runtime = call.services.runtime;
  if (axis == Axis::Column)
    runtime.grids().swap_columns(table.cell_grid, a, b);
  else
    runtime.grids().swap_rows(table.cell_grid, a, b);
  const rt::Handle names = names_of(table, axis);
  // Both names are read before either is written, or the second read would return the name just
  // entered. With "x" at 1 and "y" at 2, the map ends with "y" at 1 and "x" at 2, and each old
  // entry is overwritten in both directions.
  const rt::Value name_a = runtime.maps().find(names, static_cast<double>(a));
  const rt::Value name_b = runtime.maps().find(names, static_cast<double>(b));
  csv_enter_name(runtime, names, a, name_b);
  csv_enter_name(runtime, names, b, name_a);
  return CommandResult::go_on();
}

CommandResult csv_move_row(CommandCall& call) { return move(call, Axis::Row); }
CommandResult csv_move_column(CommandCall& call) { return move(call, Axis::Column); }

// Takes the names from column 0 of the grid, so it must run after the rows have reached their new
// order.
void rebuild_row_names(rt::Runtime& runtime, const CsvTable& table) {
  runtime.maps().clear(table.row_names);
  for (std::ptrdiff_t r = 0; r < table.row_count; ++r)
    csv_enter_name(runtime, table.row_names, r, runtime.grids().get(table.cell_grid, 0, r));
}

// The grid moves whole rows, and the row map is then built anew because any row may have a new
// position.
CommandResult csv_sort(CommandCall& call) {
  Positions read = read_positions(call, Axis::Column, false);
  if (read.failed) return std::move(*read.failed);
  const CsvTable& table = *read.table;
  const std::ptrdiff_t column = read.first.index;
  if (column < 0 || column >= table.column_count) return out_of_bounds(Axis::Column, table);
  rt::Runtime& runtime = call.services.runtime;
  rt::GridStore& grids = runtime.grids();
  const bool ascending = call.args.option(command_keys::v0) > 0.5;
  // With this option the order follows the cells' numeric values; otherwise the stored cells are
  // compared as they are, and written cells are texts.
  if (call.args.option(command_keys::v1) > 0.5) {
    // Sorted by a temporary column of numbers; the cells stay as they are.
    const std::ptrdiff_t key = table.column_count;
    // The extra column goes just past the last real one, at index column_count, so no table cell
    // is overwritten. The table's stored count is not raised.
    grids.resize(table.cell_grid, key + 1, table.row_count);
    for (std::ptrdiff_t r = 0; r < table.row_count; ++r)
      grids.set(table.cell_grid, key, r, csv_number(grids.get(table.cell_grid, column, r)));
    grids.sort(table.cell_grid, key, ascending);
    // Cuts the temporary column off again, so the grid's width equals the column count as other
    // commands expect.
    grids.resize(table.cell_grid, key, table.row_count);
  } else {
    grids.sort(table.cell_grid, column, ascending);
  }
  rebuild_row_names(runtime, table);
  return CommandResult::go_on();
}

CommandResult csv_get_box(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  const std::optional<CsvTable> table = csv_tables(call).find(name);
  if (!table) return csv_not_exists(name);
  rt::Runtime& runtime = call.services.runtime;
  const auto [column, row] = csv_cell_of(call, *table);
  // A missing name or an index outside the table raises no alert here, unlike in csv_set_box: the
  // variable is set to an undefined value.
  const bool inside = !column.missing_name && !row.missing_name && column.index >= 0 &&
                      column.index < table->column_count && row.index >= 0 && row.index < table->row_count;
  csv_set_variable(call, csv_text_box(call, command_keys::b3),
                   inside ? runtime.grids().get(table->cell_grid, column.index, row.index) : rt::Value());
  return CommandResult::go_on();
}

// Stores the index of the first row whose cell equals the text, or -1 when there is none.
CommandResult csv_column_find_value(CommandCall& call) {
  Positions read = read_positions(call, Axis::Column, false);
  if (read.failed) return std::move(*read.failed);
  const CsvTable& table = *read.table;
  rt::Runtime& runtime = call.services.runtime;
  const rt::Value text = call.args.box(command_keys::b2);
  const std::ptrdiff_t column = read.first.index;
  double found = -1;
  if (!read.first.whole) {
    // No value or a fraction: no column to search.
  } else if (column >= 1) {
    // The column bound sits in the loop condition, so a column past the last one searches nothing
    // and leaves -1.
    for (std::ptrdiff_t r = 0; column < table.column_count && r < table.row_count; ++r) {
      if (compare_values(runtime.grids().get(table.cell_grid, column, r), Comparison::Equal, text)) {
        found = static_cast<double>(r);
        break;
      }
    }
  } else {
    // The name column: the row map knows every name.
    const rt::Value position = runtime.maps().find(table.row_names, csv_name_key(text));
    if (position.is_number()) found = position.real();
  }
  csv_set_variable(call, csv_text_box(call, command_keys::b3), found);
  return CommandResult::go_on();
}

// Stores the index of the first matching column, or -1.
CommandResult csv_row_find_value(CommandCall& call) {
  Positions read = read_positions(call, Axis::Row, false);
  if (read.failed) return std::move(*read.failed);
  const CsvTable& table = *read.table;
  rt::Runtime& runtime = call.services.runtime;
  const rt::Value text = call.args.box(command_keys::b2);
  const std::ptrdiff_t row = read.first.index;
  double found = -1;
  // A row outside the table gives -1 without an alert.
  if (row >= 0 && row < table.row_count) {
    // Starts at 0, so the row's own name can match as well.
    for (std::ptrdiff_t c = 0; c < table.column_count; ++c) {
      if (compare_values(runtime.grids().get(table.cell_grid, c, row), Comparison::Equal, text)) {
        found = static_cast<double>(c);
        break;
      }
    }
  }
  csv_set_variable(call, csv_text_box(call, command_keys::b3), found);
  return CommandResult::go_on();
}

CommandResult csv_delete_row(CommandCall& call) {
  Positions read = read_positions(call, Axis::Row, false);
  if (read.failed) return std::move(*read.failed);
  // A copy, because row_count is lowered below and then handed to store_counts.
  CsvTable table = *read.table;
  const std::ptrdiff_t row = read.first.index;
  if (row < 0 || row >= table.row_count) return out_of_bounds(Axis::Row, table);
  rt::Runtime& runtime = call.services.runtime;
  rt::GridStore& grids = runtime.grids();
  rt::MapStore& maps = runtime.maps();
  // Takes out the deleted row's name, which is looked up by position and so must be read before
  // the positions shift.
  maps.remove(table.row_names, csv_name_key(maps.find(table.row_names, static_cast<double>(row))));
  // The last position disappears whichever row is deleted. When the last row itself goes, the loop
  // below does not run, and this alone clears its position.
  maps.remove(table.row_names, static_cast<double>(table.row_count - 1));
  // Moves each later name up by one. Deleting row 1 of 4 enters the names of rows 2 and 3 at
  // positions 1 and 2.
  for (std::ptrdiff_t p = row + 1; p < table.row_count; ++p)
    csv_enter_name(runtime, table.row_names, p - 1, grids.get(table.cell_grid, 0, p));
  // Must follow the loop, which reads the names at their old row numbers.
  grids.delete_rows(table.cell_grid, row, 1);
  --table.row_count;
  csv_tables(call).store_counts(table);
  return CommandResult::go_on();
}

CommandResult csv_delete_column(CommandCall& call) {
  Positions read = read_positions(call, Axis::Column, false);
  if (read.failed) return std::move(*read.failed);
  CsvTable table = *read.table;
  const std::ptrdiff_t column = read.first.index;
  // The name column cannot be deleted, so the lowest allowed index is 1.
  if (column < 1 || column >= table.column_count) return out_of_bounds(Axis::Column, table);
  rt::Runtime& runtime = call.services.runtime;
  rt::GridStore& grids = runtime.grids();
  rt::MapStore& maps = runtime.maps();
  maps.remove(table.column_names, csv_name_key(maps.find(table.column_names, static_cast<double>(column))));
  // Runs upward so that column p is read before the next step overwrites it. Column names are not
  // in the grid, so they come from the map, unlike the row names in csv_delete_row.
  for (std::ptrdiff_t p = column + 1; p < table.column_count; ++p) {
    csv_enter_name(runtime, table.column_names, p - 1, maps.find(table.column_names, static_cast<double>(p)));
    grids.copy_column(table.cell_grid, p, p - 1);
  }
  // The defaults keep their positions and their length.
  --table.column_count;
  // After the decrement column_count is the old last index. Deleting column 1 of 3 moves column 2
  // to position 1 and clears position 2 here.
  maps.remove(table.column_names, static_cast<double>(table.column_count));
  // Drops the last column, whose cells have been copied one place left or which was itself the one
  // deleted.
  grids.resize(table.cell_grid, table.column_count, table.row_count);
  csv_tables(call).store_counts(table);
  return CommandResult::go_on();
}

}  // namespace

// Called by register_csv_commands. As there, each number belongs to the handler beside it.
void register_csv_editing_commands(CommandRegistry& registry) {
  const auto add = [&registry](int type, CommandHandler handler) {
    registry.add(static_cast<CommandType>(type), handler, "CSV editing");
  };
  add(203, csv_move_row);
  add(204, csv_move_column);
  add(205, csv_sort);
  add(206, csv_get_box);
  add(208, csv_column_find_value);
  add(209, csv_delete_row);
  add(210, csv_delete_column);
  add(212, csv_row_find_value);
}

}  // namespace engine

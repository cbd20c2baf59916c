#include "engine/commands/csv_table.h"

#include <cmath>

#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/executor/conditions.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/grids.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

std::ptrdiff_t count_at(const rt::ListStore& lists, rt::Handle record, std::ptrdiff_t entry) {
  return static_cast<std::ptrdiff_t>(lists.get(record, entry).real());
}

}  // namespace

bool CsvTables::exists(std::string_view name) const {
  return runtime_.maps().exists(registry_) && runtime_.maps().has(registry_, name);
}

std::optional<CsvTable> CsvTables::find(std::string_view name) const {
  if (!exists(name)) return std::nullopt;
  const rt::ListStore& lists = runtime_.lists();
  const rt::Handle record = runtime_.maps().find(registry_, name).handle();
  if (!lists.exists(record) || lists.size(record) <= kColumnDefaults) return std::nullopt;
  CsvTable table;
  table.name = std::string(name);
  table.record = record;
  table.cell_grid = lists.get(record, kCellGrid).handle();
  table.column_names = lists.get(record, kColumnNames).handle();
  table.row_names = lists.get(record, kRowNames).handle();
  table.column_defaults = lists.get(record, kColumnDefaults).handle();
  table.column_count = count_at(lists, record, kColumnCount);
  table.row_count = count_at(lists, record, kRowCount);
  if (!runtime_.grids().exists(table.cell_grid)) return std::nullopt;
  return table;
}

CsvTable CsvTables::add(std::string_view name, rt::Handle grid) {
  rt::ListStore& lists = runtime_.lists();
  rt::MapStore& maps = runtime_.maps();
  CsvTable table;
  table.name = std::string(name);
  table.record = lists.create();
  table.cell_grid = grid;
  table.column_names = maps.create();
  table.row_names = maps.create();
  table.column_defaults = lists.create();
  table.column_count = static_cast<std::ptrdiff_t>(runtime_.grids().width(grid));
  table.row_count = static_cast<std::ptrdiff_t>(runtime_.grids().height(grid));
  lists.add(table.record, static_cast<double>(grid));
  lists.add(table.record, static_cast<double>(table.column_names));
  lists.add(table.record, static_cast<double>(table.row_names));
  lists.add(table.record, static_cast<double>(table.column_count));
  lists.add(table.record, static_cast<double>(table.row_count));
  lists.add(table.record, static_cast<double>(table.column_defaults));
  // The record owns its maps and defaults: destroying it frees them.
  lists.mark_map(table.record, kColumnNames);
  lists.mark_map(table.record, kRowNames);
  lists.mark_list(table.record, kColumnDefaults);
  maps.set(registry_, name, static_cast<double>(table.record));
  return table;
}

void CsvTables::remove(const CsvTable& table) {
  if (runtime_.grids().exists(table.cell_grid)) runtime_.grids().destroy(table.cell_grid);
  if (runtime_.lists().exists(table.record)) runtime_.lists().destroy(table.record);
  runtime_.maps().remove(registry_, table.name);
}

void CsvTables::store_counts(const CsvTable& table) {
  runtime_.lists().set(table.record, kColumnCount, static_cast<double>(table.column_count));
  runtime_.lists().set(table.record, kRowCount, static_cast<double>(table.row_count));
}

rt::Value csv_name_key(const rt::Value& name) { return name.is_string() ? name : rt::Value(name.to_text()); }

void csv_enter_name(rt::Runtime& runtime, rt::Handle names, std::ptrdiff_t position, const rt::Value& name) {
  rt::MapStore& maps = runtime.maps();
  maps.set(names, csv_name_key(name), static_cast<double>(position));
  maps.set(names, static_cast<double>(position), name);
}

bool csv_add_name(rt::Runtime& runtime, rt::Handle names, std::ptrdiff_t position, const rt::Value& name) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.add(names, csv_name_key(name), static_cast<double>(position))) return false;
  maps.set(names, static_cast<double>(position), name);
  return true;
}

double csv_number(const rt::Value& cell) {
  if (cell.is_number()) return cell.real();
  if (cell.is_string()) return leading_number(cell.string()).value_or(0.0);
  return 0.0;
}

CsvPosition csv_resolve(rt::Runtime& runtime, rt::Handle names, const rt::Value& given) {
  CsvPosition position;
  position.given = given;
  double number = 0;
  if (given.is_string()) {
    const rt::Value found = runtime.maps().find(names, given);
    if (!found.is_number()) {
      position.missing_name = true;
      return position;
    }
    number = found.real();
  } else if (given.is_number()) {
    number = given.real();
  } else {
    return position;
  }
  // A fraction or a wild number is no position; -1 fails every bound.
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
    position.index = static_cast<std::ptrdiff_t>(number);
    position.whole = true;
  }
  return position;
}

CsvCell csv_cell_of(CommandCall& call, const CsvTable& table) {
  const rt::Value column = call.args.value(command_keys::b1);
  const rt::Value row = call.args.value(command_keys::b2);
  return {csv_resolve(call.services.runtime, table.column_names, column),
          csv_resolve(call.services.runtime, table.row_names, row)};
}

std::string csv_text_box(CommandCall& call, std::string_view key) {
  return call.args.raw(key).is_undefined() ? std::string() : call.args.text(key);
}

CsvTables csv_tables(CommandCall& call) { return CsvTables(call.services.runtime, call.services.CSV_grid_list); }

CommandResult csv_not_exists(const std::string& name) { return csv_alert("notExists", {name}); }

EvalScope csv_scope(CommandCall& call) { return call_scope(call); }

CommandResult csv_alert(std::string_view key, std::vector<rt::Value> arguments) {
  return CommandResult::fail(key, std::move(arguments), "CSV");
}

void csv_show(CommandCall& call, std::string_view key, const std::vector<rt::Value>& arguments) {
  call.services.alerts.scr_alert(core::src_lan_message(call.services.core, "CSV", key, std::span<const rt::Value>(arguments)));
}

void csv_set_variable(CommandCall& call, const std::string& path, rt::Value value) {
  const core::Result<> written = scr_set_variable(csv_scope(call), path, std::move(value));
  if (!written) call.services.alerts.scr_alert(written.reason());
}

}  // namespace engine

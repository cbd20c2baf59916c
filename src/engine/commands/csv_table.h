// The CSV tables that commands make by name: the `csv_table` record, the
// registry `CSV_grid_list` that holds them, and the name and position rules
// every CSV command shares.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command_result.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace engine {

struct CommandCall;
struct EvalScope;

// The first field of the line that holds the column defaults in a file.
inline constexpr std::string_view kCsvDefaultsMarker = ",DefaulT,";

// A `csv_table` record read out: the grid, the two-way name maps (name ->
// position and position -> name), the counts and the defaults by column.
struct CsvTable {
  std::string name;
  rt::Handle record = rt::kNoHandle;
  rt::Handle cell_grid = rt::kNoHandle;
  rt::Handle column_names = rt::kNoHandle;
  rt::Handle row_names = rt::kNoHandle;
  rt::Handle column_defaults = rt::kNoHandle;
  std::ptrdiff_t column_count = 0;
  std::ptrdiff_t row_count = 0;
};

// Positions in the record list.
enum CsvRecordEntry : std::ptrdiff_t {
  kCellGrid = 0,
  kColumnNames = 1,
  kRowNames = 2,
  kColumnCount = 3,
  kRowCount = 4,
  kColumnDefaults = 5,
};

class CsvTables {
 public:
  CsvTables(rt::Runtime& runtime, rt::Handle registry) : runtime_(runtime), registry_(registry) {}

  bool exists(std::string_view name) const;
  std::optional<CsvTable> find(std::string_view name) const;
  // Records a new table under `name` (which must be free) around `grid`,
  // with empty name maps and defaults, and the grid's size as its counts.
  CsvTable add(std::string_view name, rt::Handle grid);
  // Frees the grid, the maps, the defaults and the record; drops the name.
  void remove(const CsvTable& table);
  // Writes the counts of `table` back into its record.
  void store_counts(const CsvTable& table);

 private:
  rt::Runtime& runtime_;
  rt::Handle registry_;
};

// Names are keyed by their text: a row renamed to the number 5 is found as
// "5" and never meets the position key 5.
rt::Value csv_name_key(const rt::Value& name);
// Enters name -> position and position -> name.
void csv_enter_name(rt::Runtime& runtime, rt::Handle names, std::ptrdiff_t position, const rt::Value& name);

// A cell as a number: numbers as they are, a text by the number it begins
// with, anything else 0.
double csv_number(const rt::Value& cell);

// csv_enter_name for a name the map does not hold yet; false, and nothing
// entered, when it holds it.
bool csv_add_name(rt::Runtime& runtime, rt::Handle names, std::ptrdiff_t position, const rt::Value& name);

// A column or row parameter: a text is a name looked up in the map, a
// number is the position itself. Anything else, and a number that is not
// a whole position, gives -1, which every bound refuses.
struct CsvPosition {
  bool missing_name = false;  // a text that names nothing
  bool whole = false;         // index holds the position given or named
  std::ptrdiff_t index = -1;
  rt::Value given;            // the value as the box gave it
};
CsvPosition csv_resolve(rt::Runtime& runtime, rt::Handle names, const rt::Value& given);

// The cell that b1 (column) and b2 (row) name: both boxes read first, then
// resolved.
struct CsvCell {
  CsvPosition column, row;
};
CsvCell csv_cell_of(CommandCall& call, const CsvTable& table);

// A text box in its text form; a box the record lacks is empty.
std::string csv_text_box(CommandCall& call, std::string_view key);

// The registry as a command reaches it.
CsvTables csv_tables(CommandCall& call);
// CSV / notExists for the name.
CommandResult csv_not_exists(const std::string& name);

// The scope in which a command reads and writes its run's variables.
EvalScope csv_scope(CommandCall& call);

// An alert of the "CSV" texts, as the command's result.
CommandResult csv_alert(std::string_view key, std::vector<rt::Value> arguments = {});
// The same alert shown at once, for a command that goes on or shows more
// than one.
void csv_show(CommandCall& call, std::string_view key, const std::vector<rt::Value>& arguments = {});
// Writes the run's variable at `path`; an index too large to write alerts.
void csv_set_variable(CommandCall& call, const std::string& path, rt::Value value);

}  // namespace engine

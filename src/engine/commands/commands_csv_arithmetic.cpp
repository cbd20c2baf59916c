// CSV cell arithmetic: write one cell, by assignment or by an operator on
// its value, and sum, average or find the extremes of a column or row.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/utils/alerts.h"
#include "core/texts/texts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/csv_table.h"
#include "engine/executor/conditions.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/variable_paths.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/grids.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// Far beyond any table a streamer keeps; a text repeated past it would only
// exhaust memory.
constexpr std::size_t kMaxRepeatedText = std::size_t{64} << 20;

// A value with no integer form counts as 0, so the integer operators always have two operands to
// work on.
std::int64_t integer(const rt::Value& value) { return detail::integer_of(value).value_or(0); }

// A written cell is always a text (the name column aside).
rt::Value normalised(const rt::Value& value) {
  if (value.is_string()) return value;
  if (value.is_undefined()) return rt::Value("undefined");
  if (!value.is_number()) return rt::Value(value.to_text());
  const double number = value.real();
  // Tests for a whole number with a small tolerance; fabs is needed because fmod keeps the sign of
  // a negative number. Thus 3.000004 counts as whole, while 2.5 becomes "2.500000". An infinite or
  // not-a-number value fails the test and is formatted below.
  if (std::fabs(std::fmod(number, 1.0)) <= 0.00001) return rt::Value(value.to_text());
  // Ample room: a double with a fraction has at most 16 digits before the point, and six decimals
  // follow.
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", number);
  return rt::Value(text);
}

// The new cell from the cell's number n and the value v; nothing when the
// result cannot be made.
std::optional<rt::Value> apply(std::string_view op, double n, const rt::Value& v) {
  const double number = csv_number(v);
  if (op == "+=") return rt::Value(n + number);
  if (op == "-=") return rt::Value(n - number);
  // With a text value the cell's number says how often the text is repeated, so a cell of 3 and
  // "ab" give "ababab". Only a value that is not a text multiplies.
  if (op == "*=") {
    if (!v.is_string()) return rt::Value(n * number);
    // Part repeats are dropped: 2.9 repeats twice.
    const double times = std::trunc(n);
    if (times <= 0 || v.string().empty()) return rt::Value("");
    // The length is worked out in doubles, before the count is cast or any text is built, so a
    // huge count cannot overflow the product. A text of exactly the limit is still allowed.
    if (times * static_cast<double>(v.string().size()) > static_cast<double>(kMaxRepeatedText)) return std::nullopt;
    std::string repeated;
    for (auto i = static_cast<std::int64_t>(times); i > 0; --i) repeated += v.string();
    return rt::Value(std::move(repeated));
  }
  // Dividing by 0 gives an infinite or not-a-number value, stored as text.
  if (op == "/=") return rt::Value(n / number);
  // The remainder takes the sign of the cell's number: -7 mod 3 is -1.
  if (op == "mod") return rt::Value(std::fmod(n, number));
  // The operators from here on, concat aside, work on 64-bit integers.
  const std::int64_t a = integer(rt::Value(n));
  const std::int64_t b = integer(v);
  if (op == "div") {
    // Integer division by 0 is undefined in C++, so this is done in doubles and gives an infinite
    // or not-a-number value.
    if (b == 0) return rt::Value(static_cast<double>(a) / 0.0);
    // The lowest 64-bit integer divided by -1 would overflow, which is undefined. Negating as
    // unsigned wraps around instead, and gives the ordinary result for every other number.
    if (b == -1) return rt::Value::int64(static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(a)));
    // Rounds toward zero: -7 div 2 is -3.
    return rt::Value::int64(a / b);
  }
  if (op == "concat") return rt::Value(rt::Value(n).to_text() + v.to_text());
  if (op == "&=") return rt::Value::int64(a & b);
  if (op == "^=") return rt::Value::int64(a ^ b);
  if (op == "|=") return rt::Value::int64(a | b);
  // The mask keeps the shift count within 0 to 63, since a larger or negative one is undefined; a
  // count of 65 shifts by 1.
  if (op == ">>") return rt::Value::int64(a >> (b & 63));
  // Shifted as unsigned so that bits pushed into or past the sign bit do not overflow a signed
  // integer.
  if (op == "<<") return rt::Value::int64(static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << (b & 63)));
  // An unknown operator acts like plain assignment.
  return v;
}

// A row's name lives in cell 0 and in both directions of the row map, so all of them change
// together. Nothing is touched until the new name has passed the duplicate test.
CommandResult rename_row(CommandCall& call, const CsvTable& table, std::ptrdiff_t row, const rt::Value& name) {
  rt::Runtime& runtime = call.services.runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Value current = maps.find(table.row_names, static_cast<double>(row));
  // Must come before the duplicate test, which would find the row's own name and raise an alert.
  if (compare_values(name, Comparison::Equal, current)) return CommandResult::go_on();
  // Names are keyed by their text, so a number name stays apart from the
  // position keys.
  if (maps.has(table.row_names, csv_name_key(name))) return csv_alert("changeDuplicateRow");
  // Without this the old name would still lead to the row and could not be given to another one.
  maps.remove(table.row_names, csv_name_key(current));
  runtime.grids().set(table.cell_grid, 0, row, name);
  csv_enter_name(runtime, table.row_names, row, name);
  return CommandResult::go_on();
}

// Names and bounds are checked for the column first and then the row, so a command with several
// mistakes shows only the first alert.
CommandResult csv_set_box(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  const std::optional<CsvTable> table = csv_tables(call).find(name);
  if (!table) return csv_not_exists(name);
  rt::Runtime& runtime = call.services.runtime;
  const auto [column, row] = csv_cell_of(call, *table);
  if (column.missing_name) return csv_alert("invalidColumn", {column.given.to_text(), name});
  if (row.missing_name) return csv_alert("invalidRow", {row.given.to_text(), name});
  if (column.index < 0 || column.index >= table->column_count) return csv_alert("OOBColumn", {name});
  if (row.index < 0 || row.index >= table->row_count) return csv_alert("OOBRow", {name});

  const rt::Value value = call.args.value(command_keys::b4);
  const rt::Value op_stored = call.args.raw(command_keys::b3);
  // A command with no stored operator is a plain assignment.
  const std::string op = op_stored.is_undefined() ? std::string("=") : op_stored.to_text();
  rt::GridStore& grids = runtime.grids();
  if (op == "=") {
    // Column 0 holds row names, so writing there is a rename, which keeps the row map in step.
    if (column.index == 0) return rename_row(call, *table, row.index, value);
    grids.set(table->cell_grid, column.index, row.index, normalised(value));
    return CommandResult::go_on();
  }
  // The operators write straight to the grid and would leave the row map behind, so the name
  // column is refused.
  if (column.index == 0) return csv_alert("noMathInitBox");
  const double n = csv_number(grids.get(table->cell_grid, column.index, row.index));
  const std::optional<rt::Value> result = apply(op, n, value);
  // Only a repeated text over the limit gives no result; the cell then keeps its old value.
  if (!result) {
    call.services.alerts.scr_alert(core::src_lan_message(call.services.core, "programAlerts", "csvCellTooLong"));
    return CommandResult::go_on();
  }
  grids.set(table->cell_grid, column.index, row.index, normalised(*result));
  return CommandResult::go_on();
}

// csv_math casts the option v1 straight to this type, so the numbers must not change.
enum class MathOperation { Sum = 0, Mean = 1, Max = 2, Min = 3 };

CommandResult csv_math(CommandCall& call) {
  const std::string name = csv_text_box(call, command_keys::b0);
  const std::optional<CsvTable> table = csv_tables(call).find(name);
  if (!table) return csv_not_exists(name);
  rt::Runtime& runtime = call.services.runtime;
  // An option from -0.5 to 0.5 means a column; outside that range it means a row.
  const bool by_column = !(call.args.option(command_keys::v0) > 0.5 || call.args.option(command_keys::v0) < -0.5);
  const rt::Value given = call.args.value(command_keys::b1);
  const CsvPosition position = csv_resolve(runtime, by_column ? table->column_names : table->row_names, given);
  if (position.missing_name) return csv_alert(by_column ? "invalidColumn" : "invalidRow", {given.to_text(), name});
  const std::ptrdiff_t limit = by_column ? table->column_count : table->row_count;
  if (position.index < 0 || position.index >= limit) return csv_alert(by_column ? "OOBColumn" : "OOBRow", {name});
  const std::string variable = csv_text_box(call, command_keys::b2);
  if (variable.empty()) return csv_alert("variableNeeded", {"CSV Math"});

  // The region: a whole column, or a row without its name cell.
  const rt::GridStore& grids = runtime.grids();
  // In a table of 4 columns a row has 3 cells to work on, and the lambda's i + 1 maps 0 to 2 onto
  // columns 1 to 3.
  const std::ptrdiff_t cells = by_column ? table->row_count : table->column_count - 1;
  const auto cell = [&](std::ptrdiff_t i) {
    return by_column ? grids.get(table->cell_grid, position.index, i) : grids.get(table->cell_grid, i + 1, position.index);
  };
  const auto operation = static_cast<MathOperation>(static_cast<int>(call.args.option(command_keys::v1)));
  rt::Value result;
  if (operation == MathOperation::Max || operation == MathOperation::Min) {
    const Comparison better = operation == MathOperation::Max ? Comparison::Greater : Comparison::Less;
    for (std::ptrdiff_t i = 0; i < cells; ++i) {
      rt::Value candidate = cell(i);
      // The first cell always starts the comparison, and the strict test keeps the earlier of two
      // equal cells. With no cells the result stays undefined.
      if (i == 0 || compare_values(candidate, better, result)) result = std::move(candidate);
    }
  } else {
    // Options other than Max and Min all come here, and only Mean divides. Each cell is read as a
    // number, whereas the extremes compare and return the cells themselves.
    double sum = 0;
    for (std::ptrdiff_t i = 0; i < cells; ++i) sum += csv_number(cell(i));
    result = operation == MathOperation::Mean ? sum / static_cast<double>(cells) : sum;
  }

  const VariableTarget target = scr_prepare_variable(csv_scope(call), variable);
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(target.container)) return CommandResult::go_on();
  // Never overwrites a variable.
  if (!maps.find(target.container, target.key).is_undefined())
    return csv_alert("variableExists", {call.args.raw(command_keys::b2).to_text(), "CSV Math"});
  maps.set(target.container, target.key, result);
  return CommandResult::go_on();
}

}  // namespace

// Called by register_csv_commands, which adds these two handlers to the rest of the group.
void register_csv_arithmetic_commands(CommandRegistry& registry) {
  registry.add(static_cast<CommandType>(207), csv_set_box, "CSV cell arithmetic");
  registry.add(static_cast<CommandType>(246), csv_math, "CSV cell arithmetic");
}

}  // namespace engine

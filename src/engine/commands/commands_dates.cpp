// The date and time family: the current date assembled from switches, the
// current moment through a date template, moving a date by an amount of a
// unit, and the span between two dates.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/core_state.h"
#include "core/dates/date_extract.h"
#include "core/dates/date_format.h"
#include "core/dates/date_math.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/container_commands.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "runtime/system/datetime.h"
#include "runtime/text/text.h"

namespace engine {

namespace {

using model::CommandType;

// The unit option list of Date/Time Math and Date/Time Diff, by option value.
struct UnitOption {
  std::string_view name;  // as the date functions take it
  double seconds;         // seconds in one unit; a month is a twelfth of 365.25 days
};
constexpr UnitOption kUnits[] = {
    {"second", 1},
    {"minute", 60},
    {"hour", 3600},
    {"day", 86400},
    {"month", 86400 * 365.25 / 12},
    {"year", 86400 * 365.25},
};

// The template the date words of Date/Time Math are written and read with.
constexpr std::string_view kStandardTemplate = "{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{ZZ}";

// Every template and date text of this family is wrong the same way for the
// user: the executor words it with the button, the command and its position.
CommandResult incorrect_format() { return CommandResult::fail("incorrectInFormat"); }

const UnitOption* unit_option(CommandCall& call, std::string_view key) {
  const double value = call.args.option(key);
  for (std::size_t i = 0; i < std::size(kUnits); ++i) {
    if (value == static_cast<double>(i)) return &kUnits[i];
  }
  return nullptr;
}

const rt::DateTime& dates_of(CommandCall& call) { return call.services.core.date_time; }

// The result variable of a template command: the map its name leads to and
// the last segment, an element suffix staying part of the key.
VariableTarget prepare_result(CommandCall& call, std::string_view name_key) {
  return scr_prepare_variable(ContainerCall(call).scope, call.args.text(name_key));
}

// A name that leads to no map writes nothing.
CommandResult store(CommandCall& call, const VariableTarget& target, rt::Value value) {
  (void)write_variable(call.services.runtime, target, std::move(value));
  return CommandResult::go_on();
}

// The moment a date word names; nullopt for a text that is none.
enum class DateWord { Today, Tomorrow, Yesterday };
std::optional<DateWord> date_word(std::string_view text) {
  const std::string lower = rt::text::lower(text);
  if (lower == "today") return DateWord::Today;
  if (lower == "tomorrow") return DateWord::Tomorrow;
  if (lower == "yesterday") return DateWord::Yesterday;
  return std::nullopt;
}

std::optional<double> moment_of(const rt::DateTime& dates, DateWord word) {
  const double now = dates.now();
  switch (word) {
    case DateWord::Today:
      return now;
    case DateWord::Tomorrow:
      return dates.add(now, rt::DateUnit::Day, 1);
    case DateWord::Yesterday:
      return core::src_math_date(dates, now, -1.0, "day");
  }
  return std::nullopt;
}

// A date word written with the template; any other text as it is.
std::optional<std::string> date_text(const rt::DateTime& dates, std::string text, std::string_view date_template) {
  const std::optional<DateWord> word = date_word(text);
  if (!word) return text;
  const std::optional<double> moment = moment_of(dates, *word);
  if (!moment) return std::nullopt;
  return core::src_format_date(dates, date_template, *moment);
}

// ---- Get Date/Time from switches ----

bool switch_on(CommandCall& call, std::string_view key) { return call.args.option(key) > 0.5; }

std::string two_digits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

CommandResult get_date_time(CommandCall& call) {
  const bool year = switch_on(call, command_keys::v0);
  const bool numbers_only = switch_on(call, command_keys::v7);
  const rt::DateFields now = dates_of(call).current_fields();
  const core::DateNames names = core::src_date_format_init();

  std::string text;
  if (year) text += std::to_string(now.year) + " ";
  if (switch_on(call, command_keys::v1)) {
    text += numbers_only ? std::to_string(now.month) : std::string(names.months[now.month - 1]);
    text += " ";
  }
  if (switch_on(call, command_keys::v2)) text += (numbers_only ? std::to_string(now.day) : core::src_format_ordinal(now.day)) + " ";
  if (switch_on(call, command_keys::v3) && !numbers_only) text += std::string(names.days[now.weekday]) + " ";
  if (switch_on(call, command_keys::v4)) text += std::to_string(now.hour) + (numbers_only ? ":" : "h");
  if (switch_on(call, command_keys::v5)) text += two_digits(now.minute) + (numbers_only ? ":" : "m");
  if (switch_on(call, command_keys::v6)) text += two_digits(now.second) + (numbers_only ? "" : "s");

  // With the year on, the last unit letter goes too: "2024 9h05m" ends "2024 9h05".
  const auto last_is = [&text](auto test) { return !text.empty() && test(text.back()); };
  if (year && last_is([](char c) { return c < '0' || c > '9'; }))
    text.pop_back();
  else if (!year && last_is([](char c) { return c == ' '; }))
    text.pop_back();
  if (numbers_only && last_is([](char c) { return c == ':'; })) text.pop_back();

  ContainerCall(call).set_variable(command_keys::b0, rt::Value(std::move(text)));
  return CommandResult::go_on();
}

// ---- Templates ----

CommandResult get_date_time_formatted(CommandCall& call) {
  const rt::DateTime& dates = dates_of(call);
  const std::string date_template = call.args.text(command_keys::b0);
  const double now = dates.now();
  const VariableTarget target = prepare_result(call, command_keys::b1);
  const std::optional<std::string> text =
      core::src_format_date(dates, core::src_date_localized_formats(date_template), now);
  if (!text) return incorrect_format();
  return store(call, target, rt::Value(*text));
}

CommandResult date_time_math(CommandCall& call) {
  const rt::DateTime& dates = dates_of(call);
  const std::string typed_input = call.args.text(command_keys::b1);
  std::string output_template = call.args.text(command_keys::b4);
  // An empty output takes the input as typed, so a date word changes only
  // how the date is read, never how the result is written.
  if (output_template.empty()) output_template = typed_input;
  std::optional<std::string> date = call.args.text(command_keys::b2);
  std::string input_template = core::src_date_localized_formats(typed_input);
  output_template = core::src_date_localized_formats(output_template);

  if (date_word(*date)) {
    input_template = kStandardTemplate;
    date = date_text(dates, std::move(*date), input_template);
  }
  rt::Value amount = call.args.box(command_keys::b3);
  if (amount.is_string() && amount.string().empty()) amount = 0.0;

  const std::optional<double> from = date ? core::src_extract_date(dates, input_template, *date) : std::nullopt;
  if (!from) return incorrect_format();

  // An amount that spells no number and an operator or unit off their lists
  // are as wrong for the user as an unreadable date: no result.
  const double operation = call.args.option(command_keys::v1);
  const UnitOption* unit = unit_option(call, command_keys::v2);
  std::optional<double> number = core::date_amount(amount);
  if (number && operation == 1) *number = -*number;
  if (operation != 0 && operation != 1) number.reset();
  const std::optional<double> moved =
      number && unit ? core::src_math_date(dates, *from, *number, unit->name) : std::nullopt;
  const std::optional<std::string> result =
      moved ? core::src_format_date(dates, output_template, *moved) : std::nullopt;

  const VariableTarget target = prepare_result(call, command_keys::b0);
  if (!result) return incorrect_format();
  return store(call, target, rt::Value(*result));
}

CommandResult date_time_diff(CommandCall& call) {
  const rt::DateTime& dates = dates_of(call);
  const std::string date_template = core::src_date_localized_formats(call.args.text(command_keys::b1));
  // A date word keeps only the parts its template writes: "today" with a
  // template of days is today's midnight.
  const std::optional<std::string> first_text = date_text(dates, call.args.text(command_keys::b2), date_template);
  const std::optional<std::string> second_text = date_text(dates, call.args.text(command_keys::b3), date_template);
  const auto read = [&](const std::optional<std::string>& text) {
    return text ? core::src_extract_date(dates, date_template, *text) : std::nullopt;
  };
  const std::optional<double> first = read(first_text);
  const std::optional<double> second = read(second_text);
  const UnitOption* unit = unit_option(call, command_keys::v1);
  if (!first || !second || !unit) return incorrect_format();

  // Whole seconds, exact for every value the date functions build; positive
  // when the first date is the later one.
  const double seconds = rt::DateTime::unix_seconds_of(*first) - rt::DateTime::unix_seconds_of(*second);
  return store(call, prepare_result(call, command_keys::b0), rt::Value(seconds / unit->seconds));
}

}  // namespace

void register_date_commands(CommandRegistry& registry) {
  constexpr std::string_view kFamily = "dates";
  registry.add(CommandType::GetDateTime, get_date_time, kFamily);
  registry.add(CommandType::GetDateTimeFormatted, get_date_time_formatted, kFamily);
  registry.add(CommandType::DateTimeMath, date_time_math, kFamily);
  registry.add(CommandType::DateTimeDiff, date_time_diff, kFamily);
}

}  // namespace engine

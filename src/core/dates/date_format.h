// Writing a date-time value through a template of the date token language:
// literal text with tokens in braces such as {YYYY}-{MM}-{DD}. These are the
// tokens, case-sensitive:
//
//   M Mo MM MMM MMMM     month: 3, 3rd, 03, Mar, March
//   D Do DD              day of the month: 5, 5th, 05
//   d do dd ddd dddd     weekday from Sunday = 0: 2, 2nd, Tu, Tue, Tuesday
//   YY YYYY              year: 24, 2024
//   A a                  AM/PM, am/pm
//   H HH h hh k kk       hour: 0-23, 00-23, 12-hour (midnight 0), 00-12, 1-24, 01-24
//   m mm s ss            minute, second: 7, 07
//   Z ZZ                 the UTC offset in force now: +01:00, +0100
//   X                    Unix seconds
//
// Fields are read in the time-zone setting (local unless switched).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rt {
class DateTime;
}

namespace core {

// `date_names`: the English month names from January and weekday names from
// Sunday, whatever the program's language.
struct DateNames {
  std::array<std::string_view, 12> months;
  std::array<std::string_view, 7> days;
};
DateNames src_date_format_init();

// "1st", "2nd", "3rd", "4th", "11th" ... "21st".
std::string src_format_ordinal(double n);

// The text of one token (its name without braces) for a date; nullopt for a
// name that is no token and for a date that is not a finite number.
std::optional<std::string> src_date_replace_token(const rt::DateTime& clock, std::string_view token, double date);

// The template with every token replaced. Braces that do not pair up around
// a name stay as literal text; a pair around a name that is no token ({yyyy},
// {}) gives nullopt for the whole template, as does a date that is not a
// finite number.
std::optional<std::string> src_format_date(const rt::DateTime& clock, std::string_view date_template, double date);

}  // namespace core

// Moving a date by an amount of one calendar unit, and the named formats
// that expand to templates of the date token language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class DateTime;
}

namespace core {

// Moves a date by `amount` of "second", "minute", "hour", "day", "month" or
// "year" (exactly so written).
//
// Forward (amount zero or above): the whole amount, fraction dropped, is
// added to the date's UTC field with carry: days are 24 hours, and 31
// January + 1 month is 2 or 3 March.
// Backward: the amount, fraction and all, is taken from the date's field in
// the time-zone setting, borrowing from the larger units, and the date is
// built again with its fields' fractions dropped; so a day back keeps the
// local clock time across a change of daylight saving time, and 31 March
// - 1 month is 2 or 3 March.
//
// Nullopt for another unit, for an amount that is not finite, and for a
// result outside 1970..3000.
std::optional<double> src_math_date(const rt::DateTime& clock, double date, double amount, std::string_view unit);

// An amount as users give it: a number, or a text that spells one in
// decimal ("3", " -1.5 ", "+2", "1e2"). Nullopt for a text with anything
// else in it, a number that is not finite, and every other value.
std::optional<double> date_amount(const rt::Value& amount);

// src_math_date with the amount read by date_amount; nullopt when it reads
// none.
std::optional<double> src_math_date(const rt::DateTime& clock, double date, const rt::Value& amount,
                                    std::string_view unit);

// The template of a named format (LT, LTS, L, l, LL, ll, LLL, lll, LLLL,
// llll; iso8601, iso 8601, rfc3339, rfc 3339 and twitch in any letter case),
// or the text itself when it names none.
std::string src_date_localized_formats(std::string_view name);

}  // namespace core

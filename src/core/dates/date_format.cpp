/*
 * Writes a date into a template by replacing {token} pairs in place, from left to right.
 * src_format_date finds a pair and hands the name inside it to src_date_replace_token, which reads
 * the date's fields through the clock and returns the text to put there. A name that yields
 * nothing ends the whole formatting with nullopt, so a half-filled template is not returned.
 */
#include "core/dates/date_format.h"

#include <algorithm>
#include <cmath>

#include "core/dates/date_chars.h"
#include "core/dates/unix_time.h"
#include "runtime/value.h"

namespace core {

namespace {

constexpr double kDigitTolerance = 0.00001;

std::string number(std::int64_t v) { return std::to_string(v); }

std::string two_digits(std::int64_t v) {
  std::string text = std::to_string(v);
  return text.size() == 1 ? "0" + text : text;
}

}  // namespace

DateNames src_date_format_init() {
  return DateNames{
      {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
       "November", "December"},
      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
  };
}

std::string src_format_ordinal(double n) {
  std::string out = rt::number_to_text(n);
  // 10 to 19 take "th" before the last digit is looked at: 12 / 10 truncates to 1, so 12 gives
  // "12th", while 22 goes on to its last digit 2 and gives "22nd".
  if (std::fabs(std::trunc(n / 10) - 1) <= kDigitTolerance) return out + "th";
  const double last = std::fmod(n, 10);
  if (std::fabs(last - 1) <= kDigitTolerance) return out + "st";
  if (std::fabs(last - 2) <= kDigitTolerance) return out + "nd";
  if (std::fabs(last - 3) <= kDigitTolerance) return out + "rd";
  return out + "th";
}

std::optional<std::string> src_date_replace_token(const rt::DateTime& clock, std::string_view token, double date) {
  if (!std::isfinite(date)) return std::nullopt;
  const rt::DateFields f = clock.fields(date);
  const DateNames names = src_date_format_init();
  // Months count from 1 and weekdays from 0, so only the month is shifted. Both views point into
  // string literals and do not depend on `names` staying alive.
  const std::string_view month_name = names.months[f.month - 1];
  const std::string_view day_name = names.days[f.weekday];
  // 13 becomes 1, while 0 and 12 stay as they are; noon is thus 12 with PM and midnight 0 with AM.
  const int hour12 = f.hour > 12 ? f.hour - 12 : f.hour;
  const int hour24 = f.hour == 0 ? 24 : f.hour;

  if (token == "M") return number(f.month);
  if (token == "Mo") return src_format_ordinal(f.month);
  if (token == "MM") return two_digits(f.month);
  if (token == "MMM") return std::string(month_name.substr(0, 3));
  if (token == "MMMM") return std::string(month_name);
  if (token == "D") return number(f.day);
  if (token == "Do") return src_format_ordinal(f.day);
  if (token == "DD") return two_digits(f.day);
  if (token == "d") return number(f.weekday);
  if (token == "do") return src_format_ordinal(f.weekday);
  if (token == "dd") return std::string(day_name.substr(0, 2));
  if (token == "ddd") return std::string(day_name.substr(0, 3));
  if (token == "dddd") return std::string(day_name);
  if (token == "YY") {
    // Years below 100 have no third character: they give an empty text.
    const std::string year = number(f.year);
    return year.size() > 2 ? year.substr(2, 2) : std::string();
  }
  if (token == "YYYY") return number(f.year);
  if (token == "A") return std::string(f.hour < 12 ? "AM" : "PM");
  if (token == "a") return std::string(f.hour < 12 ? "am" : "pm");
  if (token == "H") return number(f.hour);
  if (token == "HH") return two_digits(f.hour);
  if (token == "h") return number(hour12);
  if (token == "hh") return two_digits(hour12);
  if (token == "k") return number(hour24);
  if (token == "kk") return two_digits(hour24);
  if (token == "m") return number(f.minute);
  if (token == "mm") return two_digits(f.minute);
  if (token == "s") return number(f.second);
  if (token == "ss") return two_digits(f.second);
  if (token == "Z") return src_get_timezone(clock);
  if (token == "ZZ") {
    const std::string offset = src_get_timezone(clock);
    // Drops the colon at index 3: "+01:00" gives "+01" and "00", joined to "+0100". The second
    // substr needs an offset of at least four characters, or it throws.
    return offset.substr(0, 3) + offset.substr(4, 2);
  }
  if (token == "X") return rt::number_to_text(unix_timestamp(date));
  return std::nullopt;
}

std::optional<std::string> src_format_date(const rt::DateTime& clock, std::string_view date_template, double date) {
  using namespace date_chars;
  if (!std::isfinite(date)) return std::nullopt;
  Chars text = decode(date_template);
  const std::size_t passes = std::count(text.begin(), text.end(), U'{');
  std::size_t pos = 0;
  for (std::size_t pass = 0; pass < passes; ++pass) {
    const std::size_t open = find_after(text, U'{', pos);
    const std::size_t close = find_after(text, U'}', pos);
    pos = open;
    // A "}" first, or none left: nothing pairs here.
    if (open > close || close == 0) continue;
    // `open` is 1-based, which makes it the 0-based index just after the brace: in "{DD}" open is
    // 1 and close is 4, so two characters from index 1 are taken.
    const Chars token = text.substr(open, close - open - 1);
    // The outer "{" stays; the next search starts after it and meets the
    // inner pair.
    if (token.find(U'{') != Chars::npos) continue;
    const std::optional<std::string> replacement = src_date_replace_token(clock, encode(token), date);
    if (!replacement) return std::nullopt;
    const Chars pair = U"{" + token + U"}";
    const std::size_t at = text.find(pair);
    if (at == Chars::npos) continue;
    // `pos` stays at the replacement's first character, whatever its length. For 5 March "{D}/{M}"
    // becomes "5/{M}" with pos 1, and the next search finds the brace at position 3.
    text.replace(at, pair.size(), decode(*replacement));
  }
  return encode(text);
}

}  // namespace core

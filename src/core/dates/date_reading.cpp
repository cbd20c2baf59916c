/*
 * Reads the value of one date token from the front of a text into a DateParseState that is passed
 * on from token to token. reverse_token picks a reader by the token's name; the reader asks
 * Reading::fits whether a width agrees with the template, checks the characters, stores the field
 * and reports in `length` how many it consumed. A reader may also consume nothing and leave the
 * fields alone, or return nullopt, which means the text does not match. The caller has to step
 * past `length` characters before the next token.
 */
#include "core/dates/date_reading.h"

#include <cmath>

#include "core/dates/date_chars.h"
#include "core/dates/date_format.h"
#include "core/dates/unix_time.h"
#include "core/utils/dev_log.h"
#include "runtime/text/text.h"

namespace core {

namespace {

using date_chars::Chars;
using date_chars::CharsView;
using Key = double DateParseState::*;

// One token's reading: the text from the token on and the template
// character after it, and the date functions' clock for the tokens that
// read it (none for the number readers alone).
struct Reading {
  const rt::DateTime* clock;
  CharsView text;
  CharsView next;

  // The text character after `width` characters is the template's next one.
  bool fits(std::size_t width) const {
    // A following "{" means another token comes directly after, so there is no separator to check
    // and every width fits. An empty `next` is the template's end: the text must then have no
    // character after `width`, but it may be shorter, so a take can hold fewer characters than
    // asked for.
    return next == U"{" || date_chars::char_at(text, width + 1) == next;
  }
  CharsView take(std::size_t width) const { return date_chars::take(text, width); }
};

// A take with no characters (the text has ended) is no number.
bool all_digits(CharsView take) {
  if (take.empty()) return false;
  for (char32_t c : take) {
    if (c < U'0' || c > U'9') return false;
  }
  return true;
}

// Needs a take that all_digits has accepted; other characters would be counted as if they were
// digits.
double digits_value(CharsView take) {
  double v = 0;
  for (char32_t c : take) v = v * 10 + static_cast<double>(c - U'0');
  return v;
}

std::optional<DateParseState> one_or_two(DateParseState state, const Reading& r, Key key, double max) {
  // Two digits are tried first, so "12/" before a "/" reads 12, while "3/2024" fails here because
  // its third character is "2". Where the text ends after "5", the take of two is just "5" and is
  // accepted.
  if (r.fits(2) && all_digits(r.take(2)) && digits_value(r.take(2)) <= max) {
    state.*key = digits_value(r.take(2));
    state.length = static_cast<std::int64_t>(r.take(2).size());  // 1 where the text ends
    return state;
  }
  // Also reached when two digits exceed `max`: for a month directly followed by another token,
  // "45" reads 4 and leaves the 5 to that token. One digit is not compared with `max`; the limits
  // passed by reverse_token are all 12 or more.
  if (r.fits(1)) {
    if (!all_digits(r.take(1))) return std::nullopt;
    state.*key = digits_value(r.take(1));
    state.length = 1;
    return state;
  }
  // Neither width fits: the field keeps its value and the caller's zero `length` stands, which is
  // not a failure.
  return state;
}

std::optional<DateParseState> exactly_two(DateParseState state, const Reading& r, Key key, double max) {
  // A separator in the wrong place leaves the field as it was, while a take that fits but is no
  // number, or exceeds `max`, fails the whole reading.
  if (!r.fits(2)) return state;
  if (!all_digits(r.take(2)) || digits_value(r.take(2)) > max) return std::nullopt;
  state.*key = digits_value(r.take(2));
  state.length = static_cast<std::int64_t>(r.take(2).size());
  return state;
}

bool equals(CharsView chars, std::string_view ascii) {
  // A take cut short by the end of the text must not pass for the whole name, so the lengths are
  // compared first.
  if (chars.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    if (chars[i] != static_cast<char32_t>(static_cast<unsigned char>(ascii[i]))) return false;
  }
  return true;
}

// The index of the first name whose first `letters` characters (all of it
// when `letters` is 0) the text begins with, where that reading fits.
template <std::size_t N>
std::optional<std::size_t> find_name(const std::array<std::string_view, N>& names, const Reading& r,
                                     std::size_t letters) {
  for (std::size_t i = 0; i < N; ++i) {
    // The names are ASCII, so bytes and characters count alike here. The match is case-sensitive,
    // and the returned index is 0-based: "Mar" with three letters gives 2, to which the month
    // readers add 1.
    const std::string_view name = letters ? names[i].substr(0, letters) : names[i];
    if (r.fits(name.size()) && equals(r.take(name.size()), name)) return i;
  }
  return std::nullopt;
}

// Weekdays are stepped over, never checked against the date: a name or
// number that is there is consumed, anything else consumes nothing.
DateParseState step_over_weekday(DateParseState state, std::string_view token, const Reading& r) {
  const DateNames names = src_date_format_init();
  std::size_t width = 0;
  if (token == "dddd" || token == "ddd" || token == "dd") {
    // 0 asks find_name for whole names, whose widths differ, so the width is then taken from the
    // name that matched.
    const std::size_t letters = token == "dddd" ? 0 : token.size();
    if (const auto i = find_name(names.days, r, letters)) width = letters ? letters : names.days[*i].size();
  } else if (token == "d") {
    if (r.fits(1) && all_digits(r.take(1)) && digits_value(r.take(1)) <= 6) width = 1;
  } else {  // "do"
    // The ordinals of 0 to 6 are all three characters long, "0th" to "6th". The suffix must be the
    // right one too: "2nd" is stepped over, "2th" is not. The digit is checked before digits_value
    // uses it.
    if (r.fits(3) && all_digits(r.take(1)) && digits_value(r.take(1)) <= 6 &&
        equals(r.take(3), src_format_ordinal(digits_value(r.take(1))))) {
      width = 3;
    }
  }
  state.length = static_cast<std::int64_t>(width);
  return state;
}

// The hours of a UTC offset whose minutes start at `minutes_at`.
std::optional<double> offset_hours(std::string_view offset, std::size_t minutes_at);
constexpr std::size_t kMinutesAfterColon = 4;  // +hh:mm
constexpr std::size_t kMinutesAfterHours = 3;  // +hhmm

std::optional<DateParseState> read_offset(DateParseState state, std::string_view token, const Reading& r) {
  // "+hh:mm" is six characters and "+hhmm" five. Unlike the number readers, a misfit here fails
  // the reading.
  const std::size_t width = token == "Z" ? 6 : 5;
  if (!r.fits(width)) return std::nullopt;
  const std::optional<double> written =
      offset_hours(date_chars::encode(r.text), token == "Z" ? kMinutesAfterColon : kMinutesAfterHours);
  const std::optional<double> local = offset_hours(src_get_timezone(*r.clock), kMinutesAfterColon);
  if (!written || !local) return std::nullopt;
  // The hours to add to the written time to get local time: with local +02:00 and a written
  // -05:00, 2 - (-5) = 7, so 10:00 becomes 17:00. src_extract_date applies it after building the
  // date.
  state.diffTM = *local - *written;
  // The size of the take, not `width`: a lone "Z" ending the text counts as one character.
  state.length = static_cast<std::int64_t>(r.take(width).size());
  return state;
}

std::optional<DateParseState> read_unix_seconds(DateParseState state, const Reading& r) {
  std::size_t width = 0;
  // The widest run comes first, so that digits are not left behind: "86400/" before a "/" fits
  // only at width 5. At the end of both template and text, width 10 fits at once and the take is
  // simply shorter.
  for (std::size_t n = 10; n >= 2; --n) {
    if (r.fits(n) && all_digits(r.take(n))) {
      width = n;
      break;
    }
  }
  if (width == 0) return std::nullopt;
  const std::optional<double> date =
      date_from_timestamp(rt::Value(date_chars::encode(r.take(width))));
  if (!date) return std::nullopt;
  // The fields are read in the clock's time-zone setting, the same one src_extract_date builds the
  // date in, so the moment survives the round trip. They replace whatever earlier tokens had set.
  const rt::DateFields f = r.clock->fields(*date);
  state.year = static_cast<double>(f.year);
  state.month = f.month;
  state.day = f.day;
  state.hour = f.hour;
  state.minute = f.minute;
  state.second = f.second;
  state.length = static_cast<std::int64_t>(r.take(width).size());
  return state;
}

// A decimal integer at the start of a text, with an optional sign.
std::optional<double> leading_integer(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t first_digit = i;
  double v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
  // A sign with no digit after it is no number, which keeps it apart from a written zero.
  if (i == first_digit) return std::nullopt;
  return negative ? -v : v;
}

std::optional<double> offset_hours(std::string_view offset, std::size_t minutes_at) {
  // ISO 8601 and RFC 3339 write UTC itself as the letter Z.
  if (!offset.empty() && (offset[0] == 'Z' || offset[0] == 'z')) return 0.0;
  const std::optional<double> hours = leading_integer(offset.substr(0, 3));
  // The bounds check comes first because substr throws for a start past the end. An offset that
  // stops after its hours has no minutes and so gives nullopt.
  const std::optional<double> minutes =
      minutes_at < offset.size() ? leading_integer(offset.substr(minutes_at, 2)) : std::nullopt;
  if (!hours || !minutes) return std::nullopt;
  // The minutes carry no sign of their own and follow the hours: "-03:30" is -3 - 30/60 = -3.5,
  // not -2.5.
  const double sign = *hours > 0 ? 1 : (*hours < 0 ? -1 : 0);
  return *hours + sign * *minutes / 60;
}

std::optional<DateParseState> reverse_token(std::string_view token, const Reading& r,
                                            std::optional<DateParseState> given) {
  // The first token starts from the defaults; later ones go on with the fields already read.
  DateParseState state = given ? std::move(*given) : new_date_parse_state(*r.clock);
  // `length` belongs to one token. Without this reset, a reader that consumes nothing would report
  // the previous token's width and the caller would skip text.
  state.length = 0;

  if (token == "Mo" || token == "M") return one_or_two(std::move(state), r, &DateParseState::month, 12);
  if (token == "MM") return exactly_two(std::move(state), r, &DateParseState::month, 12);
  if (token == "MMM") {
    // A misfit fails, but three fitting characters that name no month leave the month alone and
    // consume nothing. MMMM fails in both cases.
    if (!r.fits(3)) return std::nullopt;
    if (const auto i = find_name(src_date_format_init().months, r, 3)) {
      state.month = static_cast<double>(*i + 1);
      state.length = 3;
    }
    return state;
  }
  if (token == "MMMM") {
    const DateNames names = src_date_format_init();
    const auto i = find_name(names.months, r, 0);
    if (!i) return std::nullopt;
    state.month = static_cast<double>(*i + 1);
    state.length = static_cast<std::int64_t>(names.months[*i].size());
    return state;
  }
  if (token == "Do" || token == "D") return one_or_two(std::move(state), r, &DateParseState::day, 31);
  if (token == "DD") return exactly_two(std::move(state), r, &DateParseState::day, 31);
  if (token == "d" || token == "do" || token == "dd" || token == "ddd" || token == "dddd") {
    return step_over_weekday(std::move(state), token, r);
  }
  if (token == "YY") {
    if (!r.fits(2) || !all_digits(r.take(2))) return std::nullopt;
    const double v = digits_value(r.take(2));
    // Two-digit years run from 1970 to 2069: "69" is 2069 and "70" is 1970.
    state.year = v < 70 ? 2000 + v : 1900 + v;
    state.length = 2;
    return state;
  }
  if (token == "YYYY") {
    // The lower limit also refuses a year cut short by the end of the text, such as "202", so the
    // fixed length of 4 below holds.
    if (!r.fits(4) || !all_digits(r.take(4)) || digits_value(r.take(4)) < 1970) return std::nullopt;
    state.year = digits_value(r.take(4));
    state.length = 4;
    return state;
  }
  if (token == "A" || token == "a") {
    // The two characters are not compared with "am" or "pm" here; src_extract_date later adds 12
    // to an hour below 12 when they are "pm".
    if (!r.fits(2)) return std::nullopt;
    const std::string written = date_chars::encode(r.take(2));
    // Only "pm" means afternoon later, so "a" reading "PM" keeps the morning.
    state.am_pm = token == "A" ? rt::text::lower(written) : written;
    state.length = static_cast<std::int64_t>(r.take(2).size());
    return state;
  }
  if (token == "H") return one_or_two(std::move(state), r, &DateParseState::hour, 23);
  if (token == "HH") return exactly_two(std::move(state), r, &DateParseState::hour, 23);
  if (token == "h") return one_or_two(std::move(state), r, &DateParseState::hour, 12);
  if (token == "hh") return exactly_two(std::move(state), r, &DateParseState::hour, 12);
  if (token == "k" || token == "kk") {
    std::optional<DateParseState> read = token == "k"
                                             ? one_or_two(std::move(state), r, &DateParseState::hour, 23)
                                             : exactly_two(std::move(state), r, &DateParseState::hour, 23);
    // Hour 0 is written as 24 on this clock.
    if (read && read->hour == 0) read->hour = 24;
    return read;
  }
  if (token == "m") return one_or_two(std::move(state), r, &DateParseState::minute, 59);
  if (token == "mm") return exactly_two(std::move(state), r, &DateParseState::minute, 59);
  if (token == "s") return one_or_two(std::move(state), r, &DateParseState::second, 59);
  if (token == "ss") return exactly_two(std::move(state), r, &DateParseState::second, 59);
  if (token == "Z" || token == "ZZ") return read_offset(std::move(state), token, r);
  if (token == "X") return read_unix_seconds(std::move(state), r);
  // A name that is no token consumes nothing and the reading goes on, whereas
  // src_date_replace_token answers nullopt for it.
  return state;
}

}  // namespace

DateParseState new_date_parse_state(const rt::DateTime& clock) {
  DateParseState state;
  // Only the year depends on the clock; the other fields keep the defaults of DateParseState.
  state.year = static_cast<double>(clock.current_fields().year);
  return state;
}

namespace date_chars {
// Extraction works on characters already; this spares it the round trip.
std::optional<DateParseState> reverse_token_chars(const rt::DateTime& clock, std::string_view token, CharsView text,
                                                  CharsView next, std::optional<DateParseState> state) {
  return reverse_token(token, Reading{&clock, text, next}, std::move(state));
}
}  // namespace date_chars

std::optional<DateParseState> src_date_reverse_token(const rt::DateTime& clock, std::string_view token,
                                                     std::string_view text, std::string_view next,
                                                     std::optional<DateParseState> state) {
  // Reading holds views, so the decoded texts need locals that live through the call. `next`
  // should be one character or empty: fits compares it with a single character, so a longer one
  // would not match.
  const Chars text_chars = date_chars::decode(text);
  const Chars next_chars = date_chars::decode(next);
  return reverse_token(token, Reading{&clock, text_chars, next_chars}, std::move(state));
}

std::optional<DateParseState> src_date_reverse_token_1or2(DateParseState state, std::string_view text,
                                                          double DateParseState::*key, double max,
                                                          std::string_view next) {
  const Chars text_chars = date_chars::decode(text);
  const Chars next_chars = date_chars::decode(next);
  // The reader leaves `length` alone when no width fits, so it is cleared here as reverse_token
  // does. The null clock is fine because one_or_two does not use it.
  state.length = 0;
  return one_or_two(std::move(state), Reading{nullptr, text_chars, next_chars}, key, max);
}

std::optional<DateParseState> src_date_reverse_token_2(DateParseState state, std::string_view text,
                                                       double DateParseState::*key, double max,
                                                       std::string_view next) {
  const Chars text_chars = date_chars::decode(text);
  const Chars next_chars = date_chars::decode(next);
  state.length = 0;
  return exactly_two(std::move(state), Reading{nullptr, text_chars, next_chars}, key, max);
}

std::optional<double> src_date_timezone_to_number(const DevLog& log, std::string_view offset,
                                                  std::string_view form) {
  // The form only tells where the minutes start: "+05:30" as Z and "+0530" as ZZ both give 5.5.
  // Any other form is logged and gives nullopt.
  if (form == "Z") return offset_hours(offset, kMinutesAfterColon);
  if (form == "ZZ") return offset_hours(offset, kMinutesAfterHours);
  log.log("Incorrect Token TimeZone");
  return std::nullopt;
}

}  // namespace core

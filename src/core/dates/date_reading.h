// Reading one token of a date template back from the front of a text (the
// reverse of src_date_replace_token). Extraction calls it token by token,
// handing on the state, and steps over the characters each token consumed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {
class DateTime;
}

namespace core {

class DevLog;

// `date_parse_state`: the fields read so far.
struct DateParseState {
  double year = 1970;  // the current year when made
  double month = 1;
  double day = 1;
  double hour = 0;
  double minute = 0;
  double second = 0;
  double diffTM = 0;  // hours from the text's UTC offset to the local one
  std::int64_t length = 0;  // characters the last token consumed
  std::string am_pm = "am";
};

// A fresh state: the current year, 1 January, 00:00:00, "am".
DateParseState new_date_parse_state(const rt::DateTime& clock);

// Reads `token` from the front of `text`. `next` is the template character
// after the token's "}" ("{" when another token follows at once, empty at
// the end of the template). A reading fits when the text character after
// it equals `next` (any character when `next` is "{").
//
// Where the text ends inside a reading, the characters that were there
// count (a last "7" read as {s} consumes 1); no characters at all is no
// number and fails.
//
// Nullopt (no state) starts a new state. Returns the updated state, or
// nullopt when the text does not match the token. A name that is no token
// and a reading that does not fit consume nothing (length 0) and are no
// failure. Weekday names and numbers are stepped over when they are there
// and never checked against the date.
std::optional<DateParseState> src_date_reverse_token(const rt::DateTime& clock, std::string_view token,
                                                     std::string_view text, std::string_view next,
                                                     std::optional<DateParseState> state);

// A number of one or two digits into `key`, two digits only up to `max`.
std::optional<DateParseState> src_date_reverse_token_1or2(DateParseState state, std::string_view text,
                                                          double DateParseState::*key, double max,
                                                          std::string_view next);
// A number of exactly two digits, at most `max`, into `key`.
std::optional<DateParseState> src_date_reverse_token_2(DateParseState state, std::string_view text,
                                                       double DateParseState::*key, double max,
                                                       std::string_view next);

// The hours of a UTC offset text: form "Z" reads +hh:mm, "ZZ" reads +hhmm.
// The minutes take the sign of the hours (+05:30 is 5.5, -03:30 is -3.5,
// and +00:30 is 0). Nullopt when the hour or minute characters are no
// number (the "Z" that ISO 8601 writes for UTC) and for any other form,
// which is said on the developer log.
std::optional<double> src_date_timezone_to_number(const DevLog& log, std::string_view offset, std::string_view form);

}  // namespace core

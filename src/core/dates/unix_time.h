// Clock stamps: Unix time of a date, dates of Unix times, the local UTC
// offset now in force, and the seconds since 2020 on the local clock.
//
// The date functions read the clock and the time-zone setting of the
// rt::DateTime they are handed (the program's is CoreState::date_time).
#pragma once

#include <optional>
#include <string>

#include "runtime/system/datetime.h"
#include "runtime/value.h"

namespace core {

// Switches the time-zone setting for a scope and puts the old one back.
class TimeZoneSwitch {
 public:
  TimeZoneSwitch(rt::DateTime& clock, rt::TimeZoneSetting setting);
  ~TimeZoneSwitch();
  TimeZoneSwitch(const TimeZoneSwitch&) = delete;
  TimeZoneSwitch& operator=(const TimeZoneSwitch&) = delete;

 private:
  rt::DateTime& clock_;
  rt::TimeZoneSetting saved_;
};

// Whole seconds from 1970-01-01 00:00:00 UTC to the date (the distance, so
// without sign); an undefined date, or none, means now on `clock`. A date
// that is not a number reads as now too.
double unix_timestamp(const rt::DateTime& clock);
double unix_timestamp(double date);
double unix_timestamp(const rt::DateTime& clock, const rt::Value& date);

// The date of a count of seconds since 1970-01-01 00:00:00 UTC: a number
// (its fraction dropped toward zero) or a text that begins with decimal
// digits (those digits are read). Nullopt for any other value, a number
// that is not finite, and an instant outside 1970..3000.
std::optional<double> date_from_timestamp(const rt::Value& seconds);

// The local UTC offset now in force as "+hh:mm" or "-hh:mm".
std::string src_get_timezone(const rt::DateTime& clock);

// Seconds from 2020-01-01 00:00:00 to the clock's current fields in the
// time-zone setting, every year divisible by four counted as a leap year.
double scr_time_since_2020(const rt::DateTime& clock);

}  // namespace core

#include "core/dates/unix_time.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>


namespace core {

TimeZoneSwitch::TimeZoneSwitch(rt::DateTime& clock, rt::TimeZoneSetting setting)
    : clock_(clock), saved_(clock.timezone()) {
  clock_.set_timezone(setting);
}

TimeZoneSwitch::~TimeZoneSwitch() { clock_.set_timezone(saved_); }

double unix_timestamp(const rt::DateTime& clock) { return unix_timestamp(clock.now()); }

double unix_timestamp(double date) {
  // The epoch in whole days, without the half second of a built value.
  const double epoch = rt::DateTime::kUnixEpochDays;
  return std::floor(rt::DateTime::seconds_between(epoch, date));
}

double unix_timestamp(const rt::DateTime& clock, const rt::Value& date) {
  if (!date.is_number() || !std::isfinite(date.real())) return unix_timestamp(clock);
  return unix_timestamp(date.real());
}

std::optional<double> date_from_timestamp(const rt::Value& seconds) {
  double count;
  if (seconds.is_number()) {
    count = std::trunc(seconds.real());
  } else if (seconds.is_string()) {
    const std::string& text = seconds.string();
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    count = std::strtod(text.substr(0, digits).c_str(), nullptr);
  } else {
    return std::nullopt;
  }
  // Seconds outside 1970..3000 give no date; the check also keeps the
  // conversion to whole seconds defined.
  if (!std::isfinite(count) || count < 0 || count > static_cast<double>(rt::DateTime::kLastSecond)) {
    return std::nullopt;
  }
  return rt::DateTime::from_unix_seconds(static_cast<std::int64_t>(count));
}

std::string src_get_timezone(const rt::DateTime& clock) {
  // Both readings are of one instant, so a second or a change of daylight
  // saving time cannot fall between them.
  const double now = clock.now();
  rt::DateTime reader = clock;
  reader.set_timezone(rt::TimeZoneSetting::Utc);
  const rt::DateFields utc = reader.fields(now);
  reader.set_timezone(rt::TimeZoneSetting::Local);
  const rt::DateFields local = reader.fields(now);
  const auto date_key = [](const rt::DateFields& f) { return (f.year * 100 + f.month) * 100 + f.day; };
  int day_shift = 0;
  if (date_key(local) > date_key(utc)) day_shift = 1;
  if (date_key(local) < date_key(utc)) day_shift = -1;
  const int minutes = (local.hour * 60 + local.minute) - (utc.hour * 60 + utc.minute) + 1440 * day_shift;
  const int magnitude = std::abs(minutes);
  std::string out = minutes < 0 ? "-" : "+";
  const auto two_digits = [&out](int v) {
    if (v < 10) out += '0';
    out += std::to_string(v);
  };
  two_digits(magnitude / 60);
  out += ':';
  two_digits(magnitude % 60);
  return out;
}

double scr_time_since_2020(const rt::DateTime& clock) {
  static constexpr double kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const rt::DateFields f = clock.current_fields();
  const double year = static_cast<double>(f.year);
  double total = (year - 2020) * 31536000;
  // Every year divisible by four counts as a leap year, as it does until 2100.
  for (std::int64_t y = 2020; y < f.year; ++y) {
    if (y % 4 == 0) total += 86400;
  }
  total += 86400 * kDaysBeforeMonth[f.month - 1];
  if (f.month > 2 && f.year % 4 == 0) total += 86400;
  total += 86400.0 * (f.day - 1) + 3600.0 * f.hour + 60.0 * f.minute + f.second;
  return total;
}

}  // namespace core

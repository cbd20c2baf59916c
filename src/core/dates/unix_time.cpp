#include "core/dates/unix_time.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/core_state.h"

namespace core {

rt::DateTime& date_time() { return state().date_time; }

TimeZoneSwitch::TimeZoneSwitch(rt::TimeZoneSetting setting) : saved_(date_time().timezone()) {
  date_time().set_timezone(setting);
}

TimeZoneSwitch::~TimeZoneSwitch() { date_time().set_timezone(saved_); }

double unix_timestamp() { return unix_timestamp(date_time().now()); }

double unix_timestamp(double date) {
  // The epoch in whole days, without the half second of a built value.
  const double epoch = rt::DateTime::kUnixEpochDays;
  return std::floor(rt::DateTime::seconds_between(epoch, date));
}

double unix_timestamp(const rt::Value& date) {
  if (!date.is_number() || !std::isfinite(date.real())) return unix_timestamp();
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
  // Anything past these cannot land in 1970..3000; the check keeps the
  // conversion to whole seconds defined.
  if (!std::isfinite(count) || count < 0 || count > static_cast<double>(rt::DateTime::kLastSecond)) {
    return std::nullopt;
  }
  return date_time().add(rt::DateTime::kUnixEpochDays, rt::DateUnit::Second, static_cast<std::int64_t>(count));
}

std::string src_get_timezone() {
  // Both readings are of one instant, so a second or a change of daylight
  // saving time cannot fall between them.
  const double now = date_time().now();
  rt::DateFields utc;
  rt::DateFields local;
  {
    TimeZoneSwitch to_utc(rt::TimeZoneSetting::Utc);
    utc = date_time().fields(now);
    date_time().set_timezone(rt::TimeZoneSetting::Local);
    local = date_time().fields(now);
  }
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

double scr_time_since_2020() {
  static constexpr double kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const rt::DateFields f = date_time().current_fields();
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

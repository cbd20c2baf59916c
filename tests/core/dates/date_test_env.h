// The date functions' clock with the machine's zone pinned and, where asked,
// the clock stopped, so date results hold on any machine.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/dates/unix_time.h"
#include "runtime/system/datetime.h"
#include "support/zone_scope.h"

namespace dates_test {

using test_support::ZoneScope;

class DateTestEnv {
 public:
  explicit DateTestEnv(const char* zone = "UTC") : zone_(zone) {}

  rt::DateTime& dates() { return dates_; }
  void stop_clock_at(std::int64_t unix_seconds) { dates().set_fixed_now(unix_seconds); }
  // Local fields to a value; the test fails loudly on an impossible date.
  double local(double year, double month, double day, double hour = 0, double minute = 0, double second = 0) {
    return dates().make(year, month, day, hour, minute, second).value();
  }
  double utc(double year, double month, double day, double hour = 0, double minute = 0, double second = 0) {
    core::TimeZoneSwitch to_utc(dates_, rt::TimeZoneSetting::Utc);
    return local(year, month, day, hour, minute, second);
  }
  // "2024-03-05 14:07:09" in the time-zone setting.
  std::string text(double date) {
    const rt::DateFields f = dates().fields(date);
    char out[40];
    std::snprintf(out, sizeof out, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(f.year), f.month,
                  f.day, f.hour, f.minute, f.second);
    return out;
  }
  std::string text(const std::optional<double>& date) { return date ? text(*date) : "undefined"; }

 private:
  ZoneScope zone_;
  rt::DateTime dates_;
};

}  // namespace dates_test

// What the crash handler sends and decides after the texts: the report
// messages for the crash-report webhook, and the crash counter that stops
// the automatic restart after three quick crashes.
#pragma once

#include <string>
#include <string_view>

#include "runtime/frame/instances.h"

namespace app::crash {

// A report holds `crash_extra_data` up to here; the extra message the rest
// up to kExtraDataEnd.
inline constexpr std::int64_t kExtraDataPiece = 1000;
inline constexpr std::int64_t kExtraDataEnd = 4000;
// A crash at most this many seconds after the one before continues a series.
inline constexpr double kCrashSeriesSeconds = 30;
// The crash of a series that no longer restarts the program.
inline constexpr double kCrashesBeforeGivingUp = 3;

// The report's title word for the crash context.
std::string report_title(double error_type);

struct ReportFacts {
  std::string architecture;
  std::string os_type;
  double os_version = 0;
  std::string twitch_chat_connected;  // "1", "0" or "undefined"
  std::string twitch_pubsub_connected;
  std::string bridge_connected;
  std::string comment;
};

// `crash_report`: the main message; `error` already redacted.
std::string crash_report_json(const rt::ErrorRecord& error, std::string_view title, double unix_time,
                              const ReportFacts& facts, std::string_view extra_first_piece);
// `crash_report_extra`: the second piece of `crash_extra_data`.
std::string crash_report_extra_json(std::string_view title, double unix_time, std::string_view extra_second_piece);

// The step after a crash with the automatic restart on.
struct CrashCount {
  double crash_number = 0;  // written to [last_crash_data]
  bool restart = false;
};
CrashCount next_crash_count(double last_crash, double recent_crashes, double now_since_2020);

}  // namespace app::crash

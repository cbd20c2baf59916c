/*
 * Builds the JSON bodies of the two crash report messages as text and decides whether a crash is
 * followed by a restart. Names and values go through one helper that encodes them, while braces,
 * commas and the colour are appended as literal text, so the order of the appends is what keeps
 * the JSON well formed. Nothing here redacts or shortens its input: the error and the extra data
 * must arrive already redacted and cut to size. The functions keep no state, so the crash counter
 * goes in and comes back as plain values.
 */
#include "app/crash/crash_report.h"

#include <cmath>

#include "core/version.h"
#include "runtime/json/json.h"
#include "runtime/text/text.h"

namespace app::crash {

namespace {

// Spliced in without quotes, so it has to stay a bare JSON number.
constexpr std::string_view kReportColour = "14177041";

bool is(double value, double code) { return std::fabs(value - code) <= 0.00001; }

// Cuts toward zero: 12.9 gives "12" and -1.5 gives "-1". The value must be finite and fit a long
// long, or the cast is undefined.
std::string whole(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

void member(std::string& out, std::string_view name, std::string_view text) {
  rt::json::encode_text_into(name, out);
  out += ": ";
  rt::json::encode_text_into(text, out);
}

void field(std::string& out, std::string_view name, std::string_view value, bool in_line) {
  out += "{ ";
  member(out, "name", name);
  out += ", ";
  member(out, "value", value);
  // The key is written only when true; a field without it simply lacks "inline".
  if (in_line) out += ", \"inline\": true";
  out += " }";
}

std::string without_line_feeds(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\n') out += c;
  return out;
}

// Every "\n\n" becomes "\n", left to right in one pass.
std::string single_line_feeds(std::string_view text) { return rt::text::replace_all(text, "\n\n", "\n"); }

}  // namespace

// A code that matches none of the four, such as 0, ends in the last title, which differs from the
// one for -1.
std::string report_title(double error_type) {
  if (is(error_type, -1)) return "Unknown Error";
  if (is(error_type, 1)) return "HTTP Error";
  if (is(error_type, 2)) return "Pubsub Error";
  if (is(error_type, 3)) return "Twitch Chat Error";
  return "Unknown (1) Error";
}

std::string crash_report_json(const rt::ErrorRecord& error, std::string_view title, double unix_time,
                              const ReportFacts& facts, std::string_view extra_first_piece) {
  std::string stack;
  // Line feeds inside a frame are dropped first, so each frame takes exactly one line of the stack
  // trace.
  for (const std::string& frame : error.stacktrace) stack += without_line_feeds(frame) + "\n";
  const std::string description = "**Error:** " + error.message + "\n**Script Name:** " + error.script +
                                  "\n**Line Number:** " + whole(error.line) + "\n**Detailed Error: **\n" +
                                  single_line_feeds(error.long_message) + "\n**Stack Trace: **\n" + stack;

  std::string out = "{ \"tts\": false, \"embeds\": [ { ";
  member(out, "type", "rich");
  out += ", ";
  member(out, "title", std::string(title) + " at " + whole(unix_time));
  out += ", ";
  member(out, "description", description);
  out += ", \"color\": " + std::string(kReportColour) + ", \"fields\": [ ";
  field(out, "Version", core::kProgramVersion, true);
  out += ", ";
  field(out, "Architecture", facts.architecture, true);
  out += ", ";
  field(out, "OS Type + Version", facts.os_type + ", " + whole(facts.os_version), true);
  out += ", ";
  field(out, "Twitch Chat Connected", facts.twitch_chat_connected, false);
  out += ", ";
  field(out, "Pubsub Connected", facts.twitch_pubsub_connected, false);
  out += ", ";
  field(out, "Bridge Connected", facts.bridge_connected, false);
  out += ", ";
  field(out, "User Comment", facts.comment, false);
  out += ", ";
  field(out, "Extra Data", extra_first_piece, false);
  out += " ] } ] }";
  return out;
}

std::string crash_report_extra_json(std::string_view title, double unix_time, std::string_view extra_second_piece) {
  std::string out = "{ \"tts\": false, \"embeds\": [ { ";
  member(out, "type", "rich");
  out += ", ";
  // Given the same title and time as the main message, this ends in that message's exact title,
  // which ties the two together.
  member(out, "title", "Extra Data for " + std::string(title) + " at " + whole(unix_time));
  out += ", ";
  member(out, "description", extra_second_piece);
  out += ", \"color\": " + std::string(kReportColour) + " } ] }";
  return out;
}

// With the last crash at 1000 and one recent crash, a crash at 1030 has a gap of 30 and makes the
// count 2; at 1031 the count starts again at 1.
CrashCount next_crash_count(double last_crash, double recent_crashes, double now_since_2020) {
  // A clock set back gives a negative gap, which counts as quick too.
  const double count = now_since_2020 - last_crash <= kCrashSeriesSeconds ? recent_crashes + 1 : 1;
  if (count < kCrashesBeforeGivingUp) return {count, true};
  // Storing 0 ends the series: after the third quick crash, the next one counts as 1 and restarts
  // the program, however soon it comes.
  return {0, false};
}

}  // namespace app::crash

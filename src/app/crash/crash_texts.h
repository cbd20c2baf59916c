// The texts of a crash: the summary shown to the user (`crash_text`), the
// full form logged and copied (`crash_detail_text`), the copy for the crash
// report (`crash_extra_data`), and the entry appended to error_log.txt. Line
// breaks are lone carriage returns throughout.
//
// Every item that comes from outside the program's own code (a chat line, a
// PubSub message, an HTTP reply, the error's message and stack) passes
// through redact_secrets before it is cut or written anywhere.
#pragma once

#include <string>
#include <string_view>

#include "runtime/frame/instances.h"

namespace app::crash {

// 52 number signs and a carriage return.
inline constexpr std::string_view kRuleLine = "####################################################\r";
inline constexpr std::string_view kLogSeparator = "-------------------------------------------\rSince 2020: ";

// "FATAL ERROR", the rule and the program's version.
std::string crash_head();

// The part that says what the program was doing; both forms end with "\r".
struct ContextBlock {
  std::string summary;  // items cut to their first 100 characters, then "..."
  std::string detail;   // items whole
};

ContextBlock unknown_context();
ContextBlock button_context(std::string_view button_id, std::string_view command_name, std::string_view position);
ContextBlock http_context(std::string_view reply_json, std::string_view demand_json);
ContextBlock pubsub_context(std::string_view message_json);
ContextBlock chat_context(std::string_view line);

struct CrashTexts {
  std::string crash_text;
  std::string crash_detail_text;
  std::string crash_extra_data;
};

// The error with its texts redacted (message, long message, stack lines).
rt::ErrorRecord redacted(const rt::ErrorRecord& error);
// The texts of an error (already redacted) in the given context; no
// context block when `context` is null.
CrashTexts compose_crash_texts(const ContextBlock* context, const rt::ErrorRecord& error);
// The entry appended to error_log.txt.
std::string error_log_entry(double since_2020, std::string_view crash_detail_text);

// The text with the values of tokens, keys, passwords, secrets and
// Authorization headers replaced by "***", in the forms they take in JSON
// (also JSON inside a JSON text), query strings and forms, header lines and
// INI lines, and after "oauth:" and "Bearer ".
std::string redact_secrets(std::string_view text);

}  // namespace app::crash

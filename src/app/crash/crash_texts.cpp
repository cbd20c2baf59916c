#include "app/crash/crash_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "core/utils/log_text.h"
#include "core/utils/text_folding.h"
#include "core/version.h"
#include "runtime/text/text.h"

namespace app::crash {

namespace {

constexpr std::int64_t kSummaryChars = 100;
constexpr std::string_view kHidden = "***";

std::string first_chars(std::string_view text) { return rt::text::copy(text, 1, kSummaryChars); }

// A chat line as the summary shows it: whatever would break its line, turn
// it round or hide text (core/utils/text_folding.h) is removed, as its line
// feeds are, so a viewer's line cannot add lines of its own to the question.
std::string unbroken(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  core::TextFolding folding(text);
  for (core::FoldedChar c; folding.next(c);)
    if (c.fold == core::Fold::Kept) c.append_shown(out);
  return out;
}

std::string without(std::string_view text, char dropped) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != dropped) out += c;
  return out;
}

// ---- Redaction ----

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool secret_name(std::string_view name) {
  const std::string lower = lowered(name);
  for (std::string_view part : {"token", "password", "passwd", "secret", "authorization", "apikey", "api_key"})
    if (lower.find(part) != std::string::npos) return true;
  return lower.ends_with("key") || lower == "pass" || lower == "pwd" || lower == "oauth" || lower == "auth";
}

bool scheme_word(std::string_view word) {
  const std::string lower = lowered(word);
  return lower == "bearer" || lower == "oauth" || lower == "basic" || lower == "token";
}

bool ends_bare_value(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '&' || c == ',' || c == ';' || c == '}' || c == ']' ||
         c == '"' || c == '\'' || c == '\\' || c == ')' || c == '>';
}

// The end of a bare value starting at `at`.
std::size_t bare_end(std::string_view text, std::size_t at) {
  while (at < text.size() && !ends_bare_value(text[at])) ++at;
  return at;
}

// After a secret's name at [begin, end): where its value lies, if it has
// one (the name, its closing quote, ":" or "=", then the value).
struct ValueSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool found = false;
};

ValueSpan value_after(std::string_view text, std::size_t at) {
  ValueSpan span;
  // The name's closing quote: ", \" or '.
  if (text.substr(at).starts_with("\\\""))
    at += 2;
  else if (at < text.size() && (text[at] == '"' || text[at] == '\''))
    ++at;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size() || (text[at] != ':' && text[at] != '=')) return span;
  ++at;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at >= text.size()) return span;

  if (text.substr(at).starts_with("\\\"")) {
    // A JSON text inside a JSON string: the value ends at the next \".
    const std::size_t close = text.find("\\\"", at + 2);
    span = {at + 2, close == std::string_view::npos ? text.size() : close, true};
  } else if (text[at] == '"' || text[at] == '\'') {
    const char quote = text[at];
    std::size_t close = at + 1;
    while (close < text.size() && text[close] != quote) close += text[close] == '\\' ? 2 : 1;
    span = {at + 1, std::min(close, text.size()), true};
  } else if (text[at] == '{' || text[at] == '[') {
    return span;  // a nested object: its own members are looked at in turn
  } else {
    std::size_t end = bare_end(text, at);
    // "Authorization: Bearer abc": the scheme stays, the credential goes.
    if (scheme_word(text.substr(at, end - at)) && end < text.size() && text[end] == ' ') {
      span = {end + 1, bare_end(text, end + 1), true};
    } else {
      span = {at, end, true};
    }
  }
  span.found = span.end > span.begin;
  return span;
}

}  // namespace

std::string redact_secrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (!name_char(text[at]) || (at > 0 && name_char(text[at - 1]))) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && name_char(text[end])) ++end;
    const std::string_view word = text.substr(at, end - at);
    out.append(word);
    ValueSpan value;
    if (secret_name(word)) value = value_after(text, end);
    const std::string lower = lowered(word);
    if (!value.found && (lower == "bearer" || lower == "oauth") && end < text.size() && text[end] == ' ') {
      // "Bearer abc" or "OAuth abc" wherever it stands.
      const std::size_t credential = bare_end(text, end + 1);
      if (credential > end + 1) value = {end + 1, credential, true};
    }
    if (value.found) {
      out.append(text.substr(end, value.begin - end));
      out.append(kHidden);
      at = value.end;
    } else {
      at = end;
    }
  }
  return out;
}

std::string crash_head() {
  return "FATAL ERROR\r" + std::string(kRuleLine) + "DRUVO Version: " + std::string(core::kProgramVersion) + "\r";
}

ContextBlock unknown_context() { return {"Unknown Error\r", "Unknown Error\r"}; }

// Button ids and names come from decks anyone may share, and the JSON
// texts carry what hosts answered: none of them may start a line of the
// log or turn one around.
ContextBlock button_context(std::string_view button_id, std::string_view command_name, std::string_view position) {
  std::string block = "Button Command Error\rButton ID: " + core::log_safe(redact_secrets(button_id)) +
                      "\rCommand Name: " + core::log_safe(command_name) + "\rCommand Line: " + core::log_safe(position) +
                      "\r";
  return {block, block};
}

ContextBlock http_context(std::string_view reply_json, std::string_view demand_json) {
  const std::string reply = core::log_safe(redact_secrets(reply_json));
  const std::string demand = core::log_safe(redact_secrets(demand_json));
  return {"HTTP error\rHTTP result map: " + first_chars(reply) + "...\rHTTP demand map: " + first_chars(demand) + "...\r",
          "HTTP error\rHTTP result map: " + reply + "\rHTTP demand map: " + demand + "\r"};
}

ContextBlock pubsub_context(std::string_view message_json) {
  const std::string message = core::log_safe(redact_secrets(message_json));
  return {"Twitch Pubsub Error\rPubsub message: " + first_chars(message) + "...\r",
          "Twitch Pubsub Error\rPubsub message: " + message + "\r"};
}

ContextBlock chat_context(std::string_view line) {
  const std::string message = redact_secrets(line);
  return {"Twitch Chat Error\rMessage: " + unbroken(first_chars(message)) + "...\r",
          "Twitch Chat Error\rMessage: " + message + "\r"};
}

rt::ErrorRecord redacted(const rt::ErrorRecord& error) {
  rt::ErrorRecord out = error;
  out.message = redact_secrets(error.message);
  out.long_message = redact_secrets(error.long_message);
  out.script = redact_secrets(error.script);
  for (std::string& line : out.stacktrace) line = redact_secrets(line);
  return out;
}

CrashTexts compose_crash_texts(const ContextBlock* context, const rt::ErrorRecord& error) {
  CrashTexts texts;
  texts.crash_text = crash_head();
  texts.crash_detail_text = crash_head();
  if (context) {
    texts.crash_text += context->summary;
    texts.crash_detail_text += context->detail;
  }
  texts.crash_extra_data = texts.crash_detail_text;

  std::string tail(kRuleLine);
  tail += rt::text::replace_all(error.long_message, "\n", "\r");
  tail += "\r";
  tail += kRuleLine;
  for (const std::string& frame : error.stacktrace) {
    tail += without(frame, '\n');
    tail += "\r";
  }
  tail += kRuleLine;
  texts.crash_text += tail;
  texts.crash_detail_text += tail;
  return texts;
}

std::string error_log_entry(double since_2020, std::string_view crash_detail_text) {
  return std::string(kLogSeparator) + std::to_string(static_cast<long long>(since_2020)) + "\r" +
         std::string(crash_detail_text);
}

}  // namespace app::crash

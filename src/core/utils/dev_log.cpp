/*
 * Writes one line per log call to stderr: the running object, its event as a kind and number, then
 * the values, separated by bars. Event names are translated by handler_kind, and values pass
 * through dev_log_text, so a bar inside a value cannot be taken for a separator. Nothing is
 * formatted while the log is disabled.
 */
#include "core/utils/dev_log.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "core/utils/text_folding.h"
#include "platform/environment.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace core {

namespace {

// The number after a prefix such as "alarm ", or -1.
int trailing_number(std::string_view event, std::string_view prefix) {
  if (event.substr(0, prefix.size()) != prefix) return -1;
  // The prefix test above must come first: substr throws when the event is shorter than the
  // prefix.
  std::string_view digits = event.substr(prefix.size());
  int number = -1;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The digits must fill the rest: "alarm 3" gives 3, while "alarm 3x", "alarm " and a number too
  // large for int give -1.
  if (error != std::errc() || end != digits.data() + digits.size()) return -1;
  return number;
}

}  // namespace

std::string dev_log_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto hex = [](std::string& out, std::uint32_t value, int digits) {
    // Highest digit first: 0x1B with two digits gives 1 at shift 4, then B at shift 0.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[value >> shift & 15];
  };
  std::string out;
  out.reserve(text.size());
  TextFolding folding(text);
  for (FoldedChar c; folding.next(c);) {
    if (c.ill_formed) {
      // The raw byte is shown, as there is no code point to name: a stray FF becomes \xFF.
      out += "\\x";
      hex(out, static_cast<unsigned char>(c.bytes[0]), 2);
      continue;
    }
    if (c.fold == Fold::Kept) {
      // The backslash is doubled so that a literal "\n" in a text differs from an escaped line
      // feed.
      if (c.code_point == '\\')
        out += "\\\\";
      else if (c.code_point == '|')
        out += "\\|";
      else
        out.append(c.bytes);
      continue;
    }
    // Here continue moves on to the next character, while break falls through to the numeric forms
    // below.
    switch (c.code_point) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c.code_point < 0x80) {
      out += "\\x";
      hex(out, c.code_point, 2);
    } else if (c.code_point <= 0xFFFF) {
      out += "\\u";
      hex(out, c.code_point, 4);
    } else {
      out += "\\U";
      hex(out, c.code_point, 8);
    }
  }
  return out;
}

// Just the exact value "1" counts; unset or "true" gives false.
bool detect_running_from_ide() { return platform::env_get("DRUVO_DEV") == "1"; }

HandlerKind handler_kind(std::string_view event) {
  if (event == "create") return {"Create", 0};
  if (event == "destroy") return {"Destroy", 0};
  if (event == "step") return {"Step", 0};
  // The three step events share one kind and differ by number.
  if (event == "begin step") return {"Step", 1};
  if (event == "end step") return {"Step", 2};
  if (event == "draw") return {"Draw", 0};
  if (int n = trailing_number(event, "alarm "); n >= 0) return {"Alarm", n};
  if (int n = trailing_number(event, "keyboard "); n >= 0) return {"Keyboard", n};
  if (int n = trailing_number(event, "key press "); n >= 0) return {"Keypress", n};
  if (int n = trailing_number(event, "key release "); n >= 0) return {"Keyrelease", n};
  if (int n = trailing_number(event, "mouse "); n >= 0) return {"Mouse", n};
  // User events and the asynchronous events are numbered among the "other"
  // events: game end 3, user events from 10, then the asynchronous ones.
  if (int n = trailing_number(event, "user event "); n >= 0) return {"Other", 10 + n};
  if (event == "game end") return {"Other", 3};
  if (event == "async http") return {"Other", 62};
  if (event == "async dialog") return {"Other", 63};
  if (event == "async network") return {"Other", 68};
  if (event == "async system") return {"Other", 75};
  // Unknown and empty event names end here, so a line always gets a prefix.
  return {"Other", 0};
}

std::string log_prefix(std::string_view object_name, std::string_view event) {
  const HandlerKind kind = handler_kind(event);
  // "obj_main" with "alarm 2" gives "obj_main | Alarm 2"; two empty names give "- | Other 0".
  std::string prefix(object_name.empty() ? std::string_view("-") : object_name);
  prefix += " | ";
  prefix += kind.name;
  prefix += ' ';
  prefix += std::to_string(kind.number);
  return prefix;
}

void DevLog::log_values(std::span<const rt::Value> values) const {
  if (!enabled_) return;
  rt::InstanceSystem::RunningEvent handler;
  if (runtime_) handler = runtime_->instances().running_event();
  std::string line = log_prefix(handler.object_name, handler.event);
  for (const rt::Value& value : values) {
    line += " | ";
    line += dev_log_text(value.to_text());
  }
  line += '\n';
  // One write for the whole line, however long, so lines never interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
  // Flushed at once, so the line is out even if the program stops right after.
  std::fflush(stderr);
}

}  // namespace core

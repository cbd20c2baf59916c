// The developer log: one line per call on the debug output (standard error),
// written only when the program runs in development (DRUVO_DEV=1), and
// naming the object and handler that were running.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/utils/value_args.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace core {

// True when the environment says the program runs in development: the
// variable DRUVO_DEV is "1". Start-up enables the program's log with it.
bool detect_running_from_ide();

// How the log names a handler kind, from the runtime's event name: "Step" 1
// for "begin step", "Alarm" 3 for "alarm 3", "Other" 12 for "user event 2",
// "Other" 62 for "async http" and so on.
struct HandlerKind {
  std::string_view name;
  int number = 0;
};
HandlerKind handler_kind(std::string_view event);

// "obj_main | Step 1": the object, its handler kind and number.
std::string log_prefix(std::string_view object_name, std::string_view event);

// A value's text as the log writes it: whatever outside text it holds (a
// client's name, a button id, a header) stays inside its own part of one
// line. Each character the text's folding (core/utils/text_folding.h)
// breaks a line at or drops is written as an escape: line breaks, tabs and
// the other C0 controls as "\n", "\r", "\t" and "\xHH", the rest (the C1
// controls, the line and paragraph separators, the bidi controls and the
// other invisible formatting characters) as "\uHHHH" or "\UHHHHHHHH". The
// separator's bar becomes "\|", the backslash "\\" and each byte that
// begins no well-formed UTF-8 character "\xHH". Everything else stays as
// it is.
std::string dev_log_text(std::string_view text);

// The program owns one and hands it to the code that logs; a log made
// without arguments writes nothing (tests, tools).
class DevLog {
 public:
  DevLog() = default;
  // `runtime` names the running handler; without one the object is "-".
  explicit DevLog(bool enabled, rt::Runtime* runtime = nullptr) : enabled_(enabled), runtime_(runtime) {}

  // `running_from_ide`: whether lines are written.
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  void set_runtime(rt::Runtime* runtime) { runtime_ = runtime; }

  // Writes the line for these values (each after " | ", each as
  // dev_log_text writes it), when enabled.
  template <ValueArgument... V>
  void log(const V&... values) const {
    // Nothing is formatted unless the line will be written.
    if (!enabled_) return;
    if constexpr (sizeof...(V) == 0) {
      log_values({});
    } else {
      const rt::Value args[] = {as_value(values)...};
      log_values(args);
    }
  }
  void log_values(std::span<const rt::Value> values) const;

 private:
  bool enabled_ = false;
  rt::Runtime* runtime_ = nullptr;
};

}  // namespace core

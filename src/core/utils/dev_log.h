// The developer log: one line per call on the debug output (standard error),
// written only when the program runs in development (DRUVO_DEV=1), and
// naming the object and handler that were running.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/core_state.h"
#include "core/utils/value_args.h"
#include "runtime/value.h"

namespace core {

// True when the environment says the program runs in development: the
// variable DRUVO_DEV is "1". Start-up stores the answer in
// CoreState::running_from_ide.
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

// Writes the line for these values (each after " | ") when running from the
// IDE; nothing otherwise.
void log_values(std::span<const rt::Value> values);

template <ValueArgument... V>
void log(const V&... values) {
  // Nothing is formatted unless the line will be written.
  if (!has_state() || !state().running_from_ide) return;
  if constexpr (sizeof...(V) == 0) {
    log_values({});
  } else {
    const rt::Value args[] = {as_value(values)...};
    log_values(args);
  }
}

}  // namespace core

// Waits and prompts: a run waits for a variable, a key, a time or an answer
// of the user, or shows a message.
#include <cmath>
#include <string>

#include "core/utils/alerts.h"
#include "core/utils/text_folding.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/executor/conditions.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/value_boxes.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/dialog_answers.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "platform/desktop.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// A wait without a time-out still ends some day, as stored decks expect.
constexpr double kNoTimeout = 1000000000;
constexpr double kDialogTimeout = 2000000000;

std::string text_box(const CommandCall& call, std::string_view key) {
  return scr_parse_box(call_scope(call), call.args.raw(key)).to_text();
}

// A text box as the user is shown it. What a stranger's run puts in (a
// viewer's words, through a wildcard or a variable) is folded to one line
// where it stands, so it can neither write lines of its own into the box nor
// turn the words around it; the streamer's own text, line feeds and all,
// stays as written, and so does all of a streamer's run.
std::string shown_text_box(const CommandCall& call, std::string_view key) {
  if (call.run.side == rt::Side::Streamer) return text_box(call, key);
  std::string text;
  for (const BoxPiece& piece : scr_parse_box_pieces(call_scope(call), call.args.raw(key))) {
    if (piece.inserted)
      text += core::folded_line(piece.text);
    else
      text += piece.text;
  }
  return text;
}

// A run's dialogs wait in the lines of its side: strangers' never hold
// back, nor drop, the streamer's.
rt::Side dialog_source(const CommandCall& call) { return call.run.side; }

rt::Value value_box(const CommandCall& call, std::string_view key) {
  return scr_parse_parameters(call_scope(call), call.args.raw(key));
}

// A value box as a number: a text by the number it begins with.
double number_of(const rt::Value& value) {
  if (value.is_string()) return leading_number(value.string()).value_or(0.0);
  return value.real();
}

// The time-out moment on the clock: the box's milliseconds from now, or the
// far time-out when the box is not true.
double timeout_moment(const CommandCall& call, const rt::Value& timeout) {
  const double length = value_truth(timeout) ? number_of(timeout) : kNoTimeout;
  return length + static_cast<double>(call.services.clock());
}

// The common tail of every wait; the executor then takes the command out of
// the run's list and stops the walk.
CommandResult start_wait(CommandCall& call, WaitKind kind, double timeout_at) {
  RunState& run = call.run;
  run.wait_until = kind;
  run.value[1] = timeout_at;
  run.value[2] = static_cast<double>(call.services.clock());
  run.next_ms = 0;
  return CommandResult::wait(kind);
}

// The element of a list element target as a position; NaN when it is none.
double element_index(const VariableTarget& target) {
  if (target.index.is_number()) return target.index.real();
  if (target.index.is_string()) return number_of(target.index);
  return std::nan("");
}

// ---- Messages ----

CommandResult popup_message(CommandCall& call) {
  // Line feeds stay: the desktop's dialogs break lines at them.
  const std::string message = shown_text_box(call, command_keys::b0);
  rt::DialogService& dialogs = call.services.runtime.dialogs();
  if (value_truth(scr_parse_box(call_scope(call), call.args.raw(command_keys::v0))))
    dialogs.show_message(message);  // the whole program waits for the user
  else
    (void)dialogs.show_message_async(message, dialog_source(call));
  return CommandResult::go_on();
}

CommandResult alert_message(CommandCall& call) {
  call.services.alerts.scr_alert(shown_text_box(call, command_keys::b0));
  return CommandResult::go_on();
}

CommandResult notification_message(CommandCall& call) {
  const std::string title = text_box(call, command_keys::b0);
  call.services.runtime.desktop().ShowBubbleInfo(title, text_box(call, command_keys::b1));
  return CommandResult::go_on();
}

CommandResult check_keyboard_button_status(CommandCall& call) {
  const bool down = call.services.input.key_down(static_cast<int>(call.args.option(command_keys::v0)));
  const core::Result<> written = scr_set_variable(call_scope(call), text_box(call, command_keys::b0), rt::Value(down));
  if (!written) call.services.alerts.scr_alert(written.reason());
  return CommandResult::go_on();
}

// ---- Waits ----

CommandResult wait_until_variable_exists(CommandCall& call) {
  RunState& run = call.run;
  // No element split: a name with an index names a key that never exists.
  const VariableTarget target = scr_prepare_variable(call_scope(call), text_box(call, command_keys::b0));
  run.object = target.container;
  run.vari = rt::Value(target.key);
  const rt::MapStore& maps = call.services.runtime.maps();
  if (maps.exists(target.container) && maps.has(target.container, target.key)) return CommandResult::go_on();
  return start_wait(call, WaitKind::VariableExists, timeout_moment(call, value_box(call, command_keys::b1)));
}

CommandResult wait_until_variable_is(CommandCall& call) {
  RunState& run = call.run;
  rt::Runtime& runtime = call.services.runtime;
  const EvalScope scope = call_scope(call);
  VariableTarget target = scr_prepare_variable(scope, text_box(call, command_keys::b0));
  const rt::Value compared = value_box(call, command_keys::b2);  // read once, at the start
  // An operator text that is none of the six counts as "==".
  const Comparison comparison = comparison_of(call.args.raw(command_keys::b1).to_text());
  target = element_target(scope, std::move(target), IndexForm::Expression);
  rt::Value current;
  int first_kind = static_cast<int>(WaitKind::VariableEqual);
  if (target.element) {
    run.object = held_list(runtime, target.container, target.key);
    run.vari = rt::Value(target.key);
    run.array_value = element_index(target);
    if (runtime.lists().exists(run.object) && std::isfinite(run.array_value))
      current = runtime.lists().get(run.object, static_cast<std::ptrdiff_t>(run.array_value));
    first_kind = static_cast<int>(WaitKind::ElementEqual);
  } else {
    run.object = target.container;
    run.vari = rt::Value(target.key);
    current = read_variable(runtime, target);
  }
  if (compare_values(current, comparison, compared)) return CommandResult::go_on();
  run.value[3] = compared;
  return start_wait(call, static_cast<WaitKind>(first_kind + static_cast<int>(comparison)),
                    timeout_moment(call, value_box(call, command_keys::b3)));
}

CommandResult wait_for_keyboard_button_status(CommandCall& call) {
  const int key = static_cast<int>(call.args.option(command_keys::v0));
  const bool want_down = value_truth(call.args.raw(command_keys::v1));
  if (call.services.input.key_down(key) == want_down) return CommandResult::go_on();
  call.run.value[3] = key;
  return start_wait(call, want_down ? WaitKind::KeyPressed : WaitKind::KeyReleased,
                    timeout_moment(call, value_box(call, command_keys::b0)));
}

CommandResult wait_for_timeout(CommandCall& call) {
  const rt::Value length = value_box(call, command_keys::b0);
  if (!value_truth(length)) return CommandResult::go_on();  // 0, empty or negative: no wait
  return start_wait(call, WaitKind::Timeout, number_of(length) + static_cast<double>(call.services.clock()));
}

// Wait For User Choice and Wait For User Input: the dialog is open, its
// request filed under its id, and the run waits for the answer.
CommandResult wait_for_dialog(CommandCall& call, std::int64_t dialog_id, std::string_view target_key,
                              bool text_input) {
  RunState& run = call.run;
  run.value[0] = static_cast<double>(dialog_id);
  const EvalScope scope = call_scope(call);
  const VariableTarget target =
      element_target(scope, scr_prepare_variable(scope, text_box(call, target_key)), IndexForm::Expression);
  run.object = target.container;
  run.vari = rt::Value(target.key);
  const double array = target.element ? element_index(target) : -1;
  add_dialog_request(call.services.runtime, call.services.dialog_requests, dialog_id, run.id,
                     DialogTarget{target.container, target.key, array}, text_input);
  return start_wait(call, WaitKind::UserDialog, static_cast<double>(call.services.clock()) + kDialogTimeout);
}

CommandResult wait_for_user_choice(CommandCall& call) {
  const std::int64_t id =
      call.services.runtime.dialogs().show_question_async(shown_text_box(call, command_keys::b0), dialog_source(call));
  return wait_for_dialog(call, id, command_keys::b1, false);
}

CommandResult wait_for_user_input(CommandCall& call) {
  const std::string prompt = shown_text_box(call, command_keys::b0);
  const std::int64_t id =
      call.services.runtime.dialogs().get_string_async(prompt, text_box(call, command_keys::b1), dialog_source(call));
  return wait_for_dialog(call, id, command_keys::b2, true);
}

}  // namespace

void register_wait_commands(CommandRegistry& registry) {
  constexpr std::string_view family = "waits and prompts";
  registry.add(CommandType::PopupMessage, popup_message, family);
  registry.add(CommandType::AlertMessage, alert_message, family);
  registry.add(CommandType::NotificationMessage, notification_message, family);
  registry.add(CommandType::CheckKeyboardButtonStatus, check_keyboard_button_status, family);
  registry.add(CommandType::WaitUntilVariableExists, wait_until_variable_exists, family);
  registry.add(CommandType::WaitUntilVariableIs, wait_until_variable_is, family);
  registry.add(CommandType::WaitForKeyboardButtonStatus, wait_for_keyboard_button_status, family);
  registry.add(CommandType::WaitForTimeout, wait_for_timeout, family);
  registry.add(CommandType::WaitForUserChoice, wait_for_user_choice, family);
  registry.add(CommandType::WaitForUserInput, wait_for_user_input, family);
}

}  // namespace engine

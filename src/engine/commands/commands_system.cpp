// Commands that reach outside the program: simulated keys and mouse, the
// clipboard, and starting programs, command lines and addresses. None of
// them waits; a key or mouse button held down is let go by the run's end
// step (or when the run ends, whichever comes first).
#include <cmath>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/dev_log.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/value_boxes.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "engine/transitions/transition_engine.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "runtime/system/open_url.h"

namespace engine {

using model::CommandType;

namespace {

double now(const CommandCall& call) { return static_cast<double>(call.services.clock()); }

// A stored key or button number as the desktop takes it; what is no number
// is no key.
int code_of(const rt::Value& stored) {
  const double number = stored.real();
  if (!std::isfinite(number) || number < 0 || number > 1000) return 0;
  return static_cast<int>(std::lround(number));
}

void add_transition(CommandCall& call, rt::Array entry) {
  call.services.runtime.lists().add(call.run.transition_list, rt::Value::array(std::move(entry)));
}

// ---- Keys and mouse ----

CommandResult keyboard_simulate_press(CommandCall& call) {
  const rt::Value key = call.args.raw(command_keys::v0);
  const rt::Value ctrl = call.args.raw(command_keys::v1);
  const rt::Value alt = call.args.raw(command_keys::v2);
  const rt::Value shift = call.args.raw(command_keys::v3);
  RunInput& input = call.services.input;
  const std::pair<const rt::Value&, int> modifiers[] = {{ctrl, kVirtualKeyControl},
                                                        {alt, kVirtualKeyAlt},
                                                        {shift, kVirtualKeyShift}};
  for (const auto& [on, virtual_key] : modifiers)
    if (on.truthy()) input.key_press(virtual_key, call.run.side);
  if (code_of(key) != 0) input.key_press(code_of(key), call.run.side);
  const double start = now(call);
  add_transition(call, {static_cast<double>(call.args.record()), static_cast<double>(CommandType::KeyboardSimulatePress),
                        start, start + call.args.number(command_keys::b0), key, ctrl, alt, shift});
  return CommandResult::go_on();
}

CommandResult mouse_change_position(CommandCall& call) {
  call.services.input.mouse_move(call.args.number(command_keys::b0), call.args.number(command_keys::b1));
  return CommandResult::go_on();
}

CommandResult mouse_simulate_click(CommandCall& call) {
  const rt::Value button = call.args.raw(command_keys::v0);
  call.services.input.mouse_press(code_of(button));
  add_transition(call, {static_cast<double>(call.args.record()), static_cast<double>(CommandType::MouseSimulateClick),
                        button, now(call) + call.args.number(command_keys::b0)});
  return CommandResult::go_on();
}

// ---- Clipboard ----

CommandResult set_clipboard(CommandCall& call) {
  call.services.runtime.clipboard().set_text(call.args.text(command_keys::b0));
  return CommandResult::go_on();
}

CommandResult load_clipboard(CommandCall& call) {
  const core::Result<> written =
      scr_set_variable(call_scope(call), call.args.text(command_keys::b0), rt::Value(call.services.runtime.clipboard().text()));
  if (!written) call.services.alerts.scr_alert(written.reason());
  return CommandResult::go_on();
}

// ---- Other programs ----

CommandResult execute_program(CommandCall& call) {
  std::string path = call.args.text(command_keys::b0);
  if (path.empty()) return CommandResult::go_on();
  // A path of the user's own folder names a file beside the decks.
  if (path.front() != '/') path = call.services.core.real_directory_cap + path;
  const std::size_t cut = path.find_last_of('/');
  call.services.programs.execute_program(path, cut == 0 ? "/" : path.substr(0, cut));
  return CommandResult::go_on();
}

CommandResult command_line(CommandCall& call) {
  const std::vector<BoxPiece> command = scr_parse_box_pieces(call_scope(call), call.args.raw(command_keys::b0));
  if (command.empty()) return CommandResult::go_on();
  call.services.programs.command_line(command, call.services.core.real_directory_cap);
  return CommandResult::go_on();
}

// What the streamer wrote opens whatever it names. An address whose start
// came from an insert (a viewer's "!open *") opens only as a web page: a
// file, a .desktop file or a share on another host would be the viewer's
// choice of what shows on stream or runs. Nor may an insert climb out of
// the folder a written address names (other than a web page's), or end the
// address before what is written after it.
CommandResult open_url(CommandCall& call) {
  const std::vector<BoxPiece> pieces = scr_parse_box_pieces(call_scope(call), call.args.raw(command_keys::b0));
  std::string url;
  std::vector<rt::InsertedSpan> inserted;
  for (const BoxPiece& piece : pieces) {
    if (piece.inserted) inserted.push_back({url.size(), url.size() + piece.text.size()});
    url += piece.text;
  }
  const rt::UrlRefusal refusal = rt::url_refusal_of(url, inserted);
  if (refusal == rt::UrlRefusal::None) {
    call.services.programs.open_url(url);
    return CommandResult::go_on();
  }
  call.services.core.dev_log.log("Open URL of button not opened", call.run.button_id, url,
                                 rt::url_refusal(url, inserted));
  const rt::Value arguments[] = {
      url, core::src_lan_message(call.services.core, "programAlerts", core::url_refusal_key(refusal)),
      call.run.button_id, call.args.raw("pos")};
  call.services.alerts.scr_alert(core::src_lan_message(call.services.core, "programAlerts", "urlNotOpened",
                                                       std::span<const rt::Value>(arguments)));
  return CommandResult::go_on();
}

}  // namespace

void register_system_commands(CommandRegistry& registry) {
  constexpr std::string_view kFamily = "input and system";
  registry.add(CommandType::KeyboardSimulatePress, keyboard_simulate_press, kFamily);
  registry.add(CommandType::MouseChangePosition, mouse_change_position, kFamily);
  registry.add(CommandType::MouseSimulateClick, mouse_simulate_click, kFamily);
  registry.add(CommandType::SetClipboard, set_clipboard, kFamily);
  registry.add(CommandType::LoadClipboard, load_clipboard, kFamily);
  registry.add(CommandType::ExecuteProgram, execute_program, kFamily);
  registry.add(CommandType::CommandLine, command_line, kFamily);
  registry.add(CommandType::OpenUrl, open_url, kFamily);
}

}  // namespace engine

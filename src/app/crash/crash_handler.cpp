#include "app/crash/crash_handler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/crash/crash_report.h"
#include "app/crash/fatal_signals.h"
#include "app/crash/crash_texts.h"
#include "app/exit_codes.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "app/subsystems.h"
#include "core/core_state.h"
#include "core/dates/unix_time.h"
#include "core/texts/texts.h"
#include "core/utils/sleep.h"
#include "integrations/settings.h"
#include "engine/runs/obj_active_button.h"
#include "model/catalogue/command_table.h"
#include "model/decks/deck_services.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/files/text_files.h"
#include "runtime/frame/instances.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "runtime/text/text.h"

namespace app {

namespace {

constexpr std::string_view kUnknown = "(unknown)";
// The crash buttons' one step comes this long after the trigger.
constexpr double kCrashButtonWaitMs = 200;
// How long each message of the report may take to go out.
constexpr int kReportSendingMs = 5000;

bool is(double value, double code) { return std::fabs(value - code) <= 0.00001; }

class CrashHandler {
 public:
  CrashHandler(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) : runtime_(runtime), core_(core), g_(g) {}

  int handle(const rt::ErrorRecord& raw);
  // An error while handle() runs: logged, and the process ends at once.
  [[noreturn]] void nested(const rt::ErrorRecord& raw);
  // A fatal signal, in the fresh copy the crashed one handed it to: the
  // log, the marks and the restart, which waits for crashed_copy_ended.
  void handle_signal(int signal_number, std::function<bool()> crashed_copy_ended);
  // The next start's question after a signal's crash, and its answer.
  void offer_report(int signal_number);
  void answer_offer(int signal_number, bool yes);

 private:
  void mark_settings();
  crash::ContextBlock context_block(double error_type);
  crash::ContextBlock button_block();
  crash::ContextBlock http_block();
  void append_to_log(const std::string& crash_detail_text);
  void ask_and_report(const rt::ErrorRecord& error, const crash::CrashTexts& texts);
  void send_report(const rt::ErrorRecord& error, const crash::CrashTexts& texts, double error_type);
  bool post(const std::string& body);
  std::string flag_text(const char* key);
  void end_runs_and_fire_crash_trigger();
  void restart_decision();
  // Runs one step of the handler; a failure of it is told on stderr and
  // the handler goes on.
  template <typename Step>
  void go_on_after_failure(const char* what, Step step);

  std::string message(const char* key) { return core::src_lan_message(core_, "generalAlerts", key); }

  rt::Runtime& runtime_;
  core::CoreState& core_;
  Subsystems& g_;
  bool handling_ = false;
  // Null: the restart may start at once.
  std::function<bool()> before_restart_;
};

// [last_crash_data]: the signal of a crash whose question the next start asks.
constexpr std::string_view kCrashSignalKey = "crash_signal";

crash::CrashTexts signal_crash_texts(int signal_number) {
  const crash::ContextBlock block = crash::unknown_context();
  return crash::compose_crash_texts(&block, crash::redacted(crash::signal_error_record(signal_number)));
}

int CrashHandler::handle(const rt::ErrorRecord& raw) {
  // The runtime hands errors inside the handler to nested(); this is the
  // guard should anything call the handler itself again.
  if (handling_) nested(raw);
  handling_ = true;
  std::fprintf(stderr, "druvo: unhandled error, see error_log.txt: %s\n", crash::redact_secrets(raw.long_message).c_str());

  // First of all, so that the next start knows, whatever fails below.
  mark_settings();
  const rt::ErrorRecord error = crash::redacted(raw);
  const double error_type = g_.obj_main.error_type;
  crash::ContextBlock block;
  bool has_block = true;
  try {
    if (is(error_type, -1) || is(error_type, 0) || is(error_type, 1) || is(error_type, 2) || is(error_type, 3))
      block = context_block(error_type);
    else
      has_block = false;
  } catch (const std::exception& e) {
    // A context the setters left broken still gets its log entry.
    block = crash::unknown_context();
    block.detail += "Crash context unreadable: " + crash::redact_secrets(e.what()) + "\r";
    block.summary = block.detail;
  }
  const crash::CrashTexts texts = crash::compose_crash_texts(has_block ? &block : nullptr, error);
  append_to_log(texts.crash_detail_text);

  {
    // Nothing of the program runs until the user has answered: an app
    // client served meanwhile would run buttons in a program that crashed.
    rt::DialogService& dialogs = runtime_.dialogs();
    const bool was_held = dialogs.modal_network_held();
    dialogs.hold_modal_network(true);
    // Whatever the answer, and also when no question could be shown, the
    // crash buttons and the restart follow.
    go_on_after_failure("the crash question", [&] { ask_and_report(error, texts); });
    go_on_after_failure("the crash trigger", [&] { end_runs_and_fire_crash_trigger(); });
    go_on_after_failure("the restart", [&] { restart_decision(); });
    dialogs.hold_modal_network(was_held);
  }
  // Not 0: whatever started the program must not take a crash for a clean end.
  return kExitError;
}

template <typename Step>
void CrashHandler::go_on_after_failure(const char* what, Step step) {
  try {
    step();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "druvo: %s failed: %s\n", what, crash::redact_secrets(e.what()).c_str());
  }
}

void CrashHandler::nested(const rt::ErrorRecord& raw) {
  std::fprintf(stderr, "druvo: error while handling a crash: %s\n", crash::redact_secrets(raw.long_message).c_str());
  try {
    const crash::ContextBlock block{"Error while handling the crash\r", "Error while handling the crash\r"};
    append_to_log(crash::compose_crash_texts(&block, crash::redacted(raw)).crash_detail_text);
  } catch (...) {
  }
  std::fflush(nullptr);
  std::_Exit(kExitCrashInCrashHandler);
}

void CrashHandler::handle_signal(int signal_number, std::function<bool()> crashed_copy_ended) {
  handling_ = true;
  std::fprintf(stderr, "druvo: the program was ended by signal %d, see error_log.txt\n", signal_number);
  mark_settings();
  append_to_log(signal_crash_texts(signal_number).crash_detail_text);
  // This copy read no settings of its own; the question waits for the next start.
  rt::IniStore& ini = runtime_.ini();
  const rt::Handle file = ini.open(kSettingsFile);
  g_.settings.autoRestart =
      ini.read_real(file, kSettingsSection, integrations::settings_table::autoRestart.key, g_.settings.autoRestart);
  ini.write_real(file, kCrashSection, kCrashSignalKey, signal_number);
  std::string error;
  if (!ini.close(file, &error)) std::fprintf(stderr, "druvo: settings.ini could not be saved: %s\n", error.c_str());
  before_restart_ = std::move(crashed_copy_ended);
  go_on_after_failure("the restart", [&] { restart_decision(); });
}

void CrashHandler::offer_report(int signal_number) {
  const crash::CrashTexts texts = signal_crash_texts(signal_number);
  const bool may_report = !g_.settings.crash_report_endpoint.empty();
  const std::string question =
      texts.crash_text + "\r" + message(may_report ? "crashedNotButtonError" : "crashedButtonError");
  g_.obj_main.signal_crash_question =
      static_cast<double>(runtime_.dialogs().show_question_async(question, rt::Side::Program));
  g_.obj_main.signal_crash_number = signal_number;
}

void CrashHandler::answer_offer(int signal_number, bool yes) {
  if (!yes) return;
  const crash::CrashTexts texts = signal_crash_texts(signal_number);
  if (g_.settings.crash_report_endpoint.empty())
    runtime_.clipboard().set_text(texts.crash_detail_text);
  else
    send_report(crash::redacted(crash::signal_error_record(signal_number)), texts, -1);
}

void CrashHandler::mark_settings() {
  try {
    rt::IniStore& ini = runtime_.ini();
    const rt::Handle file = ini.open(kSettingsFile);
    ini.write_real(file, kSettingsSection, "already_running", 3);
    std::string error;
    if (!ini.close(file, &error)) std::fprintf(stderr, "druvo: settings.ini could not be marked: %s\n", error.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "druvo: settings.ini could not be marked: %s\n", e.what());
  }
  // The end of the program must not mark this run clean.
  g_.obj_main.already_running = 3;
}

crash::ContextBlock CrashHandler::context_block(double error_type) {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle data = g_.obj_main.error_data;
  if (is(error_type, 0)) return button_block();
  if (is(error_type, 1)) return http_block();
  if (is(error_type, 2)) {
    const rt::Value message = maps.exists(data) ? maps.find(data, "data") : rt::Value();
    const rt::Handle map = message.is_real() ? static_cast<rt::Handle>(message.real()) : rt::kNoHandle;
    return crash::pubsub_context(maps.exists(map) ? rt::json::encode_map(runtime_, map) : std::string(kUnknown));
  }
  if (is(error_type, 3)) {
    const rt::Value line = maps.exists(data) ? maps.find(data, "data") : rt::Value();
    return crash::chat_context(line.is_string() ? line.string() : std::string(kUnknown));
  }
  return crash::unknown_context();
}

crash::ContextBlock CrashHandler::button_block() {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle data = g_.obj_main.error_data;
  const rt::Value id = maps.exists(data) ? maps.find(data, "id") : rt::Value();
  const engine::ObjActiveButton* run =
      id.is_real() ? runtime_.instances().find<engine::ObjActiveButton>(static_cast<rt::InstanceId>(id.real())) : nullptr;
  if (!run) return crash::button_context(kUnknown, kUnknown, kUnknown);
  const rt::Handle record = run->state.map;
  std::string name(kUnknown);
  std::string position(kUnknown);
  if (maps.exists(record)) {
    const double type = maps.find(record, "cmd").real();
    const auto types = model::command_types();
    if (type >= 0 && type < static_cast<double>(types.size()) && std::floor(type) == type)
      name = std::string(types[static_cast<std::size_t>(type)].name);
    position = maps.find(record, "pos").to_text();
  }
  return crash::button_context(run->button_id().to_text(), name, position);
}

crash::ContextBlock CrashHandler::http_block() {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle reply = g_.network.http_router ? g_.network.http_router->current_reply() : rt::kNoHandle;
  if (!maps.exists(reply)) return crash::http_context(kUnknown, kUnknown);
  // The headers print as an object, not as a bare map number.
  const rt::Value headers = maps.find(reply, rt::http_key::kResponseHeaders);
  if (headers.is_real() && headers.real() >= 0 && !maps.is_map(reply, rt::http_key::kResponseHeaders) &&
      maps.exists(static_cast<rt::Handle>(headers.real())))
    maps.set_map(reply, rt::http_key::kResponseHeaders, static_cast<rt::Handle>(headers.real()));
  const rt::Value id = maps.find(reply, rt::http_key::kId);
  const rt::Handle demands = g_.network.http_demands;
  rt::Handle demand = rt::kNoHandle;
  if (maps.exists(demands) && maps.has(demands, id)) demand = static_cast<rt::Handle>(maps.find(demands, id).real());
  return crash::http_context(rt::json::encode_map(runtime_, reply),
                             maps.exists(demand) ? rt::json::encode_map(runtime_, demand) : std::string(kUnknown));
}

void CrashHandler::append_to_log(const std::string& crash_detail_text) {
  rt::TextFiles& files = runtime_.files().text();
  std::string error;
  const rt::Handle file = files.open_append(kErrorLogFile, &error);
  if (file == rt::kNoHandle) {
    std::fprintf(stderr, "druvo: error_log.txt could not be opened: %s\n", error.c_str());
    return;
  }
  const double since_2020 = core::scr_time_since_2020(core_.date_time);
  if (!files.write_string(file, crash::error_log_entry(since_2020, crash_detail_text), &error))
    std::fprintf(stderr, "druvo: error_log.txt could not be written: %s\n", error.c_str());
  files.close(file);
}

void CrashHandler::ask_and_report(const rt::ErrorRecord& error, const crash::CrashTexts& texts) {
  rt::DialogService& dialogs = runtime_.dialogs();
  const double error_type = g_.obj_main.error_type;
  // Only a report the user agreed to goes out, and only to an address the
  // settings name; without one the question offers the copy alone.
  const bool may_report = !is(error_type, 0) && !g_.settings.crash_report_endpoint.empty();
  if (!may_report) {
    if (dialogs.show_question(texts.crash_text + "\r" + message("crashedButtonError")))
      runtime_.clipboard().set_text(texts.crash_detail_text);
    return;
  }
  if (!dialogs.show_question(texts.crash_text + "\r" + message("crashedNotButtonError"))) return;
  send_report(error, texts, error_type);
}

void CrashHandler::send_report(const rt::ErrorRecord& error, const crash::CrashTexts& texts, double error_type) {
  rt::DialogService& dialogs = runtime_.dialogs();
  crash::ReportFacts facts;
  try {
    facts.comment = dialogs.get_string(message("addACommentError"), "None");
  } catch (const std::exception& e) {
    // The user has agreed to the report; the comment box is only a part of it.
    std::fprintf(stderr, "druvo: the comment box could not be shown: %s\n", e.what());
    facts.comment = "None";
  }
  runtime_.clipboard().set_text(texts.crash_detail_text);
  const std::string title = crash::report_title(error_type);

  rt::MapStore& maps = runtime_.maps();
  const rt::Handle globals = g_.runs.global_variable;
  facts.architecture = maps.exists(globals) ? maps.find(globals, "Architecture").to_text() : std::string();
  facts.os_type = g_.obj_main.osType;
  facts.os_version = platform::os_version();
  facts.twitch_chat_connected = flag_text("twitch_chat_connected");
  facts.twitch_pubsub_connected = flag_text("twitch_pubsub_connected");
  facts.bridge_connected = flag_text("bridge_connected");

  const std::string& extra = texts.crash_extra_data;
  const std::string first_piece = rt::text::copy(extra, 1, crash::kExtraDataPiece);
  const double unix_now = core::unix_timestamp(core_.date_time);
  // One after the other, the extra piece first; each goes out on its own:
  // the program's other transfers (downloads, say) are neither waited for
  // nor in the way, whatever state a crash left them in.
  bool sent = true;
  if (rt::text::length(extra) > static_cast<std::size_t>(crash::kExtraDataPiece)) {
    const std::string second_piece =
        rt::text::copy(extra, crash::kExtraDataPiece + 1, crash::kExtraDataEnd - crash::kExtraDataPiece);
    sent = post(crash::crash_report_extra_json(title, core::unix_timestamp(core_.date_time), second_piece));
  }
  sent = post(crash::crash_report_json(error, title, unix_now, facts, first_piece)) && sent;
  dialogs.show_message(message(sent ? "crashLogSubmitted" : "crashLogNotSent"));
}

// The message went out when the server took it (2xx; a webhook may answer
// 204 with no body): a failure must not be told as a submission.
bool CrashHandler::post(const std::string& body) {
  rt::HttpRequest request;
  request.method = "POST";
  request.url = g_.settings.crash_report_endpoint;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body;
  request.timeout_ms = kReportSendingMs;
  const long code = runtime_.http().send_alone(std::move(request));
  return code >= 200 && code < 300;
}

std::string CrashHandler::flag_text(const char* key) {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle globals = g_.runs.global_variable;
  if (!maps.exists(globals) || !maps.has(globals, key)) return "undefined";
  return maps.find(globals, key).truthy() ? "1" : "0";
}

void CrashHandler::end_runs_and_fire_crash_trigger() {
  runtime_.desktop().DeleteIcon();
  rt::InstanceSystem& instances = runtime_.instances();
  std::vector<rt::InstanceId> runs;
  instances.each<engine::ObjActiveButton>([&runs](engine::ObjActiveButton& run) { runs.push_back(run.id()); });
  for (rt::InstanceId run : runs) instances.destroy(run);

  if (g_.runs.triggers) model::fire_system_trigger(runtime_, *g_.runs.triggers, "Kaltozvirex Crash");
  core::scr_sleep(kCrashButtonWaitMs);
  instances.each<engine::ObjActiveButton>([&instances](engine::ObjActiveButton& run) { instances.perform_step(run); });
  // The frame whose end would save what their INI commands changed never comes.
  std::string error;
  if (!runtime_.ini().flush(&error)) std::fprintf(stderr, "druvo: an INI file could not be saved: %s\n", error.c_str());
}

void CrashHandler::restart_decision() {
  if (!(g_.settings.autoRestart > 0.5)) return;
  rt::IniStore& ini = runtime_.ini();
  const rt::Handle file = ini.open(kSettingsFile);
  const double last_crash = ini.read_real(file, kCrashSection, "crash_timestamp", 0);
  const double recent_crashes = ini.read_real(file, kCrashSection, "crash_number", 0);
  const crash::CrashCount count =
      crash::next_crash_count(last_crash, recent_crashes, core::scr_time_since_2020(core_.date_time));
  ini.write_real(file, kCrashSection, "crash_timestamp", core::scr_time_since_2020(core_.date_time));
  ini.write_real(file, kCrashSection, "crash_number", count.crash_number);
  std::string error;
  if (!ini.close(file, &error)) std::fprintf(stderr, "druvo: settings.ini could not be saved: %s\n", error.c_str());
  if (count.restart) {
    if (!before_restart_ || before_restart_()) start_program_again(runtime_, core_.dev_log, g_);
  } else
    runtime_.dialogs().show_message(message("crashedThreeTimes"));
}

}  // namespace

void handle_signal_crash(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems, int signal_number,
                         std::function<bool()> crashed_copy_ended) {
  CrashHandler(runtime, core, subsystems).handle_signal(signal_number, std::move(crashed_copy_ended));
}

void offer_signal_crash_report(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems) {
  rt::IniStore& ini = runtime.ini();
  const rt::Handle file = ini.open(kSettingsFile);
  const double signal_number = ini.read_real(file, kCrashSection, kCrashSignalKey, 0);
  // Asked once: a later start does not ask again.
  if (signal_number > 0.5) ini.write_real(file, kCrashSection, kCrashSignalKey, 0);
  std::string error;
  if (!ini.close(file, &error)) std::fprintf(stderr, "druvo: settings.ini could not be saved: %s\n", error.c_str());
  if (signal_number > 0.5) CrashHandler(runtime, core, subsystems).offer_report(static_cast<int>(signal_number));
}

bool answer_signal_crash_report(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems,
                                const rt::Value& dialog_id, const std::string& result) {
  rt::Value& asked = subsystems.obj_main.signal_crash_question;
  if (asked.is_undefined() || !(asked == dialog_id)) return false;
  asked = rt::Value();
  CrashHandler(runtime, core, subsystems).answer_offer(static_cast<int>(subsystems.obj_main.signal_crash_number), result == "1");
  return true;
}

void scr_error_message(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems) {
  auto handler = std::make_shared<CrashHandler>(runtime, core, subsystems);
  rt::InstanceSystem& instances = runtime.instances();
  instances.set_unhandled_error_handler([handler](const rt::ErrorRecord& error) { return handler->handle(error); });
  instances.set_nested_error_handler([handler](const rt::ErrorRecord& error) { handler->nested(error); });
}

}  // namespace app

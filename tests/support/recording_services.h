// Recording forms of the program's services for tests: each does what the
// production form does and keeps a log of what it was asked.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/alerts.h"
#include "engine/runs.h"
#include "engine/runs/run_services.h"
#include "engine/triggers/trigger_runs.h"
#include "model/decks/decks.h"
#include "model/decks/decks.h"
#include "net/sockets/connections.h"
#include "runtime/value.h"

namespace test_support {

// A run as it was started.
struct StartedRun {
  rt::Value button_id;
  rt::InstanceId run = 0;
  bool release = false;
  std::string event_json;  // the event map as JSON text; empty for none
  rt::Side side = rt::Side::Stranger;
};

// An event handed to scr_trigger_system.
struct FiredTrigger {
  int type = 0;
  std::string event_json;
};

// Puts a trigger of the type for the button into the decks' trigger index
// (`truckers`, made when missing) as the button index would, with the
// record's other keys; the index owns the record.
rt::Handle index_trigger(rt::Runtime& runtime, model::Decks& decks, model::TriggerType type, const rt::Value& button_id,
                         const std::vector<std::pair<std::string, rt::Value>>& fields = {});

// The toasts shown, in order.
class RecordingAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { texts.emplace_back(text); }
  // Marks where every open toast was closed.
  void close_all_alerts() override { texts.emplace_back(kClosedAll); }
  static constexpr std::string_view kClosedAll = "<all alerts closed>";
  std::vector<std::string> texts;
};

// Keys and mouse buttons as runs see them: keys held by the test, and every
// press, move and release a run makes.
class RecordingRunInput final : public engine::RunInput {
 public:
  bool key_down(int virtual_key) const override;
  void key_press(int virtual_key, rt::Side) override { pressed_keys.push_back(virtual_key); }
  void key_release(int virtual_key) override { released_keys.push_back(virtual_key); }
  void mouse_move(double x, double y) override { moves.emplace_back(x, y); }
  void mouse_press(int button) override { pressed_buttons.push_back(button); }
  void mouse_release(int button) override { released_buttons.push_back(button); }

  std::vector<int> held_keys;
  std::vector<int> pressed_keys;
  std::vector<int> released_keys;
  std::vector<std::pair<double, double>> moves;
  std::vector<int> pressed_buttons;
  std::vector<int> released_buttons;
};

// The programs, command lines and addresses runs would start.
class RecordingRunPrograms final : public engine::RunPrograms {
 public:
  struct Program {
    std::string path;
    std::string folder;
    bool operator==(const Program&) const = default;
  };
  struct CommandLine {
    std::vector<engine::BoxPiece> pieces;
    std::string folder;
  };
  void execute_program(const std::string& path, const std::string& folder) override {
    programs.push_back({path, folder});
  }
  void command_line(std::span<const engine::BoxPiece> command, const std::string& folder) override {
    command_lines.push_back({{command.begin(), command.end()}, folder});
  }
  void open_url(const std::string& url) override { urls.push_back(url); }

  std::vector<Program> programs;
  std::vector<CommandLine> command_lines;
  std::vector<std::string> urls;
};

class RecordingRunNotices final : public engine::RunNotices {
 public:
  explicit RecordingRunNotices(rt::Runtime& runtime) : runtime_(runtime) {}
  void button_run_notice(rt::Handle notice) override;
  void button_modified(rt::Handle notice) override;
  std::vector<std::string> notices;  // as JSON text, both kinds in order

 private:
  rt::Runtime& runtime_;
};

// A delayed button start as a run asked the timer queue for it.
struct DelayedTrigger {
  rt::Value button_id;
  double due = 0;
  rt::Value queueable;
  rt::Side side = rt::Side::Stranger;
};

class RecordingRunTimers final : public engine::RunTimers {
 public:
  void trigger_button_later(const rt::Value& button_id, double due, const rt::Value& queueable,
                            rt::Side side) override {
    delayed.push_back({button_id, due, queueable, side});
  }
  std::vector<DelayedTrigger> delayed;
};

class RecordingErrorContext final : public engine::ErrorContext {
 public:
  void walking(rt::InstanceId run) override {
    error_type = 0;
    walked = run;
  }
  void walk_ended() override { error_type = -1; }
  double error_type = -1;
  rt::InstanceId walked = 0;
};

// What runs need without the program: fresh deck and engine owners, and
// recorders of what runs send and release.
struct RunWorld {
  RunWorld(rt::Runtime& runtime, core::Alerts& alerts, core::CoreState& core);
  ~RunWorld();
  RunWorld(const RunWorld&) = delete;
  RunWorld& operator=(const RunWorld&) = delete;

  engine::RunServices services();
  // A button in button_id_list on an enabled deck; `json` holds the
  // button's keys (command_list as a list of command maps ...) over the
  // defaults of a new button (persistent, not overlappable, not queueable).
  rt::Handle add_button(const std::string& button_id, const std::string& json = "{}");

  rt::Runtime& runtime;
  core::Alerts& alerts;
  core::CoreState& core;
  model::Decks decks;
  engine::Runs runs;
  RecordingRunInput input;
  RecordingRunPrograms programs;
  RecordingRunNotices notices{runtime};
  RecordingRunTimers timers;
  RecordingErrorContext errors;
  // The "enhancedProtection" setting runs read.
  double enhancedProtection = 1;
  // HTTP and UDP of the commands; none unless a test hands one in.
  engine::RunNetwork* network = nullptr;
  // The OBS connections of the commands and motions; none unless handed in.
  engine::RunObs* obs = nullptr;
};

class RecordingTriggers final : public engine::TriggerRuns {
 public:
  using TriggerRuns::scr_trigger_system;
  using TriggerRuns::TriggerRuns;
  rt::InstanceId scr_trigger_button(const rt::Value& button_id, rt::Handle event_map, const rt::Value& wildcard,
                                    bool release, rt::Side side) override;
  // Every event comes here, with the side its type gives or the one named.
  void scr_trigger_system(engine::TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                          rt::Side side) override;

  const std::vector<StartedRun>& started() const { return started_; }
  const std::vector<FiredTrigger>& fired() const { return fired_; }
  void clear_logs();
  // Run after each system trigger is recorded, as a run it started might.
  std::function<void()> on_fire;
  // Run after each button start is recorded.
  std::function<void(const rt::Value& button_id)> on_start;

 private:
  std::vector<StartedRun> started_;
  std::vector<FiredTrigger> fired_;
};

// One message that left on a socket.
struct SentMessage {
  enum class Way { WebSocketText, Raw, RawText };
  double socket = -1;
  std::string bytes;
  Way way = Way::Raw;
};

struct ClosedSocket {
  double socket = -1;
  bool no_reconnect = false;
};

class RecordingConnections final : public net::ConnectionRecords {
 public:
  using ConnectionRecords::ConnectionRecords;
  void scr_close_socket(double socket, bool no_reconnect) override;
  void scr_send_websocket(double socket, rt::Handle buffer) override;
  void send_raw(double socket, rt::Handle buffer, std::size_t length, bool as_text = false) override;
  void send_raw_to_each(std::span<const double> sockets, rt::Handle buffer, std::size_t length) override;

  const std::vector<SentMessage>& sent() const { return sent_; }
  const std::vector<ClosedSocket>& closed() const { return closed_; }
  void clear_logs();

 private:
  std::vector<SentMessage> sent_;
  std::vector<ClosedSocket> closed_;
};


}  // namespace test_support

// What a command handler tells the executor when it returns.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runs/run_state.h"
#include "runtime/value.h"

namespace engine {

class [[nodiscard]] CommandResult {
 public:
  enum class Kind : std::uint8_t {
    GoOn,        // the walk goes on with the next command
    Wait,        // the run waits (wait_kind(); the handler filled the wait's values)
    AwaitReply,  // the run waits for the answer to request_id()
    Stop,        // the run ends now; nothing behind the command runs
    Fail,        // the user sees the alert; the walk goes on
  };

  static CommandResult go_on() { return CommandResult(Kind::GoOn); }
  static CommandResult wait(WaitKind kind) {
    CommandResult result(Kind::Wait);
    result.wait_ = kind;
    return result;
  }
  static CommandResult await_reply(std::int64_t request_id) {
    CommandResult result(Kind::AwaitReply);
    result.request_id_ = request_id;
    return result;
  }
  static CommandResult stop() { return CommandResult(Kind::Stop); }
  // An alert of the "CommandsAlerts" texts (or `section`). The executor adds
  // the button id, the command's name and its position after `arguments`,
  // which fill a text's trailing {buttonID} {commandName} {commandPos}.
  static CommandResult fail(std::string_view key, std::vector<rt::Value> arguments = {},
                            std::string_view section = "CommandsAlerts") {
    CommandResult result(Kind::Fail);
    result.section_ = section;
    result.key_ = key;
    result.arguments_ = std::move(arguments);
    return result;
  }

  Kind kind() const { return kind_; }
  WaitKind wait_kind() const { return wait_; }
  std::int64_t request_id() const { return request_id_; }
  std::string_view section() const { return section_; }
  std::string_view key() const { return key_; }
  const std::vector<rt::Value>& arguments() const { return arguments_; }

 private:
  explicit CommandResult(Kind kind) : kind_(kind) {}

  Kind kind_;
  WaitKind wait_ = WaitKind::None;
  std::int64_t request_id_ = 0;
  std::string_view section_;  // texts are literals of the handler
  std::string_view key_;
  std::vector<rt::Value> arguments_;
};

}  // namespace engine

// A command's parameters as its handler reads them from the command record:
// text boxes with their inserts expanded, value boxes read as one value,
// options as stored.
#pragma once

#include <string>
#include <string_view>

#include "model/catalogue/command_keys.h"
#include "runtime/value.h"

namespace engine {

// Handlers name their parameter slots through this: command_keys::b0.
namespace command_keys = model::command_keys;

struct CommandServices;
struct RunState;

class Args {
 public:
  Args(CommandServices& services, RunState& run, rt::Handle record)
      : services_(services), run_(run), record_(record) {}

  // The command record itself.
  rt::Handle record() const { return record_; }
  // The stored value under `key`, as it is ("v0", or a "b" key unread).
  rt::Value raw(std::string_view key) const;
  // A text box: the stored text with its inserts expanded; a stored value
  // that is not a text comes back unchanged.
  rt::Value box(std::string_view key) const;
  // box() in its text form.
  std::string text(std::string_view key) const;
  // A value box: quoted text, number, hexadecimal, arithmetic in
  // parentheses, true/false or a variable path, read as one value.
  rt::Value value(std::string_view key) const;
  // value() as a number (a text reads as its leading number).
  double number(std::string_view key) const;
  // An option: the stored value as a number.
  double option(std::string_view key) const;

  CommandServices& services() const { return services_; }
  RunState& run() const { return run_; }

 private:
  CommandServices& services_;
  RunState& run_;
  rt::Handle record_;
};

}  // namespace engine

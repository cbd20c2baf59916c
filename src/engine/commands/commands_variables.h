// The variable family of commands.
#pragma once

#include <string>

#include "engine/expressions/eval_scope.h"
#include "engine/expressions/variable_paths.h"
#include "runtime/value.h"

namespace engine {

// What one variable command sees: the run's variables and the command.
struct VariableCall {
  EvalScope scope;  // the run's variables and persistent_local
  rt::Handle command = rt::kNoHandle;  // the command record
  std::string command_name;            // for alerts: "Set Button Variable"
  rt::Value button_id;                 // the running button's id, for alerts
  rt::Handle global_variable = rt::kNoHandle;
  // Type of Variable looks names up among the buttons.
  rt::Handle button_id_list = rt::kNoHandle;
  rt::Handle main_json = rt::kNoHandle;
};

void set_local_variable(const VariableCall& call);       // 15
void set_button_variable(const VariableCall& call);      // 160
void set_global_variable(const VariableCall& call);      // 161
void get_button_variable(const VariableCall& call);      // 162
void get_global_variable(const VariableCall& call);      // 163
void type_of_variable(const VariableCall& call);         // 81
void delete_variable_command(const VariableCall& call);  // 78
void set_string_variable(const VariableCall& call);      // 20
void set_boolean(const VariableCall& call);              // 82

}  // namespace engine

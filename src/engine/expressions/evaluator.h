// Arithmetic in value boxes: "(a*2 + arr[i+1] - round(x/3))".
#pragma once

#include <string_view>

#include "engine/expressions/eval_scope.h"
#include "runtime/value.h"

namespace engine {

// `scr_evaluate_string`: the value of an expression text that begins with
// "(". Reading ends at the ")" that closes the first "(": "(1+2)*3" is 3.
// Operands are value boxes; * / mod div bind tightest, then + -, then
// & ^ | << >> at one level, each left to right. A broken expression alerts
// and gives 0; operands that do not suit their operator give undefined.
rt::Value scr_evaluate_string(const EvalScope& scope, std::string_view text);

}  // namespace engine

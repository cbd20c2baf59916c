// The assignment operators of the Set ... Variable commands, as pure
// functions over values: the current value of the target and the operand
// give the new value, or a reason why the target must stay as it is.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/utils/result.h"
#include "runtime/value.h"

namespace engine {

enum class AssignOperator {
  Set,         // "="
  Add,         // "+="
  Subtract,    // "-="
  Multiply,    // "*="
  Divide,      // "/="
  Mod,         // "mod"
  Div,         // "div"
  Concat,      // "concat"
  And,         // "&="
  Xor,         // "^="
  Or,          // "|="
  ShiftLeft,   // "<<"
  ShiftRight,  // ">>"
};

// The operator texts as the command records store them, in enum order.
inline constexpr std::array<std::string_view, 13> kAssignOperatorTexts = {
    "=", "+=", "-=", "*=", "/=", "mod", "div", "concat", "&=", "^=", "|=", "<<", ">>"};

// Exact match only: "MOD" and "+ =" are no operators.
std::optional<AssignOperator> assign_operator(std::string_view text);

// The longest "*=" result, in bytes: a repeat count typed by the user must
// not be able to take all memory.
inline constexpr std::size_t kMaxRepeatedText = 64u << 20;

// The new value of a target holding `current` (undefined when missing).
// A failure's reason is a sentence for the user's alert; the target then
// stays unchanged.
core::Result<rt::Value> apply_assign_operator(AssignOperator op, const rt::Value& current,
                                              const rt::Value& operand);

// A value as the arithmetic reads it: a number (booleans 1 or 0), a text the
// number it begins with (0 when none), anything else 0.
double assign_number(const rt::Value& value);

// integer(x) of the operators: a real truncated toward zero, a boolean 1 or
// 0, a 64-bit integer itself, a text the whole decimal number it begins
// with. Fails for anything else and for reals outside the 64-bit range.
core::Result<std::int64_t> assign_integer(const rt::Value& value);

}  // namespace engine

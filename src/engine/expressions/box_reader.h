// The reader behind value boxes and expressions. They call each other (an
// operand is a value box, a value box in parentheses is an expression, a
// list index is an expression), so one reader carries the nesting depth
// through a whole reading.
#pragma once

#include <string_view>

#include "engine/expressions/eval_scope.h"
#include "runtime/value.h"

namespace engine::detail {

// Deeper readings than this are refused, so a typed text cannot exhaust the
// stack: "((((((...", arr[arr[arr[...]]].
inline constexpr int kMaxNesting = 200;

inline constexpr std::string_view kStringEvaluationIsWrong = "String evaluation is wrong.";

class BoxReader {
 public:
  explicit BoxReader(const EvalScope& scope) : scope_(scope) {}

  rt::Value value_box(std::string_view box);
  // The expression whose "(" is text[0].
  rt::Value expression(std::string_view text);

  const EvalScope& scope() const { return scope_; }

 private:
  enum class End { Closed, Failed, TextEnded };
  struct Group {
    rt::Value value;
    End end = End::Closed;
  };
  // `scr_eval`: reads from `at` up to the ")" closing the group whose "("
  // lies just before, and leaves `at` after it.
  Group group(std::string_view text, std::size_t& at);

  rt::Value variable_path(std::string_view path);
  // What one segment of a path reads: its value, the map a further segment
  // goes into (kNoHandle for none), and whether the reading ends here.
  struct Step {
    rt::Value value;
    rt::Handle map = rt::kNoHandle;
    bool stop = false;
  };
  Step member(rt::Handle container, std::string_view key);
  // A segment "name[index]" of map `container`; stops when the segment has
  // no "[" (the reading then ends with the value given).
  Step element(rt::Handle container, std::string_view segment, bool first);

  // Counts one level of nesting for as long as it lives.
  class Level {
   public:
    explicit Level(BoxReader& reader) : reader_(reader) { ++reader_.depth_; }
    ~Level() { --reader_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    bool too_deep() const { return reader_.depth_ > kMaxNesting; }

   private:
    BoxReader& reader_;
  };

  const EvalScope& scope_;
  int depth_ = 0;
};

}  // namespace engine::detail

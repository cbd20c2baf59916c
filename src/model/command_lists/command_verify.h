// The check before a command list is saved: every Switch gets its case map
// ("v3": each case value to the position of its Case, "default" to 0 when no
// Case takes it) built afresh, and a Switch whose direct members are not all
// Case rows, or whose cases repeat a value, refuses the list.
#pragma once

#include <cstddef>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

enum class CaseFinding {
  None,           // accepted
  OutsideCase,    // "outsideCase": a Switch holds a row that is no Case
  DuplicateCase,  // "duplicateCase": a Switch has a value twice; `position` names the Case
};

struct CaseCheck {
  CaseFinding finding = CaseFinding::None;
  std::size_t position = 0;  // the Case that repeats a value (the last one found)
  bool accepted() const { return finding == CaseFinding::None; }
};

// Rebuilds every Switch's case map, also when it refuses; the finding made
// last is the one told. Ends on any list: a member's block is stepped over
// by at least one row and never read past the end.
CaseCheck verify_commands(rt::Runtime& runtime, rt::Handle list);

}  // namespace model

// `scr_deliver_result`: a value that a reply brought, written to the
// variable a request named. The run that made the request may have ended:
// its map is looked for, never assumed.
#pragma once

#include "runtime/value.h"

namespace rt {
class MapStore;
class Runtime;
}

namespace net {

// The map holding the variable, the variable's key, and for a list element
// its position in the list under that key (-1: the variable itself).
struct ResultTarget {
  rt::Handle object = rt::kNoHandle;
  rt::Value key;
  double array = -1;
};

// Where a command's request asked its result to go: the demand's "object",
// "key" and "array" (-1 when it names no element).
ResultTarget result_target_of(const rt::MapStore& maps, rt::Handle demand);

enum class DeliverMode {
  Plain,      // the value takes the place; a JSON object or array there is left alone
  Replacing,  // a JSON object or array that the target owns is freed first
  Owning,     // as Replacing; the value is a map that the target owns from now on
};

// True when the value was written. False, with nothing changed, when the
// map is gone or an element target finds no list or no valid position; in
// owning mode the map then stays the caller's.
bool scr_deliver_result(rt::Runtime& runtime, const ResultTarget& target, const rt::Value& value, DeliverMode mode);

}  // namespace net

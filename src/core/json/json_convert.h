// Deep copies of map and list trees, and map trees to structs and back.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace core {

// A new map tree (or list tree when `kind` is 2; any other kind, a missing
// one included, means a map) equal to `source`, owned by the caller. Every
// marked child is copied into a new container with the same mark; every
// other value is copied as it is, so an unmarked handle names the same
// container in both trees and arrays and structs are shared, not duplicated.
// A source that is not an existing container of that kind is a RuntimeError.
rt::Handle scr_copy_json(rt::Runtime& runtime, rt::Handle source, const rt::Value& kind = rt::Value());

// The map tree as a struct, through JSON text: nested maps become structs,
// nested lists arrays, booleans the reals 1 and 0, infinities and NaN the
// texts "infinity", "-infinity" and "nan", unmarked handles plain numbers,
// keys texts. Undefined when `map` names no map.
rt::Value map_to_struct(rt::Runtime& runtime, rt::Handle map);

// The struct as a new map tree owned by the caller, through JSON text: structs
// become nested maps, arrays nested lists, booleans the reals 1 and 0. A value
// that is not a struct ends up under the key "default" (an array as a nested
// list, anything else as a text: undefined gives "null"). -1 (kNoHandle) when
// the text does not read back.
rt::Handle struct_to_map(rt::Runtime& runtime, const rt::Value& value);

}  // namespace core
